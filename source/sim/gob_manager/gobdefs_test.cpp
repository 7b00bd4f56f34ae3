/*
 * Writes GOB sections to memory with the datakit writer, loads them through GOBDefs::Load and
 * checks what the accessors then give. The checkpoints come from ini files that the tests put in
 * the level folder, and the race direction picks that folder, so both must be set up before Load.
 * Complaints land in the fixture's boxes, which tell a quiet load from a reported one. The last
 * test also destroys the definitions to have objects.ini written back, then reads it again.
 */
#include "source/sim/gob_manager/gobdefs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/fs/path.h"
#include "port/win/win.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/file/iniload.h"
#include "tests/support/installtestkit.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/memory/memclass.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"
#include "pc/tarn/filetestkit.h"
#include "tools/datakit/lib/gobsection.h"

namespace gobdefs_test {

// Track 0 (id 0), forward: "TRACKS\track00\level00\"; reversed: level03.
class GOBDefsTest : public leveltest::LevelTest {
protected:
    GOBDefsTest() { folder = "gobdefs"; }
    void SetUp() override {
        LevelTest::SetUp();
        // The names are global and outlive a GOBDefs, so they are cleared to keep one test's
        // models from satisfying the next.
        std::memset(gCheckpointModelNames, 0, sizeof gCheckpointModelNames);
    }
    void WriteLevelFile(const char* level, const char* name, const std::string& text) {
        Fs_MakeDirs(Host(std::string("TRACKS/track00/") + level));
        Write(std::string("TRACKS/track00/") + level + "/" + name, text);
    }
    // Two file instances: a prop on hub 0 and a kind-2 one with the raw value 7.
    static datakit::GobSection TwoProps() {
        datakit::GobSection s;
        s.instances.resize(2);
        s.instances[0].gob = 0;
        s.instances[1].kind = kGobKindNoDef;
        s.instances[1].gob = 7;
        s.hubs.resize(1);
        s.hubs[0].newton = 0;
        s.hubs[0].pathLoc = 0;
        s.newtons = {"rock"};
        s.pathLocs = 1;
        // One byte behind the section lets a test see where Load stopped: the returned pointer
        // must be file.data() + file.size() - 1.
        s.tail = {0xAB};
        return s;
    }
};

// The types come in mixed case, and START and Finish must still be recognised. Only Checkpoint0
// carries the start and finish keys, which name the start and finish models for the whole level.
const char kThreeCheckpoints[] =
    "[Header]\ncheckpoints=3\n"
    "[Checkpoint0]\ntype=START\npositionX=1.5\npositionY=2\npositionZ=-3\norientationW=1\n"
    "geom=cpA\nmirrorgeom=mcpA\nstart=st\nmirrorstart=mst\nfinish=fi\nmirrorfinish=mfi\nCheckpointTime=40\n"
    "[Checkpoint1]\ntype=checkpoint\ngeom=cpB\nmirrorgeom=mcpB\nCheckpointTime=25\n"
    "[Checkpoint2]\ntype=Finish\ngeom=cpC\nmirrorgeom=mcpC\nCheckpointTime=20\n";

TEST_F(GOBDefsTest, LoadsTheSectionAndAddsTheCheckpoints) {
    // Direction 3 must take the mirror keys as well as the other folder, so the same ini text
    // yields mst, mcpB and mcpC.
    struct Case {
        int direction;
        const char* level;
        const char* geom[3];
        const char* start;
        const char* finish;
    } cases[] = {
        {0, "level00", {"st", "cpB", "cpC"}, "st", "fi"},
        {3, "level03", {"mst", "mcpB", "mcpC"}, "mst", "mfi"},
    };
    // Both rounds load these same bytes, so the second one works only if the first left the file's
    // indices unchanged.
    const datakit::Bytes file = datakit::WriteGobSection(TwoProps());
    for (const Case& c : cases) {
        gameRules()->SetData(kDirection, c.direction);
        WriteLevelFile(c.level, "objects.ini", kThreeCheckpoints);
        // Of the difficulties only B is given: it must become 44 at index 1, while A, at index 0,
        // must come out as 60 without a key.
        WriteLevelFile(c.level, "checkpoints.ini", "[Header]\ncheckpoint1=k1\n[Checkpoint Difficulty]\nB=44\n");
        // Drops ini text cached earlier, so that Load reads the files just written.
        IniCache_Flush();
        GOBDefs defs;
        const uint8_t* level = defs.Load(file.data(), uint32_t(file.size()));
        // No paths: the level section starts after the two zero counts.
        ASSERT_EQ(level, file.data() + file.size() - 1) << c.direction;
        EXPECT_EQ(*level, 0xAB);
        // Two file instances and three checkpoints; the checkpoints come behind, so checkpoint i
        // is instance 2 + i.
        ASSERT_EQ(defs.GetNumGobInstances(), 5);
        EXPECT_EQ(defs.GetGobInstance(0)->gob->newton->name, std::string("rock"));
        EXPECT_NE(defs.GetGobInstance(0)->gob->pathLoc, nullptr);
        EXPECT_EQ(reinterpret_cast<intptr_t>(defs.GetGobInstance(1)->gob), 7);  // kind 2 stays raw
        EXPECT_EQ(defs.CountPathLocs(), 1);
        const int next[3] = {1, 2, 0};
        for (int i = 0; i < 3; ++i) {
            const GOBInstance* inst = defs.GetGobInstance(2 + i);
            ASSERT_NE(inst->gob, nullptr);
            EXPECT_EQ(inst->kind, kGobKindCheckpoint);
            EXPECT_EQ(inst->parent, 0xFFFF);
            EXPECT_EQ(inst->gob->render->next, next[i]);
            EXPECT_EQ(inst->gob->render->checkpoint, i);
            // The start checkpoint shows the start model, taken from the start keys.
            EXPECT_STREQ(inst->gob->render->name, c.geom[i]) << i;
            EXPECT_EQ(inst->gob->newton->name, "Checkpoint" + std::to_string(i));
        }
        EXPECT_STREQ(defs.GetGobInstance(2)->gob->trigger->name, "Checkpoint Start");
        // The trigger's number leaves out the start, so the section Checkpoint1 becomes
        // "Checkpoint 0".
        EXPECT_STREQ(defs.GetGobInstance(3)->gob->trigger->name, "Checkpoint 0");
        EXPECT_STREQ(defs.GetGobInstance(4)->gob->trigger->name, "Checkpoint Finish");
        EXPECT_FLOAT_EQ(defs.GetGobInstance(2)->position[0], 1.5f);
        EXPECT_FLOAT_EQ(defs.GetGobInstance(2)->position[2], -3.0f);
        EXPECT_STREQ(gCheckpointModelNames[kModelStart], c.start);
        EXPECT_STREQ(gCheckpointModelNames[kModelCheckpoint1], "k1");
        EXPECT_STREQ(gCheckpointModelNames[kModelFinish], c.finish);
        EXPECT_EQ(gCheckpointDifficulty[1], 44);
        EXPECT_EQ(gCheckpointDifficulty[0], 60);
        EXPECT_EQ(gCheckpointTimes[0], 40);
        EXPECT_EQ(gCheckpointTimes[2], 20);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GOBDefsTest, PathsTakeConsecutiveVertexRuns) {
    datakit::GobSection s;
    s.paths.resize(2);
    s.paths[0].vertNum = 2;
    s.paths[0].type = 20;
    s.paths[1].vertNum = 3;
    // Five vertices of three floats: path 0 takes floats 0 to 5, so path 1 must begin at 6.
    for (int i = 0; i < 15; ++i) s.verts.push_back(float(i));
    const datakit::Bytes file = datakit::WriteGobSection(s);
    GOBDefs defs;
    EXPECT_EQ(defs.Load(file.data(), uint32_t(file.size())), file.data() + file.size());
    ASSERT_EQ(defs.GetNumPaths(), 2);
    EXPECT_EQ(defs.GetPath(0)->type, 20u);
    EXPECT_FLOAT_EQ(defs.GetPath(0)->verts[0].x, 0.0f);
    EXPECT_FLOAT_EQ(defs.GetPath(1)->verts[0].x, 6.0f);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(defs.GetPath(2), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("bad path index"), std::string::npos);
    EXPECT_EQ(GOBDefs().Load(nullptr, 0), nullptr);
}

TEST_F(GOBDefsTest, DamagedSectionsAreRefused) {
    datakit::GobSection withPath = TwoProps();
    withPath.paths.resize(1);
    withPath.paths[0].vertNum = 3;
    withPath.verts = {0, 0, 0, 1, 1, 1};  // one vertex short
    const datakit::Bytes good = datakit::WriteGobSection(TwoProps());
    datakit::Bytes hugeCount = good;
    hugeCount[0] = 0xFF;  // instances: 255 records of 36 bytes, more than the file holds
    datakit::Bytes negative = good;
    // All bits set make the instance count -1, which must be refused as negative rather than used
    // as a size.
    std::memset(negative.data(), 0xFF, 4);
    const datakit::Bytes cases[] = {
        datakit::Bytes(good.begin(), good.end() - 6),  // cut inside the vertex count
        datakit::Bytes(good.begin(), good.begin() + 2),
        hugeCount,
        negative,
        datakit::WriteGobSection(withPath),
    };
    for (const datakit::Bytes& file : cases) {
        // Cleared per case, since each refused section must raise exactly one box of its own.
        boxes.clear();
        GOBDefs defs;
        EXPECT_EQ(defs.Load(file.data(), uint32_t(file.size())), nullptr) << file.size();
        EXPECT_EQ(boxes.size(), 1u) << file.size();
        EXPECT_EQ(defs.GetNumGobInstances(), 0);
    }
}

TEST_F(GOBDefsTest, OutOfRangeIndicesAreToldAndBecomeNull) {
    datakit::GobSection s = TwoProps();
    s.hubs[0].render = 3;
    // Only -1 means none; -2 lies below the valid range and must be reported like an index that is
    // too high.
    s.hubs[0].explode = -2;
    s.instances[0].gob = 1;
    s.instances.push_back(s.instances[0]);
    // Instance 0 loses its hub, so this third instance points at hub 0 to let the test look at the
    // hub's own fields.
    s.instances[2].gob = 0;
    const datakit::Bytes file = datakit::WriteGobSection(s);
    GOBDefs defs;
    EXPECT_EQ(defs.Load(file.data(), uint32_t(file.size())), file.data() + file.size() - 1);
    // One box each for render, explode and the hub index of instance 0; the load itself still
    // succeeds.
    ASSERT_EQ(boxes.size(), 3u);
    for (const std::string& box : boxes) EXPECT_NE(box.find("GOB data is corrupt"), std::string::npos);
    EXPECT_NE(boxes[0].find("gobInfo->render >= -1 && gobInfo->render < mNumRenders"), std::string::npos);
    EXPECT_EQ(defs.GetGobInstance(0)->gob, nullptr);
    const GOBInfoHub* hub = defs.GetGobInstance(2)->gob;
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->render, nullptr);
    EXPECT_EQ(hub->explode, nullptr);
    EXPECT_NE(hub->newton, nullptr);
}

TEST_F(GOBDefsTest, CheckpointCountIsClamped) {
    WriteLevelFile("level00", "objects.ini", "[Header]\ncheckpoints=-4\n");
    const datakit::Bytes file = datakit::WriteGobSection(TwoProps());
    GOBDefs defs;
    EXPECT_NE(defs.Load(file.data(), uint32_t(file.size())), nullptr);
    // A count of -4 is taken as no checkpoints, which leaves the two file instances; the load goes
    // on after one box.
    EXPECT_EQ(defs.GetNumGobInstances(), 2);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(GOBDefsTest, EditorPlacesCheckpointsAndSavesThem) {
    // Set before Load, which then adds the eight editor slots; the same flag makes the destructor
    // save.
    ArgManager::SetFlag(ARG_EDITOBJS, 1);
    WriteLevelFile("level00", "objects.ini",
                   "[Header]\ncheckpoints=2\n[Checkpoint0]\ntype=start\ngeom=g0\nstart=s0\nfinish=f0\n"
                   "[Checkpoint1]\ntype=checkpoint\ngeom=g1\nCheckpointTime=12\n");
    const datakit::Bytes file = datakit::WriteGobSection(TwoProps());
    {
        // The inner block ends this object's life before the checks below, because its destructor
        // writes the objects.ini they read.
        GOBDefs defs;
        ASSERT_NE(defs.Load(file.data(), uint32_t(file.size())), nullptr);
        EXPECT_EQ(defs.GetNumGobInstances(), 2 + 10);
        // The slots follow two file instances and two ini checkpoints, so slot k is instance 4 + k
        // and slot 7 is instance 11.
        EXPECT_STREQ(defs.GetGobInstance(4)->gob->newton->name, "CheckPoint2");
        EXPECT_STREQ(defs.GetGobInstance(11)->gob->trigger->name, "Checkpoint Type 7");
        const float p[3] = {5, 6, 7}, q[4] = {0, 0, 0, 1};
        defs.AddCheckpoint(p, q, 0);
        defs.AddCheckpoint(p, q, 1);
        EXPECT_STREQ(defs.GetGobInstance(4)->gob->trigger->name, "Checkpoint Start");
        EXPECT_EQ(defs.GetGobInstance(4)->gob->render->next, 1);
        EXPECT_FLOAT_EQ(defs.GetGobInstance(5)->position[1], 6.0f);
        // Two slots are taken, so six of these ten calls fill the rest and four find none free.
        for (int i = 0; i < 10; ++i) defs.AddCheckpoint(p, q, 1);  // beyond 8 slots: nothing
        EXPECT_TRUE(boxes.empty());
    }
    // The cache may still hold the text from before the save.
    IniCache_Flush();
    IniLoadFile ini("TRACKS\\track00\\level00\\objects.ini");
    int32_t count = 0;
    EXPECT_TRUE(ini.GetInt("Header", "Checkpoints", &count));
    EXPECT_EQ(count, 10);
    char text[40] = "";
    EXPECT_TRUE(ini.GetString("Checkpoint1", "geom", text, sizeof text));
    EXPECT_STREQ(text, "g1");
    EXPECT_TRUE(ini.GetString("Checkpoint0", "type", text, sizeof text));
    // The type is saved in a fixed spelling, not as the file first had it.
    EXPECT_STREQ(text, "Start");
    float y = 0;
    // Checkpoint3 is the second slot, instance 5, behind the two checkpoints of the file.
    EXPECT_TRUE(ini.GetFloat("Checkpoint3", "positionY", &y));
    EXPECT_FLOAT_EQ(y, 6.0f);
}

}  // namespace gobdefs_test
