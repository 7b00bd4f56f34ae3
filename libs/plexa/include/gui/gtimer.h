// Periodic timer events for GUI objects: each due timer posts GEVENT_TIMER with its id to its
// object. Ids are 4, 8, 12, ... for the whole run, never reused.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gobject.h"

class GTimerElement : public GObject {
public:
    GTimerElement(uint32_t handle, float period, uint32_t id) : hGUI(handle), mPeriod(period), mId(id) {}

    uint32_t hGUI;
    float mPeriod;
    uint32_t mId;
    float mLastTime = 0.0f;  // 0: not armed yet
};

// 0 for handle 0 or a period that is not >= 0. A period of 0 never fires.
uint32_t GUI_SetTimer(uint32_t handle, float period);
// The container's code; -1 when there is no timer with the id.
int GUI_KillTimer(uint32_t id);
void GUI_SetTimerPeriod(uint32_t id, float period);
// Fires at the next update.
void GUI_TriggerTimer(uint32_t id);
// Re-arms one timer, or every timer for id 0.
void GUI_RestartTimer(uint32_t id);
// Once per frame: each due timer fires at most once and keeps its phase.
void GUI_UpdateTimers();
uint32_t GUI_GetTimerCount();
int GUI_InitTimers();
int GUI_RestoreTimers();
