/*
 * Writes level files with the datakit builders into the test's track folder, runs LevelInit on
 * them and compares what the level manager then reports with the numbers put in. FullLevel
 * supplies the shared input, and the tests change the game rules, header words or extra files
 * around it. The order is the same throughout: files and game rules first, then LevelInit, the
 * checks, and LevelDeInit before the next load. Message boxes collect in the fixture's boxes and
 * printed text comes from Log, which empties the capture at each call, so a test drops old output
 * before the step it wants to watch.
 */
#include "source/sim/gob_manager/levelmanager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/shape.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/scripting/crc.h"
#include "tools/datakit/lib/elf.h"
#include "tools/datakit/lib/model.h"
#include "tools/datakit/lib/shape.h"
#include "vexl/device.h"
#include "vexl/dynamicloader.h"
#include "vexl/geoprimstate.h"
#include "vexl/model.h"
#include "vexl/testenv_test.h"

namespace levelmanager_test {

using datakit::LevelLocatorRec;

// The z value doubles as the locator's identity: the filter test recognises the survivors by it. x
// is a fixed 1 so that a test can see that loading negates z alone.
LevelLocatorRec Locator(float z, int mode, int event) {
    LevelLocatorRec r;
    r.position[0] = 1.0f;
    r.position[2] = z;
    r.careerMode = mode;
    r.careerEvent = event;
    return r;
}

// Every list filled, with locators for each kind of filter.
datakit::LevelSection FullLevel() {
    datakit::LevelSection s;
    // The five differ in career mode and event so that each filter rule has something to drop: z 2
    // and z 3 share mode 1 but not the event, z 4 fits any mode but only event 2, and z 5 shares
    // event 5 with z 2 but has mode 0.
    s.locators[locatorTypeStart] = {Locator(1, -1, -1), Locator(2, 1, 5), Locator(3, 1, 4), Locator(4, -1, 2),
                                    Locator(5, 0, 5)};
    s.locators[locatorTypeCopSpawn] = {Locator(6, 1, 5)};
    s.locators[locatorTypeLap] = {Locator(7, -1, -1), Locator(8, -1, -1)};
    // Landmark 0 is a sphere of radius 10 around (100, 0, 0). Landmark 1 sets no position here,
    // and the look-up near the origin relies on its default.
    s.landmarks.resize(2);
    s.landmarks[0].position[0] = 100.0f;
    s.landmarks[0].radius = 10.0f;
    s.landmarks[0].locationId = 11;
    s.landmarks[1].radius = 5.0f;
    s.landmarks[1].locationId = 22;
    s.aiTriggers.resize(2);
    s.aiTriggers[0].name = "Jump";
    s.aiTriggers[0].z = 3.0f;
    s.aiTriggers[1].name = "Tunnel";
    s.aiTriggers[1].kind = kAiTriggerArea;
    // Opposite corners are 0 and 2, so the diagonal to expect after loading runs from (0, 1, 0) to
    // (10, 1, 20) before z is negated.
    const float rect[4][3] = {{0, 1, 0}, {10, 1, 0}, {10, 1, 20}, {0, 1, 20}};  // 10 x 20
    std::memcpy(s.aiTriggers[1].corners, rect, sizeof rect);
    s.debrisEmitters = {"crates", "glass"};
    s.particleEmitters = {"smoke", "steam"};
    s.particleInstances = 1;
    s.actors.resize(2);
    s.actors[1].number = 7;
    s.actors[1].type = 1004;
    s.actors[1].defName = "walker";
    s.actors[1].position[2] = 12.5f;
    // The file does hold a path, which makes the zero path count expected after loading a real
    // check and not just an empty list.
    s.actorPaths = {{"walk", {0, 0, 0, 1, 0, 0}}};
    s.staticObjects.resize(1);
    s.swapableTextureObjects = {"billboard"};
    s.soundLocators.resize(1);
    s.soundLocators[0].position[2] = 9.0f;
    return s;
}

class LevelManagerTest : public leveltest::LevelTest {
protected:
    LevelManager* lm() { return levelManager(); }
};

// Traced for game mode 3 and event 5: z 1 passes with -1 in both fields and z 2 matches exactly, z
// 3 and z 4 fail on the event, and z 5 fails on the mode. The cop spawn is (1, 5) as well, so this
// is the one case that keeps it.
TEST_F(LevelManagerTest, LocatorsKeepOnlyThoseOfTheGameBeingPlayed) {
    struct Case {
        int gameMode, treeEvent;
        std::vector<float> startZ;  // kept, in file order, z negated
        int copSpawns;
    } cases[] = {
        {0, 5, {-1}, 0},     // outside a career only (-1, -1)
        {3, 5, {-1, -2}, 1}, // mode 3 is career mode 1
        {3, 4, {-1, -3}, 0},
        {2, 5, {-1, -5}, 0},  // mode 2 is career mode 0
    };
    // One file serves the four cases. Filtering and the negated z change the loaded bytes and not
    // the file, so each LevelInit starts from the full lists and positive z again.
    WriteLevelDat(datakit::GobSection(), FullLevel());
    for (const Case& c : cases) {
        // The mode and event must be in place before LevelInit, because the lists are already
        // filtered when it returns.
        gameRules()->SetData(kGameMode, c.gameMode);
        gameRules()->SetTreeEvent(c.treeEvent);
        lm()->LevelInit();
        ASSERT_TRUE(lm()->isInit());
        ASSERT_EQ(lm()->getNumLocators(locatorTypeStart), int(c.startZ.size())) << c.gameMode << " " << c.treeEvent;
        for (size_t i = 0; i < c.startZ.size(); ++i) {
            EXPECT_EQ(lm()->GetLocator(locatorTypeStart, int(i))->position[2], c.startZ[i]);
            EXPECT_EQ(lm()->GetLocator(locatorTypeStart, int(i))->position[0], 1.0f);
        }
        // The index equal to the filtered count must give null, even though the file's own list
        // was longer.
        EXPECT_EQ(lm()->GetLocator(locatorTypeStart, int(c.startZ.size())), nullptr);
        EXPECT_EQ(lm()->getNumLocators(locatorTypeCopSpawn), c.copSpawns);
        EXPECT_EQ(lm()->getNumLocators(locatorTypeLap), 2);
        // The sun list is empty in the file: no entry 0.
        EXPECT_EQ(lm()->getNumLocators(locatorTypeSun), 0);
        EXPECT_EQ(lm()->GetLocator(locatorTypeSun, 0), nullptr);
        lm()->LevelDeInit();
    }
    // GetLocator was asked for invalid indices above, so this also shows that it returns null
    // silently, unlike the getters that assert.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LevelManagerTest, LevelSectionIsUsedInPlaceAndFreedWhole) {
    // A path with two vertices makes the game-object section non-empty, so the level section has
    // to be found behind real data.
    datakit::GobSection gob;
    gob.paths.resize(1);
    gob.paths[0].type = 20;
    gob.paths[0].vertNum = 2;
    gob.verts = {0, 0, 0, 5, 0, 0};
    WriteLevelDat(gob, FullLevel());
    // Taken before the load, so that the comparison after LevelDeInit catches any level memory
    // left allocated.
    const uint32_t freeBefore = MEMCLASS_totalfree(CLASS_LEVEL);

    lm()->LevelInit();
    ASSERT_TRUE(lm()->isInit());
    ASSERT_NE(gGOBDefs, nullptr);
    EXPECT_EQ(gGOBDefs->GetNumPaths(), 1);

    EXPECT_EQ(lm()->GetNumLandmarks(), 2);
    // The first point is 5 from landmark 0, inside its radius of 10. The second is 50 from both
    // landmarks, outside either. The third is about 1.7 from the origin, inside the radius of 5 of
    // landmark 1.
    const float near100[3] = {105, 0, 0}, far[3] = {50, 0, 0}, origin[3] = {1, 1, 1};
    EXPECT_EQ(lm()->FindLandmarkId(near100), 11);
    EXPECT_EQ(lm()->FindLandmarkId(far), -1);
    EXPECT_EQ(lm()->FindLandmarkId(origin), 22);

    ASSERT_EQ(lm()->GetNumAiTriggers(), 2);
    EXPECT_EQ(lm()->GetAiTrigger(0)->z, -3.0f);
    EXPECT_EQ(lm()->FindAiTrigger("Tunnel"), lm()->GetAiTrigger(1));
    EXPECT_EQ(lm()->FindAiTrigger("tunnel"), nullptr);  // names match exactly
    // The 10 x 20 area becomes its diagonal, with z negated.
    const LevelAiTrigger* area = lm()->GetAiTrigger(1);
    // Nothing here calls ConvertAiTriggerAreas, so the areas are already converted when LevelInit
    // returns. Corners 0 and 1 now hold the ends of the diagonal; the second end was corner 2 in
    // the file.
    EXPECT_EQ(area->corners[0][0], 0.0f);
    // -0.0f compares equal to 0.0f, so this line accepts either sign.
    EXPECT_EQ(area->corners[0][2], -0.0f);
    EXPECT_EQ(area->corners[1][0], 10.0f);
    EXPECT_EQ(area->corners[1][1], 1.0f);
    EXPECT_EQ(area->corners[1][2], -20.0f);
    const float dx = area->corners[1][0] - area->corners[0][0], dz = area->corners[1][2] - area->corners[0][2];
    // 10 * 10 + 20 * 20 = 500. Height can be left out because both ends have y 1.
    EXPECT_FLOAT_EQ(std::sqrt(dx * dx + dz * dz), std::sqrt(500.0f));

    EXPECT_EQ(lm()->FindDebrisEmitterIndex("glass"), 1);
    EXPECT_EQ(lm()->FindDebrisEmitter("glass"), lm()->GetDebrisEmitter(1));
    // A name that is only the beginning of a stored one must not match.
    EXPECT_EQ(lm()->FindDebrisEmitterIndex("glas"), -1);
    EXPECT_EQ(lm()->FindParticleEmitterIndex("steam"), 1);
    EXPECT_EQ(lm()->GetNumParticleInstances(), 1);
    EXPECT_EQ(lm()->GetNumActors(), 2);
    ASSERT_NE(lm()->GetActorRecord(1), nullptr);
    EXPECT_EQ(lm()->GetActorRecord(1)->number, 7);
    EXPECT_EQ(lm()->GetActorRecord(1)->type, 1004);
    EXPECT_STREQ(lm()->GetActorRecord(1)->defName, "walker");
    EXPECT_FLOAT_EQ(lm()->GetActorRecord(1)->position[2], 12.5f);  // render coordinates, as stored
    EXPECT_EQ(lm()->GetNumActorPaths(), 0);  // never used
    EXPECT_EQ(lm()->FindActorPathIndex("walk"), -1);
    EXPECT_EQ(lm()->GetNumStaticObjects(), 1);
    EXPECT_EQ(lm()->FindSwapableTextureObjectIndex("billboard"), 0);
    EXPECT_EQ(lm()->FindSwapableTextureObject("Billboard"), nullptr);
    ASSERT_EQ(lm()->GetNumSoundLocators(), 1);
    EXPECT_EQ(lm()->GetSoundLocator(0)->z, -9.0f);
    EXPECT_TRUE(boxes.empty());

    // The CRC table is built before the first look-up by CRC. "steam" is the second emitter, hence
    // index 1.
    lm()->BuildParticleEmitterCRCs();
    EXPECT_EQ(lm()->FindParticleEmitterByCRC(GetCRCSystem()->StringCRC("steam")), 1);
    // Drops the output so far, so that "Bad Emitter" below can only come from the failed look-up.
    Log();
    EXPECT_EQ(lm()->FindParticleEmitterByCRC(GetCRCSystem()->StringCRC("fog")), -1);
    EXPECT_NE(Log().find("Bad Emitter\n"), std::string::npos);

    lm()->LevelDeInit();
    EXPECT_FALSE(lm()->isInit());
    EXPECT_EQ(gGOBDefs, nullptr);
    EXPECT_EQ(lm()->GetNumLandmarks(), 0);
    EXPECT_EQ(MEMCLASS_totalfree(CLASS_LEVEL), freeBefore);
    // Kept in a variable because a second call to Log would no longer return this text.
    const std::string log = Log();
    EXPECT_NE(log.find("levelmanager: start level deinit"), std::string::npos);
    EXPECT_NE(log.find("levelmanager: end level deinit"), std::string::npos);
}

// The fixture answers each assert box with Ignore, so the getters run on past the assert and their
// return value can be checked too.
TEST_F(LevelManagerTest, IndicesOutsideTheListsAssertAndGiveNothing) {
    WriteLevelDat(datakit::GobSection(), FullLevel());
    lm()->LevelInit();
    // The getters run while this table is being filled, so the boxes have all been collected
    // before the loop starts. Each case looks for its own text among them, and their order does
    // not matter.
    struct Case {
        const char* name;
        const void* record;
        const char* box;
    } cases[] = {
        {"static object past the end", lm()->GetStaticObject(1), "Index greater than the number of Static Objects"},
        {"static object below 0", lm()->GetStaticObject(-1), "Static Object Index less than 0"},
        {"swapable past the end", lm()->GetSwapableTextureObject(1),
         "Index greater than the number of Swapable Texture Objects"},
        {"AI trigger", lm()->GetAiTrigger(2), "bad AI trigger index"},
        {"debris emitter", lm()->GetDebrisEmitter(-1), "bad debris emitter index"},
        {"actor path", lm()->GetActorPath(0), "bad actor path index"},
        {"sound locator", lm()->GetSoundLocator(1), "index < numSoundLocators"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.record, nullptr) << c.name;
        EXPECT_TRUE(BoxSays(c.box)) << c.name;
    }
    EXPECT_EQ(lm()->GetLocator(locatorTypeStart, -1), nullptr);
    EXPECT_EQ(lm()->GetLandmark(2), nullptr);
    lm()->LevelDeInit();
}

// The fixture writes the track table but no "level.dat", so calling LevelInit straight away is the
// missing-file case.
TEST_F(LevelManagerTest, MissingLevelFileLeavesTheLevelEmpty) {
    lm()->LevelInit();
    EXPECT_FALSE(lm()->isInit());
    EXPECT_EQ(gGOBDefs, nullptr);
    // Must come before the two getters below, since asking an unloaded level for a record raises
    // the "isInit()" box.
    EXPECT_TRUE(boxes.empty());  // no message of its own
    EXPECT_EQ(lm()->GetLocator(locatorTypeStart, 0), nullptr);
    EXPECT_EQ(lm()->GetLandmark(0), nullptr);
    EXPECT_TRUE(BoxSays("isInit()"));
    // LevelDeInit has to cope with a level that never loaded.
    lm()->LevelDeInit();
}

// Counts and offsets of the file are checked against the bytes there are.
TEST_F(LevelManagerTest, DamagedLevelSectionIsRefusedListByList) {
    // 100000 landmarks of 20 bytes need 2000000 bytes. 0xFFFFFFFF reads as -1 in the signed count.
    // Offset 0x7FFFFFF0 plus two landmarks (40 bytes) gives 0x80000018, which no longer fits a
    // signed 32-bit number, so a bounds check must not wrap there. The vertex block belongs to
    // neither counted list, so both survive. 100 bytes are less than the 140-byte header, so both
    // come out empty.
    struct Case {
        const char* name;
        uint32_t at;  // header word changed
        uint32_t value;
        size_t cut;  // bytes of the section kept; 0 all
        int landmarks, aiTriggers;
    } cases[] = {
        {"landmark count past the end", datakit::kLevelHeaderLandmarkCount, 100000, 0, 0, 2},
        {"negative AI trigger count", datakit::kLevelHeaderAiTriggerCount, 0xFFFFFFFF, 0, 2, 0},
        {"landmark offset past the end", datakit::kLevelHeaderLandmarkOffset, 0x7FFFFFF0, 0, 0, 2},
        {"vertex block past the end", datakit::kLevelHeaderVertBlockOffset, 0x10000000, 0, 2, 2},
        {"header cut short", 0, 0, 100, 0, 0},
    };
    for (const Case& c : cases) {
        datakit::Bytes level = datakit::WriteLevelSection(FullLevel());
        // Zero means no change, so the header's first word cannot be chosen as a case. The value
        // is stored low byte first: 100000 is 0x000186A0 and becomes A0 86 01 00.
        if (c.at)
            for (int i = 0; i < 4; ++i) level[c.at + i] = uint8_t(c.value >> (8 * i));
        if (c.cut) level.resize(c.cut);
        datakit::GobSection gob;
        gob.tail = level;
        WriteLevelFile("level.dat", datakit::WriteGobSection(gob));
        // Emptied for each case, so that the count below is exactly one message per damaged load.
        boxes.clear();
        lm()->LevelInit();
        // The level still counts as loaded: damage costs only the lists it touches, even when the
        // whole header is unusable.
        EXPECT_TRUE(lm()->isInit()) << c.name;
        EXPECT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(lm()->GetNumLandmarks(), c.landmarks) << c.name;
        EXPECT_EQ(lm()->GetNumAiTriggers(), c.aiTriggers) << c.name;
        lm()->LevelDeInit();
    }
}

TEST_F(LevelManagerTest, CriticalRaceSectionsPairUpToTen) {
    struct Case {
        const char* text;
        int pairs;
    } cases[] = {{"10 20 30 40 50", 2}, {"", 0}, {nullptr, 0}};
    // The 3 selects the folder level03 and, with direction 1, the folder track00_3_1 that the
    // sections are read from.
    ArgManager::SetValue(ARG_TRACK, "3");
    gameRules()->SetData(kDirection, 1);
    WriteLevelDat(datakit::GobSection(), datakit::LevelSection(), "level03");
    const std::string dir = "tracks/criticalRaceSections/track00_3_1";
    Fs_MakeDirs(Host(dir));
    for (const Case& c : cases) {
        if (c.text)
            Write(dir + "/criticalRaceSections.txt", c.text);
        else
            std::remove(Host(dir + "/criticalRaceSections.txt").c_str());
        // A stale count from an earlier race. LevelInit must replace it even when the file is
        // empty or absent, or old sections would stay in force.
        gNumCriticalRaceSections = 7;
        lm()->LevelInit();
        EXPECT_EQ(gNumCriticalRaceSections, c.pairs) << (c.text ? c.text : "no file");
        lm()->LevelDeInit();
    }
    // Spaces and line breaks separate numbers alike, and pairs may share a line: (10, 20), then
    // (30, 40).
    Write(dir + "/criticalRaceSections.txt", "10 20\n30 40 50");
    lm()->LevelInit();
    EXPECT_EQ(gCriticalRaceSections[0][0], 10);
    EXPECT_EQ(gCriticalRaceSections[1][1], 40);
    EXPECT_EQ(gCriticalRaceSections[2][0], 50);  // half a pair, not counted
    lm()->LevelDeInit();

    std::string many;
    // 30 numbers would make 15 pairs, but the table has room for 10. The last one kept is (18,
    // 19), and 20 to 29 are dropped.
    for (int i = 0; i < 30; ++i) many += std::to_string(i) + "\n";
    Write(dir + "/criticalRaceSections.txt", many);
    lm()->LevelInit();
    EXPECT_EQ(gNumCriticalRaceSections, 10);
    EXPECT_EQ(gCriticalRaceSections[9][1], 19);
    lm()->LevelDeInit();
}

// A model file with the model "Tree" and two words "refs" that refer to a shape of level.fsh and
// to a name of the game's resolver.
datakit::Bytes LevelObject() {
    datakit::ElfWriter w;
    int d = w.AddSection(".data");
    std::string error;
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(datakit::ModelAdd(&w, d, {datakit::ModelDemo("Tree")}, &error)) << error;
    // The two words are adjacent, so the second lies at refs + 4 and the symbol spans 8 bytes.
    // Both start as 0, so the relocations leave plain addresses in them.
    uint32_t refs = w.AppendWord(d, 0);
    w.AppendWord(d, 0);
    w.AddSymbol("refs", "", d, refs, 8);
    w.AddRelocation(d, refs, Vexl::Elf::R_MIPS_32, w.AddUndefined("shape_lvl"));
    w.AddRelocation(d, refs + 4, Vexl::Elf::R_MIPS_32, w.AddUndefined("gStaticShadowColorScale"));
    datakit::Bytes out;
    EXPECT_TRUE(w.Build(datakit::ElfOptions(), &out, &error)) << error;
    return out;
}

TEST_F(LevelManagerTest, LevelModelsLoadWithTheLevelShapes) {
    // The platform start normally made the device; stand one in only when it could not.
    std::unique_ptr<Vexl::Device> own;
    if (!gVexlDev) {
        own = std::make_unique<Vexl::Device>();
        gVexlDev = own.get();
    }
    datakit::ShapeSpec shape;
    // The bank's shape "lvl" is what the undefined symbol "shape_lvl" in the model file resolves
    // to.
    shape.name = "lvl";
    datakit::Bytes bank;
    std::string error;
    ASSERT_TRUE(datakit::ShapeBankBuild({shape}, datakit::ShapeBankOptions(), &bank, &error)) << error;
    WriteLevelDat(datakit::GobSection(), FullLevel());
    WriteLevelFile("level.fsh", bank);
    WriteLevelFile("levelG.o", LevelObject());
    const uint32_t freeBefore = MEMCLASS_totalfree(CLASS_LEVEL);

    lm()->LevelInit();
    ASSERT_NE(lm()->GetLevelModel(), nullptr);
    EXPECT_EQ(lm()->GetCheckpointModel(), nullptr);  // no checkpoint files
    Vexl::Model* model = nullptr;
    lm()->FindRenderObject(&model, "tree");  // a name differing in case still finds it
    ASSERT_NE(model, nullptr);
    const uint32_t* words = static_cast<const uint32_t*>(lm()->GetLevelModel()->GetAddr("refs"));
    ASSERT_NE(words, nullptr);
    // The word holds a 32-bit address, so the pointer is narrowed to the same width for the
    // comparison.
    EXPECT_EQ(words[0], uint32_t(uintptr_t(SHAPE_pointer(lm()->GetLevelShapes(), 0))));
    EXPECT_EQ(words[1], uint32_t(uintptr_t(&gStaticShadowColorScale)));
    // Starts as true, so the check below passes only if the look-up itself reports the miss.
    bool found = true;
    Vexl::DynamicLoader::FindGlobalSymbol("shape_lvl", &found);
    EXPECT_FALSE(found);  // only registered while the model file loads

    RenderObject object;
    object.m_model = model;
    Log();
    // The object still holds the tree's model here. A miss must overwrite it with null and not
    // leave the earlier model attached.
    lm()->AttachRenderObject(&object, "Bush");
    EXPECT_EQ(object.m_model, nullptr);
    lm()->FindCheckpointRenderObject(&model, "Flag");
    EXPECT_EQ(model, nullptr);
    const std::string log = Log();
    EXPECT_NE(log.find("ERROR!!!!!! didn't find render object: Bush"), std::string::npos);
    EXPECT_NE(log.find("ERROR!!!!!! didn't find CHECKPOINT render object: Flag"), std::string::npos);

    lm()->LevelDeInit();
    EXPECT_EQ(lm()->GetLevelModel(), nullptr);
    EXPECT_EQ(MEMCLASS_totalfree(CLASS_LEVEL), freeBefore);
    // Cleared before own destroys the device at the end of the scope, or the global would point to
    // a dead device.
    if (own) gVexlDev = nullptr;
    EXPECT_TRUE(boxes.empty());
}

// Attaching a level model sets its "GifState" states to alpha-blended, alpha-tested drawing, and
// on a mirrored track selects the mirrored index lists (computation 1), reporting an index the
// variable cannot take.
TEST_F(LevelManagerTest, AttachedModelsGetTheirDrawStatesAndMirroring) {
    std::unique_ptr<Vexl::Device> own;
    if (!gVexlDev) {
        own = std::make_unique<Vexl::Device>();
        gVexlDev = own.get();
    }
    datakit::ModelSpec tree = datakit::ModelDemo("Tree");
    tree.variables.push_back({"ComputationIndex::MirrorIdx", 0, 1, {0x00010000u, 0x00000000u}});  // max 1, max 0
    // The data is given in 32-bit words, hence the size of two states divided by 4. It is all
    // zero, so whatever is set later was set by the attach call.
    tree.variables.push_back({"GifState::leaves", Vexl::ModelVariable::kStateArray, 1,
                              std::vector<uint32_t>(2 * sizeof(Vexl::GeoPrimState) / 4, 0), 2});
    datakit::Bytes object;
    std::string error;
    ASSERT_TRUE(datakit::ModelFileBuild({tree}, datakit::ElfOptions(), &object, &error)) << error;
    WriteLevelDat(datakit::GobSection(), FullLevel());
    // No "level.fsh" is written here, so the level models must also load without a shape bank.
    WriteLevelFile("levelG.o", object);
    gameRules()->SetData(kDirection, GameRules::kDirMirrored);

    lm()->LevelInit();
    ASSERT_NE(lm()->GetLevelModel(), nullptr);
    // Drops the text of the load, so that the index error below comes from attaching the model.
    Log();
    RenderObject object3d;
    lm()->AttachRenderObject(&object3d, "Tree");
    ASSERT_NE(object3d.m_model, nullptr);
    Vexl::Model* model = object3d.m_model;
    Vexl::ModelVariable* mirror = model->FindVariablesBegin("ComputationIndex::MirrorIdx");
    ASSERT_NE(mirror, model->VariablesEnd());
    const Vexl::ComputationIndex* index = static_cast<const Vexl::ComputationIndex*>(mirror->mpData);
    EXPECT_EQ(index[0].mIndex, 1);
    EXPECT_EQ(index[1].mIndex, 1);  // stored although above its maximum 0, and reported
    EXPECT_NE(Log().find("ERROR: Invalid computation index specified."), std::string::npos);

    // The part before "::" is enough to find "GifState::leaves".
    Vexl::ModelVariable* gif = model->FindVariablesBegin("GifState");
    ASSERT_NE(gif, model->VariablesEnd());
    ASSERT_EQ(gif->mCount, 2u);
    Vexl::GeoPrimState expected;
    // The states are compared byte by byte, so the expected one has to start from the same zeros
    // as the data in the file, including bits that no setter touches.
    std::memset(static_cast<void*>(&expected), 0, sizeof expected);
    expected.SetAlphaBlendMode(Vexl::ABM_BLEND);
    expected.SetTransparencyMethod(Vexl::TM_ALPHA);
    expected.SetDepthTestMethod(Vexl::DTM_GEQUAL);
    expected.SetAlphaCompareValue(0);
    expected.SetAlphaTestMethod(Vexl::ATM_GREATER);
    expected.SetAlphaTestEnable(true);
    const Vexl::GeoPrimState* states = static_cast<const Vexl::GeoPrimState*>(gif->mpData);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(std::memcmp(&states[i], &expected, sizeof expected), 0) << "state " << i;

    lm()->LevelDeInit();
    gameRules()->SetData(kDirection, GameRules::kDirForward);
    if (own) gVexlDev = nullptr;
}

}  // namespace levelmanager_test
