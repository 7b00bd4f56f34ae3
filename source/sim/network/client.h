// The network client: this machine's side of a network game as a player. It joins a server,
// keeps one record of its TCP and UDP connections, handles every message the server sends,
// reports its own state and sends its player's car state many times a second. It also serves
// the host's own player, whose messages travel by direct calls instead of the network.
//
// Join, Disconnect, Update and the senders run on the main thread; ProcessIncomingMessage and
// OnConnectionLost on the comm layer's service thread. Every field both threads touch is read
// and written under the client's lock (also taken by the player table's visitors); the lock is
// never held across a call into the player table, the race or the network.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "port/win/win.h"
#include "source/sim/network/clientlist.h"
#include "source/sim/network/netplayerlist.h"
#include "source/sim/race/carslot.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"
#include "source/game_objects/fe/launcher.h"

class Car_tObj;
class GUI;
class ClientSpamBitStream;
class ServerSpamBitStream;
class ServerSmallSpamBitStream;

// Sent to the launcher shell when the game joins a server from the command line.
extern const LauncherStatusRecord kLauncherJoined;
// Sent before the game quits because joining failed or the server refused the car.
extern const LauncherStatusRecord kLauncherJoinFailed;

class Client : public GameSystem {
public:
    enum : uint32_t { kReasonConnectionLost = 15, kReasonLeft = 16, kReasonPassword = 2 };
    enum : uint32_t {
        kJoinGiveUpMs = 30000,
        kAttemptGiveUpMs = 15000,
        // between two tries of a join that may still succeed
        kJoinRetryPauseMs = 3000,
        kLeaveWaitMs = 7500,
        kTcpPingMs = 10000,
        kUdpPingMs = 5000,
    };
    enum { kPasswordSize = 24, kCarNameSize = 32, kCarParameterSize = 1576 };

    Client();
    ~Client() override;
    void SystemInit() override;
    void SystemDeInit() override;
    void LevelInit() override {}
    void LevelDeInit() override;
    void LevelReset() override {}

    // ---- joining and leaving (main thread) ----------------------------------------------------
    // Runs the connecting dialog until the server takes the client, or refuses it for what a
    // retry cannot change (the password, another version, a host that is closing), or 30 s pass
    // in all (then the program ends). Tries that may still succeed (a full host, a running race,
    // a host that did not answer) are repeated after a pause. A join that ends without the
    // password being the cause tells the player why. The view and the first-attempt flag change
    // nothing.
    void Join(const char* address, uint16_t port, void* view, int firstAttempt);
    // Why the last join ended without a game; empty after a join that succeeded.
    const char* GetJoinEnd() const { return m_joinEnd; }
    // Leaves a connected server: waits up to 7.5 s for the connection to close.
    void Disconnect(uint32_t reason);
    // One connecting attempt inside the dialog: 2 joined, 3 failed or refused.
    int RunConnectingAttempt();
    // Once per simulation step while active.
    void Update();

    // ---- the service thread -------------------------------------------------------------------
    void ProcessIncomingMessage(ClientRecord* record, const uint8_t* message, uint32_t length);
    // Main thread: the messages that change the game, in their order of arrival.
    void RunMainThreadWork();
    void OnConnectionLost();

    // ---- names, password and car --------------------------------------------------------------
    void SetPlayerName(const char* name);
    void InitPlayerName(int player);
    void SetPassword(const char* text);
    bool RequestCar(const CarSlot& slot);
    void SendCarRequest();
    void Observe();
    void ClearCar();
    // Copies the server's car parameters into the player's car once they arrived.
    bool CopyCarParameters(Car_tObj* car);
    // Picks a car to watch; with none to watch the client leaves the game (reason 16).
    void CheckWatchCar();
    bool WatchAnotherCar();

