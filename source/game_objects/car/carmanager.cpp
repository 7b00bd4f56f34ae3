/*
 * Holds the cars of a race in the slots of m_cars and carries them from loading through level
 * resets to freeing. A level start sets the tuning factor and catch-up values and builds the start
 * grid, LoadCar fills the slots, and ProcessImpacts passes each counted car's contact record to
 * its AI, damage, effects and vehicle. LevelReset and ProcessImpacts walk m_numCars, while
 * FreeCars walks the whole array, so freeing does not depend on the counts. Slot 0 may instead
 * hold the front end's car, marked by m_blank, which FreeCars leaves for FrontEndDeInit.
 */
#include "source/game_objects/car/carmanager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/vehicle.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/streamer.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/server.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

// LevelInit writes all three again, so a value set before a level start does not last into the
// level.
float gCatchUpBase = 1.25f;
float gCatchUp = 1.25f;
float gHumanTimeComp = 1.3f;

namespace {

enum { kCarsFolder = 8 };

// The fallback counts only when the option is not set. A set option goes through atof: "2" gives
// 2.0, and text that does not start with a number gives 0.
float OptionOr(uint32_t option, float fallback) {
    return ArgManager::IsSet(option) ? float(std::atof(ArgManager::GetValue(option))) : fallback;
}

}  // namespace

CarManager::CarManager() {
    // Elements 0, 4 and 8 are the diagonal of the 3 x 3 matrix, so an entry is the identity until
    // the grid is built, not an all-zero matrix.
    for (float* m : m_startOrientations) {
        std::memset(m, 0, 9 * sizeof(float));
        m[0] = m[4] = m[8] = 1.0f;
    }
}

// The cars go at each level end; only the front end's storage can be left.
CarManager::~CarManager() { FrontEndDeInit(); }

void CarManager::LevelDeInit() {
    FreeCars();
    ClearCounts();
}

// GetNextHumanIndex returns m_numHumanCars, so clearing also starts the human indices again from
// 0. The slots in m_cars are not touched.
void CarManager::ClearCounts() {
    m_numCars = 0;
    m_numDriverRoles = 0;
    m_numAICars = 0;
    m_numHumanCars = 0;
}

// An index out of range, such as -1 or 24, gives entry 0, so the result is never null. It points
// into the grid itself and shows later changes to that entry.
const float* CarManager::GetStartPosition(int index) const {
    return m_startPositions[index >= 0 && index < kNumStartPositions ? index : 0];
}

const float* CarManager::GetStartOrientation(int index) const {
    return m_startOrientations[index >= 0 && index < kNumStartPositions ? index : 0];
}

// Unlike the getters, an index out of range is ignored here; falling back to entry 0 would
// overwrite a real grid place. The position must hold 3 floats and the orientation 9.
void CarManager::SetStartPose(int index, const float* position, const float* orientation) {
    if (index < 0 || index >= kNumStartPositions) return;
    std::memcpy(m_startPositions[index], position, sizeof(m_startPositions[index]));
    std::memcpy(m_startOrientations[index], orientation, sizeof(m_startOrientations[index]));
}

// The factor goes back to 1 first, so that a level whose tuning file lacks the key does not keep
// the last level's factor. Cars must be loaded after this, since the factor is applied as their
// torque points are read.
void CarManager::LevelInit() {
    m_torqueFactor = 1.0f;
    SystemManager* manager = systemManager();
    char name[260];
    std::snprintf(name, sizeof(name), "%sCarAdjust.ini", GamePath(kCarsFolder));
    // A missing file is only logged. The key is then not found below and the factor stays at 1.
    if (!FCache_FileExists(name)) DEBUGPRINTF("unable to load ini file '%s %s'\n", "CarAdjust.ini", name);
    IniLoadFile ini(name);
    float factor;
    if (ini.GetFloat("FRICTION", "FrictionZMAdjust", &factor)) m_torqueFactor = factor;

    gCatchUpBase = 1.25f;
    gCatchUp = OptionOr(ARG_CATCHUP, 1.25f);
    gHumanTimeComp = OptionOr(ARG_HUMANTIMECOMP, 1.3f);

    NetGame* net = netgame();
    if (net && net->IsActive() && !net->IsRaceStarted()) net->PrepareCars();

    // The routes are loaded before the grid is built because the grid takes places from them.
    AI::System* ai = manager ? static_cast<AI::System*>(manager->GetSystem(kSlotAISystem)) : nullptr;
    if (ai) ai->LoadPaths();
    SetupStartPositions();
    ValidateStartPositions();
    m_limits[0] = 64;
    m_limits[1] = 32;
}

