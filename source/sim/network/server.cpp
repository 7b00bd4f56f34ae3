#include "source/sim/network/server.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/connection_inet.h"
#include "cmn/tarn/systask.h"
#include "source/game_objects/ai/aisystem.h"
#include "port/fs/path.h"
#include "port/win/crt.h"
#include "port/win/datetime.h"
#include "port/win/sync.h"
#include "port/win/win.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/sim/gamespyapp/gamespyqnr.h"
#include "source/sim/gamespyapp/gamespyserver.h"
#include "source/sim/network/client.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/netmessage.h"
#include "source/sim/network/netprefs.h"
#include "source/sim/network/nettap.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/text/textids.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

const char kDefaultHostName[] = "Unnamed KRV-TZ2 Server";
enum { kShutdownWaitMs = 500 };
// The race cycle's times, in ms: the early start once everybody drives (longer while players
// named by "numclients" are missing), the grid's wait for its racers, the largest start lead.
enum : uint32_t { kEarlyStartMs = 3500, kEarlyStartWaitingMs = 60000, kGridWaitMs = 30000 };
// The shortest grid countdown a setting may ask for (0 is kept: no countdown).
constexpr int32_t kMinCountdownMs = 5000;
enum : int32_t { kMaxStartLeadMs = 10000 };

// A copy's stamps back into the stored record, and nothing else of the copy: the service thread
// may have changed the rest (the datagram link) since the copy was taken.
void StoreStamps(Server& list, const ClientRecord& copy, bool received, bool motd) {
    NetListLocked locked(list);
    ClientRecord stored;
    if (!list.Get(&copy, &stored)) return;
    stored.m_lastSendTime = copy.m_lastSendTime;
    stored.m_lastSentId = copy.m_lastSentId;
    if (received) stored.m_lastReceiveTime = copy.m_lastReceiveTime;
    if (motd) stored.m_motdSent = copy.m_motdSent;
    list.Set(&stored, &stored);
}
// A racer's reported race sub-states: at the grid, started.
enum : int16_t { kGridSubState = 4, kStartedSubState = 5 };
// At most 30 sends of the car states a simulated second.
constexpr float kCarStateInterval = 0.033333335f;

// The one-lap tracks (2, 5, 8 and 11) take no lap knockout.
// The command line's "gameport" puts this run's host on that TCP port and the next one for UDP;
// 0 lets the system pick both (hosts side by side on one machine). Without it, the stored ports.
void ListenForClients() {
    if (!gNet) return;
    const int port = ArgManager::IsSet(ARG_GAMEPORT) ? std::atoi(ArgManager::GetValue(ARG_GAMEPORT)) : -1;
    if (port < 0 || port > 0xFFFE) {
        gNet->Listen();
        return;
    }
    gNet->Listen(uint16_t(port), port ? uint16_t(port + 1) : uint16_t(0));
}

// The cabinet's one-way roads, and any track the track table does not make a loop.
bool IsSingleLapTrack(int32_t track) {
    if (track == 2 || track == 5 || track == 8 || track == 11) return true;
    const TrackManager* tracks = trackManager();
    return tracks && track >= 0 && track < tracks->GetTrackCount() && !tracks->IsLooped(track);
}

// Cut to the field, always terminated.
void CopySettingText(char (&field)[ServerSettings::kTextSize], const char* text) {
    Crt_FormatTrunc(field, sizeof field, "%s", text ? text : "");
}

}  // namespace

VotingBooth::VotingBooth() {
    NetListConfig config = {sizeof(VoteRecord), 0, -1, 1};
    SetConfig(&config);
}

int VotingBooth::Match(const void* key, const void* record) {
    const VoteRecord* a = static_cast<const VoteRecord*>(key);
    const VoteRecord* b = static_cast<const VoteRecord*>(record);
    return a->voterId == b->voterId && a->type == b->type;
}

void VotingBooth::AddVote(const VoteRecord& vote) {
    NetListLocked locked(*this);
    Remove(&vote);
    Add(&vote, "Vote");
}

template <class Counted>
int VotingBooth::CountWhere(Counted counted) {
    NetListLocked locked(*this);
    int n = 0;
    VoteRecord vote;
    for (int i = 0; GetAt(nullptr, i, NETLIST_HEAD_FIRST, &vote); ++i) n += counted(vote) ? 1 : 0;
    return n;
}

int VotingBooth::CountVotes(uint8_t type, int32_t value) {
    return CountWhere([&](const VoteRecord& v) { return v.type == type && v.value == value; });
}

int VotingBooth::CountVotesOfType(uint8_t type) {
    return CountWhere([&](const VoteRecord& v) { return v.type == type; });
}

Server::Server(int) {
    CreateCarSlotLock();
    m_votingBooth = new ("VotingBooth", CLASS_LEVEL) VotingBooth();
}

