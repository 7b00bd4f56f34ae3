/*
 * Keeps a stack of open debug menus and routes keys and drawing to the one on top. A key press
 * becomes a bit in Keys, the top menu's handleInput runs while that bit is set, and its result
 * decides whether menus close. Opening or closing a menu also deactivates or activates the one
 * beneath it, and Show flips the front end's display flag when the console goes on or off.
 */
#include "source/utilities/debug_console/menusys.h"

#include "cmn/tarn/font.h"
#include "libs/plexa/include/gui/gui.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/ui/texfont.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/debug_console/menu.h"
#include "source/utilities/system_init/systemmanager.h"

MenuSys* gMenuSys = nullptr;

void DestroyMenuSys() {
    delete gMenuSys;
    gMenuSys = nullptr;
}

namespace {

// DirectInput key codes as the race's interface delivers them.
enum {
    kKeyEscape = 1,
    kKeyTab = 15,
    kKeyReturn = 28,
    kKeyLeftShift = 42,
    kKeyRightShift = 54,
    kKeyHome = 199,
    kKeyUp = 200,
    kKeyLeft = 203,
    kKeyRight = 205,
    kKeyEnd = 207,
    kKeyDown = 208,
};

constexpr float kFontScale = 1.4f;

// The front end's display flag, which the debug key H also flips.
void ToggleFrontEndFlag() {
    SystemManager* manager = systemManager();
    if (FE* fe = manager ? manager->GetFrontEnd() : nullptr) fe->ToggleDisplay();
}

FONT* DefaultFont() {
    SystemManager* manager = systemManager();
    FontsManager* fonts = manager ? manager->GetFontsManager() : nullptr;
    return fonts ? fonts->GetFont(0) : FONT_createdefault();
}

}  // namespace

int MenuSys::GetScreenWidth() const {
    float sx = 1.0f;
    GUI_GetViewScale(&sx, nullptr);
    // Adding 0.5 rounds to the nearest pixel: a scale of 1.25 gives 640 * 1.25 = 800.
    return int(float(kScreenWidth) * sx + 0.5f);
}

int MenuSys::GetScreenHeight() const {
    float sy = 1.0f;
    GUI_GetViewScale(nullptr, &sy);
    return int(float(kScreenHeight) * sy + 0.5f) - TopOffset;
}

uint32_t MenuSys::KeyBit(int key) {
    switch (key) {
    case kKeyUp: return KEY_UP;
    case kKeyDown: return KEY_DOWN;
    case kKeyLeft: return KEY_LEFT;
    case kKeyRight: return KEY_RIGHT;
    case kKeyReturn: return KEY_ENTER;
    case kKeyEscape: return KEY_ESCAPE;
    case kKeyTab: return KEY_TAB;
    default: return 0;
    }
}

void MenuSys::Open(Menu* menu) {
    const bool room = MenuDepth < kMaxDepth;
    SSASSERT_EXPR(room, "MenuDepth < arraysize( MenuStack )", "menusys");
    // A 17th menu would be stored past the stack: refused, the open ones stay as they are.
    if (!room || !menu) return;
    // The old top is deactivated before the new menu covers it; Close activates it again.
    if (MenuDepth > 0) MenuStack[MenuDepth - 1]->deactivate(this);
    MenuStack[MenuDepth++] = menu;
    menu->activate(this);
    Show(true);
}

void MenuSys::Close() {
    SSASSERT_EXPR(MenuDepth != 0, "MenuDepth", "menusys");
    if (MenuDepth <= 0) return;
    Menu* closed = MenuStack[--MenuDepth];
    MenuStack[MenuDepth] = nullptr;
    closed->deactivate(this);
    if (MenuDepth > 0)
        MenuStack[MenuDepth - 1]->activate(this);
    else
        Show(false);
}

void MenuSys::Show(bool on) {
    // ToggleDisplay flips the flag rather than setting it, so it is called just when the state
    // changes: opening a second menu must not flip it back.
    if ((Shown != 0) != on) ToggleFrontEndFlag();
    Shown = on ? 1 : 0;
    Keys = 0;
    ModifierLeft = false;
    ModifierRight = false;
}

void MenuSys::KeyDown(int key) {
    Keys |= KeyBit(key);
    if (key == kKeyLeftShift || key == kKeyHome) ModifierLeft = true;
    if (key == kKeyRightShift || key == kKeyEnd) ModifierRight = true;
    if (MenuDepth > 0) {
        // Result 1 closes the top menu, 2 empties the stack, and other values leave it alone.
        // Emptying goes through Close, so each menu uncovered on the way is activated and then
        // deactivated.
        const int result = MenuStack[MenuDepth - 1]->handleInput();
        if (result == 1) {
            Close();
        } else if (result == 2) {
            while (MenuDepth > 0) Close();
        }
    }
    // Clears the key bits without waiting for KeyUp, so a press lasts for one handleInput call;
    // the modifiers stay until KeyUp or Show.
    Keys &= ~uint32_t(KEY_ALL);
}

void MenuSys::KeyUp(int key) {
    Keys &= ~KeyBit(key);
    if (key == kKeyLeftShift || key == kKeyHome) ModifierLeft = false;
    if (key == kKeyRightShift || key == kKeyEnd) ModifierRight = false;
}

void MenuSys::Draw() {
    Font = DefaultFont();
    if (Font) {
        float sx = 1.0f, sy = 1.0f;
        GUI_GetViewScale(&sx, &sy);
        Font->xscale = kFontScale * sx;
        Font->yscale = kFontScale * sy;
    }
    SSASSERT_EXPR(MenuDepth != 0, "MenuDepth", "menusys");
    if (MenuDepth <= 0) return;
    MenuStack[MenuDepth - 1]->draw();
}
