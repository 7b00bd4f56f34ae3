// The network race's dialogs: the in-race network options (server set-up, car, HUD, audio,
// disconnect) and the runners of the server set-up, audio and HUD options over the race.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gdialog.h"
#include "source/game_objects/fe/feclass.h"

// What the dialogs tell the race interface, broadcast to the front end's root object.
enum {
    kNetEventCarSelect = 111,
    kNetEventRaceOver = 112,
    kNetEventDialogClosed = 113,
    kNetEventServerSetup = 114,
    kNetEventHudOptions = 115,
    kNetEventAudioOptions = 116,
};

class NetOptions : public GDialog {
public:
    FE_DECLARE_CLASS(NetOptions, GDialog)
    explicit NetOptions(GUI* parent = nullptr) : GDialog(parent) {}

    void OnBegin() override;
    // The car button follows the network game's pending state.
    void OnIdle(uint32_t ticks) override;
    void OnNotify(GUI* child, int id, int p1, int p2) override;
    bool OnExit(uint32_t code, GUI* sender) override;

    // One button's press, as its notice gives it.
    void Press(GUI* button);

private:
    GUI* m_server = nullptr;
    GUI* m_car = nullptr;
    GUI* m_hud = nullptr;
    GUI* m_audio = nullptr;
    GUI* m_disconnect = nullptr;
    GUI* m_ok = nullptr;
};

// Tests: called once a network dialog's modal run has begun.
void NetDialogs_SetStartHook(void (*start)(GUI* dialog));
