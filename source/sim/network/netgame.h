// The network game: a race between machines, as client or server.
#pragma once

#include <cstdint>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "source/sim/network/netplayerlist.h"
#include "source/sim/network/positioner.h"
#include "source/sim/race/carslot.h"
#include "source/utilities/debug/calltrace.h"
#include "pc/tarn/signals.h"
#include "source/utilities/system_init/gamesystem.h"

struct Newton;
class Car_tObj;
class NetMessage;
struct MsgSpam;
struct MsgDistantSpam;

// The count of computer racers: the option "aicars" when given, set at each level start.
extern int gNumAICars;

// The difficulty of a car slot's player: the network table in a network game (-1 unset), else
// the AI difficulty.
int GetPlayerDifficulty(int carSlot);
// Whether the car races in the network race's standings: its player set a difficulty, or it is a
// computer racer the host added (which has none).
bool IsNetRaceEntrant(int carSlot);
// Test seam until sessions fill the network table.
void SetNetPlayerDifficulty(int carSlot, int difficulty);

// The hub of network play on every machine; the player table is its base.
// The network game's states: the server drives them, every machine follows.
enum {
    NETGAME_STATE_NULL = 0,
    NETGAME_STATE_PAUSED = 1,
    NETGAME_STATE_SETUP = 2,
    NETGAME_STATE_LOADINGCARS = 3,
    NETGAME_STATE_GRID = 4,
    NETGAME_STATE_RACING = 5,
    NETGAME_STATE_RESULTS = 6,
};

class NetgameFE;
class GameRules;

// The hub of network play on every machine; the player table is its base. State changes are
// two-staged: every change writes the pending state, CommitState copies it into the committed
// one. Both, and the request flags, are written on the service thread and the main thread.
class NetGame : public GameSystem, public virtual NetPlayerList {
public:
    explicit NetGame(int);
    ~NetGame() override;
    // The connection manager and the message handler live from system start to system end.
    void SystemInit() override;
    void SystemDeInit() override;
    // The level start opens the gate for remote car states.
    void LevelInit() override;
    void LevelDeInit() override;
    // A client in a started race waits for the cars of the race.
    void LevelReset() override;

    bool IsAcceptingCarStates() const { return m_acceptCarStates.load() != 0; }
    // The level start has just built the cars from the player table.
    bool AreCarsLoadedByLevel() const { return m_carsLoadedByLevel.load() != 0; }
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

    // True while the client is active or the server runs.
    bool IsActive() const;
    // The committed state is the grid or later.
    bool IsRaceStarted() const { return m_state.load() >= NETGAME_STATE_GRID; }
    // A game that loaded while the race ran keeps its race clock for the host's: until the
    // clock is synchronised, the cars take the host's states at any time.
    void AwaitRaceClock() { m_awaitingRaceClock = 1; }
    bool IsAwaitingRaceClock() const { return m_awaitingRaceClock.load() != 0; }
    // Some network-driven car has a state queued: the host's race time is known here.
    bool HasRemoteCarState() { return SmallestNewestRemoteTime() != 0; }
    // The pending state.
    int16_t GetMode() const { return m_nextState.load(); }
    void CommitState() { m_state.store(m_nextState.load()); }
    // The server's game state 2..7; others change nothing.
    void OnServerState(int16_t value);
    // Once per simulation step.
    void Update();
    void ProcessRequests();
    // Between races on a loaded track: the cars of the next race, or none and the set-up.
    void ReloadCars();
    void ReturnToSetup();
    // A client joining a race in progress takes the race clock from the remote cars.
    void SyncRaceClock();
    // Whether car i may be driven: a network car only once a placed state says so.
    bool IsCarActive(int car);
    // After a game phase: no game, no players, no connections.
    void Reset();
    bool IsQuitRequested() const { return false; }
    // Before a join: as Reset, but the server and the connections stay.
    void ResetForJoin();
    // Every car slot unused, no cars counted.
    void ResetCarSlots();
    void SetNetgameFE(NetgameFE* overlay) { m_netgameFE = overlay; }
    NetgameFE* GetNetgameFE() const { return m_netgameFE; }
    // A line for the chat overlay; nothing while there is none. Lines come from the service
    // thread too: they wait in a queue that the overlay takes on the main thread.
    void AddMessage(const char16_t* text, int16_t sender, bool whisper);
    // Lines the overlay's queue had no room for.
    uint32_t GetDroppedLines() const { return m_pendingLinesDropped.load(); }
    void AddMessageText(const char* text, int16_t sender, bool whisper);
    // Main thread: hands the waiting lines to the overlay.
    void DeliverMessages();
    // 23 characters at most; null leaves the name.
    void SetGameName(const char* name);
    const char* GetGameName() const { return m_gameName; }
    static int GetTrackTextId(int track);
    // The race says it is over: a host's server ends the race (its results, or the next race).
    void OnRaceOver();
    // The server's game data: the car count it announces and the remote cars' disabled word.
    void SetServerCarCount(uint8_t count) { m_serverCarCount = count; }
    void SetAllRemoteCarsDisabled(uint32_t disabled) { m_allRemoteCarsDisabled = disabled; }
    int32_t GetUpdatesPerSecond() const { return m_updatesPerSecond; }
    // The clock's time scale for the newest remote time the positioner met: a spectator runs
    // slower or faster to stay level with the remote cars, a driver runs faster when behind.
    float CatchUpScale(uint32_t newestRemoteTime) const;

