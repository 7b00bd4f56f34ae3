// Tool tips: the text shown beside the pointer when it rests over an object. For now a tool
// tip keeps its timing members; finding targets and showing the text come later.
#pragma once

#include "libs/plexa/include/gui/gwidget.h"

class GDC;

class GToolTip : public GWidget {
public:
    GUI_DECLARE_CLASS(GToolTip, GWidget)
    explicit GToolTip(GUI* parent = nullptr);
    static GUI* Create(GUI* parent) { return new GToolTip(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;

    // Draws the tool tip that is showing now, on top of everything; nothing while none shows.
    static void DrawCurrent(GDC* dc);

    float mDelayTime = 0.5f;
    float mShowTime = 6.0f;
};
