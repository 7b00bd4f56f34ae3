// The HUD tests' race: the systems of a level test with the GUI library running, a quick race of
// one human car driven by a test driver, a HUD view to hold the elements, and a text table
// with the HUD's unit and format texts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gwidget.h"
#include "port/fs/path.h"
#include "port/win/clock.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/fe/feregistry.h"
#include "source/game_objects/fe/hudview.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/network/server.h"
#include "source/sim/race/carrecordtracking.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/game_objects/car/carmanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"
#include "tools/datakit/lib/texttable.h"

namespace hudtest {

inline void Option(uint32_t index, const char* value) {
    ArgManager::SetFlag(index, 1);
    ArgManager::SetValue(index, value);
}

// The message boxes that say the text.
inline int CountSaying(const std::vector<std::string>& boxes, const char* text) {
    int n = 0;
    for (const std::string& box : boxes) n += box.find(text) != std::string::npos;
    return n;
}

inline std::string Join(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

// A computer racer's car on the grid at the index, for as long as it lives.
struct GridRival {
    explicit GridRival(int index) {
        ownDriver.close();
        car.SetCarIndex(index);
        car.SetAIEntity(&driver);
        driver.m_carIndex = index;
        carManager()->SetCar(index, &car);
    }
    ~GridRival() { carManager()->SetCar(car.GetCarIndex(), nullptr); }
    GridRival(const GridRival&) = delete;
    GridRival& operator=(const GridRival&) = delete;

    AI::ScopedEntityList ownDriver;
    aitest::IdleDriver driver;
    Car_tObj car;
};

class HudTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        // The drivers of this fixture and of the fixtures made from it are the test's own, not
        // members of whatever entity list an earlier test left open (or of none).
        ownDrivers.close();
        // The blinks and pulses read the millisecond clock, which the tests move by hand: virtual
        // before the level's threads start.
        Clock::SetVirtual(true);
        LevelTest::SetUp();
        WriteTexts();
        FE_RegisterClasses();
        rules = gameRules();
        SimClock::Get().Reset();
        rules->SetData(kOptionsHUDVisible, 1);
        rules->SetData(kCheckPointControl, 0);
        rules->SetData(kGameMode, 0);
        rules->SetData(kRaceType, 0);
        raceManager()->CreateRace();
        race = raceManager()->GetRace();
        ASSERT_NE(race, nullptr);
        car.SetCarIndex(kCar);
        car.SetAIEntity(&driver);
        Car_SetHumanCarObj(0, &car);
        AI::SetHumanCarCount(1);
        // The race has no record run unless a test reads one.
        *CarRecordTracking_Record() = *std::make_unique<CarRecordTracking>();
        boxes.clear();
    }
    void TearDown() override {
        DestroyView();
        Car_SetHumanCarObj(0, nullptr);
        server()->SetRunning(false);
        server()->SetDedicated(false);
        raceManager()->LevelDeInit();
        TextSys_Unload();
        LevelTest::TearDown();
    }
    // Texts the fields format with; every other text is its name.
    void WriteTexts() {
        const std::vector<std::string> s = datakit::NamedTexts();
        const datakit::Bytes b = datakit::WriteTextTable(s, false);
        Fs_MakeDirs(Host("TEXT"));
        Write("TEXT/text.ENG", std::string(b.begin(), b.end()));
        TextSys_Unload();
        TextSys_SetLanguage(TEXT_ENGLISH);
        TextSys_Load(TEXT_ENGLISH);
    }
    // A view under a root of its own, not begun.
    HudView* MakeView() {
        DestroyView();
        root = new GWidget();
        view = new HudView(root);
        view->SetName("HudView");
        return view;
    }
    void DestroyView() {
        if (!root) return;
        root->End();
        delete root;
        root = nullptr;
        view = nullptr;
    }

    static constexpr int kCar = 3;
    GameRules* rules = nullptr;
    Race* race = nullptr;
    GWidget* root = nullptr;
    HudView* view = nullptr;
    AI::ScopedEntityList ownDrivers;  // open until SetUp, while the fixtures' drivers are made
    aitest::IdleDriver driver;
    Car_tObj car;
};

}  // namespace hudtest