Server::~Server() {
    if (NetTap* tap = NetTap_Get()) tap->OnGone(this);
    delete m_votingBooth;
    DestroyCarSlotLock();
}

int Server::Visit(void*, int, int, void*) { return 1; }

int16_t Server::NextClientId() {
    int16_t stored = m_nextClientId.load();
    for (;;) {
        const int16_t id = stored < 1 ? int16_t(1) : stored;
        const int16_t next = id == INT16_MAX ? int16_t(1) : int16_t(id + 1);
        if (m_nextClientId.compare_exchange_weak(stored, next)) return id;
    }
}

// ---- settings --------------------------------------------------------------------------------

void Server::ResetSettings() {
    m_settings = ServerSettings{};
    m_settings.classRestriction = 6;
    m_settings.laps = 1;
    m_settings.racesPerRotation = 3;
    m_settings.setupValue3 = 1000000;
    m_settings.maxPlayers = 8;
    m_settings.heartbeatTimeout = 20000;
    m_settings.timeoutsEnabled = 1;
    m_settings.resultsTime = 1000;
    m_settings.lapTimeout = 900000;
    m_settings.finishTimeout = 90000;
    m_settings.voting = 1;
    m_settings.countdown = 30000;
    m_settings.doCountdown = 1;
    CopySettingText(m_settings.hostName, kDefaultHostName);
    m_settings.reserved41 = 1;
    m_nextPlayerId.store(1);
    m_dedicated.store(0);
    m_updateGuard.store(0);
    m_lastCarStateTime.store(0.0f);
    m_stateTime.store(0);
    m_setupStartTime.store(0);
    m_phaseDeadline.store(0);
    m_firstAISlot.store(0);
}

void Server::SetState(uint16_t state) {
    const uint16_t previous = m_state.exchange(state);
    if (previous == state || (previous == SERVER_STATE_GRID && state == SERVER_STATE_RACING)) return;
    NetGame* net = netgame();
    if (!net) return;
    // The host's network game reads the server's states as every client's does.
    if (state == SERVER_STATE_IDLE)
        net->SetMode(NETGAME_STATE_NULL);
    else
        net->OnServerState(int16_t(state));
}

// The hosted record as server.ini left it, made consistent, into the settings.
void Server::CopyRecordToSettings() {
    GameSpyServer& record = gGameSpyServer;
    if (IsSingleLapTrack(record.GetTrackId())) {
        record.SetGameType(kMultiplayGameType_StandardRace);
        record.SetLaps(1);
    } else if (record.GetGameType() == kMultiplayGameType_LapKnockout) {
        record.SetLaps(record.GetMaxPlayers() - 1 > 1 ? record.GetMaxPlayers() - 1 : 1);
    } else if (record.GetLaps() == 0) {
        // No laps (so also without server.ini) would be a race nobody finishes; a negative count
        // asks for a random one.
        NetLog_Printf("the hosted race has no laps: it runs one\n");
        record.SetLaps(1);
    }
    m_settings.raceType = record.GetGameType() == kMultiplayGameType_LapKnockout ? 1 : 0;
    m_settings.classRestriction = record.GetClassRestriction();
    m_settings.track = record.GetTrackId();
    m_settings.laps = record.GetLaps();
    m_settings.direction = record.GetDirection();
    m_settings.maxPlayers = record.GetMaxPlayers();
    if (record.GetHostName()[0]) CopySettingText(m_settings.hostName, record.GetHostName());
    CopySettingText(m_settings.password, record.GetPassword());
    // The grid countdown in milliseconds, as "/server countdown" sets it: a host that expects
    // slow players (-numclients) can wait longer for them.
    char path[300];
    std::snprintf(path, sizeof path, "%s%s", GetSaveDataPath(), "server.ini");
    IniLoadFile ini(path, false);
    int32_t countdown = 0;
    if (ini.GetInt("Settings", "countdown", &countdown))
        m_settings.countdown = countdown > 0 && countdown < kMinCountdownMs ? kMinCountdownMs : countdown;
}

// ---- the system ------------------------------------------------------------------------------

void Server::SystemInit() {
    ResetSettings();
    if (!ArgManager::IsSet(ARG_SERVER)) return;
    // Stored as it stands: the browser's own setter would start a refresh and a measurement.
    GameSpyBrowser::SetGameKindDirect(int(NetPrefs::GetGuiMode()));
    gGameSpyServer.ImportFromIni();
    CopyRecordToSettings();
    SSASSERT_EXPR(netgame() != nullptr, "netgame() != NULL", "server");
    if (NetGame* net = netgame()) net->SetGameName(m_settings.hostName);
    Start(ArgManager::IsSet(ARG_DEDICATED));
}

