/*
 * Turns the shapes of a bank into global loader symbols and takes them out again; both passes
 * rebuild the names from the bank, so its names must not change in between.
 */
#include "vexl/shapesymbols.h"

#include <cstring>

#include "cmn/tarn/shape.h"
#include "vexl/dynamicloader.h"

namespace Vexl {
namespace {

void SymbolName(const void* bank, int n, char* out) {
    std::memcpy(out, "shape_", 6);
    char name[5] = {};
    SHAPE_name(bank, n, name);
    // Trailing blanks and zeros of the four name bytes are cut: "ab  " gives "shape_ab". The
    // longest result takes 6 + 4 + 1 = 11 of the caller's 16 bytes.
    int len = 4;
    while (len > 0 && (name[len - 1] == ' ' || name[len - 1] == 0)) --len;
    std::memcpy(out + 6, name, len);
    out[6 + len] = 0;
}

}  // namespace

void AddShapeSymbols(const void* bank) {
    if (!bank) return;
    const int count = SHAPE_count(bank);
    for (int i = 0; i < count; ++i) {
        char symbol[16];
        SymbolName(bank, i, symbol);
        DynamicLoader::RegisterGlobalSymbol(symbol, SHAPE_pointer(bank, i));
    }
}

void RemoveShapeSymbols(const void* bank) {
    if (!bank) return;
    const int count = SHAPE_count(bank);
    for (int i = 0; i < count; ++i) {
        char symbol[16];
        SymbolName(bank, i, symbol);
        DynamicLoader::UnregisterGlobalSymbol(symbol);
    }
}

}  // namespace Vexl
