// The layout editor's window and desktop. The window holds the editor's state and finds its
// working children by name when it starts; the desktop paints the chosen background and lets
// Escape end the modal runs below it. "The Screen", the window's sibling, is the root under
// which the edited layout lives.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "libs/plexa/include/gui/gcolor.h"
#include "libs/plexa/include/gui/gwidget.h"

class GButton;
class GList;
class GMarquee;
class GMenu;
class GText;
class GTree;

class _GEditorDT : public GWidget {
public:
    GUI_DECLARE_CLASS(_GEditorDT, GWidget)
    explicit _GEditorDT(GUI* parent = nullptr) : GWidget(parent) {}
    static GUI* Create(GUI* parent);

    void OnDraw(GDC* dc) override;
    bool OnSysKeyDown(int key, uint32_t modifiers) override;
};

class _GEditor : public GWidget {
public:
    GUI_DECLARE_CLASS(_GEditor, GWidget)
    explicit _GEditor(GUI* parent = nullptr) : GWidget(parent) {}
    static GUI* Create(GUI* parent);

    void OnDraw(GDC* dc) override;
    void OnBegin() override;
    bool OnKeyDown(int key, uint32_t modifiers) override;
    // The rubber band: a left drag over the edited layout selects what it touches; a right
    // release opens the object menu. Both only while marquee mode is off.
    bool OnMouseDown(int button, uint32_t modifiers) override;
    bool OnMouseMove(const GPoint& move, uint32_t modifiers) override;
    bool OnMouseUp(int button, uint32_t modifiers) override;
    // Selects from the objects under mDragRect; with an Alt bit it searches below the selection.
    void SelectInRect(uint32_t modifiers);

    // The window's own commands.
    void TestScreen();
    void EditBackground();
    bool Quit();
    void Reload();
    void CheckMemory();

    // The selection and the read-only rule: the object's section must lie in a loose, writable
    // file of the layout data folder.
    void Select(uint32_t handle);
    bool IsReadOnly() const { return !mSelection || mReadOnly; }
    void SetReadOnly(bool on) { mReadOnly = on ? 1 : 0; }
    void UpdateSelectionLabel();
    // Opens the tree down to the object's row, selects the row and then the object; nothing
    // when the object has no row.
    void SelectInTree(uint32_t handle);
    void TreeMenu();
    // Rebuilds the object tree of the screen's layout.
    void BuildTree(GUI* root);

    // The marquee and the grid.
    void UpdateMarquee();
    bool CanUseMarquee() const;
    bool IsMarqueeOn() const;
    void SetMarqueeOn(bool on);
    void EditGrid();
    // Each value reduced to a multiple of its grid step, toward zero.
    GPoint SnapPoint(const GPoint& p) const;
    GSize SnapSize(const GSize& s) const;

    // Layout files. Names are relative to the layout data folder and may not leave it.
    void NewFile();
    void OpenFile(const GUIStr& name);
    void BrowseFile();
    void OpenSelectionFile();
    void CloseFile();
    void SaveChildrenAs();
    // Writes the object into its section of its parent's file; every copy of it below the
    // screen reads the section again.
    void SaveObject(uint32_t handle);
    // Z and tab numbers 0..n-1 in the current orders, written to the parent's file.
    void RenumberChildren(GUI* parent);

    // Adding, importing and deleting objects.
    void AddChild();
    void CopyFromFile();
    void DeleteSelection();
    // A name free among the parent's children, or empty when the user gives up.
    GUIStr AskInstanceName(GUI* parent);
    // The object's child file, asked for when it has none; empty when the user gives up.
    GUIStr AskFileName(GUI* object);
    bool CanAddChildren() const;

    // The object menu: built from the selection's state at each opening, run at the pointer,
    // and the chosen item (its command number in the item's data) performed.
    void ObjectMenu();
    bool BuildObjectMenu();
    void ObjectMenuCommand(uint32_t itemId, const GPoint& at);

