/*
 * Runs booms against a small test world with a flat ground quad, a freshly written object section
 * and the real body pool. Each test builds a section, loads it through Start, then places car
 * bodies by hand at chosen gaps and calls Update or UpdateActive directly to see whether the boom
 * takes or gives up a body. The definitions, the database, the pool, the player car and the key
 * states are global, so the fixture resets them after each test.
 */
#include "source/game_objects/prop/boom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/prop/boominit.h"
#include "source/game_objects/track/staticrefs.h"
#include "source/game_objects/track/worldtestkit_test.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/system_init/argmanager.h"

namespace boom_test {

constexpr float kHalfHeight = 0.5f;
constexpr float kRadius = 0.5f;

// Instances of one definition: "drum" (or the given name) of mass 10, half extents 0.5.
datakit::GobSection Props(int count, const char* name = "drum") {
    // Mass 10 lies below the floor of 25 on purpose, so loading has to raise it. All instances
    // start at the same x and z unless a test moves them.
    datakit::GobSection s;
    datakit::GobSection::Newton n(name);
    n.mass = 10.0f;
    n.halfExtents[0] = n.halfExtents[1] = n.halfExtents[2] = kHalfHeight;
    n.radius = kRadius;
    s.newtons = {n};
    s.hubs.resize(1);
    s.hubs[0].newton = 0;
    s.instances.resize(size_t(count));
    for (auto& i : s.instances) {
        i.gob = 0;
        i.position[1] = 6.0f;  // above the ground
    }
    return s;
}

class BoomTest : public leveltest::LevelTest {
protected:
    BoomTest() { folder = "boomtest"; }
    void SetUp() override {
        LevelTest::SetUp();
        Newton_InitPool();
        world = std::make_unique<worldtest::TestWorld>();
        // Flat ground at height 2 reaching 500 each way, so a prop with half height 0.5 should
        // rest at 2.5.
        world->SetGround({worldtest::Quad(-500, -500, 500, 500, 2.0f)});
    }
    void TearDown() override {
        delete gGOBDatabase;
        gGOBDatabase = nullptr;
        delete gGOBDefs;
        gGOBDefs = nullptr;
        // The grid and the player pointer can still refer to objects of the finished test, so both
        // are cleared before the next one starts.
        StaticRefs_Reset();
        Car_SetHumanCarObj(0, nullptr);
        Newton_InitPool();
        world.reset();
        ArgManager::Clear();
        for (int k = 0; k < 256; ++k) PCDevice_SetKeyState(k, false);
        LevelTest::TearDown();
    }
    // The definitions must be loaded before the booms are set up, as each boom fetches its
    // instance from them. A failed assertion here leaves only this helper, not the calling test.
    void Start(const datakit::GobSection& section) {
        file = datakit::WriteGobSection(section);
        gGOBDefs = new ("GOBDefs", CLASS_LEVEL) GOBDefs();
        ASSERT_NE(gGOBDefs->Load(file.data(), uint32_t(file.size())), nullptr);
        gGOBDatabase = new ("GOBManager", CLASS_TRACK) GOBManager();
        Boom_InitAll();
        Boom_Restart();
    }
    Boom* B(int i) { return gGOBDatabase->GetBoom(i); }
    // A car's body of radius 0.5 at the simulation point.
    Newton* CarBody(float x, float y, float z) {
        Newton* b = Newton_Alloc();
        Newton_Init(b, 1400.0f, 0.3f, 0.3f, 0.3f, 0, 0);
        // These fields are what GetCarClearance filters on: without a car owner, the active flag
        // and a zero held value the body would be ignored.
        b->ownerKind = kNewtonOwnerCar;
        b->active = 1;
        b->held = 0.0f;
        b->radius = kRadius;
        const float p[3] = {x, y, z};
        Newton::Setposition(b, p);
        return b;
    }
    std::unique_ptr<worldtest::TestWorld> world;
    datakit::Bytes file;
};

// Checks both wake limits from either side, and that an instance of kind 1 never wakes, even at
// gap 0.
TEST_F(BoomTest, ACarCloseEnoughWakesABoom) {
    datakit::GobSection s = Props(3);
    s.instances[1].kind = kGobKindCheckpoint;
    s.instances[1].position[0] = 200.0f;
    s.instances[2].kind = 1;  // inert
    s.instances[2].position[0] = -200.0f;
    Start(s);
    ASSERT_EQ(gGOBDatabase->NumBooms(), 3);
    EXPECT_FLOAT_EQ(B(0)->m_position[1], 2.0f + kHalfHeight) << "stood on the ground";
    EXPECT_FLOAT_EQ(B(0)->GetNewtonDef()->mass, 25.0f) << "light definitions are made heavier";

    const struct {
        int boom;
        float gap;
        bool wakes;
    } cases[] = {
        {0, Boom::kActivateGap, true}, {0, 3.58f, false}, {1, 50.0f, true}, {1, 50.01f, false}, {2, 0.0f, false},
    };
    for (const auto& c : cases) {
        Boom* boom = B(c.boom);
        float at[3];
        boom->GetPosition(at);
        // Both radii are added to get the distance between centres: a gap of 3.57624 puts the car
        // 4.57624 away along x.
        Newton* car = CarBody(at[0] + c.gap + 2 * kRadius, at[1], at[2]);
        boom->Update();
        EXPECT_EQ(boom->GetNewton() != nullptr, c.wakes) << c.boom << " " << c.gap;
        // The boom is put back to sleep and the car freed, so the next case starts with neither in
        // play.
        if (boom->GetNewton()) boom->Deactivate();
        Newton_Free(car);
    }
}

TEST_F(BoomTest, AnEmptyPoolOrAFailedPlacementLeavesTheBoomDormant) {
    datakit::GobSection s = Props(2);
    // The ground ends at 500, so no quad lies under this prop and it stays pending.
    s.instances[1].position[0] = 700.0f;  // beyond the ground
    Start(s);
    float at[3];
    B(0)->GetPosition(at);
    // Centres 1.0 apart with two radii of 0.5 leave a gap of 0, so only the lack of a body can
    // keep the boom dormant.
    Newton* car = CarBody(at[0] + 1.0f, at[1], at[2]);
    Newton* taken[kNewtonPoolSize];
    int n = 0;
    while (Newton* b = Newton_Alloc()) taken[n++] = b;
    B(0)->Update();
    EXPECT_EQ(B(0)->GetNewton(), nullptr);
    // One body goes back to the pool, just enough for the next update to succeed.
    Newton_Free(taken[--n]);
    B(0)->Update();
    EXPECT_NE(B(0)->GetNewton(), nullptr) << "a later update finds a body";
    while (n > 0) Newton_Free(taken[--n]);

    Boom* off = B(1);
    EXPECT_TRUE(off->IsPlacementPending());
    off->GetPosition(at);
    // The car sits right on the boom, which shows that pending placement blocks waking whatever
    // the gap.
    Newton::Setposition(car, at);
    off->Update();
    EXPECT_TRUE(off->IsPlacementPending());
    EXPECT_EQ(off->GetNewton(), nullptr) << "not woken before it is placed";
    world->SetGround({worldtest::Quad(-1000, -1000, 1000, 1000, 4.0f)});
    off->Update();
    EXPECT_FALSE(off->IsPlacementPending());
    EXPECT_FLOAT_EQ(off->m_position[1], 4.0f + kHalfHeight);
    // The update that places the boom returns before it looks for cars; waking takes another call.
    EXPECT_EQ(off->GetNewton(), nullptr);
    // Placement changed the height, so the car must be moved to the new position.
    off->GetPosition(at);
    Newton::Setposition(car, at);
    off->Update();
    EXPECT_NE(off->GetNewton(), nullptr);
}

TEST_F(BoomTest, ASettledBoomAwayFromThePlayerGoesDormantAndRemembersItWasLoose) {
    Start(Props(1));
    Boom* boom = B(0);
    ASSERT_TRUE(boom->Activate(false));
    Newton* body = boom->GetNewton();
    EXPECT_NE(body->held, 0.0f) << "resting until struck";
    body->held = 0.0f;  // struck
    Car_tObj player;
    float at[3];
    boom->GetPosition(at);
    // A gap of 15 is inside the settle gap of 20, so even a resting boom must keep its body.
    player.m_body = CarBody(at[0] + 15.0f + 2 * kRadius, at[1], at[2]);
    Car_SetHumanCarObj(0, &player);

    boom->UpdateActive();
    EXPECT_EQ(boom->GetNewton(), body) << "15 from the player: stays";
    const float at25[3] = {at[0] + 25.0f + 2 * kRadius, at[1], at[2]};
    Newton::Setposition(player.m_body, at25);
    // Just over the spin limit of 0.05, while the player is now 25 away, so spin alone keeps the
    // body active.
    body->angularVel[1] = 0.06f;
    boom->UpdateActive();
    EXPECT_EQ(boom->GetNewton(), body) << "still turning";
    body->angularVel[1] = 0.0f;
    boom->UpdateActive();
    EXPECT_EQ(boom->GetNewton(), nullptr);
    // The body was unheld when it was given up, and this flag is what carries that over to the
    // next activation.
    EXPECT_TRUE(boom->IsSetLoose());

    ASSERT_TRUE(boom->Activate(false));
    EXPECT_EQ(boom->GetNewton()->held, 0.0f) << "loose: moves at once";

    // Far from the player a moving boom goes dormant at once.
    boom->GetNewton()->linearVel[0] = 5.0f;
    // The true gap is 399, which the clearance caps at 300, enough to stop the boom although it
    // still moves at 5.
    const float far[3] = {at[0] + 400.0f, at[1], at[2]};
    Newton::Setposition(player.m_body, far);
    boom->UpdateActive();
    EXPECT_EQ(boom->GetNewton(), nullptr);

    // A restart puts it back where its instance says, tied down again.
    Boom_Restart();
    EXPECT_FALSE(boom->IsSetLoose());
}

TEST_F(BoomTest, ASignTurnsAboutAPointAboveItsCentre) {
    // The capital letter also checks that the name is compared without regard to case.
    Start(Props(1, "Sign"));
    ASSERT_TRUE(B(0)->Activate(false));
    const Newton* body = B(0)->GetNewton();
    EXPECT_FLOAT_EQ(body->centreOfMass[1], 0.5f * body->halfDim[1]);
}

TEST_F(BoomTest, DeactivatingWithoutABodyOnlyAsserts) {
    Start(Props(1));
    B(0)->Deactivate();
    EXPECT_TRUE(BoxSays("active boom has a NULL newton."));
    EXPECT_EQ(B(0)->GetNewton(), nullptr);
    // A highest slot of -1 means no body is in use, so the failed call took nothing from the pool.
    EXPECT_EQ(Newton_GetHighestSlot(), -1);
}

TEST_F(BoomTest, ABoomLostOffTheWorldLetsItsBodyGo) {
    Start(Props(1));
    ASSERT_TRUE(B(0)->Activate(false));
    Newton* body = B(0)->GetNewton();
    const float off[3] = {900, 5, 0};
    Newton::Setposition(body, off);
    // The last good position is moved off the ground as well, so neither point has a quad under
    // it.
    std::memcpy(body->lastGoodPos, off, sizeof(off));
    Newton_FindWorld(body);
    // Both sides must let go: a boom that kept its pointer would go on using a body the pool may
    // hand out again.
    EXPECT_EQ(B(0)->GetNewton(), nullptr);
    EXPECT_FALSE(Newton_IsUsed(body->index));
}

TEST_F(BoomTest, ChildrenHangOnTheirParentAndStayOutOfTheGrid) {
    datakit::GobSection s = Props(4);
    s.instances[1].parent = 0;
    s.instances[2].parent = 0;
    s.instances[3].kind = kGobKindNoDef;
    // There is only one definition, so index 7 matches nothing; the kind must stop it from being
    // followed.
    s.instances[3].gob = 7;
    Start(s);
    EXPECT_EQ(B(0)->m_firstChild, B(1));
    EXPECT_EQ(B(1)->m_nextSibling, B(2));
    EXPECT_EQ(B(2)->m_nextSibling, nullptr);
    float at[3];
    B(0)->GetPosition(at);
    // All four instances share this point, so a child entered in the grid by mistake would be
    // counted in the same cell.
    BaseObjList* cell = StaticRefs_GetCellOfPoint(at);
    int filed = 0;
    for (BaseObj* o = cell->First(); o; o = o->Next()) ++filed;
    EXPECT_EQ(filed, 1) << "only the parent";
    Boom_Restart();  // relinked, not chained twice
    EXPECT_EQ(B(1)->m_nextSibling, B(2));
    EXPECT_EQ(B(2)->m_nextSibling, nullptr);
}

TEST_F(BoomTest, EditKeysMoveTheSelectedCheckpointObject) {
    datakit::GobSection s = Props(1);
    s.instances[0].kind = kGobKindCheckpoint;
    // Checkpoint objects are not stood on the ground, so the height is given directly: 2.0 plus
    // the half height.
    s.instances[0].position[1] = 2.5f;
    Start(s);
    ArgManager::SetFlag(ARG_EDITOBJS, 1);
    Boom* boom = B(0);
    ASSERT_TRUE(boom->Activate(false));
    // Takes the place of a draw, which would normally select the object, and sets mode 0, in which
    // the up key raises it.
    Boom_SetEditSelected(boom->GetInstance());
    Car_tObj player;
    // The player stays within the settle gap. Without a player car the first UpdateActive would
    // give up the body and the second edit would do nothing.
    player.m_body = CarBody(0.0f, 2.5f, 10.0f);
    Car_SetHumanCarObj(0, &player);
    PCDevice_SetKeyState(56, true);
    PCDevice_SetKeyState(200, true);
    const float y = boom->m_position[1];
    boom->UpdateActive();
    EXPECT_FLOAT_EQ(boom->m_position[1], y + 1.0f);
    EXPECT_FLOAT_EQ(boom->GetInstance()->position[1], y + 1.0f);
    PCDevice_SetKeyState(56, false);
    boom->UpdateActive();
    // Without the fast key the step is 0.1, added to the 1.0 already moved.
    EXPECT_FLOAT_EQ(boom->m_position[1], y + 1.1f);
}

TEST_F(BoomTest, LightingParametersByName) {
    bool found = false;
    // The pointer is fetched before any lighting is set, so the later checks also prove that it
    // refers to the live values.
    float* ambient = static_cast<float*>(Boom_GetLightParam("gpBoomAmbientColor", &found));
    ASSERT_TRUE(found);
    float* light = static_cast<float*>(Boom_GetLightParam("gpBoomLightColor", &found));
    ASSERT_TRUE(found);
    EXPECT_EQ(Boom_GetLightParam("gpBoomFog", &found), nullptr);
    EXPECT_FALSE(found);
    const float a[4] = {51, 102, 255, 0}, d[4] = {0, -1, 0, 0}, l[4] = {255, 255, 0, 255};
    Boom_SetLighting(a, d, l);
    EXPECT_FLOAT_EQ(ambient[0], 0.2f);
    Boom_ModulateLighting(0.5f);
    EXPECT_FLOAT_EQ(light[0], 0.5f);
    // 102 / 255 is 0.4, and shade 0.5 scales ambient by 0.5 * 0.5 + 0.5 = 0.75, giving 0.3.
    EXPECT_FLOAT_EQ(ambient[1], 0.4f * 0.75f);
}

}  // namespace boom_test
