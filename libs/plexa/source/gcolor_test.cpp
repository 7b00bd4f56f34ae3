/*
 * Checks the colour helpers with literal 32-bit words, alpha in the top byte, for RGB to HSV, HSV
 * to RGB, the GColor setters and compositing. HSV words hold hue, saturation and value in the
 * three bytes below alpha.
 */
#include <gtest/gtest.h>

#include "libs/plexa/include/gui/gcolor.h"

namespace gcolor_test {

TEST(GColor, RGBToHSVOfThePrimaries) {
    struct Case {
        uint32_t rgb, hsv;
    } cases[] = {
        {0xFFFF0000u, 0xFF00FFFFu},  // hue 0
        {0xFF00FF00u, 0xFF55FFFFu},  // hue 85
        {0x800000FFu, 0x80ABFFFFu},  // hue 171, alpha kept
        {0xFF000000u, 0xFF000000u},
        {0xFF808080u, 0xFF000080u},
    };
    for (const Case& c : cases) EXPECT_EQ(GColor_RGBToHSV(c.rgb), c.hsv) << std::hex << c.rgb;
}

// The expected words fit hue * 6 / 256 as the sector position. Hue 0x55 is 85, giving 510 / 256 =
// 1.99, so it still lies in sector 1 and keeps a trace of red, 0x02. Pure green therefore does not
// survive a round trip exactly.
TEST(GColor, HSVToRGBThroughTheSixSectors) {
    struct Case {
        uint32_t hsv, rgb;
    } cases[] = {
        {0xFF00FFFFu, 0xFFFF0000u},  // sector 0
        {0xFF2AFFFFu, 0xFFFFFB00u},
        {0xFF55FFFFu, 0xFF02FF00u},  // sector 1
        {0xFF60FFFFu, 0xFF00FF40u},  // sector 2
        {0xFF80FFFFu, 0xFF00FFFFu},  // sector 3
        {0xFFABFFFFu, 0xFF0200FFu},  // sector 4
        {0xFFD5FFFFu, 0xFFFD00FFu},
        {0xFFF0FFFFu, 0xFFFF0060u},  // sector 5
        {0xFF40FF00u, 0xFF000000u},  // value 0: black
        {0x12400080u, 0x12808080u},  // saturation 0: grey
    };
    for (const Case& c : cases) EXPECT_EQ(GColor_HSVToRGB(c.hsv), c.rgb) << std::hex << c.hsv;
}

// A grey has saturation 0, so a new hue cannot change its RGB word.
TEST(GColor, SettersKeepGreyAndAlpha) {
    GColor grey(0xFF808080u);
    EXPECT_EQ(grey.SetHue(100), 0xFF808080u);
    GColor red(0x40FF0000u);
    EXPECT_EQ(red.GetHue(), 0);
    EXPECT_EQ(red.SetBrightness(0x80), 0x40800000u);
    EXPECT_EQ(red.GetBrightness(), 0x80);
}

// The destination is the first argument and the source the second.
TEST(GColor, CompositeOverTheDestination) {
    EXPECT_EQ(GColor_Composite(GColor(0x80123456u), GColor(0xFFFFFFFFu)).mValue, 0xFFFFFFFFu);
    EXPECT_EQ(GColor_Composite(GColor(0x80123456u), GColor(0x00FFFFFFu)).mValue, 0x80123456u);
    EXPECT_EQ(GColor_Composite(GColor(0x00123456u), GColor(0x40102030u)).mValue, 0x40102030u);
    // Half a black source over opaque white: alpha stays full, the colour halves.
    EXPECT_EQ(GColor_Composite(GColor(0xFFFFFFFFu), GColor(0x80000000u)).mValue, 0xFF7E7E7Eu);
}

}  // namespace gcolor_test
