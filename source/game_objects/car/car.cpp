/*
 * Builds a race car, puts it on its grid place and answers questions about who drives it. Init()
 * settles the driver role, allocates the body, reads the specs and hands them to the wheels;
 * SetupPhysics() comes after it, since the reset needs the body and the mass. Resetting stands the
 * body on the ground first and then clears the running state. Which car belongs to a local player
 * comes from a registered pair of pointers, or else from a search of the car manager.
 */
#include "source/game_objects/car/car.h"

#include <cstdlib>
#include <cstring>

#include <cmath>

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/vehicle.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/network/client.h"
#include "source/sim/network/netgame.h"
#include "source/sim/physics/psimcar.h"
#include "source/sim/physics/psimengine.h"
#include "source/sim/race/cleandrivingboost.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/math/mathkrv.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// Cars registered by hand, one per local player. A set entry wins over the search in the car
// manager; null means search. The pointers are not owned, so a car must be unregistered before it
// is destroyed.
Car_tObj* gHumanCars[2] = {nullptr, nullptr};

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// out must not be the same array as a or b, since out[0] is written before a[0] and b[0] are read
// for the last time. Example: (0,1,0) with (0,0,1) gives (1,0,0).
void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The low 32 bits of the processor's cycle counter, read as a signed number.

}  // namespace

Car_tObj* getHumanCarObj(int player) {
    if (player != 0 && player != 1) return nullptr;
    if (gHumanCars[player]) return gHumanCars[player];
    // The race's cars: the one set up as that local player's.
    SystemManager* systems = systemManager();
    // Also works before the systems exist: without a system manager or car manager the search is
    // skipped and the result is null.
    if (CarManager* cars = systems ? static_cast<CarManager*>(systems->GetSystem(kSlotCarManager)) : nullptr)
        for (int i = 0; i < CarManager::kMaxCarObjs; ++i) {
            Car_tObj* car = cars->GetCar(i);
            if (car && (car->GetRoleFlags() & Car_tObj::kRoleHumanSlot) && car->GetHumanIndex() == player) return car;
        }
    return nullptr;
}

int Car_HumanSlotOf(const Car_tObj* car) {
    if (!car) return -1;
    // With any car registered the role flags no longer decide, since a registered car need not
    // carry them. Both players are asked; one without a registered car still goes through the
    // search.
    if (gHumanCars[0] || gHumanCars[1]) {
        for (int p = 0; p < 2; ++p)
            if (getHumanCarObj(p) == car) return p;
        return -1;
    }
    // The race's search finds only a car set up as the local player of its own index, so no
    // other car needs the search: the physics asks this of every car, every step.
    const int player = car->GetHumanIndex();
    if (!(car->GetRoleFlags() & Car_tObj::kRoleHumanSlot) || (player != 0 && player != 1)) return -1;
    // The search returns the first match in slot order, so a second car with the same index gets
    // -1 here.
    return getHumanCarObj(player) == car ? player : -1;
}

// Passing null takes the registration away again. A player other than 0 or 1 is ignored.
void Car_SetHumanCarObj(int player, Car_tObj* car) {
    if (player == 0 || player == 1) gHumanCars[player] = car;
}

void CarBodyFrame::Reset() {
    // The matrices are set to identity, not zero, because a zero matrix would flatten whatever is
    // turned by it.
    std::memset(words, 0, sizeof(words));
    std::memcpy(matrices[0], kIdentity, sizeof(kIdentity));
    std::memcpy(matrices[1], kIdentity, sizeof(kIdentity));
    std::memset(words2, 0, sizeof(words2));
}

CarParamRecord::CarParamRecord() {
    std::memset(&engine, 0, sizeof(engine));
    std::memset(&transmission, 0, sizeof(transmission));
    std::memset(&derived, 0, sizeof(derived));
    bodyFrame.Reset();
    std::memset(simWork, 0, sizeof(simWork));
    std::memset(tail, 0, sizeof(tail));
    // Comes after the clears, so nothing it stores can be wiped by them.
    ReadBrakeReductionFile();
}

