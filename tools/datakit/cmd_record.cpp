// The record-run verb: a record-run file of a synthetic run, written by the game's own
// serialiser.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "source/sim/race/carrecordtracking.h"
#include "tools/datakit/commands.h"

namespace datakit {

// A steady run along z: a slice every 5 units at the given speed, a state per tick.
int CmdRecordRun(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "recordrun: OUT needed\n");
        return 2;
    }
    const char* out = argv[1];
    int car = 0, ticks = 600, difficulty = 0, colour = 0;
    float speed = 30.0f;
    const char* name = nullptr;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // A flag given last, with no value after it, fails this test and ends up in the
        // unknown-argument branch instead of reading past argv.
        const bool more = i + 1 < argc;
        if (a == "--car" && more) car = std::atoi(argv[++i]);
        else if (a == "--ticks" && more) ticks = std::atoi(argv[++i]);
        else if (a == "--speed" && more) speed = float(std::atof(argv[++i]));
        else if (a == "--difficulty" && more) difficulty = std::atoi(argv[++i]);
        else if (a == "--colour" && more) colour = std::atoi(argv[++i]);
        else if (a == "--name" && more) name = argv[++i];
        else {
            std::fprintf(stderr, "recordrun: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    // atoi turns text that is no number into 0, so the lower bound catches that too. The negated
    // comparison also refuses a NaN speed, which a plain speed <= 0 test would let through.
    if (ticks < 1 || ticks >= CarRecordTracking::kMaxStates || !(speed > 0.0f)) {
        std::fprintf(stderr, "recordrun: ticks 1..%d and a speed above 0\n", CarRecordTracking::kMaxStates - 1);
        return 2;
    }
    auto run = std::make_unique<CarRecordTracking>();
    // Ticks are sixtieths of a second: the default speed of 30 moves the car 0.5 units a tick.
    const float perTick = speed / 60.0f;
    int slice = 0;
    for (int t = 0; t < ticks; ++t) {
        const float along = perTick * float(t);
        // A slice gets the first tick strictly past its start. At 0.5 units a tick, slice 0 gets
        // tick 1, and slice 1, at 5 units, gets tick 11, since tick 10 lies exactly on it. The
        // loop lets a fast run cross several slices in one tick, and the bound stops a long one at
        // the last slice.
        while (slice < CarRecordTracking::MAX_SLICE_TIMES && float(slice) * CarRecordTracking::kSliceLength < along)
            run->SetSliceTime(slice++, float(t));
        const float position[3] = {0.0f, 0.0f, along};
        const float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        run->AddState(position, q);
    }
    run->SetRunTime(float(ticks));
    Bytes image = run->Serialise(nullptr, difficulty, car, colour);
    // The name goes after the serialised image, zero-padded to kNameSize; without --name the file
    // ends where the image does.
    if (name) {
        char bytes[CarRecordTracking::kNameSize] = {};
        std::memcpy(bytes, name, strnlen(name, sizeof bytes));  // the field is full width, unterminated
        image.insert(image.end(), bytes, bytes + sizeof bytes);
    }
    std::string error;
    if (!WriteFile(out, image, &error)) {
        std::fprintf(stderr, "recordrun: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace datakit
