// Ties a button that steps through a list to one field of the game set-up. The layout gives the
// list's name, a default and the field; OnBegin fills the rows and selects the one whose data
// equals the field's value. SetSelection announces a change by LEVENT_SELCHANGED, which EventProc
// answers by writing the field, while game events refill, reselect or enable the list. A field of
// kGameSetupNull means the button is unbound, and then the set-up is neither read nor written. The
// free functions at the end are handlers for objects' events.
#define GUI_SOURCE "source\\game_objects\\fe\\togglebutton"
#include "source/game_objects/fe/togglebutton.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "source/game_objects/fe/pc/picklist.h"
#include "source/game_objects/fe/setupfields.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {
enum { KEY_ESCAPE = 0x01, KEY_ENTER = 0x1C, KEY_LEFT = 0xCB, KEY_RIGHT = 0xCD };
enum { MOUSE_LEFT = 0, MOUSE_RIGHT = 1 };

bool FirstPress(uint32_t modifiers) { return (modifiers & GMOD_REPEAT) == 0; }

// Pairs a word that a list may use as a value with the number it stands for.
struct DataWordRow {
    const char* name;
    int32_t word;
};
// Words of different groups share numbers: kFerrariBarchetta and kNationalForest are both 1. The
// number has a meaning only together with the button's field, and the names must stay unique
// because the first match wins.
const DataWordRow kDataWords[] = {
    {"kClass1", kClass1}, {"kClass2", kClass2}, {"kClass3", kClass3}, {"kClass4", kClass4}, {"kClass5", kClass5},
    {"kRandomClass", kRandomClass}, {"kClassSame", kClassSame},
    {"kBeginner", kBeginner}, {"kIntermediate", kIntermediate}, {"kAdvanced", kAdvanced},
    {"kPorsche911Turbo", 0}, {"kFerrariBarchetta", 1}, {"kPorscheCarreraGT", 2}, {"kMercedesCL55AMG", 3},
    {"kMercedesCLKGTR", 4}, {"kFordMustangCobraR", 5}, {"kChevroletCorvetteZ06", 6}, {"kCrownVictoria", 7},
    {"kLamborghiniDiablo", 8}, {"kLotusElise", 9}, {"kMcLarenF1", 10}, {"kMcLarenF1LM", 11},
    {"kFerrariF50", 12}, {"kHoldenHSVCoupeGTS", 13}, {"kBMWM5", 14}, {"kFerrari360ModenaSpider", 15},
    {"kLamborghiniMurcielago", 16}, {"kOpelSpeedster", 17}, {"kFordFalconTS50", 18},
    {"kAstonMartinVanquish", 19}, {"kDodgeViperGTS", 20}, {"kVauxhallVX220", 21}, {"kJaguarXKR", 22},
    {"kBMWZ8", 23},
    {"kCoastalParklands", 0}, {"kNationalForest", 1}, {"kScenicDrive", 2}, {"kIslandOutskirts", 3},
    {"kPalmCityIsland", 4}, {"kTropicalSunset", 5}, {"kFallWinds", 6}, {"kAlpineTrail", 7},
    {"kAutumnCrossing", 8}, {"kWineCountry", 9}, {"kCalypsoCoast", 10}, {"kMediterraneanParadise", 11},
};
// 7 class rows, 3 skill rows, 24 cars and 12 tracks make 46; a row added or lost stops the build
// until the count is changed too.
static_assert(sizeof(kDataWords) / sizeof(kDataWords[0]) == 46, "the data-word table");

// The previous selectable row before `row`, wrapping to the last; -1 without one.
int PrevWrapped(const GList& list, int row) {
    // With three selectable rows and row 0 current, nothing lies before it, so the second search
    // starts from the count, 3, and finds row 2. Without a current row the first search already
    // starts from the end.
    int prev = list.GetPrevSelectable(row < 0 ? list.GetCount() : row);
    if (prev < 0) prev = list.GetPrevSelectable(list.GetCount());
    return prev;
}
}  // namespace

