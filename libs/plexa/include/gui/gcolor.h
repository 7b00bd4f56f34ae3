// A GUI colour: one 32-bit word, bytes blue, green, red and alpha from low to high.
#pragma once

#include <cstdint>

class GColor {
public:
    GColor() {}
    GColor(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue)
        : mValue(uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | blue) {}

    uint8_t GetAlpha() const { return uint8_t(mValue >> 24); }
    uint8_t GetRed() const { return uint8_t(mValue >> 16); }
    uint8_t GetGreen() const { return uint8_t(mValue >> 8); }
    uint8_t GetBlue() const { return uint8_t(mValue); }

    uint32_t mValue = 0;
};
static_assert(sizeof(GColor) == 4, "colour");
