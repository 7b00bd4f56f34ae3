/*
 * Turns an animation file into a list of entries searched by number, and passes events met during
 * playback to one current actor. While a file loads, its unresolved names go to
 * rawAnimTable_ResolveSymbol, which registers them as events, so the registry grows with each file
 * that brings new names. InitAnimEventHandlers sizes its table from the registry and so has to run
 * after the files whose events it should cover. The registry, handler table, current target and
 * dispatch function are shared by all tables. An event reaches an actor only while both a target
 * and a dispatch function are set.
 */
#include "source/game_objects/actors/rawanimtable.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "cmn/vexl/anim/animbank.h"
#include "cmn/vexl/anim/eventregistry.h"
#include "cmn/vexl/anim/fnanim.h"
#include "cmn/vexl/anim/simplechans.h"
#include "pc/tarn/filesys.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/animation/skeletonsystem.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/dynamicloader.h"

namespace {

const char* Folder(int folder) {
    return GamePath(folder);
}

// ---- event dispatch ----

VexlAnim::AnimEventRegistry* gRegistry = nullptr;
CharacterActor* gCurrentTarget = nullptr;
AnimEventDispatch gDispatch = nullptr;

struct CharacterEventHandler : VexlAnim::AnimEventHandler {
    void OnEvent(float time, const void* record, void*) override {
        // The event's id is its record's fourth float.
        float value;
        // Byte 12 is where the fourth 4-byte float starts; memcpy reads it without asking anything
        // of the record's alignment. The cast then cuts to a whole number, so 7.0 becomes id 7.
        std::memcpy(&value, static_cast<const uint8_t*>(record) + 12, sizeof value);
        if (gCurrentTarget && gDispatch) gDispatch(gCurrentTarget, time, int32_t(value));
    }
};
CharacterEventHandler gCharacterHandler;
VexlAnim::AnimEventHandler** gHandlers = nullptr;
VexlAnim::AnimEventHandlerTable gHandlerTable = {nullptr, 0};

// Array and table are reset together so the table does not point at freed memory. Calling this
// before the first build is harmless, as delete[] on null does nothing.
void FreeHandlers() {
    delete[] gHandlers;
    gHandlers = nullptr;
    gHandlerTable = {nullptr, 0};
}

}  // namespace

// ---- entries ----

void AnimTableEntry::SetId(int32_t id) {
    m_id = id;
    std::snprintf(m_name, sizeof m_name, "AnimTableEntry(%d)", int(id));
}

// ---- the table ----

rawAnimTable::rawAnimTable() : m_animFile(nullptr), m_fileImage(nullptr), m_animBank(nullptr), m_name{} {}

rawAnimTable::~rawAnimTable() {
    while (ListNode* node = GetHead()) {
        AnimTableEntry* entry = static_cast<AnimTableEntry*>(node);
        // The animation was created over data of the bank, so it goes before the loader and the
        // file image do.
        VexlAnim::DeleteFnAnim(entry->m_anim);
        entry->m_anim = nullptr;
        Remove(entry);
        // Gives back the reference LoadTable took. At zero the entry is deleted; otherwise it
        // lives on outside the list, with a null m_anim.
        entry->release();
        if (entry->getRefCount() != 0)
            DebugPrintf("rawAnimTable::~rawAnimtable(): element ref count not 0\n");
        else
            delete entry;
    }
    delete m_animFile;
    m_animFile = nullptr;
    if (m_fileImage) FILESYS_freemem(m_fileImage);
    m_fileImage = nullptr;
    m_animBank = nullptr;
}

// Reads the number out of the name and adds a base chosen by the last letter. "t12_q" gives 12,
// "t12_t" 1000012 and "t12_e" 2000012; with damage set, "anim_damage3_q" gives 3. An event channel
// with another ending is read as "E_t12", giving 2000012.
int32_t rawAnimTable::IdFromName(const char* name, bool damage, bool eventChannel) {
    const size_t length = name ? std::strlen(name) : 0;
    const char last = length ? name[length - 1] : '\0';
    int n = 0;
    int32_t base = -1;
    if (last == 'q' || last == 't' || last == 'e') {
        char format[24];
        // The doubled percent sign survives this call, so the result is itself a scan format: for
        // 'q' it is "t%d_q".
        std::snprintf(format, sizeof format, damage ? "anim_damage%%d_%c" : "t%%d_%c", last);
        if (std::sscanf(name, format, &n) != 1) n = 0;
        base = last == 'q' ? 0 : last == 't' ? kAnimIdTranslation : kAnimIdEvents;
    } else if (eventChannel) {
        if (!name || std::sscanf(name, "E_t%d", &n) != 1) n = 0;
        base = kAnimIdEvents;
    }
    SSASSERT(base >= 0, "unhandled format in animation file");
    if (base < 0) return 0;
    // Number 0 means no usable number, so it yields plain 0 without the base: "t0_t" gives 0, not
    // 1000000.
    return n ? base + n : 0;
}

void rawAnimTable::Load(const char* name, int folder, int memClass) { LoadTable(name, folder, memClass, false); }

void rawAnimTable::LoadDamage(const char* name, int folder, int memClass) { LoadTable(name, folder, memClass, true); }

