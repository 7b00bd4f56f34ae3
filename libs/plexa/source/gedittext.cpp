// Lets the user edit the text of a control with keyboard, pad and mouse. Typed, pasted and pad
// characters all go through InsertChar, which asks the filter by an event, removes the selection
// and checks length and space before it changes the text. The selection is the range between
// mCaret and mAnchor, and input handlers move both through SetCaret. CharToPoint and PointToChar
// translate between text index and screen position for mouse, line keys and drawing. Getting the
// focus saves the text for a later cancel, losing it or accepting has the text checked, and
// AutoScroll follows the caret after drawing.
#define GUI_SOURCE "libs\\plexa\\source\\gedittext"
#include "libs/plexa/include/gui/gedittext.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "port/win/crt.h"

// Names of the filter bits in layout files, ended by the row of nulls. Most bits name what is
// refused, not what is let through.
const GIONameRow GEditText_FilterTable[] = {
    {"FILTER_ALPHA", "", FILTER_ALPHA},
    {"FILTER_NUMERIC", "", FILTER_NUMERIC},
    {"FILTER_PUNCT", "", FILTER_PUNCT},
    {"FILTER_WHITESPACE", "", FILTER_WHITESPACE},
    {"FILTER_LEADINGWHITESPACE", "", FILTER_LEADINGWHITESPACE},
    {"FILTER_HTMLTOKENS", "", FILTER_HTMLTOKENS},
    {"FILTER_FORFILEPATH", "", FILTER_FORFILEPATH},
    {"FILTER_FORFILEEXT", "", FILTER_FORFILEEXT},
    {"FILTER_FORFILENAME", "", FILTER_FORFILENAME},
    {"FILTER_FORNUMBER", "", FILTER_FORNUMBER},
    {"FILTER_ENSUREINFONT", "", FILTER_ENSUREINFONT},
    {nullptr, nullptr, 0},
};

const GIONameRow GEditText_StyleTable[] = {
    {"ETS_FORCEUPPER", "", ETS_FORCEUPPER},
    {"ETS_FORCELOWER", "", ETS_FORCELOWER},
    {"ETS_READONLY", "", ETS_READONLY},
    {"ETS_MULTISELECT", "", ETS_MULTISELECT},
    {"ETS_HIDCARET", "hides drawing of selection", ETS_HIDCARET},
    {"ETS_NOAUTOSCROLL", "prevents auto scroll from caret", ETS_NOAUTOSCROLL},
    {"ETS_PALETTE", "uses palette for text color", ETS_PALETTE},
    {"ETS_WANTRETURN", "processes return key for line breaks, must be TS_MULTILINE", ETS_WANTRETURN},
    {"ETS_LIMITTOBOUNDS", "limits text entry to bounding rectangle, must not be LAYOUT_SHRINKTOFIT",
     ETS_LIMITTOBOUNDS},
    {nullptr, nullptr, 0},
};

namespace {
enum {
    KEY_ESCAPE = 1,
    KEY_BACKSPACE = 14,
    KEY_ENTER = 28,
    KEY_A = 30,
    KEY_X = 45,
    KEY_C = 46,
    KEY_V = 47,
    KEY_HOME = 199,
    KEY_UP = 200,
    KEY_PAGEUP = 201,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
    KEY_END = 207,
    KEY_DOWN = 208,
    KEY_PAGEDOWN = 209,
    KEY_DELETE = 211,
};
enum { CURSOR_TEXT = 4 };
const uint32_t kShift = GMOD_LSHIFT | GMOD_RSHIFT;
const uint32_t kCtrl = GMOD_LCTRL | GMOD_RCTRL;
const uint32_t kAlt = GMOD_LALT | GMOD_RALT;
// Decides whether InsertChar stores 16 or 8 bits of the code.
const uint32_t kWideChar = GMOD_BUTTON0;  // on a character event

// 63 characters, the blank last. Stepping back from "A" therefore gives the blank.
const char kDefaultCharSet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ";
// Refused by the three file filters alike; RejectedByFlags adds the backslash and the dot where
// they are unwanted too.
const char kFilePathChars[] = "\":?<>/*";

bool FirstPress(uint32_t modifiers) { return (modifiers & GMOD_REPEAT) == 0; }

// The character as an unsigned code: 8-bit for narrow text, 16-bit for wide; 0 outside.
int CharAt(const GUIStr& text, int index) {
    // The 0 is neither blank, punctuation, letter nor digit, so loops that walk along the text
    // stop at both ends without a test of their own.
    if (index < 0 || index >= text.GetLength()) return 0;
    // The mask keeps codes above 127 positive: a narrow 0xE9 gives 233 and not a negative number.
    return text.IsWide() ? text.GetAt(index) & 0xFFFF : text.GetAt(index) & 0xFF;
}

// The runtime's single-byte class first, its 16-bit class when that says no.
bool IsBlank(int c) { return crt_isspace(c) || crt_iswspace(c); }
bool IsPunct(int c) { return crt_ispunct(c) || crt_iswpunct(c); }
bool IsAlpha(int c) { return crt_isalpha(c) || crt_iswalpha(c); }
bool IsDigit(int c) { return crt_isdigit(c) || crt_iswdigit(c); }
bool IsAlnum(int c) { return IsAlpha(c) || IsDigit(c); }

// Removes lo up to but not including hi: "hello world" without 5 to 11 is "hello".
GUIStr WithoutRange(const GUIStr& text, int lo, int hi) {
    GUIStr left, right;
    text.Mid(0, lo, left);
    text.Mid(hi, text.GetLength(), right);
    left.Append(right);
    return left;
}
}  // namespace

