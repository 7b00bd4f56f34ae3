#include "source/game_objects/fe/tooltip.h"

#include "libs/plexa/include/gui/ginput.h"
#include "libs/plexa/include/gui/gtext.h"
#include "source/game_objects/fe/fewidgettest_test.h"

namespace tooltip_test {

// A box with the tip "Hello" (40 x 12 in the recording context) under the pointer, and a tip
// with the children asked for, shown at once.
class ToolTipTest : public FEWidgetTest {
public:
    GUI* root = nullptr;
    ToolTip* tip = nullptr;
    GText* text = nullptr;
    GUI* back = nullptr;

    void Build(bool withText, bool withBack) {
        GUI_SetIdleRate(1);  // an idle event every tick
        root = new GUI;
        root->SetBounds(GRect(0, 0, 400, 300));
        GUI* box = new GUI(root);
        box->SetBounds(GRect(10, 10, 50, 20));
        box->mToolTip = "Hello";
        tip = new ToolTip(root);
        tip->mDelayTime = 0.0f;
        tip->mShowTime = 0.0f;
        if (withBack) {
            back = new GUI(tip);
            back->SetName("<BACK>");
        }
        if (withText) {
            text = new GText(tip);
            text->SetName("<TEXT>");
            text->mMargin = 0;
            text->ModifyLayout(0, LAYOUT_SHRINKTOFIT);
        }
        root->Begin();
        ASSERT_TRUE(root->DoModal());
        root->Render(dc, GUI_RENDER_LAYOUT);
        GUI_SetMousePos(GPoint(20, 15));
    }
    void TearDown() override {
        if (root) {
            root->EndModal();
            root->End();
            delete root;
        }
        FEWidgetTest::TearDown();
    }
    // Frames of one tick until the tip has shown for the ticks, then a drawing of the tip.
    void ShowFor(uint32_t ticks) {
        for (int i = 0; i < 200 && !(tip->GetTipState() == GToolTip::SHOWING && tip->GetShownTime() >= ticks); ++i) {
            Tick(1);
            GUI_ProcessEvents();
        }
        ASSERT_EQ(tip->GetTipState(), GToolTip::SHOWING);
        ASSERT_EQ(tip->GetShownTime(), ticks);
        dc->DrawToolTip();
    }
    GSize Size(const GUI* object) const { return GSize(object->GetBounds().width, object->GetBounds().height); }
};

TEST_F(ToolTipTest, UnfoldsTheHeightOverFifteenTicksAndTheWidthOverThirty) {
    Build(true, true);
    // In full: the text's 40 x 12 and 5 on every side.
    const struct {
        uint32_t ticks;
        GSize size;
    } kCases[] = {
        {6, GSize(10, 8)},    // 20 % wide, 40 % high
        {15, GSize(25, 22)},  // full height, half the width
        {30, GSize(50, 22)},
        {45, GSize(50, 22)},
    };
    for (const auto& c : kCases) {
        ShowFor(c.ticks);
        EXPECT_EQ(Size(tip), c.size) << c.ticks;
        EXPECT_EQ(back->GetBounds().height, c.size.cy) << c.ticks;
        EXPECT_EQ(back->GetBounds().width, 50) << c.ticks;
    }
    EXPECT_EQ(text->GetBounds(), GRect(5, 5, 40, 12)) << "centred in the full tip";
}

TEST_F(ToolTipTest, WithoutTextOrFrameTheLibrarysTipIsLeftAsItIs) {
    Build(true, false);
    ShowFor(6);
    dc->DrawToolTip();  // the library's tip fits the size its text had in the frame before
    EXPECT_EQ(Size(tip), GSize(40, 12)) << "shrunk around its text, no margin, no unfolding";
}

}  // namespace tooltip_test
