// Shared by the car tests: the level test's systems and folders, with a car's handling files
// written by datakit under "CARS\".
#pragma once

#include <string>

#include "source/game_objects/car/carmanager.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "tools/datakit/lib/handling.h"

namespace cartest {

class CarTest : public leveltest::LevelTest {
protected:
    CarTest() { folder = "cartest"; }
    void SetUp() override {
        LevelTest::SetUp();
        carManager()->ClearCounts();
        carManager()->SetTorqueFactor(1.0f);
        gTorqueBoost = 1.0f;
        gBrakeReduction = 1.0f;
    }
    void WriteCar(const datakit::HandlingDescription& d, const std::string& car = "demo") {
        std::string error;
        ASSERT_TRUE(datakit::WriteCarHandling(Host("CARS"), car, d, &error)) << error;
        IniCache_Flush();
    }
    void WriteTuning(float boost, int automaticDelay, int manualDelay, float brakeReduction) {
        std::string error;
        ASSERT_TRUE(datakit::WriteTuningFiles(Host(""), boost, automaticDelay, manualDelay, brakeReduction, &error))
            << error;
    }
};

}  // namespace cartest
