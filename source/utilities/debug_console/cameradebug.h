// The "CameraDebug" page; its rows are still to come.
#pragma once

#include "source/utilities/debug_console/commanditems.h"

class CameraDebug : public Menu {
public:
    CameraDebug() {
        insert(&m_title, -1);
        insert(&m_back, -1);
    }

private:
    cLabelMenuItem m_title{"CameraDebug"};
    cBackMenuItem m_back{"Back"};
};
