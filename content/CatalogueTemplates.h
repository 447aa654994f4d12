#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "meta/Catalogue.h"
#include "platform/render/Texture.h"
#include "platform/scene/Template.h"

namespace orbit {

/// The templates made from the catalogue file: the planets with their background pictures, the
/// vehicles and their parts. Made once per process, after the catalogue was read and checked.
struct CatalogueTemplates {
    Catalogue catalogue;
    std::vector<std::unique_ptr<Template>> planets;
    std::vector<std::shared_ptr<Texture>> backgrounds;
    std::vector<std::unique_ptr<Template>> vehicles;
    /// Per kind (index = `Item::type` - 1): the left-hand (or only) and right-hand templates.
    std::array<std::vector<std::unique_ptr<Template>>, kPartKinds.size()> partsLeft;
    std::array<std::vector<std::unique_ptr<Template>>, kPartKinds.size()> partsRight;

    std::vector<const Template*> Planets() const;
    std::vector<const Template*> Vehicles() const;

    /// Reads and checks the game's catalogue file; false, with a message naming the damaged entry,
    /// when it cannot be used. Start-up calls it before anything builds a scene.
    static bool Load(std::string& error);
    /// The templates; the catalogue must have loaded (a damaged one here is a fault of the caller).
    static const CatalogueTemplates& Get();
    /// Where the game's catalogue file lies.
    static std::string Path();

private:
    explicit CatalogueTemplates(Catalogue c);
};

}  // namespace orbit
