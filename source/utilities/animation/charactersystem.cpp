#include "source/utilities/animation/charactersystem.h"

#include "cmn/vexl/anim/memorypool.h"
#include "source/game_objects/actors/actortable.h"
#include "source/game_objects/actors/characteractor.h"
#include "source/game_objects/actors/charactertable.h"
#include "source/utilities/debug/ssassert.h"
#include "source/game_objects/actors/rawanimtable.h"
#include "source/utilities/memory/memclass.h"

CharacterSystem::~CharacterSystem() {
    delete m_actorList;
    m_actorList = nullptr;
    FreeCharacterTable();
}

namespace {
const uint32_t kAnimPoolBytes = 100000;
}

void CharacterSystem::SystemInit() {
    VexlAnim::Init(kAnimPoolBytes, true);
    if (!m_actorList) m_actorList = new ("CharacterSystem - actorlist", GetMemClass()) actorTable;
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SetCameraTransform(kIdentity);
}

void CharacterSystem::SystemDeInit() {
    RemoveAllActors();
    delete m_actorList;
    m_actorList = nullptr;
    FreeCharacterTable();
    AnimEvents_Shutdown();
    VexlAnim::Shutdown();
}

void CharacterSystem::LevelDeInit() {
    StopSequence();
    RemoveAllActors();
    FreeCharacterTable();
}

void CharacterSystem::UpdateActors() {
    CallTrace_Note("CharacterSystem::UpdateActors");
    if (!m_actorList) return;
    m_actorList->UpdateAll();
    // Not inside an actor's own update: stopping deletes the actors.
    if (m_stopRequested) {
        m_stopRequested = false;
        StopSequence();
    }
}

void CharacterSystem::DrawActors(Vexl::ViewPort* view, int argument) {
    CallTrace_Note("CharacterSystem::DrawActors", argument);
    if (m_actorList) m_actorList->DrawAll(view, argument);
}

CharacterActor* CharacterSystem::CreateActor(const char* tag) {
    if (!m_actorList) return nullptr;
    CharacterActor* actor = new (tag ? tag : "CharacterActor", GetMemClass()) CharacterActor;
    if (!actor) return nullptr;
    actor->addRef();
    m_actorList->Append(actor);
    return actor;
}

void CharacterSystem::RemoveActor(CharacterActor* actor) {
    SSASSERT(actor, "CharacterSystem - Invalid Actor");
    SSASSERT(m_actorList && m_actorList->GetCount() > 0, "CharacterSystem - No actors in list");
    if (!actor || !m_actorList || !m_actorList->Contains(actor)) return;
    m_actorList->Remove(actor);
    actor->release();
    if (actor->getRefCount() <= 0) delete actor;
}

void CharacterSystem::RemoveAllActors() {
    if (m_actorList) m_actorList->RemoveAll();
}

int CharacterSystem::NumActors() const { return m_actorList ? m_actorList->GetCount() : 0; }

CharacterActor* CharacterSystem::FindActorById(int32_t id) const {
    return m_actorList ? m_actorList->FindById(id) : nullptr;
}

CharacterActor* CharacterSystem::GetActor(int index) const {
    return m_actorList ? m_actorList->GetByIndex(index) : nullptr;
}

CharacterActor* CharacterSystem::FindActorByName(const char* name) const {
    return m_actorList ? m_actorList->FindByName(name) : nullptr;
}

void CharacterSystem::StopSequence() {
    m_stopRequested = false;
    bool oneShot = false;
    for (int i = 0; i < NumActors(); ++i) {
        CharacterActor* actor = GetActor(i);
        if (!actor || actor->IsLooping()) continue;
        actor->PauseAtStart();
        oneShot = true;
    }
    if (!oneShot || !m_playing) return;
    // The sequence's figures and characters go; the level starts again without figures.
    RemoveAllActors();
    FreeCharacterTable();
    m_playing = false;
}

int CharacterSystem::GetMemClass() const { return CLASS_CHARACTER; }

CharacterTable* CharacterSystem::GetCharacterTable() {
    if (!m_charTable) m_charTable = new ("CharacterSystem - charTable", GetMemClass()) CharacterTable(GetMemClass());
    return m_charTable;
}

void CharacterSystem::FreeCharacterTable() {
    delete m_charTable;
    m_charTable = nullptr;
}
