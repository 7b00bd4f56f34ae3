// The layout editor's dialogs: every one is a section of "Edit\EditDialogs.gui", opened as a
// child of the innermost modal object, run once and destroyed before its operation returns.
// Exit code 2 is the only "accepted". The editor's own dialog classes are registered only while
// the operation that uses them runs.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gcolor.h"
#include "libs/plexa/include/gui/gdialog.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtypes.h"
#include "libs/plexa/include/gui/guistr.h"

class GButton;
class GImageBox;
class GSliderBar;
class GText;
class GUI;
class GWidget;
struct GIONameRow;

extern const char* const GEdit_DialogFile;

// A class-registry record alive for one scope: registered on construction, removed on every
// way out of the scope.
class GEditScopedClass {
public:
    GEditScopedClass(const char* name, GUICreateFunc create, const char* baseName);
    ~GEditScopedClass();
    GEditScopedClass(const GEditScopedClass&) = delete;
    GEditScopedClass& operator=(const GEditScopedClass&) = delete;

private:
    GClassReg mRecord;
};

// Opens a message-box dialog of the file under the innermost modal object (or parent when
// given); null when it cannot be made.
GMsgBox* GEdit_OpenDialog(const char* instance, const char* className, const GUIStr& text, GUI* parent = nullptr);
// The child of that name when it is a kind of the class, else null.
GUI* GEdit_FindDialogChild(const GUI* dialog, const char* name, GUIClassId id);
template <class T>
T* GEdit_ChildAs(const GUI* parent, const char* name) {
    return static_cast<T*>(GEdit_FindDialogChild(parent, name, &T::ClassName));
}
// True when parent has a direct child of exactly that instance name.
bool GEdit_HasChildNamed(const GUI* parent, const GUIStr& name);
// Blanks off both ends of a typed name.
void GEdit_Trim(GUIStr& text);

class GList;
class GListBox;

// Refused on a node the editor may not change.
extern const char* const GEdit_AccessDenied;
// The object when it is a list box, else null.
GListBox* GEdit_ListOf(GUI* object);
// The text's narrow form; "" when it has none.
const char* GEdit_Narrow(const GUIStr& text);
// An object's section of its layout file: "name.class".
GUIStr GEdit_SectionOf(const GUIStr& name, const char* className);
GUIStr GEdit_SectionOf(const GUI* object);

// A list dialog ("KeyEdit_HOOK", "KeyEdit_FLAGS", ...) of class GMsgBox and its "<LIST>"; null,
// with nothing left open, when either is missing.
GMsgBox* GEdit_OpenListDialog(const char* instance, const GUIStr& text, GListBox*& list);
// Runs the dialog and destroys it: true when accepted, and then value holds the text of the
// list's chosen row, empty for a row whose data is 0 ("<none>").
bool GEdit_RunNamedChoice(GMsgBox* box, const GList* list, GUIStr& value);

void GEdit_Message(const GUIStr& text);
bool GEdit_Confirm(const GUIStr& text);
void GEdit_Help(const GUIStr& text);
// The one-line prompt: the starting text is shown as it is, the filter applies to typing. True
// when accepted, and then value holds the typed text.
bool GEdit_EditString(const GUIStr& prompt, GUIStr& value, uint32_t filter, GUI* parent = nullptr);
// The colour editor: true when accepted, and then out holds the edited colour.
bool GEdit_EditColor(const GUIStr& prompt, GColor in, GColor& out);
// The text editor: true when accepted, with the typed text (or the chosen text id's name) in
// value. Its search lists the text ids whose text holds the typed text.
bool GEdit_EditTextId(const GUIStr& prompt, GUIStr& value);
// The layout file dialog: a file (and, for the second, one of its sections) chosen from the
// layout data folder; until it is built both answer "cancelled".
bool GEdit_OpenLayoutFile(GUIStr& file);
bool GEdit_OpenLayoutSection(GUIStr& file, GUIStr& section);
// A file the object may load its children from: never one an ancestor loads from.
bool GEdit_SelectIncludeFile(GUIStr& file, GUI* object);
// The value editors of the property list: true when accepted, with the new value in value.
bool GEdit_EditPalette(GUIStr& value, const GUIStr& key);
bool GEdit_EditFont(GUIStr& value, const GUIStr& key);
bool GEdit_EditShape(GUIStr& value, const GUIStr& key);
// The shape file of the shape picker's first step; the preview reads it, and it keeps its value
// after the picker closes.
extern char gShapeFileName[260];
bool GEdit_EditAnim(GUIStr& value, const GUIStr& key);
bool GEdit_EditFlags(uint32_t mask, uint32_t& result, const GIONameRow* table, const GUIStr& key);
bool GEdit_EditEnum(uint32_t value, uint32_t& result, const GIONameRow* table, const GUIStr& key);
// The event and command pickers: the chosen event's id (its name in name), 0 when none; the
// chosen command's name, empty when none.
uint32_t GEdit_SelectEvent(GUIStr& name);
GUIStr GEdit_SelectCommand();
bool GEdit_EditVector(GVector& value);

// The binding editors of one object: its event-to-command bindings (true when accepted) and
// the named handlers that apply to its class (true when a hook changed).
bool GEdit_EditCommandBindings(GUI* object);
bool GEdit_EditEventHandlers(GUI* object);
// The tab-order (GS_TAB children) and z-order (all children) dialogs over the object's
// children: true when accepted, the children then renumbered and saved.
bool GEdit_EditTabOrder(GUI* object);
bool GEdit_EditZOrder(GUI* object);

