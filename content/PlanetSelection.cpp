#include "content/PlanetSelection.h"

#include "content/CatalogueTemplates.h"
#include "content/Palette.h"
#include "content/Textures.h"
#include "content/Ui.h"
#include "meta/ChangePlanet.h"
#include "platform/input/KeyBindings.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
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
    static const auto quad = Mesh::Quad(Vec2(300.0f, 170.0f));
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
    auto& plate = lock.AddComponent<RawImage>();
    plate.texture = textures::RoundedBox();
    plate.color = Rgb(16, 20, 40, 220);
    // The first label below the overlay is the one that shows the score.
    SceneObject& score = ui::Element(lock, "Score", Vec2(0.5f, 0), Vec2(0, 16), Vec2(340, 50));
    ui::Label(score, "", 32, Rgb(255, 215, 90));
    SceneObject& caption = ui::Element(lock, "Caption", Vec2(0.5f, 1), Vec2(0, -14), Vec2(340, 50));
    ui::Label(caption, "<b>LOCKED</b>", 40, Vec4(1));
}

SceneObject& ArrowButton(SceneObject& canvas, const char* name,
                         const std::shared_ptr<Texture>& texture, float x,
                         std::function<void()> onClick) {
    SceneObject& b = ui::Element(canvas, name, Vec2(0.5f), Vec2(x, 0), Vec2(120));
    auto& image = b.AddComponent<RawImage>();
    image.texture = texture;
    image.color = Vec4(1, 1, 1, 0.8f);
    b.AddComponent<Button>().onClick = std::move(onClick);
    return b;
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
    const Ref<ChangePlanet> ref = selection.Object().HandleTo(&selection);
    auto prev = [ref] {
        if (ref)
            ref->PrevPlanet();
    };
    auto next = [ref] {
        if (ref)
            ref->NextPlanet();
    };
    auto garage = [&w] { w.LoadScene("Garage"); };
    ArrowButton(canvas, "PrevPlanet", textures::ArrowLeft(), -420, prev);
    ArrowButton(canvas, "NextPlanet", textures::ArrowRight(), 420, next);
    ui::CaptionButton(canvas, "Garage", "Garage", Vec2(0, 0), Vec2(40, 60), Vec2(220, 76),
                      Rgb(110, 150, 230), garage);
    auto& keys = selection.Object().AddComponent<KeyBindings>();
    keys.Bind(Key::Q, prev);
    keys.Bind(Key::E, next);
    keys.Bind(Key::G, garage, GamepadButton::Y);
}

}  // namespace orbit
