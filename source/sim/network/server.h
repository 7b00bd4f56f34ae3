// The network server: while this machine hosts a network game it owns the race set-up (the
// settings), the list of its clients, the race cycle and the handling of the clients' messages.
// The system operations, the start, the shut-down and the race cycle run on the main thread;
// remote clients' messages arrive on the comm layer's service thread. What both threads touch
// is the client list and the voting booth (each locks itself), the car-slot lock, and the
// atomic words below.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "port/win/handle.h"
#include "source/sim/network/clientlist.h"
#include "source/sim/network/netplayerlist.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

// The race set-up and tuning of a hosted game, 42 words. The set-up screen and the chat
// commands reach it through Server::GetSettings.
struct ServerSettings {
    enum { kTextSize = 24 };
    int32_t raceType;          // kMultiplayGameType_
    int32_t classRestriction;  // a car class every requested car must have; 6 allows all
    int32_t track;             // 0..11, or kRandomTrack
    int32_t direction;         // 0..3, or kRandomDirection
    int32_t laps;              // negative: a random count
    int32_t racesPerRotation;  // races before the rotation's next track
    int32_t reserved6;
    int32_t setupValue10;  // game-setup field 10; 3 means a random 0..2
    int32_t reserved8;
    int32_t setupValue3;  // game-setup field 3
    int32_t maxPlayers;   // a join is refused at this many players
    int32_t collisionsOff;      // the host's set-up: 1 turns collisions between cars off
    int32_t heartbeatTimeout;   // ms of silence before a client is dropped; 0 none
    int32_t timeoutsEnabled;    // the car-loading time-outs
    int32_t resultsTime;        // ms of results; 0 sets up the next race at once
    int32_t currentTrack;       // of the race set up last
    int32_t currentDirection;   // of the race set up last
    int32_t raceIndex;          // within the rotation cycle
    int32_t lapTimeout;         // ms without a completed lap before the race ends; 0 none
    int32_t finishTimeout;      // ms the others get after the first finish; 0 none
    int32_t gameDataValue;      // sent with the game data
    int32_t voting;             // clients may vote
    int32_t reserved22;
    int32_t trackVotePassed;    // set on the service thread
    int32_t votedTrack;         // set on the service thread
    int32_t restartVotePassed;  // set on the service thread
    int32_t maxSetupTime;       // ms for loading cars; 0 no limit
    int32_t countdown;          // ms of the grid countdown
    int32_t doCountdown;        // count down once every player has loaded
    char hostName[kTextSize];
    char password[kTextSize];  // empty: none
    int32_t reserved41;
};
static_assert(sizeof(ServerSettings) == 168 && __builtin_offsetof(ServerSettings, hostName) == 29 * 4 &&
                  __builtin_offsetof(ServerSettings, password) == 35 * 4 &&
                  __builtin_offsetof(ServerSettings, reserved41) == 41 * 4,
              "server settings");

// One vote of a client: the vote message's payload from its offset 4 on.
struct VoteRecord {
    int16_t voterId;
    uint8_t type;  // VOTE_
    uint8_t pad;
    int32_t value;  // a track id or a player id
    uint8_t unused[12];
};
static_assert(sizeof(VoteRecord) == 20, "vote record");

enum : uint8_t { VOTE_RESTART = 1, VOTE_REMOVE_PLAYER = 2, VOTE_CHANGE_TRACK = 3 };

// The clients' votes, one per voter and type: a new vote replaces the voter's earlier one.
class VotingBooth : public NetList {
public:
    VotingBooth();
    // By voter and type.
    int Match(const void* key, const void* record) override;
    void AddVote(const VoteRecord& vote);
    int CountVotes(uint8_t type, int32_t value);
    int CountVotesOfType(uint8_t type);

private:
    template <class Counted>
    int CountWhere(Counted counted);
};

class Server : public GameSystem, public virtual ClientList {
public:
    enum : uint16_t {
        SERVER_STATE_IDLE = 1,
        SERVER_STATE_SETUP = 2,
        SERVER_STATE_LOADINGCARS = 3,
        SERVER_STATE_GRID = 4,
        SERVER_STATE_RACING = 5,
        SERVER_STATE_RESULTS = 6,
        SERVER_STATE_RACEOVER = 7,
    };
    // Why a client is sent away.
    enum : uint32_t {
        kDisconnectVersion = 1,
        kDisconnectPassword = 2,
        kDisconnectShutdown = 3,
        kDisconnectHeartbeat = 7,
        kDisconnectVoted = 14,
        kDisconnectFull = 19,
    };
    enum { kNumDifficulties = 8 };

