// The multiplayer screen: the front end's door to network play. It shows one view at a time (the
// LAN or Internet server list, or the private view where the player types an address), keeps the
// player's network name, the bandwidth line and the server count, and hosts or joins a game.
// Only one exists at a time. Its modal run ends with 2 when a game was joined or hosted, with 19
// on Back.
#pragma once

#include <cstdint>
#include <string>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

class BrowserView;
class GButton;
class GEditText;
class GListBox;
class GText;
class TypeSpinCtl;

class MultiplayerScreen : public GInterface {
public:
    FE_DECLARE_CLASS(MultiplayerScreen, GInterface)
    enum { kExitJoined = 2, kExitBack = 19 };
    enum { kNumViewModes = 3 };

    explicit MultiplayerScreen(GUI* parent = nullptr);
    ~MultiplayerScreen() override;

    static MultiplayerScreen* GetInstance() { return m_theInstance; }
    // The current view when it is a server list, else null.
    BrowserView* GetBrowserView() const;
    GUI* GetView() const { return m_view; }
    int GetViewMode() const { return m_viewMode; }
    // Switches the server browser to the mode and turns the view spin to it; the view follows
    // at the next idle step.
    void SetBrowserMode(int mode);
    // Rebuilds the view for the browser-view setup field.
    void UpdateView();
    // Destroys the current view and shows this one (made elsewhere, a child of the screen).
    void PutView(GUI* view, int mode);
    // Runs the server set-up dialog; a running server is joined (unless dedicated) and ends the
    // screen with 2.
    void HostGame();
    // Clears the screen history and ends the modal run.
    void ExitToGame(int code);
    // The bandwidth line for the browser's current mode.
    static std::string BandwidthLine();

    // The join both views share: tries the address, asking for a password while the server
    // refuses for want of one. True when the client joined.
    struct JoinRequest {
        std::string address;  // cut to 15 characters
        uint16_t port = 0;    // 0 keeps the configured game port
        int firstAttempt = 0;
        bool askPasswordFirst = false;
        bool rememberAddress = false;
    };
    static bool RunJoin(GUI* view, JoinRequest request);
    // Tests: called once the password box's modal run, or the server set-up's, has begun.
    static void SetPasswordStartHook(void (*start)(GUI* box));
    static void SetHostStartHook(void (*start)(GUI* dialog));

    void OnBegin() override;
    void OnIdle(uint32_t ticks) override;
    void OnNotify(GUI* source, int id, int p1, int p2) override;
    void OnEnd() override;

private:
    void UpdateServerCount();

    static MultiplayerScreen* m_theInstance;
    GButton* m_back = nullptr;
    GButton* m_retest = nullptr;
    GEditText* m_name = nullptr;
    GText* m_sysMsg = nullptr;
    GUI* m_numServers = nullptr;
    TypeSpinCtl* m_spin = nullptr;
    int m_viewMode = -1;
    GUI* m_view = nullptr;
};

// The private view: join a server by its address, or host.
class PrivateView : public GWidget {
public:
    FE_DECLARE_CLASS(PrivateView, GWidget)
    enum { kRecentAddresses = 5 };
    explicit PrivateView(GUI* parent = nullptr) : GWidget(parent) {}

    void OnBegin() override;
    void OnIdle(uint32_t ticks) override;
    void OnNotify(GUI* source, int id, int p1, int p2) override;
    void Join();
    void ExitToGame(int code);

private:
    MultiplayerScreen* m_owner = nullptr;
    GButton* m_host = nullptr;
    GButton* m_join = nullptr;
    GEditText* m_address = nullptr;
    GListBox* m_recent = nullptr;
};
