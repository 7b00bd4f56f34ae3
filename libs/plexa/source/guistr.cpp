// Implements a string that holds narrow or 16-bit wide text, either in a heap block of its own or
// as the id of a text resource. Readers go through Text, which picks the source, and most edits
// copy the text into 16-bit units, change that copy and hand it to Rebuild, which swaps in a new
// block. An edit therefore detaches the string from its resource and never writes to the resource
// text. Formatting measures the output first, prints into a block of that size and lets the string
// adopt the block. An edit may free the buffer, so a pointer to the text taken earlier must not be
// used after one.
#define GUI_SOURCE "libs\\plexa\\source\\guistr"
#include "libs/plexa/include/gui/guistr.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/sys.h"
#include "libs/plexa/include/gui/gio.h"
#include "port/win/crt.h"

const GUIStr GUIStr_Empty;

namespace {

// The "C" locale's case mappings: only the unaccented letters fold.
uint32_t FoldLower(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
uint32_t FoldUpper(uint32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// Counts units up to the terminator, so the text must not be null.
template <class Unit>
uint32_t Length(const Unit* s) {
    uint32_t n = 0;
    while (s[n]) ++n;
    return n;
}

template <class Unit>
uint32_t UnitAt(const Unit* s, uint32_t i) {
    // The unsigned cast keeps a byte such as 0xE9 at 233 where plain char is signed and would give
    // -23.
    return sizeof(Unit) == 1 ? uint8_t(s[i]) : uint16_t(s[i]);
}

// A folded narrow character compares as a signed byte, so one above 127 never meets a wide one.
template <class Unit>
int32_t Key(const Unit* s, uint32_t i, bool fold) {
    uint32_t c = UnitAt(s, i);
    // Without folding, narrow 0xE9 and wide 0x00E9 both give 233 and are equal. With folding the
    // narrow one gives 233 - 256 = -23, so the same pair differs.
    if (!fold) return int32_t(c);
    c = FoldLower(c);
    return sizeof(Unit) == 1 ? int32_t(int8_t(c)) : int32_t(c);
}

// Answers -1, 0 or 1. A shorter text loses at its terminator: "ab" against "abc" compares 0 with
// 'c' at index 2 and gives -1. With folding, narrow characters above 127 have negative keys and so
// sort even below the end of a text.
template <class A, class B>
int Compare(const A* a, const B* b, bool fold) {
    for (uint32_t i = 0;; ++i) {
        int32_t ka = Key(a, i, fold), kb = Key(b, i, fold);
        if (ka != kb) return ka < kb ? -1 : 1;
        if (!ka) return 0;
    }
}

// Widens each byte to one unit of the same value, with no code page involved, so narrow text
// survives the trip through Rebuild unchanged. Null gives an empty result.
std::u16string UnitsOf(const void* text, bool wide) {
    std::u16string units;
    if (!text) return units;
    if (wide) return std::u16string(static_cast<const char16_t*>(text));
    // Reading the bytes as unsigned stops sign extension, which would turn 0xE9 into 0xFFE9.
    for (const uint8_t* p = static_cast<const uint8_t*>(text); *p; ++p) units += char16_t(*p);
    return units;
}

// The argument serves only to pick the overload, which tells Estimate the width of its format.
bool IsWideFormatUnit(char) { return false; }
bool IsWideFormatUnit(char16_t) { return true; }

}  // namespace

// ---- state ---------------------------------------------------------------------------------

const void* GUIStr::Text() const { return mResourceId ? GIO_GetText(mResourceId) : mBuffer; }

// Returns a copy, so callers can change it freely and Rebuild can free the old block afterwards.
std::u16string GUIStr::Units() const { return UnitsOf(Text(), mWide); }

// Frees the string's own block; for a resource string it merely forgets the id. The width goes
// back to narrow as well, so a caller that wants an empty wide string must set mWide afterwards.
void GUIStr::Empty() {
    if (mBuffer) GUI_MemFree(mBuffer);
    mBuffer = nullptr;
    mResourceId = 0;
    mLength = 0;
    mWide = 0;
}

// Replaces the text with a copy of the units and drops any resource id. If the allocation fails it
// answers false and the old text stays. Narrow output keeps just the low byte of each unit, so the
// caller must make sure that nothing exceeds 255.
bool GUIStr::Rebuild(const std::u16string& units, bool wide) {
    uint32_t n = uint32_t(units.size());
    // Room for the terminator is included: three characters take 4 bytes narrow and 8 bytes wide.
    void* buffer = GUI_MemAlloc("GUIStr", wide ? n * 2 + 2 : n + 1, 0);
    if (!buffer) return false;
    // Runs one step past the last unit, where c is 0, so the terminator is written by the same
    // loop.
    for (uint32_t i = 0; i <= n; ++i) {
        char16_t c = i < n ? units[i] : 0;
        if (wide)
            static_cast<char16_t*>(buffer)[i] = c;
        else
            static_cast<char*>(buffer)[i] = char(c);
    }
    // The old state is released only now that the new block is filled, which is what lets a failed
    // allocation leave the string intact.
    Empty();
    mBuffer = buffer;
    mLength = n;
    mWide = wide;
    return true;
}

// ---- assignment and binding ----------------------------------------------------------------

GUIStr& GUIStr::operator=(const GUIStr& other) {
    // Without this test, assigning a resource string to itself would clear the id before reading
    // it back.
    if (this == &other) return *this;
    // An empty source gives a narrow empty string, whatever the width of the source.
    if (other.IsEmpty()) {
        Empty();
    } else if (other.mResourceId) {
        Empty();
        // A resource string is copied by its id; no text is duplicated.
        mResourceId = other.mResourceId;
        mLength = other.mLength;
        mWide = other.mWide;
    } else {
        // The whole block is copied, terminator included. A formatted string may own a block
        // larger than its text, and the copy then has the same size.
        uint32_t size = MEM_size(other.mBuffer);
        void* buffer = GUI_MemResize(mBuffer, "GUIStr", size, 0);
        if (!buffer) {
            Empty();  // a string that cannot hold the copy is empty, not half-copied
            return *this;
        }
        std::memcpy(buffer, other.mBuffer, size);
        mBuffer = buffer;
        // This string may have been bound to a resource. Text prefers the id to the buffer, so a
        // leftover id would hide the new text.
        mResourceId = 0;
        mLength = other.mLength;
        mWide = other.mWide;
    }
    return *this;
}

// The text copied into the string's own buffer; a null or empty text empties it.
GUIStr& GUIStr::AssignText(const void* text, bool wide) {
    // Assigning the string's own text must change nothing; going on would resize the very block
    // that is being read.
    if (text && text == Text()) return *this;
    uint32_t n = text ? (wide ? Length(static_cast<const char16_t*>(text)) : Length(static_cast<const char*>(text))) : 0;
    if (!n) {
        Empty();
        return *this;
    }
    // Releases the resource binding first, so that no id is left beside the new buffer.
    if (mResourceId) Empty();
    uint32_t bytes = wide ? n * 2 + 2 : n + 1;
    void* buffer = GUI_MemResize(mBuffer, "GUIStr", bytes, 0);
    if (!buffer) {
        Empty();
        return *this;
    }
    // The byte count includes the terminator, so the copy ends properly without a separate write.
    std::memcpy(buffer, text, bytes);
    mBuffer = buffer;
    mLength = n;
    mWide = wide;
    return *this;
}

GUIStr& GUIStr::operator=(const char* text) { return AssignText(text, false); }

GUIStr& GUIStr::operator=(const char16_t* text) { return AssignText(text, true); }

// An id of 0, or one without text, leaves the string empty, because the old content is dropped
// before SetResource is tried.
GUIStr& GUIStr::operator=(int resourceId) {
    Empty();
    if (resourceId) SetResource(uint32_t(resourceId));
    return *this;
}

// Binds the string to a resource text. An id that has no text answers false and leaves the string
// as it was.
bool GUIStr::SetResource(uint32_t id) {
    if (!id || !GIO_GetText(id)) return false;
    Empty();
    mResourceId = id;
    // Length and width are stored at binding time, while the text itself is fetched by id on every
    // call to Text.
    mLength = GIO_GetTextLength(id);
    mWide = GIO_IsTextWide(id);
    return true;
}

// Binds to the resource called name. If there is none, the name itself becomes the text and the
// answer is false, so the missing entry shows up as its own name.
bool GUIStr::LoadText(const char* name) {
    Empty();
    if (name && SetResource(GIO_FindTextId(name))) return true;
    *this = name;
    return false;
}

// The counterpart of LoadText: a bound string gives the resource's name, and an unbound narrow one
// gives its text, which after a failed load is that same name. Wide text of its own has no key and
// gives null.
const char* GUIStr::GetTextKey() const {
    if (mResourceId) return GIO_GetTextName(mResourceId);
    if (mWide) return nullptr;
    return static_cast<const char*>(mBuffer);
}

// ---- queries -------------------------------------------------------------------------------

int GUIStr::GetAt(int index) const {
    const void* text = Text();
    if (!text || index < 0 || index >= GetLength()) return 0;
    if (mWide) return static_cast<const char16_t*>(text)[index];
    return static_cast<const int8_t*>(text)[index];
}

int GUIStr::GetInt() const {
    if (IsEmpty()) return 0;
    if (!mWide) return std::atoi(GetAnsi());
    std::string narrow;
    // A character above 255 becomes '?', which ends the number: digits before it still count.
    for (char16_t c : Units()) narrow += c < 0x100 ? char(c) : '?';
    return std::atoi(narrow.c_str());
}

double GUIStr::GetFloat() const {
    if (IsEmpty()) return 0.0;
    if (!mWide) return std::strtod(GetAnsi(), nullptr);
    // Works on a copy, because MakeNarrow changes its string. One character above 255 anywhere
    // makes the result 0.0, unlike GetInt, which keeps the leading digits.
    GUIStr copy(*this);
    if (!copy.MakeNarrow()) return 0.0;
    return copy.IsEmpty() ? 0.0 : std::strtod(copy.GetAnsi(), nullptr);
}

// ---- comparison ----------------------------------------------------------------------------

int GUIStr::CompareAnsiAnsi(const char* a, const char* b) { return Compare(a, b, false); }
int GUIStr::CompareWideWide(const char16_t* a, const char16_t* b) { return Compare(a, b, false); }
int GUIStr::CompareAnsiWide(const char* a, const char16_t* b) { return Compare(a, b, false); }
int GUIStr::CompareWideAnsi(const char16_t* a, const char* b) { return Compare(a, b, false); }
int GUIStr::CompareAnsiAnsiNoCase(const char* a, const char* b) { return Compare(a, b, true); }
int GUIStr::CompareWideWideNoCase(const char16_t* a, const char16_t* b) { return Compare(a, b, true); }
int GUIStr::CompareAnsiWideNoCase(const char* a, const char16_t* b) { return Compare(a, b, true); }
int GUIStr::CompareWideAnsiNoCase(const char16_t* a, const char* b) { return Compare(a, b, true); }

namespace {
// Both texts present; the comparison family chosen by the two widths.
int CompareTexts(const void* a, bool aWide, const void* b, bool bWide, bool fold) {
    if (aWide && bWide) return Compare(static_cast<const char16_t*>(a), static_cast<const char16_t*>(b), fold);
    if (aWide) return Compare(static_cast<const char16_t*>(a), static_cast<const char*>(b), fold);
    if (bWide) return Compare(static_cast<const char*>(a), static_cast<const char16_t*>(b), fold);
    return Compare(static_cast<const char*>(a), static_cast<const char*>(b), fold);
}
}  // namespace

bool GUIStr::operator==(const GUIStr& other) const {
    const void* a = Text();
    const void* b = other.Text();
    // Having no text at all equals only having no text.
    if (!a || !b) return !a && !b;
    // Different lengths settle the answer without reading the characters.
    if (GetLength() != other.GetLength()) return false;
    return CompareTexts(a, mWide, b, other.mWide, false) == 0;
}

bool GUIStr::Equals(const char* text) const {
    const void* a = Text();
    if (!a || !text) return !a && !text;
    return CompareTexts(a, mWide, text, false, false) == 0;
}

bool GUIStr::EqualsNoCase(const GUIStr& other) const {
    const void* a = Text();
    const void* b = other.Text();
    if (!a || !b) return !a && !b;
    if (GetLength() != other.GetLength()) return false;
    return CompareTexts(a, mWide, b, other.mWide, true) == 0;
}

bool GUIStr::EqualsNoCase(const char* text) const {
    const void* a = Text();
    if (!a || !text) return !a && !text;
    return CompareTexts(a, mWide, text, false, true) == 0;
}

bool GUIStr::EqualsNoCase(const char16_t* text) const {
    const void* a = Text();
    if (!a || !text) return !a && !text;
    return CompareTexts(a, mWide, text, true, true) == 0;
}

// Answers whether the first n characters match without regard to ASCII case, not which text sorts
// first. "Menu" and "MENTAL" match for n = 3 but not for n = 4, where 'u' meets 't'. A negative n
// gives false.
bool GUIStr::CompareNoCaseN(const GUIStr& other, int n) const {
    if (n < 0) return false;
    const void* a = Text();
    const void* b = other.Text();
    if (!a || !b) return !a && !b;
    for (int i = 0; i < n; ++i) {
        int32_t ka = mWide ? Key(static_cast<const char16_t*>(a), i, true) : Key(static_cast<const char*>(a), i, true);
        int32_t kb = other.mWide ? Key(static_cast<const char16_t*>(b), i, true)
                                 : Key(static_cast<const char*>(b), i, true);
        if (ka != kb) return false;
        // Both texts end here, so they are equal, and reading on would pass the terminators.
        if (!ka) return true;
    }
    return true;
}

// ---- search --------------------------------------------------------------------------------

namespace {
int FindUnits(const std::u16string& hay, const std::u16string& needle) {
    // The library search would find an empty needle at position 0; here it counts as not found.
    if (needle.empty()) return -1;
    size_t at = hay.find(needle);
    return at == std::u16string::npos ? -1 : int(at);
}
}  // namespace

// The widths must agree: narrow text is never found in a wide string, nor wide text in a narrow
// one. The GUIStr overload picks by the width of its argument, so the same rule holds there.
int GUIStr::Find(const char* text) const {
    if (!text || mWide || IsEmpty()) return -1;
    return FindUnits(Units(), UnitsOf(text, false));
}

int GUIStr::Find(const char16_t* text) const {
    if (!text || !mWide || IsEmpty()) return -1;
    return FindUnits(Units(), UnitsOf(text, true));
}

int GUIStr::Find(const GUIStr& text) const {
    if (text.IsEmpty()) return -1;
    return text.mWide ? Find(text.GetWide()) : Find(text.GetAnsi());
}

// Searches upper-case copies of both texts. Folding replaces one unit by one unit, so the position
// found is also valid in the original.
int GUIStr::FindNoCase(const char* text) const { return Upper().Find(GUIStr(text).Upper()); }

int GUIStr::FindNoCase(const char16_t* text) const { return Upper().Find(GUIStr(text).Upper()); }

// Unlike the text searches, this works at either width, since the character is widened to its
// value from 0 to 255. The zero character gives -1.
int GUIStr::Find(char c) const {
    std::u16string units = Units();
    size_t at = units.find(mWide ? char16_t(uint8_t(c)) : char16_t(uint8_t(c)));
    return c && at != std::u16string::npos ? int(at) : -1;
}

int GUIStr::Find(char16_t c) const {
    std::u16string units = Units();
    size_t at = units.find(c);
    return c && at != std::u16string::npos ? int(at) : -1;
}

// Starts at the length, where GetAt gives 0, so searching for 0 answers the length. In a narrow
// string c must be the signed value: byte 0xE9 is found as -23, not as 233.
int GUIStr::ReverseFind(int c) const {
    for (int i = GetLength(); i >= 0; --i)
        if (GetAt(i) == c) return i;
    return -1;
}

// ---- modification --------------------------------------------------------------------------

void GUIStr::Append(const char* text) {
    if (!text) return;
    // The joined text is complete before Rebuild frees the old block, so text may point into this
    // very string.
    Rebuild(Units() + UnitsOf(text, false), mWide);
}

void GUIStr::Append(const char16_t* text) {
    if (!text) return;
    if (!MakeWide()) return;
    // Tested after widening, so appending an empty wide text still turns the string wide.
    if (!*text) return;
    Rebuild(Units() + UnitsOf(text, true), true);
}

void GUIStr::Append(const GUIStr& other) {
    if (other.IsEmpty()) return;
    // The string widens just when the other one needs it; narrow text added to a wide string is
    // widened on the way.
    if (other.mWide && !MakeWide()) return;
    Rebuild(Units() + other.Units(), mWide);
}

void GUIStr::Append(int resourceId) { Append(GUIStr(resourceId)); }

void GUIStr::Append(char c) {
    if (!c) return;
    const char text[2] = {c, 0};
    Append(text);
}

void GUIStr::Append(char16_t c) {
    if (!c) return;
    const char16_t text[2] = {c, 0};
    Append(text);
}

// Cuts the string at index and joins left part, other and right part. "abcd" at 2 gives "ab",
// other, "cd". A negative index puts other in front and one past the end puts it behind, whereas
// the character overloads ignore such an index.
void GUIStr::Insert(int index, const GUIStr& other) {
    GUIStr left, right;
    Mid(0, index, left);
    Mid(index < 0 ? 0 : index, GetLength(), right);
    left.Append(other);
    left.Append(right);
    *this = left;
}

void GUIStr::Insert(int index, char c) {
    if (!c) return;
    if (mWide) {
        Insert(index, char16_t(uint8_t(c)));
        return;
    }
    // An index equal to the length is allowed and appends.
    if (index < 0 || index > GetLength()) return;
    std::u16string units = Units();
    units.insert(size_t(index), 1, char16_t(uint8_t(c)));
    Rebuild(units, false);
}

void GUIStr::Insert(int index, char16_t c) {
    if (!c) return;
    if (!MakeWide()) return;
    if (index < 0 || index > GetLength()) return;
    std::u16string units = Units();
    units.insert(size_t(index), 1, c);
    Rebuild(units, true);
}

void GUIStr::SetAt(int index, char c) {
    // A zero is refused because it would end the text early while mLength still counted the rest.
    // The length itself is no valid index here, as there is no character to replace.
    if (!c || index < 0 || index >= GetLength()) return;
    std::u16string units = Units();
    units[size_t(index)] = char16_t(uint8_t(c));
    Rebuild(units, mWide);
}

void GUIStr::SetAt(int index, char16_t c) {
    if (!c || index < 0 || index >= GetLength()) return;
    // The index has been checked by now, so a bad one does not change the width.
    if (!MakeWide()) return;
    std::u16string units = Units();
    units[size_t(index)] = c;
    Rebuild(units, true);
}

void GUIStr::Delete(int index) {
    if (index < 0 || index >= GetLength()) return;
    std::u16string units = Units();
    units.erase(size_t(index), 1);
    // Removing the last character goes through Empty, so that Text is null again and the string
    // equals a fresh one. Rebuild would leave a block holding a lone terminator.
    if (units.empty())
        Empty();
    else
        Rebuild(units, mWide);
}

namespace {
// The set's bytes are compared as values from 0 to 255, so they also match wide characters in that
// range.
bool InSet(char16_t c, const char* set) {
    for (const char* p = set; *p; ++p)
        if (char16_t(uint8_t(*p)) == c) return true;
    return false;
}
}  // namespace

void GUIStr::TrimLeft() { TrimLeft(' '); }
void GUIStr::TrimRight() { TrimRight(' '); }

void GUIStr::TrimLeft(char c) {
    const char set[2] = {c, 0};
    if (c) TrimLeft(set);
}

void GUIStr::TrimRight(char c) {
    const char set[2] = {c, 0};
    if (c) TrimRight(set);
}

void GUIStr::TrimLeft(const char* set) {
    if (!set || IsEmpty()) return;
    std::u16string units = Units();
    size_t n = 0;
    while (n < units.size() && InSet(units[n], set)) ++n;
    // With nothing to trim there is no rebuild, so a resource string stays bound.
    if (!n) return;
    if (n == units.size())
        Empty();
    else
        Rebuild(units.substr(n), mWide);
}

void GUIStr::TrimRight(const char* set) {
    if (!set || IsEmpty()) return;
    std::u16string units = Units();
    // n is the number of characters to keep: "ab" followed by two spaces goes from 4 down to 2.
    size_t n = units.size();
    while (n > 0 && InSet(units[n - 1], set)) --n;
    if (n == units.size()) return;
    if (!n)
        Empty();
    else
        Rebuild(units.substr(0, n), mWide);
}

// Rebuilding gives a resource string a buffer of its own, so the shared text keeps its case.
void GUIStr::MakeUpper() {
    if (IsEmpty()) return;
    std::u16string units = Units();
    for (char16_t& c : units) c = char16_t(FoldUpper(c));
    Rebuild(units, mWide);
}

void GUIStr::MakeLower() {
    if (IsEmpty()) return;
    std::u16string units = Units();
    for (char16_t& c : units) c = char16_t(FoldLower(c));
    Rebuild(units, mWide);
}

GUIStr GUIStr::Upper() const {
    GUIStr copy(*this);
    copy.MakeUpper();
    return copy;
}

GUIStr GUIStr::Lower() const {
    GUIStr copy(*this);
    copy.MakeLower();
    return copy;
}

void GUIStr::MakeReverse() {
    if (IsEmpty()) return;
    std::u16string units = Units();
    std::u16string reversed(units.rbegin(), units.rend());
    Rebuild(reversed, mWide);
}

// Never fails and leaves the string alone: a character above 255 becomes '?', where MakeNarrow
// would give up.
std::string GUIStr::ToNarrow() const {
    if (const char* ansi = GetAnsi()) return ansi;
    std::string out;
    if (const char16_t* wide = GetWide())
        for (; *wide; ++wide) out.push_back(*wide < 0x100 ? char(*wide) : '?');
    return out;
}

bool GUIStr::MakeNarrow() {
    if (!mWide) return true;
    if (IsEmpty()) {
        mWide = 0;
        return true;
    }
    std::u16string units = Units();
    // The "C" locale has no narrow form for a character above 255.
    for (char16_t c : units)
        if (c > 0xFF) {
            // The text is lost on this path, so a caller that still needs it must convert a copy.
            Empty();
            return false;
        }
    // If memory runs out here, the answer is false but the wide text is kept.
    return Rebuild(units, false);
}

bool GUIStr::MakeWide() {
    if (mWide) return true;
    if (IsEmpty()) {
        // Frees any leftover block first, since a narrow terminator is a single byte and cannot
        // serve as a wide one. Empty also resets the width, so the flag has to be set after it.
        Empty();
        mWide = 1;
        return true;
    }
    if (!Rebuild(Units(), true)) {
        Empty();
        return false;
    }
    return true;
}

// Copies up to count characters starting at index into out, clamped to the text; nothing selected
// gives an empty string.
void GUIStr::Mid(int index, int count, GUIStr& out) const {
    int length = GetLength();
    if (!length || index >= length) {
        out = GUIStr_Empty;
        return;
    }
    // count is not shortened to match: index -2 with count 3 on "abcde" gives "abc".
    if (index < 0) index = 0;
    if (count < 1) {
        out = GUIStr_Empty;
        return;
    }
    // For length 5, index 3 and count 10, count becomes 2.
    if (index + count >= length) count = length - index;
    if (count < 1) {
        out = GUIStr_Empty;
        return;
    }
    GUI_ASSERT(index + count <= length);
    if (!Text()) return;
    // Built on the side, so out may be this very string.
    GUIStr part;
    if (!part.Rebuild(Units().substr(size_t(index), size_t(count)), mWide)) {
        out = GUIStr_Empty;
        return;
    }
    out = part;
}

// ---- formatting ----------------------------------------------------------------------------

namespace {

uint32_t ArgumentLength(const void* text, bool wide) {
    return wide ? Length(static_cast<const char16_t*>(text)) : Length(static_cast<const char*>(text));
}

// How many characters the output may need; 0 for a conversion it does not know.
template <class Unit>
int Estimate(const Unit* format, va_list args) {
    const bool wideFormat = IsWideFormatUnit(Unit());
    int total = 0;
    for (const Unit* p = format; *p; ++p) {
        if (*p != '%') {
            ++total;
            continue;
        }
        if (*++p == '%') {
            ++total;
            continue;
        }
        int width = 0;
        bool widthGiven = false;
        for (; *p; ++p) {
            if (*p == '#') {
                total += 2;
            } else if (*p == '*') {
                // A star takes its width from the arguments, ahead of the value itself.
                width = va_arg(args, int);
                widthGiven = true;
            } else if (*p != '-' && *p != '+' && *p != '0' && *p != ' ') {
                break;
            }
        }
        if (!widthGiven)
            while (*p >= '0' && *p <= '9') width = width * 10 + int(*p++ - '0');
        if (width < 0) GUI_FAIL("nWidth >= 0");
        int precision = 0;
        bool precisionGiven = false;
        if (*p == '.') {
            precisionGiven = true;
            if (*++p == '*') {
                precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') precision = precision * 10 + int(*p++ - '0');
            }
            if (precision < 0) GUI_FAIL("nPrecision >= 0");
        }
        bool i64 = false;
        int force = 0;  // -1 narrow, 1 wide
        for (;; ++p) {
            if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
                i64 = true;
                // Together with the loop's own step this skips the three characters of I64. The
                // flag later makes the integer case fetch a 64-bit argument.
                p += 2;
            } else if (*p == 'h') {
                force = -1;
            } else if (*p == 'l') {
                force = 1;
            } else if (*p != 'F' && *p != 'L' && *p != 'N') {
                break;
            }
        }
        int count = 0;
        switch (*p) {
        case 'c':
        case 'C':
            // A character passed through a variable argument list arrives promoted to int.
            va_arg(args, int);
            count = 2;
            break;
        case 's':
        case 'S': {
            const void* text = va_arg(args, const void*);
            // Without a prefix the text is measured at the format's own width, even for %S.
            bool wide = force ? force > 0 : wideFormat;
            if (text && *p == 'S' && !force && wideFormat) {
                // The text is narrow: measured in wide units as before, but only over its own bytes.
                const char* bytes = static_cast<const char*>(text);
                const size_t n = std::strlen(bytes) + 1;
                uint32_t units = 0;
                while (2 * units + 1 < n && (bytes[2 * units] || bytes[2 * units + 1])) ++units;
                count = int(units);
            } else {
                count = text ? int(ArgumentLength(text, wide)) : 6;
            }
            if (text && count < 1) count = 1;
            break;
        }
        case 'e':
        case 'g':
        case 'G':
            va_arg(args, double);
            count = std::max(width + precision, 128);
            break;
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            if (i64)
                va_arg(args, long long);
            else
                va_arg(args, int);
            // The larger of the two, not their sum: "%5d" reserves 32 and "%10.40d" reserves 50.
            count = std::max(width + precision, 32);
            break;
        case 'f': {
            double value = va_arg(args, double);
            uint32_t size = uint32_t(std::max(precision + 318, width));
            char* scratch = static_cast<char*>(GUI_MemAlloc(nullptr, size, GUI_MEM_HIGH));
            if (scratch) {
                // The length of %f depends on the value, so the number is printed once just to
                // measure it. Six more places than the given precision are used, which also covers
                // the default of six: 1.5 needs 8 characters for "%f", and "%.2f" is measured as
                // 10 though it prints 4.
                count = std::snprintf(scratch, size, "%*.*f", width, precision + 6, value);
                // snprintf reports the length it wanted, which may exceed the block.
                if (count >= int(size)) count = int(size) - 1;
                GUI_MemFree(scratch);
            }
            break;
        }
        case 'p':
            va_arg(args, void*);
            count = std::max(width + precision, 32);
            break;
        case 'n': va_arg(args, void*); break;
        // A format that ends in a lone % also lands here, so the loop never steps past the
        // terminator. The 0 makes the whole format call fail.
        default: GUI_Print("GUIStr: Unknown formatting\n"); return 0;
        }
        if (*p == 'c' || *p == 'C' || *p == 's' || *p == 'S') {
            // Precision cuts first, then width pads: "abcdef" under "%10.3s" goes from 6 to 3 to
            // 10.
            if (precisionGiven && count >= precision) count = precision;
            if (count < width) count = width;
        }
        total += count;
    }
    return total;
}

// Two overloads under one name let FormatInto reach the printer that fits its unit type.
int WinFormat(char* buffer, size_t count, const char* format, va_list args) {
    return Crt_WinFormatV(buffer, count, format, args);
}
int WinFormat(char16_t* buffer, size_t count, const char16_t* format, va_list args) {
    return Crt_WinFormatWV(buffer, count, format, args);
}

}  // namespace

namespace {
// Formats into a block of exactly the estimate plus the terminator. An underestimate is cut
// there and reported; the block never overflows.
template <class Unit>
int FormatInto(const Unit* format, va_list args, void** block, uint32_t* length) {
    va_list measure;
    // The arguments are walked twice, once to measure and once to print, and each walk needs a
    // fresh copy.
    va_copy(measure, args);
    int n = Estimate(format, measure);
    va_end(measure);
    if (n <= 0) return 0;
    Unit* buffer = static_cast<Unit*>(GUI_MemAlloc(nullptr, uint32_t(n + 1) * sizeof(Unit), GUI_MEM_HIGH));
    if (!buffer) return 0;
    va_list print;
    va_copy(print, args);
    int w = WinFormat(buffer, size_t(n) + 1, format, print);
    va_end(print);
    if (w > n) {
        if (ASSERT_fail(GUI_SOURCE, __LINE__, "ERROR: GUIStr.Format overwrite")) SYS_debugbreak();
        // The stored length has to match what the block really holds.
        w = n;
    }
    if (w <= 0) {
        GUI_MemFree(buffer);
        return 0;
    }
    *block = buffer;
    *length = uint32_t(w);
    return w;
}
}  // namespace

template <class Unit>
int GUIStr::FormatUnits(const Unit* format, va_list args) {
    void* block = nullptr;
    uint32_t length = 0;
    // Printing comes before Empty, because an argument may point at this string's current text, as
    // in s.Format("%s!", s.GetAnsi()).
    int w = format && *format ? FormatInto(format, args, &block, &length) : 0;
    Empty();
    if (!w) return 0;
    // The string now owns the block, and Empty frees it later. A format that failed or printed
    // nothing leaves the string empty and answers 0.
    mBuffer = block;
    mLength = length;
    mWide = sizeof(Unit) == 2;
    return w;
}

int GUIStr::FormatV(const char* format, va_list args) { return FormatUnits(format, args); }

int GUIStr::FormatV(const char16_t* format, va_list args) { return FormatUnits(format, args); }

int GUIStr::FormatV(const GUIStr& format, va_list args) {
    // The format may be this very string: format from a copy.
    GUIStr copy(format);
    if (copy.IsEmpty()) {
        Empty();
        return 0;
    }
    // The width of the format decides the width of the result.
    return copy.mWide ? FormatV(copy.GetWide(), args) : FormatV(copy.GetAnsi(), args);
}

// Answers the number of characters stored; 0 means that the string is now empty.
int GUIStr::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = FormatV(format, args);
    va_end(args);
    return n;
}

int GUIStr::Format(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    int n = FormatV(format, args);
    va_end(args);
    return n;
}

int GUIStr::Format(const GUIStr& format, ...) {
    va_list args;
    va_start(args, format);
    int n = FormatV(format, args);
    va_end(args);
    return n;
}
