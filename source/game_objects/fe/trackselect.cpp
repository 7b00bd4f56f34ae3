/*
 * Runs the screen where a track, its direction and its laps are picked, and where a tournament
 * gathers one race per row before play. OnBegin finds the widgets and restores the profile's last
 * choice. UpdateDisplay then reads the widgets, stores the choice in the game rules, profile and
 * track manager, and redraws from it. A non-null m_raceList is what marks tournament setup, and
 * the laps, the labels and both exit paths branch on it. OnExit decides whether Next adds a race,
 * buys a direction or moves on, and whether Back removes a race or leaves.
 */
#include "source/game_objects/fe/trackselect.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gimage.h"
#include "libs/plexa/include/gui/gimagelist.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtext.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/imgwheel.h"
#include "source/game_objects/fe/msgbox.h"
#include "source/game_objects/fe/mticker.h"
#include "source/game_objects/fe/pc/profileautosave.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/game_objects/fe/typespinctl.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

using namespace TextIds;

namespace {

enum { kKeyUp = 0xC8, kKeyDown = 0xD0, kKeyLeft = 0xCB, kKeyRight = 0xCD, kKeyDelete = 0xD3 };
// Sent to the direction wheel and the track spin control by OnKeyDown to step them.
enum { kEventPrev = 107, kEventNext = 106 };
// The button handlers pass these to Exit, and OnExit tests for them.
enum { kExitNext = 4, kExitBack = 5 };
// Laps must stay last: InitRaceList makes kColLaps + 1 columns, and rows are blanked from
// kColTrack through kColLaps.
enum { kColNumber, kColTrack, kColDirection, kColLaps };
// Together these bound the packed choice, track × 4 + direction, to 0 through 47.
enum { kTournamentRace = 2, kMaxTracks = 12, kDirections = 4 };

// Indexed by direction, so the order must match the direction wheel's positions and the low part
// of the packed choice.
const int kDirectionNames[kDirections] = {kTxtForward, kTxtBackward, kTxtForwardMir, kTxtBackwardMir};

// Shared by every instance of the screen, so opening the screen again does not rearm
// UnlockAllTracks.
bool gTracksUnlocked = false;

// A filled row holds its laps (at least 1) as the laps column's data; a track without a name
// text still fills its row.
bool RowFilled(const GListBox* list, int row) { return list->GetItemData(row, kColLaps) != 0; }

// Null until the system manager exists, so callers test the result before using it.
GameRules* Rules() { return systemManager() ? gameRules() : nullptr; }
TrackManager* Tracks() { return systemManager() ? trackManager() : nullptr; }

// Selects by the value an item carries, not by its position; a value that is not in the control
// leaves the selection as it was.
void SelectValue(TypeSpinCtl* spin, int value) {
    for (int i = 0; i < spin->GetCount(); ++i)
        if (spin->GetValue(i) == value) return spin->Select(i);
}

// The kind must name the same class the caller casts to, since the static_cast on the result does
// no check of its own.
GUI* Find(GUI* screen, const char* tag, GUIClassId kind) { return GUI_DynamicCast(kind, screen->FindChild(tag)); }

void AppendSpaces(GUIStr* text, int count) {
    for (int i = 0; i < count; ++i) text->Append(int(kTxtSpace));
}

// ": " and the number, as the bank and price lines show them.
GUIStr ColonNumber(int value) {
    // The int cast picks the text id form of the string, as it does wherever a kTxt value is
    // passed in this code.
    GUIStr text{int(kTxtColon)};
    AppendSpaces(&text, 2);
    GUIStr number;
    number.Format("%d", value);
    text.Append(number);
    return text;
}

}  // namespace

// Reads the flags in the shared track entries, not the profile's unlocks, so it also answers true
// for the directions UnlockAllTracks has opened.
bool TrackSelect_IsTrackFree(int track, int direction) {
    TrackManager* tracks = Tracks();
    TrackDataEntry* entry = tracks ? tracks->GetTrackEntry(track) : nullptr;
    if (!entry || direction < 0 || direction >= TrackDataEntry::kNumDirections) return false;
    return entry->free[direction];
}

