/*
 * Shows the list of found game servers and lets the player sort, refresh, host and join. m_rows
 * owns the server records and the list box mirrors it row for row, so a row number means the same
 * server in both. OnIdle updates the buttons and drives the server browser, while OnNotify turns
 * list and button events into actions. Records are deleted only in RemoveRow, which also clears a
 * selection that points at the record.
 */
#include "source/game_objects/fe/browserview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtext.h"
#include "port/win/win.h"
#include "source/game_objects/fe/pc/multiplayerscreen.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/sim/gamespyapp/gamespyserver.h"
#include "source/sim/network/netprefs.h"
#include "source/utilities/bandwidth_detect/bandwidthdetect.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"

using namespace TextIds;

namespace {

enum { kNumTracks = 12 };

std::string Text(int id) { return TextSys_GetNarrowString(id); }

// A text with its first "%d" filled.
std::string WithNumber(int id, int32_t value) {
    std::string text = Text(id);
    const size_t at = text.find("%d");
    // Only the placeholder is replaced, and the text is never used as a format string, so other
    // percent signs in it stay as they are.
    if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
    return text;
}

std::string DirectionText(int32_t direction) {
    // The direction is split into two flags, and backward mirrored sets both. That case must be
    // tested first, or it would be reported as merely mirrored. An unknown value reads as forward.
    const bool backward = direction == kBackward || direction == kBackwardMirrored;
    const bool mirrored = direction == kForwardMirrored || direction == kBackwardMirrored;
    if (backward && mirrored) return Text(kTxtBackwardMir);
    if (mirrored) return Text(kTxtForwardMir);
    if (backward) return Text(kTxtBackward);
    return Text(kTxtForward);
}

std::string ClassText(int32_t restriction) {
    static const int kClassTexts[] = {kTxtClass1, kTxtClass2, kTxtClass3, kTxtClass4, kTxtClass5, kTxtRandom};
    // The table is indexed by distance from kClass1, so its order must follow the class values up
    // to kRandomClass. Any other value reads as none.
    if (restriction >= kClass1 && restriction <= kRandomClass) return Text(kClassTexts[restriction - kClass1]);
    return Text(kTxtNone);
}

// A track id from the network names a track only inside the track table.
std::string TrackName(int32_t track) {
    return track >= 0 && track < kNumTracks ? Text(NetGame::GetTrackTextId(track)) : std::string();
}

}  // namespace

// The children are gone by now: only the records are left to free.
BrowserView::~BrowserView() {
    // Set to null before the rows are removed, because RemoveRow and SetDetail would otherwise
    // reach widgets that are already destroyed; both skip a null pointer.
    m_list = nullptr;
    m_track = m_class = m_dedicated = nullptr;
    RemoveAllServers();
}

bool BrowserView::HasRoom() const { return m_rows.size() < size_t(kMaxRows); }

// Address and port must both match, since one address can host several servers on different ports.
GameSpyServer* BrowserView::FindServer(const char* address, int32_t port) const {
    if (!address) return nullptr;
    for (GameSpyServer* record : m_rows)
        if (std::strcmp(record->GetHostIp(), address) == 0 && record->GetHostPort() == port) return record;
    return nullptr;
}

// A new record passes into the view's ownership. An update is matched by pointer, so it must be a
// record already held here; one that is not is ignored and stays with the caller.
void BrowserView::AddServer(GameSpyServer* record, bool update) {
    if (!record) return;
    if (update) {
        const int32_t row = FindRow(record);
        if (row >= 0) WriteRow(row, *record, false);
        return;
    }
    // A full list makes room by dropping its top row. After a sort that is the first server in
    // sort order, not necessarily the oldest one. Removing before adding keeps the count within
    // kMaxRows.
    if (m_rows.size() >= size_t(kMaxRows)) RemoveRow(0);
    m_rows.push_back(record);
    WriteRow(GetServerCount() - 1, *record, true);
}

// The list box shows the rows in the order of m_rows; the ping cell keeps the ping as its data
// word so that the cell sorts as a number.
void BrowserView::WriteRow(int32_t row, const GameSpyServer& record, bool insert) {
    if (!m_list) return;
    if (insert) m_list->InsertRow(row);
    for (int column = 0; column < kNumColumns; ++column) {
        const uint32_t data = column == kColumnPing ? uint32_t(record.GetPing()) : 0;
        // A freshly inserted row is filled through SetItem. An update changes the existing cells
        // in place and uses SetItem only where a cell is missing.
        GListItem* item = insert ? nullptr : m_list->GetItem(row, column);
        if (item) {
            item->SetText(GUIStr(CellText(record, column).c_str()));
            item->mData = data;
        } else {
            m_list->SetItem(GListItem(GUIStr(CellText(record, column).c_str()), data), row, column);
        }
    }
}

