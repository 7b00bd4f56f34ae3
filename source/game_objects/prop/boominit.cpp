/*
 * Resets scenery objects in two passes: links between them are rebuilt only after every object has
 * been reset and the static references have been freed and reset.
 */
#include "source/game_objects/prop/boominit.h"

#include "source/game_objects/prop/boom.h"
#include "source/game_objects/track/staticrefs.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/utilities/debug/calltrace.h"

void Boom_Restart() {
    CallTrace_Note("Boom_Restart", 0);
    GOBManager* booms = gGOBDatabase;
    // Without a database only the static references are redone.
    const int count = booms ? booms->NumBooms() : 0;
    for (int i = 0; i < count; ++i) {
        Boom* boom = booms->GetBoom(i);
        boom->Reset();
        boom->m_firstChild = boom->m_nextSibling = nullptr;
    }
    StaticRefs_Free();
    StaticRefs_Reset();
    for (int i = 0; i < count; ++i) booms->GetBoom(i)->Link();
}