void TrackSelect_SplitChoice(int choice, int* track, int* direction) {
    // 30 gives track 7, direction 2 (30 / 4 and 30 % 4). Without this check, 48 would give track
    // 12, one past the last.
    if (choice < 0 || choice >= kMaxTracks * kDirections) choice = 0;
    *track = choice / kDirections;
    *direction = choice % kDirections;
}

GUIStr TrackSelect_LengthText(float kilometres, bool metric, int language) {
    const float kMilesPerKilometre = 0.621504f;
    char number[32];
    // The trailing space in the format separates the number from the unit. 5 km in miles is
    // 3.10752, which prints as "3.1 ".
    std::snprintf(number, sizeof number, "%0.1f ", metric ? kilometres : kilometres * kMilesPerKilometre);
    GUIStr text;
    const bool comma = language >= 1 && language <= 5;
    // Copied character by character so that the point alone can be swapped for the localized
    // comma; digits and the space pass through.
    for (const char* p = number; *p; ++p) {
        if (*p == '.' && comma) text.Append(int(kTxtComma));
        else text.Append(*p);
    }
    if (metric) {
        text.Append(int(kTxtKilometers));
        AppendSpaces(&text, 2);
    } else {
        text.Append(int(kTxtMiles));
    }
    return text;
}

// Gives the name and profile a first value only. m_track stays -1 until OnBegin, which reads the
// profile again.
TrackSelectScreen::TrackSelectScreen(GUI* parent) : GInterface(parent) {
    TrackManager* tracks = Tracks();
    TrackDataEntry* first = tracks ? tracks->GetTrackEntry(0) : nullptr;
    if (first) m_trackName = GUIStr(int(first->displayName));
    GameRules* rules = Rules();
    m_profile = rules ? rules->GetPlayerSetup(0) : nullptr;
}

// Lets UnlockAllTracks run again; it locks nothing that is already open.
void TrackSelectScreen::ResetUnlockAll() { gTracksUnlocked = false; }

TrackDataEntry* TrackSelectScreen::Entry() const {
    TrackManager* tracks = Tracks();
    return tracks ? tracks->GetTrackEntry(m_track) : nullptr;
}

// A missing entry counts as not looped, which limits the race to one lap.
bool TrackSelectScreen::IsLooped() const {
    TrackDataEntry* e = Entry();
    return e && e->loop;
}

// Without an entry or a profile nothing counts as locked, so no purchase is asked for.
bool TrackSelectScreen::IsLocked() const {
    TrackDataEntry* e = Entry();
    if (!e || !m_profile) return false;
    return !m_profile->IsTrackUnlocked(e->id, m_direction);
}

int TrackSelectScreen::Price() const {
    TrackDataEntry* e = Entry();
    return e && m_direction >= 0 && m_direction < kDirections ? e->price[m_direction] : 0;
}