void Server::SystemDeInit() {
    m_running.store(0);
    SetState(SERVER_STATE_IDLE);
    if (IsDedicated()) RestoreAudio();
    // A host ended with the systems still reports itself: its socket closes before the network
    // game checks that every socket start-up was matched.
    if (GameSpyQNR::IsReporting()) GameSpyQNR::Close();
}

const char* Server::DefaultHostName() { return kDefaultHostName; }

void Server::Start(bool dedicated) {
    CallTrace_Note("Server::Start", dedicated);
    gGameSpyServer.SetDedicated(dedicated);
    gGameSpyServer.SetMaxPlayers(m_settings.maxPlayers);
    // A failed listen is logged there; hosting goes on and nobody can join.
    ListenForClients();
    NextRace();
    m_running.store(1);
    m_dedicated.store(dedicated);
    m_savedAudioEnabled = gAudioEnabled;
    if (AI::System* ai = aiSystem()) ai->PrepareNetworkCars();
    if (dedicated) {
        // Dedicated servers run beside each other on one machine.
        minimc::ReleaseInstanceMutex();
        gAudioEnabled = false;
    }
    GameSpyQNR::Init();
}

void Server::LevelReset() {
    if (!IsRunning()) return;
    SetState(SERVER_STATE_LOADINGCARS);
    const uint32_t now = Net::GetTime();
    m_setupStartTime.store(now);
    m_stateTime.store(now);
    m_phaseDeadline.store(0);
    m_lastCarStateTime.store(0.0f);
    // Loading a level never counts against the heartbeat.
    ForEachHeldRecord(*this, [&](ClientRecord& record) {
        if (!record.m_local) SendGameData(&record);
        record.m_lastReceiveTime = now;
        StoreStamps(*this, record, true, false);
    });
}

// ---- shut-down -------------------------------------------------------------------------------

void Server::Shutdown() {
    CallTrace_Note("Server::Shutdown");
    SetState(SERVER_STATE_IDLE);
    DisconnectEveryClient();
    WaitForDisconnects();
    m_running.store(0);
    ReleaseEveryClient();
    if (m_votingBooth) m_votingBooth->Clear();
    if (IsDedicated()) {
        RestoreAudio();
        RetakeInstanceGuard();
    }
    ResetSettings();
    GameSpyQNR::Close();
}

void Server::DisconnectEveryClient() {
    ForEachHeldRecord(*this, [&](ClientRecord& record) {
        while (RemovePlayer(record.m_id)) {
        }
        SendDisconnect(&record, kDisconnectShutdown);
    });
    // Every client is gone, the host's own part with them.
    if (NetGame* net = netgame()) net->Clear();
}

// The disconnects leave on the service thread; a machine that draws keeps its tasks running.
void Server::WaitForDisconnects() {
    const uint32_t start = Net::GetTime();
    while (Net::GetTime() - start < kShutdownWaitMs) {
        if (!IsDedicated() && VexlInit_GetDrawState() == VEXLDRAW_RUNNINGAGAIN) SYNCTASK_update(0);
        Sleep(1);
    }
}

void Server::ReleaseEveryClient() {
    ClientRecord record;
    while (Take(nullptr, &record)) {
        // The driver's service thread destroys it.
        if (record.m_tcp) COMM_releaseconnection(record.m_tcp);
    }
}

void Server::RestoreAudio() { gAudioEnabled = m_savedAudioEnabled; }

void Server::RetakeInstanceGuard() {
    if (minimc::HoldsInstanceMutex()) {
        DEBUGPRINTF("\n\nSomethings wrong! This should be false!! dedicated servers should not be an exclusive instance\n");
    } else if (!minimc::AcquireInstanceMutex()) {
        DEBUGPRINTF("\n\nthere is another instance already running!! bad things are gonna happen if we continue...\n\n");
    }
}

// ---- services --------------------------------------------------------------------------------

void Server::LogError(const char* text) {
    FILE* file = Fs_fopen("server.txt", "a+");
    if (!file) return;
    char date[16], time[16];
    _strdate(date);
    _strtime(time);
    std::fprintf(file, "%s\t%s\t", date, time);
    std::fprintf(file, "ERROR: %s\n", text ? text : "");
    std::fclose(file);
}

bool Server::IsLocalClient(int16_t clientId) {
    ClientRecord key{};
    key.m_id = clientId;
    ClientRecord record;
    return Get(&key, &record) && record.m_local == 1;
}

namespace {

// The network game's record of a player.
bool FindPlayer(NetGame* net, int16_t playerId, NetPlayerInfo* out) { return net->Get(&playerId, out); }
// The network game's player record at index, head first; false past the last.
bool PlayerAt(NetGame* net, int index, NetPlayerInfo* out) {
    return net->GetAt(nullptr, index, NETLIST_HEAD_FIRST, out);
}

// Half the player's ping, how late it hears what the server sends; a reported ping is kept
// within 0..20 s, so that no report can hold the start back for long.
int32_t HalfPing(const NetPlayerInfo& player) { return std::clamp<int32_t>(player.ping, 0, 20000) >> 1; }

// The kind of the race under way, else of the set-up.
int32_t RaceTypeNow() {
    if (Race* race = CurrentRace()) return race->GetRaceType();
    GameRules* rules = gameRules();
    return rules ? rules->GetData(kRaceType) : 0;
}

}  // namespace

