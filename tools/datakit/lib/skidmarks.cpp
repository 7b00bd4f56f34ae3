#include "tools/datakit/lib/skidmarks.h"

#include "tools/datakit/lib/shape.h"

namespace datakit {

bool DemoSkidShapes(Bytes* out, std::string* error) {
    ShapeSpec skids;
    skids.name = "skid";
    skids.type = 0x7D;
    skids.width = 256;
    skids.height = 32;
    skids.hasStampack = true;  // the room the game keeps the drawn texture's record in
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 256; ++x) {
            const int band = x / 32, across = x % 32;
            // Dark rubber with tread gaps; each band a little different.
            const bool tread = (across / (2 + band % 3)) % 2 == 0;
            const uint8_t grey = uint8_t(20 + 6 * band);
            for (int c = 0; c < 3; ++c) skids.pixels.push_back(grey);
            skids.pixels.push_back(band < 6 && tread ? 200 : 90);
        }
    return ShapeBankBuild({skids}, ShapeBankOptions{}, out, error);
}

}  // namespace datakit
