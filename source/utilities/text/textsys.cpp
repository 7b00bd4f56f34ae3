/*
 * Keeps one language's text table in memory and hands out pointers into it by id. The table is
 * kTextStringCount four-byte offsets followed by zero-terminated strings of 8-bit or 16-bit units.
 * TextSys_GetString loads it on first use, Validate marks the ids whose offsets can be used, and
 * the length and narrow-text functions both go through TextSys_GetString. A loaded table stays
 * until TextSys_Unload, so a new language takes effect only after that.
 */
#include "source/utilities/text/textsys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/tarn/filesys.h"
#include "port/win/win.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

namespace {

using TextIds::kTextStringCount;

// Indexed by TextLanguage, so the order must match the enum.
const char* const kExtensions[kMaxLanguages] = {"ENG", "FRE", "GER", "ITA", "SPA", "SWE", "KOR", "DBG", "NUM"};
const uint32_t kTableBytes = kTextStringCount * 4;

// The language loaded on first use; calling TextSys_Load with another one leaves this unchanged.
int gLanguage = TEXT_ENGLISH;
uint8_t* gTable = nullptr;
int32_t gTableSize = 0;
bool gUnicode = false;
// Ids whose offsets lie inside the strings; the others read as empty text.
bool gValid[kTextStringCount];
// One 16-bit zero ends a string of either width. TextSys_Len also compares against this address to
// recognise texts that have no place in the table.
const char16_t kEmpty[1] = {0};

// Offsets are little-endian and count from the start of the file: bytes 18 29 00 00 (hex) give
// 10520, the first byte after the 2630 entries.
uint32_t OffsetOf(int id) {
    const uint8_t* p = gTable + 4 * id;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The path is filled in even when the load fails, so that the caller can name the file in its
// message.
void* Load(const char* format, int language, int32_t* size, char* path, size_t pathSize) {
    SystemManager* manager = systemManager();
    PathSystem* paths = manager ? manager->GetPathSystem() : nullptr;
    std::snprintf(path, pathSize, format, paths ? paths->GetPath(PathSystem::kTextFolder) : ".\\TEXT\\",
                  kExtensions[language]);
    uint32_t memtype = (CLASS_LEVEL >= 0 ? uint32_t(CLASS_LEVEL) : 0) | 0x100;
    return FCache_LoadFileSized(path, size, memtype);
}

// Every string must start inside the strings and end in a terminator, so the file must end in
// one; ids that fail read as empty text.
void Validate(const char* path) {
    const uint32_t unit = gUnicode ? 2 : 1;
    uint32_t size = uint32_t(gTableSize);
    // Strings are read in whole units: a byte left over at the end belongs to none.
    if (size >= kTableBytes) size -= (size - kTableBytes) % unit;
    // With the last unit zero, reading from any aligned offset below size stops inside the file.
    // In 8-bit tables both tests look at the same byte.
    bool terminated = size >= kTableBytes + unit && gTable[size - 1] == 0 && gTable[size - unit] == 0;
    bool allGood = terminated;
    for (int id = 0; id < kTextStringCount; ++id) {
        // A file shorter than the offset table is not read here; offset 0 then fails the range
        // test below.
        uint32_t offset = size >= kTableBytes ? OffsetOf(id) : 0;
        gValid[id] = terminated && offset >= kTableBytes && offset < size && (offset - kTableBytes) % unit == 0;
        allGood = allGood && gValid[id];
    }
    if (!allGood) printf_Link("%s file is outta sync with source code! (A)", path);
}

}  // namespace

const char* TextSys_Extension(int language) {
    return language >= 0 && language < kMaxLanguages ? kExtensions[language] : "";
}

int TextSys_GetLanguage() { return gLanguage; }
void TextSys_SetLanguage(int language) { gLanguage = language; }

void TextSys_Load(int language) {
    // A loaded table is kept whatever language is asked for; call TextSys_Unload first to switch.
    if (gTable) return;
    if (language < 0 || language >= kMaxLanguages) {
        SSASSERT(language < kMaxLanguages, "language < kMaxLanguages");
        printf_Link("Language #%d >= max(%d)\n", language, int(kMaxLanguages));
        return;
    }
    char path[300];
    int32_t size = 0;
    if (!ArgManager::IsSet(ARG_GEDIT)) {
        gTable = static_cast<uint8_t*>(Load("%sunicodeText.%s", language, &size, path, sizeof(path)));
        gUnicode = gTable != nullptr;
    }
    if (!gTable) {
        gTable = static_cast<uint8_t*>(Load("%stext.%s", language, &size, path, sizeof(path)));
        gUnicode = false;
        if (!gTable) {
            printf_Link("%s is missing!", path);
            return;
        }
    }
    gTableSize = size;
    Validate(path);
}

// Pointers handed out by TextSys_GetString point into this memory and end with it. gValid may keep
// old values, since it is consulted only while a table is loaded and each load rewrites it.
void TextSys_Unload() {
    if (gTable) FILESYS_freemem(gTable);
    gTable = nullptr;
    gTableSize = 0;
    gUnicode = false;
}

void TextSys_PrepareReload() { TextSys_Unload(); }

const void* TextSys_GetString(int id) {
    if (id <= 0 || id >= kTextStringCount) return nullptr;
    if (!gTable) TextSys_Load(TextSys_GetLanguage());
    if (!gTable || !gValid[id]) return kEmpty;
    return gTable + OffsetOf(id);
}

std::string TextSys_GetNarrowString(int id) {
    const void* text = TextSys_GetString(id);
    if (!text) return {};
    // Asked only after TextSys_GetString, which may have just loaded the table and so settled its
    // width.
    if (!TextSys_IsUnicode()) return static_cast<const char*>(text);
    std::string out;
    for (const char16_t* u = static_cast<const char16_t*>(text); *u; ++u) out += char(*u < 256 ? *u : '?');
    return out;
}

int TextSys_Len(int id) {
    if (id > kTextStringCount) {
        SSASSERT(id <= kTextStringCount, "Attempted to access word beyond max String count. kTextStringCount:%d, wordnum:%d",
                 int(kTextStringCount), id);
        return 0;
    }
    const void* s = TextSys_GetString(id);
    if (!s) return 0;
    // Texts normally lie in id order without gaps, so the distance to the next start, less the
    // terminator, is the length: 12 bytes apart gives 11 characters in an 8-bit table, 24 bytes
    // apart gives 11 in a 16-bit one.
    const void* n = id + 1 < kTextStringCount ? TextSys_GetString(id + 1) : nullptr;
    if (n && n != kEmpty && s != kEmpty) {
        int len = int(static_cast<const uint8_t*>(n) - static_cast<const uint8_t*>(s));
        if (gUnicode) len /= 2;
        if (len - 1 >= 0) return len - 1;
        SSASSERT(len - 1 >= 0, "TextSys_len length less than zero. WordNum: %d", id);
    }
    // The last id, or strings out of order: count up to the terminator.
    int len = 0;
    if (gUnicode) {
        // A unit ends the text only when both its bytes are zero; plain Latin letters have a zero
        // high byte.
        const uint8_t* p = static_cast<const uint8_t*>(s);
        while (p[2 * len] | p[2 * len + 1]) ++len;
    } else {
        len = int(std::strlen(static_cast<const char*>(s)));
    }
    return len;
}

bool TextSys_IsUnicode() { return gTable && gUnicode; }

void TextSys_IdFromName(const char* name, int* id) {
    if (!id) return;
    *id = -1;
    if (!name) return;
    int number = 0, used = 0;
    // A number out of range, as in "kEnum2630", falls through to the prefix test and leaves -1.
    if (std::sscanf(name, "kEnum%d%n", &number, &used) == 1 && number >= 0 && number < kTextStringCount) {
        *id = number;
        return;
    }
    // Names with other prefixes are not looked up, even if the table holds them. This also keeps
    // "" from matching the first unnamed id.
    if (std::strncmp(name, "kText", 5) && std::strncmp(name, "kTxt", 4) && std::strncmp(name, "kMenu", 5)) return;
    for (int i = 0; i < kTextStringCount; ++i)
        if (std::strcmp(kTextIdNames[i], name) == 0) {
            *id = i;
            return;
        }
}

int TextSys_LanguageFromLocale() {
    HKEY key;
    LONG err = RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\International\\", 0, KEY_READ, &key);
    if (err != ERROR_SUCCESS) {
        DEBUGPRINTF("  RegOpenKeyEx failed with error code %d.\n", int(err));
        return TEXT_ENGLISH;
    }
    char locale[500];
    // One byte is held back so that the terminator written below fits even after a value of full
    // length.
    DWORD size = sizeof(locale) - 1;
    DWORD type = 0;
    err = RegQueryValueExA(key, "Locale", nullptr, &type, reinterpret_cast<BYTE*>(locale), &size);
    RegCloseKey(key);
    if (err != ERROR_SUCCESS) {
        DEBUGPRINTF("  RegQueryValueEx failed with error code %d.\n", int(err));
        return TEXT_ENGLISH;
    }
    locale[size < sizeof(locale) ? size : sizeof(locale) - 1] = 0;
    // The value is a hexadecimal locale id whose low ten bits are the primary language: "00000407"
    // gives 0x407, and masking leaves 0x07, German. Regional variants therefore share a language,
    // and text that is not a number gives 0, which falls to English.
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
