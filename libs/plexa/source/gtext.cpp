// Breaks a widget's text into lines, aligns and measures them, shrinks the widget to fit and draws
// it; a second, plainer widget draws its text in one call. Lines come one at a time from
// GetFirstLine and then GetNextLine, which keep their place in a GTextLineIter, and shrinking and
// drawing walk the same lines. Measuring uses the font selected in the current drawing context, so
// OnLayout and OnDraw select the widget's font before the walk. Word wrap builds each line in one
// shared scratch block, which must exist from TEXT_init to TEXT_restore and has one borrower at a
// time.
#define GUI_SOURCE "libs\\plexa\\source\\gtext"
#include "libs/plexa/include/gui/gtext.h"

#include <cstring>
#include <string>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gobject.h"

// LoadMembers and SaveMembers share this table, so the names are what resource files contain. No
// count is passed with it: the row with the null name marks the end.
const GIONameRow GText_StyleTable[] = {
    {"TS_MULTILINE", "multiline text (\\n causes line breaks)", TS_MULTILINE},
    {"TS_RIGHT", "Right aligned text", TS_RIGHT},
    {"TS_CENTER", "Center aligned text", TS_CENTER},
    {"TS_CLIP", "text clips to bounds", TS_CLIP},
    {"TS_WORDWRAP", "text wraps at bounds, includes TS_MULTILINE", TS_WORDWRAP},
    {"TS_OUTLINE", "text has outline of CLRS_TXTEDGE", TS_OUTLINE},
    {"TS_BACKGROUND", "text has background of CLRS_TXTBACKGROUND", TS_BACKGROUND},
    {"TS_VCENTER", "verticaly centers single line text in box", TS_VCENTER},
    {"TS_PASSWORD", "replaces single line text with mPasswordChar char", TS_PASSWORD},
    {nullptr, nullptr, 0},
};

// ---- the scratch block ---------------------------------------------------------------------

namespace {
void* gTextBlock = nullptr;
int32_t gTextInUse = 0;  // refuses a nested request; not a lock

// Styles that need the line breaker; without any of them the text is drawn in one call.
constexpr uint32_t kLayoutBits = TS_MULTILINE | TS_RIGHT | TS_CENTER | 0x10 | TS_VCENTER | TS_PASSWORD;

// Returns -1 when the character is absent. WrapLine relies on that: -1 lies before any word start,
// so a text without a newline never ends a line early.
int32_t IndexOf(const GUIStr& text, int c, int32_t from) {
    for (int32_t i = from; i < text.GetLength(); ++i)
        if (text.GetAt(i) == c) return i;
    return -1;
}
}  // namespace

// On failure the block stays null, and TEXT_alloc then refuses every request.
int TEXT_init() {
    gTextInUse = 0;
    gTextBlock = GUI_MemAlloc("GText", GTEXT_WORKSIZE, 0);
    if (gTextBlock) return GUI_OK;
    GUI_FAIL("ERROR: not enough memory allocated. Need 35840");
    return GUI_ERROR(GUI_INTERNAL_ERROR);
}

// Resets the pointer and the count, so TEXT_init can run again. A block still on loan is gone
// after this call.
int TEXT_restore() {
    if (gTextBlock) GUI_MemFree(gTextBlock);
    gTextBlock = nullptr;
    gTextInUse = 0;
    return GUI_OK;
}

// Lends the whole block whatever the size asked for; byteCount is only checked against the limit.
// Null means already lent, not allocated or too large, and the caller has to handle it.
void* TEXT_alloc(uint32_t byteCount) {
    if (gTextInUse || !gTextBlock || byteCount > GTEXT_WORKSIZE) return nullptr;
    gTextInUse = 1;
    return gTextBlock;
}

void TEXT_free(void* block) {
    if (!block) return;
    // A stranger's pointer must not release the block: the count would go below 0 and every
    // later wrapped line would be refused.
    if (block != gTextBlock) {
        GUI_FAIL("ERROR: TEXT_free not a memblock");
        return;
    }
    // A second return of the same block finds the count at 0 and leaves it there.
    if (gTextInUse > 0) --gTextInUse;
}

// ---- GText ---------------------------------------------------------------------------------

GText::GText(GUI* parent) : GWidget(parent) {
    // The first argument clears style bits and the second sets them: text starts out visible,
    // outside the tab order and disabled.
    ModifyStyle(GS_HIDE | GS_TAB, GS_DISABLE);
    SetColor(GColor(0xFFFFFFFFu));
}

