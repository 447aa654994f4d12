/*
 * Lowercases the renderer string and looks for a known CPU renderer's name anywhere in it, so text
 * around the name does not matter; an empty string gives false.
 */
#include "platform/render/SoftwareRenderer.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace orbit {

bool IsSoftwareRenderer(std::string_view glRenderer) {
    std::string lower(glRenderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* name : {"llvmpipe", "softpipe", "swiftshader"})
        if (lower.find(name) != std::string::npos)
            return true;
    return false;
}

}  // namespace orbit
