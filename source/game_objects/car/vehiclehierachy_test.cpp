/*
 * Tests the vehicle skeleton and the code that works with it: wheel, trunk and hood poses, the
 * geometry database, the light glows and the rear-view mirror. Skeletons and models are built in
 * memory as ELF files, settings are written as ini files, and both are read back through the
 * game's own loaders. The base fixture owns the files, the loaders and one skeleton, and the other
 * fixtures add to it. Reports are followed through gAssertExpression, the text of the last assert,
 * and boxes, the list of messages; a test clears them where earlier reports would blur the result.
 */
#include "source/game_objects/car/vehiclehierachy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cmn/tarn/vecmath.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carspecs.h"
#include "source/game_objects/car/rearview.h"
#include "source/game_objects/car/vehiclebehaviour.h"
#include "source/game_objects/car/vehiclegeomdb.h"
#include "source/game_objects/car/vehiclelightglow.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/animation/skeletonsystem.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "tools/datakit/lib/carart.h"
#include "tools/datakit/lib/cartable.h"
#include "tools/datakit/lib/elf.h"
#include "vexl/dynamicloader.h"
#include "vexl/model.h"

namespace vehiclehierachy_test {

// Holds the objects most tests share. Simple model mode is off during a test and turned on again
// afterwards, so a test of the front end has to switch it on itself.
class VehicleBonesTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        vehicles = vehicleManager();
        vehicles->SetSimpleModelMode(false);
        skeletonSystem()->SystemInit();  // the pose scratch
        // Drops anything the set-up asserted, so that a test can compare with null.
        gAssertExpression = nullptr;
    }
    // The skeleton and the glows go before the loaders whose data they were built from. A test
    // that built no skeleton comes through here too; DeInit then finds nothing to release.
    void TearDown() override {
        hierachy.DeInit();
        glow.DeInit();
        for (Vexl::DynamicLoader* l : loaders) delete l;
        vehicles->LevelDeInit();
        vehicles->SetSimpleModelMode(true);
        LevelTest::TearDown();
    }
    // The loader is given a pointer to the bytes, so they must outlive it: pass a file made by
    // NewFile. TearDown deletes the loader.
    Vexl::DynamicLoader* Load(datakit::Bytes* file) {
        Vexl::DynamicLoader* loader = new Vexl::DynamicLoader(file->data(), uint32_t(file->size()));
        loaders.push_back(loader);
        return loader;
    }
    // A failing ASSERT_TRUE leaves only this function: the failure is recorded, but the calling
    // test runs on without a skeleton.
    void BuildSkeleton(const std::vector<datakit::SkeletonBone>& bones) {
        datakit::ElfWriter writer;
        datakit::AddSkeleton(&writer, "car", bones);
        std::string error;
        datakit::Bytes* file = NewFile();
        ASSERT_TRUE(writer.Build(datakit::ElfOptions(), file, &error)) << error;
        hierachy.Init(Load(file));
    }
    // Loaded files stay where they are until their loaders go.
    datakit::Bytes* NewFile() {
        // Each file sits behind its own pointer, so when the vector grows only the pointers move
        // and the addresses handed out stay good.
        files.push_back(std::make_unique<datakit::Bytes>());
        return files.back().get();
    }
    Vexl::Model* BuildModel(const std::vector<datakit::CarGeometry>& geometries) {
        std::string error;
        datakit::Bytes* file = NewFile();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(datakit::ModelFileBuild({datakit::CarArtCarModel("car", geometries)}, datakit::ElfOptions(), file,
                                            &error))
            << error;
        return static_cast<Vexl::Model*>(VexlInit_FindModel(Load(file), "car", true).mpAddress);
    }
    // The name is relative to CARS. The folder made here, CARS/demo, also brings CARS into being
    // for files that lie directly in it.
    void WriteIni(const std::string& name, const std::vector<datakit::IniSection>& doc) {
        Fs_MakeDirs(Host("CARS/demo"));
        Write("CARS/" + name, datakit::IniText(doc));
        // Some tests write the same file twice; without the flush the second read could still get
        // the first contents.
        IniCache_Flush();
    }
    // Turns null into an empty string, so that "no assert" can be compared like any other text.
    std::string Expression() const { return gAssertExpression ? gAssertExpression : ""; }

    VehicleManager* vehicles = nullptr;
    VehicleHierachy hierachy;
    VehicleLightGlow glow;
    std::vector<std::unique_ptr<datakit::Bytes>> files;
    std::vector<Vexl::DynamicLoader*> loaders;
};

