// The network server.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class Server : public GameSystem {
public:
    explicit Server(int) {}
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // True on a dedicated server: it runs the race without drawing or driving.
    bool IsDedicated() const { return m_dedicated; }
    // Until sessions exist only tests make a dedicated server.
    void SetDedicated(bool on) { m_dedicated = on; }

private:
    bool m_dedicated = false;
};
