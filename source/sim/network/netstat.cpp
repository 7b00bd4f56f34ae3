/*
 * Stores a traffic counter's description within its fixed buffer, clears its counts and works out
 * the mean message size from them.
 */
#include "source/sim/network/netstat.h"

#include <cstring>

#include "source/utilities/debug/ssassert.h"

void NetStat::SetDescription(const char* description) {
    SSASSERT_EXPR(description != nullptr, "description != NULL", "netstat");
    if (!description) description = "";
    const size_t length = std::strlen(description);
    SSASSERT_EXPR(length < sizeof(m_description), "::strlen(description) < sizeof(m_description)", "netstat");
    const size_t kept = length < sizeof(m_description) ? length : sizeof(m_description) - 1;
    std::memcpy(m_description, description, kept);
    m_description[kept] = '\0';
}

void NetStat::Reset() {
    // Four separate stores: a thread counting meanwhile may leave some counters at zero and others
    // already raised.
    m_sentCount.store(0, std::memory_order_relaxed);
    m_sentBytes.store(0, std::memory_order_relaxed);
    m_receivedCount.store(0, std::memory_order_relaxed);
    m_receivedBytes.store(0, std::memory_order_relaxed);
}

uint32_t NetStat::GetAverageSize() const {
    const uint32_t messages = GetSentCount() + GetReceivedCount();
    if (messages == 0) return 0;
    // Summed as double, since two 32-bit byte counts can exceed 2^32 together. Adding 0.5 before
    // truncating rounds: 21 bytes in 2 messages give 11.
    const double bytes = double(GetSentBytes()) + double(GetReceivedBytes());
    return uint32_t(bytes / double(messages) + 0.5);
}
