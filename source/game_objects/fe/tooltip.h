// The front end's tool tip: the library's tool tip with a frame ("<BACK>") and a text ("<TEXT>")
// that unfolds while it shows: it sizes itself around its text and grows from nothing, the
// height over the first 15 ticks and the width over the first 30.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gtooltip.h"
#include "source/game_objects/fe/feclass.h"

class ToolTip : public GToolTip {
public:
    FE_DECLARE_CLASS(ToolTip, GToolTip)
    explicit ToolTip(GUI* parent = nullptr) : GToolTip(parent) {}

    void DoLayout(GDC* dc) override;

    int32_t mMargin = 5;  // around the text; not read from layouts
};
