// A scenery object of the level.
#pragma once

class Boom {
public:
    // The name of its level instance, null when it has none.
    const char* GetTriggerName() const { return m_instanceName; }

    const char* m_instanceName = nullptr;
};