GEditText::GEditText(GUI* parent) : GText(parent) {
    Enable(true);
    SetMargin(5);
    SetCharSet(kDefaultCharSet);
    // The control keeps its size while the text changes. ETS_LIMITTOBOUNDS depends on this, as a
    // box that follows its text has no bounds to check.
    ModifyLayout(LAYOUT_SHRINKTOFIT, 0);
}

int GEditText::LoadMembers(GResourceFile* file) {
    // 0, the default, means no limit.
    GUI_ReadULong(file, "GEditText.mMaxChars", mMaxChars, 0);
    GUI_ReadFlags(file, "GEditText.mFilter", mFilter, GEditText_FilterTable, 0);
    GUI_ReadFlags(file, "GEditText.mEditStyle", mEditStyle, GEditText_StyleTable, 0);
    return GText::LoadMembers(file);
}

int GEditText::SaveMembers(GResourceFile* file) {
    GUI_WriteULong(file, "GEditText.mMaxChars", mMaxChars, 0);
    GUI_WriteFlags(file, "GEditText.mFilter", mFilter, GEditText_FilterTable, 0);
    GUI_WriteFlags(file, "GEditText.mEditStyle", mEditStyle, GEditText_StyleTable, 0);
    return GText::SaveMembers(file);
}

// ---- caret and selection -------------------------------------------------------------------

int GEditText::GetCaret() const { return std::clamp(int(mCaret), 0, GetText().GetLength()); }

int GEditText::GetAnchor() const {
    // Without multi-select the anchor is the caret, so no range can arise whatever mAnchor holds.
    // Both are clamped on reading, because a SetText can shorten the text below the stored index.
    return IsMultiSelect() ? std::clamp(int(mAnchor), 0, GetText().GetLength()) : GetCaret();
}

void GEditText::SetCaret(int index, bool collapse) {
    // Any index may be passed; it ends up between 0 and the text length.
    index = std::clamp(index, 0, GetText().GetLength());
    if (HasFocus() && index != mCaret)
        if (GDC* dc = GetDC()) dc->ResetCaret();  // the caret shows at once where it went
    mCaret = index;
    // With collapse false the anchor stays and the range grows: from 3 and 3, a step to the right
    // gives caret 4 and anchor 3, which selects one character.
    if (!IsMultiSelect() || collapse) mAnchor = mCaret;
}

void GEditText::SetAnchor(int index) { mAnchor = std::clamp(index, 0, GetText().GetLength()); }

void GEditText::MoveCaret(int count, bool collapse) { SetCaret(GetCaret() + count, collapse); }

void GEditText::SelectAll() {
    if (GetText().IsEmpty()) return;
    mAnchor = 0;
    // False keeps the anchor at 0 that was just set.
    SetCaret(GetText().GetLength(), false);
    // -1 tells that only caret or selection moved; after an edit, the caret index is passed
    // instead.
    Changed(-1);
}

// The double-click rule: a word with its trailing blanks, a punctuation character with its
// trailing blanks, or a run of blanks with the word before it.
void GEditText::SelectWord(int index) {
    const GUIStr& text = GetText();
    const int length = text.GetLength();
    if (!length) return;
    // An index behind the last character, as a click at the end gives, counts as the last one.
    index = std::min(index, length - 1);
    int lo = index, hi = index;
    auto at = [&](int i) { return CharAt(text, i); };
    if (IsBlank(at(index))) {
        // hi ends up one past the blanks and lo on the last character before them. In "foo  bar"
        // with index 3, hi becomes 5 and lo 2, then the walk to the word's start takes lo to 0, so
        // "foo  " is selected.
        do ++hi;
        while (IsBlank(at(hi)));
        while (IsBlank(at(lo))) --lo;
        // A punctuation character before the blanks is taken alone; for anything else, the letters
        // and digits before it are added.
        if (!IsPunct(at(lo)))
            while (IsAlnum(at(lo - 1))) --lo;
    } else if (IsPunct(at(index))) {
        // In "a, b" with index 1 this selects the comma and the blank after it. A word works the
        // same way but grows to both sides first.
        ++hi;
        while (IsBlank(at(hi))) ++hi;
    } else {
        while (IsAlnum(at(lo - 1))) --lo;
        while (IsAlnum(at(hi))) ++hi;
        while (IsBlank(at(hi))) ++hi;
    }
    // Blanks at the very start of the text lead lo to -1.
    lo = std::max(lo, 0);
    hi = std::min(hi, length);
    // A character of none of these classes can leave an empty range; the selection then stays as
    // it was.
    if (lo == hi) return;
    mAnchor = lo;
    SetCaret(hi, false);
    Changed(-1);
}

