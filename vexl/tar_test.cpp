/*
 * Runs texture handles against a Direct3D 8 device that records its calls, and judges them by
 * three kinds of evidence: the calls in the log, the reports raised, and the named memory blocks
 * still alive. Small shape banks are built in memory, TARs are made from them or from bare sizes,
 * and the tests then bind, swap, share, lose and restore those TARs. The fixture opens a windowed
 * device with frame buffers for each test and checks for leaked TARs once it is torn down.
 * Counters that run on across tests are compared as differences. Two tests go on to read drawn
 * pixels back, one from a render target and one from the front image.
 */
#include "vexl/tar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "cmn/tarn/shape.h"
#include "tools/datakit/lib/shape.h"
#include "vexl/device.h"
#include "vexl/immediate.h"
#include "vexl/rendercontext.h"
#include "vexl/testenv_test.h"
#include "vexl/texturerendercontext.h"
#include "vexl/viewport.h"

namespace tar_test {

using namespace vexltest;
using Vexl::TAR;
using Vexl::TARExtension;
using Vexl::TARPrivate;
using Vexl::TextureRenderContext;

// Expected when a shape's format is the reason for the dummy. A shape refused for lack of reserved
// room must not raise it.
const char kDummyMessage[] =
    "Vexl::TAR::SwapShape -- The texture format is not supported by this video card.  Using dummy texture.\n";

// A shape as the packer writes it: reserved room of 64 bytes unless told otherwise.
datakit::ShapeSpec Shape(const char* name, uint8_t type, int width, int height, bool room = true) {
    // The pixel list stays empty here; tests that look at texel values fill it in themselves.
    datakit::ShapeSpec s;
    s.name = name;
    s.type = type;
    s.width = width;
    s.height = height;
    s.hasStampack = room;
    // A claimed room holds a 4-byte mark and then the 56-byte shared record, 60 bytes in all, so
    // 64 is enough. The length is set even when room is false; hasStampack decides.
    s.stampackLength = 64;
    return s;
}

// A P8 shape whose index i shows palette entry i, with a palette of four colours.
datakit::ShapeSpec PalettedShape(const char* name, const uint32_t (&colours)[4]) {
    datakit::ShapeSpec s = Shape(name, 0x7B, 4, 4);
    // i / 4 is the row number in a 4 x 4 image, so row 2 is four texels of index 2 and each row
    // shows one palette colour.
    for (int i = 0; i < 16; ++i) s.pixels.push_back(uint8_t(i / 4));
    s.clutType = 0x2A;
    s.clutEntries = 256;
    // 256 entries of 4 bytes make 1,024 bytes, all zero at first. Only the first 16 bytes are then
    // filled, which is enough because the pixels use indices 0 to 3.
    s.clut.assign(256 * 4, 0);
    for (int i = 0; i < 4; ++i) std::memcpy(&s.clut[4 * i], &colours[i], 4);
    return s;
}

// A bank kept alive for the test; shapes by index.
struct Bank {
    explicit Bank(const std::vector<datakit::ShapeSpec>& shapes) {
        std::string error;
        // A failed build marks the test as failed but does not stop it, since a constructor cannot
        // use the ASSERT forms.
        EXPECT_TRUE(datakit::ShapeBankBuild(shapes, datakit::ShapeBankOptions(), &bytes, &error)) << error;
    }
    SHAPE* operator[](int i) { return SHAPE_pointer(bytes.data(), i); }
    // The shapes point into these bytes, and the shared records of their TARs lie in them too.
    // Delete every TAR made from a bank before the bank leaves its scope.
    datakit::Bytes bytes;
};

// A windowed device with frame buffers, recording.
class TextureTest : public DeviceEnv {
protected:
    void SetUp() override {
        DeviceEnv::SetUp();
        mRc->SetBackBufferDepth(32);
        mRc->SetZBufferDepth(16);
        SetUpFrameBuffers();
    }
    void TearDown() override {
        DeviceEnv::TearDown();
        // Counted after the base class has torn down, so what that step frees is not taken for a
        // leak. A TAR the test forgot, or a restore entry that outlived its TAR, fails here.
        EXPECT_EQ(LiveBlocksNamed("Vexl::TAR new"), 0);
        EXPECT_EQ(LiveBlocksNamed("TARExtension::TARToRestore new"), 0);
    }
};

TEST_F(TextureTest, RenderTargetsLeaveAndReturnAroundAResetUntilDeleted) {
    // Both totals carry over from earlier tests, so the end of the test compares differences.
    uint32_t created = TARPrivate::GetTARsConstructed(), freed = TARPrivate::GetTARsDestroyed();
    TAR* target = TARExtension::CreateRenderTAR(32, 16, 32);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->GetTexture(), nullptr);
    // The log keeps arguments in call order without the device: width, height, levels, usage.
    // Index 3 is therefore the usage.
    EXPECT_EQ(D3D8Rec::Last("CreateTexture")->args[3], (uint32_t)D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(target->GetShared()->mWidth, 32);
    EXPECT_EQ(target->GetShared()->mMipLevels, 1);

    // The two halves of a reset are called directly, without resetting the device, so that the
    // state between them can be checked.
    TARExtension::ReleaseRestorableSurfaces();
    EXPECT_EQ(target->GetTexture(), nullptr);
    TARExtension::RestoreSurfaces();
    EXPECT_NE(target->GetTexture(), nullptr);
    // The size is read from the new Direct3D texture and not from the shared record, which would
    // still say 32 x 16 if the texture had been remade wrongly.
    D3DSURFACE_DESC desc;
    target->GetTexture()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 16u);

