/*
 * Gives the port the Windows runtime's string, random and character functions on top of the C
 * library. The variadic formatters hand their arguments to the va_list forms, which work on copies
 * so that the caller's list stays usable. Text conversion goes through UTF-16: Windows-1252
 * reaches UTF-8 by way of it, and broken sequences become U+FFFD instead of stopping the
 * conversion. The random generator and its scripted results are per-thread state, so a seed or
 * script set on one thread has no effect on another.
 */
#include "port/win/crt.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/win/win.h"

int _vsnprintf(char* buf, size_t count, const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(buf, count, fmt, copy);
    va_end(copy);
    if (n < 0) return -1;
    // With count 4, "abcd" fills the buffer without a terminator and returns 4, while "abcde"
    // leaves the same four characters and returns -1.
    if (size_t(n) >= count) {
        // glibc terminated at count-1; the Windows runtime fills count characters unterminated.
        if (count > 0) {
            std::string full(size_t(n) + 1, '\0');
            va_list again;
            va_copy(again, args);
            std::vsnprintf(full.data(), full.size(), fmt, again);
            va_end(again);
            std::memcpy(buf, full.data(), count);
        }
        return size_t(n) == count ? n : -1;
    }
    return n;
}

int _snprintf(char* buf, size_t count, const char* fmt, ...) {
    va_list a;
    va_start(a, fmt);
    int n = _vsnprintf(buf, count, fmt, a);
    va_end(a);
    return n;
}

// A size of 0 leaves buf untouched, a null fmt counts as empty and a failed format gives an empty
// text. With size 4, "abcdef" keeps "abc" and returns 3, not the 6 vsnprintf reports.
int Crt_FormatTruncV(char* buf, size_t size, const char* fmt, va_list args) {
    if (size == 0) return 0;
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(buf, size, fmt ? fmt : "", copy);
    va_end(copy);
    if (n < 0) {
        buf[0] = 0;
        return 0;
    }
    return size_t(n) >= size ? int(size - 1) : n;
}

int Crt_FormatTrunc(char* buf, size_t size, const char* fmt, ...) {
    va_list a;
    va_start(a, fmt);
    int n = Crt_FormatTruncV(buf, size, fmt, a);
    va_end(a);
    return n;
}

namespace {
thread_local unsigned gRandState = 1;  // the Windows runtime keeps the seed per thread
}

namespace {
thread_local int gScript[64];
thread_local int gScriptCount = 0, gScriptNext = 0;
}  // namespace

// Replaces whatever was left of an earlier script; a count of 0 or less just drops it. The values
// are copied, so the caller's array need not outlive the call.
void crt_ScriptRand(const int* values, int count) {
    gScriptCount = count < 0 ? 0 : count > 64 ? 64 : count;
    gScriptNext = 0;
    for (int i = 0; i < gScriptCount; ++i) gScript[i] = values[i];
}

void crt_srand(unsigned seed) { gRandState = seed; }

// Scripted values come back as they are, unmasked, and leave the seed state alone. After them the
// state steps modulo 2^32 and bits 16 to 30 are the result: from seed 1 the state becomes 2745024,
// which gives 41.
int crt_rand() {
    if (gScriptNext < gScriptCount) return gScript[gScriptNext++];
    gRandState = gRandState * 214013u + 2531011u;
    return int((gRandState >> 16) & 0x7FFF);
}

static inline int lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Bytes compare as unsigned after lowering A to Z, so codes from 0x80 up sort after ASCII. The
// result is the difference of the two codes: "a" against "B" gives 97 - 98 = -1.
int _stricmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int ca = lowerAscii((unsigned char)*a), cb = lowerAscii((unsigned char)*b);
        if (ca != cb || ca == 0) return ca - cb;
    }
}

int _strnicmp(const char* a, const char* b, size_t n) {
    for (; n; --n, ++a, ++b) {
        int ca = lowerAscii((unsigned char)*a), cb = lowerAscii((unsigned char)*b);
        if (ca != cb || ca == 0) return ca - cb;
    }
    return 0;
}

char* _strlwr(char* s) {
    for (char* p = s; *p; ++p) *p = char(lowerAscii((unsigned char)*p));
    return s;
}