void BrowserView::WriteAllRows() {
    if (!m_list) return;
    m_list->ResetContent();
    for (int32_t row = 0; row < GetServerCount(); ++row) WriteRow(row, *m_rows[size_t(row)], true);
    // Rebuilding may have moved the selected server, so the selection is restored by record and
    // not by its former row number.
    if (const int32_t selected = FindRow(m_selected); selected >= 0) m_list->SetSel(selected, true);
}

void BrowserView::ShowServerInfo(GameSpyServer* record) {
    SSASSERT_EXPR(record != nullptr, "p_server != NULL", "browserview");
    // An answer may arrive after the player has moved on. Details of a server that is no longer
    // selected must not replace those on screen.
    if (!record || record != m_selected) return;
    m_trackDetail = TrackName(record->GetCurrentTrackId()) + Text(kTxtSpace) + DirectionText(record->GetDirection());
    m_classDetail = ClassText(record->GetClassRestriction());
    m_dedicatedDetail = Text(record->IsDedicated() ? kTxtYes : kTxtNo);
    SetDetail(m_track, m_trackDetail);
    SetDetail(m_class, m_classDetail);
    SetDetail(m_dedicated, m_dedicatedDetail);
}

void BrowserView::ClearServerInfo() {
    m_trackDetail.clear();
    m_classDetail.clear();
    m_dedicatedDetail.clear();
    SetDetail(m_track, "");
    SetDetail(m_class, "");
    SetDetail(m_dedicated, "");
}

void BrowserView::SetDetail(GText* text, const std::string& value) {
    if (text) text->SetText(GUIStr(value.c_str()));
}

void BrowserView::SelectServer(GameSpyServer* record, bool internet) {
    m_selected = record;
    // Cleared first, so the previous server's details are not shown next to the new selection
    // while an Internet answer is awaited.
    ClearServerInfo();
    if (record && !internet) ShowServerInfo(record);
}

// An Internet server's details come with its next answer, which the browser is asked for.
void BrowserView::OnListSelection() {
    // Works because the list and m_rows share one order. With no valid row GetServer returns null,
    // which clears the selection.
    GameSpyServer* record = GetServer(m_list->GetCurSel());
    const bool internet = GameSpyBrowser::IsInternetGame();
    SelectServer(record, internet);
    if (record && internet) GameSpyBrowser::QueryServer(record);
}

std::string BrowserView::CellText(const GameSpyServer& record, int column) {
    switch (column) {
    // Reads at most kHostNameChars characters, so a name that fills its field without a terminator
    // does not run on.
    case kColumnName: return std::string(record.GetHostName(), strnlen(record.GetHostName(), kHostNameChars));
    case kColumnPlayers: return std::to_string(record.GetNumPlayers()) + "/" + std::to_string(record.GetMaxPlayers());
    case kColumnPing: return WithNumber(kTxtMilliseconds, record.GetPing());
    case kColumnAddress: return record.GetHostIp();
    case kColumnGameType: {
        const int32_t type = record.GetGameType();
        // The type comes from the server, so only the two known values are looked up and the rest
        // give an empty cell.
        const bool known = type == kMultiplayGameType_StandardRace || type == kMultiplayGameType_LapKnockout;
        return known ? GameSpyServer::GetGameTypeName(type) : "";
    }
    case kColumnPassword: return Text(record.IsPasswordProtected() ? kTxtYes : kTxtNo);
    default: return "";
    }
}

int BrowserView::CompareByData(const GListItem* a, const GListItem* b, void*) {
    // Missing items sort after present ones, and two missing items count as equal, which keeps the
    // order consistent.
    if (!a || !b) return !a && !b ? 0 : !a ? 1 : -1;
    // The data word is unsigned, so it is turned back into a signed number; a ping of -1 then
    // sorts below 0 and not above every other. Comparing instead of subtracting avoids overflow.
    const int32_t x = int32_t(a->mData), y = int32_t(b->mData);
    return x < y ? -1 : x > y ? 1 : 0;
}

