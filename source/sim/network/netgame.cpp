/*
 * Keeps the network race's state and carries it out in the running game. A notice from the server
 * mostly sets the next state and a request flag; Update later turns the requests into work, places
 * the remote cars, and then updates the server and the client. The player list ties each client to
 * a car and a car slot, and the loading steps copy those slots into the game rules before cars are
 * made. Level and system calls bracket all this: SystemInit makes the connection layer and its
 * handler, LevelInit opens the intake of car states, and the matching DeInit calls undo it. The
 * gate and the message queue guard what other threads may touch.
 */
#include "source/sim/network/netgame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cmn/tarn/systask.h"
#include "libs/plexa/include/gui/gui.h"
#include "pc/tarn/threads.h"
#include "port/win/win.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/prop/boominit.h"
#include "source/game_objects/skids/skidsystem.h"
#include "source/game_objects/track/streamer.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/sim/gamespyapp/gamespycommon.h"
#include "source/sim/gamespyapp/gamespypatching.h"
#include "source/sim/gamespyapp/gamespyusage.h"
#include "source/sim/network/carbitstream.h"
#include "source/sim/network/netdiagnostics.h"
#include "source/sim/network/netprefs.h"
#include "source/sim/network/netgamefe.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/server.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/race/raceresults.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/text/textids.h"
#include "port/win/exception.h"
#include "source/sim/network/client.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netmessage.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"

// The number of computer racers wished for; ReloadCars passes it on and AddComputerRacers cuts it
// to what fits.
int gNumAICars = 0;

namespace {
enum { kNetPlayers = 24 };
// -1 marks a slot without a player's difficulty. Each entry is spelled out because omitted ones
// would be 0, which IsNetRaceEntrant counts as an entrant.
int gNetDifficulty[kNetPlayers] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                   -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
}  // namespace

// Outside a network game the slot does not matter and the AI's own difficulty is returned; inside
// one, a slot out of range or without a player gives -1.
int GetPlayerDifficulty(int carSlot) {
    NetGame* net = netgame();
    if (!net || !net->IsActive()) return AI::GetDifficulty();
    return carSlot >= 0 && carSlot < kNetPlayers ? gNetDifficulty[carSlot] : -1;
}

bool IsNetRaceEntrant(int carSlot) {
    if (GetPlayerDifficulty(carSlot) >= 0) return true;
    // Computer racers have no entry in the difficulty table, so they are recognised by their car
    // slot: not human and of the server's computer kind.
    GameRules* rules = systemManager() ? gameRules() : nullptr;
    const CarSlot* slot = rules && carSlot >= 0 && carSlot < kMaxCars ? rules->GetCarSlot(carSlot) : nullptr;
    return slot && !slot->mHuman && slot->mKind == Server::kAICarKind;
}

void SetNetPlayerDifficulty(int carSlot, int difficulty) {
    // A slot out of range is dropped silently, matching the -1 that GetPlayerDifficulty returns
    // for it.
    if (carSlot >= 0 && carSlot < kNetPlayers) gNetDifficulty[carSlot] = difficulty;
}

// Until sessions exist the text only goes to the trace.
void NetGame::SendText(const char* text, int to, int) {
    // Cuts a text that is too long and still terminates it; null is kept as an empty text.
    std::snprintf(m_lastText, sizeof m_lastText, "%s", text ? text : "");
    CallTrace_Note("NetGame::SendText", to);
}

void NetGame::OnPlayerJoined(int16_t clientId, const char* name, int16_t connectionId) {
    // Held across the lookup and the change, so no one can add the same client in between. A
    // second join keeps the player's car and state and renews only the connection and the name.
    NetListLocked locked(*this);
    NetPlayerInfo p;
    if (!Get(&clientId, &p)) {
        p = NetPlayerInfo::Joined(clientId, name, connectionId);
        Add(&p, "listnode");
        return;
    }
    p.connectionId = connectionId;
    p.SetName(name);
    Set(&p.clientId, &p);
}

void NetGame::OnRacerUpdate(int16_t clientId, int16_t carIndex, int16_t state, const CarSlot& slot) {
    // -1 is let through and stored as "no car"; anything else outside the car range leaves the
    // player untouched.
    if (carIndex < -1 || carIndex >= kMaxCars) return;
    const bool known = Change(clientId, [&](NetPlayerInfo& p) {
        p.carIndex = carIndex;
        p.state = state;
        p.carSlot = slot;
        // The name may fill its array, so the last byte is forced to zero before anyone reads it
        // as a string.
        p.carSlot.mName[CarSlot::kNameSize - 1] = 0;
    });
    // Only a listed player with a car in slots 0 to 7 sets a difficulty: index 3 is stored, while
    // -1 or 8 changes the player's entry alone.
    if (known && slot.mDifficultyTable != 0 && carIndex >= 0 && carIndex < 8)
        SetNetPlayerDifficulty(carIndex, slot.mAIDifficulty);
}

// Taking the array by reference fixes its size at compile time, so the copy cannot overrun. When
// the client is unknown, out is left as it was.
bool NetGame::GetPlayerName(int16_t clientId, char (&out)[NetPlayerInfo::kNameSize]) {
    NetPlayerInfo p;
    if (!Get(&clientId, &p)) return false;
    std::memcpy(out, p.name, sizeof(out));
    out[NetPlayerInfo::kNameSize - 1] = 0;
    return true;
}

