/*
 * Paints the demo's GUI pictures pixel by pixel and packs them into shape banks. The painters
 * return GuiImage buffers of four bytes a pixel; SingleBankSpecs turns each into a shape of its
 * own, while AtlasBankSpecs gathers them on one big shape with small placeholders pointing into
 * it. ShapeBankBuild then makes the bank's bytes, and the bank functions pair these with a name.
 * WriteGuiArt comes last: it stores the finished banks in one archive and, if asked, as loose
 * files too.
 */
#include "tools/datakit/lib/guiart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/cartable.h"

namespace datakit {

namespace {

// Doubles from 1, so 16 stays 16, 17 becomes 32, and 0 or less gives 1.
int PowerOfTwoAtLeast(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

// Stores the colour as blue, green, red, alpha in that byte order, whatever the host's own. There
// is no range check: x and y must lie inside the image, and the buffer must already have its full
// size.
void PutPixel(Bytes* pixels, int width, int x, int y, uint32_t argb) {
    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
    (*pixels)[at + 0] = uint8_t(argb);
    (*pixels)[at + 1] = uint8_t(argb >> 8);
    (*pixels)[at + 2] = uint8_t(argb >> 16);
    (*pixels)[at + 3] = uint8_t(argb >> 24);
}

ShapeSpec ImageSpec(const std::string& name, int width, int height, const Bytes& pixels) {
    ShapeSpec s;
    s.name = name;
    s.type = 0x7D;
    s.width = width;
    s.height = height;
    s.pixels = pixels;
    // Room for the texture the game keeps with the image.
    s.hasStampack = true;
    return s;
}

// Rows of images left to right, each row as high as its highest image.
struct Placement {
    int x, y;
};

// Places the images in the order given, without sorting, and returns one place for each at the
// same index. In a width of 32, squares of 24, 16 and 8 land at (0, 0), (0, 24) and (16, 24), and
// the height used is 24 + 16 = 40.
std::vector<Placement> PackRows(const std::vector<GuiImage>& images, int width, int* height) {
    std::vector<Placement> places;
    int x = 0, y = 0, row = 0;
    for (const GuiImage& image : images) {
        // The x > 0 test stops an image from opening a new row when the current one is still
        // empty. The width must be at least that of the widest image, which AtlasBankSpecs
        // ensures.
        if (x > 0 && x + image.width > width) {
            x = 0;
            y += row;
            row = 0;
        }
        places.push_back({x, y});
        x += image.width;
        row = std::max(row, image.height);
    }
    *height = y + row;
    return places;
}

// The finish banner's art: a dark band with a gold top edge, a chequered strip and a pennant on its
// pole for each side of the text (the pole outward, the point toward the text).
std::vector<GuiImage> BannerImages() {
    GuiImage band{"band", 64, 16, Bytes(64 * 16 * 4)};
    for (int y = 0; y < band.height; ++y)
        for (int x = 0; x < band.width; ++x) PutPixel(&band.pixels, band.width, x, y, y < 2 ? 0xFFFFC020u : 0xC0101820u);

    GuiImage strip{"chek", 512, 16, Bytes(512 * 16 * 4)};
    // Squares are 8 pixels wide, so the 16 rows hold two lines of them, and the sum's parity flips
    // the colour at each border.
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < strip.width; ++x)
            PutPixel(&strip.pixels, strip.width, x, y, (x / 8 + y / 8) % 2 ? 0xFFFFFFFFu : 0xFF000000u);

    enum { kSide = 32, kPole = 3, kFlagTop = 2, kFlagHeight = 20 };
    GuiImage left{"penl", kSide, kSide, Bytes(kSide * kSide * 4)};
    GuiImage right{"penr", kSide, kSide, Bytes(kSide * kSide * 4)};
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint32_t argb = 0;  // clear around the pennant
            // The pole is tested first and so runs the full height of the image; the flag begins
            // to its right.
            if (x < kPole) {
                argb = 0xFFD0D0D0u;
            } else if (y >= kFlagTop && y < kFlagTop + kFlagHeight) {
                // The flag narrows from the pole's full height to its point.
                const int half = kFlagHeight / 2;
                // Distance from the flag's middle in half pixels, which is odd because the height
                // is even: 19 on the first and last row, 1 on the two middle ones. The reach is
                // then 3 + 29 * 1 / 20 = 4 at the edges and 3 + 29 * 19 / 20 = 30 in the middle,
                // in whole pixels.
                const int fromMiddle = std::abs(2 * (y - kFlagTop) + 1 - kFlagHeight);
                const int reach = kPole + (kSide - kPole) * (2 * half - fromMiddle) / (2 * half);
                // White marks the last two pixels before the slanted edge and the flag's first and
                // last rows; the rest is red.
                if (x < reach) argb = x + 2 >= reach || fromMiddle >= kFlagHeight - 2 ? 0xFFFFFFFFu : 0xFFE53935u;
            }
            PutPixel(&left.pixels, kSide, x, y, argb);
            // The same colour at the mirrored column, so the two pennants cannot drift apart in
            // shape.
            PutPixel(&right.pixels, kSide, kSide - 1 - x, y, argb);
        }
    return {band, strip, left, right};
}

}  // namespace

