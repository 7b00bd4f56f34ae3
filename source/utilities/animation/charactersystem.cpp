#include "source/utilities/animation/charactersystem.h"

#include "cmn/vexl/anim/memorypool.h"
#include "source/game_objects/actors/charactertable.h"
#include "source/game_objects/actors/rawanimtable.h"
#include "source/utilities/memory/memclass.h"

CharacterSystem::~CharacterSystem() { FreeCharacterTable(); }

namespace {
const uint32_t kAnimPoolBytes = 100000;
}

void CharacterSystem::SystemInit() {
    VexlAnim::Init(kAnimPoolBytes, true);
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SetCameraTransform(kIdentity);
}

void CharacterSystem::SystemDeInit() {
    FreeCharacterTable();
    AnimEvents_Shutdown();
    VexlAnim::Shutdown();
}

void CharacterSystem::LevelDeInit() { FreeCharacterTable(); }

int CharacterSystem::GetMemClass() const { return CLASS_CHARACTER; }

CharacterTable* CharacterSystem::GetCharacterTable() {
    if (!m_charTable) m_charTable = new ("CharacterSystem - charTable", GetMemClass()) CharacterTable(GetMemClass());
    return m_charTable;
}

void CharacterSystem::FreeCharacterTable() {
    delete m_charTable;
    m_charTable = nullptr;
}
