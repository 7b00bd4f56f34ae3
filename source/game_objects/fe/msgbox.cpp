#include "source/game_objects/fe/msgbox.h"

#include "libs/plexa/include/gui/guistr.h"
#include "port/win/win.h"

MsgBox::MsgBox(const GUIStr& text, const char* title, uint32_t style) : mText(text), mTitle(title), mStyle(style) {}

MsgBox::~MsgBox() {}

// Until the front end draws its own boxes, the system's box stands in: one OK button.
int MsgBox::DoModal() {
    if (mFirstUpdate) {
        const int result = mFirstUpdate();
        if (result) return result;
    }
    GUIStr text(mText);
    text.MakeNarrow();
    return MessageBoxA(nullptr, text.IsEmpty() ? "" : text.GetAnsi(), mTitle ? mTitle : "", MB_ICONEXCLAMATION | MB_OK);
}

// Until the front end draws its own text-entry box, nothing can be typed: every box is
// cancelled and the result is left as it was.
int MsgBox_InputText(GUI*, const GUIStr&, const GUIStr&, GUIStr&, const GUIStr&, uint32_t, const char*, uint32_t,
                     void (*)(GUI*), uint32_t, uint32_t) {
    return 3;
}