int16_t NetGame::GetClientIdByCar(int carIndex) {
    NetPlayerInfo p;
    const int16_t key = int16_t(carIndex);
    // The range is checked on the int, not on the narrowed key: 65536 would become 0 in 16 bits
    // and match the first car.
    if (carIndex < 0 || carIndex >= kMaxCars || !Get(&key, &p, &gMatchCarIndex)) return -1;
    return p.clientId;
}

uint8_t NetGame::GetPlayerFlagByCar(int carIndex) {
    NetPlayerInfo p;
    const int16_t key = int16_t(carIndex);
    // 255 stands for "no player drives this car".
    if (carIndex < 0 || carIndex >= kMaxCars || !Get(&key, &p, &gMatchCarIndex)) return 255;
    return p.carFlag;
}

int NetGame::CountRacers() {
    int n = 0;
    Enumerate(NETLIST_HEAD_FIRST, &n, &gCountRacers);
    return n;
}

bool NetGame::AllRacersReported(int16_t state) {
    CheckProgressContext check = {true, true, state};
    Enumerate(NETLIST_HEAD_FIRST, &check, &gCheckProgress);
    return check.result;
}

int NetGame::ApplyCarSlots() {
    GameRules* rules = gameRules();
    if (!rules) return 0;
    Enumerate(NETLIST_HEAD_FIRST, nullptr, &gApplyCarSlot);
    // The count is read back from the rules, so callers bring it to zero first; otherwise an
    // earlier race's cars would be counted too.
    return rules->GetNumCars();
}

void NetGame::OnCarsLoaded() {
    CallTrace_Note("NetGame::OnCarsLoaded");
    GameRules* rules = gameRules();
    if (rules) {
        rules->SetNumCars(0);
        rules->SetData(kNumOpps, 0);
    }
    // The level is loading the cars itself, so a reload still pending would do the work twice.
    m_reloadCarsRequest = 0;
    const int n = ApplyCarSlots();
    const int announced = m_serverCarCount;
    // Filling up needs at least one car from the table: with 4 announced and 3 given the count
    // becomes 4, but with none given it stays 0 and the client disconnects below.
    if (rules && n != 0 && n < announced && announced <= kMaxCars) FillAnnouncedCars(*rules, announced);
    // ReloadCars reads this mark and skips one reload, as the cars already stand.
    m_carsLoadedByLevel = 1;
    // Only ever raises the state, so a start already heard is not put back to the grid.
    if (m_nextState.load() < NETGAME_STATE_GRID) m_nextState.store(NETGAME_STATE_GRID);
    CommitState();
    if (!rules || rules->GetNumCars() == 0) {
        if (Client* own = client()) own->Disconnect(16);
    }
}

// The server announces more cars than the table gives: the first remote car slot among the
// announced ones fills the first local one, as a car no one here drives.
void NetGame::FillAnnouncedCars(GameRules& rules, int announced) {
    CarSlot* from = nullptr;
    CarSlot* to = nullptr;
    for (int i = 0; i < announced; ++i) {
        CarSlot* slot = rules.GetCarSlot(i);
        if (!from && slot->mRemote) from = slot;
        if (!to && !slot->mRemote) to = slot;
    }
    // With slot 0 remote and slot 1 not, slot 1 becomes a copy of slot 0 without a human. If
    // either sort is missing, no slot is copied and only the count rises.
    if (from && to) {
        *to = *from;
        to->mHuman = 0;
    }
    rules.SetNumCars(announced);
}

// ---- the system -----------------------------------------------------------------------------

using namespace TextIds;

