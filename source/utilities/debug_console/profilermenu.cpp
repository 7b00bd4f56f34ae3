/*
 * Builds the debug pages that show gProfiler's settings and write changes straight back to it.
 * ProfilerMenu holds the general settings and opens ProfilerSectionMenu, which has one switch per
 * category. Both copy the profiler's state into their rows before passing a key to
 * Menu::handleInput, so an edit starts from the current value. Switch rows are flipped in
 * itemSelected, while value rows edit the page's own copy, which itemChanged then stores.
 */
#include "source/utilities/debug_console/profilermenu.h"

ProfilerSectionMenu::ProfilerSectionMenu() {
    insert(&m_title, -1);
    insert(&m_spacer, -1);
    for (int category = 0; category < PROFILE_CATEGORY_COUNT; ++category) {
        // The row's id is its category index, which itemSelected uses to find both the setting and
        // the row.
        m_categories[category] = cActionMenuItem(category, Profiler_CategoryName(category), 0);
        insert(&m_categories[category], -1);
    }
}

void ProfilerSectionMenu::Refresh() {
    for (int category = 0; category < PROFILE_CATEGORY_COUNT; ++category)
        m_categories[category].setSwitchStatus(gProfiler.GetCategoryEnabled(category));
}

int ProfilerSectionMenu::handleInput() {
    Refresh();
    return Menu::handleInput();
}

int ProfilerSectionMenu::itemSelected(cMenuItem* item, int) {
    // No item gives -1, which the range check below rejects before m_categories is indexed.
    const int category = item ? item->getId() : -1;
    if (category >= 0 && category < PROFILE_CATEGORY_COUNT) {
        const bool on = !gProfiler.GetCategoryEnabled(category);
        gProfiler.SetCategoryEnabled(category, on);
        m_categories[category].setSwitchStatus(on);
    }
    return MENU_RESULT_NONE;
}

ProfilerMenu::ProfilerMenu() {
    // Each entry's value equals its index, so the chosen sort mode is the statistic's own number.
    for (int i = 0; i < PROFILE_STAT_COUNT; ++i) m_sortModes[i] = {kProfileStatNames[i], i};
    m_sortItem.setTarget(&m_sortMode);
    m_sortItem.setLabel("Sort Mode:");
    m_sortItem.setTable(PROFILE_STAT_COUNT, m_sortModes);
    insert(&m_title, -1);
    insert(&m_spacer, -1);
    insert(&m_enable, -1);
    insert(&m_display, -1);
    insert(&m_scaleItem, -1);
    insert(&m_maxDisplayedItem, -1);
    insert(&m_sortItem, -1);
    insert(&m_sectionsItem, -1);
}

void ProfilerMenu::Refresh() {
    m_enable.setSwitchStatus(gProfiler.Enabled);
    m_display.setSwitchStatus(gProfiler.Display);
    m_scale = gProfiler.DisplayScale;
    m_maxDisplayed = gProfiler.MaxDisplayed;
    m_sortMode = gProfiler.SortMode;
}

int ProfilerMenu::handleInput() {
    Refresh();
    return Menu::handleInput();
}

void ProfilerMenu::activate(MenuSys* menuSys) {
    Refresh();
    Menu::activate(menuSys);
}

int ProfilerMenu::itemSelected(cMenuItem* item, int) {
    switch (item ? item->getId() : -1) {
    case kEnable:
        gProfiler.Enabled = !gProfiler.Enabled;
        m_enable.setSwitchStatus(gProfiler.Enabled);
        break;
    case kDisplay:
        gProfiler.Display = !gProfiler.Display;
        m_display.setSwitchStatus(gProfiler.Display);
        break;
    default: break;
    }
    return MENU_RESULT_NONE;
}

// The row has already written its new value into the page's copy; only the setting behind that row
// is stored.
void ProfilerMenu::itemChanged(cMenuItem* item) {
    switch (item ? item->getId() : -1) {
    case kScale: gProfiler.DisplayScale = m_scale; break;
    case kMaxDisplayed: gProfiler.MaxDisplayed = m_maxDisplayed; break;
    case kSortMode: gProfiler.SortMode = m_sortMode; break;
    default: break;
    }
}