    TAR* plain = TARExtension::CreateTAR(8, 8, 16);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(D3D8Rec::Last("CreateTexture")->args[3], 0u);
    delete target;
    // Emptying the log limits the count below to the release and restore that follow.
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    TARExtension::ReleaseRestorableSurfaces();
    TARExtension::RestoreSurfaces();
    EXPECT_EQ(D3D8Rec::Count("CreateTexture"), 0u);  // neither the deleted one nor the plain one
    delete plain;
    EXPECT_EQ(TARPrivate::GetTARsConstructed() - created, 2u);
    EXPECT_EQ(TARPrivate::GetTARsDestroyed() - freed, 2u);
}

TEST_F(TextureTest, AnOddDepthIsReportedAndStillMakesATexture) {
    // 12 is not an accepted depth. Creation reports it once and carries on, so the caller gets a
    // TAR and not null.
    TAR* target = TARExtension::CreateRenderTAR(8, 8, 12);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(CountReports("TARExtension::CreateRenderTAR -- bpp must be one of: 32,24,16,8\n"), 1);
    delete target;
}

TEST_F(TextureTest, UseSendsOnlyWhatTheStageDoesNotHold) {
    TAR* tar = TARExtension::CreateTAR(8, 8, 32);
    tar->SetClampMode(3);
    tar->Use();
    EXPECT_EQ(D3D8Rec::Count("SetTexture"), 1u);
    // The number of states sent depends on the TAR's settings, so the first bind's count is kept
    // as the reference. The log is not cleared: an unchanged count after the second bind means
    // that bind sent no state.
    size_t states = D3D8Rec::Count("SetTextureStageState");
    EXPECT_GE(states, 3u);
    tar->Use();
    EXPECT_EQ(D3D8Rec::Count("SetTexture"), 1u);
    EXPECT_EQ(D3D8Rec::Count("SetTextureStageState"), states);
    // Nothing about the TAR has changed, but with the stage unknown the texture must be sent
    // again, which brings the total to 2.
    TARExtension::ResetStageCache();
    tar->Use();
    EXPECT_EQ(D3D8Rec::Count("SetTexture"), 2u);
    EXPECT_EQ(Vexl::VexlInternal::gStageCache[0].mpTexture, tar->GetTexture());
    // Nothing else set it: the device's own default.
    bool anisotropyOne = false;
    // A stage state call is logged as stage, state, value, so index 1 selects the state and index
    // 2 holds what was sent.
    for (const D3D8CallRecord& c : D3D8Rec::Calls())
        anisotropyOne |= c.name == "SetTextureStageState" && c.args[1] == D3DTSS_MAXANISOTROPY && c.args[2] == 1;
    EXPECT_TRUE(anisotropyOne);
    delete tar;  // unbinds its stage
    EXPECT_EQ(Vexl::VexlInternal::gStageCache[0].mpTexture, nullptr);
    // Index 0 is the stage and index 1 the texture; 0 stands for a null texture.
    EXPECT_EQ(D3D8Rec::Last("SetTexture")->args[1], 0u);
}

