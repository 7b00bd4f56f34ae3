/*
 * Checks the helicopter pool, the barrels and the drop patterns against small levels made of named
 * booms. The first group covers the scan, the lending and the launch from a chase. The barrel
 * group launches barrels directly and feeds hits into their bodies by hand, and the drop group
 * builds on it to test timing, height limits and spread. Time advances only through Ticks() and
 * the code under test is called explicitly, so the tests can check the exact tick at which
 * something changes.
 */
#include "source/game_objects/ai/aihelicoptermanager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "source/game_objects/ai/aihelicoptertestkit_test.h"
#include "source/game_objects/ai/aihumanracer.h"
#include "source/game_objects/car/car.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"

namespace aihelicoptermanager_test {

using aitest::PlacedRacer;

class HelicopterManagerTest : public aitest::HelicopterTest {
protected:
    HelicopterManagerTest() : HelicopterTest("aihelimanager") {}
    // The one shared manager, so what a test leaves in it is still there until it is cleared or
    // scanned again.
    AI::HelicopterManager* m = AI::HelicopterManager::instance();
};

// Three levels in turn: matching by name, the end of the scan at five barrels, and its end at two
// helicopters.
TEST_F(HelicopterManagerTest, TheLevelsBoomsMakeHelicoptersAndBarrelsByName) {
    Prototype();
    Level({"helicopter", "blades_main", "blades_tail", "Tbarrel", "Tbarrel7", "tbarrel", "lamp"});
    // One helicopter is returned although the scan looks for two.
    EXPECT_EQ(m->levelInit(1), 1);
    ASSERT_EQ(m->getNumHelicopters(), 1);
    AI::Helicopter* h = m->getHelicopter(0);
    EXPECT_EQ(h->getBodyBoom(), gGOBDatabase->GetBoom(0));
    EXPECT_EQ(h->getMainRotor(), gGOBDatabase->GetBoom(1));
    EXPECT_EQ(h->getTailRotor(), gGOBDatabase->GetBoom(2));
    // The scan turns this flag off on the helicopters and barrels it claims, so the flag also
    // shows which booms were left alone.
    EXPECT_FALSE(gGOBDatabase->GetBoom(0)->GetProximityWake());
    ASSERT_EQ(m->getNumProjectiles(), 2);
    EXPECT_EQ(m->getProjectile(1)->getBoom(), gGOBDatabase->GetBoom(4));
    EXPECT_EQ(m->getProjectile(1)->getIndex(), 1);
    EXPECT_TRUE(gGOBDatabase->GetBoom(5)->GetProximityWake()) << "a lower-case t is no barrel";

    // Five barrels end the scan: the helicopter after them is never read.
    Level({"Tbarrel1", "Tbarrel2", "Tbarrel3", "Tbarrel4", "Tbarrel5", "Tbarrel6", "helicopter"});
    EXPECT_EQ(m->levelInit(1), 0);
    EXPECT_EQ(m->getNumProjectiles(), 5);
    EXPECT_EQ(m->getNumHelicopters(), 0);
    EXPECT_EQ(m->acquireHelicopter(), nullptr);
    EXPECT_TRUE(gGOBDatabase->GetBoom(5)->GetProximityWake());

    // A rotor before any helicopter belongs to none. More human cars than the table holds
    // still make two helicopters, and the third is never read.
    Level({"blades_main", "helicopter", "helicopter", "helicopter"});
    // The rotor at index 0 is read while the table is still empty. The scan stops after index 2,
    // so boom 3 keeps its flag.
    EXPECT_EQ(m->levelInit(5), 2);
    EXPECT_EQ(m->getHelicopter(0)->getMainRotor(), nullptr);
    EXPECT_EQ(m->getNumHelicopters(), 2);
    EXPECT_TRUE(gGOBDatabase->GetBoom(3)->GetProximityWake());
}

TEST_F(HelicopterManagerTest, WithoutAPrototypeOnlyBarrelsAreBuilt) {
    // With the list empty the scan asserts at the helicopter but carries on to the barrel behind
    // it.
    aiSystem()->getPrototypeList()->clear();
    Level({"helicopter", "Tbarrel1"});
    EXPECT_EQ(m->levelInit(1), 0);
    EXPECT_TRUE(Asserted("heliproto"));
    EXPECT_EQ(m->getNumHelicopters(), 0);
    EXPECT_EQ(m->getNumProjectiles(), 1);
}

TEST_F(HelicopterManagerTest, LendingAndTakingBack) {
    Prototype();
    // The second helicopter stands last because the scan ends with it; ahead of the barrels it
    // would keep them from being read.
    Level({"helicopter", "Tbarrel1", "Tbarrel2", "helicopter"});
    ASSERT_EQ(m->levelInit(1), 2);
    AI::Helicopter* a = m->acquireHelicopter();
    AI::Helicopter* b = m->acquireHelicopter();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(m->acquireHelicopter(), nullptr);
    EXPECT_FALSE(m->anyHelicopterFree());
    m->releaseHelicopter(nullptr);
    m->releaseHelicopter(b);
    EXPECT_TRUE(m->anyHelicopterFree());
    // Only b was given back, so b is the one lent again.
    EXPECT_EQ(m->acquireHelicopter(), b);

    EXPECT_EQ(m->countFreeProjectiles(), 2);
    AI::HelicopterProjectile* p = m->acquireProjectile();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m->countFreeProjectiles(), 1);
    m->acquireProjectile();
    EXPECT_EQ(m->acquireProjectile(), nullptr);

