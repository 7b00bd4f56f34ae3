// Message and byte counts of one kind of network traffic, sent and received, under a
// description. The counters wrap silently at 2^32. They are statistics raised from the network
// thread and the senders' threads at once, so each is a relaxed atomic.
#pragma once

#include <atomic>
#include <cstdint>

class NetStat {
public:
    enum { kDescriptionSize = 500 };

    NetStat() { Reset(); }

    // At most 499 characters; a longer text is reported and cut.
    void SetDescription(const char* description);
    void Reset();

    void AddSentMessage() { m_sentCount.fetch_add(1, std::memory_order_relaxed); }
    void AddReceivedMessage() { m_receivedCount.fetch_add(1, std::memory_order_relaxed); }
    void AddSentBytes(uint32_t n) { m_sentBytes.fetch_add(n, std::memory_order_relaxed); }
    void AddReceivedBytes(uint32_t n) { m_receivedBytes.fetch_add(n, std::memory_order_relaxed); }

    const char* GetDescription() const { return m_description; }
    uint32_t GetSentCount() const { return m_sentCount.load(std::memory_order_relaxed); }
    uint32_t GetSentBytes() const { return m_sentBytes.load(std::memory_order_relaxed); }
    uint32_t GetReceivedCount() const { return m_receivedCount.load(std::memory_order_relaxed); }
    uint32_t GetReceivedBytes() const { return m_receivedBytes.load(std::memory_order_relaxed); }
    // Bytes per message both ways, rounded half up; 0 before the first message.
    uint32_t GetAverageSize() const;

private:
    char m_description[kDescriptionSize] = {};
    std::atomic<uint32_t> m_sentCount{0};
    std::atomic<uint32_t> m_sentBytes{0};
    std::atomic<uint32_t> m_receivedCount{0};
    std::atomic<uint32_t> m_receivedBytes{0};
};
