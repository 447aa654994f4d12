#pragma once

#include <memory>
#include <string>

#include "platform/render/Texture.h"
#include "platform/scene/Math.h"

namespace orbit {

/// How a surface looks. Renderers share materials through std::shared_ptr, so changing a material
/// changes every renderer that uses it.
class Material {
public:
    Material() = default;
    explicit Material(Vec4 c) : color(c) {}

    std::string name;
    Vec4 color{1.0f};  ///< multiplies the texture and the mesh's vertex colours; alpha used when
                       ///< transparent
    std::shared_ptr<Texture> mainTexture;  ///< null draws plain colour
    Vec3 emission{0.0f};  ///< added after lighting, unaffected by lights (glowing parts)
    bool unlit = false;   ///< colour as is, no lighting (sky domes, effects)
    bool transparent =
        false;  ///< alpha blended, drawn after the solid objects without depth writes

    static std::shared_ptr<Material> Create(Vec4 color) {
        return std::make_shared<Material>(color);
    }
};

}  // namespace orbit
