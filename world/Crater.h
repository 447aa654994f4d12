#pragma once

#include "core/FauxGravityBody.h"

namespace orbit {

/// A crater: shrinks steadily and, at half size, vanishes.
class Crater : public FauxGravityBody {
public:
    float shrinkSpeed = 0.05f;

private:
    bool isVanishing = false;

public:
    void OnFrame() override;
    bool IsVanishing() const { return isVanishing; }
};

}  // namespace orbit
