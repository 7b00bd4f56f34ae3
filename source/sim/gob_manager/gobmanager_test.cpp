#include "source/sim/gob_manager/gobmanager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cmn/tarn/memstd.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/baseobj.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/prop/boom.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/staticrefs.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/race/racemanager.h"
#include "source/utilities/ai_path/aisplinepath.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/calltrace.h"
#include "tools/datakit/lib/model.h"
#include "vexl/device.h"
#include "source/utilities/scripting/crc.h"
#include "source/game_objects/track/worldtestkit_test.h"
#include "vexl/viewport.h"

namespace gobmanager_test {

class GOBManagerTest : public leveltest::LevelTest {
protected:
    void TearDown() override {
        delete gGOBDefs;
        gGOBDefs = nullptr;
        StaticRefs_Reset();
        Car_SetHumanCarObj(0, nullptr);
        CallTrace_SetHook({});
        Newton_InitPool();
        LevelTest::TearDown();
    }
    // Loads the definitions of a GOB section, as the level manager does.
    void Load(const datakit::GobSection& section) {
        file = datakit::WriteGobSection(section);
        gGOBDefs = new ("GOBDefs", CLASS_LEVEL) GOBDefs();
        ASSERT_NE(gGOBDefs->Load(file.data(), uint32_t(file.size())), nullptr);
    }
    // A path of the given type through the points (x, y, z each).
    static void AddPath(datakit::GobSection* s, uint32_t type, const std::vector<float>& points) {
        datakit::GobPathRec p;
        p.type = type;
        p.vertNum = int32_t(points.size() / 3);
        p.word16 = 16 + type;
        p.word24 = 24 + type;
        p.closed = type == 20;
        s->paths.push_back(p);
        s->verts.insert(s->verts.end(), points.begin(), points.end());
    }
    datakit::Bytes file;
};

// Eight vertices 10 apart along x.
std::vector<float> Line() {
    std::vector<float> v;
    for (int i = 0; i < 8; ++i) v.insert(v.end(), {10.0f * i, 0.0f, 0.0f});
    return v;
}

TEST_F(GOBManagerTest, DrivePathIsTheFirstOfType20WithCumulativeDistances) {
    datakit::GobSection s;
    AddPath(&s, 5, {0, 0, 0, 3, 4, 0});
    AddPath(&s, 20, {0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10});
    AddPath(&s, 20, {1, 1, 1});
    Load(s);
    GOBManager m;
    ASSERT_EQ(m.GetDrivePath(), gGOBDefs->GetPath(1));
    EXPECT_EQ(m.GetNumSlices(), 4);
    const float dists[4] = {0, 10, 20, 30};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.GetDrivePathDists()[i], dists[i]);
    EXPECT_EQ(m.GetDrivePathLength(), 40.0f);  // closed: back to the first vertex

    // Every path gets its smooth path: three B-spline samples per segment, z turned round.
    ASSERT_EQ(m.NumPaths(), 3);
    const AISplinePath* first = m.GetPathData(0);
    ASSERT_EQ(first->m_count, 4);
    EXPECT_FLOAT_EQ(first->m_points[0][0], 2.5f);  // (P0 + 4 P1 + P1) / 6
    EXPECT_FLOAT_EQ(first->m_points[0][1], 20.0f / 6.0f);
    EXPECT_EQ(first->m_points[3][1], 4.0f);
    EXPECT_FLOAT_EQ(first->m_tangents[0][0], 0.6f);
    EXPECT_NEAR(first->m_spanLengths[0] + first->m_spanLengths[1] + first->m_spanLengths[2], 5.0f / 6.0f, 1e-5f);
    EXPECT_EQ(first->m_spanLengths[3], 0.0f);
    EXPECT_EQ(first->m_word, 21u);
    EXPECT_EQ(first->m_loopMode, 29);
    EXPECT_FALSE(first->m_facing);
    EXPECT_EQ(m.GetPathData(1)->m_count, 10);
    EXPECT_TRUE(m.GetPathData(1)->m_facing);
    // One control point is no path to follow.
    EXPECT_EQ(m.GetPathData(2)->m_count, 0);
}

