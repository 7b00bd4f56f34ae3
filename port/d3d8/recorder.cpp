/*
 * Keeps one process-wide log of named calls and lets a caller script their outcomes. Constructing
 * a D3D8Call matches its name against the queued failures, and Done then appends the finished call
 * to the log. Failures apply even while recording is off; only the log depends on that flag.
 */
#include "port/d3d8/recorder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace {

struct Injection {
    std::string name;
    HRESULT result;
    int skip;
    int times;
};

struct RecorderState {
    bool enabled = false;
    bool envRead = false;
    std::vector<D3D8CallRecord> calls;
    std::vector<Injection> injections;
    std::deque<std::pair<HRESULT, DWORD>> validates;
};

// The environment is read on first use only, so a later Enable overrides it. Unset, empty or
// exactly "0" leaves recording off.
RecorderState& rec() {
    static RecorderState s;
    if (!s.envRead) {
        s.envRead = true;
        const char* e = std::getenv("TZ2_D3D_RECORD");
        s.enabled = e && *e && std::strcmp(e, "0") != 0;
    }
    return s;
}

}  // namespace

std::string D3D8CallRecord::Text() const {
    std::string s = name + "(";
    char buf[32];
    for (size_t i = 0; i < args.size(); ++i) {
        std::snprintf(buf, sizeof(buf), i ? ", 0x%x" : "0x%x", args[i]);
        s += buf;
    }
    std::snprintf(buf, sizeof(buf), ") = 0x%x", (uint32_t)result);
    return s + buf + (injected ? " (injected)" : "");
}

uint32_t D3D8Arg(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

namespace D3D8Rec {

void Enable(bool on) { rec().enabled = on; }
bool Enabled() { return rec().enabled; }

// The enabled flag survives a reset.
void Reset() {
    RecorderState& s = rec();
    s.calls.clear();
    s.injections.clear();
    s.validates.clear();
}

const std::vector<D3D8CallRecord>& Calls() { return rec().calls; }

size_t Count(const char* name) {
    size_t n = 0;
    for (const D3D8CallRecord& c : rec().calls) n += c.name == name;
    return n;
}

// The pointer leads into the log's vector, so the next recorded call or a Reset can invalidate it.
const D3D8CallRecord* Last(const char* name) {
    const std::vector<D3D8CallRecord>& calls = rec().calls;
    for (size_t i = calls.size(); i-- > 0;)
        if (calls[i].name == name) return &calls[i];
    return nullptr;
}

std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (const D3D8CallRecord& c : rec().calls) out.push_back(c.name);
    return out;
}

// With skip 1 and times 2, the first matching call passes, the next two fail and the entry is
// removed. A negative times lasts until ClearFailures or Reset.
void Fail(const char* name, HRESULT result, int skip, int times) {
    if (times == 0) return;
    rec().injections.push_back({name, result, skip < 0 ? 0 : skip, times});
}

void ClearFailures() { rec().injections.clear(); }

void ScriptValidate(HRESULT result, DWORD passes) { rec().validates.emplace_back(result, passes); }

// Each scripted result is handed out once, oldest first; with none queued, the outputs stay
// untouched.
bool TakeScriptedValidate(HRESULT* result, DWORD* passes) {
    RecorderState& s = rec();
    if (s.validates.empty()) return false;
    *result = s.validates.front().first;
    *passes = s.validates.front().second;
    s.validates.pop_front();
    return true;
}

}  // namespace D3D8Rec

D3D8Call::D3D8Call(const char* name, std::initializer_list<uint32_t> args) : m_name(name) {
    RecorderState& s = rec();
    if (s.enabled) m_args.assign(args);
    for (size_t i = 0; i < s.injections.size(); ++i) {
        Injection& in = s.injections[i];
        if (in.name != name) continue;
        if (in.skip > 0) {  // the first matching entry takes the call: entries queue up
            --in.skip;
            break;
        }
        m_injected = true;
        m_result = in.result;
        // The erase invalidates the reference, so the loop must end here.
        if (in.times > 0 && --in.times == 0) s.injections.erase(s.injections.begin() + i);
        break;
    }
}

HRESULT D3D8Call::Done(HRESULT result) {
    RecorderState& s = rec();
    // The arguments are moved into the log, so call Done once per object.
    if (s.enabled) s.calls.push_back({m_name, std::move(m_args), result, m_injected});
    return result;
}
