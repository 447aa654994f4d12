/*
 * Recycles coroutine frames through per-thread free lists, one per size class: operator new pops a
 * block and operator delete pushes it back for the next routine of that class.
 */
#include "platform/loop/Routine.h"

#include <new>
#include <vector>

namespace orbit {

namespace {

// Frames in sizes of 64 bytes up to 4 KB; larger ones go to the heap as they come.
constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 64;

struct FramePool {
    std::vector<void*> free[kClasses];
    ~FramePool() {
        for (auto& list : free)
            for (void* block : list)
                ::operator delete(block);
    }
};

FramePool& Pool() {
    thread_local FramePool pool;
    return pool;
}

// Rounds up to whole grains: 64 bytes give class 1, 65 give class 2 and so a 128-byte block. Class
// 63, 4032 bytes, is the last one pooled.
std::size_t ClassOf(std::size_t size) {
    return (size + kGrain - 1) / kGrain;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c >= kClasses)
        return ::operator new(size);
    std::vector<void*>& list = Pool().free[c];
    if (list.empty())
        return ::operator new(c* kGrain);
    void* block = list.back();
    list.pop_back();
    return block;
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t c = ClassOf(size);
    if (c >= kClasses) {
        ::operator delete(frame);
        return;
    }
    Pool().free[c].push_back(frame);
}

}  // namespace orbit
