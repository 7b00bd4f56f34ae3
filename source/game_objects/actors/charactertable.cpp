/*
 * Keeps what actors of the same name share in a three-level tree: entries by actor name, models in
 * an entry, textures in a model. Each FindOrCreate call searches its list first and allocates,
 * loads and appends on a miss, so a request that hits touches no file. A model must exist before
 * one of its textures is asked for, because the texture call looks its owner up and does not make
 * it. Loading a texture does not bind it; SetTexture does that as a separate step. An object whose
 * file failed to load is still filed, and later searches return it.
 */
#include "source/game_objects/actors/charactertable.h"

#include <cstdio>
#include <cstring>

#include "pc/tarn/filesys.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/dynamicloader.h"
#include "vexl/model.h"

namespace {

// Characters live in the actor data folder.
const int kActorFolder = 3;

int32_t gEntrySerial = 0;

}  // namespace

// ---- textures ----

textureFile::textureFile(const char* actor, const char* model, const char* texture, int memClass)
    : m_texture(nullptr), m_name{} {
    Load(actor, model, texture, memClass);
}

textureFile::~textureFile() {
    if (m_texture) FILESYS_freemem(m_texture);
    m_texture = nullptr;
}

bool textureFile::Load(const char* actor, const char* model, const char* texture, int memClass) {
    if (m_texture) DebugPrintf("error - texture already contains a valid texture\n");
    std::snprintf(m_name, sizeof m_name, "%s", texture ? texture : "");
    char path[PathSystem::kPathSize];
    const int written = std::snprintf(path, sizeof path, "%s%s\\%s\\%s", GamePath(kActorFolder), actor ? actor : "",
                                      model ? model : "", m_name);
    void* shapes = nullptr;
    uint32_t count = 0;
    // snprintf returns the length the full path would have had, so a result at or above the buffer
    // size means the path was cut; such a path is not tried.
    if (written < 0 || size_t(written) >= sizeof path ||
        !VexlInit_LoadConvertedShapes(path, &shapes, &count, uint32_t(memClass))) {
        DebugPrintf("Could not find texture file\n");
        return false;
    }
    // The old shapes go only after the new ones are loaded, so a failed load leaves m_texture as
    // it was.
    if (m_texture) FILESYS_freemem(m_texture);
    m_texture = shapes;
    return true;
}

// ---- models ----

modelTableEntry::modelTableEntry(const char* actor, const char* model, int memClass)
    : m_model(nullptr), m_name{}, m_boundTexture(nullptr) {
    Load(actor, model, memClass);
}

modelTableEntry::~modelTableEntry() {
    m_textures.RemoveAll();
    // The model is an address the loader found, not an allocation made here, so it is dropped and
    // not deleted.
    m_model = nullptr;
}

bool modelTableEntry::Load(const char* actor, const char* model, int memClass) {
    std::snprintf(m_name, sizeof m_name, "%s", model ? model : "");
    char path[PathSystem::kPathSize];
    const int written =
        std::snprintf(path, sizeof path, "%s%s\\%s\\model.o", GamePath(kActorFolder), actor ? actor : "", m_name);
    // A path that did not fit skips the load; if there is then no loader, the check below returns
    // false.
    if (written >= 0 && size_t(written) < sizeof path) LoadFromFile(path, memClass);
    SSASSERT(GetLoader(), "no dynamic loader found in the skeleton found");
    if (!GetLoader()) return false;
    int32_t index = 0;
    m_model = static_cast<Vexl::Model*>(GetLoader()->FindNextSymbolAddress("Model", &index));
    SSASSERT(m_model, "no model file found");
    return m_model != nullptr;
}

void modelTableEntry::SetTexture(textureFile* texture) {
    if (texture) SetTextureHandle(texture->GetTexture());
}

void modelTableEntry::SetTextureHandle(void* texture) {
    // m_boundTexture starts null, so the first valid handle gets bound; the same handle again
    // returns here without touching the model.
    if (!m_model || !texture || texture == m_boundTexture) return;
    m_model->SetTexture(texture);
    m_boundTexture = texture;
}

textureFile* modelTableEntry::FindTexture(const char* name) const {
    for (ListNode* n = m_textures.GetHead(); n && name; n = n->GetNext()) {
        textureFile* t = static_cast<textureFile*>(n);
        if (std::strcmp(t->GetTextureName(), name) == 0) return t;
    }
    return nullptr;
}

// ---- entries ----

characterTableEntry::characterTableEntry() : m_debugName{}, m_serial(gEntrySerial++) {
    std::snprintf(m_debugName, sizeof m_debugName, "characterTableEntry(%d)", int(m_serial));
}

// The model list is emptied here, before the destructor of m_animTable runs and frees the
// animations.
characterTableEntry::~characterTableEntry() { RemoveAll(); }

modelTableEntry* characterTableEntry::FindModel(const char* name) const {
    // A null name ends the loop before the first comparison, so strcmp is not handed it.
    for (ListNode* n = GetHead(); n && name; n = n->GetNext()) {
        modelTableEntry* m = static_cast<modelTableEntry*>(n);
        if (std::strcmp(m->GetModelName(), name) == 0) return m;
    }
    return nullptr;
}

// ---- the table ----

characterTableEntry* CharacterTable::FindEntry(const char* actor) const {
    for (ListNode* n = GetHead(); n && actor; n = n->GetNext()) {
        characterTableEntry* e = static_cast<characterTableEntry*>(n);
        if (std::strcmp(e->GetActorName(), actor) == 0) return e;
    }
    return nullptr;
}

characterTableEntry* CharacterTable::FindOrCreateEntry(const char* actor) {
    if (characterTableEntry* found = FindEntry(actor)) return found;
    characterTableEntry* entry = new ("characterTableEntry", m_memClass) characterTableEntry;
    if (!entry) return nullptr;
    // Load must come before a search can find this entry: the actor name it is matched by is the
    // one Load stores in the animation table, which it does even when there is no animation file.
    entry->GetAnimTable().Load(actor, kActorFolder, m_memClass);
    Append(entry);
    return entry;
}

modelTableEntry* CharacterTable::FindOrCreateModel(const char* actor, const char* model) {
    characterTableEntry* entry = FindOrCreateEntry(actor);
    SSASSERT(entry, "character entry missing for %s", actor ? actor : "");
    if (!entry) return nullptr;
    if (modelTableEntry* found = entry->FindModel(model)) return found;
    // The constructor does the loading and cannot return a result; a failed load shows as a null
    // GetModel().
    modelTableEntry* created = new ("modelTableEntry", m_memClass) modelTableEntry(actor, model, m_memClass);
    if (!created) return nullptr;
    entry->Append(created);
    return created;
}

textureFile* CharacterTable::FindOrCreateTexture(const char* actor, const char* model, const char* texture) {
    characterTableEntry* entry = FindEntry(actor);
    modelTableEntry* owner = entry ? entry->FindModel(model) : nullptr;
    SSASSERT(owner, "model %s missing for %s", model ? model : "", actor ? actor : "");
    if (!owner) return nullptr;
    if (textureFile* found = owner->FindTexture(texture)) return found;
    textureFile* created = new ("texture", m_memClass) textureFile(actor, model, texture, m_memClass);
    if (!created) return nullptr;
    owner->GetTextures().Append(created);
    return created;
}
