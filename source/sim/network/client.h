// The network client. Its SystemInit may set the init error 9.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "source/sim/network/clientlist.h"
#include "source/sim/network/netplayerlist.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class Client : public GameSystem {
public:
    Client() { ClearRecord(); }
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
    // MSG_CLIENT_GHOST: the client's car passes through others for that many ticks.
    void SendGhost(int16_t clientId, uint8_t ticks);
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

    // The record of the connection to the server: the connection handler fills it.
    ClientRecord& GetConnectionRecord() { return m_record; }
    void ClearRecord() {
        std::memset(&m_record, 0, sizeof(m_record));
        m_record.m_server = 1;
    }
    int16_t GetClientId() const { return m_clientId; }
    void SetClientId(int16_t id) { m_clientId = id; }
    int16_t GetState() const { return m_state.load(); }
    void SetState(int16_t state) { m_state.store(state); }
    uint32_t GetRefusalReason() const { return m_disconnectReason; }
    // The car is given back: no car index and no car data.
    void ClearCar() {
        m_carIndex = -1;
        CallTrace_Note("Client::ClearCar");
    }
    // Once per network update while active.
    void Update() { CallTrace_Note("Client::Update"); }
    // Picks a car to watch; with none to watch the client leaves the game (reason 16).
    void CheckWatchCar();
    // The server's messages. Until the client handles them they are kept, the latest 64.
    void ProcessIncomingMessage(ClientRecord* record, const uint8_t* message, uint32_t length) {
        if (!record || !message) return;
        std::lock_guard<std::mutex> lock(m_receivedLock);
        if (m_received.size() >= 64) m_received.erase(m_received.begin());
        m_received.emplace_back(message, message + length);
    }
    std::vector<std::vector<uint8_t>> GetReceived() {
        std::lock_guard<std::mutex> lock(m_receivedLock);
        return m_received;
    }
    // The TCP connection to the server is gone.
    void OnConnectionLost() {
        if (!m_record.m_active) return;
        ClearRecord();
        if (m_state.load() == CLIENT_STATE_LEAVING) {
            m_state.store(CLIENT_STATE_DISCONNECTED);
            m_disconnectReason = 16;
        } else if (m_disconnectReason == 0) {
            m_state.store(CLIENT_STATE_CONNECTFAILURE);
            m_disconnectReason = 15;
        }
    }
    // MSG_CLIENT_CONNECT over the record's TCP connection (a direct call to a local server).
    void SendConnect();
    void SetName(const char* name) {
        std::memset(m_name, 0, sizeof(m_name));
        std::strncpy(m_name, name ? name : "", sizeof(m_name) - 1);
    }

private:
    ClientRecord m_record;
    std::mutex m_receivedLock;
    std::vector<std::vector<uint8_t>> m_received;
    char m_name[NetPlayerInfo::kNameSize] = "Default";
    char m_password[NetPlayerInfo::kNameSize] = {};
    int16_t m_clientId = 0;
    std::atomic<int16_t> m_state{CLIENT_STATE_DISCONNECTED};
    uint32_t m_disconnectReason = 0;
    std::vector<std::vector<uint8_t>> m_sent;
    bool m_active = false;
    int16_t m_carIndex = -1;
    uint8_t m_forcedAutomatic = 0;
};
