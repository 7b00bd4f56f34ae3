/*
 * Drives the camera code from the outside in three layers: the director's ordered controller list,
 * the camera's own state and view matrix, and the behaviours that move a camera around a simulated
 * car. Most tests build a small world by hand, call Update as the game step would and compare the
 * camera with values worked out beforehand. Assert boxes are caught through a hook, so a test can
 * check that a bad call was reported and still go on past it. Game rules, clock, key states and
 * the director table are process-wide, so tests that change them set them up first or put them
 * back before their locals die.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cmn/tarn/vecmath.h"
#include "libs/plexa/include/gui/gui.h"
#include "port/win/win.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/ai/aivehicle.h"
#include "source/game_objects/cameras/camerabehaviors.h"
#include "source/game_objects/cameras/camerahelpers.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/track/worldtestkit_test.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "tests/support/installtestkit.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"

namespace cameras_camera_test {

using worldtest::Quad;

// Collects the assert boxes and answers Ignore.
struct BoxCatcher {
    std::vector<std::string> boxes;
    // The hook keeps this pointer, so a catcher must stay at one address while it lives. The
    // destructor clears the hook instead of restoring an earlier one, so two catchers must not
    // overlap.
    BoxCatcher() {
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box.text);
            return IDIGNORE;
        });
    }
    ~BoxCatcher() { Win_SetMessageBoxHook(nullptr); }
    // Matches a substring, so the box may carry more text around the message looked for.
    bool Saw(const char* text) const {
        for (const std::string& b : boxes)
            if (b.find(text) != std::string::npos) return true;
        return false;
    }
};

// ---- the director base ------------------------------------------------------------------------

struct CountingBehavior : CameraBehavior {
    // Both pointers are borrowed: the log must outlive the behaviour, and the name must be a
    // literal or live as long.
    explicit CountingBehavior(std::vector<std::string>* log, const char* name) : log(log), name(name) {}
    void Update(camera&) override { log->push_back(std::string("update ") + name); }
    void Activate(camera&) override { log->push_back(std::string("activate ") + name); }
    std::vector<std::string>* log;
    const char* name;
};

struct CountingController : CameraController {
    explicit CountingController(int id) { SetID(id); }
    void OnActivate() override { ++activations; }
    void OnDeactivate() override { ++deactivations; }
    int activations = 0, deactivations = 0;
};

// The smallest concrete director: the overrides do nothing, so what the tests see is the base
// class's list handling alone.
struct TestDirector : CameraDirector {
    explicit TestDirector(int capacity) : CameraDirector(capacity) {}
    void Update() override {}
    camera* GetActiveCamera() override { return nullptr; }
    void CreateControllers() override {}
    void DestroyControllers() override {}
    // Lists the IDs in array order, inactive controllers included. The active ones are the first
    // GetNumActiveControllers() entries.
    std::vector<int> Order() const {
        std::vector<int> ids;
        for (int i = 0; i < GetNumControllers(); ++i) ids.push_back(GetController(i)->GetID());
        return ids;
    }
};

// The controllers belong to the fixture and the directors are locals of the test bodies, so a
// director is gone before the a, b and c it points to.
class CameraDirectorTest : public testing::Test {
protected:
    static void SetUpTestSuite() { MemClass_InitHeap(); }
    CountingController a{1}, b{2}, c{3};
    BoxCatcher catcher;
};

TEST_F(CameraDirectorTest, ActivationSwapsTheActiveToTheFront) {
    TestDirector d(3);
    for (CameraController* k : {&a, &b, &c}) ASSERT_TRUE(d.AddController(k));
    // Activation swaps the controller with the first inactive slot. From {1, 2, 3}, activating 3
    // swaps it with slot 0 and gives {3, 2, 1}; activating 1 then swaps it with slot 1 and gives
    // {3, 1, 2}.
    d.ActivateController(3);
    d.ActivateController(&a);
    EXPECT_EQ(d.Order(), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(2, d.GetNumActiveControllers());
    d.ActivateController(1);  // already active: nothing again
    EXPECT_EQ(1, a.activations);
    // Deactivation swaps with the last active slot before the count drops: with two active, 3 in
    // slot 0 changes places with 1 in slot 1, giving {1, 3, 2}. The active ones stay packed at the
    // front.
    d.DeactivateController(3);
    EXPECT_EQ(d.Order(), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(1, d.GetNumActiveControllers());
    EXPECT_EQ(1, c.deactivations);
    d.DeactivateController(2);  // not active: nothing
    EXPECT_EQ(0, b.deactivations);
    d.DeactivateAll();
    EXPECT_EQ(0, d.GetNumActiveControllers());
    // Activating twice and deactivating an inactive controller are legal calls, so neither may
    // raise an assert.
    EXPECT_TRUE(catcher.boxes.empty());
}

TEST_F(CameraDirectorTest, AThenBThenDeactivatingA) {
    TestDirector d(3);
    d.AddController(&a);
    d.AddController(&b);
    d.ActivateController(1);
    d.ActivateController(2);
    EXPECT_EQ(d.Order(), (std::vector<int>{1, 2}));
    // Both controllers already stood in the right slots, so activation moved nothing. Here 1
    // trades places with 2, the last active one, which makes 2 the front controller.
    d.DeactivateController(1);
    EXPECT_EQ(d.Order(), (std::vector<int>{2, 1}));
}

TEST_F(CameraDirectorTest, RemovalKeepsTheOrderAndFindsById) {
    TestDirector d(3);
    for (CameraController* k : {&a, &b, &c}) d.AddController(k);
    EXPECT_EQ(&b, d.RemoveControllerById(2));
    EXPECT_EQ(d.Order(), (std::vector<int>{1, 3}));
    EXPECT_EQ(nullptr, d.FindController(2));
    // An ID that is not in the list gives null.
    EXPECT_EQ(nullptr, d.RemoveControllerById(7));
    EXPECT_EQ(&c, d.FindController(3));
}

// Bad calls must assert and then leave the list and the active count alone. The catcher answers
// Ignore, so the code after each assert runs too.
TEST_F(CameraDirectorTest, FullArrayAndMissingControllerChangeNothing) {
    TestDirector d(2);
    d.AddController(&a);
    d.AddController(&b);
    EXPECT_FALSE(d.AddController(&c));
    EXPECT_TRUE(catcher.Saw("Cannot add another camera controller"));
    EXPECT_EQ(d.Order(), (std::vector<int>{1, 2}));
    d.RemoveController(&c);
    EXPECT_TRUE(catcher.Saw("controller not found in controller array"));
    EXPECT_EQ(d.Order(), (std::vector<int>{1, 2}));
    d.ActivateController(9);
    EXPECT_TRUE(catcher.Saw("requested controller is not in the list!"));
    EXPECT_EQ(0, d.GetNumActiveControllers());
}

TEST_F(CameraDirectorTest, ControllerRunsBehavioursInSlotOrder) {
    // Declared ahead of the director and the controller, so the log is still there while they and
    // the behaviours are torn down.
    std::vector<std::string> log;
    TestDirector d(1);
    CountingController k(0);
    // The slots are filled in the order up, position, look-at, so the expected log can only come
    // from the slot order: position, look-at, up. Position runs before look-at, which lets an aim
    // be worked out from the eye of the same step.
    k.SetBehavior(CameraController::kUpVector, new CountingBehavior(&log, "up"));
    k.SetBehavior(CameraController::kPosition, new CountingBehavior(&log, "position"));
    k.SetBehavior(CameraController::kLookAt, new CountingBehavior(&log, "look"));
    d.AddController(&k);
    d.ActivateController(0);
    d.UpdateActiveControllers();
    EXPECT_EQ(log, (std::vector<std::string>{"activate position", "activate look", "activate up", "update position",
                                             "update look", "update up"}));
}

// ---- the camera -------------------------------------------------------------------------------

TEST(Camera, FreshValues) {
    camera cam;
    // The eye starts one unit from the look-at point, so a fresh camera already has a view
    // direction.
    EXPECT_EQ(Vec3(0, 0, 1), cam.GetPosition());
    EXPECT_EQ(Vec3(0, 0, 0), cam.GetLookAt());
    EXPECT_EQ(Vec3(0, 1, 0), cam.GetUpVector());
    EXPECT_EQ(50.0f, cam.GetFOV());
    EXPECT_EQ(50.0f, cam.GetBaseFOV());
    EXPECT_EQ(1.3333334f, cam.GetAspect());
    EXPECT_EQ(1.0f, cam.GetNearClip());
    EXPECT_EQ(15000.0f, cam.GetFarClip());
    EXPECT_EQ(-1, cam.GetCameraID());
    EXPECT_EQ(nullptr, cam.GetDirector());
}

TEST(Camera, SetFromMatrixAndStoredFOVs) {
    camera cam;
    // The last row, 5, 6, 7, becomes the eye. The rotation part supplies the directions: the
    // look-at point lands one unit further along +y, at 5, 7, 7, and up becomes -z.
    const float m[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 5, 6, 7, 1};
    cam.SetFromMatrix(m);
    EXPECT_EQ(Vec3(5, 6, 7), cam.GetPosition());
    EXPECT_EQ(Vec3(5, 7, 7), cam.GetLookAt());
    EXPECT_EQ(Vec3(0, 0, -1), cam.GetUpVector());
    cam.SetBaseFOV(71.5f);
    cam.StoreBaseFOV(1);
    // Overwrites the base value so that only the stored set can bring 71.5 back. SetBaseFOV leaves
    // the live field of view alone, so GetFOV returning 71.5 shows that the stored set reaches the
    // live value as well.
    cam.SetBaseFOV(90.0f);
    cam.RestoreBaseFOV(1);
    EXPECT_EQ(71.5f, cam.GetBaseFOV());
    EXPECT_EQ(71.5f, cam.GetFOV());
}

// The view matrix depends on the game rules, the vehicle manager and the front end, so these tests
// bring up the whole system manager and take it down again for each test.
class CameraViewTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        TextSys_SetLanguage(TEXT_ENGLISH);
        MemClass_InitHeap();
    }
    // Arguments and the init error are cleared first so that nothing left by another test reaches
    // the start-up, and the install record is written before the systems are created. If the
    // assert fails, the test body is skipped but TearDown still runs.
    void SetUp() override {
        ArgManager::Clear();
        ClearInitError();
        InstallTestKit_WriteRecord();
        SystemManager_Create();
        ASSERT_EQ(GetInitError(), 0);
    }
    void TearDown() override {
        SystemManager_Shutdown();
        ArgManager::Clear();
    }
    // As a member it is in place before SetUp and goes after TearDown, so boxes raised during
    // start-up and shutdown are answered too.
    BoxCatcher catcher;
};

TEST_F(CameraViewTest, ViewMatrixAgainstHandValuesAndMirroring) {
    // In both cases the third row points from the eye to the origin, (0, 0, -1) and (-1, 0, 0),
    // and the third element of the last row is the eye's distance negated, -10 and -3.
    struct Case {
        Vec3 position;
        float expected[16];
    } cases[] = {
        {{0, 0, 10}, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, -10, 1}},
        {{3, 0, 0}, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -3, 1}},
    };
    // Direction 0 is the plain track; 2 and 3 must both give the mirrored view.
    for (int direction : {0, 2, 3}) {
        gameRules()->SetData(kDirection, direction);
        const bool mirrored = direction != 0;
        for (const Case& c : cases) {
            camera cam;
            cam.SetPosition(c.position);
            cam.SetLookAt(Vec3(0, 0, 0));
            float m[16];
            cam.GetViewMatrix(m);
            for (int i = 0; i < 16; ++i) {
                // Mirroring flips the sign of the first column, elements 0, 4, 8 and 12, and
                // leaves the other twelve as they are.
                const float want = mirrored && i % 4 == 0 ? -c.expected[i] : c.expected[i];
                EXPECT_NEAR(want, m[i], 1e-6f) << "direction " << direction << " element " << i;
            }
        }
    }
}

// Adds nothing to GUI except its class declaration. The next test shows that this is enough for
// the view to mirror where a plain GUI root does not, so the root's class decides.
class TrackSelectScreen : public GUI {
public:
    GUI_DECLARE_CLASS(TrackSelectScreen, GUI)
};

TEST_F(CameraViewTest, SimpleModelsMirrorOnlyBehindTheTrackSelectScreen) {
    gameRules()->SetData(kDirection, 2);
    // In simple model mode the direction alone no longer decides: the root screen must be null or
    // the track select screen for the view to mirror.
    vehicleManager()->SetSimpleModelMode(true);
    GUI other;
    TrackSelectScreen trackSelect;
    struct Case {
        GUI* root;
        bool mirrored;
    } cases[] = {{nullptr, true}, {&other, false}, {&trackSelect, true}};
    for (const Case& c : cases) {
        frontEnd()->mInterface = c.root;
        camera cam;
        cam.SetPosition(Vec3(0, 0, 10));
        float m[16];
        cam.GetViewMatrix(m);
        // The eye is at 0, 0, 10 and looks at the origin by default, where the plain matrix has -1
        // in element 0; mirrored it reads +1.
        EXPECT_EQ(c.mirrored ? 1.0f : -1.0f, m[0]);
    }
    // The front end holds a pointer to a screen that is a local here, so it must be cleared before
    // the screens die and the systems shut down.
    frontEnd()->mInterface = nullptr;
    vehicleManager()->SetSimpleModelMode(false);
}

TEST(Camera, CameraOnItsTargetKeepsTheLastView) {
    camera cam;
    cam.SetPosition(Vec3(0, 0, 10));
    float good[16], m[16];
    cam.GetViewMatrix(good);
    // The look-at point now equals the eye, which leaves a zero-length direction. The comparison
    // is by bytes, so the second call must return the earlier matrix itself and not a recomputed
    // one.
    cam.SetLookAt(Vec3(0, 0, 10));
    cam.GetViewMatrix(m);
    EXPECT_EQ(0, std::memcmp(good, m, sizeof(m)));
}

TEST(Camera, NotImplementedOperationsAssertAndAnswerNeutrally) {
    BoxCatcher catcher;
    camera cam;
    // The quaternion starts as ones and the matrix as zeros, so both checks fail if the calls
    // leave their output untouched. The product of the diagonal is 1 for an identity matrix.
    float q[4] = {1, 1, 1, 1}, m[16] = {};
    cam.GetQuaternion(q);
    EXPECT_EQ(0.0f, q[0] + q[1] + q[2] + q[3]);
    cam.GetProjectionMatrix(m);
    EXPECT_EQ(1.0f, m[0] * m[5] * m[10] * m[15]);
    EXPECT_TRUE(catcher.Saw("function camera::GetQuaternion not implemented"));
    EXPECT_TRUE(catcher.Saw("function camera::GetProjectionMatrix not implemented"));
}

// ---- the behaviours over a flat world ---------------------------------------------------------

struct CameraPlayer : AI::Entity {
    CameraPlayer() : Entity(nullptr) {}
    int getType() const override { return AI::kPlayer; }
    const float* getPosition() const override { return pos; }
    void update() override {}
    float pos[3] = {};
};

// One car body on a flat 200 by 200 ground with the chase behaviour in the position slot. Tests
// move the body with Turn and Place and step the behaviour directly, so no other behaviour touches
// the camera.
class ChaseCameraTest : public testing::Test {
protected:
    static void SetUpTestSuite() { MemClass_InitHeap(); }
    // Some tests call this again to start a case afresh. That makes a new behaviour with default
    // springs and arm, so settings must be repeated and follow read anew; the car's speed,
    // acceleration and gear are left as they were.
    void SetUp() override {
        GameRules_SetGlobalFlag(0);
        SimClock::Get().Reset();
        // The ground must exist before Place, which looks up the quad under the car.
        world.SetGround({Quad(-100, -100, 100, 100, 0.0f)});
        body.owner = car.get();
        body.ownerKind = kNewtonOwnerCar;
        body.active = 1;
        // Half sizes: the car is 1.8 wide, 1.3 high and 4.4 long. Placed at height 0.5, its roof
        // is at 1.15.
        body.halfDim[0] = 0.9f;
        body.halfDim[1] = 0.65f;
        body.halfDim[2] = 2.2f;
        body.localGroundNormal[1] = 1.0f;
        car->m_body = &body;
        Turn(0.0f);
        Place(Vec3(0, 0.5f, 0));
        controller.GetCamera().SetDirector(&director);
        controller.GetCamera().SetCameraID(0);
        follow = new CamBehaviorPositionFollowCar(car.get());
        controller.SetBehavior(CameraController::kPosition, follow);
    }
    void Turn(float yaw) {
        float m[9];
        m3roty(m, yaw);
        Newton::SetOrientation(&body, m);
    }
    // Finds the ground quad again after the move; otherwise groundPos would still describe the old
    // spot.
    void Place(const Vec3& p) {
        Newton::Setposition(&body, p.data());
        BWorldSim_FindQuad(p.data(), &body.groundPos);
    }
    camera& Cam() { return controller.GetCamera(); }
    Vec3 Offset() { return Cam().GetPosition() - Vec3(body.position); }
    // The camera's bearing around the car in its frame.
    float Bearing() {
        const Vec3 r = Camera_WorldToBody(&body, Offset());
        // The car faces +z, so a camera straight behind has x 0 and negative z. Negating z makes
        // that bearing 0, and it stays 0 when car and camera turn together.
        return ang_atan2(r.x, -r.z);
    }

    BoxCatcher catcher;
    worldtest::TestWorld world;
    std::unique_ptr<Car_tObj> car = std::make_unique<Car_tObj>();
    Newton body{};
    SSCameraDirector director;
    CameraController controller;
    CamBehaviorPositionFollowCar* follow = nullptr;
};

TEST_F(ChaseCameraTest, SettlesBehindTheCarAtArmLength) {
    follow->Activate(Cam());
    for (int i = 0; i < 5; ++i) follow->Update(Cam());
    const Vec3 o = Offset();
    EXPECT_NEAR(0.0f, o.x, 1e-4f);
    EXPECT_NEAR(1.5f, o.y, 1e-3f);
    // The arm length is the slanted distance. With 5.1 along the arm and 1.5 of height, the camera
    // stands sqrt(26.01 - 2.25), about 4.87, behind the car.
    EXPECT_NEAR(-std::sqrt(5.1f * 5.1f - 1.5f * 1.5f), o.z, 1e-3f);
}

TEST_F(ChaseCameraTest, SpringsSwingBackUnlessTheyAreZero) {
    for (bool springs : {false, true}) {
        // A new behaviour for each pass, so the zero springs of the first pass do not carry over
        // into the second.
        SetUp();
        if (!springs) {
            follow->SetYawSpring(0.0f);
            follow->SetPitchSpring(0.0f);
        }
        follow->Activate(Cam());
        Turn(0.1f);
        follow->Update(Cam());
        // Taken after the first step following the turn, when the camera has already been left to
        // one side. Without springs this bearing must hold for all 120 steps.
        const float start = Bearing();
        for (int i = 0; i < 120; ++i) follow->Update(Cam());
        if (springs)
            EXPECT_LT(std::fabs(Bearing()), std::fabs(start) * 0.5f);
        else
            EXPECT_NEAR(start, Bearing(), 1e-4f);
    }
}

TEST_F(ChaseCameraTest, ArmOffsetStaysInRangeAndShrinksAtCrawl) {
    follow->SetAccelerationEffect(true);
    follow->Activate(Cam());
    car->m_linearVelCh[2] = 30.0f;
    // Hard acceleration, then hard braking, each long enough to push the offset towards its limits
    // of -3 and 1.
    for (float a : {60.0f, -60.0f}) {
        car->m_linearAccCh[2] = a;
        for (int i = 0; i < 120; ++i) {
            follow->Update(Cam());
            ASSERT_GE(follow->GetArmOffset(), -3.0f);
            ASSERT_LE(follow->GetArmOffset(), 1.0f);
        }
    }
    // Guards the shrink check below, which would pass trivially if the offset were already 0.
    ASSERT_NE(0.0f, follow->GetArmOffset());
    // The braking value of -60 stays in force, so the offset shrinks because of the low speed and
    // not because the force is gone.
    car->m_linearVelCh[2] = 2.23515f;
    float last = std::fabs(follow->GetArmOffset());
    for (int i = 0; i < 60; ++i) {
        follow->Update(Cam());
        EXPECT_LE(std::fabs(follow->GetArmOffset()), last);
        last = std::fabs(follow->GetArmOffset());
    }
    EXPECT_LT(last, 0.1f);
}

TEST_F(ChaseCameraTest, FastReversingDecaysYawAndPitch) {
    struct Case {
        float speed;
        // Both conditions are needed: speed -5 in gear 0 decays, while -4 in gear 0 and -5 in gear
        // 2 do not.
        int gear;
        bool decays;
    } cases[] = {{-5.0f, 0, true}, {-4.0f, 0, false}, {-5.0f, 2, false}};
    for (const Case& c : cases) {
        SetUp();
        // With the springs at zero, the 0.95 factor of the decay is the one thing left that can
        // change the yaw.
        follow->SetYawSpring(0.0f);
        follow->SetPitchSpring(0.0f);
        follow->Activate(Cam());
        Turn(0.1f);
        follow->Update(Cam());
        car->m_linearVelCh[2] = c.speed;
        car->m_control.SetCurrentGear(uint8_t(c.gear));
        const float yaw = follow->GetYaw();
        follow->Update(Cam());
        EXPECT_NEAR(c.decays ? yaw * 0.95f : yaw, follow->GetYaw(), 1e-4f) << c.speed << " gear " << c.gear;
    }
}

TEST_F(ChaseCameraTest, LookingBackIsRigidForTwoStepsThenSprings) {
    follow->Activate(Cam());
    // Switching the look-back on and off each costs one rigid step. The car turns by 0.1 right
    // after the switch back, and a sprung camera would lag; a bearing of 0 shows that it was
    // placed rigidly.
    director.SetLookingBack(true);
    follow->Update(Cam());
    EXPECT_GT(Offset().z, 4.0f) << "the flipped arm looks from in front of the car";
    director.SetLookingBack(false);
    Turn(0.1f);
    follow->Update(Cam());
    EXPECT_NEAR(0.0f, Bearing(), 1e-4f) << "the normal arm, rigid";
    Turn(0.2f);
    follow->Update(Cam());
    EXPECT_GT(std::fabs(Bearing()), 0.05f) << "the springs again: the camera lags the turn";
}

TEST_F(ChaseCameraTest, RollingCarHoldsTheWorldOffsetUntil15UprightSteps) {
    follow->Activate(Cam());
    // A roll rate of 2 starts the countdown at 15. Once the rate is back to 0, each step takes one
    // off, and until it reaches 0 the camera keeps its offset in world axes.
    body.angularVel[0] = 2.0f;
    follow->Update(Cam());
    const Vec3 held = Offset();
    EXPECT_EQ(15, follow->GetTumbleCountdown());
    body.angularVel[0] = 0.0f;
    for (int i = 0; i < 15; ++i) {
        // The car turns and drives on at each step, so a camera that followed its heading would
        // change its offset. Unchanged x and z show that it moves with the car but does not turn
        // with it.
        Turn(0.01f * float(i + 1));
        Place(Vec3(0, 0.5f, float(i)));
        follow->Update(Cam());
        EXPECT_NEAR(held.x, Offset().x, 1e-4f) << i;
        EXPECT_NEAR(held.z, Offset().z, 1e-4f) << i;
    }
    EXPECT_EQ(0, follow->GetTumbleCountdown());
    Turn(0.3f);
    follow->Update(Cam());
    EXPECT_GT((Offset() - held).Length(), 1e-3f) << "free again";
}

TEST_F(ChaseCameraTest, WallBetweenCarAndCameraPushesTheCameraBack) {
    CameraPlayer player;
    car->SetAIEntity(&player);
    // The unhindered camera would stand near z = -4.87, beyond the wall at -3. The second quad
    // puts ground there, so it is the wall that stops the camera and not the end of the world.
    datakit::MeshQuad road = Quad(-50, -3, 50, 50, 0.0f);
    road.wall[0] = 1;  // the edge along z = -3
    world.SetGround({road, Quad(-50, -50, 50, -3, 0.0f)});
    // SetUp found the car's quad on the earlier ground, so it must be looked up again on the new
    // one.
    Place(Vec3(0, 0.5f, 0));
    follow->Activate(Cam());
    follow->Update(Cam());
    EXPECT_GT(Cam().GetPosition().z, -3.0f);
    EXPECT_TRUE(follow->GetWallContact());
    // The player is a local and the car belongs to the fixture, so the link is cut before the
    // player dies.
    car->SetAIEntity(nullptr);
}

// A car stopped 3 m short of the road's end: the results camera, which would stand 10 m on
// beyond it, stands back on the road instead of over the car's roof.
TEST_F(ChaseCameraTest, TheResultsCameraStandsOnTheRoadSideOfAnEndWall) {
    CameraPlayer player;
    car->SetAIEntity(&player);
    datakit::MeshQuad road = Quad(-50, -50, 50, 5, 0.0f);
    road.wall[2] = 1;  // the edge along z = 5, the road's end
    world.SetGround({road});
    Place(Vec3(0, 0.5f, 2));
    CamBehaviorPositionResults results(&body);
    camera cam;
    results.Update(cam);
    const Vec3 at = cam.GetPosition();
    EXPECT_LT(at.z, 5.0f);
    // Measured on the ground plane, so a camera lifted straight over the car fails. The wall is 3
    // away, so more than 5 with z below 5 cannot lie straight ahead.
    EXPECT_GT(std::hypot(at.x - body.position[0], at.z - body.position[2]), 5.0f);
    car->SetAIEntity(nullptr);
}

TEST_F(ChaseCameraTest, CameraOffTheWorldFallsBackToThePointBeforeClearance) {
    // Puts the camera inside the car's own box: 1.94 behind, where the car reaches back 2.2, and
    // at height 1.0, under the roof at 1.15.
    follow->SetArmLength(2.0f);
    follow->SetArmHeight(0.5f);
    follow->Activate(Cam());
    follow->Update(Cam());
    const float cleared = Cam().GetPosition().y;
    EXPECT_GT(cleared, 1.6f) << "pushed out of the car's own box";

    SetUp();
    world.Clear();
    // The ground now ends at z = -1. The car still stands on it, but the camera at about -1.94 has
    // no quad below.
    world.SetGround({Quad(-3, -1, 3, 10, 0.0f)});
    Place(Vec3(0, 0.5f, 0));
    follow->SetArmLength(2.0f);
    follow->SetArmHeight(0.5f);
    testing::internal::CaptureStdout();
    follow->Activate(Cam());
    follow->Update(Cam());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, log.find("Camera not over poly"));
    // Car height 0.5 plus arm height 0.5: the point as it was before being pushed out of the car's
    // box.
    EXPECT_NEAR(1.0f, Cam().GetPosition().y, 1e-3f);
}

TEST_F(ChaseCameraTest, ShakeRunsItsTicksAndIgnoresASecondShake) {
    follow->Activate(Cam());
    follow->Shake(Vec3(1, 0, 0), 1.0f);
    // Comes while the first shake still runs, so it must neither restart nor lengthen it. The
    // bound of 100 below ends the loop if the shake does not stop.
    follow->Shake(Vec3(0, 1, 0), 3.0f);
    int ticks = 0;
    while (follow->IsShaking() && ticks < 100) {
        follow->Update(Cam());
        ++ticks;
    }
    EXPECT_EQ(15, ticks);
}

TEST_F(ChaseCameraTest, DebugTextAndBadNewton) {
    EXPECT_NE(std::string::npos, std::string(follow->GetDebugText()).find("Velocity Yaw: 0.000"));
    // Cleared after the behaviour was built, so the text shows that the body is looked up through
    // the car at each call, with a null one reported by name.
    car->m_body = nullptr;
    EXPECT_STREQ("Bad Newton", follow->GetDebugText());
}

TEST_F(ChaseCameraTest, AvoidCarsIsOffDuringARecordRun) {
    // Inside the car's box, whose roof is at 1.15, so without the flag the point has to move up.
    Vec3 inside(0, 0.6f, 1.0f);
    GameRules_SetGlobalFlag(1);
    Vec3 p = inside;
    CameraAvoidCars(p, car.get(), 1.0f);
    EXPECT_EQ(inside, p);
    GameRules_SetGlobalFlag(0);
    CameraAvoidCars(p, car.get(), 1.0f);
    EXPECT_GT(p.y, 1.1f);
}

// A neighbour car: only its body matters to the camera.
struct NeighbourCar : AI::Vehicle {
    explicit NeighbourCar(Newton* body) : Vehicle(nullptr), body(body) {}
    int getType() const override { return AI::kRacer; }
    const Newton* getNewton() const override { return body; }
    Newton* getNewton() override { return body; }
    void update() override {}
    int getNetworkIndex() const override { return 0; }
    float getGasInput() const override { return 0; }
    float getBrakeInput() const override { return 0; }
    float getSteerInput() const override { return 0; }
    const float* getLocalVelocity() const override { return none; }
    float* getLocalVelocity() override { return none; }
    void setLocalVelocity(float, float, float) override {}
    using Vehicle::setLocalVelocity;
    const float* getInverseOrientation() const override { return none; }
    float* getInverseOrientation() override { return none; }
    void driveAtSpeed(float, DriverInput&) override {}
    Newton* body;
    // Zeros shared by the velocity and the inverse orientation; nine floats are enough for a 3x3
    // matrix.
    float none[9] = {};
};

struct Surrounded : AI::Entity {
    Surrounded() : Entity(nullptr) {}
    int getType() const override { return AI::kPlayer; }
    const float* getPosition() const override { return pos; }
    void update() override {}
    // Appends in call order, which is the order in which the avoidance walks the neighbours.
    void Add(AI::Entity* e) { m_neighbours[m_numNeighbours++] = e; }
    float pos[3] = {};
};

TEST(CameraBehaviors, AvoidCarsStopsAtTheFirstNeighbourBeyondReach) {
    // Declared first, so it outlives the entities made below it.
    AI::ScopedEntityList entities;
    Newton bodies[3] = {};
    const float z[3] = {-100.0f, 80.0f, 50.0f};  // the own car, a far neighbour, one on the camera
    for (int i = 0; i < 3; ++i) {
        Newton& b = bodies[i];
        b.active = 1;
        b.orientMat[0] = b.orientMat[4] = b.orientMat[8] = 1.0f;
        b.halfDim[0] = 0.9f;
        b.halfDim[1] = 0.65f;
        b.halfDim[2] = 2.2f;
        b.position[2] = z[i];
    }
    NeighbourCar far(&bodies[1]), near(&bodies[2]);
    for (bool farFirst : {true, false}) {
        Surrounded own;
        // The walk relies on the nearest neighbour coming first. The far car is 30 from the
        // camera, so meeting it ends the walk and the near car is not tried, although the camera
        // sits on it.
        if (farFirst) own.Add(&far);
        own.Add(&near);
        Car_tObj car;
        car.m_body = &bodies[0];
        car.SetAIEntity(&own);
        Vec3 p(0.0f, 0.3f, 50.0f);
        CameraAvoidCars(p, &car, 1.0f);
        if (farFirst)
            EXPECT_EQ(Vec3(0.0f, 0.3f, 50.0f), p);
        else
            EXPECT_NEAR(1.65f, p.y, 1e-4f);
        car.SetAIEntity(nullptr);
    }
}

TEST(CameraBehaviors, FOVFollowsSpeed) {
    struct Case {
        float speed, desired;
    } cases[] = {{10.0f, 71.5f}, {50.0f, 110.2079f}, {92.72f, 170.0f}, {200.0f, 170.0f}};
    for (const Case& c : cases) {
        Car_tObj car;
        car.m_linearVelCh[2] = c.speed;
        CamBehaviorFOVFollowPlayerCar fov(&car);
        fov.SetBaseFOV(71.5f);
        fov.StoreSet(0);
        // Restoring makes 71.5 the current value, so the first step starts from there and not from
        // the camera's fresh 50.
        fov.RestoreSet(0);
        camera cam;
        fov.Update(cam);
        EXPECT_NEAR(c.desired, fov.GetDesiredFOV(), 1e-3f) << c.speed;
        // Each step closes 5 percent of the gap: for a wish of 170, 71.5 + 98.5 * 0.05 = 76.425.
        EXPECT_NEAR(71.5f + (c.desired - 71.5f) * 0.05f, cam.GetFOV(), 1e-3f);
    }
}

TEST(CameraBehaviors, MatrixSweepEvery100Steps) {
    Newton body{};
    body.orientMat[0] = body.orientMat[4] = body.orientMat[8] = 1.0f;
    CamBehaviorPositionMatrix matrix(&body);
    camera cam;
    std::vector<int> ends;
    for (int step = 1; step <= 300; ++step) {
        matrix.Update(cam);
        // The exact comparison works because the phase lands on -0.25 itself when a sweep ends,
        // without rounding drift from sweep to sweep.
        if (matrix.GetPhase() == -0.25f) ends.push_back(step);
    }
    EXPECT_EQ(ends, (std::vector<int>{100, 200, 300}));
}

// The orbits are made on the game's heap, which is not cleared: their first placement beside a
// human car (the pause menu's turn, the 360 shot) searches for its quad afresh.
template <class Behavior>
struct OnStaleHeap : Behavior {
    using Behavior::Behavior;
    // A stale pointer to nowhere in every field the constructor leaves alone.
    __attribute__((noinline)) static void* operator new(size_t size) {
        void* block = ::operator new(size);
        // All bits set make an unset float NaN and an unset pointer a wild address, so either one
        // shows up in the test. Inlined, this fill could be dropped as a dead store ahead of the
        // constructor.
        std::memset(block, 0xFF, size);
        return block;
    }
    static void operator delete(void* block) { ::operator delete(block); }
};

TEST(CameraBehaviors, OrbitsStartWithoutATrackQuad) {
    AI::ScopedEntityList entities;
    Surrounded driver;
    Car_tObj car;
    car.SetAIEntity(&driver);
    Newton body{};
    body.owner = &car;
    body.ownerKind = kNewtonOwnerCar;
    body.orientMat[0] = body.orientMat[4] = body.orientMat[8] = 1.0f;
    // The quad search is the path under test and belongs to human cars, so the test is pointless
    // unless the player entity makes this car one.
    ASSERT_TRUE(car.IsHuman());
    std::unique_ptr<CameraBehavior> orbits[] = {std::make_unique<OnStaleHeap<CamBehaviorPositionPause>>(&body),
                                                std::make_unique<OnStaleHeap<CamBehaviorPositionMatrix>>(&body)};
    for (auto& orbit : orbits) {
        camera cam;
        orbit->Update(cam);
        EXPECT_TRUE(std::isfinite(cam.GetPosition().y));
    }
    car.SetAIEntity(nullptr);
}

TEST(CameraBehaviors, DebugStickAxis) {
    struct Case {
        int b;
        float axis;
    } cases[] = {{0, -1.0f}, {95, -1.0f / 96.0f}, {96, 0.0f}, {128, 0.0f}, {160, 0.0f}, {161, 1.0f / 96.0f},
                 {255, 95.0f / 96.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.axis, DebugStickAxis(uint8_t(c.b))) << c.b;
}

TEST(CameraBehaviors, ShakesRepeatForTheSameTick) {
    SimClock::Get().Reset();
    for (int i = 0; i < 7; ++i) SimClock::Get().Tick();
    for (auto shake : {&CameraShakeSmooth, &CameraShakeRough}) {
        Vec3 a, b, none;
        // Same tick, strength and axis must give exactly the same offset, so the shake cannot draw
        // on a random stream that moves on with each call. Strength 0 must give exactly no offset.
        shake(a, 2.0f, Vec3(1, 0, 0));
        shake(b, 2.0f, Vec3(1, 0, 0));
        shake(none, 0.0f, Vec3(1, 0, 0));
        EXPECT_EQ(a, b);
        EXPECT_GT(a.Length(), 0.0f);
        EXPECT_EQ(Vec3(), none);
    }
}

TEST(CameraBehaviors, LookAtFollowCarAimsAtTheBodyNearTheUpVector) {
    BoxCatcher catcher;
    SSCameraDirector director;
    Car_tObj car;
    Newton body{};
    body.owner = &car;
    body.orientMat[0] = body.orientMat[4] = body.orientMat[8] = 1.0f;
    body.halfDim[2] = 2.0f;
    body.position[1] = 0.0f;
    camera cam;
    cam.SetDirector(&director);
    cam.SetCameraID(2);  // no look-ahead
    // Almost straight above the car, so the view direction is nearly parallel to the up vector,
    // where a cross product of the two comes close to zero.
    cam.SetPosition(Vec3(0.01f, 10.0f, 0.0f));
    CamBehaviorLookAtFollowCar look(&body);
    look.Update(cam);
    Vec3 f = cam.GetLookAt() - cam.GetPosition();
    // The difference itself is close to -1, so the look-at point is set one unit from the eye
    // along the view direction.
    EXPECT_NEAR(-1.0f, f.y, 1e-3f);
    // Standing on the target keeps the last direction.
    cam.SetPosition(Vec3(0, 0, 0));
    look.Update(cam);
    EXPECT_TRUE(catcher.Saw("zero-length vector in lookAtFollowCar"));
    f = cam.GetLookAt() - cam.GetPosition();
    EXPECT_FALSE(std::isnan(f.x));
    EXPECT_NEAR(-1.0f, f.y, 1e-3f);
}

TEST(CameraBehaviors, MountLookAtUsesTheBodyUpOnlyForTheBumperCamera) {
    BoxCatcher catcher;  // the director has no controllers to activate
    SSCameraDirector director;
    Newton body{};
    // The second row, (0, 0.8, 0.6), is the body's up axis tilted about x; its length is 1.
    const float tilted[9] = {1, 0, 0, 0, 0.8f, 0.6f, 0, -0.6f, 0.8f};
    Newton::SetOrientation(&body, tilted);
    camera cam;
    cam.SetDirector(&director);
    cam.SetPosition(Vec3(0, 1, 0));
    CamBehaviorLookAtMountOnCar look(&body);
    look.SetLookDirection(Vec3(0, 0, 1));
    for (int active : {3, 0}) {
        // The pushed camera is the active one the behaviour asks about. Each pass pops it again,
        // so the second starts from the same stack.
        director.PushCamera(active);
        look.Update(cam);
        director.PopCamera();
        EXPECT_EQ(active == 3 ? Vec3(0, 0.8f, 0.6f) : Vec3(0, 1, 0), cam.GetUpVector()) << active;
    }
}

TEST(CameraBehaviors, CarEditPitchAndYawLimits) {
    Newton body{};
    body.orientMat[0] = body.orientMat[4] = body.orientMat[8] = 1.0f;
    CamBehaviorPositionCarEdit edit(&body);
    camera cam;
    const int kDown = 0xD0, kRight = 0xCD;
    PCDevice_SetKeyState(kDown, true);
    PCDevice_SetKeyState(kRight, true);
    for (int i = 0; i < 200; ++i) {
        edit.Update(cam);
        ASSERT_GE(edit.GetPitch(), -89.0f);
        ASSERT_LE(edit.GetPitch(), 0.0f);
        ASSERT_LT(edit.GetYaw(), 360.0f);
    }
    // Key states are shared by the whole process, so a key left down would steer later tests.
    PCDevice_SetKeyState(kDown, false);
    PCDevice_SetKeyState(kRight, false);
    // Holding down drives the pitch to its upper limit, where the clamp leaves exactly 0.
    EXPECT_EQ(0.0f, edit.GetPitch());
    EXPECT_NEAR(5.0f, (cam.GetPosition() - Vec3()).Length(), 1e-4f);
    const int kEquals = 0x0D;  // the debug button that moves the display camera out
    PCDevice_SetKeyState(kEquals, true);
    for (int i = 0; i < 10; ++i) edit.Update(cam);
    PCDevice_SetKeyState(kEquals, false);
    // Ten steps of 0.1 on top of the starting distance of 5.
    EXPECT_NEAR(6.0f, edit.GetDistance(), 1e-4f);
}

TEST(CameraBehaviors, ActorBehavioursWithoutAnActorAssert) {
    BoxCatcher catcher;
    camera cam;
    CamBehaviorActorClip clip;
    clip.Update(cam);
    EXPECT_TRUE(catcher.Saw("no actor set for the camera behavior"));
    // Without an actor the update must report it and leave the camera at its fresh near clip of 1.
    EXPECT_EQ(1.0f, cam.GetNearClip());
}

TEST(CameraBehaviors, HearingPositionOfTheBumperCamera) {
    SSCameraDirector director;
    Car_tObj car;
    Newton body{};
    body.position[0] = 42.0f;
    car.m_body = &body;
    director.SetCar(&car);
    // The camera gets no director of its own here, so for ID 3 the car is found through this
    // table. The entry points to a local and must be cleared before the test ends.
    gCameraDirectors[0] = &director;
    camera cam;
    cam.SetPosition(Vec3(1, 2, 3));
    Vec3 out;
    for (int id : {3, 0}) {
        cam.SetCameraID(id);
        cam.GetHearingPosition(out);
        EXPECT_EQ(id == 3 ? Vec3(42, 0, 0) : Vec3(1, 2, 3), out);
    }
    gCameraDirectors[0] = nullptr;
}

}  // namespace cameras_camera_test