bool Server::GetClientOfPlayer(int16_t playerId, ClientRecord* out) {
    NetGame* net = netgame();
    SSASSERT_EXPR(net != nullptr, "netgame() != NULL", "server");
    NetPlayerInfo player;
    if (!net || !out || !FindPlayer(net, playerId, &player)) return false;
    ClientRecord key{};
    key.m_id = player.connectionId;
    return Get(&key, out);
}

uint32_t Server::GetPlayerAddress(int16_t playerId) {
    ClientRecord record;
    if (!GetClientOfPlayer(playerId, &record) || !record.m_tcp) return 0;
    return record.m_tcp->GetRemote()->sin_addr.s_addr;
}

void Server::DropClientOfPlayer(int16_t playerId, uint32_t reason) {
    ClientRecord record;
    if (!GetClientOfPlayer(playerId, &record)) return;
    HeldClientRecord held(*this, HeldClientRecord::ById{record.m_id});
    if (!held) return;
    while (RemovePlayer(held.Get().m_id)) {
    }
    SendDisconnect(&held.Get(), reason);
}

void Server::DropRacersNotAt(int16_t subState) {
    NetGame* net = netgame();
    NetPlayerInfo player;
    for (int i = 0; net && PlayerAt(net, i, &player); ++i) {
        if (player.state == CLIENT_STATE_RACER && player.gameState != subState)
            DropClientOfPlayer(player.clientId, kDisconnectHeartbeat);
    }
}

// ---- the car-slot lock -----------------------------------------------------------------------

void Server::CreateCarSlotLock() {
    if (!m_carSlotLock) m_carSlotLock = CreateEventA(nullptr, FALSE, TRUE, nullptr);
}

void Server::DestroyCarSlotLock() {
    if (m_carSlotLock) CloseHandle(m_carSlotLock);
    m_carSlotLock = nullptr;
}

bool Server::TryLockCarSlots() { return m_carSlotLock && WaitForSingleObject(m_carSlotLock, 0) == WAIT_OBJECT_0; }

void Server::LockCarSlots() {
    if (m_carSlotLock) WaitForSingleObject(m_carSlotLock, INFINITE);
}

void Server::UnlockCarSlots() {
    if (m_carSlotLock) SetEvent(m_carSlotLock);
}

// ---- the race cycle --------------------------------------------------------------------------

// Track, direction and laps of the next race: the rotation's next track at the first race of a
// cycle, random choices where the settings ask for them.
void Server::NextRace() {
    CallTrace_Note("Server::NextRace");
    ServerSettings& set = m_settings;
    int32_t track = set.track;
    int32_t direction = set.direction;
    const bool first = set.raceIndex == 0;
    if (++set.raceIndex >= set.racesPerRotation) set.raceIndex = 0;
    if (first) {
        const int32_t next = gGameSpyServer.GetNextTrack();
        if (next >= 0 && next <= kRandomTrack) {
            set.track = track = next;
            if (IsSingleLapTrack(next)) set.raceType = kMultiplayGameType_StandardRace;
        }
    }
    if (track == kRandomTrack) track = ChooseRandomTrack(first);
    SSASSERT_EXPR(track != kRandomTrack, "nexttrackID != kRandomTrack", "server");

    GameRules* rules = gameRules();
    if (rules) rules->SetData(kTrack, track);
    if (TrackManager* tracks = trackManager()) tracks->SetCurrentTrack(track);
    const bool trackChanged = track != set.currentTrack;
    set.currentTrack = track;

    if (direction == kRandomDirection) direction = first ? crt_rand() % 4 : set.currentDirection;
    if (rules) rules->SetData(kDirection, direction);
    const bool directionChanged = direction != set.currentDirection;
    set.currentDirection = direction;

    int32_t setupValue10 = set.setupValue10;
    if (setupValue10 == 3) setupValue10 = crt_rand() % 3;
    bool typeChanged = false;
    if (rules) {
        rules->SetData(kWeather, setupValue10);
        // The one-lap tracks race a single lap; elsewhere the settings' laps, or a random count
        // drawn at a cycle's first race and kept for the others.
        if (IsSingleLapTrack(track)) {
            rules->SetData(kNumLaps, 1);
            set.raceType = kMultiplayGameType_StandardRace;
        } else if (set.laps > 0) {
            rules->SetData(kNumLaps, std::min(set.laps, int32_t(GameRules_kMaxLaps)));
        } else if (set.laps < 0 && (first || rules->GetData(kNumLaps) < 1 || rules->GetData(kNumLaps) > 9)) {
            rules->SetData(kNumLaps, (crt_rand() % 4) * 2 + 2);
        }
        rules->SetData(kNumRaces, set.racesPerRotation);
        rules->SetData(kNight, 0);
        typeChanged = rules->GetData(kRaceType) != set.raceType;
        rules->SetData(kRaceType, set.raceType);
        rules->SetData(kOppCarClass, set.classRestriction);
        rules->SetData(kRaceTime, set.setupValue3);
        rules->SetData(kCops, 0);
        rules->SetData(kNumOpps, 0);
        rules->SetData(kTraffic, 0);
        rules->SetNumCars(0);
    }
    // Each race is chosen for afresh.
    if (Client* own = client()) own->ClearCar();
    Shared(set.trackVotePassed).store(0);
    Shared(set.restartVotePassed).store(0);
    Shared(set.votedTrack).store(0);
    if (m_votingBooth) m_votingBooth->Clear();

    if (GetState() > SERVER_STATE_SETUP) {
        if (!trackChanged && !directionChanged && !typeChanged) {
            SetState(SERVER_STATE_LOADINGCARS);
            const uint32_t now = Net::GetTime();
            m_stateTime.store(now);
            m_setupStartTime.store(now);
            m_phaseDeadline.store(0);
            m_lastCarStateTime.store(0.0f);
            if (NetGame* net = netgame()) net->ResetRaceData();
        } else {
            SetState(SERVER_STATE_SETUP);
            ReturnPlayersToLoading();
        }
        SendGameDataToRemoteClients();
    }
    DescribeHostedRace();
    m_gridDeadline.store(0);
    m_startPending.store(0);
    if (ArgManager::IsSet(ARG_AICARS)) gNumAICars = std::atoi(ArgManager::GetValue(ARG_AICARS));
}