void rawAnimTable::LoadTable(const char* name, int folder, int memClass, bool damage) {
    if (!name) name = "";
    std::snprintf(m_name, sizeof m_name, "%s", name);
    SSASSERT_EXPR(!m_animFile, "!m_animFile", "Animation table already allocated!");
    if (m_animFile) return;
    char path[PathSystem::kPathSize];
    const int written = std::snprintf(path, sizeof path, "%s%s\\%s", Folder(folder), name, "animbank.o");
    if (written < 0 || size_t(written) >= sizeof path) {
        DebugPrintf("no animation present for actor %s\n", name);
        return;
    }
    m_animFile = VexlInit_CreateDynamicLoader(path, rawAnimTable_ResolveSymbol, &m_fileImage, uint32_t(memClass));
    if (!m_animFile) {
        DebugPrintf("no animation present for actor %s\n", name);
        // With no image recorded, the destructor has nothing to free for this table.
        m_fileImage = nullptr;
        return;
    }
    int32_t index = 0;
    m_animBank = static_cast<VexlAnim::AnimBank*>(m_animFile->FindNextSymbolAddress("AnimationBank", &index));
    SSASSERT(m_animBank, "anim bank not found");
    if (!m_animBank) return;
    const char* why = nullptr;
    if (!VexlAnim::AnimBank::Check(m_animBank, m_animFile, &why)) {
        DebugPrintf("rawAnimTable - animation bank of %s refused: %s\n", name, why);
        // The loader and image stay until the destructor; only the bank pointer is cleared, and
        // the list stays empty.
        m_animBank = nullptr;
        return;
    }
    for (int i = 0; i < m_animBank->GetNumAnims(); ++i) {
        AnimTableEntry* entry = new ("anim table entry", memClass) AnimTableEntry;
        if (!entry) return;
        void* data = m_animBank->GetAnim(i);
        const char* animName = m_animBank->GetAnimName(i);
        // A slot without data still gets an entry, with a null m_anim, so GetAnimById can return
        // null for an id that FindEntry finds.
        VexlAnim::FnAnim* anim = data ? VexlAnim::CreateFnAnim(data) : nullptr;
        entry->m_anim = anim;
        entry->SetId(IdFromName(animName, damage, anim && anim->GetType() == VexlAnim::FnEventChan::kType));
        if (damage) {
            float length = 0.0f;
            entry->m_length = anim && anim->GetLength(&length) ? length : 255.0f;
        }
        // This is the list's own reference, which the destructor releases.
        entry->addRef();
        Append(entry);
    }
}

AnimTableEntry* rawAnimTable::FindEntry(int32_t id) const {
    for (ListNode* n = GetHead(); n; n = n->GetNext())
        if (static_cast<AnimTableEntry*>(n)->m_id == id) return static_cast<AnimTableEntry*>(n);
    return nullptr;
}

VexlAnim::FnAnim* rawAnimTable::GetAnimById(int32_t id) const {
    const AnimTableEntry* entry = FindEntry(id);
    return entry ? entry->m_anim : nullptr;
}

// ---- resolver and events ----

void* rawAnimTable_ResolveSymbol(const char* name, bool* found) {
    *found = false;
    if (!name) return nullptr;
    if (std::strcmp(name, "VexlAnimationBuffer") == 0) {
        // Published at start-up, so normally never asked for; the real buffer all the same.
        *found = true;
        return VexlAnimationBuffer;
    }
    int32_t id = -1;
    VexlAnim::AnimEventRegistry* registry = AnimEvents_GetRegistry();
    // The event id travels in the pointer value. Id 0 therefore looks like a null pointer, and
    // callers must go by found, not by the result.
    if (registry && registry->RegisterEvent(name, &id)) {
        *found = true;
        return reinterpret_cast<void*>(intptr_t(id));
    }
    return nullptr;
}

VexlAnim::AnimEventRegistry* AnimEvents_GetRegistry() {
    if (!gRegistry) gRegistry = new ("AnimEventRegistry", CLASS_CHARACTER) VexlAnim::AnimEventRegistry(50);
    return gRegistry;
}

// The dispatch function stays set; a later AnimEvents_GetRegistry call would make a new, empty
// registry.
void AnimEvents_Shutdown() {
    FreeHandlers();
    delete gRegistry;
    gRegistry = nullptr;
    gCurrentTarget = nullptr;
}

void InitAnimEventHandlers() {
    VexlAnim::AnimEventRegistry* registry = AnimEvents_GetRegistry();
    const int32_t count = registry ? registry->GetNumEvents() : 0;
    FreeHandlers();
    // Three registered events make four slots, 0 to 3, and no events still make one. The old table
    // is already gone, so if this allocation fails the table stays empty.
    gHandlers = new ("AnimEventHandlers", CLASS_CHARACTER) VexlAnim::AnimEventHandler*[count + 1];
    if (!gHandlers) return;
    DebugPrintf("InitAnimEventHandlers(): num events: %d\n", int(count));
    for (int32_t i = 0; i < count; ++i) {
        gHandlers[i] = &gCharacterHandler;
        DebugPrintf("InitAnimEventHandlers(): event[%d]: %s\n", int(i), registry->GetEventName(i));
    }
    gHandlers[count] = &gCharacterHandler;
    gHandlerTable = {gHandlers, count + 1};
}

// The address stays the same across rebuilds; only the contents change.
const VexlAnim::AnimEventHandlerTable* AnimEvents_GetHandlerTable() { return &gHandlerTable; }

void AnimEvents_SetCurrentTarget(CharacterActor* actor) { gCurrentTarget = actor; }
CharacterActor* AnimEvents_GetCurrentTarget() { return gCurrentTarget; }
void AnimEvents_SetDispatch(AnimEventDispatch dispatch) { gDispatch = dispatch; }