    // The car-state gate between the service thread and the main thread: an auto-reset
    // signal, free when set. The service thread only tries it.
    void CreateGate();
    void DestroyGate();
    bool TryGate();
    void WaitGate();
    void ReleaseGate();

    // Remote car states, on the network thread: filed in the car's queue only while the race
    // has started, the level takes car states, the car index is below 24 and the gate is free
    // at once; anything else drops the state. A client's byte 1 means nothing: the server
    // writes the index CheckCarStateSender answers there before it passes a state on.
    void OnCarState(const MsgSpam& msg);
    void OnDistantCarState(const MsgDistantSpam& msg);
    // The server's check of a client's full state: the car index of the player with the
    // message's client id, or -1 when there is none or it speaks over another connection. The
    // state's compartment (flag bits 9..14) goes to compartment.
    int CheckCarStateSender(const MsgSpam& msg, int16_t connectionId, uint32_t* compartment);

    // Sends a text message to every player.
    void SendText(const char* text, int to, int flags);
    const char* GetLastText() const { return m_lastText; }
    // Before a network race: the cars of the session.
    void PrepareCars() { CallTrace_Note("NetGame::PrepareCars"); }
    // The hosted race's data starts afresh: a new race's loading, the grid.
    void ResetRaceData() { CallTrace_Note("NetGame::ResetRaceData"); }
    // The end-of-race standings panel (with the banner first) and the end-of-race banner, each
    // once a race, over the chat overlay or the race screen; nothing once the race is over.
    void ShowNetStats();
    void ShowBanner();

    // Set while a network dialog, the quick chat or the chat window holds the keyboard: the
    // chat overlay's first three flags.
    bool IsInputBlocked() const {
        return GetOverlayFlag(kOverlayNetDialogOpen) || GetOverlayFlag(kOverlayQuickChatOpen) ||
               GetOverlayFlag(kOverlayChatWindowOpen);
    }
    // The race's network dialogs, run modally over the race with the network-dialog flag set; a
    // dialog whose layout is missing is skipped.
    void RunNetOptions();
    void RunServerSetup();
    void RunHudOptions();
    void RunAudioOptions();
    // The chat overlay's five flags, shared with the front end and cleared by Reset.
    enum {
        kOverlayNetDialogOpen = 0,
        kOverlayQuickChatOpen = 1,
        kOverlayChatWindowOpen = 2,
        kOverlayDedicatedResults = 3,
        kOverlayCarSelectRunning = 4,
        kNumOverlayFlags = 5
    };
    bool GetOverlayFlag(int which) const { return which >= 0 && which < kNumOverlayFlags && m_overlayFlags[which]; }
    void SetOverlayFlag(int which, bool on) {
        if (which >= 0 && which < kNumOverlayFlags) m_overlayFlags[which] = on;
    }

