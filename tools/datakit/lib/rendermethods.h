// The render-method file the graphics start loads ("Vexl\vexlrm.o"): a small object whose data
// words refer by name to the program variables render methods use. Each entry is a symbol of
// one word, the address of the named variable once the game has resolved it.
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/lib/elf.h"

namespace datakit {

struct RenderMethodRef {
    std::string symbol;    // the word's own name
    std::string variable;  // the program variable it points at (left undefined in the file)
};

// "zbias" -> "gpzbias", "shadowScale" -> "gStaticShadowColorScale", "boomAmbient" ->
// "gpBoomAmbientColor": every name the game resolves, so a start reports nothing.
std::vector<RenderMethodRef> RenderMethodsDemo();
bool RenderMethodsBuild(const std::vector<RenderMethodRef>& refs, Bytes* out, std::string* error);

}  // namespace datakit
