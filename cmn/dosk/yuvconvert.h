// Planar YUV 4:2:0 pictures into packed YUV or RGB pixels for the movie's texture: BT.601 with
// studio-range input through three lookup tables, ordered dithering for the 16-bit formats.
#pragma once
#include <cstdint>

namespace DOSK {

enum {
    YUV_PACKED = 0,    // Y0 U Y1 V bytes per pixel pair
    YUV_BGRA32 = 1,    // B, G, R, A = 255
    YUV_RGB1555 = 2,   // top bit set
    YUV_RGB565 = 3,
    YUV_RGB1555_WIDE = 4,  // every pixel twice side by side
    YUV_RGB565_WIDE = 5,
    YUV_RGB1555_DOUBLE = 6,  // twice the size both ways, in-between pixels averaged
    YUV_RGB565_DOUBLE = 7,
};
// 0 done; 1 mode above 7; 2 odd Y pitch; 3 destination pitch not a multiple of 4 (16-bit
// modes) or 8 (32-bit); 4 destination address odd (16-bit) or not a multiple of 4 (32-bit);
// 5 width above 1024 in the doubling modes. A destination 2 mod 4 (16-bit) or 4 mod 8 (32-bit)
// leaves each row's first pixel alone and converts one pixel fewer.
int YUV_convert(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t ypitch, int32_t width, int32_t height,
                uint8_t* dst, int32_t dstpitch, int mode);
// The tables' lane order: 0 B, G, R, A (32-bit output), 1 G, B, R, A (16-bit output).
int YUV_laneorder(void);

}  // namespace DOSK
