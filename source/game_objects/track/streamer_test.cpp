#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/special_effects/fog.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/streamer.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/utilities/debug/calltrace.h"
#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/meshsim.h"

namespace {

class StreamerTest : public leveltest::LevelTest {
protected:
    StreamerTest() { folder = "streamertest"; }
    void SetUp() override {
        LevelTest::SetUp();
        CallTrace_SetHook([this](const char* name, int argument) { calls.emplace_back(name, argument); });
    }
    void TearDown() override {
        CallTrace_SetHook({});
        track()->LevelDeInit();
        LevelTest::TearDown();
    }
    // A drive of n compartments with ids 1..n, each a road piece 40 m long.
    void WriteDrive(int n, const std::string& extra = "") {
        std::string ini = "[path]\r\nnodenum=" + std::to_string(n) + "\r\n" + extra;
        for (int i = 0; i < n; ++i) ini += "[node" + std::to_string(i) + "]\r\ncompartmentId=" + std::to_string(i + 1) + "\r\n";
        WriteLevelFile("drvpath.ini", datakit::Bytes(ini.begin(), ini.end()));
        for (int i = 0; i < n; ++i) WriteArchive(i + 1, 40.0f * i);
    }
    void WriteArchive(int id, float z0, size_t padding = 0) {
        datakit::MeshSim mesh = datakit::BuildRoad({{0, z0}, {0, z0 + 40}}, 10, 0, 1, 10);
        std::vector<datakit::BigEntry> entries = {{"mesh.sim", datakit::WriteMeshSim(mesh)}};
        if (padding) entries.push_back({"pad.bin", datakit::Bytes(padding, 0)});
        char name[64];
        std::snprintf(name, sizeof(name), "TRACKS/track00/comp%02d.viv", id);
        std::string error;
        ASSERT_TRUE(datakit::BigWriteFile(Host(name), entries, datakit::BigOptions{}, &error)) << error;
    }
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
    std::vector<std::pair<std::string, int>> calls;
};

TEST_F(StreamerTest, LevelLoadsEveryCompartmentOnceAndResetsReload) {
    WriteDrive(3, "[Tree-1Event-1]\r\nstartNode=1\r\n");
    Streamer* s = track();
    s->LevelInit();
    ASSERT_EQ(3, s->GetNumCompartments());
    EXPECT_EQ(1, s->GetPlayerCompartment(0));
    EXPECT_TRUE(s->IsPlayerForward(0));
    EXPECT_TRUE(Ground(20) && Ground(60) && Ground(100));
    EXPECT_FALSE(Ground(130));
    EXPECT_EQ(1, Count("Surface_ResetCarCompartments"));

    s->LevelReset();  // the system manager's first reset: already loaded
    EXPECT_TRUE(Ground(60));
    WriteArchive(2, 400.0f);  // new contents for compartment 1
    s->LevelReset();
    EXPECT_FALSE(Ground(60)) << "a second reset unloads and reloads";
    EXPECT_TRUE(Ground(420));
}

TEST_F(StreamerTest, ArchiveLargerThanItsBufferIsRefused) {
    WriteDrive(2);
    WriteArchive(2, 40.0f, 310000);
    track()->LevelInit();
    EXPECT_TRUE(Ground(20));
    EXPECT_FALSE(Ground(60));
    EXPECT_NE(std::string::npos, Log().find("more than its 307200-byte buffer"));
}

TEST_F(StreamerTest, DrivesNeedTwoCompartments) {
    WriteDrive(1);
    track()->LevelInit();
    EXPECT_EQ(0, track()->GetNumCompartments());
    EXPECT_FALSE(Ground(20));
    EXPECT_NE(std::string::npos, Log().find("needs at least 2"));
}

TEST_F(StreamerTest, DrawOrdersAndFog) {
    WriteDrive(4, "[effects2]\r\n");
    Streamer* s = track();
    s->LevelInit();
    s->GetSlot(0, 0)->SetFog(0.5f, 0.01f, 0xFF102030u, 60);
    s->ResetFog();
    EXPECT_FLOAT_EQ(0.5f, fogSystem()->GetNow().density);
    EXPECT_EQ(2, fogSystem()->GetNow().type);
    EXPECT_EQ(0xFF102030u, fogSystem()->GetNow().colour);
    s->GetSlot(0, 0)->SetFog(0.25f, 0.01f, 0xFF102030u, 60);
    s->UpdateFog();
    EXPECT_FLOAT_EQ(0.25f, fogSystem()->GetTarget().density);
    EXPECT_FLOAT_EQ(0.5f, fogSystem()->GetNow().density);

    SSCameraDirector view;
    s->Render(&view);  // the first frame draws every compartment
    calls.clear();
    s->Render(&view);
    std::vector<int> opaque;
    for (const auto& c : calls)
        if (c.first == "Compartment::DrawOpaque") opaque.push_back(c.second / 2);
    EXPECT_EQ((std::vector<int>{2, 1, 4}), opaque) << "next, current, previous by id";
    EXPECT_EQ(1, Count("StartLine::Draw"));

    calls.clear();
    s->SetPlayerCompartment(0, 0);
    EXPECT_TRUE(calls.empty()) << "moving to the current compartment changes nothing";
    EXPECT_EQ(nullptr, s->GetCompartment(3, 0));
}

}  // namespace
