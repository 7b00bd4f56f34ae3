/*
 * Checks the debug map by what it hands to the recorder, not by pixels. The fixture installs the
 * recorder and a message box hook, sets up a car body and collects calls and box texts. Tests then
 * lay out ground quads, turn on one switch and run either the whole Draw or a single part of it.
 * Parts called on their own use the constructor's centre of 0, since only Draw moves it to the
 * car.
 */
#include "source/game_objects/track/simdebug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "port/win/win.h"
#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/qquaddata.h"
#include "source/game_objects/track/worldtestkit_test.h"

namespace simdebug_test {

using worldtest::Quad;

// Player view 0 with one camera of the test's own.
struct OneCameraDirector : SSCameraDirector {
    // Hands back the director's own camera, so a test controls the view by posing cam directly.
    camera* GetActiveCamera() override { return &cam; }
    camera cam;
};

// Walls are switched off here although they default to on, so that each test sees only the calls
// of the switch it sets itself.
class SimDebugTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda holds this, as does the message box hook below, so TearDown has to remove
        // both before the fixture goes away.
        SimDebug::SetRecorder([this](const SimDebugCall& call) { calls.push_back(call); });
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box.text);
            // Answering "ignore" lets the code after a failed assertion carry on, which the bogus
            // surface test relies on.
            return IDIGNORE;
        });
        debug.m_visible = 1;
        debug.m_drawWalls = 0;
        // The body starts zeroed; ones on the diagonal make its axes the world's axes, so shape
        // offsets can be read straight as world offsets.
        body.orientMat[0] = body.orientMat[4] = body.orientMat[8] = 1.0f;
        body.position[0] = 5.0f;
        body.position[2] = 5.0f;
        // Corners of the body in its own axes: 0, 1 in front, 2, 3 behind, 18 the nose.
        const float shape[5][3] = {{-1, 0, 2}, {1, 0, 2}, {1, 0, -2}, {-1, 0, -2}, {0, 0, 3}};
        // Rows of shape go to the slots DrawCarFootprint reads; the other shape points stay zero.
        const int index[5] = {0, 1, 2, 3, 18};
        for (int i = 0; i < 5; ++i)
            for (int c = 0; c < 3; ++c) body.shapePoints[index[i]][c] = shape[i][c];
        car.m_body = &body;
        Car_SetHumanCarObj(0, &car);
    }
    void TearDown() override {
        Car_SetHumanCarObj(0, nullptr);
        // Clears the slot only if it holds this fixture's director, which is a member and would
        // leave a dangling pointer behind.
        if (gCameraDirectors[0] == &director) gCameraDirectors[0] = nullptr;
        Win_SetMessageBoxHook(nullptr);
        SimDebug::SetRecorder(nullptr);
    }
    // The fixture installs no director by itself; a test that expects a transform call must place
    // the camera first.
    void PlaceCamera(const Vec3& eye, const Vec3& target) {
        director.cam.SetPosition(eye);
        director.cam.SetLookAt(target);
        director.cam.SetUpVector(Vec3(0, 1, 0));
        gCameraDirectors[0] = &director;
    }
    // Keeps the recorded order, so an index into the result still tells which edge or quad came
    // first.
    std::vector<SimDebugCall> Of(SimDebugCall::Kind kind) const {
        std::vector<SimDebugCall> out;
        for (const SimDebugCall& c : calls)
            if (c.kind == kind) out.push_back(c);
        return out;
    }

    SimDebug debug;
    worldtest::TestWorld world;
    Newton body{};
    Car_tObj car;
    OneCameraDirector director;
    std::vector<SimDebugCall> calls;
    std::vector<std::string> boxes;
};

TEST_F(SimDebugTest, DefaultsAndHiddenMapDrawsNothing) {
    SimDebug fresh;
    EXPECT_EQ(fresh.m_visible, 0);
    EXPECT_EQ(fresh.m_drawWalls, 1);
    EXPECT_EQ(fresh.m_drawSurfaces, 0);
    EXPECT_EQ(fresh.m_drawLightmaps, 0);
    EXPECT_EQ(fresh.m_displayScale, 0.05f);
    // Ground and car are both present, so an empty list can only come from m_visible being 0.
    world.SetGround({Quad(0, 0, 10, 10, 0)});
    fresh.Draw();
    EXPECT_TRUE(calls.empty());
}

