#pragma once

// The renderer's shader texts, from the files in platform/render/shaders/, built into the program
// (cmake/EmbedShaders.cmake). Each is the part after the version line, which the context decides.
namespace orbit::shaders {

extern const char* const kFog;  ///< ApplyFog(), put in front of the fragment shaders that fog
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kOverlayVertex;
extern const char* const kOverlayFragment;

}  // namespace orbit::shaders
