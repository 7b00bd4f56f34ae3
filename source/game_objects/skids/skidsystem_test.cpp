/*
 * Drives the skid system with hand-placed points and checks its segments, pool counts, generated
 * vertices and drawn pixels. Each test first writes or removes the shape file and then calls Init,
 * because LevelInit is what reads it. Add feeds points on the ground plane, and Render draws one
 * view and copies the vertices back so that tests can compare them by index. The boxes list of the
 * environment is used to count assertions.
 */
#include "source/game_objects/skids/skidsystem.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "source/game_objects/cameras/camera.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/render_util/drawarray.h"
#include "source/utilities/render_util/renderobject.h"
#include "tools/datakit/lib/skidmarks.h"
#include "vexl/viewport.h"

namespace skidsystem_test {

// Has to match the 24 bytes per vertex of the draw array, as Render fills it with memcpy.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

class SkidTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_EQ(GetInitError(), 0);
        skids = skidSystem();
        ASSERT_NE(skids, nullptr);
    }
    void TearDown() override {
        // The draw objects must go while the environment still has its device.
        skids->LevelDeInit();
        PlatformEnv::TearDown();
    }
    void WriteShapes() {
        datakit::Bytes bank;
        std::string error;
        ASSERT_TRUE(datakit::DemoSkidShapes(&bank, &error)) << error;
        const std::string folder = systemManager()->GetPathSystem()->GetPath(8);
        ASSERT_TRUE(datakit::WriteFile(Fs_MapPath((folder + "skidmarks.fsh").c_str()), bank, &error)) << error;
    }
    std::string Init() {
        // LevelInit prints the pool size, and the captured text lets a test check that line.
        testing::internal::CaptureStdout();
        skids->LevelInit();
        return testing::internal::GetCapturedStdout();
    }
    void Add(SkidMark* m, float x, float z, float width = 1.0f, uint32_t type = 0, float pressure = 1.0f) {
        const float p[3] = {x, 0.0f, z};
        // 7, 8 and 9 are arbitrary: the system ignores these three arguments.
        skids->AddPoint(m, p, 7, 8, 9, width, type, pressure);
    }
    // Renders from (0, 0, 1) looking down the simulation's +z: graphics (0, 0, -1), looking to -z.
    std::vector<Vertex> Render() {
        camera cam;
        cam.SetPosition(Vec3(0, 0, 1));
        cam.SetLookAt(Vec3(0, 0, 2));
        cam.SetUpVector(Vec3(0, 1, 0));
        RenderObject_BeginViewClear(gVexlView);
        skids->RenderView(cam);
        gVexlView->EndView();
        gVexlCurViewPort = nullptr;
        // An empty view gives an empty vector, and the draw array is then not read.
        std::vector<Vertex> v(size_t(skids->GetVertexCount()));
        if (!v.empty()) std::memcpy(v.data(), skids->GetDrawArray()->GetInterleaved(), v.size() * sizeof(Vertex));
        return v;
    }
    SkidSystem* skids = nullptr;
};

TEST_F(SkidTest, PointsRecordStretchOrStartSegments) {
    WriteShapes();
    const std::string log = Init();
    EXPECT_NE(log.find("1500 blobs = 2000 verts for skids\n"), std::string::npos) << log;
    SkidMark* m = skids->NewSkidMark();
    ASSERT_NE(m, nullptr);
    const int free = skids->GetFreeBlobs();
    Add(m, 0, -10);
    EXPECT_EQ(m->head, nullptr) << "the first point only records";
    // The step is (0.5, -0.5), whose squared length 0.5 is below the squared width 1. The last
    // point stays at (0, -10).
    Add(m, 0.5f, -10.5f);
    EXPECT_EQ(m->head, nullptr) << "closer than one width";
    Add(m, 0, -12, 1.0f, 3, 0.5f);
    ASSERT_NE(m->head, nullptr);
    EXPECT_EQ(skids->GetFreeBlobs(), free - 1);
    // Within 5 degrees the head stretches and keeps its pressure and type.
    Add(m, 0.1f, -15, 1.0f, 1, 0.9f);
    // The step from (0, -12) to (0.1, -15) leans by about 1.9 degrees.
    EXPECT_EQ(skids->GetFreeBlobs(), free - 1);
    EXPECT_FLOAT_EQ(m->head->endEdge[0][2], -15.0f);
    EXPECT_FLOAT_EQ(m->head->pressure, 0.5f);
    EXPECT_EQ(m->head->skidType, 3u);
    // This step leans by about 55 degrees, well past the limit for stretching.
    Add(m, 3, -17, 1.0f, 1, 0.9f);
    EXPECT_EQ(skids->GetFreeBlobs(), free - 2) << "a turn starts a segment";
    EXPECT_EQ(m->head->older->newer, m->head);

    m->Close();
    // Emptied so that only assertions from the second Close are counted.
    boxes.clear();
    m->Close();
    EXPECT_EQ(boxes.size(), 1u) << "closing twice asserts";
    skids->LevelReset();
    EXPECT_EQ(skids->GetNewestMark(), nullptr);
    EXPECT_EQ(skids->GetFreeBlobs(), SkidSystem::kNumBlobs);
}