// The render context's overrides replace the texture's own filter, mip filter and bias at the
// next bind, and reset overrides give the texture's own back.
TEST_F(TextureTest, OverridesWinOverTheTexturesOwnFilteringAtTheNextBind) {
    using Ext = Vexl::RenderContextExtension;
    TAR* tar = TARExtension::CreateTAR(8, 8, 32);
    tar->SetClampMode(3);
    // Gives the last value logged for a state, or -1 when it was not sent. The result is 64 bits
    // wide so that -1 cannot be mistaken for a 32-bit value such as the bit pattern of a negative
    // float.
    auto sent = [](uint32_t state) -> int64_t {
        int64_t value = -1;
        for (const D3D8CallRecord& c : D3D8Rec::Calls())
            if (c.name == "SetTextureStageState" && c.args.size() >= 3 && c.args[1] == state) value = c.args[2];
        return value;
    };
    tar->Use();
    const int64_t ownFilter = sent(D3DTSS_MAGFILTER);
    const int64_t ownMip = sent(D3DTSS_MIPFILTER);
    // If the texture's own filter were already anisotropic, the override would change nothing, the
    // bind would not send it, and the checks below could not see it.
    ASSERT_NE(ownFilter, int64_t(D3DTEXF_ANISOTROPIC));

    Ext::SetTextureFilterOverride(D3DTEXF_ANISOTROPIC);
    Ext::SetMipFilterOverride(D3DTEXF_NONE);
    Ext::SetMipMapLODBias(-0.9f);
    // Clearing the log does not clear the stage cache. After this, a state appears only if the
    // override made it differ from what the stage already held.
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    tar->Use();
    EXPECT_EQ(sent(D3DTSS_MAGFILTER), int64_t(D3DTEXF_ANISOTROPIC));
    EXPECT_EQ(sent(D3DTSS_MINFILTER), int64_t(D3DTEXF_ANISOTROPIC));
    EXPECT_EQ(sent(D3DTSS_MIPFILTER), int64_t(D3DTEXF_NONE));
    // Direct3D takes the bias as a 32-bit word holding the float's bits, so the comparison is on
    // bits: -0.9f is 0xBF666666.
    float bias = -0.9f;
    uint32_t biasBits;
    std::memcpy(&biasBits, &bias, 4);
    EXPECT_EQ(sent(D3DTSS_MIPMAPLODBIAS), int64_t(biasBits));

    // The overrides are set through static calls and not on the TAR, so they are undone here and
    // not left to the deletion of the TAR.
    Ext::ResetTextureFilterOverride();
    Ext::ResetMipFilterOverride();
    Ext::ResetMipMapLODBias();
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    tar->Use();
    EXPECT_EQ(sent(D3DTSS_MAGFILTER), ownFilter);
    EXPECT_EQ(sent(D3DTSS_MIPFILTER), ownMip);
    delete tar;
}

// Level 0 comes back row after row without gaps, a render target through a copy.
TEST_F(TextureTest, CopyToMemoryWritesLevelZeroWithoutGaps) {
    TAR* target = TARExtension::CreateRenderTAR(64, 64, 16);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->GetTexture(), nullptr);
    IDirect3DSurface8* s = nullptr;
    ASSERT_TRUE(target->GetExtension()->GetSurfaceLevel(0, &s));
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            // Each texel holds its own position, 0 to 4095, which fits in 16 bits. Rows are
            // addressed through the pitch, which may be wider than the 128 bytes a row needs.
            const uint16_t v = uint16_t(y * 64 + x);
            std::memcpy(s->Bits() + y * s->Pitch() + x * 2, &v, 2);
        }
    s->Touch();
    s->Release();
    // 64 x 64 texels of 2 bytes are 8,192 bytes. The 16 bytes behind them keep the fill value
    // 0xEE, so that an overrun shows.
    std::vector<uint8_t> out(8192 + 16, 0xEE);
    void* block = out.data();
    target->GetExtension()->CopyToMemory(&block);
    // Without gaps, texel i must read back as i. Padding left between rows would break this from i
    // = 64, the start of the second row.
    for (uint32_t i = 0; i < 4096; ++i) {
        uint16_t v;
        std::memcpy(&v, &out[2 * i], 2);
        ASSERT_EQ(v, i);
    }
    EXPECT_EQ(out[8192], 0xEE);  // 8,192 bytes and no more
    TAR::Delete(target, true);
}

