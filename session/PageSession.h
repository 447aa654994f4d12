#pragma once

#include "platform/loop/GameFrameClock.h"
#include "platform/render/PixelRatioCap.h"
#include "session/WindowSession.h"

namespace orbit {

/// A session in the page's canvas: the browser runs the loop, one call per display refresh,
/// handing control back after each; the page's script reaches the running session through the
/// functions it exports.
class PageSession : public WindowSession {
public:
    using WindowSession::WindowSession;
    ~PageSession() override;

protected:
    /// Hands the loop to the browser; never returns while the page lives.
    void Play(FramePacer& pacer) override;

private:
    void Step();

    GameFrameClock clock_;
    PixelRatioCap pixelRatio_;
    double last_ = 0.0;
};

}  // namespace orbit
