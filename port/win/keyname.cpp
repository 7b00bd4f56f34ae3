/*
 * Looks up a key's English label by its scan code in a constant table and copies it into the
 * caller's buffer. The search is linear and keeps no state, so calls do not affect one another. A
 * key is added by adding a table row, whose code must not be in use already because the first
 * match wins.
 */
#include "port/win/keyname.h"

#include <algorithm>
#include <cstring>

namespace {

struct KeyName {
    unsigned char code;
    const char* name;
};

// DirectInput scan codes: the main block keeps its set-1 codes, the extended keys carry 0x80.
constexpr KeyName kNames[] = {
    {0x01, "Esc"},         {0x02, "1"},          {0x03, "2"},           {0x04, "3"},          {0x05, "4"},
    {0x06, "5"},           {0x07, "6"},          {0x08, "7"},           {0x09, "8"},          {0x0A, "9"},
    {0x0B, "0"},           {0x0C, "-"},          {0x0D, "="},           {0x0E, "Backspace"},  {0x0F, "Tab"},
    {0x10, "Q"},           {0x11, "W"},          {0x12, "E"},           {0x13, "R"},          {0x14, "T"},
    {0x15, "Y"},           {0x16, "U"},          {0x17, "I"},           {0x18, "O"},          {0x19, "P"},
    {0x1A, "["},           {0x1B, "]"},          {0x1C, "Enter"},       {0x1D, "Ctrl"},       {0x1E, "A"},
    {0x1F, "S"},           {0x20, "D"},          {0x21, "F"},           {0x22, "G"},          {0x23, "H"},
    {0x24, "J"},           {0x25, "K"},          {0x26, "L"},           {0x27, ";"},          {0x28, "'"},
    {0x29, "`"},           {0x2A, "Shift"},      {0x2B, "\\"},          {0x2C, "Z"},          {0x2D, "X"},
    {0x2E, "C"},           {0x2F, "V"},          {0x30, "B"},           {0x31, "N"},          {0x32, "M"},
    {0x33, ","},           {0x34, "."},          {0x35, "/"},           {0x36, "Right Shift"}, {0x37, "Num *"},
    {0x38, "Alt"},         {0x39, "Space"},      {0x3A, "Caps Lock"},   {0x3B, "F1"},         {0x3C, "F2"},
    {0x3D, "F3"},          {0x3E, "F4"},         {0x3F, "F5"},          {0x40, "F6"},         {0x41, "F7"},
    {0x42, "F8"},          {0x43, "F9"},         {0x44, "F10"},         {0x45, "Num Lock"},      {0x46, "Scroll Lock"},
    {0x47, "Num 7"},       {0x48, "Num 8"},      {0x49, "Num 9"},       {0x4A, "Num -"},      {0x4B, "Num 4"},
    {0x4C, "Num 5"},       {0x4D, "Num 6"},      {0x4E, "Num +"},       {0x4F, "Num 1"},      {0x50, "Num 2"},
    {0x51, "Num 3"},       {0x52, "Num 0"},      {0x53, "Num Del"},     {0x56, "\\"},         {0x57, "F11"},
    {0x58, "F12"},         {0x9C, "Num Enter"},  {0x9D, "Right Ctrl"},  {0xB5, "Num /"},      {0xB7, "Prnt Scrn"},
    {0xB8, "Right Alt"},   {0xC5, "Pause"},   {0xC7, "Home"},        {0xC8, "Up"},         {0xC9, "Page Up"},
    {0xCB, "Left"},        {0xCD, "Right"},      {0xCF, "End"},         {0xD0, "Down"},       {0xD1, "Page Down"},
    {0xD2, "Insert"},      {0xD3, "Delete"},     {0xDB, "Left Windows"}, {0xDC, "Right Windows"},
    {0xDD, "Application"},
};

}  // namespace

// For example, lParam 0x001C0000 gives code 0x1C, so the buffer receives "Enter" and the result is
// 5; with size 3 it receives "En" and the result is 2.
int GetKeyNameTextA(LONG lParam, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // Terminated before the search, so that a code without a row, such as 0x54, leaves an empty
    // string.
    buffer[0] = 0;
    // Bits 24 and up are dropped, so an extended key is told apart only by the 0x80 within its
    // code: 0x1C is "Enter", 0x9C is "Num Enter".
    const unsigned code = (unsigned(lParam) >> 16) & 0xFF;
    for (const KeyName& k : kNames) {
        if (k.code != code) continue;
        // One byte is kept for the terminator. The guard above ensures size is at least 1, so size
        // - 1 cannot wrap; size 1 yields an empty string and 0, just like an unknown key.
        const int length = int(std::min<size_t>(std::strlen(k.name), size_t(size - 1)));
        std::memcpy(buffer, k.name, size_t(length));
        buffer[length] = 0;
        return length;
    }
    return 0;
}
