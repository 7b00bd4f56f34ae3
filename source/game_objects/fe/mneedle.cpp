/*
 * Moves a shown value towards a target and draws it as a needle. SetValue stores the target,
 * OnIdle moves the value through Follow, and OnDraw picks the flat or the dial drawing from the
 * style. Angles are in turns and cached by UpdateAngles, so a change to mStart, mEnd or the flip
 * and full-circle styles leaves the dial's angles as they were until it runs again. Design mode
 * ignores the target and sweeps the value instead.
 */
#include "source/game_objects/fe/mneedle.h"

#include <algorithm>
#include <cmath>

#include "cmn/tarn/vecmath.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"

const GIONameRow MNeedle_StyleTable[] = {
    {"MNS_FLAT", "needle slides across the box", MNS_FLAT},
    {"MNS_TOP", "keeps needle at top of box", MNS_TOP},
    {"MNS_SUBCLIP", "clip to sub rectangle mSubClip", MNS_SUBCLIP},
    {"MNS_360", "needle rotates full circle", MNS_360},
    {"MNS_FLIP", "flip if needle is moving the wrong way", MNS_FLIP},
    {nullptr, nullptr, 0},
};

namespace {
// The editor's sweep per idle call.
constexpr float kDesignSweep = 0.005f;
const GColor kDesignMark(0xFFFF0000u);
const GColor kShadow(0x7F000000u);

int32_t Round(float v) { return int32_t(std::lround(v)); }


// The direction a vector gives on the dial: 0 up the screen, growing towards smaller x.
float DialAngle(const GVector& v) { return ang_atan2(-v.x, v.z); }

// Near the top one end is above 0.75 and the other below 0.25: the short way crosses 0.
bool CrossesTop(float a, float b) { return (a > 0.75f && b < 0.25f) || (b > 0.75f && a < 0.25f); }
}  // namespace

// The needle only shows: no input, no focus.
MNeedle::MNeedle(GUI* parent) : GWidget(parent), HudElement(this) {
    ModifyStyle(GS_TAB, GS_DISABLE);
    // The field initialisers leave both angles at 0 while the default directions point right, at
    // -0.25.
    UpdateAngles();
}

int MNeedle::LoadMembers(GResourceFile* file) {
    // A vector the layout leaves out becomes zero, not the (1, 0, 0) a new needle has.
    GUI_ReadVector(file, "MNeedle.mStart", mStart, GVector());
    GUI_ReadVector(file, "MNeedle.mEnd", mEnd, GVector());
    GUI_ReadBitmap(file, "MNeedle.mImage", mImage);
    GUI_ReadFlags(file, "MNeedle.mNeedleStyle", mNeedleStyle, MNeedle_StyleTable, 0);
    GUI_ReadRect(file, "MNeedle.mSubClip", mSubClip, GRect());
    GUI_ReadFloat(file, "MNeedle.mSpeed", mSpeed, 5.0f);
    UpdateAngles();
    return GWidget::LoadMembers(file);
}

// A value equal to its default is left out of the file, so the defaults here must match those in
// LoadMembers.
int MNeedle::SaveMembers(GResourceFile* file) {
    GUI_WriteVector(file, "MNeedle.mStart", mStart, 2, GVector());
    GUI_WriteVector(file, "MNeedle.mEnd", mEnd, 2, GVector());
    GUI_WriteBitmap(file, "MNeedle.mImage", mImage);
    GUI_WriteFlags(file, "MNeedle.mNeedleStyle", mNeedleStyle, MNeedle_StyleTable, 0);
    GUI_WriteRect(file, "MNeedle.mSubClip", mSubClip, GRect());
    GUI_WriteFloat(file, "MNeedle.mSpeed", mSpeed, 2, 5.0f);
    return GWidget::SaveMembers(file);
}

void MNeedle::UpdateAngles() {
    mStartAngle = DialAngle(mStart);
    mEndAngle = DialAngle(mEnd);
    const bool flip = (mNeedleStyle & MNS_FLIP) != 0;
    if (mNeedleStyle & MNS_360) {
        // A full turn flipped runs from 1 back to 0; a turn added to the start would leave no sweep.
        mStartAngle = flip ? 1.0f : 0.0f;
        mEndAngle = flip ? 0.0f : 1.0f;
        return;
    }
    // The other way round the dial.
    if (flip) {
        // Adding a turn to the smaller angle reverses the sweep: -0.25 to 0.25 over the top
        // becomes 0.75 to 0.25 through the bottom. Equal angles end up a whole turn apart.
        if (mStartAngle <= mEndAngle)
            mStartAngle += 1.0f;
        else
            mEndAngle += 1.0f;
    }
}

void MNeedle::SetValue(float value, bool smooth) {
    mTarget = std::clamp(value, 0.0f, 1.0f);
    if (!smooth) mValue = mTarget;
}

void MNeedle::OnIdle(uint32_t ticks) {
    GWidget::OnIdle(ticks);
    if (IsDesignMode()) {
        mValue += kDesignSweep;
        if (mValue > 1.0f) mValue = 0.0f;
        return;
    }
    Follow(float(GUI_TicksToSeconds(int32_t(ticks))));
}

