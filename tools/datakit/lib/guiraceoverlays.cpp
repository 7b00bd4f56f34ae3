#include "tools/datakit/lib/guiraceoverlays.h"

#include <string>

namespace datakit {

namespace {

GuiObject Part(const std::string& instance, const std::string& className, int x, int y, int width, int height) {
    GuiObject part;
    part.instance = instance;
    part.className = className;
    part.members = {{"GUI.mBounds", GuiRect(x, y, width, height)}};
    return part;
}

GuiObject StatsRow(int i) {
    enum { kTop = 24, kStep = 35 };
    GuiObject row = Part("<ROW" + std::to_string(i) + ">", "GWidget", 0, kTop + i * kStep, 170, 33);
    row.childrenFile = "StatsRowKids.gui";
    row.children = {Part("<BACKBAR>", "GWidget", 0, 0, 170, 33),
                    Part("<NUMBOXBCK>", "GWidget", 0, 0, 20, 33),
                    Part("<NUMBOXTXT>", "GText", 4, 8, 14, 18),
                    Part("<SKILL>", "GText", 22, 0, 10, 16),
                    Part("<NAMETXT>", "GText", 34, 0, 134, 16),
                    Part("<CARICON>", "CarIcon", 22, 17, 30, 15),
                    Part("<RACETIME>", "GText", 56, 17, 56, 16),
                    Part("<DELTATIME>", "GText", 112, 17, 56, 16)};
    return row;
}

}  // namespace

std::vector<GuiObject> GuiRaceOverlays() {
    GuiObject banner = Part("<BANNER>", "Banner", 0, 0, 640, 600);
    banner.childrenFile = "BannerKids.gui";
    banner.children = {Part("<PLACE>", "GText", 220, 280, 200, 40)};

    GuiObject stats = Part("<STATS>", "NetStats", 235, 100, 170, 328);
    stats.childrenFile = "StatsKids.gui";
    stats.children.push_back(Part("<RTRACK>", "GText", 0, 0, 170, 20));
    for (int i = 0; i < 8; ++i) stats.children.push_back(StatsRow(i));
    stats.children.push_back(Part("<TITLEBOTTOM>", "GWidget", 0, 304, 170, 24));
    stats.children.push_back(Part("<POVERALL>", "GText", 0, 304, 170, 24));
    return {banner, stats};
}

}  // namespace datakit
