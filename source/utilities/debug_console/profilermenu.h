// The profiler's pages: timing and the display switched on and off, the display's scale, rows
// and sort statistic, and one switch per category. The profiler's settings are the truth: the
// pages refresh their copies before every key.
#pragma once

#include <cstdint>

#include "source/utilities/debug_console/commanditems.h"
#include "source/utilities/debug_console/profiler.h"
#include "source/utilities/debug_console/valueitems.h"

class ProfilerSectionMenu : public Menu {
public:
    ProfilerSectionMenu();
    int handleInput() override;
    int itemSelected(cMenuItem* item, int value) override;

private:
    void Refresh();

    cLabelMenuItem m_title{"Profiler"};
    cSpacerMenuItem m_spacer{40};
    cActionMenuItem m_categories[PROFILE_CATEGORY_COUNT];
};

class ProfilerMenu : public Menu {
public:
    enum { kEnable, kDisplay, kScale, kMaxDisplayed, kSortMode };
    ProfilerMenu();
    int handleInput() override;
    void activate(MenuSys* menuSys) override;
    int itemSelected(cMenuItem* item, int value) override;
    void itemChanged(cMenuItem* item) override;

private:
    void Refresh();

    float m_scale = 0.0f;
    int32_t m_maxDisplayed = 0;
    int32_t m_sortMode = 0;
    MenuEnumEntry m_sortModes[PROFILE_STAT_COUNT];
    ProfilerSectionMenu m_sections;
    cLabelMenuItem m_title{"Profiler"};
    cSpacerMenuItem m_spacer{40};
    cActionMenuItem m_enable{kEnable, "Enable Profiler:", 0};
    cActionMenuItem m_display{kDisplay, "Display Profiler:", 0};
    cFloatMenuItem m_scaleItem{kScale, &m_scale, 0.1f, 2.0f, "Display Scale:"};
    cIntMenuItem m_maxDisplayedItem{kMaxDisplayed, &m_maxDisplayed, 1, 20, "Max Displayed:"};
    cEnumMenuItem m_sortItem{kSortMode};
    cSubMenuItem m_sectionsItem{&m_sections, "Section Display"};
};