void BrowserView::SortByColumn(int column) {
    if (column < 0 || column >= kNumColumns) return;
    const GListCompareFunc compare = column == kColumnPing ? CompareByData : GList::CompareNoCase;
    // A stable sort keeps the earlier order among equals: sorting by name and then by ping leaves
    // servers with the same ping in name order. Temporary items are built because the comparison
    // functions work on list items.
    std::stable_sort(m_rows.begin(), m_rows.end(), [column, compare](const GameSpyServer* a, const GameSpyServer* b) {
        const GListItem x(GUIStr(CellText(*a, column).c_str()), uint32_t(a->GetPing()));
        const GListItem y(GUIStr(CellText(*b, column).c_str()), uint32_t(b->GetPing()));
        return compare(&x, &y, nullptr) < 0;
    });
    // Only m_rows has been reordered so far. Until the list box is rewritten, its row numbers
    // point at the wrong servers.
    WriteAllRows();
}

void BrowserView::RemoveStaleServers(uint32_t time) {
    // Goes from the last row to the first, because removing a row shifts the ones after it. A
    // record updated exactly at the given time stays: with 1000, one from 999 goes and one from
    // 1000 is kept.
    for (int32_t row = GetServerCount() - 1; row >= 0; --row)
        if (m_rows[size_t(row)]->GetLastUpdateTime() < time) RemoveRow(row);
}

void BrowserView::RemoveAllServers() {
    // Dropping the selection up front clears the details once, before any record is deleted.
    m_selected = nullptr;
    ClearServerInfo();
    for (int32_t row = GetServerCount() - 1; row >= 0; --row) RemoveRow(row);
}

GameSpyServer* BrowserView::GetServer(int32_t row) const {
    return row >= 0 && row < GetServerCount() ? m_rows[size_t(row)] : nullptr;
}

int32_t BrowserView::FindRow(const GameSpyServer* record) const {
    if (!record) return -1;
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row] == record) return int32_t(row);
    return -1;
}

void BrowserView::RemoveRow(int32_t row) {
    if (row < 0 || row >= GetServerCount()) return;
    // The pointer is saved first because erasing the row loses it. The record is deleted last,
    // after the selection, m_rows and the list box have all let go of it.
    GameSpyServer* record = m_rows[size_t(row)];
    // The selection must never outlive its row: a later join or detail would read freed memory.
    if (record == m_selected) {
        m_selected = nullptr;
        ClearServerInfo();
    }
    m_rows.erase(m_rows.begin() + row);
    if (m_list) m_list->DeleteRow(row);
    delete record;
}

// ---- the widget ----------------------------------------------------------------------------------

namespace {
const char* const kSortTags[BrowserView::kNumColumns] = {"<STEXT1>", "<STEXT6>", "<STEXT4>",
                                                         "<STEXT2>", "<STEXT3>", "<STEXT5>"};

template <class T>
T* Child(GUI* parent, const char* tag) {
    return static_cast<T*>(GUI_DynamicCast(&T::ClassName, parent->FindChild(tag)));
}

// Where the host button's wait for a measurement began; set at the first public-game step.
bool gHostWindowSet = false;
uint32_t gHostWindowStart = 0;

// A refresh that has been requested but has not started counts as busy too, so the button offers
// to stop it right away.
bool BrowserBusy() {
    return GameSpyBrowser::GetListState() != GameSpyBrowser::kRefreshIdle || GameSpyBrowser::IsLanRefreshPending() ||
           GameSpyBrowser::IsInternetRefreshPending();
}
}  // namespace

void BrowserView::OnBegin() {
    m_host = Child<GButton>(this, "<HOST>");
    m_join = Child<GButton>(this, "<JOIN>");
    m_refresh = Child<GButton>(this, "<REFRESH>");
    for (int column = 0; column < kNumColumns; ++column) m_sortButtons[column] = Child<GButton>(this, kSortTags[column]);
    m_list = Child<GListBox>(this, "<SERVERLIST>");
    if (m_list) m_list->ResetContent();
    m_track = Child<GText>(this, "<TRACK>");
    m_class = Child<GText>(this, "<CLASS>");
    m_dedicated = Child<GText>(this, "<DEDICATED>");
    m_selected = nullptr;
    ClearServerInfo();
    // Stays null under a parent of another kind, so hosting and leaving check it before use.
    m_owner = static_cast<MultiplayerScreen*>(GUI_DynamicCast(&MultiplayerScreen::ClassName, GetParent()));
    // Hidden until the first idle pass, where UpdateButtons shows it for Internet games only.
    if (m_refresh) m_refresh->EnableAndShow(false);
    GWidget::OnBegin();
}

