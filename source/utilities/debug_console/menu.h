// The debug console's pages: a Menu holds up to 64 rows (cMenuItem), which it does not own; the
// menu system (menusys.h) hands key bits to the top menu, which passes them to its focused row.
// Rows and menus answer with result codes that the menu system carries out. Every row is a box
// with up to three texts; the menu stacks the rows in one centred column of a 640 x 480 space
// and scrolls when the column is too tall.
#pragma once

#include <cstdint>

class Menu;
class MenuSys;

// What a row or a menu asks of the menu system.
enum {
    MENU_RESULT_NONE = 0,
    MENU_RESULT_CLOSE = 1,      // back one level
    MENU_RESULT_CLOSE_ALL = 2,  // close every menu
    MENU_RESULT_NEXT = 3,       // focus the next row
    MENU_RESULT_PREV = 4,       // focus the previous row
};

// How the focus arrived.
enum { MENU_FOCUS_NEXT = 0, MENU_FOCUS_PREV = 1, MENU_FOCUS_SET = 2 };

struct MenuRect {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

struct MenuColor {
    float A, R, G, B;
    MenuColor(float a, float r, float g, float b) : A(a), R(r), G(g), B(b) {}
    MenuColor(float r, float g, float b) : A(1.0f), R(r), G(g), B(b) {}
    // ARGB, each component x 255 truncated.
    uint32_t Pack() const;
};

extern const MenuColor kMenuBoxFocused;
extern const MenuColor kMenuBox;
extern const MenuColor kMenuBorder;
extern const MenuColor kMenuTextFocused;
extern const MenuColor kMenuText;

class cMenuItem {
public:
    enum : uint32_t { Visible = 1u << 0, Disabled = 1u << 3 };

    explicit cMenuItem(int32_t id = -1) : m_id(id) {}
    virtual ~cMenuItem() {}
    // Tab 1, Escape 2, Up 4, Down 3, else 0. Rows call this first and pass on anything but 0.
    virtual int handleInput();
    virtual bool canHaveFocus() { return isVisible() && !isDisabled(); }
    virtual MenuRect getSize() = 0;
    virtual void draw(const MenuRect& rect) = 0;
    virtual void onFocus(int) {}
    virtual void onUnfocus(int) {}
    virtual void reset() {}

    Menu* getMenu() const;
    void setMenu(Menu* menu) { m_menu = menu; }
    int32_t getId() const { return m_id; }
    bool isVisible() const { return (m_flags & Visible) != 0; }
    void setVisible(bool on) { m_flags = on ? m_flags | Visible : m_flags & ~Visible; }
    bool isDisabled() const { return (m_flags & Disabled) != 0; }
    void setDisabled(bool on) { m_flags = on ? m_flags | Disabled : m_flags & ~Disabled; }

    // The key state of the menu system, while the menu is active (else none).
    uint32_t getKeys() const;
    float getLeft() const;
    float getRight() const;
    bool isModifierLeft() const;
    bool isModifierRight() const;

    // The size of a row with these texts (each may be null).
    MenuRect measure(const char* left, const char* centre, const char* right) const;
    void drawTexts(const MenuRect& rect, const char* left, const char* centre, const char* right,
                   const MenuColor& box, const MenuColor& text) const;
    // drawTexts in the colours of a focused or an unfocused row.
    void drawRow(const MenuRect& rect, const char* left, const char* centre, const char* right);

private:
    MenuSys* getMenuSys() const;

    Menu* m_menu = nullptr;
    uint32_t m_flags = Visible;
    int32_t m_id;
};

class Menu {
public:
    enum { kMaxItems = 64 };

    Menu() {}
    virtual ~Menu() {}
    virtual int handleInput();
    virtual int itemSelected(cMenuItem*, int) { return MENU_RESULT_NONE; }
    virtual void itemChanged(cMenuItem*) {}
    virtual void draw();
    virtual void activate(MenuSys* menuSys);
    virtual void deactivate(MenuSys* menuSys);
    virtual void drawBox(const MenuRect& rect, bool highlighted);
    virtual void drawFrame(const MenuRect& rect, const MenuColor& colour);
    virtual void drawGradient(const MenuRect& rect, const MenuColor& c0, const MenuColor& c1, const MenuColor& c2,
                              const MenuColor& c3);

    MenuSys* getMenuSys() const { return m_menuSys; }
    // Position -1 (any negative) is the end. A full menu refuses the item.
    void insert(cMenuItem* item, int position);
    void remove(int position);
    void clear();
    // A negative index counts from the end.
    void setFocus(int index);
    int getFocusIndex();
    cMenuItem* getFocusItem();
    void focusNext();
    void focusPrev();
    void validateFocus();

    int GetNumItems() const { return NumItems; }
    cMenuItem* GetItem(int i) const { return i >= 0 && i < NumItems ? Items[i] : nullptr; }
    int GetFirstItem() const { return FirstItem; }

protected:
    // The focus steps one way until a row takes it; false when it came back to where it began.
    void stepFocus(int step, int reason);

    int32_t NumItems = 0;
    int32_t FocusItem = 0;
    int32_t FirstItem = 0;
    cMenuItem* Items[kMaxItems] = {};
    MenuSys* m_menuSys = nullptr;
};

// One-colour quads in the menu's space, texture and alpha blending off, at z -1.0.
void Menu_FillRect(const MenuRect& rect, uint32_t colour);
// The rectangle with the given corner (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left)
// cut off diagonally.
void Menu_FillCorner(const MenuRect& rect, int corner, uint32_t colour);
// Corners top-left, top-right, bottom-right, bottom-left.
void Menu_GradientRect(const MenuRect& rect, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);