// The order matters: the race list comes first because InTournamentSetup depends on it, then the
// track and direction, and the laps list last because it needs all of these.
void TrackSelectScreen::OnBegin() {
    GInterface::OnBegin();
    m_tournament = nullptr;
    m_raceList = nullptr;
    GameRules* rules = Rules();
    m_profile = rules ? rules->GetPlayerSetup(0) : nullptr;

    if (GUI* box = FindChild("TournTrax")) {
        // Hidden first, so the box shows up in tournament races and no others.
        box->Show(false);
        auto* list = static_cast<GListBox*>(Find(box, "list", &GListBox::ClassName));
        if (list && rules && rules->GetRaceType() == kTournamentRace) {
            box->Show(true);
            m_raceList = list;
            m_tournament = rules->GetEventTournament();
            // Two empty rows stand in when the rules have no tournament.
            InitRaceList(m_tournament ? m_tournament->GetNumRaces() : 2);
            // The flag is set when a full list is accepted, so coming back to this screen refills
            // the list with the races already chosen.
            if (m_tournament && rules->GetTournamentTracksFlag()) {
                for (int race = 0; race < m_raceList->GetCount(); ++race) {
                    TourneyRaceInfo info;
                    m_tournament->GetRaceInfo(race, &info);
                    TrackDataEntry* e = Tracks() ? Tracks()->GetTrackEntry(info.mTrack) : nullptr;
                    // Stops instead of skipping: AddRace fills the first empty row, so a skipped
                    // race would move the later ones up a row.
                    if (!e) break;
                    // Zero laps becomes 2, because a row with 0 laps would read as empty. The mask
                    // keeps the direction within the four names.
                    AddRace(GUIStr(int(e->displayName)), info.mLaps ? info.mLaps : 2, info.mTrack,
                            info.mDirection & 3);
                }
            }
        }
    }
    m_cost = static_cast<GText*>(Find(this, "<Cost>", &GText::ClassName));
    m_bank = static_cast<GText*>(Find(this, "<BNK2>", &GText::ClassName));
    m_lock = FindChild("<lock>");
    if (m_lock) m_lock->Show(false);
    m_trackModel = FindChild("TRCK");

    int direction = 0;
    // With no profile the choice is 0, which is track 0, direction 0.
    TrackSelect_SplitChoice(m_profile ? m_profile->mSelection[0] : 0, &m_track, &direction);
    m_list = static_cast<GAnimImage*>(Find(this, "<tracklist>", &GAnimImage::ClassName));
    SSASSERT_EXPR(m_list != nullptr, "m_list != NULL", "Failed to load required widget <tracklist>");
    if (m_list) m_list->GetAnim().SetFrame(m_track);
    if (TrackDataEntry* e = Entry()) m_trackName = GUIStr(int(e->displayName));
    m_TrackSelect = static_cast<TypeSpinCtl*>(Find(this, "<trackselect>", &TypeSpinCtl::ClassName));
    SSASSERT_EXPR(m_TrackSelect != nullptr, "m_TrackSelect != NULL", "Failed to load required widget <trackselect>");
    if (m_TrackSelect) SelectValue(m_TrackSelect, m_track);
    m_DirIcon = static_cast<ImgWheel*>(Find(this, "<TrackDir>", &ImgWheel::ClassName));
    SSASSERT_EXPR(m_DirIcon != nullptr, "m_DirIcon != NULL", "Failed to load required widget <TrackDir>");
    if (m_DirIcon) m_DirIcon->SetIndex(direction);
    // Kept in a member as well, since OnIdle falls back on it when there is no wheel.
    m_direction = direction;
    m_TDS = static_cast<MTicker*>(Find(this, "<TDS>", &MTicker::ClassName));
    SSASSERT_EXPR(m_TDS != nullptr, "m_TDS != NULL", "Failed to load required widget <TDS>");
    m_Action = static_cast<GText*>(Find(this, "<t2>", &GText::ClassName));
    SSASSERT_EXPR(m_Action != nullptr, "m_Action != NULL", "Failed to load required widget <t2>");
    m_laps = static_cast<ToggleButton*>(Find(this, "<LAPS>", &ToggleButton::ClassName));
    BuildLapsList();
}

int TrackSelectScreen::EventProc(int id, int p1, int p2) {
    if (id == GEVENT_INITIALUPDATE) {
        GameRules* rules = Rules();
        if (rules) rules->NotifyAll();
        if (m_TrackSelect) {
            SelectValue(m_TrackSelect, m_track);
            const int type = rules ? rules->GetRaceType() : 0;
            // Knockouts, quotas and cop-versus-perp races need a lapped track.
            if (type == 1 || type == 10 || type == 6) {
                TrackManager* tracks = Tracks();
                for (int t = 0; tracks && t < tracks->GetTrackCount(); ++t)
                    if (!tracks->IsLooped(t)) m_TrackSelect->EnableValue(t, false);
            }
        }
        // Comes after the selection and the disabling, so it reads the spin control in its final
        // state.
        UpdateDisplay();
    }
    return GInterface::EventProc(id, p1, p2);
}

// Polls for changes: a turned wheel, or a track or direction altered in the rules, differs from
// what was last stored. UpdateDisplay writes both values back, so the next pass finds them equal
// and does not redraw.
void TrackSelectScreen::OnIdle(uint32_t elapsed) {
    GameRules* rules = Rules();
    const int direction = m_DirIcon ? m_DirIcon->GetIndex() : m_direction;
    if (rules && (rules->GetData(kTrack) != m_track || rules->GetData(kDirection) != direction)) UpdateDisplay();
    GInterface::OnIdle(elapsed);
}

