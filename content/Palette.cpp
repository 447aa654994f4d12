/*
 * Keeps materials in a map keyed by exact colour and emission, so equal requests share one object
 * and a change to it shows on every part using it.
 */
#include "content/Palette.h"

#include <map>
#include <tuple>

namespace orbit::palette {

std::shared_ptr<Material> Get(Vec4 color, Vec3 emission) {
    using Key = std::tuple<float, float, float, float, float, float, float>;
    static std::map<Key, std::shared_ptr<Material>> cache;
    const Key key{color.x, color.y, color.z, color.w, emission.x, emission.y, emission.z};
    auto& m = cache[key];
    if (!m) {
        m = Material::Create(color);
        m->emission = emission;
        m->transparent = color.w < 1.0f;
    }
    return m;
}

}  // namespace orbit::palette
