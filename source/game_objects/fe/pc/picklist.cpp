// Reads list entries from lists.ini and runs the drop-down lists that show and change a game
// set-up field. A widget's name picks its ini section: ListsIni_ReadSection gathers the keys,
// ListsIni_Entries turns them into labelled numbers, and FillFromSection adds those as rows.
// GameRules holds the value itself; a list reads it through ReadField, changes it through
// WriteField and follows the game's events in EventProc. The lap list adds a custom row, which is
// taken out and rebuilt from the rules when the count changes.
#define GUI_SOURCE "source\\game_objects\\fe\\pc\\picklist"
#include "source/game_objects/fe/pc/picklist.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gresfile.h"
#include "libs/plexa/include/gui/gtext.h"
#include "source/game_objects/fe/msgbox.h"
#include "source/game_objects/fe/setupfields.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/system_init/systemmanager.h"

// ---- lists.ini -----------------------------------------------------------------------------

// The GUI's file cache keeps repeated headers apart (palette files rely on it); lists.ini
// reads them as one section, each key in its first place with its last value.
std::vector<ListsIniKey> ListsIni_ReadSection(const GUIStr& section) {
    std::vector<ListsIniKey> keys;
    if (section.IsEmpty() || !section.GetAnsi()) return keys;
    const GUIStr fileName("lists.ini");
    GINIDataCache* file = GIO_OpenINI(fileName);
    if (!file) return keys;
    // The scan does not stop at the first match, because a later section of the same name adds to
    // it. With dup=1 in the first part and later=7, dup=2 in the second, the result is dup=2
    // followed by later=7.
    for (int s = 0; s < file->GetSectionCount(); ++s) {
        INISection* part = file->GetSection(s);
        if (!part || std::strcmp(part->GetName(), section.GetAnsi()) != 0) continue;
        for (int k = 0; k < part->GetKeyCount(); ++k) {
            INIKey* key = part->GetKey(k);
            if (!key) continue;
            auto same = std::find_if(keys.begin(), keys.end(),
                                     [key](const ListsIniKey& seen) { return seen.name.Equals(key->GetName()); });
            if (same != keys.end())
                same->value = key->GetValue();
            else
                keys.push_back({GUIStr(key->GetName()), GUIStr(key->GetValue())});
        }
    }
    // Pairs with the GIO_OpenINI above. The loop has no early return, so an opened file reaches
    // this line.
    GIO_CloseINI(fileName);
    return keys;
}

GUIStr ListsIni_Label(const GUIStr& keyName) {
    GUIStr label;
    if (keyName.GetAnsi()) label.LoadText(keyName.GetAnsi());
    return label;
}

// GetInt takes the leading number, so "12abc" gives 12 and "abc" gives 0. Only an empty value is
// refused, and then the caller's word stays untouched.
bool ListsIni_Number(const GUIStr& value, int32_t* word) {
    if (value.IsEmpty()) return false;
    *word = value.GetInt();
    return true;
}

// Row order follows the keys, not the set: keys a=1, b=0 with the set {0, 1} still give a, then b.
// A value that stands twice in the set gives its key two entries.
std::vector<ListsIniEntry> ListsIni_Entries(const std::vector<ListsIniKey>& keys, const GameValueSet* set,
                                            ListsIniDataWord dataWord) {
    std::vector<ListsIniEntry> entries;
    for (const ListsIniKey& key : keys) {
        int32_t word = 0;
        if (key.name.IsEmpty() || !dataWord(key.value, &word)) continue;
        const GUIStr label = ListsIni_Label(key.name);
        if (label.IsEmpty()) continue;
        if (!set) {
            entries.push_back({label, word});
            continue;
        }
        for (int32_t i = 0; i < set->count; ++i)
            if (set->values[i] == word) entries.push_back({label, word});
    }
    return entries;
}

// ---- the pick list -------------------------------------------------------------------------

