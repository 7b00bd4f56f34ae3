// Keeps timers in a list sorted by id and posts GEVENT_TIMER to the object behind each timer's
// handle when its period has passed. Time moves forward only through GUI_UpdateTimers, so a timer
// fires at most once per call. Setting, killing and looking up timers share the same list and the
// last id given out.
#define GUI_SOURCE "libs\\plexa\\source\\gtimer"
#include "libs/plexa/include/gui/gtimer.h"

#include "libs/plexa/include/gui/gcontain.h"
#include "libs/plexa/include/gui/gevent.h"
#include "libs/plexa/include/gui/gui.h"
#include "pc/tarn/timer.h"

namespace {
GContainer gTimers;  // by rising id
uint32_t gLastId = 0;

// The key is the id itself packed into a pointer, as Key makes it, so it must not be dereferenced.
int CompareId(const void* element, const void* key) {
    uint32_t id = static_cast<const GTimerElement*>(static_cast<const GObject*>(element))->mId;
    uint32_t k = uint32_t(reinterpret_cast<uintptr_t>(key));
    return id < k ? -1 : id > k ? 1 : 0;
}
const void* Key(uint32_t id) { return reinterpret_cast<const void*>(uintptr_t(id)); }

GTimerElement* Find(uint32_t id) {
    if (!id) return nullptr;
    return static_cast<GTimerElement*>(static_cast<GObject*>(gTimers.BisectFind(CompareId, Key(id))));
}

float Now() { return float(GUI_TicksToSeconds(TIMER_ticks())); }

void Update(GTimerElement* t) {
    if (!(t->mPeriod > 0.0f)) return;
    float now = Now();
    // Zero marks a timer that is not armed: its first update only notes the time, and the period
    // counts from there.
    if (t->mLastTime == 0.0f) {
        t->mLastTime = now;
        return;
    }
    // With a last time of 10.0, a period of 0.5 and now at 12.1, four updates fire (10.5 to 12.0)
    // and the fifth finds 12.5 still ahead.
    float next = t->mLastTime + t->mPeriod;
    if (next > now) return;
    t->mLastTime = next;  // keeps the phase: a late timer catches up one period per update
    if (GUI_FromHandle(t->hGUI))
        gEventQ->PostToHandle(t->hGUI, GEVENT_TIMER, int(t->mId), 0);
    else
        GUI_Print("Warning:  Timer not freed before GUI handler destroyed!");
}
}  // namespace

uint32_t GUI_SetTimer(uint32_t handle, float period) {
    // Written as a negated comparison so that NaN is refused along with negative periods; zero is
    // accepted but such a timer does not fire.
    if (!handle || !(period >= 0.0f)) return 0;
    gLastId += 4;
    GTimerElement* t = new (0u, "GTimerElement") GTimerElement(handle, period, gLastId);
    if (!t) return 0;
    // If the insert fails the list has not taken the timer, so it is deleted here.
    if (gTimers.InsertSorted(CompareId, Key(t->mId), static_cast<GObject*>(t), GUI_DeleteObject) != GUI_OK) {
        delete t;
        return 0;
    }
    return t->mId;
}

int GUI_KillTimer(uint32_t id) {
    if (!id) return GUI_OK;
    int index = gTimers.BisectIndex(CompareId, Key(id));
    if (index < 0) return -1;
    return gTimers.RemoveAt(uint32_t(index));
}

void GUI_SetTimerPeriod(uint32_t id, float period) {
    GTimerElement* t = Find(id);
    if (t && period >= 0.0f) t->mPeriod = period;
}

void GUI_TriggerTimer(uint32_t id) {
    // Puts the last time one period back, which makes the timer due at the next update.
    if (GTimerElement* t = Find(id)) t->mLastTime = Now() - t->mPeriod;
}

// An id of 0 restarts all timers; each then arms again at its next update and waits a full period.
void GUI_RestartTimer(uint32_t id) {
    for (uint32_t i = 0; i < gTimers.GetCount(); ++i) {
        auto* t = static_cast<GTimerElement*>(static_cast<GObject*>(gTimers.GetAt(i)));
        if (t && (!id || t->mId == id)) t->mLastTime = 0.0f;
    }
}

void GUI_UpdateTimers() {
    for (uint32_t i = 0; i < gTimers.GetCount(); ++i)
        Update(static_cast<GTimerElement*>(static_cast<GObject*>(gTimers.GetAt(i))));
}

uint32_t GUI_GetTimerCount() { return gTimers.GetCount(); }

int GUI_InitTimers() { return GUI_OK; }

int GUI_RestoreTimers() { return gTimers.RemoveAll(); }
