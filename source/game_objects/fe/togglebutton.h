// The front end's multiple-choice button: it steps through items (a text and a data word each)
// from a lists.ini section, shows the game set-up's value of its field when it starts and writes
// the field on every change. The game's events restrict, switch and enable its list.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gtoggle.h"
#include "source/game_objects/fe/feclass.h"

struct GameValueSet;

// The names layouts bind toggle buttons to set-up fields by.
extern const GIONameRow ToggleButton_DataEnumTable[];
// The data word of a lists.ini value: a word of the data-word table (car classes, skills, cars,
// tracks; case-sensitive, first match) or a decimal number (0 for other text). False for an
// empty value.
bool ToggleButton_DataWord(const GUIStr& value, int32_t* word);

class ToggleButton : public GToggleButton {
public:
    FE_DECLARE_CLASS(ToggleButton, GToggleButton)
    explicit ToggleButton(GUI* parent = nullptr) : GToggleButton(parent) {}

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnBegin() override;
    bool OnKeyDown(int key, uint32_t modifiers) override;

    // Row indexes, -1 when none.
    int FindText(const GUIStr& text) const;
    int FindData(int data) const;
    // Selects the row; a change is announced with LEVENT_SELCHANGED.
    void SetSelection(int index);
    bool SelectText(const GUIStr& text);
    bool SelectData(int data);
    int GetSelectedData() const;
    GUIStr GetSelectedText() const;
    void RemoveData(int data);
    void EnableText(const GUIStr& text, bool enabled);
    void EnableData(int data, bool enabled);
    void SetDataEnum(int field) { mDataEnum = field; }
    int GetDataEnum() const { return mDataEnum; }

    int32_t mbPopulateFromList = 1;
    GUIStr mListName;
    int32_t mDefault = 0;
    int32_t mDataEnum = 0;

protected:
    int EventProc(int id, int p1, int p2) override;
    // The set-up field takes the value, with what follows from it.
    virtual void WriteField(int value);
    int ReadField() const;

private:
    void SelectPrevWrapped();
    void FillFromList();
    // The section's items, each added once, or once per equal value of the set.
    void AddListItems(const GameValueSet* set);
    void SyncWithRules();
    void WriteSelection();
    void RestrictList(const GameValueSet& set);
    void SwitchList(const char* name);
};

// Handlers layouts bind by name.
uint32_t ToggleButton_Tag(GUI* object, int id, int p1, int p2);
uint32_t ToggleButton_EnsureMultiPlayer(GUI* object, int id, int p1, int p2);
uint32_t ToggleButton_Laps(GUI* object, int id, int p1, int p2);
