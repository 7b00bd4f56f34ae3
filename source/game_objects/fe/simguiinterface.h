// The race-time interface: the front end's root while a race runs. Its idle pass runs one
// simulation frame, its paint draws the race scene under the HUD and the overlays, and its keys
// are the race's shortcuts (pause, skipping the arrest sequence, the network chat keys).
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gui.h"
#include "source/game_objects/fe/feclass.h"

// Scan codes of the race's shortcuts.
enum {
    kSimKeyEscape = 1,
    kSimKeyBackspace = 14,
    kSimKeyEnter = 28,
    kSimKeyGrave = 41,
    kSimKeySpace = 57,
    kSimKeyF9 = 67,
    kSimKeyHome = 199,
};

// Game events the interface handles.
enum {
    kSimEventLeaveRace = 110,
    kSimEventCarSelect = 111,
    kSimEventRaceOver = 112,
    kSimEventNetOptions = 113,
    kSimEventServerSetup = 114,
    kSimEventHudOptions = 115,
    kSimEventAudioOptions = 116,
};

class SimGUIInterface : public GInterface {
public:
    FE_DECLARE_CLASS(SimGUIInterface, GInterface)
    explicit SimGUIInterface(GUI* parent = nullptr) : GInterface(parent) {}

    void OnDraw(GDC* dc) override;
    // Hooks its first update, which starts the clock whatever pause earlier screens left.
    void OnBegin() override;
    void OnIdle(uint32_t ticks) override;
    bool OnKeyDown(int key, uint32_t flags) override;
    bool OnKeyUp(int key, uint32_t flags) override;
    // Skips a playing arrest sequence, else pauses the race under the pause menu. The device
    // that asked is not needed on this machine.
    void DoPause(int device);

    // The race scene under a race dialog: the drawing context's view closed around it.
    static void DrawRaceScene(GDC* dc);

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    void OnNetworkKey(int key);
};
