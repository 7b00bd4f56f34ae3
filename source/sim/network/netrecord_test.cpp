/*
 * Keeps bounded copies of the traffic seen at a network tap, one record per server or client,
 * keyed by the object's address. A single recorder, installed during static initialisation, fills
 * the records from the tap's callbacks, and the free functions read or clear them. One lock covers
 * both sides, and readers get a copy, so a test can look at it while other threads keep sending.
 */
#include "source/sim/network/netrecord_test.h"

#include <map>
#include <mutex>

#include "source/sim/network/nettap.h"
#include "source/sim/network/server.h"

namespace nettest {
namespace {

enum { kServerSentKept = 256, kHeardKept = 64, kClientSentKept = 64 };

struct Record {
    std::vector<SentMessage> sent;
    // Every send to one client record, by kind: a burst outgrows the latest 256.
    std::map<std::pair<int16_t, uint8_t>, uint32_t> counts;
    std::vector<HeardMessage> heard;
    // Lives and dies with the record: once OnGone has erased it, a new client at the same address
    // starts with this off again.
    bool clientSendsKept = false;
};

template <class T>
void Push(std::vector<T>& list, T item, size_t kept) {
    // Dropping the oldest first keeps the list within its bound: with 64 kept, the 65th push
    // removes the first.
    if (list.size() >= kept) list.erase(list.begin());
    list.push_back(std::move(item));
}

// Servers and clients send from the main thread and the comm layer's service thread at once.
class Recorder : public NetTap {
public:
    void OnSent(const void* owner, NetTapSide side, int16_t clientId, const uint8_t* bytes, uint32_t length,
                uint32_t flags) override {
        std::lock_guard<std::mutex> lock(m_lock);
        SentMessage sent{clientId, {bytes, bytes + length}, flags};
        if (side == NETTAP_SERVER) {
            // The first byte is the kind, so an empty message is listed but not counted. A send
            // reported with id -1 counts under -1, not under each receiver.
            if (length) ++m_records[owner].counts[{clientId, bytes[0]}];
            return Push(m_records[owner].sent, std::move(sent), kServerSentKept);
        }
        // A lookup, not operator[], so that sending alone makes no record for a client.
        auto found = m_records.find(owner);
        if (found != m_records.end() && found->second.clientSendsKept)
            Push(found->second.sent, std::move(sent), kClientSentKept);
    }
    void OnHeard(const void* owner, NetTapSide, int16_t clientId, const uint8_t* bytes, uint32_t length) override {
        std::lock_guard<std::mutex> lock(m_lock);
        Push(m_records[owner].heard, {clientId, {bytes, bytes + length}}, kHeardKept);
    }
    void OnGone(const void* owner) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_records.erase(owner);
    }

    Record Get(const void* owner) {
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = m_records.find(owner);
        return found == m_records.end() ? Record{} : found->second;
    }
    template <class F>
    void Change(const void* owner, F change) {
        std::lock_guard<std::mutex> lock(m_lock);
        // Makes the record if there is none. The change runs with the lock held and must not call
        // the recorder again, since std::mutex is not recursive.
        change(m_records[owner]);
    }

private:
    std::mutex m_lock;
    std::map<const void*, Record> m_records;
};

// Never destroyed: a server or client torn down at exit still reports to it.
Recorder& TheRecorder() {
    static Recorder* recorder = new Recorder;
    return *recorder;
}

// Installed before any test makes a server or a client.
struct Installer {
    Installer() { NetTap_Set(&TheRecorder()); }
} gInstaller;

}  // namespace

std::vector<SentMessage> Sent(const Server* s) { return TheRecorder().Get(s).sent; }

std::vector<HeardMessage> Heard(const Server* s) { return TheRecorder().Get(s).heard; }

uint32_t SentCount(const Server* s, int16_t clientId, uint8_t kind) {
    const Record record = TheRecorder().Get(s);
    const auto found = record.counts.find({clientId, kind});
    return found == record.counts.end() ? 0 : found->second;
}

void ClearSent(const Server* s) {
    TheRecorder().Change(s, [](Record& r) {
        r.sent.clear();
        r.counts.clear();
    });
}

void ResetClients(Server* s) {
    // Before the wipe and outside the lock, so whatever the reset itself sends can be recorded and
    // is then cleared too.
    s->ResetClients();
    TheRecorder().Change(s, [](Record& r) {
        r.sent.clear();
        r.counts.clear();
        r.heard.clear();
    });
}

std::vector<std::vector<uint8_t>> Sent(const Client* c) {
    std::vector<std::vector<uint8_t>> out;
    // Moves out of the copy that Get returned; the recorder's own bytes stay for the next call.
    for (SentMessage& m : TheRecorder().Get(c).sent) out.push_back(std::move(m.bytes));
    return out;
}

std::vector<uint32_t> SentOptions(const Client* c) {
    std::vector<uint32_t> out;
    for (const SentMessage& m : TheRecorder().Get(c).sent) out.push_back(m.flags);
    return out;
}

void ClearSent(const Client* c) {
    TheRecorder().Change(c, [](Record& r) {
        r.sent.clear();
        r.clientSendsKept = true;
    });
}

std::vector<std::vector<uint8_t>> Received(const Client* c) {
    std::vector<std::vector<uint8_t>> out;
    for (HeardMessage& m : TheRecorder().Get(c).heard) out.push_back(std::move(m.bytes));
    return out;
}

}  // namespace nettest