// Refills the laps control with 1 to count and selects the preset. It must run again when the
// track changes, because the new one may not be looped.
void TrackSelectScreen::BuildLapsList() {
    if (!m_laps) return;
    m_laps->Show(false);
    m_laps->ResetContent();
    GameRules* rules = Rules();
    if (!rules) return;
    int count = 0, preset = 0;
    // Keeps the preset within the eight items: 0 becomes 2, 5 stays 5, 12 becomes 8.
    const int setLaps = rules->GetNumLaps() < 1 ? 2 : std::min(rules->GetNumLaps(), 8);
    if (rules->GetGameMode() == 1) {
        if (rules->GetRaceType() == 0) {
            count = 8;
            preset = setLaps;
        } else if (rules->GetRaceType() == 5 && !IsLooped()) {
            count = preset = 1;
        }
    }
    if (InTournamentSetup()) {
        count = 8;
        preset = setLaps;
    }
    // Overrides the cases above, tournament setup included: a track that is not looped gets
    // exactly one lap.
    if (!IsLooped()) count = preset = 1;
    // No case matched, so the control stays empty and hidden, and GetSelectedLaps has no selection
    // to report on a looped track.
    if (count <= 0) return;
    for (int laps = 1; laps <= count; ++laps) {
        GUIStr text;
        text.Format("%d", laps);
        // The item's data is the lap count itself, so SelectData and GetSelectedData work in laps
        // and not in positions.
        m_laps->AddItem(GListItem(text, uint32_t(laps)));
    }
    m_laps->SelectData(preset);
    // With a single possible value there is nothing to choose, so the control stays hidden.
    if (m_laps->GetCount() > 1) m_laps->Show(true);
}

int TrackSelectScreen::GetSelectedLaps() const {
    if (!IsLooped()) return 1;
    // 0 means no laps are chosen; AcceptNext then refuses to add a race or to start a single one.
    if (!m_laps || m_laps->GetCurSel() < 0) return 0;
    return m_laps->GetSelectedData();
}

// Widgets are read first, then the choice is stored, then the texts are drawn. The lock state and
// price depend on m_track and m_direction, so both must be current before IsLocked and Price are
// called.
void TrackSelectScreen::UpdateDisplay() {
    if (!m_TrackSelect) return;
    GameRules* rules = Rules();
    const int chosen = m_TrackSelect->GetCurValue();
    // A value outside 0 to 11 is ignored and the previous track stays.
    if (chosen >= 0 && chosen < kMaxTracks && chosen != m_track) {
        m_track = chosen;
        if (!rules || rules->GetRaceType() != 1) BuildLapsList();
    }
    TrackDataEntry* e = Entry();
    if (e) m_trackName = GUIStr(int(e->displayName));
    if (m_list) m_list->GetAnim().SetFrame(m_track);
    m_direction = m_DirIcon ? (m_DirIcon->GetIndex() & 3) : 0;

    // The model is changed only when the track differs from the one shown, so turning the
    // direction does not set it again. m_firstShow forces the first one.
    if (m_trackModel && (m_firstShow || m_shownModel != m_track)) {
        m_firstShow = 0;
        m_shownModel = m_track;
        char model[16];
        // Pads to two digits: track 7 gives "tr07", track 11 gives "tr11".
        std::snprintf(model, sizeof model, m_track < 10 ? "tr0%d" : "tr%d", m_track);
        m_trackModel->SetText(GUIStr(model));
    }
    if (rules) {
        rules->SetData(kTrack, m_track);
        rules->SetData(kDirection, m_direction);
    }
    // Packed the way TrackSelect_SplitChoice unpacks it: track 7, direction 2 is stored as 30.
    if (m_profile) m_profile->mSelection[0] = m_track * kDirections + m_direction;
    if (TrackManager* tracks = Tracks()) tracks->SetCurrentTrack(m_track);

    const bool locked = IsLocked();
    if (m_lock) {
        m_lock->Show(locked);
        if (locked) m_lock->SetStyle(m_lock->GetStyle() | 1);
    }
    if (m_Action) m_Action->SetText(GUIStr(int(locked ? kTxtUnlock : kTxtAdvance)));
    if (m_bank) m_bank->SetText(ColonNumber(m_profile ? m_profile->GetMoney() : 0));
    if (m_cost) {
        m_cost->Show(locked);
        if (locked) {
            GUIStr text{int(kTxtCost)};
            text.Append(ColonNumber(Price()));
            m_cost->SetText(text);
        }
    }
    if (GUI* next = FindChild("<NEXT>")) {
        const bool choosing = InTournamentSetup() && !IsRaceListComplete();
        int label = kTxtNext, help = kTxtAdvNextScr;
        // The order of these cases sets the label. A full race list wins over a lock, as in
        // AcceptNext, and a lock wins over picking the next race, since the direction must be
        // bought first.
        if (InTournamentSetup() && IsRaceListComplete()) {
            label = kTxtNext;
        } else if (locked) {
            label = kTxtUnlock;
            help = kTxtUseKRVPts;
        } else if (choosing) {
            label = kTxtSelect;
            help = 0;
        }
        next->SetText(GUIStr(label));
        next->mToolTip = help ? GUIStr(help) : GUIStr();
    }

    GUIStr direction(kDirectionNames[m_direction]);
    if (GUI* tdir = FindChild("<tdir>")) tdir->SetText(direction);
    if (m_TDS && e) {
        GUIStr line(m_trackName);
        line.Append(int(kTxtColon));
        AppendSpaces(&line, 2);
        line.Append(direction);
        AppendSpaces(&line, 5);
        line.Append(int(kTxtDifficulty));
        line.Append(int(kTxtColon));
        AppendSpaces(&line, 2);
        line.Append(int(e->description));
        AppendSpaces(&line, 5);
        line.Append(int(kTxtLength));
        line.Append(int(kTxtColon));
        AppendSpaces(&line, 2);
        line.Append(TrackSelect_LengthText(e->length, rules && rules->GetData(kOptionsHUDSpeedometer) != 0,
                                           rules ? rules->GetData(kLanguage) : 0));
        AppendSpaces(&line, 2);
        // Old messages must go first, or each redraw would add four more lines behind the stale
        // ones.
        m_TDS->Clear();
        for (int i = 0; i < 4; ++i) m_TDS->AddMessage(line, 1, GColor(0xFFFFFFFFu), 0, 100.0f, false);
    }
}