// The row with the null name ends the table and must stay last; it is the 50th beside the 49
// fields.
const GIONameRow ToggleButton_DataEnumTable[] = {
    SETUP_FIELD_ROW(kGameSetupNull), SETUP_FIELD_ROW(kGameMode), SETUP_FIELD_ROW(kRaceType), SETUP_FIELD_ROW(kTrack),
    SETUP_FIELD_ROW(kDirection), SETUP_FIELD_ROW(kNumLaps), SETUP_FIELD_ROW(kNumRaces), SETUP_FIELD_ROW(kNight), SETUP_FIELD_ROW(kWeather),
    SETUP_FIELD_ROW(kCops), SETUP_FIELD_ROW(kTraffic), SETUP_FIELD_ROW(kNumPlayers), SETUP_FIELD_ROW(kNumOpps), SETUP_FIELD_ROW(kOppCarClass),
    SETUP_FIELD_ROW(kOppSkill), SETUP_FIELD_ROW(kLanguage), SETUP_FIELD_ROW(kAudioMode), SETUP_FIELD_ROW(kCamera1), SETUP_FIELD_ROW(kCamera2),
    SETUP_FIELD_ROW(kCamera3), SETUP_FIELD_ROW(kCar), SETUP_FIELD_ROW(kTransmission), SETUP_FIELD_ROW(kOptionsGraphicsScreenRes),
    SETUP_FIELD_ROW(kOptionsGraphicsColorDepth), SETUP_FIELD_ROW(kOptionsGraphicsReflection),
    SETUP_FIELD_ROW(kOptionsGraphicsTrackDetail), SETUP_FIELD_ROW(kOptionsGraphicsCarDetail),
    SETUP_FIELD_ROW(kOptionsGraphicsSpecialEffects), SETUP_FIELD_ROW(kOptionsGraphicsViewAngle),
    SETUP_FIELD_ROW(kOptionsGraphicsHorizon), SETUP_FIELD_ROW(kOptionsGraphicsGamma), SETUP_FIELD_ROW(kOptionsSplitScreenType),
    SETUP_FIELD_ROW(kOptionsP2Vib), SETUP_FIELD_ROW(kOptionsP1Vib), SETUP_FIELD_ROW(kOptionsJumpCam), SETUP_FIELD_ROW(kOptions360Cam),
    SETUP_FIELD_ROW(kOptionsAutoSave), SETUP_FIELD_ROW(kOptionsHUDSpeedometer), SETUP_FIELD_ROW(kOptionsHUDMap),
    SETUP_FIELD_ROW(kOptionsHUDRearViewMirror), SETUP_FIELD_ROW(kOptionsHUDVisible), SETUP_FIELD_ROW(kOptionsAudioMenuMusicVolume),
    SETUP_FIELD_ROW(kOptionsAudioRaceMusicVolume), SETUP_FIELD_ROW(kOptionsAudioEngineVolume),
    SETUP_FIELD_ROW(kOptionsAudioVoiceVolume), SETUP_FIELD_ROW(kOptionsAudioSfxVolume), SETUP_FIELD_ROW(kReplay),
    SETUP_FIELD_ROW(kCopsChaseAI), SETUP_FIELD_ROW(kDriverStatsList), {nullptr, nullptr, 0},
};
static_assert(sizeof(ToggleButton_DataEnumTable) / sizeof(ToggleButton_DataEnumTable[0]) == 50, "49 fields");

// Turns a list value into its number: "kFerrariF50" gives 12 by the table, and a value that is no
// known word is read as an integer. An empty value gives false and leaves the word untouched.
// Names are compared with case.
bool ToggleButton_DataWord(const GUIStr& value, int32_t* word) {
    if (value.IsEmpty()) return false;
    if (const char* text = value.GetAnsi())
        for (const DataWordRow& row : kDataWords)
            if (std::strcmp(row.name, text) == 0) {
                *word = row.word;
                return true;
            }
    *word = value.GetInt();
    return true;
}

// ---- layout --------------------------------------------------------------------------------

int ToggleButton::LoadMembers(GResourceFile* file) {
    GUI_ReadString(file, "ToggleButton.mListName", mListName, GUIStr());
    GUI_ReadInt(file, "ToggleButton.mbPopulateFromList", mbPopulateFromList, 1);
    GUI_ReadInt(file, "ToggleButton.mDefault", mDefault, 0);
    uint32_t field = 0;
    // Layouts may carry the field under the pick list's key instead, which is tried only when the
    // button's own key gives nothing. SaveMembers writes the button's key alone.
    if (!GUI_ReadEnum(file, "ToggleButton.mDataEnum", field, ToggleButton_DataEnumTable, kGameSetupNull))
        GUI_ReadEnum(file, "PC_PickList.mDataEnum", field, PC_PickList_DataEnumTable, kGameSetupNull);
    mDataEnum = int32_t(field);
    return GToggleButton::LoadMembers(file);
}

