// The push, check and radio button. Activated, it sends BEVENT_PRESSED to itself, which
// becomes the check or radio change and then WEVENT_ACCEPT to itself; a parent hears of it
// through GS_NOTIFY or a handler bound to WEVENT_ACCEPT. Its look is one of its image children,
// chosen by its state on every idle.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"

enum : uint32_t {
    BS_GREYBUTTON = 0x01,
    BS_CHECK = 0x02,
    BS_RADIO = 0x04,
    BS_REPEAT = 0x08,
    BS_DEFAULTCHECK = 0x10,
    BS_INHERITSTATE = 0x20,
    BS_AUTOBUTTON = 0x40,
};

// GetState's bits, also BEVENT_STATECHANGED's first parameter.
enum : uint32_t { BSTATE_DOWN = 1, BSTATE_FOCUS = 2, BSTATE_DISABLED = 4 };

extern const GIONameRow GButton_StyleTable[];

class GButton : public GWidget {
public:
    GUI_DECLARE_CLASS(GButton, GWidget)
    explicit GButton(GUI* parent = nullptr);
    static GUI* Create(GUI* parent) { return new GButton(parent); }

    // The image children, in this order.
    enum { UP, DOWN, FOCUS, FOCUSDOWN, DISABLE, TEXT, ICON, DISABLEDOWN, CHILD_COUNT };

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void SetText(const GUIStr& text) override;
    GUIStr GetHelp() const override;
    void OnBegin() override;
    void OnFocusLost(GUI* newFocus) override;
    bool OnKeyDown(int key, uint32_t modifiers) override;
    bool OnButtonDown(int button, uint32_t modifiers) override;
    bool OnMouseDown(int button, uint32_t modifiers) override;
    bool OnMouseUp(int button, uint32_t modifiers) override;

    // Only check and radio buttons keep a check; checking a radio button unchecks the radio
    // siblings of its group.
    virtual void SetCheck(uint32_t value);
    virtual uint32_t GetState() const;
    virtual void OnPressed();
    virtual void OnChecked(uint32_t) {}
    virtual void OnSetCheckEvent(uint32_t value) { SetCheck(value); }
    uint32_t GetCheck() const { return mCheck; }
    uint32_t GetChildHandle(int which) const { return mChildren[which]; }

    uint32_t mButtonStyle = 0;
    int32_t mRadioGroup = 0;

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    void MakeGreyChildren();
    void FindChildren();
    void UpdateState();
    int ChosenImage(uint32_t state) const;
    void ColourChild(GDC* dc, int which, uint32_t state);
    bool IsPointerOver() const;

    uint32_t mChildren[CHILD_COUNT] = {};
    uint32_t mCheck = 0;
    int32_t mLastState = -1;
};
