// The "AIDebug" page; its rows are still to come.
#pragma once

#include "source/utilities/debug_console/commanditems.h"

class AIDebug : public Menu {
public:
    AIDebug() {
        insert(&m_title, -1);
        insert(&m_back, -1);
    }

private:
    cLabelMenuItem m_title{"AIDebug"};
    cBackMenuItem m_back{"Back"};
};
