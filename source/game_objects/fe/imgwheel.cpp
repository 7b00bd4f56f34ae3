/*
 * Turns button presses, keys and game events into steps of a frame wheel or of an image list.
 * ImgWheel funnels its inputs into Prev and Next, which move the index, wrap it and show the
 * matching frame. ZMImgList hands steps to the library list as Left and Right keys, after checking
 * that there is something to scroll to. Both look up their named children in OnBegin and keep
 * handles, so arrow presses are matched by handle afterwards.
 */
#include "source/game_objects/fe/imgwheel.h"

#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/pc/picklist.h"
#include "source/game_objects/fe/typewriter.h"

namespace {
enum {
    KEY_ESCAPE = 0x01,
    KEY_ENTER = 0x1C,
    KEY_HOME = 0xC7,
    KEY_UP = 0xC8,
    KEY_LEFT = 0xCB,
    KEY_RIGHT = 0xCD,
    KEY_END = 0xCF,
    KEY_DOWN = 0xD0,
};

// A held key or button repeats with GMOD_REPEAT set; such input is left to the base class.
bool FirstPress(uint32_t modifiers) { return (modifiers & GMOD_REPEAT) == 0; }
}  // namespace

// ---- image wheel ---------------------------------------------------------------------------

GAnimImage* ImgWheel::Dir() const {
    // A missing child and a child of another class both give null. The class check must come
    // first, as the static_cast tests nothing itself.
    GUI* dir = mDir ? FindChildByHandle(mDir) : nullptr;
    return dir && dir->IsKindOfClass(&GAnimImage::ClassName) ? static_cast<GAnimImage*>(dir) : nullptr;
}

void ImgWheel::ShowIndex() {
    if (GAnimImage* dir = Dir()) dir->mAnim.SetFrame(mIndex);
}

void ImgWheel::OnBegin() {
    GWidget::OnBegin();
    mUp = FindChildHandle("<bup>");
    mDown = FindChildHandle("<bdn>");
    mDir = FindChildHandle("<Dir>");
    // The index stays as the screen left it; the initial update shows it.
    if (GAnimImage* dir = Dir()) {
        // The count is taken once, here, so an animation loaded later does not change where the
        // wheel wraps.
        mFrameCount = dir->mAnim.GetFrameCount();
        dir->mAnim.SetFrame(0);
    }
}

void ImgWheel::Prev() {
    if (!Dir()) return;
    // Stepping back from 0 lands on the last frame but one: with 8 frames, on 6. With fewer than 2
    // frames the index stays 0.
    if (--mIndex < 0) mIndex = mFrameCount >= 2 ? mFrameCount - 2 : 0;
    ShowIndex();
}

void ImgWheel::Next() {
    if (!Dir()) return;
    // With 8 frames, 5 goes to 6, and 6 would become 7, which is not below 7, so it wraps to 0.
    // With 2 frames or fewer the index always returns to 0.
    if (++mIndex >= mFrameCount - 1) mIndex = 0;
    ShowIndex();
}

int ImgWheel::EventProc(int id, int p1, int p2) {
    switch (id) {
        case GEVENT_INITIALUPDATE:
            ShowIndex();
            break;
        case GAMEEVENT_PREV:
            Prev();
            // The event came from no button, so the matching arrow is lit to show the step. The
            // result is 1 even when there is no image to turn.
            TZ2SpinButton::HiLiteButton(mUp);
            return 1;
        case GAMEEVENT_NEXT:
            Next();
            TZ2SpinButton::HiLiteButton(mDown);
            return 1;
        default:
            break;
    }
    return GWidget::EventProc(id, p1, p2);
}

void ImgWheel::OnNotify(GUI* child, int id, int p1, int p2) {
    if (child && id == BEVENT_PRESSED) {
        if (child->GetHandle() == mUp)
            Prev();
        else if (child->GetHandle() == mDown)
            Next();
    }
    GWidget::OnNotify(child, id, p1, p2);
}

bool ImgWheel::OnKeyDown(int key, uint32_t modifiers) {
    if (FirstPress(modifiers)) {
        if (key == KEY_UP) {
            Prev();
            return true;
        }
        if (key == KEY_DOWN) {
            Next();
            return true;
        }
    }
    return GWidget::OnKeyDown(key, modifiers);
}

// ---- image list ----------------------------------------------------------------------------

void ZMImgList::CountItems() {
    // Starts from zero, so it may be called again. The count is a snapshot that CanScroll relies
    // on, and it goes stale if items change without another call.
    mEnabledCount = 0;
    for (int i = 0; i < GetCount(); ++i)
        if (IsItemEnabled(GetItemId(i))) ++mEnabledCount;
}

void ZMImgList::OnBegin() {
    GImageList::OnBegin();
    mLeft = FindChildHandle("<btl>");
    mRight = FindChildHandle("<btr>");
}

bool ZMImgList::OnKeyDown(int key, uint32_t modifiers) {
    // The screen owns these.
    if (FirstPress(modifiers) && (key == KEY_ESCAPE || key == KEY_ENTER || key == KEY_HOME || key == KEY_END))
        return true;
    return GImageList::OnKeyDown(key, modifiers);
}

bool ZMImgList::OnKeyUp(int key, uint32_t modifiers) {
    if (FirstPress(modifiers) && (key == KEY_ESCAPE || key == KEY_ENTER)) return true;
    // Goes straight to GUI, passing over the image list's own key-up handling.
    return GUI::OnKeyUp(key, modifiers);
}

int ZMImgList::EventProc(int id, int p1, int p2) {
    // The game's next and previous events step one entry, as the arrows do.
    if (id == GAMEEVENT_NEXT || id == GAMEEVENT_PREV) {
        // Calls the library's handler directly with no modifiers, so the step counts as a first
        // press. The event is answered with 1 even if nothing can scroll.
        if (CanScroll()) GImageList::OnKeyDown(id == GAMEEVENT_NEXT ? KEY_RIGHT : KEY_LEFT, 0);
        return 1;
    }
    if (id == GEVENT_KEYDOWN) {
        // Returning 0 reports the key as not handled, whereas OnKeyDown called directly answers
        // true for a first press of Home or End.
        if (p1 == KEY_HOME || p1 == KEY_END) return 0;
        if ((p1 == KEY_LEFT || p1 == KEY_RIGHT) && !CanScroll()) return 0;
    }
    return GImageList::EventProc(id, p1, p2);
}

void ZMImgList::OnNotify(GUI* child, int id, int, int) {
    // The scroll check has to be here, because OnKeyDown does not make it; for real keys EventProc
    // does.
    if (!child || id != BEVENT_PRESSED || !CanScroll()) return;
    if (child->GetHandle() == mLeft)
        OnKeyDown(KEY_LEFT, 0);
    else if (child->GetHandle() == mRight)
        OnKeyDown(KEY_RIGHT, 0);
}

bool ZMImgList::OnMouseDown(int button, uint32_t modifiers) {
    if (button == 0 && FirstPress(modifiers)) {
        const int index = IndexAtPoint(ScreenToClient(GUI_GetMousePos()));
        // The event is posted only if SetCurSel reports a change, so clicking the selected item
        // again announces nothing.
        if (SetCurSel(index, true)) PostEvent(LEVENT_SELCHANGED, 0, 0);
    }
    return GImageList::OnMouseDown(button, modifiers);
}

// Dragging over the list selects nothing, unlike the library's list.
bool ZMImgList::OnMouseIdle(uint32_t idle, uint32_t modifiers) { return GUI::OnMouseIdle(idle, modifiers); }