int GText::LoadMembers(GResourceFile* file) {
    // The last argument is the default for a missing key, so loading overwrites a value set
    // earlier, with 0 if the file does not name it.
    GUI_ReadFlags(file, "GText.mTextStyle", mTextStyle, GText_StyleTable, 0);
    GUI_ReadInt(file, "GText.mMargin", mMargin, 0);
    GUI_ReadInt(file, "GText.mLineSpacing", mLineSpacing, 0);
    return GWidget::LoadMembers(file);
}

int GText::SaveMembers(GResourceFile* file) {
    GUI_WriteFlags(file, "GText.mTextStyle", mTextStyle, GText_StyleTable, 0);
    GUI_WriteInt(file, "GText.mMargin", mMargin, 0);
    GUI_WriteInt(file, "GText.mLineSpacing", mLineSpacing, 0);
    return GWidget::SaveMembers(file);
}

// The margin applies to the left and right only. A client width of 110 with a margin of 5 gives x
// 5 and width 100.
void GText::GetTextArea(GRect& out) const {
    out = GetClientRect();
    out.x += mMargin;
    out.width -= 2 * mMargin;
}

// Puts the previous font back, so a caller in the middle of measuring or drawing keeps its own.
// Without a drawing context the height is 0.
int32_t GText::GetFontHeight() const {
    GDC* dc = GetDC();
    if (!dc) return 0;
    const uint32_t old = dc->SelectFont(GetFont());
    const int32_t height = dc->GetFontHeight();
    dc->SelectFont(old);
    return height;
}

// Measures in whatever font is selected at the time; unlike GetFontHeight it does not select the
// widget's own.
bool GText::GetTextExtent(const GUIStr& text, GRect& out) const {
    GDC* dc = GetDC();
    return dc && dc->GetTextExtent(text, out);
}

// Right wins when both styles are set. For a line of 20 in an area of 100 the offset is 80 on the
// right and 50 - 10 = 40 in the center. A line wider than the area gets a negative offset and
// starts to the left of it.
int32_t GText::AlignOffset(const GRect& area, int32_t width) const {
    if (mTextStyle & TS_RIGHT) return area.width - width;
    if (mTextStyle & TS_CENTER) return area.width / 2 - width / 2;
    return 0;
}

// Collects whole words from start while they fit the area. A word runs up to and including
// the next blank, so a run of blanks makes words of its own; a word wider than the area stands
// alone on its line; a newline ends the line after it.
bool GText::WrapLine(const GUIStr& text, const GRect& area, int32_t start, GUIStr* line, GRect* rect) {
    const int32_t length = text.GetLength();
    const uint32_t unit = text.IsWide() ? 2 : 1;
    // Asks for the longest line possible, the whole rest of the text plus a terminator, in bytes:
    // wide text takes two a character, so half as many fit.
    void* block = TEXT_alloc(uint32_t(length + 1 - start) * unit);
    if (!block) return false;
    int32_t count = 0;
    auto append = [&](int32_t from, int32_t n) {
        for (int32_t i = 0; i < n; ++i, ++count) {
            const int c = text.GetAt(from + i);
            if (unit == 2)
                static_cast<char16_t*>(block)[count] = char16_t(c);
            else
                static_cast<char*>(block)[count] = char(c);
        }
    };
    const int32_t newline = IndexOf(text, '\n', start);
    int32_t words = 0;
    for (int32_t pos = start; pos < length;) {
        const int32_t wordStart = pos;
        const int32_t blank = IndexOf(text, ' ', pos);
        pos = blank >= 0 ? blank + 1 : length;
        GUIStr word;
        GRect wordRect;
        // True if the newline falls inside this word. In "aa\nbb cc" the first word would run to
        // the blank, and is cut after the newline to "aa\n".
        const bool endsLine = newline >= wordStart && newline < pos;
        text.Mid(wordStart, endsLine ? newline + 1 - wordStart : pos - wordStart, word);
        const bool measured = GetTextExtent(word, wordRect);
        // A word that can't be measured ends the line before it. If it is the first word the line
        // stays empty, and GetNextLine then stops the walk.
        if (!endsLine && !measured) break;
        // The first word is taken without a fit test, so a line makes progress even when the word
        // is too wide. In an area of 60, "aa " and "bb " make 30 + 30 and fit; "cc" would make 80
        // and goes to the next line.
        if (words && rect->width + wordRect.width > area.width) break;
        // Moves the word to the end of the line so far, so the union widens the line by the word's
        // width.
        wordRect.x += rect->width;
        rect->Union(wordRect);
        rect->x = 0;
        append(wordStart, word.GetLength());
        ++words;
        if (endsLine) break;
    }
    if (unit == 2) {
        static_cast<char16_t*>(block)[count] = 0;
        *line = static_cast<const char16_t*>(block);
    } else {
        static_cast<char*>(block)[count] = 0;
        *line = static_cast<const char*>(block);
    }
    // The block goes back before the next line is asked for; while it is lent, TEXT_alloc would
    // refuse that line.
    TEXT_free(block);
    return true;
}

