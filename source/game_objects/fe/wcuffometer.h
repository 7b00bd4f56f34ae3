// The arrest meter: a bar that fills with the bust timer of the chase holding the player's
// car, flashing while the arrest is under way, and up to five stars for the chase's level.
// The bar is two progress bars, a steady one and a flashing one. While the rear-view mirror
// is hidden the meter moves up into its place.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gimage.h"
#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"
#include "source/game_objects/fe/hudview.h"

struct ProgressBarPair;

// An image that shows the given fraction of its width, from the left edge.
class ProgressBar : public GStaticImage {
public:
    FE_DECLARE_CLASS(ProgressBar, GStaticImage)
    explicit ProgressBar(GUI* parent = nullptr);
    ~ProgressBar() override;
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void SetFraction(float fraction) { mFraction = fraction; }
    // The pixels of a view's width that a fraction fills; 0 draws nothing.
    static int FilledWidth(int viewWidth, float fraction);
    float GetFraction() const { return mFraction; }
    uint32_t GetBlinkTimer() const { return mBlinkTimer; }

    void OnDraw(GDC* dc) override;
    void OnTimer(uint32_t id) override;
    bool OnSetCursor(GDC*) override { return false; }

    float mFraction = 1.0f;
    ProgressBarPair* mPair = nullptr;

private:
    uint32_t mBlinkTimer = 0;
};

// The meter's two bars: one shows, steady or blinking a quarter second on and off.
struct ProgressBarPair {
    void SetMode(bool flashing, float fraction);
    void Blink();
    void Forget();

    ProgressBar* mFlashingBar = nullptr;
    ProgressBar* mSteadyBar = nullptr;
    ProgressBar* mActive = nullptr;
    ProgressBar* mInactive = nullptr;
    bool mFlashing = false;
    bool mBlinkPhase = false;
    bool mModeSet = false;
};

class WCuffometer : public GWidget, public HudElement {
public:
    enum { kStars = 5 };

    FE_DECLARE_CLASS(WCuffometer, GWidget)
    explicit WCuffometer(GUI* parent = nullptr);

    void OnBegin() override;
    void BeginDraw(GDC* dc) override;

    // One HUD refresh.
    void Update();
    const ProgressBarPair& GetPair() const { return mPair; }
    const GPoint& GetHome() const { return mHome; }

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    void ShowStars(int count);
    void AnswerTacticRequest(Car_tObj* car);
    // Home, or in the hidden mirror's row.
    void Place();

    GStaticImage* mStars[kStars] = {};
    ProgressBarPair mPair;
    GPoint mHome;
};
