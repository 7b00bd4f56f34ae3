// Present: frames dumped as images, gamma, the frames drawn when no image is read, the front image
// of an unseen frame, and a spinning cube's frames.
#include "port/d3d8/rastertest.h"

#include <png.h>
#include <sys/stat.h>
#include <cstdlib>
#include <string>

#include "port/d3d8/profile.h"
#include "port/d3d8/raster.h"

namespace rastertest {

// The parent folder must exist, since mkdir makes one level only. Its result is ignored, so a
// folder from an earlier run is reused with its files.
std::string tempDir(const char* name) {
    std::string d = std::string(std::getenv("TZ2_ROOT") ? std::getenv("TZ2_ROOT") : "/tmp") + "/" + name;
    mkdir(d.c_str(), 0755);
    return d;
}

// If the file cannot be opened or is not a PNG, the outputs stay untouched. If decoding fails
// later, size and pixels have already been set.
bool readPng(const std::string& path, std::vector<uint32_t>* pixels, UINT* w, UINT* h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    // On a little-endian machine the bytes B, G, R, A read as 0xAARRGGBB, the layout of the
    // device's pixels. The dumps carry no alpha, so libpng fills in 0xFF.
    img.format = PNG_FORMAT_BGRA;
    pixels->assign((size_t)img.width * img.height, 0);
    *w = img.width;
    *h = img.height;
    // A row stride of 0 means tightly packed rows, which is how the vector was sized.
    bool ok = png_image_finish_read(&img, nullptr, pixels->data(), 0, nullptr) != 0;
    return ok;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Headless checks that read no image draw only the frames a dump keeps; the rest still count.
TEST_F(Raster, WithoutPixelsOnlyTheDumpedFramesAreDrawn) {
    // The folder is not made here; the first dumped frame makes it.
    std::string dir = std::string(std::getenv("TZ2_ROOT") ? std::getenv("TZ2_ROOT") : "/tmp") + "/dump-without-pixels";
    setenv("TZ2_NO_PIXELS", "1", 1);
    Create(8, 8);
    // The line lies on row 6, below the rectangle's rows 0 to 3, so the two pixels read later test
    // triangles and lines separately.
    TLVertex line[2] = {{1, 6, 0.5f, 1, 0xFF00FF00, 0, 0, 0}, {6, 6, 0.5f, 1, 0xFF00FF00, 0, 0, 0}};
    struct Case {
        const char* folder;
        // With every second frame kept, frames 1 and 3 pass, since (1 - 1) % 2 and (3 - 1) % 2 are
        // 0, while frame 2 leaves 1.
        bool drawn[3];
    } cases[] = {{nullptr, {false, false, false}}, {"dump", {true, false, true}}};
    // The order matters: the first case runs before the dump variables are set, and the second
    // leaves them set until the end.
    for (const Case& c : cases) {
        if (c.folder) {
            setenv("TZ2_FRAME_DUMP", dir.c_str(), 1);
            setenv("TZ2_FRAME_DUMP_EVERY", "2", 1);
        }
        // A count of 0 proves that nothing still holds the old device. The new one starts its
        // frames at 1 again, which the expected pattern relies on.
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
        Create(8, 8);
        for (int f = 0; f < 3; ++f) {
            // A skipped frame must still show the clear colour. Frame 2 follows a red frame 1, so
            // skipping the clear along with the draws would leave red behind.
            ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
            Rect(0, 0, 8, 4, 0xFFFF0000);
            dev->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(TLVertex));
            EXPECT_EQ(At(2, 2), c.drawn[f] ? 0xFFFF0000u : 0xFF000000u) << (c.folder ? c.folder : "none") << " frame " << f + 1;
            EXPECT_EQ(At(2, 6), c.drawn[f] ? 0xFF00FF00u : 0xFF000000u) << (c.folder ? c.folder : "none") << " frame " << f + 1;
            ASSERT_EQ(dev->EndScene(), D3D_OK);
            ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            ASSERT_EQ(dev->BeginScene(), D3D_OK);
        }
    }
    unsetenv("TZ2_NO_PIXELS");
    unsetenv("TZ2_FRAME_DUMP");
    unsetenv("TZ2_FRAME_DUMP_EVERY");
    EXPECT_TRUE(exists(dir + "/frame_000003.png"));
}

// A picture rendered into a texture on every second frame only (a mirror's view) must be there
// when a kept frame samples it: the texture target is drawn in the frame before a kept one too,
// the back buffer is not.
TEST_F(Raster, WithoutPixelsATextureTargetIsDrawnTheFrameBeforeADumpedOne) {
    std::string dir = std::string(std::getenv("TZ2_ROOT") ? std::getenv("TZ2_ROOT") : "/tmp") + "/dump-texture-before";
    setenv("TZ2_NO_PIXELS", "1", 1);
    setenv("TZ2_FRAME_DUMP", dir.c_str(), 1);
    // With every third frame kept, frame 2 draws neither target, frame 3 only the texture, and
    // frame 4 both.
    setenv("TZ2_FRAME_DUMP_EVERY", "3", 1);
    Create(4, 4);
    IDirect3DTexture8* rtt = nullptr;
    IDirect3DSurface8 *level = nullptr, *back = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, 2, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rtt), D3D_OK);
    rtt->GetSurfaceLevel(0, &level);
    dev->GetRenderTarget(&back);
    // Frames 1 and 4 are kept; frame 3 comes before a kept one.
    const bool textureDrawn[4] = {true, false, true, true}, backDrawn[4] = {true, false, false, true};
    for (int f = 0; f < 4; ++f) {
        ASSERT_EQ(dev->SetRenderTarget(level, nullptr), D3D_OK);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        Rect(0, 0, 2, 2, 0xFF00FF00);
        // The pixel is read while the texture is still the render target; after the switch below,
        // the same call reads the back buffer.
        EXPECT_EQ(At(1, 1), textureDrawn[f] ? 0xFF00FF00u : 0xFF000000u) << "texture, frame " << f + 1;
        ASSERT_EQ(dev->SetRenderTarget(back, nullptr), D3D_OK);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        Rect(0, 0, 4, 4, 0xFFFF0000);
        EXPECT_EQ(At(2, 2), backDrawn[f] ? 0xFFFF0000u : 0xFF000000u) << "back buffer, frame " << f + 1;
        ASSERT_EQ(dev->EndScene(), D3D_OK);
        ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_EQ(dev->BeginScene(), D3D_OK);
    }
    unsetenv("TZ2_NO_PIXELS");
    unsetenv("TZ2_FRAME_DUMP");
    unsetenv("TZ2_FRAME_DUMP_EVERY");
    // The level and its texture share one count: creation made it 1 and GetSurfaceLevel 2. This
    // release brings it back to 1, so the texture's own must return 0.
    level->Release();
    back->Release();
    EXPECT_EQ(rtt->Release(), 0u);
}

