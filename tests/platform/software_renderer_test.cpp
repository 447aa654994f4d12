/*
 * Checks which GL renderer names count as drawing on the CPU, with real driver strings of both
 * kinds.
 */
#include <gtest/gtest.h>

#include "platform/render/SoftwareRenderer.h"

namespace orbit {
namespace {

TEST(SoftwareRendererTest, NamesTheCpuRenderersInAnyCase) {
    struct Case {
        const char* glRenderer;
        bool software;
    };
    // SwiftShader must be found deep inside the ANGLE string too, and an empty name counts as
    // hardware.
    for (const Case& c : {Case{"llvmpipe (LLVM 15.0.7, 256 bits)", true}, Case{"softpipe", true},
                          Case{"Google SwiftShader", true},
                          Case{"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)))", true},
                          Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                          Case{"Adreno (TM) 640", false}, Case{"", false}})
        EXPECT_EQ(IsSoftwareRenderer(c.glRenderer), c.software) << c.glRenderer;
}

}  // namespace
}  // namespace orbit
