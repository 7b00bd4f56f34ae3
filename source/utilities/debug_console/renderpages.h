// Pages that tune drawing while a race runs: the simulation world's debug map, the track's
// light-glow scales and a car quality percentage.
#pragma once

#include "source/utilities/debug_console/commanditems.h"
#include "source/utilities/debug_console/valueitems.h"

// The car quality the "CarLODDebug" page holds; nothing else reads it.
extern float gCarQuality;

// The "SimDebug" page over the simulation world's debug drawing (gSimDebugDraw).
class SimDebugPage : public Menu {
public:
    enum { kVisible, kDrawWalls, kDrawSurfaces, kDrawLightmaps, kDisplayScale };
    SimDebugPage();
    int handleInput() override;
    int itemSelected(cMenuItem* item, int value) override;
    void itemChanged(cMenuItem* item) override;

private:
    void Refresh();

    float m_scale = 0.0f;
    cLabelMenuItem m_title{"SimDebug"};
    cSpacerMenuItem m_spacer{40};
    cActionMenuItem m_switches[4] = {{kVisible, "Visible:", 0},
                                     {kDrawWalls, "Draw Walls:", 0},
                                     {kDrawSurfaces, "Draw Surfaces:", 0},
                                     {kDrawLightmaps, "Draw Lightmaps:", 0}};
    cFloatMenuItem m_scaleItem{kDisplayScale, &m_scale, 0.003f, 2.0f, "Display Scale:"};
};

// The "Track LightGlows Editor": the six glow scales the track's lighting.ini sets.
class LightGlowDebug : public Menu {
public:
    enum { kScales = 6 };
    LightGlowDebug();
    void activate(MenuSys* menuSys) override;
    void itemChanged(cMenuItem* item) override;
    int itemSelected(cMenuItem*, int) override { return MENU_RESULT_NONE; }

private:
    float m_values[kScales] = {};
    cLabelMenuItem m_title{"Track LightGlows Editor"};
    cSpacerMenuItem m_spacer{40};
    cFloatMenuItem m_rows[kScales] = {
        {0, &m_values[0], -10.0f, 10.0f, "Distance Scale"},  {1, &m_values[1], 0.01f, 1000.0f, "Fade Scale"},
        {2, &m_values[2], 0.01f, 1000.0f, "Size Scale"},     {3, &m_values[3], -10.0f, 10.0f, "Distance Scale 2"},
        {4, &m_values[4], 0.01f, 1000.0f, "Fade Scale 2"},   {5, &m_values[5], 0.01f, 1000.0f, "Size Scale 2"},
    };
};

class CarLODDebug : public Menu {
public:
    CarLODDebug();
    void activate(MenuSys* menuSys) override { Menu::activate(menuSys); }
    void deactivate(MenuSys* menuSys) override { Menu::deactivate(menuSys); }

private:
    cLabelMenuItem m_title{"Car LOD Debug"};
    cSpacerMenuItem m_spacer{40};
    cFloatMenuItem m_quality{0, &gCarQuality, 0.0f, 100.0f, "Car Quality"};
};