namespace {

// At most eight computer racers join a network race, named as the server names them.
enum { kMaxComputerRacers = 8, kLoadWaitMinMs = 500, kLoadWaitMaxMs = 3000, kRaceOverEvent = 112 };

// Indexed by track number, 0 to 12; GetTrackTextId keeps other numbers away from the table.
const int kTrackTextIds[] = {kTxtEngCoastalParklands, kTxtEngNationalForest,  kTxtEngScenicDrive,
                             kTxtEngIslandOutskirts,  kTxtEngPalmCityIsland,  kTxtEngTropicalSunset,
                             kTxtEngFallWinds,        kTxtEngAlpineTrail,     kTxtEngAutumnCrossing,
                             kTxtEngWineCountry,      kTxtEngCalypsoCoast,    kTxtEngMediterraneanParadise,
                             kTxtEngRandom};

void BroadcastRaceOver() {
    FE* fe = frontEnd();
    // Without a front end or a root the event is dropped.
    if (GUI* root = fe ? fe->GetRootGUI() : nullptr) root->BroadcastEvent(kRaceOverEvent, 0, 0, 0);
}

int32_t Ticks(float seconds) { return Sim_SecondsToTicks(seconds); }

// The local players whose views the network game points: at most the two split-screen views.
int LocalViews() {
    GameRules* rules = gameRules();
    // Callers use the result as a bound for indexing gCameraDirectors, so it must not exceed 2
    // whatever the rules say.
    return rules ? std::clamp(rules->GetNumHumanPlayers(), 0, 2) : 0;
}

bool IsDedicatedServer() {
    Server* s = server();
    return s && s->IsRunning() && s->IsDedicated();
}

void RestartPropsBody(void*) { Boom_Restart(); }
// Accepts every fault, so control always passes to the handler side of Win_TryExcept.
LONG CatchFault(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

}  // namespace

NetGame::NetGame(int) { CreateGate(); }

NetGame::~NetGame() { DestroyGate(); }

bool NetGame::IsServerRunning() const { return IsHostingServer(); }

bool NetGame::IsActive() const {
    if (m_testActive) return true;
    // The client is asked for only once the system manager exists, so this can be called early in
    // the start-up.
    Client* own = systemManager() ? client() : nullptr;
    return (own && own->IsActive()) || IsServerRunning();
}

void NetGame::SystemInit() {
    // A new start seats nobody: no player's difficulty is left over from an earlier game.
    for (int& difficulty : gNetDifficulty) difficulty = -1;
    // The connection layer and the handler are made only when absent, so a second start reuses
    // them.
    if (!gNet) gNet = new ("Net", CLASS_LEVEL) Net();
    if (gNet) gNet->Start();
    if (!m_messageHandler) m_messageHandler = new ("NetMessage", CLASS_LEVEL) NetMessage();
    if (gNet) gNet->SetMessageHandler(m_messageHandler);
    m_nextState.store(NETGAME_STATE_NULL);
    CommitState();
    GameSpyCommon::Init();
    NetPrefs::ImportFromIni();
    GameSpyBrowser::Init();
    CarBitStream::InitQuantizers();
    NetDiagnostics::Init();
    NetDiagnostics::Reset();
}

void NetGame::SystemDeInit() {
    GameSpyBrowser::Close();
    // The preferences are exported while the connection layer still exists.
    if (gNet) NetPrefs::ExportToIni();
    // The service thread may be inside the handler: it ends before the handler goes.
    if (gNet) {
        gNet->SetMessageHandler(nullptr);
        gNet->Stop();
        delete gNet;
        gNet = nullptr;
    }
    delete m_messageHandler;
    // Null again, so that a later SystemInit makes a new handler instead of using the deleted one.
    m_messageHandler = nullptr;
    GameSpyCommon::Close();
}

void NetGame::LevelInit() {
    m_acceptCarStates = 1;
    // A new race shows its own banner and standings.
    m_netStatsShown = 0;
    m_bannerShown = 0;
    // 0 means that no remote state has been seen yet, and PlaceRemoteCars then leaves the clock's
    // speed alone.
    m_positioner.m_newestRemoteTime = 0;
}

void NetGame::LevelDeInit() {
    m_nextState.store(NETGAME_STATE_NULL);
    CommitState();
    // Closes the intake that LevelInit opened; the next level has to open it again.
    m_acceptCarStates = 0;
    m_awaitingRaceClock = 0;
    m_carsLoadedByLevel = 0;
    m_raceOverRequest = 0;
}

void NetGame::LevelReset() {
    if (!IsActive()) return;
    GameRules* rules = gameRules();
    if (!rules) return;
    // Neither view has a car of its own until the race's cars are handed out.
    rules->SetLocalCar(-1, 0);
    rules->SetLocalCar(-1, 1);
    Client* own = client();
    // Only a pure client that comes into a started race waits here for its cars. A host, or a
    // client still before the start, begins with an empty field that the later loading fills.
    if (own && own->IsActive() && !IsServerRunning() && IsRaceStarted()) {
        WaitForCars();
        if (rules->GetNumCars() == 0) own->CheckWatchCar();
    } else {
        rules->SetNumCars(0);
    }
    rules->SetData(kNumOpps, 0);
}

// At least half a second for the race's cars to arrive, at most three.
void NetGame::WaitForCars() {
    GameRules* rules = gameRules();
    const uint32_t start = Net::GetTime();
    for (;;) {
        // The unsigned difference stays right when the timer wraps. Cars there after 200 ms end
        // the wait at about 500, cars after 900 at about 900, and none at 3000.
        const uint32_t waited = Net::GetTime() - start;
        if (waited >= kLoadWaitMaxMs || (waited >= kLoadWaitMinMs && rules->GetNumCars() > 0)) return;
        // The system tasks have to run while this loop holds the thread.
        SYNCTASK_update(0);
        THREAD_sleep(1);
    }
}

// ---- states and requests --------------------------------------------------------------------

void NetGame::OnServerState(int16_t value) {
    // Most cases only set the next state and raise requests; the heavy work waits for
    // ProcessRequests, called from Update. Unknown values are ignored.
    switch (value) {
    case 2:
        m_leaveRaceRequest = 1;
        m_nextState.store(NETGAME_STATE_NULL);
        break;
    case 3: {
        // The gate is held from reading the old state until the cars are released, so whoever
        // takes it does not meet a half-made change. Every path below must reach ReleaseGate.
        WaitGate();
        const bool started = IsRaceStarted();
        // Kept before the store below overwrites it; the choice between the two ways of clearing
        // up needs the old state.
        const int16_t previous = m_nextState.load();
        SetOverlayFlag(kOverlayDedicatedResults, false);
        // The set-up was announced again while already in it: the client forgets the game state it
        // last reported, unless the car selection is running.
        if (previous == NETGAME_STATE_SETUP && !GetOverlayFlag(kOverlayCarSelectRunning)) {
            Client* own = systemManager() ? client() : nullptr;
            if (own && own->IsActive()) own->ForgetReportedGameState();
        }
        m_nextState.store(NETGAME_STATE_SETUP);
        // A started race needs the full teardown, which ReturnToSetup does later. Otherwise it is
        // enough to release the cars, and only if the game had got as far as the set-up.
        if (started)
            m_returnToSetupRequest = 1;
        else if (previous >= NETGAME_STATE_SETUP)
            Enumerate(NETLIST_HEAD_FIRST, nullptr, &gReleaseCar);
        ReleaseGate();
        break;
    }
    case 4:
        // The cars already stand on the grid, so a repeated notice must not load them again.
        if (m_nextState.load() == NETGAME_STATE_GRID) break;
        m_reloadCarsRequest = 1;
        m_nextState.store(NETGAME_STATE_LOADINGCARS);
        break;
    case 5: {
        // A start heard twice must not move a running race's countdown.
        if (m_nextState.load() == NETGAME_STATE_RACING) break;
        if (IsServerRunning()) Enumerate(NETLIST_HEAD_FIRST, nullptr, &gSetRemoteCarsAutomatic);
        m_nextState.store(NETGAME_STATE_RACING);
        SetOverlayFlag(kOverlayQuickChatOpen, false);
        SimClock& clock = SimClock::Get();
        clock.UpdateSeconds();
        clock.SetCountdown(gSimCountdownLength);
        if (Audio* sound = audio()) sound->PlayRaceMusic();
        break;
    }
    case 6:
        m_nextState.store(NETGAME_STATE_RESULTS);
        // A host tells the interface at once and raises no request; a client's race is ended in
        // ProcessRequests, which then broadcasts the same event.
        if (IsServerRunning())
            BroadcastRaceOver();
        else
            m_raceOverRequest = 1;
        break;
    case 7:
        // Leaving is handled first and returns, so the race-over request stays up for a later pass
        // unless LevelDeInit clears it.
        m_leaveRaceRequest = 1;
        m_raceOverRequest = 1;
        m_nextState.store(NETGAME_STATE_NULL);
        break;
    default:
        break;
    }
}

void NetGame::ProcessRequests() {
    // The exchange reads and clears the flag in one step, so one request is acted on once. Leaving
    // makes the other requests pointless for this pass.
    if (m_leaveRaceRequest.exchange(0)) {
        if (FE* fe = frontEnd()) fe->SetResult(24);
        CommitState();
        return;
    }
    if (m_raceOverRequest.load()) {
        // When the set-up is also due, ReturnToSetup stops the race itself and no race-over event
        // is sent.
        if (!m_returnToSetupRequest.load()) {
            if (Race* race = CurrentRace()) {
                // The end tick is set before the race is ended, so it is in place for whatever
                // EndRace works out.
                race->SetEndTick(SimClock::Get().GetTicks());
                race->EndRace();
            }
            BroadcastRaceOver();
        }
        m_raceOverRequest = 0;
    }
    // The teardown goes before the loading: it clears m_carsLoadedByLevel, so a reload asked for
    // in the same pass really loads cars instead of counting as done.
    if (m_returnToSetupRequest.load()) ReturnToSetup();
    if (m_reloadCarsRequest.load()) ReloadCars();
    CommitState();
}

// ---- the update -----------------------------------------------------------------------------

void NetGame::Update() {
    CallTrace_Note("NetGame::Update");
    if (!IsActive()) return;
    const uint32_t now = GetTickCount();
    // The first call starts both time marks at now; measured from zero, the first rate would cover
    // the whole time since the system started.
    if (!m_updatedOnce) {
        m_updatedOnce = true;
        m_lastUpdateTime = now;
        m_rateWindowStart = now;
    }
    // The difference survives a wrap of the tick count. With a limit of 20 ms, a call 15 ms after
    // the last pass does nothing at all, and one after 20 ms goes on.
    if (int32_t(now - m_lastUpdateTime) < NetPrefs::GetUpdateLimiterMs()) return;
    m_lastUpdateTime = now;
    MeasureUpdateRate(now);
    // The requests come first, so the cars placed below belong to the state the game is in now.
    ProcessRequests();
    if (IsRaceStarted()) {
        PlaceRemoteCars();
        ReportCarsEachSecond();
    }
    if (IsServerRunning()) server()->Update();
    Client* own = client();
    if (own && own->IsActive()) own->Update();
    if (GameSpyBrowser::IsInternetGame()) {
        GameSpyUsage::Think();
        GameSpyPatching::Think();
    }
}

void NetGame::MeasureUpdateRate(uint32_t now) {
    ++m_rateCount;
    const uint32_t elapsed = now - m_rateWindowStart;
    if (elapsed < 1000) return;
    // 63 updates in 1050 ms give 60. The 64-bit product cannot overflow, and elapsed is at least
    // 1000 here, so the division is sound.
    m_updatesPerSecond = int32_t(int64_t(m_rateCount) * 1000 / elapsed);
    m_rateWindowStart = now;
    m_rateCount = 0;
}

void NetGame::PlaceRemoteCars() {
    SimClock& clock = SimClock::Get();
    // Normal speed is the default for each pass, so a speed-up ends by itself when no remote state
    // is found.
    clock.SetTimeScale(1.0f);
    m_positioner.m_newestRemoteTime = 0;
    CarManager* cars = carManager();
    GameRules* rules = gameRules();
    Race* race = CurrentRace();
    const int count = rules ? rules->GetNumCars() : 0;
    for (int i = 0; cars && i < count; ++i) {
        Car_tObj* car = cars->GetCar(i);
        if (!car || !car->IsNetRacer()) continue;
        // A player who left takes its car along: no game drives it on or counts it again.
        if (race && race->IsDisconnected(i)) {
            TakeOffRoad(i);
            continue;
        }
        // Renewed for another 90 ticks on each pass as long as the flag is up.
        if (car->GetBody() && m_allRemoteCarsDisabled) Newton::SetDisabledTicks(car->GetBody(), 90);
        m_positioner.Update(uint32_t(clock.GetRaceTicks()), car);
    }
    if (m_positioner.m_newestRemoteTime != 0) clock.SetTimeScale(CatchUpScale(m_positioner.m_newestRemoteTime));
}

void NetGame::TakeOffRoad(int car) {
    AI::System* ai = aiSystem();
    AI::RacerBase* driver = ai ? AI::System::findCarBase(ai, car) : nullptr;
    // PlaceRemoteCars calls this on every pass for a player who left; the enabled check makes the
    // removal happen once.
    if (!driver || !driver->IsEnabled()) return;
    NetLog_Printf("car %d leaves the race with its player\n", car);
    driver->setEnabled(false);
    driver->RemoveFromWorld();
    // With -1 the slot no longer counts as a player's for GetPlayerDifficulty and
    // IsNetRaceEntrant.
    SetNetPlayerDifficulty(car, -1);
}

void NetGame::ReportCarsEachSecond() {
    const uint32_t ticks = uint32_t(SimClock::Get().GetRaceTicks());
    const int32_t second = int32_t(ticks / kSimTicksPerSecond);
    // The whole-number division gives the same second for many updates, so only the first of them
    // writes a report.
    if (second == m_reportedSecond) return;
    m_reportedSecond = second;
    CarManager* cars = carManager();
    GameRules* rules = gameRules();
    Race* race = CurrentRace();
    for (int i = 0; cars && rules && i < rules->GetNumCars(); ++i) {
        const Car_tObj* car = cars->GetCar(i);
        const Newton* body = car ? car->GetBody() : nullptr;
        if (!body) continue;
        // A remote car also says how it is placed and how old its last state is.
        char placed[48] = "";
        if (car->IsNetRacer()) {
            // The queue's accessor is not const; the cast is for reading only, and nothing in the
            // queue is changed here.
            const CarNetStateQueue& queue = const_cast<Car_tObj*>(car)->GetNetQueue();
            std::snprintf(placed, sizeof placed, ", %s, state of ticks %d", NetDiagnostics::GetPosStateName(queue.GetPosState()),
                          int32_t(queue.GetCurrentState().time));
        }
        const RaceResults* results = race ? race->GetRaceResults(i) : nullptr;
        NetLog_Printf("race second %d (ticks %u): car %d at (%.1f, %.1f, %.1f), %d laps completed%s\n", int(second),
                      unsigned(ticks), i, double(body->position[0]), double(body->position[1]), double(body->position[2]),
                      results ? results->GetLapsCompleted() : 0, placed);
    }
}

float NetGame::CatchUpScale(uint32_t newestRemoteTime) const {
    const SimClock& clock = SimClock::Get();
    // How far the simulation lags behind the wall clock, plus 3 ticks of slack. With 1000 ticks
    // due and 990 run the lag is 13, so at race tick 600 the base below is 613.
    const int32_t lag = Sim_SecondsToTicks(clock.GetWallSeconds()) - clock.GetTicks() + 3;
    const int64_t base = int64_t(clock.GetRaceTicks()) + lag;
    // Both sides are 64 bits wide, so a large unsigned time does not turn negative in the
    // comparisons.
    const int64_t newest = newestRemoteTime;
    GameRules* rules = systemManager() ? gameRules() : nullptr;
    // A spectator stays a little behind the cars it watches, so it always has states to place
    // them by; a host that drives computer cars keeps up with the players instead, or its cars'
    // states would reach them late.
    Server* host = systemManager() ? server() : nullptr;
    const bool drives = host && host->IsRunning() && host->DrivesComputerCars();
    // -1 means that the first view has no car of its own.
    const bool spectator = (!rules || rules->GetCarSlotValue(0) == -1) && !drives;
    if (spectator) {
        // A spectator aims at a window of 0.35 to 1.75 seconds behind the newest state: too close
        // slows its clock to a quarter, too far speeds it up by half.
        if (newest < base + Ticks(0.35f)) return 0.25f;
        if (newest > base + Ticks(1.75f)) return 1.5f;
        return 1.0f;
    }
    // A player is only ever sped up: with a base of 613, a state of tick 620 doubles the speed and
    // one of 613 keeps it normal.
    return newest > base ? 2.0f : 1.0f;
}

// ---- cars between races ---------------------------------------------------------------------

void NetGame::ReloadCars() {
    // OnCarsLoaded has already made these cars. The mark is used up here, so the next request
    // loads cars again.
    if (m_carsLoadedByLevel.load()) {
        m_carsLoadedByLevel = 0;
        m_reloadCarsRequest = 0;
        return;
    }
    m_allRemoteCarsDisabled = 0;
    m_serverCarCount = 0;
    GameRules* rules = gameRules();
    // Returns with the request still up, so a later pass tries again once there are rules.
    if (!rules) return;
    // The slots are cleared first, then the players' are applied; the computer racers are placed
    // behind them, counting from the number of racers.
    ResetCarSlots();
    const bool hosting = IsServerRunning();
    ApplyCarSlots();
    if (hosting) AddComputerRacers(CountRacers(), gNumAICars);
    // The race counts as started, and the intake files states, only once the cars stand.
    StartCars();
    // Only the loading state moves on to the grid; a newer state that came in while the cars were
    // loading is kept.
    if (m_nextState.load() == NETGAME_STATE_LOADINGCARS) m_nextState.store(NETGAME_STATE_GRID);
    CommitState();
    // The cameras can only be attached once the cars exist.
    AttachViewsToCars();
    m_positioner.m_newestRemoteTime = 0;
    m_reloadCarsRequest = 0;
}

// At most eight computer racers, and never past the race's last car slot.
void NetGame::AddComputerRacers(int players, int count) {
    GameRules* rules = gameRules();
    // A wish for 12 gives 8 at most, fewer when the players leave less room, and a negative result
    // becomes 0.
    count = std::max(0, std::min({count, int(kMaxComputerRacers), int(kMaxCars) - players}));
    rules->SetData(kNumOpps, count);
    CallTrace_Note("NetGame::AddComputerRacers", count);
    for (int k = 0; k < count; ++k) {
        // The racers follow the players without a gap: with 3 players the first one takes slot 3.
        const int i = players + k;
        CarSlot slot;
        std::snprintf(slot.mName, sizeof(slot.mName), "%s", Server::GetAIName(k));
        slot.mHuman = 0;
        slot.mRemote = 0;
        slot.mCop = 0;
        slot.mTraffic = 0;
        slot.mStartPosition = i;
        slot.mKind = 4;
        slot.mTransmission = 0;
        // driven here as a computer racer, with a racer's personality
        AI::System* ai = aiSystem();
        const int proto = ai ? ai->RandomRacerProtoId(0, 9) : -1;
        // Without an AI system, or without a match, the slot keeps its default prototype.
        if (proto >= 0) slot.mAIPrototype = proto;
        *rules->GetCarSlot(i) = slot;
    }
}

void NetGame::StartCars() {
    CarManager* cars = carManager();
    AI::System* ai = aiSystem();
    // Everything is initialised before anything is reset, and the cars go before the AI in both
    // rounds, since the drivers need cars to sit in.
    if (cars) cars->LevelInit();
    if (ai) ai->LevelInit();
    if (cars) cars->LevelReset();
    if (ai) ai->LevelReset();
    CallTrace_Note("NetGame::StartCars");
}

// Each local player follows its own car (or the car its view picks); the views' cameras go
// with it, off the spectator camera, except on a dedicated server, which shows no race.
void NetGame::AttachViewsToCars() {
    // Three steps in order: each view picks its car, the sound banks load for the cars, then the
    // cameras attach. A dedicated server stops before the last.
    const int views = LocalViews();
    for (int p = 0; p < views; ++p)
        if (SSCameraDirector* director = gCameraDirectors[p]) director->SelectViewCar(p);
    AudioClc_LoadCarBanksIfReady();
    if (IsDedicatedServer()) return;
    for (int p = 0; p < views; ++p) {
        SSCameraDirector* director = gCameraDirectors[p];
        if (!director || !director->GetCar()) continue;
        // The set-up camera was put on top by ShowSpectatorViews and has to come off before the
        // view follows a car.
        if (director->GetActiveCameraID() == kCamNetSetup) director->PopCamera();
        director->AttachToCar(director->GetCar());
    }
}

void NetGame::ReturnToSetup() {
    // The state is committed before anything is torn down, so the rest of the game already sees
    // the set-up while the cars go.
    m_nextState.store(NETGAME_STATE_SETUP);
    CommitState();
    if (Race* race = CurrentRace()) race->Stop();
    // The clock's reset also takes down its race-running and race-started flags.
    SimClock& clock = SimClock::Get();
    clock.SetRaceSteps(0);
    clock.Reset();
    clock.SetTimeScale(1.0f);
    if (GameRules* rules = gameRules()) {
        rules->SetNumCars(0);
        rules->SetData(kNumOpps, 0);
    }
    Enumerate(NETLIST_HEAD_FIRST, nullptr, &gReleaseCar);
    AudioClc_UnloadCarBanks();
    if (Streamer* streamer = track()) streamer->LevelReset();
    // Must come before the car manager's LevelDeInit: it reads the grid from that manager and
    // takes the cars off the cameras, which would otherwise point at cars that are gone.
    ShowSpectatorViews();
    // The AI goes before the cars its drivers use, the reverse of StartCars.
    if (AI::System* ai = aiSystem()) ai->LevelDeInit();
    if (CarManager* cars = carManager()) cars->LevelDeInit();
    if (VehicleManager* vehicles = vehicleManager()) vehicles->ResetVehicleList();
    m_allRemoteCarsDisabled = 0;
    m_serverCarCount = 0;
    RestartProps();
    if (SkidSystem* skids = skidSystem()) skids->LevelReset();
    CallTrace_Note("NetGame::ReturnToSetup");
    m_carsLoadedByLevel = 0;
    // Lowered only after all the steps above, so the request counts as open until the teardown is
    // complete.
    m_returnToSetupRequest = 0;
}

// Between races each local view looks at the empty grid from just above its eighth place.
void NetGame::ShowSpectatorViews() {
    GameRules* rules = gameRules();
    CarManager* cars = carManager();
    Streamer* streamer = track();
    const bool dedicated = IsDedicatedServer();
    const int views = LocalViews();
    for (int p = 0; p < views; ++p) {
        float at[3] = {};
        // Index 7 is the eighth place. Without a car manager or a grid the point stays at the
        // origin, raised by 2 like any other.
        if (const float* grid = cars ? cars->GetStartPosition(7) : nullptr) std::copy(grid, grid + 3, at);
        at[1] += 2.0f;
        if (streamer) streamer->NotifyPlayerPosition(p, at);
        if (SSCameraDirector* director = gCameraDirectors[p]) {
            director->SetFocusPoint(at);
            // A dedicated server still gets the focus point and loses its car, but its camera is
            // left alone.
            if (!dedicated) {
                director->Reset();
                director->SetNetSetupCamera(true);
            }
            director->SetCar(nullptr);
        }
        if (rules) rules->SetLocalCar(-1, p);
    }
}

// A fault among the props must not take the set-up down with it: it is remembered, and the
// front end ends the program at its next frame.
void NetGame::RestartProps() {
    // A true result means the props were restarted without a fault.
    if (Win_TryExcept(&RestartPropsBody, nullptr, &CatchFault)) return;
    CallTrace_Note("NetGame::RestartProps fault");
    gLevelFault = 1;
}

void NetGame::ResetCarSlots() {
    GameRules* rules = systemManager() ? gameRules() : nullptr;
    if (!rules) return;
    rules->SetNumCars(0);
    rules->SetData(kNumOpps, 0);
    for (int i = 0; i < kMaxCars; ++i) *rules->GetCarSlot(i) = CarSlot::Zeroed();
}

// ---- the race clock and cars ----------------------------------------------------------------

// The smallest non-zero newest state time over the network cars, 0 when none has one.
uint32_t NetGame::SmallestNewestRemoteTime() {
    // 0 serves as "none found yet", which works because cars with a newest time of 0 are skipped.
    uint32_t best = 0;
    CarManager* cars = carManager();
    for (int i = 0; cars && i < kMaxCars; ++i) {
        Car_tObj* car = cars->GetCar(i);
        if (!car || !car->IsNetRacer()) continue;
        const uint32_t t = car->GetNetQueue().GetNewestTime();
        if (t != 0 && (best == 0 || t < best)) best = t;
    }
    return best;
}

// The time to take the race clock from: the newest state of the network car the view follows,
// waited for while the race goes on, else the smallest newest time of the network cars. The
// wait is bounded, so a quiet server cannot hang the game: false when it ran out.
bool NetGame::FindRaceClockTime(uint32_t* t) {
    SSCameraDirector* director = gCameraDirectors[0];
    Car_tObj* followed = director ? director->GetCar() : nullptr;
    if (!followed || !followed->IsNetRacer()) {
        *t = SmallestNewestRemoteTime();
        return true;
    }
    const uint32_t start = Net::GetTime();
    for (;;) {
        *t = followed->GetNetQueue().GetNewestTime();
        // Also ends when the game falls back to loading or earlier; t may then be 0, which
        // SyncRaceClock turns into 1.
        if (*t != 0 || m_nextState.load() <= NETGAME_STATE_LOADINGCARS) return true;
        if (Net::GetTime() - start >= kLoadWaitMaxMs) return false;
        // States can only arrive if the system keeps running while this waits.
        SYNCTASK_update(0);
        THREAD_sleep(1);
    }
}

void NetGame::SyncRaceClock() {
    Client* own = client();
    GameRules* rules = gameRules();
    // Only an active client in a started race with cars has a clock to take over.
    if (!own || !own->IsActive() || !IsRaceStarted() || !rules || rules->GetNumCars() == 0) return;
    uint32_t t = 0;
    if (!FindRaceClockTime(&t)) {
        // The followed car stayed silent. The clock and m_awaitingRaceClock are left as they are,
        // so the clock does not count as set.
        own->CheckWatchCar();
        return;
    }
    if (t == 0) t = 1;
    m_awaitingRaceClock = 0;
    // Queues refuse later times; the bound keeps the negated count below from overflowing.
    if (t > CarNetStateQueue::kMaxTime) t = CarNetStateQueue::kMaxTime;
    CallTrace_Note("NetGame::SyncRaceClock", int(t));
    // The race ticks count on from t: the start mark lies t ticks in the past, passed at once.
    SimClock& clock = SimClock::Get();
    // The reset has to come first, or it would wipe the ticks and countdown set next. For t = 500
    // the race stands at tick 500 and the countdown at -500.
    clock.Reset();
    clock.SetRaceTicks(int32_t(t));
    clock.SetCountdown(-int32_t(t));
    clock.CheckCountdown();
    CarManager* cars = carManager();
    for (int i = 0; cars && i < kMaxCars; ++i) {
        Car_tObj* car = cars->GetCar(i);
        // Every network car jumps to the same time as the clock, so none has to drive from its old
        // place to catch up.
        if (car && car->IsNetRacer()) m_positioner.WarpToTime(t, car);
    }
}

bool NetGame::IsCarActive(int car) {
    // One bit per car; the bound of 32 keeps the shift within the mask's width.
    if (car >= 0 && car < 32 && (m_inactiveCars & (1u << car))) return false;
    CarManager* cars = systemManager() ? carManager() : nullptr;
    Car_tObj* c = cars ? cars->GetCar(car) : nullptr;
    // A car driven here, or one that does not exist, counts as active; only network cars are
    // judged by their states.
    if (!c || !c->IsNetRacer()) return true;
    const CarNetState& state = c->GetNetQueue().GetCurrentState();
    // A network car is inactive until its first state has come, and afterwards whenever its
    // current state lacks this flag.
    if (state.time == CarNetStateQueue::kNoTime || !(state.flags & CARSTATE_FLAG_DISABLED_UNFINISHED)) return false;
    RaceManager* races = raceManager();
    Race* race = CurrentRace();
    // Only in races of type 1 does finishing make a car inactive.
    if (race && race->GetRaceType() == 1) {
        RaceResults* r = races->GetParticipant(car);
        if (r && r->HasFinished()) return false;
    }
    return true;
}

// ---- resets ---------------------------------------------------------------------------------

void NetGame::ClearFlags() {
    m_acceptCarStates = 0;
    m_reloadCarsRequest = 0;
    m_returnToSetupRequest = 0;
    m_leaveRaceRequest = 0;
    m_raceOverRequest = 0;
    m_carsLoadedByLevel = 0;
    m_netStatsShown = 0;
    m_bannerShown = 0;
}

void NetGame::ResetState() {
    m_nextState.store(NETGAME_STATE_NULL);
    CommitState();
    ClearFlags();
    m_serverCarCount = 0;
    // Cleared before the queue is emptied, so AddMessage turns away lines that come after this
    // point.
    m_netgameFE = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_pendingLinesLock);
        m_pendingLines.clear();
    }
    std::memset(m_gameName, 0, sizeof(m_gameName));
    Clear();
}