TEST_F(SkidTest, AnExhaustedPoolRecyclesOnlyClosedMarks) {
    WriteShapes();
    Init();
    SkidMark* old = skids->NewSkidMark();
    Add(old, 0, 0);
    Add(old, 0, 5);
    SkidMark* open = skids->NewSkidMark();
    Add(open, 100, 0);
    // The x position swings between 100 and 105 while z grows by 5, so each step turns by 90
    // degrees and takes a blob until none is left.
    for (int i = 1; skids->GetFreeBlobs() > 0; ++i) Add(open, 100.0f + float(i % 2) * 5.0f, float(i) * 5.0f);
    SkidNode* head = open->head;
    // Doubles back on the last step, so the head cannot stretch and a blob would be needed.
    Add(open, 0, 500);
    EXPECT_EQ(open->head, head) << "all blobs in open marks: the point is dropped";
    EXPECT_EQ(skids->GetOldestMark(), old);
    old->Close();
    // Deleting the closed mark gives back at least its own blob, which the second try uses for
    // this segment.
    Add(open, 5, 600);
    EXPECT_NE(open->head, head) << "the closed mark made room";
    EXPECT_EQ(skids->GetOldestMark(), open);
}

TEST_F(SkidTest, RenderedQuadsFadeWithDistanceAndSkipFarOrBehind) {
    WriteShapes();
    Init();
    SkidMark* m = skids->NewSkidMark();
    // Lines of width 0 from the eye on: these lie ahead.
    Add(m, 0, -1, 0.0f, 2, 1.0f);
    // Zero width puts both corners of an edge on the point itself, so distances are exact: this
    // segment runs from 0 to 25 away from the eye. The next one begins there with pressure 0.5.
    Add(m, 0, -26, 0.0f, 2, 1.0f);
    Add(m, 10, -31, 0.0f, 9, 0.5f);
    // The eye is at z = -1 looking towards -z, so z = 4 and z = 19 are behind it.
    SkidMark* behind = skids->NewSkidMark();
    Add(behind, 0, 4);
    Add(behind, 0, 19);
    SkidMark* far = skids->NewSkidMark();
    // These points are 60 and 90 from the eye, both past the draw distance of 50.
    Add(far, 0, -61);
    Add(far, 0, -91);
    const std::vector<Vertex> v = Render();
    ASSERT_EQ(v.size(), 12u) << "the mark behind and the far one are not drawn";
    // Newest mark first, newest node first: the turn, then the first segment.
    const Vertex& a = v[6];
    EXPECT_EQ(a.colour >> 24, 143u) << "pressure 1 at distance 0";
    EXPECT_EQ(v[8].colour >> 24, 35u) << "its end takes the next node's pressure 0.5 at 25";
    EXPECT_FLOAT_EQ(a.u, skids->GetBandStart(2));
    EXPECT_FLOAT_EQ(v[7].u, skids->GetBandEnd(2));
    EXPECT_FLOAT_EQ(v[0].u, skids->GetBandStart(0)) << "type 9 draws the first band";
    EXPECT_FLOAT_EQ(skids->GetBandEnd(0), 31.0f / 256.0f);
    // The second triangle repeats two corners of the first: vertex 4 of a quad equals vertex 0,
    // and vertex 5 equals vertex 2.
    EXPECT_EQ(std::memcmp(&v[10], &v[6], sizeof(Vertex)), 0);
    EXPECT_EQ(std::memcmp(&v[11], &v[8], sizeof(Vertex)), 0);
}

