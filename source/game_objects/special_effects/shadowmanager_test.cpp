/*
 * Covers the shadow maths and the shadow manager's work with the device. The static functions
 * (splat fade, light direction, flattening matrix) are tested without set-up, against hand-worked
 * values or geometric rules. The fixture tests start the systems first, then look at the published
 * symbols, the recorded stencil states and the splat texture over a level. The level test also
 * needs the cars' common shapes loaded before the shadow manager's own LevelInit, because the
 * texture comes from them.
 */
#include "source/game_objects/special_effects/shadowmanager.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <cmath>
#include <vector>

#include "port/d3d8/recorder.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/special_effects/shadowtestkit_test.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/race/gamerules.h"
#include "tools/datakit/lib/carart.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"
#include "source/sim/render/pc/vexlinit.h"
#include "vexl/dynamicloader.h"

namespace shadowmanager_test {

TEST(ShadowSplat, FadesFromHalfAMetreToThreeAndAHalf) {
    const struct {
        float height;
        uint32_t alpha;
    } cases[] = {{0.0f, 255}, {0.5f, 255}, {2.0f, 127}, {3.5f, 0}, {9.0f, 0}, {-1.0f, 255}};
    for (const auto& c : cases) {
        // The ground lies at 10, so a result that used the car's height alone would fail. Shifting
        // the alpha up by 24 leaves the colour bits zero, which is the black of the splat.
        EXPECT_EQ(ShadowManager::SplatColour(10.0f + c.height, 10.0f), c.alpha << 24) << c.height;
    }
}

// Ratios of components are compared because normalising leaves them unchanged. A height of exactly
// 1000 already takes the factor 3, giving 300 to 3000, while 500 takes the factor 4, giving 2000.
TEST(ShadowProjection, TheSunIsSteepenedBeforeItIsNormalised) {
    float out[3];
    const float overhead[3] = {0.0f, 2000.0f, 0.0f};
    ShadowManager::ShadowLightDirection(overhead, out);
    EXPECT_FLOAT_EQ(out[1], 1.0f);  // only the direction counts
    const float high[3] = {300.0f, 1000.0f, 0.0f};
    ShadowManager::ShadowLightDirection(high, out);
    EXPECT_FLOAT_EQ(out[0] / out[1], 300.0f / 3000.0f);
    const float low[3] = {300.0f, 500.0f, 400.0f};
    ShadowManager::ShadowLightDirection(low, out);
    EXPECT_FLOAT_EQ(out[0] / out[1], 300.0f / 2000.0f);
    EXPECT_FLOAT_EQ(out[2] / out[1], 400.0f / 2000.0f);
    EXPECT_NEAR(out[0] * out[0] + out[1] * out[1] + out[2] * out[2], 1.0f, 1e-6f);
}

// The plane constant here is 0.8 * 2 + 0.6 * 3 = 3.4, and n . L is 0.72 - 0.12 = 0.6, so the light
// does meet the plane.
TEST(ShadowProjection, PointsMoveAlongTheLightOntoTheGroundPlane) {
    const float n[3] = {0.0f, 0.8f, 0.6f}, P[3] = {1.0f, 2.0f, 3.0f}, L[3] = {0.3f, 0.9f, -0.2f};
    Vexl::Transform m;
    ShadowManager::BuildProjection(n, P, L, &m);
    const float plane = n[0] * P[0] + n[1] * P[1] + n[2] * P[2];
    // The three inputs also serve as sample points. P already lies on the plane, so it has to map
    // onto itself.
    for (const float* p : {P, L, n}) {
        float q[3];
        m.TransformPoint(p, q);
        EXPECT_NEAR(n[0] * q[0] + n[1] * q[1] + n[2] * q[2], plane, 1e-5f);
        // q - p is parallel to L.
        const float d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
        // Two components of the cross product are enough: L's y is not zero, so both being zero
        // forces d to be a multiple of L.
        EXPECT_NEAR(d[0] * L[1] - d[1] * L[0], 0.0f, 1e-5f);
        EXPECT_NEAR(d[1] * L[2] - d[2] * L[1], 0.0f, 1e-5f);
    }
    // These belong to the fourth column, which has to leave w at 1 for a row vector.
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
}

// Here n . L is 0, and dividing by it would fill the matrix with infinities. The expected values
// are those of L used as it is: n . P is 2, so the translation's x is 1 * -2 = -2.
TEST(ShadowProjection, ALightAlongTheGroundIsNotScaled) {
    const float n[3] = {0, 1, 0}, P[3] = {0, 2, 0}, L[3] = {1, 0, 0};
    Vexl::Transform m;
    ShadowManager::BuildProjection(n, P, L, &m);
    // Row 1 is (L'x * ny, L'y * ny + 1, L'z * ny) with L' = L; the translation row is L * -(n . P).
    EXPECT_EQ(m[4], 1.0f);
    EXPECT_EQ(m[5], 1.0f);
    EXPECT_EQ(m[12], -2.0f);
    EXPECT_EQ(m[0], 1.0f);
}

class ShadowManagerTest : public PlatformEnv {};

TEST_F(ShadowManagerTest, StartPublishesTheNamesAndLevelStartWantsTheCommonShapes) {
    Start();
    ASSERT_EQ(GetInitError(), 0);
    ShadowManager* shadows = shadowManager();
    ASSERT_NE(shadows, nullptr);
    bool found = false;
    // Addresses are compared, not values: the name has to lead to the manager's own array, so that
    // a render method sees later changes to the colour.
    EXPECT_EQ(Vexl::DynamicLoader::FindGlobalSymbol("gShadowColor", &found), shadows->GetShadowColour());
    EXPECT_TRUE(found);
    EXPECT_EQ(Vexl::DynamicLoader::FindGlobalSymbol("gShadowTransform", &found),
              shadows->GetShadowTransform().Data());
    EXPECT_EQ(Vexl::DynamicLoader::FindGlobalSymbol("gAmbientShadow", &found), gAmbientShadow);
    EXPECT_EQ(shadows->GetShadowColour()[3], 0.5f);

    // No car shapes are loaded outside a race.
    boxes.clear();
    // The boxes were emptied just before, so the first one now comes from this call. The missing
    // file has to be reported and the texture left null.
    shadows->LevelInit();
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("error.. COMMON SHAPE FILE NULL"), std::string::npos);
    EXPECT_EQ(shadows->GetSplatTexture(), nullptr);
}

