// The multiplayer screen: the front end's door to network play. Only one exists at a time. For
// now it holds its server list only: it has no layout, views or buttons yet.
#pragma once

class BrowserView;

class MultiplayerScreen {
public:
    MultiplayerScreen();
    ~MultiplayerScreen();
    MultiplayerScreen(const MultiplayerScreen&) = delete;
    MultiplayerScreen& operator=(const MultiplayerScreen&) = delete;

    static MultiplayerScreen* GetInstance() { return m_theInstance; }
    // The server list, or null while the screen shows no browser view.
    BrowserView* GetBrowserView() const { return m_view; }
    // Switches the screen and the server browser to a game kind (0 LAN, 1 Internet, 2 private).
    void SetGameKind(int kind);
    int GetGameKind() const { return m_gameKind; }

private:
    static MultiplayerScreen* m_theInstance;
    BrowserView* m_view = nullptr;
    int m_gameKind = 0;
};
