/*
 * Splits text such as a=1,2;b=3 on a private copy, calling apply for a with 1 and 2, then for b
 * with 3.
 */
#include "vexl/properties.h"

#include <cstring>

#include "vexl/device.h"

namespace Vexl {

bool ForEachProperty(const char* text, const char* tag, PropertyFunction apply, void* context) {
    if (!text) text = "";
    const uint32_t size = uint32_t(std::strlen(text)) + 1;
    char* copy = static_cast<char*>(Alloc(size, tag));
    if (!copy) return false;
    std::memcpy(copy, text, size);
    char* p = copy;
    while (*p == ';' || *p == ',' || *p == '=') ++p;
    Property property{};
    bool open = false;
    for (;;) {
        char* token = p;
        while (*p && *p != ';' && *p != ',' && *p != '=') ++p;
        const char end = *p;
        *p = 0;
        if (end == '=') {
            if (!open) {
                property = Property{};
                property.name = token;
                open = true;
            }
        } else if (open) {
            if (property.count < Property::kMaxValues) property.values[property.count] = token;
            // Values past kMaxValues are dropped but still counted, so count can exceed the number
            // stored.
            ++property.count;
            if (end != ',') {
                // The name and values point into the copy, which is freed before returning, so
                // apply must not keep them.
                apply(property, context);
                open = false;
            }
        }
        if (!end) break;
        ++p;
    }
    Free(copy, size);
    return true;
}

}  // namespace Vexl