TEST_F(GOBManagerTest, SlicesTrackAPointAlongTheDrivePath) {
    datakit::GobSection s;
    AddPath(&s, 20, Line());
    Load(s);
    GOBManager m;
    struct Case {
        float x, z;
        int from;  // -1: the full search
        int slice;
    } cases[] = {
        {45, 0, -1, 4},   // equal distances: the lower index
        {45, 0, 5, 4},    // a tie moves backwards
        {52, 0, 5, 5},
        {58, 0, 5, 6},
        {1, 0, 0, 0},
        {68, 0, 0, 7},    // back across the wrap
        {69, 0, 7, 7},
        {2, 0, 7, 0},     // forward across the wrap
        {50, 200, 0, 5},  // lost beyond 15000: the full search
        {25, 120, 3, 2},  // far out but within reach: the tie still moves backwards
    };
    for (const Case& c : cases) {
        const float p[3] = {c.x, 7.0f, c.z};
        const int got = c.from < 0 ? m.FindNearestSlice(p) : m.UpdatePathPosition(p, c.from);
        EXPECT_EQ(got, c.slice) << c.x << "," << c.z << " from " << c.from;
    }
    EXPECT_TRUE(boxes.empty());

    // A slice outside the path is reported, and the point is found again.
    const float p[3] = {31, 0, 0};
    EXPECT_EQ(m.UpdatePathPosition(p, 8), 3);
    EXPECT_TRUE(BoxSays("UpdatePathPosition is being called from a bad slice num:8"));
}

