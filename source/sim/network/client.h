// The network client. Its SystemInit may set the init error 9.
#pragma once

#include <cstdint>
#include <vector>

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class Client : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // True while this machine is a client of a network game.
    bool IsActive() const { return m_active; }
    // The car index of this machine's own car.
    int16_t GetCarIndex() const { return m_carIndex; }
    // Until sessions exist only tests make a client.
    void SetActive(bool on) { m_active = on; }
    void SetCarIndex(int16_t index) { m_carIndex = index; }
    // A car's completed lap for the other players; only while active, never for a network car.
    void SendLapReport(int car, int laps, float time) {
        CallTrace_Note("Client::SendLapReport", laps);
        (void)car, (void)time;
    }
    // Sends a message to the server. Until sessions exist the messages are only kept, the
    // latest 64, for whoever checks what went out.
    void Send(const void* message, int length) {
        CallTrace_Note("Client::Send", length);
        if (m_sent.size() >= 64) m_sent.erase(m_sent.begin());
        const uint8_t* b = static_cast<const uint8_t*>(message);
        m_sent.emplace_back(b, b + (length > 0 ? length : 0));
    }
    const std::vector<std::vector<uint8_t>>& GetSent() const { return m_sent; }
    // 1 while the cabinet's shifter watch holds this machine's car in automatic, else 0.
    void SetForcedAutomatic(uint8_t forced) { m_forcedAutomatic = forced; }
    uint8_t GetForcedAutomatic() const { return m_forcedAutomatic; }
    void ClearSent() { m_sent.clear(); }
    // Leaves the network game (reason 16: the window or device was lost).
    void Disconnect(int reason) {
        CallTrace_Note("Client::Disconnect", reason);
        m_active = false;
    }

private:
    std::vector<std::vector<uint8_t>> m_sent;
    bool m_active = false;
    int16_t m_carIndex = -1;
    uint8_t m_forcedAutomatic = 0;
};
