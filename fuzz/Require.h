#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

/// Stops the run where a property of the target fails, saying which; libFuzzer keeps the input.
inline void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace fuzz
