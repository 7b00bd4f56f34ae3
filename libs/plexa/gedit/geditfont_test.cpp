/*
 * Runs the real dialogs against an in-memory drawing context and checks both the value returned
 * and the state of the fonts. A test fills steps with functions that act on whichever dialog is
 * open at that moment; when one step opens a nested dialog, the next steps work on that one until
 * it closes. FontStore keeps live fonts apart from saved ones, so a test can tell a change in
 * memory from one written out. The last test uses the same store for the shape and animation
 * pickers.
 */
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/gedittestkit_test.h"
#include "libs/plexa/include/gui/gbutton.h"

namespace geditfont_test {

using namespace gedittest;

// Fonts with full descriptions, saved to a fonts file that may be write-protected.
class FontStore : public GDCRecorder {
public:
    // The live fonts by number, which SetFontInfo changes at once; saved below changes only
    // through SaveFont.
    std::map<uint32_t, GFontInfo> infos;
    std::map<std::string, GFontInfo> saved;  // the fonts file
    bool readOnly = false;
    // Shape file names mapped to the names of the shapes inside them, for the picker test.
    std::map<std::string, std::vector<std::string>> shapeFiles;

    uint32_t Add(const char* name, const GFontInfo& info) {
        // The base class hands out the number and the name; the description is stored under the
        // same number so that GetFontInfo can find it.
        const uint32_t font = AddFont(name);
        infos[font] = info;
        return font;
    }
    uint32_t CreateFont(int32_t size, bool bold, bool italic, bool underline, bool drop, bool strike,
                        const GUIStr& face, const GUIStr& name, bool reuse) override {
        const uint32_t font = GDCRecorder::CreateFont(size, bold, italic, underline, drop, strike, face, name, reuse);
        // A refused creation returns 0 and must leave no description behind.
        if (font) infos[font] = GFontInfo{size, bold, italic, underline, drop, strike, face};
        return font;
    }
    // The two unnamed outputs are never written, which suits the font dialog, as it passes null
    // for them. The others are written without a null check, so a caller must supply them all.
    bool GetFontInfo(uint32_t font, int32_t* size, bool* bold, bool* italic, bool* underline, bool* drop,
                     bool* strike, GUIStr* face, int32_t*, float*) override {
        auto it = infos.find(font);
        if (it == infos.end()) return false;
        const GFontInfo& i = it->second;
        *size = i.mPointSize;
        *bold = i.mBold;
        *italic = i.mItalic;
        *underline = i.mUnderline;
        *drop = i.mDrop;
        *strike = i.mStrike;
        *face = i.mFace;
        return true;
    }
    bool SetFontInfo(uint32_t font, int32_t size, bool bold, bool italic, bool underline, bool drop, bool strike,
                     const GUIStr& face) override {
        // The call is logged before the font is looked up, so attempts on unknown fonts show up in
        // the log too.
        Log("SetFontInfo " + std::to_string(font) + " " + std::to_string(size));
        if (!infos.count(font)) return false;
        infos[font] = GFontInfo{size, bold, italic, underline, drop, strike, face};
        return true;
    }
    int SaveFont(const GUIStr& name) override {
        const uint32_t font = FindFont(name);
        // An unknown font is reported before write protection. The 3 stands for any failure other
        // than 14, the one result the dialog answers with its read-only message.
        if (!font) return 3;
        if (readOnly) return 14;
        saved[Text(name)] = infos[font];
        return 0;
    }
    void EnumFontFaces(GDCEnumNameFunc callback, void* a, void* b) override {
        for (const char* face : {"arial", "courier", "times"}) callback(GUIStr(face), a, b);
    }
    void EnumShapeFiles(GDCEnumNameFunc callback, void* a, void* b) override {
        // The first file reported has an empty name; the picker test expects no row for it.
        callback(GUIStr(""), a, b);
        for (auto& [file, shapes] : shapeFiles) callback(GUIStr(file.c_str()), a, b);
    }
    void EnumShapes(const GUIStr& file, GDCEnumNameFunc callback, void* a, void* b) override {
        // Looking up a file that is not in the map adds it with no shapes, so an unknown file
        // behaves like an empty one.
        for (const std::string& s : shapeFiles[Text(file)]) callback(GUIStr(s.c_str()), a, b);
    }
    // No shape is ever loaded; the log entry is what lets a test see that a load was asked for.
    uint32_t LoadShape(const GUIStr& name) override {
        Log("LoadShape " + Text(name));
        return 0;
    }
};

bool Same(const GFontInfo& a, const GFontInfo& b) {
    return a.mPointSize == b.mPointSize && a.mBold == b.mBold && a.mItalic == b.mItalic &&
           a.mUnderline == b.mUnderline && a.mDrop == b.mDrop && a.mStrike == b.mStrike && a.mFace == b.mFace;
}

// Replaces the base fixture's drawing context with a FontStore holding one font, "Small", whose
// number is kept in arial.
class GEditFontTest : public GEditStepTest {
protected:
    FontStore* store = nullptr;
    uint32_t arial = 0;
    // Made inside a test only: text needs the GUI's memory.
    static GFontInfo Start() { return GFontInfo{8, 1, 0, 0, 0, 0, GUIStr("arial")}; }

