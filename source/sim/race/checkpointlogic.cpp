/*
 * Runs the countdown to the next checkpoint and whatever hangs on it: bonus time, time-out, the
 * start banner's model, split times and the speed trap. The race-wide part sits in one gState per
 * process, while split times belong to the CheckPointLogic object. MeasureCheckpoints or the two
 * setters must fill the route distances and StartCountdown must reset the race before CheckCar and
 * Update can work. CheckCar finds a crossing, AwardCheckpoint moves the deadline, and Update turns
 * an expired deadline into a time-out and then the end of the game. In a network game the host
 * decides this and clients take its state from messages.
 */
#include "source/sim/race/checkpointlogic.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "source/game_objects/fe/hudleaderboard.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/prop/boom.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/network/client.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/server.h"
#include "source/sim/race/carrecordtracking.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/ai_path/ainetwork.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "cmn/tarn/bytes.h"

namespace {

// Seconds more at checkpoint 1 while the car is still on its way to the start line.
const int kFirstLapSeconds = 3;

// Limits in ticks: EnsureMinimumTime acts below the first; Update adds the third whenever less
// than the second remains and a no-time-out argument is set.
enum { kMinimumTicks = 1800, kNoTimeOutTicks = 600, kNoTimeOutAdd = 3600 };

// One set per process, shared by the race's checkpoint logic.
struct CheckpointState {
    // In race ticks, so it compares with RaceTicks(); timeOutEnd below counts simulation ticks
    // instead, and the two must not be mixed.
    int32_t deadline = 0;
    // The checkpoint now due, or kFinish once nothing but the finish remains.
    int32_t next = 0;
    int32_t previous = 0;
    int32_t lastLogged = 0;
    // Goes up when checkpoint 0 is passed, so it counts laps for the leading human car, not for a
    // particular player.
    int32_t lapCounter = 0;
    // kFlagTimeOut and kFlagEndOfGame last between updates; kFlagPassed is up just while a message
    // is built.
    uint32_t flags = 0;
    int32_t timeOutEnd = 0;
    int32_t nextOf[CheckPointLogic::kMaxCheckpoints] = {};
    // The distance still to go to the line at a checkpoint, not the distance from the start;
    // checkpoint 0 is the line itself and holds 0.
    float routeDistance[CheckPointLogic::kMaxCheckpoints] = {};
    int32_t count = 0;
    int32_t baseTime = 60;
    int32_t difficulty = 2;
    int32_t laps = 0;
    // 0 until the first checkpoint, 1 after it, 2 on the lap before the last, 3 on the final lap.
    // StartCountdown sets it back to 0.
    int32_t bannerState = 0;
    Vec3 bannerPosition;
    uint8_t finishRecorded = 0;
    uint8_t trapInside = 0;
    // The lowest speed seen so far inside the trap; 1000 is a start value for the minimum.
    float trapLowest = 1000.0f;
    // -1 means no result is waiting.
    float trapLast = -1.0f;
};
CheckpointState gState;

// Guards numbers read from the network, since next later indexes nextOf, routeDistance and the
// time table.
bool ValidNumber(int n) { return (n >= 0 && n < CheckPointLogic::kMaxCheckpoints) || n == CheckPointLogic::kFinish; }

// A network race on a track without checkpoints races without them: the host's set-up leaves
// their control on, so its time would run out on its own and every car's check would find no
// checkpoint to pass.
bool ControlOn() {
    GameRules* rules = gameRules();
    return rules && rules->GetData(kCheckPointControl) != 0 && (gState.count > 0 || !InNetworkGame());
}
bool IsClient() { return InNetworkGame() && !IsHostingServer(); }

int RaceTicks() { return SimClock::Get().GetRaceTicks(); }
float Seconds(int ticks) { return float(ticks) / float(kSimTicksPerSecond); }

AI::RacerBase* Participant(int car) { return AI::System::findCarBase(aiSystem(), car); }

void Chime() {
    CallTrace_Note("CheckPointLogic::Chime", CheckPointLogic::kChimeSound);
    AudioClc_PlaySound(CheckPointLogic::kChimeSound, 3, 64, 127, 0, 0);
}

// Own race ticks less the sender's, kept within 0 .. own race ticks.
int TickDelta(uint32_t theirs) {
    // With own ticks at 500, a sender at 480 gives 20, one at 520 gives 0 and one at -100 gives
    // 500 rather than 600. The subtraction is done in 64 bits so that an extreme received value
    // cannot overflow.
    const int own = RaceTicks();
    int64_t delta = int64_t(own) - int64_t(int32_t(theirs));
    if (delta < 0) delta = 0;
    if (delta > own) delta = own;
    return int(delta);
}

// The first boom of the level whose checkpoint number is 0: the start banner.
Boom* FindBanner() {
    if (!gGOBDatabase) return nullptr;
    for (int i = 0; i < gGOBDatabase->NumBooms(); ++i) {
        Boom* boom = gGOBDatabase->GetBoom(i);
        const char* name = boom ? boom->GetTriggerName() : nullptr;
        if (!name || std::strncmp(name, "Check", 5) != 0) continue;
        const GOBInstance* inst = boom->GetInstance();
        if (inst && inst->gob && inst->gob->render && inst->gob->render->checkpoint == 0) return boom;
    }
    return nullptr;
}

}  // namespace