// The trackers left in the pool: taken until it is used up (one assert), then given back.
int FreeTrackers() {
    SkeletonSystem* system = skeletonSystem();
    std::vector<SSBoneTracker*> taken;
    // Emptying the pool asserts, so the expression from before is kept and put back; otherwise
    // counting would wipe out what the test wants to look at.
    const char* const expression = gAssertExpression;
    while (SSBoneTracker* t = system->AllocBoneTracker()) taken.push_back(t);
    for (SSBoneTracker* t : taken) system->FreeBoneTracker(t);
    gAssertExpression = expression;
    return int(taken.size());
}

// Quaternions are equal up to sign.
void ExpectQuat(const float* q, float x, float y, float z, float w) {
    // A negative dot product means the same rotation written with the opposite sign: (0, 0, 0, -1)
    // against (0, 0, 0, 1) gives -1, and q is flipped before the comparison.
    const float sign = (q[0] * x + q[1] * y + q[2] * z + q[3] * w) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(q[0] * sign, x, 1e-5f);
    EXPECT_NEAR(q[1] * sign, y, 1e-5f);
    EXPECT_NEAR(q[2] * sign, z, 1e-5f);
    EXPECT_NEAR(q[3] * sign, w, 1e-5f);
}

// Follows one skeleton from Init to DeInit and counts the free trackers on the way, so a tracker
// lost anywhere in between shows at the end.
TEST_F(VehicleBonesTest, BonesByNameTrackersAndRangeChecks) {
    const int freeBefore = FreeTrackers();
    BuildSkeleton(datakit::CarArtSkeletonBones());
    EXPECT_EQ(gAssertExpression, nullptr);
    // Two ids share a name: the lower one is found.
    EXPECT_EQ(hierachy.GetBoneIdByName("DOOR_FRONT_RIGHT"), 30);
    EXPECT_EQ(hierachy.GetBoneIdByName("DAMAGE08"), VehicleHierachy::DAMAGE08);
    // The way from id to name goes by index, so 32 gives the shared name even though that name
    // leads back to 30.
    EXPECT_STREQ(VehicleHierachy::GetBoneName(32), "Root.DOOR_FRONT_RIGHT");
    EXPECT_EQ(hierachy.GetBoneIdByName("TAILFIN"), -1);
    EXPECT_EQ(Expression(), "NULL");

    for (int id : {VehicleHierachy::PLAYER, VehicleHierachy::EXHAUST_1, VehicleHierachy::EXHAUST_2,
                   VehicleHierachy::ENGINE, VehicleHierachy::WHEEL_REAR_RIGHT_GROUND})
        EXPECT_TRUE(hierachy.IsTrackerBound(id)) << id;
    EXPECT_FALSE(hierachy.IsTrackerBound(VehicleHierachy::WHEEL_FRONT_LEFT));
    // Eight is the whole list that Init tracks, so the art skeleton must have all of those bones.
    EXPECT_EQ(FreeTrackers(), freeBefore - 8);

    // Id 45 is past the table.
    gAssertExpression = nullptr;
    EXPECT_FALSE(hierachy.IsBoneAvailable(VehicleHierachy::BONE_NUM));
    EXPECT_EQ(Expression(), "boneId <= BONE_NUM");
    gAssertExpression = nullptr;
    EXPECT_EQ(hierachy.GetBoneMatrix(VehicleHierachy::BONE_NUM), nullptr);
    EXPECT_EQ(Expression(), "boneId <= BONE_NUM");

    // The tracked exhaust reads back its bone's place once the matrices are computed.
    hierachy.UpdatePose();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    hierachy.SetRootTransform(identity);
    hierachy.ComputeBoneMatrices();
    float rotation[9], translation[3];
    hierachy.GetBoneTransform(VehicleHierachy::EXHAUST_1, rotation, translation);
    // The root is the identity and adds nothing, so these are the exhaust's own coordinates within
    // the car.
    EXPECT_FLOAT_EQ(translation[0], -0.4f);
    EXPECT_FLOAT_EQ(translation[2], -2.2f);

    hierachy.DeInit();
    EXPECT_EQ(FreeTrackers(), freeBefore);
    EXPECT_EQ(hierachy.GetSkeleton(), nullptr);
}

