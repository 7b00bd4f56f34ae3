/*
 * Builds the demo's level-of-detail settings in memory, one section per level from least to most
 * detail. A small table holds the values that differ between levels, and a loop merges each row
 * with the settings that are the same at every level. No file is touched here; the caller gets the
 * sections by value and can write them out.
 */
#include "tools/datakit/lib/lodini.h"

namespace datakit {

std::vector<IniSection> DemoLodIni() {
    struct Level {
        const char* name;
        const char* on;  // the switches of this level
        const char* minForce;
        const char* periodFactor;
        const char* scaleFactor;
        const char* farFadeIn;
    };
    // The values stay text, since they go into the sections exactly as spelled here. "high" and
    // "max" carry the same values and differ in name alone.
    const Level levels[] = {
        {"off", "0", "1.0", "4.0", "1.0", "100"},
        {"low", "0", "0.5", "2.0", "1.0", "150"},
        {"med", "1", "0.3", "1.5", "1.0", "200"},
        {"high", "1", "0.1", "1.0", "1.0", "300"},
        {"max", "1", "0.1", "1.0", "1.0", "300"},
    };
    std::vector<IniSection> sections;
    for (const Level& l : levels) {
        sections.push_back({l.name,
                            {{"sun.doRender", l.on},
                             {"shadows.allowStencil", l.on},
                             {"shadows.allowSplat", "1"},
                             {"skids.doGenerate", "1"},
                             {"skids.minForce", l.minForce},
                             {"skids.doRender", "1"},
                             {"carParticle.doGenerateFull", l.on},
                             {"carParticle.doGenerateHalf", "1"},
                             {"carParticle.burnoutForce", "0.5"},
                             {"carParticle.doRender", "1"},
                             {"worldParticle.periodFactor", l.periodFactor},
                             {"worldParticle.lifetimeFactor", "1.0"},
                             {"worldParticle.scaleFactor", l.scaleFactor},
                             {"worldParticle.farFadeIn", l.farFadeIn},
                             {"worldParticle.farFadeOut", "325"}}});
    }
    return sections;
}

}  // namespace datakit
