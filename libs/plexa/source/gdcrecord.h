// Test support: a drawing context that draws nothing and writes down every call. It issues
// handles for named shapes, animations, fonts and palettes that a test declares, with their
// sizes, frames and reference counts.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gdc.h"

// A test declares resources, makes this context current, runs GUI code, and compares Take() with
// the expected lines. Plain queries such as GetFontHeight, GetShapeMetrics and GetPaletteColor
// leave no line, so adding or dropping such a query in drawing code doesn't disturb expectations.
// Lookups check count() before using operator[], because operator[] would insert an empty resource
// for an unknown handle.
class GDCRecorder : public GDC {
public:
    // One record serves all four tables; fields that don't apply to a kind keep their defaults.
    // refs rises with load, duplicate and frame requests and falls with release, so a balanced
    // user brings it back to 0.
    struct Resource {
        std::string name;
        int32_t width = 0, height = 0;  // shapes
        int32_t frames = 0;             // animations
        uint32_t anim = 0;              // a frame's animation
        int32_t refs = 0;
        GColor colors[CLRS_COUNT];      // palettes
    };

    std::vector<std::string> calls;  // one line per call: name and arguments
    // Keyed by handle. Handles are given out in rising order, so enumeration follows the order of
    // declaration.
    std::map<uint32_t, Resource> shapes, anims, fonts, palettes;
    int32_t pixelSize = 1;
    uint32_t cursor = 0;
    // Zero means nothing is selected; it can't clash with a resource, since handles start at
    // 0x100.
    uint32_t selectedFont = 0, selectedPalette = 0;
    bool caretOn = true;
    bool metricsFail = false;  // every shape's metrics are refused
    int32_t glyphWidth = 8, fontHeight = 12;  // every character's advance, every font's height
    bool logClips = false;                    // clip pushes and pops join the record

    // The handles a test names before drawing; a shape or animation starts unreferenced.
    uint32_t AddShape(const char* name, int32_t width, int32_t height) {
        return Add(shapes, name, [&](Resource& r) {
            r.width = width;
            r.height = height;
        });
    }
    uint32_t AddAnim(const char* name, int32_t frames, int32_t width, int32_t height) {
        uint32_t h = Add(anims, name, [&](Resource& r) {
            r.frames = frames;
            r.width = width;
            r.height = height;
        });
        return h;
    }
    uint32_t AddFont(const char* name) {
        return Add(fonts, name, [](Resource&) {});
    }
    uint32_t AddPalette(const char* name) {
        return Add(palettes, name, [](Resource&) {});
    }

    // The calls joined by " | ", for compact expectations; clears the record.
    std::string Take() {
        // Selecting font 0x100 and measuring "ab" gives "SelectFont 256 | GetTextExtent ab";
        // handles appear in decimal. The record is emptied, so the next Take covers just the calls
        // made since.
        std::string s;
        for (const std::string& c : calls) s += (s.empty() ? "" : " | ") + c;
        calls.clear();
        return s;
    }
    // Matches the start of a line, so "DrawShape" also finds DrawShapeQuad and DrawShapeTiled; add
    // the space to pick out the plain call. Unlike Take, it leaves the record in place.
    bool Called(const std::string& prefix) const {
        for (const std::string& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0) return true;
        return false;
    }

