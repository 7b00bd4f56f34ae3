// Reads a PNG file as 8-bit RGB for the frame checks; a file that cannot be read is reported on
// stderr with its path.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

inline bool LoadRgbPng(const char* path, unsigned* w, unsigned* h, std::vector<uint8_t>* rgb) {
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