    // A flying helicopter is freed too.
    a->reset();
    PerpAt(0, 4);
    chase.start(cop, perp, 3);
    a->startPursuit(&chase);
    // Frees a although it was never released and is in pursuit.
    m->resetAll();
    EXPECT_TRUE(a->isInUse() == false && b->isInUse() == false);
    EXPECT_EQ(m->countFreeProjectiles(), 2);
    m->clear();
    EXPECT_EQ(m->getNumHelicopters(), 0);
    EXPECT_EQ(m->getNumProjectiles(), 0);
}

// Follows a chase from joining to the launch: the helicopter is reserved as soon as the strategy
// asks for it, but starts only when its launch tick is reached.
TEST_F(HelicopterManagerTest, AChaseWithHelicoptersOnSendsOneAfterItsDelay) {
    AI::Helicopter* h = Build();
    PerpAt(0, 4);
    gameRules()->SetData(kNumPlayers, 1);
    gameRules()->SetData(kRaceType, 0);
    raceManager()->CreateRace();
    raceManager()->GetRace()->LevelInit();
    AI::CopDispatcher* d = AI::CopDispatcher::instance();
    d->LevelInit();
    cop->at[2] = perp->at[2] + 5.0f;
    AI::Chase* c = d->joinChase(cop, perp, 0);
    ASSERT_NE(c, nullptr);
    // Past the start delay, so that the next manageChases() finds the chase due to run.
    Ticks(AI::gChaseStartDelayTicks + 1);
    UpdateList();
    d->manageChases();
    ASSERT_EQ(c->getState(), AI::Chase::kRunning);
    perp->setSpeed(30.0f);  // too fast for a bust
    c->getStrategy().helicopter = true;
    d->manageChases();
    ASSERT_EQ(c->getHelicopter(), h);
    // At 60 ticks per second.
    EXPECT_EQ(c->getHelicopterLaunchTick(), AI::Now() + 450);  // 7.5 s
    EXPECT_TRUE(h->isInUse());
    EXPECT_FALSE(h->isPursuing());
    // Stops one tick short of the launch, so the two checks below pin down the exact tick.
    Ticks(c->getHelicopterLaunchTick() - AI::Now() - 1);
    d->manageChases();
    EXPECT_FALSE(h->isPursuing());
    Ticks(1);
    d->manageChases();
    EXPECT_TRUE(h->isPursuing());
    EXPECT_EQ(h->getChase(), c);
    d->LevelDeInit();
    raceManager()->LevelDeInit();
}

// ---- barrels ----

