// The pursuit helicopter as a chase sees it: sent after the perp, called off, or handed back.
#pragma once

#include "source/utilities/debug/calltrace.h"

namespace AI {

class Chase;

class Helicopter {
public:
    virtual ~Helicopter() {}
    bool isPursuing() const { return m_pursuing; }
    void startPursuit() { m_pursuing = true; }
    virtual void endPursuit() {
        m_pursuing = false;
        CallTrace_Note("AI::Helicopter::endPursuit");
    }
    Chase* getChase() const { return m_chase; }
    void setChase(Chase* chase) { m_chase = chase; }
    void clearChase() { m_chase = nullptr; }

private:
    bool m_pursuing = false;
    Chase* m_chase = nullptr;
};

}  // namespace AI
