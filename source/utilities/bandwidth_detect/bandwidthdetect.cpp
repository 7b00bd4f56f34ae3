/*
 * Runs the upload and download measurement on its own thread and hands the result to the main
 * thread. Init clears the old results and starts the thread, which tries the servers in turn
 * through DetectBW, stores the rates and raises m_doneSignal last. Update sees the signal and
 * calls Close, which joins the thread, moves the state to kDone and adds the upload to the
 * history. The result variables have no lock: the getters give 0 until kDone, which is set only
 * after the join.
 */
#include "source/utilities/bandwidth_detect/bandwidthdetect.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/tarn/threads.h"
#include "port/sock/sock.h"
#include "source/utilities/bandwidth_detect/bandtest.h"
#include "source/utilities/bandwidth_detect/bandwidthhistory.h"
#include "source/utilities/debug/ssassert.h"

namespace BandwidthDetect {
namespace {

// The thread reads the addresses and the port without a lock, so they must be set while no
// measurement is running.
char m_pingIp[3][MAX_PING_IP_LEN];
uint16_t m_port = kDefaultPort;
int32_t m_bandwidthUpKbps = 0;
int32_t m_bandwidthDownKbps = 0;
int32_t m_historicalAverage = 0;
// Changed on the caller's side only; the thread reports its end through m_doneSignal instead.
int m_state = kNeverStarted;
std::atomic<bool> m_doneSignal{false};
THREAD m_thread;

// Stops at the first server that gives an upload. A rate below 1024 bits per second becomes 0 in
// DetectBW, so it counts as a failure and the next server is tried.
void BandwidthThread() {
    int32_t up = 0, down = 0;
    for (int i = 0; i < 3 && up == 0 && !BandTest_Cancelled(); ++i) DetectBW(m_pingIp[i], &up, &down);
    m_bandwidthUpKbps = up;
    m_bandwidthDownKbps = down;
    if (up == 0)
        DEBUGPRINTF("DetectBW failed multiple times.\n");
    else
        DEBUGPRINTF("m_bandwidthUpKbps = %d kbps, m_bandwidthDownKbps = %d kbps\n", up, down);
    // Must stay the last step: once it is set, Update may join the thread and read the results.
    m_doneSignal.store(true);
}

uint32_t Probe(uint32_t server, int retries, uint32_t options, int* error, uint32_t* download) {
    return BandTest_Detect(server, 0, m_port, retries, error, download, BANDTEST_VERSION, &options);
}

}  // namespace

void Init() {
    DEBUGPRINTF("BandwidthDetect::Init\n");
    if (m_state == kMeasuring) return;
    m_bandwidthUpKbps = m_bandwidthDownKbps = 0;
    // Read before this measurement is added, so GetUsableUpKbps compares the new upload with
    // earlier ones only.
    m_historicalAverage = BandwidthHistory::GetHistoricalAverage();
    m_state = kMeasuring;
    // Both flags are reset before the thread exists. Done afterwards, this could wipe out the
    // signal of a thread that had already finished, and the measurement would never end.
    m_doneSignal.store(false);
    BandTest_SetCancel(false);
    std::memset(&m_thread, 0, sizeof m_thread);
    if (!THREAD_create(&m_thread, BandwidthThread, nullptr, 0, 0)) {
        DEBUGPRINTF("BandwidthDetect: no thread for the measurement\n");
        // With no thread to join, the state goes straight to kDone with results of 0, and Close
        // skips its wait.
        m_doneSignal.store(true);
        m_state = kDone;
    }
}

void Update() {
    if (m_state == kMeasuring && m_doneSignal.load()) Close();
}

// The thread is asked to stop and stops at its next wait, so it can be joined: it may hold its
// sockets and the probe's log file, which a killed thread would leave behind.
void Close() {
    DEBUGPRINTF("BandwidthDetect::Close\n");
    if (m_state == kMeasuring) {
        if (!m_doneSignal.load()) BandTest_SetCancel(true);
        THREAD_wait(&m_thread, 0);
        THREAD_close(&m_thread);
        // Lowered only after the join; any earlier, the probe might miss the request and run on.
        BandTest_SetCancel(false);
        m_state = kDone;
    }
    // Needs the state set above, since GetUpKbps gives 0 before kDone. A failed measurement of 0
    // is not put in the history.
    if (GetUpKbps() > 0) BandwidthHistory::AddValue(GetUpKbps());
}

void Retest() {
    DEBUGPRINTF("BandwidthDetect::Retest\n");
    if (m_state == kDone) Init();
}

int GetState() { return m_state; }
int32_t GetUpKbps() { return m_state == kDone ? m_bandwidthUpKbps : 0; }
int32_t GetDownKbps() { return m_state == kDone ? m_bandwidthDownKbps : 0; }

int32_t GetUsableUpKbps() {
    const int32_t up = GetUpKbps();
    // When either value is 0 the larger one is the only one known: 300 and 0 give 300. Otherwise
    // the smaller wins: 300 and 250 give 250.
    if (up == 0 || m_historicalAverage == 0) return up > m_historicalAverage ? up : m_historicalAverage;
    return up < m_historicalAverage ? up : m_historicalAverage;
}

// Resolves the name, probes, and converts by a shift of 10, so a kilobit is 1024 bits here: 256000
// gives 250. The "too fast" value 4294967295 becomes 4194303 and is then cut to 4100000. Both
// results are 0 on every early return.
void DetectBW(const char* ipString, int32_t* up, int32_t* down) {
    SSASSERT_EXPR(ipString != nullptr, "ip_string != NULL", "bandwidthdetect");
    *up = *down = 0;
    if (!ipString) return;
    DEBUGPRINTF("BandwidthDetect::DetectBW with ip %s.\n", ipString);
    // our socket layer starts at version 2
    if (Sock::WSAStartup(0x0202) != 0) {
        DEBUGPRINTF("WSAStartup failed.\n");
        return;
    }
    uint32_t server = 0;
    // An empty slot never reaches the lookup but ends in the same "gethostbyname failed" message.
    const bool found = ipString[0] && Sock::gethostbyname(ipString, &server);
    Sock::WSACleanup();
    if (!found) {
        DEBUGPRINTF("gethostbyname failed.\n");
        return;
    }
    int error = 0;
    uint32_t download = 0;
    uint32_t upload = Probe(server, 2, BandTest_Options(12, 50, 25), &error, &download);
    // These two failures get one more try with a smaller burst of 8 packets and no retries, unless
    // the probe was cancelled.
    if (upload == 0 && (error == BANDTEST_ERR_FINALPING || error == BANDTEST_ERR_NOROUTE) && !BandTest_Cancelled())
        upload = Probe(server, 0, BandTest_Options(8, 25, 25), &error, &download);
    *up = KeepTwoDigits(int32_t(upload >> 10));
    *down = KeepTwoDigits(int32_t(download >> 10));
}

// Cuts rather than rounds: 999 gives 990. Only digits are counted, so a minus sign would be kept.
int32_t KeepTwoDigits(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    int digits = 0;
    for (char* c = text; *c; ++c)
        if (*c >= '0' && *c <= '9' && ++digits > 2) *c = '0';
    return int32_t(std::strtol(text, nullptr, 10));
}

void SetPingIp(int num, const char* ipString) {
    SSASSERT_EXPR(num >= 0 && num <= 2, "num >= 0 && num <= 2", "bandwidthdetect");
    SSASSERT_EXPR(ipString != nullptr, "ip_string != NULL", "bandwidthdetect");
    if (num < 0 || num > 2 || !ipString) return;
    const size_t length = std::strlen(ipString);
    SSASSERT_EXPR(length < MAX_PING_IP_LEN, "::strlen(ip_string) < MAX_PING_IP_LEN", "bandwidthdetect");
    // A name that is too long is cut to 499 characters, leaving room for the final zero.
    const size_t kept = length < MAX_PING_IP_LEN ? length : MAX_PING_IP_LEN - 1;
    std::memcpy(m_pingIp[num], ipString, kept);
    m_pingIp[num][kept] = 0;
}

const char* GetPingIp(int num) {
    SSASSERT_EXPR(num >= 0 && num <= 2, "num >= 0 && num <= 2", "bandwidthdetect");
    return num >= 0 && num <= 2 ? m_pingIp[num] : "";
}

void SetPort(uint16_t port) {
    SSASSERT_EXPR(port >= 1024, "port >= 1024", "bandwidthdetect");
    m_port = port;
}

uint16_t GetPort() { return m_port; }

void SetResultsForTest(int32_t upKbps, int32_t historicalAverage) {
    m_state = kDone;
    m_bandwidthUpKbps = upKbps;
    m_historicalAverage = historicalAverage;
}

// Neither stops nor joins a thread, which is why none may be running.
void ResetForTest() {
    std::memset(m_pingIp, 0, sizeof m_pingIp);
    m_port = kDefaultPort;
    m_bandwidthUpKbps = m_bandwidthDownKbps = 0;
    m_historicalAverage = 0;
    m_state = kNeverStarted;
    m_doneSignal.store(false);
}

}  // namespace BandwidthDetect
