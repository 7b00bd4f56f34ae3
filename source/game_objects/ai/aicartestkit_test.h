// Test support for the car drivers: the game's systems started in a working folder of the
// test's own, and a racing car's driver that drives nothing of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "port/win/win.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/audio/audioclc.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "tests/support/installtestkit.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "port/fs/path.h"
#include "source/utilities/text/textsys.h"
#include "source/utilities/text/texttestkit_test.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/texttable.h"

namespace aitest {

// The racers the race finds by car index, for tests whose racers are not the AI system's: while
// open, the system's entity list is one of the test's own holding the racers put on it (the test
// owns them). Open it after the systems start and close it before they stop.
class RacerList {
public:
    RacerList() : m_saved(AI::System::ms_list) { AI::System::ms_list = &m_list; }
    ~RacerList() {
        AI::System::ms_list = m_saved;
        AI::Entity::List::noteChange();
    }
    RacerList(const RacerList&) = delete;
    RacerList& operator=(const RacerList&) = delete;
    // The racer is found under the car index it reports.
    void put(AI::RacerBase* racer) { m_list.add(racer); }

private:
    AI::Entity::List m_list;
    AI::Entity::List* m_saved;
};

struct IdleDriver : AI::RacerBase {
    IdleDriver() : RacerBase(nullptr) {}
    void setDistanceLeft(float d) { m_distanceLeft = d; }
    void setPrevDistanceLeft(float d) { m_prevDistanceLeft = d; }
    void setLaps(int laps) { m_lapsCompleted = laps; }
    // Before the first lap the race distance is minus the distance to go.
    void setRaceDistance(float d) {
        m_lapsCompleted = -1;
        m_distanceLeft = -d;
    }
    // A route of its own; below 0 the network's.
    float getRouteLength() const override { return routeLength >= 0.0f ? routeLength : RacerBase::getRouteLength(); }
    int getType() const override { return type; }
    void update() override {}
    void Control(DriverInput&) override {}
    int type = AI::kRacer;
    float routeLength = -1.0f;
};

// The systems run with a fresh clock and body pool; asserts are kept as the boxes' texts and
// call notes as their names.
class SystemsTest : public testing::Test {
protected:
    explicit SystemsTest(const char* folder) : dir(folder) {}
    static void SetUpTestSuite() {
        TextSys_SetLanguage(TEXT_ENGLISH);
        MemClass_InitHeap();
    }
    void SetUp() override {
        ArgManager::Clear();
        ClearInitError();
        InstallTestKit_WriteRecord();
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box.text);
            return IDIGNORE;
        });
        Newton_InitPool();
        SystemManager_Create();
        ASSERT_EQ(GetInitError(), 0);
        SimClock::Get().Reset();
        CallTrace_SetHook([this](const char* name, int argument) {
            trace.push_back(name);
            arguments.push_back(argument);
        });
    }
    void TearDown() override {
        CallTrace_SetHook({});
        // The tests' cars are gone with the test: neither the bodies nor the sound's close-car
        // candidates may go on pointing at them.
        Newton_InitPool();
        for (int view = 0; view < kSoundTables; ++view) AudioClc_ClearCloseCarCandidates(view);
        if (systemManager()) SystemManager_Shutdown();
        Win_SetMessageBoxHook(nullptr);
        ArgManager::Clear();
        IniCache_Flush();
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) SimClock::Get().Tick();
    }
    // The English text table the running systems read next, one text per id.
    static void WriteTexts(const std::vector<std::string>& texts) { texttest::WriteEnglishTexts(texts); }
    bool Traced(const std::string& name) const {
        for (const std::string& t : trace)
            if (t == name) return true;
        return false;
    }
    bool Asserted(const std::string& text) const {
        for (const std::string& b : boxes)
            if (b.find(text) != std::string::npos) return true;
        return false;
    }

    ScopedWorkDir dir;
    std::vector<std::string> boxes;
    std::vector<std::string> trace;
    std::vector<int> arguments;
};

// A straight road along the world's +z, one point every 10 m, 12 m wide.
inline AI::Path* StraightRoad(int points, float speed = 30, int difficulty = 0) {
    std::vector<AI::Segment> s(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i) {
        s[i].z = 10.0f * float(i);
        s[i].left = 6;
        s[i].right = -6;
        s[i].speed = speed;
    }
    AI::Path* p = new AI::Path;
    p->setSegments(s.data(), points, "road", difficulty);
    return p;
}

}  // namespace aitest
