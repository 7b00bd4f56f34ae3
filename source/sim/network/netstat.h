// Message and byte counts of one kind of network traffic, sent and received, under a
// description. The counters wrap silently at 2^32.
#pragma once

#include <cstdint>

class NetStat {
public:
    enum { kDescriptionSize = 500 };

    NetStat() { Reset(); }

    // At most 499 characters; a longer text is reported and cut.
    void SetDescription(const char* description);
    void Reset();

    void AddSentMessage() { ++m_sentCount; }
    void AddReceivedMessage() { ++m_receivedCount; }
    void AddSentBytes(uint32_t n) { m_sentBytes += n; }
    void AddReceivedBytes(uint32_t n) { m_receivedBytes += n; }

    const char* GetDescription() const { return m_description; }
    uint32_t GetSentCount() const { return m_sentCount; }
    uint32_t GetSentBytes() const { return m_sentBytes; }
    uint32_t GetReceivedCount() const { return m_receivedCount; }
    uint32_t GetReceivedBytes() const { return m_receivedBytes; }
    // Bytes per message both ways, rounded half up; 0 before the first message.
    uint32_t GetAverageSize() const;

private:
    char m_description[kDescriptionSize] = {};
    uint32_t m_sentCount = 0;
    uint32_t m_sentBytes = 0;
    uint32_t m_receivedCount = 0;
    uint32_t m_receivedBytes = 0;
};
