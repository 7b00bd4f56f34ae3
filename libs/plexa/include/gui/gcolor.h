// A GUI colour: one packed 32-bit word, alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
// A plain word with no class table, so it copies and compares as one.
#pragma once

#include <cstdint>

class GColor {
public:
    GColor() {}
    GColor(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue)
        : mValue(uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | blue) {}
    GColor(uint32_t word) : mValue(word) {}

    uint8_t GetAlpha() const { return uint8_t(mValue >> 24); }
    uint8_t GetRed() const { return uint8_t(mValue >> 16); }
    uint8_t GetGreen() const { return uint8_t(mValue >> 8); }
    uint8_t GetBlue() const { return uint8_t(mValue); }

    uint32_t mValue = 0;
};
static_assert(sizeof(GColor) == 4, "colour");
