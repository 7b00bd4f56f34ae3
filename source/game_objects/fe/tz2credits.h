// The credits page's scroller: the credits texts, one line each from the first credits text up
// to a last one named in the layout, scrolled upwards forever. Title lines (texts whose id name
// holds "kTxttit") take the title colour and font. Arrow keys on the options screen speed it up
// or reverse it; the mouse drags it and its wheel moves it a line at a time.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gfont.h"
#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

class TZ2Credits : public GWidget {
public:
    FE_DECLARE_CLASS(TZ2Credits, GWidget)
    enum { kFirstCredit = 2082 };
    static constexpr float kTickSeconds = 1.0f / 30.0f;

    explicit TZ2Credits(GUI* parent = nullptr);
    ~TZ2Credits() override;

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnBegin() override;
    void OnTimer(uint32_t id) override;
    void OnIdle(uint32_t ticks) override;
    void OnDraw(GDC* dc) override;
    bool OnMouseIdle(uint32_t button, uint32_t modifiers) override;
    bool OnMouseMove(const GPoint& move, uint32_t modifiers) override;
    bool OnMouseUp(int button, uint32_t modifiers) override;
    // The wheel: one line back for a positive turn, one line on for a negative one.
    void OnMouseWheel(int direction);

    void FastForward() { mSpeed = mFFwd; }
    void Reverse();
    void NormalSpeed() { mSpeed = mDelta; }

    // One step of the 1/30-second timer: the scroll moves, or the pause counts down.
    void Step();
    // Starts again from below the bottom once the last line has left the top.
    void Wrap();
    // A line's text id when it is one of the credits, else 0; whether it is a title line.
    int LineTextId(int line) const;
    bool IsTitleLine(int line) const;

    // The text id a layout names as the last credit; 0, with a warning, for an unknown name.
    static int LastCreditFromName(const char* name);

    int GetLineCount() const { return mLastCredit - kFirstCredit; }
    int GetLineSpacing() const { return mLineSpacing; }
    int32_t GetScroll() const { return mScroll; }
    void SetScroll(int32_t pixels) { mScroll = pixels; }
    float GetSpeed() const { return mSpeed; }
    float GetPause() const { return mPause; }
    uint32_t GetTimer() const { return mTimer; }

    float mInitialDelay = 0.0f;
    float mDelta = 0.0f;
    float mFFwd = 0.0f;
    float mRev = 0.0f;
    GColor mTitleColor{0, 0, 0, 0};
    GFont mTitleFont;
    int mLastCredit = 0;

private:
    void PauseFor(float seconds) { mPause = seconds; }
    int VisibleLines() const;

    int mFontHeight = 0;
    int mLineSpacing = 1;
    int32_t mScroll = 0;
    float mScrollRest = 0.0f;  // the part of a pixel a slow speed has moved
    float mSpeed = 1.0f;
    float mPause = 0.0f;
    uint32_t mTimer = 0;
};
