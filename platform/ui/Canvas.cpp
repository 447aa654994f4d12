#include "platform/ui/Canvas.h"

#include <algorithm>
#include <glm/gtx/matrix_transform_2d.hpp>
#include <vector>

#include "platform/loop/World.h"
#include "platform/render/Overlay2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PopOut.h"

namespace orbit {

namespace {

// What a panel that closes (`PopOut`) drew at the latest fill.
struct PanelDrawing {
    Ref<PopOut> panel;
    Ref<Canvas> canvas;
    std::vector<Quad2D> under;  ///< what its canvas drew before it
    std::vector<Quad2D> quads;  ///< the panel and its children
    Vec2 pivot{0.0f};           ///< screen pixels
    float seconds = 0.0f;
    float toScale = 1.0f;
    unsigned drawnAt = 0;   ///< the fill it was last drawn in
    double closedAt = 0.0;  ///< UI time it closed at, once closing
};

// Where a canvas walk records the panels that close: each shown panel keeps its place, whose
// buffers the next fill writes over.
struct Capture {
    std::vector<PanelDrawing>& shown;
    unsigned fill;
    const Ref<Canvas>& canvas;
    size_t canvasBegin;
};

void Walk(const SceneObject& obj, const UiFrame& frame, Overlay2D& out, const Capture* capture) {
    for (const auto& c : obj.Components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->Enabled())
            g->Draw(frame, out);
    for (const SceneObject* child : obj.Children()) {
        // A nested canvas draws itself.
        if (!child->ActiveSelf() || child->IsDestroyed() || child->GetComponent<Canvas>())
            continue;
        const RectTransform* rt = child->GetComponent<RectTransform>();
        const UiFrame childFrame = rt ? rt->FrameIn(frame) : frame;
        PopOut* pop = capture ? child->GetComponent<PopOut>() : nullptr;
        if (!pop) {
            Walk(*child, childFrame, out, capture);
            continue;
        }
        // Panels inside it close with it.
        const size_t begin = out.Quads().size();
        Walk(*child, childFrame, out, nullptr);
        const auto& q = out.Quads();
        auto slot = std::find_if(capture->shown.begin(), capture->shown.end(),
                                 [pop](const PanelDrawing& d) { return d.panel.Get() == pop; });
        if (slot == capture->shown.end())
            slot = capture->shown.insert(slot, PanelDrawing{});
        PanelDrawing& d = *slot;
        d.panel = const_cast<SceneObject*>(child)->HandleTo(pop);
        d.canvas = capture->canvas;
        d.drawnAt = capture->fill;
        d.under.assign(q.begin() + static_cast<std::ptrdiff_t>(capture->canvasBegin),
                       q.begin() + static_cast<std::ptrdiff_t>(begin));
        d.quads.assign(q.begin() + static_cast<std::ptrdiff_t>(begin), q.end());
        d.pivot = Vec2(childFrame.toScreen * glm::vec3(0.0f, 0.0f, 1.0f));
        d.seconds = pop->seconds;
        d.toScale = pop->toScale;
    }
}

// The canvases of a world, drawn in the order they joined it, and the panels drawn closing over
// them.
struct CanvasList : WorldSystem {
    explicit CanvasList(World& w) : world(w) { w.System<Overlay2D>().AddFiller(&Fill); }

    // UI time runs on over a frozen world: a panel closes over the pause screen too.
    void OnFrameEnd() override { uiTime += world.GetTime().uiDeltaTime; }

    static void Fill(World& world, Overlay2D& out) {
        CanvasList* list = world.FindSystem<CanvasList>();
        if (!list)
            return;
        ++list->fill;
        list->canvasesDrawn.clear();
        for (const Ref<Canvas>& c : list->canvases)
            if (c && c->Object().ActiveInHierarchy()) {
                const Capture capture{list->shown, list->fill, c, out.Quads().size()};
                Walk(c->Object(), c->RootFrame(), out, &capture);
                list->canvasesDrawn.push_back(c.Get());
            }
        list->DrawClosing(out);
    }

    // Panels drawn before and not now start closing; a closing panel drawn again is itself.
    void DrawClosing(Overlay2D& out) {
        const auto drawnNow = [this](const PanelDrawing& d) {
            const PopOut* p = d.panel.Get();
            return p && std::any_of(shown.begin(), shown.end(), [this, p](const PanelDrawing& n) {
                       return n.drawnAt == fill && n.panel.Get() == p;
                   });
        };
        std::erase_if(closing, drawnNow);
        for (auto it = shown.begin(); it != shown.end();) {
            if (it->drawnAt == fill) {
                ++it;
                continue;
            }
            it->closedAt = uiTime;
            if (it->canvas && std::find(canvasesDrawn.begin(), canvasesDrawn.end(),
                                        it->canvas.Get()) != canvasesDrawn.end())
                it->under.clear();
            closing.push_back(std::move(*it));
            it = shown.erase(it);
        }
        std::erase_if(closing, [this](const PanelDrawing& d) {
            return d.seconds <= 0.0f || uiTime - d.closedAt >= d.seconds;
        });
        for (const PanelDrawing& d : closing) {
            const float t = static_cast<float>((uiTime - d.closedAt) / d.seconds);
            const float fade = 1.0f - t;
            for (Quad2D q : d.under) {
                q.color.w *= fade;
                out.Push(q);
            }
            const float scale = 1.0f - (1.0f - d.toScale) * t * t;
            for (Quad2D q : d.quads) {
                q.center = d.pivot + (q.center - d.pivot) * scale;
                q.size *= scale;
                q.color.w *= fade;
                out.Push(q);
            }
        }
    }

    World& world;
    std::vector<Ref<Canvas>> canvases;
    std::vector<PanelDrawing> shown;    ///< the panels drawn at the latest fill
    std::vector<PanelDrawing> closing;  ///< the panels drawn closing
    std::vector<const Canvas*> canvasesDrawn;
    unsigned fill = 0;
    double uiTime = 0.0;
};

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

void Canvas::OnEnterWorld() {
    GetWorld().System<CanvasList>().canvases.push_back(Object().HandleTo(this));
}

void Canvas::OnLeaveWorld() {
    if (CanvasList* list = GetWorld().FindSystem<CanvasList>())
        std::erase_if(list->canvases, [this](const Ref<Canvas>& c) { return c.Raw() == this; });
}

}  // namespace orbit
