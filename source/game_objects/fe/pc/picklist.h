// The front end's drop-down selectors bound to a field of the game set-up, and the lists.ini file
// their entries come from.
//
// lists.ini: one section per list, named after the widget that shows it; each key is an entry
// in file order. The key's name is its label (the string resource of that text-id name when the
// text system knows it), the value its data word. A repeated section header continues the
// section, and a repeated key keeps its first place with its last value.
#pragma once

#include <cstdint>
#include <vector>

#include "libs/plexa/include/gui/gcombobox.h"
#include "source/game_objects/fe/feclass.h"

// A set of allowed values, as game event 102 hands it over.
struct GameValueSet {
    int32_t count;
    const int32_t* values;
};
static_assert(sizeof(GameValueSet) == 8, "the event's set is two 32-bit words");

// Game events the front end broadcasts about a set-up field: (field, set), (field, value),
// (field, lists.ini section name), (field, enable flag).
enum { GAMEEVENT_VALUES = 102, GAMEEVENT_VALUE = 103, GAMEEVENT_LIST = 105, GAMEEVENT_ENABLE = 109 };
// What screens send the focused selector when the player steers: the next or previous value.
enum { GAMEEVENT_NEXT = 106, GAMEEVENT_PREV = 107 };

// One key of a lists.ini section.
struct ListsIniKey {
    GUIStr name;
    GUIStr value;
};
// The keys of the section in file order; none when the file or the section is missing.
std::vector<ListsIniKey> ListsIni_ReadSection(const GUIStr& section);
// The string resource of the text-id name, else the name as written.
GUIStr ListsIni_Label(const GUIStr& keyName);
// One entry a list offers: its label and its data word.
struct ListsIniEntry {
    GUIStr label;
    int32_t value;
};
// Reads a key's value as a data word; false when it holds none.
typedef bool (*ListsIniDataWord)(const GUIStr& value, int32_t* word);
// A plain number; an empty value holds none.
bool ListsIni_Number(const GUIStr& value, int32_t* word);
// The keys with a name, a data word and a label, in file order: every one, or (with a set)
// each once per equal value in the set.
std::vector<ListsIniEntry> ListsIni_Entries(const std::vector<ListsIniKey>& keys, const GameValueSet* set,
                                            ListsIniDataWord dataWord);

// The names layouts bind pick lists to set-up fields by.
extern const GIONameRow PC_PickList_DataEnumTable[];

class PC_PickList : public GComboBox {
public:
    FE_DECLARE_CLASS(PC_PickList, GComboBox)
    explicit PC_PickList(GUI* parent = nullptr) : GComboBox(parent) {}

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnBegin() override;
    void OnItemSelected() override;
    // An opening list is made as wide as its widest entry.
    void OnListActivate(int open) override;

    // As the combo box's, writing the field when the shown data word changes.
    int SetCurSel(int row);
    int SelectString(const GUIStr& text);
    int SelectData(int value);
    // The entry of lists.ini with that data word joins the list; GUI_NOT_FOUND without one.
    int AddData(int value);
    int RemoveData(int value);
    int EnableData(int value, bool enabled);
    // Only the section's entries whose data words are in the set stay.
    void SetAllowedValues(const GameValueSet& set);

    GUIStr mLabel;
    int32_t mDefault = 0;
    int32_t mDataEnum = 0;

protected:
    int EventProc(int id, int p1, int p2) override;
    // The set-up field takes the value, with what follows from it.
    virtual void WriteField(int value);
    int ReadField() const;
    // The data word of the current row, -1 when none.
    int CurrentData() const;
    // Refills the list from the section: every entry, or (with a set) each once per equal value.
    void FillFromSection(const GameValueSet* set);
};

class PC_LapList : public PC_PickList {
public:
    FE_DECLARE_CLASS(PC_LapList, PC_PickList)
    explicit PC_LapList(GUI* parent = nullptr) : PC_PickList(parent) {}

    enum { kCustomEntry = 666, kMaxLaps = 100 };

    void OnBegin() override;
    void OnItemSelected() override;

    int SelectLaps(int laps);
    int AddLapsRow(int laps);
    void SyncFromRules();
    void RemoveCustomRows();
    void SetAllowedLaps(const GameValueSet& set);
    static bool IsStandardCount(int laps) { return laps == 2 || laps == 4 || laps == 8; }

    GUIStr mCustomLabel;

protected:
    int EventProc(int id, int p1, int p2) override;
    // Asks the player for a lap count in the text-entry box; the box's exit code (2 accepted).
    virtual int AskForLaps(GUIStr& answer);
};