    // Hooks and command bindings of the selection: added from the registered handlers,
    // deleted by the current property row, or edited in their editors and written back.
    void AddHooks();
    void DeleteHook();
    void EditHooks();
    void EditCommands();
    // The selection's place among its siblings, its children's orders and its class.
    void MoveToTop();
    void MoveToBottom();
    void EditTabOrder();
    void EditZOrder();
    void ChangeClass();
    // A new instance name for the selection, or a copy of it under one.
    void Rename();
    void CopyAs();
    // The property list: refilled from the selection; the current row edited by its data
    // type's editor or returned to its default, and applied by loading the members back.
    void RefreshProperties();
    // Shapes the property list's key and value columns to the keys shown.
    void FitPropertyColumns();
    void EditProperty();
    void ClearProperty();
    void TriggerScript();
    void ApplyLayout();
    void ShowHelp();
    // The type column of the property list's selected row; empty when no row is selected.
    GUIStr GetSelectedPropertyType() const;
    bool HasSelectedProperty() const;

    GWidget* GetScreen() const { return mScreen; }
    GColor GetBackground() const { return mBackground; }
    uint32_t GetSelection() const { return mSelection; }

    GWidget* mTreePanel = nullptr;
    GMenu* mTreeMenu = nullptr;
    GMenu* mObjectMenu = nullptr;
    GMarquee* mMarquee = nullptr;
    GText* mSelectionLabel = nullptr;
    GButton* mMarqueeButton = nullptr;
    GList* mPropertyList = nullptr;
    GWidget* mScreen = nullptr;
    GTree* mTree = nullptr;
    GUIStr mFileName;
    uint32_t mReadOnly = 1;
    GColor mBackground = GColor(0u);
    uint32_t mSelection = 0;
    GRect mDragRect;
    uint32_t mDragging = 0;
    GSize mGrid = GSize(1, 1);

    // An edit has written, or is about to write, the object into its parent's layout file:
    // quitting writes again only the files so marked. What objects do to themselves while they
    // run (a start-up hook setting a text) is no edit and stays out of the files.
    void NoteEdited(GUI* object);
    void SaveEditedFiles(GUI* object);

private:
    // The objects whose children files an edit changed since they were loaded, by handle.
    std::set<uint32_t> mEditedFiles;
    void FindWorkingChildren();
    void FillTreeMenu();
    GUIStr mLastInstanceName;
    // Removes the keys of the property rows of the type from the selection's section.
    void RemovePropertyKeys(GUI* object, const char* type);
    // The name loop of rename and copy: a name no sibling has, or empty when given up.
    GUIStr AskNewName(GUI* object, const char* prompt, const GUIStr& start);
    // The checks rename and copy share; the parent's file, or empty when refused.
    GUIStr RenameOrCopyFile(GUI* object);
};

// Two objects are copies of one layout object when they share a non-empty instance name, a
// non-empty parent file and the class name.
bool GEdit_IsSameLayoutObject(const GUI* a, const GUI* b);
// Child visitors: the copies of the target read their section again from the resource file;
// the copies of the target are posted to their parents for destruction.
bool GEdit_ReloadCopiesVisit(GUI* object, void* target, void* file);
bool GEdit_DestroyCopiesVisit(GUI* object, void* target, void*);
// The rubber band's hit test of one object and, in ascending z order, its children; first is a
// GUI** that takes the first hit, editor the _GEditor whose hit list grows.
bool GEdit_HitTestVisit(GUI* object, void* first, void* editor);
// Gives every copy of the target the target's bounds.
bool GEdit_CopyBoundsVisit(GUI* object, void* target, void*);
// A layout file name the editor may create or write: relative, inside the data folder.
bool GEdit_IsLayoutFileName(const GUIStr& name);
// The text an editor answered: bound to the text id when it names one, else the literal text.
GUIStr GEdit_BindTextId(const GUIStr& typed);
// Whether an ancestor of the object, from its parent upwards, holds its children in the file.
bool GEdit_AncestorHasFile(const GUI* object, const GUIStr& file);