GUIStr GEditText::GetSelectedText() const {
    GUIStr out;
    if (!IsMultiSelect()) return out;
    const int caret = GetCaret(), anchor = GetAnchor();
    GetText().Mid(std::min(caret, anchor), std::abs(caret - anchor), out);
    return out;
}

bool GEditText::IsInSelection(int index, int a, int b) {
    // Both ends count: for 2 and 5, index 5 is inside although the selected characters are 2 to 4.
    // An empty range contains nothing.
    return a != b && std::min(a, b) <= index && index <= std::max(a, b);
}

void GEditText::DeleteSelection() {
    if (!HasSelection()) return;
    // Read before the text is changed, since both getters clamp to the current length.
    const int lo = std::min(GetCaret(), GetAnchor()), hi = std::max(GetCaret(), GetAnchor());
    SetText(WithoutRange(GetText(), lo, hi));
    // Collapsing matters here, or the old anchor would mark text that has moved up. From "abcdef"
    // with 1 to 4 selected remains "aef" with the caret at 1.
    SetCaret(lo, true);
}

// ---- typing --------------------------------------------------------------------------------

bool GEditText::InsertChar(int c, bool wide) {
    if (IsReadOnly() || !c) return false;
    // The case is forced before the filter is asked, so the filter judges the character that will
    // be stored.
    if (mEditStyle & ETS_FORCEUPPER) c = crt_toupper(c);
    if (mEditStyle & ETS_FORCELOWER) c = crt_tolower(c);
    // Any answer but 0 refuses the character. At this point the selection is still there, so a
    // filtered key changes nothing.
    if (SendEvent(EEVENT_FILTERCHAR, c, GetCaret())) return false;
    // Comes before the length check, because the new character takes the place of the selection: a
    // full field with two characters selected still accepts one.
    DeleteSelection();
    if (mMaxChars && uint32_t(GetText().GetLength()) >= mMaxChars) return false;
    // Built as a copy, so the space check can refuse it before the text is touched.
    GUIStr copy(GetText());
    if (wide)
        copy.Insert(GetCaret(), char16_t(c & 0xFFFF));
    else
        copy.Insert(GetCaret(), char(c & 0xFF));
    if ((mEditStyle & ETS_LIMITTOBOUNDS) && !HasLayout(LAYOUT_SHRINKTOFIT, false) && !FitsBounds(copy))
        return false;
    SetText(copy);
    // Follows SetText because SetCaret clamps to the current length: with "ab" and the caret at 2,
    // moving first would leave it at 2 instead of 3.
    MoveCaret(1, true);
    return true;
}

bool GEditText::ReplaceChar(int c, bool wide) {
    if (IsReadOnly() || !c) return false;
    if (mMaxChars && uint32_t(GetText().GetLength()) >= mMaxChars) return false;
    // Asked ahead of the deletion, so a character the filter refuses does not cost the one it was
    // meant to replace.
    if (SendEvent(EEVENT_FILTERCHAR, c, GetCaret())) return false;
    // Takes away the character before the caret, or the selection; at index 0 with nothing
    // selected there is none, and the call just inserts.
    BackspaceChar();
    return InsertChar(c, wide);
}

bool GEditText::FitsBounds(const GUIStr& candidate) {
    GDC* dc = GetDC();
    // Nothing can be measured without a device, so the answer is no and the character is refused.
    if (!dc) return false;
    const uint32_t oldFont = dc->SelectFont(GetFont());
    const GUIStr saved(GetText());
    // The line functions measure the control's own text, so the candidate is put in for a moment
    // and the saved copy is put back below. Every way out after this point must restore both text
    // and font.
    SetText(candidate);
    GRect area;
    GetTextArea(area);
    GUIStr line;
    GRect rect, joined;
    GTextLineIter iter;
    bool fits = true;
    if (GetFirstLine(&line, &rect, &iter)) {
        joined = rect;
        while (GetNextLine(&line, &rect, &iter)) joined.Union(rect);
        // The empty line that a final line break opens is added by hand: with a font height of 12,
        // "ab" and a break need 24.
        if (CharAt(candidate, candidate.GetLength() - 1) == '\n') joined.height += dc->GetFontHeight();
        fits = joined.width <= area.width && joined.height <= area.height;
    }
    SetText(saved);
    dc->SelectFont(oldFont);
    return fits;
}

void GEditText::BackspaceChar() {
    if (IsReadOnly()) return;
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    if (!GetCaret()) return;
    // Caret first, then the character now behind it: in "abc" with the caret at 2, it goes to 1
    // and "b" is removed.
    MoveCaret(-1, true);
    GUIStr copy(GetText());
    copy.Delete(GetCaret());
    SetText(copy);
}

void GEditText::DeleteChar() {
    if (IsReadOnly()) return;
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    // At the end of the text there is nothing behind the caret. Otherwise the caret stays and the
    // text moves up to it.
    if (GetCaret() >= GetText().GetLength()) return;
    GUIStr copy(GetText());
    copy.Delete(GetCaret());
    SetText(copy);
}

void GEditText::SetMaxChars(uint32_t count) {
    mMaxChars = count;
    // A new limit also cuts text that is already there: 4 turns "abcdef" into "abcd". A caret
    // beyond the cut is brought back by the clamping in GetCaret.
    if (!count || uint32_t(GetText().GetLength()) <= count) return;
    GUIStr cut;
    GetText().Mid(0, int(count), cut);
    SetText(cut);
}

