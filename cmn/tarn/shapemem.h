// The shape library's memory hooks (SHAPE_setmemfuncs), shared by its source files.
#pragma once

#include <cstdint>

void* ShapeMem_Alloc(const char* name, int32_t size, uint32_t memflags);
void* ShapeMem_AllocAlign(const char* name, int32_t size, uint32_t offset, uint32_t alignment, uint32_t memflags);
void ShapeMem_Free(void* block);
