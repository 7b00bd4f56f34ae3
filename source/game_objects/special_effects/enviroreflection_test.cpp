/*
 * Runs the reflection system inside a started platform environment and checks its targets, tint,
 * grid geometry, update rhythm and face aiming. The fixture keeps a display frame open around each
 * test body, and tests that restart or reinitialise the system work within that. Which faces were
 * rendered is learned from the call trace, not from pixels. Expected vertices are recomputed from
 * the formula, so a change to the grid or the rim factor has to be made here too.
 */
#include "source/game_objects/special_effects/enviroreflection.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "port/d3d8/profile.h"
#include "port/fs/path.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/ui/hud.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/file/pathsystem.h"
#include "vexl/rendercontext.h"

namespace enviroreflection_test {

class EnviroReflectionTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_EQ(GetInitError(), 0);
        reflection = enviroReflection();
        ASSERT_NE(reflection, nullptr);
        gVexlDisp->BeginFrame();  // the frame passes update the reflection inside the frame
    }
    void TearDown() override {
        if (gVexlDisp) gVexlDisp->EndFrame();
        HudView_SetMirrorActive(false);
        CallTrace_SetHook({});
        // Only a test that wrote an ini file sets the path; removing the file keeps its tint out
        // of later tests.
        if (!iniPath.empty()) std::remove(iniPath.c_str());
        PlatformEnv::TearDown();
        D3D8Test::ResetProfile();
    }
    // The faces rendered by each of n updates.
    std::vector<std::vector<int>> Updates(int n) {
        std::vector<std::vector<int>> faces;
        // The hook holds a reference to the local faces, so it must be cleared before this
        // function returns.
        CallTrace_SetHook([&](const char* name, int value) {
            if (std::string(name) == "EnviroReflection::RenderFace") faces.back().push_back(value);
        });
        const float centre[3] = {0.0f, 1.0f, -5.0f};
        for (int i = 0; i < n; ++i) {
            // The entry is added before the update because the hook writes to faces.back(); an
            // update that renders nothing leaves it empty.
            faces.emplace_back();
            reflection->Update(nullptr, centre);
        }
        CallTrace_SetHook({});
        return faces;
    }
    // The detail option reaches the environment mode only through ApplyDetailSettings. The ASSERT
    // ends just this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void SetReflectionLevel(int carDetail, int expected) {
        gameRules()->SetData(kOptionsGraphicsCarDetail, carDetail);
        vehicleManager()->SetSimpleModelMode(false);
        vehicleManager()->ApplyDetailSettings();
        ASSERT_EQ(vehicleManager()->GetEnvMapMode(), expected);
    }
    EnviroReflection* reflection = nullptr;
    std::string iniPath;
};

TEST_F(EnviroReflectionTest, StartMakesSixFacesAndTheSphere) {
    EXPECT_TRUE(reflection->IsActive());
    EXPECT_NE(reflection->GetSphereTexture(), nullptr);
    for (int face = 0; face < EnviroReflection::kNUM; ++face) EXPECT_NE(reflection->GetFaceTexture(face), nullptr);
    EXPECT_EQ(reflection->GetSphereTarget().GetViewType(), RenderTarget::kViewTypeOrthographic);
    const int* tint = reflection->GetTint();
    EXPECT_EQ(tint[0] + tint[1] + tint[2], 3 * 255);
    uint32_t depthTest = 0;
    reflection->GetFaceState().GetDepthTestMethod(&depthTest);
    EXPECT_EQ(depthTest, uint32_t(Vexl::DTM_ALWAYS));
    EXPECT_TRUE(boxes.empty()) << boxes[0];

    // 6 equals kNUM, the first index past the end. It must be refused with null and exactly one
    // assertion box, so the check above first makes sure that none came up earlier.
    EXPECT_EQ(reflection->GetFaceTexture(6), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("reflection <= kNUM"), std::string::npos);
    EXPECT_NE(boxes[0].find("error.. reflection out of range"), std::string::npos);
}