// ---- clipboard -----------------------------------------------------------------------------

bool GEditText::Cut() {
    if (IsReadOnly() || !HasSelection()) return false;
    // The text goes only after the clipboard has taken it, so a failure loses nothing.
    if (!GUI_SetClipboard(GetSelectedText())) return false;
    DeleteSelection();
    return true;
}

bool GEditText::Copy() { return HasSelection() && GUI_SetClipboard(GetSelectedText()); }

bool GEditText::Paste() {
    GDC* dc = GetDC();
    GUIStr clip;
    if (IsReadOnly() || !dc || !GUI_GetClipboard(clip) || clip.IsEmpty()) return false;
    const uint32_t oldFont = dc->SelectFont(GetFont());
    // The characters then go in one at a time under the same rules as typing, up to the first that
    // is refused: "12a3" into a number field leaves "12". The result is true all the same.
    DeleteSelection();
    for (int i = 0; i < clip.GetLength(); ++i)
        if (!InsertChar(CharAt(clip, i), clip.IsWide())) break;
    dc->SelectFont(oldFont);
    return true;
}

// ---- the pad's character set ---------------------------------------------------------------

void GEditText::SetCharSet(const char* set) {
    // Only the pointer is kept, so the string must live as long as it is in use here.
    mCharSet = set;
    mCharIndex = 0;
}

int GEditText::NextSetChar() {
    const int length = mCharSet ? int(std::strlen(mCharSet)) : 0;
    // Null and empty sets give 0, which InsertChar and ReplaceChar turn down.
    if (!length) return 0;
    // Wraps at the end: after index 62 of the default set comes 0.
    mCharIndex = (mCharIndex + 1) % length;
    return uint8_t(mCharSet[mCharIndex]);
}

int GEditText::PrevSetChar() {
    const int length = mCharSet ? int(std::strlen(mCharSet)) : 0;
    if (!length) return 0;
    if (--mCharIndex < 0) mCharIndex = length - 1;
    return uint8_t(mCharSet[mCharIndex]);
}

int GEditText::CurrentSetChar() {
    const int length = mCharSet ? int(std::strlen(mCharSet)) : 0;
    if (!length) return 0;
    // Only the two step functions move the index; this one just brings it into range.
    mCharIndex = std::clamp(int(mCharIndex), 0, length - 1);
    return uint8_t(mCharSet[mCharIndex]);
}

// ---- filters and events --------------------------------------------------------------------

// The flags in their order; -1 when none decided.
int GEditText::RejectedByFlags(int c, int caret) {
    // This check comes first, so a character missing from the font is refused even when a later
    // flag would let it in.
    if (mFilter & FILTER_ENSUREINFONT) {
        GDC* dc = GetDC();
        if (!dc) return 1;
        const uint32_t oldFont = dc->SelectFont(GetFont());
        int32_t code, x, y, advance, lineA, lineB;
        const bool known = dc->GetCharInfo(c, &code, &x, &y, &advance, &lineA, &lineB);
        // The font selected before is put back ahead of both ways out.
        dc->SelectFont(oldFont);
        if (!known) return 1;
    }
    const bool leadingBlank = c == ' ' && caret == 0;
    // The lower limit matters, since strchr would find the closing zero of the list for a code of
    // 0. The upper one leaves characters outside ASCII alone.
    const bool pathChar = leadingBlank || (c > 0 && c < 0x80 && std::strchr(kFilePathChars, c));
    if ((mFilter & FILTER_ALPHA) && IsAlpha(c)) return 1;
    if ((mFilter & FILTER_NUMERIC) && IsDigit(c)) return 1;
    if ((mFilter & FILTER_PUNCT) && IsPunct(c)) return 1;
    // Looks at the blank alone; a tab is left for FilterChar to refuse.
    if ((mFilter & FILTER_WHITESPACE) && c == ' ') return 1;
    if ((mFilter & FILTER_LEADINGWHITESPACE) && leadingBlank) return 1;
    if ((mFilter & FILTER_HTMLTOKENS) && (c == '&' || c == '<' || c == '>')) return 1;
    if ((mFilter & FILTER_FORFILEPATH) && pathChar) return 1;
    // Each file filter is stricter than the one before: an extension also refuses the backslash,
    // and a file name the dot as well.
    if ((mFilter & FILTER_FORFILEEXT) && (pathChar || c == '\\')) return 1;
    if ((mFilter & FILTER_FORFILENAME) && (pathChar || c == '\\' || c == '.')) return 1;
    // The one flag that can also accept, so it comes after all that refuse. It lets digits and "-"
    // through at any position and refuses the rest, "." included.
    if (mFilter & FILTER_FORNUMBER) return IsDigit(c) || c == '-' ? 0 : 1;
    return -1;
}

int GEditText::FilterChar(int c, int caret) {
    if (mFilter) {
        const int decided = RejectedByFlags(c, caret);
        // 0 accepts and 1 refuses; only -1 goes on to the general rule.
        if (decided >= 0) return decided;
    }
    // What remains after this line are control codes below 32, and of those only the line break
    // can still be accepted.
    if (IsAlnum(c) || c == ' ' || IsPunct(c) || c > 32) return 0;
    if (c == '\n' && (mEditStyle & ETS_WANTRETURN) && IsMultiLine()) return 0;
    return 1;
}

