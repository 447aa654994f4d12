#include "content/Textures.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orbit::textures {

namespace {
constexpr int kSize = 128;

/// Builds a white image whose alpha covers where `inside(x, y)` holds, for x, y in -1..1 (y up),
/// with 4x4 supersampling for smooth edges; made when first drawn.
template <typename Inside>
std::shared_ptr<Texture> Make(Inside inside) {
    return std::make_shared<Texture>(kSize, kSize, [inside] {
        std::vector<uint8_t> rgba(kSize * kSize * 4, 255);
        for (int py = 0; py < kSize; ++py) {
            for (int px = 0; px < kSize; ++px) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        const float x = ((px + (sx + 0.5f) / 4.0f) / kSize) * 2.0f - 1.0f;
                        const float y = ((py + (sy + 0.5f) / 4.0f) / kSize) * 2.0f - 1.0f;
                        hits += inside(x, y) ? 1 : 0;
                    }
                // Textures keep their top row first.
                rgba[((kSize - 1 - py) * kSize + px) * 4 + 3] =
                    static_cast<uint8_t>(hits * 255 / 16);
            }
        }
        return rgba;
    });
}

bool InTriangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
    auto side = [](float px, float py, float x1, float y1, float x2, float y2) {
        return (px - x2) * (y1 - y2) - (x1 - x2) * (py - y2);
    };
    const float d1 = side(x, y, ax, ay, bx, by), d2 = side(x, y, bx, by, cx, cy),
                d3 = side(x, y, cx, cy, ax, ay);
    const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}
}  // namespace

const std::shared_ptr<Texture>& Disc() {
    static const auto t = Make([](float x, float y) { return x * x + y * y <= 0.96f; });
    return t;
}

const std::shared_ptr<Texture>& Ring() {
    static const auto t = Make([](float x, float y) {
        const float r = std::sqrt(x * x + y * y);
        return r <= 0.98f && r >= 0.82f;
    });
    return t;
}

/// A box whose corners are quarter circles of radius `r` (in the -1..1 square).
std::shared_ptr<Texture> Rounded(float r) {
    return Make([r](float x, float y) {
        const float dx = std::max(std::fabs(x) - (1.0f - r), 0.0f),
                    dy = std::max(std::fabs(y) - (1.0f - r), 0.0f);
        return dx * dx + dy * dy <= r * r;
    });
}

const std::shared_ptr<Texture>& RoundedBox() {
    static const auto t = Rounded(0.3f);
    return t;
}

const std::shared_ptr<Texture>& Panel() {
    static const auto t = Rounded(0.1f);
    return t;
}

const std::shared_ptr<Texture>& ArrowLeft() {
    static const auto t = Make(
        [](float x, float y) { return InTriangle(x, y, -0.8f, 0, 0.6f, 0.75f, 0.6f, -0.75f); });
    return t;
}

const std::shared_ptr<Texture>& ArrowRight() {
    static const auto t = Make(
        [](float x, float y) { return InTriangle(x, y, 0.8f, 0, -0.6f, 0.75f, -0.6f, -0.75f); });
    return t;
}

const std::shared_ptr<Texture>& ArrowUp() {
    static const auto t = Make(
        [](float x, float y) { return InTriangle(x, y, 0, 0.85f, -0.75f, -0.6f, 0.75f, -0.6f); });
    return t;
}

const std::shared_ptr<Texture>& Wheel() {
    static const auto t = Make([](float x, float y) {
        const float r = std::sqrt(x * x + y * y);
        if (r <= 0.98f && r >= 0.78f)
            return true;  // rim
        if (r <= 0.2f)
            return true;  // hub
        // Three spokes, one pointing up so the turn is visible.
        const float a = std::atan2(x, y);
        for (float s : {0.0f, 2.094f, -2.094f}) {
            float d = std::fabs(std::remainder(a - s, 6.2832f));
            if (r < 0.8f && d * r < 0.09f)
                return true;
        }
        return false;
    });
    return t;
}

const std::shared_ptr<Texture>& Joystick() {
    static const auto t = Make([](float x, float y) {
        const float r = std::sqrt(x * x + y * y);
        const float knob = std::sqrt((x - 0.25f) * (x - 0.25f) + y * y);
        return (r <= 0.98f && r >= 0.84f) || knob <= 0.4f;
    });
    return t;
}

const std::shared_ptr<Texture>& ArrowPair() {
    static const auto t = Make([](float x, float y) {
        return InTriangle(x, y, -0.95f, 0, -0.1f, 0.6f, -0.1f, -0.6f) ||
               InTriangle(x, y, 0.95f, 0, 0.1f, 0.6f, 0.1f, -0.6f);
    });
    return t;
}

const std::shared_ptr<Texture>& Tilt() {
    static const auto t = Make([](float x, float y) {
        // A phone outline leaning 25 degrees to the right, with its screen left empty.
        const float c = 0.906f, s = 0.423f;
        const float u = c * x - s * y, v = s * x + c * y;
        const bool body = std::fabs(u) <= 0.42f && std::fabs(v) <= 0.82f;
        const bool screen = std::fabs(u) <= 0.32f && std::fabs(v) <= 0.66f;
        return body && !screen;
    });
    return t;
}

const std::shared_ptr<Texture>& Eye() {
    static const auto t = Make([](float x, float y) {
        const float r = std::sqrt(x * x + y * y);
        return (r <= 0.95f && r >= 0.72f) || r <= 0.36f;
    });
    return t;
}

const std::shared_ptr<Texture>& Pair() {
    static const auto t = Make([](float x, float y) {
        return std::fabs(x + 0.48f) + std::fabs(y) <= 0.46f ||
               std::fabs(x - 0.48f) + std::fabs(y) <= 0.46f;
    });
    return t;
}

}  // namespace orbit::textures