    // Tests: a network game without a client or a server, started or not.
    void SetState(bool active, bool raceStarted) {
        m_testActive = active;
        m_nextState.store(raceStarted ? NETGAME_STATE_GRID : NETGAME_STATE_NULL);
        CommitState();
    }
    void SetMode(int16_t mode) { m_nextState.store(mode); }
    // Tests: the handler the next SystemInit installs in place of a new one; the network game
    // owns it from then on.
    void SetMessageHandlerForTest(NetMessage* handler) { m_messageHandler = handler; }
    // Tests: a car the AI must leave alone.
    void SetCarActive(int car, bool active) {
        if (car >= 0 && car < 32) m_inactiveCars = active ? m_inactiveCars & ~(1u << car) : m_inactiveCars | (1u << car);
    }
    // The remote-car positioner; the body of a remote car asks it for every step.
    Positioner& GetPositioner() { return m_positioner; }
    bool IsLeaveRaceRequested() const { return m_leaveRaceRequest.load() != 0; }
    bool IsRaceOverRequested() const { return m_raceOverRequest.load() != 0; }
    bool IsReloadCarsRequested() const { return m_reloadCarsRequest.load() != 0; }
    bool IsReturnToSetupRequested() const { return m_returnToSetupRequest.load() != 0; }

private:
    void ClearFlags();
    // Copies every racer's car slot into the game rules; returns the car count.
    int ApplyCarSlots();
    void FillAnnouncedCars(GameRules& rules, int announced);
    void ResetState();
    void MeasureUpdateRate(uint32_t now);
    void PlaceRemoteCars();
    // The car of a player who left: off the road, out of the standings, its driver stopped.
    void TakeOffRoad(int car);
    // Once a second of the race clock, where every car of the race is: each game's log can then
    // be held against the others'.
    void ReportCarsEachSecond();
    void AddComputerRacers(int players, int count);
    void StartCars();
    void AttachViewsToCars();
    void ShowSpectatorViews();
    void RestartProps();
    void WaitForCars();
    uint32_t SmallestNewestRemoteTime();
    bool FindRaceClockTime(uint32_t* t);
    bool IsServerRunning() const;

    std::atomic<int16_t> m_nextState{NETGAME_STATE_NULL};
    std::atomic<int16_t> m_state{NETGAME_STATE_NULL};
    std::atomic<uint32_t> m_acceptCarStates{0};
    std::atomic<uint32_t> m_awaitingRaceClock{0};
    std::atomic<uint32_t> m_reloadCarsRequest{0};
    std::atomic<uint32_t> m_returnToSetupRequest{0};
    std::atomic<uint32_t> m_leaveRaceRequest{0};
    std::atomic<uint32_t> m_raceOverRequest{0};
    std::atomic<uint32_t> m_carsLoadedByLevel{0};
    uint32_t m_netStatsShown = 0;
    uint32_t m_bannerShown = 0;
    int32_t m_updatesPerSecond = 0;
    uint8_t m_serverCarCount = 0;
    uint32_t m_allRemoteCarsDisabled = 0;
    char m_gameName[NetPlayerInfo::kNameSize] = {};
    Positioner m_positioner{*this};
    SIGNAL m_carStateGate = {};
    bool m_gateReady = false;
    NetgameFE* m_netgameFE = nullptr;
    struct PendingLine {
        std::u16string text;
        int16_t sender;
        bool whisper;
    };
    enum { kMaxPendingLines = 256 };
    std::mutex m_pendingLinesLock;
    std::vector<PendingLine> m_pendingLines;
    std::atomic<uint32_t> m_pendingLinesDropped{0};
    // The update limiter and the rate window, in milliseconds of the tick count.
    bool m_updatedOnce = false;
    uint32_t m_lastUpdateTime = 0;
    uint32_t m_rateWindowStart = 0;
    int32_t m_rateCount = 0;
    int32_t m_reportedSecond = -1;

    NetMessage* m_messageHandler = nullptr;
    bool m_testActive = false;
    uint32_t m_inactiveCars = 0;
    bool m_overlayFlags[kNumOverlayFlags] = {};
    char m_lastText[128] = {};
};

// True while this machine plays a network game, as a client or as the host.
bool InNetworkGame();