void GEditText::ValidateText(int) {
    const char* narrow = GetText().GetAnsi();
    // The answer goes along as the second value of a posted event, so OnInvalidString runs later
    // and not within this check.
    if (int answer = SendEvent(EEVENT_FILTERSTRING, int(reinterpret_cast<intptr_t>(narrow)), 0))
        PostEvent(EEVENT_INVALIDSTRING, 0, answer);
}

int GEditText::EventProc(int id, int p1, int p2) {
    switch (id) {
        case EEVENT_SETMAXCHAR:
            SetMaxChars(uint32_t(p1));
            return 1;
        case EEVENT_STARTEDIT:
            OnStartEdit();
            break;
        case EEVENT_INVALIDSTRING:
            OnInvalidString(p2);
            break;
        case EEVENT_CHARCHANGED:
            OnCharChanged(p1);
            break;
        case EEVENT_FILTERCHAR:
            // Returned at once and not passed on to GText: the value itself is the verdict that
            // InsertChar waits for.
            return FilterChar(p1, p2);
        case EEVENT_FILTERSTRING:
            return FilterString(reinterpret_cast<const char*>(intptr_t(p1)));
        case EEVENT_ENDEDIT:
            ValidateText(p2);
            break;
        default:
            break;
    }
    return GText::EventProc(id, p1, p2);
}

// ---- start and end of editing --------------------------------------------------------------

void GEditText::OnFocusSet(GUI* oldFocus) {
    // Sent, not posted, so the saved text and the caret are in place before the base class reacts
    // to the focus.
    SendEvent(EEVENT_STARTEDIT, 0, 0);
    GText::OnFocusSet(oldFocus);
}

void GEditText::OnStartEdit() {
    if (GDC* dc = GetDC()) dc->ResetCaret();
    // What OnCancel and RestoreText go back to.
    mSavedText = GetText();
    const int length = GetText().GetLength();
    if (IsMultiSelect() && !IsMultiLine()) {
        // Selects the whole text, so the first typed character replaces it.
        mAnchor = 0;
        SetCaret(length, false);
    } else if (!IsMultiLine()) {
        SetCaret(length, true);
    } else {
        // For a text on the screen, the point 0, 0 lies above and to the left of it, which gives
        // the start of the first line. An answer of -1 is clamped to 0.
        SetCaret(PointToChar(GPoint(0, 0)), true);
    }
}

void GEditText::OnFocusLost(GUI* newFocus) {
    if (!IsReadOnly()) SendEvent(EEVENT_ENDEDIT, 0, 0);
    // Ends a selection by mouse that is still under way when the focus goes.
    ReleaseCapture();
    GText::OnFocusLost(newFocus);
}

void GEditText::OnAccept() {
    // The last value is 1 here and 0 when the focus is lost.
    if (!IsReadOnly()) SendEvent(EEVENT_ENDEDIT, 0, 1);
    GText::OnAccept();
}

void GEditText::OnCancel() {
    SetText(mSavedText);
    GText::OnCancel();
}

void GEditText::RestoreText() {
    if (!HasFocus()) return;
    SetText(mSavedText);
    // Caret at the end and anchor at 0: with multi-select, the restored text is selected as a
    // whole.
    mCaret = GetText().GetLength();
    mAnchor = 0;
}

// ---- caret geometry ------------------------------------------------------------------------

GPoint GEditText::CharToPoint(int index) {
    GRect area;
    GetTextArea(area);
    // Used as it is when there is no device. The result is the top of the caret, in screen
    // coordinates and with the scroll position added.
    GPoint point(area.x, area.y);
    GDC* dc = GetDC();
    if (!dc) return ClientToScreen(point + GetScrollPos());
    dc->SelectFont(GetFont());
    auto alignedX = [&] {
        if (mTextStyle & TS_RIGHT) return area.Right();
        if (mTextStyle & TS_CENTER) return area.x + area.width / 2;
        return area.x;
    };
    GUIStr line;
    GRect rect;
    GTextLineIter iter;
    // An empty text has no line to measure, so the caret stands where the alignment would put the
    // first character.
    if (!GetFirstLine(&line, &rect, &iter)) {
        if (mTextStyle & TS_CENTER)
            point.x = area.x + area.width / 2;
        else if (mTextStyle & TS_RIGHT)
            point.x = area.Right();
    } else {
        bool found = false;
        // The end counts as part of the line, so the position behind the last character is found
        // too. Where one line ends and the next begins, the earlier line wins.
        do found = iter.start <= index && index <= iter.start + iter.length;
        while (!found && GetNextLine(&line, &rect, &iter));
        if (found) {
            GUIStr prefix;
            GRect extent;
            line.Mid(0, index - iter.start, prefix);
            // The width of the characters before the index gives the distance from the line's left
            // edge.
            point.x = rect.x + (dc->GetTextExtent(prefix, extent) ? extent.Right() : 0);
            point.y = rect.y;
        }
    }
    // The search above leaves such an index on the line that the break ends. In text "ab", break,
    // "cd", index 3 is found on the first line, so it moves down one line and back to the aligned
    // edge.
    if (index > 0 && CharAt(GetText(), index - 1) == '\n') {
        point.y += dc->GetFontHeight();
        point.x = alignedX();
    }
    return ClientToScreen(point + GetScrollPos());
}

