// Shapes as model symbols: a model file refers to its textures by "shape_" and the shape's
// name, so the bank is registered with the loader before the file is loaded.
#pragma once

namespace Vexl {

// Every shape of the bank under "shape_<name>" (trailing blanks cut), its address the record.
void AddShapeSymbols(const void* bank);
// Removes what AddShapeSymbols registered for the bank.
void RemoveShapeSymbols(const void* bank);

}  // namespace Vexl
