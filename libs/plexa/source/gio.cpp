#define GUI_SOURCE "libs\\plexa\\source\\gio"
#include "libs/plexa/include/gui/gio.h"

namespace {
GTextSource* gTextSource = nullptr;
}

void GIO_SetTextSource(GTextSource* source) { gTextSource = source; }
GTextSource* GIO_GetTextSource() { return gTextSource; }

const void* GIO_GetText(uint32_t id) { return gTextSource ? gTextSource->GetText(id) : nullptr; }
bool GIO_IsTextWide(uint32_t id) { return gTextSource && gTextSource->IsTextWide(id); }
uint32_t GIO_FindTextId(const char* name) { return gTextSource ? gTextSource->FindTextId(name) : 0; }
uint32_t GIO_GetTextLength(uint32_t id) { return gTextSource ? gTextSource->GetTextLength(id) : 0; }
const char* GIO_GetTextName(uint32_t id) { return gTextSource ? gTextSource->GetTextName(id) : nullptr; }
int GIO_EnumTexts(GTextEnumFunc callback, void* context) {
    return gTextSource ? gTextSource->EnumTexts(callback, context) : 0;
}
