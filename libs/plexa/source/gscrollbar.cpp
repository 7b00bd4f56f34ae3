#define GUI_SOURCE "libs\\plexa\\source\\gscrollbar"
#include "libs/plexa/include/gui/gscrollbar.h"

#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"

const GIONameRow GScrollBar_StyleTable[] = {
    {"SS_GREYBAR", "auto creates scroll bar children", SS_GREYBAR},
    {"SS_HORZ", "horizontal scroll bar", SS_HORZ},
    {"SS_OUTSIDE", "scroll bar resides on outide of parent rect", SS_OUTSIDE},
    {nullptr, nullptr, 0},
};

// A bar takes no focus and does not scroll with its parent's content.
GScrollBar::GScrollBar(GUI* parent) : GWidget(parent) { ModifyStyle(GS_TAB, GS_NOFOCUS | GS_NOSCROLL | GS_OVERLAP); }

int GScrollBar::LoadMembers(GResourceFile* file) {
    GUI_ReadFlags(file, "GScrollBar.mScrollStyle", mScrollStyle, GScrollBar_StyleTable, 0);
    GUI_ReadInt(file, "GScrollBar.mMinThumbHeight", mMinThumbHeight, 10);
    return GWidget::LoadMembers(file);
}

int GScrollBar::SaveMembers(GResourceFile* file) {
    GUI_WriteFlags(file, "GScrollBar.mScrollStyle", mScrollStyle, GScrollBar_StyleTable, 0);
    GUI_WriteInt(file, "GScrollBar.mMinThumbHeight", mMinThumbHeight, 10);
    return GWidget::SaveMembers(file);
}
