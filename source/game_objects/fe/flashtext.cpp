/*
 * Runs the flash as a progress value from 0 to 1 that a GUI timer moves on and OnDraw() turns into
 * size and colour. Flash() starts it, OnTimer() advances and ends it, and a progress of exactly 0
 * makes OnDraw() draw the plain text alone. The style flags decide whether it starts by itself and
 * whether the text hides afterwards.
 */
#include "source/game_objects/fe/flashtext.h"

#include <cmath>

#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gtimer.h"
#include "source/game_objects/fe/fedc.h"

const GIONameRow FlashText_StyleTable[] = {
    {"FTS_FLASHONBEGIN", "flash when the text starts", FTS_FLASHONBEGIN},
    {"FTS_FLASHHIDEWHENDONE", "hide while not flashing", FTS_FLASHHIDEWHENDONE},
    {nullptr, nullptr, 0},
};

namespace {
// Twenty steps a second; at speed 1.0 a flash takes 50 of them.
constexpr float kTimerPeriod = 0.05f;
constexpr float kStepPerTick = 0.02f;

// Only an FEDC has a text scale; on another kind of context the copies are drawn unscaled.
void SetTextScale(GDC* dc, float x, float y) {
    if (auto* fedc = dynamic_cast<FEDC*>(dc)) {
        fedc->mTextScaleX = x;
        fedc->mTextScaleY = y;
    }
}
}  // namespace

// The timer runs for the object's whole life, not just during a flash, because hiding needs a tick
// after the flash has ended.
FlashText::FlashText(GUI* parent) : GText(parent) { mTimer = GUI_SetTimer(GetHandle(), kTimerPeriod); }

FlashText::~FlashText() {
    if (mTimer) GUI_KillTimer(mTimer);
}

// A layout without a key gets 0 (a flash that never advances), not the constructor's value.
int FlashText::LoadMembers(GResourceFile* file) {
    GUI_ReadFloat(file, "FlashText.mSpeed", mSpeed, 0.0f);
    GUI_ReadFloat(file, "FlashText.mGrowX", mGrowX, 0.0f);
    GUI_ReadFloat(file, "FlashText.mGrowY", mGrowY, 0.0f);
    GUI_ReadColor(file, "FlashText.mDestColor", mDestColor, GColor(0u));
    GUI_ReadFlags(file, "FlashText.mFlashStyle", mFlashStyle, FlashText_StyleTable, 0);
    return GText::LoadMembers(file);
}

int FlashText::SaveMembers(GResourceFile* file) {
    GUI_WriteFloat(file, "FlashText.mSpeed", mSpeed, 2, 0.0f);
    GUI_WriteFloat(file, "FlashText.mGrowX", mGrowX, 2, 0.0f);
    GUI_WriteFloat(file, "FlashText.mGrowY", mGrowY, 2, 0.0f);
    GUI_WriteColor(file, "FlashText.mDestColor", mDestColor, GColor(0u));
    GUI_WriteFlags(file, "FlashText.mFlashStyle", mFlashStyle, FlashText_StyleTable, 0);
    return GText::SaveMembers(file);
}

void FlashText::Flash() {
    if (mFlashing) return;
    mFlashing = 1;
    mProgress = 0.0f;
}

void FlashText::OnBegin() {
    GText::OnBegin();
    if (mFlashStyle & FTS_FLASHONBEGIN) Flash();
}

void FlashText::OnTimer(uint32_t id) {
    if (mFlashing && id == mTimer) {
        mProgress += mSpeed * kStepPerTick;
        // The tick that ends a flash takes this branch, so hiding waits for the next one.
        if (mProgress >= 1.0f) {
            mProgress = 0.0f;
            mFlashing = 0;
        }
    } else if (mFlashStyle & FTS_FLASHHIDEWHENDONE) {
        Show(false);
    }
    GText::OnTimer(id);
}

GColor FlashText::Blend(GColor from, GColor to, float t) {
    // The cast cuts the fraction off: 255 to 0 at t = 0.5 is 127.5 and becomes 127.
    auto mix = [t](uint8_t a, uint8_t b) { return uint8_t(int(float(b) * t + float(a) * (1.0f - t))); };
    return GColor(mix(from.GetAlpha(), to.GetAlpha()), mix(from.GetRed(), to.GetRed()),
                  mix(from.GetGreen(), to.GetGreen()), mix(from.GetBlue(), to.GetBlue()));
}

void FlashText::DrawAt(GDC* dc, float scaleX, float scaleY) {
    SetTextScale(dc, scaleX, scaleY);
    GText::OnDraw(dc);
}

void FlashText::OnDraw(GDC* dc) {
    if (mProgress == 0.0f) {
        DrawAt(dc, 1.0f, 1.0f);
        return;
    }
    const float p = mProgress;
    // SetColor() changes the text's own colour, so it is kept here and put back before the plain
    // text is drawn.
    const GColor saved = GetColor();
    const float scaleX = p * mGrowX + mBaseScale;
    const float scaleY = p * mGrowY + mBaseScale;
    SetColor(Blend(saved, mDestColor, p));
    DrawAt(dc, scaleX, scaleY);
    SetColor(Blend(saved, mDestColor, p * p));
    DrawAt(dc, std::pow(scaleX, 0.75f), std::pow(scaleY, 0.75f));
    SetColor(saved);
    // Drawn last, the plain text lies on top, and the context is left at the base scale for
    // whatever is drawn next.
    DrawAt(dc, mBaseScale, mBaseScale);
}