// The grid is rebuilt first because the focus points below are read from it. A net game that has
// not started, or has no cars counted, only aims the cameras and the streamer; its cars are not
// reset here.
void CarManager::LevelReset() {
    SetupStartPositions();
    ValidateStartPositions();
    NetGame* net = netgame();
    if (net && net->IsActive() && (!net->IsRaceStarted() || m_numCars == 0)) {
        float focus[3];
        // A copy is raised by 2, so the grid entry keeps its own height.
        std::memcpy(focus, GetStartPosition(7), sizeof(focus));
        focus[1] += 2.0f;
        for (int player = 0; player < 2; ++player) {
            SSCameraDirector* director = gCameraDirectors[player];
            if (!director) continue;
            director->SetFocusPoint(focus);
            if (Streamer* streamer = track()) streamer->NotifyPlayerPosition(player, focus);
        }
        return;
    }
    for (int i = 0; i < m_numCars && i < kMaxCarObjs; ++i) {
        Car_tObj* car = m_cars[i];
        if (!car) continue;
        car->ResetToStart();
        if (!car->IsHuman()) continue;
        // A player index outside 0 and 1 still has its car reset, but no camera or streamer
        // position follows.
        const int player = car->GetHumanIndex();
        SSASSERT_EXPR(player < 2, "index<kMaxLocalPlayers", "carindex out of range");
        SSCameraDirector* director = player >= 0 && player < 2 ? gCameraDirectors[player] : nullptr;
        if (!director) continue;
        // The focus takes the grid entry of the car's own list index.
        director->SetFocusPoint(GetStartPosition(i));
        // Read back from the director, so the streamer is told the same point the camera holds.
        float focus[3];
        director->GetFocusPoint(focus);
        if (Streamer* streamer = track()) streamer->NotifyPlayerPosition(player, focus);
    }
}

// The slot from the rules wins, even when that slot is empty and the result is null. Only -1, or
// no rules at all, falls back to the car the player's camera holds. The player must be a valid
// index into gCameraDirectors.
Car_tObj* CarManager::GetCarBySlot(int player) const {
    GameRules* rules = gameRules();
    const int slot = rules ? rules->GetCarSlotValue(player) : -1;
    if (slot != -1) return GetCar(slot);
    SSCameraDirector* director = gCameraDirectors[player];
    return director ? director->GetCar() : nullptr;
}

// Every refusal comes before the allocation, so a null result leaves the list as it was. After
// that the car takes its slot and AI entity, then its model and index, then its vehicle, and its
// physics last.
Car_tObj* CarManager::LoadCar(const char* name, int skin, AI::Entity* entity, int role, uint8_t automatic,
                              int index) {
    // With all slots taken the index stays -1 and the range test below refuses the load.
    if (index == -1)
        for (int i = 0; i < kMaxCarObjs; ++i)
            if (!m_cars[i]) {
                index = i;
                break;
            }
    SSASSERT(index != -1, "ndx != kCarIndex_Unknown");
    SSASSERT(index < kMaxCarObjs, "ndx < kCarIndex_Max");
    // Without a slot there is nowhere to keep the car.
    if (index < 0 || index >= kMaxCarObjs) return nullptr;
    SSASSERT(m_cars[index] == nullptr, "%s: - cars not properly freed from memory.\n", "CarManager::LoadCar()");
    // Writing over the pointer would lose the car already there, with nothing left to free it.
    if (m_cars[index]) return nullptr;

    Car_tObj* car = new ("CarManager::LoadCar", CLASS_CARS) Car_tObj();
    m_cars[index] = car;
    car->SetAIEntity(entity);
    if (AI::CarBase* base = entity ? entity->asCarBase() : nullptr) base->attachCar(car);

    GameRules* rules = gameRules();
    CarSlot* slot = rules ? rules->GetCarSlot(index) : nullptr;
    VehicleManager* vehicles = vehicleManager();
    VehicleId* ids = vehicles ? vehicles->GetVehicleIdTable() : nullptr;
    // Room for 12 characters and the closing zero. A longer name is cut, and the cut name is the
    // one looked up and passed to Init.
    char model[13] = {};
    NetGame* net = netgame();
    int vehicleId = 0;
    // In an active net game the slot's vehicle id decides the model, and the caller's name serves
    // only when the id has no name. Otherwise the name decides, and the id found for it is written
    // back to the slot.
    if (net && net->IsActive() && slot) {
        vehicleId = slot->mVehicleId;
        const char* idName = ids ? ids->GetName(vehicleId) : nullptr;
        std::snprintf(model, sizeof(model), "%s", idName ? idName : name);
    } else {
        std::snprintf(model, sizeof(model), "%s", name);
        vehicleId = ids ? ids->GetIdByName(model) : 0;
        if (slot) slot->mVehicleId = vehicleId;
    }
    car->SetCarIndex(index);
    car->Init(model, role, automatic);

    Server* host = server();
    // A dedicated server shows nothing, so its cars get physics but no vehicle and no damage model
    // link.
    if (host && host->IsRunning() && host->IsDedicated()) {
        car->SetupPhysics();
        return car;
    }
    if (vehicles) car->SetVehicle(vehicles->CreateVehicle(vehicleId, skin));
    // The physics damage shows on the vehicle's damage model.
    if (Vehicle* vehicle = car->GetVehicle()) car->m_vehicleDamage = vehicle->GetDamage();
    car->SetupPhysics();
    return car;
}

