/*
 * Provides an arrow button that can light up for a while, a wheel of characters that slides as it
 * turns, and an edit field that types from that wheel. The edit field finds the wheel and both
 * arrows among its children when it begins. Left and right turn the wheel and light an arrow,
 * Enter inserts the wheel's current character and Escape deletes one. The highlight and the slide
 * both run down in OnIdle.
 */
#include "source/game_objects/fe/typewriter.h"

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gmembers.h"

namespace {
enum { KEY_ESCAPE = 1, KEY_ENTER = 28, KEY_LEFT = 203, KEY_RIGHT = 205 };

bool FirstPress(uint32_t modifiers) { return (modifiers & GMOD_REPEAT) == 0; }

// The one character as a string of the text's own width.
GUIStr CharString(const GUIStr& text, int index) {
    // An index outside the text gives an empty string, which is how an empty wheel ends up typing
    // nothing.
    if (index < 0 || index >= text.GetLength()) return GUIStr();
    if (text.IsWide()) {
        const char16_t wide[2] = {char16_t(text.GetAt(index)), 0};
        return GUIStr(wide);
    }
    const char narrow[2] = {char(text.GetAt(index)), 0};
    return GUIStr(narrow);
}
}  // namespace

// ---- spin button ---------------------------------------------------------------------------

int TZ2SpinButton::LoadMembers(GResourceFile* file) {
    GUI_ReadInt(file, "TZ2SpinButton.m_HiLiteTime", m_HiLiteTime, 0);
    return GButton::LoadMembers(file);
}

int TZ2SpinButton::SaveMembers(GResourceFile* file) {
    GUI_WriteInt(file, "TZ2SpinButton.m_HiLiteTime", m_HiLiteTime, 0);
    return GButton::SaveMembers(file);
}

void TZ2SpinButton::OnIdle(uint32_t elapsed) {
    // The count may end below zero: 10 left and 16 elapsed gives -6. It then stays there, and
    // GetState only asks whether it is above zero.
    if (mHiLiteLeft >= 1) mHiLiteLeft -= int32_t(elapsed);
}

void TZ2SpinButton::HiLiteButton(uint32_t handle) {
    GUI* object = GUI_FromHandle(handle);
    // The class check makes the cast valid, so a handle to some other kind of widget is ignored.
    if (object && object->IsKindOfClass(&TZ2SpinButton::ClassName)) static_cast<TZ2SpinButton*>(object)->HiLite();
}

uint32_t TZ2SpinButton::GetState() const {
    // The highlight comes first, so a lit button shows as focused even when nothing has the focus.
    // Otherwise the button looks disabled unless some widget holds the focus.
    if (mHiLiteLeft > 0) return BSTATE_FOCUS;
    if (!GetParent()) return BSTATE_DISABLED;
    return GUI_GetFocus() ? 0u : uint32_t(BSTATE_DISABLED);
}

// ---- letter wheel --------------------------------------------------------------------------

int TZ2TypeWriterText::LoadMembers(GResourceFile* file) {
    GUI_ReadInt(file, "TZ2TypeWriterText.m_Spacing", m_Spacing, 0);
    return GText::LoadMembers(file);
}

int TZ2TypeWriterText::SaveMembers(GResourceFile* file) {
    GUI_WriteInt(file, "TZ2TypeWriterText.m_Spacing", m_Spacing, 0);
    return GText::SaveMembers(file);
}

void TZ2TypeWriterText::Step(int delta) {
    const int length = GetText().GetLength();
    if (!length) return;
    mIndex += delta;
    // One correction is enough only while delta is no larger than the length; the callers here
    // pass 1 or -1. With 26 characters, a step on from 25 gives 26 and wraps to 0.
    if (mIndex >= length)
        mIndex -= length;
    else if (mIndex < 0)
        mIndex += length;
    // Offsets the row so that it is first drawn where it stood before the step. With a spacing of
    // 20, the new current character starts 20 right of the centre, its old place, and slides in.
    mSlide += delta * m_Spacing;
}

GUIStr TZ2TypeWriterText::GetCurrentChar() const { return CharString(GetText(), mIndex); }

void TZ2TypeWriterText::OnIdle(uint32_t elapsed) {
    // Integer division rounds towards zero, so the slide ends at exactly 0 from either side: 20,
    // 10, 5, 2, 1, 0. The pace depends on the number of calls, not on the elapsed time.
    if (mSlide) mSlide /= 2;
    GText::OnIdle(elapsed);
}

