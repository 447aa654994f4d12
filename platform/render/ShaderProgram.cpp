/*
 * Builds GL programs from shader texts that lack a version line, and remembers uniform locations
 * per program. LinkProgram puts the header for the window's kind of context before both texts,
 * compiles and links them, and aborts with the GL log if a step fails, so a program that is
 * returned has linked. SetFog then fills in the fog uniforms through the same location cache.
 */
#include "platform/render/ShaderProgram.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/loop/World.h"
#include "platform/render/RenderContext.h"
#include "platform/render/Window.h"

namespace orbit {

namespace {

[[noreturn]] void ShaderFailure(const std::string& what, const std::string& log) {
    std::fprintf(stderr, "render: %s failed: %s\n", what.c_str(), log.c_str());
    std::abort();
}

std::string Header(const Window& window) {
    // GLSL wants the version line before anything else, and ES gives fragment shaders no default
    // float precision, so it is declared here.
    return window.IsEs() ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                         : "#version 330 core\n";
}

GLuint Compile(const GlApi& gl, GLenum type, const std::string& source, const char* what) {
    const GLuint shader = gl.CreateShader(type);
    const char* text = source.c_str();
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Filled with zeros, so an empty log still prints as an empty string; a longer log is cut
        // to fit.
        std::array<char, 2048> log{};
        gl.GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
        ShaderFailure(std::string("compiling the ") + what + " shader", log.data());
    }
    return shader;
}

}  // namespace

GLint ShaderProgram::Uniform(const GlApi& gl, const char* name) const {
    // This compares pointers, not text. The same name at another address only costs a second
    // entry, but a buffer reused for different names would return the wrong location.
    for (const auto& [known, location] : locations)
        if (known == name)
            return location;
    const GLint location = gl.GetUniformLocation(id, name);
    // A name the program lacks is stored as -1, which the glUniform calls ignore.
    locations.emplace_back(name, location);
    return location;
}

ShaderProgram LinkProgram(const RenderContext& context, const char* what, const std::string& vertex,
                          const std::string& fragment) {
    const GlApi& gl = context.gl;
    const std::string header = Header(context.window);
    const GLuint vs = Compile(gl, GL_VERTEX_SHADER, header + vertex, what);
    const GLuint fs = Compile(gl, GL_FRAGMENT_SHADER, header + fragment, what);
    ShaderProgram p{gl.CreateProgram(), {}};
    gl.AttachShader(p.id, vs);
    gl.AttachShader(p.id, fs);
    gl.LinkProgram(p.id);
    // The shaders are still attached, so GL only marks them and frees them along with the program.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::array<char, 2048> log{};
        gl.GetProgramInfoLog(p.id, static_cast<GLsizei>(log.size()), nullptr, log.data());
        ShaderFailure(std::string("linking the ") + what + " program", log.data());
    }
    return p;
}

void SetFog(const GlApi& gl, const ShaderProgram& p, const Environment& env, Vec3 cameraPosition) {
    // glUniform writes to the program in use, so p must have been made current before this call.
    gl.Uniform3fv(p.Uniform(gl, "uCameraPosition"), 1, &cameraPosition.x);
    gl.Uniform1i(p.Uniform(gl, "uFog"), env.fog ? 1 : 0);
    gl.Uniform3fv(p.Uniform(gl, "uFogColor"), 1, &env.fogColor.x);
    gl.Uniform1f(p.Uniform(gl, "uFogDensity"), env.fogDensity);
}

}  // namespace orbit