// The start time of -1 marks a split clock not yet started, which the first Update with
// checkpoints on sets to 0. The split arrays must be zeroed because SumSplitTimes adds whole rows,
// unused slots included.
CheckPointLogic::CheckPointLogic()
    : m_splitStartTime(-1.0f),
      m_iCurrentSplitIx(0),
      m_splitLap(0),
      m_word4(0),
      m_recordTime(0.0f),
      m_newSplit(0),
      m_timerRunning(0),
      m_splitsBeyondThird(0) {
    std::memset(m_splitTimes, 0, sizeof m_splitTimes);
    std::memset(m_recordSplitTimes, 0, sizeof m_recordSplitTimes);
}

// ---- the countdown --------------------------------------------------------------------------

int CheckPointLogic::GetTimeRemaining() {
    // Held at 0 once the deadline is past; Update tests for exactly 0 to detect the time-out.
    const int left = gState.deadline - RaceTicks();
    return left > 0 ? left : 0;
}

// One second more than asked for is given: 60 sets the deadline 61 seconds ahead.
void CheckPointLogic::SetTimeFromNow(int seconds) { gState.deadline = RaceTicks() + (seconds + 1) * kSimTicksPerSecond; }

void CheckPointLogic::AddTime(int ticks) { gState.deadline += ticks; }

// Raises a short countdown to 30 seconds (31 with the extra one) and leaves a longer one alone, so
// calling it again does no harm.
void CheckPointLogic::EnsureMinimumTime() {
    if (GetTimeRemaining() < kMinimumTicks) SetTimeFromNow(30);
}

bool CheckPointLogic::IsTimedOut() { return (gState.flags & kFlagTimeOut) != 0; }

// Returns whether the game has ended. It moves through two stages: an expired deadline raises the
// time-out flag and notifies the human cars, then the game ends when no human car moves any more
// or kTimeOutTicks have gone by. Passing a checkpoint in between takes the time-out back, in
// AwardCheckpoint.
bool CheckPointLogic::Update() {
    if (!ControlOn()) return (gState.flags & kFlagEndOfGame) != 0;
    if ((ArgManager::IsSet(ARG_NOTIMEOUT) || ArgManager::IsSet(ARG_EDITOBJS)) && GetTimeRemaining() < kNoTimeOutTicks)
        AddTime(kNoTimeOutAdd);
    Race* race = CurrentRace();
    // The countdown is judged just while the race is under way; before its first tick, after its
    // end or with an end tick set, an expired deadline changes nothing.
    const bool running = race && race->GetRaceTicks() != 0.0f && !race->IsRaceOver() && !race->HasEndTick() &&
                         !(gState.flags & kFlagEndOfGame);
    // A client leaves its flags alone here, as they come from the host through ClientStateUpdate.
    if (running && !IsClient()) {
        const int now = SimClock::Get().GetTicks();
        if (!(gState.flags & kFlagTimeOut)) {
            if (GetTimeRemaining() == 0) {
                DebugPrintf("CheckPointLogic: Checkpoint timeout detected! Switched to \"timeout\" state.\n");
                race->NotifyHumanCars(1);
                // Measured on the simulation clock, as is the comparison with now further down.
                gState.timeOutEnd = now + kTimeOutTicks;
                gState.flags |= kFlagTimeOut;
                UpdateClients(false);
            }
        } else if (!race->IsAnyHumanCarMoving()) {
            DebugPrintf("CheckPointLogic: \"Speed = 0\" timeout triger. End game TRUE.\n");
            gState.flags |= kFlagEndOfGame;
            UpdateClients(false);
        } else if (now >= gState.timeOutEnd) {
            DebugPrintf("CheckPointLogic: Countdown timeout triger. End game TRUE.\n");
            gState.flags |= kFlagEndOfGame;
            UpdateClients(false);
        }
    }
    // Starts the split clock at race tick 0; left at -1 it would add one tick to the first split.
    if (m_splitStartTime < 0.0f) m_splitStartTime = 0.0f;
    return (gState.flags & kFlagEndOfGame) != 0;
}

