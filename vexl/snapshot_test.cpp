/*
 * Takes each kind of snapshot from a device filled with known colours and compares the bytes with
 * values worked out by hand. A test calls Start to choose the profile, screen size and
 * lockability, draws with Fill or Clear, then reads the file, block or texture back. Failures are
 * provoked by making a named device call fail, to check that no file or block is left behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "port/fs/path.h"
#include "vexl/device.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"
#include "vexl/testenv_test.h"

namespace snapshot_test {

using namespace vexltest;

// Read as binary so no byte is translated. A missing file yields an empty string, which the size
// checks catch.
std::string ReadGameFile(const char* name) {
    std::ifstream in(Fs_MapPath(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool GameFileExists(const char* name) { return std::ifstream(Fs_MapPath(name)).good(); }

// The device starts in the test, on the profile it chose.
class SnapshotTest : public DeviceEnv {
protected:
    void SetUp() override { Env::SetUp(); }
    void Start(uint32_t w, uint32_t h, bool lockable, const char* profile = "default") {
        D3D8Test::SetProfile(D3D8Test::MakeProfile(profile));
        StartDevice();
        mRc->SetWindowMode(0);
        mRc->SetSize(float(w), float(h));
        mRc->SetBackBufferDepth(32);
        mRc->SetZBufferDepth(16);
        // Has to precede SetupFrameBuffers, which creates the back buffer with the chosen
        // settings.
        if (lockable) mRc->EnableLockableBackBuffer();
        // A failed ASSERT leaves only this function, so the tests wrap Start in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
        Reports().clear();
        Fs_MakeDirs(Fs_MapPath("c:\\shots"));
    }
    void Fill(uint32_t colour) { ASSERT_EQ(Vexl::gD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1, 0), D3D_OK); }
};

TEST_F(SnapshotTest, BackBufferSavesAsTgaAndOpaqueAlsoChangesTheBackBuffer) {
    ASSERT_NO_FATAL_FAILURE(Start(640, 480, true));
    Fill(0x80112233);
    ASSERT_TRUE(mRc->TakeSnapShot("c:\\shots\\a.tga", false));
    std::string tga = ReadGameFile("c:\\shots\\a.tga");
    // An 18-byte header plus 640 * 480 pixels of 4 bytes.
    ASSERT_EQ(tga.size(), 1228818u);
    // The length is given because the zero bytes would otherwise end the string at once.
    EXPECT_EQ(tga.substr(0, 3), std::string("\0\0\2", 3));
    // Low byte first: 0x0280 is 640 and 0x01E0 is 480, then 0x20 for 32 bits and the descriptor
    // 0x28.
    EXPECT_EQ(tga.substr(12, 6), "\x80\x02\xE0\x01\x20\x28");
    // The pixel 0x80112233 lies in memory as blue, green, red, alpha.
    EXPECT_EQ(tga.substr(18, 4), "\x33\x22\x11\x80");
    EXPECT_EQ(tga.substr(tga.size() - 4), "\x33\x22\x11\x80");
    EXPECT_EQ(BackPixel(5, 5), 0x80112233u);

    ASSERT_TRUE(mRc->TakeSnapShot("c:\\shots\\b.tga", true));
    tga = ReadGameFile("c:\\shots\\b.tga");
    ASSERT_EQ(tga.size(), 1228818u);
    // The first alpha byte is the fourth after the header, at 21, and the next ones follow every 4
    // bytes.
    for (size_t i = 18 + 3; i < tga.size(); i += 4)
        if (uint8_t(tga[i]) != 0xFF) FAIL() << "alpha at " << i;
    EXPECT_EQ(BackPixel(639, 479), 0xFF112233u);
    EXPECT_TRUE(Reports().empty());
}

// The two cases fail at different steps: the first at the depth check although it is lockable, the
// second at LockRect.
TEST_F(SnapshotTest, SixteenBitOrUnlockableBackBuffersWriteNoFile) {
    const struct {
        const char* profile;
        bool lockable;
    } cases[] = {{"16bit", true}, {"default", false}};
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Start(640, 480, c.lockable, c.profile));
        EXPECT_FALSE(mRc->TakeSnapShot("c:\\shots\\none.tga", false)) << c.profile;
        EXPECT_FALSE(GameFileExists("c:\\shots\\none.tga")) << c.profile;
        EXPECT_TRUE(Reports().empty()) << c.profile;
        // The next case needs a device started on its own profile, so this one is removed and its
        // pointer cleared.
        delete mDevice;
        mDevice = nullptr;
    }
}

TEST_F(SnapshotTest, MemorySnapshotHoldsEveryPixelPacked) {
    ASSERT_NO_FATAL_FAILURE(Start(800, 600, true));
    Fill(0xFF405060);
    void* image = mRc->TakeSnapShotToMemory();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(LiveBlocks()[image].size, 1920000u);
    EXPECT_EQ(LiveBlocks()[image].name, "Image Buffer");
    const uint32_t* px = static_cast<const uint32_t*>(image);
    EXPECT_EQ(px[0], 0xFF405060u);
    EXPECT_EQ(px[800 * 600 - 1], 0xFF405060u);
    Vexl::Free(image, 1920000);

    // A back buffer that cannot be had reports and yields nothing.
    D3D8Rec::Fail("GetBackBuffer", D3DERR_INVALIDCALL);
    EXPECT_EQ(mRc->TakeSnapShotToMemory(), nullptr);
    // One report, not two: the call gives up at its own surface request and never reaches
    // CopyBackBufferToMemory, which would report the same text.
    EXPECT_EQ(CountReports("Get back buffer call failed while taking snapshot to memory"), 1);
}

TEST_F(SnapshotTest, FrontBufferSavesAsBmp) {
    ASSERT_NO_FATAL_FAILURE(Start(640, 480, false));
    Fill(0xFF102030);
    // The fill went to the back buffer; Present brings it to the front, where the snapshot reads.
    ASSERT_EQ(Vexl::gD3DDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_TRUE(mRc->TakeFrontBufferSnapShot("c:\\shots\\front.bmp"));
    std::string bmp = ReadGameFile("c:\\shots\\front.bmp");
    // A 24-bit BMP has 54 header bytes, and a row of 640 * 3 = 1920 bytes is a multiple of four,
    // so it needs no padding.
    ASSERT_EQ(bmp.size(), 54u + 640u * 3u * 480u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(bmp.substr(54, 3), "\x30\x20\x10");

    D3D8Rec::Fail("GetFrontBuffer", D3DERR_DEVICELOST);
    EXPECT_FALSE(mRc->TakeFrontBufferSnapShot("c:\\shots\\lost.bmp"));
    // The front buffer is fetched before anything is saved, so a lost device creates no file.
    EXPECT_FALSE(GameFileExists("c:\\shots\\lost.bmp"));
}

TEST_F(SnapshotTest, SquareCopiedIntoATextureReachesTheLastColumnAndRow) {
    ASSERT_NO_FATAL_FAILURE(Start(640, 480, false));
    Fill(0xFF000000);
    // Right and bottom are exclusive, so these are exactly the last column and the last row.
    D3DRECT column = {639, 0, 640, 480}, row = {0, 479, 640, 480};
    Vexl::gD3DDevice->Clear(1, &column, D3DCLEAR_TARGET, 0xFF00FF00, 1, 0);
    Vexl::gD3DDevice->Clear(1, &row, D3DCLEAR_TARGET, 0xFFFF0000, 1, 0);

    // A square reaching past the bottom-right corner: 8 x 8 of it lies on the screen.
    Vexl::TAR* tar = mRc->CopyBackBufferToTAR(632, 472, 16, 16, 16, 16, 32);
    ASSERT_NE(tar, nullptr);
    IDirect3DSurface8* s = tar->GetTexture()->Level(0);
    auto texel = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, s->Bits() + y * s->Pitch() + x * 4, 4);
        // Alpha is masked off; only the colour is compared.
        return v & 0xFFFFFF;
    };
    EXPECT_EQ(texel(0, 0), 0u);
    // Texel (7, 0) is screen pixel (639, 472) in the green column, and (0, 7) is (632, 479) in the
    // red row.
    EXPECT_EQ(texel(7, 0), 0x00FF00u);
    EXPECT_EQ(texel(0, 7), 0xFF0000u);
    Vexl::TAR::Delete(tar, true);

    D3D8Rec::Fail("CopyRects", D3DERR_INVALIDCALL);
    EXPECT_EQ(mRc->CopyBackBufferToTAR(0, 0, 4, 4, 4, 4, 32), nullptr);
    // The texture had been created before CopyRects failed, so this shows it was deleted again.
    EXPECT_EQ(LiveBlocksNamed("Vexl::TAR new"), 0);
}

}  // namespace snapshot_test
