#pragma once

#include <vector>

#include "platform/loop/World.h"
#include "platform/render/Texture.h"
#include "platform/scene/Math.h"

namespace orbit {

/// One screen-space quad: pixels with the origin at the bottom-left corner of the screen.
struct Quad2D {
    Vec2 center{0.0f};
    Vec2 size{0.0f};
    float rotationDegrees = 0.0f;  ///< counter-clockwise about `center`
    Vec2 uvMin{0.0f};
    Vec2 uvMax{1.0f};
    Vec4 color{1.0f};                  ///< multiplies the texture
    const Texture* texture = nullptr;  ///< null draws plain colour
    /// For quads clipped to a circular fill (radial progress): fraction 0..1 drawn clockwise from
    /// the top; 1 draws the whole quad.
    float radialFill = 1.0f;
};

/// The 2D layer drawn over the 3D scene, rebuilt every frame: the user interface pushes its quads
/// in draw order, the renderer draws them after the scene and clears the list.
class Overlay2D : public WorldSystem {
public:
    explicit Overlay2D(World&) {}
    void Push(const Quad2D& q) { quads_.push_back(q); }
    const std::vector<Quad2D>& Quads() const { return quads_; }
    void Clear() { quads_.clear(); }

    /// Called by the renderer right before it draws the overlay, so the user interface can fill it.
    using Filler = void (*)(World&, Overlay2D&);
    void AddFiller(Filler f) { fillers_.push_back(f); }
    /// A filler whose quads go over every plain filler's (a focus ring over the controls).
    void AddTopFiller(Filler f) { topFillers_.push_back(f); }
    void Fill(World& w) {
        quads_.clear();
        for (Filler f : fillers_)
            f(w, *this);
        for (Filler f : topFillers_)
            f(w, *this);
    }

private:
    std::vector<Quad2D> quads_;
    std::vector<Filler> fillers_;
    std::vector<Filler> topFillers_;
};

}  // namespace orbit