TEST_F(VehicleBonesTest, EachMissingRequiredBoneAssertsOnceAndTheBuildGoesOn) {
    // Only two of the five required bones exist, which leaves three to be reported.
    std::vector<datakit::SkeletonBone> bones(2);
    bones[0].name = "Root.Root";
    bones[1].name = "Root.WHEEL_FRONT_LEFT";
    bones[1].parent = 0;
    boxes.clear();
    BuildSkeleton(bones);
    EXPECT_EQ(boxes.size(), 3u);  // front right, rear left, rear right
    // The last required bone in the table, so the check went through the whole list and did not
    // stop at the first gap.
    EXPECT_EQ(Expression(), "IsBoneAvailable(WHEEL_REAR_RIGHT) == true");
    ASSERT_NE(hierachy.GetSkeleton(), nullptr);
    EXPECT_TRUE(hierachy.IsBoneAvailable(VehicleHierachy::WHEEL_FRONT_LEFT));

    // The wheel update leaves the missing wheels alone instead of writing through no record.
    Car_tObj car;
    VehicleBehaviour behaviour;
    behaviour.Init(0);
    behaviour.SetSkeleton(&hierachy);
    behaviour.SetCarObj(&car);
    // From here on only messages raised by the pose and wheel updates count.
    boxes.clear();
    hierachy.UpdatePose();
    behaviour.Update();
    // GetBoneMatrix asserts on a missing bone, so an empty list shows that the update does not ask
    // it for the missing wheels.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(VehicleBonesTest, EndingWithoutDeInitAssertsAndStillGivesTheTrackersBack) {
    const int freeBefore = FreeTrackers();
    {
        // A local object and not the fixture's, so that its destructor runs inside the test, at
        // the closing brace.
        VehicleHierachy early;
        datakit::ElfWriter writer;
        datakit::AddSkeleton(&writer, "car", datakit::CarArtSkeletonBones());
        std::string error;
        datakit::Bytes* file = NewFile();
        ASSERT_TRUE(writer.Build(datakit::ElfOptions(), file, &error)) << error;
        early.Init(Load(file));
        // Shows that trackers were really taken; without this the last check would also pass if
        // Init had done nothing.
        EXPECT_LT(FreeTrackers(), freeBefore);
    }
    EXPECT_EQ(Expression(), "m_skeleton == NULL");
    EXPECT_EQ(FreeTrackers(), freeBefore);
}

TEST_F(VehicleBonesTest, WithoutADeviceNothingIsBuilt) {
    Vexl::Device* device = gVexlDev;
    gVexlDev = nullptr;
    BuildSkeleton(datakit::CarArtSkeletonBones());
    // Put back before the checks and the teardown. This line is reached even if the build fails,
    // as a fatal failure only leaves BuildSkeleton.
    gVexlDev = device;
    EXPECT_EQ(hierachy.GetSkeleton(), nullptr);
    // Init leaves on the missing device before its first assert, so not even the missing skeleton
    // is reported.
    EXPECT_EQ(gAssertExpression, nullptr);
}

// Adds a car whose four wheels share one tyre specification, and a wheel behaviour bound to that
// car. The skeleton is left to the tests that need one.
class WheelPoseTest : public VehicleBonesTest {
protected:
    void SetUp() override {
        VehicleBonesTest::SetUp();
        for (int i = 0; i < 4; ++i) car.GetWheel(i).Init(&tire, nullptr, i, &car);
        behaviour.Init(0);
        behaviour.SetCarObj(&car);
    }
    // A pose without rotation at the given place, so any difference found afterwards was put there
    // by the code under test.
    VexlAnim::SQT Rest(float x, float y, float z) const {
        VexlAnim::SQT pose = {{1, 1, 1}, 1, {0, 0, 0, 1}, {x, y, z}, 1};
        return pose;
    }
    Car_tObj car;
    CCarTireSpecs tire;
    VehicleBehaviour behaviour;
};

