/*
 * Tests the lighting manager by writing small ini files and reading the values back through its
 * getters. Each Load resets the fixture's own manager to the defaults before reading, so one test
 * can load several files without the earlier values showing through. The cases cover the defaults,
 * missing keys, the choice between locator and file, mirroring and bad light indices.
 */
#include "source/game_objects/special_effects/worldlightmanager.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace worldlightmanager_test {

const char kFile[] = "worldlights_test.ini";

class WorldLightTest : public PlatformEnv {
protected:
    // The file system comes with the systems.
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
    }
    // The file goes before the platform is taken down. Tests that never call Load have none, and
    // then the removal simply fails.
    void TearDown() override {
        std::remove(kFile);
        PlatformEnv::TearDown();
    }
    void Load(const std::string& text, const float* locator = nullptr, bool mirrored = false) {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the manager opens the file.
        std::ofstream(kFile) << text;
        lights.SetDefaults();
        lights.LoadLighting(kFile, locator, mirrored);
    }
    static void Expect3(const float* v, float a, float b, float c) {
        EXPECT_FLOAT_EQ(v[0], a);
        EXPECT_FLOAT_EQ(v[1], b);
        EXPECT_FLOAT_EQ(v[2], c);
    }
    WorldLightManager lights;
    // Four floats, so that it also holds the shadow colour; the getters of three leave the last
    // one as it was.
    float v[4] = {};
};

TEST_F(WorldLightTest, DefaultsAtStartAndAroundTheFrontEnd) {
    // Differs from the white default, so the resets by FrontEndInit and later FrontEndDeInit can
    // be seen.
    float sky[3] = {0.2f, 0.3f, 0.4f};
    lights.SetAmbientSky(sky);
    lights.FrontEndInit();
    EXPECT_FALSE(lights.IsLoaded());
    lights.GetAmbientSky(v);
    Expect3(v, 1, 1, 1);
    lights.GetAmbientGround(v);
    Expect3(v, 0, 0, 0);
    lights.GetCarLightPosition(v);
    Expect3(v, 0, 9999.0f, 0);
    lights.GetShadowColour(v);
    EXPECT_FLOAT_EQ(v[3], 0.5f);
    Expect3(lights.GetLight(0).direction, 1, 0, 0);
    Expect3(lights.GetLight(2).direction, 0, 0, 0);
    EXPECT_EQ(lights.GetLight(1).intensity, 1.0f);
    lights.SetAmbientSky(sky);
    lights.FrontEndDeInit();
    lights.GetAmbientSky(v);
    Expect3(v, 1, 1, 1);
}

// The sections left out give black, not the white default sky. The position (3, 4, 0) has length
// 5, hence the direction (0.6, 0.8, 0), while the position itself is read back unscaled.
TEST_F(WorldLightTest, OnlySunPositionKeysGiveBlackColours) {
    Load("[sun]\nposition_x=3\nposition_y=4\nposition_z=0\n");
    EXPECT_TRUE(lights.IsLoaded());
    lights.GetAmbientSky(v);
    Expect3(v, 0, 0, 0);
    lights.GetAmbientGround(v);
    Expect3(v, 0, 0, 0);
    Expect3(lights.GetLight(0).colour, 0, 0, 0);
    lights.GetSunPosition(v);
    Expect3(v, 3, 4, 0);
    Expect3(lights.GetLight(0).direction, 0.6f, 0.8f, 0.0f);
    lights.GetCarLightPosition(v);
    Expect3(v, 0, 1, 0);  // no carposition keys: the default, normalised
    lights.GetShadowColour(v);
    Expect3(v, 0, 0, 0);
    EXPECT_FLOAT_EQ(v[3], 1.0f);  // alpha preset 255
}

