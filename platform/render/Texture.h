#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace orbit {

/// An RGBA8 image in CPU memory, rows stored top row first (as image files and font rasterisers
/// give them); texture coordinates run from (0, 0) at the image's bottom-left to (1, 1) at its
/// top-right. The renderer uploads it to the GPU on first use and again after `MarkChanged()`.
class Texture {
public:
    Texture(int width, int height, std::vector<uint8_t> rgba);
    /// Pixels that `make` returns when they are first read: never, where nothing draws.
    Texture(int width, int height, std::function<std::vector<uint8_t>()> make);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<uint8_t>& Pixels() const;
    std::vector<uint8_t>& MutablePixels();
    void MarkChanged() { ++version_; }
    uint32_t Version() const { return version_; }

    /// A 1 x 1 white texture, shared.
    static const std::shared_ptr<Texture>& White();

    /// GPU-side state, owned by the renderer.
    struct Gpu;
    mutable Gpu* gpu = nullptr;

private:
    int width_;
    int height_;
    mutable std::vector<uint8_t> rgba_;
    mutable std::function<std::vector<uint8_t>()> make_;
    uint32_t version_ = 1;
};

}  // namespace orbit