TEST_F(WheelPoseTest, TurningSteeringTravelAndDamage) {
    // q and y are the expected rotation and height; the fields before them are what the wheel is
    // given.
    struct Case {
        const char* what;
        int wheel;
        bool punctured, brake;
        float turn, steer, height, offset;
        float q[4];
        float y;
    };
    // A quaternion holds half the angle: 90 degrees give sin 45 = sqrt(0.5), and a tilt of 4
    // degrees gives 2. That is written as 2/360 because ang_sin and ang_cos take whole turns.
    const float s45 = std::sqrt(0.5f), s2 = ang_sin(2.0f / 360.0f), c2 = ang_cos(2.0f / 360.0f);
    // The rest height is 0.35. In "too high" 1.0 is cut to 0.0762 and the offset of 0.1 comes on
    // top, giving 0.5262; in "too low" -1.0 is cut to -0.1524, giving 0.1976. A steer of -90 comes
    // out as a positive turn about y.
    const Case cases[] = {
        {"rolling", 0, false, false, 90.0f, 0, 0, 0, {s45, 0, 0, s45}, 0.35f},
        {"steered", 0, false, false, 0, -90.0f, 0, 0, {0, s45, 0, s45}, 0.35f},
        {"brake takes no roll", 0, false, true, 90.0f, 0, 0, 0, {0, 0, 0, 1}, 0.35f},
        // Heights clamp to the tyre's render travel, then the offset is added.
        {"too high", 0, false, false, 0, 0, 1.0f, 0.1f, {0, 0, 0, 1}, 0.35f + 0.0762f + 0.1f},
        {"too low", 0, false, false, 0, 0, -1.0f, 0, {0, 0, 0, 1}, 0.35f - 0.1524f},
        // A punctured wheel tilts 4 degrees about z and never rises above rest.
        {"punctured", 0, true, false, 0, 0, 0.05f, 0, {0, 0, s2, c2}, 0.35f},
    };
    for (const Case& c : cases) {
        // All cases share one car, so a puncture would otherwise last into the next case.
        car.GetDamage().Reset();
        if (c.punctured) car.GetDamage().Set(c.wheel);
        VexlAnim::SQT pose = Rest(0.8f, 0.35f, 1.3f);
        VehicleBehaviour::PoseWheelBone(car.GetWheel(c.wheel), &pose, c.turn, c.steer, 0, 0, c.height, c.offset,
                                        c.brake);
        SCOPED_TRACE(c.what);
        ExpectQuat(pose.mRot, c.q[0], c.q[1], c.q[2], c.q[3]);
        // Only the height may change: x and z have to come back as they went in.
        EXPECT_NEAR(pose.mTrans[0], 0.8f, 1e-5f);
        EXPECT_NEAR(pose.mTrans[1], c.y, 1e-5f);
        EXPECT_NEAR(pose.mTrans[2], 1.3f, 1e-5f);
    }
}

TEST_F(WheelPoseTest, FrontEndShowsTheFrontWheelsSteeredAndEveryWheelTurnedADegree) {
    BuildSkeleton(datakit::CarArtSkeletonBones(false));  // no brake bones
    EXPECT_EQ(gAssertExpression, nullptr);
    behaviour.SetSkeleton(&hierachy);
    vehicles->SetSimpleModelMode(true);
    car.m_anim.frontWheelSpin = 0.3f;
    // The pose expected below is built without this pitch, so a wheel that followed the body here
    // would fail the comparison.
    car.m_sprung.pitch = 0.1f;
    hierachy.UpdatePose();
    behaviour.Update();
    // Both front wheels get the same fixed angle, and the rear ones stay straight.
    EXPECT_FLOAT_EQ(car.GetWheel(0).GetSteerAngle(), 0.95f);
    EXPECT_FLOAT_EQ(car.GetWheel(1).GetSteerAngle(), 0.95f);
    EXPECT_EQ(car.GetWheel(2).GetSteerAngle(), 0.0f);
    // The rear right wheel: a turn of one degree, pitch and roll of one degree, no steering.
    Vexl::Transform expected, step;
    // Rotations about different axes do not commute, so the three steps have to be multiplied in
    // this order.
    expected.BuildRotate(1.0f, 1, 0, 0);
    step.BuildRotate(1.0f, 0, 0, 1);
    expected.PostMultInPlace(step);
    step.BuildRotate(-1.0f, 1, 0, 0);
    expected.PostMultInPlace(step);
    float q[4], t[4];
    // The bone's record holds a quaternion, so the expected matrix is turned into one before
    // comparing.
    expected.ExtractQuatTrans(q, t);
    const VexlAnim::SQT* rear = hierachy.GetBoneMatrix(VehicleHierachy::WHEEL_REAR_RIGHT);
    ASSERT_NE(rear, nullptr);
    ExpectQuat(rear->mRot, q[0], q[1], q[2], q[3]);
    EXPECT_FLOAT_EQ(rear->mTrans[1], 0.35f);
    EXPECT_EQ(gAssertExpression, nullptr);
}

