#include "source/game_objects/track/trackmanager.h"

#include <new>

#include "source/sim/gob_manager/gobmanager.h"
#include "source/utilities/memory/memclass.h"

void TrackManager::LevelInit() {
    delete gGOBDatabase;
    gGOBDatabase = new ("GOBManager", CLASS_TRACK) GOBManager();
    if (gGOBDatabase) gGOBDatabase->InitBooms();
}

void TrackManager::LevelDeInit() {
    delete gGOBDatabase;
    gGOBDatabase = nullptr;
}