// An exponential approach: each frame covers mSpeed x its time of the remaining distance.
void MNeedle::Follow(float seconds) {
    const float distance = std::fabs(mTarget - mValue);
    if (distance == 0.0f) return;
    const float step = distance * mSpeed * seconds;
    // From 0.9 to 0.1 the distance is 0.8, but the way over the top is 1 - 0.8 = 0.2, which caps
    // the step. A lower target is reached by counting up through 1, a higher one by counting down
    // through 0.
    if ((mNeedleStyle & MNS_360) && CrossesTop(mValue, mTarget)) {
        mValue += mTarget < mValue ? std::min(step, 1.0f - distance) : -std::min(step, 1.0f - distance);
    } else {
        mValue += mTarget > mValue ? std::min(step, distance) : -std::min(step, distance);
    }
    if (mNeedleStyle & MNS_360) {
        // std::fmod keeps the sign, so a negative value is lifted first: -0.03 becomes 0.97. An
        // exact 1 becomes 0, the same direction on a full circle; with a target of 1 the way left
        // is then 0 and the needle rests there.
        if (mValue < 0.0f) mValue += 1.0f;
        mValue = std::fmod(mValue, 1.0f);
    }
    mValue = std::clamp(mValue, 0.0f, 1.0f);
}

void MNeedle::OnDraw(GDC* dc) {
    const GRect& view = dc->GetViewRect();
    const GPoint origin(view.x, view.y);
    // The sub clip is relative to the widget. This push and the pop below test the same flag and
    // must stay paired.
    if (mNeedleStyle & MNS_SUBCLIP) dc->PushClip(mSubClip + origin);
    if (mNeedleStyle & MNS_FLAT)
        DrawFlat(dc, origin);
    else
        DrawDial(dc, origin);
    if (mNeedleStyle & MNS_SUBCLIP) dc->PopClip();
}

void MNeedle::DrawFlat(GDC* dc, const GPoint& origin) {
    const GRect client = GetClientRect();
    const GRect& image = mImage.GetRect();
    const GRect place =
        GRect(Round(float(client.width - image.width) * mValue), 0, image.width, image.height) + origin;
    if (mImage.GetHandle()) {
        dc->DrawShape(mImage.GetHandle(), place, GetColor(), 0);
        return;
    }
    // A bar two pixels wide down the whole height.
    const GPoint top(place.x, place.y);
    const GPoint bottom(place.x, place.y + client.height);
    dc->DrawLine(top, bottom, GetColor(), GetColor());
    dc->DrawLine(top + GPoint(1, 0), bottom + GPoint(1, 0), GetColor(), GetColor());
}

void MNeedle::DrawDial(GDC* dc, const GPoint& origin) {
    const GRect client = GetClientRect();
    const GRect& image = mImage.GetRect();
    const float angle = mStartAngle + (mEndAngle - mStartAngle) * mValue;
    const float c = ang_cos(angle);
    const float s = ang_sin(angle);
    // An image lying flat just touches the side edge: width 100 and image height 40 give 30. In
    // the top style the radius grows with the lean: without an image, height 60 gives 30 upright
    // and 51 at 0.15 turns. A cosine of 0 can't be divided by and keeps the plain radius.
    int32_t radius = (client.width >> 1) - (image.height >> 1);
    // Long enough that the tip stays on the top edge as the needle leans.
    if ((mNeedleStyle & MNS_TOP) && c != 0.0f) radius = Round(float(client.height) / (2.0f * c)) - image.height / 2;
    const GPoint centre = client.Center();
    const GPoint tip = centre - GPoint(Round(float(radius) * s), Round(float(radius) * c));
    const GPoint p = tip + origin - GPoint(image.width / 2, image.height / 2);

    if (mImage.GetHandle()) {
        const float hw = float(image.width) / 2.0f;
        const float hh = float(image.height) / 2.0f;
        auto corner = [&](float x, float y) { return p + GPoint(Round(x), Round(y)); };
        // The corners are the unturned image's top left, top right, bottom right and bottom left,
        // turned about its middle. A quarter turn of a 20 x 40 image moves the first from (0, 0)
        // to (-10, 30).
        dc->DrawShapeQuad(mImage.GetHandle(), corner(hw - c * hw - s * hh, hh - c * hh + s * hw),
                          corner(hw + c * hw - s * hh, hh - c * hh - s * hw),
                          corner(hw + c * hw + s * hh, hh + c * hh - s * hw),
                          corner(hw - c * hw + s * hh, hh + c * hh + s * hw), GetColor(), 0);
    } else {
        const GPoint hub = centre + origin;
        dc->DrawLine(p, hub, GetColor(), GetColor());
        dc->DrawLine(p + GPoint(1, 0), hub + GPoint(1, 0), kShadow, kShadow);
    }
    if (IsDesignMode()) DrawDesignMarks(dc);
}

// The centre and the two end directions, for the layout editor.
void MNeedle::DrawDesignMarks(GDC* dc) {
    const GRect client = GetClientRect();
    const GPoint centre = client.Center();
    dc->DrawRect(ClientToScreen(GRect(centre.x - 2, centre.y - 2, 4, 4)), kDesignMark, false);
    // A full width from the centre, so the marks can run past the widget, though a sub clip still
    // cuts them. On a full circle both lines coincide.
    const float reach = float(client.width);
    for (float angle : {mStartAngle, mEndAngle}) {
        const GPoint end = centre - GPoint(Round(reach * ang_sin(angle)), Round(reach * ang_cos(angle)));
        dc->DrawLine(ClientToScreen(centre), ClientToScreen(end), kDesignMark, kDesignMark);
    }
}
