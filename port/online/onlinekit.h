// What the kit's modules share: its UDP sockets (counted start-ups), its log and the reading of
// "\key\value" texts.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "port/sock/sock.h"

namespace Online {

typedef std::vector<std::pair<std::string, std::string>> PAIRS;

enum : int { kMaxKey = 63, kMaxValue = 255 };

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A non-blocking UDP socket bound to address:port (network order; port 0: the system picks),
// with a socket start-up that CloseUdp gives back. INVALID_SOCKET on failure, logged.
Sock::SOCKET OpenUdp(uint32_t address, uint16_t port, bool broadcast);
void CloseUdp(Sock::SOCKET s);

// The bind-address setting, or the any-address.
uint32_t BindAddress();
// A dotted address or a host name; false when it has none.
bool Resolve(const char* host, uint32_t* address);

// "\k1\v1\k2\v2": keys longer than kMaxKey are skipped, values cut to kMaxValue; a key without
// a value is dropped.
PAIRS ParsePairs(const char* text, size_t length);
const std::string* FindValue(const PAIRS& pairs, const char* key);

// A query's asked replies (ASK_ bits), or 0 for a query that is not ours: only the query words
// ("\\basic\\", "\\info\\", "\\rules\\", "\\players\\", "\\status\\" for all), then zero bytes.
enum : int { ASK_BASIC = 1, ASK_INFO = 2, ASK_RULES = 4, ASK_PLAYERS = 8 };
int ParseQuery(const char* data, int length);

uint32_t NowMs();

}  // namespace Online