TEST_F(GOBManagerTest, SlicePositionIsGroundedWithAFrameAlongThePath) {
    datakit::GobSection s;
    AddPath(&s, 20, {0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 5, 0});  // the last vertex over the first
    Load(s);
    GOBManager m;
    worldtest::TestWorld world;
    // Within 2 of the path's points, the ground counts as under them.
    world.SetGround({worldtest::Quad(-100, -5, 100, 100, 1.5f)});  // not under slice 2
    struct Case {
        int slice;
        float position[3];
        float frame[9];
    } cases[] = {
        {0, {0, 1.5f, 0}, {0, 0, -1, 0, 1, 0, 1, 0, 0}},
        {1, {10, 1.5f, 0}, {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
        {3, {0, 1.5f, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},  // next vertex at the same x and z: identity
    };
    for (const Case& c : cases) {
        float p[3], f[9];
        m.GetSlicePositionSim(c.slice, p, f);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i] + 0.0f, c.position[i]) << c.slice << " " << i;
        for (int i = 0; i < 9; ++i) EXPECT_EQ(f[i] + 0.0f, c.frame[i]) << c.slice << " " << i;
    }
    // Off the ground the vertex keeps its height; z comes out negated.
    float p[3], f[9];
    m.GetSlicePositionSim(2, p, f);
    EXPECT_EQ(p[2], -10.0f);
    EXPECT_EQ(p[1], 0.0f);

    // A bad slice is reported and writes nothing.
    float untouched[3] = {9, 9, 9};
    m.GetSlicePositionSim(-1, untouched, f);
    EXPECT_EQ(untouched[0], 9.0f);
    EXPECT_TRUE(BoxSays("GetSlicePositionSim is being called from a bad slice num:-1"));
}

TEST_F(GOBManagerTest, WithoutADrivePathSlicesAreEmpty) {
    for (bool defs : {true, false}) {
        if (defs) {
            datakit::GobSection s;
            AddPath(&s, 5, {0, 0, 0, 10, 0, 0});
            Load(s);
        }
        GOBManager m;
        EXPECT_EQ(m.GetDrivePathLength(), -1.0f);
        EXPECT_EQ(m.GetNumSlices(), 0);
        const float p[3] = {5, 0, 5};
        EXPECT_EQ(m.FindNearestSlice(p), 0);
        EXPECT_EQ(m.UpdatePathPosition(p, 3), 0);
        float out[3] = {9, 9, 9}, f[9] = {};
        m.GetSlicePositionSim(0, out, f);
        EXPECT_EQ(out[0], 9.0f);
        EXPECT_EQ(m.NumBooms(), 0);
        EXPECT_EQ(m.NextPathLoc(), nullptr);
        delete gGOBDefs;
        gGOBDefs = nullptr;
    }
    EXPECT_TRUE(boxes.empty());
}

// Three instances: a prop with the trigger "Gate" and a path location, one of kind 2, and a prop
// whose hub has no trigger.
datakit::GobSection ThreeProps() {
    datakit::GobSection s;
    s.instances.resize(3);
    s.instances[0].gob = 0;
    s.instances[0].position[0] = 4.0f;
    s.instances[1].kind = kGobKindNoDef;
    s.instances[1].gob = 7;
    s.instances[2].gob = 1;
    s.hubs.resize(2);
    s.newtons = {"drum"};
    s.hubs[0].newton = 0;
    s.hubs[1].newton = 0;
    s.hubs[0].trigger = 0;
    s.hubs[0].pathLoc = 0;
    s.hubs[1].pathLoc = 0;
    s.triggers = {"Gate"};
    s.pathLocs = 1;
    return s;
}

TEST_F(GOBManagerTest, BoomsAreFoundByTriggerNameAndCRC) {
    Load(ThreeProps());
    const uint32_t freeBefore = MEMCLASS_totalfree(CLASS_LEVEL);
    GOBManager* m = new ("GOBManager", CLASS_TRACK) GOBManager();
    ASSERT_EQ(m->NumBooms(), 3);
    EXPECT_EQ(m->GetBoom(3), nullptr);
    EXPECT_EQ(m->GetBoom(-1), nullptr);
    EXPECT_STREQ(m->GetBoom(0)->GetTriggerName(), "Gate");
    EXPECT_EQ(m->GetBoom(1)->GetTriggerName(), nullptr);  // kind 2
    EXPECT_EQ(m->GetBoom(2)->GetTriggerName(), nullptr);  // no trigger
    EXPECT_EQ(m->FindBoomByTriggerName("Gate"), 0);
    EXPECT_EQ(m->FindBoomByTriggerName("gate"), -1);
    EXPECT_EQ(m->FindBoomByTriggerName(nullptr), -1);

    m->BuildBoomCRCs();
    EXPECT_EQ(m->FindBoomByCRC(GetCRCSystem()->StringCRC("Gate")), 0);
    Log();
    EXPECT_EQ(m->FindBoomByCRC(12345), -1);
    EXPECT_NE(Log().find("Bad Boom\n"), std::string::npos);

    m->InitBooms();
    EXPECT_EQ(m->GetBoom(0)->m_position[0], 4.0f);

    ASSERT_EQ(m->NumPathLocs(), 2);
    GOBPathLoc* a = m->NextPathLoc();
    GOBPathLoc* b = m->NextPathLoc();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->words[0], 0u);
    EXPECT_EQ(m->NextPathLoc(), nullptr);

    delete m;
    EXPECT_EQ(MEMCLASS_totalfree(CLASS_LEVEL), freeBefore);
    const std::string log = Log();
    EXPECT_NE(log.find("GOBManager deconstruct\n"), std::string::npos);
    EXPECT_NE(log.find("mBooms\n"), std::string::npos);
    EXPECT_NE(log.find("GOBManager deconstruct end\n"), std::string::npos);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GOBManagerTest, BoomsFollowTheirBodies) {
    Load(ThreeProps());
    GOBManager m;
    Newton_InitPool();
    Newton* moved = Newton_Alloc();
    moved->ownerKind = kNewtonOwnerBoom;
    moved->owner = m.GetBoom(2);
    m.GetBoom(2)->m_newton = moved;  // as a collision hands it over
    const float at[3] = {1, 2, 3};
    Newton::Setposition(moved, at);
    Newton* resting = Newton_Alloc();  // inactive: left alone
    resting->ownerKind = kNewtonOwnerBoom;
    resting->owner = m.GetBoom(0);
    m.GetBoom(0)->m_newton = resting;
    resting->active = 0;
    Newton::Setposition(resting, at);
    Newton* car = Newton_Alloc();  // not a boom body
    Newton::Setposition(car, at);
    Newton* orphan = Newton_Alloc();
    orphan->ownerKind = kNewtonOwnerBoom;

    m.UpdateBoomNewtons();
    EXPECT_EQ(m.GetBoom(2)->m_position[2], -3.0f);  // drawn with z negated
    EXPECT_EQ(m.GetBoom(0)->m_position[2], 0.0f);
    EXPECT_EQ(m.GetBoom(2)->m_newton, nullptr) << "no player near: dormant again";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(BoxSays("this newton says it's a boom, but has a null parent"));
}