GuiImage GuiSolidImage(const std::string& name, int width, int height, uint32_t fill, uint32_t frame) {
    GuiImage image{name, width, height, Bytes(size_t(width) * size_t(height) * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // An image only one or two pixels wide or high is all frame.
            const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            PutPixel(&image.pixels, width, x, y, edge ? frame : fill);
        }
    return image;
}

GuiImage GuiDialFace(const std::string& name, int size) {
    GuiImage image{name, size, size, Bytes(size_t(size) * size_t(size) * 4)};
    // The centre falls between pixels for an even size: 80 gives c = 39.5 and r = 39, so the face
    // ends at 36 and the rim at 39.
    const float c = float(size - 1) / 2.0f, r = float(size) / 2.0f - 1.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = float(x) - c, dy = float(y) - c, d = std::sqrt(dx * dx + dy * dy);
            uint32_t colour = 0;  // clear outside the face
            if (d <= r - 3.0f)
                colour = 0xD0101418u;
            else if (d <= r)
                colour = 0xFFC8CCD2u;  // the rim
            // Nine ticks over the top half, from the left (the needle's 0) round to the right
            // (its full scale), the last two red.
            if (d > r - 10.0f && d <= r - 3.0f && dy <= 0.5f) {
                const float turn = std::atan2(-dx, -dy) / 6.2831853f;  // 0 up, 0.25 left
                const float v = (0.25f - turn) * 2.0f;                 // 0 left .. 1 right
                // Snaps to the nearest eighth, which gives the nine ticks at 0, 1/8 and so on to
                // 1.
                const float nearest = std::round(v * 8.0f) / 8.0f;
                // A full run of v is half a turn, so the difference times pi times the radius is a
                // length along the arc in pixels. Ticks are thus equally thick at any dial size,
                // 1.2 pixels to either side. Only 0.875 and 1 pass the 0.8 test for red.
                if (std::fabs(v - nearest) * 3.1415927f * (r - 6.0f) < 1.2f)
                    colour = nearest >= 0.8f ? 0xFFFF3030u : 0xFFF0F0F0u;
            }
            PutPixel(&image.pixels, size, x, y, colour);
        }
    return image;
}

GuiImage GuiNeedle(const std::string& name, int width, int height) {
    GuiImage image{name, width, height, Bytes(size_t(width) * size_t(height) * 4)};
    // Narrowing to its tip at the top, red with a light core.
    for (int y = 0; y < height; ++y) {
        // The half width grows from 35% at the tip to full at the base: 1.05 to 3 pixels for a
        // needle 6 wide. The height must be at least 2, since the slope divides by height - 1.
        const float half = (float(width) / 2.0f) * (0.35f + 0.65f * float(y) / float(height - 1));
        for (int x = 0; x < width; ++x) {
            // Measured from the pixel's centre, hence the 0.5, so that both sides of the needle
            // come out alike.
            const float off = std::fabs(float(x) + 0.5f - float(width) / 2.0f);
            uint32_t colour = 0;
            if (off <= half) colour = off <= half * 0.4f ? 0xFFFFC0A0u : 0xFFFF2818u;
            PutPixel(&image.pixels, width, x, y, colour);
        }
    }
    return image;
}

