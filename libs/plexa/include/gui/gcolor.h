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

    // Hue, saturation and brightness, each 0..255 (hue 256 would be a full turn).
    uint32_t GetHSV() const;
    uint8_t GetHue() const { return uint8_t(GetHSV() >> 16); }
    uint8_t GetSaturation() const { return uint8_t(GetHSV() >> 8); }
    uint8_t GetBrightness() const { return uint8_t(GetHSV()); }
    // Each replaces one component (its low 8 bits) and gives the new colour.
    uint32_t SetHue(uint32_t hue);
    uint32_t SetSaturation(uint32_t saturation);
    uint32_t SetBrightness(uint32_t brightness);
    // Lays a source whose colour is already multiplied by its alpha over this colour.
    void Composite(GColor source);

    uint32_t mValue = 0;
};
static_assert(sizeof(GColor) == 4, "colour");

// An HSV colour shares the packed word: hue in the red byte, saturation in the green byte,
// value in the blue byte; alpha is carried over unchanged.
uint32_t GColor_RGBToHSV(uint32_t rgb);
uint32_t GColor_HSVToRGB(uint32_t hsv);
GColor GColor_Composite(GColor destination, GColor source);
