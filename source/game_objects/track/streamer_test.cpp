/*
 * Writes small generated drives into a test level folder, lets the streamer load them, and checks
 * the result through ground queries, slot state, log text, message boxes and recorded trace calls.
 * A test usually writes its files first, calls LevelInit (or ReadTrackIni alone for the settings),
 * then steps Update or ReplayUpdate or works on one slot directly. Files have to be in place
 * before the load that reads them, and globals that a test changes are put back by hand. The
 * fixture's TearDown unloads the level after every test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <set>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "port/win/clock.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/special_effects/fog.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/streamer.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/utilities/debug/calltrace.h"
#include "tools/datakit/lib/particles.h"
#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/meshsim.h"
#include "tools/datakit/lib/trackfiles.h"
#include "tools/datakit/lib/trackmodel.h"
#include "source/sim/network/server.h"
#include "source/sim/render/pc/vexlinit.h"
#include "vexl/geoprimstate.h"
#include "vexl/model.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/utilities/ai_path/aipath.h"
#include "tools/datakit/lib/handling.h"
#include "source/utilities/file/fcache.h"
#include "pc/tarn/asyncfile.h"
#include "vexl/rendercontext.h"
#include "vexl/viewport.h"
#include "port/d3d8/d3d8.h"
#include "port/d3d8/raster.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/game_objects/fe/fe.h"
#include "source/utilities/input/replay.h"
#include "source/game_objects/special_effects/particlemanager.h"

namespace streamer_test {

// Fixture of the streamer tests. The hook set in SetUp records every trace note in calls, which
// lets a test see draws, parses and updates that leave no other mark.
class StreamerTest : public leveltest::LevelTest {
protected:
    StreamerTest() { folder = "streamertest"; }
    void SetUp() override {
        LevelTest::SetUp();
        // The hook captures this fixture, so TearDown has to take it away again before the fixture
        // is destroyed.
        CallTrace_SetHook([this](const char* name, int argument) { calls.emplace_back(name, argument); });
    }
    void TearDown() override {
        // Removed first: the unload below is then not recorded, and no later note can reach a
        // fixture that is gone.
        CallTrace_SetHook({});
        // Comes before the base class's TearDown. Some tests have already called LevelDeInit and
        // others never called LevelInit, so it has to cope with both.
        track()->LevelDeInit();
        LevelTest::TearDown();
    }
    // A drive of n compartments with ids 1..n, each a road piece 40 m long.
    void WriteDrive(int n, const std::string& extra = "") {
        // The extra text lands between the key of [path] and the first node, so it must bring its
        // own section headers. Slot numbers count from 0 and ids from 1: slot 2 is node2, has id
        // 3, is read from comp03.viv and covers z 80 to 120.
        std::string ini = "[path]\r\nnodenum=" + std::to_string(n) + "\r\n" + extra;
        for (int i = 0; i < n; ++i) ini += "[node" + std::to_string(i) + "]\r\ncompartmentId=" + std::to_string(i + 1) + "\r\n";
        WriteLevelFile("drvpath.ini", datakit::Bytes(ini.begin(), ini.end()));
        for (int i = 0; i < n; ++i) {
            WriteArchive(i + 1, 40.0f * i);
            WriteModel(i + 1, 40.0f * i);
        }
        datakit::Bytes persist;
        std::string error;
        // A failed ASSERT in a helper returns from the helper only; the test that called it still
        // runs on.
        ASSERT_TRUE(datakit::PersistArchiveBuild(&persist, &error)) << error;
        ASSERT_TRUE(datakit::WriteFile(Host("TRACKS/track00/persist.viv"), persist, &error)) << error;
    }
    // Writes the drawn half of a compartment, over the same 40 m as its archive. The model and the
    // archive are separate files, so a test can remove or replace one and keep the other.
    void WriteModel(int id, float z0) {
        datakit::Bytes model;
        std::string error;
        ASSERT_TRUE(datakit::CompartmentModelFile(datakit::CompartmentModel("comp" + std::to_string(id), z0, z0 + 40),
                                                  &model, &error))
            << error;
        char name[64];
        std::snprintf(name, sizeof(name), "TRACKS/track00/comp%02d.o", id);
        ASSERT_TRUE(datakit::WriteFile(Host(name), model, &error)) << error;
    }
    // Writes the half of a compartment that the ground queries use. The padding adds zero bytes to
    // make the archive larger, and glows adds a lightglow.dat entry with exactly the bytes given,
    // whole or damaged.
    void WriteArchive(int id, float z0, size_t padding = 0, const datakit::Bytes* glows = nullptr) {
        datakit::MeshSim mesh = datakit::BuildRoad({{0, z0}, {0, z0 + 40}}, 10, 0, 1, 10);
        std::vector<datakit::BigEntry> entries = {{"mesh.sim", datakit::WriteMeshSim(mesh)}};
        if (glows) entries.push_back({"lightglow.dat", *glows});
        if (padding) entries.push_back({"pad.bin", datakit::Bytes(padding, 0)});
        char name[64];
        std::snprintf(name, sizeof(name), "TRACKS/track00/comp%02d.viv", id);
        std::string error;
        ASSERT_TRUE(datakit::BigWriteFile(Host(name), entries, datakit::BigOptions{}, &error)) << error;
    }
    // True when a loaded compartment has ground at x 0 and the given z. Every query starts from a
    // fresh SimPos, so no result of an earlier query can help it.
    bool Ground(float z) {
        SimPos pos;
        BWorldSim_InitPos(&pos);
        const float p[3] = {0, 0, z};
        return BWorldSim_FindQuad(p, &pos) != 0;
    }
    int Count(const char* name) const {
        int n = 0;
        for (const auto& c : calls) n += c.first == name ? 1 : 0;
        return n;
    }
    // Name and argument of every trace note, in order of arrival. Tests clear it just before the
    // step they measure.
    std::vector<std::pair<std::string, int>> calls;
};

TEST_F(StreamerTest, LevelLoadsEveryCompartmentOnceAndResetsReload) {
    WriteDrive(3, "[Tree-1Event-1]\r\nstartNode=1\r\n");
    Streamer* s = track();
    s->LevelInit();
    ASSERT_EQ(3, s->GetNumCompartments());
    EXPECT_EQ(1, s->GetPlayerCompartment(0));
    EXPECT_TRUE(s->IsPlayerForward(0));
    // The middles of the three pieces. The road ends at z 120, so 130 has no ground.
    EXPECT_TRUE(Ground(20) && Ground(60) && Ground(100));
    EXPECT_FALSE(Ground(130));
    EXPECT_EQ(1, Count("Surface_ResetCarCompartments"));

    s->LevelReset();  // the system manager's first reset: already loaded
    EXPECT_TRUE(Ground(60));
    // Id 2 is slot 1. Its road moves from z 40..80 to 400..440, so after a real reload 60 has lost
    // its ground and 420 has gained some.
    WriteArchive(2, 400.0f);  // new contents for compartment 1
    s->LevelReset();
    EXPECT_FALSE(Ground(60)) << "a second reset unloads and reloads";
    EXPECT_TRUE(Ground(420));
}

// The drive's archives are read once each at level load: none for the empty slots beyond it.
TEST_F(StreamerTest, ALevelLoadReadsEachArchiveOnce) {
    WriteDrive(3);
    std::vector<std::string> reads;
    // The hook takes the place of the read, so it has to do the read itself and hand back the
    // result.
    Compartment_SetReadHook([&](const char* path, void* into, int32_t room) {
        reads.push_back(path);
        return FCache_LoadFileAt(path, into, room);
    });
    track()->LevelInit();
    // Taken away before the first ASSERT: a failing one leaves the test at once, and the hook
    // would go on referring to the local vector.
    Compartment_SetReadHook(nullptr);
    // Three reads and not six, although each compartment has a slot for each of the two players.
    ASSERT_EQ(reads.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NE(reads[i].find("comp0" + std::to_string(i + 1) + ".viv"), std::string::npos) << reads[i];
}

TEST_F(StreamerTest, ArchiveReadsAreTriedSixTimes) {
    WriteDrive(2);
    track()->LevelInit();
    Compartment* slot = track()->GetSlot(0, 0);
    std::vector<uint8_t> buffer(Compartment::kBufferSize);
    // Five failures leave the sixth try to succeed; with six, every try has failed and no seventh
    // follows. The read count is therefore 6 in both rounds and only Load's result differs.
    for (int failures : {5, 6}) {
        int reads = 0;
        Compartment_SetReadHook([&](const char* path, void* into, int32_t room) {
            // Zero counts as a failed read. The counter goes up before the comparison, so with 5
            // failures the calls 1 to 5 return 0 and call 6 reads the file.
            return ++reads <= failures ? 0 : FCache_LoadFileAt(path, into, room);
        });
        EXPECT_EQ(slot->Load(buffer.data()), failures < 6) << failures;
        EXPECT_EQ(reads, 6) << failures;
        // Starts the next round from an unloaded slot, and parts the slot from the local buffer
        // before that goes out of scope.
        slot->Unload();
    }
    Compartment_SetReadHook(nullptr);
}

// The background read: a slot asks for its archive and is loaded once the read is collected; a
// read that brings nothing is asked for again, and an unload waits out a read in flight.
TEST_F(StreamerTest, ABackgroundReadIsCollectedOnceAndAFailedOneIsAskedAgain) {
    WriteDrive(2);
    track()->LevelInit();
    Compartment* slot = track()->GetSlot(1, 0);
    slot->Unload();
    ASSERT_FALSE(Ground(60));
    std::vector<uint8_t> buffer(Compartment::kBufferSize);
    // Status 0 means that the read is still in flight. Waiting on the status collects nothing:
    // that is left to the slot, in IsLoaded or Unload.
    auto finish = [](int32_t handle) {
        while (ASYNCFILE_getstatus(uint32_t(handle)) == 0) Clock::Spin();
    };
    const std::string archive = Host("TRACKS/track00/comp02.viv");
    // With the archive renamed away the request still gets a valid handle; the failure shows only
    // when the read is collected.
    ASSERT_EQ(std::rename(archive.c_str(), (archive + ".away").c_str()), 0);
    slot->RequestLoad(buffer.data());
    const int32_t missing = slot->GetRequestHandle();
    ASSERT_GT(missing, 0);
    finish(missing);
    // IsLoaded is more than a query. It collects a finished read, and when that brought nothing it
    // sets the handle to -1, which makes the next call ask again.
    EXPECT_FALSE(slot->IsLoaded());
    EXPECT_EQ(slot->GetRequestHandle(), -1) << "nothing read: forgotten, to be asked for again";

    ASSERT_EQ(std::rename((archive + ".away").c_str(), archive.c_str()), 0);
    // Still false, since this call only starts the new read. The handle is positive again
    // afterwards.
    EXPECT_FALSE(slot->IsLoaded());  // asks again
    const int32_t handle = slot->GetRequestHandle();
    ASSERT_GT(handle, 0);
    finish(handle);
    EXPECT_TRUE(slot->IsLoaded());
    // The three handle values seen here: positive for a read asked for, 0 once it has been
    // collected with success, -1 when it has to be asked for again.
    EXPECT_EQ(slot->GetRequestHandle(), 0);
    EXPECT_EQ(ASYNCFILE_getstatus(uint32_t(handle)), -1) << "released once";
    // A second call must neither collect the released handle again nor lose the loaded state.
    EXPECT_TRUE(slot->IsLoaded());
    // Loaded means only that the bytes are in the buffer. Unpack turns them into the mesh that the
    // ground query finds.
    slot->Unpack(buffer.data());
    EXPECT_TRUE(Ground(60));

    slot->Unload();
    slot->RequestLoad(buffer.data());
    const int32_t pending = slot->GetRequestHandle();
    ASSERT_GT(pending, 0);
    // Unloading with the read still pending has to wait for it, or the read could go on writing
    // into a buffer that the slot has given up.
    slot->Unload();
    EXPECT_EQ(ASYNCFILE_getstatus(uint32_t(pending)), -1) << "the unload collected the read in flight";
    EXPECT_FALSE(slot->IsLoaded());  // no buffer: nothing asked
    EXPECT_EQ(slot->GetRequestHandle(), -1);
}

TEST_F(StreamerTest, ArchiveLargerThanItsBufferIsRefused) {
    WriteDrive(2);
    // Replaces the second archive. The 310000 bytes of padding alone exceed the 307200-byte
    // buffer; the first compartment must load all the same.
    WriteArchive(2, 40.0f, 310000);
    track()->LevelInit();
    EXPECT_TRUE(Ground(20));
    EXPECT_FALSE(Ground(60));
    EXPECT_NE(std::string::npos, Log().find("more than its 307200-byte buffer"));
}

TEST_F(StreamerTest, DrivesNeedTwoCompartments) {
    WriteDrive(1);
    track()->LevelInit();
    // The whole drive is refused: the count becomes 0, not 1, and the one compartment it names is
    // not loaded either.
    EXPECT_EQ(0, track()->GetNumCompartments());
    EXPECT_FALSE(Ground(20));
    EXPECT_NE(std::string::npos, Log().find("needs at least 2"));
}

TEST_F(StreamerTest, DrawOrdersAndFog) {
    WriteDrive(4, "[effects2]\r\n");
    Streamer* s = track();
    s->LevelInit();
    // Player 0 stands in compartment 0, so this slot's fog is the one that ResetFog and UpdateFog
    // hand on.
    s->GetSlot(0, 0)->GetFog() = {0.5f, 0.01f, 0, 0, 2, 0xFF102030u};
    s->GetSlot(0, 0)->GetFog().rampFrames = 60;
    s->ResetFog();
    EXPECT_FLOAT_EQ(0.5f, fogSystem()->GetDensity());
    EXPECT_EQ(2, fogSystem()->GetVertexMode());
    EXPECT_EQ(0xFF102030u, fogSystem()->GetColour());
    // ResetFog took the values at once; UpdateFog only sets the target, so the density has to move
    // a little and not jump to 0.25.
    s->GetSlot(0, 0)->GetFog().density = 0.25f;
    s->UpdateFog();
    // One eased step of 60 from 0.5 towards 0.25.
    EXPECT_LT(fogSystem()->GetDensity(), 0.5f);
    // An even sixtieth of the way would be 0.25 / 60, about 0.004, which gives 0.496. The bound of
    // 0.49 leaves room for the easing.
    EXPECT_GT(fogSystem()->GetDensity(), 0.49f);

    SSCameraDirector view;
    s->Render(&view);  // the first frame draws every compartment
    // Drops the notes of the first frame, which draws every compartment and would hide the order
    // checked here.
    calls.clear();
    s->Render(&view);
    // Half of the trace argument is the compartment's id.
    std::vector<int> opaque;
    for (const auto& c : calls)
        if (c.first == "Compartment::DrawOpaque") opaque.push_back(c.second / 2);
    // The player is in slot 0 of a ring of four: next is slot 1 (id 2), current is slot 0 (id 1),
    // and previous wraps round to slot 3 (id 4).
    EXPECT_EQ((std::vector<int>{2, 1, 4}), opaque) << "next, current, previous by id";
    EXPECT_EQ(1, Count("StartLine::Draw"));

    calls.clear();
    s->SetPlayerCompartment(0, 0);
    EXPECT_TRUE(calls.empty()) << "moving to the current compartment changes nothing";
    // Only 0, 1 and 2 name a compartment (next, current, previous); any other number gives null.
    EXPECT_EQ(nullptr, s->GetCompartment(3, 0));
}

// Settings of the drive: counts, ids, fog columns and colour packing.
TEST_F(StreamerTest, DriveSettingsFillTheSlots) {
    // Section effectsN belongs to node N. Slots 1, 3 and 4 get settings of their own here, and
    // slot 0 has none, so it shows the defaults.
    std::vector<datakit::IniSection> extra = {
        {"effects3", {{"BaseEqSun", "0"}, {"sunFogDensity", "0.5"}, {"sunFogColorR", "10"}, {"sunFogColorG", "20"},
                      {"sunFogColorB", "30"}, {"ngcFogRampFramespan", "12"}}},
        {"effects4", {{"sunFogColorR", "256"}, {"sunFogColorG", "0"}, {"sunFogColorB", "0"}}},
        {"effects1", {{"BaseEqSun", "0"}, {"baseFogDensity", "0.2"}, {"baseFogColorB", "7"}}},
    };
    std::vector<int> ids = {1, 2, 3, 4, 5};  // node5 has no compartmentId
    std::vector<datakit::IniSection> drive = datakit::DrivePathIni(6, ids, extra);
    // The last section stays in the file without keys, so node5 exists but says nothing about its
    // id.
    drive.back().keys.clear();
    const std::string text = datakit::IniText(drive);
    WriteLevelFile("drvpath.ini", datakit::Bytes(text.begin(), text.end()));
    Streamer* s = track();
    s->ReadTrackIni();
    ASSERT_EQ(s->GetNumCompartments(), 6);
    EXPECT_EQ(s->GetSlot(5, 0)->GetId(), 5);
    EXPECT_EQ(s->GetSlot(5, 1)->GetId(), 5);
    EXPECT_EQ(s->GetSlot(2, 1)->GetId(), 3);
    // For fog the second index picks the kind and not a player: column 0 holds the sun fog and
    // column 1 the base fog.
    const CompartmentFog& sun = s->GetSlot(3, 0)->GetFog();
    const CompartmentFog& base = s->GetSlot(3, 1)->GetFog();
    EXPECT_FLOAT_EQ(sun.density, 0.5f);
    // Red, green and blue go into the lower three bytes in that order under an alpha of FF: 10,
    // 20, 30 are 0A, 14, 1E.
    EXPECT_EQ(sun.colour, 0xFF0A141Eu);
    EXPECT_EQ(sun.rampFrames, 12);
    EXPECT_EQ(sun.consoleColour, 0xFF0A141Eu) << "console colour defaults to the components before";
    // The section gives no base density, so the default of 0.07 is used and not the sun's 0.5. The
    // colour checked below behaves differently: without base components it takes the sun's.
    EXPECT_FLOAT_EQ(base.density, 0.07f);
    EXPECT_FLOAT_EQ(base.skyDensity, 0.004f);
    EXPECT_EQ(base.colour, 0xFF0A141Eu);
    EXPECT_EQ(s->GetSlot(4, 0)->GetFog().colour, 0xFF000000u | (256u << 16)) << "components are not masked";
    EXPECT_EQ(s->GetSlot(4, 1)->GetFog().colour, s->GetSlot(4, 0)->GetFog().colour) << "base equals sun";
    EXPECT_FLOAT_EQ(s->GetSlot(1, 1)->GetFog().density, 0.2f);
    // Only blue is given for this base fog. Red and green fall back one by one to 133 and 131, the
    // same values that slot 0 shows without any section.
    EXPECT_EQ(s->GetSlot(1, 1)->GetFog().colour, 0xFF000000u | 133u << 16 | 131u << 8 | 7u);
    EXPECT_EQ(s->GetSlot(0, 0)->GetFog().colour, 0xFF000000u | 133u << 16 | 131u << 8 | 123u);
    EXPECT_EQ(s->GetSlot(0, 0)->GetFog().consoleType, 4);
    EXPECT_TRUE(boxes.empty());

    WriteLevelFile("drvpath.ini", [] {
        std::string text = datakit::IniText(datakit::DrivePathIni(60, {}));
        return datakit::Bytes(text.begin(), text.end());
    }());
    // The same file name was read a moment ago. Without the flush the cached text of the six-node
    // drive could be used again.
    IniCache_Flush();
    s->ReadTrackIni();
    EXPECT_EQ(s->GetNumCompartments(), 47);
    EXPECT_TRUE(BoxSays("num compartment is greater then kMaxNumCompartmentInADrive"));
}

// A level without its drive says so once, naming the file, and the race's wall queries find
// no track rather than asking about compartments that are not there.
TEST_F(StreamerTest, MissingDriveIsNamedOnceAndTheQueriesStayQuiet) {
    // No drive is written here, so LevelInit finds no drvpath.ini in the level folder.
    Streamer* s = track();
    s->LevelInit();
    EXPECT_EQ(s->GetNumCompartments(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(BoxSays("num compartments is 0 make sure you TRACKS\\track00\\level00\\drvpath.ini exists"))
        << boxes[0];
    EXPECT_TRUE(BoxSays("m_numCompartments"));
    // Ten steps of both kinds. Each would be a chance to report the missing track again, so the
    // number of boxes is checked after the loop.
    for (int step = 0; step < 10; ++step) {
        s->Update(step & 1);
        EXPECT_EQ(s->GetCompartment(1, 0), nullptr);
    }
    // Still the one box from LevelInit: a drive without compartments gives null quietly.
    EXPECT_EQ(boxes.size(), 1u) << boxes.back();
}

TEST_F(StreamerTest, StartSectionFollowsTheHumans) {
    std::vector<datakit::IniSection> extra = {
        {"Tree-1Event-1", {{"startNode", "1"}}},
        {"PlayerCop1", {{"startNode", "2"}, {"posX", "1.5"}, {"posZ", "-4"}}},
        {"PlayerCop2", {{"startNode", "3"}}},
    };
    std::string text = datakit::IniText(datakit::DrivePathIni(4, {1, 2, 3, 4}, extra));
    WriteLevelFile("drvpath.ini", datakit::Bytes(text.begin(), text.end()));
    GameRules* rules = gameRules();
    // Which of the two cars a human drives, and where that puts the players. Car 0 is the cop and
    // car 1 the racer.
    struct Case {
        bool cop, racer;
        int start, second;  // the start compartments of player columns 0 and 1
    } cases[] = {{false, true, 1, 1}, {true, true, 1, 1}, {true, false, 2, 3}};
    // The racer's start section wins whenever a human races, and then both columns get its node 1.
    // Only when the sole human is a cop do the columns get the two cop sections, nodes 2 and 3.
    for (const Case& c : cases) {
        rules->SetNumCars(2);
        rules->GetCarSlot(0)->mHuman = c.cop;
        rules->GetCarSlot(0)->mCop = 1;
        rules->GetCarSlot(1)->mHuman = c.racer;
        rules->GetCarSlot(1)->mCop = 0;
        Streamer* s = track();
        // The cars are set up before this point because the choice of start depends on who is
        // human. The drive file itself stays the same for all three cases.
        s->ReadTrackIni();
        // Where an earlier race left both columns, turned round: a restart puts both back.
        for (int p : {0, 1}) {
            s->SetCurrentCompartment(p, 0);
            s->SetPlayerForward(p, false);
        }
        s->LevelReset();
        EXPECT_EQ(s->GetPlayerCompartment(0), c.start) << c.cop << c.racer;
        EXPECT_EQ(s->GetPlayerCompartment(1), c.second) << c.cop << c.racer;
        EXPECT_TRUE(s->IsPlayerForward(0) && s->IsPlayerForward(1)) << c.cop << c.racer;
    }
    // Leaves the rules without cars, as the two slots were filled for this test only.
    rules->SetNumCars(0);
}

TEST_F(StreamerTest, AStartNodeOutsideTheDriveStartsAtNodeZero) {
    // Three ways to miss a drive of four: 47 is inside the slot array but beyond the drive, -1
    // lies below it, and 4 is one past the last node.
    for (const char* node : {"47", "-1", "4"}) {
        std::vector<datakit::IniSection> extra = {{"Tree-1Event-1", {{"startNode", node}}}};
        std::string text = datakit::IniText(datakit::DrivePathIni(4, {1, 2, 3, 4}, extra));
        WriteLevelFile("drvpath.ini", datakit::Bytes(text.begin(), text.end()));
        Streamer* s = track();
        ASSERT_TRUE(s->ReadTrackIni());
        s->LevelReset();
        EXPECT_EQ(0, s->GetPlayerCompartment(0)) << node;
        // The index 47 is a valid slot, so the limit that counts is the number of compartments in
        // the drive. The player stays where he was.
        s->SetPlayerCompartment(0, 47);
        EXPECT_EQ(0, s->GetPlayerCompartment(0)) << "a compartment outside the drive is refused";
    }
}

TEST_F(StreamerTest, LightingKeysMissingKeepTheTrackBefore) {
    datakit::Lighting lighting;
    lighting.glowScale = 75.0f;
    lighting.shadow[1] = 0.25f;
    std::string text = datakit::IniText(datakit::LightingIni(lighting));
    WriteLevelFile("lighting.ini", datakit::Bytes(text.begin(), text.end()));
    WriteDrive(2);
    track()->ReadTrackIni();
    EXPECT_FLOAT_EQ(gTrackGlows.scale, 75.0f);
    EXPECT_FLOAT_EQ(gAmbientShadow[1], 0.25f);
    // The second file has one key and no shadow section. Only the fade scale may change; the scale
    // of 75 and the shadow of 0.25 come from the first read and must survive.
    text = "[TrackGlows]\nGlowFadeScale=3\n";
    WriteLevelFile("lighting.ini", datakit::Bytes(text.begin(), text.end()));
    // Needed because the file was rewritten under a name that has already been read.
    IniCache_Flush();
    track()->ReadTrackIni();
    EXPECT_FLOAT_EQ(gTrackGlows.fadeScale, 3.0f);
    EXPECT_FLOAT_EQ(gTrackGlows.scale, 75.0f);
    EXPECT_FLOAT_EQ(gAmbientShadow[1], 0.25f);
    // These settings are globals and outlast the streamer's level, so they are put back for the
    // tests that follow.
    gTrackGlows = TrackGlowSettings();
    for (float& v : gAmbientShadow) v = 0.0f;
}

TEST_F(StreamerTest, GlowsOnlyFromAWholeGlowFileAndNeverOnADedicatedServer) {
    // One glow with two lights, the only file of the five cases that should give a glow.
    const datakit::Bytes one = datakit::WriteLightGlowData(1, {{{1, 2, 3}}, {{4, 5, 6}}});
    datakit::Bytes eight = one;
    eight.resize(8);
    datakit::Bytes cut = one;
    // A single byte short is enough to refuse the whole glow file; there is no partial result.
    cut.resize(cut.size() - 1);
    const datakit::Bytes none = datakit::WriteLightGlowData(0, {});
    struct Case {
        const char* what;
        const datakit::Bytes* file;
        bool dedicated;
        uint32_t glows;
    } cases[] = {{"whole", &one, false, 1},     {"8 bytes", &eight, false, 0}, {"cut short", &cut, false, 0},
                 {"no instances", &none, false, 0}, {"dedicated", &one, true, 0}};
    for (const Case& c : cases) {
        WriteDrive(2);
        // Replaces compartment 1's archive after WriteDrive has written the plain one. The ground
        // check further down shows that a refused glow file does not stop the rest of the archive
        // from loading.
        WriteArchive(1, 0.0f, 0, c.file);
        // Both flags are set before LevelInit, since it is the load that leaves the glows out on a
        // dedicated server.
        server()->SetRunning(c.dedicated);
        server()->SetDedicated(c.dedicated);
        Streamer* s = track();
        s->LevelInit();
        EXPECT_EQ(s->GetSlot(0, 0)->GetGlowCount(), c.glows) << c.what;
        EXPECT_TRUE(Ground(20)) << c.what;
        if (c.file == &one && !c.dedicated) {
            const LightGlowData data = s->GetSlot(0, 0)->GetLightGlowData();
            EXPECT_EQ(data.lightCount, 2u);
            float x;
            // A light's x is at byte 8 of its record. The record is reached through a byte
            // pointer, and memcpy copies the float without relying on its alignment.
            std::memcpy(&x, data.GetLight(1) + 8, 4);
            EXPECT_FLOAT_EQ(x, 4.0f);
        }
        // Unloaded inside the loop, so that each case starts with empty slots and the glow count
        // is seen to fall back to 0.
        s->LevelDeInit();
        EXPECT_EQ(s->GetSlot(0, 0)->GetGlowCount(), 0u);
    }
    server()->SetRunning(false);
    server()->SetDedicated(false);
}

// The alpha reference a model variable's draw state holds.
uint32_t AlphaReference(Vexl::Model* model, const char* name) {
    // Walks on until the name matches exactly, so a variable with a different name is never taken
    // for the one asked for.
    for (Vexl::ModelVariable* v = model->FindVariablesBegin(name); v != model->VariablesEnd(); ++v)
        if (std::strcmp(v->mpName, name) == 0) {
            uint32_t value = 0;
            // The cast holds only for variables that are draw states, so callers pass nothing but
            // State:: names.
            static_cast<Vexl::GeoPrimState*>(v->mpData)->GetAlphaCompareValue(&value);
            return value;
        }
    // Not found. The value differs from every reference the tests expect, so a missing variable
    // fails the comparison.
    return 0xFFFFFFFFu;
}

TEST_F(StreamerTest, CompartmentModelsTakeAlphaReferencesPartsAndMirroring) {
    WriteDrive(2);
    Streamer* s = track();
    s->LevelInit();
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    Compartment* slot = s->GetSlot(0, 0);
    Vexl::Model* model = slot->GetModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(AlphaReference(model, "State::alpha1"), 128u);
    EXPECT_EQ(AlphaReference(model, "State::alpha3"), 200u);
    EXPECT_EQ(AlphaReference(model, "State::alpha9"), 7u);
    EXPECT_EQ(AlphaReference(model, "State::alphaX"), 7u);
    for (int part : {kPartOpaque, kPartAlpha1, kPartOpaqueLOD, kPartAlpha1LOD}) EXPECT_NE(slot->GetPart(part), nullptr);
    // The demo model has no such part. Asking for it gives null, and asking whether it is visible
    // has to cope with that and say no.
    EXPECT_EQ(slot->GetPart(kPartAlpha1 + 1), nullptr);
    EXPECT_FALSE(slot->IsPartVisible(kPartAlpha1 + 1));
    float centre[3], radius = 0;
    ASSERT_TRUE(slot->GetPartBoundingSphere(kPartOpaque, centre, &radius));
    // The compartment runs from z 0 to 40, with its middle at 20; in the render frame z has the
    // opposite sign, hence -20.
    EXPECT_FLOAT_EQ(centre[2], -20.0f);
    EXPECT_FLOAT_EQ(radius, 58.0f);
    // A sphere block said to lie past the model's image is not read.
    uint32_t* opaque = slot->GetPart(kPartOpaque);
    // The low half of the part's word says where its sphere block lies. It is overwritten with
    // FFFF, past the end of the image, and put back afterwards because the model is still in use.
    const uint32_t kept = *opaque;
    *opaque = (kept & 0xFFFF0000u) | 0xFFFFu;
    EXPECT_FALSE(slot->GetPartBoundingSphere(kPartOpaque, centre, &radius));
    *opaque = kept;
    // Captures the pointer by reference, so after the reload below the same lambda reads the new
    // model.
    auto mirror = [&] {
        Vexl::ModelVariable* v = model->FindVariablesBegin("ComputationIndex::MirrorIdx");
        return static_cast<Vexl::ComputationIndex*>(v->mpData)->mIndex;
    };
    EXPECT_EQ(mirror(), 0);

    // On a mirrored track the model's index lists are mirrored.
    gameRules()->SetData(kDirection, GameRules::kDirMirrored);
    // Mirroring is applied while the model loads. Changing the direction does nothing for a model
    // already there, so it has to be unloaded and loaded again.
    slot->UnloadModel();
    slot->LoadModel();
    // Put back directly after the load and before the ASSERT, which could leave the test early
    // with the track still mirrored.
    gameRules()->SetData(kDirection, GameRules::kDirForward);
    // The old pointer belongs to the unloaded model and has to be fetched again.
    model = slot->GetModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(mirror(), 1);
}

TEST_F(StreamerTest, LowDetailPartsOnlyWithLodAndSlotsWithoutAModelAreSkipped) {
    WriteDrive(3);
    // Only the model of slot 2 goes; its archive stays, so the slot itself still loads.
    std::remove(Host("TRACKS/track00/comp03.o").c_str());
    Streamer* s = track();
    s->LevelInit();
    EXPECT_TRUE(BoxSays("compartment o failed to load"));
    Compartment* slot = s->GetSlot(0, 0);
    ASSERT_NE(slot->GetModel(), nullptr);
    EXPECT_EQ(s->GetSlot(2, 0)->GetModel(), nullptr);
    SSCameraDirector view;
    s->Render(&view);
    s->Render(&view);  // parts now need their spheres in view: no view is current, so they are drawn
    for (bool lod : {false, true}) {
        calls.clear();
        slot->DrawOpaque(lod);
        // One opaque part without low detail, two with it: the low-detail part is drawn in
        // addition to the full one and not in its place.
        EXPECT_EQ(Count("Compartment::DrawModel"), lod ? 2 : 1) << lod;
        // The parts share one model, and a pass picks its own by showing and hiding them. After
        // the alpha pass the opaque part must be hidden again, and the low-detail alpha part shown
        // only with lod.
        slot->DrawAlpha(lod);
        EXPECT_TRUE(Vexl::ModelPart::IsShown(slot->GetPart(kPartAlpha1))) << lod;
        EXPECT_EQ(Vexl::ModelPart::IsShown(slot->GetPart(kPartAlpha1LOD)), lod);
        EXPECT_FALSE(Vexl::ModelPart::IsShown(slot->GetPart(kPartOpaque)));
    }
    calls.clear();
    // All three kinds of draw have to return without a note for a slot that has no model.
    s->GetSlot(2, 0)->DrawOpaque(true);
    s->GetSlot(2, 0)->DrawAlpha(true);
    s->GetSlot(2, 0)->DrawForReflection();
    EXPECT_TRUE(calls.empty());
    s->LevelDeInit();
    EXPECT_EQ(slot->GetModel(), nullptr);
}

TEST_F(StreamerTest, ParticlesNeedBothFilesAndAreRemadeAtEveryUnpack) {
    WriteDrive(2);
    // Both archives get the same piece of road, as no ground is asked for here.
    const datakit::MeshSim mesh = datakit::BuildRoad({{0, 0}, {0, 40}}, 10, 0, 1, 10);
    auto archive = [&](int id, bool shapes) {
        std::vector<datakit::BigEntry> entries = {{"mesh.sim", datakit::WriteMeshSim(mesh)},
                                                  {"particle.mpb", datakit::ParticleFileBuild(datakit::DemoParticles())}};
        // The shapes only have to be present for the manager to be made; 64 zero bytes will do.
        if (shapes) entries.push_back({"particle.fsh", datakit::Bytes(64, 0)});
        char name[64];
        std::snprintf(name, sizeof(name), "TRACKS/track00/comp%02d.viv", id);
        std::string error;
        ASSERT_TRUE(datakit::BigWriteFile(Host(name), entries, datakit::BigOptions{}, &error)) << error;
    };
    archive(1, true);
    archive(2, false);
    Streamer* s = track();
    s->LevelInit();
    Compartment* with = s->GetSlot(0, 0);
    ASSERT_NE(with->GetParticleManager(), nullptr);
    EXPECT_TRUE(with->GetParticleManager()->IsActive());
    EXPECT_EQ(s->GetSlot(1, 0)->GetParticleManager(), nullptr) << "particle.mpb without particle.fsh";
    calls.clear();
    with->UpdateParticles(true);
    s->GetSlot(1, 0)->UpdateParticles(true);
    // One update for two calls: the slot without a manager ignores its own.
    EXPECT_EQ(Count("ParticleManager::Update"), 1);

    // Unpacking a slot again (a teleport) gives up the old manager for a new one.
    std::vector<uint8_t> buffer(Compartment::kBufferSize);
    // Load fills the buffer once, and both Unpack calls then work from the same bytes. Each parses
    // the particles anew, which gives the count of 2.
    ASSERT_TRUE(with->Load(buffer.data()));
    calls.clear();
    with->Unpack(buffer.data());
    with->Unpack(buffer.data());
    EXPECT_EQ(Count("ParticleManager::Parse"), 2);
    ASSERT_NE(with->GetParticleManager(), nullptr);
    // The particle manager goes with the unload, even after a repeated unpack.
    with->Unload();
    EXPECT_EQ(with->GetParticleManager(), nullptr);
}

// A view whose focus point stands in the middle of compartment slot c (each slot 40 m of road).
struct FocusView {
    // Puts its own director in place of the first player's and remembers the old one, so the
    // streamer sees this focus point as player 0's.
    explicit FocusView(int c) {
        saved = gCameraDirectors[0];
        gCameraDirectors[0] = &director;
        At(c);
    }
    // Runs even when an ASSERT leaves the test early; the global would otherwise keep pointing at
    // a director on a dead stack frame.
    ~FocusView() { gCameraDirectors[0] = saved; }
    void At(int c) {
        // Slot 5, for example, covers z 200 to 240, so its middle is at 220.
        const float point[3] = {0, 0, 40.0f * float(c) + 20.0f};
        director.SetFocusPoint(point);
    }
    SSCameraDirector director;
    SSCameraDirector* saved;
};

TEST_F(StreamerTest, LivePlayersMoveOnAtTheRingsEndAndOnlyOnOddSteps) {
    WriteDrive(10);
    Streamer* s = track();
    s->LevelInit();
    s->SetCurrentCompartment(0, 8);
    // Sets the current compartment, the direction and the target together. Forward from 9 the
    // target is two ahead: 9 + 2 wraps round to 1 in a ring of ten.
    s->SetPlayerDirection(0, 9, true);
    ASSERT_EQ(s->GetPlayerCompartment(0), 9);
    ASSERT_EQ(s->GetLoadTarget(0), 1);
    FocusView view(0);  // no car: counts as driving forward
    calls.clear();
    s->Update(false);
    EXPECT_EQ(s->GetPlayerCompartment(0), 9) << "the logic runs on odd steps only";
    // The focus point is in slot 0, which follows slot 9 in the ring, so the player moves on
    // across the end.
    s->Update(true);
    EXPECT_EQ(s->GetPlayerCompartment(0), 0);
    EXPECT_EQ(s->GetLoadTarget(0), 1) << "moving on keeps the target";
    EXPECT_EQ(s->GetLoadState(0), 1);
    EXPECT_TRUE(s->IsPlayerForward(0));
    view.At(1);
    s->Update(true);
    EXPECT_EQ(s->GetPlayerCompartment(0), 1);
    view.At(5);  // far away: not in the next compartment, so no move
    s->Update(true);
    EXPECT_EQ(s->GetPlayerCompartment(0), 1);
}

// A driver on a path along +z, segment 0, driving the path's way.
struct PathDriver : aitest::IdleDriver {
    // Gives the streamer the path against which it measures the car's speed.
    const AI::Path* getPath() const override { return path; }
    int getSegmentIndex() const override { return 0; }
    const AI::Path* path = nullptr;
};

TEST_F(StreamerTest, APlayerTurnsRoundOnlyWhenReversingFasterThanOneMetrePerSecond) {
    WriteDrive(10);
    std::string error;
    ASSERT_TRUE(datakit::WriteCarHandling(Host("CARS"), "demo", datakit::DemoHandling(), &error)) << error;
    // Makes the car loader read the handling files just written and not something cached earlier.
    IniCache_Flush();
    Streamer* s = track();
    s->LevelInit();
    AI::Segment nodes[2] = {};
    // The second node lies 10 m along z from the first, which gives the path its direction.
    nodes[1].z = 10;
    AI::Path path;
    path.setSegments(nodes, 2, "ahead");
    PathDriver* driver = new PathDriver;  // the entity list owns it
    driver->path = &path;
    Car_tObj* car = carManager()->LoadCar("demo", 0, driver, 2, 0, -1);
    ASSERT_NE(car, nullptr);
    FocusView view(0);
    // The streamer takes the player's car from the view. Without one the player counts as driving
    // forward, as in the test before.
    view.director.SetCar(car);
    // The body frame's z runs against the path's: +z body speed is backwards along the path.
    car->GetBody()->linearVel[2] = 0.9f;
    // At 0.9 m/s the car already rolls backwards but is below the limit, so direction and state
    // stay as they were.
    s->Update(true);
    EXPECT_TRUE(s->IsPlayerForward(0));
    EXPECT_EQ(s->GetLoadState(0), 1);
    car->GetBody()->linearVel[2] = 1.5f;
    s->Update(true);
    EXPECT_FALSE(s->IsPlayerForward(0));
    // Backwards the target is two before: 0 - 2 wraps round to 8 in a ring of ten.
    EXPECT_EQ(s->GetLoadTarget(0), 8) << "two before the current compartment";
    EXPECT_EQ(s->GetLoadState(0), 0);
    // The turn sets the new target and state 0 in one step, and the next step finds the target
    // loaded. LevelInit has loaded every compartment, so one step is enough.
    s->Update(true);
    EXPECT_EQ(s->GetLoadState(0), 1) << "the target is loaded";
    // The car is freed while the path and the view it was tied to still exist.
    carManager()->FreeCars();
    driver->path = nullptr;  // the path ends with this test, the driver with the systems
}

TEST_F(StreamerTest, ReplayStreamingFollowsTheRecordingOrEndsTheRace) {
    WriteDrive(10);
    Streamer* s = track();
    s->LevelInit();
    FocusView view(0);
    // A recorded state is the player, the compartment and the direction, with 0 for backwards.
    Replay* recording = replay();
    ASSERT_NE(recording, nullptr);
    // Cleared so that the 23 checked later can only come from the replay failing here.
    frontEnd()->SetResult(0);

    // The current compartment with a flipped direction: the target turns and the state waits.
    recording->SetStreamerState(0, 0, 0);
    // The recorded compartment is the current one and only the direction differs, so this takes
    // the turning branch: target 0 - 2, which is 8, and state 0 until the next step.
    s->ReplayUpdate(true);
    EXPECT_FALSE(s->IsPlayerForward(0));
    EXPECT_EQ(s->GetLoadTarget(0), 8);
    EXPECT_EQ(s->GetLoadState(0), 0);
    s->ReplayUpdate(true);
    EXPECT_EQ(s->GetLoadState(0), 1);

    // Moving on to the previous compartment.
    view.At(9);
    // The camera was moved along with the recording: a focus point outside the compartments around
    // the player would end the race.
    recording->SetStreamerState(0, 9, 0);
    // Called before the step and its text dropped, so that the search below is about what the step
    // writes.
    Log();
    s->ReplayUpdate(true);
    EXPECT_EQ(s->GetPlayerCompartment(0), 9);
    EXPECT_EQ(s->GetLoadTarget(0), 7);
    EXPECT_NE(Log().find("comp load - sim elapsed tick"), std::string::npos);
    EXPECT_FALSE(s->HasStreamingFailed());

    // Two compartments away: the replay is lost, and no check runs after.
    recording->SetStreamerState(0, 7, 0);
    // From 9 the recording may stay or go to a neighbour, 8 or 0. Seven is two away and cannot be
    // followed.
    s->ReplayUpdate(true);
    EXPECT_TRUE(s->HasStreamingFailed());
    EXPECT_EQ(frontEnd()->GetMode(), 23);
    EXPECT_TRUE(BoxSays("Replay returned a bugus compartment index"));
    recording->SetStreamerState(0, 9, 0);
    // After the failure the update no longer follows the recording, and the player's compartment
    // stays at 9.
    s->ReplayUpdate(true);
    EXPECT_EQ(s->GetPlayerCompartment(0), 9);
}

TEST_F(StreamerTest, AResetDoesNotWaitForATargetThatCannotBeRead) {
    WriteDrive(6);
    Streamer* s = track();
    s->LevelInit();
    FocusView view(0);
    replay()->SetStreamerState(0, 0, 0);  // turn round: the target becomes slot 4
    s->ReplayUpdate(true);
    ASSERT_EQ(s->GetLoadState(0), 0);
    ASSERT_EQ(s->GetLoadTarget(0), 4);
    // Slot 4 has id 5. With the slot unloaded and its archive deleted, the target can never
    // arrive.
    s->GetSlot(4, 0)->Unload();
    std::remove(Host("TRACKS/track00/comp05.viv").c_str());
    Log();
    // The first reset after LevelInit does not reload the track but still waits for the targets.
    // It has to give up on this one and set the state back to 1, or the reset would never end.
    s->LevelReset();
    EXPECT_NE(Log().find("compartment slot 4 cannot be read; not waiting for it"), std::string::npos);
    EXPECT_EQ(s->GetLoadState(0), 1);
}

TEST_F(StreamerTest, AReplayCameraOutsideTheThreeCompartmentsEndsTheRace) {
    WriteDrive(10);
    Streamer* s = track();
    s->LevelInit();
    // The camera is in slot 5 while the recording says slot 0, whose neighbours are 9 and 1.
    FocusView view(5);
    replay()->SetStreamerState(0, 0, 1);
    frontEnd()->SetResult(0);
    Log();
    // The recorded compartment itself is valid; it is the check against the camera that ends the
    // race here.
    s->ReplayUpdate(true);
    EXPECT_NE(Log().find("OutOfBoundsCount tick"), std::string::npos);
    EXPECT_TRUE(BoxSays("Replay is out of sync, you better fix it"));
    EXPECT_TRUE(s->HasStreamingFailed());
    EXPECT_EQ(frontEnd()->GetMode(), 23);
}

// The demo compartments from behind the start, looking down the road: textured grey asphalt with
// white lane lines. The first frame, which draws all four, is kept as a PNG in the test's temporary
// folder; the second draws the current compartment and its two neighbours.
TEST_F(StreamerTest, TheTrackPassDrawsTheCompartmentModels) {
    WriteDrive(4);
    Streamer* s = track();
    s->LevelInit();
    ASSERT_NE(gVexlDisp, nullptr);
    float w = 0, h = 0;
    gVexlDisp->GetSize(&w, &h);
    gVexlView->SetPerspective(60.0f, w / h, 1.0f, 1000.0f);
    // 4 m up, 8 m behind the start, facing along the road (-z in the render frame).
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -4, -8, 1};
    // The last row of the matrix moves the world by -4 in y and -8 in z, which puts the eye at y 4
    // and z 8.
    gVexlView->SetViewMatrix(view);
    SSCameraDirector director;
    std::vector<uint32_t> image;
    uint32_t fw = 0, fh = 0;
    for (int frame = 0; frame < 2; ++frame) {  // the first frame draws every compartment whole
        gVexlDisp->BeginFrame();
        RenderObject_BeginViewClear(gVexlView);
        gVexlView->ClearViewPort(3u);
        RenderObject_End2D();
        s->Render(&director);
        gVexlView->EndView();
        IDirect3DSurface8* back = nullptr;
        // GetBackBuffer adds a reference to the surface, which the Release below gives back in
        // every frame.
        Vexl::gD3DDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
        ASSERT_NE(back, nullptr);
        D3DSURFACE_DESC desc;
        back->GetDesc(&desc);
        fw = desc.Width;
        fh = desc.Height;
        image.resize(size_t(fw) * fh);
        // Copied row by row because the surface's pitch may be larger than the width times four
        // bytes.
        for (uint32_t y = 0; y < fh; ++y) std::memcpy(&image[size_t(y) * fw], back->Bits() + y * back->Pitch(), fw * 4);
        back->Release();
        // The pixels are copied before this call, while the back buffer still holds the frame just
        // drawn.
        gVexlDisp->EndFrame();
        // Only the first frame goes to the PNG. The image is overwritten in the second pass, so
        // the counts below are about the second frame.
        if (frame == 0) D3D8_WritePng((testing::TempDir() + "streamer_track_pass.png").c_str(), image.data(), fw, fh);
    }
    // Asphalt: greys about 707070 (its texture's grit in many shades, not one flat colour).
    int road = 0, line = 0;
    std::set<uint32_t> greys;
    // Only the lower half is scanned, where the road lies below the horizon.
    for (uint32_t y = fh / 2; y < fh; ++y)
        for (uint32_t x = 0; x < fw; ++x) {
            const uint32_t c = image[y * fw + x] & 0xFFFFFF;
            const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
            // Grey means that neighbouring channels differ by at most 6, and the level has to be
            // within 50 to 90 hex, around the texture's 70.
            if (std::abs(r - g) <= 6 && std::abs(g - b) <= 6 && g >= 0x50 && g <= 0x90) {
                ++road;
                greys.insert(uint32_t(g));
            }
            // Lane lines count as pixels with all three channels above C0, well clear of the
            // asphalt's range.
            line += r > 0xC0 && g > 0xC0 && b > 0xC0;
        }
    // A twentieth of the whole image, which is a tenth of the half that was scanned: at 640 by
    // 480, more than 15360 pixels.
    EXPECT_GT(road, int(fw * fh / 20));
    // The range allows 65 levels. A flat fill would give a single one, so 12 or more show that the
    // texture was sampled.
    EXPECT_GE(greys.size(), 12u);
    EXPECT_GT(line, 10);
}

}  // namespace streamer_test