TEST_F(ShadowManagerTest, TheStencilKeepsReplacesAndKeepsAgainstReferenceOne) {
    Start();
    ASSERT_EQ(GetInitError(), 0);
    ShadowManager* shadows = shadowManager();
    D3D8Rec::Reset();
    // Recording is on only around the pair, so the list holds nothing from start-up.
    D3D8Rec::Enable(true);
    shadows->BeginStencil(1);
    shadows->EndStencil();
    D3D8Rec::Enable(false);
    std::vector<std::pair<uint32_t, uint32_t>> states;
    for (const D3D8CallRecord& call : D3D8Rec::Calls())
        if (call.name == "SetRenderState") states.push_back({call.args[0], call.args[1]});
    // The order counts, as the whole list is compared. A pixel passes while its lowest stencil bit
    // differs from reference 1, and passing writes 1, so a second triangle over the same pixel is
    // rejected. EndStencil adds only the last entry.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP}, {D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE},
        {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},  {D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL},
        {D3DRS_STENCILREF, 1},                   {D3DRS_STENCILMASK, 1},
        {D3DRS_STENCILWRITEMASK, 1},             {D3DRS_STENCILENABLE, 1},
        {D3DRS_STENCILENABLE, 0}};
    EXPECT_EQ(states, expected);
}

class ShadowLevelTest : public leveltest::LevelTest {};

TEST_F(ShadowLevelTest, TheSplatTextureLivesFromLevelStartToLevelEnd) {
    std::string error;
    ASSERT_TRUE(datakit::WriteCarArt(Host("CARS"), "demo", &error)) << error;
    vehicleManager()->LevelInit();  // loads the common car shapes
    ShadowManager* shadows = shadowManager();
    CallLog<ShadowDraw, WatchShadows> asked;
    const std::vector<ShadowDraw>& drawn = asked.calls();
    // The cull direction is picked in LevelInit, so the direction has to be set before it, and
    // both cases need a full level start and end.
    for (int direction : {GameRules::kDirForward, GameRules::kDirMirrored}) {
        gameRules()->SetData(kDirection, direction);
        shadows->LevelInit();
        ASSERT_NE(shadows->GetSplatTexture(), nullptr);
        SHAPE* shape = shadows->GetSplatTexture()->GetShape();
        ASSERT_NE(shape, nullptr);
        // 9 is neither expected result, so a getter that wrote nothing would be caught.
        uint32_t cull = 9;
        shadows->GetSplatState().GetCullDirection(&cull);
        EXPECT_EQ(cull, direction == GameRules::kDirMirrored ? 0u : 1u);

        // A splat: two triangles through the depth-biased view.
        gVexlDisp->BeginFrame();
        // The last row is the translation: the car stands at (0, 1, -10), one unit above the
        // ground point, where the splat is still visible.
        const float car[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1.0f, -10.0f, 1};
        const float ground[3] = {0, 0, -10}, normal[3] = {0, 1, 0};
        const float alpha = 1.0f;
        asked.clear();
        // A splat needs no model, hence the null.
        shadows->DrawShadow(true, nullptr, car, ground, normal, &alpha, 1.0f, 2.0f);
        gVexlDisp->EndFrame();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_TRUE(drawn[0].splat);

        shadows->LevelDeInit();
        EXPECT_EQ(shadows->GetSplatTexture(), nullptr);
    }
    // Puts the direction back to forward, so that the mirrored setting of the last pass does not
    // outlive the loop.
    gameRules()->SetData(kDirection, GameRules::kDirForward);
    vehicleManager()->LevelDeInit();
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

}  // namespace shadowmanager_test
