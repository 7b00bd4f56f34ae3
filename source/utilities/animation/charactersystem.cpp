#include "source/utilities/animation/charactersystem.h"

#include "source/game_objects/actors/charactertable.h"
#include "source/game_objects/actors/rawanimtable.h"
#include "source/utilities/memory/memclass.h"

CharacterSystem::~CharacterSystem() { FreeCharacterTable(); }

void CharacterSystem::SystemDeInit() {
    FreeCharacterTable();
    AnimEvents_Shutdown();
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
