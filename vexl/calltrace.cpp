/*
 * Keeps one list for the whole program, added to only while switched on; switching off leaves the
 * recorded names in place, and a null detail is noted as empty text.
 */
#include "vexl/calltrace.h"

namespace Vexl {
namespace CallTrace {

namespace {
bool gOn = false;
std::vector<std::string>& List() {
    static std::vector<std::string> list;
    return list;
}
}  // namespace

void Enable(bool on) { gOn = on; }
void Note(const char* name) {
    if (gOn) List().push_back(name);
}
void Note(const char* name, const char* detail) {
    if (gOn) List().push_back(std::string(name) + " " + (detail ? detail : ""));
}
const std::vector<std::string>& Calls() { return List(); }
void Reset() { List().clear(); }

}  // namespace CallTrace
}  // namespace Vexl
