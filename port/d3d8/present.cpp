// What Present does to the image on its way out: the gamma ramp, and PNG frame dumps so a
// headless run leaves pictures behind.
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "port/d3d8/raster.h"

void D3D8_MakeGammaTable(const D3DGAMMARAMP& ramp, D3D8GammaTable* table) {
    table->identity = true;
    for (int i = 0; i < 256; ++i) {
        table->r[i] = (uint8_t)(ramp.red[i] >> 8);
        table->g[i] = (uint8_t)(ramp.green[i] >> 8);
        table->b[i] = (uint8_t)(ramp.blue[i] >> 8);
        table->identity = table->identity && table->r[i] == i && table->g[i] == i && table->b[i] == i;
    }
}

void D3D8_ApplyGamma(const D3DGAMMARAMP& ramp, uint32_t* pixels, size_t count) {
    D3D8GammaTable t;
    D3D8_MakeGammaTable(ramp, &t);
    if (t.identity) return;
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = pixels[i];
        pixels[i] = (p & 0xFF000000u) | ((uint32_t)t.r[(p >> 16) & 0xFF] << 16) | ((uint32_t)t.g[(p >> 8) & 0xFF] << 8) |
                    t.b[p & 0xFF];
    }
}

bool D3D8_WritePng(const char* path, const uint32_t* pixels, UINT width, UINT height) {
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "d3d8: cannot write frame %s\n", path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::fprintf(stderr, "d3d8: cannot encode frame %s\n", path);
        return false;
    }
    png_init_io(png, f);
    // Checks dump every frame of a race: fast compression, a little larger files.
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row((size_t)width * 3);
    for (UINT y = 0; y < height; ++y) {
        const uint32_t* in = pixels + (size_t)y * width;
        for (UINT x = 0; x < width; ++x) {
            row[x * 3 + 0] = (uint8_t)(in[x] >> 16);
            row[x * 3 + 1] = (uint8_t)(in[x] >> 8);
            row[x * 3 + 2] = (uint8_t)in[x];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    bool ok = std::fclose(f) == 0;
    if (!ok) std::fprintf(stderr, "d3d8: cannot write frame %s\n", path);
    return ok;
}

namespace {

// The folder TZ2_FRAME_DUMP names when the frame is one the dump keeps (every
// TZ2_FRAME_DUMP_EVERY-th from the first), else null.
const char* dumpFolder(uint32_t frameNumber) {
    const char* dir = std::getenv("TZ2_FRAME_DUMP");
    if (!dir || !*dir) return nullptr;
    long every = 1;
    if (const char* e = std::getenv("TZ2_FRAME_DUMP_EVERY")) {
        char* end = nullptr;
        long v = std::strtol(e, &end, 10);
        if (end != e && *end == 0 && v > 0) every = v;
    }
    return (frameNumber - 1) % (uint32_t)every == 0 ? dir : nullptr;
}

}  // namespace

bool D3D8_FrameDumped(uint32_t frameNumber) { return dumpFolder(frameNumber) != nullptr; }

bool D3D8_FrameDrawn(uint32_t frameNumber) {
    const char* e = std::getenv("TZ2_NO_PIXELS");
    return !e || std::strcmp(e, "1") != 0 || D3D8_FrameDumped(frameNumber);
}

void D3D8_DumpFrame(const uint32_t* pixels, UINT width, UINT height, uint32_t frameNumber) {
    const char* dir = dumpFolder(frameNumber);
    if (!dir || width == 0 || height == 0) return;
    // A missing folder is made once; a folder that cannot be written is reported once, not
    // every frame.
    static std::string made, failed;
    if (made != dir) {
        mkdir(dir, 0755);
        made = dir;
    }
    if (failed == dir) return;
    char name[32];
    std::snprintf(name, sizeof(name), "/frame_%06u.png", frameNumber);
    if (!D3D8_WritePng((std::string(dir) + name).c_str(), pixels, width, height)) failed = dir;
}
