/*
 * Checks the entity list and the scheduler with a stub entity that logs its calls. Each test gets
 * a fresh list, installed as the shared one, and entities register there as they are built. The
 * stub writes its list index into a global event log, so a test can compare which entities ran and
 * in what order. A global counter of destructor calls shows what clear deleted.
 */
#include "source/game_objects/ai/aientity.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "source/game_objects/ai/aischeduler.h"

namespace aientity_test {

std::vector<std::string> gEvents;
int gDeleted = 0;

struct TestEntity : AI::Entity {
    // The base constructor registers the object before type and pos are set, so registering must
    // not read either of them.
    TestEntity(int type, float x = 0, float y = 0, float z = 0) : Entity(nullptr), type(type), pos{x, y, z} {}
    ~TestEntity() override { ++gDeleted; }
    int getType() const override { return type; }
    const float* getPosition() const override { return pos; }
    void update() override { gEvents.push_back("update " + std::to_string(getId())); }
    void doTick(bool) override { gEvents.push_back("tick " + std::to_string(getId())); }
    int type;
    float pos[3];
};

class EntityListTest : public testing::Test {
protected:
    void SetUp() override {
        list = std::make_unique<AI::Entity::List>();
        // Must come before the first Add, because entities look for the shared list in their
        // constructor.
        AI::Entity::ms_list = list.get();
        gEvents.clear();
        gDeleted = 0;
    }
    void TearDown() override {
        // The list's destructor deletes no entities, so without this call those made by Add would
        // leak.
        list->clear();
        AI::Entity::ms_list = nullptr;
    }
    TestEntity* Add(int type, bool enabled, float x = 0, float y = 0, float z = 0) {
        // The list takes ownership on construction; the returned pointer is valid until clear.
        TestEntity* e = new TestEntity(type, x, y, z);
        e->setEnabled(enabled);
        return e;
    }
    std::unique_ptr<AI::Entity::List> list;
};

TEST_F(EntityListTest, PairRecordsAreShared) {
    // The larger index picks the row: 5 * 6 / 2 + 3 = 18, whichever order the two come in.
    EXPECT_EQ(AI::Entity::List::pairIndex(3, 5), 18);
    EXPECT_EQ(AI::Entity::List::pairIndex(5, 3), 18);
    // The last slot of the table: 50 entities need 50 * 51 / 2 = 1275 records, counting each
    // entity paired with itself.
    EXPECT_EQ(AI::Entity::List::pairIndex(49, 49), 1274);
    EXPECT_EQ(AI::Entity::List::pairIndex(49, 48), 1273);
    for (int i = 0; i < 6; ++i) Add(AI::kRacer, true);
    EXPECT_EQ(list->pair(3, 5), list->pair(5, 3));
}

TEST_F(EntityListTest, DistancesAndNeighbours) {
    TestEntity* a = Add(AI::kRacer, true, 0, 0, 0);
    TestEntity* b = Add(AI::kRacer, true, 0, 0, 0);
    // Offsets of 30 and 40 give exactly 50, and 3 and 4 give 5, so the distances can be compared
    // without a tolerance.
    TestEntity* far = Add(AI::kCop, true, 30, 0, 40);
    TestEntity* near = Add(AI::kCop, true, 3, 4, 0);
    TestEntity* off = Add(AI::kTraffic, false, 1, 0, 0);
    list->update();

    EXPECT_EQ(a->distanceTo(b), 0.0f);
    EXPECT_EQ(a->distanceTo(far), 50.0f);
    EXPECT_EQ(near->distanceTo(a), 5.0f);
    // A disabled entity is far away even from itself, as the diagonal of the table is overwritten
    // too.
    for (AI::Entity* e : {static_cast<AI::Entity*>(a), static_cast<AI::Entity*>(off)})
        EXPECT_EQ(off->distanceTo(e), AI::kFarAway);
    EXPECT_EQ(off->getNumNeighbours(), 0);

    // Nearest first; the disabled one is at the end, far away from everything.
    ASSERT_EQ(a->getNumNeighbours(), 4);
    EXPECT_EQ(a->neighbour(0), b);
    EXPECT_EQ(a->neighbour(1), near);
    EXPECT_EQ(a->neighbour(2), far);
    EXPECT_EQ(a->neighbour(3), off);

    // No list update is needed: disabling empties the neighbours at once.
    a->setEnabled(false);
    EXPECT_EQ(a->getNumNeighbours(), 0);
}

TEST_F(EntityListTest, OddFramesUpdateOnlyOddIndices) {
    // Index 2 is disabled yet still expected in the log, since the list does not filter its update
    // calls.
    for (int i = 0; i < 4; ++i) Add(AI::kRacer, i != 2);
    list->update();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"update 0", "update 1", "update 2", "update 3"}));
    gEvents.clear();
    list->update();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"update 1", "update 3"}));
    EXPECT_EQ(list->getFrame(), 2u);
    list->levelReset();
    EXPECT_EQ(list->getFrame(), 0u);
}