void CarBodyAnim::Reset() {
    rearWheelSpin = 0.0f;
    frontWheelSpin = 0.0f;
    pitch.Reset(0.0f);
    pitchRate.Reset(0.0f);
    roll.Reset(0.0f);
    rollRate.Reset(0.0f);
    std::memset(axleSliding, 0, sizeof(axleSliding));
    spareFlag = 0;
    std::memset(skidKind, 0, sizeof(skidKind));
    std::memset(slip, 0, sizeof(slip));
    std::memset(effect, 0, sizeof(effect));
    std::memset(lastSkidPoint, 0, sizeof(lastSkidPoint));
    // The animations start from now, not from the start of the run.
    const int32_t now = SimClock::Get().GetTicks();
    for (int32_t& t : animTicks) t = now;
}

Car_tObj::Car_tObj() : m_damage(this) {
    m_anim.Reset();
    // The sprung state starts level: zeros and identity matrices.
    std::memcpy(m_sprung.orientation, kIdentity, sizeof(kIdentity));
    std::memcpy(m_sprung.orientationT, kIdentity, sizeof(kIdentity));
    // The limits keep their defaults unless the argument is given. atof returns 0 for text that is
    // no number, so such an argument sets the limit to 0.
    if (ArgManager::IsSet(ARG_CATCHUPDISTMIN)) m_catchUpDistMin = float(std::atof(ArgManager::GetValue(ARG_CATCHUPDISTMIN)));
    if (ArgManager::IsSet(ARG_CATCHUPDISTMAX)) m_catchUpDistMax = float(std::atof(ArgManager::GetValue(ARG_CATCHUPDISTMAX)));
    InitWheels();
}

// Wheels 0 and 1 take the front tyre and brake, 2 and 3 the rear ones.
void Car_tObj::InitWheels() {
    CCarSpecs& specs = m_params.specs;
    for (int i = 0; i < 4; ++i) {
        const bool front = i < 2;
        m_wheels[i].Init(front ? &specs.getTireSpecsFront() : &specs.getTireSpecsRear(),
                         front ? &specs.getBrakeSpecsFront() : &specs.getBrakeSpecsRear(), i, this);
    }
}

// Without a body the answer is the origin, which a caller cannot tell from a car that really
// stands there.
void Car_tObj::GetPosition(float* out) const {
    const float* p = m_body ? m_body->position : nullptr;
    for (int i = 0; i < 3; ++i) out[i] = p ? p[i] : 0.0f;
}

void Car_tObj::SetupDriverRole() {
    CarManager* cars = carManager();
    cars->CountCar();
    m_roleFlags = 0;
    m_humanIndex = -1;
    cars->CountDriverRole();
    m_roleFlags |= kRoleSetUp;

    NetGame* net = netgame();
    if (net && net->IsActive()) {
        Client* self = client();
        // In a net game only this client's own car goes on to the human or AI choice. The others
        // become remote and return early with human index -1, counted as neither. With no active
        // client that holds for every car.
        if (!(self && self->IsActive() && self->GetCarIndex() == m_carIndex)) {
            m_roleFlags |= kRoleRemote;
            return;
        }
    }
    const CarSlot* slot = gameRules() ? gameRules()->GetCarSlot(m_carIndex) : nullptr;
    if (slot && slot->mHuman) {
        // The index is fetched before CountHumanCar() adds this car, so the car's own count cannot
        // affect it.
        m_humanIndex = cars->GetNextHumanIndex();
        m_humanIndexCopies[0] = m_humanIndex;
        m_humanIndexCopies[1] = m_humanIndex;
        cars->CountHumanCar();
        m_roleFlags |= kRoleHumanSlot;
    } else {
        cars->CountAICar();
        m_roleFlags |= kRoleAISlot;
    }
}