// Steps over the line returned last, then takes the next one in one of four ways: masked, whole
// text, up to a newline, or wrapped. The caller selects the font beforehand.
bool GText::GetNextLine(GUIStr* line, GRect* rect, GTextLineIter* iter) {
    GDC* dc = GetDC();
    if (!dc) return false;
    const GUIStr& text = GetText();
    GRect area;
    GetTextArea(area);
    const int32_t lineHeight = dc->GetFontHeight() + mLineSpacing;
    if (text.IsEmpty()) return false;
    *line = "";
    *rect = GRect();
    const int32_t length = text.GetLength();
    // A newline belongs to the line it ends, so "ab\n" is used up after one line and no empty line
    // follows.
    if (iter->start + iter->length >= length) return false;
    iter->start += iter->length;
    iter->length = 0;

    // Comes before the multiline test, so masked text is a single line and its newlines are masked
    // too: "ab\ncd" becomes five characters. A password character of 0 turns masking off.
    if ((mTextStyle & TS_PASSWORD) && mPasswordChar) {
        *line = std::string(size_t(length), mPasswordChar).c_str();
        GetTextExtent(*line, *rect);
    } else if (!IsMultiLine()) {
        *line = text;
        GetTextExtent(*line, *rect);
    } else if (!IsWordWrap()) {
        const int32_t newline = IndexOf(text, '\n', iter->start);
        text.Mid(iter->start, newline >= 0 ? newline + 1 - iter->start : length - iter->start, *line);
        // The result is not checked: if measuring fails the line keeps its text with width 0, and
        // the walk goes on to the next line.
        GetTextExtent(*line, *rect);
    } else if (!WrapLine(text, area, iter->start, line, rect)) {
        return false;
    }

    iter->length = line->GetLength();
    rect->x = AlignOffset(area, rect->width) + area.x;
    rect->y = iter->y;
    rect->height = lineHeight;
    iter->y += lineHeight;
    // A line of length 0 would leave the start where it is and come back forever, so it ends the
    // walk.
    return iter->length != 0;
}

bool GText::GetFirstLine(GUIStr* line, GRect* rect, GTextLineIter* iter) {
    if (GetText().IsEmpty()) return false;
    *iter = GTextLineIter();
    // Centers one line only: a height of 40 and a font of 16 give y 12.
    if ((mTextStyle & TS_VCENTER) && !IsMultiLine()) iter->y = (mBounds.height - GetFontHeight()) / 2;
    if (GetNextLine(line, rect, iter)) return true;
    // Nothing could be laid out: an empty line where the caret of an empty line would stand.
    GRect area;
    GetTextArea(area);
    *line = "";
    rect->x = area.x + AlignOffset(area, 0);
    rect->y = iter->y;
    rect->width = 0;
    rect->height = GetFontHeight();
    return true;
}

// Without wrapping, the box first collapses to the edge or middle that must stay put, grows to the
// widest line and is then moved back. Right aligned at x 10 and width 100, the fixed edge is 110;
// a widest line of 50 with margins of 5 gives width 60 and x 50. Wrapped text keeps its width,
// since the line breaks depend on it. Empty text has no lines, so its height is unchanged.
void GText::ShrinkMultiLine(GDC* dc) {
    const int32_t fontHeight = dc->GetFontHeight();
    const bool wrap = IsWordWrap();
    GRect bounds = mBounds;
    if (!wrap) {
        if (mTextStyle & TS_RIGHT)
            bounds.x = bounds.Right();
        else if (mTextStyle & TS_CENTER)
            bounds.x += bounds.width / 2;
        bounds.width = 0;
    }
    GUIStr line;
    GRect rect;
    GTextLineIter iter;
    int32_t lines = 0;
    for (bool more = GetFirstLine(&line, &rect, &iter); more; more = GetNextLine(&line, &rect, &iter)) {
        ++lines;
        bounds.height = lines * (fontHeight + mLineSpacing);
        if (!wrap && rect.width + 2 * mMargin > bounds.width) bounds.width = rect.width + 2 * mMargin;
    }
    if (!wrap) {
        if (mTextStyle & TS_RIGHT)
            bounds.x -= bounds.width;
        else if (mTextStyle & TS_CENTER)
            bounds.x -= bounds.width / 2;
    }
    SetBounds(bounds);
}