// A new track: the races start afresh and every player loads again, without a car.
void Server::ReturnPlayersToLoading() {
    if (RaceManager* races = raceManager()) {
        if (Race* race = races->GetRace()) race->Reset();
        if (Race* result = races->GetResultRace()) result->Reset();
    }
    // The race clock stops with its mark gone, so the last track's countdown, finish overlays
    // and replay state do not carry over into the new level.
    SimClock& clock = SimClock::Get();
    clock.Reset();
    clock.SetReplay(false);
    if (GameRules* rules = gameRules()) {
        rules->SetNumCars(0);
        rules->SetData(kNumOpps, 0);
    }
    NetGame* net = netgame();
    if (!net) return;
    net->Enumerate(NETLIST_HEAD_FIRST, nullptr, &gClearToLoading);
    NetPlayerInfo player;
    for (int i = 0; PlayerAt(net, i, &player); ++i) SendClientUpdate(nullptr, player, SEND_REMOTE_ONLY);
}

// A random track of the track manager's table; lap knockout never takes a one-lap track. Only
// the first race of a cycle draws; the others keep the current track.
int32_t Server::ChooseRandomTrack(bool first) {
    int32_t track = m_settings.currentTrack;
    TrackManager* tracks = trackManager();
    const int count = tracks ? tracks->GetTrackCount() : 0;
    for (int tries = 0; count > 0 && tries < 1000; ++tries) {
        const bool knockout = m_settings.raceType == kMultiplayGameType_LapKnockout;
        if (!(tries == 0 && first) && !(knockout && IsSingleLapTrack(track))) break;
        int n = crt_rand() % count;
        if (n < 0 || n > kRandomTrack) n = 0;
        const TrackDataEntry* entry = tracks->GetTrackEntry(n);
        track = entry ? entry->id : 0;
    }
    return track == kRandomTrack ? 0 : track;
}

// What the online service and server.ini show of the hosted race.
void Server::DescribeHostedRace() {
    GameSpyServer& record = gGameSpyServer;
    record.SetPassword(m_settings.password);
    record.SetPasswordProtected(m_settings.password[0] != 0);
    record.SetBandwidthOverridden(NetPrefs::GetBandwidthOverrideUpKbps() > 0);
    record.SetHostName(m_settings.hostName);
    char trackName[64];
    NarrowText(NetGame::GetTrackTextId(m_settings.track), trackName, sizeof trackName);
    record.SetMapName(trackName);
    record.SetTrackId(m_settings.track);
    record.SetGameType(m_settings.raceType);
    record.SetClassRestriction(m_settings.classRestriction);
    record.SetDirection(m_settings.direction);
    if (m_settings.raceType == kMultiplayGameType_StandardRace) record.SetLaps(m_settings.laps);
    if (gNet) record.SetHostPort(gNet->GetListeningTCPPort());
    record.SetGameMode("openplaying");
    record.SetBrowseMode(GameSpyBrowser::GetGameKind());
    record.ExportToIni();
}

