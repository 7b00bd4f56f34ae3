// The text system: the game's text tables in seven languages.
#pragma once

enum TextLanguage {
    TEXT_ENGLISH = 0,
    TEXT_FRENCH = 1,
    TEXT_GERMAN = 2,
    TEXT_ITALIAN = 3,
    TEXT_SPANISH = 4,
    TEXT_SWEDISH = 5,
    TEXT_KOREAN = 6,
    // 7 and 8 are further tables, chosen only explicitly
};

int TextSys_GetLanguage();
void TextSys_SetLanguage(int language);
// From the user's locale in the registry; English when it cannot be read.
int TextSys_LanguageFromLocale();
