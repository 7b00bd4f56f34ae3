#include "source/utilities/text/textsys.h"

#include <cstdlib>

#include "port/win/win.h"
#include "source/utilities/debug/ssassert.h"

namespace {
int gLanguage = TEXT_ENGLISH;
}

int TextSys_GetLanguage() { return gLanguage; }
void TextSys_SetLanguage(int language) { gLanguage = language; }

int TextSys_LanguageFromLocale() {
    HKEY key;
    LONG err = RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\International\\", 0, KEY_READ, &key);
    if (err != ERROR_SUCCESS) {
        DEBUGPRINTF("  RegOpenKeyEx failed with error code %d.\n", int(err));
        return TEXT_ENGLISH;
    }
    char locale[500];
    DWORD size = sizeof(locale) - 1;
    DWORD type = 0;
    err = RegQueryValueExA(key, "Locale", nullptr, &type, reinterpret_cast<BYTE*>(locale), &size);
    RegCloseKey(key);
    if (err != ERROR_SUCCESS) {
        DEBUGPRINTF("  RegQueryValueEx failed with error code %d.\n", int(err));
        return TEXT_ENGLISH;
    }
    locale[size < sizeof(locale) ? size : sizeof(locale) - 1] = 0;
    switch (std::strtoul(locale, nullptr, 16) & 0x3FF) {
        case 0x0C: return TEXT_FRENCH;
        case 0x07: return TEXT_GERMAN;
        case 0x10: return TEXT_ITALIAN;
        case 0x0A: return TEXT_SPANISH;
        case 0x1D: return TEXT_SWEDISH;
        case 0x12: return TEXT_KOREAN;
        default: return TEXT_ENGLISH;
    }
}