// Counts its updates and draws; may unlink itself while it updates.
struct Counted : BaseObj {
    int updates = 0, draws = 0;
    bool leave = false;
    float at[3] = {};
    // Filed in the cell (x, z) of the grid.
    void FileAt(int x, int z) {
        at[0] = float((x - 32) * 50);
        at[2] = float((z - 32) * 50);
        StaticRefs_Insert(this);
    }
    void GetPosition(float* out) const override {
        for (int i = 0; i < 3; ++i) out[i] = at[i];
    }
    void Update() override {
        ++updates;
        if (leave) StaticRefs_Unlink(this);
    }
    void Draw(Vexl::ViewPort*, int) override { ++draws; }
};

TEST_F(GOBManagerTest, UpdateAndDrawReachTheObjectsNearby) {
    GOBManager m;
    Counted offGrid, near, edge, far, leaving, behind;
    StaticRefs_AddGlobal(&offGrid);
    edge.FileAt(35, 29);  // car at cell (32, 32): three cells off
    far.FileAt(36, 32);
    behind.FileAt(32, 32);
    leaving.FileAt(32, 32);  // ahead of behind in the cell
    near.FileAt(32, 33);
    leaving.leave = true;

    Newton_InitPool();
    Car_tObj car;
    car.m_body = Newton_Alloc();
    const float origin[3] = {10, 0, -10};
    Newton::Setposition(car.m_body, origin);
    Car_SetHumanCarObj(0, &car);
    std::vector<std::string> trace;
    CallTrace_SetHook([&](const char* name, int) { trace.push_back(name); });
    m.Update();
    EXPECT_EQ(trace, (std::vector<std::string>{"GOBManager::Update", "CharacterSystem::UpdateActors",
                                               "StaticRefs_RefileMoved"}));
    for (Counted* o : {&offGrid, &near, &edge, &leaving, &behind}) EXPECT_EQ(o->updates, 1);
    EXPECT_EQ(far.updates, 0);
    EXPECT_EQ(StaticRefs_GetCell(32, 32)->First(), &behind);

    // A view whose eye stands at x = 500 and, in the render frame, z = -500 draws around cell
    // (42, 42): the grid is filed in the simulation frame, z = 500.
    Vexl::ViewPort view(nullptr, nullptr, nullptr);
    *view.GetViewMatrix() = Vexl::Transform(-500.0f, 0.0f, 500.0f);
    Counted there, mirrored;
    there.FileAt(40, 41);
    mirrored.FileAt(42, 22);
    trace.clear();
    m.RenderNearView(&view, 1);
    EXPECT_EQ(trace, (std::vector<std::string>{"CharacterSystem::DrawActors"}));
    EXPECT_EQ(there.draws, 1);
    EXPECT_EQ(mirrored.draws, 0);
    EXPECT_EQ(offGrid.draws, 1);
    EXPECT_EQ(behind.draws, 0);
    // The render pass's entry draws the same objects.
    GOBManager::Draw(&m, nullptr, &view);
    EXPECT_EQ(there.draws, 2);
    EXPECT_EQ(offGrid.draws, 2);

    m.RenderNearView(nullptr, 1);
    EXPECT_TRUE(BoxSays("view"));
}

