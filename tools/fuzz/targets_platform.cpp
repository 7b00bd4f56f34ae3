// Fuzz targets of the platform library's readers: archives, packed data, shape banks and fonts.
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmn/tarn/file.h"
#include "cmn/tarn/font.h"
#include "cmn/tarn/shape.h"
#include "cmn/tarn/unpack.h"
#include "pc/tarn/big.h"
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

}  // namespace
