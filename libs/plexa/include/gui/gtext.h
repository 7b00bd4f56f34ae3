// The text widgets' module: its start-up and shut-down within the library's, and the static
// text widget. For now GText keeps its text, style and margin, draws the text at its margin and
// shrinks around it as one line; layout of the text by its style comes later.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"

enum { GTEXT_WORKSIZE = 35840 };

// Allocates the module's work buffer.
int GText_Init();
int GText_Restore();

enum : uint32_t {
    TS_MULTILINE = 0x1,
    TS_RIGHT = 0x2,
    TS_CENTER = 0x4,
    TS_CLIP = 0x8,
    TS_WORDWRAP = 0x11,
    TS_OUTLINE = 0x20,
    TS_BACKGROUND = 0x40,
    TS_VCENTER = 0x80,
    TS_PASSWORD = 0x100,
};

class GText : public GWidget {
public:
    GUI_DECLARE_CLASS(GText, GWidget)
    explicit GText(GUI* parent = nullptr) : GWidget(parent) {}
    static GUI* Create(GUI* parent) { return new GText(parent); }

    void OnDraw(GDC* dc) override;
    // Shrinking to fit measures the text in the object's font.
    void OnLayout(uint32_t flags) override;

    uint32_t mTextStyle = 0;
    int32_t mMargin = 0;
};
