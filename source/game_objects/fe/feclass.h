// The shape every front-end class shares: its registered name and its base's, the kind tests by
// class id (the address of its static ClassName) and by exact name, and a creator that takes the
// object from the GUI's counted heap under the class's name. Layouts make these objects by name.
#pragma once

#include "libs/plexa/include/gui/gui.h"

#define FE_DECLARE_CLASS(Class, Base)                                              \
    GUI_DECLARE_CLASS(Class, Base)                                                 \
    static const char* BaseClassName() { return Base::ClassName(); }               \
    static GUI* Create(GUI* parent) { return new (#Class) Class(parent); }
