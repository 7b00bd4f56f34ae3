// Wraps shapes and animations of the current drawing context in objects that each hold one
// reference, taken on load, create or copy and given back in Release. The loaders ask GUI_GetDC
// anew and fail with GUI_NODRAWCONTEXT when there is none. They release first, so a failed load
// does not bring the old handle back. A GAnim holds an animation handle plus one GBitmap for the
// frame on show, and SetFrame keeps that bitmap, its metrics and mCurrentFrame in step.
#define GUI_SOURCE "libs\\plexa\\source\\gbitmap"
#include "libs/plexa/include/gui/gbitmap.h"

#include "libs/plexa/include/gui/gdc.h"

namespace {
void PrintMissing(const char* what, const GUIStr& name) {
    GUIStr line(what);
    line.Append(name);
    line.Append("\n");
    GUI_Print(line.GetAnsi());
}
}  // namespace

// ---- GBitmap -------------------------------------------------------------------------------

GBitmap& GBitmap::operator=(const GBitmap& other) {
    // Equal handles mean nothing to do, which also covers two empty bitmaps. Otherwise the old
    // shape goes first, and without a context or a source shape the target is left empty.
    if (&other == this || other.mHandle == mHandle) return *this;
    Release();
    GDC* dc = GUI_GetDC();
    if (!other.mHandle || !dc) return *this;
    mHandle = dc->DuplicateShape(other.mHandle);
    if (mHandle) dc->GetShapeMetrics(mHandle, mRect, mOffset);
    return *this;
}

int GBitmap::Load(const GUIStr& name) {
    Release();
    GDC* dc = GUI_GetDC();
    if (!dc) return GUI_ERROR(GUI_NODRAWCONTEXT);
    mHandle = dc->LoadShape(name);
    if (!mHandle) {
        PrintMissing("GBitmap: missing resource: ", name);
        return GUI_ERROR(GUI_INVALID_HANDLE);
    }
    if (!dc->GetShapeMetrics(mHandle, mRect, mOffset)) {
        PrintMissing("GBitmap: no shape metrics: ", name);
        // The shape stays loaded here although the call fails; only a missing resource leaves the
        // handle 0.
        return GUI_ERROR(GUI_INTERNAL_ERROR);
    }
    return GUI_OK;
}

// The handle is taken over whether or not its metrics can be read.
int GBitmap::TakeShape(uint32_t handle) {
    mHandle = handle;
    if (!mHandle || !GUI_GetDC()->GetShapeMetrics(mHandle, mRect, mOffset)) return GUI_ERROR(GUI_INTERNAL_ERROR);
    return GUI_OK;
}

int GBitmap::FromAnimFrame(uint32_t anim, int32_t frame) {
    Release();
    GDC* dc = GUI_GetDC();
    if (!dc) return GUI_ERROR(GUI_NODRAWCONTEXT);
    return TakeShape(dc->GetFrameShape(anim, frame));
}

int GBitmap::Create(uint32_t a, uint32_t b) {
    Release();
    GDC* dc = GUI_GetDC();
    if (!dc) return GUI_ERROR(GUI_NODRAWCONTEXT);
    return TakeShape(dc->CreateShape(a, b));
}

void GBitmap::GetName(GUIStr& out) const {
    GDC* dc = GUI_GetDC();
    if (mHandle && dc)
        dc->GetShapeName(out, mHandle);
    else
        out = GUIStr_Empty;
}

void GBitmap::Release() {
    GDC* dc = GUI_GetDC();
    if (mHandle && dc) dc->ReleaseShape(mHandle);
    mHandle = 0;
    mRect = GRect();
    mOffset = GPoint();
}

bool GBitmap::UpdateMetrics() {
    GDC* dc = GUI_GetDC();
    return mHandle && dc && dc->GetShapeMetrics(mHandle, mRect, mOffset);
}

// ---- GAnim ---------------------------------------------------------------------------------

