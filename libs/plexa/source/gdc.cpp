// Keeps the current drawing context and the clip and view rectangle stacks that drawing code
// consults. GUI_Render needs a context installed by MakeCurrent and passes the root to it. The
// getters return the top of a stack, or the whole GUI view when it is empty.
#define GUI_SOURCE "libs\\plexa\\source\\gdc"
#include "libs/plexa/include/gui/gdc.h"

#include "cmn/tarn/assert.h"
#include "cmn/tarn/sys.h"
#include "libs/plexa/include/gui/gtooltip.h"
#include "libs/plexa/include/gui/gui.h"

namespace {
// Not owned; it points at a context that lives elsewhere.
GDC* gCurrentDC = nullptr;

// Indexed by colour number, so the order must follow the CLRS_ values. A shorter list would still
// compile and leave null entries at the end.
const char* const kColorNames[CLRS_COUNT] = {
    "CLRS_NORMAL", "CLRS_FOCUS",      "CLRS_DISABLED",   "CLRS_SELECTED",   "CLRS_BACKGROUND", "CLRS_EDGE",
    "CLRS_EDGEHILITE", "CLRS_EDGESHADOW", "CLRS_DROPSHADOW", "CLRS_CARET", "CLRS_DIVIDOR",    "CLRS_HILITE",
};

// A push onto a full stack is reported and changes nothing.
bool Push(GRect* stack, uint32_t& depth, const GRect& r) {
    if (depth >= GDC_STACK_DEPTH) {
        if (ASSERT_fail(GUI_SOURCE, __LINE__, "GDC Error: clip stack overflow")) SYS_debugbreak();
        return false;
    }
    stack[depth++] = r;
    return true;
}

void Pop(uint32_t& depth, const char* name) {
    if (!depth) {
        GUI_Assert(name, GUI_SOURCE, __LINE__);
        return;
    }
    --depth;
}
}  // namespace

GDC::~GDC() { GDC::ReleaseCurrent(); }

GDC* GDC::MakeCurrent() {
    gCurrentDC = this;
    return this;
}

// Clears the global just when it is this context, so destroying an old one leaves its successor
// current.
void GDC::ReleaseCurrent() {
    if (gCurrentDC == this) gCurrentDC = nullptr;
}

void GDC::Render(GUI* root) {
    if (root) root->Render(this, GUI_RENDER_LAYOUT);
}

GDC* GDC::PushClip(const GRect& r) {
    Push(mClipStack, mClipDepth, r);
    return this;
}

GDC* GDC::PopClip() {
    Pop(mClipDepth, "_mCSI");
    return this;
}

// The top rectangle counts exactly as pushed; it is not intersected with the outer ones.
const GRect& GDC::GetClipRect() const { return mClipDepth ? mClipStack[mClipDepth - 1] : GUI_GetViewRect(); }

void GDC::ResetStacks() {
    mClipDepth = 0;
    mViewDepth = 0;
}

GDC* GDC::PushView(const GRect& r) {
    Push(mViewStack, mViewDepth, r);
    return this;
}

GDC* GDC::PopView() {
    Pop(mViewDepth, "_mVSI");
    return this;
}

const GRect& GDC::GetViewRect() const { return mViewDepth ? mViewStack[mViewDepth - 1] : GUI_GetViewRect(); }

bool GDC::IsClippedOut() const {
    GRect visible = GetViewRect() & GetClipRect();
    return !visible.width || !visible.height;
}

void GDC::DrawToolTip() { GToolTip::DrawCurrent(this); }

GDC* GUI_GetDC() { return gCurrentDC; }

int GUI_Render(GUI* root) {
    if (!root) return GUI_ERROR(GUI_NULL_POINTER);
    if (!gCurrentDC) return GUI_ERROR(GUI_NODRAWCONTEXT);
    gCurrentDC->Render(root);
    return GUI_OK;
}

GUIStr& GDC_GetColorName(GUIStr& out, uint32_t index) {
    out = index < CLRS_COUNT ? kColorNames[index] : "";
    return out;
}
