// Views whose children form a content area larger than the view: the scroll bars among the
// children follow the content, and the bars, the keys and descendants scroll it.
//
// GTextView: a scroll view around one "<TEXT>" child, stepping by one line of its font.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"

enum : uint32_t {
    SVS_NOVSCROLL = 0x1,
    SVS_NOHSCROLL = 0x2,
};

extern const GIONameRow GScrollView_StyleTable[];

class GScrollView : public GWidget {
public:
    GUI_DECLARE_CLASS(GScrollView, GWidget)
    explicit GScrollView(GUI* parent = nullptr) : GWidget(parent) {}
    static GUI* Create(GUI* parent) { return new GScrollView(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void DoLayout(GDC* dc) override;
    bool OnKeyDown(int key, uint32_t modifiers) override;
    void OnUpdateScrollBar(GScrollBar* bar) override;
    int OnVScroll(int code, int position) override;
    int OnHScroll(int code, int position) override;

    // How much of the view an inside bar covers; 0 for an outside bar or none.
    int32_t GetVScrollWidth() const;
    int32_t GetHScrollHeight() const;
    // The children's rectangles as displayed, from the last layout pass.
    const GRect& GetContentExtent() const { return mContent; }

    GSize mStep = GSize(1, 1);
    uint32_t mScrollViewStyle = 0;

private:
    GScrollBar* FirstBar(bool horizontal) const;

    GRect mContent;
};

class GTextView : public GScrollView {
public:
    GUI_DECLARE_CLASS(GTextView, GScrollView)
    explicit GTextView(GUI* parent = nullptr) : GScrollView(parent) {}
    static GUI* Create(GUI* parent) { return new GTextView(parent); }

    void SetText(const GUIStr& text) override;
    const GUIStr& GetText() const override;
    void OnBegin() override;

private:
    uint32_t mTextChild = 0;
};
