// The text system: the game's text tables in seven languages.
#pragma once

#include <string>

enum TextLanguage {
    TEXT_ENGLISH = 0,
    TEXT_FRENCH = 1,
    TEXT_GERMAN = 2,
    TEXT_ITALIAN = 3,
    TEXT_SPANISH = 4,
    TEXT_SWEDISH = 5,
    TEXT_KOREAN = 6,
    // 7 and 8 are further tables, chosen only explicitly
    kMaxLanguages = 9,
};

// The file extension of a language ("ENG"...), "" out of range.
const char* TextSys_Extension(int language);

// Loads the language's table unless one is loaded: the 16-bit file, else the 8-bit one (only
// the 8-bit one under "gedit").
void TextSys_Load(int language);
void TextSys_Unload();
// Before a language change: the next load reads the new language's table.
void TextSys_PrepareReload();
// The id's text inside the loaded table, read as 8-bit or 16-bit text as TextSys_IsUnicode
// says; loads the table of the current language when none is. 0 for id 0 and ids of 2630 or
// more; an empty text when no table could be loaded or the id's offset is damaged.
const void* TextSys_GetString(int id);
// The id's text as 8-bit text (of a 16-bit table, the low byte of each unit, '?' above 255);
// empty when the id has no text.
std::string TextSys_GetNarrowString(int id);
// Length in characters without the terminator.
int TextSys_Len(int id);
bool TextSys_IsUnicode();
// The id of a name ("kEnum<number>" gives the number), or -1; nothing is written to a null id.
void TextSys_IdFromName(const char* name, int* id);

int TextSys_GetLanguage();
void TextSys_SetLanguage(int language);
// From the user's locale in the registry; English when it cannot be read.
int TextSys_LanguageFromLocale();
