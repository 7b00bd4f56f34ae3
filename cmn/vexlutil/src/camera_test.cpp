/*
 * Checks the camera's axes, stored positions and view matrix against hand-worked results. The
 * tests share one simple setup, ten units from the origin along z, so that an expected vector can
 * be read off the axes. The degenerate case also hooks the message box, so that assertions can be
 * counted and their text examined without stopping the run.
 */
#include "cmn/vexlutil/src/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "port/win/win.h"

namespace src_camera_test {

// The points have w = 1 and the up direction has w = 0. With these inputs back, right and up fall
// on z, x and y.
const float kEye[4] = {0, 0, 10, 1}, kTarget[4] = {0, 0, 0, 1}, kUp[4] = {0, 1, 0, 0};

// Compares x, y and z within 1e-5 and leaves w out; the label names the failing vector.
void ExpectVec(const float* v, float x, float y, float z, const char* what) {
    EXPECT_NEAR(v[0], x, 1e-5f) << what;
    EXPECT_NEAR(v[1], y, 1e-5f) << what;
    EXPECT_NEAR(v[2], z, 1e-5f) << what;
}

float Distance(const float* a, const float* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(Camera, LookAtBuildsTheFrameAndTheViewMatrix) {
    Vexl::Camera camera(kEye, kTarget, kUp);
    ExpectVec(camera.GetBack(), 0, 0, 1, "back");
    ExpectVec(camera.GetRight(), 1, 0, 0, "right");
    ExpectVec(camera.GetUpAxis(), 0, 1, 0, "up axis");
    ExpectVec(camera.GetUp(), 0, 1, 0, "stored up");
    EXPECT_EQ(camera.GetBack()[3], 1.0f);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 10.0f);
    EXPECT_EQ(camera.GetWord17(), 0u);
    float p[3];
    // Back is the view's z axis, so what lies ahead of the eye has negative z: the target, 10
    // away, maps to -10.
    camera.GetViewMatrix().TransformPoint(kTarget, p);
    ExpectVec(p, 0, 0, -10, "target in view");
    // Off-axis: a world point maps to its offset from the eye along right, up and back.
    const float eye[4] = {3, 4, 5, 1}, target[4] = {-2, 1, 0, 1}, point[3] = {1, 2, 3};
    // Here kUp is not perpendicular to the view, so the stored up axis differs from it and the
    // matrix has to use the corrected one.
    camera.LookAt(eye, target, kUp);
    camera.GetViewMatrix().TransformPoint(point, p);
    const float d[3] = {point[0] - eye[0], point[1] - eye[1], point[2] - eye[2]};
    auto dot = [&](const float* axis) { return d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2]; };
    ExpectVec(p, dot(camera.GetRight()), dot(camera.GetUpAxis()), dot(camera.GetBack()), "point in view");
}

TEST(Camera, DegenerateLookAtAssertsAndKeepsTheLastFrame) {
    std::vector<std::string> boxes;
    // IDIGNORE lets execution continue past the assertion into LookAt's early return.
    Win_SetMessageBoxHook([&](const MsgBoxInfo& b) {
        boxes.push_back(b.text);
        return IDIGNORE;
    });
    Vexl::Camera camera(kEye, kTarget, kUp);
    // This must be a copy, since a reference would follow the camera's matrix and compare it with
    // itself.
    const Vexl::Transform before = camera.GetViewMatrix();
    const float upAlongView[4] = {0, 0, 1, 0};
    camera.LookAt(kTarget, kTarget, kUp);
    camera.LookAt(kEye, kTarget, upAlongView);
    // The hook refers to the local vector, so it is removed before ASSERT_EQ, which can leave the
    // function early.
    Win_SetMessageBoxHook(nullptr);
    // Fatal on a mismatch, because the lines below index both entries.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("Line:\t49"), std::string::npos);
    EXPECT_NE(boxes[0].find("d > 0 is FALSE"), std::string::npos);
    EXPECT_NE(boxes[1].find("Line:\t59"), std::string::npos);
    EXPECT_NE(boxes[1].find("d>0 is FALSE"), std::string::npos);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(camera.GetViewMatrix()[i], before[i]) << i;
    ExpectVec(camera.GetEye(), 0, 0, 10, "eye");
    EXPECT_FLOAT_EQ(camera.GetDistance(), 10.0f);
}

