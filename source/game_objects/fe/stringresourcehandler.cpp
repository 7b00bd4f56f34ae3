/*
 * Serves the GUI's text requests from the game's text system, with the id range checked before the
 * text system or the name table is touched. Id 0 is never valid, which lets FindTextId use it for
 * "not found".
 */
#include "source/game_objects/fe/stringresourcehandler.h"

#include <cstring>

#include "source/utilities/debug/ssassert.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"

StringResourceHandler gStringResourceHandler;

namespace {

bool IsValidId(uint32_t id) { return id >= StringResourceHandler::kFirstId && id < StringResourceHandler::kIdCount; }

bool StartsWith(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

}  // namespace

const void* StringResourceHandler::GetText(uint32_t id) { return IsValidId(id) ? TextSys_GetString(int(id)) : nullptr; }

bool StringResourceHandler::IsTextWide(uint32_t) { return TextSys_IsUnicode(); }

// The error texts ("kErr...") cannot be found by name.
uint32_t StringResourceHandler::FindTextId(const char* name) {
    if (!name) return 0;
    if (!StartsWith(name, "kText") && !StartsWith(name, "kTxt") && !StartsWith(name, "kMenu")) return 0;
    // A linear search over up to 2629 names; the prefix test above spares names of other families
    // the walk.
    for (uint32_t id = kFirstId; id < kIdCount; ++id)
        if (std::strcmp(kTextIdNames[id], name) == 0) return id;
    return 0;
}

uint32_t StringResourceHandler::GetTextLength(uint32_t id) {
    if (!IsValidId(id)) return 0;
    const int length = TextSys_Len(int(id));
    // Cast unchecked, a length of -1 would become 4294967295, so a negative one is reported and
    // given as 0.
    if (length < 0) {
        SSASSERT_EXPR(length >= 0, "len>=0", "TextSys_Len returned invalid string on id %d", int(id));
        return 0;
    }
    return uint32_t(length);
}

const char* StringResourceHandler::GetTextName(uint32_t id) { return IsValidId(id) ? kTextIdNames[id] : nullptr; }

int StringResourceHandler::EnumTexts(GTextEnumFunc callback, void* context) {
    // The callback has already seen the id at which it stops the walk. A full walk makes 2629
    // calls but returns 2630.
    for (uint32_t id = kFirstId; id < kIdCount; ++id)
        if (!callback(id, context)) return 0;
    return kIdCount;
}