void NetGame::Reset() {
    CallTrace_Note("NetGame::Reset");
    // An inactive game is left exactly as it is, player list included.
    if (!IsActive()) return;
    // The server shuts down while the connections still stand; they are closed further down.
    if (Server* s = server(); s && s->IsRunning()) s->Shutdown();
    if (Client* own = client()) own->SetActive(false);
    m_testActive = false;
    ResetState();
    if (gNet) gNet->CloseConnections();
    for (bool& flag : m_overlayFlags) flag = false;
    m_positioner.m_newestRemoteTime = 0;
    ResetCarSlots();
}

void NetGame::ResetForJoin() {
    // Unlike Reset, this keeps the client, the server and the connections, since a join still
    // needs them.
    ResetState();
    for (bool& flag : m_overlayFlags) flag = false;
    m_positioner.m_newestRemoteTime = 0;
    ResetCarSlots();
}

// ---- texts and the overlay ------------------------------------------------------------------

void NetGame::AddMessage(const char16_t* text, int16_t sender, bool whisper) {
    // With no screen to show it, the line is dropped without being counted.
    if (!m_netgameFE || !text) return;
    std::lock_guard<std::mutex> hold(m_pendingLinesLock);
    // Chats arrive at wire speed while the main thread loads a level: the queue is bounded.
    if (m_pendingLines.size() >= kMaxPendingLines) {
        // When the queue is full the new line is lost and the waiting ones stay; the count tells
        // how many went.
        ++m_pendingLinesDropped;
        return;
    }
    m_pendingLines.push_back({text, sender, whisper});
}

