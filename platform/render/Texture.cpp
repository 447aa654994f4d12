/*
 * Holds an image's bytes, or a function that makes them the first time Pixels() or MutablePixels()
 * is called. Both accessors go through the same lazy step, so the result is stored once and later
 * calls return the same vector.
 */
#include "platform/render/Texture.h"

#include <cassert>

#include "platform/render/GpuResources.h"

namespace orbit {

Texture::Texture(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {
    assert(width > 0 && height > 0 && "a texture needs pixels");
    assert(rgba_.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4 &&
           "RGBA8 data must hold width x height x 4 bytes");
}

Texture::Texture(int width, int height, std::function<std::vector<uint8_t>()> make)
    : width_(width), height_(height), make_(std::move(make)) {
    assert(width > 0 && height > 0 && "a texture needs pixels");
    assert(make_ && "a texture's pixels come from somewhere");
}

const std::vector<uint8_t>& Texture::Pixels() const {
    if (make_) {
        rgba_ = make_();
        // Dropping the function marks the pixels as made and releases whatever it captured.
        make_ = nullptr;
        assert(rgba_.size() == static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4 &&
               "RGBA8 data must hold width x height x 4 bytes");
    }
    return rgba_;
}

std::vector<uint8_t>& Texture::MutablePixels() {
    // Runs a pending `make_` first; otherwise the next Pixels() would overwrite the caller's
    // edits.
    Pixels();
    return rgba_;
}

Texture::~Texture() {
    ReleaseGpu(gpu);
}

const std::shared_ptr<Texture>& Texture::White() {
    static const std::shared_ptr<Texture> white =
        std::make_shared<Texture>(1, 1, std::vector<uint8_t>{255, 255, 255, 255});
    return white;
}

}  // namespace orbit