char* _strupr(char* s) {
    for (char* p = s; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = char(*p - 32);
    return s;
}

size_t wstrlen16(const char16_t* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

namespace {
// Windows-1252 0x80..0x9F; the rest of the page is Latin-1.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The sequence length follows the size of cp: 0xE9 takes two bytes, C3 A9, and 0x20AC three, E2 82
// AC. Surrogates must be joined or replaced before they get here.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}
}  // namespace

std::u16string Text_Cp1252ToUtf16(const char* s) {
    std::u16string out;
    for (const unsigned char* p = (const unsigned char*)s; p && *p; ++p)
        out += (*p >= 0x80 && *p < 0xA0) ? kCp1252High[*p - 0x80] : char16_t(*p);
    return out;
}

std::string Text_Utf16ToUtf8(const char16_t* s) {
    std::string out;
    if (!s) return out;
    for (size_t i = 0; s[i]; ++i) {
        uint32_t c = s[i];
        // Looking at s[i + 1] stays inside the text, because s[i] is not the terminator. The pair
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;  // lone surrogate
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string Text_Utf16ToUtf8(const std::u16string& s) { return Text_Utf16ToUtf8(s.c_str()); }

std::u16string Text_Utf8ToUtf16(const char* s) {
    std::u16string out;
    const unsigned char* p = (const unsigned char*)s;
    while (p && *p) {
        uint32_t c = *p;
        // The lead byte's top bits tell how many continuation bytes follow; a stray continuation
        // byte or a byte from F8 up gives -1 and is replaced on its own.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0) {
            out += char16_t(0xFFFD);
            ++p;
            continue;
        }
        if (extra) c &= (0x3F >> extra);
        ++p;
        bool bad = false;
        for (int k = 0; k < extra; ++k, ++p) {
            // p stays on the byte that broke the sequence, so it is decoded afresh as a lead; a
            // terminator also fails this test, which keeps the loop from running past the end of
            // the text.
            if ((*p & 0xC0) != 0x80) {
                bad = true;
                break;
            }
            c = (c << 6) | (*p & 0x3F);
        }
        if (bad) {
            out += char16_t(0xFFFD);
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

std::string Text_Cp1252ToUtf8(const char* s) { return Text_Utf16ToUtf8(Text_Cp1252ToUtf16(s)); }

void Crt_Assert(const char* expression, const char* file, unsigned line) {
    char text[1024];
    Crt_FormatTrunc(text, sizeof text, "Assertion failed!\n\nFile: %s\nLine: %u\n\nExpression: %s",
                    file ? file : "", line, expression ? expression : "");
    switch (MessageBoxA(nullptr, text, "Runtime Library", MB_ABORTRETRYIGNORE | MB_ICONERROR)) {
        case IDABORT: std::exit(3);
        case IDRETRY:
            if (IsDebuggerPresent()) DebugBreak();
            break;
        default: break;
    }
}

// ---- character classes ---------------------------------------------------------------------

namespace {
// The C library's class tests are defined only for unsigned char values and EOF, so a code's range
// is checked before it is passed on.
bool InByteRange(int c) { return c >= 0 && c <= 0xFF; }
bool InRange(int c, int lo, int hi) { return c >= lo && c <= hi; }
}  // namespace

bool crt_isalpha(int c) { return InByteRange(c) && c < 0x80 && std::isalpha(c); }
bool crt_isdigit(int c) { return InByteRange(c) && c < 0x80 && std::isdigit(c); }
bool crt_ispunct(int c) { return InByteRange(c) && c < 0x80 && std::ispunct(c); }
bool crt_isspace(int c) { return InByteRange(c) && c < 0x80 && std::isspace(c); }

bool crt_iswalpha(int c) {
    if (c < 0x80) return crt_isalpha(c);
    // In Latin-1 the two ordinal signs and the micro sign count as letters, while 0xD7 and 0xF7,
    // the multiplication and division signs, do not; crt_iswpunct draws the same line from the
    // other side.
    if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;
    if (InRange(c, 0xC0, 0xFF)) return c != 0xD7 && c != 0xF7;
    return InRange(c, 0x100, 0x24F) || InRange(c, 0x370, 0x3FF) || InRange(c, 0x400, 0x52F) ||
           InRange(c, 0x1100, 0x11FF) || InRange(c, 0x3041, 0x30FF) || InRange(c, 0x3131, 0x318E) ||
           InRange(c, 0x3400, 0x4DBF) || InRange(c, 0x4E00, 0x9FFF) || InRange(c, 0xAC00, 0xD7A3) ||
           InRange(c, 0xF900, 0xFAFF) || InRange(c, 0xFF21, 0xFF3A) || InRange(c, 0xFF41, 0xFF5A) ||
           InRange(c, 0xFF66, 0xFFDC);
}

bool crt_iswdigit(int c) { return crt_isdigit(c); }

bool crt_iswpunct(int c) {
    if (c < 0x80) return crt_ispunct(c);
    if (InRange(c, 0xA1, 0xBF)) return c != 0xAA && c != 0xB5 && c != 0xBA;
    return c == 0xD7 || c == 0xF7 || InRange(c, 0x2010, 0x205E) || InRange(c, 0x3001, 0x303F) ||
           InRange(c, 0xFF01, 0xFF0F) || InRange(c, 0xFF1A, 0xFF20) || InRange(c, 0xFF3B, 0xFF40) ||
           InRange(c, 0xFF5B, 0xFF65);
}

bool crt_iswspace(int c) { return crt_isspace(c) || c == 0xA0 || c == 0x3000 || InRange(c, 0x2000, 0x200A); }

int crt_toupper(int c) { return InByteRange(c) && c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
int crt_tolower(int c) { return InByteRange(c) && c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