const GIONameRow PC_PickList_DataEnumTable[] = {
    SETUP_FIELD_ROW(kGameMode),
    SETUP_FIELD_ROW(kRaceType),
    SETUP_FIELD_ROW(kTrack),
    SETUP_FIELD_ROW(kDirection),
    SETUP_FIELD_ROW(kNumLaps),
    SETUP_FIELD_ROW(kNumRaces),
    SETUP_FIELD_ROW(kNight),
    SETUP_FIELD_ROW(kWeather),
    SETUP_FIELD_ROW(kCops),
    SETUP_FIELD_ROW(kTraffic),
    SETUP_FIELD_ROW(kCar),
    SETUP_FIELD_ROW(kNumPlayers),
    SETUP_FIELD_ROW(kNumOpps),
    SETUP_FIELD_ROW(kOppCarClass),
    SETUP_FIELD_ROW(kOppSkill),
    SETUP_FIELD_ROW(kLanguage),
    SETUP_FIELD_ROW(kAudioMode),
    SETUP_FIELD_ROW(kCamera1),
    SETUP_FIELD_ROW(kCamera2),
    SETUP_FIELD_ROW(kCamera3),
    SETUP_FIELD_ROW(kTransmission),
    SETUP_FIELD_ROW(kOptionsGraphicsReflection),
    SETUP_FIELD_ROW(kOptionsGraphicsScreenRes),
    SETUP_FIELD_ROW(kOptionsGraphicsTrackDetail),
    SETUP_FIELD_ROW(kOptionsGraphicsCarDetail),
    SETUP_FIELD_ROW(kOptionsGraphicsSpecialEffects),
    SETUP_FIELD_ROW(kOptionsGraphicsViewAngle),
    SETUP_FIELD_ROW(kOptionsGraphicsHorizon),
    SETUP_FIELD_ROW(kOptionsGraphicsGamma),
    SETUP_FIELD_ROW(kOptionsHUDSpeedometer),
    SETUP_FIELD_ROW(kOptionsHUDVisible),
    SETUP_FIELD_ROW(kOptionsHUDMap),
    SETUP_FIELD_ROW(kOptionsHUDRearViewMirror),
    {nullptr, nullptr, 0},
};

// The field is stored by its name from PC_PickList_DataEnumTable, so a field that layouts are to
// bind needs a row there.
int PC_PickList::LoadMembers(GResourceFile* file) {
    GUI_ReadText(file, "PC_PickList.mLabel", mLabel, GUIStr());
    GUI_ReadInt(file, "PC_PickList.mDefault", mDefault, 0);
    uint32_t field = 0;
    GUI_ReadEnum(file, "PC_PickList.mDataEnum", field, PC_PickList_DataEnumTable, 0);
    mDataEnum = int32_t(field);
    return GComboBox::LoadMembers(file);
}

int PC_PickList::SaveMembers(GResourceFile* file) {
    GUI_WriteText(file, "PC_PickList.mLabel", mLabel, GUIStr());
    GUI_WriteInt(file, "PC_PickList.mDefault", mDefault, 0);
    GUI_WriteEnum(file, "PC_PickList.mDataEnum", uint32_t(mDataEnum), PC_PickList_DataEnumTable, 0);
    return GComboBox::SaveMembers(file);
}

// A list bound to no field is filled by its screen and keeps its choice to itself.
void PC_PickList::WriteField(int value) {
    if (mDataEnum == kGameSetupNull) return;
    if (GameRules* rules = gameRules()) rules->SetDataNotify(mDataEnum, value);
}

// Gives 0 for an unbound list or without rules, which a caller can't tell from a field that holds
// 0.
int PC_PickList::ReadField() const {
    GameRules* rules = gameRules();
    return rules && mDataEnum != kGameSetupNull ? rules->GetData(mDataEnum) : 0;
}

int PC_PickList::CurrentData() const {
    GListItem* item = GetItem(GetCurSel());
    return item ? int(item->mData) : -1;
}

void PC_PickList::FillFromSection(const GameValueSet* set) {
    for (const ListsIniEntry& entry : ListsIni_Entries(ListsIni_ReadSection(GetName()), set, ListsIni_Number))
        AddItem(entry.label, uint32_t(entry.value), false);
}

// The base class begins first, then the rows are rebuilt from nothing, so a second begin does not
// double them. In design mode the list gets seven sample rows and neither lists.ini nor the rules
// are read.
void PC_PickList::OnBegin() {
    GComboBox::OnBegin();
    GUI* button = FindChild("<BUTTON>");
    if (button && button->IsKindOfClass(&GButton::ClassName)) button->SetText(mLabel);
    ResetContent();
    if (IsDesignMode()) {
        for (int i = 1; i <= 7; ++i) {
            char text[24];
            std::snprintf(text, sizeof(text), "Test %d", i);
            AddItem(GUIStr(text), 0, false);
        }
        return;
    }
    FillFromSection(nullptr);
    // Goes through SetCurSel, so if no row was current before, showing the field's value also
    // writes that same value back once. A value without a row leaves the selection as it is.
    SelectData(ReadField());
}

// Compares data words rather than row numbers: moving between two rows with the same word writes
// nothing. The word before has to be read ahead of the base call, which changes the row.
int PC_PickList::SetCurSel(int row) {
    const int before = CurrentData();
    const int result = GComboBox::SetCurSel(row);
    if (result && CurrentData() != before) WriteField(CurrentData());
    return result;
}

int PC_PickList::SelectString(const GUIStr& text) { return SetCurSel(FindString(text)); }

