#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/render/GlApi.h"
#include "platform/scene/Math.h"

namespace orbit {

struct Environment;
struct RenderContext;

/// A linked GL program and the uniform locations looked up so far.
struct ShaderProgram {
    GLuint id = 0;
    // Each location is looked up once; the names are the passes' literals, known by address.
    mutable std::vector<std::pair<const char*, GLint>> locations;

    GLint Uniform(const GlApi& gl, const char* name) const;
};

/// Compiles and links `vertex` and `fragment` (without their version line, which the context
/// decides); a failure is a broken build, so it is logged and aborts.
ShaderProgram LinkProgram(const RenderContext& context, const char* what, const std::string& vertex,
                          const std::string& fragment);

/// Sets the uniforms of the fog in `shaders::kFog` on the program in use.
void SetFog(const GlApi& gl, const ShaderProgram& p, const Environment& env, Vec3 cameraPosition);

}  // namespace orbit
