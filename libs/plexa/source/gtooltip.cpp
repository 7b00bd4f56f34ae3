#define GUI_SOURCE "libs\\plexa\\source\\gtooltip"
#include "libs/plexa/include/gui/gtooltip.h"

// No tool tip object exists yet, so none is ever showing.
void GToolTip::DrawCurrent(GDC*) {}
