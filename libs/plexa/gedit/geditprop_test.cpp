/*
 * Edits rows of the property list in a running layout editor, then checks the object, the list and
 * the layout files. GEditPropertyTest answers dialogs through gScript, a callback that notes what
 * was asked and enters the text in typed. GEditValueTest queues steps instead and registers a
 * class of its own with a vector and an enumeration. Both write the layout files first and create
 * the editor after that. A test then selects an object, which fills the list, chooses a row by its
 * key and calls EditProperty.
 */
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/geditprop.h"
#include "libs/plexa/gedit/gedittestkit_test.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gnames.h"

namespace geditprop_test {

using namespace gedittest;

// "Screen.gui": Left and Right load Knob from "Shared.gui"; "Locked.gui" is write-protected.
class GEditPropertyTest : public GEditTest {
protected:
    // One entry for each dialog the fixture's script answers, as "name: text", message boxes
    // included; empty means that none came up.
    std::vector<std::string> asked;
    std::string typed;  // what the string prompt answers; empty cancels
    GUI* screen = nullptr;

    void SetUp() override {
        GEditTest::SetUp();
        // Left and Right name the same children file and hold the same child, so Shared.gui comes
        // out of writing Screen.gui, and an edit to one Knob concerns both.
        datakit::GuiObject left = Named("Left", "GWidget"), right = Named("Right", "GWidget");
        left.childrenFile = right.childrenFile = "Shared.gui";
        left.children = right.children = {Named("Knob", "GButton")};
        std::string error;
        ASSERT_TRUE(datakit::GuiWriteLoose(host, "Screen.gui", {left, right}, &error)) << error;
        ASSERT_TRUE(datakit::GuiWriteLoose(host, "Locked.gui", {Named("A", "GButton")}, &error)) << error;
        // Protected once it is written. TearDown gives the write permission back before the base
        // cleans up.
        ASSERT_EQ(chmod((host + "Locked.gui").c_str(), 0444), 0);
        // An ASSERT inside Create returns from Create alone; the wrapper makes SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(Create());
        // Does nothing while no GDialog is modal. A dialog without an <EDIT> field, such as the
        // access message, is closed with OK; one with the field gets typed, or a cancel when typed
        // is empty.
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
    // Keeps screen in step with the editor: it points to the layout opened last.
    void Open(const char* file) {
        gEditor->OpenFile(GUIStr(file));
        screen = gEditor->GetScreen();
    }
    int Row(const char* key) {
        GList* list = gEditor->mPropertyList;
        for (int row = 0; row < list->GetCount(); ++row)
            if (list->GetItemText(row, 0).Equals(key)) return row;
        // -1 marks a missing key, which Cell turns into an empty text.
        return -1;
    }
    std::string Cell(const char* key, int column) {
        const int row = Row(key);
        // Binding to a const reference keeps the GUIStr alive to the end of the function, also
        // when the expression yields a temporary.
        const GUIStr& text = row < 0 ? GUIStr() : gEditor->mPropertyList->GetItemText(row, column);
        return text.GetAnsi() ? text.GetAnsi() : "";
    }
    void Choose(const char* key) {
        // The old choice is cleared first so that GetCurSel finds this row.
        gEditor->mPropertyList->DeselectAll();
        gEditor->mPropertyList->SetSel(Row(key), true);
    }
};

TEST_F(GEditPropertyTest, ListShowsEveryMemberAsWrittenWithItsType) {
    Open("Screen.gui");
    EXPECT_EQ(gEditor->mPropertyList->GetCount(), 0);  // the screen lists nothing
    // With no row selected EditProperty returns before it opens an editor.
    gEditor->EditProperty();
    EXPECT_TRUE(asked.empty());

    GUI* knob = screen->FindChild("Left")->FindChild("Knob");
    gEditor->Select(knob->GetHandle());
    // Position in brackets, then width and height.
    EXPECT_EQ(Cell("GUI.mBounds", 1), "[10, 10] 40, 20");
    EXPECT_EQ(Cell("GUI.mStyle", 2), "FLAGS");
    EXPECT_EQ(Cell("GUI.mColor", 2), "COLOR");
    EXPECT_EQ(Cell("GUI.mColor", 1), "[255, 255, 255, 255]");  // at its default, listed all the same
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
    // EditProperty loads the list into the selected object alone; the other Knob from Shared.gui
    // follows through SaveObject.
    EXPECT_EQ(copy->GetBounds(), GRect(5, 6, 70, 80));
    EXPECT_NE(Read("Shared.gui").find("[5, 6] 70, 80"), std::string::npos);
    EXPECT_EQ(Cell("GUI.mBounds", 1), "[5, 6] 70, 80");

    // A value the reader cannot read whole: the reader takes what it can and keeps the rest.
    Choose("GUI.mBounds");
    // "[7, 8]" is read and "wide" is not, so x and y change while 70 and 80 stay from the edit
    // before.
    typed = "[7, 8] wide";
    gEditor->EditProperty();
    EXPECT_EQ(knob->GetBounds(), GRect(7, 8, 70, 80));

    // Cleared: the reader's default, written back as a default (no key).
    knob->SetColor(GColor(0xFF102030u));
    // SetColor changes the object alone, so the file and the list are brought up to date by hand.
    // The ASSERT below makes sure the key is in the file; otherwise its absence after
    // ClearProperty would prove nothing.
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
    // The type cell's mData holds the address of the name table; with 0, EditFlags answers false
    // before a dialog opens.
    gEditor->mPropertyList->GetItem(Row("GUI.mStyle"), 2)->mData = 0;
    asked.clear();
    gEditor->EditProperty();
    EXPECT_TRUE(asked.empty());
}

// A grey button draws its text through a label it makes when it begins: an edited text shows
// on it at once, not only once the layout is opened again.
TEST_F(GEditPropertyTest, AnEditedTextShowsOnTheButtonsLabelAtOnce) {
    datakit::GuiObject go = Named("Go", "GButton");
    go.members.push_back({"GUI.mText", "Go"});
    // This style gives the button its <TEXT> child, the label checked below.
    go.members.push_back({"GButton.mButtonStyle", "BS_GREYBUTTON"});
    std::string error;
    ASSERT_TRUE(datakit::GuiWriteLoose(host, "Label.gui", {go}, &error)) << error;
    Open("Label.gui");
    GUI* button = screen->FindChild("Go");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->FindChild("<TEXT>"), nullptr);
    EXPECT_EQ(Text(button->FindChild("<TEXT>")), "Go");
    gEditor->Select(button->GetHandle());
    // Replaces the fixture's script, which looks for <EDIT>: the dialog for a TEXT row names its
    // field EDIT, without brackets.
    gScript = [](int) {
        GUI* modal = GUI_GetModal();
        if (!modal || !modal->IsKindOfClass(&GDialog::ClassName)) return;
        if (GUI* edit = modal->FindChild("EDIT")) edit->SetText(GUIStr("Start"));
        static_cast<GDialog*>(modal)->Exit(GDIALOG_EXIT_OK);
    };
    Choose("GUI.mText");
    gEditor->EditProperty();
    // The button and its label are two objects with a text each, so an edit that reached the
    // button alone would pass here and fail on the next line.
    EXPECT_EQ(Text(button), "Start");
    EXPECT_EQ(Text(button->FindChild("<TEXT>")), "Start");
}

// The key column takes the widest key shown, up to three quarters of the list; the value
// column starts where it ends.
TEST_F(GEditPropertyTest, TheKeyColumnFitsTheWidestKey) {
    Open("Screen.gui");
    GUI* knob = screen->FindChild("Left")->FindChild("Knob");
    auto* box = static_cast<GListBox*>(GUI_DynamicCast(&GListBox::ClassName, gEditor->mTreePanel->FindChild("<EditProperties>")));
    ASSERT_NE(box, nullptr);
    const int32_t width = box->GetBounds().width;
    // "GButton.mButtonStyle", 20 characters, is the widest key of a button.
    for (const int32_t glyph : {4, 8}) {
        dc->glyphWidth = glyph;
        // Selecting fills the list again, which refits the columns to the new glyph width.
        gEditor->Select(knob->GetHandle());
        const int32_t keys = box->GetColumn(0)->GetBounds().width;
        // Glyph widths 4 and 8 ask for 86 and 166, unless three quarters of the list are less. The
        // formula has no term for the key column's x, so it holds for a column that starts at 0.
        EXPECT_EQ(keys, std::min(20 * glyph + 6, width * 3 / 4)) << glyph;
        EXPECT_EQ(box->GetColumn(1)->GetBounds().x, keys);
        EXPECT_EQ(box->GetColumn(1)->GetBounds().width, width - keys);
    }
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
    // Exactly two entries, one refusal from EditProperty and one from ClearProperty, so no value
    // editor opened and typed was not used.
    EXPECT_EQ(asked, (std::vector<std::string>(2, "Message: Access Denied: Selected Node Is Read Only")));
    EXPECT_EQ(Cell("GUI.mBounds", 1), before);
}

TEST_F(GEditPropertyTest, ColourAndVectorTextForms) {
    EXPECT_EQ(std::string(GEdit_ColorText(0xFF0000FFu).GetAnsi()), "[255, 0, 0, 255]");
    // Three decimals are read and two are written, so the loss happens on the way back to text.
    const GVector v = GEdit_ReadVector(GUIStr("[ 1.234 , 2, 3 ]"));
    EXPECT_EQ(std::string(GEdit_VectorText(v).GetAnsi()), "[ 1.23 , 2.00, 3.00 ]");
    // Reading stops at "x"; y keeps the zero it started with.
    const GVector partial = GEdit_ReadVector(GUIStr("[ 4 , x ]"));
    EXPECT_EQ(partial.x, 4.0f);
    EXPECT_EQ(partial.y, 0.0f);
}

// A class with a vector and an enumeration among its members, as the game's own classes have.
const GIONameRow kProbeModes[] = {{"MODE_ONE", "", 1}, {"MODE_TWO", "", 2}, {nullptr, nullptr, 0}};

// Gives the property list a VECTOR and an ENUM row. LoadMembers and SaveMembers have to agree on
// keys, table and defaults, since the same pair serves the layout file and the list: a key or
// default changed in one of them would make a saved value come back differently. The base class's
// members follow through GWidget.
class GEditProbe : public GWidget {
public:
    GUI_DECLARE_CLASS(GEditProbe, GWidget)
    explicit GEditProbe(GUI* parent) : GWidget(parent) {}
    static GUI* Create(GUI* parent) { return new GEditProbe(parent); }
    int LoadMembers(GResourceFile* file) override {
        GUI_ReadVector(file, "GEditProbe.mAim", mAim, GVector(0.0f, 0.0f, 0.0f));
        GUI_ReadEnum(file, "GEditProbe.mMode", mMode, kProbeModes, 1);
        return GWidget::LoadMembers(file);
    }
    int SaveMembers(GResourceFile* file) override {
        // The 4 sets the decimals in the layout file, where 1.23 is stored as 1.2300.
        GUI_WriteVector(file, "GEditProbe.mAim", mAim, 4, GVector(0.0f, 0.0f, 0.0f));
        GUI_WriteEnum(file, "GEditProbe.mMode", mMode, kProbeModes, 1);
        return GWidget::SaveMembers(file);
    }
    GVector mAim{0.0f, 0.0f, 0.0f};
    uint32_t mMode = 1;
};

// "Screen.gui": Probe (its aim 1.234, 2, 3), Knob and Left, which loads "Shared.gui"; "Other.gui"
// is a second child file. The value editors answer from the steps.
class GEditValueTest : public GEditStepTest {
protected:
    GClassReg probeClass;
    GUI* screen = nullptr;

