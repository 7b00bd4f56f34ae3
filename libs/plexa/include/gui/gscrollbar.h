// Scroll bars: a track with a thumb and line buttons that tell their parent to scroll. For now
// the bar keeps its style and thumb size; the track, thumb and buttons come later.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"

enum : uint32_t {
    SS_GREYBAR = 0x1,
    SS_HORZ = 0x2,
    SS_OUTSIDE = 0x4,
};

extern const GIONameRow GScrollBar_StyleTable[];

class GScrollBar : public GWidget {
public:
    GUI_DECLARE_CLASS(GScrollBar, GWidget)
    explicit GScrollBar(GUI* parent = nullptr);
    static GUI* Create(GUI* parent) { return new GScrollBar(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    bool IsHorizontal() const { return mScrollStyle & SS_HORZ; }

    uint32_t mScrollStyle = 0;
    int32_t mMinThumbHeight = 10;
};