TEST_F(WheelPoseTest, TrunkAndHoodOpenOneWayOnly) {
    BuildSkeleton(datakit::CarArtSkeletonBones());
    behaviour.SetSkeleton(&hierachy);
    struct Case {
        float bounce;
        bool hood;
        float angle;  // turns
    };
    // The trunk opens by a negative angle and the hood by a positive one. A bounce of 0.01 opens
    // either, to -0.01 and 0.01; a bounce of -0.01 leaves both shut at 0.
    const Case cases[] = {{0.01f, false, -0.01f}, {-0.01f, false, 0.0f}, {0.01f, true, 0.01f}, {-0.01f, true, 0.0f}};
    for (const Case& c : cases) {
        // Starts each case from a fresh pose, as the shared buffer still holds the hinge the last
        // case turned.
        hierachy.UpdatePose();
        // The trunk is driven by roll and the hood by pitch. The other value is set to 0, so that
        // a hinge reading the wrong one would stay shut and fail.
        car.m_anim.roll.Reset(c.hood ? 0.0f : c.bounce);
        car.m_anim.pitch.Reset(c.hood ? c.bounce : 0.0f);
        if (c.hood)
            behaviour.AnimateHood();
        else
            behaviour.AnimateTrunk();
        const VexlAnim::SQT* hinge =
            hierachy.GetBoneMatrix(c.hood ? VehicleHierachy::DAMAGE02 : VehicleHierachy::DAMAGE08);
        SCOPED_TRACE(testing::Message() << c.bounce << (c.hood ? " hood" : " trunk"));
        // The angle goes into the quaternion unhalved, so the hinge turns by twice as much: 0.01
        // turns are 3.6 degrees, and the lid moves 7.2.
        ExpectQuat(hinge->mRot, ang_sin(c.angle), 0, 0, ang_cos(c.angle));
    }
}

TEST_F(VehicleBonesTest, GeometryDatabaseFlagsRangesAndTheSteeringWheel) {
    // After the name come lodoff, lodon, the damage zone and the damage version. The body's
    // version of -1 leaves that key out of the file.
    std::vector<datakit::CarGeometry> geometries = {
        {"GEOM_BODY", 50.0f, 100.0f, 3, -1},
        {"GEOM_LAMP_ALPHA_TRANS_ALPHA_ADD", 0.0f, 100.0f, -1, 1},
        {"ADDON_LIGHTBOX", 0.0f, 100.0f, -1, 0},
        {"GEOM_STEERINGWHEEL", 0.0f, 100.0f, -1, 0},
        {"GEOM_GLASS_ALPHA_TRANS", 0.0f, 100.0f, -1, 0},
    };
    Vexl::Model* model = BuildModel(geometries);
    ASSERT_NE(model, nullptr);
    WriteIni("demo/geomdata.ini", datakit::CarArtGeomDataIni(geometries));
    VehicleGeomDB db;
    db.Load(model, "demo");
    EXPECT_EQ(gAssertExpression, nullptr);
    // Fatal, because the records are dereferenced below without a null check.
    ASSERT_EQ(db.GetNum(), 5);
    const VehicleGeomRecord& body = *db.GetRecord(0);
    EXPECT_EQ(body.m_damageZoneId, 3);
    EXPECT_FALSE(body.m_damageVersion);  // absent reads 0
    EXPECT_TRUE(db.GetRecord(1)->m_damageVersion);
    EXPECT_NE(body.m_part, nullptr);
    // A lodoff of 50 with a lodon of 100: above 50 up to 100.
    EXPECT_FALSE(body.IsVisible(1, 50.0f, false));
    EXPECT_TRUE(body.IsVisible(1, 50.5f, false));
    EXPECT_TRUE(body.IsVisible(1, 100.0f, false));
    EXPECT_FALSE(body.IsVisible(2, 100.0f, false));
    // Both alpha words: the additive pass only.
    EXPECT_EQ(db.GetRecord(1)->m_drawFlags, uint32_t(VehicleGeomRecord::kAdditive));
    EXPECT_EQ(db.GetRecord(4)->m_drawFlags, uint32_t(VehicleGeomRecord::kAlpha));
    // Add-ons stay hidden until shown.
    const VehicleGeomRecord& addOn = *db.GetRecord(2);
    EXPECT_EQ(addOn.m_drawFlags, uint32_t(VehicleGeomRecord::kOpaque | VehicleGeomRecord::kAddOn));
    // Its flags, 1 | 8 = 9, do match mask 8, so the missing mark alone hides it.
    EXPECT_FALSE(addOn.IsVisible(8, 100.0f, false));
    db.ShowAddOns();
    EXPECT_TRUE(addOn.IsVisible(8, 100.0f, false));
    // The body is no add-on, so ShowAddOns leaves its mark alone.
    EXPECT_FALSE(db.GetRecord(0)->m_addOnShown);
    // The steering wheel shows in the front end only.
    EXPECT_FALSE(db.GetRecord(3)->IsVisible(1, 100.0f, false));
    // The wheel differs from the line above only in the mode: its level range plays no part.
    EXPECT_TRUE(db.GetRecord(3)->IsVisible(1, 100.0f, true));
    // Index equal to the count is past the end.
    EXPECT_EQ(db.GetRecord(5), nullptr);
    EXPECT_EQ(Expression(), "ix <= m_geomDataNum");
}

