#include "tools/datakit/lib/guiraceoverlays.h"

#include <string>

namespace datakit {

namespace {

GuiObject StatsRow(int i) {
    enum { kTop = 24, kStep = 35 };
    GuiObject row = GuiWidget("<ROW" + std::to_string(i) + ">", "GWidget", 0, kTop + i * kStep, 170, 33);
    row.childrenFile = "StatsRowKids.gui";
    row.children = {GuiWidget("<BACKBAR>", "GWidget", 0, 0, 170, 33),
                    GuiWidget("<NUMBOXBCK>", "GWidget", 0, 0, 20, 33),
                    GuiWidget("<NUMBOXTXT>", "GText", 4, 8, 14, 18),
                    GuiWidget("<SKILL>", "GText", 22, 0, 10, 16),
                    GuiWidget("<NAMETXT>", "GText", 34, 0, 134, 16),
                    GuiWidget("<CARICON>", "CarIcon", 22, 17, 30, 15),
                    GuiWidget("<RACETIME>", "GText", 56, 17, 56, 16),
                    GuiWidget("<DELTATIME>", "GText", 112, 17, 56, 16)};
    return row;
}

}  // namespace

std::vector<GuiObject> GuiRaceOverlays() {
    // The art stands around the text's line (12 pixels high in the middle of the text's box at
    // 220, 280, 200 x 40): a dark band behind it across the screen, a chequered strip along the
    // band's top (two strips, one phase) and a pennant on the strip either side, clear of the
    // longest text. Nothing reaches below the text, which stands on the standings panel's top.
    GuiObject banner = GuiWidget("<BANNER>", "Banner", 0, 0, 640, 600);
    const struct {
        const char* shape;
        int x, y, width, height;
    } art[] = {{"band", 0, 290, 640, 16},
               {"chek", 0, 274, 512, 16},
               {"chek", 128, 274, 512, 16},
               {"penl", 180, 242, 32, 32},
               {"penr", 428, 242, 32, 32}};
    for (size_t i = 0; i < sizeof art / sizeof art[0]; ++i) {
        const std::string n = std::to_string(i);
        banner.members.push_back({"Banner.mBitmaps[" + n + "]", std::string("[PC:BANNER]") + art[i].shape});
        banner.members.push_back(
            {"Banner.mBitmapRects[" + n + "]", GuiRect(art[i].x, art[i].y, art[i].width, art[i].height)});
    }
    banner.childrenFile = "BannerKids.gui";
    banner.children = {GuiWidget("<PLACE>", "GText", 220, 280, 200, 40)};

    GuiObject stats = GuiWidget("<STATS>", "NetStats", 235, 100, 170, 328);
    stats.childrenFile = "StatsKids.gui";
    stats.children.push_back(GuiWidget("<RTRACK>", "GText", 0, 0, 170, 20));
    for (int i = 0; i < 8; ++i) stats.children.push_back(StatsRow(i));
    stats.children.push_back(GuiWidget("<TITLEBOTTOM>", "GWidget", 0, 304, 170, 24));
    stats.children.push_back(GuiWidget("<POVERALL>", "GText", 0, 304, 170, 24));
    return {banner, stats};
}

}  // namespace datakit
