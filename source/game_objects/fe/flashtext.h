// A static text that flashes: on request, or when it starts, two enlarged copies of its text grow
// behind it and fade towards a destination colour, then the plain text returns (and may hide).
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gtext.h"
#include "source/game_objects/fe/feclass.h"

enum : uint32_t {
    FTS_FLASHONBEGIN = 0x1,
    FTS_FLASHHIDEWHENDONE = 0x2,
};

extern const GIONameRow FlashText_StyleTable[];

class FlashText : public GText {
public:
    FE_DECLARE_CLASS(FlashText, GText)
    explicit FlashText(GUI* parent = nullptr);
    ~FlashText() override;

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnDraw(GDC* dc) override;
    void OnBegin() override;
    void OnTimer(uint32_t id) override;
    // Starts a flash unless one runs already.
    virtual void Flash();

    bool IsFlashing() const { return mFlashing != 0; }
    float GetProgress() const { return mProgress; }
    uint32_t GetFlashTimer() const { return mTimer; }

    float mBaseScale = 1.0f;
    float mSpeed = 1.0f;
    float mGrowX = 3.0f;
    float mGrowY = 1.0f;
    uint32_t mFlashStyle = 0;
    GColor mDestColor = GColor(0u);

    // The colour a copy is drawn in: each channel moved from `from` towards `to` by t.
    static GColor Blend(GColor from, GColor to, float t);

private:
    void DrawAt(GDC* dc, float scaleX, float scaleY);

    uint32_t mTimer = 0;
    float mProgress = 0.0f;
    uint8_t mFlashing = 0;
};
