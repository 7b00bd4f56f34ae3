// An animation table: the animations of an "animbank.o", each filed under the id its name gives
// ("t%d_q" and "anim_damage%d_q" give the number, "_t" adds 1000000, an "E_" prefix 2000000).
#pragma once

#include <cstdint>

namespace Vexl {
class DynamicLoader;
}
namespace VexlAnim {
class FnAnim;
}

class rawAnimTable {
public:
    enum { kMaxEntries = 128 };

    rawAnimTable() = default;
    ~rawAnimTable();
    rawAnimTable(const rawAnimTable&) = delete;
    rawAnimTable& operator=(const rawAnimTable&) = delete;

    // The bank file's animations; false when the file is missing or holds no bank.
    bool Load(const char* path, int memClass);
    // The first animation filed under the id, or null.
    VexlAnim::FnAnim* GetAnimById(int id) const;
    int GetCount() const { return m_count; }
    // The id a name gives; 0 for a name that follows no rule.
    static int IdFromName(const char* name);

private:
    struct Entry {
        int32_t id;
        VexlAnim::FnAnim* anim;
    };
    void Release();

    Vexl::DynamicLoader* m_loader = nullptr;
    void* m_file = nullptr;
    Entry m_entries[kMaxEntries] = {};
    int m_count = 0;
};
