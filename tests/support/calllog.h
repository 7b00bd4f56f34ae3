// The calls a watcher in the game reports, kept for a test while one of these logs lives: the
// game itself sets no watcher and pays nothing for it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "port/cabinet/qxminputraw.h"
#include "port/dinput/dinput.h"

// What a watcher reports, oldest first, while one of these lives. Install sets the watcher
// (nullptr takes it away).
template <typename Call, void (*Install)(void (*watcher)(const Call&))>
class CallLog {
public:
    CallLog() {
        Calls().clear();
        Install(Keep);
    }
    ~CallLog() { Install(nullptr); }
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    const std::vector<Call>& calls() const { return Calls(); }
    void clear() { Calls().clear(); }

private:
    static std::vector<Call>& Calls() {
        static std::vector<Call> calls;
        return calls;
    }
    static void Keep(const Call& call) { Calls().push_back(call); }
};

// The cabinet library's calls, one text each, oldest first. The cabinet is updated from the
// input thread too, hence the lock.
class CabinetCallLog {
public:
    CabinetCallLog() {
        clear();
        QXMInputRaw_SetCallWatcher(Keep);
    }
    ~CabinetCallLog() { QXMInputRaw_SetCallWatcher(nullptr); }
    CabinetCallLog(const CabinetCallLog&) = delete;
    CabinetCallLog& operator=(const CabinetCallLog&) = delete;

    std::vector<std::string> calls() const {
        std::lock_guard<std::mutex> hold(Lock());
        return Calls();
    }
    void clear() {
        std::lock_guard<std::mutex> hold(Lock());
        Calls().clear();
    }

private:
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::string>& Calls() {
        static std::vector<std::string> calls;
        return calls;
    }
    static void Keep(const char* call) {
        std::lock_guard<std::mutex> hold(Lock());
        Calls().push_back(call);
    }
};
