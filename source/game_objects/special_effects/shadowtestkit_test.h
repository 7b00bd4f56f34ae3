// Test support for the cars' shadows: CallLog<ShadowDraw, WatchShadows> keeps each shadow asked
// of the shadow manager, in order, while it lives.
#pragma once

#include "source/game_objects/special_effects/shadowmanager.h"
#include "tests/support/calllog.h"

inline void WatchShadows(void (*watcher)(const ShadowDraw& draw)) { ShadowManager::ms_drawWatcher = watcher; }
