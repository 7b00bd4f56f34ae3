// The host's server set-up dialog: name, password, track, direction, race type, laps, car
// class, player limit, collisions and a dedicated server. It starts from the hosted server's
// record as "server.ini" last saved it; accepting stores the choices in the server's settings
// and starts the server, or, over a running server, announces the change and starts the next
// race. Modal result 2 accepted, 3 cancelled.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gdialog.h"
#include "source/game_objects/fe/feclass.h"

class GButton;
class GEditText;
class ToggleButton;

class ServerSetup : public GDialog {
public:
    FE_DECLARE_CLASS(ServerSetup, GDialog)
    enum { kExitAccept = 2, kExitCancel = 3 };
    enum { kMinPlayers = 2, kMaxPlayers = 8, kMaxLaps = 9, kTextChars = 23 };
    // This dialog's transmission of collisions: the data word is the server's collisions-off.
    enum { kCollisionsOn = 0, kCollisionsOff = 1 };

    explicit ServerSetup(GUI* parent = nullptr) : GDialog(parent) {}

    // The most players a server here may take: 8, except in the public game, where the
    // upstream bandwidth (the override, else the measurement) sets 4..8.
    static int MaxPlayersLimit();
    // Tracks that always run as one single-race lap.
    static bool IsOneLapTrack(int track);

    void OnBegin() override;
    void OnIdle(uint32_t ticks) override;
    void OnNotify(GUI* child, int id, int p1, int p2) override;
    bool OnExit(uint32_t code, GUI* sender) override;

private:
    void FillLists();
    void FillTexts();
    void Accept();

    GButton* m_accept = nullptr;
    GButton* m_cancel = nullptr;
    GButton* m_dedicated = nullptr;
    ToggleButton* m_track = nullptr;
    ToggleButton* m_direction = nullptr;
    ToggleButton* m_raceType = nullptr;
    ToggleButton* m_class = nullptr;
    GEditText* m_serverName = nullptr;
    GEditText* m_password = nullptr;
    ToggleButton* m_laps = nullptr;
    ToggleButton* m_maxClients = nullptr;
    ToggleButton* m_collisions = nullptr;
};
