// The network server.
#pragma once

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class Server : public GameSystem {
public:
    explicit Server(int) {}
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // True while this machine hosts a network game.
    bool IsRunning() const { return m_running; }
    void SetRunning(bool on) { m_running = on; }
    // A car finished; its finish handling follows later.
    void OnCarFinished(int car) { CallTrace_Note("Server::OnCarFinished", car); }

    // True on a dedicated server: it runs the race without drawing or driving.
    bool IsDedicated() const { return m_dedicated; }
    // Until sessions exist only tests make a dedicated server.
    void SetDedicated(bool on) { m_dedicated = on; }

private:
    bool m_dedicated = false;
    bool m_running = false;
};

// Ends the hosted game.
inline void Server_StopGame(Server* server) {
    CallTrace_Note("Server_StopGame");
    server->SetRunning(false);
}
