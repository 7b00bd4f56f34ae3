#include "cmn/tarn/prefetch.h"

#include "cmn/tarn/filesysopts.h"

bool CacheDataFile(const char* name, const void* buffer, int32_t size, int priority) {
    (void)name;
    (void)buffer;
    (void)size;
    (void)priority;
    // Without a cache folder there is nowhere to put it.
    return false;
}
