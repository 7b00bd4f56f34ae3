// The library's reach into the game's services: the text system that resource ids and text
// names resolve through.
#pragma once

#include <cstdint>

typedef int (*GTextEnumFunc)(uint32_t id, void* context);

// The game's text system, installed with GIO_SetTextSource.
class GTextSource {
public:
    virtual ~GTextSource() {}
    // Narrow or wide as IsTextWide says; null for an id it does not know.
    virtual const void* GetText(uint32_t id) = 0;
    virtual bool IsTextWide(uint32_t id) = 0;
    // 0 for a name it does not know.
    virtual uint32_t FindTextId(const char* name) = 0;
    virtual uint32_t GetTextLength(uint32_t id) = 0;
    // The name layout files store for the id.
    virtual const char* GetTextName(uint32_t id) = 0;
    // Calls back for each id until the callback gives 0.
    virtual int EnumTexts(GTextEnumFunc callback, void* context) = 0;
};

// Null removes the source. Every wrapper gives 0 without one.
void GIO_SetTextSource(GTextSource* source);
GTextSource* GIO_GetTextSource();
const void* GIO_GetText(uint32_t id);
bool GIO_IsTextWide(uint32_t id);
uint32_t GIO_FindTextId(const char* name);
uint32_t GIO_GetTextLength(uint32_t id);
const char* GIO_GetTextName(uint32_t id);
int GIO_EnumTexts(GTextEnumFunc callback, void* context);
