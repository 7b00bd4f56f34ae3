// Lets a hidden child object hear its parent's events: beginning puts the child's handle in the
// parent's audio slot, ending takes it out, and EventProc unpacks WEVENT_AUDIOEFFECT records into
// OnAudioEvent.
#define GUI_SOURCE "libs\\plexa\\source\\gaudio"
#include "libs/plexa/include/gui/gaudio.h"

GAudio::GAudio(GUI* parent) : GUI(parent) { ModifyStyle(GS_TAB, GS_DISABLE | GS_HIDE); }

void GAudioEffect::OnBegin() {
    if (GUI* parent = GetParent()) parent->SetAudioHandle(GetHandle());
    GUI::OnBegin();
}

void GAudioEffect::OnEnd() {
    GUI* parent = GetParent();
    // Another effect may have taken the slot since; it stays installed.
    if (parent && parent->GetAudioHandle() == GetHandle()) parent->SetAudioHandle(0);
    GUI::OnEnd();
}

// Answered as handled with or without a record: nobody else has a use for it.
int GAudioEffect::EventProc(int id, int p1, int p2) {
    if (id != WEVENT_AUDIOEFFECT) return GUI::EventProc(id, p1, p2);
    if (p1) {
        const auto* record = reinterpret_cast<const GAudioEventRecord*>(uintptr_t(uint32_t(p1)));
        OnAudioEvent(record->sender, record->id, record->p1, record->p2);
    }
    return 1;
}