bool BrowserView::HostAllowed(uint32_t now) {
    // A LAN game or a bandwidth set by hand needs no measurement, so hosting is open at once.
    if (!GameSpyBrowser::IsInternetGame() || NetPrefs::GetBandwidthOverrideUpKbps() > 0) return true;
    // The start time is file-wide, so the wait runs on across visits to the page instead of
    // starting over with each view.
    if (!gHostWindowSet) {
        gHostWindowSet = true;
        gHostWindowStart = now;
    }
    if (BandwidthDetect::GetState() == BandwidthDetect::kDone) {
        // Moves the start forward while a measurement is complete. If a new one begins later, the
        // wait counts from the last time a result was there.
        gHostWindowStart = now;
        return true;
    }
    // Takes the distance between the times whichever is larger: a start of 5000 and a now of 4000
    // give 1000, where a plain unsigned subtraction would wrap to a huge number.
    const uint32_t passed = now >= gHostWindowStart ? now - gHostWindowStart : gHostWindowStart - now;
    return passed >= kHostWaitMs;
}

void BrowserView::ResetHostWindowForTest() {
    gHostWindowSet = false;
    gHostWindowStart = 0;
}

void BrowserView::UpdateButtons() {
    if (m_refresh) {
        const bool internet = GameSpyBrowser::IsInternetGame();
        m_refresh->Show(internet);
        // Uses the same busy test as the press handler in OnNotify, so the label agrees with what
        // a press will do.
        m_refresh->SetText(GUIStr(Text(internet && BrowserBusy() ? kTxtStopRefresh : kTxtRefresh).c_str()));
        m_refresh->Enable(internet && GameSpyBrowser::GetListState() != GameSpyBrowser::kRefreshHalted);
    }
    if (m_join) {
        m_join->Enable(m_selected != nullptr);
        m_join->SetText(GUIStr(Text(kTxtJoinGame).c_str()));
    }
    if (m_host) m_host->Enable(HostAllowed(GetTickCount()));
}

void BrowserView::OnIdle(uint32_t ticks) {
    // The buttons are set before the browser does its work, so a state change made by Think shows
    // on the next pass.
    UpdateButtons();
    if (!m_selected) ClearServerInfo();
    GameSpyBrowser::Think();
    GWidget::OnIdle(ticks);
}

void BrowserView::OnNotify(GUI* source, int id, int p1, int p2) {
    // The source is checked for null because a control absent from the layout is null as well, and
    // the two would compare equal.
    if (source && source == m_list && id == WEVENT_ACCEPT) {
        Join();
    } else if (source && source == m_list && id == LEVENT_SELCHANGED) {
        OnListSelection();
    } else if (source && id == BEVENT_PRESSED) {
        if (source == m_host) {
            if (m_owner) m_owner->HostGame();
        } else if (source == m_join) {
            Join();
        } else if (source == m_refresh) {
            // One button does two jobs. While busy it cancels the LAN search, withdraws the
            // Internet request and halts the running refresh; otherwise it clears the browser
            // before requesting both searches.
            if (BrowserBusy()) {
                GameSpyBrowser::CancelLanRefresh();
                GameSpyBrowser::RequestInternetRefresh(false);
                GameSpyBrowser::HaltRefresh();
            } else {
                GameSpyBrowser::Clear();
                GameSpyBrowser::RequestLanRefresh();
                GameSpyBrowser::RequestInternetRefresh(true);
            }
        } else {
            for (int column = 0; column < kNumColumns; ++column)
                if (source == m_sortButtons[column]) SortByColumn(column);
        }
    }
    GWidget::OnNotify(source, id, p1, p2);
}

void BrowserView::OnEnd() {
    std::printf("BrowserView::OnEnd\n");
    // Runs while the list box is still there, so its rows go together with the records. Afterwards
    // m_list is dropped, and the destructor's own removal finds nothing left.
    RemoveAllServers();
    m_list = nullptr;
    GWidget::OnEnd();
}

void BrowserView::Join() {
    // The selection can be empty, for instance when the chosen server went stale and its row was
    // removed.
    if (!m_selected) return;
    MultiplayerScreen::JoinRequest request;
    request.address = m_selected->GetHostIp();
    request.port = uint16_t(m_selected->GetHostPort());
    request.askPasswordFirst = m_selected->IsPasswordProtected();
    request.firstAttempt = 0;
    request.rememberAddress = false;
    // The game is entered only when the join succeeds; otherwise the player stays on the page.
    if (MultiplayerScreen::RunJoin(this, request)) ExitToGame(2);
}

void BrowserView::ExitToGame(int code) {
    if (m_owner) m_owner->ExitToGame(code);
}