// Up and Down turn the direction and are consumed even without a wheel. Left and Right step the
// track, and go to the base class if there is no spin control. Delete unlocks every track and is
// still passed on.
bool TrackSelectScreen::OnKeyDown(int key, uint32_t modifiers) {
    switch (key) {
        case kKeyUp:
        case kKeyDown:
            if (m_DirIcon) m_DirIcon->SendEvent(key == kKeyUp ? kEventPrev : kEventNext, 0, 0);
            return true;
        case kKeyLeft:
        case kKeyRight:
            if (m_TrackSelect) {
                m_TrackSelect->SendEvent(key == kKeyLeft ? kEventPrev : kEventNext, 0, 0);
                return true;
            }
            break;
        case kKeyDelete:
            UnlockAllTracks();
            break;
        default:
            break;
    }
    return GInterface::OnKeyDown(key, modifiers);
}

void TrackSelectScreen::EnableListEntry() {
    if (auto* list = static_cast<GImageList*>(Find(this, "<TRK_IL>", &GImageList::ClassName))) {
        // The image list holds four entries per track, so the packed choice is also the entry's
        // index.
        const int entry = m_track * kDirections + m_direction;
        if (entry < list->GetCount()) list->SetItemEnabled(list->GetItemId(entry), true);
    }
}

// Opens each direction in three places: the profile, the shared track entries and the image list.
// The closing UpdateDisplay then clears the lock and price from view.
void TrackSelectScreen::UnlockAllTracks() {
    if (gTracksUnlocked) return;
    gTracksUnlocked = true;
    TrackManager* tracks = Tracks();
    auto* list = static_cast<GImageList*>(Find(this, "<TRK_IL>", &GImageList::ClassName));
    for (int t = 0; tracks && t < tracks->GetTrackCount(); ++t) {
        TrackDataEntry* e = tracks->GetTrackEntry(t);
        for (int d = 0; d < kDirections; ++d) {
            // The profile is given just the tracks a packed choice can name, 0 to 11.
            if (t < kMaxTracks && m_profile) m_profile->UnlockTrack(t, d);
            if (e) e->free[d] = 1;
            const int entry = t * kDirections + d;
            if (list && entry < list->GetCount()) list->SetItemEnabled(list->GetItemId(entry), true);
        }
    }
    UpdateDisplay();
}

