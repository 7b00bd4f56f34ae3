// The calls a port library's watcher reports, kept for a test while one of these logs lives:
// the game itself sets no watcher and pays nothing for it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "port/cabinet/qxminputraw.h"
#include "port/dinput/dinput.h"

// The input devices' calls, oldest first.
class DinputCallLog {
public:
    DinputCallLog() {
        Calls().clear();
        Dinput_SetCallWatcher(Keep);
    }
    ~DinputCallLog() { Dinput_SetCallWatcher(nullptr); }
    DinputCallLog(const DinputCallLog&) = delete;
    DinputCallLog& operator=(const DinputCallLog&) = delete;

    const std::vector<DinputCall>& calls() const { return Calls(); }
    void clear() { Calls().clear(); }

private:
    static std::vector<DinputCall>& Calls() {
        static std::vector<DinputCall> calls;
        return calls;
    }
    static void Keep(const DinputCall& call) { Calls().push_back(call); }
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
