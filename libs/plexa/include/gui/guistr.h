// The GUI library's string: narrow (Windows-1252) or 16-bit wide text of its own, or bound to a
// string-resource id whose current text the game's text system gives each time it is read.
// Operations that combine strings work across the two widths, widening where they must.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "libs/plexa/include/gui/gobject.h"

class GUIStr : public GObject {
public:
    GUIStr() {}
    GUIStr(const char* text) { *this = text; }
    GUIStr(const char16_t* text) { *this = text; }
    explicit GUIStr(int resourceId) { *this = resourceId; }
    GUIStr(const GUIStr& other) : GObject(other) { *this = other; }
    ~GUIStr() override { Empty(); }

    GUIStr& operator=(const GUIStr& other);
    GUIStr& operator=(const char* text);
    GUIStr& operator=(const char16_t* text);
    GUIStr& operator=(int resourceId);

    // Binds to the id; false (and nothing changed) for 0 or an id without text.
    bool SetResource(uint32_t id);
    // Binds to the named text; an unknown name is kept as narrow text and gives false.
    bool LoadText(const char* name);
    // What files store: the id's name when bound, null when wide, else the text.
    const char* GetTextKey() const;

    const char* GetAnsi() const { return mWide ? nullptr : static_cast<const char*>(Text()); }
    const char16_t* GetWide() const { return mWide ? static_cast<const char16_t*>(Text()) : nullptr; }
    bool IsWide() const { return mWide != 0; }
    bool IsEmpty() const { return !Text(); }
    bool IsBound() const { return mResourceId != 0; }
    uint32_t GetResourceId() const { return mResourceId; }
    int GetLength() const { return Text() ? int(mLength) : 0; }
    // 0 outside the text; a narrow character comes back as a signed 8-bit value.
    int GetAt(int index) const;
    int GetInt() const;
    double GetFloat() const;

    bool operator==(const GUIStr& other) const;
    bool operator!=(const GUIStr& other) const { return !(*this == other); }
    // An empty string equals only a null text.
    bool Equals(const char* text) const;
    bool EqualsNoCase(const GUIStr& other) const;
    bool EqualsNoCase(const char* text) const;
    bool EqualsNoCase(const char16_t* text) const;
    // The first n characters agree, case folded; false for a negative n.
    bool CompareNoCaseN(const GUIStr& other, int n) const;

    // -1, 0 or 1 by the first differing character.
    static int CompareAnsiAnsi(const char* a, const char* b);
    static int CompareWideWide(const char16_t* a, const char16_t* b);
    static int CompareAnsiWide(const char* a, const char16_t* b);
    static int CompareWideAnsi(const char16_t* a, const char* b);
    // Folded first; narrow characters then compare as signed 8-bit values.
    static int CompareAnsiAnsiNoCase(const char* a, const char* b);
    static int CompareWideWideNoCase(const char16_t* a, const char16_t* b);
    static int CompareAnsiWideNoCase(const char* a, const char16_t* b);
    static int CompareWideAnsiNoCase(const char16_t* a, const char* b);

    // Character indexes, -1 when not found. Text of the other width is never found.
    int Find(const char* text) const;
    int Find(const char16_t* text) const;
    int Find(const GUIStr& text) const;
    int FindNoCase(const char* text) const;
    int FindNoCase(const char16_t* text) const;
    int Find(char c) const;
    int Find(char16_t c) const;
    // From the end; character 0 finds the terminator at the length.
    int ReverseFind(int c) const;

    void Append(const char* text);
    void Append(const char16_t* text);
    void Append(const GUIStr& other);
    void Append(int resourceId);
    void Append(char c);
    void Append(char16_t c);
    // At or past the end appends; a negative index prepends.
    void Insert(int index, const GUIStr& other);
    void Insert(int index, char c);
    void Insert(int index, char16_t c);
    void SetAt(int index, char c);
    void SetAt(int index, char16_t c);
    void Delete(int index);
    void TrimLeft();
    void TrimRight();
    void TrimLeft(char c);
    void TrimRight(char c);
    void TrimLeft(const char* set);
    void TrimRight(const char* set);
    void MakeUpper();
    void MakeLower();
    GUIStr Upper() const;
    GUIStr Lower() const;
    void MakeReverse();
    bool MakeNarrow();
    bool MakeWide();
    // The text as 8-bit characters, each wide character above 255 as '?'.
    std::string ToNarrow() const;
    void Mid(int index, int count, GUIStr& out) const;

    // printf-style with the Windows runtime's conventions; the number of characters produced.
    int Format(const char* format, ...);
    int Format(const char16_t* format, ...);
    int Format(const GUIStr& format, ...);
    int FormatV(const char* format, va_list args);
    int FormatV(const char16_t* format, va_list args);
    int FormatV(const GUIStr& format, va_list args);

private:
    const void* Text() const;
    // The current text as 16-bit units (narrow bytes widened by value).
    std::u16string Units() const;
    // A new buffer of exactly these units takes the string over; false (and the string as it
    // was) when it cannot be allocated.
    bool Rebuild(const std::u16string& units, bool wide);
    void Empty();
    GUIStr& AssignText(const void* text, bool wide);
    template <class Unit>
    int FormatUnits(const Unit* format, va_list args);

    void* mBuffer = nullptr;
    uint32_t mResourceId = 0;
    uint32_t mLength = 0;
    uint32_t mWide = 0;
};

extern const GUIStr GUIStr_Empty;
