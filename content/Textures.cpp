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

/// Inside a box of half size (hx, hy) centred on (cx, cy) with corners rounded by `r`.
bool InRoundedBox(float x, float y, float cx, float cy, float hx, float hy, float r) {
    const float dx = std::max(std::fabs(x - cx) - (hx - r), 0.0f),
                dy = std::max(std::fabs(y - cy) - (hy - r), 0.0f);
    return std::fabs(x - cx) <= hx && std::fabs(y - cy) <= hy && dx * dx + dy * dy <= r * r;
}

/// Within `half` of the segment from (ax, ay) to (bx, by): a stroke with round ends.
bool OnStroke(float x, float y, float ax, float ay, float bx, float by, float half) {
    const float vx = bx - ax, vy = by - ay;
    const float t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    const float dx = x - (ax + vx * t), dy = y - (ay + vy * t);
    return dx * dx + dy * dy <= half * half;
}

float Radius(float x, float y) {
    return std::sqrt(x * x + y * y);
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

const std::shared_ptr<Texture>& PauseIcon() {
    static const auto t = Make([](float x, float y) {
        return InRoundedBox(x, y, -0.32f, 0, 0.17f, 0.62f, 0.12f) ||
               InRoundedBox(x, y, 0.32f, 0, 0.17f, 0.62f, 0.12f);
    });
    return t;
}

const std::shared_ptr<Texture>& CoinIcon() {
    static const auto t = Make([](float x, float y) {
        // A rim, and a star of four points stamped in the middle.
        const float r = Radius(x, y);
        const bool star = std::sqrt(std::fabs(x)) + std::sqrt(std::fabs(y)) <= 0.72f;
        return (r <= 0.96f && r >= 0.74f) || (r < 0.66f && !star);
    });
    return t;
}

const std::shared_ptr<Texture>& InvisibleIcon() {
    static const auto t = Make([](float x, float y) {
        // A ghost: a round head, a body with a wavy hem, and two eyes left open.
        const bool head = Radius(x, y - 0.15f) <= 0.62f;
        const bool body =
            std::fabs(x) <= 0.62f && y <= 0.15f && y >= -0.78f + 0.14f * std::cos(x * 7.6f);
        const bool eyes =
            Radius(x + 0.22f, y - 0.2f) <= 0.12f || Radius(x - 0.22f, y - 0.2f) <= 0.12f;
        return (head || body) && !eyes;
    });
    return t;
}

const std::shared_ptr<Texture>& TargetIcon() {
    static const auto t = Make([](float x, float y) {
        const float r = Radius(x, y);
        const bool ring = r <= 0.7f && r >= 0.54f;
        const bool dot = r <= 0.16f;
        // Four ticks across the ring, with a gap round the centre.
        const bool ticks = ((std::fabs(x) <= 0.07f && std::fabs(y) >= 0.32f) ||
                            (std::fabs(y) <= 0.07f && std::fabs(x) >= 0.32f)) &&
                           r <= 0.96f;
        return ring || dot || ticks;
    });
    return t;
}

const std::shared_ptr<Texture>& DoubleIcon() {
    static const auto t = Make([](float x, float y) {
        // Two chevrons stacked upwards: twice the points.
        return OnStroke(x, y, -0.6f, -0.05f, 0, 0.5f, 0.13f) ||
               OnStroke(x, y, 0.6f, -0.05f, 0, 0.5f, 0.13f) ||
               OnStroke(x, y, -0.6f, -0.6f, 0, -0.05f, 0.13f) ||
               OnStroke(x, y, 0.6f, -0.6f, 0, -0.05f, 0.13f);
    });
    return t;
}

const std::shared_ptr<Texture>& SoundIcon() {
    static const auto t = Make([](float x, float y) {
        // A speaker and two arcs of sound.
        const bool box = InRoundedBox(x, y, -0.62f, 0, 0.16f, 0.22f, 0.05f);
        const bool cone = InTriangle(x, y, -0.62f, 0, -0.12f, 0.55f, -0.12f, -0.55f);
        const float r = Radius(x + 0.12f, y);
        const bool front = x > -0.05f && std::fabs(y) < 0.8f * (x + 0.12f);
        const bool waves = front && ((r >= 0.3f && r <= 0.42f) || (r >= 0.58f && r <= 0.7f));
        return box || cone || waves;
    });
    return t;
}

const std::shared_ptr<Texture>& TextIcon() {
    static const auto t = Make([](float x, float y) {
        // A capital A: two strokes and a bar.
        return OnStroke(x, y, -0.55f, -0.7f, 0, 0.72f, 0.12f) ||
               OnStroke(x, y, 0.55f, -0.7f, 0, 0.72f, 0.12f) ||
               OnStroke(x, y, -0.28f, -0.18f, 0.28f, -0.18f, 0.1f);
    });
    return t;
}

const std::shared_ptr<Texture>& KeysIcon() {
    static const auto t = Make([](float x, float y) {
        // A key cap seen from above: an outlined square with a letter mark.
        const bool outline = InRoundedBox(x, y, 0, 0, 0.8f, 0.8f, 0.22f) &&
                             !InRoundedBox(x, y, 0, 0, 0.62f, 0.62f, 0.12f);
        const bool mark = OnStroke(x, y, -0.25f, 0.25f, 0.25f, 0.25f, 0.09f) ||
                          OnStroke(x, y, 0, 0.25f, 0, -0.3f, 0.09f);
        return outline || mark;
    });
    return t;
}

}  // namespace orbit::textures
