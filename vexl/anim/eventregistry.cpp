/*
 * Gives each event name an id in order of first registration and edits handler lists that callers
 * keep in tables indexed by that id. Two arrays grow together: mpMapping is sorted by name for
 * binary search, mpNames is ordered by id, and both point at the same copied string. The handler
 * methods turn a name into an id and then change only the caller's table and the handlers' own
 * links.
 */
#include "cmn/vexl/anim/eventregistry.h"

#include <cstring>

#include "vexl/device.h"

namespace VexlAnim {

namespace {

const char kPrefix[] = "event.";
// sizeof counts the terminating zero, hence the - 1.
const uint32_t kPrefixLength = sizeof(kPrefix) - 1;

int CompareNames(const char* a, const char* b) {
    return std::strcmp(a, b);  // byte-wise, as unsigned characters
}

}  // namespace

AnimEventRegistry::AnimEventRegistry(int32_t growth)
    : mUnused0(0), mCount(0), mUnused1(0), mpMapping(nullptr), mpNames(nullptr), mCapacity(0),
      mGrowth(growth > 0 ? growth : 50) {}

AnimEventRegistry::~AnimEventRegistry() {
    // Strings are freed through mpNames alone, because mpMapping shares the pointers. Each size
    // passed to Free repeats the one given to Alloc.
    for (int32_t i = 0; i < mCount; ++i) Vexl::Free(mpNames[i], static_cast<uint32_t>(std::strlen(mpNames[i]) + 1));
    if (mpMapping) Vexl::Free(mpMapping, static_cast<uint32_t>(mCapacity) * 8);
    if (mpNames) Vexl::Free(mpNames, static_cast<uint32_t>(mCapacity) * 4);
}

// Returns the id, not the array position. On a miss, position receives the slot that keeps the
// order: with attack and footstep stored, "hit" sorts after both and gives 2. An empty registry
// skips the loop and gives 0.
int32_t AnimEventRegistry::Search(const char* name, int32_t* position) const {
    int32_t low = 0;
    int32_t high = mCount - 1;
    while (low <= high) {
        int32_t middle = (low + high) / 2;
        int c = CompareNames(name, mpMapping[middle].mpName);
        if (c == 0) {
            if (position) *position = middle;
            return mpMapping[middle].mId;
        }
        if (c < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    if (position) *position = low;
    return -1;
}

// Takes the full symbol but stores the name without its prefix. A known name succeeds with its old
// id; a failure leaves id and the registry as they were.
bool AnimEventRegistry::RegisterEvent(const char* symbol, int32_t* id) {
    if (!symbol || std::strncmp(symbol, kPrefix, kPrefixLength) != 0) return false;
    const char* name = symbol + kPrefixLength;
    int32_t at = 0;
    int32_t found = Search(name, &at);
    if (found >= 0) {
        if (id) *id = found;
        return true;
    }
    // Ids are 16-bit counts.
    if (mCount == 0xFFFF) return false;
    const uint32_t length = static_cast<uint32_t>(std::strlen(name)) + 1;
    char* copy = static_cast<char*>(Vexl::Alloc(length, "eventName"));
    if (!copy) return false;
    // Grows while one slot is still free: with capacity 50, the 50th name already moves to larger
    // arrays.
    if (mCount + 1 >= mCapacity) {
        const int32_t capacity = mCapacity + mGrowth;
        Mapping* mapping = static_cast<Mapping*>(Vexl::Alloc(static_cast<uint32_t>(capacity) * 8, "eventMapping"));
        char** names = static_cast<char**>(Vexl::Alloc(static_cast<uint32_t>(capacity) * 4, "eventNames"));
        if (!mapping || !names) {
            if (mapping) Vexl::Free(mapping, static_cast<uint32_t>(capacity) * 8);
            if (names) Vexl::Free(names, static_cast<uint32_t>(capacity) * 4);
            Vexl::Free(copy, length);
            return false;
        }
        // Copies the mapping around a gap at the insertion slot. The names need no gap, since a
        // new id always goes at the end.
        if (mCount) {
            std::memcpy(mapping, mpMapping, sizeof(Mapping) * at);
            std::memcpy(mapping + at + 1, mpMapping + at, sizeof(Mapping) * (mCount - at));
            std::memcpy(names, mpNames, sizeof(char*) * mCount);
        }
        if (mpMapping) Vexl::Free(mpMapping, static_cast<uint32_t>(mCapacity) * 8);
        if (mpNames) Vexl::Free(mpNames, static_cast<uint32_t>(mCapacity) * 4);
        mpMapping = mapping;
        mpNames = names;
        mCapacity = capacity;
    } else {
        // The ranges overlap, so this must be memmove.
        std::memmove(mpMapping + at + 1, mpMapping + at, sizeof(Mapping) * (mCount - at));
    }
    std::memcpy(copy, name, length);
    mpMapping[at] = {copy, mCount};
    mpNames[mCount] = copy;
    ++mCount;
    if (id) *id = mCount - 1;
    return true;
}

int32_t AnimEventRegistry::FindEvent(const char* name) const {
    if (!name) return -1;
    return Search(name, nullptr);
}

// Pushes at the head through the handler's single mpNext, so a handler can be in just one list at
// a time. The table needs an entry for the id.
bool AnimEventRegistry::AddHandler(AnimEventHandler** table, const char* name, AnimEventHandler* handler) const {
    int32_t id = FindEvent(name);
    if (id < 0) return false;
    handler->mpNext = table[id];
    table[id] = handler;
    return true;
}

bool AnimEventRegistry::RemoveHandler(AnimEventHandler** table, const char* name, AnimEventHandler* handler) const {
    int32_t id = FindEvent(name);
    if (id < 0) return false;
    // Walking the links rather than the handlers lets the head be removed like any other entry. A
    // handler that is not found changes nothing and still returns true.
    AnimEventHandler** link = &table[id];
    while (*link && *link != handler) link = &(*link)->mpNext;
    if (*link) *link = handler->mpNext;
    return true;
}

bool AnimEventRegistry::ClearHandlers(AnimEventHandler** table, const char* name) const {
    int32_t id = FindEvent(name);
    if (id < 0) return false;
    for (AnimEventHandler* h = table[id]; h;) {
        // Read the successor before the link is cleared, or the walk would end after one handler.
        AnimEventHandler* next = h->mpNext;
        h->mpNext = nullptr;
        h = next;
    }
    table[id] = nullptr;
    return true;
}

}  // namespace VexlAnim