// Does not compare the price with the bank itself; AcceptNext does that before calling. Any answer
// but 2, or a missing profile, leaves everything unchanged.
void TrackSelectScreen::BuyTrack() {
    const int price = Price();
    const int bank = m_profile ? m_profile->GetMoney() : 0;
    GUIStr text;
    text.Format(GUIStr(int(kTxtUnlockTrk)), price, bank);
    if (Profile_BoxText(kTxtUnlockTrk, text, MSGBOX_OKCANCEL) != 2 || !m_profile) return;
    m_profile->mRaceTotals[2] -= price;
    if (TrackDataEntry* e = Entry()) m_profile->UnlockTrack(e->id, m_direction);
    ++m_profile->mValue7328;  // the purchase count
    // Runs after the payment and the unlock, so the bank, lock and labels show the new state.
    UpdateDisplay();
    EnableListEntry();
}

// ---- the tournament's races ------------------------------------------------------------

void TrackSelectScreen::InitRaceList(int races) {
    // Call this before AddRace, which fills existing rows and adds none. Rows start with a number
    // and blank cells, which RowFilled reads as empty.
    if (!m_raceList) return;
    m_raceList->ResetContent();
    while (m_raceList->GetColumnCount() < kColLaps + 1) m_raceList->AddColumn();
    for (int race = 0; race < races; ++race) {
        const int row = m_raceList->AddRow();
        GUIStr number;
        number.Format("%d", race + 1);
        m_raceList->SetItem(GListItem(number, uint32_t(race + 1)), row, kColNumber);
        for (int column = kColTrack; column <= kColLaps; ++column) m_raceList->SetItem(GListItem(""), row, column);
    }
}

// Takes the first empty row, so races fill from the top without gaps; on a full list the call does
// nothing. Laps must be at least 1, or the row would still count as empty.
void TrackSelectScreen::AddRace(const GUIStr& trackName, int laps, int track, int direction) {
    if (!m_raceList) return;
    for (int row = 0; row < m_raceList->GetCount(); ++row) {
        if (RowFilled(m_raceList, row)) continue;
        // Track in the low 16 bits, direction above them: track 7, direction 2 is stored as
        // 0x20007, and GetRace splits it again.
        m_raceList->SetItem(GListItem(trackName, uint32_t(track) | uint32_t(direction) << 16), row, kColTrack);
        m_raceList->SetItem(GListItem(GUIStr(kDirectionNames[direction & 3]), uint32_t(direction)), row, kColDirection);
        GUIStr count;
        count.Format("%d", laps);
        m_raceList->SetItem(GListItem(count, uint32_t(laps)), row, kColLaps);
        return;
    }
}

// Blanks the lowest filled row but keeps its number. Removing from the end keeps the filled rows
// together at the top.
void TrackSelectScreen::RemoveLastRace() {
    if (!m_raceList) return;
    for (int row = m_raceList->GetCount() - 1; row >= 0; --row) {
        if (!RowFilled(m_raceList, row)) continue;
        for (int column = kColTrack; column <= kColLaps; ++column) m_raceList->SetItem(GListItem(""), row, column);
        return;
    }
}

// On false the outputs are left untouched, so callers must check the result before using them.
bool TrackSelectScreen::GetRace(int row, int* track, int* direction, int* laps) const {
    if (!m_raceList || row < 0 || row >= m_raceList->GetCount() || !RowFilled(m_raceList, row)) return false;
    const uint32_t data = m_raceList->GetItemData(row, kColTrack);
    *track = int(data & 0xFFFF);
    *direction = int(data >> 16);
    *laps = int(m_raceList->GetItemData(row, kColLaps));
    return true;
}

// Testing the last row is enough, because rows fill from the top down. A list with no rows is not
// complete.
bool TrackSelectScreen::IsRaceListComplete() const {
    const int rows = m_raceList ? m_raceList->GetCount() : 0;
    return rows > 0 && RowFilled(m_raceList, rows - 1);
}

// For the same reason an empty first row means no race has been added.
bool TrackSelectScreen::IsRaceListEmpty() const {
    return !m_raceList || m_raceList->GetCount() == 0 || !RowFilled(m_raceList, 0);
}

// ---- leaving -----------------------------------------------------------------------------

