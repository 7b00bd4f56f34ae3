/*
 * Advances one car's driving statistics by a simulation step. UpdateStats is a chain of early
 * returns: speed, odometer and race time come first, then the tripmeter for cars with active
 * physics, then the records and the distance to the nearest human, and last the timed trials,
 * which need a started race and a gear other than 0. A line moved across one of those returns
 * changes which cars it applies to. RouteDistanceToCar supplies the distances, preferring route
 * positions over world positions.
 */
#include <algorithm>
#include <cmath>

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aivehicle.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {
// Serves both as the starting minimum and as the answer when a body is missing, so the stored
// distance to the nearest human cannot exceed it.
constexpr float kNoHumanNear = 80000.0f;
constexpr float kNoRouteDistance = -1000000.0f;  // a racer's distance while its route has no length

// The distance to car i along the route, the shorter way round. Cars that no racer drives, or
// whose route has no length, are measured in a straight line.
float RouteDistanceToCar(const Car_tObj* car, int i) {
    AI::System* ai = SystemBuilt(kSlotAISystem) ? aiSystem() : nullptr;
    const AI::RacerBase* self = AI::System::findCarBase(ai, car->GetCarIndex());
    const AI::RacerBase* other = AI::System::findCarBase(ai, i);
    if (self && other) {
        const float length = self->getRouteLength();
        const float a = self->getRaceDistance(), b = other->getRaceDistance();
        if (length > 0.0f && a != kNoRouteDistance && b != kNoRouteDistance) {
            // Whole laps are dropped first, then the shorter way is taken. On a route of 5000,
            // race distances 14900 and 100 differ by 14800, which leaves 4800 and so gives 200.
            const float d = std::fmod(std::fabs(a - b), length);
            return std::min(d, length - d);
        }
    }
    CarManager* cars = SystemBuilt(kSlotCarManager) ? carManager() : nullptr;
    const Car_tObj* target = cars ? cars->GetCar(i) : nullptr;
    if (!target || !target->GetBody() || !car->GetBody()) return kNoHumanNear;
    const float* p = Newton::Getposition(car->GetBody());
    const float* q = Newton::Getposition(target->GetBody());
    const float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool IsRacing(const Car_tObj* car) {
    Race* race = CurrentRace();
    return race && race->IsStillRacing(car->GetCarIndex());
}
}  // namespace

void Car_tObj::UpdateStats() {
    CallTrace_Note("Car_tObj::UpdateStats", m_carIndex);
    const SimClock& clock = SimClock::Get();
    const int32_t R = clock.GetRaceTicks();
    AI::Vehicle* vehicle = m_aiEntity ? m_aiEntity->asVehicle() : nullptr;
    // A car without an AI vehicle counts as active, so it passes the return below.
    const bool active = !vehicle || AI::EntityBody::isPhysicsActive(vehicle);

    const float speed = std::fabs(m_linearVelCh[2]);
    m_stats.SetSpeed(speed);
    // Speed is an absolute value here, so reversing adds distance as well.
    m_stats.SetOdometer(m_stats.GetOdometer() + speed * m_simStep);

    const AI::CarBase* base = m_aiEntity ? m_aiEntity->asCarBase() : nullptr;
    const int drive = base ? base->getDriveState() : AI::CarBase::kNormal;
    if (R > 0 && drive != AI::CarBase::kParked && drive != AI::CarBase::kPullingOver && IsRacing(this)) {
        const float driven = m_stats.GetRaceDriveTime() + m_simStep;
        m_stats.SetRaceDriveTime(driven);
        // A zero step on the first call would leave the time at 0 and divide by it.
        if (driven > 0.0f) m_stats.SetAverageSpeed(m_stats.GetOdometer() / driven);
    }
    if (!active) return;
    m_stats.SetTripmeter(m_stats.GetTripmeter() + speed * m_simStep);
    if (IsNetRacer()) return;
    m_highestSpeed = std::max(m_highestSpeed, speed);

    if (IsHuman()) {
        m_nearestHumanDistance = 0.0f;
    } else {
        float nearest = kNoHumanNear;
        // With no human cars the loop does not run and the far value stands.
        for (int i = 0; i < AI::countHumanCars(); ++i) nearest = std::min(nearest, std::fabs(RouteDistanceToCar(this, i)));
        m_nearestHumanDistance = nearest;
    }
    m_stats.SetTopSpeed(std::max(m_stats.GetTopSpeed(), m_speed));

    if (m_control.GetCurrentGear() == 0 || !clock.IsRaceStarted()) return;
    WatchStuck(R);
    m_stats.SetDeltaTick(R - m_stats.GetTrapTick());
    m_stats.UpdateAcceleration60();
    m_stats.UpdateAcceleration100();
    m_stats.UpdateQuarterMile();
    m_stats.Update400m();
    m_stats.UpdateStoppingDistances(m_control.GetFilteredGas());
}
