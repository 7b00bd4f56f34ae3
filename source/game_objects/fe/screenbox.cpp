/*
 * Answers a question through the hook when one is set, and otherwise builds a MsgBox on the stack
 * and returns its modal result.
 */
#include "source/game_objects/fe/screenbox.h"

#include <utility>

#include "source/game_objects/fe/msgbox.h"

namespace {
std::function<int(const GUIStr&, const GUIStr&, uint32_t)> gHook;
}

int ScreenBox_Show(const GUIStr& text, const GUIStr& title, uint32_t style) {
    if (gHook) return gHook(text, title, style);
    MsgBox box(text, title, style);
    return box.DoModal();
}

void ScreenBox_SetHook(std::function<int(const GUIStr&, const GUIStr&, uint32_t)> hook) { gHook = std::move(hook); }
