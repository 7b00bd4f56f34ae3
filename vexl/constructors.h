// The textures loaded files ask for: TARs built in place of the 48-byte tool records a file
// holds, and arrays of TARs made for "RUNTIME_ALLOC::" symbols from their properties text.
// Registered for type "Vexl::TAR" by the device's start. Main thread only (inside the loader).
#pragma once

#include <cstdint>

namespace Vexl {
class DynamicLoader;
class TAR;
struct Property;
}  // namespace Vexl

namespace Constructors {

enum : uint32_t { kToolTARSize = 48 };

// The in-file constructor: a TAR over the tool record (shape name at 4, max anisotropy left at
// 20, U and V wrap at 28 and 32). The destructor ends it in place.
void TARConstructor(void* record, Vexl::DynamicLoader* loader);
void TARDestructor(void* object);
// An array of TARs from a properties text; *count is its length, *destroy whether the loader
// must end it when the file goes.
void* RuntimeAllocTARConstructor(const char* text, Vexl::DynamicLoader* loader, uint32_t* count, bool* destroy);
void RuntimeAllocTARDestructor(void* array, uint32_t count);
void ApplyTARFunction(Vexl::TAR* tar, const Vexl::Property& property);
// Value names to numbers: "Vexl::CM_", "Vexl::FM_" and "Vexl::MMM_"; "Vexl::STAGE_" and
// "Vexl::PCCM_". An unknown name asserts and gives 0.
uint32_t ParseTAREnum(const char* text);
uint32_t ParsePCEnum(const char* text);
// Shapes inside object files are not supported here; registered nowhere.
void ShapeConstructor(void* record, Vexl::DynamicLoader* loader);
void ShapeDestructor(void* object);

}  // namespace Constructors
