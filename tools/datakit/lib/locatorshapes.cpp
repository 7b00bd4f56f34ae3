/*
 * Draws thirteen 32 x 32 marker images and packs them into a shape bank. The first twelve are
 * rings holding one to four bars, in green, yellow and red by groups of four; the last is fully
 * transparent.
 */
#include "tools/datakit/lib/locatorshapes.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/datakit/lib/shape.h"

namespace datakit {

bool LocatorShapeBank(Bytes* out, std::string* error) {
    const uint8_t kColours[3][3] = {{40, 220, 40}, {240, 220, 40}, {230, 40, 40}};  // red, green, blue
    std::vector<ShapeSpec> shapes;
    for (int i = 0; i < 13; ++i) {
        ShapeSpec s;
        char name[8];
        // Gives ppp1 to ppp9, then pp10 to pp12, each four characters long like blnk.
        std::snprintf(name, sizeof name, i < 9 ? "ppp%d" : "pp%d", i + 1);
        s.name = i == 12 ? "blnk" : name;
        s.type = 0x7D;
        s.width = s.height = 32;
        // Room for the texture the game keeps with the image.
        s.hasStampack = true;
        // Image i = 5, ppp6, gets 5 % 4 + 1 = 2 bars and colour 5 / 4 = 1, yellow.
        const int player = i % 4 + 1;
        const uint8_t* rgb = kColours[i / 4 < 3 ? i / 4 : 0];
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const float dx = float(x) - 15.5f, dy = float(y) - 15.5f;
                const float r = std::sqrt(dx * dx + dy * dy);
                bool on = r >= 11.0f && r <= 15.0f;
                // The player's bars across the middle of the ring.
                const int bar = (x - 6) / 5;
                // Bars are 3 pixels wide with gaps of 2, starting at x = 6, 11, 16 and 21. The
                // test x >= 6 is needed because x = 5 would also divide to bar 0.
                on |= x >= 6 && (x - 6) % 5 < 3 && bar < player && dy > -5.0f && dy < 5.0f;
                on &= i != 12;
                // blue, green, red, alpha
                for (int c = 2; c >= 0; --c) s.pixels.push_back(on ? rgb[c] : 0);
                s.pixels.push_back(on ? 255 : 0);
            }
        shapes.push_back(s);
    }
    return ShapeBankBuild(shapes, ShapeBankOptions{}, out, error);
}

}  // namespace datakit