void Server::Update() {
    if (m_updateGuard.exchange(1)) return;
    CallTrace_Note("Server::Update");
    if (!GameSpyBrowser::IsPrivateGame()) GameSpyQNR::Think();
    if (m_settings.heartbeatTimeout != 0) CheckEveryHeartbeat();
    Network::CloseSilentConnections();
    if (Shared(m_settings.trackVotePassed).load()) {
        m_settings.track = Shared(m_settings.votedTrack).load();
        SendFormatMessage(TextIds::kTxtServeChangeTrac, kServerSender, nullptr, false, 0, false);
        Shared(m_settings.trackVotePassed).store(0);
        Shared(m_settings.votedTrack).store(0);
        NextRace();
        m_updateGuard.store(0);
        return;
    }
    SendMessageOfTheDay();
    switch (GetState()) {
    case SERVER_STATE_LOADINGCARS:
        if (m_settings.timeoutsEnabled) UpdateLoading();
        break;
    case SERVER_STATE_GRID:
        UpdateGrid();
        break;
    case SERVER_STATE_RACING:
        UpdateRacing();
        if (GetState() == SERVER_STATE_RACING) RelayCarStates();
        break;
    case SERVER_STATE_RESULTS:
        if (Net::GetTime() - m_phaseDeadline.load() > uint32_t(m_settings.resultsTime)) SetState(SERVER_STATE_RACEOVER);
        break;
    case SERVER_STATE_RACEOVER:
        Shutdown();
        break;
    default:
        break;
    }
    m_updateGuard.store(0);
}

// Once to each client, as soon as one of its players has loaded.
void Server::SendMessageOfTheDay() {
    NetGame* net = netgame();
    const char* text = gGameSpyServer.GetMessageOfTheDay();
    if (!net || !text || !text[0]) return;
    NetPlayerInfo player;
    for (int i = 0; PlayerAt(net, i, &player); ++i) {
        if (player.state == CLIENT_STATE_LOADING) continue;
        HeldClientRecord held(*this, HeldClientRecord::ById{player.connectionId});
        ClientRecord& record = held.Get();
        if (!held || record.m_motdSent || !record.m_active) continue;
        SendChat(text, &record);
        record.m_motdSent = 1;
        StoreStamps(*this, record, false, true);
    }
}

// The cars load until a time-out: the longest set-up, the countdown, or an early start once
// everybody drives.
void Server::UpdateLoading() {
    NetGame* net = netgame();
    const uint32_t now = Net::GetTime();
    bool timedOut = false;
    const uint32_t setupStart = m_setupStartTime.load();
    if (setupStart != 0 && m_settings.maxSetupTime != 0 && now - setupStart > uint32_t(m_settings.maxSetupTime)) {
        timedOut = true;
        LogError("Server Timed out");
    }
    const uint32_t countdownStart = m_phaseDeadline.load();
    const bool counting = countdownStart != 0 && m_settings.countdown != 0;
    if (counting && !timedOut) {
        const uint32_t elapsed = now - countdownStart;
        if (elapsed > uint32_t(m_settings.countdown)) {
            timedOut = true;
            LogError("Server Timed out");
        } else {
            const int players = net ? net->Count() : 0;
            const int racers = net ? net->CountRacers() : 0;
            uint32_t limit = kEarlyStartMs;
            if (ArgManager::IsSet(ARG_NUMCLIENTS)) {
                const int expected = std::atoi(ArgManager::GetValue(ARG_NUMCLIENTS));
                if (players == racers && racers == expected)
                    timedOut = true;
                else
                    limit = kEarlyStartWaitingMs;
            }
            if (!timedOut && players == racers && players >= 2 && elapsed > limit) {
                timedOut = true;
                LogError("Server Timed out");
            }
        }
    }
    if (timedOut) StartGrid();
    GameRules* rules = gameRules();
    const bool counts = m_phaseDeadline.load() != 0 && m_settings.countdown != 0;
    if (GetState() == SERVER_STATE_LOADINGCARS && m_settings.doCountdown && !counts && rules &&
        rules->GetNumCars() >= 1 && !AnyPlayerLoading())
        m_phaseDeadline.store(now);
}

// Racing begins once every racer is at the grid; the ones that never get there are sent away.
void Server::UpdateGrid() {
    NetGame* net = netgame();
    const uint32_t now = Net::GetTime();
    if (!net || net->AllRacersReported(kGridSubState)) {
        // Stored only: the network game takes it with the start.
        SetState(SERVER_STATE_RACING);
        m_stateTime.store(now);
        PlanStart();
        return;
    }
    const uint32_t deadline = m_gridDeadline.load();
    if (deadline != 0 && int32_t(now - deadline) > 0) DropRacersNotAt(kGridSubState);
}

