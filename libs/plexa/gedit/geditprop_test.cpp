#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libs/plexa/gedit/geditprop.h"
#include "libs/plexa/gedit/gedittest.h"

namespace {

using namespace gedittest;

// "Screen.gui": Left and Right load Knob from "Shared.gui"; "Locked.gui" is write-protected.
class GEditPropertyTest : public GEditTest {
protected:
    std::vector<std::string> asked;
    std::string typed;  // what the string prompt answers; empty cancels
    GUI* screen = nullptr;

    void SetUp() override {
        GEditTest::SetUp();
        datakit::GuiObject left = Named("Left", "GWidget"), right = Named("Right", "GWidget");
        left.childrenFile = right.childrenFile = "Shared.gui";
        left.children = right.children = {Named("Knob", "GButton")};
        std::string error;
        ASSERT_TRUE(datakit::GuiWriteLoose(host, "Screen.gui", {left, right}, &error)) << error;
        ASSERT_TRUE(datakit::GuiWriteLoose(host, "Locked.gui", {Named("A", "GButton")}, &error)) << error;
        ASSERT_EQ(chmod((host + "Locked.gui").c_str(), 0444), 0);
        ASSERT_NO_FATAL_FAILURE(Create());
        gScript = [this](int) {
            GUI* modal = GUI_GetModal();
            if (!modal || !modal->IsKindOfClass(&GDialog::ClassName)) return;
            auto* box = static_cast<GDialog*>(modal);
            asked.push_back(std::string(box->GetName().GetAnsi()) + ": " + Text(box->FindChild("<TEXT>")));
            GUI* edit = box->FindChild("<EDIT>");
            if (edit && !typed.empty()) edit->SetText(GUIStr(typed.c_str()));
            box->Exit(edit && typed.empty() ? GDIALOG_EXIT_CANCEL : GDIALOG_EXIT_OK);
        };
    }
    void TearDown() override {
        chmod((host + "Locked.gui").c_str(), 0644);
        GEditTest::TearDown();
    }
    void Open(const char* file) {
        gEditor->OpenFile(GUIStr(file));
        screen = gEditor->GetScreen();
    }
    int Row(const char* key) {
        GList* list = gEditor->mPropertyList;
        for (int row = 0; row < list->GetCount(); ++row)
            if (list->GetItemText(row, 0).Equals(key)) return row;
        return -1;
    }
    std::string Cell(const char* key, int column) {
        const int row = Row(key);
        const GUIStr& text = row < 0 ? GUIStr() : gEditor->mPropertyList->GetItemText(row, column);
        return text.GetAnsi() ? text.GetAnsi() : "";
    }
    void Choose(const char* key) {
        gEditor->mPropertyList->DeselectAll();
        gEditor->mPropertyList->SetSel(Row(key), true);
    }
    std::string Read(const std::string& file) {
        std::ifstream in(host + file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(GEditPropertyTest, ListShowsEveryMemberAsWrittenWithItsType) {
    Open("Screen.gui");
    EXPECT_EQ(gEditor->mPropertyList->GetCount(), 0);  // the screen lists nothing
    gEditor->EditProperty();
    EXPECT_TRUE(asked.empty());

    GUI* knob = screen->FindChild("Left")->FindChild("Knob");
    gEditor->Select(knob->GetHandle());
    EXPECT_EQ(Cell("GUI.mBounds", 1), "[10, 10] 40, 20");
    EXPECT_EQ(Cell("GUI.mStyle", 2), "FLAGS");
    EXPECT_EQ(Cell("GUI.mColor", 2), "COLOR");
    EXPECT_FALSE(Cell("GUI.mColor", 1).empty());  // at its default, listed all the same
    EXPECT_GE(Row("CHILDREN"), 0);
    Choose("GUI.mStyle");
    EXPECT_EQ(std::string(gEditor->GetSelectedPropertyType().GetAnsi()), "FLAGS");
}

TEST_F(GEditPropertyTest, AStringEditAppliesToTheObjectItsFileAndItsCopies) {
    Open("Screen.gui");
    GUI* knob = screen->FindChild("Left")->FindChild("Knob");
    GUI* copy = screen->FindChild("Right")->FindChild("Knob");
    gEditor->Select(knob->GetHandle());
    Choose("GUI.mBounds");
    typed = "";
    gEditor->EditProperty();  // cancelled: unchanged
    EXPECT_EQ(knob->GetBounds(), GRect(10, 10, 40, 20));

    typed = "[5, 6] 70, 80";
    gEditor->EditProperty();
    EXPECT_EQ(asked.back(), "KeyEdit_STR: GUI.mBounds");
    EXPECT_EQ(knob->GetBounds(), GRect(5, 6, 70, 80));
    EXPECT_EQ(copy->GetBounds(), GRect(5, 6, 70, 80));
    EXPECT_NE(Read("Shared.gui").find("[5, 6] 70, 80"), std::string::npos);
    EXPECT_EQ(Cell("GUI.mBounds", 1), "[5, 6] 70, 80");

    // Cleared: the reader's default, written back as a default (no key).
    knob->SetColor(GColor(0xFF102030u));
    gEditor->SaveObject(knob->GetHandle());
    gEditor->RefreshProperties();
    ASSERT_NE(Read("Shared.gui").find("GUI.mColor"), std::string::npos);
    Choose("GUI.mColor");
    gEditor->ClearProperty();
    EXPECT_EQ(knob->GetColor().mValue, 0xFFFFFFFFu);
    EXPECT_EQ(Read("Shared.gui").find("GUI.mColor"), std::string::npos);

    // A FLAGS row that lost its table does nothing.
    gEditor->RefreshProperties();
    Choose("GUI.mStyle");
    gEditor->mPropertyList->GetItem(Row("GUI.mStyle"), 2)->mData = 0;
    asked.clear();
    gEditor->EditProperty();
    EXPECT_TRUE(asked.empty());
}

TEST_F(GEditPropertyTest, ReadOnlySelectionRefusesEditAndClear) {
    Open("Locked.gui");
    gEditor->Select(screen->FindChild("A")->GetHandle());
    ASSERT_TRUE(gEditor->IsReadOnly());
    Choose("GUI.mBounds");
    const std::string before = Cell("GUI.mBounds", 1);
    typed = "[1, 1] 1, 1";
    gEditor->EditProperty();
    gEditor->ClearProperty();
    EXPECT_EQ(asked, (std::vector<std::string>(2, "Message: Access Denied: Selected Node Is Read Only")));
    EXPECT_EQ(Cell("GUI.mBounds", 1), before);
}

TEST_F(GEditPropertyTest, ColourAndVectorTextForms) {
    EXPECT_EQ(std::string(GEdit_ColorText(0xFF0000FFu).GetAnsi()), "[255, 0, 0, 255]");
    const GVector v = GEdit_ReadVector(GUIStr("[ 1.234 , 2, 3 ]"));
    EXPECT_EQ(std::string(GEdit_VectorText(v).GetAnsi()), "[ 1.23 , 2.00, 3.00 ]");
    const GVector partial = GEdit_ReadVector(GUIStr("[ 4 , x ]"));
    EXPECT_EQ(partial.x, 4.0f);
    EXPECT_EQ(partial.y, 0.0f);
}

}  // namespace