// Lays the images on one sheet named MAIN and gives each a 1 x 1 placeholder that carries its size
// and place. The list holds the placeholders in the order of the images, then MAIN. On failure the
// error text is set and the output list is left as it was; error must not be null.
bool AtlasBankSpecs(const std::vector<GuiImage>& images, std::vector<ShapeSpec>* out, std::string* error) {
    if (images.empty()) {
        *error = "an atlas bank needs at least one image";
        return false;
    }
    int widest = 0;
    for (const GuiImage& image : images) {
        // The row copies below trust these sizes, so a buffer of the wrong length has to be turned
        // away here.
        if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * image.height * 4) {
            *error = "image " + image.name + " does not match its size";
            return false;
        }
        widest = std::max(widest, image.width);
    }
    // The width comes from the widest image alone and the height from the packing: images 24, 16
    // and 8 pixels square give a width of 32, use 40 rows and get a height of 64.
    const int mainWidth = PowerOfTwoAtLeast(std::max(widest, 16));
    int used = 0;
    const std::vector<Placement> places = PackRows(images, mainWidth, &used);
    const int mainHeight = PowerOfTwoAtLeast(used);
    if (mainWidth > 2048 || mainHeight > 2048) {
        *error = "the atlas images do not fit 2048 x 2048 pixels";
        return false;
    }
    Bytes main(size_t(mainWidth) * size_t(mainHeight) * 4);
    out->clear();
    for (size_t i = 0; i < images.size(); ++i) {
        const GuiImage& image = images[i];
        // Copied a row at a time because the sheet's rows are longer than the image's.
        for (int y = 0; y < image.height; ++y)
            std::copy_n(image.pixels.begin() + size_t(y) * image.width * 4, size_t(image.width) * 4,
                        main.begin() + (size_t(places[i].y + y) * mainWidth + places[i].x) * 4);
        // The 1 x 1 pixel is only a carrier: x1 and y1 hold the image's real size, x2 and y2 its
        // top left corner on MAIN. In the example above the second image gets 16, 16, 0, 24.
        ShapeSpec placeholder = ImageSpec(image.name, 1, 1, Bytes(4));
        placeholder.x1 = int16_t(image.width);
        placeholder.y1 = int16_t(image.height);
        placeholder.x2 = int16_t(places[i].x);
        placeholder.y2 = int16_t(places[i].y);
        out->push_back(placeholder);
    }
    out->push_back(ImageSpec("MAIN", mainWidth, mainHeight, main));
    return true;
}

std::vector<ShapeSpec> SingleBankSpecs(const std::vector<GuiImage>& images) {
    std::vector<ShapeSpec> specs;
    for (const GuiImage& image : images) specs.push_back(ImageSpec(image.name, image.width, image.height, image.pixels));
    return specs;
}

bool CarIconBank(const std::string& car, int colors, GuiArtBank* out, std::string* error) {
    static const uint32_t kPaint[] = {0xFFD32F2F, 0xFF1976D2, 0xFF212121, 0xFFFAFAFA, 0xFFFBC02D, 0xFFB0BEC5,
                                      0xFF388E3C, 0xFFF57C00, 0xFF7B1FA2, 0xFFC9A227, 0xFF6D4C41, 0xFF81D4FA};
    std::vector<GuiImage> icons;
    for (int color = 0; color < colors; ++color) {
        char name[8];
        // The prefix loses a letter from 10 on, so that names stay four characters long: col9,
        // then co10.
        std::snprintf(name, sizeof(name), color >= 10 ? "co%d" : "col%d", color);
        // The paint list has 12 entries and wraps, so colour 12 looks like colour 0 again.
        icons.push_back(GuiSolidImage(name, 32, 16, kPaint[color % 12], 0xFF000000));
    }
    out->name = "QXM_" + car + ".TGA";
    return ShapeBankBuild(SingleBankSpecs(icons), ShapeBankOptions{}, &out->bank, error);
}