TEST_F(VehicleBonesTest, GeometryDatabaseCountsAreChecked) {
    std::vector<datakit::CarGeometry> geometries(2);
    geometries[0].name = "GEOM_A";
    geometries[1].name = "GEOM_B";
    Vexl::Model* model = BuildModel(geometries);
    // The file claims 3 records for a model with 2 geometries. That is asserted, and the model's
    // number is the one kept.
    WriteIni("demo/geomdata.ini", datakit::CarArtGeomDataIni(geometries, 3));
    VehicleGeomDB db;
    db.Load(model, "demo");
    EXPECT_EQ(Expression(), "m_geomDataNum == modelGeomNum");
    EXPECT_EQ(db.GetNum(), 2);

    // More geometries than the table holds: asserted, and the table stops at its end.
    std::vector<datakit::CarGeometry> many(VehicleGeomDB::kMaxDataGeoms + 1);
    // One geometry more than the table holds: 78 names for 77 places.
    for (size_t i = 0; i < many.size(); ++i) many[i].name = "GEOM_" + std::to_string(i);
    Vexl::Model* big = BuildModel(many);
    ASSERT_NE(big, nullptr);
    WriteIni("demo/geomdata.ini", datakit::CarArtGeomDataIni(many));
    VehicleGeomDB full;
    full.Load(big, "demo");
    // File and model both say 78, so the count check passes and the size check is the last to
    // assert.
    EXPECT_EQ(Expression(), "m_model->GetNumGeometries() <= kMaxDataGeoms");
    EXPECT_EQ(full.GetNum(), int(VehicleGeomDB::kMaxDataGeoms));
}

// Adds the car art on disk, the common shapes and a full skeleton for the glows to sit on. The art
// has to be written before the shapes are loaded.
class LightGlowTest : public VehicleBonesTest {
protected:
    void SetUp() override {
        VehicleBonesTest::SetUp();
        std::string error;
        ASSERT_TRUE(datakit::WriteCarArt(Host("CARS"), "demo", &error)) << error;
        vehicles->GetResource()->LoadCommonShapes();
        BuildSkeleton(datakit::CarArtSkeletonBones());
        gAssertExpression = nullptr;
    }
    void WriteVehicle(std::vector<datakit::IniSection> sections) { WriteIni("demo/vehicle.ini", sections); }
};

