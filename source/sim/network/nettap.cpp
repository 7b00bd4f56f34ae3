/*
 * Keeps one process-wide tap pointer, stored with release and loaded with acquire order.
 */
#include "source/sim/network/nettap.h"

#include <atomic>

namespace {
std::atomic<NetTap*> gTap{nullptr};
}  // namespace

void NetTap_Set(NetTap* tap) { gTap.store(tap, std::memory_order_release); }

NetTap* NetTap_Get() { return gTap.load(std::memory_order_acquire); }