class BarrelTest : public aitest::HelicopterTest {
protected:
    BarrelTest() : HelicopterTest("aibarrel") {}
    // The chase has to be started before the helicopter can pursue with it.
    void SetUp() override {
        HelicopterTest::SetUp();
        heli = Build();
        PerpAt(0, 4);
        chase.start(cop, perp, 3);
        heli->startPursuit(&chase);
    }
    // Goes round dropProjectiles() and with it the waits and height checks. A free barrel must be
    // left, as the result is not tested for null.
    AI::HelicopterProjectile* Drop() {
        AI::HelicopterProjectile* p = AI::HelicopterManager::instance()->acquireProjectile();
        const float v[3] = {0, -5, 0};
        p->launch(heli, v);
        return p;
    }
    // One AI tick.
    void Tick(AI::HelicopterProjectile* p) {
        // Two simulation ticks make one AI tick, so a barrel's age grows by 2 per call.
        Ticks(2);
        p->doTick(false);
    }
    // A car with a body, driven by the entity.
    Car_tObj* CarFor(AI::CarBase* driver) {
        cars.emplace_back(new Car_tObj);
        Car_tObj* car = cars.back().get();
        car->m_body = Newton_Alloc();
        Newton_Init(car->m_body, 1400.0f, 1, 1, 2, 0, 0);
        car->m_body->owner = car;
        car->m_body->ownerKind = kNewtonOwnerCar;
        car->SetAIEntity(driver);
        driver->attachCar(car);
        return car;
    }
    AI::Helicopter* heli = nullptr;
    std::vector<std::unique_ptr<Car_tObj>> cars;
};

TEST_F(BarrelTest, ABarrelNeverHitExplodesWhenItsLifetimeIsOver) {
    AI::HelicopterProjectile* p = Drop();
    Newton* body = p->getNewton();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(p->isLaunched());
    EXPECT_TRUE(Newton::IsActive(body));
    EXPECT_TRUE(Newton::IsVisible(body));
    EXPECT_FLOAT_EQ(body->mass, 250.0f);
    EXPECT_FLOAT_EQ(body->elasticity, 1.5f);
    EXPECT_FLOAT_EQ(body->linearVel[1], -5.0f);
    EXPECT_EQ(p->getAge(), 0);
    int ticks = 0;
    // The limit of 400 only keeps a failing test from running forever; the lifetime ends after 301
    // ticks.
    while (p->getHitCountdown() == 0 && ticks < 400) {
        Tick(p);
        ++ticks;
    }
    // An age of exactly 600 is still within the lifetime, and the age moves in twos.
    EXPECT_EQ(p->getAge(), 602) << "the first AI tick past 600";
    EXPECT_FALSE(p->isLaunched());
    EXPECT_FALSE(Newton::IsVisible(body));
    // The explosion sets a countdown of 12. Eleven ticks bring it to 1 with the barrel still in
    // use, and the twelfth returns it to the pool.
    for (int i = 0; i < 11; ++i) Tick(p);
    EXPECT_TRUE(p->isInUse());
    Tick(p);
    EXPECT_FALSE(p->isInUse());
    EXPECT_FALSE(p->IsEnabled());
    EXPECT_FALSE(Newton::IsActive(body));
    EXPECT_EQ(p->getAge(), 0);
    EXPECT_EQ(p->getHelicopter(), nullptr);
}

