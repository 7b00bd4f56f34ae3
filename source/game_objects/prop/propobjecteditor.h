// The props' object editor (option "editobjs"): the object it holds selected and the edit mode it
// steps through. Only its state is kept so far; the network diagnostics show it over the race.
#pragma once

#include <cstdint>
#include <string>

class PropObjectEditor {
public:
    enum { kKindProp = 3 };
    enum { EDIT_POSITION_YZ, EDIT_POSITION_YX, EDIT_ORIENTATION_YZ, EDIT_ORIENTATION_YX, kNumEditModes };

    struct Selection {
        uint16_t kind;
        std::string name;
        int32_t time;
    };

    static PropObjectEditor& Get() {
        static PropObjectEditor editor;
        return editor;
    }

    void Select(const Selection& object) {
        m_selection = object;
        m_selected = true;
    }
    void Deselect() { m_selected = false; }
    // Null while nothing is selected.
    const Selection* GetSelection() const { return m_selected ? &m_selection : nullptr; }
    int GetEditMode() const { return m_editMode; }
    void SetEditMode(int mode) { m_editMode = mode; }

private:
    Selection m_selection{};
    bool m_selected = false;
    int m_editMode = EDIT_POSITION_YZ;
};