bool TreeNodeBank(GuiArtBank* out, std::string* error) {
    static const char* const kPrefixes[] = {"fre", "knk", "chm", "tim", "ptp", "cop", "cap", "fox"};
    static const uint32_t kTint[] = {0xFF43A047, 0xFFE53935, 0xFF8E24AA, 0xFF1E88E5,
                                     0xFFFB8C00, 0xFF3949AB, 0xFF00897B, 0xFFD81B60};
    std::vector<GuiImage> images;
    // Prefix and tint are paired by index, so both tables need the same eight entries in the same
    // order. The "L" picture keeps the low six bits of each channel, which caps it at 63:
    // 0xFF43A047 becomes 0xFF032007, with alpha untouched.
    for (int i = 0; i < 8; ++i) {
        // The career screen lights the events a player can race: "U", unlocked.
        images.push_back(GuiSolidImage(std::string(kPrefixes[i]) + "L", 32, 32, kTint[i] & 0xFF3F3F3F, 0xFF000000));
        images.push_back(GuiSolidImage(std::string(kPrefixes[i]) + "U", 32, 32, kTint[i], 0xFFFFFFFF));
    }
    images.push_back(GuiSolidImage("brnz", 32, 32, 0xFFA0522D, 0xFF000000));
    images.push_back(GuiSolidImage("silv", 32, 32, 0xFFC0C0C0, 0xFF000000));
    images.push_back(GuiSolidImage("gold", 32, 32, 0xFFFFD700, 0xFF000000));
    out->name = "TREENODES";
    // The tree's model takes these shapes into its node textures, which needs each shape's room
    // for the texture's own block.
    std::vector<ShapeSpec> shapes = SingleBankSpecs(images);
    for (ShapeSpec& shape : shapes) shape.hasStampack = true;
    return ShapeBankBuild(shapes, ShapeBankOptions{}, &out->bank, error);
}

namespace {

// A make's emblem: a dark plate with a thin frame and, in the middle, one of five shapes in one of
// three colours, so that fifteen makes tell themselves apart at a glance.
GuiImage Emblem(const std::string& name, int make) {
    enum { kWidth = 64, kHeight = 48 };
    static const uint32_t kColours[] = {0xFFE53935u, 0xFFFFC107u, 0xFF29B6F6u};
    // Colour changes with each make and shape with every third: make 7 gets colour 1 and shape 2,
    // the amber ring. Make 15 would look like make 0 again, and a negative make would index
    // outside the table.
    const uint32_t colour = kColours[make % 3];
    const int shape = (make / 3) % 5;
    GuiImage image{name, kWidth, kHeight, Bytes(size_t(kWidth) * kHeight * 4)};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Doubling avoids a fraction, as the middle of an even size falls between two pixels;
            // dx runs over the odd numbers from -63 to 63. The limits below are in the same unit,
            // so the disc's 32 is a radius of 16 pixels.
            const int dx = 2 * x + 1 - kWidth, dy = 2 * y + 1 - kHeight;  // half pixels from the middle
            const int ax = std::abs(dx), ay = std::abs(dy);
            bool inside = false;
            switch (shape) {
                case 0: inside = dx * dx + dy * dy < 32 * 32; break;                          // disc
                case 1: inside = ax + ay < 36; break;                                          // diamond
                case 2: inside = ax < 30 && ay < 30 && !(ax < 14 && ay < 14); break;           // square ring
                case 3: inside = dy > -32 && dy < 28 && ax * 2 < (dy + 32) * 1; break;         // triangle
                default: inside = (ax < 10 && ay < 32) || (ay < 10 && ax < 32); break;        // cross
            }
            const bool frame = x < 2 || y < 2 || x >= kWidth - 2 || y >= kHeight - 2;
            PutPixel(&image.pixels, kWidth, x, y, frame ? colour : inside ? colour : 0xFF1A2030u);
        }
    return image;
}

}  // namespace

bool CarSelectBank(const std::vector<CarSelectCode>& codes, GuiArtBank* out, std::string* error) {
    std::vector<GuiImage> images;
    // The code becomes the shape's name, so it is the key by which a make's emblem is found in the
    // bank.
    for (const CarSelectCode& c : codes) images.push_back(Emblem(c.code, c.make));
    out->name = "CARSEL";
    return ShapeBankBuild(SingleBankSpecs(images), ShapeBankOptions{}, &out->bank, error);
}