TEST_F(EnviroReflectionTest, TheTintComesFromReflectionIni) {
    PathSystem* paths = systemManager()->GetPathSystem();
    // Kept in the fixture so that TearDown deletes the file even if the test fails.
    iniPath = Fs_MapPath((std::string(paths->GetPath(8)) + "reflection.ini").c_str());
    Fs_MakeDirs(iniPath.substr(0, iniPath.find_last_of('/')));
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // Init reads it.
    std::ofstream(iniPath) << "[brightness]\nred=10\ngreen=20\n";
    // The ini file is read only in Init, so the system has to be taken down and set up again.
    reflection->DeInit();
    EXPECT_FALSE(reflection->IsActive());
    EXPECT_EQ(reflection->GetSphereTexture(), nullptr);
    reflection->Init();
    const int* tint = reflection->GetTint();
    EXPECT_EQ(tint[0], 10);
    EXPECT_EQ(tint[1], 20);
    EXPECT_EQ(tint[2], 255);  // missing key
    EXPECT_EQ(reflection->GetFaceVertices(2)[0].colour, 0xFF0A14FFu);
}

TEST_F(EnviroReflectionTest, SphereGeometryFollowsTheFormulaAndTheUVTable) {
    const float s = 2.0f / 7.0f;
    // Face, vertex, the cube point it comes from and its texture coordinates.
    const struct {
        // A vertex number is 4 * quad + corner, with quad = 7 * j + i. Vertex 195 is corner 3 of
        // quad 48 (i = j = 6), which lies at grid position (6, 7).
        int face, vertex;
        float p[3];
        float u, v;
    } cases[] = {
        {2, 0, {-1, 1, 1}, 0.0f, 1.0f},          {2, 2, {-1 + s, 1 - s, 1}, s / 2, 1 - s / 2},
        {1, 1, {-1, 1, -1 + s}, s / 2, 1.0f},    {3, 0, {1, 1, -1}, 1.0f, 1.0f},
        {0, 3, {-1 + s, -1, -1}, s / 2, 0.0f},   {5, 1, {-1 + s, 1, -1}, s / 2, 1.0f},
        {2, 195, {-1 + 6 * s, 1 - 7 * s, 1}, 3 * s, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "face " << c.face << " vertex " << c.vertex);
        const EnviroReflection::FaceVertex& v = reflection->GetFaceVertices(c.face)[c.vertex];
        const float len = std::sqrt(c.p[0] * c.p[0] + c.p[1] * c.p[1] + c.p[2] * c.p[2]);
        const float n[3] = {c.p[0] / len, c.p[1] / len, c.p[2] / len};
        const float m = std::sqrt(n[0] * n[0] + n[1] * n[1] + (n[2] + 1) * (n[2] + 1));
        EXPECT_NEAR(v.x, 128 + 1.1f * 128 * n[0] / m, 1e-3f);
        EXPECT_NEAR(v.y, 128 + 1.1f * 128 * n[1] / m, 1e-3f);
        EXPECT_EQ(v.z, -1.0f);
        EXPECT_NEAR(v.u, c.u, 1e-5f);
        EXPECT_NEAR(v.v, c.v, 1e-5f);
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
    }
    const uint16_t* indices = reflection->GetFaceIndices(2);
    const uint16_t quad1[6] = {4, 5, 6, 6, 7, 4};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[6 + i], quad1[i]);
    // The last index closes the last quad at its first vertex, 4 * 48 = 192.
    EXPECT_EQ(indices[293], 192);
    // The back face has an array but no geometry.
    EXPECT_EQ(reflection->GetFaceVertices(4)[0].x, 0.0f);
}