void CheckPointLogic::StartCountdown() {
    // A new race forgets the last one's time-out and end whether or not it has checkpoints: the
    // front end may switch them off between races, and a race without them would otherwise
    // brake its cars and end at once after one that timed out.
    gState.flags = 0;
    GameRules* rules = gameRules();
    if (!ControlOn()) return;
    const int track = rules->GetData(kTrack);
    gState.baseTime = track == 3 || track == 4 ? 70 : 60;
    SetTimeFromNow(gState.baseTime);
    gState.bannerState = 0;
    gState.lastLogged = 0;
    gState.previous = 0;
    gState.lapCounter = 0;
    // Checkpoint 0 is the line the race starts from, so checkpoint 1 is the first one due.
    gState.next = 1;
    gState.laps = rules->GetData(kNumLaps);
    // Index into gCheckpointDifficulty; GetCheckpointTimeBonus limits it to 0..4, so an odd
    // argument value does no harm.
    gState.difficulty = ArgManager::IsSet(ARG_CHECKPOINTDIFF) ? std::atoi(ArgManager::GetValue(ARG_CHECKPOINTDIFF)) : 2;
    // Each race records its own finish.
    gState.finishRecorded = 0;
    m_timerRunning = 1;
}

// Fills the count, the route distances and the successor links from the level's booms whose
// trigger name starts with "Check". It needs the level and route network 0 to be loaded; without
// them only the count is refreshed. A boom that cannot be placed on a path is skipped and its
// number keeps its former entry.
void CheckPointLogic::MeasureCheckpoints() {
    gState.trapInside = 0;  // the level's traps may have changed
    if (gGOBDefs) {
        const int n = gGOBDefs->GetNumCheckpoints();
        gState.count = n < 0 ? 0 : n > kMaxCheckpoints ? int(kMaxCheckpoints) : n;
    }
    AI::System* ai = aiSystem();
    AI::AINetwork* net = ai ? ai->getNetwork(0) : nullptr;
    if (!gGOBDatabase || !net) return;
    for (int i = 0; i < gGOBDatabase->NumBooms(); ++i) {
        Boom* boom = gGOBDatabase->GetBoom(i);
        SSASSERT(boom, "Parameter out of range!");
        const char* name = boom ? boom->GetTriggerName() : nullptr;
        if (!name || std::strncmp(name, "Check", 5) != 0) continue;
        const GOBInstance* inst = boom->GetInstance();
        const RenderInfo* render = inst && inst->gob ? inst->gob->render : nullptr;
        if (!render) continue;
        // The boom stands in the frame the route network's paths are laid in (the render frame,
        // where cars locate themselves by their negated z): located as stored, not mirrored.
        const float* position = boom->m_position;
        int segment = -1;
        const AI::Path* path = net->nearestPath(position, &segment);
        float distance = 0.0f;
        if (!path || !net->routeDistanceAt(path, segment, position, &distance)) continue;
        const int number = render->checkpoint;
        if (distance > -50000.0f && distance < 50000.0f && number >= 0 && number < kMaxCheckpoints) {
            // Checkpoint 0 is forced to 0 because a measurement at the line could come out near a
            // full route length as easily as near 0, which would shift its due distance by a lap.
            gState.routeDistance[number] = number == 0 ? 0.0f : distance;
            gState.nextOf[number] = render->next;
        }
    }
}

// ---- checkpoints ----------------------------------------------------------------------------

int CheckPointLogic::GetCheckpointTimeBonus(int cp) {
    if (cp < 0 || cp >= kMaxCheckpoints) return 0;
    const int n = gState.count;
    int sum = 0;
    for (int i = 0; i < n && i < kMaxCheckpoints; ++i) sum += gCheckpointTimes[i];
    int d = gState.difficulty;
    d = d < 0 ? 0 : d > 4 ? 4 : d;
    const int allowance = gCheckpointDifficulty[d];
    const float w = sum != 0 ? float(gCheckpointTimes[cp] * n) / float(sum) : 0.0f;
    // Checkpoint passings in the race without the last one, which is the finish and earns no time.
    // One checkpoint and one lap make this 0, hence the test before dividing.
    const int divisor = n * gState.laps - 1;
    const int e = divisor != 0 ? (allowance - gState.baseTime + gCheckpointTimes[0]) / divisor : 0;
    int bonus = gCheckpointTimes[cp] + int(float(e) * w);
    if (cp == 1) {
        // A dedicated host, whose checkpoints its computer cars pass, has no local player.
        Race* race = CurrentRace();
        const int local = getFirstLocalHumanCarIndex();
        const RaceResults* r = race && local >= 0 ? race->GetRaceResults(local) : nullptr;
        if (r && r->GetLap() == -1) bonus += kFirstLapSeconds;
    }
    return bonus;
}

