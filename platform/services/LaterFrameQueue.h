#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace orbit {

/// The answers of an outside service, waiting for a later frame: they come on the main thread,
/// never inside the call that asked for them.
class LaterFrameQueue {
public:
    /// Queues `answer`, asked for in frame `frame`.
    void Post(long long frame, std::function<void()> answer);
    /// Runs, oldest first, every answer asked for before `frame`; what they ask for in turn waits
    /// for a later frame.
    void RunBefore(long long frame);
    /// Answers still waiting.
    size_t Size() const { return answers_.size(); }

private:
    struct Pending {
        long long frame;
        std::function<void()> answer;
    };
    std::vector<Pending> answers_;
};

}  // namespace orbit