int ToggleButton::SaveMembers(GResourceFile* file) {
    // GetAnsi can give null, which is written as the empty name, the default.
    GUI_WriteString(file, "ToggleButton.mListName", mListName.GetAnsi() ? mListName.GetAnsi() : "", "");
    GUI_WriteInt(file, "ToggleButton.mbPopulateFromList", mbPopulateFromList, 1);
    GUI_WriteInt(file, "ToggleButton.mDefault", mDefault, 0);
    GUI_WriteEnum(file, "ToggleButton.mDataEnum", uint32_t(mDataEnum), ToggleButton_DataEnumTable, kGameSetupNull);
    return GToggleButton::SaveMembers(file);
}

// ---- items ---------------------------------------------------------------------------------

int ToggleButton::FindText(const GUIStr& text) const {
    for (int row = 0; row < GetCount(); ++row)
        if (GListItem* item = GetItem(row, 0))
            if (item->mText == text) return row;
    return -1;
}

// Looks only at column 0 and returns the first row with this data, or -1; rows without an item are
// passed over.
int ToggleButton::FindData(int data) const {
    for (int row = 0; row < GetCount(); ++row)
        if (GListItem* item = GetItem(row, 0))
            if (int(item->mData) == data) return row;
    return -1;
}

// The event goes out only when SetSel returns true, and it is what leads to the field being
// written. Code that must not write the field calls SetSel directly.
void ToggleButton::SetSelection(int index) {
    if (SetSel(index, true)) SendEvent(LEVENT_SELCHANGED, 0, 0);
}

bool ToggleButton::SelectText(const GUIStr& text) {
    const int row = FindText(text);
    if (row < 0) return false;
    SetSelection(row);
    return true;
}

// The result says whether the value is in the list, not whether the selection changed.
bool ToggleButton::SelectData(int data) {
    const int row = FindData(data);
    if (row < 0) return false;
    SetSelection(row);
    return true;
}

// -1 stands for no selected item, so an item whose data is -1 cannot be told apart from none.
int ToggleButton::GetSelectedData() const {
    GListItem* item = GetItem(GetCurSel(), 0);
    return item ? int(item->mData) : -1;
}

GUIStr ToggleButton::GetSelectedText() const { return GetItemText(GetCurSel(), 0); }

void ToggleButton::RemoveData(int data) {
    const int row = FindData(data);
    if (row >= 0) DeleteRow(row);
}

// Changes only whether the row can be selected; a row that is selected now stays so. Text that is
// not found leads to GetItem with row -1, which must give null.
void ToggleButton::EnableText(const GUIStr& text, bool enabled) {
    if (GListItem* item = GetItem(FindText(text), 0))
        item->mFlags = enabled ? item->mFlags & ~uint32_t(GLI_NOSELECT) : item->mFlags | GLI_NOSELECT;
}

void ToggleButton::EnableData(int data, bool enabled) {
    if (GListItem* item = GetItem(FindData(data), 0))
        item->mFlags = enabled ? item->mFlags & ~uint32_t(GLI_NOSELECT) : item->mFlags | GLI_NOSELECT;
}

// ---- the game set-up -----------------------------------------------------------------------

void ToggleButton::WriteField(int value) {
    // Without game rules a write is dropped, and ReadField gives 0.
    if (GameRules* rules = gameRules()) rules->SetDataNotify(mDataEnum, value);
}

int ToggleButton::ReadField() const {
    GameRules* rules = gameRules();
    return rules ? rules->GetData(mDataEnum) : 0;
}

void ToggleButton::AddListItems(const GameValueSet* set) {
    // A button without a list name of its own reads the section named after the widget.
    std::vector<ListsIniKey> keys = ListsIni_ReadSection(mListName.IsEmpty() ? GetName() : mListName);
    // Without a surround output the audio list's last choice (surround) cannot be offered.
    if (mDataEnum == kAudioMode && !keys.empty() && !Audio_HasSurround()) keys.pop_back();
    for (const ListsIniEntry& entry : ListsIni_Entries(keys, set, ToggleButton_DataWord)) {
        AddItem(GListItem(entry.label, uint32_t(entry.value)));
        // Selects without an event, so filling the list leaves the field as it is. A restricted
        // list skips this because RestrictList picks the row itself.
        if (!set && entry.value == mDefault) SetSel(GetCount() - 1, true);
    }
}

void ToggleButton::FillFromList() {
    ResetContent();
    AddListItems(nullptr);
}