// Tests one car against the checkpoint due. Nothing happens unless it is a human car, no other
// human car is ahead, and its race distance has reached the checkpoint; then the state moves on,
// time is awarded and the split is recorded.
void CheckPointLogic::CheckCar(Car_tObj* car) {
    SSASSERT(car, "NULL pCarObj!");
    if (!car || !ControlOn()) return;
    const int cur = gState.next;
    // kFinish lies outside the range of real checkpoints, so it is handled here before cur is used
    // as an index.
    if (cur < 0 || cur > 126) {
        if (cur == kFinish) FinishHandling();
        return;
    }
    if (cur >= kMaxCheckpoints) return;  // no such checkpoint
    SSASSERT(gCheckpointTimes[cur] >= 1, "Bounds error! Checkpoints not setup correctly.");
    GameRules* rules = gameRules();
    const int index = car->GetCarIndex();
    const CarSlot* slot = rules ? rules->GetCarSlot(index) : nullptr;
    if (!slot || !slot->mHuman || !SimClock::Get().IsRaceStarted()) return;
    AI::RacerBase* racer = Participant(index);
    SSASSERT(racer, "Race particpant NULL");
    if (!racer) return;
    const float D = racer->getRaceDistance();
    // Only the leading human car passes checkpoints; ties lead.
    for (int other = 0; other < kMaxCars; ++other) {
        if (other == index || !rules->GetCarSlot(other)->mHuman) continue;
        const AI::RacerBase* r = Participant(other);
        if (r && r->getRaceDistance() > D) return;
    }
    const float N = racer->getDistanceLeft();
    const float P = racer->getPrevDistanceLeft();
    const float L = racer->getRouteLength();
    // A point-to-point road is raced as lap -1 until its finish (its race distance runs from -L
    // up to 0), so its checkpoints fall due a lap earlier than on a circuit.
    const int lap = AI::AINetwork_IsTrackLooped() ? gState.lapCounter : gState.lapCounter - 1;
    // On a circuit with L = 3000 and a checkpoint 2200 before the line, it falls due at 3000 -
    // 2200 = 800 on the first lap and at 3800 on the second. On a point-to-point road lap is one
    // less, giving 0 - 2200 = -2200.
    if (float(lap + 1) * L - gState.routeDistance[cur] > D || racer->hasFinished()) return;
    // A client stops here; its next checkpoint moves on when the host's update arrives.
    if (IsClient()) return;

    const int next = gState.nextOf[cur];
    // Set before AwardCheckpoint, which may replace a next of 0 with kFinish; storing it
    // afterwards would undo that.
    gState.next = next;
    gState.previous = cur;
    if (cur == 0) ++gState.lapCounter;
    if (IsHostingServer()) {
        if (cur == 0) DebugPrintf("CheckPointLogic: Checkpoint 0 detected (on server).\n");
        DebugPrintf("CheckPointLogic: Checkpoint detected (on server).\n");
        AwardCheckpoint(cur, next, GetCheckpointTimeBonus(cur) * kSimTicksPerSecond);
        // Sent after the award so that the message carries the new deadline and a time-out flag
        // already cleared.
        UpdateClients(true);
    } else {
        DebugPrintf("CheckPointLogic: Checkpoint detected (single player).\n");
        const int bonus = ArgManager::IsSet(ARG_EDITOBJS) ? 30 : GetCheckpointTimeBonus(cur);
        AwardCheckpoint(cur, next, bonus * kSimTicksPerSecond);
    }

    // The split ends where the car crossed, inside the last update.
    Race* race = CurrentRace();
    float t = race ? race->GetFinishTime(getFirstLocalHumanCarIndex()) : 0.0f;
    if (cur > 0) {
        // The share of the last step driven beyond the checkpoint is taken off. With 2204 left
        // before, 2196 now and the checkpoint at 2200, that is 4 / 8 = half a tick. A car that did
        // not move is left out, as the divisor would be 0.
        if (P != N) t -= (gState.routeDistance[cur] - N) / (P - N);
    } else {
        // At the line the distance left jumps back up to nearly L, so the step is pieced together
        // from both sides. With L = 3000, P = 2 and N = 2994 the car is 6 beyond, and 6 / 8 = 0.75
        // tick is taken off.
        const float beyond = L - N;
        if (beyond + P != 0.0f) t -= beyond / (beyond + P);
    }
    RecordSplitTime(m_splitLap, t);
    gState.previous = cur;
    UpdateCheckpointModel();
}

