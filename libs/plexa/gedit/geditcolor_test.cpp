/*
 * Drives the colour dialog through scripted steps and checks the returned colour, the channel
 * texts and the swatch file. The fixture points the save path at the test folder, and each step
 * works the controls as a user would, then ends the dialog with an exit code. What a step sees is
 * copied into locals and checked after GEdit_EditColor returns, because the dialog is gone by
 * then.
 */
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/gedittestkit_test.h"
#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gscrollbar.h"

namespace geditcolor_test {

using namespace gedittest;

const uint32_t kHalfOrange = 0x80FF8000u;  // alpha 128, red 255, green 128, blue 0

class GEditColorTest : public GEditStepTest {
protected:
    void SetUp() override {
        GEditStepTest::SetUp();
        GIO_SetSavePath("c:\\gedittest\\");
    }
    void TearDown() override {
        GIO_SetSavePath(nullptr);
        GEditStepTest::TearDown();
    }
    // Read in binary so that the \r\n line ends can be matched. An empty file gives an empty
    // string, and only one that cannot be opened gives "<missing>".
    std::string Swatches() {
        std::ifstream in(host + "GEDIT.ini", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return in ? text.str() : std::string("<missing>");
    }
    static GButton* Swatch(GDialog* d, int i) {
        return static_cast<GButton*>(d->FindChild("SWATCHES")->FindChild(("B" + std::to_string(i)).c_str()));
    }
    static uint32_t SwatchColor(GDialog* d, int i) { return Swatch(d, i)->FindChild("SWATCH")->GetColor().mValue; }
    // The position is set before the event is sent, since the dialog's hook reads it from the
    // slider and not from the event's arguments.
    static void Slide(GDialog* d, const char* name, int position) {
        auto* slider = static_cast<GSliderBar*>(d->FindChild(name));
        slider->SetPos(position);
        slider->SendEvent(SLEVENT_SLIDERCHANGED, position, 0);
    }
    static std::vector<std::string> Texts(GDialog* d) {
        std::vector<std::string> texts;
        for (const char* name : {"AV", "RV", "GV", "BV"}) texts.push_back(Text(d->FindChild(name)));
        return texts;
    }
};

TEST_F(GEditColorTest, CancelKeepsTheColourButStoresTheSwatches) {
    std::vector<std::string> texts;
    uint32_t colour = 0, untouched = 0;
    steps = {[&](GDialog* d) {
        // Checking the swatch loads its own colour first. All four channels are set afterwards, so
        // the result does not depend on what the swatch held.
        Swatch(d, 3)->SetCheck(1);
        Slide(d, "ALPHA", 128);
        Slide(d, "RED", 255);
        Slide(d, "GREEN", 128);
        Slide(d, "BLUE", 0);
        texts = Texts(d);
        colour = SwatchColor(d, 3);
        untouched = SwatchColor(d, 4);
        d->Exit(GDIALOG_EXIT_CANCEL);
    }};
    GColor out(0u);
    EXPECT_FALSE(GEdit_EditColor(GUIStr("Colour"), GColor(0xFF0000FFu), out));
    // A cancel hands back the input colour, not the 0 that out started with.
    EXPECT_EQ(out.mValue, 0xFF0000FFu);
    EXPECT_EQ(texts, (std::vector<std::string>{"A: 128", "R: 255", "G: 128", "B: 0"}));
    EXPECT_EQ(colour, kHalfOrange);
    // 0x80FF8000 read as a signed 32-bit number is -2130739200.
    EXPECT_NE(Swatches().find("B3=-2130739200\r\n"), std::string::npos) << Swatches();
    EXPECT_NE(Swatches().find("B4=" + std::to_string(int32_t(untouched)) + "\r\n"), std::string::npos);

    // The next run starts from the file: checking the swatch loads all four channels; with no
    // swatch checked a slider changes only the colour; unchecking changes nothing.
    uint32_t loaded = 0, afterUncheck = 0, swatchAfterSlide = 0;
    steps = {[&](GDialog* d) {
        Swatch(d, 3)->SetCheck(1);
        loaded = d->GetColor().mValue;
        Swatch(d, 3)->SetCheck(0);
        afterUncheck = d->GetColor().mValue;
        // No swatch is checked any more, so the blue byte changes the dialog's colour from
        // 0x80FF8000 to 0x80FF8007 while swatch 3 keeps the old value.
        Slide(d, "BLUE", 7);
        swatchAfterSlide = SwatchColor(d, 3);
        texts = Texts(d);
        d->Exit(GDIALOG_EXIT_OK);
    }};
    EXPECT_TRUE(GEdit_EditColor(GUIStr("Colour"), GColor(0xFF000000u), out));
    EXPECT_EQ(loaded, kHalfOrange);
    EXPECT_EQ(afterUncheck, kHalfOrange);
    EXPECT_EQ(swatchAfterSlide, kHalfOrange);
    EXPECT_EQ(out.mValue, 0x80FF8007u);
    EXPECT_EQ(texts[3], "B: 7");
}

TEST_F(GEditColorTest, SwatchFileValues) {
    // A value that is no number becomes 0; other sections and keys survive the write.
    std::ofstream(host + "GEDIT.ini") << "[OTHER]\r\nkeep=1\r\n[SWATCHES]\r\nB0=-16777216\r\nB1=red\r\nB2=-1\r\n";
    std::vector<uint32_t> colours;
    steps = {[&](GDialog* d) {
        for (int i = 0; i < 3; ++i) colours.push_back(SwatchColor(d, i));
        d->Exit(GDIALOG_EXIT_CANCEL);
    }};
    GColor out(0u);
    GEdit_EditColor(GUIStr("Colour"), GColor(0u), out);
    // -16777216 is 0xFF000000, "red" falls back to 0 and -1 is 0xFFFFFFFF.
    EXPECT_EQ(colours, (std::vector<uint32_t>{0xFF000000u, 0u, 0xFFFFFFFFu}));
    EXPECT_NE(Swatches().find("keep=1"), std::string::npos);
    // The unreadable "red" was loaded as 0, and that 0 replaces it in the file even though the
    // dialog was cancelled.
    EXPECT_NE(Swatches().find("B1=0\r\n"), std::string::npos);
    // B15 was not in the file at the start; the save adds a key for a swatch that had none.
    EXPECT_NE(Swatches().find("B15="), std::string::npos);
}

}  // namespace geditcolor_test
