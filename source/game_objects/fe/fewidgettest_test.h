// Shared by the front-end widget tests: the GUI library started over a recording drawing context
// at the game's 120 ticks a second, on top of the game's heap built as the game builds it, so that
// tests of the game's systems can run after these in one process.
#pragma once

#include "libs/plexa/source/guitest.h"
#include "source/utilities/memory/memclass.h"

class FEWidgetTest : public GuiFrameTest {
public:
    static void SetUpTestSuite() {
        MemClass_InitHeap();
        GuiFrameTest::SetUpTestSuite();
    }
};
