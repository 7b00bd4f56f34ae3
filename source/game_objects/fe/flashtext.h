// A text that flashes on request: its text grows and fades towards a colour and back.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gtext.h"
#include "source/game_objects/fe/feclass.h"

class FlashText : public GText {
public:
    FE_DECLARE_CLASS(FlashText, GText)
    explicit FlashText(GUI* parent = nullptr) : GText(parent) {}

    // Starts a flash unless one runs; the flash itself is not drawn yet, only counted.
    virtual void StartFlash() { ++mFlashCount; }
    int GetFlashCount() const { return mFlashCount; }

private:
    int mFlashCount = 0;
};