void GText::OnLayout(uint32_t flags) {
    GDC* dc = GetDC();
    if (dc && (flags & LAYOUT_SHRINKTOFIT)) {
        const uint32_t old = dc->SelectFont(GetFont());
        if (IsMultiLine()) {
            ShrinkMultiLine(dc);
        } else {
            GRect extent;
            // If measuring fails the bounds stay as they are. Line spacing plays no part in this
            // single-line height.
            if (dc->GetTextExtent(GetText(), extent)) {
                GRect bounds = mBounds;
                bounds.width = extent.width + 2 * mMargin + extent.x;
                bounds.height = dc->GetFontHeight();
                SetBounds(bounds);
            }
        }
        dc->SelectFont(old);
    }
    // Runs last, so the base class lays out with the new bounds.
    GWidget::OnLayout(flags);
}

// The unnamed argument is the index in the text where the line starts; plain drawing has no use
// for it.
void GText::DrawTextLine(GDC* dc, const GUIStr& line, const GRect& rect, GColor color, int) {
    dc->DrawText(line, rect.x, rect.y, color, 0);
}

void GText::OnDraw(GDC* dc) {
    const GRect view = dc->GetViewRect();
    GRect clip = dc->GetClipRect();
    if (mTextStyle & TS_CLIP) {
        clip.Intersect(view);
        dc->PushClip(clip);
    }
    // Line rectangles are relative to this origin, so the clip is moved into the same space. With
    // the view at y 200 and a scroll of -20 the origin is 180 and the clip starts at 20: a first
    // line from 0 to 16 is skipped.
    const GPoint origin = GetScrollPos() + GPoint(view.x, view.y);
    clip.x -= origin.x;
    clip.y -= origin.y;

    const GColor color = GetColor();
    dc->SelectFont(GetFont());
    dc->SelectPalette(GetPalette());
    if (mTextStyle & TS_BACKGROUND) {
        GColor background;
        dc->DrawRect(view, dc->GetColor(background, CLRS_BACKGROUND), true);
    }

    // Without layout styles the text goes out as it is, newlines included, and nothing is
    // measured.
    if (!(mTextStyle & kLayoutBits)) {
        if (!GetText().IsEmpty()) {
            GRect area;
            GetTextArea(area);
            DrawTextLine(dc, GetText(), area + origin, color, 0);
        }
    } else {
        GUIStr line;
        GRect rect;
        GTextLineIter iter;
        auto overlaps = [&] { return rect.Bottom() > clip.y && rect.y < clip.Bottom(); };
        if (GetFirstLine(&line, &rect, &iter)) {
            if (overlaps()) DrawTextLine(dc, line, rect + origin, color, iter.start);
            // Lines only move downward, so the walk ends at the first one that starts below the
            // clip and the rest are not measured.
            if (IsMultiLine())
                while (GetNextLine(&line, &rect, &iter) && rect.y <= clip.Bottom())
                    if (overlaps()) DrawTextLine(dc, line, rect + origin, color, iter.start);
        }
    }

    if (mTextStyle & TS_OUTLINE) {
        GColor edge;
        dc->DrawRect(view, dc->GetColor(edge, CLRS_EDGE), false);
    }
    GWidget::OnDraw(dc);
    // Pairs with the PushClip above, so a return added in between would leave the clip pushed.
    if (mTextStyle & TS_CLIP) dc->PopClip();
}

// ---- GSimpleText ---------------------------------------------------------------------------

GSimpleText::GSimpleText(GUI* parent) : GUI(parent) { ModifyStyle(GS_HIDE | GS_TAB, GS_DISABLE); }

// Measures the text as one piece, with no margin or spacing, and keeps the old bounds if that
// fails.
void GSimpleText::OnLayout(uint32_t flags) {
    GDC* dc = GetDC();
    if (dc && (flags & LAYOUT_SHRINKTOFIT)) {
        const uint32_t old = dc->SelectFont(GetFont());
        GRect extent;
        if (dc->GetTextExtent(GetText(), extent)) {
            mBounds.width = extent.width;
            mBounds.height = dc->GetFontHeight();
        }
        dc->SelectFont(old);
    }
    GUI::OnLayout(flags);
}

// Draws at the view's corner: alignment, margin and scroll offset play no part here.
void GSimpleText::OnDraw(GDC* dc) {
    if (GetText().IsEmpty()) return;
    dc->SelectFont(GetFont());
    const GRect& view = dc->GetViewRect();
    dc->DrawText(GetText(), view.x, view.y, GetColor(), 0);
}