    // ---- senders (through the connection record) ----------------------------------------------
    void SendConnect();
    void SendPing(uint32_t option);
    void SendAddConnection();
    void SendChat(const char* text);
    void SendChatWide(const char16_t* text, int count);
    void SendDirectedMessage(const char* text, uint16_t addressee);
    void SendVote(uint8_t kind, uint32_t value);
    void VoteRestart();
    void RequestName(const char* name);
    void SendGhost(int16_t clientId, uint8_t ticks);
    // A car's completed lap (its lap and race ticks) for the other players; only while active
    // and never for a network-driven car.
    void SendLapStats(int car, int lap, float raceTicks);
    void SendRaw(const void* data, int length, uint32_t option);
    // One line in "client.txt": date, time and "ERROR: text".
    static void LogError(const char* text);

    // ---- accessors ------------------------------------------------------------------------------
    bool IsActive() const { return m_active.load() != 0; }
    void SetActive(bool on) { m_active.store(on ? 1 : 0); }
    // The server goes back to the set-up: the next report tells it this client's state again,
    // even when that state has not changed.
    void ForgetReportedGameState();
    // Tells the server the network game's pending state when it changed (or while loading);
    // true when a report went out.
    bool ReportGameState();
    int16_t GetState() const { return m_state.load(); }
    void SetState(int16_t state) { m_state.store(state); }
    uint32_t GetRefusalReason() const { return m_disconnectReason.load(); }
    int16_t GetClientId() const { return m_clientId.load(); }
    void SetClientId(int16_t id) { m_clientId.store(id); }
    int16_t GetCarIndex() const { return m_carIndex.load(); }
    void SetCarIndex(int16_t index) { m_carIndex.store(index); }
    int32_t GetPlayerNumber() const { return m_playerNumber; }
    const char* GetServerAddress() const { return m_serverAddress; }
    uint16_t GetServerPort() const { return m_serverPort; }
    ClientRecord& GetConnectionRecord() { return m_record; }
    void ClearRecord();
    // Copies under the lock.
    void GetName(char (&out)[NetPlayerInfo::kNameSize]);
    void SetName(const char* name);
    CarSlot GetCarSlot();
    bool IsCarChosen() const { return m_carChosen.load() != 0; }
    bool HasCarData() const { return m_carDataReceived.load() != 0; }
    void GetCarName(char (&out)[kCarNameSize]);
    // The client's lock: the player table's visitors take it too.
    std::recursive_mutex& GetLock() { return m_lock; }
    // 1 while the cabinet's shifter watch holds this machine's car in automatic, else 0.
    void SetForcedAutomatic(uint8_t forced) { m_forcedAutomatic = forced; }
    uint8_t GetForcedAutomatic() const { return m_forcedAutomatic; }

    // The race interface's hooks: leaving the race (nothing to do yet) and the car selection
    // dialog, asked for by the network game while it sets up a race.
    void LeaveRace(GUI*) {}
    void RunCarSelect();
    // The name of a vehicle id (8-bit text); "Unknown Vehicle" for an id without one.
    static const char* GetVehicleName(int id);