TEST_F(SimDebugTest, SwitchesOffLeaveTheTransformAndTheFootprint) {
    datakit::MeshQuad walled = Quad(0, 0, 10, 10, 0);
    // An exit flag would give a line and a fill if walls were on, so exactly two calls show that
    // the switch holds them back.
    walled.wall[0] = 255;
    world.SetGround({walled});
    PlaceCamera(Vec3(1, 2, 3), Vec3(2, 2, 4));  // looking along x = z
    debug.Draw();
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_EQ(calls[0].kind, SimDebugCall::kTransform);
    // Rows right (h, 0, -h), up (0, 1, 0), forward (h, 0, h), with the z column, the forward
    // row and the position's z turned round.
    const float h = std::sqrt(0.5f);
    // The right row (h, 0, -h) becomes (h, 0, h), and the forward row (h, 0, h) becomes (-h, 0,
    // h): its x is turned once, its z twice.
    const float expected[16] = {h, 0, h, 0, 0, 1, 0, 0, -h, 0, h, 0, 1, 2, -3, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(calls[0].matrix[i], expected[i], 1e-6f) << i;
    // The footprint's triangle: nose twice, then the back corners, around the car at the centre.
    const SimDebugCall& foot = calls[1];
    ASSERT_EQ(foot.kind, SimDebugCall::kQuad);
    // The nose is 3 ahead of the body's centre, so it lands at map y = 3 * 0.05 = 0.15. The body's
    // own position cancels out against the map centre.
    const float nose[3] = {0, 3 * 0.05f, -20}, backRight[3] = {1 * 0.05f, -2 * 0.05f, -20};
    for (int c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(foot.points[0][c], nose[c]);
        EXPECT_FLOAT_EQ(foot.points[1][c], nose[c]);
        EXPECT_FLOAT_EQ(foot.points[2][c], backRight[c]);
    }
    const uint32_t colours[4] = {SimDebug::kFront, SimDebug::kFront, SimDebug::kBack, SimDebug::kBack};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(foot.colours[i], colours[i]);
    EXPECT_EQ(debug.m_depth, -20.0f);
    EXPECT_EQ(debug.m_centreX, 5.0f);

    // Without a car only the transform is set.
    calls.clear();
    Car_SetHumanCarObj(0, nullptr);
    debug.Draw();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, SimDebugCall::kTransform);
}

TEST_F(SimDebugTest, TriangleGetsItsThreeRealEdges) {
    datakit::MeshQuad tri = Quad(0, 0, 10, 10, 0);
    // Copying corner 2 onto corner 3 exactly is what marks the quad as a triangle.
    for (int c = 0; c < 3; ++c) tri.vert[3][c] = tri.vert[2][c];
    // All four edges are flagged, including the one of zero length, so three lines prove that this
    // edge is skipped.
    for (uint8_t& w : tri.wall) w = 1;
    world.SetGround({tri});
    debug.m_drawWalls = 1;
    debug.DrawQuads();
    std::vector<SimDebugCall> lines = Of(SimDebugCall::kLine);
    ASSERT_EQ(lines.size(), 3u);
    for (const SimDebugCall& line : lines) {
        EXPECT_EQ(line.colours[0], SimDebug::kWallLine);
        bool sameEnds = line.points[0][0] == line.points[1][0] && line.points[0][1] == line.points[1][1];
        EXPECT_FALSE(sameEnds) << "no line of zero length";
    }
    // The closing edge runs from the shared corner back to corner 0.
    EXPECT_FLOAT_EQ(lines[2].points[1][0], (0 - debug.m_centreX) * 0.05f);
    ASSERT_EQ(Of(SimDebugCall::kQuad).size(), 1u);
    EXPECT_EQ(Of(SimDebugCall::kQuad)[0].colours[0], SimDebug::kFlaggedFill);
}

