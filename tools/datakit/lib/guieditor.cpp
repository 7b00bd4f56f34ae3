/*
 * Builds the layout files of an interface editor: a main window with a tree panel and a status
 * panel, and the dialogs that go with it. Small helpers set up one widget each, larger ones nest
 * them through Parent, and GuiEditorFiles turns the finished trees into archive entries. Objects
 * are passed and returned by value, so a helper's result has to be used, as the argument itself
 * does not change. Behaviour is attached as pairs of event and handler names, which are plain
 * strings that the compiler cannot check. Positions are pixels within the parent, laid out for a
 * 640 x 480 screen.
 */
#include "tools/datakit/lib/guieditor.h"

#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/lib/guiscreen.h"

namespace datakit {

const char* const kGuiEditorDialogFile = "Edit\\EditDialogs.gui";

namespace {

// The editor window and the dialogs refer to the font by this name, and GuiEditorFonts defines it
// under the same name, so all of them go through this constant.
const char kEditorFont[] = "Editor text";
// The editor's panels and dialogs: dark behind light text, so that a dialog hides what lies
// under it (the property list, another dialog).
const uint32_t kBackdropTop = 0xFF343A46u, kBackdropBottom = 0xFF1E2228u;

// The height is fixed at 18, the same step the rows of command buttons use. With an empty handler
// the event is ignored and the button keeps whatever handlers GuiButton gave it; the dialogs use
// this for OK, Cancel, Search, New and the font styles.
GuiObject Button(const std::string& tag, int x, int y, int w, const std::string& text, const std::string& event,
                 const std::string& handler) {
    // The editor's panels hand down their light palette: a button takes the button palette itself.
    GuiObject button = GuiButton(tag, x, y, w, 18, text, 0);
    button.members.push_back({"GUI.mPalette", kGuiButtonPalette});
    // The assignment replaces the whole handler list, so a button made here with a handler answers
    // to that one event.
    if (!handler.empty()) button.handlers = {{event, handler}};
    return button;
}

// The button made one that stays pressed until pressed again.
GuiObject CheckButton(GuiObject button) {
    // Rewrites the style member that is already there instead of appending a second one. A button
    // without a "GButton.mButtonStyle" member comes back unchanged, so this relies on GuiButton
    // having set it.
    for (auto& member : button.members)
        if (member.first == "GButton.mButtonStyle") member.second = "BS_GREYBUTTON|BS_CHECK";
    return button;
}

// Covers its parent from corner to corner, so the size passed has to be the parent's own. The
// callers add it as the last child, after the widgets it lies behind.
GuiObject Backdrop(int width, int height) {
    return GuiPanel("<BACKDROP>", 0, 0, width, height, kBackdropTop, kBackdropBottom);
}

// A tree's rows need a height: without one they all lie on its first line and take no clicks.
GuiObject TreeRows(GuiObject tree) {
    tree.members.push_back({"GTree.mIndent", "12"});
    tree.members.push_back({"GTree.mRowHeight", "16"});
    tree.members.push_back({"GTree.mTreeStyle", "TRS_LINES|TRS_DEFICON"});
    return tree;
}

// Replaces the children instead of adding to them: whatever the object held before is lost, so the
// full list has to be passed at once. The children are stored under the file name given here, and
// different sets of children need different names.
GuiObject Parent(GuiObject object, const std::string& childrenFile, std::vector<GuiObject> children) {
    object.childrenFile = childrenFile;
    object.children = std::move(children);
    return object;
}

// ---- the interface ----

struct CommandButton {
    const char* tag;
    const char* text;
    const char* handler;
};
// The order here is the order on the panel, filled row by row from the left. A new entry needs no
// other change while the rows still fit the screen, as TreePanel works out its height from the
// number of entries.
const CommandButton kCommands[] = {
    {"<OPEN>", "Open", "GEdit_PRESSED_OpenFileButton"},   {"<NEW>", "New", "GEdit_PRESSED_NewButton"},
    {"<RELOAD>", "Reload", "GEdit_PRESSED_Reload"},       {"<SAVEAS>", "Save as", "GEdit_PRESSED_SaveAs"},
    {"<ADD>", "Add", "GEdit_PRESSED_AddButton"},          {"<DEL>", "Delete", "GEdit_PRESSED_DelButton"},
    {"<COPY>", "Copy", "GEdit_PRESSED_Copy"},             {"<RENAME>", "Rename", "GEdit_PRESSED_Rename"},
    {"<TOP>", "To top", "GEdit_PRESSED_SetTop"},          {"<BOTTOM>", "To bottom", "GEdit_PRESSED_SetBottom"},
    {"<TABORDER>", "Tab order", "GEdit_PRESSED_SetTabOrder"}, {"<ZORDER>", "Z order", "GEdit_PRESSED_SetZOrder"},
    {"<LAYOUT>", "Layout", "GEdit_PRESSED_Layout"},       {"<GRID>", "Grid", "GEdit_PRESSED_SetGrid"},
    {"<ADDHOOK>", "Add hook", "GEdit_PRESSED_AddHook"},   {"<DELHOOK>", "Del hook", "GEdit_PRESSED_DelHook"},
    {"<CLEAR>", "Clear", "GEdit_PRESSED_Clear"},          {"<TRIGGER>", "Trigger", "GEdit_PRESSED_Tigger"},
    {"<TEST>", "Test", "GEdit_PRESSED_Test"},             {"<BACKGROUND>", "Backdrop", "GEdit_PRESSED_EditorSetBackground"},
    {"<HELP>", "Help", "GEdit_PRESSED_Help"},             {"<QUIT>", "Quit", "GEdit_PRESSED_QuitButton"},
};

// The panel takes the right-hand 200 pixels, 440 to 640. The status panel uses kPanelX as its
// width, so the two meet without overlapping.
const int kPanelX = 440, kPanelWidth = 200;

// Stacks its parts by fixed offsets: title 0 to 16, tree 18 to 168, read-only text 170 to 186,
// properties 188 to 288, marquee button 290 to 308, commands from 310. Changing one height means
// moving everything below it.
GuiObject TreePanel() {
    std::vector<GuiObject> kids;
    GuiObject title = GuiWidget("<TITLE>", "GText", 0, 0, kPanelWidth, 16);
    title.handlers = {{"GEVENT_BEGIN", "GEdit_SetTitle"}};
    kids.push_back(title);
    GuiObject tree = TreeRows(GuiWidget("<TreeCtrl>", "GTree", 0, 18, kPanelWidth, 150));
    tree.members.push_back({"GUI.mStyle", "GS_TAB|GS_NOTIFY"});
    tree.handlers = {{"TEVENT_SELCHANGED", "GEdit_SELECT_TreeCtrl"}, {"GEVENT_MOUSEUP", "GEdit_RightClickTree"}};
    kids.push_back(tree);
    kids.push_back(GuiWidget("<READONLY>", "GText", 0, 170, kPanelWidth, 16));
    GuiObject menu = GuiWidget("<MENU>", "GMenu", 0, 0, 120, 0);
    // The menu starts hidden and has no height of its own; it shares the panel's corner with the
    // title until then.
    menu.members.push_back({"GUI.mStyle", "GS_HIDE"});
    kids.push_back(menu);
    GuiObject properties = GuiWidget("<EditProperties>", "GListBox", 0, 188, kPanelWidth, 100);
    properties.members.push_back({"GUI.mStyle", "GS_TAB|GS_NOTIFY"});
    properties.members.push_back({"GListBox.mRowHeight", "14"});
    properties.handlers = {{"WEVENT_ACCEPT", "GEdit_ACCEPT_Properties"}};
    // The two columns, 90 and 110, add up to the panel's width. The list's file name is set by
    // hand here, because the automatic naming in Dialog does not reach lists on a panel.
    properties = GuiWithColumns(properties, {90, kPanelWidth - 90}, 14);
    properties.childrenFile = "Edit\\PropertyColumns.gui";
    kids.push_back(properties);
    kids.push_back(CheckButton(Button("<EditMarqueeButton>", 0, 290, kPanelWidth, "Marquee", "BEVENT_CHECKED",
                                      "GEdit_CHECKED_MarqueeButton")));
    // Three to a row, so that every button lies on the 480-line screen.
    const int columns = 3, width = kPanelWidth / columns;
    int i = 0;
    for (const CommandButton& c : kCommands) {
        // Button i goes to column i % 3 and row i / 3: the fifth (i = 4) lands at x 66, y 328. 200
        // / 3 rounds down to 66, which leaves two pixels free at the right edge.
        kids.push_back(Button(c.tag, (i % columns) * width, 310 + (i / columns) * 18, width, c.text, "BEVENT_PRESSED",
                              c.handler));
        ++i;
    }
    // Tall enough for the last row of buttons: what lies outside the panel takes no clicks.
    const int rows = (i + columns - 1) / columns;
    // The division rounds up, so a part-filled row counts: 22 commands give (22 + 2) / 3 = 8 rows
    // and a height of 310 + 8 * 18 = 454. Two to a row would take 11 rows and reach 508, below the
    // screen's edge.
    kids.push_back(Backdrop(kPanelWidth, 310 + rows * 18));
    GuiObject panel = GuiWidget("<TreePanel>", "GWidget", kPanelX, 0, kPanelWidth, 310 + rows * 18);
    panel.members.push_back({"GUI.mPalette", kGuiLightPalette});
    return Parent(panel, "Edit\\TreePanelKids.gui", std::move(kids));
}

// The status panel folds to its first 45 pixels: the status texts stay, the error list goes.
GuiObject StatusPanel() {
    const int width = kPanelX, top = 340;
    GuiObject fold = Button("<FOLD>", width - 20, 0, 20, "_", "GEVENT_BEGIN", "GEdit_PRESSED_Minimize");
    // The three status texts start empty and are filled by their idle handlers. They end at y 30,
    // inside the part that stays when the panel is folded.
    GuiObject fps = GuiWidget("<FPS>", "GText", 0, 0, 100, 14);
    fps.handlers = {{"GEVENT_IDLE", "GEdit_IDLE_FrameRate"}};
    GuiObject handles = GuiWidget("<HANDLES>", "GText", 100, 0, 120, 14);
    handles.handlers = {{"GEVENT_IDLE", "GEdit_IDLE_ObjCount"}};
    GuiObject type = GuiWidget("<DATATYPE>", "GText", 0, 16, width - 20, 14);
    type.handlers = {{"GEVENT_IDLE", "GEdit_IDLE_PropertyType"}};
    // Takes what is left under the fold line: 480 - 340 - 45 = 95 pixels. Its top has to stay at
    // the height the panel folds to, or part of the list would remain in view.
    GuiObject errors = GuiWidget("<ERRORLIST>", "GListBox", 0, 45, width, 480 - top - 45);
    errors.members.push_back({"GListBox.mRowHeight", "12"});
    errors.handlers = {{"GEVENT_BEGIN", "GEdit_BEGIN_ERRORLIST"}};
    errors = GuiWithColumns(errors, {width}, 12);
    errors.childrenFile = "Edit\\ErrorListColumns.gui";
    return Parent(GuiWidget("<StatusPanel>", "GWidget", 0, top, width, 480 - top), "Edit\\StatusPanelKids.gui",
                  {fold, fps, handles, type, errors});
}

GuiObject EditorWindow() {
    GuiObject window = GuiWidget("<Editor>", "_GEditor", 0, 0, 640, 480);
    window.members.push_back({"GUI.mZOrder", "-1"});
    window.members.push_back({"GUI.mFont", kEditorFont});
    window.handlers = {{"GEVENT_BEGIN", "GEdit_BEGIN_Editor"}, {"GEVENT_END", "GEdit_END_Editor"}};
    // The marquee starts without a size and disabled; its handler is attached to the begin event.
    GuiObject marquee = GuiWidget("<EditMarquee>", "GMarquee", 0, 0, 0, 0);
    marquee.members.push_back({"GUI.mStyle", "GS_DISABLE"});
    marquee.handlers = {{"GEVENT_BEGIN", "GEdit_MarqueeEvents"}};
    GuiObject objectMenu = GuiWidget("<MarqueeMenu>", "GMenu", 0, 0, 160, 0);
    objectMenu.members.push_back({"GUI.mStyle", "GS_HIDE"});
    return Parent(window, "Edit\\EditorKids.gui", {marquee, objectMenu, TreePanel(), StatusPanel()});
}

// ---- the dialogs ----

const int kDialogWidth = 300;

// The caption follows from the tag: "<OK>" reads "OK" and any other tag reads "Cancel".
GuiObject OkCancel(const std::string& tag, int x, int y) {
    return Button(tag, x, y, 80, tag == "<OK>" ? "OK" : "Cancel", "", "");
}

// A dialog with its title, its text, the named children given and OK / Cancel below them.
GuiObject Dialog(const std::string& instance, const std::string& className, int height, std::vector<GuiObject> kids,
                 bool withText = true) {
    std::vector<GuiObject> all;
    if (withText) {
        all.push_back(GuiWidget("<TITLE>", "GText", 0, 4, kDialogWidth, 16));
        all.push_back(GuiWidget("<TEXT>", "GText", 10, 22, kDialogWidth - 20, 16));
    }
    // The kids keep their order between the texts and the closing buttons. Their positions are the
    // dialog's own, not shifted for the title, so with the texts shown they have to start below y
    // 38.
    for (GuiObject& k : kids) {
        // A list's columns are kept in a file of their own, named after the dialog and the list.
        if (!k.children.empty() && k.childrenFile.empty())
            k.childrenFile = "Edit\\" + instance + k.instance.substr(1, k.instance.size() - 2) + "Columns.gui";
        // The name drops the first and last character of the list's instance name: "<PAL>" in
        // "KeyEdit_PAL" gives "Edit\KeyEdit_PALPALColumns.gui". A kid with children but no file
        // name therefore needs a name in angle brackets, and two such kids of one dialog need
        // different names.
        all.push_back(std::move(k));
    }
    // The buttons start 26 pixels above the lower edge, so the kids have to end before that: at
    // height 220 they have the space down to y 194. OK spans x 50 to 130 and Cancel 170 to 250,
    // which leaves 50 pixels on either side.
    all.push_back(OkCancel("<OK>", 50, height - 26));
    all.push_back(OkCancel("<CANCEL>", kDialogWidth - 130, height - 26));
    all.push_back(Backdrop(kDialogWidth, height));
    // Centred on the screen: a dialog 220 high lies at (170, 130).
    GuiObject dialog = GuiWidget(instance, className, (640 - kDialogWidth) / 2, (480 - height) / 2, kDialogWidth, height);
    dialog.members.push_back({"GUI.mFont", kEditorFont});
    dialog.members.push_back({"GUI.mPalette", kGuiLightPalette});
    return Parent(dialog, "Edit\\" + instance + "Kids.gui", std::move(all));
}

// Two independent choices in one value: one or two columns, and rows with or without check boxes.
// List splits them up again.
enum class Cells { kOne, kTwo, kChecked, kCheckedTwo };

// A list of the dialog's width; a list box with its columns (one across, or two halves), and the
// check boxes of lists whose rows are checked.
GuiObject List(const std::string& tag, const std::string& className, int y, int height, Cells cells = Cells::kOne) {
    const int width = kDialogWidth - 20;
    GuiObject list = GuiWidget(tag, className, 10, y, width, height);
    list.members.push_back({"GUI.mStyle", "GS_TAB|GS_NOTIFY"});
    // A tree has no columns, so it leaves before the list box members are added and the cells
    // argument has no effect on it.
    if (className == "GTree") return TreeRows(list);
    list.members.push_back({"GListBox.mRowHeight", "14"});
    const bool two = cells == Cells::kTwo || cells == Cells::kCheckedTwo;
    const bool checks = cells == Cells::kChecked || cells == Cells::kCheckedTwo;
    // The second column takes the rest of the division, so the two fill the list even at an odd
    // width; at 280 both are 140 wide. No file name is set, which leaves it to Dialog to give the
    // columns theirs.
    return GuiWithColumns(list, two ? std::vector<int>{width / 2, width - width / 2} : std::vector<int>{width}, 14, checks);
}

GuiObject Edit(const std::string& tag, int x, int y, int width) {
    GuiObject edit = GuiWidget(tag, "GEditText", x, y, width, 16);
    // The style has to stay the last member added: GuiEditorDialogs changes it for the font size
    // field through members.back().
    edit.members.push_back({"GUI.mStyle", "GS_TAB"});
    return edit;
}

// The sliders and their values share a row per channel, 20 pixels apart from y 44, and the two
// name arrays run in the same order. The slider's maximum of 255 is the largest value of an 8-bit
// channel.
GuiObject ColorDialog() {
    std::vector<GuiObject> kids;
    const char* sliders[] = {"ALPHA", "RED", "GREEN", "BLUE"};
    const char* values[] = {"AV", "RV", "GV", "BV"};
    for (int i = 0; i < 4; ++i) {
        GuiObject slider = GuiWidget(sliders[i], "GSliderBar", 10, 44 + i * 20, 200, 16);
        slider.members.push_back({"GSliderBar.mMax", "255"});
        kids.push_back(slider);
        kids.push_back(GuiWidget(values[i], "GText", 220, 44 + i * 20, 40, 16));
    }
    kids.push_back(GuiWidget("COLOR", "GImageBox", 10, 126, 60, 40));
    std::vector<GuiObject> swatches;
    for (int i = 0; i < 16; ++i) {
        // Two rows of eight: swatch 9 lies at x 26, y 22. The last one ends at x 206, y 42, just
        // inside the 210 x 44 parent.
        GuiObject b = GuiWidget("B" + std::to_string(i), "GButton", (i % 8) * 26, (i / 8) * 22, 24, 20);
        b.members.push_back({"GButton.mButtonStyle", "BS_CHECK"});
        // The sixteen buttons name the same children file and give it the same single child. A
        // button with a different child would need a file name of its own.
        swatches.push_back(Parent(b, "Edit\\SwatchKids.gui", {GuiWidget("SWATCH", "GImageBox", 2, 2, 20, 16)}));
    }
    kids.push_back(Parent(GuiWidget("SWATCHES", "GWidget", 80, 126, 210, 44), "Edit\\SwatchesKids.gui", swatches));
    return Dialog("KeyEdit_COLOR", "_GEditorCD", 210, std::move(kids));
}

// The first handler goes to the upper button "<UP>" and the second to "<DOWN>". The list ends at y
// 164 and the buttons at 186, clear of OK and Cancel at 194.
GuiObject ListAndButtons(const std::string& instance, const std::string& className, const std::string& first,
                         const std::string& second, Cells cells) {
    return Dialog(instance, className, 220,
                  {List("<LIST>", "GListBox", 44, 120, cells), Button("<UP>", 10, 168, 80, "Up", "BEVENT_PRESSED", first),
                   Button("<DOWN>", 100, 168, 80, "Down", "BEVENT_PRESSED", second)});
}

}  // namespace

std::vector<GuiFontSpec> GuiEditorFonts() { return {{kEditorFont, "arial12", 1.0f, 1.0f, ""}}; }

GuiObject GuiEditorInterface() {
    GuiObject screen = GuiWidget("The Screen", "GWidget", 0, 0, 640, 480);
    // The edited screen and the editor's window are siblings of the same size on the desktop, so
    // the window is not part of the screen. Each level is a Parent call with a children file of
    // its own.
    GuiObject desktop = Parent(GuiWidget("<Desktop>", "_GEditorDT", 0, 0, 640, 480), "Edit\\DesktopKids.gui",
                               {screen, EditorWindow()});
    GuiObject editor = GuiWidget("<IEditor>", "GInterface", 0, 0, 640, 480);
    editor.handlers = {{"GEVENT_IDLE", "GEdit_IDLE_IEditor"}};
    return Parent(editor, "Edit\\IEditorKids.gui", {desktop});
}

std::vector<GuiObject> GuiEditorDialogs() {
    std::vector<GuiObject> dialogs;
    // Without kids the dialog consists of title, text and the two buttons on the backdrop.
    dialogs.push_back(Dialog("Message", "GMsgBox", 80, {}));
    dialogs.push_back(Dialog("Help", "GMsgBox", 160, {}));
    dialogs.push_back(Dialog("KeyEdit_STR", "GMsgBox", 90, {Edit("<EDIT>", 10, 42, kDialogWidth - 20)}));
    // The three lists are stacked with gaps of 4 pixels and end at y 268, six above the buttons.
    // Making one taller calls for a taller dialog.
    dialogs.push_back(Dialog("OpenGUI", "_GEditorFD", 300,
                             {List("<FILELIST>", "GListBox", 44, 100), List("<SECTIONLIST>", "GListBox", 148, 60),
                              List("<TWVTREE>", "GListBox", 212, 56)}));
    dialogs.push_back(Dialog("KeyEdit_FLAGS", "GMsgBox", 200, {List("<LIST>", "GListBox", 44, 120, Cells::kChecked)}));
    dialogs.push_back(ColorDialog());
    dialogs.push_back(Dialog("KeyEdit_VECTOR", "_GEditorVD", 200,
                             {GuiWidget("<ORIENTATION>", "GWidget", 10, 44, 80, 80), GuiWidget("<AZIMUTH>", "GWidget", 100, 44, 80, 80),
                              Edit("<LENGTH>", 190, 44, 100), Edit("<VALUE>", 190, 64, 100),
                              GuiWidget("<OV>", "GText", 10, 128, 80, 16), GuiWidget("<AV>", "GText", 100, 128, 80, 16)}));
    dialogs.push_back(Dialog("KeyEdit_TXT", "GMsgBox", 220,
                             {List("<LIST>", "GListBox", 44, 110), Edit("EDIT", 10, 158, 200),
                              Button("<SEARCH>", 220, 158, 70, "Search", "", "")}));
    dialogs.push_back(Dialog("KeyEdit_PAL", "GMsgBox", 220,
                             {List("<LIST>", "GListBox", 44, 80), List("<PAL>", "GListBox", 128, 40),
                              Button("<NEW>", 10, 170, 80, "New", "", "")}));
    dialogs.push_back(
        Dialog("KeyEdit_HOOK", "GMsgBox", 200, {List("<LIST>", "GListBox", 44, 120, Cells::kCheckedTwo)}));
    dialogs.push_back(Dialog("KeyEdit_SHAPE", "GMsgBox", 220,
                             {List("<LIST>", "GListBox", 44, 120), GuiWidget("<IMAGE>", "GStaticImage", 10, 168, 64, 24)}));
    dialogs.push_back(
        ListAndButtons("KeyEdit_FONT", "GMsgBox", "GEdit_PRESSED_CreateFont", "GEdit_PRESSED_EditFont", Cells::kOne));
    std::vector<GuiObject> font = {Edit("<POINT>", 10, 44, 60)};
    // Replaces the plain "GS_TAB" that Edit added last, so that this field notifies as well as
    // taking the focus.
    font[0].members.back().second = "GS_TAB|GS_NOTIFY";
    const char* styles[] = {"<STYLE_BOLD>", "<STYLE_ITALIC>", "<STYLE_UNDERLINE>", "<STYLE_DROP>", "<STYLE_STRIKE>"};
    const char* names[] = {"Bold", "Italic", "Underline", "Drop", "Strike"};
    for (int i = 0; i < 5; ++i) {
        // Three to a row: "Drop" (i = 3) starts the second row at x 80, y 64. That row ends at y
        // 82, above the face list at 90.
        font.push_back(CheckButton(Button(styles[i], 80 + (i % 3) * 70, 44 + (i / 3) * 20, 66, names[i], "", "")));
    }
    font.push_back(List("<FACELIST>", "GListBox", 90, 80));
    font.push_back(GuiWidget("<SAMPLETEXT>", "GText", 10, 174, kDialogWidth - 20, 20, "AaBbCc 123"));
    dialogs.push_back(Dialog("FONT_create", "_GEditorFONTD", 230, std::move(font)));
    dialogs.push_back(
        ListAndButtons("Tab_Order", "_GTabOrderBox", "GEdit_PRESSED_TabUp", "GEdit_PRESSED_TabDown", Cells::kTwo));
    dialogs.push_back(ListAndButtons("Z_Order", "GMsgBox", "GEdit_PRESSED_TabUp", "GEdit_PRESSED_TabDown", Cells::kTwo));
    dialogs.push_back(Dialog("AddClass", "GMsgBox", 220, {List("<LIST>", "GTree", 44, 140)}));
    return dialogs;
}

// The interface and the dialogs go into two separate layouts. Entries are appended after their own
// layout has succeeded, so when the dialogs fail the list already holds the interface's entries; a
// caller that gets false should not count on it being unchanged.
bool GuiEditorFiles(std::vector<BigEntry>* files, std::string* error) {
    std::vector<BigEntry> more;
    if (!GuiLayoutFiles("System\\GInterface.gui", {GuiEditorInterface()}, &more, error)) return false;
    files->insert(files->end(), more.begin(), more.end());
    // Emptied before it is used again, so that the interface's entries cannot be added a second
    // time with the dialogs.
    more.clear();
    if (!GuiLayoutFiles(kGuiEditorDialogFile, GuiEditorDialogs(), &more, error)) return false;
    files->insert(files->end(), more.begin(), more.end());
    return true;
}

}  // namespace datakit