GAnim& GAnim::operator=(const GAnim& other) {
    if (&other == this || other.mHandle == mHandle) return *this;
    Release();
    GDC* dc = GUI_GetDC();
    if (!dc || !other.mHandle) return *this;
    mHandle = dc->DuplicateAnim(other.mHandle);
    if (!mHandle) return *this;
    mCurrentFrame = other.mCurrentFrame;
    mFrameCount = other.mFrameCount;
    // The frame comes from the copy's own animation handle, not from the other's frame bitmap.
    mFrame.FromAnimFrame(mHandle, mCurrentFrame);
    return *this;
}

int GAnim::Load(const GUIStr& name, int32_t frame) {
    Release();
    GDC* dc = GUI_GetDC();
    if (!dc) return GUI_ERROR(GUI_NODRAWCONTEXT);
    mHandle = dc->LoadAnim(name);
    // An unknown animation is not an error: the object stays empty and the caller must look at the
    // handle.
    if (!mHandle) return GUI_OK;
    // The count has to be known before SetFrame, which rejects indexes at or above it.
    if (!dc->GetFrameCount(mHandle, mFrameCount)) return GUI_ERROR(GUI_INTERNAL_ERROR);
    if (int error = mFrame.FromAnimFrame(mHandle, frame)) return error;
    return SetFrame(frame) ? GUI_OK : GUI_ERROR(GUI_INTERNAL_ERROR);
}

int GAnim::Create(uint32_t a, uint32_t b, int32_t frame, uint32_t c) {
    Release();
    GDC* dc = GUI_GetDC();
    if (!dc) return GUI_ERROR(GUI_NODRAWCONTEXT);
    mHandle = dc->CreateAnim(a, b, c);
    if (!mHandle) return GUI_OK;
    if (!dc->GetFrameCount(mHandle, mFrameCount)) return GUI_ERROR(GUI_INTERNAL_ERROR);
    return mFrame.FromAnimFrame(mHandle, frame);
}

bool GAnim::SetFrame(int32_t index) {
    GDC* dc = GUI_GetDC();
    if (!mHandle || index < 0 || index >= mFrameCount || !dc) return false;
    const uint32_t shape = mFrame.GetHandle();
    // A shape of this animation is switched in place; an empty or foreign one is first replaced by
    // a fresh frame shape. With 4 frames and frame 1 current, index 1 returns at once, 3 goes on
    // to SetAnimFrame, and 4 or -1 has already failed.
    if (shape && dc->IsAnimShape(mHandle, shape)) {
        if (index == mCurrentFrame) return true;
    } else if (mFrame.FromAnimFrame(mHandle, index) != GUI_OK) {
        return false;
    }
    if (dc->SetAnimFrame(mHandle, mFrame.GetHandle(), index) != GUI_OK) return false;
    // The new frame may have another size or offset. A failure above returns before this, leaving
    // mCurrentFrame as it was.
    mFrame.UpdateMetrics();
    mCurrentFrame = index;
    return true;
}

bool GAnim::SetFrameByName(const GUIStr& name) {
    GDC* dc = GUI_GetDC();
    if (!mHandle || !dc) return false;
    return SetFrame(dc->FindFrame(mHandle, name));
}

float GAnim::GetFrameRate(int32_t frame) const {
    GDC* dc = GUI_GetDC();
    return mHandle && dc ? dc->GetFrameRate(mHandle, frame) : 0.0f;
}

void GAnim::GetName(GUIStr& out) const {
    GDC* dc = GUI_GetDC();
    if (mHandle && dc)
        dc->GetAnimName(out, mHandle);
    else
        out = GUIStr_Empty;
}

void GAnim::Release() {
    if (GDC* dc = GUI_GetDC()) {
        if (mHandle) dc->ReleaseAnim(mHandle);
        if (mHandle && dc->IsAnimShape(mHandle, mFrame.GetHandle())) mFrame.Release();
    }
    mHandle = 0;
    // -1 matches no valid index, so the first SetFrame after a load cannot take the same-frame
    // exit.
    mCurrentFrame = -1;
    mFrameCount = 0;
}
