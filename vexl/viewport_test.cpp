/*
 * Tests the view class against a recording Direct3D 8 device: clipping of shapes, projection
 * values, nesting of begin and end, clearing, sphere culling and ownership. Tests that begin views
 * first call SetupDevice, while those that only look at rectangles or matrices do without it.
 * Misuse and device failures are checked through the collected reports, whose text and order must
 * match the printed messages. Expected numbers follow from the 640 by 480 context set up by the
 * fixture.
 */
#include "vexl/viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vexl/device.h"
#include "vexl/rendercontext.h"
#include "vexl/testenv_test.h"
#include "vexl/texturerendercontext.h"

namespace viewport_test {

using namespace vexltest;

// A 640 x 480 render context; the device is set up only by tests that begin views.
class ViewTest : public DeviceEnv {
protected:
    // The base set-up runs before mRc is used. The size given here is what SetShape clamps
    // against.
    void SetUp() override {
        DeviceEnv::SetUp();
        mRc->SetWindowMode(1);
        mRc->SetSize(640, 480);
        // The view matrix is shared by every view and keeps the last begun one's: start from none.
        Vexl::ViewPort::gpViewMatrix = Vexl::Transform();
    }
    void SetupDevice() { SetUpFrameBuffers(640, 480); }
    // The shape is set before the perspective because the projection takes its clip factors from
    // it. At 90 degrees the cotangent of the half angle is 1, which leaves those factors visible
    // in the matrix.
    Vexl::ViewPort* NewView(float x = 0, float y = 0, float w = 640, float h = 480) {
        Vexl::ViewPort* v = mRc->NewViewPort();
        v->SetShape(x, y, w, h, 0.0f, 1.0f);
        v->SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
        return v;
    }
    // Where a view-space point lands in the view's normalised device x.
    static float ProjectX(const Vexl::ViewPort* v, float x, float z) {
        const Vexl::Transform& p = *const_cast<Vexl::ViewPort*>(v)->GetProjectionMatrix();
        // The clip x divided by w, where w = z * p[11] = -z. The shift in p[8] is included, so an
        // overhanging rectangle can be checked.
        return (x * p[0] + z * p[8]) / (z * p[11]);
    }
};

// Each row gives a requested rectangle and the stored one. For y = -30 and height 40 the last row
// is 9, so clamping the top to 0 leaves 10 rows.
TEST_F(ViewTest, ShapesAreClippedToTheTarget) {
    struct Case {
        float x, y, w, h;
        uint32_t X, Y, W, H;
    } cases[] = {
        {0, 0, 640, 480, 0, 0, 640, 480},
        {-100, 0, 300, 480, 0, 0, 200, 480},
        {600, 400, 100, 100, 600, 400, 40, 80},
        {700, 10, 100, 50, 639, 10, 1, 50},  // wholly to the right: the last column
        {10, -30, 20, 40, 10, 0, 20, 10},
        {10, 20, 0, 50, 0, 0, 0, 0},  // no width
    };
    for (const Case& c : cases) {
        Vexl::ViewPort* v = mRc->NewViewPort();
        // The depth range is passed through unclipped, even for the row with no width.
        v->SetShape(c.x, c.y, c.w, c.h, 0.25f, 0.75f);
        float x, y, w, h, minZ, maxZ;
        v->GetShape(&x, &y, &w, &h, &minZ, &maxZ);
        EXPECT_EQ(x, (float)c.X) << c.x << "," << c.y;
        EXPECT_EQ(y, (float)c.Y) << c.x << "," << c.y;
        EXPECT_EQ(w, (float)c.W) << c.x << "," << c.y;
        EXPECT_EQ(h, (float)c.H) << c.x << "," << c.y;
        EXPECT_EQ(minZ, 0.25f);
        EXPECT_EQ(maxZ, 0.75f);
        // The projection stays usable whatever the clipping left.
        v->SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
        // The row with no width is the telling one: its clip factors fall back to scale 1 and
        // shift 0, so no division by zero reaches the matrix.
        for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite((*v->GetProjectionMatrix())[i])) << i;
    }
    EXPECT_TRUE(Reports().empty());