bool TrackSelectScreen::AcceptNext() {
    // Each press does one thing: refuse or offer a purchase, add a race, or store the setup and
    // open the next screen. Only the last returns true.
    GameRules* rules = Rules();
    if (!rules) return false;
    const bool complete = InTournamentSetup() && IsRaceListComplete();
    // Once the list is full, the track on display is no longer being added, so its lock does not
    // matter.
    if (!complete && IsLocked()) {
        const int bank = m_profile ? m_profile->GetMoney() : 0;
        // A bank equal to the price is enough to buy.
        if (Price() > bank) {
            AudioClc_PlayFESound(66, 63);
            Profile_BoxText(kTxtCantUnlokTrk, GUIStr(int(kTxtCantUnlokTrk)), MSGBOX_OK);
        } else {
            BuyTrack();
        }
        // The screen stays even after a purchase; another press is needed to use the direction
        // just opened.
        return false;
    }
    // The press that fills the last row also stops here, so the player sees the full list and
    // presses again to go on.
    if (InTournamentSetup() && !complete) {
        const int laps = GetSelectedLaps();
        if (laps != 0) AddRace(m_trackName, laps, m_track, m_direction);
        UpdateDisplay();
        return false;
    }
    if (complete) {
        // Makes the next OnBegin refill the list from the tournament, which receives the rows just
        // below.
        rules->SetTournamentTracksFlag(true);
        for (int row = 0; m_tournament && row < m_raceList->GetCount(); ++row) {
            TourneyRaceInfo info;
            if (!GetRace(row, &info.mTrack, &info.mDirection, &info.mLaps)) continue;
            m_tournament->SetRaceInfo(row, info);
        }
    }
    if (rules->GetGameMode() == 1) {
        if (rules->GetRaceType() == 0) {
            const int laps = GetSelectedLaps();
            if (laps == 0) return false;
            rules->SetData(kNumLaps, laps);
        } else if (rules->GetRaceType() == 5 && !IsLooped()) {
            rules->SetData(kNumLaps, 1);
        }
    }
    FE* fe = frontEnd();
    if (rules->GetRaceType() == kTournamentRace) {
        if (Tournament* t = rules->GetEventTournament()) t->Reset();
        if (fe) fe->PushScreen(GUIStr("TourneyStatus"), GUIStr("TourneyStatus"));
    } else if (fe) {
        fe->PushScreen(GUIStr("CarSelect"), GUIStr("CarSelectScreen"));
    }
    return true;
}

bool TrackSelectScreen::OnExit(uint32_t code, GUI* sender) {
    if (code == kExitBack) {
        // In a tournament Back takes off one race per press and leaves only when the list is
        // already empty. Clearing the flag keeps OnBegin from restoring the old races later.
        if (InTournamentSetup()) {
            if (GameRules* rules = Rules()) rules->SetTournamentTracksFlag(false);
            if (!IsRaceListEmpty()) {
                RemoveLastRace();
                UpdateDisplay();
                return false;
            }
        }
        // Any other code skips both branches and goes straight to the base class.
        if (FE* fe = frontEnd()) fe->PopScreen();
    } else if (code == kExitNext && !AcceptNext()) {
        return false;
    }
    return GInterface::OnExit(code, sender);
}

// Static, so it has no screen of its own and reaches one through the sender's root. Without a
// sender it does nothing.
uint32_t TrackSelectScreen::OnNextPress(GUI* sender, int, int, int) {
    if (GUI* root = sender ? sender->GetRoot() : nullptr) root->Exit(kExitNext);
    return 0;
}

uint32_t TrackSelectScreen::OnPrevPress(GUI* sender, int, int, int) {
    if (GUI* root = sender ? sender->GetRoot() : nullptr) root->Exit(kExitBack);
    return 0;
}

// Starts the chosen track's spoken description, or stops the one playing.
uint32_t TrackSelectScreen::ToggleDescription(GUI* sender, int, int, int p2) {
    // Reacts only when the low byte of p2 is zero.
    if ((p2 & 0xFF) != 0 || !sender) return 0;
    Speech* voices = speech();
    GameRules* rules = Rules();
    if (!voices) return 0;
    if (voices->IsPlaying())
        voices->StopSpeech();
    else if (rules)
        voices->SayTrack(rules->GetData(kTrack));
    return 0;
}
