// The debug console's menu system: a stack of up to 16 open menus, the key bits of the key being
// handled, whether the console is shown, and the drawing of the top menu once per frame.
#pragma once

#include <cstdint>

struct FONT;
class Menu;

class MenuSys {
public:
    enum { kMaxDepth = 16, kScreenWidth = 640, kScreenHeight = 480 };
    // Key bits of the key being handled.
    enum : uint32_t {
        KEY_UP = 1,
        KEY_DOWN = 2,
        KEY_LEFT = 4,
        KEY_RIGHT = 8,
        KEY_ENTER = 16,
        KEY_ESCAPE = 32,
        KEY_TAB = 64,
        KEY_ALL = 127,
    };

    MenuSys() {}
    ~MenuSys() {}

    bool IsOpen() const { return MenuDepth > 0 && Shown; }
    // A 17th menu is refused.
    void Open(Menu* menu);
    void Close();
    void Show(bool on);
    void KeyDown(int key);
    void KeyUp(int key);
    void Draw();

    uint32_t GetKeys() const { return Keys; }
    float GetLeft() const { return (Keys & KEY_LEFT) ? -1.0f : 0.0f; }
    float GetRight() const { return (Keys & KEY_RIGHT) ? 1.0f : 0.0f; }
    bool IsModifierLeft() const { return ModifierLeft; }
    bool IsModifierRight() const { return ModifierRight; }
    // The view's real size in pixels, which the rows are drawn in: the 640 by 480 layout space
    // through the view's scale.
    int GetScreenWidth() const;
    int GetScreenHeight() const;
    int GetTopOffset() const { return TopOffset; }
    int GetDepth() const { return MenuDepth; }
    Menu* GetTop() const { return MenuDepth > 0 ? MenuStack[MenuDepth - 1] : nullptr; }
    bool IsShown() const { return Shown != 0; }

    FONT* Font = nullptr;
    bool DrawBackground = true;

private:
    static uint32_t KeyBit(int key);

    int32_t MenuDepth = 0;
    Menu* MenuStack[kMaxDepth] = {};
    uint32_t Keys = 0;
    bool ModifierLeft = false;
    bool ModifierRight = false;
    int32_t Shown = 0;
    int32_t TopOffset = 0;
};

extern MenuSys* gMenuSys;
// Deletes the menu system, if any, and forgets it.
void DestroyMenuSys();
