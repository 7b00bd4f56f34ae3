/*
 * Tests the persistent compartment against archives and levels that are written on the spot and
 * then loaded. The fixture writes persist.viv and the level files; a test then calls Load and
 * looks at the models, the sun glow and the order of the fog calls, which a trace hook collects in
 * calls. WriteArchive and WriteLevel have to run before Load, since the glow needs both sun.fsh
 * from the archive and a sun locator from the level.
 */
#include "source/game_objects/track/persistcompartment.h"

#include <cmath>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "source/game_objects/special_effects/sunlightglow.h"
#include "source/game_objects/track/streamer.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/file/readyviv.h"
#include "source/utilities/file/textureconversion.h"
#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/trackmodel.h"
#include "vexl/viewport.h"

namespace persistcompartment_test {

// CRC-32 as the archive check computes it, written out here to check it independently.
uint32_t Crc32(const datakit::Bytes& bytes) {
    // The register starts at all ones and is inverted at the end, so no bytes at all give 0, the
    // value ComputeArchiveCrc also has for an empty archive.
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        crc ^= b;
        // One bit leaves at the low end each round, and the polynomial is folded in only when that
        // bit was 1.
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

class PersistTest : public leveltest::LevelTest {
protected:
    PersistTest() { folder = "persisttest"; }
    void SetUp() override {
        LevelTest::SetUp();
        // The hook holds this fixture's address, so TearDown has to clear it before the fixture
        // goes away.
        CallTrace_SetHook([this](const char* name, int argument) { calls.emplace_back(name, argument); });
    }
    void TearDown() override {
        CallTrace_SetHook({});
        persist.Unload();
        levelManager()->LevelDeInit();
        LevelTest::TearDown();
    }
    void WriteArchive(const datakit::PersistContents& contents = datakit::PersistContents()) {
        std::string error;
        ASSERT_TRUE(datakit::PersistArchiveBuild(&archive, &error, contents)) << error;
        ASSERT_TRUE(datakit::WriteFile(Host("TRACKS/track00/persist.viv"), archive, &error)) << error;
        ReadyViv_Flush();  // the archive's directory is cached
    }
    // A level with these sun locators and a lighting.ini of the given text.
    void WriteLevel(std::vector<std::vector<float>> suns, const std::string& lighting) {
        datakit::LevelSection level;
        for (const auto& at : suns) {
            datakit::LevelLocatorRec sun;
            for (int i = 0; i < 3; ++i) sun.position[i] = at[size_t(i)];
            // The locators keep the order of suns, which matters because the glow is expected at
            // the first one.
            level.locators[4].push_back(sun);
        }
        WriteLevelDat(datakit::GobSection(), level);
        WriteLevelFile("lighting.ini", datakit::Bytes(lighting.begin(), lighting.end()));
        levelManager()->LevelInit();
    }
    std::vector<int> FogCalls() const {
        std::vector<int> fog;
        for (const auto& c : calls)
            if (c.first == "FogSystem::Apply") fog.push_back(c.second);
        return fog;
    }
    PersistCompartment persist;
    datakit::Bytes archive;
    std::vector<std::pair<std::string, int>> calls;
};

TEST_F(PersistTest, LoadsTheTrackTheSkyAndTheSunOfTheArchive) {
    WriteArchive();
    WriteLevel({{10, 20, 30}, {-5, -5, -5}}, "[TrackGlows]\nGlowScale=2\n");
    persist.Load();
    EXPECT_NE(persist.GetTrackShapes(), nullptr);
    EXPECT_NE(persist.GetGlowShapes(), nullptr);
    ASSERT_NE(persist.GetTrackModel(), nullptr);
    EXPECT_NE(persist.GetTrackPart(kPartOpaque), nullptr);
    EXPECT_EQ(persist.GetTrackPart(kPartAlpha1), nullptr);
    ASSERT_NE(persist.GetSkyModel(), nullptr);
    ASSERT_NE(persist.GetSunGlow(), nullptr);
    const SunLightGlow* sun = persist.GetSunGlow();
    // The glow is expected 2000 units out in the direction of the locator: (10, 20, 30) is about
    // 37.42 long, so the factor is about 53.45 and x becomes about 534.5.
    const float toSun = 2000.0f / std::sqrt(10.0f * 10.0f + 20.0f * 20.0f + 30.0f * 30.0f);
    EXPECT_FLOAT_EQ(sun->GetPosition()[0], 10.0f * toSun) << "the first sun locator";
    EXPECT_EQ(sun->GetGlow().m_width, 2000.0f);
    EXPECT_EQ(sun->GetGlow().m_colour, 0xFFFFFFFFu);
    EXPECT_TRUE(persist.IsSunRendered());

    // The sky hangs below the camera between the sky fog and the normal fog.
    persist.DrawSky(nullptr);
    EXPECT_EQ(FogCalls(), (std::vector<int>{3, 1}));
    EXPECT_FLOAT_EQ(Vexl::ViewPort::gpModelMatrix[13], -PersistCompartment::kSkyDrop);
    calls.clear();
    persist.Draw(nullptr);
    persist.DrawReflection(nullptr);
    // Both passes draw the sky, so after the clear the pair 3, 1 comes twice.
    EXPECT_EQ(FogCalls(), (std::vector<int>{3, 1, 3, 1}));

    persist.Unload();
    EXPECT_EQ(persist.GetTrackModel(), nullptr);
    EXPECT_EQ(persist.GetSunGlow(), nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PersistTest, MissingPiecesLeaveTheirFeaturesOut) {
    datakit::PersistContents bare;
    bare.sky = false;
    bare.sun = false;
    WriteArchive(bare);
    WriteLevel({{1, 2, 3}}, "[SunGlow]\nred=0.5\nsize=900\n");
    persist.Load();
    EXPECT_NE(persist.GetTrackModel(), nullptr);
    EXPECT_EQ(persist.GetSkyModel(), nullptr);
    EXPECT_EQ(persist.GetSunGlow(), nullptr) << "no sun.fsh";
    persist.Draw(nullptr);
    EXPECT_TRUE(FogCalls().empty()) << "without a sky the fog is not switched";

    // With the sun's shapes the lighting's values are handed over.
    WriteArchive();
    // Loaded again with no Unload in between, so Load has to work on a compartment that already
    // holds a model.
    persist.Load();
    ASSERT_NE(persist.GetSunGlow(), nullptr);
    EXPECT_EQ(persist.GetSunGlow()->GetGlow().m_width, 900.0f);
    // Half of 255 is 127.5 and the fraction is dropped; green is not in lighting.ini and stays at
    // full.
    EXPECT_EQ(persist.GetSunGlow()->GetGlow().m_red, 127);
    EXPECT_EQ(persist.GetSunGlow()->GetGlow().m_green, 255);

    // No sun locator: no glow.
    levelManager()->LevelDeInit();
    WriteLevel({}, "");
    persist.Load();
    EXPECT_EQ(persist.GetSunGlow(), nullptr);
}

TEST_F(PersistTest, TrackDetailZeroHalvesTheArchivesShapes) {
    for (int detail : {0, 1, 2}) {
        gameRules()->GetDetailSettings()->mTrackDetail = detail;
        TexConvOptions options(&gTextureConversion);
        PersistCompartment::SetConversionOptions(&options);
        EXPECT_EQ(options.mOption7, detail == 0 ? 1 : 0) << detail;
        EXPECT_EQ(options.mOption8, 1);
        EXPECT_EQ(options.mOption9, 1);
    }
    // The loop leaves detail 2 behind in the game rules, so a fixed value is put back for what
    // runs after.
    gameRules()->GetDetailSettings()->mTrackDetail = 1;
}

TEST_F(PersistTest, ArchiveCrcIsTheCrc32OfTheFile) {
    EXPECT_EQ(persist.ComputeArchiveCrc(), 0u) << "no archive";
    WriteArchive();
    EXPECT_EQ(persist.ComputeArchiveCrc(), Crc32(archive));
}

}  // namespace persistcompartment_test
