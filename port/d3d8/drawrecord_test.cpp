/*
 * Draws one frame through the device while the recorder writes it to a scratch file, then reads
 * that file back and tests it in two ways. One test feeds the recorded draw to the same device
 * again and expects an identical image. The other damages copies of the file and expects Read to
 * refuse them with a matching reason. Both start from RecordFrame, which leaves the device holding
 * the texture and render states that the redraw relies on.
 */
#include "port/d3d8/drawrecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "port/d3d8/devicetest.h"

namespace drawrecord_test {

struct Vertex {  // XYZ | DIFFUSE | TEX1
    float x, y, z;
    D3DCOLOR diffuse;
    float u, v;
};
// Must match the layout of Vertex: 12 bytes of position, 4 of diffuse and 8 of coordinates, the
// 24-byte stride passed to DrawPrimitiveUP.
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

std::string scratch(const char* name) {
    const char* root = std::getenv("TZ2_ROOT");
    return std::string(root ? root : "/tmp") + "/" + name;
}

class DrawRecord : public DeviceTest {
protected:
    // One frame: a clear, then a textured, fogged strip in perspective that crosses the near
    // plane; its image is kept in `image`.
    void RecordFrame(const std::string& path) {
        CreateDevice(32, 32, D3DFMT_X8R8G8B8, D3DFMT_D24S8);
        // Frame 1 is the first one drawn after the device is created. Start has to come before the
        // Clear below, since the test expects the clear in the recording; with a count of 1 the
        // later redraw stays out of it.
        D3D8DrawRecord::Start(path.c_str(), 1, 1);
        ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
        D3DLOCKED_RECT lr;
        ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
        // Rows are stepped by lr.Pitch, in bytes, because a locked row may be longer than its 16
        // bytes of texels. Red grows with x and green with y, so swapped rows or columns would
        // show in the texel check.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) reinterpret_cast<uint32_t*>((uint8_t*)lr.pBits + y * lr.Pitch)[x] = 0xFF000000u | (x * 60) << 16 | (y * 60) << 8 | 0x40;
        tex->UnlockRect(0);
        D3DMATRIX proj{};
        // Clip z is z - 0.5 and w is z. The strip's vertices at z = 0.2 get clip z -0.3, in front
        // of the near plane; those at z = 5 get 4.5 / 5 = 0.9.
        proj.m[0][0] = proj.m[1][1] = 1.0f;
        proj.m[2][2] = 1.0f;
        proj.m[2][3] = 1.0f;
        proj.m[3][2] = -0.5f;
        dev->SetTransform(D3DTS_PROJECTION, &proj);
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
        dev->SetRenderState(D3DRS_FOGCOLOR, 0x00203040);
        dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        float start = 1.0f, end = 6.0f;
        // SetRenderState takes a DWORD, so the fog distances go in as the bits of the floats, not
        // as converted integers.
        dev->SetRenderState(D3DRS_FOGSTART, *reinterpret_cast<DWORD*>(&start));
        dev->SetRenderState(D3DRS_FOGEND, *reinterpret_cast<DWORD*>(&end));
        dev->SetTexture(0, tex);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev->SetVertexShader(kFvf);
        ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0), D3D_OK);
        const Vertex strip[4] = {{-1.5f, -1.0f, 0.2f, 0xFFFF8040, 0, 1},
                                 {-1.0f, 1.0f, 5.0f, 0xFF80FF40, 0, 0},
                                 {1.5f, -1.0f, 0.2f, 0xFF4080FF, 1, 1},
                                 {1.0f, 1.0f, 5.0f, 0x80FFFFFF, 1, 0}};
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(Vertex)), D3D_OK);
        ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        image = dev->FrontImage();
    }
    // The texture is released before the base class tears down; tex is still null if RecordFrame
    // stopped before creating it.
    void TearDown() override {
        if (tex) tex->Release();
        DeviceTest::TearDown();
    }

    IDirect3DTexture8* tex = nullptr;
    std::vector<uint32_t> image;
};