// Looks at the first local human car, whichever car was passed to CheckCar. Once that car has
// finished, it records the last split, saves a new record and, if the local player came first in a
// network game, gets the others' countdown raised to the minimum.
void CheckPointLogic::FinishHandling() {
    const int car = getFirstLocalHumanCarIndex();
    const AI::RacerBase* racer = Participant(car);
    if (!racer || !racer->hasFinished() || gState.finishRecorded) return;
    Race* race = CurrentRace();
    RecordSplitTime(m_splitLap, race ? race->GetFinishTime(car) : 0.0f);
    // CheckCar keeps coming here while next is kFinish; without this mark a repeat would record
    // another split from a sum that already holds this one.
    gState.finishRecorded = 1;
    CarRecordTracking* run = CarRecordTracking_CurrentRun();
    // Written after the last split is stored, so a record's split times can be complete.
    if (IsNewRecord()) run->Write();
    if (!InNetworkGame() || HudLeaderboard::GetLocalPlace() != 1) return;
    uint8_t message[kServerMessageSize] = {MSG_SERVER_CHECKPOINTTIMER};
    if (IsHostingServer()) {
        server()->Broadcast(message, kServerMessageSize, kSendFlags, nullptr);
        EnsureMinimumTime();
    } else if (Client* c = client()) {
        c->SendRaw(message, kClientMessageSize, 0);
    }
}

// Adds time for a checkpoint; next and previous must already be set in gState by the caller. Once
// the game has ended or an end tick is set, no time is given and a time-out is not taken back.
void CheckPointLogic::AwardCheckpoint(int passed, int next, int ticks) {
    const float left = Seconds(GetTimeRemaining());
    DebugPrintf("CheckPointLogic: Current #%d, Last #%d, Next: %d. Time: %.2f, New: %.2f.\n", passed,
                int(gState.lastLogged), next, left, left);
    SSASSERT(!IsClient(), "Only server should call this!");
    Race* race = CurrentRace();
    if ((gState.flags & kFlagEndOfGame) || (race && race->HasEndTick())) {
        DebugPrintf("CheckPointLogic: End game detected, Update() skiped.\n");
        return;
    }
    RaceManager* races = raceManager();
    // On the final lap the line is the finish, so checkpoint 0 must not come due as an ordinary
    // one.
    if (gState.next == 0 && races && races->IsAnyHumanOnFinalLap()) gState.next = kFinish;
    Chime();
    // Added to the old deadline, not to the present moment, so ticks lost in a time-out stay lost:
    // a deadline of 6000 passed at 6100 with 1800 more becomes 7800, leaving 1700.
    AddTime(ticks);
    if (gState.flags & kFlagTimeOut) {
        DebugPrintf("CheckPointLogic: Timeout recovered at %.2f before endgame trigger.\n",
                    Seconds(gState.timeOutEnd - SimClock::Get().GetTicks()));
        if (race) race->NotifyHumanCars(0);
        gState.flags &= ~uint32_t(kFlagTimeOut);
    }
    gState.lastLogged = gState.previous;
}

// Moves the banner forward through its states. The order of the tests lets one call go from 0 to 1
// and on to 2 or 3, and a banner at 3 is not changed again until the next countdown.
void CheckPointLogic::UpdateCheckpointModel() {
    RaceManager* races = raceManager();
    GameRules* rules = gameRules();
    if (gState.bannerState == 0 && gState.previous != 0) SetCheckpointModelState(1);
    if (gState.bannerState != 3 && races && races->IsAnyLocalHumanOnFinalLap()) SetCheckpointModelState(3);
    // State 2 begins once the first local human is on the lap before the last and the next
    // checkpoint is not the line itself.
    if (gState.bannerState == 1 && gState.next != 0 && gState.previous != 0 && races && rules &&
        races->GetCurrentLap(getFirstLocalHumanCarIndex()) == rules->GetLastLapIndex() - 1)
        SetCheckpointModelState(2);
}

