#include "content/PlanetSelection.h"

#include "content/CatalogueTemplates.h"
#include "content/Palette.h"
#include "content/Textures.h"
#include "content/Ui.h"
#include "meta/ChangePlanet.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Language.h"
#include "platform/ui/OrientationLayout.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace orbit {

namespace {
using palette::Rgb;

/// A picture far behind the planet that fills the menu camera's view.
MeshRenderer& AddBackground(World& w) {
    SceneObject* cam = w.FindWithTag("MainCamera");
    const Transform& view = cam->GetTransform();
    SceneObject& back = w.CreateObject("Background");
    back.GetTransform().SetPositionAndRotation(view.Position() + view.Forward() * 120.0f,
                                               view.Rotation());
    static const auto quad = Mesh::Quad(Vec2(420.0f, 320.0f));
    // Its own material: the selection changes its picture.
    auto material = Material::Create(Vec4(1.0f));
    material->unlit = true;
    return back.AddComponent<MeshRenderer>(quad, material);
}

/// The lock overlay: a dark veil over the planet and, in its first child, the score it needs.
void AddLockOverlay(SceneObject& canvas) {
    SceneObject& holder = canvas.AddChild("PlanetPlaceHolder");
    holder.AddComponent<RectTransform>().Stretch();
    static const auto veil = Mesh::Icosphere(2, 11.6f);
    holder.AddComponent<MeshRenderer>(veil, palette::Get(Rgb(8, 10, 24, 185)));
    SceneObject& lock = ui::Element(holder, "Lock", Vec2(0.5f), Vec2(0, 20), Vec2(360, 130));
    ui::Picture(lock, textures::RoundedBox(), Rgb(16, 20, 40, 220));
    // The first label below the overlay is the one that shows the score.
    SceneObject& score = ui::Element(lock, "Score", Vec2(0.5f, 0), Vec2(0, 16), Vec2(340, 50));
    ui::Label(score, "", 32, Rgb(255, 215, 90));
    SceneObject& caption = ui::Element(lock, "Caption", Vec2(0.5f, 1), Vec2(0, -14), Vec2(340, 50));
    ui::Label(caption, N_("<b>LOCKED</b>"), 40, Vec4(1)).font = Font::Use::Display;
}

/// An arrow beside the planet, placed for landscape and portrait screens by the canvas's layout.
void ArrowButton(SceneObject& canvas, const char* name, const std::shared_ptr<Texture>& texture,
                 float side, std::function<void()> onClick) {
    SceneObject& b = ui::Element(canvas, name, Vec2(0.5f), Vec2(0), Vec2(90));
    ui::Picture(b, texture, Vec4(1, 1, 1, 0.8f));
    b.AddComponent<Button>().onClick = std::move(onClick);
    if (auto* layout = canvas.GetComponent<OrientationLayout>()) {
        // Under the planet, clear of the controls at the right, on a landscape screen; at the
        // screen's edges above the rows of controls on a portrait one.
        const OrientationLayout::Placement landscape{Vec2(0.5f, 0), Vec2(side * 100.0f, 30),
                                                     Vec2(90)};
        const OrientationLayout::Placement portrait{Vec2(side < 0 ? 0.0f : 1.0f, 0),
                                                    Vec2(-side * 30.0f, 235), Vec2(90)};
        layout->Add(*b.GetComponent<RectTransform>(), landscape, portrait);
    }
}
}  // namespace

ChangePlanet& AddPlanetSelection(World& w) {
    const CatalogueTemplates& all = CatalogueTemplates::Get();
    auto& selection = w.CreateObject("PlanetSelection").AddComponent<ChangePlanet>();
    selection.planets = all.Planets();
    selection.Vehicles = all.Vehicles();
    selection.planetTextureArr = all.backgrounds;
    return selection;
}

void BuildMenuSelection(World& w, SceneObject& canvas) {
    ChangePlanet& selection = AddPlanetSelection(w);
    MeshRenderer& background = AddBackground(w);
    selection.background = background.Object().HandleTo(&background);
    AddLockOverlay(canvas);
    SceneObject& name = ui::Element(canvas, "PlanetName", Vec2(0.5f, 0), Vec2(0), Vec2(330, 56));
    selection.planetName = name.HandleTo(&ui::Label(name, "", 40, Vec4(1)));
    if (auto* layout = canvas.GetComponent<OrientationLayout>())
        // Above the arrows under the planet; above the row of controls on a portrait screen.
        layout->Add(*name.GetComponent<RectTransform>(),
                    {Vec2(0.5f, 0), Vec2(0, 130), Vec2(330, 56)},
                    {Vec2(0.5f, 0), Vec2(0, 297), Vec2(330, 56)});
    const Ref<ChangePlanet> ref = selection.Object().HandleTo(&selection);
    ArrowButton(canvas, "PrevPlanet", textures::ArrowLeft(), -1.0f, [ref] {
        if (ref)
            ref->PrevPlanet();
    });
    ArrowButton(canvas, "NextPlanet", textures::ArrowRight(), 1.0f, [ref] {
        if (ref)
            ref->NextPlanet();
    });
}

}  // namespace orbit
