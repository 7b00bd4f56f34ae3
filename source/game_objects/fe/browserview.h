// The multiplayer screen's list of game servers, filled by the server browser. It owns the
// server records of its rows, builds each row's six cells and the details of the selected
// server; its idle step runs the browser, its buttons host, join and refresh.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

class GameSpyServer;
class GListItem;
class GButton;
class GListBox;
class GText;
class MultiplayerScreen;

class BrowserView : public GWidget {
public:
    FE_DECLARE_CLASS(BrowserView, GWidget)
    enum { kMaxRows = 1000 };
    // The columns, in the order the rows show them.
    enum { kColumnName, kColumnPlayers, kColumnPing, kColumnAddress, kColumnGameType, kColumnPassword, kNumColumns };
    enum { kHostNameChars = 23 };

    explicit BrowserView(GUI* parent = nullptr) : GWidget(parent) {}
    ~BrowserView() override;
    BrowserView(const BrowserView&) = delete;
    BrowserView& operator=(const BrowserView&) = delete;

    bool HasRoom() const;
    // The record of the first row with this address text and game port, or null.
    GameSpyServer* FindServer(const char* address, int32_t port) const;
    // update false appends a row (the first row goes when the list is over its maximum); true
    // rewrites the record's own row, and nothing when it has none.
    void AddServer(GameSpyServer* record, bool update);
    // Fills the details when the record is the selected server.
    void ShowServerInfo(GameSpyServer* record);
    void ClearServerInfo();
    const std::string& GetTrackDetail() const { return m_trackDetail; }
    const std::string& GetClassDetail() const { return m_classDetail; }
    const std::string& GetDedicatedDetail() const { return m_dedicatedDetail; }
    // A cell of a server's row. Values from the network are only shown when they are known.
    static std::string CellText(const GameSpyServer& record, int column);
    // Orders the rows by a column: the ping as a number, the others by their text (empty
    // texts last, without regard to case).
    void SortByColumn(int column);
    // The ping cells' order: null items last, then by the signed data word.
    static int CompareByData(const GListItem* a, const GListItem* b, void* argument);
    // Removes, last row first, every row whose record was last updated before time.
    void RemoveStaleServers(uint32_t time);
    void RemoveAllServers();
    int32_t GetServerCount() const { return int32_t(m_rows.size()); }
    GameSpyServer* GetServer(int32_t row) const;
    int32_t FindRow(const GameSpyServer* record) const;
    void RemoveRow(int32_t row);
    // A LAN server's details show at once; an Internet server's when its next answer comes.
    void SelectServer(GameSpyServer* record, bool internet = false);
    GameSpyServer* GetSelectedServer() const { return m_selected; }

    void OnBegin() override;
    void OnIdle(uint32_t ticks) override;
    void OnNotify(GUI* source, int id, int p1, int p2) override;
    void OnEnd() override;
    // Joins the selected server, asking first for a password when it wants one.
    void Join();
    void ExitToGame(int code);
    // The host button's rule: in the public game without an override it waits at most this long
    // for a bandwidth measurement, by the system's tick count.
    enum : uint32_t { kHostWaitMs = 5000 };
    static bool HostAllowed(uint32_t now);
    static void ResetHostWindowForTest();

private:
    void UpdateButtons();
    void SetDetail(GText* text, const std::string& value);
    // Writes a record's cells into the list box's row; insert makes the row first.
    void WriteRow(int32_t row, const GameSpyServer& record, bool insert);
    void WriteAllRows();
    void OnListSelection();

    MultiplayerScreen* m_owner = nullptr;
    GButton* m_host = nullptr;
    GButton* m_join = nullptr;
    GButton* m_refresh = nullptr;
    GButton* m_sortButtons[kNumColumns] = {};
    GListBox* m_list = nullptr;
    GText* m_track = nullptr;
    GText* m_class = nullptr;
    GText* m_dedicated = nullptr;
    std::vector<GameSpyServer*> m_rows;
    GameSpyServer* m_selected = nullptr;
    std::string m_trackDetail, m_classDetail, m_dedicatedDetail;
};