void Server::UpdateRacing() {
    if (m_startPending.load()) {
        SendStarts();
        return;
    }
    NetGame* net = netgame();
    if (!net || net->CountRacers() == 0) {
        SendFormatMessage(TextIds::kTxtNoRaceLeft, kServerSender, nullptr, false, 0, false);
        m_phaseDeadline.store(0);
        NextRace();
        return;
    }
    if (Shared(m_settings.restartVotePassed).load()) {
        if (m_votingBooth && m_votingBooth->CountVotesOfType(VOTE_RESTART) > 1)
            SendFormatMessage(TextIds::kTxtMajorityRestart, kServerSender, nullptr, false, 0, false);
        NextRace();
        Shared(m_settings.restartVotePassed).store(0);
        return;
    }
    const uint32_t now = Net::GetTime();
    bool ended = false;
    const uint32_t finish = m_phaseDeadline.load();
    if (m_settings.finishTimeout != 0 && finish != 0 && RaceTypeNow() != kMultiplayGameType_LapKnockout &&
        int32_t(now - finish) > 0) {
        EndCurrentRace();
        ended = true;
    }
    if (!ended && m_settings.lapTimeout != 0 &&
        int32_t(now - (m_stateTime.load() + uint32_t(m_settings.lapTimeout))) > 0) {
        SendFormatMessage(TextIds::kTxtInactivity, kServerSender, nullptr, false, 0, false);
        EndCurrentRace();
    }
    SendCarStatesToLoading();
}

// The race's own end; the network game hands it back through EndRace.
void Server::EndCurrentRace() {
    CallTrace_Note("Server::EndCurrentRace");
    if (Race* race = CurrentRace()) race->EndRace();
}

void Server::StartGrid() {
    CallTrace_Note("Server::StartGrid");
    LockCarSlots();
    GameRules* rules = gameRules();
    NetGame* net = netgame();
    if (!rules || !net || rules->GetNumCars() == 0) {
        SendFormatMessage(TextIds::kTxtNoEntrants, kServerSender, nullptr, false, 0, false);
        m_phaseDeadline.store(0);
        UnlockCarSlots();
        return;
    }
    SetState(SERVER_STATE_GRID);
    // Word 1 set: every machine's difficulty table takes the racer's difficulty.
    NetPlayerInfo player;
    for (int i = 0; PlayerAt(net, i, &player); ++i) {
        player.carSlot.mDifficultyTable = 1;
        SendRacerUpdate(nullptr, player, SEND_REMOTE_ONLY);
    }
    // The computer cars take the car slots right after the racers': a player who joined and left,
    // or who is still loading, holds no car, and the race's cars run without a gap.
    m_firstAISlot.store(net->CountRacers());
    SendAICarsToGrid();
    net->ResetRaceData();
    UnlockCarSlots();
    net->Enumerate(NETLIST_HEAD_FIRST, nullptr, &gSendCarData);
    if (RaceTypeNow() == kMultiplayGameType_LapKnockout) rules->SetData(kNumLaps, std::max(1, rules->GetNumCars() - 1));
    SendGameDataToRemoteClients();
    m_gridDeadline.store(Net::GetTime() + kGridWaitMs);
}

// The AI cars take the car slots after the human players'. One whose slot would lie past the
// last car slot stays off the grid.
void Server::SendAICarsToGrid() {
    AI::System* ai = aiSystem();
    const int first = GetFirstAISlot();
    for (int i = 0; i < gNumAICars; ++i) {
        const int slot = first + i;
        if (slot < 0 || slot >= kMaxCars) {
            NetLog_Printf("AI car %d left off the grid: car slot %d is past the last\n", i, slot);
            continue;
        }
        NetPlayerInfo car = NetPlayerInfo::Joined(int16_t(kAIPlayerIdBase + i), GetAIName(i), 0);
        car.carIndex = int16_t(slot);
        car.state = CLIENT_STATE_RACER;
        CarSlot& record = car.carSlot;
        record = CarSlot::Zeroed();
        record.mAIDifficulty = -1;
        record.mDifficultyTable = 0;
        record.mHuman = 0;
        record.mRemote = 1;
        record.mCop = 0;
        record.mTraffic = 0;
        record.mStartPosition = i;
        std::snprintf(record.mName, sizeof record.mName, "%s", GetAIName(i));
        record.mKind = kAICarKind;
        record.mVehicleId = ai ? ai->getNetworkCarModel(i) : 0;
        record.mSkin = ai ? ai->getNetworkCarSkin(i) : 0;
        SendRacerUpdate(nullptr, car, 0);
    }
}