TEST_F(EntityListTest, EmptyListAndIterator) {
    AI::Entity::Iterator it(list.get());
    EXPECT_EQ(it.first(), nullptr);
    // The index 0 is already at the count of an empty list, so the walk is done before it starts.
    EXPECT_TRUE(it.isDone());
    list->update();
    EXPECT_EQ(list->getFrame(), 1u);

    TestEntity* a = Add(AI::kRacer, true);
    TestEntity* b = Add(AI::kCop, false);
    AI::Entity::Iterator walk(list.get());
    EXPECT_EQ(walk.first(), a);
    EXPECT_EQ(walk.next(), b);
    EXPECT_EQ(walk.next(), nullptr);
    EXPECT_TRUE(walk.isDone());
}

TEST_F(EntityListTest, AFiftyFirstEntityStaysOutButIsDeletedByClear) {
    for (int i = 0; i < 50; ++i) Add(AI::kTraffic, true, float(i));
    TestEntity* extra = Add(AI::kTraffic, true, 0.5f);
    EXPECT_EQ(extra->getId(), -1);
    EXPECT_EQ(list->count(), 50);
    list->update();
    // The extra entity has no index and so no row in the pair table.
    EXPECT_EQ(extra->distanceTo(list->get(0)), AI::kFarAway);
    EXPECT_EQ(list->get(49)->distanceTo(list->get(49)), 0.0f);
    // An update of the extra entity would log its id, -1.
    for (const std::string& e : gEvents) EXPECT_NE(e, "update -1");
    list->clear();
    // The 50 in the table and the one kept aside.
    EXPECT_EQ(gDeleted, 51);
    EXPECT_EQ(list->count(), 0);
}

TEST_F(EntityListTest, CastsByType) {
    TestEntity* cop = Add(AI::kCop, true);
    TestEntity* racer = Add(AI::kRacer, true);
    EXPECT_EQ(cop->asCop(), cop);
    EXPECT_EQ(cop->asRacer(), nullptr);
    EXPECT_EQ(racer->asRacer(), racer);
    EXPECT_EQ(racer->asPerp(), nullptr);
    // Unlike the casts above, this one ignores the type number; it stays null until a class
    // overrides it.
    EXPECT_EQ(racer->asVehicle(), nullptr);
    EXPECT_EQ(racer->asCarBase(), nullptr);
}

using SchedulerTest = EntityListTest;

TEST_F(SchedulerTest, EveryEnabledEntityTicksOncePerTickInListOrder) {
    // racer, racer (disabled), racer, cop, net car (disabled), net car
    Add(AI::kRacer, true);
    Add(AI::kRacer, false);
    Add(AI::kRacer, true);
    Add(AI::kCop, true);
    Add(AI::kNetCar, false);
    Add(AI::kNetCar, true);
    AI::Scheduler scheduler;
    scheduler.reset();
    for (int t = 0; t < 3; ++t) {
        gEvents.clear();
        scheduler.tick();
        // Indices 1 and 4 are disabled and skipped, and the same four tick in each round.
        EXPECT_EQ(gEvents, (std::vector<std::string>{"tick 0", "tick 2", "tick 3", "tick 5"})) << t;
    }
    EXPECT_EQ(scheduler.getTicks(), 3u);
    EXPECT_EQ(scheduler.getTypeData(AI::kRacer).m_modulus, 1u);
}

TEST_F(SchedulerTest, ResetCountsRunsOfATypeAndEmptiesAbsentTypes) {
    Add(AI::kRacer, true);
    // The cop splits the racers into two runs of one, which is what the count below depends on.
    Add(AI::kCop, true);
    Add(AI::kRacer, true);
    AI::Scheduler scheduler;
    scheduler.reset();
    const AI::Scheduler::TypeData& racers = scheduler.getTypeData(AI::kRacer);
    EXPECT_EQ(racers.m_count, 1u);  // the second run restarts the count
    EXPECT_EQ(racers.rate, 30u);
    EXPECT_EQ(racers.m_modulus, 1u);
    const AI::Scheduler::TypeData& traffic = scheduler.getTypeData(AI::kTraffic);
    EXPECT_EQ(traffic.m_count, 0u);
    EXPECT_EQ(traffic.rate, 0u);
    EXPECT_EQ(traffic.m_modulus, 0u);
}

TEST_F(SchedulerTest, EmptyListOnlyCountsTheTick) {
    AI::Scheduler scheduler;
    scheduler.reset();
    scheduler.tick();
    EXPECT_TRUE(gEvents.empty());
    EXPECT_EQ(scheduler.getTicks(), 1u);
}

}  // namespace aientity_test
