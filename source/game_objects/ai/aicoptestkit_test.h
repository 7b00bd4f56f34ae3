// Test support for the police: cops and perps placed by hand, and the bust tuning.
#pragma once

#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicop.h"
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/aiglobals.h"
#include "source/game_objects/ai/aiplayercop.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/game_objects/car/car.h"
#include "source/utilities/audio/speechtestkit_test.h"
#include "source/utilities/system_init/systemmanager.h"

namespace aitest {

// A computer cop standing where the test puts it.
struct PlacedCop : AI::AICop {
    PlacedCop() : AICop(nullptr) {}
    const float* getPosition() const override { return at; }
    void update() override {}
    float at[3] = {};
};

// A player's cop car standing where the test puts it.
struct PlacedPlayerCop : AI::AIPlayerCop {
    PlacedPlayerCop() : AIPlayerCop(nullptr) {}
    const float* getPosition() const override { return at; }
    void update() override {}
    float at[3] = {};
};

// A racer of the given kind, chaseable, standing where the test puts it; its speed is the car
// base's local velocity.
struct PlacedRacer : IdleDriver {
    const float* getPosition() const override { return at; }
    bool isChaseable() const override { return chaseable && !const_cast<PlacedRacer*>(this)->getChase(); }
    void setSpeed(float metresPerSecond) { setLocalVelocity(0.0f, 0.0f, metresPerSecond); }
    float at[3] = {};
    bool chaseable = true;
};

// The last chase request a cop made of the dispatcher, refused ones too, seen while one of these
// lives.
class JoinRequests {
public:
    struct Request {
        AI::CopBase* cop = nullptr;
        AI::Entity* perp = nullptr;
        int byCollision = -1;
        int count = 0;
    };
    JoinRequests() {
        Last() = Request{};
        AI::CopDispatcher::ms_joinWatcher = Keep;
    }
    ~JoinRequests() { AI::CopDispatcher::ms_joinWatcher = nullptr; }
    JoinRequests(const JoinRequests&) = delete;
    JoinRequests& operator=(const JoinRequests&) = delete;
    const Request& last() const { return Last(); }

private:
    static Request& Last() {
        static Request last;
        return last;
    }
    static void Keep(AI::CopBase* cop, AI::Entity* perp, int byCollision) {
        Request& r = Last();
        r.cop = cop;
        r.perp = perp;
        r.byCollision = byCollision;
        ++r.count;
    }
};

// The systems running, with clean police tuning and chases.
class PoliceTest : public SystemsTest {
protected:
    explicit PoliceTest(const char* folder) : SystemsTest(folder) {}
    void SetUp() override {
        SystemsTest::SetUp();
        AI::CopDispatcher::ResetChaseDefs();
        AI::CopDispatcher* d = AI::CopDispatcher::instance();
        d->LevelDeInit();
        d->levelReset();
        d->setRoadblockChase(nullptr);
        AI::gNoLocalCop = true;
        gSimRandomOkay = true;  // as inside a simulation step
        Ticks(10);  // tick 0 means "never" to several clocks
    }
    void TearDown() override {
        AI::CopDispatcher* d = AI::CopDispatcher::instance();
        d->resetChases();
        d->LevelDeInit();
        AI::CopDispatcher::ResetChaseDefs();
        gSimRandomOkay = false;
        SystemsTest::TearDown();
    }
    void Tune(AI::RaceTuneId id, float value) { aiSystem()->getRaceTune().values[id].f = value; }
    void UpdateList() {
        AI::Entity::ms_list->update();
        AI::Entity::ms_list->update();
    }
    JoinRequests joins;
    RadioRequests radio;
};

}  // namespace aitest
