// The needle of a gauge: a value from 0 to 1 shown as an image turned on a dial between a start
// and an end direction, or slid across the widget's width. The shown value follows a target at
// a set rate, the short way across the top when the needle turns full circle. In the layout
// editor the needle sweeps by itself and shows its centre and its two end directions.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gbitmap.h"
#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"
#include "source/game_objects/fe/hudview.h"

enum : uint32_t {
    MNS_FLAT = 0x1,
    MNS_TOP = 0x2,
    MNS_SUBCLIP = 0x4,
    MNS_360 = 0x8,
    MNS_FLIP = 0x10,
};

extern const GIONameRow MNeedle_StyleTable[];

class MNeedle : public GWidget, public HudElement {
public:
    FE_DECLARE_CLASS(MNeedle, GWidget)
    explicit MNeedle(GUI* parent = nullptr);

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnDraw(GDC* dc) override;
    void OnIdle(uint32_t ticks) override;

    // The target, clamped to [0, 1]; without smoothing the needle jumps there.
    void SetValue(float value, bool smooth);
    float GetValue() const { return mValue; }
    float GetTarget() const { return mTarget; }
    // The dial's angles in turns from mStart and mEnd and the style, as loading sets them.
    void UpdateAngles();
    float GetStartAngle() const { return mStartAngle; }
    float GetEndAngle() const { return mEndAngle; }

    GBitmap mImage;
    GVector mStart{1.0f, 0.0f, 0.0f};
    GVector mEnd{1.0f, 0.0f, 0.0f};
    float mSpeed = 5.0f;
    uint32_t mNeedleStyle = 0;
    GRect mSubClip;

private:
    void Follow(float seconds);
    void DrawFlat(GDC* dc, const GPoint& origin);
    void DrawDial(GDC* dc, const GPoint& origin);
    void DrawDesignMarks(GDC* dc);

    float mStartAngle = 0.0f;
    float mEndAngle = 0.0f;
    float mValue = 0.0f;
    float mTarget = 0.0f;
};