// The network's gate is held over the whole loop, so it must be released on every way out. Each
// body is released before its car is deleted.
void CarManager::FreeCars() {
    NetGame* net = netgame();
    if (net) net->WaitGate();
    for (int i = 0; i < kMaxCarObjs; ++i) {
        Car_tObj* car = m_cars[i];
        // The blank car lives in storage from MemClass_AllocPushed, so delete must not be used on
        // it.
        if (!car || IsBlank(i)) continue;
        car->ReleaseBody();
        delete car;
        m_cars[i] = nullptr;
    }
    if (net) net->ReleaseGate();
}

// No count is raised for this car, so loops over m_numCars do not reach it. An occupied slot 0
// ends the call before anything is allocated.
void CarManager::LoadAllCars() {
    ClearCounts();
    SSASSERT(m_cars[0] == nullptr, "CarManager::LoadAllCars - Cars not properly freed from memory.\n");
    if (m_cars[0]) return;
    // The front end's showroom car: zeroed storage holding a car that never drives. It is
    // constructed all the same, since the showroom model calls into it.
    MemClass_PushName("CarManager::LoadAllCars", CLASS_CARS);
    void* storage = MemClass_AllocPushed(sizeof(Car_tObj));
    MemClass_PopName();
    if (!storage) return;
    std::memset(storage, 0, sizeof(Car_tObj));
    m_cars[0] = new (storage) Car_tObj();
    // Set only once the car stands, so that a failed allocation leaves FrontEndDeInit nothing to
    // destroy.
    m_blank = true;
}

// Undoes the placement new by hand: destructor first, then the storage. The flag makes a second
// call harmless, which matters because the manager's destructor calls this too.
void CarManager::FrontEndDeInit() {
    if (!m_blank) return;
    m_cars[0]->~Car_tObj();
    MemClass_Free(m_cars[0]);
    m_cars[0] = nullptr;
    m_blank = false;
}

void CarManager::ProcessImpacts() {
    CallTrace_Note("CarManager::ProcessImpacts");
    for (int i = 0; i < m_numCars && i < kMaxCarObjs; ++i) {
        Car_tObj* car = m_cars[i];
        if (!car || IsBlank(i)) continue;
        // Cleared before the body tests, so a car without a body does not keep events from an
        // earlier pass.
        car->m_numSoundEvents = 0;
        if (car->m_resetGraceTicks > 0) --car->m_resetGraceTicks;
        Newton* body = car->GetBody();
        if (!body) continue;
        if (Newton::IsActive(body)) {
            const float impulse = body->contact.normalMomentum;
            if (impulse < 0.0f) {
                DEBUGPRINTF("Car %d  Impulse %f\n", car->GetCarIndex(), double(impulse));
                SSASSERT(impulse >= 0.0f, "carObj->N->collision.impulse >= 0.f");
            }
            // The AI hears only of a nonzero impulse, while the damage, effects and vehicle steps
            // below run on every pass.
            if (impulse != 0.0f && car->GetAIVehicle()) car->GetAIVehicle()->onCollision(body->contact);
            car->WatchUpright();
            car->GetDamage().ApplyImpact();
            car->UpdateEffects();
            if (Vehicle* vehicle = car->GetVehicle()) vehicle->SetImpact(body->contact);
            continue;
        }
        // An inactive body does not wait for its countdown: at 4 it drops straight to 0 and the
        // reset is tried at once, before the record is wiped.
        if (car->m_resetCountdown > 0) {
            car->m_resetCountdown = 0;
            car->ResetIfNeeded();
        }
        car->ClearSkids();
        car->m_resetGraceTicks = 0;
        // Without this a body made active again would report its old impulse as a new hit.
        std::memset(&body->contact, 0, sizeof(body->contact));
    }
}

