#define GUI_SOURCE "libs\\plexa\\source\\gtooltip"
#include "libs/plexa/include/gui/gtooltip.h"

#include "libs/plexa/include/gui/gmembers.h"

// A tip takes no input, starts hidden, sits in screen coordinates inside its parent and
// shrinks around its text.
GToolTip::GToolTip(GUI* parent) : GWidget(parent) {
    ModifyStyle(0, GS_DISABLE | GS_HIDE | GS_ABSOLUTE);
    ModifyLayout(0, LAYOUT_LIMITTOPARENT | LAYOUT_SHRINKTOFIT);
}

int GToolTip::LoadMembers(GResourceFile* file) {
    GUI_ReadFloat(file, "GToolTip.mDelayTime", mDelayTime, 0.0f);
    GUI_ReadFloat(file, "GToolTip.mShowTime", mShowTime, 0.0f);
    return GWidget::LoadMembers(file);
}

int GToolTip::SaveMembers(GResourceFile* file) {
    GUI_WriteFloat(file, "GToolTip.mDelayTime", mDelayTime, 2, 0.0f);
    GUI_WriteFloat(file, "GToolTip.mShowTime", mShowTime, 2, 0.0f);
    return GWidget::SaveMembers(file);
}

// No tool tip shows yet.
void GToolTip::DrawCurrent(GDC*) {}