int PC_PickList::SelectData(int value) {
    const int row = FindData(uint32_t(value));
    // The 0 for a missing value is what lets SetAllowedValues notice it and fall back to the first
    // row.
    return row < 0 ? 0 : SetCurSel(row);
}

// A value already listed counts as success and adds no second row. Otherwise the section is read
// again, so an entry taken out by RemoveData can come back; keys without a label are passed over
// and the search goes on.
int PC_PickList::AddData(int value) {
    if (FindData(uint32_t(value)) >= 0) return GUI_OK;
    for (const ListsIniKey& key : ListsIni_ReadSection(GetName())) {
        if (key.name.IsEmpty() || key.value.IsEmpty() || key.value.GetInt() != value) continue;
        const GUIStr label = ListsIni_Label(key.name);
        if (label.IsEmpty()) continue;
        AddItem(label, uint32_t(value), false);
        return GUI_OK;
    }
    return GUI_ERROR(GUI_NOT_FOUND);
}

int PC_PickList::RemoveData(int value) {
    const int row = FindData(uint32_t(value));
    return row < 0 ? -1 : RemoveItem(row);
}

int PC_PickList::EnableData(int value, bool enabled) {
    const int row = FindData(uint32_t(value));
    return row < 0 ? 0 : EnableItem(row, enabled);
}

void PC_PickList::SetAllowedValues(const GameValueSet& set) {
    // Must be read before ResetContent, which drops the row it comes from.
    const int remembered = CurrentData();
    ResetContent();
    if (set.count > 0 && set.values) FillFromSection(&set);
    if (set.count == 0) {
        Enable(false);
    } else if (set.count == 1) {
        // With a single allowed value there is nothing to choose: its row is shown, the field
        // takes it, and the widget is disabled.
        SetCurSel(0);
        Enable(false);
    } else {
        Enable(true);
        // Keeps the earlier choice when the new set still has it. If 0 was shown and the set is
        // {1, 1}, no row matches, so row 0 is taken and the field becomes 1.
        if (!SelectData(remembered)) SetCurSel(0);
    }
}

int PC_PickList::EventProc(int id, int p1, int p2) {
    // p1 names the field, so events about other fields pass by. For GAMEEVENT_VALUES p2 is a
    // pointer carried in an int; the set is read during this call and not kept.
    if (!IsDesignMode() && p1 == mDataEnum) {
        if (id == GAMEEVENT_VALUES && p2)
            SetAllowedValues(*reinterpret_cast<const GameValueSet*>(intptr_t(p2)));
        else if (id == GAMEEVENT_VALUE)
            SelectData(p2);
    }
    return GComboBox::EventProc(id, p1, p2);
}

void PC_PickList::OnItemSelected() {
    if (IsDesignMode()) return;
    // Without this check an empty selection would write CurrentData's -1 into the field.
    if (GetItem(GetCurSel())) WriteField(CurrentData());
}

// Uses the list's own first column as a measuring cell: each entry's text is put into it, shrunk
// to fit, and its right edge taken. The combo box's own width is the lower limit.
void PC_PickList::OnListActivate(int open) {
    GDC* dc = GetDC();
    if (!open || !dc) return;
    GListBox* list = GetList();
    if (!list) return;
    // The first argument is the flag to take away. It goes first so that the width set at the end
    // is not tied to that layout rule.
    list->ModifyLayout(LAYOUT_SIZETOW, 0);
    GUI* cell = list->GetColumn(0);
    if (!cell || !cell->IsKindOfClass(&GText::ClassName)) return;
    const uint32_t oldFont = dc->SelectFont(cell->GetFont());
    int32_t width = GetBounds().width;
    for (int row = 0; row < GetCount(); ++row) {
        GListItem* item = GetItem(row);
        if (!item) continue;
        cell->SetText(item->mText);
        cell->OnLayout(LAYOUT_SHRINKTOFIT);
        width = std::max(width, cell->GetBounds().Right());
    }
    // The drawing context is used by others too, so the font it had goes back once the measuring
    // is done.
    dc->SelectFont(oldFont);
    if (width) {
        GRect bounds = list->GetBounds();
        bounds.width = width;
        list->SetBounds(bounds);
    }
}

// ---- the lap list --------------------------------------------------------------------------

void PC_LapList::OnBegin() {
    PC_PickList::OnBegin();
    // Runs after the base has filled the standard rows. A field of 5 matched none of them, and
    // this adds and selects "Custom: 5"; a field of 4 only gains the plain "Custom" row.
    if (!IsDesignMode()) SyncFromRules();
}