    explicit Server(int);
    ~Server() override;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Hosts at once with the option "server" ("dedicated": without a local player).
    void SystemInit() override;
    void SystemDeInit() override;
    void LevelInit() override {}
    void LevelDeInit() override {}
    // While hosting: the players load their cars again, and loading never counts against the
    // heartbeat.
    void LevelReset() override;
    // The server's own walk of its client list does nothing and goes on.
    int Visit(void* record, int index, int selected, void* context) override;

    void Start(bool dedicated);
    // Sends every client away, releases their connections and forgets the set-up.
    void Shutdown();
    void ResetSettings();
    ServerSettings& GetSettings() { return m_settings; }

    uint16_t GetState() const { return m_state.load(); }
    // The network game follows, except from the grid to racing: it takes the race once the
    // start has reached every racer.
    void SetState(uint16_t state);
    // True while this machine hosts a network game.
    bool IsRunning() const { return m_running.load() != 0; }
    void SetRunning(bool on) { m_running.store(on); }
    // True on a dedicated server: it runs the race without drawing or driving, but for its
    // computer cars, which it drives as any host does.
    bool IsDedicated() const { return m_dedicated.load() != 0; }
    bool DrivesComputerCars() const;
    // A car of the AI slots, which this host drives.
    bool IsComputerCar(int car) const;
    void SetDedicated(bool on) { m_dedicated.store(on); }
    // The id the next joining player gets: 1 after a reset.
    int16_t GetNextPlayerId() const { return m_nextPlayerId.load(); }
    uint32_t GetStateTime() const { return m_stateTime.load(); }
    uint32_t GetSetupStartTime() const { return m_setupStartTime.load(); }
    uint32_t GetPhaseDeadline() const { return m_phaseDeadline.load(); }
    VotingBooth* GetVotingBooth() { return m_votingBooth; }

    // "MM/DD/YY\tHH:MM:SS\tERROR: text\n" appended to "server.txt" in the working folder.
    static void LogError(const char* text);

    bool IsLocalClient(int16_t clientId);
    // The record of the player's client; false when there is no such player or record.
    bool GetClientOfPlayer(int16_t playerId, ClientRecord* out);
    // The IPv4 address (network order) of the player's client's TCP peer; 0 when none.
    uint32_t GetPlayerAddress(int16_t playerId);
    // Removes every player of the player's client and sends the client away.
    void DropClientOfPlayer(int16_t playerId, uint32_t reason);
    // Sends away the client of every racer whose race sub-state is not the given one.
    void DropRacersNotAt(int16_t subState);

    // The car-slot lock, an auto-reset signal: car requests try it, the grid start waits.
    void CreateCarSlotLock();
    void DestroyCarSlotLock();
    bool TryLockCarSlots();
    void LockCarSlots();
    void UnlockCarSlots();

    // The race cycle: the next race's set-up, and the update the network game runs while
    // hosting.
    void NextRace();
    void Update();
    // A client silent for half the heartbeat time-out is pinged, one silent for all of it is
    // dropped; local and inactive records are left alone. The record is the caller's copy.
    void CheckHeartbeat(ClientRecord* record);
    // The race reported its end: the results are shown, or with no results time the next race
    // is set up at once.
    void EndRace();
    // Every racer and AI car onto the grid: the car-slot records and the cars' data go out and
    // the racers have 30 seconds to report themselves at the grid. No cars: loading goes on.
    void StartGrid();
    // Every racer is at the grid: the start time is planned far enough ahead for the slowest
    // connection, and each racer is sent the start half its ping before it.
    void PlanStart();
    void SendStarts();
    // The racing cars' states to the players still loading, at most 30 times a simulated second.
    void SendCarStatesToLoading();
    // A player (of the client, or of any client for -1) is loading.
    bool AnyPlayerLoading(int16_t clientId = -1);
    bool IsStartPending() const { return m_startPending.load() != 0; }
    // The grid's deadline while the grid waits, the planned start once it is planned.
    uint32_t GetGridDeadline() const { return m_gridDeadline.load(); }

    // ---- the clients' messages (the service thread; the host's own on the sending thread) ----