void Car_tObj::Init(const char* carName, int role, uint8_t automatic) {
    SetupDriverRole();
    CreateBody();
    // A failed read is only printed; setup carries on with whatever the specs hold.
    if (!m_params.specs.ReadINI(this, carName, role, automatic))
        printf_Link("Vehicle %s (%d,%s) has a fatal physic problem!", carName, role, automatic ? "Auto" : "Manual");
    // The constructor has already done this once, but with specs that had not been read yet.
    InitWheels();
}

void Car_tObj::SetupPhysics() {
    // First, because it gives the body its mass, shape and place; the engine comes last, after the
    // shift points and drive train.
    ResetToStart();
    if (!DeriveParams()) SSASSERT(0, "0");
    SetupWheels();
    SetupShiftPoints();
    SetupDriveTrain();
    PSimEngine_Init(this);
}

void Car_tObj::ResetToStart() {
    // Without a vehicle this size of 1 in each direction stands in, which also satisfies the
    // checks below.
    float dimension[3] = {1.0f, 1.0f, 1.0f};
    if (m_vehicle) {
        Vec3 minimum, maximum;
        m_vehicle->GetBounds(&minimum, &maximum);
        dimension[0] = maximum.x;
        dimension[1] = maximum.y;
        dimension[2] = maximum.z;
    }
    SSASSERT(GetSpecs().getMass(), "getMass()");
    SSASSERT(dimension[0], "dimension.x");
    SSASSERT(dimension[1], "dimension.y");
    SSASSERT(dimension[2], "dimension.z");
    Newton* body = m_body;
    if (body) {
        Newton_Init(body, GetSpecs().getMass(), dimension[0], dimension[1], dimension[2], 0, 15);
        SetupBodyShape();
        SetupBodyGeometry();
        body->ownerKind = kNewtonOwnerCar;
        body->owner = this;

        CarManager* cars = carManager();
        const CarSlot* slot = gameRules() ? gameRules()->GetCarSlot(m_carIndex) : nullptr;
        const int grid = slot ? slot->mStartPosition : 0;
        float position[3];
        float orient[9];
        // Copied because both arrays are changed below, and the manager's start tables must stay
        // as they are for the next reset.
        std::memcpy(position, cars->GetStartPosition(grid), sizeof(position));
        std::memcpy(orient, cars->GetStartOrientation(grid), sizeof(orient));
        SimPos ground;
        BWorldSim_InitPos(&ground);
        const bool onGround = BWorldSim_PutOnGround(&ground, position) != 0;
        // The body's position is its centre, so it is raised by half its height: ground at 10.0
        // and a half height of 0.65 give 10.65.
        position[1] += body->halfDim[1];
        if (onGround) {
            // Stand the car on the quad: up is the quad's normal, right follows from up and forward.
            std::memcpy(&orient[3], ground.normal, 3 * sizeof(float));
            // The rows are right, up, forward. On a slope the old forward is not square to the new
            // up, so the matrix has to be made orthonormal after this.
            Cross(&orient[3], &orient[6], &orient[0]);
            Math_OrthonormalizeMatrix(orient);
            // Orthonormalizing may have moved the up row, so the exact normal is put back and the
            // matrix squared once more.
            std::memcpy(&orient[3], ground.normal, 3 * sizeof(float));
            Math_OrthonormalizeMatrix(orient);
        }
        Newton::Setposition(body, position);
        Newton::SetOrientation(body, orient);
        Newton_Place(body, 16);
    }
    // Needs the new position, so it follows the placing of the body.
    FindPathSlice();

    std::memset(m_vectors, 0, sizeof(m_vectors));
    std::memset(m_motionValues, 0, sizeof(m_motionValues));
    m_resetGraceTicks = 0;
    m_control.Reset();
    PSimEngine_Reset(this);
    m_params.bodyFrame.Reset();
    m_stats.Reset();
    PSimCar_Reset(this);
    PSimCar_ResetWheels(this);
    m_anim.Reset();
    m_numSoundEvents = 0;
    std::memset(m_soundEvents, 0, sizeof(m_soundEvents));
    m_simWork = 0;
    m_resetCountdown = 0;
    m_highestSpeed = 0.0f;
    m_damage.Reset();
    m_impulseMax[0] = 0;
    m_impulseMax[1] = 0;
}