// The level manager reads the definitions; the track manager then makes the manager from them.
TEST_F(GOBManagerTest, LevelStartMakesTheManagerAndLevelEndDeletesIt) {
    datakit::GobSection gob = ThreeProps();
    AddPath(&gob, 20, Line());
    WriteLevelDat(gob, datakit::LevelSection());
    int setUps = 0;
    CallTrace_SetHook([&](const char* name, int) { setUps += std::strcmp(name, "Boom::InitFromGob") == 0; });
    raceManager()->CreateRace();  // as the game does before every level start
    systemManager()->LevelInitAll();
    ASSERT_NE(gGOBDatabase, nullptr);
    EXPECT_EQ(gGOBDatabase->NumBooms(), 3);
    EXPECT_EQ(gGOBDatabase->GetNumSlices(), 8);
    EXPECT_EQ(setUps, 3);
    systemManager()->LevelDeInitAll();
    EXPECT_EQ(gGOBDatabase, nullptr);
    EXPECT_EQ(gGOBDefs, nullptr);
    // The folder holds no drive: the level start names it, and says nothing else.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(BoxSays("drvpath.ini exists")) << boxes[0];
}

// An editor checkpoint shows the checkpoint model of its type on its slot's boom, and the booms
// start again with it.
TEST_F(GOBManagerTest, EditorCheckpointTakesItsModelAndRestartsTheBooms) {
    std::unique_ptr<Vexl::Device> own;
    if (!gVexlDev) {
        own = std::make_unique<Vexl::Device>();
        gVexlDev = own.get();
    }
    ArgManager::SetFlag(ARG_EDITOBJS, 1);
    WriteLevelDat(ThreeProps(), datakit::LevelSection());
    Write("TRACKS/track00/level00/objects.ini",
          "[Header]\ncheckpoints=1\n[Checkpoint0]\ntype=start\ngeom=Gate\nstart=Arch\nfinish=Post\n");
    datakit::Bytes models;
    std::string error;
    ASSERT_TRUE(datakit::ModelFileBuild({datakit::ModelDemo("Arch"), datakit::ModelDemo("Gate")},
                                        datakit::ElfOptions(), &models, &error))
        << error;
    Fs_MakeDirs(Host("TRACKS/track00/level00/Checkpoints"));
    WriteLevelFile("Checkpoints/levelG.o", models);
    levelManager()->LevelInit();
    ASSERT_NE(gGOBDefs, nullptr);
    gGOBDatabase = new ("GOBManager", CLASS_TRACK) GOBManager();
    ASSERT_NE(gGOBDatabase, nullptr);
    Vexl::Model* arch = nullptr;
    Vexl::Model* gate = nullptr;
    levelManager()->FindCheckpointRenderObject(&arch, "Arch");
    levelManager()->FindCheckpointRenderObject(&gate, "Gate");
    ASSERT_NE(arch, nullptr);
    ASSERT_NE(gate, nullptr);

    int restarts = 0;
    CallTrace_SetHook([&](const char* name, int) { restarts += std::strcmp(name, "Boom_Restart") == 0; });
    const float p[3] = {1, 2, 3}, q[4] = {0, 0, 0, 1};
    gGOBDefs->AddCheckpoint(p, q, 0);  // slot 3 + 1: the start
    EXPECT_EQ(restarts, 1);
    gGOBDefs->AddCheckpoint(p, q, 1);
    EXPECT_EQ(restarts, 2);
    CallTrace_SetHook({});
    EXPECT_EQ(gGOBDatabase->GetBoom(4)->m_model, arch);
    EXPECT_EQ(gGOBDatabase->GetBoom(5)->m_model, gate);
    EXPECT_EQ(gGOBDatabase->GetBoom(6)->m_model, nullptr);
    delete gGOBDatabase;
    gGOBDatabase = nullptr;
    levelManager()->LevelDeInit();
    if (own) gVexlDev = nullptr;
}

}  // namespace gobmanager_test