    // The id of the next connection's client record (1 first); after the largest id it starts
    // at 1 again, never reaching the negative ids the server keeps for itself.
    int16_t NextClientId();
    // Every message of a client: checked against its kind first, then handled. from is the
    // caller's copy of the sender's record.
    void ProcessMessage(ClientRecord* from, const uint8_t* message, uint32_t length);
    // Messages refused by the checks, since the last reset.
    uint32_t GetDroppedCount() const { return m_dropped.load(); }

    // Send flags: the comm layer's wait, UDP, numbered; remote clients only.
    enum : uint32_t { SEND_WAIT = 1, SEND_UDP = 4, SEND_NUMBERED = 16, SEND_REMOTE_ONLY = 32 };
    // To every active client with a player but the excluded one (null: none); flag 32 skips
    // local records.
    void Broadcast(const void* message, uint32_t length, uint32_t flags, const ClientRecord* excluded);
    // One record of a broadcast.
    void SendVisitor(ClientRecord* record, const void* message, uint32_t length, uint32_t flags,
                     const ClientRecord* excluded);

    // The senders: to the record when given one (flags 0), else to every client.
    void SendGameData(ClientRecord* record);
    void SendClientUpdate(ClientRecord* record, const NetPlayerInfo& player, uint32_t flags);
    void SendRacerUpdate(ClientRecord* record, const NetPlayerInfo& player, uint32_t flags);
    void SendFormatMessage(uint32_t textId, int32_t parameter, ClientRecord* record, bool flag0, int32_t value,
                           bool flag1);
    void SendChat(const char* text, ClientRecord* record);
    // The disconnect message to the record only; also marks the caller's copy inactive.
    void SendDisconnect(ClientRecord* record, uint32_t reason);
    // The race state of every AI car.
    void SendRaceState(ClientRecord* record);

    void AddPlayer(ClientRecord* from, const char* name, int16_t clientId);
    // Removes one player of the client; false when the client has none left.
    bool RemovePlayer(int16_t clientId);
    // The player gives up its car; only while the cars load.
    void RemoveRacer(int16_t playerId);
    // From the race code.
    void OnLapKnockout(int car);
    void OnFirstFinish(int car);
    // A requested car's class against the race's class restriction (6: any class).
    static bool IsClassAllowed(int carClass, int restriction) { return restriction == 6 || carClass == restriction; }
    // The cars of the first AI slot on belong to the AI.
    int GetFirstAISlot() const { return m_firstAISlot.load(); }
    // The names the server gives its AI cars, 16 of them.
    enum { kNumAINames = 16 };
    static const char* GetAIName(int i);
    // Chats and format messages of the server itself.
    enum : int16_t { kServerSender = -2 };
    // The name a server without one is hosted under.
    static const char* DefaultHostName();
    // The players the server makes of its AI cars: ids from 8 on, car-slot kind 4.
    enum : int16_t { kAIPlayerIdBase = 8 };
    enum : int32_t { kAICarKind = 4 };
    // A text of the text table as narrow text.
    static void NarrowText(int id, char* out, size_t size);

    // ---- the car-state relay ------------------------------------------------------------------

    enum { kRelayCars = 24, kRelayBlockCars = 8, kRelayRecordSize = 40, kSmallRecordSize = 20 };
    enum { kChatBurst = 8, kChatIntervalMs = 500 };
    // What the server keeps of one car's latest state.
    struct RelayEntry {
        uint8_t record[kRelayRecordSize];
        uint32_t length;
        uint8_t small[kSmallRecordSize];
        uint32_t smallLength;
        int16_t source;  // the client id the state came from
        int32_t compartment;
    };
    // A client's MSG_SPAM (the player id at 2), the host's own car's included.
    void OnCarState(ClientRecord* from, const uint8_t* spam);
    // The server's step while the cars race: the AI cars' states refreshed, and the block of the
    // first eight cars to every remote client with a player.
    void RelayCarStates();
    void SendRelayBlock(ClientRecord* record, const RelayEntry* entries);
    // The first record whose "local" word is set; false when there is none.
    bool GetLocalClientRecord(ClientRecord* out);
    // A whole copy of the car's entry; false outside the table.
    bool GetRelayEntry(int car, RelayEntry* out) const;

    // Tests: an empty client list, client ids from 1 again.
    void ResetClients();