// Draws one map for each road, seen from above, and names them tr00, tr01 and so on by their
// index.
bool TrackMapBank(const std::vector<std::vector<std::pair<float, float>>>& roads, GuiArtBank* out,
                  std::string* error) {
    enum { kSide = 96, kMargin = 10 };
    std::vector<GuiImage> images;
    for (size_t t = 0; t < roads.size(); ++t) {
        char name[8];
        std::snprintf(name, sizeof name, "tr%02d", int(t));
        GuiImage map = GuiSolidImage(name, kSide, kSide, 0xFF14202Cu, 0xFF6070A0u);
        const auto& road = roads[t];
        // A road without points still gets its framed plate, so the later maps keep their numbers.
        if (!road.empty()) {
            float x0 = road[0].first, x1 = x0, z0 = road[0].second, z1 = z0;
            for (const auto& [x, z] : road) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), z0 = std::min(z0, z), z1 = std::max(z1, z);
            }
            // One scale for both axes, so that a straight stays a straight and a bend a bend; the
            // road runs up the map from its start.
            const float span = std::max({x1 - x0, z1 - z0, 1.0f}), scale = float(kSide - 2 * kMargin) / span;
            const float cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
            // Stamps a square brush around a point. Z is subtracted because image rows count
            // downward, and the bounds leave out the outermost pixels so that a brush cannot paint
            // over the frame.
            auto plot = [&](float x, float z, int radius, uint32_t argb) {
                const int px = int(kSide / 2 + (x - cx) * scale), py = int(kSide / 2 - (z - cz) * scale);
                for (int dy = -radius; dy <= radius; ++dy)
                    for (int dx = -radius; dx <= radius; ++dx)
                        if (px + dx > 0 && px + dx < kSide - 1 && py + dy > 0 && py + dy < kSide - 1)
                            PutPixel(&map.pixels, kSide, px + dx, py + dy, argb);
            };
            // Each stretch is drawn as 17 stamps, both ends included. The brush is 3 pixels wide,
            // so stamps up to 3 pixels apart still join into a line.
            for (size_t i = 0; i + 1 < road.size(); ++i)
                for (int k = 0; k <= 16; ++k) {
                    const float f = float(k) / 16.0f;
                    plot(road[i].first + (road[i + 1].first - road[i].first) * f,
                         road[i].second + (road[i + 1].second - road[i].second) * f, 1, 0xFFE0E0E0u);
                }
            // The start mark, 7 pixels square, goes on last so that the road does not cover it.
            plot(road[0].first, road[0].second, 3, 0xFFFFD040u);
        }
        images.push_back(map);
    }
    out->name = "TRACKMAPS";
    return ShapeBankBuild(SingleBankSpecs(images), ShapeBankOptions{}, &out->bank, error);
}

// Makes dir0 to dir4: arrow up, arrow down, the same two with a bar at the right, and a last one
// with nothing drawn.
bool TrackDirectionBank(GuiArtBank* out, std::string* error) {
    enum { kSide = 32 };
    std::vector<GuiImage> images;
    for (int d = 0; d < 5; ++d) {
        GuiImage image{"dir" + std::to_string(d), kSide, kSide, Bytes(kSide * kSide * 4)};
        const bool down = d == 1 || d == 3, mirrored = d >= 2;
        // The d < 4 test skips painting for the last image, yet it still joins the bank, so the
        // index stays complete.
        for (int y = 0; y < kSide && d < 4; ++y)
            for (int x = 0; x < kSide; ++x) {
                // Flipping the row count lets one set of tests draw both directions.
                const int up = down ? kSide - 1 - y : y;  // rows from the arrow's point
                // The head widens by two pixels a row, from 2 at its point to 24 at its base; the
                // shaft below is 6 wide.
                const bool head = up >= 4 && up < 16 && std::abs(2 * x + 1 - kSide) <= 2 * (up - 4) + 2;
                const bool shaft = up >= 16 && up < 28 && std::abs(2 * x + 1 - kSide) <= 6;
                const bool bar = mirrored && x >= 25 && x < 28 && y >= 4 && y < 28;
                if (head || shaft || bar) PutPixel(&image.pixels, kSide, x, y, 0xFFFFD040u);
            }
        images.push_back(image);
    }
    out->name = "TRACKDIRS";
    return ShapeBankBuild(SingleBankSpecs(images), ShapeBankOptions{}, &out->bank, error);
}