TEST_F(TextureTest, ATextureRenderContextFramesOnlyInsideTheWindowFrame) {
    TAR* target = TARExtension::CreateRenderTAR(32, 32, 32);
    TextureRenderContext* trc = mDevice->NewTextureRenderContext();
    ASSERT_TRUE(trc->SetupFrameBuffers(target, nullptr));
    float w = 0, h = 0;
    trc->GetSize(&w, &h);
    EXPECT_EQ(w, 32.0f);
    EXPECT_NE(trc->GetColourSurface(), nullptr);

    // No window frame is open yet, so this call must be refused with a report and leave the
    // context out of its frame.
    trc->BeginFrame();
    EXPECT_FALSE(trc->IsInFrame());
    EXPECT_EQ(CountReports("TextureRenderContext::BeginFrame: Cannot draw outside a RenderContext Begin/End frame"), 1);

    mRc->BeginFrame();
    trc->BeginFrame();
    EXPECT_TRUE(trc->IsInFrame());
    EXPECT_EQ(mDevice->GetCurrentTextureRenderContext(), trc);
    // The refused second call must not end the frame already running; the drawing below still
    // depends on it.
    trc->BeginFrame();
    EXPECT_EQ(CountReports("TextureRenderContext::BeginFrame: Cannot nest Texture Render Contexts"), 1);

    // A triangle drawn into the texture's own view lands in the texture.
    Vexl::ViewPort* view = trc->NewViewPort();
    view->SetShape(0, 0, 32, 32, 0, 1);
    view->SetOrthographicScreenSpace(0.0f, 1.0f);
    view->SetClearColour(0xFF000000);
    view->BeginView();
    view->ClearViewPort(1);
    Vexl::DrawGouraud d;
    d.Init();
    d.Begin(D3DPT_TRIANGLELIST);
    // The corners cover the upper left half of the 32 x 32 target, leaving the lower right half in
    // the clear colour.
    float p[3][4] = {{0, 0, -0.5f, 1}, {32, 0, -0.5f, 1}, {0, 32, -0.5f, 1}};  // in front: z < 0
    for (auto& v : p) d.AddVertex(v, 0xFF00FF00);
    d.End();
    d.Flush();
    view->EndView();
    // The texture frame is closed before the window frame that encloses it.
    trc->EndFrame();
    EXPECT_EQ(mDevice->GetCurrentTextureRenderContext(), nullptr);
    mRc->EndFrame();

    // Render targets cannot be locked: copy level 0 into a plain surface first.
    IDirect3DSurface8* level = nullptr;
    IDirect3DSurface8* copy = nullptr;
    ASSERT_TRUE(target->GetExtension()->GetSurfaceLevel(0, &level));
    D3DSURFACE_DESC desc;
    level->GetDesc(&desc);
    // CopyRects does not convert between formats, so the plain surface takes its format from the
    // render target.
    ASSERT_EQ(Vexl::gD3DDevice->CreateImageSurface(32, 32, desc.Format, &copy), D3D_OK);
    ASSERT_EQ(Vexl::gD3DDevice->CopyRects(level, nullptr, 0, copy, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(copy->LockRect(&lr, nullptr, 0), D3D_OK);
    const uint32_t* rows = static_cast<const uint32_t*>(lr.pBits);
    // The pitch is in bytes; dividing by 4 gives the step between rows in 32-bit texels.
    uint32_t pitch = (uint32_t)lr.Pitch / 4;
    // Texel (2, 2) lies inside the triangle because 2 + 2 < 32, and (30, 30) lies outside because
    // 60 > 32. The mask drops the alpha byte.
    EXPECT_EQ(rows[2 * pitch + 2] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(rows[30 * pitch + 30] & 0xFFFFFF, 0u);
    copy->UnlockRect();
    copy->Release();
    level->Release();

    Vexl::TextureRenderContextPrivate::ReleaseFrontBuffers();
    EXPECT_EQ(trc->GetColourSurface(), nullptr);
    Vexl::TextureRenderContextPrivate::RestoreFrontBuffers();
    EXPECT_NE(trc->GetColourSurface(), nullptr);
    mDevice->DeleteTextureRenderContext(trc);
    delete target;
}

// ---- TARs made from shapes ---------------------------------------------------------------------

TEST_F(TextureTest, TARsOfOneShapeShareOneTextureInTheShapesRoom) {
    Bank bank({Shape("road", 0x78, 4, 4)});
    SHAPE* shape = bank[0];
    // Uploads are counted in slot 7, which may already be above zero, hence the difference taken
    // below.
    const uint32_t uploads = Vexl::FrameStats::gCurrent[7];
    TAR* first = new TAR(shape);
    TAR* second = new TAR(shape);
    EXPECT_EQ(D3D8Rec::Count("CreateTexture"), 1u);
    EXPECT_EQ(Vexl::FrameStats::gCurrent[7] - uploads, 2u);  // every construction uploads
    uint8_t* room = static_cast<uint8_t*>(SHAPE_stampack(shape));
    EXPECT_EQ(std::memcmp(room, "USED", 4), 0);
    Vexl::VexlInternal::SharedData* record = first->GetShared();
    // The record starts right after the four mark bytes, so this pointer leads into the bank and
    // not to the heap.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(record), room + 4);
    EXPECT_EQ(second->GetShared(), record);
    EXPECT_EQ(record->mRefCount, 2);
    EXPECT_EQ(record->mFormat, uint32_t(D3DFMT_R5G6B5));
    EXPECT_EQ(first->GetShape(), shape);

    // The count goes from 2 to 1 and the texture stays; the next delete takes it to 0 and the
    // texture goes. The record itself remains in the shape's room, so reading it through this
    // pointer is still valid after both TARs are gone.
    delete first;
    EXPECT_NE(record->mpTexture, nullptr);
    delete second;
    EXPECT_EQ(record->mpTexture, nullptr);
    EXPECT_EQ(record->mRefCount, 0);
    // The room is already marked, so the same record is taken up again and only the texture is
    // made anew.
    TAR* third = new TAR(shape);
    EXPECT_EQ(D3D8Rec::Count("CreateTexture"), 2u);
    EXPECT_EQ(third->GetShared(), record);
    EXPECT_NE(third->GetTexture(), nullptr);
    delete third;
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(LiveBlocksNamed("TARPrivate::mShared.mpPitch"), 0);
}

TEST_F(TextureTest, UnusableShapesShowTheDummyTexture) {
    // Type 0x78 is usable in the other tests, so the swizzle flag alone must be what sends this
    // shape to the dummy.
    datakit::ShapeSpec swizzled = Shape("swiz", 0x78, 4, 4);
    swizzled.swizzled = true;
    Bank bank({Shape("p4lo", 0x79, 4, 4), Shape("p4hi", 0x7A, 4, 4), swizzled});
    SHAPE* dummy = TARPrivate::GetDummyShape();
    for (int i = 0; i < 3; ++i) {
        // Cleared in each round so that the message is counted once per shape and not added up.
        Reports().clear();
        TAR* tar = new TAR(bank[i]);
        EXPECT_EQ(tar->GetShape(), dummy) << i;
        EXPECT_NE(tar->GetTexture(), nullptr) << i;
        EXPECT_EQ(CountReports(kDummyMessage), 1) << i;
        delete tar;
    }
    EXPECT_EQ(std::string(SHAPE_longname(dummy)), "failed");
    EXPECT_EQ(dummy->width, 64);
    // SHAPE_levels counts the levels below the first. 64, 32, 16, 8, 4, 2 and 1 are seven levels,
    // so it gives 6 here.
    EXPECT_EQ(SHAPE_levels(dummy) + 1, 7);
}

TEST_F(TextureTest, AShapeWithoutRoomGetsAHeapRecordOverTheDummy) {
    // The format is the usable 0x78 and only the room is missing, so the dummy must appear without
    // the format message.
    Bank bank({Shape("bare", 0x78, 4, 4, false)});
    TAR* tar = new TAR(bank[0]);
    EXPECT_EQ(tar->GetShape(), TARPrivate::GetDummyShape());
    // The record is on the heap although the TAR shows the dummy shape, so it has to be freed with
    // the TAR, as the last check confirms.
    EXPECT_TRUE(tar->GetShared()->mFlags & Vexl::VexlInternal::SharedData::kHeapRecord);
    EXPECT_EQ(LiveBlocksNamed("VexlInternal::SharedData new"), 1);
    EXPECT_EQ(CountReports(kDummyMessage), 0);
    delete tar;
    EXPECT_EQ(LiveBlocksNamed("VexlInternal::SharedData new"), 0);
}

TEST_F(TextureTest, PalettedTARsBindTheirPaletteEveryTimeAndNumbersOnlyGrow) {
    Bank bank({PalettedShape("pal1", {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF}),
               PalettedShape("pal2", {0xFFFFFFFF, 0, 0, 0}), Shape("flat", 0x78, 4, 4)});
    // The numbers are checked relative to this one: the first TAR takes next, the second next + 1,
    // and the remade first next + 2. The number next is not handed out again.
    const int32_t next = TARPrivate::GetNextPaletteNumber();
    TAR* one = new TAR(bank[0]);
    TAR* two = new TAR(bank[1]);
    EXPECT_EQ(one->GetShared()->mPaletteNumber, next);
    EXPECT_EQ(two->GetShared()->mPaletteNumber, next + 1);
    delete one;
    one = new TAR(bank[0]);  // the record gets its texture again, and a new number
    EXPECT_EQ(one->GetShared()->mPaletteNumber, next + 2);

    // This bind fills the stage cache, so that the logged one below has no texture or state left
    // to send.
    one->Use();
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    one->Use();
    // The whole list of calls is compared, so one extra call would fail the test as well as a
    // missing palette call.
    EXPECT_EQ(D3D8Rec::Names(), std::vector<std::string>{"SetCurrentTexturePalette"});
    EXPECT_EQ(D3D8Rec::Last("SetCurrentTexturePalette")->args[0], uint32_t(next + 2));

    // Palette exchange: from another paletted shape, refused for null and for an unpaletted TAR.
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    one->SwapClut(bank[1]);
    // The new entries go in under the TAR's own number, next + 2, and not under next + 1, which
    // belongs to the TAR made from the shape that supplies the palette.
    EXPECT_EQ(D3D8Rec::Last("SetPaletteEntries")->args[0], uint32_t(next + 2));
    one->SwapClut(nullptr);
    EXPECT_EQ(CountReports("TAR::SwapClut - clut is NULL. You don't want this...\n"), 1);
    TAR* flat = new TAR(bank[2]);
    flat->SwapClut(bank[1]);
    EXPECT_EQ(CountReports("TAR::SwapClut - Attempting to swap a clut on a TAR without one.\n"), 1);
    EXPECT_EQ(flat->GetShared()->mpPalette, nullptr);
    // Still the one call from the valid exchange: neither refused exchange sent any entries.
    EXPECT_EQ(D3D8Rec::Count("SetPaletteEntries"), 1u);
    delete flat;
    delete one;
    delete two;
}

TEST_F(TextureTest, UseRefusesAStageBeyondSeven) {
    TAR* tar = TARExtension::CreateTAR(8, 8, 32);
    // The stage cache has eight entries, 0 to 7, so 8 is the first number past its end. The
    // refusal is expected at the bind, before any device call.
    tar->GetExtension()->SetStage(8);
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    tar->Use();
    EXPECT_EQ(CountReports("TAR stage beyond allowable limit\n"), 1);
    EXPECT_TRUE(D3D8Rec::Calls().empty());
    delete tar;
}

TEST_F(TextureTest, SwapShapeTakesTheDummyForNullAndReportsAFailedTexture) {
    Bank bank({Shape("aaaa", 0x78, 4, 4), Shape("bbbb", 0x78, 8, 8)});
    TAR* tar = new TAR(bank[0]);
    EXPECT_TRUE(tar->SwapShape(nullptr));
    EXPECT_EQ(tar->GetShape(), TARPrivate::GetDummyShape());
    // This affects one call only; the swap after the failed one succeeds without the failure being
    // cleared.
    D3D8Rec::Fail("CreateTexture", E_OUTOFMEMORY);
    EXPECT_FALSE(tar->SwapShape(bank[1]));
    EXPECT_EQ(tar->GetTexture(), nullptr);
    // It still uses the new record: swapping again, then deleting, balances it.
    EXPECT_TRUE(tar->SwapShape(bank[1]));
    EXPECT_NE(tar->GetTexture(), nullptr);
    delete tar;
    // Records stay readable in their shapes when nobody uses them. A count of 0 for bank[1] shows
    // that the failed swap and its repeat left no extra user, and 0 for bank[0] that the first
    // swap gave up its use.
    EXPECT_EQ(TARPrivate::GetSharedData(bank[1])->mRefCount, 0);
    EXPECT_EQ(TARPrivate::GetSharedData(bank[0])->mRefCount, 0);
}

TEST_F(TextureTest, ShareTextureMovesOneUserAcross) {
    Bank bank({Shape("shar", 0x78, 4, 4)});
    TAR* a = new TAR(bank[0]);
    TAR* b = new TAR(bank[0]);
    TAR* plain = TARExtension::CreateTAR(4, 4, 32);
    // Both already use the same record, so one user leaves and one joins, and the count stays at
    // 2.
    EXPECT_TRUE(b->GetExtension()->ShareTexture(a));
    EXPECT_EQ(a->GetShared()->mRefCount, 2);
    // The third user brings the count to 3. The TAR's own heap record loses its only user and must
    // be freed, which the block count below checks.
    EXPECT_TRUE(plain->GetExtension()->ShareTexture(a));
    EXPECT_EQ(a->GetShared()->mRefCount, 3);
    EXPECT_EQ(plain->GetTexture(), a->GetTexture());
    EXPECT_EQ(LiveBlocksNamed("VexlInternal::SharedData new"), 0);
    delete plain;
    delete b;
    delete a;
}

// Render targets and depth TARs give up their objects before the restart (the device refuses
// to reset while any default-pool object lives) and have them again after it.
TEST_F(TextureTest, RenderAndDepthTARsSurviveALostDevice) {
    TAR* colour = TARExtension::CreateRenderTAR(32, 32, 32);
    TAR* depth = TARExtension::CreateRenderZTAR(mRc, 32, 32, 16);
    ASSERT_NE(depth, nullptr);
    EXPECT_NE(depth->GetShared()->mpDepthSurface, nullptr);
    // Colour and depth TARs stand on the same list, with one entry each.
    EXPECT_EQ(LiveBlocksNamed("TARExtension::TARToRestore new"), 2);
    RestartAfterLoss();
    EXPECT_EQ(D3D8Rec::Count("Reset"), 1u);
    EXPECT_EQ(D3D8Rec::Last("Reset")->result, D3D_OK);
    EXPECT_NE(colour->GetTexture(), nullptr);
    EXPECT_NE(depth->GetShared()->mpDepthSurface, nullptr);
    delete colour;
    delete depth;
}

// Two quads, one from a 16-bit shape and one from a paletted shape, drawn with point sampling
// into a dumped frame.
TEST_F(TextureTest, ShapeTexturesShowInTheDumpedFrame) {
    datakit::ShapeSpec red = Shape("red_", 0x78, 4, 4);
    for (int i = 0; i < 16; ++i) {
        // The two bytes are stored low byte first and form 0xF800: in R5G6B5 the five red bits are
        // full and the rest are 0, which shows as 0xFF0000.
        red.pixels.push_back(0x00);
        red.pixels.push_back(0xF8);
    }
    Bank bank({red, PalettedShape("pals", {0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF00FF})});
    TAR* solid = new TAR(bank[0]);
    TAR* paletted = new TAR(bank[1]);
    for (TAR* t : {solid, paletted}) {
        // Point sampling without mip levels keeps each palette row a flat colour; a blending
        // filter would mix neighbouring rows and upset the exact comparisons.
        t->SetFilterMode(D3DTEXF_POINT);
        t->SetMIPMAPMode(D3DTEXF_NONE);
    }
    const std::string dir = std::string(std::getenv("TZ2_ROOT") ? std::getenv("TZ2_ROOT") : "/tmp") + "/tar-frames";
    std::error_code error;
    // Frames left by an earlier run would be counted at the end. The error argument keeps a
    // missing directory from throwing.
    std::filesystem::remove_all(dir, error);
    setenv("TZ2_FRAME_DUMP", dir.c_str(), 1);

    Vexl::ViewPort* view = mRc->NewViewPort();
    view->SetShape(0, 0, 64, 48, 0, 1);
    view->SetOrthographicScreenSpace(0.0f, 1.0f);
    view->SetClearColour(0xFF000000);
    mRc->BeginFrame();
    view->BeginView();
    view->ClearViewPort(3);
    Vexl::DrawTextured drawer;
    drawer.Init();
    // Draws two triangles forming a rectangle 24 wide and 32 high, from y = 8 to 40. With x0 = 4
    // it spans x 4 to 28, with x0 = 36 it spans 36 to 60, so the two do not overlap.
    auto quad = [&](TAR* tar, float x0) {
        drawer.SetTexture(tar);
        drawer.Begin(D3DPT_TRIANGLELIST);
        const float corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners) {
            float p[4] = {x0 + c[0] * 24, 8 + c[1] * 32, -0.5f, 1};  // in front: z < 0
            float uvq[3] = {c[0], c[1], 1};
            drawer.AddVertex(p, 0xFFFFFFFF, uvq);
        }
        drawer.End();
        drawer.Flush();
    };
    quad(solid, 4);
    quad(paletted, 36);
    view->EndView();
    mRc->EndFrame();
    // Unset once the frame has ended, so that later tests do not dump theirs.
    unsetenv("TZ2_FRAME_DUMP");

    auto pixel = [](int x, int y) { return Vexl::gD3DDevice->FrontImage()[y * 64 + x] & 0xFFFFFF; };
    EXPECT_EQ(pixel(16, 24), 0xFF0000u);
    // Four texel rows over 32 pixels give 8 pixels each, starting at y = 8, 16, 24 and 32. The
    // samples at 10, 18, 26 and 34 each lie two pixels inside their row.
    EXPECT_EQ(pixel(38, 10), 0x000000u);  // row 0 of the paletted shape: index 0
    EXPECT_EQ(pixel(38, 18), 0x0000FFu);  // row 1: index 1
    EXPECT_EQ(pixel(38, 26), 0x00FF00u);  // row 2: index 2
    EXPECT_EQ(pixel(38, 34), 0xFF00FFu);  // row 3: index 3
    EXPECT_EQ(pixel(2, 2), 0u);
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
        frames += entry.path().extension() == ".png" && entry.file_size() > 0;
    EXPECT_EQ(frames, 1);
    mRc->DeleteViewPort(view);
    delete solid;
    delete paletted;
}

// Each context with frame buffers has one record in each restore list; a reset that leaves a
// TAR without its texture or depth surface drops that context's record.
TEST_F(TextureTest, TextureContextsLoseTheRecordsOfTARsThatCameBackEmpty) {
    using Vexl::TextureRenderContextPrivate;
    TAR* c2 = TARExtension::CreateRenderTAR(16, 16, 32);
    TAR* c3 = TARExtension::CreateRenderTAR(16, 16, 32);
    TAR* c1 = TARExtension::CreateRenderTAR(16, 16, 32);  // newest: the first restored
    TAR* z1 = TARExtension::CreateRenderZTAR(mRc, 16, 16, 16);
    TAR* z2 = TARExtension::CreateRenderZTAR(mRc, 16, 16, 16);
    TextureRenderContext* t1 = mDevice->NewTextureRenderContext();
    TextureRenderContext* t2 = mDevice->NewTextureRenderContext();
    TextureRenderContext* t3 = mDevice->NewTextureRenderContext();
    t1->SetupFrameBuffers(c1, z1);
    // Taken after the first setup, so the repeated setup with the same TARs must release as many
    // references as it adds.
    const ULONG refs = c1->GetTexture()->PublicRefs();
    t1->SetupFrameBuffers(c1, z1);
    EXPECT_EQ(c1->GetTexture()->PublicRefs(), refs);
    t2->SetupFrameBuffers(c2, z2);
    t3->SetupFrameBuffers(c3, nullptr);
    for (TextureRenderContext* t : {t1, t2, t3}) {
        // The third context has no depth TAR, yet it still counts one depth record.
        EXPECT_EQ(TextureRenderContextPrivate::CountFrontBuffers(t), 1);
        EXPECT_EQ(TextureRenderContextPrivate::CountZBuffers(t), 1);
    }
    // A null colour TAR is refused with a report. The context keeps its depth record, which is
    // counted again after the reset.
    t3->SetupFrameBuffers(nullptr, nullptr);
    EXPECT_EQ(CountReports(" TextureRenderContext::SetupFrameBuffer:  Front buffer is NULL!\n"), 1);

    // The single texture failure hits c1, the first to be restored, and c2 comes back. The depth
    // failure is set for two calls and so takes both z1 and z2.
    D3D8Rec::Fail("CreateTexture", E_OUTOFMEMORY, 0);
    D3D8Rec::Fail("CreateDepthStencilSurface", E_OUTOFMEMORY, 0, 2);
    RestartAfterLoss();
    D3D8Rec::ClearFailures();
    ASSERT_EQ(D3D8Rec::Count("Reset"), 1u);
    EXPECT_EQ(c1->GetTexture(), nullptr);
    EXPECT_EQ(t1->GetColourSurface(), nullptr);
    EXPECT_EQ(TextureRenderContextPrivate::CountFrontBuffers(t1), 0);
    // The two lists are judged separately: the second context loses its depth record with z2 but
    // keeps its colour record, because c2 was restored.
    EXPECT_EQ(TextureRenderContextPrivate::CountFrontBuffers(t2), 1);
    EXPECT_NE(t2->GetColourSurface(), nullptr);
    EXPECT_EQ(TextureRenderContextPrivate::CountZBuffers(t1), 0);
    EXPECT_EQ(TextureRenderContextPrivate::CountZBuffers(t2), 0);
    EXPECT_EQ(TextureRenderContextPrivate::CountZBuffers(t3), 1);  // no depth TAR: nothing to lose

    // Records that survived the reset, such as the second context's colour record and the third's
    // depth record, must go with their contexts; the block counts below check that.
    for (TextureRenderContext* t : {t1, t2, t3}) mDevice->DeleteTextureRenderContext(t);
    EXPECT_EQ(LiveBlocksNamed("TextureRenderContextPrivate::FrontBufferToRestore new"), 0);
    EXPECT_EQ(LiveBlocksNamed("TextureRenderContextPrivate::ZBufferToRestore new"), 0);
    for (TAR* t : {c1, c2, c3, z1, z2}) delete t;
}

}  // namespace tar_test
