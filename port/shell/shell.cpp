/*
 * Stands in for the launcher's window by turning WM_COPYDATA messages into length-prefixed records
 * in a file or a UNIX datagram. SinkOf reads TZ2_SHELL anew for FindWindowA and for each record
 * sent, so a change takes effect at the next call, and no descriptor stays open between records.
 * Shell_SendMessage checks the record's size before handing it to a sink function, and
 * Shell_ReadSinkFile undoes the file format.
 */
#include "port/shell/shell.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

const char* const kShellClass = "Orbimenu2_class";
const char* const kShellWindow = "Orbimenu2_window";
// The token that stands for the shell's window; it is never dereferenced.
HWND const kShellHwnd = reinterpret_cast<HWND>(uintptr_t(0x5E11));
// Records are small (24 and 233 bytes); anything beyond this is no record of ours.
constexpr DWORD kMaxRecord = 4096;

enum SinkKind { SINK_NONE, SINK_FILE, SINK_UNIX };

// path is set only when a sink is returned. A bare "file:" or "unix:" has no path after its 5
// characters and counts as no sink, with a message on stderr.
SinkKind SinkOf(std::string* path) {
    const char* setting = std::getenv("TZ2_SHELL");
    if (!setting) return SINK_NONE;
    const std::string s = setting;
    if (s.rfind("file:", 0) == 0 && s.size() > 5) {
        *path = s.substr(5);
        return SINK_FILE;
    }
    if (s.rfind("unix:", 0) == 0 && s.size() > 5) {
        *path = s.substr(5);
        return SINK_UNIX;
    }
    if (s != "none" && !s.empty()) std::fprintf(stderr, "shell: TZ2_SHELL '%s' names no sink; records go nowhere\n", setting);
    return SINK_NONE;
}

// Lowest byte first, whatever the host's order: 258 becomes 02 01 00 00.
void PutLength(uint8_t* out, uint32_t n) {
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(n >> (8 * i));
}

// size must not exceed kMaxRecord, which Shell_SendMessage ensures; the buffer holds that much
// plus the length. A short write counts as failure.
bool AppendToFile(const std::string& path, const uint8_t* data, DWORD size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    uint8_t buffer[4 + kMaxRecord];
    PutLength(buffer, size);
    std::memcpy(buffer + 4, data, size);
    // One write keeps a record whole beside another writer's.
    const ssize_t wrote = ::write(fd, buffer, 4 + size);
    ::close(fd);
    return wrote == ssize_t(4 + size);
}

bool SendToSocket(const std::string& path, const uint8_t* data, DWORD size) {
    sockaddr_un address{};
    // Equal length is refused too: the zero after the path needs the last byte.
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // 250 ms becomes 0 s and 250000 us. It bounds the wait when the reader's queue is full.
    timeval limit{kShellSendLimitMs / 1000, (kShellSendLimitMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    uint8_t buffer[4 + kMaxRecord];
    PutLength(buffer, size);
    std::memcpy(buffer + 4, data, size);
    const ssize_t sent =
        ::sendto(fd, buffer, 4 + size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    return sent == ssize_t(4 + size);
}

}  // namespace

// The setting is looked at, not the file or socket it names, so the window can be found before
// either exists.
HWND FindWindowA(const char* className, const char* windowName) {
    std::string path;
    if (SinkOf(&path) == SINK_NONE) return nullptr;
    if (!className || !windowName || std::strcmp(className, kShellClass) || std::strcmp(windowName, kShellWindow))
        return nullptr;
    return kShellHwnd;
}

bool Shell_IsShellWindow(HWND window) { return window && window == kShellHwnd; }

LRESULT Shell_SendMessage(HWND window, UINT message, WPARAM, LPARAM lParam) {
    if (window != kShellHwnd || message != WM_COPYDATA || !lParam) return 0;
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!copy->lpData || copy->cbData == 0 || copy->cbData > kMaxRecord) return 0;
    const auto* data = static_cast<const uint8_t*>(copy->lpData);
    std::string path;
    switch (SinkOf(&path)) {
    case SINK_FILE:
        return AppendToFile(path, data, copy->cbData) ? 1 : 0;
    case SINK_UNIX:
        return SendToSocket(path, data, copy->cbData) ? 1 : 0;
    default:
        return 0;
    }
}

// Adds to records without clearing it, so a caller that reuses the vector clears it first. An
// empty file succeeds with no records. For 03 00 00 00 01 02 03 the length 3 is read at 0, the
// data starts at 4 and the next record at 7.
bool Shell_ReadSinkFile(const std::string& path, std::vector<std::vector<uint8_t>>* records, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 4) {
            *error = "a record length is cut off at byte " + std::to_string(at);
            return false;
        }
        const uint32_t n = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                           uint32_t(bytes[at + 3]) << 24;
        at += 4;
        // Comparing with the bytes left, instead of adding n to at, cannot overflow on a huge
        // length.
        if (n > bytes.size() - at) {
            *error = "the record at byte " + std::to_string(at - 4) + " claims " + std::to_string(n) +
                     " bytes; only " + std::to_string(bytes.size() - at) + " follow";
            return false;
        }
        records->emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + n));
        at += n;
    }
    return true;
}
