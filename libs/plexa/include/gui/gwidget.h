// The widget base: the class between GUI and nearly every control. It adds focus movement by
// keys and pad buttons, the standard children made when the widget begins (a tool tip and grey
// scroll bars) and the accept, cancel and scroll hooks its events are routed to.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gui.h"

class GScrollBar;

// Widget style (mWidgetStyle): the standard children made on begin.
enum : uint32_t {
    WS_STDTOOLTIP = 0x1,
    WS_STDVSCROLL = 0x4,
    WS_STDHSCROLL = 0x8,
};

// Which keys move the focus (mTabKeys).
enum : uint32_t {
    TABKEY_TAB = 0x1,
    TABKEY_LEFT = 0x2,
    TABKEY_RIGHT = 0x4,
    TABKEY_UP = 0x8,
    TABKEY_DOWN = 0x10,
    TABKEY_ALL = 0x1F,
};

extern const GIONameRow GWidget_StyleTable[];
extern const GIONameRow GWidget_TabKeyTable[];

class GWidget : public GUI {
public:
    GUI_DECLARE_CLASS(GWidget, GUI)
    explicit GWidget(GUI* parent = nullptr);
    static GUI* Create(GUI* parent) { return new GWidget(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnBegin() override;
    bool OnKeyDown(int key, uint32_t modifiers) override;
    bool OnButtonDown(int button, uint32_t modifiers) override;

    virtual void OnAccept() {}
    virtual void OnCancel() {}
    virtual void OnUpdateScrollBar(GScrollBar*) {}
    // Non-zero: handled. Scroll codes: 0 line back, 1 line forward, 2 page back, 3 page forward,
    // 4 thumb track (position given), 5 at the start, 6 at the end.
    virtual int OnVScroll(int, int) { return 0; }
    virtual int OnHScroll(int, int) { return 0; }

    uint32_t mWidgetStyle = 0;
    uint32_t mTabKeys = TABKEY_ALL;

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    int RouteScroll(int id, int p1, int p2, int handled);
    void MakeStandardChildren();
};

// Handlers a layout binds by name to a widget's WEVENT_ACCEPT or WEVENT_CANCEL: each posts its
// event, with the same parameters, to the widget's parent.
uint32_t GWidget_ACCEPT_PARENT(GUI* object, int id, int p1, int p2);
uint32_t GWidget_CANCEL_PARENT(GUI* object, int id, int p1, int p2);