TEST_F(Raster, PresentAppliesTheGammaRampAndDumpsEveryNthFrame) {
    std::string dir = std::string(std::getenv("TZ2_ROOT") ? std::getenv("TZ2_ROOT") : "/tmp") + "/dump-made-by-present";
    setenv("TZ2_FRAME_DUMP", dir.c_str(), 1);
    setenv("TZ2_FRAME_DUMP_EVERY", "2", 1);
    Create(4, 2);
    D3DGAMMARAMP ramp;
    for (int i = 0; i < 256; ++i) {
        // Multiplying by 257 spreads 8 bits over 16, and the gamma table keeps the high byte, so
        // each entry comes back as exactly 255 - i or i.
        ramp.red[i] = (WORD)((255 - i) * 257);  // inverted red
        ramp.green[i] = ramp.blue[i] = (WORD)(i * 257);
    }
    dev->SetGammaRamp(0, &ramp);
    for (int f = 0; f < 3; ++f) {
        // Adding the frame index changes only blue, 0x50 to 0x52, so the pixels show which frame
        // was read.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF103050 + f, 1.0f, 0);
        ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    unsetenv("TZ2_FRAME_DUMP");
    unsetenv("TZ2_FRAME_DUMP_EVERY");
    // Red 0x10 is 16 and becomes 239, or 0xEF. Green passes unchanged, and blue 0x52 marks the
    // third frame.
    EXPECT_EQ(dev->FrontImage()[0], 0xFFEF3052u);
    EXPECT_TRUE(exists(dir + "/frame_000001.png"));
    EXPECT_FALSE(exists(dir + "/frame_000002.png"));
    std::vector<uint32_t> px;
    UINT w = 0, h = 0;
    ASSERT_TRUE(readPng(dir + "/frame_000003.png", &px, &w, &h));
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 2u);
    // Index 7 is the last pixel of the 4x2 image, so the whole picture was written.
    EXPECT_EQ(px[7], 0xFFEF3052u);
}

// A frame nobody looks at is made opaque and gamma-corrected when first read, with the ramp it
// was presented under, and only once.
TEST_F(Raster, AnUnseenFrameReadsAsItWasPresented) {
    Create(4, 2);
    D3DGAMMARAMP inverted, identity;
    for (int i = 0; i < 256; ++i) {
        inverted.red[i] = (WORD)((255 - i) * 257);
        identity.red[i] = inverted.green[i] = inverted.blue[i] = identity.green[i] = identity.blue[i] = (WORD)(i * 257);
    }
    dev->SetGammaRamp(0, &inverted);
    // Alpha is cleared to 0 on purpose: the 0xFF expected below can only come from the step that
    // makes the image opaque.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00103050, 1.0f, 0);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Both the ramp and the back buffer change before the first read, so a late conversion has to
    // use the ramp and pixels from the time of Present.
    dev->SetGammaRamp(0, &identity);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    EXPECT_EQ(dev->FrontImage()[0], 0xFFEF3050u);
    // The second read catches a ramp applied twice, which would turn red 0xEF back into 0x10.
    EXPECT_EQ(dev->FrontImage()[7], 0xFFEF3050u);
}

