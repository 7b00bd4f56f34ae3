/*
 * Finds, updates, draws and unlinks actors by walking a linked list whose nodes are the actors
 * themselves. Lookups return the first match from the head, or null.
 */
#include "source/game_objects/actors/actortable.h"

#include <strings.h>

#include "source/game_objects/actors/characteractor.h"
#include "source/game_objects/actors/rawanimtable.h"
#include "source/utilities/debug/ssassert.h"

namespace {
// The cast is unchecked, so nothing but CharacterActor objects may be linked into this list.
CharacterActor* ActorOf(ListNode* node) { return static_cast<CharacterActor*>(node); }
}  // namespace

actorTable::~actorTable() {
    while (ListNode* node = GetHead()) Remove(node);
}

CharacterActor* actorTable::FindById(int32_t id) const {
    for (ListNode* n = GetHead(); n; n = n->GetNext())
        if (ActorOf(n)->GetId() == id) return ActorOf(n);
    return nullptr;
}

CharacterActor* actorTable::GetByIndex(int index) const {
    ListNode* node = GetAt(index);
    return node && index < GetCount() ? ActorOf(node) : nullptr;
}

CharacterActor* actorTable::FindByName(const char* name) const {
    // A null name ends the search at once; an actor without an animation table asserts and is
    // passed over.
    for (ListNode* n = GetHead(); n && name; n = n->GetNext()) {
        const rawAnimTable* table = ActorOf(n)->GetAnimTable();
        SSASSERT(table, "Error: No animation table set for character.");
        if (table && strcasecmp(table->GetName(), name) == 0) return ActorOf(n);
    }
    return nullptr;
}

void actorTable::RemoveAll() {
    // The head is read afresh on each pass because the node just handled may be gone.
    while (ListNode* node = GetHead()) {
        Remove(node);
        SSASSERT(node->getRefCount() == 1, "Can't delete multiple referenced actor!");
        node->release();
        // An actor someone else still holds lives on with them.
        if (node->getRefCount() <= 0) delete node;
    }
}

void actorTable::UpdateAll() {
    // The next link is read after Update returns, so an update callback must not unlink or delete
    // its own actor.
    for (ListNode* n = GetHead(); n; n = n->GetNext()) ActorOf(n)->Update();
}

void actorTable::DrawAll(Vexl::ViewPort* view, int argument) {
    for (ListNode* n = GetHead(); n; n = n->GetNext())
        if (ActorOf(n)->GetId() != CharacterActor::kDriverId) ActorOf(n)->Draw(view, argument);
}