// Goes by the AI entity's type, not by the role flags or human index, so a car without an entity
// is not human here even if its slot is. A player driving a cop counts.
bool Car_tObj::IsHuman() const {
    if (!m_aiEntity) return false;
    const int type = m_aiEntity->getType();
    return type == AI::kPlayer || type == AI::kPlayerCop;
}

bool Car_tObj::IsCop() const { return m_aiEntity && m_aiEntity->asCopBase() != nullptr; }
bool Car_tObj::IsTraffic() const { return m_aiEntity && m_aiEntity->getType() == AI::kTraffic; }
bool Car_tObj::IsNetRacer() const { return m_aiEntity && m_aiEntity->getType() == AI::kNetCar; }

// Null if the car has no AI entity, if the entity is no chaser or if it has no chase at the
// moment, so callers must check.
AI::BustMeter* Car_tObj::GetBustMeter() const {
    AI::Chaser* chaser = m_aiEntity ? m_aiEntity->asChaser() : nullptr;
    AI::Chase* chase = chaser ? chaser->getChase() : nullptr;
    return chase ? chase->GetBustMeter() : nullptr;
}

// True only with all four wheels down; a single wheel in the air makes it false.
bool Car_tObj::CheckWheelContact() const {
    for (const CCarWheel& w : m_wheels)
        if (!w.m_onGround) return false;
    return true;
}

void Car_tObj::FindPathSlice() {
    if (!m_body || !gGOBDatabase) return;
    // The track database has its z axis the other way round: (5, 1, 20) is looked up as (5, 1,
    // -20). UpdatePathSlice() has to flip it in the same way.
    float world[3] = {m_body->position[0], m_body->position[1], -m_body->position[2]};
    m_pathSlice = gGOBDatabase->FindNearestSlice(world);
}

void Car_tObj::UpdatePathSlice() {
    if (!m_body || !gGOBDatabase) return;
    float world[3] = {m_body->position[0], m_body->position[1], -m_body->position[2]};
    // Searches on from the last known slice, so FindPathSlice() has to supply one first and again
    // after a jump to another place.
    m_pathSlice = gGOBDatabase->UpdatePathPosition(world, m_pathSlice);
}


void Car_tObj::CreateBody() {
    // Overwrites the pointer, so a body from an earlier call must go through ReleaseBody() first.
    m_body = Newton_Alloc();
    SSASSERT(m_body, "N");
}

void Car_tObj::ReleaseBody() {
    if (m_body) Newton_Free(m_body);
    // Cleared so that a second call does nothing and the null checks on m_body elsewhere hold.
    m_body = nullptr;
}

float Car_tObj::GetScaledFrameTime(float stepTime) {
    // The simulation's own step, so a replay steps the same at any frame pace.
    float dt = stepTime;
    // Written as a negated range so that NaN, which fails every comparison, is caught too. A step
    // of 0.1 becomes 1/15, about 0.067, and so does a negative one; 0 is kept.
    if (!(dt >= 0.0f && dt < 1.0f / 15.0f)) dt = 1.0f / 15.0f;
    m_lastFrameTime = dt;
    const CleanDrivingBoost* boost = CleanDrivingBoost_Get();
    // The base and the factor are each centred on 1, so one 1 is taken off. Base 1.0, factor 1.05
    // and boost 0.02 give 1.07, and a step of 0.02 becomes 0.0214.
    float scale = gCatchUpBase - 1.0f + m_catchUpFactor + (boost ? boost->GetBoost() : 0.0f);
    const AI::CarBase* base = m_aiEntity ? m_aiEntity->asCarBase() : nullptr;
    // A car that has finished runs at plain speed, with neither catch-up nor boost.
    if (AI::CarBase::HasFinished(base)) scale = 1.0f;
    m_timeScale = scale;
    return scale * dt;
}
