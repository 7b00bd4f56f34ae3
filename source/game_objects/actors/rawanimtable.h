// Animation tables: the animations of a character's (or a car's) "animbank.o", each filed under
// the id its name gives, and the dispatch of animation events to the actor being updated.
#pragma once

#include <cstdint>

#include "source/game_objects/actors/characterlist.h"
#include "source/sim/event/ceventmanager.h"

namespace Vexl {
class DynamicLoader;
}
namespace VexlAnim {
class FnAnim;
struct AnimBank;
class AnimEventRegistry;
struct AnimEventHandlerTable;
}  // namespace VexlAnim
class CharacterActor;

// Ids a name gives: n for a rotation, n + 1000000 for the root translation, n + 2000000 for
// events.
enum { kAnimIdTranslation = 1000000, kAnimIdEvents = 2000000 };

class AnimTableEntry : public ListNode {
public:
    AnimTableEntry() : m_length(0.0f), m_anim(nullptr), m_id(0), m_name{} {}
    const char* GetName() const override { return m_name; }
    void SetId(int32_t id);

    float m_length;  // damage tables: frames, 255 when the anim cannot tell
    VexlAnim::FnAnim* m_anim;
    int32_t m_id;
    char m_name[32];
};

class rawAnimTable : public CharacterList, public CReferenceCounted {
public:
    enum { kNameSize = 16 };

    rawAnimTable();
    // Entries still referenced elsewhere are reported and left alive.
    ~rawAnimTable() override;

    // "<folder><name>\animbank.o"; a missing file leaves the table empty.
    void Load(const char* name, int folder, int memClass);
    // As Load, with the damage names ("anim_damage%d_q") and each entry's length.
    void LoadDamage(const char* name, int folder, int memClass);
    // The first entry of the id in list order, or null.
    AnimTableEntry* FindEntry(int32_t id) const;
    VexlAnim::FnAnim* GetAnimById(int32_t id) const;
    const char* GetName() const { return m_name; }
    const VexlAnim::AnimBank* GetBank() const { return m_animBank; }

    // The id of a bank name; 0 (after an assert) for a name no rule covers.
    static int32_t IdFromName(const char* name, bool damage, bool eventChannel);

private:
    void LoadTable(const char* name, int folder, int memClass, bool damage);

    Vexl::DynamicLoader* m_animFile;
    void* m_fileImage;
    VexlAnim::AnimBank* m_animBank;
    char m_name[kNameSize];
};

// The animation files' resolver: "event." names become event ids of the registry.
void* rawAnimTable_ResolveSymbol(const char* name, bool* found);

// The game's one event registry, made on first use.
VexlAnim::AnimEventRegistry* AnimEvents_GetRegistry();
// At the end of the program: the registry and the handler table go.
void AnimEvents_Shutdown();
// One handler per registered event and the slot after them, all the character handler.
void InitAnimEventHandlers();
// What an event channel's evaluation is given.
const VexlAnim::AnimEventHandlerTable* AnimEvents_GetHandlerTable();
// The actor whose event channel is being evaluated, or null.
void AnimEvents_SetCurrentTarget(CharacterActor* actor);
CharacterActor* AnimEvents_GetCurrentTarget();
// How an event reaches the current target (the actor's own OnAnimEvent).
typedef void (*AnimEventDispatch)(CharacterActor* target, float time, int32_t id);
void AnimEvents_SetDispatch(AnimEventDispatch dispatch);
