// Rows that fold a small menu of their own: folded they show only their title; when the focus
// reaches them they unfold, indented below the title, and Up and Down walk the sub-rows before
// the focus leaves the group at either end. Two ready-made groups: a colour of four floats with a
// gradient bar per component, and a three-float vector that can be kept at unit length.
#pragma once

#include <cstdint>

#include "source/utilities/debug_console/valueitems.h"

class cExpandMenuItem;

// The menu inside a group: the page's callbacks go through the group, with the sub-row itself.
class OwnedMenu : public Menu {
public:
    explicit OwnedMenu(cExpandMenuItem* owner) : Owner(owner) {}
    int itemSelected(cMenuItem* item, int value) override;
    void itemChanged(cMenuItem* item) override;
    // Lets the sub-rows measure text with the holding menu's font while the group is folded.
    void setMenuSys(MenuSys* menuSys) { m_menuSys = menuSys; }

    cExpandMenuItem* Owner;
};

class cExpandMenuItem : public cMenuItem {
public:
    enum { kIndent = 20 };

    cExpandMenuItem() {}
    // A title, when given, is the first row of the group.
    cExpandMenuItem(int32_t id, cMenuItem* title);
    // The inner menu points back at its group.
    cExpandMenuItem(const cExpandMenuItem&) = delete;
    cExpandMenuItem& operator=(const cExpandMenuItem&) = delete;
    int handleInput() override;
    MenuRect getSize() override;
    void draw(const MenuRect& rect) override;
    void onFocus(int reason) override;
    void onUnfocus(int reason) override;
    void reset() override;
    // The holding menu's callbacks.
    virtual int itemSelected(cMenuItem* item, int value);
    virtual void itemChanged(cMenuItem* item);

    // Position -1 appends.
    void addItem(cMenuItem* item, int position = -1);
    // The title cannot be removed this way.
    void removeItem(int position);
    // Every row but the title.
    void clearItems();
    void setTitle(cMenuItem* item);
    cMenuItem* getTitle() const { return Title; }
    Menu& getExpandMenu() { return ExpandMenu; }

private:
    // Whether the row takes room: the title always, the others while the group is unfolded.
    bool Counts(int index);
    MenuSys* HolderMenuSys() const;

    cMenuItem* Title = nullptr;
    OwnedMenu ExpandMenu{this};
    MenuRect RowRects[Menu::kMaxItems];
};

// One component of a colour (0 alpha, 1 red, 2 green, 3 blue), 0..1 in steps of 0.1 / 256,
// drawn with its value and a gradient bar from the colour without it to the colour with it full.
class cAdjustMenuItem : public cStepMenuItem {
public:
    cAdjustMenuItem() {}
    cAdjustMenuItem(float* colour, int32_t component) : m_colour(colour), Adjust(component) {}
    MenuRect getSize() override;
    void draw(const MenuRect& rect) override;
    void set(float* colour, int32_t component) {
        m_colour = colour;
        Adjust = component;
    }
    // "%8.3f   %03d": the component and the component x 255.99.
    const char* getText(char* text, size_t size) const;

protected:
    void step(float d, int divisor, float accel) override;

private:
    float* m_colour = nullptr;
    int32_t Adjust = 0;
};

// A colour's title: its label and a swatch, the swatch drawn even without boxes.
class cColorTitleMenuItem : public cMenuItem {
public:
    cColorTitleMenuItem(const char* label, float* colour) : m_colour(colour), m_label(label) {}
    bool canHaveFocus() override { return false; }
    MenuRect getSize() override;
    void draw(const MenuRect& rect) override;

private:
    float* m_colour;
    const char* m_label;
};

// A colour of four floats A, R, G, B.
class cColorMenuItem : public cExpandMenuItem {
public:
    cColorMenuItem(int32_t id, const char* label, float* colour);

private:
    float* m_colour;
    cAdjustMenuItem m_components[4];
    cColorTitleMenuItem m_title;
};

// A vector's title: its label and "x, y, z".
class cCoord3TitleMenuItem : public cMenuItem {
public:
    cCoord3TitleMenuItem(const char* label, float* vector) : m_vector(vector), m_label(label) {}
    bool canHaveFocus() override { return false; }
    MenuRect getSize() override;
    void draw(const MenuRect& rect) override;
    const char* getText(char* text, size_t size) const;

private:
    float* m_vector;
    const char* m_label;
};

// A vector of three floats, each in the same range; with Normalize set every key event leaves
// it at unit length (a zero vector stays zero).
class cCoord3MenuItem : public cExpandMenuItem {
public:
    cCoord3MenuItem(int32_t id, float* vector, float minimum, float maximum, const char* label);
    int handleInput() override;

    uint8_t Normalize = 0;

private:
    float* m_vector;
    cFloatMenuItem m_rows[3];
    cCoord3TitleMenuItem m_title;
};