void ToggleButton::SyncWithRules() {
    // A list still waiting for its items (the screen or a game event fills it) has no value to
    // find or to reset to.
    if (GetCount() == 0) return;
    // The field's value comes first, then the layout's default, then row 0. SelectData sends the
    // change event when the selection moves, so falling back to the default can write the field
    // too.
    if (mDataEnum != kGameSetupNull && SelectData(ReadField())) return;
    if (SelectData(mDefault)) return;
    DEBUGPRINTF("value was not found in list; resetting to 1st value\n");
    SetSelection(0);
    // Written here directly, since SetSelection sends no event if SetSel reports no change. The
    // value -1 means there is no item, and it must not reach the field.
    if (mDataEnum != kGameSetupNull && GetSelectedData() != -1) WriteField(GetSelectedData());
}

void ToggleButton::WriteSelection() {
    if (IsDesignMode() || mDataEnum == kGameSetupNull) return;
    // With nothing selected there is no value to write.
    if (GetCurSel() >= 0) WriteField(GetSelectedData());
}

void ToggleButton::RestrictList(const GameValueSet& set) {
    // Must be read before ResetContent, which removes the item that holds it.
    const int remembered = GetSelectedData();
    ResetContent();
    if (set.count > 0 && set.values) AddListItems(&set);
    if (set.count == 0) {
        // With no value allowed there is nothing to choose, and with one the choice is already
        // made, so the button is disabled in both cases. That single value is selected through
        // SetSelection, so a change of selection sends the event that writes it.
        Enable(false);
    } else if (set.count == 1) {
        SetSelection(0);
        Enable(false);
    } else {
        Enable(true);
        // Keeps the earlier value if it is still allowed: with 3 remembered and 1, 3 and 5
        // offered, row 1 is selected. Otherwise row 0 is taken. SetSelection is not used here, so
        // this step sends no event of its own.
        const int row = FindData(remembered);
        SetSel(row >= 0 ? row : 0, true);
    }
}

void ToggleButton::SwitchList(const char* name) {
    if (!name || !*name) return;
    // Compared before the name is overwritten. The rows are refilled even for the same name, but
    // only a new list takes its selection from the field, or row 0 if the field's value is missing
    // from it.
    const bool changed = !mListName.Equals(name);
    mListName = name;
    FillFromList();
    Enable(true);
    if (!changed) return;
    if (mDataEnum == kGameSetupNull || !SelectData(ReadField())) SetSelection(0);
}

void ToggleButton::SelectPrevWrapped() {
    const int prev = PrevWrapped(*this, GetCurSel());
    if (prev >= 0) SetSelection(prev);
}

// ---- start, events and keys ----------------------------------------------------------------

void ToggleButton::OnBegin() {
    GToggleButton::OnBegin();
    if (IsDesignMode()) {
        ResetContent();
        // Design mode shows seven sample rows in place of the real list, and the field is not
        // consulted.
        for (int i = 1; i <= 7; ++i) {
            char text[24];
            std::snprintf(text, sizeof(text), "Test %d", i);
            AddItem(GListItem(text));
        }
        return;
    }
    // An unbound button is not filled here at all, even with mbPopulateFromList set.
    if (mDataEnum == kGameSetupNull) return;
    if (mbPopulateFromList) FillFromList();
    SyncWithRules();
}

// In design mode the events go straight to the base class, so editing a layout cannot change the
// game set-up. Otherwise the base class also gets each event, after the handling here.
int ToggleButton::EventProc(int id, int p1, int p2) {
    if (IsDesignMode()) return GToggleButton::EventProc(id, p1, p2);
    switch (id) {
        case GEVENT_MOUSEDOWN:
            // A right click steps backwards. Repeats are ignored, so a held button moves one row
            // only.
            if (p1 == MOUSE_RIGHT && FirstPress(uint32_t(p2))) {
                SelectPrevWrapped();
                SendEvent(CEVENT_ITEMSELECTED, 0, 0);
            }
            break;
        case LEVENT_SELCHANGED:
        case CEVENT_ITEMSELECTED:
            WriteSelection();
            break;
        case GAMEEVENT_VALUES:
            // Game events carry the field in p1, and a button bound to another field ignores them.
            // Here p2 is the address of the value set, and 0 means there is none.
            if (p1 == mDataEnum && p2) RestrictList(*reinterpret_cast<const GameValueSet*>(intptr_t(p2)));
            break;
        case GAMEEVENT_VALUE:
            if (p1 == mDataEnum) SelectData(p2);
            break;
        case GAMEEVENT_LIST:
            if (p1 == mDataEnum && p2) SwitchList(reinterpret_cast<const char*>(intptr_t(p2)));
            break;
        case GAMEEVENT_ENABLE:
            if (p1 == mDataEnum) {
                Enable(p2 != 0);
                // The field may hold another value by now, so the selection is matched to it
                // again, when disabling as well as when enabling.
                SyncWithRules();
            }
            break;
        default:
            break;
    }
    return GToggleButton::EventProc(id, p1, p2);
}

