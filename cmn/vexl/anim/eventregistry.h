// Animation event names to ids. Banks leave event ids as undefined "event.<name>" symbols; the
// game's resolver registers them here. Ids follow the order of first registration.
#pragma once

#include <cstdint>

namespace VexlAnim {

// A handler's second word links the next handler of its event.
struct AnimEventHandler {
    // An event channel passed the event (its 16-byte record) at the time.
    virtual void OnEvent(float, const void*, void*) {}
    virtual ~AnimEventHandler() {}
    AnimEventHandler* mpNext = nullptr;
};

// What event channels dispatch through: one handler per event id (the registry's events and the
// slot after them), and how many there are, since the ids come from bank data.
struct AnimEventHandlerTable {
    AnimEventHandler** mpHandlers;
    int32_t mCount;
};

class AnimEventRegistry {
public:
    struct Mapping {
        char* mpName;
        int32_t mId;
    };

    explicit AnimEventRegistry(int32_t growth = 50);
    ~AnimEventRegistry();
    AnimEventRegistry(const AnimEventRegistry&) = delete;
    AnimEventRegistry& operator=(const AnimEventRegistry&) = delete;

    // False for a symbol without the "event." prefix or when memory runs out.
    bool RegisterEvent(const char* symbol, int32_t* id);
    // The name without the prefix; -1 when absent.
    int32_t FindEvent(const char* name) const;
    int32_t GetNumEvents() const { return mCount; }
    const char* GetEventName(int32_t id) const { return id >= 0 && id < mCount ? mpNames[id] : nullptr; }
    int32_t GetCapacity() const { return mCapacity; }
    const Mapping* GetMapping() const { return mpMapping; }

    // table: one list head per event id. False when the name is not registered.
    bool AddHandler(AnimEventHandler** table, const char* name, AnimEventHandler* handler) const;
    bool RemoveHandler(AnimEventHandler** table, const char* name, AnimEventHandler* handler) const;
    bool ClearHandlers(AnimEventHandler** table, const char* name) const;

private:
    int32_t Search(const char* name, int32_t* position) const;

    uint16_t mUnused0;
    uint16_t mCount;
    uint32_t mUnused1;
    Mapping* mpMapping;
    char** mpNames;
    int32_t mCapacity;
    int32_t mGrowth;
};
static_assert(sizeof(AnimEventRegistry) == 24);

}  // namespace VexlAnim
