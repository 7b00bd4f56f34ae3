// The commentator's events a screen posts, recorded instead of spoken: while a SpokenEvents lives,
// the speech takes requests and each event posted is kept with its parameters.
#pragma once

#include <cstdarg>
#include <vector>

#include "source/utilities/audio/speech.h"
#include "source/utilities/system_init/systemmanager.h"
#include "spch/spch.h"

class SpokenEvents {
public:
    SpokenEvents() : mSaved(SPCH_PostEvent) {
        Posted().clear();
        SPCH_PostEvent = Record;
        if (Speech* voices = speech()) voices->SetReady(true);
    }
    ~SpokenEvents() {
        SPCH_PostEvent = mSaved;
        if (Speech* voices = speech()) voices->SetReady(false);
        gSpeechPlaying = 0;
    }
    SpokenEvents(const SpokenEvents&) = delete;
    SpokenEvents& operator=(const SpokenEvents&) = delete;

    // Each event as its id and then its parameters, in the order posted.
    static std::vector<std::vector<int>>& Posted() {
        static std::vector<std::vector<int>> posted;
        return posted;
    }

private:
    static int32_t Record(uint32_t key, int32_t count, ...) {
        std::vector<int> event = {int(key & 0xFFFF)};
        va_list args;
        va_start(args, count);
        for (int i = 0; i < count; ++i) event.push_back(va_arg(args, int32_t));
        va_end(args);
        Posted().push_back(event);
        return 1;
    }
    SPCH_POSTFN mSaved;
};
