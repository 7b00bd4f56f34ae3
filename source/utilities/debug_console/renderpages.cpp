/*
 * Connects three debug pages to global tuning values. SimDebugPage refreshes its copies before
 * every key, flips flags in itemSelected and stores the scale in itemChanged. LightGlowDebug loads
 * its copies only when activated and writes back one glow scale per change. CarLODDebug needs
 * neither step, because its row edits gCarQuality directly.
 */
#include "source/utilities/debug_console/renderpages.h"

#include "source/game_objects/track/simdebug.h"
#include "source/sim/render/pc/vexlinit.h"

float gCarQuality = 100.0f;

namespace {

uint8_t* Switch(int id) {
    switch (id) {
    case SimDebugPage::kVisible: return &gSimDebugDraw.m_visible;
    case SimDebugPage::kDrawWalls: return &gSimDebugDraw.m_drawWalls;
    case SimDebugPage::kDrawSurfaces: return &gSimDebugDraw.m_drawSurfaces;
    case SimDebugPage::kDrawLightmaps: return &gSimDebugDraw.m_drawLightmaps;
    default: return nullptr;
    }
}

float* GlowScale(int id) {
    // The order must match the ids and labels of m_rows: id 3, "Distance Scale 2", reaches
    // distScale2. Ids outside 0 to 5 give null.
    float* const scales[LightGlowDebug::kScales] = {&gTrackGlows.distScale,  &gTrackGlows.fadeScale,
                                                    &gTrackGlows.scale,      &gTrackGlows.distScale2,
                                                    &gTrackGlows.fadeScale2, &gTrackGlows.scale2};
    return id >= 0 && id < LightGlowDebug::kScales ? scales[id] : nullptr;
}

}  // namespace

// ---- the simulation world's debug map ----------------------------------------------------------

SimDebugPage::SimDebugPage() {
    insert(&m_title, -1);
    insert(&m_spacer, -1);
    for (cActionMenuItem& row : m_switches) insert(&row, -1);
    insert(&m_scaleItem, -1);
}

void SimDebugPage::Refresh() {
    // Every id in m_switches needs a case in Switch, because the result is dereferenced here.
    for (cActionMenuItem& row : m_switches) row.setSwitchStatus(*Switch(row.getId()) != 0);
    m_scale = gSimDebugDraw.m_displayScale;
}

int SimDebugPage::handleInput() {
    Refresh();
    return Menu::handleInput();
}

int SimDebugPage::itemSelected(cMenuItem* item, int) {
    const int id = item ? item->getId() : -1;
    // kDisplayScale and -1 give null and change nothing. The flag ids 0 to 3 are also positions in
    // m_switches, so the enum and the array must keep the same order.
    if (uint8_t* on = Switch(id)) {
        *on = *on ? 0 : 1;
        m_switches[id].setSwitchStatus(*on != 0);
    }
    return MENU_RESULT_NONE;
}

void SimDebugPage::itemChanged(cMenuItem* item) {
    if (item && item->getId() == kDisplayScale) gSimDebugDraw.m_displayScale = m_scale;
}

// ---- light glows -------------------------------------------------------------------------------

LightGlowDebug::LightGlowDebug() {
    insert(&m_title, -1);
    insert(&m_spacer, -1);
    for (cFloatMenuItem& row : m_rows) insert(&row, -1);
}

void LightGlowDebug::activate(MenuSys* menuSys) {
    // The track may have loaded other values since the page was last shown.
    for (int i = 0; i < kScales; ++i) m_values[i] = *GlowScale(i);
    Menu::activate(menuSys);
}

void LightGlowDebug::itemChanged(cMenuItem* item) {
    const int id = item ? item->getId() : -1;
    // The rows keep their default scale of 1 and offset of 0, so getValue returns m_values[id] as
    // edited.
    if (float* scale = GlowScale(id)) *scale = m_rows[id].getValue();
}

// ---- car quality -------------------------------------------------------------------------------

CarLODDebug::CarLODDebug() {
    insert(&m_title, -1);
    insert(&m_spacer, -1);
    insert(&m_quality, -1);
}