void NetGame::AddMessageText(const char* text, int16_t sender, bool whisper) {
    if (!text) return;
    std::u16string wide;
    // The step through uint8_t matters where char is signed: byte 0xE9 becomes 0x00E9 instead of
    // 0xFFE9.
    for (const char* c = text; *c; ++c) wide.push_back(char16_t(uint8_t(*c)));
    AddMessage(wide.c_str(), sender, whisper);
}

void NetGame::DeliverMessages() {
    std::vector<PendingLine> lines;
    {
        std::lock_guard<std::mutex> hold(m_pendingLinesLock);
        // Swapping keeps the lock short. The lines are shown after it is released, so the screen
        // may add a line itself without locking the same mutex twice.
        lines.swap(m_pendingLines);
    }
    // The lines have already left the queue, so without a screen they are gone.
    if (!m_netgameFE) return;
    for (const PendingLine& line : lines) m_netgameFE->AddMessage(line.text.c_str(), line.sender, line.whisper, false, false);
}

void NetGame::SetGameName(const char* name) {
    if (!name) return;
    std::strncpy(m_gameName, name, sizeof(m_gameName));
    // strncpy writes no terminator when the name fills the buffer.
    m_gameName[sizeof(m_gameName) - 1] = 0;
}

// Any number outside 0 to 12 reads as the random track, the same text as 12.
int NetGame::GetTrackTextId(int track) { return track >= 0 && track <= 12 ? kTrackTextIds[track] : kTxtEngRandom; }

