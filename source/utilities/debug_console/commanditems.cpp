/*
 * Turns a key press on a row into its effect: an action row calls its page's itemSelected, while
 * sub-menu and back rows open or close a level on the menu system. Each handleInput lets cMenuItem
 * act first, and looks at Enter only if that gave MENU_RESULT_NONE and the row is not disabled.
 */
#include "source/utilities/debug_console/commanditems.h"

#include "source/utilities/debug_console/menusys.h"

namespace {

bool EnterPressed(const cMenuItem& item) { return (item.getKeys() & MenuSys::KEY_ENTER) != 0; }

}  // namespace

int cActionMenuItem::handleInput() {
    const int result = cMenuItem::handleInput();
    if (result != MENU_RESULT_NONE || isDisabled()) return result;
    if (EnterPressed(*this)) return getMenu()->itemSelected(this, m_value);
    return result;
}

// Must choose the same slots as draw: a status moves the label from the middle slot to the first,
// and the measured width has to follow.
MenuRect cActionMenuItem::getSize() {
    return m_status ? measure(m_label, nullptr, m_status) : measure(nullptr, m_label, nullptr);
}

void cActionMenuItem::draw(const MenuRect& rect) {
    if (m_status)
        drawRow(rect, m_label, nullptr, m_status);
    else
        drawRow(rect, nullptr, m_label, nullptr);
}

void cActionMenuItem::set(const char* label, int32_t value) {
    m_label = label;
    m_value = value;
    m_status = nullptr;
}

int cSubMenuItem::handleInput() {
    const int result = cMenuItem::handleInput();
    if (result != MENU_RESULT_NONE || isDisabled()) return result;
    if (EnterPressed(*this)) {
        if (MenuSys* sys = getMenu()->getMenuSys()) sys->Open(m_subMenu);
    }
    return MENU_RESULT_NONE;
}

int cBackMenuItem::handleInput() {
    const int result = cMenuItem::handleInput();
    if (result != MENU_RESULT_NONE || isDisabled()) return result;
    if (EnterPressed(*this)) {
        if (MenuSys* sys = getMenu()->getMenuSys()) sys->Close();
    }
    return MENU_RESULT_NONE;
}

MenuRect cSpacerMenuItem::getSize() {
    MenuRect rect;
    // The width stays 0, so a gap adds height alone.
    rect.h = float(m_height);
    return rect;
}

MessageMenu::MessageMenu() : m_title(nullptr), m_spacer(10), m_back(nullptr) {
    insert(&m_title, -1);
    insert(&m_spacer, -1);
    insert(&m_back, -1);
}

MessageMenu::MessageMenu(const char* title, const char* back) : m_title(title), m_spacer(30), m_back(back) {
    insert(&m_title, -1);
    insert(&m_spacer, -1);
    insert(&m_back, -1);
}
