// The front end's message box, run modally until a button is pressed.
#pragma once

#include <cstdint>
#include <functional>

class GUIStr;

class MsgBox {
public:
    MsgBox(const GUIStr& text, const char* title, uint32_t style);
    ~MsgBox();
    // The button pressed.
    int DoModal();
    // Work for the box's first update; a result other than 0 ends the box with it.
    void SetFirstUpdate(std::function<int()> update) { mFirstUpdate = std::move(update); }

private:
    const GUIStr& mText;
    const char* mTitle;
    uint32_t mStyle;
    std::function<int()> mFirstUpdate;
};
