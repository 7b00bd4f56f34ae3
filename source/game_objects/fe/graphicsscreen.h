// The graphics options page's words that set-up fields 29, 30 and 37 reach: the chosen screen
// mode, colour depth and gamma (negative while nothing is chosen).
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

extern int32_t gGraphicsScreenRes;
extern int32_t gGraphicsColorDepth;
extern int32_t gGraphicsGamma;

// The page itself; it holds nothing of its own yet.
class GraphicsScreen : public GWidget {
public:
    FE_DECLARE_CLASS(GraphicsScreen, GWidget)
    explicit GraphicsScreen(GUI* parent = nullptr) : GWidget(parent) {}
};