void NetGame::OnRaceOver() {
    CallTrace_Note("NetGame::OnRaceOver");
    // Only the host ends the race for everyone; on a client this leaves nothing but the trace
    // note.
    if (IsServerRunning()) server()->EndRace();
}

// ---- the car-state gate ---------------------------------------------------------------------

void NetGame::CreateGate() {
    if (m_gateReady) return;
    m_gateReady = SIGNAL_create(&m_carStateGate);
    // Set means free: without this the first WaitGate would block for good.
    if (m_gateReady) SIGNAL_set(&m_carStateGate);
}

void NetGame::DestroyGate() {
    if (m_gateReady) SIGNAL_destroy(&m_carStateGate);
    m_gateReady = false;
}

// Does not wait. Without a gate it says no, whereas WaitGate then lets its caller straight
// through.
bool NetGame::TryGate() { return m_gateReady && SIGNAL_test(&m_carStateGate); }

void NetGame::WaitGate() {
    CallTrace_Note("NetGame::WaitGate");
    // Waits without a time limit, so each taker must give the gate back through ReleaseGate.
    if (m_gateReady) SIGNAL_wait(&m_carStateGate);
}

void NetGame::ReleaseGate() {
    CallTrace_Note("NetGame::ReleaseGate");
    if (m_gateReady) SIGNAL_set(&m_carStateGate);
}

bool InNetworkGame() {
    // May be asked before the network game exists; the answer is then false.
    NetGame* net = netgame();
    return net && net->IsActive();
}