void TZ2TypeWriterText::OnDraw(GDC* dc) {
    const GRect view = dc->GetViewRect();
    const bool clip = mTextStyle & TS_CLIP;
    if (clip) {
        GRect area = dc->GetClipRect();
        // Intersecting with the current clip keeps the wheel from drawing outside an area already
        // set.
        area.Intersect(view);
        dc->PushClip(area);
    }
    const GColor color = GetColor();
    dc->SelectFont(GetFont());
    dc->SelectPalette(GetPalette());
    const int length = GetText().GetLength();
    const int half = length / 2;
    const int32_t centreX = view.x + view.width / 2;
    for (int i = 0; i < length; ++i) {
        // Each character takes the nearer side of the current one, so the row wraps round.
        int k = i - mIndex;
        // With 26 characters and the first one current, the last has k = 25, which becomes -1 and
        // puts it just left of the centre.
        if (k > half)
            k -= length;
        else if (k < -half)
            k += length;
        const GUIStr character = CharString(GetText(), i);
        GRect extent;
        if (!dc->GetTextExtent(character, extent)) extent = GRect();
        // Centres the character on its slot: with the centre at 100, spacing 20, k = -1, width 8
        // and no slide, x is 100 - 20 - 4 = 76.
        dc->DrawText(character, mSlide + centreX + k * m_Spacing - extent.width / 2, view.y, color, 0);
    }
    if (clip) dc->PopClip();
}

// ---- typewriter ----------------------------------------------------------------------------

void TZ2TypeWriter::OnBegin() {
    GEditText::OnBegin();
    GUI* wheel = FindChild("<t0>");
    // A child of another class counts as no wheel; the arrows still light, but nothing is typed.
    mWheel = wheel && wheel->IsKindOfClass(&TZ2TypeWriterText::ClassName) ? static_cast<TZ2TypeWriterText*>(wheel)
                                                                          : nullptr;
    mLeft = FindChildHandle("<bL>");
    mRight = FindChildHandle("<bR>");
    SetText(GUIStr(""));
}

void TZ2TypeWriter::PrevChar() {
    if (mWheel) mWheel->Step(-1);
    TZ2SpinButton::HiLiteButton(mLeft);
}

void TZ2TypeWriter::NextChar() {
    if (mWheel) mWheel->Step(1);
    TZ2SpinButton::HiLiteButton(mRight);
}

void TZ2TypeWriter::TypeCurrentChar() {
    const GUIStr character = mWheel ? mWheel->GetCurrentChar() : GUIStr();
    // Only the low byte is passed on, and 0 stands for no character.
    const int c = character.IsEmpty() ? 0 : character.GetAt(0) & 0xFF;
    if (c) InsertChar(c, false);
}

void TZ2TypeWriter::DeleteChar() { BackspaceChar(); }

int TZ2TypeWriter::EventProc(int id, int p1, int p2) {
    if (id == GEVENT_KEYDOWN) {
        const bool first = FirstPress(uint32_t(p2));
        switch (p1) {
            case KEY_LEFT:
                PrevChar();
                return 1;
            case KEY_RIGHT:
                NextChar();
                return 1;
            case KEY_ENTER:
                // Holding Enter or Escape acts once, but the repeats are still taken so that
                // GEditText doesn't see them.
                if (first) TypeCurrentChar();
                return 1;
            case KEY_ESCAPE:
                if (first) DeleteChar();
                return 1;
            default:
                break;
        }
    }
    return GEditText::EventProc(id, p1, p2);
}

void TZ2TypeWriter::OnDraw(GDC* dc) {
    const bool clip = mTextStyle & TS_CLIP;
    if (clip) {
        GRect area = dc->GetClipRect();
        area.Intersect(dc->GetViewRect());
        dc->PushClip(area);
    }
    // Calls GText's drawing directly, past GEditText, because the caret is drawn below.
    GText::OnDraw(dc);
    if (HasFocus() && dc->IsCaretOn()) {
        // A thick underline: the caret drawn twice, a unit apart.
        const GPoint at = CharToPoint(GetCaret());
        dc->SelectFont(GetFont());
        dc->SelectPalette(GetPalette());
        dc->DrawText(GUIStr("__"), at.x, at.y, GetColor(), 0);
        dc->DrawText(GUIStr("__"), at.x, at.y - 1, GetColor(), 0);
    }
    // Popped after the caret, so that the underline is clipped with the text.
    if (clip) dc->PopClip();
}
