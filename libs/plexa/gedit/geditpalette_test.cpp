#include <algorithm>
#include <string>
#include <vector>

#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/gedittestkit_test.h"

namespace geditpalette_test {

using namespace gedittest;

class GEditPaletteTest : public GEditStepTest {
protected:
    size_t Saves() const {
        return size_t(std::count_if(dc->calls.begin(), dc->calls.end(),
                                    [](const std::string& c) { return c.rfind("SavePalette", 0) == 0; }));
    }
};

TEST_F(GEditPaletteTest, ChoosesCreatesAndEditsPalettes) {
    const uint32_t warm = dc->AddPalette("Warm");
    dc->SetPaletteColor(warm, 4, GColor(0x00102030u));
    std::vector<std::string> rows;
    uint32_t drawn = 0;
    // "<none>" accepted: true and an empty value.
    steps = {[&](GDialog* d) {
        rows = Rows(List(d, "<LIST>"));
        d->Exit(GDIALOG_EXIT_OK);
    }};
    GUIStr value("Old");
    EXPECT_TRUE(GEdit_EditPalette(value, GUIStr("GUI.mPalette")));
    EXPECT_EQ(rows, (std::vector<std::string>{"<none>", "Warm"}));
    EXPECT_TRUE(value.IsEmpty());

    // A double click on a slot with "<none>" selected does nothing; with Warm selected the
    // slot's colour dialog shows its name, and its result is stored and saved when accepted.
    std::string prompt;
    steps = {[&](GDialog* d) {
                 List(d, "<PAL>")->SetSel(0, true);
                 List(d, "<PAL>")->PostEvent(WEVENT_ACCEPT, 0, 0);
             },
             [&](GDialog* d) {
                 EXPECT_EQ(std::string(d->GetName().GetAnsi()), "KeyEdit_PAL");
                 List(d, "<LIST>")->DeselectAll();
                 Choose(d, "<LIST>", "Warm", LEVENT_SELCHANGED);
             },
             [&](GDialog* d) {
                 rows = Rows(List(d, "<PAL>"));
                 drawn = uint32_t(List(d, "<PAL>")->SendEvent(LEVENT_ITEMCOLOR, 0, 4));
                 List(d, "<PAL>")->SetSel(4, true);
                 List(d, "<PAL>")->PostEvent(WEVENT_ACCEPT, 0, 0);
             },
             [&](GDialog* d) {
                 prompt = Text(d->FindChild("<TEXT>"));
                 d->GUI::SetColor(GColor(0xFF00FF00u));
                 d->Exit(GDIALOG_EXIT_OK);
             },
             [&](GDialog* d) { d->Exit(GDIALOG_EXIT_OK); }};
    dc->calls.clear();
    EXPECT_TRUE(GEdit_EditPalette(value, GUIStr("GUI.mPalette")));
    EXPECT_TRUE(value == GUIStr("Warm"));
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[4], "CLRS_BACKGROUND");
    EXPECT_EQ(drawn, 0xFF102030u);
    EXPECT_EQ(prompt, "CLRS_BACKGROUND");
    EXPECT_EQ(dc->GetPaletteColor(warm, 4).mValue, 0xFF00FF00u);
    EXPECT_EQ(Saves(), 1u);

    // A new palette, then cancel: false, the value unchanged, the palette kept but unsaved; a
    // second one of the same name is refused.
    steps = {[&](GDialog* d) { d->FindChild("<NEW>")->SendEvent(BEVENT_PRESSED, 0, 0); },
             Type("Cool"),
             [&](GDialog* d) {
                 rows = Rows(List(d, "<LIST>"));
                 d->FindChild("<NEW>")->SendEvent(BEVENT_PRESSED, 0, 0);
             },
             Type("Cool"),
             Press(GDIALOG_EXIT_CANCEL)};
    dc->calls.clear();
    messages.clear();
    EXPECT_FALSE(GEdit_EditPalette(value, GUIStr("GUI.mPalette")));
    EXPECT_TRUE(value == GUIStr("Warm"));
    EXPECT_EQ(rows, (std::vector<std::string>{"<none>", "Warm", "Cool"}));
    EXPECT_NE(dc->FindPalette(GUIStr("Cool")), 0u);
    EXPECT_EQ(Saves(), 0u);
    EXPECT_EQ(messages, std::vector<std::string>{"ERROR: could not create palette"});
}

}  // namespace geditpalette_test