TEST_F(LightGlowTest, GlowsAndLightListsFromTheVehicleFile) {
    WriteVehicle(datakit::CarArtLightGlowSections());
    glow.Init("demo", &hierachy);
    EXPECT_EQ(gAssertExpression, nullptr);
    ASSERT_TRUE(glow.IsEnabled());
    EXPECT_EQ(glow.GetGlowNum(), 4);
    const LightGlow* first = glow.GetGlowInstance(0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->m_tar, nullptr);
    EXPECT_EQ(first->m_colour, 0xC8FF2828u);
    EXPECT_FLOAT_EQ(first->m_corners[1][2], 0.2f);
    EXPECT_FLOAT_EQ(first->m_corners[3][0], 0.2f);
    const VehicleLightGlow::LightList* cop = glow.GetLightList(VehicleLightGlow::kCopLights);
    EXPECT_EQ(cop->m_glowNum, 2);
    EXPECT_EQ(cop->m_attachBone[0], VehicleHierachy::LIGHT_COP_R);
    EXPECT_EQ(cop->m_glowId[0], 3);
    EXPECT_EQ(cop->m_glowId[1], 2);
    // This bone is not in the list that Init tracks, so it was the glow set-up that attached it.
    EXPECT_TRUE(hierachy.IsTrackerBound(VehicleHierachy::LIGHT_COP_R));

    // Positions from the bones through the car's matrix, x mirrored on a mirrored track.
    hierachy.UpdatePose();
    hierachy.ComputeBoneMatrices();
    // The car stands unturned at x 10, z 20. A lamp at x -0.6, z 2.2 in the car therefore comes
    // out at 9.4 and 22.2.
    const float car[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 20, 1};
    glow.Update(car);
    const VehicleLightGlow::LightList* head = glow.GetLightList(VehicleLightGlow::kHeadLights);
    EXPECT_FLOAT_EQ(head->m_worldPosition[0][0], 10.0f - 0.6f);
    EXPECT_FLOAT_EQ(head->m_worldPosition[0][2], 22.2f);
    EXPECT_TRUE(head->m_fadeOnAngle);
    EXPECT_FALSE(cop->m_fadeOnAngle);
    // On a mirrored track the same lamp lands at 10.6. The direction is set back straight after
    // the update, so the steps that follow run unmirrored.
    gameRules()->SetData(kDirection, GameRules::kDirMirrored);
    glow.Update(car);
    gameRules()->SetData(kDirection, GameRules::kDirForward);
    EXPECT_FLOAT_EQ(head->m_worldPosition[0][0], 10.0f + 0.6f);

    // Switching to the state a list has does not restart its flashing.
    while (SimClock::Get().GetTicks() < 300) SimClock::Get().Tick();
    glow.SetLightState(VehicleLightGlow::kCopLights, 1);
    // 300 ticks read as 5 seconds, which is 60 ticks a second; at 420 ticks a new stamp would read
    // 7.
    EXPECT_FLOAT_EQ(glow.GetGlowInstance(2)->m_lastToggle, 5.0f);
    while (SimClock::Get().GetTicks() < 420) SimClock::Get().Tick();
    glow.SetLightState(VehicleLightGlow::kCopLights, 1);
    EXPECT_FLOAT_EQ(glow.GetGlowInstance(2)->m_lastToggle, 5.0f);
    // A real change of state does take a new stamp, 420 / 60 = 7.
    glow.SetLightState(VehicleLightGlow::kCopLights, 0);
    EXPECT_FLOAT_EQ(glow.GetGlowInstance(2)->m_lastToggle, 7.0f);
    // The clock is shared, so its ticks would otherwise run on into the next test.
    SimClock::Get().Reset();
}

TEST_F(LightGlowTest, BadListsAreCutAndReported) {
    // Glow 1 names a shape that does not exist, the brake list asks for 8 bulbs, and the headlight
    // points at glow 2 where only 0 and 1 exist.
    std::vector<datakit::IniSection> doc = {
        {"lightglows", {{"glow_num", "2"}}},
        {"lightglow0", {{"glow_shape", "glw0"}}},
        {"lightglow1", {{"glow_shape", "none"}}},
        {"brakelights", {{"glow_num", "8"}}},  // every bone name missing
        {"headlights", {{"glow_num", "1"}, {"attach_bone1", "LIGHT_HEAD_LEFT1"}, {"attach_glow1", "2"}}},
    };
    boxes.clear();
    WriteVehicle(doc);
    glow.Init("demo", &hierachy);
    std::string all;
    // Joined into one text, so that the checks depend neither on the order nor on the number of
    // the messages.
    for (const std::string& box : boxes) all += box + "\n";
    EXPECT_NE(all.find("LIGHT GLOW SHAPE NOT FOUND"), std::string::npos) << all;
    EXPECT_NE(all.find("ADDING TO MANY LIGHTGLOWS"), std::string::npos) << all;
    EXPECT_NE(all.find("ATTACHING AN UNKOWN LIGHT GLOW"), std::string::npos) << all;
    const VehicleLightGlow::LightList* brake = glow.GetLightList(VehicleLightGlow::kBrakeLights);
    EXPECT_EQ(brake->m_glowNum, VehicleLightGlow::kMaxLightListBulbs);
    EXPECT_EQ(brake->m_attachBone[6], 0);  // an unknown bone name gives bone 0
    // A glow id equal to the glow count is refused.
    EXPECT_EQ(glow.GetLightList(VehicleLightGlow::kHeadLights)->m_glowNum, 0);
    // The same object is set up again at the end of the test, so it has to be released here first.
    glow.DeInit();

    // Ending the glows without DeInit is reported.
    {
        VehicleLightGlow early;
        WriteVehicle(datakit::CarArtLightGlowSections());
        early.Init("demo", &hierachy);
        // Cleared just before the scope ends, so the expression read afterwards can only come from
        // the destructor.
        gAssertExpression = nullptr;
    }
    EXPECT_EQ(Expression(), "m_isEnabled == false");

    // A negative count makes no glows.
    WriteVehicle({{"lightglows", {{"glow_num", "-4"}}}});
    glow.Init("demo", &hierachy);
    EXPECT_EQ(glow.GetGlowNum(), 0);
}

