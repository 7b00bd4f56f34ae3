// The prefetch cache: copies data files from slow source media into a local cache folder.
// The game never starts it, so nothing is ever cached.
#pragma once

#include <cstdint>

// Hands a file just loaded (buffer of size bytes) to the cache; true when it is now cached.
bool CacheDataFile(const char* name, const void* buffer, int32_t size, int priority);