// Half a ping is how late a racer hears the start; the slowest one sets the lead time.
void Server::PlanStart() {
    NetGame* net = netgame();
    int32_t lead = 0;
    NetPlayerInfo player;
    for (int i = 0; net && PlayerAt(net, i, &player); ++i) lead = std::max(lead, HalfPing(player));
    m_gridDeadline.store(Net::GetTime() + uint32_t(std::min<int32_t>(lead, kMaxStartLeadMs)));
    m_startPending.store(1);
}

void Server::SendStarts() {
    NetGame* net = netgame();
    const uint32_t now = Net::GetTime();
    const uint32_t planned = m_gridDeadline.load();
    bool pending = false;
    NetPlayerInfo player;
    for (int i = 0; net && PlayerAt(net, i, &player); ++i) {
        if (player.state != CLIENT_STATE_RACER || player.gameState != kGridSubState) continue;
        if (int32_t(planned - (now + uint32_t(HalfPing(player)))) > 0) {
            pending = true;
            continue;
        }
        SendGameDataToClientOf(player);
        net->Change(player.clientId, [](NetPlayerInfo& p) { p.gameState = kStartedSubState; });
    }
    if (pending) return;
    for (int i = 0; net && PlayerAt(net, i, &player); ++i) {
        if (player.state == CLIENT_STATE_RACER && player.gameState == kStartedSubState) continue;
        SendGameDataToClientOf(player);
    }
    m_startPending.store(0);
    m_gridDeadline.store(0);
    if (net) net->OnServerState(int16_t(GetState()));
    m_stateTime.store(now);
    m_phaseDeadline.store(0);
}

void Server::SendGameDataToClientOf(const NetPlayerInfo& player) {
    HeldClientRecord held(*this, HeldClientRecord::ById{player.connectionId});
    if (!held || held.Get().m_local) return;
    SendGameData(&held.Get());
    StoreStamps(*this, held.Get(), false, false);
}

void Server::SendCarStatesToLoading() {
    const float now = SimClock::Get().GetWallSeconds();
    const float last = m_lastCarStateTime.load();
    if (!(now - last >= kCarStateInterval || now < last)) return;
    m_lastCarStateTime.store(now);
    NetGame* net = netgame();
    GameRules* rules = gameRules();
    CarManager* cars = carManager();
    if (!net || !rules || !cars) return;
    for (int car = 0; car < kMaxCars; ++car) {
        if (!cars->GetCar(car) || car >= rules->GetNumCars()) continue;
        int index = car;
        net->Enumerate(NETLIST_HEAD_FIRST, &index, &gRelayCarState);
    }
}

bool Server::AnyPlayerLoading(int16_t clientId) {
    NetGame* net = netgame();
    NetPlayerInfo player;
    for (int i = 0; net && PlayerAt(net, i, &player); ++i)
        if ((clientId < 0 || player.connectionId == clientId) && player.state == CLIENT_STATE_LOADING) return true;
    return false;
}

void Server::CheckEveryHeartbeat() {
    ForEachHeldRecord(*this, [&](ClientRecord& record) {
        CheckHeartbeat(&record);
        StoreStamps(*this, record, false, false);
    });
}

void Server::EndRace() {
    if (m_settings.resultsTime == 0) {
        m_phaseDeadline.store(0);
        NextRace();
        return;
    }
    if (GetState() == SERVER_STATE_RESULTS) return;
    // The players' screens turn to the results.
    SetState(SERVER_STATE_RESULTS);
    SendGameDataToRemoteClients();
    m_phaseDeadline.store(Net::GetTime());
}

void Server::SendGameDataToRemoteClients() {
    ForEachHeldRecord(*this, [&](ClientRecord& record) {
        if (record.m_local) return;
        SendGameData(&record);
        StoreStamps(*this, record, false, false);
    });
}

void Server::CheckHeartbeat(ClientRecord* record) {
    if (record->m_local || !record->m_active) return;
    const uint32_t now = Net::GetTime();
    const int32_t timeout = m_settings.heartbeatTimeout;
    const int32_t elapsed = int32_t(now - record->m_lastReceiveTime);
    if (elapsed > timeout) {
        while (RemovePlayer(record->m_id)) {
        }
        SendDisconnect(record, kDisconnectHeartbeat);
        TARNCOMM::CONNECTION_INET* tcp = record->m_tcp;
        NetLog_Printf("server lost heartbeat to client %s:%d\n", tcp ? tcp->GetRemoteAddressText() : "unknown",
                      tcp ? int(tcp->GetRemotePort()) : 0);
        return;
    }
    const int32_t half = timeout / 2;
    if (elapsed <= half) return;
    if (record->m_lastSentId == MSG_PING && int32_t(now - record->m_lastSendTime) < half) return;
    MsgPing ping{};
    ping.clock = now;
    const std::vector<uint8_t> bytes = NetMsg_Build(ping);
    SendToClient(record, bytes.data(), uint32_t(bytes.size()), 0);
}

bool IsHostingServer() {
    Server* s = server();
    return s && s->IsRunning();
}
