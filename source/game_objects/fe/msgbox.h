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

class GUI;
// The text-entry box: asks for a line of text under the text and title. The exit code: 2 when
// the player accepted (result then holds the text), 3 when the box was cancelled, 7 when it
// could not be built. maxLength 0 leaves the length open; an empty layout name takes the
// generic one; filter 0 keeps the edit field's own.
int MsgBox_InputText(GUI* parent, const GUIStr& text, const GUIStr& title, GUIStr& result, const GUIStr& initialText,
                     uint32_t maxLength, const char* layoutName, uint32_t filter, void (*start)(GUI*),
                     uint32_t timeOut, uint32_t userWord);