int GEditText::PointToChar(const GPoint& point) {
    GDC* dc = GetDC();
    // -1 means that no position could be found, also when there is no line; callers have to expect
    // it.
    if (!dc) return -1;
    dc->SelectFont(GetFont());
    GUIStr line;
    GRect rect;
    GTextLineIter iter;
    if (!GetFirstLine(&line, &rect, &iter)) return -1;
    const GUIStr& text = GetText();
    const int length = text.GetLength();
    auto onScreen = [&] { return ClientToScreen(rect + GetScrollPos()); };
    GRect screen = onScreen();
    // Points above the first line count as on it, points below the last one give the end of the
    // text. A single-line control uses its one line at any height.
    if (point.y >= screen.Bottom() && IsMultiLine()) {
        while (!(screen.y <= point.y && point.y < screen.Bottom())) {
            if (!GetNextLine(&line, &rect, &iter)) return length;
            screen = onScreen();
        }
    }
    const int start = iter.start, count = iter.length;
    if (point.x <= screen.x) return start;
    if (point.x >= screen.Right()) {
        const int end = start + count;
        // To the right of a line the caret must not slip onto the next one. With "ab", break,
        // "cd", the first line ends at 3 and gives 2, before the break; the last ends at 5, the
        // text length, and gives 5.
        return end == length && CharAt(text, end - 1) != '\n' ? end : end - 1;
    }
    // Looks from the right for the longest beginning that ends left of the point. With "abcd" at 8
    // units each and the point at 20, three characters reach 24 and two reach 16, so k is 2 and
    // the caret goes to 3, behind the "c".
    int k = count - 1;
    for (; k > 0; --k) {
        GUIStr prefix;
        GRect extent;
        line.Mid(0, k, prefix);
        if (!dc->GetTextExtent(prefix, extent)) break;
        if (point.x - screen.x > extent.Right()) break;
    }
    return CharAt(text, start + k + 1) == '\n' ? start + k : start + k + 1;
}

// ---- keyboard, characters and pad ----------------------------------------------------------

bool GEditText::TypeChar(int c, uint32_t modifiers) {
    if (!InsertChar(c, modifiers & kWideChar)) return false;
    // Reached only when the character went in; the caret is already behind it.
    Changed(GetCaret());
    return true;
}

void GEditText::MoveToLineEdge(int dx, bool collapse) {
    // Goes sideways at the height of the caret. The callers pass a distance of 10000, far beyond
    // the line, so PointToChar answers with its start or its end.
    const GPoint at = CharToPoint(GetCaret());
    SetCaret(PointToChar(GPoint(at.x + dx, at.y)), collapse);
    Changed(-1);
}

// True when the caret moved; the line is looked up one step of dy from the caret.
bool GEditText::MoveVertically(int dy, bool collapse) {
    const GPoint at = CharToPoint(mCaret);
    const int index = PointToChar(GPoint(at.x, at.y + dy));
    // A step that does not lead in the wanted direction is dropped. On the last line, down finds
    // no further line and leads to the end of the text, unless the caret is there already.
    if (index < 0 || (dy < 0 ? index >= GetCaret() : index <= GetCaret())) return false;
    SetCaret(index, collapse);
    Changed(-1);
    return true;
}

bool GEditText::OnKeyDown(int key, uint32_t modifiers) {
    // Shift keeps the anchor, so every movement key below also extends the selection.
    const bool collapse = !(modifiers & kShift);
    const bool ctrl = modifiers & kCtrl, alt = modifiers & kAlt;
    const bool first = FirstPress(modifiers);
    switch (key) {
        case KEY_ESCAPE:
            // Leaves the switch by break, so the base class sees the key as well; the cases that
            // return true keep it to themselves.
            PostEvent(WEVENT_CANCEL, 0, 0);
            break;
        case KEY_BACKSPACE:
            BackspaceChar();
            Changed(GetCaret());
            return true;
        case KEY_ENTER:
            if ((mEditStyle & ETS_WANTRETURN) && IsMultiLine() && !ctrl && !alt) {
                // The key is used up even if the break is refused, so a full field does not accept
                // by mistake.
                TypeChar('\n', modifiers);
                return true;
            }
            if (first) PostEvent(WEVENT_ACCEPT, 0, 0);
            break;
        case KEY_A:
            if (first && ctrl && IsMultiSelect()) {
                SelectAll();
                return true;
            }
            break;
        case KEY_X:
            // With nothing selected Cut gives false, and the key goes on to the base class.
            if (first && ctrl && Cut()) return true;
            break;
        case KEY_C:
            if (first && ctrl && Copy()) return true;
            break;
        case KEY_V:
            // No test for a first press: holding the keys pastes again and again.
            if (ctrl && Paste()) return true;
            break;
        case KEY_HOME:
            if (ctrl) {
                SetCaret(0, collapse);
                Changed(-1);
            } else {
                MoveToLineEdge(-10000, collapse);
            }
            return true;
        case KEY_END:
            if (ctrl) {
                SetCaret(GetText().GetLength(), collapse);
                Changed(-1);
            } else {
                MoveToLineEdge(10000, collapse);
            }
            return true;
        case KEY_LEFT:
        case KEY_RIGHT:
            if (alt) break;
            MoveCaret(key == KEY_LEFT ? -1 : 1, collapse);
            Changed(-1);
            return true;
        case KEY_UP:
        case KEY_DOWN:
            if (alt || !IsMultiLine()) break;
            MoveVertically(key == KEY_UP ? -GetFontHeight() : GetFontHeight(), collapse);
            // Used up even at the first or last line, where the caret does not move.
            return true;
        case KEY_PAGEUP:
        case KEY_PAGEDOWN: {
            const int32_t height = GetFontHeight();
            // A font height of 0 would divide by zero in the next step.
            if (alt || !IsMultiLine() || !height) break;
            // Whole lines only: 12 units per line in a control 100 high gives 8 lines, a step of
            // 96.
            const int32_t step = height * (mBounds.height / height);
            MoveVertically(key == KEY_PAGEUP ? -step : step, collapse);
            return true;
        }
        case KEY_DELETE:
            DeleteChar();
            Changed(GetCaret());
            return true;
        default:
            break;
    }
    return GText::OnKeyDown(key, modifiers);
}

