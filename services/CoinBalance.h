#pragma once

#include "platform/loop/World.h"

namespace orbit {

/// A label showing the stored coin balance, "Coin", refreshed whenever a coin is taken.
class CoinBalance : public Behaviour {
public:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void Show();
    int shownAt_ = -1;       // coins taken in the process when the label was last written
    unsigned language_ = 0;  // digits are grouped as the language groups them
};

}  // namespace orbit
