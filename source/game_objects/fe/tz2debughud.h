// The developer's readout over the race, toggled with Home: the player car's path slice, race
// distance, streamed compartment, position, the frame rate and the catch-up values, drawn with
// a shadow; with the option "patchwork", the patchwork font's test first.
#pragma once

#include <string>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

class Car_tObj;

class TZ2DebugHud : public GWidget {
public:
    enum { kTextSize = 256 };

    FE_DECLARE_CLASS(TZ2DebugHud, GWidget)
    explicit TZ2DebugHud(GUI* parent = nullptr);
    ~TZ2DebugHud() override;
    TZ2DebugHud(const TZ2DebugHud&) = delete;
    TZ2DebugHud& operator=(const TZ2DebugHud&) = delete;

    void OnDraw(GDC* dc) override;

    // The readout of the car; never longer than kTextSize - 1 characters, whatever the values.
    static std::string FormatReadout(const Car_tObj* car);
    // "%d) %2.2f " for each of the cars 0 to 6 that exist, cut to fit kTextSize.
    static std::string FormatCarList();

private:
    bool mFontTest;
};