void CheckPointLogic::SetCheckpointModelState(int state) {
    // Stored before the banner is looked up, so the states advance and the search is not repeated
    // even where no level or banner exists.
    gState.bannerState = state;
    if (!gGOBDatabase) return;  // no level loaded
    Boom* banner = FindBanner();
    SSASSERT(banner, "Model checkpoint #0 model not found!");
    if (!banner) return;
    gState.bannerPosition = Vec3(banner->m_position[0], banner->m_position[1], banner->m_position[2]);
    // States 1 and 2 show the same model; other states than 1 to 3 leave the model as it is.
    const char* name = state == 3 ? gCheckpointModelNames[kModelFinish]
                       : state == 1 || state == 2 ? gCheckpointModelNames[kModelCheckpoint0]
                                                  : nullptr;
    LevelManager* levels = levelManager();
    if (name && std::strlen(name) > 1 && levels) levels->FindCheckpointRenderObject(&banner->m_model, name);
}

// ---- split times ----------------------------------------------------------------------------

float CheckPointLogic::GetSplitTime(int lap, int ix) const {
    SSASSERT(lap >= 0 && lap < MAX_SPLIT_LAPS, "iLap >=0 && iLap < MAX_SPLIT_LAPS");
    SSASSERT(ix >= 0 && ix < TOTAL_SPLIT_TIMES, "iSplitIx >=0 && iSplitIx < TOTAL_SPLIT_TIMES");
    if (lap < 0 || lap >= MAX_SPLIT_LAPS || ix < 0 || ix >= TOTAL_SPLIT_TIMES) return 0.0f;
    return m_splitTimes[lap][ix];
}

float CheckPointLogic::GetRecordSplitTime(int lap, int ix) const {
    SSASSERT(lap >= 0 && lap < MAX_SPLIT_LAPS, "iLap >=0 && iLap < MAX_SPLIT_LAPS");
    SSASSERT(ix >= 0 && ix < TOTAL_SPLIT_TIMES, "iSplitIx >=0 && iSplitIx < TOTAL_SPLIT_TIMES");
    if (lap < 0 || lap >= MAX_SPLIT_LAPS || ix < 0 || ix >= TOTAL_SPLIT_TIMES) return 0.0f;
    return m_recordSplitTimes[lap][ix];
}

void CheckPointLogic::SetRecordSplitTime(int lap, int ix, float value) {
    SSASSERT(lap >= 0 && lap < MAX_SPLIT_LAPS, "iLap >=0 && iLap < MAX_SPLIT_LAPS");
    SSASSERT(ix >= 0 && ix < TOTAL_SPLIT_TIMES, "iSplitIx >=0 && iSplitIx < TOTAL_SPLIT_TIMES");
    if (lap < 0 || lap >= MAX_SPLIT_LAPS || ix < 0 || ix >= TOTAL_SPLIT_TIMES) return;
    m_recordSplitTimes[lap][ix] = value;
}

float CheckPointLogic::SumSplitTimes() const {
    float sum = 0.0f;
    for (int lap = 0; lap <= m_splitLap && lap < MAX_SPLIT_LAPS; ++lap)
        for (float t : m_splitTimes[lap]) sum += t;
    return sum;
}

// Stores the time since the previous split, in ticks, by taking the start time and the splits so
// far from the race time. Crossings at 1200.5 and 2500 give 1200.5 and 1299.5. The slot being
// filled must still be 0, because the sum covers it as well.
void CheckPointLogic::RecordSplitTime(int lap, float raceTicks) {
    SSASSERT(m_iCurrentSplitIx < TOTAL_SPLIT_TIMES, "m_iCurrentSplitIx < TOTAL_SPLIT_TIMES");
    // A lap with more checkpoints than split slots keeps the first 25.
    if (m_iCurrentSplitIx < 0 || m_iCurrentSplitIx >= TOTAL_SPLIT_TIMES || lap < 0 || lap >= MAX_SPLIT_LAPS) return;
    const float split = raceTicks - m_splitStartTime - SumSplitTimes();
    m_splitTimes[lap][m_iCurrentSplitIx] = split;
    DebugPrintf("split time : lap %d, ix %d, time = %2.2f\n", lap, int(m_iCurrentSplitIx), split);
    m_newSplit = 1;
    // The index stays on the last split once the human has finished, and moves to the next slot
    // otherwise.
    if (!IsHumanOnFinalLap()) {
        ++m_iCurrentSplitIx;
        if (m_iCurrentSplitIx >= 3) ++m_splitsBeyondThird;
    }
}

// ---- the network ----------------------------------------------------------------------------

