// The combo box: an edit field with a drop list ("<LIST>", a GListBox child) and an optional
// button ("<BUTTON>") that opens it. While open the list is a modal pop-up; choosing a row puts
// its text in the field and reports the choice. Every combo box of the program is registered,
// so that opening one list closes any other.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/glist.h"

class GListBox;

enum : uint32_t {
    CBS_USERSTRINGS = 0x1,  // a typed text that matches no row becomes a new row
    CBS_STATIC = 0x2,       // the list is always shown; the combo box never opens or closes it
};

extern const GIONameRow GComboBox_StyleTable[];

class GComboBox : public GEditText {
public:
    GUI_DECLARE_CLASS(GComboBox, GEditText)
    explicit GComboBox(GUI* parent = nullptr);
    ~GComboBox() override;
    static GUI* Create(GUI* parent) { return new ("GComboBox") GComboBox(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    GUIStr GetHelp() const override;
    void OnNotify(GUI* source, int id, int p1, int p2) override;
    // The field, then the button is enabled only while there are rows to open.
    void OnDraw(GDC* dc) override;
    void OnBegin() override;
    void OnFocusLost(GUI* newFocus) override;
    bool OnKeyDown(int key, uint32_t modifiers) override;
    void OnCancel() override;
    void ValidateText(int accepted) override;

    // Hooks for the classes built on the combo box.
    virtual void OnItemSelected() {}
    virtual void OnListActivate(int) {}

    // Every list operation does nothing (0, -1 or null) without a "<LIST>" list box.
    GListBox* GetList() const;
    int GetCount() const;
    GListItem* GetItem(int row) const;
    int AddListItem(const GListItem& item);
    int AddItem(const GUIStr& text, uint32_t data, bool disabled);
    // The current selection keeps its row number.
    int RemoveItem(int row);
    void ResetContent();
    int EnableItem(int row, bool enabled);
    int FindString(const GUIStr& text) const;
    int FindData(uint32_t value) const;

    int GetCurSel() const { return mCurSel; }
    // 1 when the row was shown in the field; 0 for no row, a row past the end or a disabled one.
    int SetCurSel(int row);
    int SelectString(const GUIStr& text) { return SetCurSel(FindString(text)); }
    void ClearSel();
    // The current selection stays on the same item.
    void Sort(GListCompareFunc compare, void* argument = nullptr);

    void ShowList(bool open);
    bool IsListOpen() const;
    // Closes the open list of every combo box in the program.
    static void CloseAllLists();
    int SendToList(int id, int p1, int p2);

    uint32_t mButton = 0;
    int32_t mMaxVisible = 0;
    uint32_t mComboStyle = 0;

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    // Opens the list on the row of the field's text, or on row 0.
    void OpenOnText();

    int32_t mCurSel = -1;
};
