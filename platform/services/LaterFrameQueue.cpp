/*
 * Keeps answers in the order they were posted and runs those from earlier frames.
 */
#include "platform/services/LaterFrameQueue.h"

#include <iterator>

namespace orbit {

void LaterFrameQueue::Post(long long frame, std::function<void()> answer) {
    answers_.push_back({frame, std::move(answer)});
}

void LaterFrameQueue::RunBefore(long long frame) {
    auto due = answers_.begin();
    while (due != answers_.end() && due->frame < frame)
        ++due;
    if (due == answers_.begin())
        return;
    // Due answers leave the queue before any of them runs, since an answer may call Post and grow
    // answers_.
    std::vector<Pending> ready(std::make_move_iterator(answers_.begin()),
                               std::make_move_iterator(due));
    answers_.erase(answers_.begin(), due);
    for (Pending& p : ready)
        p.answer();
}

}  // namespace orbit
