/*
 * Forwards each noted call to one process-wide hook, and drops it while none is set.
 */
#include "source/utilities/debug/calltrace.h"

#include <utility>

namespace {
std::function<void(const char*, int)> gHook;
}

void CallTrace_Note(const char* name, int argument) {
    if (gHook) gHook(name, argument);
}

void CallTrace_SetHook(std::function<void(const char*, int)> hook) { gHook = std::move(hook); }