bool GEditText::OnChar(int c, uint32_t modifiers) {
    // With Ctrl or Alt held the character belongs to a shortcut and is not typed. One that is
    // refused goes to the base class.
    if (!(modifiers & (kCtrl | kAlt)) && TypeChar(c, modifiers)) return true;
    return GText::OnChar(c, modifiers);
}

bool GEditText::OnButtonDown(int button, uint32_t modifiers) {
    const bool wide = modifiers & kWideChar;
    bool done = false;
    switch (button) {
        // 7 and 8 accept and cancel, as in the dialog; 3 puts in the current character of the set,
        // 4 deletes, 5 and 6 step through the set.
        case 7:
            if (FirstPress(modifiers)) PostEvent(WEVENT_ACCEPT, 0, 0);
            break;
        case 8:
            if (FirstPress(modifiers)) PostEvent(WEVENT_CANCEL, 0, 0);
            break;
        case 3:
            done = TypeChar(CurrentSetChar(), modifiers);
            break;
        case 4:
            BackspaceChar();
            Changed(GetCaret());
            return true;
        case 5:
        case 6: {
            // The set moves on even when the replacement is refused.
            const int c = button == 5 ? NextSetChar() : PrevSetChar();
            // Replaces the character before the caret, so pressing 5 repeatedly turns an "A" into
            // "B", then "C", in the same place.
            done = ReplaceChar(c, wide);
            if (done) Changed(GetCaret());
            break;
        }
        default:
            break;
    }
    return done || GText::OnButtonDown(button, modifiers);
}

// ---- mouse ---------------------------------------------------------------------------------

bool GEditText::OnMouseDown(int button, uint32_t modifiers) {
    if (button != 0 || !HasFocus()) return GText::OnMouseDown(button, modifiers);
    const int index = PointToChar(GUI_GetMousePos());
    if (HasCapture() || index < 0) return true;
    // Holding the capture lets a drag go on outside the control until the button is released or
    // the focus goes.
    SetCapture();
    if (IsMultiSelect() && (modifiers & GMOD_DOUBLECLICK)) {
        // The first click has set the caret, so a second one at the same place finds it there and
        // takes the word.
        if (index == mCaret) {
            SelectWord(index);
            return true;
        }
        const int lo = std::min(GetCaret(), GetAnchor()), hi = std::max(GetCaret(), GetAnchor());
        // With everything selected already, a double click skips this step and just sets the
        // caret, which clears the selection.
        const bool whole = lo == 0 && hi == GetText().GetLength();
        if (IsInSelection(index, GetCaret(), GetAnchor()) && !whole) {
            SelectAll();
            return true;
        }
    }
    SetCaret(index, !(modifiers & kShift));
    if (FirstPress(modifiers)) Changed(-1);
    return true;
}

bool GEditText::OnMouseMove(const GPoint& move, uint32_t modifiers) {
    if (!HasCapture()) return GText::OnMouseMove(move, modifiers);
    const int index = PointToChar(GUI_GetMousePos());
    if (index >= 0 && index != mCaret) {
        // The anchor stays where the button went down, so dragging selects; without multi-select
        // only the caret moves.
        SetCaret(index, !IsMultiSelect());
        Changed(-1);
    }
    return true;
}

bool GEditText::OnMouseUp(int button, uint32_t modifiers) {
    ReleaseCapture();
    return GText::OnMouseUp(button, modifiers);
}

bool GEditText::OnSetCursor(GDC* dc) {
    // The capture counts too, so the text cursor stays while a drag runs outside the control.
    if (!(mEditStyle & ETS_HIDCARET) && IsEnabled() && (HitTest() || HasCapture()) && dc) {
        dc->SetCursor(CURSOR_TEXT);
        return true;
    }
    return GText::OnSetCursor(dc);
}

