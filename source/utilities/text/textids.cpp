/*
 * Expands textids.inc into id and name pairs at compile time, checks their order and range, then
 * copies each name to the position its id gives, so that a name can be read by id without a
 * search.
 */
#include "source/utilities/text/textids.h"

#include <cstddef>

namespace {

struct NamedId {
    int id;
    const char* name;
};

constexpr NamedId kNamedIds[] = {
#define TEXT_ID(name, id) {id, #name},
#include "source/utilities/text/textids.inc"
#undef TEXT_ID
};

// Ascending ids cannot repeat, so no two names claim one position.
constexpr bool IdsAscendInRange() {
    int last = -1;
    for (const NamedId& n : kNamedIds) {
        if (n.id <= last || n.id >= TextIds::kTextStringCount) return false;
        last = n.id;
    }
    return true;
}
static_assert(IdsAscendInRange(), "textids.inc: every id once, ascending, below kTextStringCount");

constexpr std::array<const char*, TextIds::kTextStringCount> NameTable() {
    std::array<const char*, TextIds::kTextStringCount> names{};
    // Unnamed positions get an empty string, not null, because TextSys_IdFromName passes the
    // entries to strcmp.
    for (const char*& name : names) name = "";
    for (const NamedId& n : kNamedIds) names[std::size_t(n.id)] = n.name;
    return names;
}

}  // namespace

constinit const std::array<const char*, TextIds::kTextStringCount> kTextIdNames = NameTable();