TEST(Camera, MovesCarryEyeAndTarget) {
    Vexl::Camera camera(kEye, kTarget, kUp);
    camera.MoveForward(2);
    ExpectVec(camera.GetEye(), 0, 0, 8, "forward eye");
    ExpectVec(camera.GetTarget(), 0, 0, -2, "forward target");
    camera.MoveUp(3);
    // The moves add up: the eye goes from (0,0,8) to (0,3,8), then to (-1,3,8), and the target
    // shifts equally, which keeps the distance at 10.
    camera.MoveRight(-1);
    ExpectVec(camera.GetEye(), -1, 3, 8, "eye");
    ExpectVec(camera.GetTarget(), -1, 3, -2, "target");
    EXPECT_FLOAT_EQ(camera.GetDistance(), 10.0f);
}

TEST(Camera, OrbitAndRotateTurnTheEyeRoundTheTarget) {
    struct Case {
        const char* name;
        void (*turn)(Vexl::Camera&);
        float eye[3];
        float up[3];
    };
    // The lambdas capture nothing, so they convert to the plain function pointer in Case. Orbit
    // and Rotate count angles differently: orbit 180 keeps the eye, while orbit 0 takes it to the
    // opposite side.
    const Case cases[] = {
        {"orbit 180", [](Vexl::Camera& c) { c.Orbit(180); }, {0, 0, 10}, {0, 1, 0}},
        {"orbit 0", [](Vexl::Camera& c) { c.Orbit(0); }, {0, 0, -10}, {0, 1, 0}},
        {"orbit 90", [](Vexl::Camera& c) { c.Orbit(90); }, {10, 0, 0}, {0, 1, 0}},
        {"rotate x 90", [](Vexl::Camera& c) { c.Rotate(90, 'x'); }, {0, 10, 0}, {0, 0, -1}},
        {"rotate Y 90", [](Vexl::Camera& c) { c.Rotate(90, 'Y'); }, {-10, 0, 0}, {0, 1, 0}},
        {"rotate z 90", [](Vexl::Camera& c) { c.Rotate(90, 'z'); }, {0, 0, 10}, {1, 0, 0}},
        {"rotate q", [](Vexl::Camera& c) { c.Rotate(90, 'q'); }, {0, 0, 10}, {0, 1, 0}},
    };
    for (const Case& t : cases) {
        // A new camera for each case keeps one turn from feeding into the next.
        Vexl::Camera camera(kEye, kTarget, kUp);
        t.turn(camera);
        ExpectVec(camera.GetEye(), t.eye[0], t.eye[1], t.eye[2], t.name);
        ExpectVec(camera.GetUp(), t.up[0], t.up[1], t.up[2], t.name);
        ExpectVec(camera.GetTarget(), 0, 0, 0, t.name);
    }
}

TEST(Camera, ZoomAndDollyKeepTheirLimits) {
    Vexl::Camera camera(kEye, kTarget, kUp);
    camera.Zoom(9.5f);  // more than d - 1
    ExpectVec(camera.GetEye(), 0, 0, 10, "zoom refused");
    // A positive amount adds along back, 10 to 12; the negative one then starts from 12 and ends
    // at 8.
    camera.Zoom(2);
    ExpectVec(camera.GetEye(), 0, 0, 12, "zoom out");
    camera.Zoom(-4);
    ExpectVec(camera.GetEye(), 0, 0, 8, "zoom in");

    // 8 - 50 is negative, so the distance is raised to its floor of 1.
    camera.Dolly(50, false);
    EXPECT_NEAR(Distance(camera.GetEye(), camera.GetTarget()), 1.0f, 1e-5f);
    ExpectVec(camera.GetTarget(), 0, 0, 0, "dolly target stays");

    Vexl::Camera moving(kEye, kTarget, kUp);
    // The eye goes from 10 to 6, and the same shift of -4 carries the target from 0 to -4.
    moving.Dolly(4, true);
    ExpectVec(moving.GetEye(), 0, 0, 6, "dolly eye");
    ExpectVec(moving.GetTarget(), 0, 0, -4, "dolly target moves along");
}

}  // namespace src_camera_test
