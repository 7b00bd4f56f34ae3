#include "source/utilities/debug/profiler.h"

#include "source/utilities/debug/calltrace.h"

// No timing yet: the scopes only mark where each timer's code begins.
ProfileScope::ProfileScope(const ProfileTimer* timer) : m_timer(timer) {
    if (m_timer) CallTrace_Note(m_timer->name, m_timer->category);
}

ProfileScope::~ProfileScope() {}

void Profiler_UpdateDisplay() { CallTrace_Note("Profiler_UpdateDisplay"); }
void Profiler_DrawDisplay() { CallTrace_Note("Profiler_DrawDisplay"); }
void Screenshot_CheckKey() { CallTrace_Note("Screenshot_CheckKey"); }
