// Thin front-end variants of two library widgets:
//  - RolloverButton: a push button that shows its focus image while the pointer is over it and,
//    inside a parent with GS_MOUSEFOCUS, hands that parent the keyboard focus, so that menus made
//    of such buttons follow the mouse;
//  - TZ2EditText: the edit box with the front end's caret, a bar two units wide in the widget's
//    own colour.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gedittext.h"
#include "source/game_objects/fe/feclass.h"

class RolloverButton : public GButton {
public:
    FE_DECLARE_CLASS(RolloverButton, GButton)
    explicit RolloverButton(GUI* parent = nullptr) : GButton(parent) {}

    bool OnMouseMove(const GPoint& move, uint32_t modifiers) override;
    void OnIdle(uint32_t elapsed) override;
    void OnPressed() override;
    // State 0 shows the focus image while rolled over, unless a GS_MOUSEFOCUS parent lacks the
    // focus.
    uint32_t GetState() const override;
    bool IsRolledOver() const { return mRolledOver != 0; }

private:
    GUI* MouseFocusParent() const;
    // The object under the mouse: the capture holder, else the object hit from the root.
    bool IsMouseTarget();

    uint32_t mRolledOver = 0;
};

class TZ2EditText : public GEditText {
public:
    FE_DECLARE_CLASS(TZ2EditText, GEditText)
    explicit TZ2EditText(GUI* parent = nullptr) : GEditText(parent) {}

    void DrawCaret(GDC* dc, const GPoint& point) override;
};
