// GUI art: shape banks the layouts name as "[PC:BANK]SHAPE". A single bank keeps one image per
// entry; an atlas bank packs its images into one entry "MAIN" and keeps a 1 x 1 placeholder per
// image whose position is the image's corner in MAIN and whose centre is its size. Entry 0 of
// an atlas bank is always a placeholder, which is how the game tells the two kinds apart.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/lib/io.h"
#include "tools/datakit/lib/shape.h"

namespace datakit {

struct GuiArtBank {
    std::string name;  // the bank's file name without ".fsh"
    Bytes bank;
};

// An image of 32-bit pixels (blue, green, red, alpha), rows top down.
struct GuiImage {
    std::string name;  // up to 4 characters
    int width = 0, height = 0;
    Bytes pixels;
};

// A solid image with a one-pixel frame of the second colour (both 0xAARRGGBB).
GuiImage GuiSolidImage(const std::string& name, int width, int height, uint32_t fill, uint32_t frame);
// A gauge's round face, SIZE across: dark, a light rim, ticks over its top half from the left
// round to the right, as the HUD's needles sweep; clear outside the circle.
GuiImage GuiDialFace(const std::string& name, int size);
// A gauge's needle, its tip at the top: red, narrowing, with a light core.
GuiImage GuiNeedle(const std::string& name, int width, int height);

// The entries of an atlas bank: a placeholder per image, then MAIN (power-of-two sides, images
// packed in rows). Names shorter than 4 characters are written without trailing blanks.
bool AtlasBankSpecs(const std::vector<GuiImage>& images, std::vector<ShapeSpec>* out, std::string* error);
// The entries of a single bank: each image as a 32-bit shape.
std::vector<ShapeSpec> SingleBankSpecs(const std::vector<GuiImage>& images);


// A car's icon bank "QXM_<car>.TGA" (single): one 32 x 16 icon per colour, "col0" to "col9" and
// "co10" on, each filled with its colour of the demo's colour list.
bool CarIconBank(const std::string& car, int colors, GuiArtBank* out, std::string* error);

// The career tree's node textures "TREENODES" (single, 32 x 32): for each race-type prefix "fre",
// "knk", "chm", "tim", "ptp", "cop", "cap" and "fox" an "L" image (a locked event, dimmed) and a
// "U" image (an unlocked one, lit in its colour with a white frame), then the medals "brnz",
// "silv" and "gold".
bool TreeNodeBank(GuiArtBank* out, std::string* error);

// The car selection's bank "CARSEL" (single): an emblem 64 x 48 per make, under each code the
// screen names it by (the image list's make codes and the logo's model codes); codes of one make
// share its emblem.
struct CarSelectCode {
    std::string code;  // up to 4 characters
    int make = 0;      // which emblem, 0 upwards
};
bool CarSelectBank(const std::vector<CarSelectCode>& codes, GuiArtBank* out, std::string* error);

// The track selection's bank "TRACKMAPS" (single): per track, in the order of its index, a map
// 96 x 96 of its road drawn from the points of its centreline (x, z), a marker at the start; a
// track without points gets the empty frame.
bool TrackMapBank(const std::vector<std::vector<std::pair<float, float>>>& roads, GuiArtBank* out,
                  std::string* error);

// The track selection's directions "TRACKDIRS" (single, 32 x 32 each): forward, backward, forward
// mirrored and backward mirrored as an arrow up or down, the mirrored ones with a bar beside it,
// and the blank frame the direction wheel never shows.
bool TrackDirectionBank(GuiArtBank* out, std::string* error);

// The demo's banks: "MENU" (single: "OK  ", "BACK", 32 x 16), "ICONS" (atlas: "star" 24 x 24
// at (0, 0), "ring" 16 x 16 at (0, 24), "dot" 8 x 8 at (16, 24) in a 32 x 64 MAIN) and "HUD"
// (single: the lamps "shon" and "shof", "bar", the needle "ndle" and the "dial") and "BANNER"
// (single, the finish banner's: the dark "band" 64 x 16 with a gold top edge, the
// chequered strip "chek" 512 x 16 and the pennants "penl" and "penr" 32 x 32).
bool GuiArtDemoBanks(std::vector<GuiArtBank>* out, std::string* error);
// Adds an icon bank of eleven colours for each demo car that is no traffic car.
bool CarIconDemoBanks(std::vector<GuiArtBank>* out, std::string* error);
// "gui\guiart.viv" (entries "<bank>.fsh") in the front-end folder of the data folder, and,
// when an art folder is given, the banks loose in its "pc", "ngc" and "xbox" folders.
bool WriteGuiArt(const std::string& dataFolder, const std::string& artFolder, const std::vector<GuiArtBank>& banks,
                 std::string* error);

}  // namespace datakit
