#define GUI_SOURCE "libs\\plexa\\source\\gtext"
#include "libs/plexa/include/gui/gtext.h"

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gobject.h"

namespace {
void* gWork = nullptr;  // shared by the text widgets while they lay out text
}  // namespace

int GText_Init() {
    gWork = GUI_New(GTEXT_WORKSIZE, "GText");
    if (gWork) return GUI_OK;
    GUI_FAIL("ERROR: not enough memory allocated. Need 35840");
    return GUI_INTERNAL_ERROR;
}

int GText_Restore() {
    if (gWork) GUI_Delete(gWork);
    gWork = nullptr;
    return GUI_OK;
}

void GText::OnDraw(GDC* dc) {
    if (GetText().IsEmpty()) return;
    const GRect& view = dc->GetViewRect();
    dc->DrawText(GetText(), view.x + mMargin, view.y + mMargin, GetColor(), mTextStyle);
}

void GText::OnLayout(uint32_t flags) {
    GDC* dc = GetDC();
    if ((flags & LAYOUT_SHRINKTOFIT) && !GetChildCount() && dc) {
        const uint32_t old = dc->SelectFont(GetFont());
        GRect extent;
        if (GetText().IsEmpty()) {
            mBounds.width = mBounds.height = 2 * mMargin;
        } else if (dc->GetTextExtent(GetText(), extent)) {
            mBounds.width = extent.width + 2 * mMargin;
            mBounds.height = extent.height + 2 * mMargin;
        }
        dc->SelectFont(old);
    }
    GWidget::OnLayout(flags);
}