TEST_F(SimDebugTest, EdgeFlagsPickLinesAndFill) {
    datakit::MeshQuad q = Quad(0, 0, 10, 10, 0);
    // Edge 0 is an exit, edge 2 a wall, and the zeros draw nothing. Lines come before the fill,
    // and the exit outranks the wall in its colour.
    const uint8_t flags[4] = {255, 0, 1, 0};
    for (int i = 0; i < 4; ++i) q.wall[i] = flags[i];
    world.SetGround({q});
    debug.m_drawWalls = 1;
    debug.DrawQuads();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, SimDebugCall::kLine);
    EXPECT_EQ(calls[0].colours[0], SimDebug::kExitLine);
    EXPECT_EQ(calls[1].kind, SimDebugCall::kLine);
    EXPECT_EQ(calls[1].colours[0], SimDebug::kWallLine);
    EXPECT_EQ(calls[2].kind, SimDebugCall::kQuad);
    for (uint32_t c : calls[2].colours) EXPECT_EQ(c, SimDebug::kExitFill);
}

TEST_F(SimDebugTest, SurfacesAreTintedByOverpassLevel) {
    // Four levels with a colour of their own and one above them; 7 stands in for the range 4 to
    // 15.
    const std::pair<uint8_t, uint32_t> cases[] = {{0, SimDebug::kLevel0}, {1, SimDebug::kLevel1}, {2, SimDebug::kLevel2},
                                                  {3, SimDebug::kLevel3}, {7, SimDebug::kLevelHigher}};
    std::vector<datakit::MeshQuad> quads;
    for (auto& [level, colour] : cases) {
        quads.push_back(Quad(0, 0, 10, 10, 0));
        quads.back().level = level;
        quads.back().attribute = 0xA;  // the high half of the byte is no level
    }
    world.SetGround(quads);
    debug.m_drawSurfaces = 1;
    debug.DrawQuads();
    // One fill for each quad, in the order the quads were added, so call i belongs to case i.
    ASSERT_EQ(calls.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(calls[i].colours[3], cases[i].second) << int(cases[i].first);
    // The loop compares against the same constant the code uses; this pins the value itself.
    EXPECT_EQ(SimDebug::kLevelHigher, 0x3FFF00FFu) << "magenta";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SimDebugTest, BogusSurfaceAssertsAndStillDraws) {
    // The last argument is a surface type out of range, which trips the check in DrawQuads once
    // for this single quad.
    world.SetGround({Quad(0, 0, 10, 10, 0, nullptr, 23)});
    debug.m_drawSurfaces = 1;
    debug.DrawQuads();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("bogus surface type on eQuad"), std::string::npos);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SimDebugTest, LightmapShowsCornerShadesAndTheFootprintShade) {
    datakit::MeshQuad q = Quad(0, 0, 10, 10, 0);
    // Four different shades show that each corner keeps its own; 120 is 0x78 in each colour
    // channel.
    const uint8_t shades[4] = {0, 40, 80, 120};
    for (int i = 0; i < 4; ++i) q.shade[i] = shades[i];
    world.SetGround({q});
    debug.m_drawLightmaps = 1;
    debug.DrawQuads();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].colours[0], 0xFF000000u);
    EXPECT_EQ(calls[0].colours[3], 0xFF787878u);

    calls.clear();
    // The body's ground quad is set by hand, as nothing here moves the body onto the ground. (0 +
    // 40 + 80 + 120) / 4 = 60, which is 0x3C in the nose's back corners.
    body.groundPos.eQuad = world.streamer.GetCompartment(1, 0)->GetQuad(0);  // mean shade 60
    debug.DrawCarFootprint(&body);
    ASSERT_EQ(calls.size(), 2u);
    const uint32_t body4[4] = {SimDebug::kFront, SimDebug::kFront, SimDebug::kBack, SimDebug::kBack};
    // The body quad comes first and keeps its plain colours; only the nose triangle shows the
    // shade.
    const uint32_t nose[4] = {SimDebug::kFront, SimDebug::kFront, 0xFF3C3C3C, 0xFF3C3C3C};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[0].colours[i], body4[i]);
        EXPECT_EQ(calls[1].colours[i], nose[i]);
    }
}

}  // namespace simdebug_test