TEST_F(EnviroReflectionTest, TheMirrorAtLevelOneRefreshesOnlyFaceTwoOnOddUpdates) {
    ASSERT_NO_FATAL_FAILURE(SetReflectionLevel(1, 1));
    // The mirror changes where the faces aim, not which are rendered, so the rhythm below has to
    // hold with it on.
    HudView_SetMirrorActive(true);
    const uint32_t before = reflection->GetUpdateCounter();
    const auto faces = Updates(4);
    EXPECT_EQ(reflection->GetUpdateCounter(), before + 4);
    // Starting up may already have run updates, so the expected pattern is taken from the
    // counter's parity: with before = 3 the first update is number 4 and renders nothing.
    const bool oddFirst = (before + 1) & 1;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(faces[i], (i % 2 == 0) == oddFirst ? std::vector<int>{2} : std::vector<int>{}) << i;

    ASSERT_NO_FATAL_FAILURE(SetReflectionLevel(4, 2));
    const auto full = Updates(2);
    for (const auto& update : full) {
        // Two consecutive updates contain one of either kind; the order within the side faces is
        // checked as well.
        if (update.size() == 1) EXPECT_EQ(update, std::vector<int>{2});
        else EXPECT_EQ(update, (std::vector<int>{0, 5, 1, 3}));  // face 4 never
    }
    // The car level of detail stays at the reflection's until the next Cars pass.
    EXPECT_EQ(vehicleManager()->GetLODCap(), 25.0f);
}

TEST_F(EnviroReflectionTest, MirroredTracksSwapTheSideFaces) {
    const float centre[3] = {1.0f, 2.0f, -3.0f};  // render coordinates: the faces stand at z = 3
    reflection->Update(nullptr, centre);
    // Without a camera the frame is d = +z, up = +y, side = +x.
    EXPECT_FLOAT_EQ(reflection->GetLookAt(1)[0], 0.0f);
    // 1 + side.x = 2 for face 3; face 1 subtracts and reaches 0.
    EXPECT_FLOAT_EQ(reflection->GetLookAt(3)[0], 2.0f);
    EXPECT_FLOAT_EQ(reflection->GetLookAt(2)[2], 4.0f);
    EXPECT_FLOAT_EQ(reflection->GetLookAt(0)[1], 3.0f);
    EXPECT_FLOAT_EQ(reflection->GetUp(0)[2], -1.0f);  // up x side
    EXPECT_FLOAT_EQ(reflection->GetUp(5)[2], 1.0f);   // (-up) x side
    EXPECT_FLOAT_EQ(reflection->GetUp(2)[1], 1.0f);
    gameRules()->SetData(kDirection, GameRules::kDirMirrored);
    reflection->Update(nullptr, centre);
    // The direction can be reset before the checks because the look-at points stay as the last
    // update left them. It is reset at all so that mirror mode does not outlast the test.
    gameRules()->SetData(kDirection, GameRules::kDirForward);
    EXPECT_FLOAT_EQ(reflection->GetLookAt(1)[0], 2.0f);
    EXPECT_FLOAT_EQ(reflection->GetLookAt(3)[0], 0.0f);
}

TEST_F(EnviroReflectionTest, WithoutRenderToTextureNothingIsMadeOrRendered) {
    // SetUp opened this frame. It is closed before the restart, and a new one is opened afterwards
    // for TearDown to end.
    gVexlDisp->EndFrame();
    Stop();
    // The profile has to be in place before Start, where the device's capabilities matter.
    D3D8Test::SetProfile(D3D8Test::MakeProfile("nort"));
    Start();
    gVexlDisp->BeginFrame();
    ASSERT_EQ(GetInitError(), 0);
    // Fetched again, since the earlier pointer belongs to the run that was stopped.
    reflection = enviroReflection();
    EXPECT_TRUE(reflection->Init());
    EXPECT_FALSE(reflection->IsActive());
    EXPECT_EQ(reflection->GetSphereTexture(), nullptr);
    EXPECT_EQ(reflection->GetFaceTexture(2), nullptr);
    EXPECT_TRUE(Updates(2)[1].empty());
    // Update returns before raising the counter while the system is inactive.
    EXPECT_EQ(reflection->GetUpdateCounter(), 0u);
}

}  // namespace enviroreflection_test
