// The front end's message box, run modally until a button is pressed.
#pragma once

#include <cstdint>

class GUIStr;

class MsgBox {
public:
    MsgBox(const GUIStr& text, const char* title, uint32_t style);
    ~MsgBox();
    // The button pressed.
    int DoModal();

private:
    const GUIStr& mText;
    const char* mTitle;
    uint32_t mStyle;
};
