// The bridge from the GUI's string resources to the game's text system: GUI strings bound to a
// text id, and layouts that name texts by their id names, read the game's texts through it.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gio.h"

class StringResourceHandler : public GTextSource {
public:
    enum { kFirstId = 1, kIdCount = 2630 };

    // The text of ids 1 to 2629, null for any other.
    const void* GetText(uint32_t id) override;
    // The loaded table holds 16-bit text; the same for every id.
    bool IsTextWide(uint32_t id) override;
    // Only names of the text families ("kText", "kTxt", "kMenu") are looked up, with case.
    uint32_t FindTextId(const char* name) override;
    uint32_t GetTextLength(uint32_t id) override;
    const char* GetTextName(uint32_t id) override;
    // Ids 1 to 2629 in order until the callback gives 0: then 0, else 2630.
    int EnumTexts(GTextEnumFunc callback, void* context) override;
};

// The one bridge, built before the program starts.
extern StringResourceHandler gStringResourceHandler;
