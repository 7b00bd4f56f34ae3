// The layout editor's window and desktop. The window holds the editor's state and finds its
// working children by name when it starts; the desktop paints the chosen background and lets
// Escape end the modal runs below it. "The Screen", the window's sibling, is the root under
// which the edited layout lives.
#pragma once

#include <cstdint>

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

    // Commands whose work is not built yet: each does nothing.
    void BrowseFile() {}
    void DeleteSelection() {}
    void AddChild() {}
    void AddHooks() {}
    void MoveToTop() {}
    void MoveToBottom() {}
    void DeleteHook() {}
    void NewFile() {}
    void EditTabOrder() {}
    void EditZOrder() {}
    void CopyAs() {}
    void Rename() {}
    void SaveChildrenAs() {}
    void ClearProperty() {}
    void TriggerScript() {}
    void ApplyLayout() {}
    void ShowHelp() {}
    void CopyFromFile() {}
    void OpenSelectionFile() {}
    void RefreshProperties() {}
    bool CanAddChildren() const { return false; }
    void EditProperty() {}
    // The type column of the property list's selected row; empty when no row is selected.
    GUIStr GetSelectedPropertyType() const;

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

private:
    void FindWorkingChildren();
    void FillTreeMenu();
};