bool ToggleButton::OnKeyDown(int key, uint32_t modifiers) {
    // Enter and Escape belong to the screen, not to the button.
    if (key == KEY_ESCAPE || key == KEY_ENTER) return false;
    return GToggleButton::OnKeyDown(key, modifiers);
}

// ---- handlers ------------------------------------------------------------------------------

namespace {
// A null object counts as no button, so a tag without a parent needs no check of its own.
bool IsButton(const GUI* object) { return object && object->IsKindOfClass(&GButton::ClassName); }

void TagMouseUp(GUI* tag, GUI* parent, int button, int modifiers) {
    if (!IsButton(parent)) return;
    // The capture is released before the tests below, so a release outside the button frees the
    // mouse too, without acting as a press.
    if (parent->HasCapture()) parent->ReleaseCapture();
    // The pointer may be on the tag or on the button itself; both count as a hit.
    if (!parent->HasFocus() || !(tag->HitTest() || parent->HitTest())) return;
    if (button == MOUSE_LEFT) {
        parent->SendEvent(BEVENT_PRESSED, 0, modifiers);
    } else if (parent->IsKindOfClass(&ToggleButton::ClassName)) {
        ToggleButton* toggle = static_cast<ToggleButton*>(parent);
        // Any button other than the left steps back here, and only on a ToggleButton; a plain
        // GButton ignores it.
        const int prev = PrevWrapped(*toggle, toggle->GetCurSel());
        if (prev >= 0) toggle->SetSelection(prev);
    }
}
}  // namespace

// Makes an object placed on a button act as part of it. Hooked to the object's begin event, it
// adds itself for the mouse events it needs, and later calls act on the parent. The HasHook tests
// keep a second begin from adding the same hook twice, which would handle each event twice.
uint32_t ToggleButton_Tag(GUI* object, int id, int p1, int p2) {
    if (!object) return 0;
    GUI* parent = object->GetParent();
    switch (id) {
        case GEVENT_BEGIN:
            if (!object->HasHook(GEVENT_MOUSEMOVE, ToggleButton_Tag)) object->AddHook(GEVENT_MOUSEMOVE, ToggleButton_Tag);
            if (IsButton(parent)) {
                if (!object->HasHook(GEVENT_MOUSEDOWN, ToggleButton_Tag))
                    object->AddHook(GEVENT_MOUSEDOWN, ToggleButton_Tag);
                if (!object->HasHook(GEVENT_MOUSEUP, ToggleButton_Tag)) object->AddHook(GEVENT_MOUSEUP, ToggleButton_Tag);
            }
            break;
        case GEVENT_MOUSEMOVE:
            // The parent need not be a button for this, only have GS_MOUSEFOCUS, so the move hook
            // is added for any parent.
            if (parent && parent->HasStyle(GS_MOUSEFOCUS, true)) parent->SetFocus();
            break;
        case GEVENT_MOUSEDOWN:
            // Only a focused button takes the capture, and one that already holds it is left
            // alone.
            if (IsButton(parent) && parent->HasFocus() && !parent->HasCapture()) parent->SetCapture();
            break;
        case GEVENT_MOUSEUP:
            TagMouseUp(object, parent, p1, p2);
            break;
        default:
            break;
    }
    return 0;
}

uint32_t ToggleButton_EnsureMultiPlayer(GUI* object, int, int, int) {
    if (!object || !object->IsKindOfClass(&ToggleButton::ClassName)) return 0;
    return 0;
}

// Unbinds the button in race type 1, after which WriteSelection writes nothing and OnBegin neither
// fills nor synchronises the list. Other objects, and a call without game rules, are left
// unchanged.
uint32_t ToggleButton_Laps(GUI* object, int, int, int) {
    if (!object || !object->IsKindOfClass(&ToggleButton::ClassName)) return 0;
    GameRules* rules = gameRules();
    // In a lap knockout the laps are not the player's to choose.
    if (rules && rules->GetRaceType() == 1) static_cast<ToggleButton*>(object)->SetDataEnum(kGameSetupNull);
    return 0;
}
