// Fuzz targets of the platform library's readers: archives, packed data, shape banks and fonts.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmn/tarn/file.h"
#include "cmn/tarn/font.h"
#include "cmn/tarn/shape.h"
#include "cmn/tarn/unpack.h"
#include "pc/tarn/big.h"
#include "port/d3d8/drawrecord.h"
#include "port/fs/path.h"
#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/font.h"
#include "tools/datakit/lib/pack.h"
#include "tools/datakit/lib/shape.h"
#include "tools/fuzz/env.h"

namespace {

using fuzz::Bytes;

Bytes SeedText() {
    std::string s = "track = demo\n[basic]\nMass=1450.0\nTorque = 100 200 300 400\n";
    for (int i = 0; i < 6; ++i) s += s;
    return fuzz::ToBytes(s);
}

std::vector<Bytes> BigSeeds() {
    std::vector<Bytes> seeds;
    std::vector<datakit::BigEntry> entries = {{"car.ini", fuzz::ToBytes("[basic]\nMass=1\n")},
                                              {"models\\car.o", Bytes(100, 7)},
                                              {"t.fsh", Bytes(3, 1)}};
    for (int kind = 1; kind <= 3; ++kind) {
        datakit::BigOptions o;
        o.kind = kind;
        if (kind == 3) o.tag = "L231";
        Bytes out;
        std::string error;
        if (datakit::BigBuild(entries, o, &out, &error)) seeds.push_back(out);
    }
    return seeds;
}

// The header is checked against the bytes read, then every look-up the game makes of it.
FUZZ_TARGET(big, "big", BigSeeds) {
    Bytes copy(data, data + size);
    copy.resize(size + 1);  // a readable byte for an empty input
    if (!BIG_checkheader(copy.data(), uint32_t(size), size)) return;
    int count = BIG_count(copy.data());
    for (int i = 0; i < count && i < 64; ++i) BIG_locateindex(copy.data(), i);
    BIG_entryoffsetquiet(copy.data(), "car.ini");
    BIG_entryoffsetquiet(copy.data(), "MODELS\\CAR.O");
    BIG_entryoffsetquiet(copy.data(), "missing.txt");
}

std::vector<Bytes> PackSeeds() {
    Bytes text = SeedText();
    datakit::PackOptions wide;
    wide.wide = true;
    datakit::PackOptions sized;
    sized.compressedSize = true;
    return {datakit::Pack(text), datakit::Pack(text, wide), datakit::Pack(Bytes(5000, 0), sized)};
}

// Packed data in memory: the size from the header, then the bounded decoder.
FUZZ_TARGET(unpack, "unpack", PackSeeds) {
    int n = unpacksizebuffer(data, int(size));
    if (n <= 0 || n > (1 << 22)) return;
    Bytes out(static_cast<size_t>(n));
    unpackbufferquiet(out.data(), n, data, int(size));
}

// A packed file through the file system, as the game loads one.
FUZZ_TARGET(packfile, "packfile", PackSeeds) {
    std::string name = fuzz::PutFile("packed.dat", data, size);
    std::free(FILE_loadpackquiet(name.c_str(), 0));
}

std::vector<Bytes> ShapeSeeds() {
    std::vector<Bytes> seeds;
    std::vector<datakit::ShapeSpec> shapes(3);
    shapes[0].name = "road";
    shapes[0].type = 0x7D;
    shapes[0].width = shapes[0].height = 8;
    shapes[0].levels = 3;
    shapes[0].hasLongName = true;
    shapes[0].longName = "RoadSurface";
    shapes[1].name = "pal";
    shapes[1].type = 0x7B;
    shapes[1].width = 4;
    shapes[1].height = 2;
    shapes[1].clutType = 0x2A;
    shapes[1].clutEntries = 256;
    shapes[2].name = "dxt";
    shapes[2].type = 0x60;
    shapes[2].width = 8;
    shapes[2].height = 8;
    Bytes out;
    std::string error;
    if (datakit::ShapeBankBuild(shapes, {}, &out, &error)) seeds.push_back(out);
    shapes[0].swizzled = true;
    if (datakit::ShapeBankBuild(shapes, {}, &out, &error)) seeds.push_back(out);
    return seeds;
}

// A bank is checked against its size; every shape of a bank that passes is then converted the
// ways the texture code converts them.
FUZZ_TARGET(shapebank, "shapebank", ShapeSeeds) {
    Bytes copy(data, data + size);
    if (!SHAPE_checkbank("fuzz", copy.data(), uint32_t(size), false)) return;
    int count = SHAPE_count(copy.data());
    for (int i = 0; i < count && i < 16; ++i) {
        SHAPE* shp = SHAPE_pointer(copy.data(), i);
        if (!shp) continue;
        if (SHAPE* c = SHAPE_convertdepth(shp, 32)) SHAPE_destroy(c);
        if (SHAPE* c = SHAPE_converttype(shp, 0x7D)) SHAPE_destroy(c);
    }
}

std::vector<Bytes> FontSeeds() {
    datakit::FontSpec def;
    def.imageWidth = 24;  // four glyphs of 6 side by side
    for (uint16_t c = 'A'; c <= 'Z'; ++c) def.glyphs.push_back({c, 6, 8, uint16_t(c % 4 * 6), 0, 7, 0, 1});
    def.kerns.push_back({'A', 'V', -1});
    Bytes out;
    std::string error;
    std::vector<Bytes> seeds;
    if (datakit::FontBuild(def, &out, &error)) seeds.push_back(out);
    def.longGlyphs = true;
    if (datakit::FontBuild(def, &out, &error)) seeds.push_back(out);
    // The glyph table (and all after it) one byte on, at an odd offset.
    Bytes odd = out;
    uint32_t glyphs;
    std::memcpy(&glyphs, odd.data() + offsetof(FONT, glyphoffset), 4);
    odd.insert(odd.begin() + glyphs, 0);
    for (size_t field : {offsetof(FONT, size), offsetof(FONT, glyphoffset), offsetof(FONT, kernoffset),
                         offsetof(FONT, imageoffset)}) {
        uint32_t v;
        std::memcpy(&v, odd.data() + field, 4);
        if (field == offsetof(FONT, size) || v >= glyphs) ++v;
        std::memcpy(odd.data() + field, &v, 4);
    }
    seeds.push_back(odd);
    return seeds;
}

// A font as loaded: the block holds the bytes read, at least the size the font states.
FUZZ_TARGET(font, "font", FontSeeds) {
    if (size < sizeof(FONT)) return;
    Bytes copy(data, data + size);
    uint32_t stated;
    std::memcpy(&stated, copy.data() + offsetof(FONT, size), 4);
    if (stated > size) return;
    FONT* font = FONT_create(copy.data());
    if (!font) return;
    float x = 0, y = 0, w = 0, h = 0;
    FONT_getrect(font, "AVA BZ", &x, &y, &w, &h);
    FONT_destroy(font);
}

// A draw recording of one frame: a texture, a target, the state, a triangle, a clear, a pixel
// shader and the frame's end.
std::vector<Bytes> DrawRecordSeeds() {
    std::vector<uint32_t> words = {2, 2};
    auto add = [&words](uint32_t kind, std::vector<uint32_t> payload) {
        words.push_back(kind);
        words.push_back(uint32_t(payload.size() * 4));
        words.insert(words.end(), payload.begin(), payload.end());
    };
    add(D3D8DREC_TEXTURE, {1, D3D8DREC_FIRST, 1, 2, 2, 0xFF0000FF, 0xFF00FF00, 0x80FF0000, 0});
    add(D3D8DREC_TARGET, {2, 64, 32});
    std::vector<uint32_t> state(sizeof(D3D8DrawState) / 4, 0);
    state[0] = 1;
    add(D3D8DREC_STATE, state);
    std::vector<uint32_t> draw = {D3DPT_TRIANGLELIST, 1, 1, 2, 3, 3};
    for (uint32_t v = 0; v < 3; ++v) {
        const float x = float(v), u = 0.5f * float(v);
        uint32_t xb, ub;
        std::memcpy(&xb, &x, 4);
        std::memcpy(&ub, &u, 4);
        draw.insert(draw.end(), {xb, xb, 0, 0x3F800000, 0xFFFFFFFF, 0, 0, ub, ub});  // x y z w, colours, fog, u v
    }
    draw.insert(draw.end(), {0, 1, 2});
    add(D3D8DREC_DRAW, draw);
    add(D3D8DREC_CLEAR, {3, 0xFF102030, 0x3F800000, 0, 1, 0, 0, 2, 2});
    add(D3D8DREC_PSHADER, {5, 2, 0xFFFF0101, 0x0000FFFF});
    add(D3D8DREC_PRESENT, {});
    Bytes seed = fuzz::ToBytes("TZ2DRAW1");
    for (uint32_t w : words)
        for (int k = 0; k < 4; ++k) seed.push_back(uint8_t(w >> (8 * k)));
    return {seed};
}

// A draw recording read and checked as the benchmark reads one; every texture, vertex and index
// of what passes is then read through the views.
FUZZ_TARGET(drawrecord, "drawrecord", DrawRecordSeeds) {
    const std::string name = fuzz::PutFile("frames.rec", data, size);
    D3D8DrawRecord::Recording recording;
    std::string error;
    if (!D3D8DrawRecord::Read((Fs_Root() + "/c/fuzz/frames.rec").c_str(), &recording, &error)) return;
    uint32_t sum = 0;
    for (const D3D8DrawRecord::Record& r : recording.records) {
        if (r.kind == D3D8DREC_TEXTURE) {
            const D3D8DrawRecord::Texture t = D3D8DrawRecord::TextureOf(r);
            for (uint32_t l = 0; l < t.levels; ++l)
                if (t.level[l]) sum += t.level[l][t.w[l] * t.h[l] - 1];
        } else if (r.kind == D3D8DREC_DRAW) {
            const D3D8DrawRecord::DrawCall d = D3D8DrawRecord::DrawOf(r);
            for (uint32_t i = 0; i < d.indexCount; ++i) {
                if (d.indices[i] >= d.vertexCount) std::abort();
                D3D8Vertex v;
                D3D8DrawRecord::VertexOf(d, d.indices[i], &v);
            }
        }
    }
    (void)sum;
    fuzz::RemoveFile("frames.rec");
}

}  // namespace
