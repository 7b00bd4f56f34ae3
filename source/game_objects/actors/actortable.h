// The Character System's list of every actor, held through the actors' list nodes.
#pragma once

#include <cstdint>

#include "source/game_objects/actors/characterlist.h"

class CharacterActor;
namespace Vexl {
class ViewPort;
}

class actorTable : public CharacterList {
public:
    // Unlinks every actor without deleting it.
    ~actorTable() override;

    CharacterActor* FindById(int32_t id) const;
    // Null (with a message) outside the list.
    CharacterActor* GetByIndex(int index) const;
    // By animation-table name, ignoring case.
    CharacterActor* FindByName(const char* name) const;
    // Every actor out and deleted; one still referenced elsewhere asserts.
    void RemoveAll();
    void UpdateAll();
    // Vehicle drivers (id 6666) are drawn by their vehicles.
    void DrawAll(Vexl::ViewPort* view, int argument);
};