    static std::string Rect(const GRect& r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
               std::to_string(r.height);
    }
    static std::string Point(const GPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    static std::string Color(GColor c) {
        // Eight hex digits and the terminator need 9 bytes, which fit.
        char text[12];
        std::snprintf(text, sizeof text, "%08x", unsigned(c.mValue));
        return text;
    }
    // A string without ANSI text has a null pointer, which std::string can't be built from, so it
    // counts as empty.
    static std::string Text(const GUIStr& s) { return s.GetAnsi() ? s.GetAnsi() : ""; }

    void EnumPalettes(GDCEnumHandleFunc callback, void* a, void* b) override {
        Log("EnumPalettes");
        for (auto& [h, r] : palettes) callback(GUIStr(r.name.c_str()), h, a, b);
    }
    void EnumFonts(GDCEnumHandleFunc callback, void* a, void* b) override {
        Log("EnumFonts");
        for (auto& [h, r] : fonts) callback(GUIStr(r.name.c_str()), h, a, b);
    }
    void EnumFontFaces(GDCEnumNameFunc callback, void* a, void* b) override {
        Log("EnumFontFaces");
        callback(GUIStr("Sans"), a, b);
    }
    // The file name is logged but does not filter. Every shape is reported, including frame shapes
    // that GetFrameShape has made by then.
    void EnumShapes(const GUIStr& file, GDCEnumNameFunc callback, void* a, void* b) override {
        Log("EnumShapes " + Text(file));
        for (auto& [h, r] : shapes) callback(GUIStr(r.name.c_str()), a, b);
    }
    void EnumShapeFiles(GDCEnumNameFunc callback, void* a, void* b) override {
        Log("EnumShapeFiles");
        for (auto& [h, r] : anims) callback(GUIStr(r.name.c_str()), a, b);
    }
    // The index passed on is a position counted from 0, not the animation's handle.
    void EnumShapeFilesIndexed(GDCEnumIndexFunc callback, void* a, void* b) override {
        Log("EnumShapeFilesIndexed");
        int32_t i = 0;
        for (auto& [h, r] : anims) callback(GUIStr(r.name.c_str()), i++, a, b);
    }

    uint32_t FindFont(const GUIStr& name) override {
        Log("FindFont " + Text(name));
        return Find(fonts, name);
    }
    GUIStr& GetFontName(GUIStr& out, uint32_t font) override { return NameOf(fonts, out, font); }
    uint32_t CreateFont(int32_t size, bool, bool, bool, bool, bool, const GUIStr& face, const GUIStr& name,
                        bool) override {
        Log("CreateFont " + std::to_string(size) + " " + Text(face) + " " + Text(name));
        // A name already in use gives 0 and adds nothing. Size and face appear in the log but are
        // not stored, so GetFontInfo gives the same figures for each font.
        return Find(fonts, name) ? 0 : AddFont(Text(name).c_str());
    }
    GUIStr& QueryFontText(GUIStr& out, uint32_t, uint32_t, uint32_t, uint32_t) override {
        Log("QueryFontText");
        out = "";
        return out;
    }
    // Outputs the caller doesn't want may be null, and the style flags are never written. For an
    // unknown font all outputs stay untouched.
    bool GetFontInfo(uint32_t font, int32_t* size, bool*, bool*, bool*, bool*, bool*, GUIStr* face,
                     int32_t* pixelHeight, float* scale) override {
        Log("GetFontInfo " + std::to_string(font));
        if (!fonts.count(font)) return false;
        if (size) *size = 10;
        if (face) *face = "Sans";
        if (pixelHeight) *pixelHeight = 12;
        if (scale) *scale = 1.0f;
        return true;
    }
    bool SetFontInfo(uint32_t font, int32_t size, bool, bool, bool, bool, bool, const GUIStr&) override {
        Log("SetFontInfo " + std::to_string(font));
        // True for a declared font and a nonzero size; the new settings are not kept.
        return font && size && fonts.count(font);
    }
    int SaveFont(const GUIStr& name) override {
        Log("SaveFont " + Text(name));
        return GUI_OK;
    }
    uint32_t SelectFont(uint32_t font) override {
        Log("SelectFont " + std::to_string(font));
        uint32_t old = selectedFont;
        // An unknown handle selects nothing rather than keeping the old font. The previous handle
        // is returned, so a caller can put it back afterwards.
        selectedFont = fonts.count(font) ? font : 0;
        return old;
    }
    bool GetTextExtent(const GUIStr& text, GRect& out) override {
        Log("GetTextExtent " + Text(text));
        // Empty text has no extent: the call fails and out keeps its old value. Otherwise the
        // width is a plain product, so three characters at the default advance of 8 measure 24 by
        // 12.
        if (text.IsEmpty()) return false;
        out = GRect(0, 0, glyphWidth * text.GetLength(), fontHeight);
        return true;
    }
    bool GetCharInfo(int32_t code, int32_t* outCode, int32_t* x, int32_t* y, int32_t* advance, int32_t* lineA,
                     int32_t* lineB) override {
        Log("GetCharInfo " + std::to_string(code));
        // A line feed (code 10) takes no horizontal space. These figures are fixed, so changing
        // glyphWidth or fontHeight affects GetTextExtent but not this call.
        const bool feed = code == 10;
        *outCode = code;
        *x = 0;
        *y = 0;
        *advance = feed ? 0 : 8;
        *lineA = 12;
        *lineB = 10;
        return true;
    }
    int32_t GetFontHeight() override { return fontHeight; }

    uint32_t CreatePalette(const GColor* colors, uint32_t count, const GUIStr& name) override {
        Log("CreatePalette " + Text(name));
        if (Find(palettes, name)) return 0;
        uint32_t h = AddPalette(Text(name).c_str());
        // Surplus colours are ignored, and if fewer than CLRS_COUNT are given the remaining slots
        // keep the default GColor.
        for (uint32_t i = 0; i < count && i < CLRS_COUNT; ++i) palettes[h].colors[i] = colors[i];
        return h;
    }
    uint32_t FindPalette(const GUIStr& name) override {
        Log("FindPalette " + Text(name));
        return Find(palettes, name);
    }
    GUIStr& GetPaletteName(GUIStr& out, uint32_t palette) override { return NameOf(palettes, out, palette); }
    uint32_t SelectPalette(uint32_t palette) override {
        Log("SelectPalette " + std::to_string(palette));
        uint32_t old = selectedPalette;
        selectedPalette = palettes.count(palette) ? palette : 0;
        return old;
    }
    void SetPaletteColor(uint32_t palette, uint32_t index, GColor color) override {
        Log("SetPaletteColor " + std::to_string(palette) + " " + std::to_string(index) + " " + Color(color));
        if (palettes.count(palette) && index < CLRS_COUNT) palettes[palette].colors[index] = color;
    }
    GColor GetPaletteColor(uint32_t palette, uint32_t index) override {
        // An unknown palette or an index out of range gives a default colour, so GetColor also
        // works while no palette is selected.
        return palettes.count(palette) && index < CLRS_COUNT ? palettes[palette].colors[index] : GColor();
    }
    GColor& GetColor(GColor& out, uint32_t index) override {
        out = GetPaletteColor(selectedPalette, index);
        return out;
    }
    int SavePalette(const GUIStr& name) override {
        Log("SavePalette " + Text(name));
        return GUI_OK;
    }

    uint32_t CreateShape(uint32_t, uint32_t) override { return 0; }
    uint32_t LoadShape(const GUIStr& name) override {
        Log("LoadShape " + Text(name));
        // An undeclared name makes Find return 0, and Reference passes that on as the failure
        // result without counting anything.
        return Reference(shapes, Find(shapes, name));
    }
    uint32_t DuplicateShape(uint32_t shape) override {
        Log("DuplicateShape " + std::to_string(shape));
        return Reference(shapes, shape);
    }
    GUIStr& GetShapeName(GUIStr& out, uint32_t shape) override { return NameOf(shapes, out, shape); }
    bool GetShapeMetrics(uint32_t shape, GRect& size, GPoint& hotSpot) override {
        // metricsFail lets a test exercise the caller's failure path even for declared shapes;
        // size and hotSpot are then left as they were.
        if (metricsFail || !shapes.count(shape)) return false;
        size = GRect(0, 0, shapes[shape].width, shapes[shape].height);
        hotSpot = GPoint(0, 0);
        return true;
    }
    int32_t ReleaseShape(uint32_t shape) override {
        Log("ReleaseShape " + std::to_string(shape));
        // Returns the references left, or -1 for an unknown handle. The entry stays in the table
        // at 0, so a test can still read refs afterwards, and one release too many shows as a
        // negative count.
        return shapes.count(shape) ? --shapes[shape].refs : -1;
    }

    uint32_t LoadAnim(const GUIStr& name) override {
        Log("LoadAnim " + Text(name));
        return Reference(anims, Find(anims, name));
    }
    uint32_t DuplicateAnim(uint32_t anim) override {
        Log("DuplicateAnim " + std::to_string(anim));
        return Reference(anims, anim);
    }
    uint32_t CreateAnim(uint32_t, uint32_t, uint32_t) override { return 0; }
    int32_t ReleaseAnim(uint32_t anim) override {
        Log("ReleaseAnim " + std::to_string(anim));
        return anims.count(anim) ? --anims[anim].refs : -1;
    }
    bool GetFrameCount(uint32_t anim, int32_t& count) override {
        if (!anims.count(anim)) return false;
        count = anims[anim].frames;
        return true;
    }
    // Frame shapes are made on demand, one per animation and frame.
    uint32_t GetFrameShape(uint32_t anim, int32_t frame) override {
        Log("GetFrameShape " + std::to_string(anim) + " " + std::to_string(frame));
        // Valid frames run from 0 to frames - 1, so an animation with 3 frames refuses frame 3.
        if (!anims.count(anim) || frame < 0 || frame >= anims[anim].frames) return 0;
        const Resource& a = anims[anim];
        // The frame's name doubles as its cache key. For an animation "walk", frame 2 becomes the
        // shape "walk#2"; asking again finds that shape and only raises its reference count, so
        // the handle stays the same between calls.
        std::string name = a.name + "#" + std::to_string(frame);
        uint32_t h = Find(shapes, GUIStr(name.c_str()));
        if (!h) {
            h = AddShape(name.c_str(), a.width, a.height);
            // Records the owning animation, which SetAnimFrame and IsAnimShape compare against.
            shapes[h].anim = anim;
        }
        return Reference(shapes, h);
    }
    int SetAnimFrame(uint32_t anim, uint32_t shape, int32_t frame) override {
        Log("SetAnimFrame " + std::to_string(anim) + " " + std::to_string(shape) + " " + std::to_string(frame));
        // The order of the checks decides the error: a zero handle is invalid, an unknown one is
        // not found, a shape from elsewhere is invalid, and the frame range comes last. Shapes
        // made with AddShape have anim 0 and so fail the third check. Nothing is changed on
        // success.
        if (!anim || !shape) return GUI_INVALID_HANDLE;
        if (!anims.count(anim) || !shapes.count(shape)) return GUI_NOT_FOUND;
        if (shapes[shape].anim != anim) return GUI_INVALID_HANDLE;
        if (frame < 0 || frame >= anims[anim].frames) return GUI_OUT_OF_BOUNDS;
        return GUI_OK;
    }
    int32_t FindFrame(uint32_t, const GUIStr&) override { return -1; }
    bool IsAnimShape(uint32_t anim, uint32_t shape) override { return shapes.count(shape) && shapes[shape].anim == anim; }
    GUIStr& GetAnimName(GUIStr& out, uint32_t anim) override { return NameOf(anims, out, anim); }
    float GetFrameRate(uint32_t, int32_t) override { return 0.0f; }

    int DrawText(const GUIStr& text, int32_t x, int32_t y, GColor color, uint32_t flags) override {
        Log("DrawText " + Text(text) + " " + std::to_string(x) + "," + std::to_string(y) + " " + Color(color) + " " +
            std::to_string(flags));
        return 0;
    }
    int DrawShapeQuad(uint32_t shape, const GPoint& a, const GPoint& b, const GPoint& c, const GPoint& d,
                      GColor color, int blend) override {
        Log("DrawShapeQuad " + std::to_string(shape) + " " + Point(a) + " " + Point(b) + " " + Point(c) + " " +
            Point(d) + " " + Color(color) + " " + std::to_string(blend));
        return 0;
    }
    int DrawShapeTiled(uint32_t shape, const GRect& dest, GColor color, const GPoint& origin, const GTexCoord& repeat,
                       int blend) override {
        Log("DrawShapeTiled " + std::to_string(shape) + " " + Rect(dest) + " " + Color(color) + " " + Point(origin) +
            " " + std::to_string(repeat.u) + "," + std::to_string(repeat.v) + " " + std::to_string(blend));
        return 0;
    }
    int DrawShape(uint32_t shape, const GRect& dest, GColor color, int blend) override {
        Log("DrawShape " + std::to_string(shape) + " " + Rect(dest) + " " + Color(color) + " " +
            std::to_string(blend));
        return 0;
    }
    int DrawLine(const GPoint& from, const GPoint& to, GColor start, GColor end) override {
        Log("DrawLine " + Point(from) + " " + Point(to) + " " + Color(start) + " " + Color(end));
        return 0;
    }
    int DrawRectShaded(const GRect& r, GColor a, GColor b, GColor c, GColor d, bool fill) override {
        Log("DrawRectShaded " + Rect(r) + " " + Color(a) + " " + Color(b) + " " + Color(c) + " " + Color(d) + " " +
            std::to_string(fill));
        return 0;
    }
    int DrawRect(const GRect& r, GColor color, bool fill) override {
        // The fill flag is written as 1 or 0 after the hex colour, as in "DrawRect 1,2,3,4
        // ff0000ff 1".
        Log("DrawRect " + Rect(r) + " " + Color(color) + " " + std::to_string(fill));
        return 0;
    }
    int32_t GetPixelSize(int) override { return pixelSize; }
    GDC* PushClip(const GRect& r) override {
        // Logged before the base class acts, so a push that a full stack refuses still appears.
        // The qualified call keeps the real clip stack working, and without it the override would
        // call itself.
        if (logClips) Log("PushClip " + Rect(r));
        return GDC::PushClip(r);
    }
    GDC* PopClip() override {
        if (logClips) Log("PopClip");
        return GDC::PopClip();
    }

    uint32_t SetCursor(uint32_t id) override {
        Log("SetCursor " + std::to_string(id));
        // Returns the cursor it replaces, so callers can restore it.
        uint32_t old = cursor;
        cursor = id;
        return old;
    }
    GSize& GetCursorSize(GSize& out, uint32_t) override {
        out = GSize(16, 16);
        return out;
    }
    uint32_t GetCursor() override { return cursor; }
    // Returns the depth after the change: the first enter gives 1 and its matching leave gives 0.
    int32_t CountNesting(bool enter) override { return nesting += enter ? 1 : -1; }
    int32_t Query() override { return 0; }
    void ReleaseAll() override { Log("ReleaseAll"); }
    int32_t Command(int32_t code, uint32_t a, uint32_t b) override {
        Log("Command " + std::to_string(code) + " " + std::to_string(a) + " " + std::to_string(b));
        return 0;
    }
    uint32_t EditorQuery(uint32_t, uint32_t) override { return 0; }
    int32_t GetDisplayFrameRate() override { return 60; }
    bool IsCaretOn() override { return caretOn; }
    bool ResetCaret() override {
        // Makes the caret visible again, even when a test has switched caretOn off.
        caretOn = true;
        return true;
    }

    void Log(const std::string& line) { calls.push_back(line); }

private:
    int32_t nesting = 0;
    uint32_t next = 0x100;  // handles of every kind from one counter, so a mix-up shows

    template <typename Fill>
    uint32_t Add(std::map<uint32_t, Resource>& table, const char* name, Fill fill) {
        uint32_t h = next++;
        // operator[] creates the entry here on purpose; the handle is new, so no existing resource
        // is overwritten. The fill callback then sets the fields particular to the kind.
        Resource& r = table[h];
        r.name = name;
        fill(r);
        return h;
    }
    // A linear search returning the lowest handle with that name. The Add functions don't reject
    // duplicate names, so a second resource of the same name can be reached only by its handle.
    static uint32_t Find(const std::map<uint32_t, Resource>& table, const GUIStr& name) {
        for (auto& [h, r] : table)
            if (r.name == Text(name)) return h;
        return 0;
    }
    static uint32_t Reference(std::map<uint32_t, Resource>& table, uint32_t h) {
        if (!table.count(h)) return 0;
        ++table[h].refs;
        return h;
    }
    static GUIStr& NameOf(std::map<uint32_t, Resource>& table, GUIStr& out, uint32_t h) {
        // An unknown handle gives an empty name.
        out = table.count(h) ? table[h].name.c_str() : "";
        return out;
    }
};
