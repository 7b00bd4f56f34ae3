// The network server.
#pragma once

#include <cstdint>
#include <vector>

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

    // Sends a message to every client. Until sessions exist the messages are only kept, the
    // latest 64, for whoever checks what went out.
    struct SentMessage {
        std::vector<uint8_t> bytes;
        uint32_t flags;
    };
    void SendToAll(const void* message, int length, uint32_t flags) {
        CallTrace_Note("Server::SendToAll", length);
        if (m_sent.size() >= 64) m_sent.erase(m_sent.begin());
        const uint8_t* b = static_cast<const uint8_t*>(message);
        m_sent.push_back({std::vector<uint8_t>(b, b + (length > 0 ? length : 0)), flags});
    }
    const std::vector<SentMessage>& GetSent() const { return m_sent; }
    void ClearSent() { m_sent.clear(); }

    // True on a dedicated server: it runs the race without drawing or driving.
    bool IsDedicated() const { return m_dedicated; }
    // Until sessions exist only tests make a dedicated server.
    void SetDedicated(bool on) { m_dedicated = on; }

private:
    std::vector<SentMessage> m_sent;
    bool m_dedicated = false;
    bool m_running = false;
};

// Ends the hosted game.
inline void Server_StopGame(Server* server) {
    CallTrace_Note("Server_StopGame");
    server->SetRunning(false);
}
