#include "source/game_objects/actors/rawanimtable.h"

#include <cstdlib>
#include <cstring>

#include "cmn/vexl/anim/animbank.h"
#include "cmn/vexl/anim/fnanim.h"
#include "pc/tarn/filesys.h"
#include "source/sim/render/pc/vexlinit.h"
#include "vexl/dynamicloader.h"

rawAnimTable::~rawAnimTable() { Release(); }

void rawAnimTable::Release() {
    for (int i = 0; i < m_count; ++i) VexlAnim::DeleteFnAnim(m_entries[i].anim);
    m_count = 0;
    delete m_loader;
    m_loader = nullptr;
    if (m_file) FILESYS_freemem(m_file);
    m_file = nullptr;
}

int rawAnimTable::IdFromName(const char* name) {
    if (!name) return 0;
    int base = 0;
    if (std::strncmp(name, "E_", 2) == 0) {
        base = 2000000;
        name += 2;
    }
    const char* digits = nullptr;
    if (std::strncmp(name, "anim_damage", 11) == 0)
        digits = name + 11;
    else if (name[0] == 't')
        digits = name + 1;
    if (!digits || *digits < '0' || *digits > '9') return 0;
    char* end = nullptr;
    const long number = std::strtol(digits, &end, 10);
    if (number <= 0 || number >= 1000000) return 0;
    if (base) return *end == '\0' ? base + int(number) : 0;
    if (std::strcmp(end, "_q") == 0) return int(number);
    if (std::strcmp(end, "_t") == 0) return 1000000 + int(number);
    return 0;
}

bool rawAnimTable::Load(const char* path, int memClass) {
    Release();
    m_loader = VexlInit_CreateDynamicLoader(path, VexlInit_ResolveSymbol, &m_file, uint32_t(memClass));
    if (!m_loader) return false;
    int32_t index = 0;
    void* p = nullptr;
    while ((p = m_loader->FindNextSymbolAddress("AnimationBank", &index)) != nullptr) {
        const VexlAnim::AnimBank* bank = static_cast<const VexlAnim::AnimBank*>(p);
        const char* why = nullptr;
        if (!VexlAnim::AnimBank::Check(bank, m_loader, &why)) continue;
        for (int i = 0; i < bank->GetNumAnims() && m_count < kMaxEntries; ++i) {
            const int id = IdFromName(bank->GetAnimName(i));
            if (id == 0) continue;
            VexlAnim::FnAnim* anim = bank->NewFnAnim(i);
            if (anim) m_entries[m_count++] = Entry{id, anim};
        }
    }
    return m_count > 0;
}

VexlAnim::FnAnim* rawAnimTable::GetAnimById(int id) const {
    for (int i = 0; i < m_count; ++i)
        if (m_entries[i].id == id) return m_entries[i].anim;
    return nullptr;
}