// Clears the list, then adds MENU, ICONS, HUD and BANNER in turn. A failure returns at once and
// leaves the banks finished before it in the list.
bool GuiArtDemoBanks(std::vector<GuiArtBank>* out, std::string* error) {
    out->clear();
    GuiArtBank menu{"MENU", {}};
    // The short name is padded with spaces to four characters.
    const std::vector<GuiImage> buttons = {GuiSolidImage("OK  ", 32, 16, 0xFF2E7D32, 0xFFFFFFFF),
                                           GuiSolidImage("BACK", 32, 16, 0xFF8E2424, 0xFFFFFFFF)};
    if (!ShapeBankBuild(SingleBankSpecs(buttons), ShapeBankOptions{}, &menu.bank, error)) return false;
    out->push_back(menu);

    GuiArtBank icons{"ICONS", {}};
    std::vector<ShapeSpec> specs;
    const std::vector<GuiImage> images = {GuiSolidImage("star", 24, 24, 0xFFFFD600, 0xFF000000),
                                          GuiSolidImage("ring", 16, 16, 0xFF1E88E5, 0xFFFFFFFF),
                                          GuiSolidImage("dot", 8, 8, 0xFFFFFFFF, 0xFFFFFFFF)};
    // The build runs only once the specs are complete; of the four banks this is the one that uses
    // an atlas.
    if (!AtlasBankSpecs(images, &specs, error) || !ShapeBankBuild(specs, ShapeBankOptions{}, &icons.bank, error))
        return false;
    out->push_back(icons);

    // The race HUD's lamps, bars, gauge needle and mirror frame. A single-image bank finds its
    // images by four-letter names.
    GuiArtBank hud{"HUD", {}};
    const std::vector<GuiImage> art = {GuiSolidImage("shon", 20, 20, 0xFFFF3030, 0xFF000000),
                                       GuiSolidImage("shof", 20, 20, 0xFF402020, 0xFF000000),
                                       GuiSolidImage("mbar", 64, 8, 0xFFFF8000, 0xFFFFFFFF),
                                       GuiNeedle("ndle", 6, 32), GuiDialFace("dial", 80)};
    if (!ShapeBankBuild(SingleBankSpecs(art), ShapeBankOptions{}, &hud.bank, error)) return false;
    out->push_back(hud);

    GuiArtBank banner{"BANNER", {}};
    if (!ShapeBankBuild(SingleBankSpecs(BannerImages()), ShapeBankOptions{}, &banner.bank, error)) return false;
    out->push_back(banner);
    return true;
}

// Adds to the list without clearing it, so it can follow GuiArtDemoBanks on the same one.
bool CarIconDemoBanks(std::vector<GuiArtBank>* out, std::string* error) {
    for (const CarSpec& car : DemoCars()) {
        // Traffic cars get no icons. The lookup throws if the key is absent, so each demo car has
        // to state it.
        if (car.keys.at("traffic") == "true") continue;
        GuiArtBank bank;
        if (!CarIconBank(car.name, 11, &bank, error)) return false;
        out->push_back(bank);
    }
    return true;
}

// Writes the archive first and the loose files after it. An empty art folder means the archive
// alone. The first failure stops the work, and files already written stay on disk.
bool WriteGuiArt(const std::string& dataFolder, const std::string& artFolder, const std::vector<GuiArtBank>& banks,
                 std::string* error) {
    std::vector<BigEntry> entries;
    for (const GuiArtBank& bank : banks) entries.push_back({bank.name + ".fsh", bank.bank});
    if (!BigWriteFile(dataFolder + "/FRONTEND/gui/guiart.viv", entries, BigOptions(), error)) return false;
    if (artFolder.empty()) return true;
    // Each platform folder receives the same bytes, under the name the bank has in the archive.
    for (const char* platform : {"pc", "ngc", "xbox"})
        for (const GuiArtBank& bank : banks)
            if (!WriteFile(artFolder + "/" + platform + "/" + bank.name + ".fsh", bank.bank, error)) return false;
    return true;
}

}  // namespace datakit