    // A target of no size yet.
    Vexl::RenderContext* empty = mDevice->NewRenderContext();
    // The context has not been given a size, so the upper clamp yields -1 and SetShape stores an
    // empty rectangle.
    Vexl::ViewPort* v = empty->NewViewPort();
    v->SetShape(0, 0, 640, 480, 0, 1);
    EXPECT_EQ(v->GetRect().X, 0u);
    EXPECT_EQ(v->GetRect().Width, 0u);
}

TEST_F(ViewTest, PerspectiveCarriesTheClipAdjustment) {
    Vexl::ViewPort* full = NewView();
    const Vexl::Transform& p = *full->GetProjectionMatrix();
    // The factor is not exactly 1 because the span from the first to the last pixel is 639, one
    // less than the width.
    EXPECT_FLOAT_EQ(p[0], 640.0f / 639.0f);  // cot 45 degrees = 1
    EXPECT_FLOAT_EQ(p[5], 480.0f / 479.0f);
    EXPECT_FLOAT_EQ(p[10], 100.0f / (1.0f - 100.0f));
    EXPECT_EQ(p[11], -1.0f);
    // Equal to p[10] only because the near distance is 1: nearZ * farZ / (nearZ - farZ) is then
    // 100 / -99.
    EXPECT_FLOAT_EQ(p[14], 100.0f / (1.0f - 100.0f));
    EXPECT_EQ(p[15], 0.0f);
    float fov, aspect, n, f;
    full->GetPerspective(&fov, &aspect, &n, &f);
    EXPECT_EQ(fov, 90.0f);
    EXPECT_EQ(n, 1.0f);
    EXPECT_EQ(f, 100.0f);

    // 100 pixels of a 300-pixel rectangle hang off the left: the visible part shows the
    // requested picture's right-hand two thirds.
    Vexl::ViewPort* over = NewView(-100, 0, 300, 480);
    // The picture spans -1 to 1 over 300 pixels, so 100 pixels in from its left edge is -1 + 200 /
    // 300.
    const float third = -1.0f / 3.0f;  // the picture's x at the target's left edge, at z = -1
    // The scale is 300 / 199 and the shift about -0.497, so -1/3 lands at -0.5025 - 0.4975 = -1.
    EXPECT_NEAR(ProjectX(over, third, -1.0f), -1.0f, 0.01f);
    // The right edge comes out near 1.010, again from the span of 199 instead of 200, hence the
    // wider tolerance.
    EXPECT_NEAR(ProjectX(over, 1.0f, -1.0f), 1.0f, 0.02f);
    // A point in the hidden third must fall outside the clip range; -0.5 lands near -1.25.
    EXPECT_LT(ProjectX(over, -0.5f, -1.0f), -1.0f);
}

TEST_F(ViewTest, OrthographicProjections) {
    Vexl::ViewPort* v = NewView(0, 0, 320, 200);
    v->SetOrthographic(2.0f, 1.0f, 11.0f);
    // A reference to the view's own matrix, so it shows the screen-space projection too once that
    // is set below.
    const Vexl::Transform& p = *v->GetProjectionMatrix();
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[5], 0.5f);
    // 1 / (1 - 11) = -0.1; p[14] has the same value because the near distance is 1.
    EXPECT_FLOAT_EQ(p[10], -0.1f);
    EXPECT_FLOAT_EQ(p[14], -0.1f);
    EXPECT_EQ(p[15], 1.0f);
    float fov, aspect;
    v->GetFieldOfView(&fov);
    v->GetAspect(&aspect);
    EXPECT_EQ(fov, 0.0f);
    // An orthographic view keeps its size in the slot that GetAspect reads, and 0 as its field of
    // view.
    EXPECT_EQ(aspect, 2.0f);

    // Screen space: pixel (0, 0) is the top left corner, (320, 200) the bottom right.
    v->SetOrthographicScreenSpace(0.0f, 1.0f);
    const float corner[2][2] = {{0, 0}, {320, 200}};
    const float expected[2][2] = {{-1, 1}, {1, -1}};
    for (int i = 0; i < 2; ++i) {
        // For x = 320 this is 320 * 2 / 320 - 1 = 1. For y = 200 the line below gives -200 * 2 /
        // 200 + 1 = -1, which is the bottom.
        EXPECT_FLOAT_EQ(corner[i][0] * p[0] + p[12], expected[i][0]);
        EXPECT_FLOAT_EQ(corner[i][1] * p[5] + p[13], expected[i][1]);
    }
}

