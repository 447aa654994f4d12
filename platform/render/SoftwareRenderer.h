#pragma once

#include <string_view>

namespace orbit {

/// Whether `glRenderer` (the context's GL_RENDERER string) names a renderer that runs on the CPU:
/// llvmpipe, softpipe or SwiftShader. There multisampling would about double a frame's cost.
bool IsSoftwareRenderer(std::string_view glRenderer);

}  // namespace orbit
