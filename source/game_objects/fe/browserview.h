// The multiplayer screen's list of game servers, filled by the server browser. It owns the
// server records of its rows. For now it keeps the rows only: nothing draws them.
#pragma once

#include <cstdint>
#include <vector>

class GameSpyServer;

class BrowserView {
public:
    enum { kMaxRows = 1000 };

    BrowserView() = default;
    ~BrowserView();
    BrowserView(const BrowserView&) = delete;
    BrowserView& operator=(const BrowserView&) = delete;

    bool HasRoom() const;
    // The record of the first row with this address text and game port, or null.
    GameSpyServer* FindServer(const char* address, int32_t port) const;
    // update false appends a row (the first row goes when the list is over its maximum); true
    // rewrites the record's own row, and nothing when it has none.
    void AddServer(GameSpyServer* record, bool update);
    // Details of the selected server; nothing else is shown yet.
    void ShowServerInfo(GameSpyServer* record);
    // Removes, last row first, every row whose record was last updated before time.
    void RemoveStaleServers(uint32_t time);
    void RemoveAllServers();
    int32_t GetServerCount() const { return int32_t(m_rows.size()); }
    GameSpyServer* GetServer(int32_t row) const;
    int32_t FindRow(const GameSpyServer* record) const;
    void RemoveRow(int32_t row);
    void SelectServer(GameSpyServer* record) { m_selected = record; }
    GameSpyServer* GetSelectedServer() const { return m_selected; }

private:
    std::vector<GameSpyServer*> m_rows;
    GameSpyServer* m_selected = nullptr;
};
