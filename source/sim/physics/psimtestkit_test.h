// Shared by the vehicle simulation tests: a reference car built through the real records (rear
// drive, five forward gears, on the ground and at rest), the simulation clock and the debug log.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/physics/psimengine.h"
#include "source/sim/simulation/simulation.h"

namespace psimtest {

constexpr float kWheelRadius = 0.33f;
constexpr float kFinalRatio = 3.5f;
constexpr int kMinRpm = 1000;
constexpr int kRedLine = 6500;

struct ReferenceCar {
    std::unique_ptr<Car_tObj> car = std::make_unique<Car_tObj>();
    Newton body{};

    explicit ReferenceCar(bool automatic = false) {
        Car_tObj& c = *car;
        c.m_body = &body;
        c.m_humanIndex = -1;
        body.orientMat[0] = body.orientMat[4] = body.orientMat[8] = 1.0f;
        body.halfDim[0] = 0.9f;
        body.halfDim[1] = 0.65f;
        body.halfDim[2] = 2.2f;
        c.m_damageScale = 2.0f;
        c.m_simStep = 1.0f / 60.0f;
        c.m_simRate = 60.0f;

        CCarSpecs& s = c.GetSpecs();
        s.setMass(1400.0f);
        s.getBasic().wheelBase = 2.6f;
        s.getBasic().frontDriveRatio = 0.0f;
        CCarEngineSpecs& e = s.getEngine();
        e.SetMinRPM(kMinRpm);
        e.SetRedLine(kRedLine);
        // Rises to 400 N.m at 4000 rpm, then falls.
        for (int i = 0; i < kNumTorqueCurvePoints; ++i)
            e.setEngineBlockTorque(i, i <= 8 ? 200.0f + 25.0f * float(i) : 400.0f - 20.0f * float(i - 8));
        CCarTransmissionSpecs& t = s.getTransmission();
        t.automatic = automatic ? 1 : 0;
        t.numberOfGears = 7;
        t.gearShiftDelay = automatic ? 6 : 12;
        const float ratios[7] = {3.2f, 0.0f, 3.5f, 2.2f, 1.5f, 1.1f, 0.9f};
        const float shift[7] = {-10000.0f, -10000.0f, 12.0f, 22.0f, 32.0f, 42.0f, 12000.0f};
        for (int g = 0; g < 7; ++g) {
            t.gearRatios[g] = ratios[g];
            t.gearEfficiency[g] = 1.0f;
            t.perGear[g] = shift[g];
            const float rpmPerMs = ratios[g] * kFinalRatio / kWheelRadius * 9.549296f;
            c.m_params.derived.speedFactors[g] = rpmPerMs != 0.0f ? (g == 0 ? -1.0f : 1.0f) / rpmPerMs : 0.01f;
        }
        t.finalGearRatio = kFinalRatio;
        t.frontFinalGearRatio = kFinalRatio;
        t.fixedFloat = 1.0f;

        c.m_params.engine.engineRotInvInertia = 1.0f / 0.18076809f;
        for (int i = 0; i < 4; ++i) {
            CCarWheel& w = c.GetWheel(i);
            w.m_radius = kWheelRadius;
            w.m_onGround = 1;
            w.m_tireForce[1] = 3500.0f;
            w.m_roadSurfaceFrictionUs = 1.0f;
            w.m_roadSurfaceFrictionUk = 0.8f;
            w.m_widthFactor = 1.0f;
            w.m_driven = i >= 2;
            w.m_driveShare = i >= 2 ? 0.5f : 0.0f;
        }
        PSimEngine_Init(car.get());
    }
    Car_tObj* operator->() { return car.get(); }
    Car_tObj* get() { return car.get(); }
};

// The AI entity that says who drives a car: a player or the computer.
struct Driver : AI::Entity {
    explicit Driver(int type) : Entity(nullptr), type(type) {}
    int getType() const override { return type; }
    const float* getPosition() const override { return pos; }
    void update() override {}
    void doTick(bool) override {}
    int type;
    float pos[3] = {};
};

// A fresh clock; with started, the race is running.
inline void ResetClock(bool started) {
    SimClock& clock = SimClock::Get();
    clock.Reset();
    if (!started) return;
    clock.SetCountdown(0);
    clock.Tick();
    clock.CheckCountdown();
}

// The debug log of f, each line without its "Printf_Capture(file,line) " head.
template <typename F>
std::vector<std::string> LogLines(F f) {
    testing::internal::CaptureStdout();
    f();
    std::istringstream in(testing::internal::GetCapturedStdout());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        const size_t head = line.find(") ");
        lines.push_back(line.rfind("Printf_Capture(", 0) == 0 && head != std::string::npos ? line.substr(head + 2)
                                                                                          : line);
    }
    return lines;
}

}  // namespace psimtest
