// The C runtime as the game knew it: the Windows runtime's formatting and random generator,
// case-insensitive compares, and 16-bit wide text.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// Like the Windows runtime: returns the length written, or -1 when the text did not fit
// (the buffer then holds the first count characters, not terminated when full).
int _vsnprintf(char* buf, size_t count, const char* fmt, va_list args);
int _snprintf(char* buf, size_t count, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// Formatting as the Windows runtime does it, into narrow or 16-bit wide text: "I64" marks a
// 64-bit argument, 'h' and 'l' force narrow and wide text for %s and %c, %S and %C take text of
// the other width, and in a wide format plain %s and %c are wide. At most count - 1 characters
// are stored and the text is always terminated (count > 0); the result is the length the whole
// output needs, so a result of count or more means the text was cut. Wide characters above 255
// become '?' in narrow output.
int Crt_WinFormatV(char* buf, size_t count, const char* fmt, va_list args);
int Crt_WinFormatWV(char16_t* buf, size_t count, const char16_t* fmt, va_list args);

// Bounded formatting that always terminates and cuts what does not fit; returns the length
// of the text kept.
int Crt_FormatTruncV(char* buf, size_t size, const char* fmt, va_list args);
int Crt_FormatTrunc(char* buf, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// The runtime's standard assert: an Abort/Retry/Ignore box naming the expression, the file and
// the line. Abort ends the program (exit code 3), Retry breaks into an attached debugger, Ignore
// returns, as does a headless run.
void Crt_Assert(const char* expression, const char* file, unsigned line);

// The Windows runtime's generator: same sequence, results 0..32767 (RAND_MAX of that runtime).
enum { CRT_RAND_MAX = 0x7FFF };
void crt_srand(unsigned seed);
int crt_rand();
// Test seam: the next results of crt_rand on this thread, in order (at most 64), before the
// generator goes on; seeding does not clear them.
void crt_ScriptRand(const int* values, int count);

// ASCII case-insensitive compares.
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t n);
char* _strlwr(char* s);
char* _strupr(char* s);

// 16-bit wide text (the game's wide strings are 16-bit code units, never wchar_t).
size_t wstrlen16(const char16_t* s);
// Windows-1252 <-> UTF-16 <-> UTF-8, for the boundary to SDL2 and the terminal.
std::u16string Text_Cp1252ToUtf16(const char* s);
std::string Text_Utf16ToUtf8(const char16_t* s);
std::string Text_Utf16ToUtf8(const std::u16string& s);
std::u16string Text_Utf8ToUtf16(const char* s);
std::string Text_Cp1252ToUtf8(const char* s);

// Character classes as the Windows runtime gives them. The single-byte tests know the "C"
// locale's classes of codes 0..255 (codes above 255 are in none); the 16-bit tests know ASCII,
// Latin-1, the Latin, Greek and Cyrillic letters, Hangul and the CJK scripts, so names typed in
// those languages are letters.
bool crt_isalpha(int c);
bool crt_isdigit(int c);
bool crt_ispunct(int c);
bool crt_isspace(int c);
bool crt_iswalpha(int c);
bool crt_iswdigit(int c);
bool crt_iswpunct(int c);
bool crt_iswspace(int c);
// Case forcing of the "C" locale: only 8-bit codes change.
int crt_toupper(int c);
int crt_tolower(int c);
