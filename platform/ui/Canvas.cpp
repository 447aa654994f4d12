#include "platform/ui/Canvas.h"

#include <algorithm>
#include <glm/gtx/matrix_transform_2d.hpp>
#include <vector>

#include "platform/loop/World.h"
#include "platform/render/Overlay2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Graphic.h"

namespace orbit {

namespace {

// The canvases of a world, drawn in the order they joined it.
struct CanvasList : WorldSystem {
    explicit CanvasList(World& world) { world.System<Overlay2D>().AddFiller(&Fill); }

    static void Fill(World& world, Overlay2D& out) {
        CanvasList* list = world.FindSystem<CanvasList>();
        if (!list)
            return;
        for (const Ref<Canvas>& c : list->canvases)
            if (c && c->Object().ActiveInHierarchy())
                c->Draw(out);
    }

    std::vector<Ref<Canvas>> canvases;
};

void Walk(const SceneObject& obj, const UiFrame& frame, Overlay2D& out) {
    for (const auto& c : obj.Components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->Enabled())
            g->Draw(frame, out);
    for (const SceneObject* child : obj.Children()) {
        // A nested canvas draws itself.
        if (!child->ActiveSelf() || child->IsDestroyed() || child->GetComponent<Canvas>())
            continue;
        const RectTransform* rt = child->GetComponent<RectTransform>();
        Walk(*child, rt ? rt->FrameIn(frame) : frame, out);
    }
}

}  // namespace

bool Canvas::TouchesReach(const SceneObject& obj) {
    const SceneObject* at = &obj;
    const Canvas* own = nullptr;
    for (; at && !own; at = at->Parent())
        own = at->GetComponent<Canvas>();
    const CanvasList* list = obj.GetWorld()->FindSystem<CanvasList>();
    if (!list)
        return true;
    // Drawn in list order: a modal canvas after this one covers it.
    for (auto it = list->canvases.rbegin(); it != list->canvases.rend(); ++it) {
        const Canvas* c = it->Get();
        if (c == own)
            return true;
        if (c && c->modal && c->Object().ActiveInHierarchy())
            return false;
    }
    return true;
}

float Canvas::ScaleFactor() const {
    const Vec2 screen = GetWorld().ScreenSize();
    const float reference = std::min(referenceResolution.x, referenceResolution.y);
    if (screen.x <= 0.0f || screen.y <= 0.0f || reference <= 0.0f)
        return 1.0f;
    return std::min(screen.x, screen.y) / reference;
}

Vec2 Canvas::Size() const {
    return GetWorld().ScreenSize() / ScaleFactor();
}

UiRect Canvas::SafeRect() const {
    const World::Insets in = GetWorld().SafeInsets();
    const float scale = ScaleFactor();
    return {Vec2(in.left, in.bottom) / scale, Size() - Vec2(in.right, in.top) / scale};
}

UiFrame Canvas::RootFrame() const {
    UiFrame f;
    f.toScreen = glm::scale(glm::mat3(1.0f), Vec2(ScaleFactor()));
    f.rect = SafeRect();
    f.full = {Vec2(0.0f), Size()};
    return f;
}

void Canvas::Draw(Overlay2D& out) const {
    Walk(Object(), RootFrame(), out);
}

void Canvas::OnEnterWorld() {
    GetWorld().System<CanvasList>().canvases.push_back(Object().HandleTo(this));
}

void Canvas::OnLeaveWorld() {
    if (CanvasList* list = GetWorld().FindSystem<CanvasList>())
        std::erase_if(list->canvases, [this](const Ref<Canvas>& c) { return c.Raw() == this; });
}

}  // namespace orbit