void CheckPointLogic::BuildServerMessage(uint8_t out[kServerMessageSize]) {
    SSASSERT(!IsClient(), "Only server should call this!");
    std::memset(out, 0, kServerMessageSize);
    out[0] = MSG_SERVER_CHECKPOINTUPDATE;
    BYTES_put32(out + 4, uint32_t(RaceTicks()));
    BYTES_put32(out + 8, uint32_t(gState.deadline));
    BYTES_put32(out + 12, gState.flags);
    BYTES_put16(out + 16, uint16_t(gState.next));
    BYTES_put16(out + 18, uint16_t(gState.previous));
    BYTES_put16(out + 20, uint16_t(gState.lapCounter));
}

// Sends the present state to the clients when hosting; in a single-player race it merely brings
// the timer's running mark up to date.
void CheckPointLogic::UpdateClients(bool checkpointPassed) {
    SSASSERT(!IsClient(), "Only server should ever call this!");
    if (IsClient()) return;
    DebugPrintf("CheckPointLogic::UpdateClients: Checkpoint (server) updating all clients at: %.2f.\n",
                Seconds(RaceTicks()));
    if (checkpointPassed) gState.flags |= kFlagPassed;
    if (IsHostingServer()) {
        uint8_t message[kServerMessageSize];
        BuildServerMessage(message);
        server()->Broadcast(message, kServerMessageSize, kSendFlags, nullptr);
    }
    // Dropped once the message is built; left up, a later time-out update would make the clients
    // chime as if a checkpoint had been passed.
    gState.flags &= ~uint32_t(kFlagPassed);
    m_timerRunning = !(gState.flags & (kFlagTimeOut | kFlagEndOfGame));
}

// Takes over the host's countdown and checkpoint state. A message that is short, of another type
// or with impossible checkpoint numbers is refused before anything is changed.
void CheckPointLogic::ClientStateUpdate(const uint8_t* message, int length) {
    if (IsHostingServer() || !message || length < kServerMessageSize || message[0] != MSG_SERVER_CHECKPOINTUPDATE) return;
    const int next = int(BYTES_get16(message + 16));
    const int previous = int(BYTES_get16(message + 18));
    if (!ValidNumber(next) || !ValidNumber(previous)) {
        DebugPrintf("CheckPointLogic: (client) update with checkpoints %d, %d refused.\n", next, previous);
        return;
    }
    DebugPrintf("CheckPointLogic: (client) update from server received at %.2f.\n", Seconds(RaceTicks()));
    const int delta = TickDelta(BYTES_get32(message + 4));
    DebugPrintf("CheckPointLogic: Delta server/client ticks: %d\n", delta);
    gState.deadline = int32_t(BYTES_get32(message + 8)) - delta;
    // Bits other than these three are dropped from the received value.
    gState.flags = BYTES_get32(message + 12) & (kFlagTimeOut | kFlagEndOfGame | kFlagPassed);
    gState.next = next;
    gState.previous = previous;
    gState.lapCounter = int(BYTES_get16(message + 20));
    if (gState.flags & kFlagPassed) Chime();
    UpdateCheckpointModel();
    m_timerRunning = !(gState.flags & (kFlagTimeOut | kFlagEndOfGame));
    // Passes on both the start of a time-out and its withdrawal, since the argument is 0 when the
    // flag is down.
    if (Race* race = CurrentRace()) race->NotifyHumanCars(gState.flags & kFlagTimeOut);
}

// A client's report of a passed checkpoint, handled by the host as if its own check had found it.
// Bytes 4, 8, 10 and 14 hold the sender's race ticks, the checkpoint passed, the next one and the
// bonus in seconds.
void CheckPointLogic::ServerCheckpointQuery(const uint8_t* message, int length) {
    SSASSERT(IsHostingServer(), "Only server should get this!");
    SSASSERT(ControlOn(), "Checkpoints not active on server side!");
    if (!IsHostingServer() || !ControlOn()) return;
    if (!message || length < kClientMessageSize || message[0] != MSG_CLIENT_CHECKPOINT) return;
    const int passed = int(BYTES_get16(message + 8));
    const int next = int(BYTES_get16(message + 10));
    int bonus = int(BYTES_get16(message + 14));
    if (!ValidNumber(passed) || !ValidNumber(next)) {
        DebugPrintf("CheckPointLogic: query with checkpoints %d, %d refused.\n", passed, next);
        return;
    }
    // A client may add its first lap's seconds at checkpoint 1, nothing more than the checkpoint gives.
    const int most = GetCheckpointTimeBonus(passed) + (passed == 1 ? kFirstLapSeconds : 0);
    if (bonus > most) {
        DebugPrintf("CheckPointLogic: a bonus of %d s at checkpoint %d cut to %d s.\n", bonus, passed, most);
        bonus = most;
    }
    DebugPrintf("CheckPointLogic: Checkpoint detection query recived (on server).\n");
    const int delta = TickDelta(BYTES_get32(message + 4));
    DebugPrintf("CheckPointLogic: Delta client/server ticks: %d\n", delta);
    // Both are needed before the award, which reads next for the finish and logs previous.
    gState.next = next;
    gState.previous = passed;
    // The bonus is turned into ticks and the clock difference, 0 or more, is added to it.
    AwardCheckpoint(passed, next, bonus * kSimTicksPerSecond + delta);
    UpdateClients(true);
}

