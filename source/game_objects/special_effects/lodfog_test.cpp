/*
 * Checks LOD against an ini file written by the test, and FogSystem both by its own values and by
 * what it sends to the display. The LOD checks load one level after another into the same object,
 * so they also show that settings do not carry over. The fog checks count calls, since each
 * SetTarget call advances a transition by one step.
 */
#include "source/game_objects/special_effects/fog.h"
#include "source/game_objects/special_effects/lod.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <cmath>
#include <string>

#include "source/game_objects/fe/gameoptions.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/file/iniload.h"
#include "tools/datakit/lib/inifile.h"
#include "tools/datakit/lib/lodini.h"
#include "vexl/rendercontext.h"

namespace lodfog_test {

// Saves the race mode's stencil setting, which the tests overwrite in the global capabilities, and
// flushes the ini cache afterwards so that a later test does not meet this one's file.
class LODFogTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_EQ(GetInitError(), 0);
        savedStencil = gRenderCaps.mRace.Stencil;
    }
    void TearDown() override {
        gRenderCaps.mRace.Stencil = savedStencil;
        IniCache_Flush();
        PlatformEnv::TearDown();
    }
    int32_t savedStencil = 0;
};

TEST_F(LODFogTest, SectionsByLevelAndTheirDefaults) {
    std::string error;
    std::vector<datakit::IniSection> sections = datakit::DemoLodIni();
    // Index 1 is the "low" section. It is cut down to three keys, so everything else read at that
    // level has to come from the defaults.
    sections[1].keys = {{"skids.minForce", "0.7"}, {"sun.doRender", "0"}, {"worldParticle.farFadeIn", "150"}};
    ASSERT_TRUE(datakit::IniWriteFile(Fs_MapPath("lod.ini"), sections, &error)) << error;
    gRenderCaps.mRace.Stencil = 1;
    LOD lod;
    lod.LoadLevelSettingsFrom("lod.ini", LOD::kLevelOff);
    EXPECT_FALSE(lod.GetSunDoRender());
    EXPECT_FALSE(lod.GetShadowsAllowStencil());
    EXPECT_FLOAT_EQ(lod.GetSkidsMinForce(), 1.0f);
    EXPECT_FLOAT_EQ(lod.GetWorldParticleLOD()->GetFactor(ParticleLOD::kPeriod), 4.0f);
    lod.LoadLevelSettingsFrom("lod.ini", LOD::kLevelLow);
    EXPECT_FALSE(lod.GetSunDoRender());
    EXPECT_TRUE(lod.GetSkidsDoRender()) << "absent keys take the reading defaults";
    EXPECT_FLOAT_EQ(lod.GetSkidsMinForce(), 0.7f);
    EXPECT_FLOAT_EQ(lod.GetCarParticleBurnoutForce(), 0.5f);
    EXPECT_FLOAT_EQ(lod.GetWorldParticleLOD()->GetFarFadeIn(), 150.0f);
    lod.LoadLevelSettingsFrom("lod.ini", LOD::kLevelMax);
    EXPECT_TRUE(lod.GetShadowsAllowStencil());

    boxes.clear();
    // 5 equals kNumLevels, the first value out of range. SectionName raises the box and returns
    // "high", so loading carries on with that section.
    lod.LoadLevelSettingsFrom("lod.ini", 5);
    EXPECT_EQ(boxes.size(), 1u) << "a level past max asserts";
    EXPECT_FLOAT_EQ(lod.GetWorldParticleLOD()->GetFarFadeIn(), 300.0f) << "and reads high";

    // Without a stencil in the race mode stencil shadows stay off.
    gRenderCaps.mRace.Stencil = 0;
    // The same section allowed stencil shadows a moment ago; only the capability has changed.
    lod.LoadLevelSettingsFrom("lod.ini", LOD::kLevelMax);
    EXPECT_FALSE(lod.GetShadowsAllowStencil());

    // A missing file leaves every switch on.
    gRenderCaps.mRace.Stencil = 1;
    // The level does not matter here: with nothing to read, even "off" keeps the defaults. The
    // stencil is back at 1 because the capability check runs for a missing file too.
    lod.LoadLevelSettingsFrom("nothere.ini", LOD::kLevelOff);
    EXPECT_TRUE(lod.GetSunDoRender() && lod.GetShadowsAllowStencil() && lod.GetShadowsAllowSplat() &&
                lod.GetSkidsDoGenerate() && lod.GetSkidsDoRender() && lod.GetCarParticleDoGenerateFull() &&
                lod.GetCarParticleDoGenerateHalf() && lod.GetCarParticleDoRender());
    EXPECT_FLOAT_EQ(lod.GetSkidsMinForce(), 0.1f);
    EXPECT_FLOAT_EQ(lod.GetCarParticleBurnoutForce(), 0.5f);
}

