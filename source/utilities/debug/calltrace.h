// A recording seam for the calls that one part of the game makes into its neighbours. The
// stand-in systems note each call here; a test hooks the notes to see the order of the calls.
// Without a hook a note costs one test.
#pragma once

#include <functional>

// name: the operation ("CarManager::Update"); argument: its one interesting argument, or 0.
void CallTrace_Note(const char* name, int argument = 0);
// An empty function removes the hook.
void CallTrace_SetHook(std::function<void(const char* name, int argument)> hook);
