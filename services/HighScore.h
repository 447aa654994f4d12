#pragma once

#include "platform/loop/World.h"

namespace orbit {

/// A label showing the stored best score, refreshed whenever a new best is stored.
class HighScore : public Behaviour {
public:
    /// The stored best score, 0 when nothing is stored.
    static float Score();
    /// Stores `score` as the best; every label shows it from the next frame.
    static void Set(World& world, float score);
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void Show();
    static inline int stored_ = 0;  // bests stored in the process
    int shownAt_ = -1;              // `stored_` when the label was last written
    unsigned language_ = 0;         // digits are grouped as the language groups them
};

}  // namespace orbit
