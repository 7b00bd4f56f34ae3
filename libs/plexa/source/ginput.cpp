#define GUI_SOURCE "libs\\plexa\\source\\ginput"
#include "libs/plexa/include/gui/ginput.h"

namespace {
GPoint gMousePos;
}  // namespace

const GPoint& GUI_GetMousePos() { return gMousePos; }
