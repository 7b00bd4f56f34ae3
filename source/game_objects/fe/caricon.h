// A car's icon in one of its colours, drawn stretched over the widget: the network race screen
// puts one in each racer's row. The icons are the shapes "col0" to "col9", "co10", ... of the
// car's bank "QXM_<car>.TGA" in the GUI art. Without an icon the widget draws a red outline.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"
#include "source/game_objects/fe/hudview.h"

class CarIcon : public GWidget, public HudElement {
public:
    FE_DECLARE_CLASS(CarIcon, GWidget)
    explicit CarIcon(GUI* parent = nullptr) : GWidget(parent), HudElement(this) {}
    // Lets go of the icon, as images do.
    ~CarIcon() override;
    CarIcon(const CarIcon&) = delete;
    CarIcon& operator=(const CarIcon&) = delete;

    void OnDraw(GDC* dc) override;
    void OnIdle(uint32_t ticks) override;

    // Loads the icon of the car in the colour; only the first call that finds one has an effect.
    // A car or colour without an icon notes a line in caricon.txt.
    void SetCar(const char* car, int color);
    uint32_t GetShape() const { return mShape; }

private:
    uint32_t mShape = 0;
};
