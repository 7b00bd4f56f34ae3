// Tool tips: the tip text of the object under the pointer, shown below the pointer after it has
// rested a while, for a limited time. One tool tip serves its parent's whole subtree; it never
// draws in the normal pass but on top of everything at the end of a frame.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"

class GDC;

class GToolTip : public GWidget {
public:
    enum State { IDLE = 0, WAITING = 1, SHOWING = 2, DISMISSED = 3, EXPIRED = 4 };

    GUI_DECLARE_CLASS(GToolTip, GWidget)
    explicit GToolTip(GUI* parent = nullptr);
    ~GToolTip() override;
    static GUI* Create(GUI* parent) { return new GToolTip(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    GUIStr GetHelp() const override;
    void OnBegin() override;
    void OnIdle(uint32_t elapsed) override;

    // Places the tip below the pointer and takes the target's tip text.
    void Update();
    bool IsCurrent() const { return GetHandle() && GetHandle() == sCurrent; }
    int GetTipState() const { return mTipState; }
    // Ticks since the tip began showing.
    uint32_t GetShownTime() const { return mShownTime; }
    uint32_t GetTarget() const { return mTarget; }
    // Draws the tool tip that is showing now, on top of everything; nothing while none shows.
    static void DrawCurrent(GDC* dc);
    static uint32_t GetCurrent() { return sCurrent; }

    float mDelayTime = 0.5f;
    float mShowTime = 6.0f;

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    static GUI* FindTarget();

    static inline uint32_t sCurrent = 0;  // the tool tip that last found a target
    int32_t mTipState = IDLE;
    uint32_t mShownTime = 0;
    uint32_t mTarget = 0;
    uint32_t mTextChild = 0;
};