TEST_F(ViewTest, BeginningAViewSuspendsTheCurrentOneUntilItEnds) {
    ASSERT_NO_FATAL_FAILURE(SetupDevice());
    Vexl::ViewPort* a = NewView(0, 0, 320, 240);
    Vexl::ViewPort* b = NewView(320, 240, 320, 240);
    a->BeginView();
    EXPECT_EQ(mRc->GetCurrentView(), a);
    D3DVIEWPORT8 vp{};
    Vexl::gD3DDevice->GetViewport(&vp);
    EXPECT_EQ(vp.X, 0u);
    EXPECT_EQ(vp.Width, 320u);

    // Beginning b ends a first, since one owner has one current view and one open scene.
    b->BeginView();
    EXPECT_EQ(mRc->GetCurrentView(), b);
    EXPECT_FALSE(a->IsInView());
    EXPECT_TRUE(b->IsInView());
    Vexl::gD3DDevice->GetViewport(&vp);
    EXPECT_EQ(vp.X, 320u);

    // Ending b must bring a back with its own viewport, not merely mark it as current.
    b->EndView();
    EXPECT_EQ(mRc->GetCurrentView(), a);
    EXPECT_TRUE(a->IsInView());
    EXPECT_FALSE(b->IsInView());
    Vexl::gD3DDevice->GetViewport(&vp);
    EXPECT_EQ(vp.X, 0u);

    a->EndView();
    EXPECT_EQ(mRc->GetCurrentView(), nullptr);
    EXPECT_FALSE(a->IsInView());
    EXPECT_EQ(D3D8Rec::Count("BeginScene"), D3D8Rec::Count("EndScene"));
    // One scene for a, one for b, and one more for a when b's end resumes it.
    EXPECT_EQ(D3D8Rec::Count("BeginScene"), 3u);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(ViewTest, BeginViewPublishesTheMatricesAndScreenInfo) {
    ASSERT_NO_FATAL_FAILURE(SetupDevice());
    Vexl::ViewPort* v = NewView();
    // A transform that only translates; its offsets sit in elements 12 to 14, which is why element
    // 14 is checked below.
    Vexl::Transform view(0.0f, 0.0f, -5.0f);
    v->SetViewMatrix(view.Data());
    v->BeginView();
    const float* info = Vexl::RenderMethodConstants::gScreenInfo;
    EXPECT_EQ(info[0], -320.0f);
    EXPECT_EQ(info[1], -240.0f);
    // 2 / 640, the width of a pixel in clip space; the next value is -2 / 480, negative because
    // pixel y grows downwards.
    EXPECT_FLOAT_EQ(info[2], 0.003125f);
    EXPECT_FLOAT_EQ(info[3], -0.0041666667f);
    EXPECT_EQ(Vexl::ViewPort::gpViewMatrix[14], -5.0f);
    Vexl::Transform expected;
    // View first, then projection, the same order BeginView uses. Both sides come from the same
    // multiplication, so exact equality is asked for.
    Vexl::Transform::Multiply(view, *v->GetProjectionMatrix(), &expected);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Vexl::ViewPort::gpViewProjectionMatrix[i], expected[i]) << i;

    // A new view matrix inside the bracket takes effect at once.
    Vexl::Transform moved(1.0f, 2.0f, 3.0f);
    // The setter ends and begins the view internally, so the view must still be in its bracket and
    // the static matrix must already hold the new values.
    v->SetViewMatrix(moved.Data());
    EXPECT_TRUE(v->IsInView());
    EXPECT_EQ(Vexl::ViewPort::gpViewMatrix[12], 1.0f);
    v->EndView();
    EXPECT_TRUE(Reports().empty());
}