TEST_F(BarrelTest, HitsAreReportedOrRecordedAndExplodeOnce) {
    PlacedRacer* a = new PlacedRacer;
    PlacedRacer* b = new PlacedRacer;
    Car_tObj* carA = CarFor(a);
    Car_tObj* carB = CarFor(b);
    AI::HelicopterProjectile* p = Drop();
    Newton* body = p->getNewton();

    // Only recorded by the car: that car.
    body->hitByCar = carB;
    EXPECT_EQ(p->detectCollision(body), b);
    // Reading the record clears it, so one touch cannot count twice.
    EXPECT_EQ(body->hitByCar, nullptr);
    // Reported and recorded differ: the reported one.
    body->contact.normalMomentum = 100.0f;
    body->contact.other = carA->m_body;
    body->hitByCar = carB;
    EXPECT_EQ(p->detectCollision(body), a);
    body->contact.normalMomentum = 0.0f;
    // The contact still names carA, but without momentum it does not count. The null result also
    // shows that the record of carB was dropped when the reported car won.
    EXPECT_EQ(p->detectCollision(body), nullptr);

    // Two cars on successive ticks: one explosion, one jolt.
    body->hitByCar = carA;
    Tick(p);
    EXPECT_EQ(p->getHitCountdown(), 12);
    EXPECT_FLOAT_EQ(carA->m_body->linearVel[1], 2.0f);
    // The absolute value leaves the direction of the spin open.
    EXPECT_FLOAT_EQ(std::fabs(carA->m_body->angularVel[0]), 1.0f);
    EXPECT_FLOAT_EQ(std::fabs(carA->m_body->angularVel[2]), 1.0f);
    body->hitByCar = carB;
    Tick(p);
    // The countdown went on from 12 instead of starting again, and carB was not thrown up.
    EXPECT_EQ(p->getHitCountdown(), 11);
    EXPECT_FLOAT_EQ(carB->m_body->linearVel[1], 0.0f);
    // Neither racer is the perp of the helicopter's chase.
    EXPECT_FALSE(Traced("AI::AIPerp::applyProjectileDamage"));
}

// Two perps in two chases: both would be thrown about by a barrel, but damage depends on whose
// chase the helicopter flies for.
TEST_F(BarrelTest, OnlyThePerpOfTheHelicoptersChaseTakesDamage) {
    CarFor(perp);
    AI::Chase other;
    PlacedRacer* otherPerp = new PlacedRacer;
    otherPerp->type = AI::kPerp;
    otherPerp->setEnabled(true);
    Car_tObj* otherCar = CarFor(otherPerp);
    other.start(new aitest::PlacedCop, otherPerp, 1);
    AI::HelicopterProjectile* p = Drop();
    p->getNewton()->hitByCar = otherCar;
    Tick(p);
    EXPECT_FALSE(Traced("AI::AIPerp::applyProjectileDamage"));
    EXPECT_FLOAT_EQ(otherCar->m_body->linearVel[1], 2.0f) << "jolted all the same";

    // A fresh barrel, since the first one is still counting down its explosion.
    AI::HelicopterProjectile* q = Drop();
    q->getNewton()->hitByCar = perp->getCar();
    Tick(q);
    EXPECT_TRUE(Traced("AI::AIPerp::applyProjectileDamage"));
    other.reset();
}

TEST_F(BarrelTest, AHumanPlayersCarGetsTheEventCamera) {
    AI::HumanRacer* human = new AI::HumanRacer(nullptr);
    Car_tObj* car = CarFor(human);
    AI::HelicopterProjectile* p = Drop();
    p->getNewton()->hitByCar = car;
    EXPECT_FALSE(human->isEventCameraLatched());
    Tick(p);
    EXPECT_TRUE(human->isEventCameraLatched());
}

TEST_F(BarrelTest, ABarrelWithoutItsBodyBlipsOut) {
    AI::HelicopterProjectile* p = Drop();
    // Takes the body away in flight. The barrel is then free after a single tick, without the
    // countdown of twelve.
    p->getBoom()->Deactivate();
    Tick(p);
    EXPECT_FALSE(p->isInUse());
}

// ---- drops ----

class DropTest : public BarrelTest {
protected:
    // The helicopter 10 m above the perp, the window open, a one-second fall.
    void Ready() {
        const float* at = heli->getPosition();
        // Ten metres lies well inside the allowed drop height of 0 to 25.
        perp->at[1] = at[1] - 10.0f;
        heli->setDropTiming(true, 1.0f, 5.095f);
    }
    int FreeBarrels() { return AI::HelicopterManager::instance()->countFreeProjectiles(); }
};

