/*
 * Runs GEdit_EditTextId against a small in-memory text table, with queued steps playing the user.
 * The steps run inside the modal loop, so a test queues them before the call, lets them copy what
 * the dialog shows into locals, and checks those locals after the call returns. The cases cover
 * keys against literals, which exit codes show the dialog again, and where a search is cut off.
 */
#include <map>
#include <string>
#include <vector>

#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/gedittestkit_test.h"
#include "libs/plexa/include/gui/gio.h"

namespace gedittextid_test {

using namespace gedittest;

// A text table: "START RACE" (TXT_START), "Start menu" (TXT_MENU), "Quit" (TXT_QUIT), and
// `items` texts "Item n" from id 10 on.
class ItemTexts : public GTextSource {
public:
    explicit ItemTexts(int items) {
        Add(1, "TXT_START", "START RACE");
        Add(2, "TXT_MENU", "Start menu");
        Add(3, "TXT_QUIT", "Quit");
        // With 150 items the ids run from 10 to 159, inside the range EnumTexts walks.
        for (int i = 0; i < items; ++i) Add(10 + i, "TXT_ITEM" + std::to_string(i), "Item " + std::to_string(i));
    }
    const void* GetText(uint32_t id) override { return texts.count(id) ? texts[id].second.c_str() : nullptr; }
    bool IsTextWide(uint32_t) override { return false; }
    uint32_t FindTextId(const char* name) override {
        for (const auto& [id, t] : texts)
            if (t.first == name) return id;
        // Zero can stand for "not found" because the table's ids start at 1.
        return 0;
    }
    uint32_t GetTextLength(uint32_t id) override { return texts.count(id) ? uint32_t(texts[id].second.size()) : 0; }
    const char* GetTextName(uint32_t id) override { return texts.count(id) ? texts[id].first.c_str() : nullptr; }
    int EnumTexts(GTextEnumFunc callback, void* context) override {
        // Ids without a text, such as 4 to 9, are passed on too, so the visitor has to skip them
        // and carry on.
        for (uint32_t id = 1; id <= 200; ++id)
            if (!callback(id, context)) break;
        return 0;
    }

private:
    void Add(uint32_t id, const std::string& name, const std::string& text) { texts[id] = {name, text}; }
    std::map<uint32_t, std::pair<std::string, std::string>> texts;
};

class GEditTextIdTest : public GEditStepTest {
protected:
    void TearDown() override {
        // The tables are locals of the test bodies and are gone by now, so the source is detached
        // before the base class closes the editor.
        GIO_SetTextSource(nullptr);
        GEditStepTest::TearDown();
    }
    static void Search(GDialog* d, const char* text) {
        d->FindChild("EDIT")->SetText(GUIStr(text));
        // Sent rather than posted, so the list is already filled when a step reads it on its next
        // line.
        d->FindChild("<SEARCH>")->SendEvent(BEVENT_PRESSED, 0, 0);
    }
};

TEST_F(GEditTextIdTest, NamesAndLiterals) {
    ItemTexts texts(3);
    GIO_SetTextSource(&texts);
    std::string shown;
    std::vector<std::string> rows;
    // A known id's name opens with its text and comes back as the name.
    steps = {[&](GDialog* d) {
        shown = Text(d->FindChild("EDIT"));
        d->Exit(GDIALOG_EXIT_OK);
    }};
    GUIStr value("TXT_QUIT");
    EXPECT_TRUE(GEdit_EditTextId(GUIStr("GUI.mText"), value));
    EXPECT_EQ(shown, "Quit");
    EXPECT_TRUE(value == GUIStr("TXT_QUIT"));

    // A lower-case search finds capitals; a chosen row gives its id's name.
    steps = {[&](GDialog* d) {
                 Search(d, "start");
                 rows = Rows(List(d, "<LIST>"));
                 // Choose posts its event, so the edit box changes only after this step; the next
                 // step, a frame later, reads it and accepts.
                 Choose(d, "<LIST>", "START RACE", LEVENT_SELCHANGED);
             },
             [&](GDialog* d) {
                 shown = Text(d->FindChild("EDIT"));
                 d->Exit(GDIALOG_EXIT_OK);
             }};
    EXPECT_TRUE(GEdit_EditTextId(GUIStr("GUI.mText"), value));
    // Ignoring case, "m" sorts before "r". A case-sensitive sort would put "START RACE" first,
    // since "T" comes before "t".
    EXPECT_EQ(rows, (std::vector<std::string>{"Start menu", "START RACE"}));
    EXPECT_EQ(shown, "START RACE");
    EXPECT_TRUE(value == GUIStr("TXT_START"));

    // Edited by hand: the literal. An empty search keeps the rows; an empty box, empty value.
    steps = {[&](GDialog* d) {
        Search(d, "quit");
        Search(d, "");
        rows = Rows(List(d, "<LIST>"));
        // Setting plain text replaces the text loaded from the key, so the value becomes the words
        // themselves.
        d->FindChild("EDIT")->SetText(GUIStr("Leave now"));
        d->Exit(GDIALOG_EXIT_OK);
    }};
    EXPECT_TRUE(GEdit_EditTextId(GUIStr("GUI.mText"), value));
    EXPECT_EQ(rows, std::vector<std::string>{"Quit"});
    EXPECT_TRUE(value == GUIStr("Leave now"));
    steps = {[&](GDialog* d) {
        d->FindChild("EDIT")->SetText(GUIStr(""));
        d->Exit(GDIALOG_EXIT_OK);
    }};
    EXPECT_TRUE(GEdit_EditTextId(GUIStr("GUI.mText"), value));
    // Accepting an empty box is a real answer and overwrites the earlier "Leave now", unlike the
    // cancel below, which leaves the value alone.
    EXPECT_TRUE(value.IsEmpty());
    steps = {Press(GDIALOG_EXIT_CANCEL)};
    value = GUIStr("kept");
    EXPECT_FALSE(GEdit_EditTextId(GUIStr("GUI.mText"), value));
    EXPECT_TRUE(value == GUIStr("kept"));
}

TEST_F(GEditTextIdTest, OnlyATimeOutShowsTheDialogAgain) {
    struct Case {
        uint32_t code;
        bool accepted;
    } cases[] = {{7, false}, {1, false}, {GDIALOG_EXIT_TIMEOUT, true}};
    for (const Case& c : cases) {
        cancelled.clear();
        int runs = 0;
        steps = {[&](GDialog* d) {
                     ++runs;
                     d->FindChild("EDIT")->SetText(GUIStr("typed"));
                     d->Exit(c.code);
                 },
                 [&](GDialog* d) {
                     ++runs;
                     d->Exit(GDIALOG_EXIT_OK);
                 }};
        GUIStr value("kept");
        EXPECT_EQ(GEdit_EditTextId(GUIStr("GUI.mText"), value), c.accepted) << c.code;
        EXPECT_EQ(runs, c.accepted ? 2 : 1) << c.code;
        EXPECT_TRUE(cancelled.empty()) << c.code;
        // "typed" was entered in the first run, so finding it here shows that the edit box keeps
        // its text when the dialog is shown again.
        EXPECT_TRUE(value == GUIStr(c.accepted ? "typed" : "kept")) << c.code;
        steps.clear();
    }
}

TEST_F(GEditTextIdTest, SearchStopsAfterAHundredAndOne) {
    struct Case {
        int items;
        size_t rows;
        size_t messages;
    } cases[] = {{100, 100, 0}, {101, 101, 1}, {150, 101, 1}};
    for (const Case& c : cases) {
        ItemTexts texts(c.items);
        GIO_SetTextSource(&texts);
        // The fixture keeps adding to this list, so it is emptied for each case to count that
        // case's messages alone.
        messages.clear();
        std::vector<std::string> rows;
        steps = {[&](GDialog* d) {
            Search(d, "ITEM");
            rows = Rows(List(d, "<LIST>"));
            d->Exit(GDIALOG_EXIT_CANCEL);
        }};
        GUIStr value;
        GEdit_EditTextId(GUIStr("GUI.mText"), value);
        EXPECT_EQ(rows.size(), c.rows) << c.items;
        EXPECT_EQ(messages.size(), c.messages) << c.items;
        if (c.messages) {
            EXPECT_EQ(messages[0], "More than 100 found, truncating list");
        }
    }
    // Without a text source a search finds nothing.
    GIO_SetTextSource(nullptr);
    // Starts with a dummy row, so an empty result proves that the step ran and read an empty list.
    std::vector<std::string> rows = {"x"};
    steps = {[&](GDialog* d) {
        Search(d, "Item");
        rows = Rows(List(d, "<LIST>"));
        d->Exit(GDIALOG_EXIT_CANCEL);
    }};
    GUIStr value;
    GEdit_EditTextId(GUIStr("GUI.mText"), value);
    EXPECT_TRUE(rows.empty());
}

}  // namespace gedittextid_test
