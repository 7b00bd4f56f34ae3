// Profiler regions: named, coloured categories and timed scopes inside them. So far: the
// category record and a scope that measures its time on the platform clock.
#pragma once

#include <cstdint>

namespace Vexl {

class ProfileCategory {
public:
    ProfileCategory(const char* name, uint32_t colour) : mpName(name), mColour(colour), mTotalNs(0), mCount(0) {}
    ~ProfileCategory() {}
    const char* GetName() const { return mpName; }
    uint32_t GetColour() const { return mColour; }
    uint64_t GetTotalNs() const { return mTotalNs; }
    uint32_t GetCount() const { return mCount; }

private:
    friend class ProfileScope;
    const char* mpName;
    uint32_t mColour;
    uint64_t mTotalNs;
    uint32_t mCount;
};

class ProfileScope {
public:
    ProfileScope() : mpCategory(nullptr), mStartNs(0) {}
    void Begin(ProfileCategory* category, int flags);
    void End();

private:
    ProfileCategory* mpCategory;
    uint64_t mStartNs;
};

}  // namespace Vexl
