// The network game: a race between machines, as client or server.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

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

// A player's state in the player table.
enum { CLIENT_STATE_LOADING = 7, CLIENT_STATE_OBSERVER = 8, CLIENT_STATE_RACER = 9 };

// One player of the network game. The server sends the record whole, so its layout is fixed.
struct NetPlayerInfo {
    enum { kNameSize = 24 };
    int16_t clientId;      // the key of the table
    int16_t connectionId;  // the server's connection the player came on
    char name[kNameSize];  // always terminated
    int16_t carIndex;      // the game rules' car slot of the player's car, -1 none
    int16_t unused0;
    CarSlot carSlot;      // the car and settings the player chose
    int16_t state;        // CLIENT_STATE_
    int16_t gameState;    // the player's last reported game state
    uint8_t carFlag;
    uint8_t unused1;
    int16_t winsOther, racesOther, winsKnockout, racesKnockout;
    int16_t unused2;
    int32_t ping;  // ms
    uint8_t unused3[20];
};
static_assert(sizeof(NetPlayerInfo) == 168 && __builtin_offsetof(NetPlayerInfo, carSlot) == 32 &&
                  __builtin_offsetof(NetPlayerInfo, state) == 128 && __builtin_offsetof(NetPlayerInfo, ping) == 144,
              "player record");

class NetGame : public GameSystem {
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
    // A player's car, state and car slot as the server sets them; an unknown client changes
    // nothing.
    void OnRacerUpdate(int16_t clientId, int16_t carIndex, int16_t state, const CarSlot& slot);
    // The client's name, null for none; one record shared by every caller, valid until the next
    // call.
    const char* GetPlayerName(int16_t clientId);
    // The client driving the car, -1 for none.
    int16_t GetClientIdByCar(int carIndex);
    // Players in state CLIENT_STATE_RACER.
    int CountRacers();
    int GetNumPlayers();
    void ClearPlayers();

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
    std::mutex m_playersLock;
    std::vector<NetPlayerInfo> m_players;
    bool m_acceptCarStates = false;
    bool m_carsLoadedByLevel = false;
    bool m_active = false;
    bool m_raceStarted = false;
    bool m_inputBlocked[kNumInputBlocks] = {};
    uint16_t m_mode = 0;
    char m_lastText[128] = {};
    uint32_t m_inactiveCars = 0;
};