// The host passes the notice on to the clients before raising its own countdown, so the machines
// it reaches can grant the same minimum.
void CheckPointLogic::CheckpointFinishReceived() {
    if (IsHostingServer()) {
        uint8_t message[kServerMessageSize] = {MSG_SERVER_CHECKPOINTTIMER};
        server()->Broadcast(message, kServerMessageSize, kSendFlags, nullptr);
    }
    EnsureMinimumTime();
}

// ---- the speed trap and the banner ----------------------------------------------------------

// The traps are the level's critical race sections: pairs of drive-path slices (entry, exit).
void CheckPointLogic::UpdateSpeedTrap(Car_tObj* car) {
    if (!car) return;
    const int slice = car->GetPathSlice();
    const int pairs = gNumCriticalRaceSections < kMaxCriticalRaceSections ? gNumCriticalRaceSections
                                                                          : int(kMaxCriticalRaceSections);
    if (!gState.trapInside) {
        for (int i = 0; i < pairs; ++i)
            if (gCriticalRaceSections[i][0] == slice) {
                gState.trapInside = 1;
                gState.trapLowest = 1000.0f;
                return;
            }
        return;
    }
    for (int i = 0; i < pairs; ++i)
        if (gCriticalRaceSections[i][1] == slice) {
            gState.trapInside = 0;
            gState.trapLast = gState.trapLowest;
            DebugPrintf("CheckPointLogic: speed trap passed at %.1f m/s.\n", double(gState.trapLast));
            return;
        }
    // The speed each step leaves (the car's stored speed is written only when it is reset).
    const float speed = std::fabs(car->m_signedSpeed);
    if (speed < gState.trapLowest) gState.trapLowest = speed;
}

float CheckPointLogic::GetLastTrapSpeed() { return gState.trapLast; }
void CheckPointLogic::ClearLastTrapSpeed() { gState.trapLast = -1.0f; }

// Needs the current run to be ahead of the record, the human to have finished, and either no AI
// cars or the global flag set.
bool CheckPointLogic::IsNewRecord() {
    return CarRecordTracking_CurrentRun()->GetAhead() && IsHumanOnFinalLap() &&
           (gNumAICars == 0 || GameRules_GetGlobalFlag());
}

const Vec3& CheckPointLogic::GetBannerPosition() { return gState.bannerPosition; }
int CheckPointLogic::GetBannerState() { return gState.bannerState; }

// ---- the race-wide state --------------------------------------------------------------------

int CheckPointLogic::GetNext() { return gState.next; }
int CheckPointLogic::GetPrevious() { return gState.previous; }
int CheckPointLogic::GetLapCounter() { return gState.lapCounter; }
uint32_t CheckPointLogic::GetFlags() { return gState.flags; }
int CheckPointLogic::GetDeadline() { return gState.deadline; }

// Sets one checkpoint directly, with the same rule as MeasureCheckpoints that the line's distance
// is 0; numbers out of range are ignored.
void CheckPointLogic::SetCheckpoint(int number, int next, float routeDistance) {
    if (number < 0 || number >= kMaxCheckpoints) return;
    gState.nextOf[number] = next;
    gState.routeDistance[number] = number == 0 ? 0.0f : routeDistance;
}

void CheckPointLogic::SetCheckpointCount(int count) {
    gState.count = count < 0 ? 0 : count > kMaxCheckpoints ? int(kMaxCheckpoints) : count;
}

// True only after the first local human has finished with its lap at the last index, for example 2
// in a race of 3 laps. While that car is still driving its final lap this is false, and
// RecordSplitTime and IsNewRecord rely on that.
bool IsHumanOnFinalLap() {
    const int car = getFirstLocalHumanCarIndex();
    if (car < 0) return false;
    const AI::RacerBase* racer = Participant(car);
    Race* race = CurrentRace();
    GameRules* rules = gameRules();
    if (!racer || !racer->hasFinished() || !race || !rules) return false;
    const RaceResults* r = race->GetRaceResults(car);
    return r && r->GetLap() == rules->GetNumLaps() - 1;
}
