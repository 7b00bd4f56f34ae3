// The network game: a race between machines, as client or server.
#pragma once

#include <cstdint>

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

struct Newton;

// The count of computer racers: the option "aicars" when given, set at each level start.
extern int gNumAICars;

// The difficulty of a car slot's player: the network table in a network game (-1 unset), else
// the AI difficulty.
int GetPlayerDifficulty(int carSlot);
// Test seam until sessions fill the network table.
void SetNetPlayerDifficulty(int carSlot, int difficulty);

class NetGame : public GameSystem {
public:
    explicit NetGame(int) {}
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // True while the client or the server is active.
    bool IsActive() const { return m_active; }
    // True while the network race is at the grid, racing or showing results.
    bool IsRaceStarted() const { return m_raceStarted; }
    uint16_t GetMode() const { return m_mode; }
    void SetMode(uint16_t mode) { m_mode = mode; }
    // Sends a text message to every player.
    void SendText(const char* text, int to, int flags);
    const char* GetLastText() const { return m_lastText; }
    // The race says it is over.
    void OnRaceEnd() { CallTrace_Note("NetGame::OnRaceEnd"); }
    // After a level reset: the race clock and the remote cars from their network states.
    void ResyncAfterReset() { CallTrace_Note("NetGame::ResyncAfterReset"); }
    // Per step.
    void Update() { CallTrace_Note("NetGame::Update"); }
    // Ends the connection state at the end of a game phase.
    void EndGame() { CallTrace_Note("NetGame::EndGame"); }
    bool WantsQuit() const { return false; }
    // The car signal: held while cars are freed or written by the network.
    void LockCars() { CallTrace_Note("NetGame::LockCars"); }
    void UnlockCars() { CallTrace_Note("NetGame::UnlockCars"); }
    // Before a network race: the cars of the session.
    void PrepareCars() { CallTrace_Note("NetGame::PrepareCars"); }
    // The end-of-race statistics (with the banner first) and the end-of-race banner, once a race.
    void ShowNetStats() { CallTrace_Note("NetGame::ShowNetStats"); }
    void ShowBanner() { CallTrace_Note("NetGame::ShowBanner"); }
    // Places a network racer's body from its received states.
    void PositionBody(Newton*) { CallTrace_Note("NetGame::PositionBody"); }

    // Set while a network dialog, the chat line or another text entry holds the keyboard.
    enum { kNumInputBlocks = 3 };
    bool IsInputBlocked() const { return m_inputBlocked[0] || m_inputBlocked[1] || m_inputBlocked[2]; }
    void SetInputBlocked(int which, bool on) {
        if (which >= 0 && which < kNumInputBlocks) m_inputBlocked[which] = on;
    }

    // Whether car i may be driven: a remote car only once it has a placed state. Until the
    // positioner tells, every car is, unless a test says otherwise.
    bool IsCarActive(int car) const { return car < 0 || car >= 32 || !(m_inactiveCars & (1u << car)); }
    void SetCarActive(int car, bool active) {
        if (car >= 0 && car < 32) m_inactiveCars = active ? m_inactiveCars & ~(1u << car) : m_inactiveCars | (1u << car);
    }

    // Until sessions exist only tests make a network game.
    void SetState(bool active, bool raceStarted) {
        m_active = active;
        m_raceStarted = raceStarted;
    }

private:
    bool m_active = false;
    bool m_raceStarted = false;
    bool m_inputBlocked[kNumInputBlocks] = {};
    uint16_t m_mode = 0;
    char m_lastText[128] = {};
    uint32_t m_inactiveCars = 0;
};
