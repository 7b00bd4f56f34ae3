// Checks frames a headless run wrote: each decodes as an RGB PNG of the given size and shows a
// picture rather than one flat colour, and the first and last differ (the picture moves).
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

bool Load(const char* path, unsigned* w, unsigned* h, std::vector<uint8_t>* rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        std::fprintf(stderr, "%s: %s\n", path, image.message);
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    rgb->resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) {
        std::fprintf(stderr, "%s: %s\n", path, image.message);
        return false;
    }
    *w = image.width;
    *h = image.height;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: tz2_pngcheck WIDTH HEIGHT MINCOLOURS FILE...\n");
        return 2;
    }
    unsigned width = unsigned(std::atoi(argv[1])), height = unsigned(std::atoi(argv[2]));
    size_t minColours = size_t(std::atoi(argv[3]));
    std::vector<uint8_t> first, rgb;
    for (int i = 4; i < argc; ++i) {
        unsigned w, h;
        if (!Load(argv[i], &w, &h, &rgb)) return 1;
        if (w != width || h != height) {
            std::fprintf(stderr, "%s: %ux%u, not %ux%u\n", argv[i], w, h, width, height);
            return 1;
        }
        std::set<uint32_t> colours;
        for (size_t p = 0; p + 2 < rgb.size(); p += 3)
            colours.insert(uint32_t(rgb[p]) << 16 | uint32_t(rgb[p + 1]) << 8 | rgb[p + 2]);
        if (colours.size() < minColours) {
            std::fprintf(stderr, "%s: %zu colours, fewer than %zu\n", argv[i], colours.size(), minColours);
            return 1;
        }
        std::printf("%s: %ux%u, %zu colours\n", argv[i], w, h, colours.size());
        if (i == 4) first = rgb;
    }
    if (argc > 5 && rgb == first) {
        std::fprintf(stderr, "the first and the last frame are the same picture\n");
        return 1;
    }
    return 0;
}
