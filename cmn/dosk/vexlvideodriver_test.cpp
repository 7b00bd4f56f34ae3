// The movie's video driver on the software device: texture sizes, the quad it draws, and a
// datakit movie played through the player and the driver into dumped frames.
#include "cmn/dosk/vexlvideodriver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cmn/dosk/avplayer.h"
#include "cmn/dosk/dosk_mad_codec.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/shape.h"
#include "pc/tarn/threads.h"
#include "pc/tarn/timer.h"
#include "port/win/clock.h"
#include "port/win/win.h"
#include "tools/datakit/lib/mad.h"
#include "vexl/immediate.h"
#include "vexl/tar.h"
#include "vexl/testenv_test.h"
#include "vexl/viewport.h"

namespace vexlvideodriver_test {

using datakit::Bytes;

// Joins the software device with a real memory heap and the thread and timer state the player
// needs. The view covers the whole 64 x 48 back buffer, so pixel positions in the tests are screen
// coordinates.
class VideoDriverTest : public vexltest::DeviceEnv {
protected:
    // Backing store for the heap set up in SetUp, 8 MB. It is a member so that it outlives
    // whatever a test allocates from it.
    std::vector<uint8_t> region = std::vector<uint8_t>(8 << 20);

    void SetUp() override {
        DeviceEnv::SetUp();
        THREAD_init();
        TIMERhz = 120;  // the player's sync tasks count ticks; no timer thread runs here
        MEMCLASS_reset();
        ASSERT_GT(MEM_initadr(region.data(), uint32_t(region.size())), 0u);
        // Points the media library's allocator at the heap initialised just above; Make needs it
        // filled before the first driver or player object.
        DOSK::g_dosk_sys.Fill();
        mRc->SetBackBufferDepth(32);
        mRc->SetZBufferDepth(16);
        SetUpFrameBuffers(64, 48);
        D3D8Rec::Enable(false);
        mView = mRc->NewViewPort();
        mView->SetShape(0, 0, 64, 48, 0, 1);
        mView->SetOrthographicScreenSpace(0, 200);
        // Opaque blue, which the movie test expects to find outside the quad.
        mView->SetClearColour(0xFF0000FF);
        ASSERT_TRUE(mDrawer.Init());
    }
    void TearDown() override {
        MEMCLASS_reset();
        TIMERhz = 0;
        DeviceEnv::TearDown();
    }

    // A frame as the codec makes it: the shape header with the picture size, then the planes.
    static std::vector<uint8_t> Picture(int width, int height) {
        // Half as much again as the luma plane covers both quarter-size chroma planes: 640 x 480
        // needs 16 + 460800 bytes.
        std::vector<uint8_t> p(16 + size_t(width) * height * 3 / 2, 128);
        p[0] = DOSK::MAD_SHAPETYPE;
        // Sizes are stored low byte first: 640 is 0x280, so bytes 4 and 5 hold 0x80 and 0x02.
        p[4] = uint8_t(width), p[5] = uint8_t(width >> 8);
        p[6] = uint8_t(height), p[7] = uint8_t(height >> 8);
        return p;
    }

    Vexl::ViewPort* mView = nullptr;
    Vexl::DrawTextured mDrawer;
};

TEST(VideoDriverSizes, TexturesAreTheNextPowerOfTwo) {
    // 16, 512 and 2 must map to themselves, while 17 and 3 sit just above a power and must go up
    // to the next.
    const int cases[][2] = {{640, 1024}, {480, 512}, {16, 16}, {17, 32}, {512, 512}, {2, 2}, {3, 4}};
    for (const auto& c : cases) EXPECT_EQ(DOSK::VD_TextureSide(c[0]), c[1]) << c[0];
}

TEST_F(VideoDriverTest, ABigMovieGetsItsTextureCentredAndItsCoordinatesScaled) {
    std::vector<uint8_t> picture = Picture(640, 480);
    DOSK::MAD_FRAME frame;
    // The frame only borrows the vector's bytes, so the picture has to stay alive as long as the
    // frame is used.
    frame.m_Shape = picture.data();
    mRc->SetSize(800, 600);  // where the quad starts; the frame buffers are not remade
    DOSK::VIDEO_DRIVER* d = DOSK_CreateVideoDriver(nullptr, &frame, mRc, &mDrawer, DOSK::VD_MODE_RGB1555, 0);
    ASSERT_NE(d, nullptr);
    auto* one = static_cast<DOSK::Vexl_VD_ONE_TEXTURE*>(d);
    const DOSK::Vexl_SINGLEDRAW_YUV_RENDERER* r = one->GetRenderer();
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->m_shape, nullptr);
    EXPECT_EQ(r->m_shape->width, 1024);
    EXPECT_EQ(r->m_shape->height, 512);
    // 640/1024 and 480/512 are exact in binary, so plain equality is enough here and below.
    EXPECT_EQ(r->m_width / r->m_shape->width, 0.625f);
    EXPECT_EQ(r->m_height / r->m_shape->height, 0.9375f);
    // Half of what the picture leaves free: (800 - 640) / 2 and (600 - 480) / 2.
    EXPECT_EQ(r->m_x, 80.0f);
    EXPECT_EQ(r->m_y, 60.0f);
    EXPECT_EQ(r->m_bytesPerPixel, 2);
    const Vexl::TAR* t = one->GetTexture();
    EXPECT_EQ(t->mClampMode, 3u);
    EXPECT_EQ(t->mAddressU, 3u);
    EXPECT_EQ(t->mAddressV, 3u);
    EXPECT_EQ(t->mAddressW, 3u);
    DOSK::Destroy(d);
    // Destroying the driver must take its texture along.
    EXPECT_EQ(vexltest::LiveBlocksNamed("Vexl::TAR new"), 0);
}

