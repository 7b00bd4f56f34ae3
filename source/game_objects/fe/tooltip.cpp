/*
 * Lets the library lay out the tip, then measures it at full size and cuts frame and tip down to
 * the share of the unfolding reached so far.
 */
#include "source/game_objects/fe/tooltip.h"

#include <algorithm>

namespace {
// Ticks until the tip has its full height and its full width.
constexpr int32_t kHeightTicks = 15;
constexpr int32_t kWidthTicks = 30;

// Whole percent, rounded down and held at 100 once the time is over.
int32_t Percent(uint32_t ticks, int32_t full) { return std::clamp(int32_t(ticks) * 100 / full, 0, 100); }
}  // namespace

void ToolTip::DoLayout(GDC* dc) {
    GToolTip::DoLayout(dc);
    if (!IsCurrent() || GetTipState() != SHOWING) return;
    GUI* text = FindChild("<TEXT>");
    GUI* back = FindChild("<BACK>");
    if (!text || !back) return;
    const int32_t width = Percent(GetShownTime(), kWidthTicks);
    const int32_t height = Percent(GetShownTime(), kHeightTicks);

    text->OnLayout(LAYOUT_SHRINKTOFIT);
    GRect full = text->GetBounds();
    full.Inflate(mMargin);
    // The full size is set first because centring and the frame's width are worked out against it;
    // only then is the tip cut down, so the text does not shift while it unfolds.
    SetSize(GSize(full.width, full.height));
    text->OnLayout(LAYOUT_VCENTER | LAYOUT_HCENTER);
    back->OnLayout(LAYOUT_SIZETOPARENT);

    GRect frame = back->GetBounds();
    frame.height = height * full.height / 100;
    back->SetBounds(frame);
    SetSize(GSize(width * full.width / 100, height * full.height / 100));
}