TEST_F(ViewTest, ClearUsesTheViewsColourAndDepth) {
    ASSERT_NO_FATAL_FAILURE(SetupDevice());
    Vexl::ViewPort* v = NewView();
    v->SetClearColour(0xFF102030u);
    v->SetClearDepth(0.5f);
    v->BeginView();
    // 3 is the target bit plus the depth bit.
    v->ClearViewPort(3);
    const D3D8CallRecord* clear = D3D8Rec::Last("Clear");
    ASSERT_NE(clear, nullptr);
    // The arguments follow the order of the device call: rectangle count, rectangles, flags,
    // colour, depth, stencil.
    EXPECT_EQ(clear->args[0], 0u);
    EXPECT_EQ(clear->args[2], 3u);
    EXPECT_EQ(clear->args[3], 0xFF102030u);
    EXPECT_EQ(clear->args[4], D3D8Arg(0.5f));
    EXPECT_TRUE(Reports().empty());

    // A refused clear is reported, and the bracket can still be closed normally.
    D3D8Rec::Fail("Clear", D3DERR_INVALIDCALL);
    v->ClearViewPort(1);
    EXPECT_EQ(CountReports("ClearViewPort call failed"), 1);
    v->EndView();
}

TEST_F(ViewTest, MisuseIsReportedAndWorkGoesOn) {
    ASSERT_NO_FATAL_FAILURE(SetupDevice());
    Vexl::ViewPort* v = NewView();
    // Ending a view that was never begun gives two reports, one from the view and one from the
    // device, which has no open scene.
    v->EndView();
    v->ClearViewPort(1);
    const float centre[3] = {0, 0, -10};
    // The sphere call reports misuse but still answers. It uses the identity view matrix put in
    // place by SetUp, under which z = -10 lies between near 1 and far 100.
    EXPECT_TRUE(v->IsSphereInView(centre, 1.0f));
    v->BeginView();
    v->SetShape(0, 0, 10, 10, 0, 1);
    v->SetOrthographicScreenSpace(0, 1);
    // The missing stencil buffer is reported first, then the flag still goes to the device, whose
    // refusal gives the second report.
    v->ClearViewPort(4);  // no stencil buffer was asked for
    // The view finds itself current, so it prints the message and does not suspend itself. The
    // scene is already open, so the device refuses another.
    v->BeginView();       // twice
    v->EndView();
    EXPECT_EQ(mRc->GetCurrentView(), nullptr);  // ending once ends it
    // The device refuses the calls that follow the misuse; those are reported too.
    EXPECT_EQ(Reports(), (std::vector<std::string>{
                             "Vexl::ViewPort::EndView - Can only end a view that's in use.\n",
                             "EndScene call failed",
                             "Vexl::ViewPort::ClearViewPort - Can only do this between a BeginView/EndView pair.",
                             "Vexl::ViewPort::IsSphereInView - Can only do this between a BeginView/EndView pair.",
                             "ViewPort::SetShape - Cannot set viewport shape between a BeginView and EndView.",
                             "Vexl::ViewPort::SetOrthographicScreenSpace -- Cannot be called inside a "
                             "BeginView/EndView pair.",
                             "Vexl Error -- ViewPort::ClearViewPort -- cannot clear stencil buffer when no stencil "
                             "buffer has been created\n",
                             "ClearViewPort call failed",
                             "Vexl::Viewport::BeginView(): Can not begin a view twice!\n",
                             "Begin scene call failed",
                         }));
}

TEST_F(ViewTest, DeviceFailuresInTheBracketAreReported) {
    ASSERT_NO_FATAL_FAILURE(SetupDevice());
    Vexl::ViewPort* v = NewView();
    D3D8Rec::Fail("SetRenderTarget", D3DERR_INVALIDCALL);
    D3D8Rec::Fail("SetViewport", D3DERR_INVALIDCALL);
    v->BeginView();
    // BeginView carries on past failed device calls, so the view counts as begun and EndView is
    // still due.
    EXPECT_TRUE(v->IsInView());
    D3D8Rec::Fail("EndScene", D3DERR_INVALIDCALL);
    v->EndView();
    EXPECT_EQ(Reports(), (std::vector<std::string>{"Set rendertarget call failed\n", "Set viewport call failed",
                                                   "EndScene call failed"}));
}