// A frame drawn with a mark ahead of the camera has the mark's pixels in the presented image.
TEST_F(SkidTest, AMarkShowsInTheFrame) {
    WriteShapes();
    Init();
    SkidMark* m = skids->NewSkidMark();
    Add(m, 0, -4, 3.0f, 0, 1.0f);
    Add(m, 0, -12, 3.0f, 0, 1.0f);
    camera cam;
    cam.SetPosition(Vec3(0, 2, 0));
    cam.SetLookAt(Vec3(0, 0, 10));
    cam.SetUpVector(Vec3(0, 1, 0));
    cam.SetFOV(60.0f);
    cam.SetNearClip(0.5f);
    cam.SetFarClip(1000.0f);
    float view[16];
    cam.GetViewMatrix(view);
    // Clears the frame to pure blue and counts the pixels whose colour, alpha aside, is no longer
    // that blue.
    auto frame = [&](bool withMark) {
        gVexlDisp->BeginFrame();
        gVexlView->SetViewMatrix(view);
        gVexlView->SetPerspective(60.0f, 1.3333334f, 0.5f, 1000.0f);
        RenderObject_BeginViewWithClearColour(gVexlView, 0xFF0000FFu);
        gVexlView->ClearViewPort(3);
        if (withMark) skids->RenderView(cam);
        gVexlView->EndView();
        gVexlCurViewPort = nullptr;
        gVexlDisp->EndFrame();
        int marked = 0;
        for (uint32_t pixel : gVexlD3DDevice->FrontImage()) marked += (pixel & 0xFFFFFF) != 0x0000FF;
        return marked;
    };
    // The frame without the mark shows that nothing else colours pixels.
    EXPECT_EQ(frame(false), 0);
    EXPECT_GT(frame(true), 100);
}

TEST_F(SkidTest, AtMost333SegmentsAView) {
    WriteShapes();
    Init();
    for (int k = 0; k < 4; ++k) {
        SkidMark* m = skids->NewSkidMark();
        // Each step (0.3, 0.4) is longer than the width and turns by about 74 degrees, so a mark
        // gets 99 segments and the four together 396. Only 333 fit, at six vertices each.
        for (int i = 0; i < 100; ++i) Add(m, float(k) + float(i % 2) * 0.3f, -1.0f - float(i) * 0.4f, 0.1f);
    }
    EXPECT_EQ(Render().size(), 1998u);
}

TEST_F(SkidTest, WithoutTheShapeFileBandsAreFor256TexelsAndBadPressuresClamp) {
    const std::string folder = systemManager()->GetPathSystem()->GetPath(8);
    // A file left by another test would hide the case checked here.
    std::remove(Fs_MapPath((folder + "skidmarks.fsh").c_str()).c_str());
    boxes.clear();
    Init();
    EXPECT_EQ(boxes.size(), 1u) << "the missing file asserts";
    EXPECT_FLOAT_EQ(skids->GetBandStart(5), 5.0f / 8.0f);
    EXPECT_FLOAT_EQ(skids->GetBandEnd(5), 191.0f / 256.0f);
    SkidMark* m = skids->NewSkidMark();
    Add(m, 0, -2, 1.0f, 0, 3.0f);
    Add(m, 0, -6, 1.0f, 0, 3.0f);
    boxes.clear();
    const std::vector<Vertex> v = Render();
    ASSERT_EQ(v.size(), 6u);
    // The single segment takes its own pressure for both ends, so AddQuad reports the bad value
    // twice.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_LE(v[0].colour >> 24, 143u);
}

TEST_F(SkidTest, MirrorModeTurnsTheCulling) {
    WriteShapes();
    Init();
    // Neither valid value, so the check proves that the getter wrote something.
    uint32_t direction = 9;
    skids->GetDrawState().GetCullDirection(&direction);
    EXPECT_EQ(direction, 0u);
    // The cull direction is set in LevelInit, so the level has to be set up again to pick up the
    // new rule.
    skids->LevelDeInit();
    gameRules()->SetData(kDirection, GameRules::kDirMirrored);
    Init();
    skids->GetDrawState().GetCullDirection(&direction);
    EXPECT_EQ(direction, 1u);
    gameRules()->SetData(kDirection, GameRules::kDirForward);
}

}  // namespace skidsystem_test
