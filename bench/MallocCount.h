#pragma once

// Counts the heap allocations of the thread that runs a benchmark at the malloc level, so that
// what Bullet takes through its own aligned allocator (and what operator new takes) shows alike.
// Include it in one source file of a benchmark only: it defines the process's malloc family,
// which forwards to the C library's. Other threads (the sound synthesis) are not counted.
//
// Under AddressSanitizer the sanitizer owns malloc: nothing is counted and `kMallocCounted` is
// false.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)

namespace bench {
inline constexpr bool kMallocCounted = false;
inline long long MallocCount() {
    return 0;
}
}  // namespace bench

#else

#include <cerrno>
#include <cstdint>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace bench {
inline constexpr bool kMallocCounted = true;
namespace detail {
inline thread_local long long mallocs = 0;
}
/// Allocations made by this thread so far.
inline long long MallocCount() {
    return detail::mallocs;
}
}  // namespace bench

extern "C" {
void* malloc(size_t size) noexcept {
    ++bench::detail::mallocs;
    return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) noexcept {
    ++bench::detail::mallocs;
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) noexcept {
    ++bench::detail::mallocs;
    return __libc_realloc(p, size);
}
void free(void* p) noexcept {
    __libc_free(p);
}
void* memalign(size_t alignment, size_t size) noexcept {
    ++bench::detail::mallocs;
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) noexcept {
    ++bench::detail::mallocs;
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    ++bench::detail::mallocs;
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
}

#endif