TEST_F(DrawRecord, AFrameDrawnAgainFromItsRecordingIsTheSameImage) {
    const std::string path = scratch("drawrecord_frame.rec");
    RecordFrame(path);
    D3D8DrawRecord::Recording rec;
    std::string error;
    ASSERT_TRUE(D3D8DrawRecord::Read(path.c_str(), &rec, &error)) << error;
    EXPECT_EQ(rec.width, 32u);
    EXPECT_EQ(rec.height, 32u);
    EXPECT_EQ(rec.frames, 1u);
    std::vector<uint32_t> kinds;
    for (const D3D8DrawRecord::Record& r : rec.records) kinds.push_back(r.kind);
    // The texture comes with the first state that names it; the draw's state is the clear's.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{D3D8DREC_TEXTURE, D3D8DREC_STATE, D3D8DREC_CLEAR, D3D8DREC_DRAW,
                                            D3D8DREC_PRESENT}));
    const D3D8DrawRecord::Texture t = D3D8DrawRecord::TextureOf(rec.records[0]);
    // The opaque flag is not expected, although the texels written above have alpha 0xFF: the
    // texture's format has an alpha channel.
    EXPECT_EQ(t.flags, (uint32_t)D3D8DREC_FIRST);
    ASSERT_EQ(t.levels, 1u);
    EXPECT_EQ(t.level[0][1 * 4 + 2], 0xFF783C40u);  // row 1, column 2
    // The strip becomes a list of its two triangles, the second with its winding kept.
    const D3D8DrawRecord::DrawCall d = D3D8DrawRecord::DrawOf(rec.records[3]);
    EXPECT_EQ(d.type, D3DPT_TRIANGLELIST);
    ASSERT_EQ(d.indexCount, 6u);
    // The six indices still name the strip's own four vertices, so the list is recorded before the
    // near plane cuts the triangles.
    EXPECT_EQ(std::vector<uint32_t>(d.indices, d.indices + 6), (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));

    // The same state, the recorded vertices: the same pixels.
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0), D3D_OK);
    std::vector<D3D8Vertex> verts(d.vertexCount);
    for (uint32_t i = 0; i < d.vertexCount; ++i) D3D8DrawRecord::VertexOf(d, i, &verts[i]);
    // Only vertices and indices come from the file; texture, fog and stage states are those
    // RecordFrame left set. d points into the recording, so rec must outlive this call.
    dev->DrawProcessed(d.type, d.pretransformed, verts.data(), d.vertexCount, d.indices, d.indexCount);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_TRUE(dev->FrontImage() == image);
    // Guards against two images that agree only because neither shows the strip.
    EXPECT_NE(image[16 * 32 + 16], 0xFF102030u);  // the strip covers the middle
}

TEST_F(DrawRecord, ARecordingThatDoesNotHoldWhatItSaysIsRefused) {
    const std::string path = scratch("drawrecord_bad.rec");
    RecordFrame(path);
    std::vector<char> bytes;
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof(buf), f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    auto refused = [&](const std::vector<char>& b, const char* expected) {
        const std::string bad = scratch("drawrecord_changed.rec");
        FILE* f = std::fopen(bad.c_str(), "wb");
        std::fwrite(b.data(), 1, b.size(), f);
        // Closing flushes the buffered bytes, so Read sees the complete file.
        std::fclose(f);
        D3D8DrawRecord::Recording rec;
        std::string error;
        EXPECT_FALSE(D3D8DrawRecord::Read(bad.c_str(), &rec, &error));
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    };
    // Cut inside the last draw; an index past the draw's vertices (the last word before the
    // present's 8-byte head); a file of another kind.
    std::vector<char> cut(bytes.begin(), bytes.end() - 12);
    // The 12 bytes cut off are the present's head and the draw's last index, which leaves the draw
    // 4 bytes short of its stated length.
    refused(cut, "runs past the end");
    std::vector<char> index = bytes;
    const uint32_t big = 1000;
    std::memcpy(&index[index.size() - 12], &big, 4);
    // Lengths and counts still agree here; only the index value 1000 is out of range.
    refused(index, "does not hold what it says");
    std::vector<char> other = bytes;
    other[0] = 'X';
    refused(other, "is not a draw recording");
}

}  // namespace drawrecord_test
