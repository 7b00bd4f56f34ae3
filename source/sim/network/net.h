// Net: the connection manager, the one road from the game to the comm layer. It starts the comm
// layer with the internet driver servicing its connections on its own thread, owns the TCP
// connection (framed by the packetizer), the outgoing UDP connection and the listening one
// ("UDP IN"), listens as a server, connects as a client, sends to client records and turns the
// comm layer's events into calls on the game's NetMessage handler. Every event, and with it all
// message handling, arrives on the service thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "cmn/comm/connection.h"

namespace TARNCOMM {
class CONNECTION_INET;
class CONNECTION_TCP;
class CONNECTION_UDP;
}  // namespace TARNCOMM
class NetMessage;
struct ClientRecord;

class Net : public TARNCOMM::COMM_CALLBACK {
public:
    enum : uint32_t { SEND_UDP = 4, SEND_NUMBERED = 16 };
    enum : uint16_t { kDefaultTCPPort = 8511, kDefaultUDPPort = 8512 };

    Net() = default;
    ~Net() override;
    Net(const Net&) = delete;
    Net& operator=(const Net&) = delete;

    // Starts the comm layer and makes the connections; nothing when started.
    void Start();
    // Closes and destroys the connections and shuts the comm layer down: everything Start made,
    // also after a failed Listen.
    void Stop();
    void SetMessageHandler(NetMessage* handler) { m_handler.store(handler); }
    // TCP on the TCP port, UDP IN on the UDP port. A failure is logged and leaves the manager
    // not started.
    void Listen();
    // As Listen, on the ports given instead of the stored ones (a host's "gameport").
    void Listen(uint16_t tcpPort, uint16_t udpPort);
    // The ports a listening manager holds (those the system picked for port 0), else the stored ones.
    uint16_t GetListeningTCPPort() const;
    uint16_t GetListeningUDPPort() const;
    // A blocking connect. Port 0 keeps the stored port.
    bool ConnectTCP(const char* address, uint16_t port, uint16_t localPort);
    bool ConnectUDP(const char* address, uint16_t port, uint16_t localPort);
    // Queues one message (its first byte the message id) to the record: over UDP with SEND_UDP
    // when the record has a UDP connection. Returns the sequence number SEND_NUMBERED takes, else 0.
    uint32_t Send(ClientRecord* record, const void* data, int32_t length, uint32_t flags);
    void Disconnect(ClientRecord* record);
    void CloseConnections();

    int32_t Notify(int32_t event, TARNCOMM::COMM_PARAM first, TARNCOMM::COMM_PARAM second,
                   TARNCOMM::COMM_BASE_OBJECT* sender) override;

    // The network code's millisecond clock.
    static uint32_t GetTime();

    bool IsStarted() const { return m_started.load() != 0; }
    uint16_t GetTCPPort() const { return m_tcpPort; }
    void SetTCPPort(uint16_t port) { m_tcpPort = port; }
    uint16_t GetUDPPort() const { return m_udpPort; }
    void SetUDPPort(uint16_t port) { m_udpPort = port; }
    TARNCOMM::CONNECTION_TCP* GetTCPConnection() const { return m_tcp; }
    uint32_t GetLastUDPSendTime() const { return m_lastUDPSentTime.load(); }
    void ResetLastUDPSendTime() { m_lastUDPSentTime.store(0); }
    // When a datagram last arrived: the client's keep-alive ping goes when none has for a while.
    uint32_t GetLastUDPArrivalTime() const { return m_lastUDPArrivalTime.load(); }
    void ResetLastUDPArrivalTime() { m_lastUDPArrivalTime.store(0); }

private:
    void CreateConnections();
    struct ConnectLines {
        const char* failed;   // local port, address, port, error, its name
        const char* success;  // local port, address, port
    };
    bool Connect(TARNCOMM::CONNECTION_INET* connection, const ConnectLines& lines, const char* address,
                 uint16_t port, uint16_t storedPort, uint16_t localPort);

    std::atomic<uint32_t> m_started{0};
    std::atomic<uint32_t> m_lastSendTime{0};
    std::atomic<uint32_t> m_lastTCPSentTime{0};
    std::atomic<uint32_t> m_lastUDPSentTime{0};
    std::atomic<uint32_t> m_lastUDPArrivalTime{0};
    uint16_t m_tcpPort = kDefaultTCPPort;
    uint16_t m_udpPort = kDefaultUDPPort;
    TARNCOMM::CONNECTION_TCP* m_tcp = nullptr;
    TARNCOMM::CONNECTION_UDP* m_udp = nullptr;
    TARNCOMM::CONNECTION_UDP* m_udpIn = nullptr;
    std::atomic<uint32_t> m_sequence{0};
    std::atomic<NetMessage*> m_handler{nullptr};
    bool m_commStarted = false;  // Start brought the comm layer up; Stop takes it down
};

// The one connection manager, made by the network game at system start.
extern Net* gNet;