// Scales single coordinates in place, so the hull must be freshly built: a second call would turn
// a factor of 0.5 into 0.25. The tables reach point 25, so the hull needs at least 26 points.
// Shapes 0 and 3 keep it as it is.
void CarManager::ApplyBodyShape(int shape, float (*hull)[3]) {
    // One row scales one axis of one point. No table holds the same point and axis twice, so the
    // order of rows does not matter and each factor is the whole change.
    struct Scale {
        uint8_t point, axis;
        float factor;
    };
    enum { X = 0, Y = 1, Z = 2 };
    static const Scale k1[] = {{6, Y, 0.3f}, {7, Y, 0.3f}, {17, Y, 0.3f}, {4, Y, 0.5f}, {5, Y, 0.5f},
                               {14, Y, 0.5f}, {0, Z, 0.9f}, {1, Z, 0.9f}, {18, Z, 0.9f}, {4, Z, 0.9f},
                               {5, Z, 0.9f},  {14, Z, 0.9f}};
    static const Scale k2[] = {{6, Z, 0.8f}, {17, Z, 0.8f}, {7, Z, 0.8f}, {5, Z, 0.8f}, {4, Z, 0.8f},
                               {9, Z, 0.95f}, {14, Z, 0.9f}, {7, Y, 0.3f}, {6, Y, 0.3f}, {4, Y, 0.3f},
                               {5, Y, 0.3f},  {17, Y, 0.4f}, {14, Y, 0.4f}};
    static const Scale k4[] = {{5, Z, 0.8f}, {4, Z, 0.8f}, {14, Z, 0.9f}, {7, Y, 0.3f}, {6, Y, 0.3f},
                               {4, Y, 0.3f}, {5, Y, 0.3f}, {17, Y, 0.4f}, {14, Y, 0.4f}};
    static const Scale k5[] = {{7, Y, 0.3f}, {6, Y, 0.3f}, {17, Y, 0.3f}, {4, Y, 0.4f}, {5, Y, 0.4f}, {14, Y, 0.4f}};
    static const Scale k6[] = {
        {15, Y, 0.8f}, {15, X, 0.8f}, {16, Y, 0.8f}, {16, X, 0.8f}, {5, X, 0.6f},  {4, X, 0.6f},  {6, X, 0.6f},
        {7, X, 0.6f},  {5, Y, 0.3f},  {4, Y, 0.3f},  {14, Y, 0.4f}, {5, Z, 0.72f}, {14, Z, 0.72f}, {4, Z, 0.75f},
        {3, Z, 0.8f},  {2, Z, 0.8f},  {21, Z, 0.9f}, {7, Y, 0.5f},  {6, Y, 0.5f},  {17, Y, 0.7f}, {22, X, 0.8f},
        {23, X, 0.8f}, {22, Z, 0.9f}, {23, Z, 0.9f}, {24, X, 0.9f}, {24, Z, 0.9f}, {25, X, 0.9f}, {25, Z, 0.9f}};
    static const Scale k7[] = {{4, Y, 0.3f}, {5, Y, 0.3f}, {14, Y, 0.3f}};
    const Scale* table = nullptr;
    size_t count = 0;
    auto use = [&](const Scale* t, size_t n) { table = t, count = n; };
    switch (shape) {
    case 0:
    case 3:
        return;
    case 1: use(k1, std::size(k1)); break;
    case 2: use(k2, std::size(k2)); break;
    case 4: use(k4, std::size(k4)); break;
    case 5: use(k5, std::size(k5)); break;
    case 6: use(k6, std::size(k6)); break;
    case 7: use(k7, std::size(k7)); break;
    default:
        // An unknown shape, such as 9, asserts and then takes the factors of shape 5, so point 4
        // is still lowered to 0.4 of its height.
        SSASSERT(false, "Invalid body shape %d", shape);
        use(k5, std::size(k5));
        break;
    }
    for (size_t i = 0; i < count; ++i) hull[table[i].point][table[i].axis] *= table[i].factor;
}
