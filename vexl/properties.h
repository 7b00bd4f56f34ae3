// Properties texts of run-time allocations in loaded files: "Name=value,value;Name=value".
// Each property is handed over in text order; the loaded file's text stays as it is.
#pragma once

#include <cstdint>

namespace Vexl {

struct Property {
    enum { kMaxValues = 8 };
    const char* name;
    const char* values[kMaxValues];
    uint32_t count;  // may exceed kMaxValues; only the first ones are kept
};

typedef void (*PropertyFunction)(const Property& property, void* context);
// Splits a copy of the text (allocated under `tag`); false when the copy cannot be made.
bool ForEachProperty(const char* text, const char* tag, PropertyFunction apply, void* context);

}  // namespace Vexl