    // A settings word that the service thread also writes (the vote results).
    static std::atomic_ref<int32_t> Shared(int32_t& word) { return std::atomic_ref<int32_t>(word); }

private:
    void CopyRecordToSettings();
    void SendToClient(ClientRecord* record, const void* message, uint32_t length, uint32_t flags);
    // The handlers, each with a checked message.
    void OnConnect(ClientRecord* from, const uint8_t* message, uint32_t length);
    void OnRequestCar(ClientRecord* from, const uint8_t* message, uint32_t length);
    void DenyCar(ClientRecord* from);
    void OnGameState(ClientRecord* from, const uint8_t* message);
    void OnRequestName(ClientRecord* from, const uint8_t* message);
    void OnLapStats(ClientRecord* from, const uint8_t* message, uint32_t length);
    void OnDirectedMessage(ClientRecord* from, const uint8_t* message, uint32_t length);
    void OnGhost(ClientRecord* from, const uint8_t* message);
    void OnVote(ClientRecord* from, const uint8_t* message);
    void OnChat(ClientRecord* from, uint8_t* message, uint32_t length, bool wide);
    // A player's chat may come in a short burst, then a line each interval; a refused line is
    // logged, and the sender is told once a burst.
    bool AllowChat(ClientRecord* from, int16_t player);
    void OnQuantizedCarState(ClientRecord* from, const uint8_t* message, uint32_t length);
    void Drop(const ClientRecord* from, const uint8_t* message, uint32_t length, int verdict);
    void Drop(const ClientRecord* from, const uint8_t* message, uint32_t length, const char* why);
    // A player of the client drives a car in the running race.
    bool RacesACar(const ClientRecord* from);
    void RemoveRacerLocked(int16_t playerId);
    void ApplyAndBroadcastRacer(const NetPlayerInfo& player);
    void FillRelayEntry(int car, const uint8_t* spam, uint8_t smallKind, int16_t source, int32_t compartment);
    void RefreshAICars();
    void CountRelaySend();
    int32_t ChooseRandomTrack(bool first);
    void DescribeHostedRace();
    void CheckEveryHeartbeat();
    void SendMessageOfTheDay();
    void UpdateLoading();
    void UpdateGrid();
    void UpdateRacing();
    void EndCurrentRace();
    void SendAICarsToGrid();
    void SendGameDataToClientOf(const NetPlayerInfo& player);
    void ReturnPlayersToLoading();
    void SendGameDataToRemoteClients();
    void DisconnectEveryClient();
    void WaitForDisconnects();
    void ReleaseEveryClient();
    void RestoreAudio();
    void RetakeInstanceGuard();

    ServerSettings m_settings{};
    std::atomic<uint16_t> m_state{SERVER_STATE_IDLE};
    HANDLE m_carSlotLock = nullptr;
    std::atomic<float> m_lastCarStateTime{0.0f};
    std::atomic<uint32_t> m_stateTime{0};
    std::atomic<uint32_t> m_setupStartTime{0};
    std::atomic<uint32_t> m_phaseDeadline{0};
    std::atomic<uint32_t> m_running{0};
    std::atomic<uint32_t> m_dedicated{0};
    std::atomic<int16_t> m_nextPlayerId{1};
    std::atomic<uint32_t> m_updateGuard{0};
    std::atomic<uint32_t> m_startPending{0};
    std::atomic<uint32_t> m_gridDeadline{0};
    VotingBooth* m_votingBooth = nullptr;
    bool m_savedAudioEnabled = true;
    std::atomic<int16_t> m_nextClientId{1};
    std::atomic<int32_t> m_firstAISlot{0};
    std::atomic<uint32_t> m_dropped{0};
    // The relay tables: an entry is copied in and out whole under its lock, so no reader sees
    // half of one state and half of the next.
    RelayEntry m_relay[kRelayCars] = {};
    mutable std::mutex m_relayLock;
    uint32_t m_relaySends = 0;
    uint32_t m_relayLines = 0;
    uint32_t m_relaySecondStart = 0;
    bool m_relayTimed = false;
    // What each player may still say (see AllowChat).
    struct ChatAllowance {
        int16_t player;
        uint32_t stamp;   // Net::GetTime of the last refill
        int32_t credit;   // milliseconds of lines in hand
        bool told;        // the sender heard of a refusal in this burst
    };
    std::vector<ChatAllowance> m_chatAllowances;
    std::mutex m_chatLock;
    // The service thread's decoding buffer of quantised car states.
    uint8_t m_decodedSpam[kRelayRecordSize] = {};
};

// True while this machine hosts a running server.
bool IsHostingServer();