// The editor's own dialog classes, created by name only while their operation runs.
// The layout file dialog: a folder list for the sub-folders of the layout data folder, the
// files of the current one and, when the layout has it, the sections of the chosen file. The
// base keeps the data folder as its path; mSubFolder is where the browser stands below it,
// every folder name in it followed by a backslash.
class _GEditorFD : public GFileDialog {
public:
    GUI_DECLARE_CLASS(_GEditorFD, GFileDialog)
    explicit _GEditorFD(GUI* parent = nullptr) : GFileDialog(parent) {}
    static GUI* Create(GUI* parent);

    void OnNotify(GUI* child, int id, int p1, int p2) override;
    void OnBegin() override;
    void OnAccept() override;
    // The current folder's files, sorted by name without regard to case.
    void FillList() override;
    void FillPathList();
    // The selected row of the section list; empty without one.
    GUIStr GetSection() const;
    // The chosen file relative to the layout data folder.
    GUIStr GetRelativeFile() const;

    uint32_t mSectionList = 0;
    uint32_t mPathList = 0;
    GUIStr mSubFolder;

private:
    void FillSectionList();
};

// The colour dialog: four channel sliders with their values, the colour's box and sixteen
// swatches kept in "GEDIT.ini" of the save-data folder from one run to the next. While a
// swatch is checked every change of the colour goes into it as well.
class _GEditorCD : public GMsgBox {
public:
    GUI_DECLARE_CLASS(_GEditorCD, GMsgBox)
    explicit _GEditorCD(GUI* parent = nullptr) : GMsgBox(parent) {}
    static GUI* Create(GUI* parent);

    void OnInitDialog() override;
    void OnDeinitDialog() override;
    void SetColor(GColor c);
    void SetAlpha(uint8_t v);
    void SetRed(uint8_t v);
    void SetGreen(uint8_t v);
    void SetBlue(uint8_t v);

    GSliderBar* mAlphaSlider = nullptr;
    GSliderBar* mRedSlider = nullptr;
    GSliderBar* mGreenSlider = nullptr;
    GSliderBar* mBlueSlider = nullptr;
    GText* mAlphaText = nullptr;
    GText* mRedText = nullptr;
    GText* mGreenText = nullptr;
    GText* mBlueText = nullptr;
    GImageBox* mColorBox = nullptr;
    GWidget* mSwatchPanel = nullptr;
    GButton* mSwatchButtons[16] = {};
    GImageBox* mSwatchBoxes[16] = {};
};

// The vector dialog: two dials turn the vector about +Y (heading) and away from +Y (polar
// angle) keeping its length; the length and the components can be typed.
class _GEditorVD : public GDialog {
public:
    GUI_DECLARE_CLASS(_GEditorVD, GDialog)
    explicit _GEditorVD(GUI* parent = nullptr) : GDialog(parent) {}
    static GUI* Create(GUI* parent);

    void OnDraw(GDC* dc) override;
    void OnBegin() override;
    void SetValue(const GVector& v);
    const GVector& GetValue() const { return mVector; }
    // Angles in revolutions.
    void SetAzimuth(float angle);
    void SetOrientation(float angle);

    GVector mVector = GVector(0.0f, 0.0f, 0.0f);
};

// A font's description as the drawing context gives and takes it.
struct GFontInfo {
    int32_t mPointSize = 0;
    uint32_t mBold = 0;
    uint32_t mItalic = 0;
    uint32_t mUnderline = 0;
    uint32_t mDrop = 0;
    uint32_t mStrike = 0;
    GUIStr mFace;
};

// "face N pt", then " italic" and " bold" when set: the font list's description of a font.
GUIStr GEdit_DescribeFont(const GFontInfo& info);
// The font dialog for the named font: every change shows at once; OK writes the fonts file,
// Cancel puts the font back as it was.
void GEdit_EditFontInfo(const GUIStr& name);

class GEditText;
class GListBox;

// The font dialog: point size, the five styles and the face of one font, applied to the font
// at every change.
class _GEditorFONTD : public GMsgBox {
public:
    GUI_DECLARE_CLASS(_GEditorFONTD, GMsgBox)
    explicit _GEditorFONTD(GUI* parent = nullptr) : GMsgBox(parent) {}
    static GUI* Create(GUI* parent);

    void OnNotify(GUI* child, int id, int p1, int p2) override;
    void OnAccept() override;
    void OnCancel() override;
    void OnInitDialog() override;
    void ApplyFont();
    void RestoreFont();

    uint32_t mFont = 0;
    GUIStr mFontName;
    GFontInfo mOriginal;
    GFontInfo mWorking;
    GEditText* mPointEdit = nullptr;
    GButton* mBoldButton = nullptr;
    GButton* mItalicButton = nullptr;
    GButton* mUnderlineButton = nullptr;
    GButton* mDropButton = nullptr;
    GButton* mStrikeButton = nullptr;
    GListBox* mFaceList = nullptr;
    GText* mSampleText = nullptr;
};

// The tab-order dialog: draws each row's number over its object, and a click on an object
// moves its row to the selected one.
class _GTabOrderBox : public GMsgBox {
public:
    GUI_DECLARE_CLASS(_GTabOrderBox, GMsgBox)
    explicit _GTabOrderBox(GUI* parent = nullptr) : GMsgBox(parent) {}
    static GUI* Create(GUI* parent);

    void OnDraw(GDC* dc) override;
    bool OnMouseUp(int button, uint32_t modifiers) override;
};
