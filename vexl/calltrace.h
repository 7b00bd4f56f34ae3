// A recording seam for the library's cache and device-object hooks: when switched on (tests),
// every hook notes its name, so the order of a reset or restart can be checked.
#pragma once

#include <string>
#include <vector>

namespace Vexl {
namespace CallTrace {

void Enable(bool on);
void Note(const char* name);
// "name detail", for calls whose argument tells them apart.
void Note(const char* name, const char* detail);
const std::vector<std::string>& Calls();
void Reset();

}  // namespace CallTrace
}  // namespace Vexl
