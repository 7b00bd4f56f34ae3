// Fuzz targets of the game's audio readers: the engine tables.
#include <vector>

#include "source/game_objects/sound/audioeng.h"
#include "tools/datakit/lib/engineaudio.h"
#include "tools/fuzz/fuzz.h"

namespace {

using fuzz::Bytes;

std::vector<Bytes> EngineTableSeeds() {
    using datakit::EngineTableSpec;
    std::vector<Bytes> seeds = {datakit::EngineTableBuild(datakit::DemoLoadTable()),
                                datakit::EngineTableBuild(datakit::DemoRpmTable())};
    for (EngineTableSpec::Fault fault : {EngineTableSpec::SHORT, EngineTableSpec::CURVE_PAST_END,
                                         EngineTableSpec::CURVE_BEFORE}) {
        EngineTableSpec spec = datakit::DemoCoastTable();
        spec.fault = fault;
        spec.faultLayer = 2;
        seeds.push_back(datakit::EngineTableBuild(spec));
    }
    return seeds;
}

// An accepted table is read the way the voice update reads it: every curve entry.
FUZZ_TARGET(enginetable, "enginetable", EngineTableSeeds) {
    Bytes copy(data, data + size);
    EngineTable table;
    if (!AudioEng_ReadTable(copy.data(), int32_t(copy.size()), &table)) return;
    volatile int sum = 0;
    for (const int8_t* curve : table.curve)
        if (curve)
            for (int rpm = 0; rpm < kEngineCurveLength; ++rpm) sum = sum + curve[rpm];
}

}  // namespace
