// The rows that give a debug page its commands and its shape: actions reported to the page,
// sub-menus, a back row, titles and empty room; and a ready-made page of a title and a back row.
#pragma once

#include <cstdint>

#include "source/utilities/debug_console/menu.h"

// Enter reports the row's value to the page's itemSelected.
class cActionMenuItem : public cMenuItem {
public:
    cActionMenuItem() {}
    explicit cActionMenuItem(int32_t id) : cMenuItem(id) {}
    cActionMenuItem(int32_t id, const char* label, int32_t value) : cMenuItem(id), m_label(label), m_value(value) {}
    int handleInput() override;
    MenuRect getSize() override;
    void draw(const MenuRect& rect) override;

    // Also clears the status text.
    void set(const char* label, int32_t value);
    // The text at the right of the row ("On" and the like).
    void setStatus(const char* status) { m_status = status; }
    // A switch's status: "On" or "Off".
    void setSwitchStatus(bool on) { m_status = on ? "On" : "Off"; }
    const char* getStatus() const { return m_status; }

private:
    const char* m_label = nullptr;
    const char* m_status = nullptr;
    int32_t m_value = 0;
};

// Enter opens another menu.
class cSubMenuItem : public cMenuItem {
public:
    cSubMenuItem(Menu* subMenu, const char* label) : m_label(label), m_subMenu(subMenu) {}
    int handleInput() override;
    MenuRect getSize() override { return measure(nullptr, m_label, nullptr); }
    void draw(const MenuRect& rect) override { drawRow(rect, nullptr, m_label, nullptr); }

private:
    const char* m_label;
    Menu* m_subMenu;
};

// Enter closes the top menu.
class cBackMenuItem : public cMenuItem {
public:
    explicit cBackMenuItem(const char* label) : m_label(label) {}
    int handleInput() override;
    MenuRect getSize() override { return measure(nullptr, m_label, nullptr); }
    void draw(const MenuRect& rect) override { drawRow(rect, nullptr, m_label, nullptr); }

private:
    const char* m_label;
};

// A title: never focused.
class cLabelMenuItem : public cMenuItem {
public:
    explicit cLabelMenuItem(const char* label) : m_label(label) {}
    bool canHaveFocus() override { return false; }
    MenuRect getSize() override { return measure(nullptr, m_label, nullptr); }
    void draw(const MenuRect& rect) override { drawRow(rect, nullptr, m_label, nullptr); }

private:
    const char* m_label;
};

// Empty room of a given height; it never widens the column.
class cSpacerMenuItem : public cMenuItem {
public:
    explicit cSpacerMenuItem(int32_t height) : m_height(height) {}
    bool canHaveFocus() override { return false; }
    MenuRect getSize() override;
    void draw(const MenuRect&) override {}

private:
    int32_t m_height;
};

// A title, a gap and a back row.
class MessageMenu : public Menu {
public:
    MessageMenu();
    MessageMenu(const char* title, const char* back);
    ~MessageMenu() override {}

private:
    cLabelMenuItem m_title;
    cSpacerMenuItem m_spacer;
    cBackMenuItem m_back;
};
