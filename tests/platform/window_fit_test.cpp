#include <gtest/gtest.h>

#include "platform/render/Window.h"

namespace orbit {
namespace {

TEST(WindowFitTest, AWindowAndItsFrameFitTheUsableDesktopInTheirShape) {
    struct Case {
        glm::ivec2 size, usable, frame, expected;
    };
    const Case cases[] = {
        // Room to spare: as asked.
        {{1280, 720}, {1920, 1050}, {0, 28}, {1280, 720}},
        // A 720-pixel screen with a 20-pixel title bar: the whole window shows.
        {{1280, 720}, {1280, 720}, {0, 20}, {1244, 700}},
        // A desktop panel and borders both ways.
        {{1280, 720}, {1366, 728}, {4, 30}, {1241, 698}},
        // Narrow: the width bounds it.
        {{1280, 720}, {1024, 768}, {0, 0}, {1024, 576}},
        // Frame sizes not known yet (0): the desktop alone.
        {{800, 600}, {800, 600}, {0, 0}, {800, 600}},
    };
    for (const Case& c : cases) {
        const glm::ivec2 got = Window::FitToDesktop(c.size, c.usable, c.frame);
        EXPECT_EQ(got, c.expected) << c.usable.x << "x" << c.usable.y << " less " << c.frame.x
                                   << "x" << c.frame.y << ": " << got.x << "x" << got.y;
    }
}

}  // namespace
}  // namespace orbit
