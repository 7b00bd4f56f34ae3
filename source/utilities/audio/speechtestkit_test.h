// Test support for the police radio: the last report asked of the speech player, seen while one
// of these lives.
#pragma once

#include "source/utilities/audio/speech.h"

class RadioRequests {
public:
    RadioRequests() {
        Last() = Speech::Request{-1, -1, 0, 0, 0};
        Speech::ms_radioWatcher = Keep;
    }
    ~RadioRequests() { Speech::ms_radioWatcher = nullptr; }
    RadioRequests(const RadioRequests&) = delete;
    RadioRequests& operator=(const RadioRequests&) = delete;
    const Speech::Request& last() const { return Last(); }

private:
    static Speech::Request& Last() {
        static Speech::Request last;
        return last;
    }
    static void Keep(const Speech::Request& request) { Last() = request; }
};
