#pragma once

#include <memory>

namespace orbit {

class World;

/// The run state the game keeps process-wide (the score, the scene's instance handles, the
/// counters the run summary reports) and the current world: one set of them a world. Stepping a
/// second world between the frames of the first (a ghost) goes through a `Scope`, so that nothing
/// of the second leaks into the first, whose run the server verifies alone.
class RunStatics {
public:
    /// As a fresh process has them, with no world current.
    RunStatics();
    ~RunStatics();
    RunStatics(const RunStatics&) = delete;
    RunStatics& operator=(const RunStatics&) = delete;

    /// For its life the process holds this set and its world (a world made inside the scope
    /// makes itself current); at its end the set found is put back.
    class Scope {
    public:
        explicit Scope(RunStatics& statics);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        RunStatics& statics_;
    };

    struct Values;

private:
    /// Exchanges this set with the process's.
    void Swap();

    std::unique_ptr<Values> values_;
    World* world_ = nullptr;
};

}  // namespace orbit