TEST_F(VideoDriverTest, ManyTexturesAreRefusedWithAMessageAndABadModeAsserts) {
    std::vector<uint8_t> picture = Picture(16, 16);
    DOSK::MAD_FRAME frame;
    frame.m_Shape = picture.data();
    DOSK::VIDEO_DRIVER* d = DOSK_CreateVideoDriver(nullptr, &frame, mRc, &mDrawer, DOSK::VD_MODE_BGRA32, 1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(vexltest::CountReports("USE_MANY_TEXTURES is not supported any longer using now using USE_ONE_TEXTURE\n"),
              1);
    DOSK::Destroy(d);
    vexltest::Reports().clear();
    int asserts = 0;
    // Answering IDIGNORE lets the run continue past the assert, so the state a bad mode leaves
    // behind can be examined.
    Win_SetMessageBoxHook([&](const MsgBoxInfo& box) {
        asserts += box.text.find("ACK Convert Mode is not supported") != std::string::npos;
        return IDIGNORE;
    });
    d = DOSK_CreateVideoDriver(nullptr, &frame, mRc, &mDrawer, 5, 0);
    Win_SetMessageBoxHook(nullptr);
    ASSERT_NE(d, nullptr);
    // The driver's constructor and the renderer's both check the mode with the same text, hence at
    // least one rather than an exact count.
    EXPECT_GE(asserts, 1);
    d->Redraw();  // no texture image: nothing drawn, nothing touched
    DOSK::Destroy(d);
    EXPECT_EQ(DOSK_CreateVideoDriver(nullptr, nullptr, mRc, &mDrawer, 2, 0), nullptr);
}

// The movie alternates white and black pictures; each shown frame fills the centre of the
// screen with its picture and is written out as a PNG.
TEST_F(VideoDriverTest, AMoviePlaysThroughTheDriverIntoDumpedFrames) {
    datakit::MadMovie m;
    m.fps = 10.0;
    // Luma 235 with neutral chroma converts to full white and 16 to black, so even pictures read
    // 0xFFFFFF and odd ones 0.
    for (int i = 0; i < 6; ++i) m.frames.push_back(datakit::MadFlatPicture(32, 16, i % 2 ? 16 : 235, 128, 128));
    Bytes movie;
    std::string error;
    ASSERT_TRUE(datakit::MadBuild(m, &movie, &error)) << error;

    char dir[] = "/tmp/tz2vdXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("TZ2_FRAME_DUMP", dir, 1);
    {
        DOSK::AV_PLAYER p(movie.data(), int32_t(movie.size()), 0x10000, nullptr, 0, 0, 1);
        DOSK::FRAME* first = p.GetFirstFrame(1, 0);
        ASSERT_NE(first, nullptr);
        DOSK::VIDEO_DRIVER* d = DOSK_CreateVideoDriver(p.GetDecoder(), first, mRc, &mDrawer, DOSK::VD_MODE_RGB1555, 0);
        ASSERT_NE(d, nullptr);
        d->SetScale(1.0f, 2.0f);  // 32 x 32 pixels at (16, 8)
        d->SetPosition(16, 8, 0);
        std::vector<uint32_t> centres, corners;
        DOSK::FRAME* next = first;
        // The step limit ends the loop even if the player never reports the end of the movie.
        for (int step = 0; next && step < 200; ++step) {
            mRc->BeginFrame();
            mView->BeginView();
            mView->ClearViewPort(3);
            d->DrawFrame(next);
            // The quad spans (16, 8) to (48, 40), so (32, 24) is its centre and (2, 2) lies
            // outside it. The mask drops alpha.
            centres.push_back(BackPixel(32, 24) & 0xFFFFFF);
            corners.push_back(BackPixel(2, 2) & 0xFFFFFF);
            mView->EndView();
            mRc->EndFrame();
            // The next picture when it falls due; none at the end of the movie.
            do Clock::AdvanceNs(20000000ull);
            while (!p.IsFrameDue());
            // DrawFrame has already handed the old frame back, so the pointer must be replaced
            // before the next pass. At 10 pictures a second and 20 ms a step, a picture falls due
            // about every five steps.
            next = p.GetFrame(p.GetTargetPosition());
        }
        // Strict alternation over six entries shows that no picture was skipped or shown twice.
        EXPECT_EQ(centres, (std::vector<uint32_t>{0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0}));
        EXPECT_EQ(corners, std::vector<uint32_t>(6, 0x0000FF));
        // The driver holds a pointer to the player's decoder, so it goes before the player leaves
        // this scope.
        DOSK::Destroy(d);
    }
    unsetenv("TZ2_FRAME_DUMP");
    int pngs = 0;
    // Looking beyond the six expected files lets surplus dumps be counted too. Each counted file
    // is unlinked because rmdir removes only an empty directory.
    for (int i = 1; i <= 20; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s/frame_%06d.png", dir, i);
        struct stat st;
        if (stat(name, &st) == 0 && st.st_size > 0) ++pngs, unlink(name);
    }
    rmdir(dir);
    EXPECT_EQ(pngs, 6);
}

}  // namespace vexlvideodriver_test