    // ---- test seams -----------------------------------------------------------------------------
    // Car states that reach the intake go here instead while set (the message, distant or not).
    void SetCarStateSink(std::function<void(const uint8_t*, bool)> sink) { m_carStateSink = std::move(sink); }
    // Server messages the main thread's queue had no room for.
    uint32_t GetMainWorkDropped() const { return m_mainWorkDropped.load(); }
    // The frame counter of the car-state sender.
    uint32_t GetCarStateFrames() const { return m_carStateFrames; }

private:
    struct MainWork {
        ClientRecord record;
        std::vector<uint8_t> bytes;
    };
    static bool TouchesGame(uint8_t id);
    void Dispatch(ClientRecord* record, const uint8_t* message, uint32_t length);
    // The join conversation and the message table.
    void OnConnectionControl(ClientRecord* record, const uint8_t* message, uint32_t length);
    void OnClientJoined(ClientRecord* record, const uint8_t* message, uint32_t length);
    void OnGameData(const uint8_t* message, uint32_t length);
    void OnClientUpdate(const uint8_t* message, uint32_t length);
    void OnClientRemove(const uint8_t* message, uint32_t length);
    void OnRacerUpdate(ClientRecord* record, const uint8_t* message, uint32_t length);
    void OnCarDenied(ClientRecord* record);
    void OnCarData(const uint8_t* message, uint32_t length);
    void OnChat(const uint8_t* message, uint32_t length, bool wide);
    void OnFormatMessage(const uint8_t* message, uint32_t length);
    void OnStats(const uint8_t* message, uint32_t length);
    void OnServerDisconnect(ClientRecord* record, const uint8_t* message, uint32_t length);
    void OnRequestName(const uint8_t* message, uint32_t length);
    void OnLapKnockout(const uint8_t* message, uint32_t length);
    void OnLapStats(const uint8_t* message, uint32_t length);
    void OnRaceResult(const uint8_t* message, uint32_t length);
    void OnAddDummyCar(const uint8_t* message, uint32_t length);
    void OnGhost(const uint8_t* message, uint32_t length);
    void OnFocus(const uint8_t* message, uint32_t length);
    void OnSpamBlock(const uint8_t* message, uint32_t length);
    void OnQuantisedSpam(const uint8_t* message, uint32_t length, bool distant);
    void OnPingReply(const uint8_t* message, uint32_t length);
    void OnPingReport(const uint8_t* message, uint32_t length);
    void ToIntake(const uint8_t* message, bool distant);
    static bool IsRacerOrObserverState(int16_t state);
    // The car's participant leaves the race and the result race.
    static void MarkDisconnected(int car);

    // Update's steps.
    void UpdateDisconnected();
    void UpdatePings(uint32_t now);
    void ReportFocus();
    void UpdateByState(bool changed);
    void SendCarState();

    void Send(const void* data, uint32_t length, uint32_t option);
    void QuitAfterFailure(const char* error);
    // The join's steps: whether a failed try may succeed later, why it failed, the pause before
    // the next, and the word to the player when the join ends.
    bool MayRetry() const;
    void DescribeFailedTry(char* out, size_t size);
    void PauseBeforeRetry();
    void TellJoinEnd(const char* why);

    std::recursive_mutex m_lock;
    char m_name[NetPlayerInfo::kNameSize] = "Default";
    int32_t m_playerNumber = -1;
    char m_serverAddress[256] = {};
    uint16_t m_serverPort = 0;
    // The host's first line to this client in a join's try (sender -2): a refusal says why in it.
    char m_hostLine[128] = {};
    char m_joinEnd[256] = {};
    char m_password[kPasswordSize] = {};
    std::atomic<uint32_t> m_disconnectReason{0};
    std::atomic<uint32_t> m_carChosen{0};
    std::atomic<uint32_t> m_active{0};
    ClientRecord m_record;
    std::atomic<int16_t> m_clientId{0};
    std::atomic<int16_t> m_carIndex{-1};
    std::atomic<int16_t> m_state{CLIENT_STATE_DISCONNECTED};
    std::atomic<uint32_t> m_lastPingSent{0};
    CarSlot m_carSlot = CarSlot::Zeroed();
    uint8_t m_carParameters[kCarParameterSize] = {};
    std::atomic<uint32_t> m_carDataReceived{0};
    uint16_t m_lastReportedGameState = 0;
    uint8_t m_lastReportedCompartment = 0;
    char m_carName[kCarNameSize] = {};
    uint32_t m_carStateFrames = 0;
    uint8_t m_forcedAutomatic = 0;

    // The quantised forms: one sender stream, two receiver streams and their output buffers,
    // each made at its first use and kept for the program's life.
    ClientSpamBitStream* m_spamOut = nullptr;
    ServerSpamBitStream* m_spamIn = nullptr;
    ServerSmallSpamBitStream* m_distantSpamIn = nullptr;
    uint8_t m_spamBuffer[40] = {};
    uint8_t m_distantSpamBuffer[20] = {};

    enum { kMaxMainWork = 512 };
    std::mutex m_mainWorkLock;
    std::deque<MainWork> m_mainWork;
    std::atomic<uint32_t> m_mainWorkDropped{0};
    std::function<void(const uint8_t*, bool)> m_carStateSink;
};
