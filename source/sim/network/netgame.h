// The network game: a race between machines, as client or server.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "source/sim/network/netplayerlist.h"
#include "source/sim/race/carslot.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

struct Newton;
class NetMessage;

// The count of computer racers: the option "aicars" when given, set at each level start.
extern int gNumAICars;

// The difficulty of a car slot's player: the network table in a network game (-1 unset), else
// the AI difficulty.
int GetPlayerDifficulty(int carSlot);
// Test seam until sessions fill the network table.
void SetNetPlayerDifficulty(int carSlot, int difficulty);

// The hub of network play on every machine; the player table is its base.
class NetGame : public GameSystem, public virtual NetPlayerList {
public:
    explicit NetGame(int) {}
    // The connection manager and the message handler live from system start to system end.
    void SystemInit() override;
    void SystemDeInit() override;
    // The level start opens the gate for remote car states.
    void LevelInit() override { m_acceptCarStates = true; }
    void LevelDeInit() override {
        m_acceptCarStates = false;
        m_carsLoadedByLevel = false;
    }
    void LevelReset() override {}

    // Set by the network game's own level start; until then the AI's level start is the first.
    bool IsAcceptingCarStates() const { return m_acceptCarStates; }
    // The level start has just built the cars from the player table.
    bool AreCarsLoadedByLevel() const { return m_carsLoadedByLevel; }
    // During a network race's level start: the game rules' car slots become those of the
    // player table's racers, and the race counts as on the grid. A table without a racer ends
    // this machine's part in the game.
    void OnCarsLoaded();

    // The player table. A join of a known client renames it and keeps its car; a name is cut
    // to 23 characters.
    void OnPlayerJoined(int16_t clientId, const char* name, int16_t connectionId);
    // A player's car, state and car slot as the server sets them; an unknown client, or a car
    // index outside the race's slots (-1 is none), changes nothing.
    void OnRacerUpdate(int16_t clientId, int16_t carIndex, int16_t state, const CarSlot& slot);
    // Copies the client's name into out; false for no such client.
    bool GetPlayerName(int16_t clientId, char (&out)[NetPlayerInfo::kNameSize]);
    // The client driving the car, -1 for none.
    int16_t GetClientIdByCar(int carIndex);
    // The car flag of the car's player, 255 for none.
    uint8_t GetPlayerFlagByCar(int carIndex);
    // Players in state CLIENT_STATE_RACER.
    int CountRacers();
    // True when every racer last reported the state; true without racers.
    bool AllRacersReported(int16_t state);

    // True while the client or the server is active.
    bool IsActive() const { return m_active; }
    // True while the network race is at the grid, racing or showing results.
    bool IsRaceStarted() const { return m_raceStarted; }
    // The network game's states (GetMode): from the grid on the race counts as started.
    enum { kStateNull = 0, kStateSetup = 2, kStateLoadingCars = 3, kStateGrid = 4, kStateRacing = 5, kStateResults = 6 };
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
    // Copies every racer's car slot into the game rules; returns how many.
    int ApplyCarSlots();

    NetMessage* m_messageHandler = nullptr;
    bool m_acceptCarStates = false;
    bool m_carsLoadedByLevel = false;
    bool m_active = false;
    bool m_raceStarted = false;
    bool m_inputBlocked[kNumInputBlocks] = {};
    uint16_t m_mode = 0;
    char m_lastText[128] = {};
    uint32_t m_inactiveCars = 0;
};