// The spinning cube: textured, lit and depth-tested through the device, left as PNG frames.
TEST_F(Raster, SpinningLitTexturedCubeLeavesFrames) {
    std::string dir = tempDir("cube");
    setenv("TZ2_FRAME_DUMP", dir.c_str(), 1);
    D3D8Test::SetRasterThreads(4);
    Create(160, 120);
    std::vector<uint32_t> checker(64);
    // The squares are 4 texels wide: texel 4 gives 1 + 0, the first colour, and texel 36 gives 1 +
    // 1, which is even and so the second.
    for (int i = 0; i < 64; ++i) checker[i] = ((i % 8) / 4 + (i / 8) / 4) % 2 ? 0xFFFFC040 : 0xFF4060FF;
    IDirect3DTexture8* tex = Texture(8, 8, D3DFMT_X8R8G8B8, checker);
    dev->SetTexture(0, tex);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Counter-clockwise triangles are dropped, so a face wound the wrong way would vanish.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
    D3DMATERIAL8 mat{};
    mat.Diffuse = mat.Ambient = {1, 1, 1, 1};
    dev->SetMaterial(&mat);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0.4f, -0.5f, 0.77f};
    dev->SetLight(0, &light);
    dev->LightEnable(0, TRUE);
    D3DMATRIX proj = perspective(0.9f, 160.0f / 120.0f, 1.0f, 50.0f), view = identity();
    view.m[3][2] = 5.0f;  // the cube 5 units ahead
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    dev->SetTransform(D3DTS_VIEW, &view);
    // Six faces, four vertices each, wound clockwise seen from outside.
    std::vector<LVertex> v;
    std::vector<uint16_t> idx;
    const float n[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int f = 0; f < 6; ++f) {
        float nx = n[f][0], ny = n[f][1], nz = n[f][2];
        // Two axes across the face with u x v pointing inwards, so the face is clockwise from outside.
        float ux = ny != 0 ? 1 : -nz, uy = 0, uz = ny != 0 ? 0 : nx;
        // This is the cross product of u and the normal. For the face (0, 0, -1), u is (1, 0, 0)
        // and v is (0, 1, 0).
        float vx = uy * nz - uz * ny, vy = uz * nx - ux * nz, vz = ux * ny - uy * nx;
        uint16_t base = (uint16_t)v.size();
        for (int c = 0; c < 4; ++c) {
            // Bit 0 of the corner picks right and bit 1 picks down, so corners 0 to 3 run top
            // left, top right, bottom left, bottom right, with matching texture coordinates.
            float su = c & 1 ? 1.0f : -1.0f, sv = c & 2 ? -1.0f : 1.0f;
            v.push_back({nx + su * ux + sv * vx, ny + su * uy + sv * vy, nz + su * uz + sv * vz, nx, ny, nz,
                         0xFFFFFFFF, (su + 1) / 2, (1 - sv) / 2});
        }
        // The two triangles share the edge between corners 1 and 2 and turn the same way, so
        // culling treats both halves alike.
        for (uint16_t k : {0, 1, 2, 2, 1, 3}) idx.push_back((uint16_t)(base + k));
    }
    dev->SetVertexShader(kLFvf);
    uint32_t centre = 0;
    for (int frame = 0; frame < 4; ++frame) {
        // Each frame turns the cube by a further 0.3 radians, from 0.5 to 1.4, while the tilt
        // stays fixed.
        float a = 0.5f + 0.3f * (float)frame, b = 0.4f;
        D3DMATRIX world = identity(), rx = identity();
        world.m[0][0] = std::cos(a);
        world.m[0][2] = -std::sin(a);
        world.m[2][0] = std::sin(a);
        world.m[2][2] = std::cos(a);
        rx.m[1][1] = std::cos(b);
        rx.m[1][2] = std::sin(b);
        rx.m[2][1] = -std::sin(b);
        rx.m[2][2] = std::cos(b);
        dev->SetTransform(D3DTS_WORLD, &world);
        dev->MultiplyTransform(D3DTS_WORLD, &rx);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202028, 1.0f, 0);
        ASSERT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, (UINT)v.size(), 12, idx.data(), D3DFMT_INDEX16,
                                              v.data(), sizeof(LVertex)),
                  D3D_OK);
        dev->EndScene();
        ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        dev->BeginScene();
        // Row 60, column 80 is the middle of the 160x120 image.
        centre = dev->FrontImage()[60 * 160 + 80];
        EXPECT_NE(centre, 0xFF202028u) << "frame " << frame;  // the cube covers the middle
        EXPECT_EQ(dev->FrontImage()[0], 0xFF202028u);          // and not the corner
    }
    unsetenv("TZ2_FRAME_DUMP");
    EXPECT_TRUE(exists(dir + "/frame_000004.png"));
    // The stage is emptied first, so the texture is no longer bound when the test gives up its
    // reference.
    dev->SetTexture(0, nullptr);
    tex->Release();
}

}  // namespace rastertest
