// The text widgets and their one layout engine:
//  - GText: the object's text in its font and colour, as one line, as lines cut at newlines or
//    word-wrapped to its text area; each line aligned, a single line centred vertically on
//    request, a password mask, background, outline, clipping and shrinking around the text;
//  - GSimpleText: a bare label that draws its text in one call at its top-left;
//  - the text scratch block, lent to the line breaker while it wraps a line.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"

enum { GTEXT_WORKSIZE = 35840 };

// The scratch block lives from start-up to shut-down of the library.
int TEXT_init();
int TEXT_restore();
// The block, when it is free and holds byteCount bytes; else null.
void* TEXT_alloc(uint32_t byteCount);
void TEXT_free(void* block);

enum : uint32_t {
    TS_MULTILINE = 0x1,
    TS_RIGHT = 0x2,
    TS_CENTER = 0x4,
    TS_CLIP = 0x8,
    TS_WORDWRAP = 0x11,  // includes TS_MULTILINE
    TS_OUTLINE = 0x20,
    TS_BACKGROUND = 0x40,
    TS_VCENTER = 0x80,
    TS_PASSWORD = 0x100,
};

struct GIONameRow;
extern const GIONameRow GText_StyleTable[];

// Where the line breaker stands: the current line's first character and length (its newline
// and the trailing blank of its last word included), and the top of the next line relative to
// the text area.
struct GTextLineIter {
    int32_t start = 0;
    int32_t length = 0;
    int32_t y = 0;
};

class GText : public GWidget {
public:
    GUI_DECLARE_CLASS(GText, GWidget)
    explicit GText(GUI* parent = nullptr);
    static GUI* Create(GUI* parent) { return new ("GText") GText(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnLayout(uint32_t flags) override;
    void OnDraw(GDC* dc) override;
    // One laid-out line; rect is already in drawing coordinates and start is the index of the
    // line's first character in the text.
    virtual void DrawTextLine(GDC* dc, const GUIStr& line, const GRect& rect, GColor color, int start);

    // The lines in the object's client coordinates, before scrolling. The caller selects the
    // object's font first. The first line of a non-empty text always exists: when nothing can
    // be laid out it is an empty caret line at the alignment edge.
    bool GetFirstLine(GUIStr* line, GRect* rect, GTextLineIter* iter);
    bool GetNextLine(GUIStr* line, GRect* rect, GTextLineIter* iter);
    void GetTextArea(GRect& out) const;
    int32_t GetFontHeight() const;
    bool GetTextExtent(const GUIStr& text, GRect& out) const;
    bool IsWordWrap() const { return (mTextStyle & TS_WORDWRAP) == TS_WORDWRAP; }
    bool IsMultiLine() const { return mTextStyle & TS_MULTILINE; }

    uint32_t GetTextStyle() const { return mTextStyle; }
    void SetTextStyle(uint32_t style) { mTextStyle = style; }
    void SetMargin(int32_t margin) { mMargin = margin; }
    void SetLineSpacing(int32_t spacing) { mLineSpacing = spacing; }

    uint32_t mTextStyle = 0;
    char mPasswordChar = '*';
    int32_t mMargin = 0;
    int32_t mLineSpacing = 0;

private:
    bool WrapLine(const GUIStr& text, const GRect& area, int32_t start, GUIStr* line, GRect* rect);
    int32_t AlignOffset(const GRect& area, int32_t width) const;
    void ShrinkMultiLine(GDC* dc);
};

class GSimpleText : public GUI {
public:
    GUI_DECLARE_CLASS(GSimpleText, GUI)
    explicit GSimpleText(GUI* parent = nullptr);
    static GUI* Create(GUI* parent) { return new ("GSimpleText") GSimpleText(parent); }

    void OnLayout(uint32_t flags) override;
    void OnDraw(GDC* dc) override;
};
