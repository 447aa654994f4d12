#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/loop/World.h"
#include "platform/render/Texture.h"
#include "platform/ui/Selectable.h"

namespace orbit {

class RawImage;
class Text;

/// The kit's horizontal selector: one of a list of items, shown by name (and picture, when the
/// items have one), stepped forward and backward with wrap-around by its arrow buttons, by a click
/// on it (forward), or by left and right while focused. With `saveValue` it keeps its index in the
/// store under `Key(selectorTag)`: set up before its first frame, it stores `defaultIndex` when the
/// key is absent and shows the stored index when it is present; every step stores the new index.
class HorizontalSelector : public Selectable {
public:
    struct Item {
        std::string name;
        std::shared_ptr<Texture> picture;
    };
    std::vector<Item> items;
    int defaultIndex = 0;
    int index = 0;
    bool saveValue = false;
    /// The save name: the key is this followed by "HSelectorValue".
    std::string selectorTag;
    Ref<Text> label;
    Ref<RawImage> picture;
    std::function<void(int)> onValueChanged;

    /// The store key of a selector with save name `selectorTag`.
    static std::string Key(const std::string& selectorTag);

    void Forward();
    void Backward();

    void OnCreate() override;
    bool Adjust(int direction) override;

protected:
    void OnClick() override { Forward(); }

private:
    void Step(int direction);
    void Show();
};

}  // namespace orbit
