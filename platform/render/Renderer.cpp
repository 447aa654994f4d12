/*
 * Draws a world with OpenGL: a frame clears the window, finds a camera, collects lights, culls and
 * sorts the meshes into instanced groups, and draws solids, contact shadows, sky, transparent
 * meshes, particles and the 2D overlay in that order. Renderer is a thin shell; Impl holds the
 * programs, buffers and scratch lists. Meshes and textures get their GPU copies on first use and
 * upload again when their version changes. Each copy is tied to a shared device record, which
 * shows whether it belongs to the current context. Where samples are available the world goes into
 * a multisampled target, resolved before the overlay.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "platform/render/GlApi.h"
#include "platform/render/GpuResources.h"
#include "platform/render/Overlay2D.h"
#include "platform/render/RenderSet.h"
#include "platform/render/SoftwareRenderer.h"
#include "platform/render/Window.h"

namespace orbit {

namespace {

// Scales the ambient light of the plain look only: sky colours that average 0.5 give an ambient of
// 0.3.
constexpr float kAmbientStrength = 0.6f;
constexpr int kSamples = 4;  // per pixel, where the context offers that many
// The mesh fragment shader declares its point-light arrays with this many entries.
static_assert(Renderer::kMaxPointLights == 8);

// Attribute locations shared by the programs.
enum : GLuint {
    // These numbers must agree with the layout qualifiers in the shader sources below, or the
    // attributes feed the wrong inputs.
    kPosition = 0,
    kNormal = 1,
    kColor = 2,
    kUv = 3,
    kModel0 = 4,  // 4..7: the model matrix's columns
    kTint = 8,
    kEmission = 9,
    // Numbering starts at 0 again because these passes have vertex arrays of their own without
    // per-vertex data: the corners come from gl_VertexID.
    kParticle0 = 0,  // position and size, then colour
    kOverlay0 = 0,   // centre and size, uv rectangle, colour, rotation and fill
};

// Uploaded as raw bytes and read as six consecutive vec4 attributes from kModel0 on, so the order
// of the fields is part of the shader interface.
struct MeshInstance {
    glm::mat4 model;
    Vec4 tint;
    // The shader reads rgb only; w fills the attribute up to a whole vec4.
    Vec4 emission;
};

// The w of positionSize is the full width of the quad; the vertex shader halves it.
struct ParticleInstance {
    Vec4 positionSize;
    Vec4 color;
};

// The centre lies on the ground sphere, not at the object. The w of normalAlpha is the darkness
// after the fade with height.
struct ShadowInstance {
    Vec4 centreRadius;
    Vec4 normalAlpha;
};

// Centre and size are in pixels, uvRect holds the minimum in xy and the maximum in zw, and
// rotationFill uses only x (radians) and y (fill from 0 to 1).
struct OverlayInstance {
    Vec4 centerSize;
    Vec4 uvRect;
    Vec4 color;
    Vec4 rotationFill;
};

// The interleaved layout that Prepare describes with offsetof. Meshes without colours or uvs still
// fill these fields, so one layout serves every mesh.
struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec4 color;
    Vec2 uv;
};

// Gives each vertex its light in one of three ways: full white when unlit, flat ambient plus sun
// when plain, otherwise a blend of ground and sky light plus a wrapped sun. The wrap reaches zero
// at sun = -0.3 and still gives 0.3 / 1.3 = 0.23 to a face edge-on to the light. The normal is
// divided by the squared scale, so it must be normalised before use.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
layout(location = 8) in vec4 aTint;
layout(location = 9) in vec4 aEmission;
uniform mat4 uViewProjection;
uniform int uUnlit;
uniform int uPlain;
uniform vec3 uAmbient;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uGroundCentre;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
out vec3 vWorldPosition;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out vec3 vEmission;
out vec3 vLight;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vWorldPosition = world.xyz;
    // The inverse transpose of rotation x scale is the matrix itself divided by scale squared.
    mat3 m = mat3(model);
    vNormal = m * (aNormal / vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2])));
    vColor = aColor * aTint;
    vUv = aUv;
    vEmission = aEmission.rgb;
    // Meshes are flat-shaded (one normal per triangle), so the light per vertex is the light per
    // pixel.
    vec3 n = normalize(vNormal);
    float sun = dot(n, -uSunDirection);
    if (uUnlit == 1) {
        vLight = vec3(1.0);
    } else if (uPlain == 1) {
        vLight = uAmbient + uSunColor * max(sun, 0.0);
    } else {
        // Sky light from above and ground light from below, about the way up from the ground;
        // the key light wraps a little past the terminator so that shapes turn softly.
        float up = dot(n, normalize(world.xyz - uGroundCentre));
        vLight = mix(uGroundAmbient, uSkyAmbient, up * 0.5 + 0.5) +
                 uSunColor * max((sun + 0.3) / 1.3, 0.0);
    }
    gl_Position = uViewProjection * world;
}
)";

// Put in front of the mesh and particle fragment sources when they are linked. f is the share of
// the object's own colour that remains: with density 0.01 at a distance of 100 it is exp(-1),
// about 0.37, and the rest is fog.
const char* const kFog = R"(
uniform vec3 uCameraPosition;
uniform int uFog;
uniform vec3 uFogColor;
uniform float uFogDensity;
vec3 ApplyFog(vec3 color, vec3 worldPosition) {
    if (uFog == 0) return color;
    float f = exp(-uFogDensity * length(worldPosition - uCameraPosition));
    return mix(uFogColor, color, f);
}
)";

// Adds the point lights per pixel to the light from the vertex shader. The falloff is the square
// of 1 - d²/range²: 0.75² = 0.56 at half the range and exactly zero at the range, so lights culled
// by range leave no visible edge. Emission is added after the light and therefore shows in the
// dark. The v coordinate is flipped so that v = 1 reads the first row of pixels.
const char* const kMeshFragment = R"(
in vec3 vWorldPosition;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in vec3 vEmission;
in vec3 vLight;
uniform sampler2D uTexture;
uniform int uTextured;
uniform int uUnlit;
uniform int uPointCount;  // the lights that reach this draw's objects only: mostly none
uniform vec4 uPointPositionRange[8];
uniform vec3 uPointColor[8];
out vec4 fragColor;
void main() {
    vec4 base = vColor;
    if (uTextured == 1) base *= texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
    vec3 light = vLight;
    if (uUnlit == 0 && uPointCount > 0) {
        vec3 n = normalize(vNormal);
        for (int i = 0; i < uPointCount; ++i) {
            vec3 toLight = uPointPositionRange[i].xyz - vWorldPosition;
            float d = length(toLight);
            float fall = clamp(1.0 - (d * d) / (uPointPositionRange[i].w * uPointPositionRange[i].w), 0.0, 1.0);
            light += uPointColor[i] * fall * fall * max(dot(n, toLight / max(d, 1e-4)), 0.0);
        }
    }
    fragColor = vec4(ApplyFog(base.rgb * light + vEmission, vWorldPosition), base.a);
}
)";

// Needs no vertex buffer: vertices 0, 1 and 2 become (-1,-1), (3,-1) and (-1,3), one triangle that
// covers the whole screen. vHeight runs from 0 at the bottom edge to 1 at the top.
const char* const kSkyVertex = R"(
out float vHeight;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));
    vHeight = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: behind everything
}
)";

// Stars depend on the pixel position alone, so they stay fixed on the screen while the camera
// turns. Only the middle pixel of a cell can light up, and only if the cell's hash is below uStars
// * h: with uStars 0.02 halfway up, the threshold is 0.01.
const char* const kSkyFragment = R"(
in float vHeight;
uniform vec3 uSkyTop;
uniform vec3 uSkyBottom;
uniform float uStars;
out vec4 fragColor;
float Hash(vec2 p) {
    p = fract(p * vec2(0.1031, 0.1030));
    p += dot(p, p.yx + 33.33);
    return fract((p.x + p.y) * p.x);
}
void main() {
    float h = clamp(vHeight, 0.0, 1.0);
    vec3 color = mix(uSkyBottom, uSkyTop, h);
    if (uStars > 0.0) {
        // One star at most per cell of 3 x 3 pixels, fewer towards the horizon.
        vec2 cell = floor(gl_FragCoord.xy / 3.0);
        float pick = Hash(cell);
        if (pick < uStars * h && all(equal(mod(gl_FragCoord.xy, 3.0), vec2(1.5))))
            color = mix(color, vec3(1.0), 0.45 + 0.5 * fract(pick * 97.0));
    }
    fragColor = vec4(color, 1.0);
}
)";

// A soft disc on the ground per instance: its centre and radius, the ground's normal there and its
// darkness.
const char* const kShadowVertex = R"(
layout(location = 0) in vec4 aCentreRadius;
layout(location = 1) in vec4 aNormalAlpha;
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
out vec2 vCorner;
out float vAlpha;
void main() {
    vCorner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
    vec3 n = aNormalAlpha.xyz;
    vec3 t = normalize(cross(n, abs(n.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0)));
    vec3 b = cross(n, t);
    vec3 world = aCentreRadius.xyz + (t * vCorner.x + b * vCorner.y) * aCentreRadius.w;
    // Drawn a little towards the camera, so that the ground's lumps do not cover it.
    world += normalize(uCameraPosition - world) * 0.35;
    vAlpha = aNormalAlpha.w;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Full darkness reaches 0.35 of the radius and fades to nothing at the rim. The quad's corners lie
// beyond the rim (length up to 1.41) and are discarded.
const char* const kShadowFragment = R"(
in vec2 vCorner;
in float vAlpha;
out vec4 fragColor;
void main() {
    float a = vAlpha * (1.0 - smoothstep(0.35, 1.0, length(vCorner)));
    if (a <= 0.0) discard;
    fragColor = vec4(0.0, 0.0, 0.0, a);
}
)";

// Expands one instance into a four-corner strip along the camera's right and up axes, so that the
// quad faces the view whichever way the camera is turned.
const char* const kParticleVertex = R"(
layout(location = 0) in vec4 aPositionSize;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vCorner;
out vec4 vColor;
out vec3 vWorldPosition;
void main() {
    vCorner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
    vec3 world = aPositionSize.xyz +
                 (uCameraRight * vCorner.x + uCameraUp * vCorner.y) * (0.5 * aPositionSize.w);
    vColor = aColor;
    vWorldPosition = world;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Opaque out to half the radius, then a soft edge. Fog changes the colour but not the alpha, so
// distant particles take on the fog's colour without becoming more transparent.
const char* const kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
in vec3 vWorldPosition;
out vec4 fragColor;
void main() {
    float a = vColor.a * (1.0 - smoothstep(0.5, 1.0, length(vCorner)));
    if (a <= 0.0) discard;
    fragColor = vec4(ApplyFog(vColor.rgb, vWorldPosition), a);
}
)";

// Screen positions are pixels from the bottom left with y upwards: on a screen 1280 wide, x = 640
// lands at 0 in clip space. vLocal is taken before the rotation, so the radial fill turns with its
// quad.
const char* const kOverlayVertex = R"(
layout(location = 0) in vec4 aCenterSize;
layout(location = 1) in vec4 aUvRect;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aRotationFill;
uniform vec2 uScreenSize;
out vec2 vLocal;
out vec2 vUv;
out vec4 vColor;
out float vFill;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vLocal = corner - 0.5;
    vec2 p = vLocal * aCenterSize.zw;
    float c = cos(aRotationFill.x);
    float s = sin(aRotationFill.x);
    vec2 pixel = aCenterSize.xy + vec2(c * p.x - s * p.y, s * p.x + c * p.y);
    vUv = mix(aUvRect.xy, aUvRect.zw, corner);
    vColor = aColor;
    vFill = aRotationFill.y;
    gl_Position = vec4(pixel / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// A radial fill cuts away what lies past vFill. The right-hand middle has atan(0.5, 0) = a quarter
// turn, so a fill of 0.25 keeps the sector from the top to there; the left-hand side comes out
// negative and is moved to 0.5..1. A fill of 1 or more skips the test.
const char* const kOverlayFragment = R"(
in vec2 vLocal;
in vec2 vUv;
in vec4 vColor;
in float vFill;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    if (vFill < 1.0) {
        // Angle from the top, clockwise, in turns.
        float turn = atan(vLocal.x, vLocal.y) / 6.28318530718;
        if (turn < 0.0) turn += 1.0;
        if (turn > vFill) discard;
    }
    fragColor = texture(uTexture, vec2(vUv.x, 1.0 - vUv.y)) * vColor;
}
)";

// Compile and Link depend on this not returning: whatever they hand back has passed its status
// check.
[[noreturn]] void ShaderFailure(const std::string& what, const std::string& log) {
    std::fprintf(stderr, "render: %s failed: %s\n", what.c_str(), log.c_str());
    std::abort();
}

// Destruction is tested first, so a destroyed object is not asked about its place in the
// hierarchy.
bool Drawable(const SceneObject& o) {
    return !o.IsDestroyed() && o.ActiveInHierarchy();
}

// The six planes of a view's clip volume, pointing inwards.
class Frustum {
public:
    // A point is inside the clip volume when -w <= x <= w, and likewise for y and z. Each bound is
    // a sum or difference of two matrix rows: row 3 plus row 0, dotted with the point, is not
    // negative exactly when x >= -w.
    explicit Frustum(const glm::mat4& viewProjection) {
        const glm::mat4 m = glm::transpose(viewProjection);  // rows as columns
        const Vec4 planes[] = {m[3] + m[0], m[3] - m[0], m[3] + m[1],
                               m[3] - m[1], m[3] + m[2], m[3] - m[2]};
        // Dividing by the length of the normal turns the plane's value into a distance in world
        // units, which Sees needs to compare it with a radius.
        for (size_t i = 0; i < 6; ++i)
            planes_[i] = planes[i] / glm::length(Vec3(planes[i]));
    }
    // False only when the sphere lies wholly outside one plane.
    bool Sees(Vec3 center, float radius) const {
        for (const Vec4& p : planes_)
            if (glm::dot(Vec3(p), center) + p.w < -radius)
                return false;
        // A sphere near a corner of the volume can get here although it is outside. That costs a
        // needless draw but never drops something visible.
        return true;
    }

private:
    std::array<Vec4, 6> planes_;
};

}  // namespace

// Keeps references to the window and its GL functions, so the window must outlive it, up to and
// including the GL calls in the destructor.
struct Renderer::Impl {
    Window& window;
    const GlApi& gl;
    // Shared with the GPU copies of meshes and textures, which may outlive this renderer.
    // Comparing this pointer with a copy's own tells whether its GL names mean anything here.
    std::shared_ptr<GpuDevice> device = std::make_shared<GpuDevice>();

    struct Program {
        GLuint id = 0;
        // Each location is looked up once; the names are this file's literals, known by address.
        mutable std::vector<std::pair<const char*, GLint>> locations;
        // Compares addresses, not text, so pass string literals: a buffer filled at run time could
        // reuse an address for another name. A uniform the program does not have gives -1, which
        // is cached as well and which glUniform calls ignore.
        GLint Uniform(const GlApi& g, const char* name) const {
            for (const auto& [known, location] : locations)
                if (known == name)
                    return location;
            const GLint location = g.GetUniformLocation(id, name);
            locations.emplace_back(name, location);
            return location;
        }
    };
    Program meshProgram, skyProgram, particleProgram, overlayProgram, shadowProgram;
    // The sky has no attributes, but a core profile refuses to draw without a vertex array bound.
    GLuint emptyVertexArray = 0;
    GLuint particleVertexArray = 0, particleBuffer = 0;
    GLuint overlayVertexArray = 0, overlayBuffer = 0;
    GLuint shadowVertexArray = 0, shadowBuffer = 0;
    // One buffer for the instances of all meshes in a frame; every mesh's vertex array reads its
    // instance attributes from it.
    GLuint instanceBuffer = 0;
    // Bytes allocated for each stream buffer, kept up to date by Upload.
    size_t instanceCapacity = 0, particleCapacity = 0, overlayCapacity = 0, shadowCapacity = 0;
    // The simple look: no multisampling, stars or contact shadows, and flat ambient light instead
    // of sky and ground light.
    bool plain = false;
    // The multisampled target the world is drawn into, then resolved into the window before the
    // overlay (whose quads need no smoothing); none where the context offers no samples or draws
    // on the CPU.
    int samples = 0;
    GLuint msaaFramebuffer = 0, msaaColor = 0, msaaDepth = 0;
    // The size the target was made for. Zero means there is no target, so the next bind makes one.
    Vec2 msaaSize{0.0f};
    // Limits the error query to the first resolve in each colour format.
    bool resolveChecked = false;
    GLenum colorFormat = GL_RGB8;  // the window's own, which the resolve must match

    // One visible object. The pointers are borrowed from the scene and only good during the
    // DrawMeshes call that filled the list.
    struct DrawItem {
        bool transparent;
        const Mesh* mesh;
        const Texture* texture;
        bool unlit;
        float depth;  ///< from the camera to the nearest point of its bounds (negated: transparent)
        int lights;   ///< the point lights that reach it, one bit each
        const Material* material;
        glm::mat4 model;
    };
    // A run of neighbouring items that share all the state of a draw, and so become one instanced
    // call.
    struct Group {
        const Mesh* mesh;
        const Texture* texture;
        bool unlit;
        bool transparent;
        int lights;
        float depth;  ///< of its nearest item (solid) or its farthest (transparent, negated)
        // An index into items and instances alike, and so the group's place in the instance
        // buffer. Groups can be reordered because each carries it along.
        size_t first;
        size_t count;
    };
    // The point lights of this frame: position and range.
    std::array<Vec4, kMaxPointLights> pointSpheres{};
    // Already multiplied by the intensity. Entry i belongs to pointSpheres[i] and to bit i of a
    // light mask.
    std::array<Vec3, kMaxPointLights> pointColors{};
    int pointCount = 0;
    // The way the light travels, away from the sun; the shader negates it.
    Vec3 sunDirection{0, -1, 0};
    Vec3 sunColor{0.0f};
    // These lists are refilled by their passes and kept between frames, so that their memory is
    // reused.
    std::vector<DrawItem> items;
    std::vector<Group> groups;
    std::vector<MeshInstance> instances;
    std::vector<ParticleInstance> particles;
    std::vector<OverlayInstance> overlay;
    std::vector<ShadowInstance> shadows;

    explicit Impl(Window& w) : window(w), gl(w.Gl()) {}

    // The version line has to come before any other source text, so Link puts this in front of
    // everything. ES fragment shaders have no default float precision and would not compile
    // without the precision line.
    std::string Header() const {
        return window.IsEs() ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                             : "#version 330 core\n";
    }

    // glCompileShader reports nothing by itself, so the status is asked for explicitly. `what`
    // serves only the failure message.
    GLuint Compile(GLenum type, const std::string& source, const char* what) {
        const GLuint shader = gl.CreateShader(type);
        const char* text = source.c_str();
        gl.ShaderSource(shader, 1, &text, nullptr);
        gl.CompileShader(shader);
        GLint ok = 0;
        gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            // GL cuts a longer log to this size and terminates it.
            std::array<char, 2048> log{};
            gl.GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
            ShaderFailure(std::string("compiling the ") + what + " shader", log.data());
        }
        return shader;
    }

    Program Link(const char* what, const std::string& vertex, const std::string& fragment) {
        const GLuint vs = Compile(GL_VERTEX_SHADER, Header() + vertex, what);
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, Header() + fragment, what);
        Program p{gl.CreateProgram(), {}};
        gl.AttachShader(p.id, vs);
        gl.AttachShader(p.id, fs);
        gl.LinkProgram(p.id);
        // The shaders stay attached, so this only marks them: GL frees them together with the
        // program.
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

    // Per-instance vec4 attributes [first, first + count) read from `buffer` at `offset`.
    void InstanceAttributes(GLuint first, GLuint count, GLsizei stride, size_t offset) {
        // Works on the vertex array and the GL_ARRAY_BUFFER bound at the moment, so bind both
        // first. Attribute first + i starts i vec4s after the offset: a model matrix's third
        // column is 32 bytes in.
        for (GLuint i = 0; i < count; ++i) {
            gl.EnableVertexAttribArray(first + i);
            gl.VertexAttribPointer(first + i, 4, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(offset + i * sizeof(Vec4)));
            // Advances the attribute once per instance instead of once per vertex.
            gl.VertexAttribDivisor(first + i, 1);
        }
    }

    // Makes the fixed programs, buffers and vertex arrays. GPU copies and the multisampled target
    // are not made here but on first use. It also runs after a context loss and then overwrites
    // the old names without deleting them.
    void Init() {
        meshProgram = Link("mesh", kMeshVertex, std::string(kFog) + kMeshFragment);
        skyProgram = Link("sky", kSkyVertex, kSkyFragment);
        particleProgram = Link("particle", kParticleVertex, std::string(kFog) + kParticleFragment);
        overlayProgram = Link("overlay", kOverlayVertex, kOverlayFragment);
        shadowProgram = Link("shadow", kShadowVertex, kShadowFragment);
        gl.GenVertexArrays(1, &emptyVertexArray);
        gl.GenBuffers(1, &instanceBuffer);

        gl.GenVertexArrays(1, &particleVertexArray);
        gl.GenBuffers(1, &particleBuffer);
        // The vertex array records the buffer and the attribute layout together, so DrawParticles
        // only has to bind it. The buffer has no storage yet; Upload allocates that later under
        // the same name, which keeps the recorded layout valid.
        gl.BindVertexArray(particleVertexArray);
        gl.BindBuffer(GL_ARRAY_BUFFER, particleBuffer);
        InstanceAttributes(kParticle0, 2, sizeof(ParticleInstance), 0);

        gl.GenVertexArrays(1, &overlayVertexArray);
        gl.GenBuffers(1, &overlayBuffer);
        gl.BindVertexArray(overlayVertexArray);
        gl.BindBuffer(GL_ARRAY_BUFFER, overlayBuffer);
        InstanceAttributes(kOverlay0, 4, sizeof(OverlayInstance), 0);

        gl.GenVertexArrays(1, &shadowVertexArray);
        gl.GenBuffers(1, &shadowBuffer);
        gl.BindVertexArray(shadowVertexArray);
        gl.BindBuffer(GL_ARRAY_BUFFER, shadowBuffer);
        InstanceAttributes(0, 2, sizeof(ShadowInstance), 0);
        gl.BindVertexArray(0);

        // A uniform is written to the program in use and stays there, so the samplers need setting
        // only once. Unit 0 is the one Bind activates.
        gl.UseProgram(meshProgram.id);
        gl.Uniform1i(meshProgram.Uniform(gl, "uTexture"), 0);
        gl.UseProgram(overlayProgram.id);
        gl.Uniform1i(overlayProgram.Uniform(gl, "uTexture"), 0);

        GLint maxSamples = 0;
        gl.GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // GetString can return null, hence the test before the name is examined.
        const auto* name = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
        const bool software = name && IsSoftwareRenderer(name);
        // A limit of 8 gives 4 samples and a limit of 2 gives 2. Below 2 there is nothing to
        // smooth with, so 0 turns the target off.
        samples = maxSamples >= 2 && !software ? std::min(maxSamples, kSamples) : 0;
    }

    /// Binds the multisampled target at `size`, made or remade as needed; false where it cannot
    /// be made (then there are no samples from here on).
    bool BindSampledTarget(Vec2 size) {
        if (samples == 0)
            return false;
        // True on the first call, after a resize, and after DeleteSampledTarget has reset the
        // size, which is how a changed colour format takes effect.
        if (size != msaaSize) {
            DeleteSampledTarget();
            gl.GenFramebuffers(1, &msaaFramebuffer);
            gl.GenRenderbuffers(1, &msaaColor);
            gl.GenRenderbuffers(1, &msaaDepth);
            gl.BindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer);
            const auto w = static_cast<GLsizei>(size.x), h = static_cast<GLsizei>(size.y);
            // The depth buffer needs the same number of samples as the colour, or the framebuffer
            // is incomplete.
            for (const auto& [buffer, format, attachment] :
                 {std::tuple{msaaColor, colorFormat, GLenum(GL_COLOR_ATTACHMENT0)},
                  std::tuple{msaaDepth, GLenum(GL_DEPTH_COMPONENT24),
                             GLenum(GL_DEPTH_ATTACHMENT)}}) {
                gl.BindRenderbuffer(GL_RENDERBUFFER, buffer);
                gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
                gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, buffer);
            }
            msaaSize = size;
            // On failure the frame goes on in the window, which Render has already cleared, and
            // samples = 0 prevents further attempts.
            if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                DeleteSampledTarget();
                gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
                samples = 0;
                return false;
            }
        }
        // Needed each frame, since resolving leaves the window bound.
        gl.BindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer);
        return true;
    }

    /// Resolves the multisampled target into the window's back buffer and draws there again.
    void ResolveSampledTarget() {
        // Source and destination rectangles are the same, as a multisample resolve cannot scale.
        // Only colour is copied: the overlay that follows uses no depth.
        const auto w = static_cast<GLint>(msaaSize.x), h = static_cast<GLint>(msaaSize.y);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, msaaFramebuffer);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        // A window refuses the resolve from a target of another format: windows are 8-bit RGB
        // here and RGBA in the browser. Where neither serves, the world is drawn with one sample
        // from the next frame on.
        if (!resolveChecked) {
            resolveChecked = true;
            if (gl.GetError() != GL_NO_ERROR) {
                DeleteSampledTarget();
                // Two steps: a failure with RGB8 switches to RGBA8 and has the next resolve
                // checked again; a failure with RGBA8 as well gives up multisampling.
                if (colorFormat == GL_RGB8) {
                    colorFormat = GL_RGBA8;
                    resolveChecked = false;
                } else {
                    samples = 0;
                }
            }
        }
    }

    // Does nothing when there is no target. The framebuffer and both renderbuffers are created
    // together, so msaaColor answers for the depth buffer too.
    void DeleteSampledTarget() {
        if (msaaFramebuffer)
            gl.DeleteFramebuffers(1, &msaaFramebuffer);
        const GLuint buffers[] = {msaaColor, msaaDepth};
        if (msaaColor)
            gl.DeleteRenderbuffers(2, buffers);
        msaaFramebuffer = msaaColor = msaaDepth = 0;
        msaaSize = Vec2(0.0f);
    }

    // Queued names go first, while the device is still marked alive. Clearing the mark then tells
    // copies that still share the record that this renderer is gone.
    ~Impl() {
        DeleteDead();
        DeleteSampledTarget();
        device->alive = false;
        for (const Program* p :
             {&meshProgram, &skyProgram, &particleProgram, &overlayProgram, &shadowProgram})
            gl.DeleteProgram(p->id);
        const GLuint arrays[] = {emptyVertexArray, particleVertexArray, overlayVertexArray,
                                 shadowVertexArray};
        gl.DeleteVertexArrays(4, arrays);
        const GLuint buffers[] = {instanceBuffer, particleBuffer, overlayBuffer, shadowBuffer};
        gl.DeleteBuffers(4, buffers);
    }

    // Names in the device's dead lists are deleted in batches at the start of Render and on
    // destruction, not at the moment they are queued.
    void DeleteDead() {
        GpuDevice& d = *device;
        if (!d.deadBuffers.empty())
            gl.DeleteBuffers(static_cast<GLsizei>(d.deadBuffers.size()), d.deadBuffers.data());
        if (!d.deadVertexArrays.empty())
            gl.DeleteVertexArrays(static_cast<GLsizei>(d.deadVertexArrays.size()),
                                  d.deadVertexArrays.data());
        if (!d.deadTextures.empty())
            gl.DeleteTextures(static_cast<GLsizei>(d.deadTextures.size()), d.deadTextures.data());
        // GL may hand a deleted name out again, so a name left in the list would delete somebody
        // else's object the next time.
        d.deadBuffers.clear();
        d.deadVertexArrays.clear();
        d.deadTextures.clear();
    }

    // Grows `buffer` to hold `bytes` and uploads `data` into it.
    void Upload(GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
        // Leaves the buffer bound, and offset 0 is overwritten on each call: what a pass uploaded
        // earlier is replaced.
        gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
        if (bytes > capacity) {
            // Doubling keeps steady growth from reallocating every frame: with 1000 bytes held, a
            // need of 1200 allocates 2000 and a need of 5000 allocates 5000. The old content is
            // lost, which does not matter as all the data is written next.
            capacity = std::max(bytes, capacity * 2);
            gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr,
                          GL_STREAM_DRAW);
        }
        if (bytes > 0)
            gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    }

    // Returns the mesh's GPU copy, made or refreshed as needed, and may change the bound vertex
    // array and array buffer. The copy hangs on the mesh itself, so all renderers of one mesh
    // share it.
    Mesh::Gpu& Prepare(const Mesh& mesh) {
        // A copy from another device holds names that may mean something else in this context, so
        // it is given up and built anew.
        if (mesh.gpu && mesh.gpu->device != device) {
            ReleaseGpu(mesh.gpu);
            mesh.gpu = nullptr;
        }
        if (!mesh.gpu) {
            auto* g = new Mesh::Gpu{device};
            gl.GenVertexArrays(1, &g->vertexArray);
            gl.GenBuffers(1, &g->vertexBuffer);
            gl.GenBuffers(1, &g->indexBuffer);
            gl.BindVertexArray(g->vertexArray);
            gl.BindBuffer(GL_ARRAY_BUFFER, g->vertexBuffer);
            const auto stride = static_cast<GLsizei>(sizeof(Vertex));
            const std::tuple<GLuint, GLint, size_t> layout[] = {
                {kPosition, 3, offsetof(Vertex, position)},
                {kNormal, 3, offsetof(Vertex, normal)},
                {kColor, 4, offsetof(Vertex, color)},
                {kUv, 2, offsetof(Vertex, uv)}};
            for (const auto& [location, size, offset] : layout) {
                gl.EnableVertexAttribArray(location);
                gl.VertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                                       reinterpret_cast<const void*>(offset));
            }
            // The index buffer binding is stored in the vertex array, unlike the GL_ARRAY_BUFFER
            // binding. That is why the index upload below needs only the vertex array bound.
            gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->indexBuffer);
            gl.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
            // Offset 0 is a placeholder; DrawMeshes points these attributes at each group's own
            // instances before drawing.
            InstanceAttributes(kModel0, 6, sizeof(MeshInstance), 0);
            gl.BindVertexArray(0);
            mesh.gpu = g;
        }
        Mesh::Gpu& g = *mesh.gpu;
        // Changes to the mesh's arrays reach the GPU only when Version() changes with them. The
        // radius used for culling is refreshed at the same time.
        if (g.version != mesh.Version()) {
            // The loop below indexes normals by position, so the two counts must agree.
            assert(mesh.normals.size() == mesh.positions.size() &&
                   "a mesh needs a normal per position");
            // Colours and uvs are optional and count only when there is one per position. White in
            // place of a colour leaves the tint unchanged.
            const bool colors = mesh.colors.size() == mesh.positions.size();
            const bool uvs = mesh.uvs.size() == mesh.positions.size();
            std::vector<Vertex> vertices(mesh.positions.size());
            for (size_t i = 0; i < vertices.size(); ++i)
                vertices[i] = {mesh.positions[i], mesh.normals[i],
                               colors ? mesh.colors[i] : Vec4(1.0f),
                               uvs ? mesh.uvs[i] : Vec2(0.0f)};
            gl.BindVertexArray(g.vertexArray);
            gl.BindBuffer(GL_ARRAY_BUFFER, g.vertexBuffer);
            gl.BufferData(GL_ARRAY_BUFFER,
                          static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                          vertices.data(), GL_STATIC_DRAW);
            gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                          static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                          mesh.indices.data(), GL_STATIC_DRAW);
            gl.BindVertexArray(0);
            g.indexCount = static_cast<GLsizei>(mesh.indices.size());
            g.radius = mesh.BoundingRadius();
            g.version = mesh.Version();
        }
        return g;
    }

    // Null stands for the white texture, which leaves a quad's colour as it is. Meshes without a
    // texture get it too, so that the sampler has something valid bound.
    void Bind(const Texture* texture) {
        const Texture& t = texture ? *texture : *Texture::White();
        if (t.gpu && t.gpu->device != device) {
            ReleaseGpu(t.gpu);
            t.gpu = nullptr;
        }
        if (!t.gpu) {
            t.gpu = new Texture::Gpu{device};
            gl.GenTextures(1, &t.gpu->texture);
        }
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, t.gpu->texture);
        // With the pixels unchanged, binding was all there was to do.
        if (t.gpu->version == t.Version())
            return;
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.Width(), t.Height(), 0, GL_RGBA,
                      GL_UNSIGNED_BYTE, t.Pixels().data());
        // The default minifying filter expects mipmaps. None are uploaded, so without this line
        // the texture would be incomplete and could not be sampled.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        t.gpu->version = t.Version();
    }

    // An enabled camera on the object tagged MainCamera wins; otherwise the first enabled one on a
    // drawable object does. Null makes Render draw only the sky and the overlay.
    static Camera* FindCamera(World& world) {
        if (SceneObject* tagged = world.FindWithTag("MainCamera"))
            if (Camera* c = tagged->GetComponent<Camera>(); c && c->Enabled())
                return c;
        for (Camera* c : world.System<RenderSet>().Cameras())
            if (c->Enabled() && Drawable(c->Object()))
                return c;
        return nullptr;
    }

    /// The sky gradient where nothing solid was drawn: after the solids, on the far plane, so that
    /// its pixels are shaded once and only where it shows.
    void DrawSky(const Environment& env, RenderStats& stats) {
        gl.Enable(GL_DEPTH_TEST);
        // The sky's depth is exactly the cleared value 1, so a strict GL_LESS would reject it
        // everywhere.
        gl.DepthFunc(GL_LEQUAL);
        gl.DepthMask(GL_FALSE);
        gl.Disable(GL_BLEND);
        // The triangle winds counter-clockwise, which DrawMeshes declares to be the back. Callers
        // that still draw meshes must turn culling on again and rebind their program.
        gl.Disable(GL_CULL_FACE);
        gl.UseProgram(skyProgram.id);
        gl.Uniform3fv(skyProgram.Uniform(gl, "uSkyTop"), 1, &env.skyTop.x);
        gl.Uniform3fv(skyProgram.Uniform(gl, "uSkyBottom"), 1, &env.skyBottom.x);
        gl.Uniform1f(skyProgram.Uniform(gl, "uStars"), plain ? 0.0f : env.stars);
        gl.BindVertexArray(emptyVertexArray);
        gl.DrawArrays(GL_TRIANGLES, 0, 3);
        // The depth mask also governs glClear, so it is not left off.
        gl.DepthMask(GL_TRUE);
        stats.drawCalls++;
    }

    // `p` must be the program in use, since uniforms go to the current one. It must also contain
    // kFog, which declares these names.
    void SetFog(const Program& p, const Environment& env, Vec3 cameraPosition) {
        gl.Uniform3fv(p.Uniform(gl, "uCameraPosition"), 1, &cameraPosition.x);
        gl.Uniform1i(p.Uniform(gl, "uFog"), env.fog ? 1 : 0);
        gl.Uniform3fv(p.Uniform(gl, "uFogColor"), 1, &env.fogColor.x);
        gl.Uniform1f(p.Uniform(gl, "uFogDensity"), env.fogDensity);
    }

    /// Picks this frame's sun and the point lights nearest the camera.
    void CollectLights(World& world, Vec3 cameraPosition) {
        // Without a sun the colour stays black, so the default direction has no effect.
        sunDirection = Vec3(0, -1, 0);
        sunColor = Vec3(0.0f);
        struct Point {
            float distance;
            Vec4 positionRange;
            Vec3 color;
        };
        std::array<Point, kMaxPointLights> points{};
        pointCount = 0;
        bool haveSun = false;
        for (const Light* l : world.System<RenderSet>().Lights()) {
            if (!l->Enabled() || !Drawable(l->Object()))
                continue;
            const Vec3 color = Vec3(l->color) * l->intensity;
            if (l->type == Light::Type::Directional) {
                // The first enabled directional light becomes the sun and later ones are ignored.
                if (haveSun)
                    continue;
                haveSun = true;
                sunDirection = l->GetTransform().Forward();
                sunColor = color;
                continue;
            }
            // Keep the nearest point lights to the camera.
            const Vec3 p = l->GetTransform().Position();
            // The lower limit on the range keeps the shader from dividing by zero.
            const Point candidate{glm::length(p - cameraPosition),
                                  Vec4(p, std::max(l->range, 1e-3f)), color};
            if (pointCount < kMaxPointLights) {
                points[static_cast<size_t>(pointCount++)] = candidate;
                continue;
            }
            // The array is full here. If the farthest light held is 40 away, a candidate at 25
            // takes its place and one at 50 is dropped.
            auto farthest = std::max_element(
                points.begin(), points.end(),
                [](const Point& a, const Point& b) { return a.distance < b.distance; });
            if (candidate.distance < farthest->distance)
                *farthest = candidate;
        }
        pointSpheres.fill(Vec4(0.0f));
        pointColors.fill(Vec3(0.0f));
        for (size_t i = 0; i < static_cast<size_t>(pointCount); ++i) {
            pointSpheres[i] = points[i].positionRange;
            pointColors[i] = points[i].color;
        }
    }

    /// The point lights whose range reaches a sphere, one bit each: the shader skips the others.
    int LightsReaching(Vec3 center, float radius) const {
        // Compares squares to avoid a root: a light of range 10 and a sphere of radius 2 whose
        // centres are 11 apart give 121 < 144, so the bit is set.
        int mask = 0;
        for (int i = 0; i < pointCount; ++i) {
            const Vec4& l = pointSpheres[static_cast<size_t>(i)];
            const float reach = l.w + radius;
            const Vec3 d = Vec3(l) - center;
            if (glm::dot(d, d) < reach * reach)
                mask |= 1 << i;
        }
        return mask;
    }

    // Needs the mesh program in use and CollectLights done for this frame.
    void SetLights(const Environment& env) {
        const Vec3 ambient = (env.skyTop + env.skyBottom) * (0.5f * kAmbientStrength);
        gl.Uniform3fv(meshProgram.Uniform(gl, "uAmbient"), 1, &ambient.x);
        // The sky's light leans to its brighter horizon colour, half of its tint kept: grey stays
        // grey under a blue sky.
        const Vec3 skyColor = glm::mix(env.skyTop, env.skyBottom, 0.65f) * 0.6f;
        // Mixes the colour half and half with its own luminance: (0.2, 0.4, 0.6) has a luminance
        // of 0.362 and becomes (0.281, 0.381, 0.481).
        const Vec3 sky =
            glm::mix(Vec3(glm::dot(skyColor, Vec3(0.3f, 0.59f, 0.11f))), skyColor, 0.5f);
        const Vec3 ground = env.groundColor * 0.35f;
        gl.Uniform1i(meshProgram.Uniform(gl, "uPlain"), plain ? 1 : 0);
        gl.Uniform3fv(meshProgram.Uniform(gl, "uSkyAmbient"), 1, &sky.x);
        gl.Uniform3fv(meshProgram.Uniform(gl, "uGroundAmbient"), 1, &ground.x);
        gl.Uniform3fv(meshProgram.Uniform(gl, "uGroundCentre"), 1, &env.groundCentre.x);
        gl.Uniform3fv(meshProgram.Uniform(gl, "uSunDirection"), 1, &sunDirection.x);
        gl.Uniform3fv(meshProgram.Uniform(gl, "uSunColor"), 1, &sunColor.x);
    }

    /// Hands the shader only the point lights of `mask`: most groups get none and skip the loop.
    void SetPointLights(int mask) {
        // Packs the chosen lights together, since the shader loops from 0 to the count: mask 0b101
        // sends lights 0 and 2 as entries 0 and 1.
        std::array<Vec4, kMaxPointLights> spheres{};
        std::array<Vec3, kMaxPointLights> colors{};
        int count = 0;
        for (int i = 0; i < pointCount; ++i) {
            if (!(mask & (1 << i)))
                continue;
            spheres[static_cast<size_t>(count)] = pointSpheres[static_cast<size_t>(i)];
            colors[static_cast<size_t>(count++)] = pointColors[static_cast<size_t>(i)];
        }
        gl.Uniform1i(meshProgram.Uniform(gl, "uPointCount"), count);
        // The arrays keep older values, which the shader does not read at a count of 0.
        if (count == 0)
            return;
        gl.Uniform4fv(meshProgram.Uniform(gl, "uPointPositionRange"), count, &spheres[0].x);
        gl.Uniform3fv(meshProgram.Uniform(gl, "uPointColor"), count, &colors[0].x);
    }

    void DrawMeshes(World& world, const glm::mat4& viewProjection, Vec3 cameraPosition,
                    RenderStats& stats) {
        items.clear();
        // Has to come before the loop, where LightsReaching tests each object against the lights
        // collected here.
        CollectLights(world, cameraPosition);
        const Frustum frustum(viewProjection);
        for (const MeshRenderer* r : world.System<RenderSet>().Renderers()) {
            // Meshes without indices are dropped before Prepare, so no GPU copy is made for them.
            if (!r->IsVisible() || r->Object().IsDestroyed() || r->mesh->indices.empty())
                continue;
            // Comes before the culling test because the radius is read from the GPU copy. A mesh
            // is therefore uploaded even if it turns out to be out of view.
            const Mesh::Gpu& gpu = Prepare(*r->mesh);
            const Transform& t = r->GetTransform();
            const Vec3 position = t.Position();
            const Vec3 scale = t.LossyScale();
            // The bounding sphere about the object's origin grows with the largest scale; the
            // absolute value covers mirrored axes. Radius 2 under scale (1, -3, 2) reaches 6.
            const float reach =
                gpu.radius * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
            if (!frustum.Sees(position, reach))
                continue;
            const Material& m = *r->material;
            // Scale first, then rotation, then translation. The mesh shader's way of computing
            // normals depends on this form.
            const glm::mat4 model = glm::scale(
                glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(t.Rotation()), scale);
            // Zero when the camera is inside the bounds. Transparent depths are stored negated, so
            // an ascending sort puts -30 before -5, the farther one first.
            const float depth = std::max(glm::length(position - cameraPosition) - reach, 0.0f);
            items.push_back({m.transparent, r->mesh.get(), m.mainTexture.get(), m.unlit,
                             m.transparent ? -depth : depth, LightsReaching(position, reach), &m,
                             model});
        }
        if (items.empty()) {
            DrawSky(world.GetEnvironment(), stats);
            return;
        }
        // One group (one draw) per mesh, look and set of point lights. Transparent items go back
        // to front. Solid ones keep this order: drawing them front to back (by copy or by draw)
        // measured 10-30 % slower on the software rasteriser (llvmpipe), so depth orders only
        // what blends.
        std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
            // Depth is the last key, so items that can share a draw end up side by side, and only
            // within such a run do the transparent ones go back to front. For solids it is 0,
            // which keeps it out of the comparison.
            const float da = a.transparent ? a.depth : 0.0f;
            const float db = b.transparent ? b.depth : 0.0f;
            return std::tie(a.transparent, a.mesh, a.texture, a.unlit, a.lights, da) <
                   std::tie(b.transparent, b.mesh, b.texture, b.unlit, b.lights, db);
        });
        groups.clear();
        instances.resize(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const DrawItem& it = items[i];
            // Kept in step with items, index for index. Tint and emission travel per instance, so
            // objects with different materials can still share a draw.
            instances[i] = {it.model, it.material->color, Vec4(it.material->emission, 0.0f)};
            if (!groups.empty()) {
                Group& g = groups.back();
                // The same keys as in the sort above. Any new state that a draw depends on belongs
                // in both places, or objects are drawn with a neighbour's state.
                if (g.mesh == it.mesh && g.texture == it.texture && g.unlit == it.unlit &&
                    g.transparent == it.transparent && g.lights == it.lights) {
                    g.count++;
                    // For negated transparent depths the minimum is the farthest item, which
                    // decides when the whole group is drawn.
                    g.depth = std::min(g.depth, it.depth);
                    continue;
                }
            }
            groups.push_back(
                {it.mesh, it.texture, it.unlit, it.transparent, it.lights, it.depth, i, 1});
        }
        // The transparent draws last, farthest first.
        std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
            // Solids all compare as 0 and fall back on `first`, which keeps their order from the
            // item sort.
            const float da = a.transparent ? a.depth : 0.0f;
            const float db = b.transparent ? b.depth : 0.0f;
            return std::tie(a.transparent, da, a.first) < std::tie(b.transparent, db, b.first);
        });
        Upload(instanceBuffer, instanceCapacity, instances.data(),
               instances.size() * sizeof(MeshInstance));

        gl.UseProgram(meshProgram.id);
        gl.UniformMatrix4fv(meshProgram.Uniform(gl, "uViewProjection"), 1, GL_FALSE,
                            &viewProjection[0][0]);
        SetFog(meshProgram, world.GetEnvironment(), cameraPosition);
        SetLights(world.GetEnvironment());
        // Looked up once, ahead of the loop that sets them for each group.
        const GLint unlitLocation = meshProgram.Uniform(gl, "uUnlit");
        const GLint texturedLocation = meshProgram.Uniform(gl, "uTextured");
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_LEQUAL);
        gl.Enable(GL_CULL_FACE);
        gl.CullFace(GL_BACK);
        // Our triangles wind counter-clockwise about their outward normal in the world's frame,
        // which the left-handed view shows clockwise.
        gl.FrontFace(GL_CW);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.Disable(GL_BLEND);
        gl.DepthMask(GL_TRUE);
        bool blending = false;
        // Not a possible mask, so the first group always sets the light count instead of
        // inheriting the one left from the last frame.
        int lights = -1;
        for (const Group& g : groups) {
            // Groups are sorted solid first, so this switches once: the sky fills in behind the
            // solids, and what is transparent blends over both.
            if (g.transparent && !blending) {
                // Shadows write no depth, so the sky drawn next covers any part of them that hangs
                // over empty background.
                DrawShadows(world, viewProjection, cameraPosition, stats);
                DrawSky(world.GetEnvironment(), stats);
                // Both passes switch programs and turn culling off, so the mesh state is restored
                // here. The mesh program's uniforms survive the switch, which keeps `lights`
                // valid.
                gl.UseProgram(meshProgram.id);
                gl.Enable(GL_CULL_FACE);
                blending = true;
                gl.Enable(GL_BLEND);
                // Transparent surfaces are still hidden by solids but do not hide what is drawn
                // after them.
                gl.DepthMask(GL_FALSE);
            }
            if (g.lights != lights) {
                lights = g.lights;
                SetPointLights(lights);
            }
            const Mesh::Gpu& gpu = *g.mesh->gpu;
            gl.BindVertexArray(gpu.vertexArray);
            gl.BindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
            // Points the attributes at the group's first instance, since the draw call has no
            // parameter for it. With 96-byte instances, a group starting at 3 begins at byte 288.
            InstanceAttributes(kModel0, 6, sizeof(MeshInstance), g.first * sizeof(MeshInstance));
            Bind(g.texture);
            gl.Uniform1i(texturedLocation, g.texture ? 1 : 0);
            gl.Uniform1i(unlitLocation, g.unlit ? 1 : 0);
            gl.DrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr,
                                     static_cast<GLsizei>(g.count));
            stats.drawCalls++;
            stats.instances += static_cast<int>(g.count);
            stats.triangles += static_cast<int>(g.count) * gpu.indexCount / 3;
        }
        // With no transparent group the switch above never happened, so shadows and sky are still
        // to be drawn.
        if (!blending) {
            DrawShadows(world, viewProjection, cameraPosition, stats);
            DrawSky(world.GetEnvironment(), stats);
        }
        gl.DepthMask(GL_TRUE);
        // Particles and overlay do not set culling themselves and rely on it being off, or their
        // quads could be dropped as back faces.
        gl.Disable(GL_CULL_FACE);
        gl.Disable(GL_BLEND);
    }

    /// The contact shadows on the ground, over the solids drawn so far, in one call.
    void DrawShadows(World& world, const glm::mat4& viewProjection, Vec3 cameraPosition,
                     RenderStats& stats) {
        if (plain)
            return;
        const Environment& env = world.GetEnvironment();
        const Frustum frustum(viewProjection);
        shadows.clear();
        for (const ContactShadow* s : world.System<RenderSet>().Shadows()) {
            if (!Drawable(s->Object()))
                continue;
            // The ground is treated as a sphere: the shadow lies where the line from its centre to
            // the object meets the surface, whichever way is up there.
            const Vec3 fromCentre = s->GetTransform().Position() - env.groundCentre;
            const float distance = glm::length(fromCentre);
            // An object at the centre itself has no direction to the surface, and the division
            // below would fail.
            if (distance < 1e-4f)
                continue;
            const float height = std::max(distance - env.groundRadius, 0.0f);
            // Falls from 1 on the ground to 0 at maxHeight: at height 1 with a maxHeight of 4 it
            // is 0.75. Objects below the surface count as height 0.
            const float fade = 1.0f - height / std::max(s->maxHeight, 1e-3f);
            if (fade <= 0.0f)
                continue;
            const Vec3 normal = fromCentre / distance;
            const Vec3 centre = env.groundCentre + normal * env.groundRadius;
            // The shadow widens as it fades: at fade 1 it has its own radius, at 0.75 it has 1.15
            // times that, and near 0 almost 1.6 times.
            const float radius = s->radius * (1.6f - 0.6f * fade);
            if (!frustum.Sees(centre, radius))
                continue;
            shadows.push_back({Vec4(centre, radius), Vec4(normal, s->strength * fade)});
        }
        if (shadows.empty())
            return;
        Upload(shadowBuffer, shadowCapacity, shadows.data(),
               shadows.size() * sizeof(ShadowInstance));
        gl.UseProgram(shadowProgram.id);
        gl.UniformMatrix4fv(shadowProgram.Uniform(gl, "uViewProjection"), 1, GL_FALSE,
                            &viewProjection[0][0]);
        gl.Uniform3fv(shadowProgram.Uniform(gl, "uCameraPosition"), 1, &cameraPosition.x);
        gl.Enable(GL_DEPTH_TEST);
        // The discs are tested against the solids but write no depth, so overlapping ones all
        // blend.
        gl.DepthMask(GL_FALSE);
        gl.Disable(GL_CULL_FACE);
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.BindVertexArray(shadowVertexArray);
        gl.DrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(shadows.size()));
        gl.Disable(GL_BLEND);
        gl.DepthMask(GL_TRUE);
        stats.drawCalls++;
        stats.instances += static_cast<int>(shadows.size());
        stats.triangles += static_cast<int>(shadows.size()) * 2;
    }

    void DrawParticles(World& world, const Camera& camera, const glm::mat4& viewProjection,
                       RenderStats& stats) {
        // Gathers the particles of all systems into one buffer for a single call. They blend in
        // the order of the systems and are not sorted by distance.
        particles.clear();
        for (const ParticleSystem* ps : world.System<RenderSet>().ParticleSystems()) {
            if (!Drawable(ps->Object()))
                continue;
            for (const ParticleSystem::Particle& p : ps->Particles())
                particles.push_back({Vec4(ps->WorldPosition(p), ps->SizeOf(p)), ps->ColorOf(p)});
        }
        if (particles.empty())
            return;
        Upload(particleBuffer, particleCapacity, particles.data(),
               particles.size() * sizeof(ParticleInstance));
        const Transform& t = camera.GetTransform();
        const Vec3 right = t.Right(), up = t.Up();
        gl.UseProgram(particleProgram.id);
        gl.UniformMatrix4fv(particleProgram.Uniform(gl, "uViewProjection"), 1, GL_FALSE,
                            &viewProjection[0][0]);
        gl.Uniform3fv(particleProgram.Uniform(gl, "uCameraRight"), 1, &right.x);
        gl.Uniform3fv(particleProgram.Uniform(gl, "uCameraUp"), 1, &up.x);
        SetFog(particleProgram, world.GetEnvironment(), t.Position());
        gl.Enable(GL_DEPTH_TEST);
        // Particles vanish behind solids without cutting holes into each other.
        gl.DepthMask(GL_FALSE);
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.BindVertexArray(particleVertexArray);
        gl.DrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(particles.size()));
        gl.DepthMask(GL_TRUE);
        gl.Disable(GL_BLEND);
        stats.drawCalls++;
        stats.instances += static_cast<int>(particles.size());
        stats.triangles += static_cast<int>(particles.size()) * 2;
    }

    void DrawOverlay(World& world, Vec2 screen, RenderStats& stats) {
        Overlay2D* layer = world.FindSystem<Overlay2D>();
        if (!layer)
            return;
        // Comes before the quads are read, which are used by reference until the end of this pass.
        layer->Fill(world);
        const std::vector<Quad2D>& quads = layer->Quads();
        if (quads.empty())
            return;
        overlay.resize(quads.size());
        for (size_t i = 0; i < quads.size(); ++i) {
            const Quad2D& q = quads[i];
            overlay[i] = {Vec4(q.center, q.size), Vec4(q.uvMin, q.uvMax), q.color,
                          Vec4(q.rotationDegrees * kDegToRad, q.radialFill, 0, 0)};
        }
        Upload(overlayBuffer, overlayCapacity, overlay.data(),
               overlay.size() * sizeof(OverlayInstance));
        gl.UseProgram(overlayProgram.id);
        gl.Uniform2f(overlayProgram.Uniform(gl, "uScreenSize"), screen.x, screen.y);
        // The order of pushing alone decides which quad is on top.
        gl.Disable(GL_DEPTH_TEST);
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.BindVertexArray(overlayVertexArray);
        // InstanceAttributes below records whichever buffer is bound; binding textures in between
        // does not disturb it.
        gl.BindBuffer(GL_ARRAY_BUFFER, overlayBuffer);
        // Consecutive quads with one texture go in one call; push order is kept.
        for (size_t first = 0; first < quads.size();) {
            // Textures A, A, B, A make three calls: quads 0-1, 2 and 3. Joining the last A to the
            // first two would draw it under B.
            size_t end = first + 1;
            while (end < quads.size() && quads[end].texture == quads[first].texture)
                ++end;
            InstanceAttributes(kOverlay0, 4, sizeof(OverlayInstance),
                               first * sizeof(OverlayInstance));
            Bind(quads[first].texture);
            gl.DrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(end - first));
            stats.drawCalls++;
            stats.instances += static_cast<int>(end - first);
            stats.triangles += static_cast<int>(end - first) * 2;
            first = end;
        }
        gl.Disable(GL_BLEND);
    }
};

// The window's context must be current, since Init compiles the shaders at once and ends the
// program if one fails.
Renderer::Renderer(Window& window) : impl_(std::make_unique<Impl>(window)) {
    impl_->Init();
}

// Defined after Impl because unique_ptr needs the complete type to delete it.
Renderer::~Renderer() = default;

void Renderer::Render(World& world) {
    Impl& r = *impl_;
    const GlApi& gl = r.gl;
    // Ahead of the early return below, so that names do not pile up while the window has no area.
    r.DeleteDead();
    stats_ = {};
    const Vec2 size = r.window.DrawableSize();
    // A height of zero would also break the aspect ratio passed to the projection.
    if (size.x <= 0.0f || size.y <= 0.0f)
        return;
    world.SetScreenSize(size);
    gl.Viewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
    // glClear leaves depth untouched while the depth mask is off.
    gl.DepthMask(GL_TRUE);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const bool sampled = !r.plain && r.BindSampledTarget(size);
    // The target has buffers of its own, so clearing the window did not clear them.
    if (sampled)
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (const Camera* camera = Impl::FindCamera(world)) {
        const glm::mat4 viewProjection =
            camera->ProjectionMatrix(size.x / size.y) * camera->ViewMatrix();
        const Vec3 position = camera->GetTransform().Position();
        r.DrawMeshes(world, viewProjection, position, stats_);  // the sky among them
        r.DrawParticles(world, *camera, viewProjection, stats_);
    } else {
        r.DrawSky(world.GetEnvironment(), stats_);
    }
    // After this the window is bound again and the overlay goes straight into it.
    if (sampled)
        r.ResolveSampledTarget();
    r.DrawOverlay(world, size, stats_);
    gl.BindVertexArray(0);
}

// Takes effect with the next Render. A multisampled target that already exists is kept for a
// switch back.
void Renderer::SetPlainLook(bool plain) {
    impl_->plain = plain;
}

// Zero means one sample per pixel. The value can drop to zero later, if the target cannot be made
// or resolved, and it does not reflect the plain look.
int Renderer::Samples() const {
    return impl_->samples;
}

// Shows a single colour without needing a world. It clears whichever framebuffer is bound, which
// after Render is the window.
void Renderer::RenderClear(Vec3 color) {
    const GlApi& gl = impl_->gl;
    stats_ = {};
    const Vec2 size = impl_->window.DrawableSize();
    gl.Viewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
    gl.DepthMask(GL_TRUE);
    gl.ClearColor(color.x, color.y, color.z, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Renderer::RebuildAfterContextLoss() {
    Impl& r = *impl_;
    r.device->alive = false;
    // A new record makes every existing copy fail the device comparison in Prepare and Bind, so
    // meshes and textures are rebuilt one by one as they are next drawn.
    r.device = std::make_shared<GpuDevice>();
    r.meshProgram = r.skyProgram = r.particleProgram = r.overlayProgram = {};
    r.instanceCapacity = r.particleCapacity = r.overlayCapacity = 0;
    r.Init();
}

// Blocks until the GPU has completed all commands issued so far, which makes it costly inside a
// frame.
void Renderer::Finish() {
    impl_->gl.Finish();
}

}  // namespace orbit
