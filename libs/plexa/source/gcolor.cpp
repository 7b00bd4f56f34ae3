// Converts packed colours, alpha in the top byte, between RGB and HSV in integer arithmetic, and
// blends one colour over another. The GColor setters read the colour as HSV, replace one byte and
// convert back; the alpha byte passes through unchanged. Channels are cut to whole bytes, so a
// round trip may be slightly off.
#define GUI_SOURCE "libs\\plexa\\source\\gcolor"
#include "libs/plexa/include/gui/gcolor.h"

#include <algorithm>

namespace {
int32_t ClampByte(int32_t v) { return std::clamp(v, 0, 255); }

uint32_t Pack(uint32_t alphaBits, int32_t a, int32_t b, int32_t c) {
    return alphaBits | uint32_t(ClampByte(a)) << 16 | uint32_t(ClampByte(b)) << 8 | uint32_t(ClampByte(c));
}

// 16.16 multiply, halves going up.
int32_t FixMul(int32_t a, int32_t b) { return int32_t((int64_t(a) * b + 32768) >> 16); }

// The hue as a 16.16 fraction of a turn.
int32_t HueOf(int32_t r, int32_t g, int32_t b, int32_t max, int32_t delta) {
    // delta must not be 0; GColor_RGBToHSV leaves greys out. For (255, 128, 0) h is 32896 before
    // the division by 6 and 5482 after it, which makes hue byte 21.
    int32_t h;
    if (r == max)
        h = (g - b) * 65536 / delta;
    else if (g == max)
        h = 2 * 65536 + (b - r) * 65536 / delta;
    else
        h = 4 * 65536 + (r - g) * 65536 / delta;
    h /= 6;
    // Red with more blue than green comes out negative and wraps by a full turn.
    return h < 0 ? h + 65536 : h;
}

uint32_t WithComponent(uint32_t hsv, int shift, uint32_t value) {
    return (hsv & ~(0xFFu << shift)) | (value & 0xFF) << shift;
}

float Unit(uint8_t byte) { return float(byte) * 0.003921569f; }
uint8_t Byte(float v) { return uint8_t(std::min(v, 1.0f) * 255.0f); }
}  // namespace

uint32_t GColor_RGBToHSV(uint32_t rgb) {
    const int32_t r = int32_t(rgb >> 16 & 0xFF), g = int32_t(rgb >> 8 & 0xFF), b = int32_t(rgb & 0xFF);
    const int32_t max = std::max({r, g, b});
    const int32_t delta = max - std::min({r, g, b});
    int32_t hue = 0, saturation = 0;
    if (max != 0 && delta != 0) {
        saturation = delta * 256 / max;
        hue = HueOf(r, g, b, max, delta);
    }
    const int32_t hueByte = int32_t((int64_t(256) * hue + 32768) >> 16);
    // Pack's clamp is needed: full saturation gives 256, a hue just short of a turn rounds up to
    // 256, and both become 255.
    return Pack(rgb & 0xFF000000u, hueByte, saturation, max);
}

uint32_t GColor_HSVToRGB(uint32_t hsv) {
    const uint32_t alpha = hsv & 0xFF000000u;
    const int32_t h = int32_t(hsv >> 16 & 0xFF), s = int32_t(hsv >> 8 & 0xFF), v = int32_t(hsv & 0xFF);
    if (v == 0) return alpha;
    if (s == 0) return Pack(alpha, v, v, v);
    // Hue 21 gives 126: sector 0, f 126. With s and v at 255 that makes p 0 and t 126, so (255,
    // 128, 0) comes back as (255, 126, 0).
    const int32_t sector = (h * 6) >> 8, f = (h * 6) & 255;
    const int32_t p = v * (256 - s) >> 8;
    const int32_t q = v * (256 - FixMul(s, f * 256)) >> 8;
    const int32_t t = v * (256 - FixMul(s, 65536 - f * 256)) >> 8;
    switch (sector) {
        case 0: return Pack(alpha, v, t, p);
        case 1: return Pack(alpha, q, v, p);
        case 2: return Pack(alpha, p, v, t);
        case 3: return Pack(alpha, p, q, v);
        case 4: return Pack(alpha, t, p, v);
        default: return Pack(alpha, v, p, q);
    }
}

uint32_t GColor::GetHSV() const { return GColor_RGBToHSV(mValue); }

uint32_t GColor::SetHue(uint32_t hue) {
    mValue = GColor_HSVToRGB(WithComponent(GetHSV(), 16, hue));
    return mValue;
}

uint32_t GColor::SetSaturation(uint32_t saturation) {
    mValue = GColor_HSVToRGB(WithComponent(GetHSV(), 8, saturation));
    return mValue;
}

uint32_t GColor::SetBrightness(uint32_t brightness) {
    mValue = GColor_HSVToRGB(WithComponent(GetHSV(), 0, brightness));
    return mValue;
}

void GColor::Composite(GColor source) {
    if (source.GetAlpha() == 0) return;
    if (GetAlpha() == 0) {
        *this = source;
        return;
    }
    // Source colours are added unscaled, so they must already be multiplied by their alpha. Source
    // red 100 at alpha 128 over red 200: 200 * 127 / 255 + 100 is 199.6, stored as 199.
    const float keep = 1.0f - Unit(source.GetAlpha());
    const float alpha = 1.0f - (1.0f - Unit(GetAlpha())) * keep;
    *this = GColor(Byte(alpha), Byte(Unit(GetRed()) * keep + Unit(source.GetRed())),
                   Byte(Unit(GetGreen()) * keep + Unit(source.GetGreen())),
                   Byte(Unit(GetBlue()) * keep + Unit(source.GetBlue())));
}

GColor GColor_Composite(GColor destination, GColor source) {
    destination.Composite(source);
    return destination;
}