    void SetUp() override {
        GEditStepTest::SetUp();
        GIO_SetSavePath("c:\\gedittest\\");
        // Registered before OpenFile, which has to create the object in Screen.gui from this class
        // name.
        GUI_RegisterClass(&probeClass, "GEditProbe", &GEditProbe::Create, "GWidget");
        datakit::GuiObject probe = Named("Probe", "GEditProbe");
        probe.members.push_back({"GEditProbe.mAim", "[1.234, 2, 3]"});
        datakit::GuiObject left = Named("Left", "GWidget");
        left.childrenFile = "Shared.gui";
        left.children = {Named("Knob", "GButton")};
        std::string error;
        ASSERT_TRUE(datakit::GuiWriteLoose(host, "Screen.gui", {probe, Named("Knob", "GButton"), left}, &error)) << error;
        ASSERT_TRUE(datakit::GuiWriteLoose(host, "Other.gui", {Named("Dial", "GText")}, &error)) << error;
        ASSERT_NO_FATAL_FAILURE(Create());
        gEditor->OpenFile(GUIStr("Screen.gui"));
        screen = gEditor->GetScreen();
    }
    void TearDown() override {
        // The base goes first, so the class is still registered while the editor is torn down.
        GEditStepTest::TearDown();
        GUI_UnregisterClass(&probeClass);
        GIO_SetSavePath(nullptr);
    }
    int Row(const char* key) {
        GList* list = gEditor->mPropertyList;
        for (int row = 0; row < list->GetCount(); ++row)
            if (list->GetItemText(row, 0).Equals(key)) return row;
        return -1;
    }
    std::string Value(const char* key) {
        const int row = Row(key);
        const GUIStr& text = row < 0 ? GUIStr() : gEditor->mPropertyList->GetItemText(row, 1);
        return text.GetAnsi() ? text.GetAnsi() : "";
    }
    // Selects the object and its row, then edits the row.
    void Edit(GUI* object, const char* key) {
        // Selecting fills the list from the object's present state, so a change made straight on
        // the object, such as SetColor, shows in its row.
        gEditor->Select(object->GetHandle());
        // A failed ASSERT leaves this helper alone and the calling test goes on, so the tests
        // check the outcome themselves.
        ASSERT_GE(Row(key), 0) << key;
        gEditor->mPropertyList->DeselectAll();
        gEditor->mPropertyList->SetSel(Row(key), true);
        gEditor->EditProperty();
    }
};

TEST_F(GEditValueTest, ColourAndVectorRowsOpenTheirEditorsWithTheRowsValue) {
    GUI* knob = screen->FindChild("Knob");
    knob->SetColor(GColor(0xFF0000FFu));
    uint32_t shown = 0;
    std::vector<std::string> channels;
    steps = {[&](GDialog* d) {
        shown = d->GetColor().mValue;
        for (const char* name : {"AV", "RV", "GV", "BV"}) channels.push_back(Text(d->FindChild(name)));
        d->Exit(GDIALOG_EXIT_CANCEL);
    }};
    Edit(knob, "GUI.mColor");
    // A step leaves the queue when it runs. One left over means that no dialog opened and that
    // shown and channels were not filled.
    ASSERT_TRUE(steps.empty()) << "no colour editor";
    EXPECT_EQ(shown, 0xFF0000FFu);  // alpha 255, red 0, green 0, blue 255
    EXPECT_EQ(channels, (std::vector<std::string>{"A: 255", "R: 0", "G: 0", "B: 255"}));
    EXPECT_EQ(Value("GUI.mColor"), "[255, 0, 0, 255]");  // cancelled: unchanged

    // A vector accepted as it stands keeps two decimals.
    GEditProbe* probe = static_cast<GEditProbe*>(screen->FindChild("Probe"));
    GVector opened(0.0f, 0.0f, 0.0f);
    steps = {[&](GDialog* d) {
        // The dialog opens with the row's full 1.234; the rounding comes when EditVector writes
        // the accepted vector back as text. The object then loads 1.23, and the file gets that
        // value with four decimals.
        opened = static_cast<_GEditorVD*>(d)->mVector;
        d->Exit(GDIALOG_EXIT_OK);
    }};
    Edit(probe, "GEditProbe.mAim");
    EXPECT_FLOAT_EQ(opened.x, 1.234f);
    EXPECT_FLOAT_EQ(probe->mAim.x, 1.23f);
    EXPECT_FLOAT_EQ(probe->mAim.y, 2.0f);
    EXPECT_FLOAT_EQ(probe->mAim.z, 3.0f);
    EXPECT_NE(Read("Screen.gui").find("GEditProbe.mAim=[1.2300, 2.0000, 3.0000]"), std::string::npos) << Read("Screen.gui");
}

TEST_F(GEditValueTest, FlagsAndEnumerationsRoundTripThroughTheirTables) {
    GEditProbe* probe = static_cast<GEditProbe*>(screen->FindChild("Probe"));
    steps = {[&](GDialog* d) {
        // MODE_ONE is the current value and sorts before MODE_TWO; left selected, it would win as
        // the first selected row.
        List(d, "<LIST>")->DeselectAll();
        Choose(d, "<LIST>", "MODE_TWO", LEVENT_SELCHANGED);
        d->Exit(GDIALOG_EXIT_OK);
    }};
    Edit(probe, "GEditProbe.mMode");
    EXPECT_EQ(probe->mMode, 2u);
    EXPECT_EQ(Value("GEditProbe.mMode"), "MODE_TWO");
    EXPECT_NE(Read("Screen.gui").find("GEditProbe.mMode=MODE_TWO"), std::string::npos);

    steps = {[&](GDialog* d) {
        GListBox* list = List(d, "<LIST>");
        // Adds GS_HIDE to the entries the picker checked from the present style, so the style's
        // other flags stay.
        for (int row = 0; row < list->GetCount(); ++row)
            if (list->GetItemText(row, 0).Equals("GS_HIDE")) list->GetItem(row, 0)->mFlags |= GLI_CHECKED;
        d->Exit(GDIALOG_EXIT_OK);
    }};
    Edit(probe, "GUI.mStyle");
    EXPECT_TRUE(probe->HasStyle(GS_HIDE, true));
    EXPECT_NE(Value("GUI.mStyle").find("GS_HIDE"), std::string::npos) << Value("GUI.mStyle");

    // An enumeration row that lost its table opens nothing and changes nothing.
    gEditor->mPropertyList->GetItem(Row("GEditProbe.mMode"), 2)->mData = 0;
    gEditor->mPropertyList->DeselectAll();
    gEditor->mPropertyList->SetSel(Row("GEditProbe.mMode"), true);
    // This step has to stay in the queue: the size of 1 checked below shows that no dialog took
    // it.
    steps = {[&](GDialog* d) { d->Exit(GDIALOG_EXIT_OK); }};
    gEditor->EditProperty();
    EXPECT_EQ(steps.size(), 1u);
    EXPECT_EQ(probe->mMode, 2u);
}

TEST_F(GEditValueTest, ANewChildFileReloadsTheScreenAndSelectsIt) {
    // Runs in the include picker, since the key is CHILDREN. Other.gui is used by no ancestor of
    // Left and is accepted.
    steps = {[&](GDialog* d) { Choose(d, "<FILELIST>", "Other.gui", WEVENT_ACCEPT); }};
    Edit(screen->FindChild("Left"), "CHILDREN");
    // The reload moves the selection from Left to the screen. The screen's own pointer is still
    // used after it, while Left is looked up again because the reload replaces what lies below the
    // screen.
    EXPECT_EQ(gEditor->GetSelection(), screen->GetHandle());
    EXPECT_NE(Read("Screen.gui").find("CHILDREN=Other.gui"), std::string::npos) << Read("Screen.gui");
    GUI* left = screen->FindChild("Left");
    ASSERT_NE(left, nullptr);
    // Dial comes from Other.gui, and the Knob that Shared.gui had put below Left is gone, so the
    // children were replaced and not added to.
    EXPECT_NE(left->FindChild("Dial"), nullptr);
    EXPECT_EQ(left->FindChild("Knob"), nullptr);
}

}  // namespace geditprop_test