    void SetUp() override {
        // The base sets up first because it provides the dc that is replaced here. store and dc
        // then point to the same object, so store must not be deleted separately.
        GEditStepTest::SetUp();
        delete dc;
        dc = store = new FontStore;
        // The dialogs find their drawing context through GUI::GetDC, so the new one has to be made
        // current.
        dc->MakeCurrent();
        arial = store->Add("Small", Start());
    }
    static GUI* Child(GDialog* d, const char* name) { return d->FindChild(name); }
    // Types into the point field as a player would: the text changes, then the edit reports it.
    static void TypePoints(GDialog* d, const char* text) {
        GUI* edit = Child(d, "<POINT>");
        edit->SetText(GUIStr(text));
        // Setting the text alone does not stand for typing; the event is what makes the dialog
        // read the field. It ignores the character, so 'x' serves for any text.
        edit->SendEvent(EEVENT_CHARCHANGED, 'x', 0);
    }
    // From the chooser: selects the row and presses the edit button.
    static Step OpenEditor(const char* row) {
        // The step keeps the pointer, not a copy of the text, so row must outlive it; the tests
        // pass literals.
        return [row](GDialog* d) {
            List(d, "<LIST>")->DeselectAll();
            Choose(d, "<LIST>", row, LEVENT_SELCHANGED);
            Child(d, "<DOWN>")->SendEvent(BEVENT_PRESSED, 0, 0);
        };
    }
};

TEST_F(GEditFontTest, ChooserListsFontsAndOpensOnNone) {
    // Differs from the start font only by italic, so the expected description has both style
    // words, in the order italic, bold.
    GFontInfo both = Start();
    both.mItalic = 1;
    store->Add("Fancy", both);
    std::vector<std::string> rows, described;
    int selected = -1;
    steps = {[&](GDialog* d) {
        rows = Rows(List(d, "<LIST>"));
        for (int r = 0; r < List(d, "<LIST>")->GetCount(); ++r) {
            const char* t = List(d, "<LIST>")->GetItem(r, 0)->mText2.GetAnsi();
            described.push_back(t ? t : "");
        }
        selected = List(d, "<LIST>")->GetCurSel();
        // The edit button with "<none>" selected does nothing.
        Child(d, "<DOWN>")->SendEvent(BEVENT_PRESSED, 0, 0);
        d->Exit(GDIALOG_EXIT_OK);
    }};
    GUIStr value("Small");
    EXPECT_TRUE(GEdit_EditFont(value, GUIStr("GUI.mFont")));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(rows, (std::vector<std::string>{"<none>", "Small", "Fancy"}));
    EXPECT_EQ(described, (std::vector<std::string>{"", "arial 8 pt bold", "arial 8 pt italic bold"}));
    EXPECT_TRUE(cancelled.empty());

    // A font chosen is the value; cancelling leaves the value alone.
    steps = {[&](GDialog* d) {
        List(d, "<LIST>")->DeselectAll();
        List(d, "<LIST>")->SetSel(2, true);
        d->Exit(GDIALOG_EXIT_OK);
    }};
    EXPECT_TRUE(GEdit_EditFont(value, GUIStr("GUI.mFont")));
    EXPECT_TRUE(value == GUIStr("Fancy"));
    steps = {Press(GDIALOG_EXIT_CANCEL)};
    EXPECT_FALSE(GEdit_EditFont(value, GUIStr("GUI.mFont")));
    EXPECT_TRUE(value == GUIStr("Fancy"));
}

TEST_F(GEditFontTest, DialogAppliesEveryChangeAndCancelRestores) {
    std::vector<int32_t> sizes;
    std::string face;
    // Starts at 9 so that neither 0 nor 1 can be mistaken for a check state that was never read.
    uint32_t boldChecked = 9;
    // Several changes, each live, then Cancel.
    steps = {OpenEditor("Small"),
             [&](GDialog* d) {
                 boldChecked = static_cast<GButton*>(Child(d, "<STYLE_BOLD>"))->GetCheck();
                 TypePoints(d, "12abc");
                 sizes.push_back(store->infos[arial].mPointSize);
                 TypePoints(d, "abc");
                 // "abc" holds no number, so the size stays at the 12 taken from "12abc"; that is
                 // why 12 is expected twice.
                 sizes.push_back(store->infos[arial].mPointSize);
                 static_cast<GButton*>(Child(d, "<STYLE_ITALIC>"))->SetCheck(1);
                 List(d, "<FACELIST>")->DeselectAll();
                 Choose(d, "<FACELIST>", "times", LEVENT_SELCHANGED);
             },
             [&](GDialog* d) {
                 // The face is read while the dialog is still open, because Cancel puts arial
                 // back.
                 face = GDCRecorder::Text(store->infos[arial].mFace);
                 d->SendEvent(WEVENT_CANCEL, 0, 0);
             },
             Press(GDIALOG_EXIT_CANCEL)};
    GUIStr value;
    // The last step cancels the chooser as well, hence false, although the font dialog was opened
    // and used in between.
    EXPECT_FALSE(GEdit_EditFont(value, GUIStr("GUI.mFont")));
    EXPECT_EQ(boldChecked, 1u);
    EXPECT_EQ(sizes, (std::vector<int32_t>{12, 12}));
    EXPECT_EQ(face, "times");
    EXPECT_TRUE(Same(store->infos[arial], Start()));
    EXPECT_TRUE(store->saved.empty());

    // OK keeps the last state and writes it; a write-protected file says so and keeps it in memory.
    for (bool readOnly : {false, true}) {
        store->readOnly = readOnly;
        messages.clear();
        steps = {OpenEditor("Small"),
                 [&](GDialog* d) {
                     // The first pass applies and saves 14 points. The second applies 20, but the
                     // save is refused, so memory holds 20 while the saved copy stays at 14.
                     TypePoints(d, readOnly ? "20" : "14");
                     static_cast<GButton*>(Child(d, "<STYLE_BOLD>"))->SetCheck(0);
                     d->SendEvent(WEVENT_ACCEPT, 0, 0);
                 },
                 Press(GDIALOG_EXIT_CANCEL)};
        EXPECT_FALSE(GEdit_EditFont(value, GUIStr("GUI.mFont")));
        EXPECT_EQ(store->infos[arial].mPointSize, readOnly ? 20 : 14);
        EXPECT_EQ(store->infos[arial].mBold, 0u);
        EXPECT_EQ(store->saved["Small"].mPointSize, 14);
        EXPECT_EQ(messages, readOnly ? std::vector<std::string>{"Error: fonts are read only!"}
                                     : std::vector<std::string>{});
    }
    // The dialog's class exists only while it runs.
    EXPECT_EQ(GUI_CreateByName("_GEditorFONTD", nullptr), nullptr);
}

TEST_F(GEditFontTest, UnknownFontsAndFailedCreation) {
    // A font the drawing context does not know: empty controls, and OK cannot save it.
    messages.clear();
    steps = {[&](GDialog* d) {
                 EXPECT_TRUE(Text(Child(d, "<POINT>")).empty());
                 d->SendEvent(WEVENT_ACCEPT, 0, 0);
             }};
    GEdit_EditFontInfo(GUIStr("Missing"));
    // FindFont gives 0 for this name, so reading the description fails on opening, and SaveFont
    // returns 3 on OK.
    EXPECT_EQ(messages, (std::vector<std::string>{"Font Not Found", "Internal Error!"}));

    // Creating: a new font is listed and edited at once; a name already used adds nothing.
    std::vector<std::string> rows;
    std::string editing;
    messages.clear();
    // "<UP>" asks for a name, Type answers, and the following step is already in the font dialog
    // for "Big". The second round with "Small" fails before that dialog opens, so the last step is
    // back in the chooser.
    steps = {[&](GDialog* d) { Child(d, "<UP>")->SendEvent(BEVENT_PRESSED, 0, 0); },
             Type("Big"),
             [&](GDialog* d) {
                 editing = Text(d->FindChild("<TEXT>"));
                 d->SendEvent(WEVENT_ACCEPT, 0, 0);
             },
             [&](GDialog* d) { Child(d, "<UP>")->SendEvent(BEVENT_PRESSED, 0, 0); },
             Type("Small"),
             [&](GDialog* d) {
                 rows = Rows(List(d, "<LIST>"));
                 d->Exit(GDIALOG_EXIT_CANCEL);
             }};
    GUIStr value("Small");
    EXPECT_FALSE(GEdit_EditFont(value, GUIStr("GUI.mFont")));
    // Cancelling the chooser keeps its value, but "Big" stays created and saved, since the font
    // dialog had its own OK.
    EXPECT_TRUE(value == GUIStr("Small"));
    EXPECT_EQ(editing, "FONT: Big");
    EXPECT_EQ(rows, (std::vector<std::string>{"<none>", "Small", "Big"}));
    EXPECT_EQ(messages, std::vector<std::string>{"Internal Error: could not create font"});
    // Nothing was edited before OK, so the saved size is the 8 points every new font starts with.
    EXPECT_EQ(store->saved["Big"].mPointSize, 8);

    // No drawing context: the chooser refuses.
    dc->ReleaseCurrent();
    EXPECT_FALSE(GEdit_EditFont(value, GUIStr("GUI.mFont")));
    dc->MakeCurrent();
}

TEST_F(GEditFontTest, ShapePickerTakesAFileThenAShape) {
    // The mix of cases and the empty shape name are deliberate: the picker must sort without
    // regard to case and drop the empty name, giving ab01, AB01x, ab02.
    store->shapeFiles = {{"pc:abcd", {"ab02", "", "AB01x", "ab01"}}, {"pc:empty", {}}, {"ngc:Zed", {"z"}}};
    std::vector<std::string> files, shapes;
    steps = {[&](GDialog* d) {
                 files = Rows(List(d, "<LIST>"));
                 Choose(d, "<LIST>", "pc:abcd", LEVENT_SELCHANGED);
                 d->Exit(GDIALOG_EXIT_OK);
             },
             [&](GDialog* d) {
                 shapes = Rows(List(d, "<LIST>"));
                 Choose(d, "<LIST>", "ab01", LEVENT_SELCHANGED);
             },
             [&](GDialog* d) { d->Exit(GDIALOG_EXIT_OK); }};
    GUIStr value("old");
    // Clearing the log makes the LoadShape check below count only calls from this run.
    store->calls.clear();
    EXPECT_TRUE(GEdit_EditShape(value, GUIStr("GImage.mShape")));
    // A picked shape is written as its file in brackets, a space and the shape name.
    EXPECT_TRUE(value == GUIStr("[pc:abcd] ab01"));
    EXPECT_EQ(files, (std::vector<std::string>{"ngc:Zed", "pc:abcd", "pc:empty"}));
    EXPECT_EQ(shapes, (std::vector<std::string>{"ab01", "AB01x", "ab02"}));
    EXPECT_TRUE(store->Called("LoadShape [pc:abcd] ab01"));

    // Cancelling the second step: false, the value kept, the file remembered.
    std::strcpy(gShapeFileName, "");
    steps = {[&](GDialog* d) {
                 Choose(d, "<LIST>", "ngc:Zed", LEVENT_SELCHANGED);
                 d->Exit(GDIALOG_EXIT_OK);
             },
             Press(GDIALOG_EXIT_CANCEL)};
    EXPECT_FALSE(GEdit_EditShape(value, GUIStr("GImage.mShape")));
    EXPECT_TRUE(value == GUIStr("[pc:abcd] ab01"));
    EXPECT_STREQ(gShapeFileName, "ngc:Zed");

    // An empty shape file lists nothing, and OK without a row is no choice.
    steps = {[&](GDialog* d) {
                 Choose(d, "<LIST>", "pc:empty", LEVENT_SELCHANGED);
                 d->Exit(GDIALOG_EXIT_OK);
             },
             [&](GDialog* d) {
                 shapes = Rows(List(d, "<LIST>"));
                 d->Exit(GDIALOG_EXIT_OK);
             }};
    EXPECT_FALSE(GEdit_EditShape(value, GUIStr("GImage.mShape")));
    EXPECT_TRUE(shapes.empty());
    EXPECT_TRUE(value == GUIStr("[pc:abcd] ab01"));

    // The animation picker takes a whole file; cancelled it changes nothing.
    steps = {[&](GDialog* d) {
        Choose(d, "<LIST>", "pc:empty", LEVENT_SELCHANGED);
        d->Exit(GDIALOG_EXIT_OK);
    }};
    EXPECT_TRUE(GEdit_EditAnim(value, GUIStr("GAnimImage.mAnim")));
    // An animation is the bare file name, without the brackets used for a shape.
    EXPECT_TRUE(value == GUIStr("pc:empty"));
    steps = {Press(GDIALOG_EXIT_CANCEL)};
    EXPECT_FALSE(GEdit_EditAnim(value, GUIStr("GAnimImage.mAnim")));
    EXPECT_TRUE(value == GUIStr("pc:empty"));

    // Both pickers must refuse without a drawing context and leave the value as it was; the
    // context is made current again afterwards.
    dc->ReleaseCurrent();
    EXPECT_FALSE(GEdit_EditShape(value, GUIStr("GImage.mShape")));
    EXPECT_FALSE(GEdit_EditAnim(value, GUIStr("GAnimImage.mAnim")));
    dc->MakeCurrent();
    EXPECT_TRUE(value == GUIStr("pc:empty"));
}

}  // namespace geditfont_test
