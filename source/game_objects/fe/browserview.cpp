#include "source/game_objects/fe/browserview.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "source/sim/gamespyapp/gamespyserver.h"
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
    if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
    return text;
}

std::string DirectionText(int32_t direction) {
    const bool backward = direction == kBackward || direction == kBackwardMirrored;
    const bool mirrored = direction == kForwardMirrored || direction == kBackwardMirrored;
    if (backward && mirrored) return Text(kTxtBackwardMir);
    if (mirrored) return Text(kTxtForwardMir);
    if (backward) return Text(kTxtBackward);
    return Text(kTxtForward);
}

std::string ClassText(int32_t restriction) {
    static const int kClassTexts[] = {kTxtClass1, kTxtClass2, kTxtClass3, kTxtClass4, kTxtClass5, kTxtRandom};
    if (restriction >= kClass1 && restriction <= kRandomClass) return Text(kClassTexts[restriction - kClass1]);
    return Text(kTxtNone);
}

// A track id from the network names a track only inside the track table.
std::string TrackName(int32_t track) {
    return track >= 0 && track < kNumTracks ? Text(NetGame::GetTrackTextId(track)) : std::string();
}

}  // namespace

BrowserView::~BrowserView() { RemoveAllServers(); }

bool BrowserView::HasRoom() const { return m_rows.size() < size_t(kMaxRows); }

GameSpyServer* BrowserView::FindServer(const char* address, int32_t port) const {
    if (!address) return nullptr;
    for (GameSpyServer* record : m_rows)
        if (std::strcmp(record->GetHostIp(), address) == 0 && record->GetHostPort() == port) return record;
    return nullptr;
}

void BrowserView::AddServer(GameSpyServer* record, bool update) {
    if (!record || update) return;  // an updated record's row shows it as it is
    if (m_rows.size() > size_t(kMaxRows)) RemoveRow(0);
    m_rows.push_back(record);
}

void BrowserView::ShowServerInfo(GameSpyServer* record) {
    SSASSERT_EXPR(record != nullptr, "p_server != NULL", "browserview");
    if (!record || record != m_selected) return;
    m_trackDetail = TrackName(record->GetCurrentTrackId()) + Text(kTxtSpace) + DirectionText(record->GetDirection());
    m_classDetail = ClassText(record->GetClassRestriction());
    m_dedicatedDetail = Text(record->IsDedicated() ? kTxtYes : kTxtNo);
}

void BrowserView::ClearServerInfo() {
    m_trackDetail.clear();
    m_classDetail.clear();
    m_dedicatedDetail.clear();
}

void BrowserView::SelectServer(GameSpyServer* record, bool internet) {
    m_selected = record;
    ClearServerInfo();
    if (record && !internet) ShowServerInfo(record);
}

std::string BrowserView::CellText(const GameSpyServer& record, int column) {
    switch (column) {
    case kColumnName: return std::string(record.GetHostName(), strnlen(record.GetHostName(), kHostNameChars));
    case kColumnPlayers: return std::to_string(record.GetNumPlayers()) + "/" + std::to_string(record.GetMaxPlayers());
    case kColumnPing: return WithNumber(kTxtMilliseconds, record.GetPing());
    case kColumnAddress: return record.GetHostIp();
    case kColumnGameType: {
        const int32_t type = record.GetGameType();
        const bool known = type == kMultiplayGameType_StandardRace || type == kMultiplayGameType_LapKnockout;
        return known ? GameSpyServer::GetGameTypeName(type) : "";
    }
    case kColumnPassword: return Text(record.IsPasswordProtected() ? kTxtYes : kTxtNo);
    default: return "";
    }
}

void BrowserView::SortByColumn(int column) {
    if (column < 0 || column >= kNumColumns) return;
    std::stable_sort(m_rows.begin(), m_rows.end(), [column](const GameSpyServer* a, const GameSpyServer* b) {
        if (column == kColumnPing) return a->GetPing() < b->GetPing();
        const std::string x = CellText(*a, column), y = CellText(*b, column);
        if (x.empty() != y.empty()) return y.empty();  // empty texts last
        return strcasecmp(x.c_str(), y.c_str()) < 0;
    });
}

void BrowserView::RemoveStaleServers(uint32_t time) {
    for (int32_t row = GetServerCount() - 1; row >= 0; --row)
        if (m_rows[size_t(row)]->GetLastUpdateTime() < time) RemoveRow(row);
}

void BrowserView::RemoveAllServers() {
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
    GameSpyServer* record = m_rows[size_t(row)];
    // The selection must never outlive its row: a later join or detail would read freed memory.
    if (record == m_selected) {
        m_selected = nullptr;
        ClearServerInfo();
    }
    m_rows.erase(m_rows.begin() + row);
    delete record;
}