TEST_F(ViewTest, SphereTest) {
    ASSERT_NO_FATAL_FAILURE(SetupDevice());
    Vexl::ViewPort* v = NewView();
    // Near is moved out to 5 so that the first two cases can tell a small sphere from one that
    // reaches the near plane. At z = 10 the centre is 15 from that plane, more than radius 5 but
    // less than 20.
    v->SetPerspective(90.0f, 1.0f, 5.0f, 100.0f);
    v->BeginView();
    struct Case {
        float x, y, z, r;
        bool in;
    } cases[] = {
        {0, 0, 10, 5, false},  // behind the camera
        {0, 0, 10, 20, true},  // reaches past the near plane
        {0, 0, -50, 1, true},
        {0, 0, -200, 10, false},  // beyond the far plane
        {0, 0, -105, 10, true},
        {60, 0, -50, 1, false},
        {-60, 0, -50, 1, false},
        {0, 60, -50, 1, false},
        {0, -60, -50, 1, false},
        {51, 0, -50, 2, true},  // straddles the right plane
        {-51, 0, -50, 2, true},
    };
    // At z = -50 the side planes lie about 50 from the axis. A centre at x = 51 is therefore less
    // than one unit outside, within its radius of 2, while one at 60 is about 7 outside.
    for (const Case& c : cases) {
        const float centre[3] = {c.x, c.y, c.z};
        EXPECT_EQ(v->IsSphereInView(centre, c.r), c.in) << c.x << "," << c.y << "," << c.z << " r " << c.r;
    }
    // The test is made in view space.
    Vexl::Transform moved(0.0f, 0.0f, -100.0f);
    // The setter republishes the static view matrix, which the sphere test reads. World z = 40
    // becomes -60, in front of the camera.
    v->SetViewMatrix(moved.Data());
    const float ahead[3] = {0, 0, 40};
    EXPECT_TRUE(v->IsSphereInView(ahead, 1.0f));
    v->EndView();

    v->SetOrthographic(1.0f, 1.0f, 100.0f);
    v->BeginView();
    const float far[3] = {500, 0, 50};
    // The centre still passes the depth test, moved from 50 to -50. The side planes are not tried
    // for an orthographic view, so x = 500 counts as visible and a report is made.
    EXPECT_TRUE(v->IsSphereInView(far, 1.0f));
    EXPECT_EQ(CountReports("Vexl::ViewPort::IsSphereInView - Orthographic projection is not supported."), 1);
    v->EndView();
}

TEST_F(ViewTest, OwnersListNewViewsFirstAndDeleteOnlyTheirOwn) {
    ASSERT_NO_FATAL_FAILURE(SetupDevice());
    Vexl::ViewPort* only = mRc->NewViewPort();
    EXPECT_EQ(mRc->GetViewList(), only);
    for (const Vexl::Transform* m : {only->GetProjectionMatrix(), only->GetViewMatrix(),
                                     only->GetViewProjectionMatrix()})
        for (int i = 0; i < 16; ++i) EXPECT_EQ((*m)[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(only->GetClearColour(), 0u);
    EXPECT_EQ(only->GetClearDepth(), 1.0f);
    EXPECT_EQ(only->GetCullEnable(), 0u);

    // A view of a texture context is foreign to the render context.
    Vexl::TextureRenderContext* trc = mDevice->NewTextureRenderContext();
    Vexl::ViewPort* foreign = trc->NewViewPort();
    // The render context does not find the view in its own list, so it reports and leaves the
    // texture context's list intact.
    mRc->DeleteViewPort(foreign);
    EXPECT_EQ(CountReports("Trying to delete a viewport this rendercontext does not own."), 1);
    EXPECT_EQ(trc->GetViewList(), foreign);
    // Deleting a texture context's current view leaves no dangling current view.
    trc->SetCurrentView(foreign);
    trc->DeleteViewPort(foreign);
    EXPECT_EQ(trc->GetCurrentView(), nullptr);
    mDevice->DeleteTextureRenderContext(trc);

    only->SetShape(0, 0, 640, 480, 0, 1);
    only->SetPerspective(60, 4.0f / 3.0f, 1, 100);
    only->BeginView();
    EXPECT_EQ(mRc->GetCurrentView(), only);
    // The view is deleted while still current, so both the list head and the current view must
    // become null.
    mRc->DeleteViewPort(only);
    EXPECT_EQ(mRc->GetViewList(), nullptr);
    EXPECT_EQ(mRc->GetCurrentView(), nullptr);
}

}  // namespace viewport_test