// ---- drawing -------------------------------------------------------------------------------

void GEditText::OnDraw(GDC* dc) {
    const GRect view = dc->GetViewRect();
    // The caret is drawn inside this clip as well, after the text and so on top of it. The same
    // flag decides below whether the clip is taken off again.
    if (mTextStyle & TS_CLIP) dc->PushClip(view & dc->GetClipRect());
    GText::OnDraw(dc);
    if (!(mEditStyle & ETS_HIDCARET) && HasFocus())
        DrawCaret(dc, CharToPoint(GetCaret()) - GPoint(view.x, view.y));
    if (mTextStyle & TS_CLIP) dc->PopClip();
}

void GEditText::DrawCaret(GDC* dc, const GPoint& point) {
    // Off for part of the blinking, when nothing is drawn.
    if (!dc->IsCaretOn()) return;
    const int32_t height = dc->GetFontHeight();
    if (!height) return;
    const GRect& view = dc->GetViewRect();
    // Puts back the view's corner that OnDraw took off, so the line starts at the screen position.
    const GPoint top = point + GPoint(view.x, view.y);
    GColor color;
    dc->GetColor(color, CLRS_CARET);
    dc->DrawLine(top, top + GPoint(0, height), color, color);
}

void GEditText::DrawTextLine(GDC* dc, const GUIStr& line, const GRect& rect, GColor color, int start) {
    if (!(mEditStyle & ETS_HIDCARET) && HasFocus() && HasSelection()) {
        // start is the index of this line's first character in the whole text, so it can be
        // compared with caret and anchor.
        const int lo = std::min(GetCaret(), GetAnchor()), hi = std::max(GetCaret(), GetAnchor());
        int end = start + line.GetLength();
        // The line break itself has no width to mark.
        if (CharAt(line, line.GetLength() - 1) == '\n') --end;
        if (start < hi && lo <= end) {
            GRect mark = rect;
            if (lo < start && hi > end) {
            } else if (lo < start) {
                // The selection began on an earlier line and ends here, so the mark runs from the
                // line's left edge. If it covers the whole line, the rectangle stays as it is.
                mark.width = CharToPoint(hi).x - rect.x;
            } else {
                const GPoint from = lo == start ? GPoint(rect.x, rect.y) : CharToPoint(lo);
                // Starts at lo and stops at the line's end if the selection goes on: for a line
                // from 10 to 15 and a selection from 12 to 20, it reaches from 12 to 15.
                mark = GRect(from.x, from.y, CharToPoint(std::min(hi, end)).x - from.x, rect.height);
            }
            // Keeps a narrow mark visible, such as that of an empty line within the selection.
            if (mark.width < 4) mark.width = 3;
            GColor hilite;
            dc->DrawRect(mark, dc->GetColor(hilite, CLRS_HILITE), true);
        }
    }
    // The palette colour replaces the one passed in. Being disabled is tested before the focus, so
    // it wins.
    if (mEditStyle & ETS_PALETTE) {
        dc->SelectPalette(GetPalette());
        const uint32_t index = !IsEnabled() ? CLRS_DISABLED : !HasFocus() ? CLRS_NORMAL : CLRS_FOCUS;
        dc->GetColor(color, index);
    }
    GText::DrawTextLine(dc, line, rect, color, start);
}

void GEditText::EndDraw(GDC* dc) {
    GText::EndDraw(dc);
    AutoScroll();
}

// Keeps the caret inside the text area from the next frame on: the text moves by exactly the
// caret's overshoot.
void GEditText::AutoScroll() {
    if (mEditStyle & ETS_NOAUTOSCROLL) return;
    if (!(mTextStyle & TS_CLIP) || !HasFocus()) {
        // A control without clipping or focus shows its text from the start again.
        SetScrollPos(GPoint(0, 0));
        return;
    }
    GPoint scroll = GetScrollPos();
    GRect area;
    GetTextArea(area);
    area = ClientToScreen(area);
    const int32_t height = GetFontHeight();
    // Written back clamped, since the mouse handlers compare with the stored value directly.
    mCaret = GetCaret();
    mAnchor = std::clamp(int(mAnchor), 0, GetText().GetLength());
    // A scroll above 0 would push the start of the text away from its edge.
    scroll.x = std::min(scroll.x, 0);
    scroll.y = std::min(scroll.y, 0);
    // Set before measuring, because CharToPoint adds the current scroll position.
    SetScrollPos(scroll);
    const GPoint caret = CharToPoint(GetCaret());
    // With the right edge at 200 and the caret at 230, the scroll goes down by 30 and the caret
    // lands on the edge.
    if (caret.x > area.Right())
        scroll.x += area.Right() - caret.x;
    else if (caret.x < area.x)
        scroll.x += area.x - caret.x;
    // Only several lines in a box of fixed size scroll up and down. The caret's lower end counts
    // at the bottom, its top at the upper edge.
    if (!HasLayout(LAYOUT_SHRINKTOFIT, false) && IsMultiLine()) {
        if (caret.y + height > area.Bottom())
            scroll.y += area.Bottom() - (caret.y + height);
        else if (caret.y < area.y)
            scroll.y += area.y - caret.y;
    }
    SetScrollPos(scroll);
}
