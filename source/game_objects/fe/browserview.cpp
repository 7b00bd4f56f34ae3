#include "source/game_objects/fe/browserview.h"

#include <cstring>

#include "source/sim/gamespyapp/gamespyserver.h"
#include "source/utilities/debug/ssassert.h"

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
}

void BrowserView::RemoveStaleServers(uint32_t time) {
    for (int32_t row = GetServerCount() - 1; row >= 0; --row)
        if (m_rows[size_t(row)]->GetLastUpdateTime() < time) RemoveRow(row);
}

void BrowserView::RemoveAllServers() {
    m_selected = nullptr;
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
    if (record == m_selected) m_selected = nullptr;
    m_rows.erase(m_rows.begin() + row);
    delete record;
}