TEST_F(LODFogTest, TransitionsEaseAlongASine) {
    FogSystem fog;
    const double pi = 3.14159265358979;
    // Call n of 30 gives 100 x (1 + sin(pi x (n / 30 - 0.5))) / 2: about 0.27 at the first call
    // and 50 at the fifteenth. The loop stops at 29 because that call already lands on 100, where
    // the sine alone would give about 99.73.
    for (int call = 1; call <= 29; ++call) {
        fog.SetTarget(100.0f, 0.0f, 0.0f, 0.0f, 2, 0, 30);
        if (call == 1) {
            EXPECT_NEAR(fog.GetDensity(), 100.0 * (1.0 + std::sin(pi * (1.0 / 30.0 - 0.5))) / 2.0, 1e-3);
        }
        if (call == 15) {
            EXPECT_NEAR(fog.GetDensity(), 50.0f, 1e-3);
        }
    }
    EXPECT_EQ(fog.GetDensity(), 100.0f) << "the last step lands exactly";
    // At the target the transition resets: a new target starts from here.
    fog.SetTarget(100.0f, 0.0f, 0.0f, 0.0f, 2, 0, 30);
    // The new transition runs from 100 down to 0, so its first step takes off the same 0.27 that
    // the first one added.
    fog.SetTarget(0.0f, 0.0f, 0.0f, 0.0f, 2, 0, 30);
    EXPECT_NEAR(fog.GetDensity(), 100.0 - 100.0 * (1.0 + std::sin(pi * (1.0 / 30.0 - 0.5))) / 2.0, 1e-3);

    // A target changed mid-way keeps the old start, delta and step.
    FogSystem moving;
    // Ten steps of 30 are a third of the way, where the curve stands at 25. After the change of
    // target the formula below gives about 87.2.
    for (int i = 0; i < 10; ++i) moving.SetTarget(100.0f, 0, 0, 0, 2, 0, 30);
    const float at10 = moving.GetDensity();
    moving.SetTarget(60.0f, 0, 0, 0, 2, 0, 30);
    // Start 0, delta 100, step 100 / 30, counter 11, measured against the new target.
    const double w = (1.0 + std::sin(pi * (0.5 - (60.0 - 11.0 * 100.0 / 30.0) / 100.0))) / 2.0;
    EXPECT_NEAR(moving.GetDensity(), 100.0 * w, 1e-3) << at10;

    // Steps of 0 freeze; Set still changes.
    FogSystem frozen;
    // With 0 steps the density stays at its initial 0, but the colour is taken at once because it
    // is not eased.
    frozen.SetTarget(50.0f, 1.0f, 10.0f, 20.0f, 2, 0xFF102030u, 0);
    EXPECT_EQ(frozen.GetDensity(), 0.0f);
    EXPECT_EQ(frozen.GetColour(), 0xFF102030u);
    frozen.Set(50.0f, 1.0f, 10.0f, 20.0f, 2, 0, 0);
    EXPECT_EQ(frozen.GetDensity(), 50.0f);
    EXPECT_EQ(frozen.GetEnd(), 20.0f);
}

TEST_F(LODFogTest, ApplySendsVertexFogAndClampedDensities) {
    ASSERT_NE(gVexlDisp, nullptr);
    FogSystem fog;
    fog.SystemInit();
    fog.Set(150.0f, 0.4f, 0, 0, 2, 0x80112233u, 30);
    fog.TurnOn();
    fog.Apply(false, true);
    uint8_t on = 0;
    float density = 0;
    // The modes start at 9, which is neither expected value, so a getter that wrote nothing would
    // fail the checks.
    uint32_t table = 9, vertex = 9, colour = 0;
    gVexlDisp->GetFogEnable(&on);
    gVexlDisp->GetFogDensity(&density);
    gVexlDisp->GetFogTableMode(&table);
    gVexlDisp->GetFogVertexMode(&vertex);
    gVexlDisp->GetFogColour(&colour);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(density, 1.0f) << "150 hundredths clamp to 1";
    EXPECT_EQ(table, 0u);
    EXPECT_EQ(vertex, 2u);
    EXPECT_EQ(colour, 0x80112233u);
    fog.Set(50.0f, 0.4f, 0, 0, 1, 0, 30);
    boxes.clear();
    // For the sky the second value passed to Set scales the density. The mode was set to 1 this
    // time, and the call raises one box and still sends 2.
    fog.Apply(true, true);
    gVexlDisp->GetFogDensity(&density);
    gVexlDisp->GetFogVertexMode(&vertex);
    EXPECT_FLOAT_EQ(density, 0.8f) << "sky: 0.4 x 50 / 25";
    EXPECT_EQ(vertex, 2u) << "whatever the field holds";
    EXPECT_EQ(boxes.size(), 1u);
    fog.TurnOff();
    gVexlDisp->GetFogEnable(&on);
    EXPECT_EQ(on, 0);

    // Below the highest detail fog never switches on.
    gameRules()->GetDetailSettings()->mSpecialEffects = LOD::kLevelHigh;
    // The detail level takes effect through LevelInit, so it is called again after each change of
    // the setting. At high, the TurnOn that follows has no effect on the display.
    fog.LevelInit();
    fog.TurnOn();
    fog.Apply(false, true);
    gVexlDisp->GetFogEnable(&on);
    EXPECT_EQ(on, 0);
    gameRules()->GetDetailSettings()->mSpecialEffects = LOD::kLevelMax;
    fog.LevelInit();
    fog.Set(50.0f, 0.4f, 0, 0, 2, 0, 30);
    // No TurnOn is called after this LevelInit, and Apply enables fog all the same.
    fog.Apply(false, true);
    gVexlDisp->GetFogEnable(&on);
    EXPECT_EQ(on, 1);
    // Leaves the display with fog off, since its state is shared beyond this FogSystem.
    fog.TurnOff();
}

}  // namespace lodfog_test
