#include "libs/plexa/include/gui/guistr.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
GUIStr::TextSource gTextSource = nullptr;
}

GUIStr::GUIStr(int textId) { Assign(gTextSource ? gTextSource(textId) : nullptr); }

GUIStr::GUIStr(const char* text) { Assign(text); }

GUIStr::~GUIStr() { delete[] mText; }

void GUIStr::Assign(const char* text) {
    delete[] mText;
    mText = nullptr;
    if (!text) return;
    size_t n = std::strlen(text);
    mText = new char[n + 1];
    std::memcpy(mText, text, n + 1);
}

int GUIStr::Format(const char* format, ...) {
    if (!format) return -1;
    va_list a, b;
    va_start(a, format);
    va_copy(b, a);
    int n = std::vsnprintf(nullptr, 0, format, a);
    va_end(a);
    if (n < 0) {
        va_end(b);
        return -1;
    }
    char* text = new char[size_t(n) + 1];
    std::vsnprintf(text, size_t(n) + 1, format, b);
    va_end(b);
    delete[] mText;
    mText = text;
    return n;
}

void GUIStr::SetTextSource(TextSource source) { gTextSource = source; }
