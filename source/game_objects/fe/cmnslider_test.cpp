/*
 * Checks that a slider and its set-up field stay equal through starting, moving, keys and
 * announcements, and that unbound or edited sliders leave the field alone. SliderKit begins a
 * slider on a given field and ends it with the scope, while the environment supplies the rules
 * that hold the fields. Many tests change the field behind the slider's back first, so that a
 * write, or the lack of one, can be seen.
 */
#include "source/game_objects/fe/cmnslider.h"

#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/source/gdcrecord.h"
#include "libs/plexa/source/guitest.h"
#include "source/game_objects/fe/pc/listsenv_test.h"
#include "source/game_objects/fe/pc/picklist.h"
#include "tests/support/workdir.h"

namespace cmnslider_test {

enum {
    KEY_A = 30,
    KEY_MINUS = 12,
    KEY_EQUALS = 13,
    KEY_PAD_MINUS = 74,
    KEY_PAD_PLUS = 78,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
};

// A volume slider from 0 to 100 in steps of 10.
struct SliderKit {
    CmnSlider slider;
    SliderKit(GUI* parent, int field, bool design = false) : slider(parent) {
        slider.ModifyStyle(GS_HIDE | GS_DISABLE, 0);
        slider.mMin = 0;
        slider.mMax = 100;
        slider.mStep = 10;
        // The field, the range and edit mode are all set before Begin, because OnBegin reads the
        // field and clamps it to the range.
        slider.mDataEnum = field;
        if (design) slider.SetEditMode(true);
        slider.Begin();
    }
    ~SliderKit() { slider.End(); }
};

class CmnSliderTest : public ListsIniEnv {
protected:
    CmnSliderTest() : ListsIniEnv("") {}
    ScopedWorkDir dir{"cmnslider"};
    GUI root;
};

TEST_F(CmnSliderTest, StartsAtTheFieldAndWritesEveryMove) {
    rules->SetData(kOptionsAudioSfxVolume, 40);
    SliderKit kit(&root, kOptionsAudioSfxVolume);
    EXPECT_EQ(kit.slider.GetPos(), 40);

    kit.slider.SetPos(70);
    EXPECT_EQ(rules->GetData(kOptionsAudioSfxVolume), 70);

    // The base class's own moves (buttons, mouse) announce themselves; the announcement writes.
    kit.slider.GSliderBar::SetPos(20);
    EXPECT_EQ(rules->GetData(kOptionsAudioSfxVolume), 70);
    kit.slider.SendEvent(SLEVENT_SLIDERCHANGED, 0, 0);
    EXPECT_EQ(rules->GetData(kOptionsAudioSfxVolume), 20);
}

TEST_F(CmnSliderTest, KeysStepByTheStepAndAStepPastTheEndStillWrites) {
    rules->SetData(kOptionsAudioSfxVolume, 50);
    SliderKit kit(&root, kOptionsAudioSfxVolume);
    // The cases build on each other from 50, each key moving by the step of 10: down to 20 with
    // the three minus keys, then back up to 50 with the three plus keys.
    const struct {
        int key;
        int32_t pos;
    } kCases[] = {
        {KEY_MINUS, 40}, {KEY_PAD_MINUS, 30}, {KEY_LEFT, 20}, {KEY_EQUALS, 30}, {KEY_PAD_PLUS, 40}, {KEY_RIGHT, 50},
    };
    for (const auto& c : kCases) {
        EXPECT_TRUE(kit.slider.OnKeyDown(c.key, 0)) << c.key;
        EXPECT_EQ(kit.slider.GetPos(), c.pos) << c.key;
        EXPECT_EQ(rules->GetData(kOptionsAudioSfxVolume), c.pos) << c.key;
    }

    kit.slider.SetPos(100);
    // SetData changes the field without telling the slider. The step to 110 is clamped to 100, and
    // the field going from 55 to 100 shows that the write happened although the position did not
    // move.
    rules->SetData(kOptionsAudioSfxVolume, 55);
    kit.slider.OnKeyDown(KEY_RIGHT, 0);
    EXPECT_EQ(kit.slider.GetPos(), 100);
    EXPECT_EQ(rules->GetData(kOptionsAudioSfxVolume), 100) << "the limit is written again";
    kit.slider.SetPos(0);
    rules->SetData(kOptionsAudioSfxVolume, 55);
    kit.slider.OnKeyDown(KEY_MINUS, GMOD_REPEAT);
    EXPECT_EQ(rules->GetData(kOptionsAudioSfxVolume), 0) << "repeats step too";

    // Other keys are the widget's: the position stays.
    kit.slider.OnKeyDown(KEY_A, 0);
    EXPECT_EQ(kit.slider.GetPos(), 0);
}

TEST_F(CmnSliderTest, FollowsAnnouncedChangesOfItsOwnFieldOnly) {
    rules->SetData(kOptionsAudioSfxVolume, 30);
    rules->SetData(kOptionsFFBEngine, 30);
    SliderKit kit(&root, kOptionsAudioSfxVolume);
    // Names another field, so neither the slider nor that field may take the 90.
    kit.slider.SendEvent(GAMEEVENT_VALUE, kOptionsFFBEngine, 90);
    EXPECT_EQ(kit.slider.GetPos(), 30);
    EXPECT_EQ(rules->GetData(kOptionsFFBEngine), 30);

    // The announced 150 lies past the maximum, so the slider clamps it and writes 100 back to the
    // field.
    kit.slider.SendEvent(GAMEEVENT_VALUE, kOptionsAudioSfxVolume, 150);
    EXPECT_EQ(kit.slider.GetPos(), 100);
    EXPECT_EQ(rules->GetData(kOptionsAudioSfxVolume), 100);
}

TEST_F(CmnSliderTest, UnboundOrInTheEditorTheGameSetUpIsNeverTouched) {
    rules->SetData(kOptionsAudioSfxVolume, 30);
    SliderKit unbound(&root, 0);
    SliderKit design(&root, kOptionsAudioSfxVolume, true);
    EXPECT_EQ(design.slider.GetPos(), 0) << "the editor does not read the field";
    for (CmnSlider* slider : {&unbound.slider, &design.slider}) {
        // From 60 the right key adds one step to give 70, so the sliders still move normally; the
        // field keeps its 30 through the move, the key and the event.
        slider->SetPos(60);
        slider->OnKeyDown(KEY_RIGHT, 0);
        slider->SendEvent(SLEVENT_SLIDERCHANGED, 0, 0);
        EXPECT_EQ(slider->GetPos(), 70);
        EXPECT_EQ(rules->GetData(kOptionsAudioSfxVolume), 30);
    }
    // An unbound slider follows no field, not even field 0.
    unbound.slider.SendEvent(GAMEEVENT_VALUE, 0, 10);
    EXPECT_EQ(unbound.slider.GetPos(), 70);
}

TEST_F(CmnSliderTest, TheFieldIsBoundByNameInTheLayout) {
    MapFile layout;
    // The layout holds the field's name, not its number, and saving must turn the number back into
    // a name.
    layout.values["CmnSlider.mDataEnum"] = "kOptionsFFBRoadGrip";
    layout.values["CmnSlider.mDefault"] = "7";
    CmnSlider slider(&root);
    slider.LoadMembers(&layout);
    EXPECT_EQ(slider.mDataEnum, kOptionsFFBRoadGrip);
    EXPECT_EQ(slider.mDefault, 7);

    MapFile saved;
    slider.mDataEnum = kOptionsGraphicsScreenRes;
    slider.SaveMembers(&saved);
    EXPECT_EQ(saved.values["CmnSlider.mDataEnum"], "kOptionsGraphicsScreenRes");
    EXPECT_EQ(saved.values["CmnSlider.mDefault"], "7");
}

TEST_F(CmnSliderTest, TheTitleTakesTheFocusColourWhileTheFocusIsInside) {
    GDCRecorder dc;
    dc.MakeCurrent();
    const uint32_t palette = dc.AddPalette("slider");
    // Two distinct colours in the root's palette let the checks tell the state colour from the
    // focus colour.
    dc.palettes[palette].colors[CLRS_NORMAL] = GColor(0xFF111111u);
    dc.palettes[palette].colors[CLRS_FOCUS] = GColor(0xFFAA0000u);
    root.ModifyStyle(GS_HIDE | GS_DISABLE, 0);
    root.SetPalette(palette);

    CmnSlider slider(&root);
    slider.ModifyStyle(GS_HIDE | GS_DISABLE, 0);
    GUI* title = new GUI(&slider);
    title->SetName("<TITLE>");
    title->ModifyStyle(GS_HIDE, 0);
    GWidget* plus = new GWidget(&slider);
    plus->SetName("<PLUS>");
    plus->ModifyStyle(GS_HIDE | GS_DISABLE, 0);
    GWidget* elsewhere = new GWidget(&root);
    elsewhere->ModifyStyle(GS_HIDE | GS_DISABLE, 0);
    slider.Begin();

    // The focus sits on a child, not on the slider itself, which exercises the descendant check.
    plus->SetFocus();
    slider.DoLayout(&dc);
    EXPECT_EQ(title->GetColor().mValue, 0xFFAA0000u) << "a button of the slider holds the focus";

    elsewhere->SetFocus();
    // The title was left in the focus colour, so getting the normal one back depends on the base
    // pass that DoLayout runs first.
    slider.DoLayout(&dc);
    EXPECT_EQ(title->GetColor().mValue, 0xFF111111u) << "the slider's own pass colours it by its state again";
    // The focus is released before its widget is deleted, and the context stops being current
    // before it leaves scope.
    elsewhere->KillFocus();
    slider.End();
    delete elsewhere;
    dc.ReleaseCurrent();
}

}  // namespace cmnslider_test
