// The game's text ids: each text's position in the language tables. The ids and their names come
// from one list, textids.inc, where every id is written out: adding a text moves no other.
#pragma once

#include <array>

namespace TextIds {
enum : int {
#define TEXT_ID(name, id) name = id,
#include "source/utilities/text/textids.inc"
#undef TEXT_ID
    kTextStringCount = 2630,
};
}  // namespace TextIds

// The name of each id ("" for an id without a name), used to find texts by name.
extern const std::array<const char*, TextIds::kTextStringCount> kTextIdNames;
