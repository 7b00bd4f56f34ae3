// The front end's left/right value selector: a text showing the current entry of a lists.ini
// section between two arrow buttons ("<t0>", "<bL>", "<bR>"). It is bound to one game set-up
// field: on start it shows the entry holding the field's value, and every step writes the new
// entry's value back into the field at once.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/glist.h"
#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

// The names layouts bind spin controls to set-up fields by.
extern const GIONameRow TypeSpinCtl_DataEnumTable[];

class TypeSpinCtl : public GWidget {
public:
    FE_DECLARE_CLASS(TypeSpinCtl, GWidget)
    explicit TypeSpinCtl(GUI* parent = nullptr) : GWidget(parent) {}
    ~TypeSpinCtl() override;

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnBegin() override;
    void OnNotify(GUI* sender, int id, int p1, int p2) override;
    void OnDraw(GDC* dc) override;

    // Refills the entries from the lists.ini section; their count.
    int LoadList(const GUIStr& section);
    int GetCount() const { return mEntries.GetCount(); }
    int GetCurIndex() const { return mEntries.GetCurSel(); }
    int GetValue(int index) const;
    GUIStr GetText(int index) const;
    int GetCurValue() const { return GetValue(GetCurIndex()); }
    GUIStr GetCurText() const { return GetText(GetCurIndex()); }
    bool IsEntryEnabled(int index) const;

    // Shows the entry and writes its value into the field; out of range keeps the current one.
    void Select(int index);
    // The next enabled entry, else entry 0 even when it is disabled.
    void SelectNext();
    // The previous enabled entry, else the last enabled one; nothing when all are disabled.
    void SelectPrev();
    // Forbids or allows every entry of the value; forbidding the shown one steps on.
    void EnableValue(int value, bool enable);

    GUIStr m_listtype;
    int32_t m_DataEnum = 0;

protected:
    int EventProc(int id, int p1, int p2) override;
    // The set-up field takes the value, with what follows from it.
    virtual void WriteField(int value);

private:
    void StepAndLight(bool next);

    GList mEntries;
    GUI* mText = nullptr;
    uint32_t mLeft = 0;
    uint32_t mRight = 0;
};

// Hooks of the arrow buttons: Enter and their own arrow step their way, the other arrow steps
// back and moves the focus to the other button. First presses only.
uint32_t TypeSpinCtl_Left(GUI* object, int id, int p1, int p2);
uint32_t TypeSpinCtl_Right(GUI* object, int id, int p1, int p2);