// Walks one pattern through a level with two barrels; the number of free barrels shows whether a
// call dropped one.
TEST_F(DropTest, PatternsWaitsAndHeights) {
    Ready();
    ASSERT_EQ(FreeBarrels(), 2);
    // Kind 0, side 1, no drops made yet.
    heli->setDropPattern(0, 1, 0);
    int32_t now = AI::Now();
    heli->dropProjectiles();
    EXPECT_EQ(FreeBarrels(), 1);
    EXPECT_EQ(heli->getDropsInPattern(), 1);
    // Between drops of one pattern the wait is 3 to 10 s.
    EXPECT_GE(heli->getNextDropTick(), now + 180);
    EXPECT_LE(heli->getNextDropTick(), now + 600);
    // Not before its time.
    heli->dropProjectiles();
    EXPECT_EQ(FreeBarrels(), 1);
    // The drop is allowed from this very tick on.
    Ticks(heli->getNextDropTick() - AI::Now());
    // Too high, below the perp, or outside the window: nothing.
    const float* at = heli->getPosition();
    for (float height : {25.5f, -0.5f}) {
        perp->at[1] = at[1] - height;
        heli->dropProjectiles();
        EXPECT_EQ(FreeBarrels(), 1) << height;
    }
    // Exactly at the limit is still allowed, so here it is the closed window alone that prevents
    // the drop.
    perp->at[1] = at[1] - 25.0f;
    heli->setDropTiming(false, 1.0f, 0.0f);
    heli->dropProjectiles();
    EXPECT_EQ(FreeBarrels(), 1);
    // The level's two barrels make a pattern: the payload counts it and the wait is 5 s.
    heli->setDropTiming(true, 1.0f, 0.0f);
    now = AI::Now();
    heli->dropProjectiles();
    EXPECT_EQ(FreeBarrels(), 0);
    EXPECT_EQ(heli->getPayload(), 1);
    EXPECT_EQ(heli->getDropsInPattern(), 0);
    // An exact value, because the shortest and longest pattern waits are equal.
    EXPECT_EQ(heli->getNextDropTick(), now + 300);
    // The next pattern waits until both barrels are back.
    Ticks(300);
    AI::HelicopterManager::instance()->getProjectile(0)->release();
    heli->dropProjectiles();
    // Still 1 because nothing was dropped: one barrel is back and a new pattern needs both.
    EXPECT_EQ(FreeBarrels(), 1);
    AI::HelicopterManager::instance()->getProjectile(1)->release();
    heli->dropProjectiles();
    // 1 again, but now because both barrels were back and one of them was dropped.
    EXPECT_EQ(FreeBarrels(), 1);
}

TEST_F(DropTest, AcrossTheRoad) {
    Ready();
    AI::SegmentFrame frame;
    heli->GetPathFinder().frameAhead(0, &frame);
    // The side toward which a velocity drifts: +1 left, -1 right, 0 none.
    auto side = [&](const float v[3]) {
        // Flips z back into the path's axes, in which the frame's side vector is given.
        const float world[3] = {v[0], v[1], -v[2]};
        const float d = world[0] * frame.side[0] + world[2] * frame.side[2];
        return std::fabs(d) < 1e-4f ? 0 : (d > 0 ? 1 : -1);
    };
    for (int dropSide : {1, -1}) {
        // Left edge, right edge, centre, then both edges again; side -1 mirrors the row.
        const int expected[5] = {1, -1, 0, 1, -1};
        for (int i = 0; i < 5; ++i) {
            heli->setDropPattern(0, dropSide, i);
            float v[3];
            heli->computeDropVelocity(v);
            EXPECT_EQ(side(v), expected[i] * dropSide) << dropSide << " " << i;
            EXPECT_FLOAT_EQ(v[1], -5.095f);
        }
    }
    // A sweep: the middle drop falls straight.
    heli->setDropPattern(1, 1, 2);
    float v[3];
    heli->computeDropVelocity(v);
    EXPECT_EQ(side(v), 0);
    // A fall of 0.1 s or less: no push at all.
    heli->setDropTiming(true, 0.1f, 3.0f);
    heli->setDropPattern(0, 1, 0);
    heli->computeDropVelocity(v);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[2], 0.0f);
}

}  // namespace aihelicoptermanager_test