// 51 / 255 is 0.2 and 102 / 255 is 0.4. The car light (0, 0, -5) becomes (0, 0, -1): the sign of a
// z key is kept.
TEST_F(WorldLightTest, ColoursAndCarLightFromTheFile) {
    Load("[ambientsky]\nred=255\ngreen=51\n[ambientground]\nblue=102\n[sun]\nred=255\ngreen=255\nblue=255\n"
         "carposition_x=0\ncarposition_y=0\ncarposition_z=-5\n[shadowcolour]\nred=51\nalpha=102\n");
    lights.GetAmbientSky(v);
    Expect3(v, 1.0f, 0.2f, 0.0f);
    lights.GetAmbientGround(v);
    Expect3(v, 0, 0, 0.4f);
    Expect3(lights.GetLight(0).colour, 1, 1, 1);
    lights.GetCarLightPosition(v);
    Expect3(v, 0, 0, -1);
    lights.GetShadowColour(v);
    Expect3(v, 0.2f, 0, 0);
    EXPECT_FLOAT_EQ(v[3], 0.4f);
}

// The keys and the locator differ in every component, so the results show which was used.
// Mirroring negates x for the sun, and for the car light, which still comes from its keys: (2, 0,
// 0) ends as (-1, 0, 0).
TEST_F(WorldLightTest, TheSunLocatorWinsOverTheKeysAndMirrors) {
    const float locator[3] = {10, 20, 30};
    const std::string file = "[sun]\nposition_x=1\nposition_y=2\nposition_z=3\ncarposition_x=2\ncarposition_y=0\n"
                             "carposition_z=0\n";
    Load(file, locator);
    lights.GetSunPosition(v);
    Expect3(v, 10, 20, -30);
    Load(file, locator, true);
    lights.GetSunPosition(v);
    Expect3(v, -10, 20, -30);
    lights.GetCarLightPosition(v);
    Expect3(v, -1, 0, 0);
    // The changed signs do not affect the length, so the components of the locator serve directly.
    const float length = std::sqrt(100.0f + 400.0f + 900.0f);
    Expect3(lights.GetLight(0).direction, -10 / length, 20 / length, -30 / length);
}

TEST_F(WorldLightTest, NoSunAnywhereKeepsLightZerosDirection) {
    Load("[ambientsky]\nred=10\n");
    const float* d = lights.GetLight(0).direction;
    // Dividing the zero position by its length would give NaN here.
    EXPECT_FALSE(std::isnan(d[0]));
    Expect3(d, 1, 0, 0);
    Load("");  // no file content at all: the presets still apply
    lights.GetAmbientSky(v);
    Expect3(v, 0, 0, 0);
}

TEST_F(WorldLightTest, LightIndicesAtOrBeyondTheTableAreRefused) {
    const float colour[3] = {1, 1, 1}, direction[3] = {0, 1, 0};
    // Index 2 is the last valid one and must raise no box.
    lights.SetLight(2, colour, 0.5f, direction);
    EXPECT_EQ(lights.GetLight(2).intensity, 0.5f);
    EXPECT_TRUE(boxes.empty());
    for (int bad : {3, -1}) {
        boxes.clear();
        lights.SetLight(bad, colour, 0.25f, direction);
        lights.SetLightColour(bad, colour);
        EXPECT_EQ(&lights.GetLight(bad), &lights.GetLight(0));
        // One report from each of SetLight, SetLightColour and GetLight with the bad index;
        // GetLight(0) adds none.
        ASSERT_EQ(boxes.size(), 3u) << bad;
        EXPECT_NE(boxes[0].find("light <= kLightNum"), std::string::npos);
        EXPECT_NE(boxes[0].find("error .. exceeded max lights"), std::string::npos);
    }
    // No valid call uses 0.25, so finding it would mean that a refused call had written to the
    // table.
    for (int i = 0; i < WorldLightManager::kLightNum; ++i) EXPECT_NE(lights.GetLight(i).intensity, 0.25f);
}

// Static functions, so no fixture is needed. The four inputs differ, which would show up swapped
// components.
TEST(WorldLightColours, ByteComponentsBecomeFractions) {
    float out[4];
    WorldLightManager::ColourToFloat4(255, 0, 51, 102, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 0.2f);
    EXPECT_FLOAT_EQ(out[3], 0.4f);
}

}  // namespace worldlightmanager_test
