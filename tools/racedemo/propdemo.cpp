// The game with its sounds watched: every collision sound of an object (the collision slot of
// the listener's sound table) is logged with its patch and volume, and, at the next object
// update, the voice the sound library gave it (-1: audio off). Takes the game's command line.
#include <string>

#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "tools/racedemo/demogame.h"

namespace {

const int kObjectCollisionSlot = 118;
int gPendingId = -1;

void Heard(int id, int patch, int, int volume) {
    if ((id & 255) != kObjectCollisionSlot) return;
    DEBUGPRINTF("prop demo: step %d collision sound of an object: table %d patch %d volume %d\n",
                int(SimClock::Get().GetTicks()), id >> 8, patch, volume);
    gPendingId = id;
}

// The physics' report of a contact with an object, before the sound layer weighs it.
void Struck(const float* position, int32_t a, int32_t b, float strength, float) {
    if (!AudioClc_IsObjectMaterial(a) && !AudioClc_IsObjectMaterial(b)) return;
    if (strength < 1.0f) return;
    DEBUGPRINTF("prop demo: step %d contact of materials %d and %d at (%.1f, %.1f, %.1f) strength %.1f\n",
                int(SimClock::Get().GetTicks()), int(a), int(b), double(position[0]), double(position[1]),
                double(position[2]), double(strength));
}

void Watch(const char* name, int) {
    if (gPendingId < 0 || std::string(name) != "GOBManager::Update") return;
    const SoundSlot& slot = gSoundSlots[(gPendingId >> 8) & 1][gPendingId & 255];
    DEBUGPRINTF("prop demo: the collision sound plays on voice %d\n", int(slot.voice));
    gPendingId = -1;
}

}  // namespace

int main(int argc, char** argv) {
    DemoGame_Prepare(argv);
    AudioClc_SetPlaySoundHook(&Heard);
    AudioClc_SetCollisionSoundHook(&Struck);
    CallTrace_SetHook(&Watch);
    return DemoGame_Run(argc, argv);
}
