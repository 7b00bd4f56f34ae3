/*
 * Turns a list of name pairs into an object file through ElfWriter.
 */
#include "tools/datakit/lib/rendermethods.h"

namespace datakit {

std::vector<RenderMethodRef> RenderMethodsDemo() {
    return {{"zbias", "gpzbias"},
            {"shadowScale", "gStaticShadowColorScale"},
            {"boomAmbient", "gpBoomAmbientColor"}};
}

bool RenderMethodsBuild(const std::vector<RenderMethodRef>& refs, Bytes* out, std::string* error) {
    ElfWriter w;
    int data = w.AddSection(".data");
    for (const RenderMethodRef& ref : refs) {
        // The order matters: the pointer needs the undefined symbol's handle, and the named 4-byte
        // symbol needs the pointer's offset.
        int target = w.AddUndefined(ref.variable);
        uint32_t offset = w.AppendPointer(data, target);
        w.AddSymbol(ref.symbol, std::string(), data, offset, 4);
    }
    return w.Build(ElfOptions(), out, error);
}

}  // namespace datakit