// Needs only the base fixture's file helpers. A mirror takes its settings when it is constructed,
// so the file has to be written before the object is made.
class RearViewTest : public VehicleBonesTest {};

TEST_F(RearViewTest, DefaultsWithoutTheFileAndSettingsFromIt) {
    // The expected places are fractions of the real display size; 640 by 480 applies when there is
    // no display.
    float width = 640.0f, height = 480.0f;
    if (gVexlDisp) gVexlDisp->GetSize(&width, &height);
    {
        RearView mirror;
        EXPECT_EQ(mirror.GetTextureWidth(), 128);
        EXPECT_EQ(mirror.GetTextureHeight(), 128);
        EXPECT_EQ(mirror.GetTextureBpp(), 16);
        EXPECT_EQ(mirror.GetRenderFlags(), uint32_t(RearView::kRenderAll));
        EXPECT_EQ(mirror.GetRenderTarget().GetViewType(), 1);
        RearView::ScreenVertex v[4];
        mirror.GetVertices(v);
        EXPECT_FLOAT_EQ(v[0].x, width * 0.3f);
        // u runs from 1 at the left corner to 0 at the right one, which flips the picture sideways
        // as a mirror does.
        EXPECT_FLOAT_EQ(v[0].u, 1.0f);
        EXPECT_FLOAT_EQ(v[1].u, 0.0f);
        EXPECT_FLOAT_EQ(v[2].v, 0.75f);
        EXPECT_EQ(v[3].colour, 0xFFFFFFFFu);
    }
    datakit::RearViewSettings settings;
    settings.width = "100";
    settings.height = "300";
    settings.screenX = "-0.5";
    settings.mirrorWidth = "0.5";
    settings.sky = "0";
    WriteIni("RearView.ini", datakit::CarArtRearViewIni(settings));
    RearView mirror;
    EXPECT_EQ(gAssertExpression, nullptr);
    // Sizes go up to the next power of two: 100 becomes 128 and 300 becomes 512.
    EXPECT_EQ(mirror.GetTextureWidth(), 128);
    EXPECT_EQ(mirror.GetTextureHeight(), 512);
    // With sky set to 0, the other three flags remain.
    EXPECT_EQ(mirror.GetRenderFlags(), uint32_t(RearView::kRenderPersist | RearView::kRenderGobs | RearView::kRenderCars));
    RearView::ScreenVertex v[4];
    mirror.GetVertices(v);
    // A negative screenX centres the mirror: at half the screen's width, (1 - 0.5) / 2 = 0.25 is
    // left on each side, so it spans 0.25 to 0.75.
    EXPECT_FLOAT_EQ(v[0].x, width * 0.25f);  // centred
    EXPECT_FLOAT_EQ(v[1].x, width * 0.75f);
    EXPECT_FLOAT_EQ(mirror.GetFov(), 50.0f);

    settings.bpp = "8";
    WriteIni("RearView.ini", datakit::CarArtRearViewIni(settings));
    // Made only for the assert in its constructor: 8 is not one of the three depths allowed.
    RearView bad;
    EXPECT_EQ(Expression(), "textBPP == 16 || textBPP == 24 || textBPP == 32");
}

}  // namespace vehiclehierachy_test
