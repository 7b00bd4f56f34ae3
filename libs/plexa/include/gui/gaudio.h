// Sound for what happens to a screen, without any widget knowing about sound.
//
// GAudio: the base of audio objects; invisible, unfocusable, deaf to input.
// GAudioEffect: placed as a child in a layout, it becomes its parent's audio controller when it
// begins; from then on the parent's event filter hands it every event the parent receives (unless
// the parent has GS_SILENT) and it turns each into one OnAudioEvent call.
#pragma once

#include "libs/plexa/include/gui/gui.h"

class GAudio : public GUI {
public:
    explicit GAudio(GUI* parent = nullptr);

    static const char* ClassName() { return "GAudio"; }
    const char* GetClassName() const override = 0;
    bool IsKindOfClass(GUIClassId id) const override { return id == &GAudio::ClassName || GUI::IsKindOfClass(id); }
    bool IsKindOf(const char* name) const override {
        return (name && GUI_NamesEqual(name, "GAudio")) || GUI::IsKindOf(name);
    }
};

class GAudioEffect : public GAudio {
public:
    explicit GAudioEffect(GUI* parent = nullptr) : GAudio(parent) {}

    static const char* ClassName() { return "GAudioEffect"; }
    bool IsKindOfClass(GUIClassId id) const override {
        return id == &GAudioEffect::ClassName || GAudio::IsKindOfClass(id);
    }
    bool IsKindOf(const char* name) const override {
        return (name && GUI_NamesEqual(name, "GAudioEffect")) || GAudio::IsKindOf(name);
    }

    // Installs this object as the parent's audio controller.
    void OnBegin() override;
    // Uninstalls it, unless a later one has taken its place.
    void OnEnd() override;
    // An event the parent received: who received it, which, and its two parameters.
    virtual void OnAudioEvent(GUI* source, int id, int p1, int p2) = 0;

protected:
    int EventProc(int id, int p1, int p2) override;
};