int PC_LapList::SelectLaps(int laps) {
    // -1 is CurrentData's answer for no row, not a lap count, so no custom row is made for it.
    if (laps == -1) return 0;
    int row = FindData(uint32_t(laps));
    if (row >= 0) return SetCurSel(row);
    // Clears the old custom row so that one count replaces another. For a standard count with no
    // row, AddLapsRow adds only the plain "Custom" row, the second search fails and the caller
    // gets 0.
    RemoveCustomRows();
    AddLapsRow(laps);
    row = FindData(uint32_t(laps));
    return row < 0 ? 0 : SetCurSel(row);
}

int PC_LapList::AddLapsRow(int laps) {
    // This row is added without looking for an existing one, so custom rows have to be removed
    // before a repeated call, as OnItemSelected and EventProc do.
    if (IsStandardCount(laps) || laps == kCustomEntry) return AddItem(GUIStr("Custom"), kCustomEntry, false);
    const int row = FindData(uint32_t(laps));
    if (row >= 0) return row;
    mCustomLabel.Format("%s%d", "Custom: ", laps);
    AddItem(mCustomLabel, uint32_t(laps), false);
    // SelectLaps and AddLapsRow call each other. The recursion ends here because the row now
    // exists, so SelectLaps finds it at once and selects it.
    return SelectLaps(laps);
}

void PC_LapList::SyncFromRules() { AddLapsRow(ReadField()); }

void PC_LapList::RemoveCustomRows() {
    // Goes from the last row to the first, so a removal does not shift the rows still to be
    // visited.
    for (int row = GetCount() - 1; row >= 0; --row)
        if (GListItem* item = GetItem(row))
            if (!IsStandardCount(int(item->mData))) RemoveItem(row);
}

int PC_LapList::AskForLaps(GUIStr& answer) {
    GUIStr initial;
    initial.Format("%d", ReadField());
    return MsgBox_InputText(GetRoot(), GUIStr("Please enter the number of laps"), GUIStr("laps"), &answer, initial, 3,
                            "", 0, nullptr, 0.0f, 0);
}

// Picking a row that is not 2, 4 or 8 opens the lap box. Typing 250 gives 100, which is written to
// the rules, and SyncFromRules then builds and selects "Custom: 100". Typing 8 selects the
// standard row instead and leaves a plain "Custom" row.
void PC_LapList::OnItemSelected() {
    GListItem* item = GetItem(GetCurSel());
    if (item && !IsStandardCount(int(item->mData))) {
        // A cancelled box keeps the count the game already has; a typed one is held to 1..100.
        GUIStr answer;
        int laps = ReadField();
        if (AskForLaps(answer) == 2) laps = std::clamp(answer.GetInt(), 1, int(kMaxLaps));
        if (IsStandardCount(laps)) SelectLaps(laps);
        // Typed counts are already clamped; this also limits a count that came from the rules
        // after a cancelled box.
        laps = std::min(laps, int(kMaxLaps));
        // Has to come before SyncFromRules, which reads the count back from the rules to label the
        // new row.
        WriteField(laps);
        RemoveCustomRows();
        SyncFromRules();
    }
    PC_PickList::OnItemSelected();
}

void PC_LapList::SetAllowedLaps(const GameValueSet& set) {
    const int remembered = CurrentData();
    ResetContent();
    if (set.count > 0 && set.values) FillFromSection(&set);
    bool madeCustom = false;
    for (int32_t i = 0; i < set.count && set.values; ++i) {
        if (IsStandardCount(set.values[i])) continue;
        // lists.ini has no row for such a count, so it is made here. AddLapsRow also selects it
        // and so writes the field for a moment, until the choice below settles it.
        AddLapsRow(set.values[i]);
        madeCustom = true;
    }
    if (set.count == 0) {
        Enable(false);
    } else if (set.count == 1) {
        SetCurSel(0);
        Enable(false);
    } else {
        Enable(true);
        if (!SelectLaps(remembered)) SetCurSel(0);
    }
    if (!madeCustom) SyncFromRules();
}

int PC_LapList::EventProc(int id, int p1, int p2) {
    if (!IsDesignMode() && p1 == mDataEnum) {
        if (id == GAMEEVENT_VALUES && p2) {
            SetAllowedLaps(*reinterpret_cast<const GameValueSet*>(intptr_t(p2)));
            // Skips PC_PickList::EventProc on purpose: it would handle the same event with
            // SetAllowedValues and drop the custom rows just made.
            return GComboBox::EventProc(id, p1, p2);
        }
        if (id == GAMEEVENT_VALUE) {
            const int result = PC_PickList::EventProc(id, p1, p2);
            // The base can only select a count that has a row. Rebuilding from the rules, not from
            // p2, brings in a row for any other count.
            RemoveCustomRows();
            SyncFromRules();
            return result;
        }
    }
    return PC_PickList::EventProc(id, p1, p2);
}
