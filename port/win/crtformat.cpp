// The Windows runtime's formatted print, for both text widths. Numbers go through the C
// library one conversion at a time; texts and characters are written here, since their width
// rules are the runtime's own.
#include <cstdint>
#include <cstdio>
#include <string>

#include "port/win/crt.h"

namespace {

// Collects output units and counts them all, stored or not, so n ends as the length the whole text
// needs. With cap 4, "abcdef" stores a, b and c, n reaches 6 and Finish puts the terminator at
// buf[3]. With a cap of 0 nothing is written to buf.
template <class Unit>
struct Sink {
    Unit* buf;
    size_t cap;
    size_t n = 0;

    void Put(uint32_t unit) {
        if (sizeof(Unit) == 1 && unit > 0xFF) unit = '?';
        if (n + 1 < cap) buf[n] = Unit(unit);
        ++n;
    }
    void PutAscii(const char* s) {
        while (*s) Put(uint8_t(*s++));
    }
    // A negative count writes nothing, so callers pass width minus length unchecked.
    void Pad(int count, uint32_t unit) {
        while (count-- > 0) Put(unit);
    }
    void Finish() {
        if (cap) buf[n < cap ? n : cap - 1] = 0;
    }
};

// flags keeps the flag characters for the C library, while left and zero serve texts and
// characters; a precision of -1 means none was given.
struct Conversion {
    std::string flags;
    bool left = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    bool i64 = false;
    int size = 0;  // -1 'h', 1 'l'
};

// A null text prints as narrow "(null)" whatever width was asked for. The length is counted before
// precision cuts it, so the text must be terminated even with a precision. For "%-6.3s", "hello"
// has length 3 and pad 3 and gives "hel" plus three spaces.
template <class Unit>
void PutText(Sink<Unit>& out, const Conversion& conv, const void* text, bool wide) {
    if (!text) {
        text = "(null)";
        wide = false;
    }
    size_t length = 0;
    if (wide) {
        for (const char16_t* p = static_cast<const char16_t*>(text); *p; ++p) ++length;
    } else {
        for (const char* p = static_cast<const char*>(text); *p; ++p) ++length;
    }
    if (conv.precision >= 0 && length > size_t(conv.precision)) length = size_t(conv.precision);
    int pad = conv.width - int(length);
    if (!conv.left) out.Pad(pad, conv.zero ? '0' : ' ');
    for (size_t i = 0; i < length; ++i)
        out.Put(wide ? uint32_t(static_cast<const char16_t*>(text)[i]) : uint8_t(static_cast<const char*>(text)[i]));
    if (conv.left) out.Pad(pad, ' ');
}

template <class Unit>
void PutChar(Sink<Unit>& out, const Conversion& conv, uint32_t unit) {
    if (!conv.left) out.Pad(conv.width - 1, conv.zero ? '0' : ' ');
    out.Put(unit);
    if (conv.left) out.Pad(conv.width - 1, ' ');
}

// One conversion through the C library, with width and precision written out.
template <class Unit, class Value>
void PutNumber(Sink<Unit>& out, const Conversion& conv, const char* length, char conversion, Value value) {
    // value must have the type that length and conversion name, since the rebuilt format is all
    // snprintf has to go by. Flag 0, width 5 and 'd' make "%05d", so 42 prints as 00042.
    std::string f = "%" + conv.flags;
    if (conv.width) f += std::to_string(conv.width);
    if (conv.precision >= 0) f += "." + std::to_string(conv.precision);
    f += length;
    f += conversion;
    int n = std::snprintf(nullptr, 0, f.c_str(), value);
    if (n < 0) return;
    std::string text(size_t(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), f.c_str(), value);
    text.resize(size_t(n));
    out.PutAscii(text.c_str());
}

// Copies plain characters and parses each conversion in the order flags, width, precision, size
// and letter, taking arguments from args as it goes; a star width is therefore read before a star
// precision, and both before the value.
template <class Unit, class Fmt>
int Format(Unit* buf, size_t count, const Fmt* fmt, va_list args) {
    Sink<Unit> out{buf, count};
    const bool wideFormat = sizeof(Fmt) == 2;
    for (const Fmt* p = fmt; p && *p; ++p) {
        if (*p != '%') {
            out.Put(uint32_t(*p) & (wideFormat ? 0xFFFFu : 0xFFu));
            continue;
        }
        if (!*++p) break;
        Conversion conv;
        for (;; ++p) {
            if (*p == '-') conv.left = true;
            else if (*p == '0') conv.zero = true;
            else if (*p != '+' && *p != ' ' && *p != '#') break;
            conv.flags += char(*p);
        }
        if (*p == '*') {
            conv.width = va_arg(args, int);
            // A negative width from the arguments means left-aligned; the '-' goes into flags as
            // well, because PutNumber builds its format from them.
            if (conv.width < 0) {
                conv.left = true;
                conv.flags += '-';
                conv.width = -conv.width;
            }
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') conv.width = conv.width * 10 + int(*p++ - '0');
        }
        if (*p == '.') {
            ++p;
            conv.precision = 0;
            if (*p == '*') {
                conv.precision = va_arg(args, int);
                if (conv.precision < 0) conv.precision = -1;
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') conv.precision = conv.precision * 10 + int(*p++ - '0');
            }
        }
        for (;; ++p) {
            if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
                conv.i64 = true;
                // Skips two characters, and the loop's own step takes the third.
                p += 2;
            } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
                p += 2;
            } else if (*p == 'h') {
                conv.size = -1;
            } else if (*p == 'l' || *p == 'w') {
                if (conv.size == 1 && *p == 'l') conv.i64 = true;
                conv.size = 1;
            } else if (*p != 'L' && *p != 'F' && *p != 'N') {
                break;
            }
        }
        if (!*p) break;
        char c = char(*p);
        // Plain %s and %c are of the format's own width, %S and %C of the other.
        bool wideText = conv.size ? conv.size > 0 : ((c == 's' || c == 'c') ? wideFormat : !wideFormat);
        switch (c) {
        case 'c':
        case 'C': {
            int v = va_arg(args, int);
            PutChar(out, conv, wideText ? uint32_t(uint16_t(v)) : uint32_t(uint8_t(v)));
            break;
        }
        case 's':
        case 'S': PutText(out, conv, va_arg(args, const void*), wideText); break;
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            // One 'l' still reads an int, as a long has 32 bits on Windows; a 64-bit argument
            // needs I64 or ll.
            if (conv.i64)
                PutNumber(out, conv, "ll", c, va_arg(args, long long));
            else
                PutNumber(out, conv, conv.size < 0 ? "h" : "", c, va_arg(args, int));
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G':
        case 'a':
        case 'A': PutNumber(out, conv, "", c, va_arg(args, double)); break;
        // Eight upper-case hex digits from the low 32 bits, whatever flags and width were given:
        // 0x1234 prints as 00001234.
        case 'p': {
            Conversion hex;
            hex.width = 8;
            hex.flags = "0";
            PutNumber(out, hex, "", 'X', unsigned(reinterpret_cast<uintptr_t>(va_arg(args, void*))));
            break;
        }
        case 'n': {
            int* where = va_arg(args, int*);
            // The count includes units that did not fit in the buffer.
            if (where) *where = int(out.n);
            break;
        }
        default: out.Put(uint32_t(*p) & 0xFFFFu); break;  // "%%" and the unknown
        }
    }
    // Reached also when the format ends inside a conversion, so the text is terminated then too.
    out.Finish();
    return int(out.n);
}

}  // namespace

int Crt_WinFormatV(char* buf, size_t count, const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = Format(buf, count, fmt, copy);
    va_end(copy);
    return n;
}

int Crt_WinFormatWV(char16_t* buf, size_t count, const char16_t* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = Format(buf, count, fmt, copy);
    va_end(copy);
    return n;
}
