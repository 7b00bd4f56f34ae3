/*
 * Turns plain records into the contents of a track's settings files. The ini builders return
 * sections of text keys in the order they are to stand, and leave the writing to the caller; the
 * light glow builder returns finished little-endian bytes. Optional fields that are unset drop
 * their keys instead of writing a default. The demo functions supply records that can be handed to
 * the builders.
 */
#include "tools/datakit/lib/trackfiles.h"

#include <cstdio>
#include <cstring>

namespace datakit {

namespace {
// %g keeps six significant digits and drops trailing zeros: 1000.0f reads "1000" and 0.5f reads
// "0.5".
std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(v));
    return text;
}
}  // namespace

std::vector<IniSection> TracksIni(const std::vector<TrackRecord>& tracks) {
    std::vector<IniSection> sections;
    for (const TrackRecord& t : tracks) {
        // The section's number and the id key come from separate fields and need not agree.
        IniSection s{"track" + std::to_string(t.section), {}};
        s.keys.push_back({"name", t.name});
        s.keys.push_back({"displayName", t.displayName});
        s.keys.push_back({"id", std::to_string(t.id)});
        if (t.loop) s.keys.push_back({"loop", std::to_string(*t.loop)});
        // The index in the key is the array's own, so an unset price leaves a gap and the later
        // ones keep their numbers.
        for (int d = 0; d < 4; ++d)
            if (t.prices[d]) s.keys.push_back({"m_price[" + std::to_string(d) + "]", std::to_string(*t.prices[d])});
        s.keys.push_back({"trackDescrip", t.description});
        if (t.length) s.keys.push_back({"length", Number(*t.length)});
        sections.push_back(s);
    }
    return sections;
}

std::vector<TrackRecord> DemoTracks() {
    std::vector<TrackRecord> tracks;
    for (int i = 0; i < 12; ++i) {
        // The fields not set below keep the record's defaults: one loop, four prices of 1000 and a
        // length of 1000.
        TrackRecord t;
        t.section = i;
        char name[24];
        std::snprintf(name, sizeof(name), "track%02d", i);
        t.name = name;
        t.id = i;
        tracks.push_back(t);
    }
    return tracks;
}

std::vector<IniSection> DrivePathIni(int count, const std::vector<int>& ids, const std::vector<IniSection>& extra) {
    std::vector<IniSection> sections = {{"path", {{"nodenum", std::to_string(count)}}}};
    // The extra sections go between [path] and the first node.
    sections.insert(sections.end(), extra.begin(), extra.end());
    // With a count of 3 and ids {7}, the nodes get 7, 1 and 2. Ids beyond the count are ignored.
    for (int n = 0; n < count; ++n)
        sections.push_back({"node" + std::to_string(n),
                            {{"compartmentId", std::to_string(n < int(ids.size()) ? ids[n] : n)}}});
    return sections;
}

std::vector<IniSection> LightingIni(const Lighting& l) {
    std::vector<IniSection> sections = {
        {"TrackGlows",
         {{"GlowDistScale", Number(l.glowDistScale)},
          {"GlowFadeScale", Number(l.glowFadeScale)},
          {"GlowScale", Number(l.glowScale)},
          {"GlowDistScale2", Number(l.glowDistScale2)},
          {"GlowFadeScale2", Number(l.glowFadeScale2)},
          {"GlowScale2", Number(l.glowScale2)}}},
        {"TrackShadow",
         {{"ShadowColorR", Number(l.shadow[0])},
          {"ShadowColorG", Number(l.shadow[1])},
          {"ShadowColorB", Number(l.shadow[2])},
          {"ShadowColorA", Number(l.shadow[3])}}},
    };
    // Reads c[3] only when alpha is asked for, so the three-element colours must pass false.
    auto colour = [](const char* name, const int* c, bool alpha) {
        IniSection section{name, {{"red", std::to_string(c[0])}, {"green", std::to_string(c[1])},
                                  {"blue", std::to_string(c[2])}}};
        if (alpha) section.keys.push_back({"alpha", std::to_string(c[3])});
        return section;
    };
    sections.push_back(colour("ambientsky", l.ambientSky, false));
    sections.push_back(colour("ambientground", l.ambientGround, false));
    // The sun's section is held back and extended, since its colour, its position and the cars'
    // light position share one section.
    IniSection sun = colour("sun", l.sunColour, false);
    const char* const axes[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) sun.keys.push_back({std::string("position_") + axes[i], Number(l.sunPosition[i])});
    for (int i = 0; i < 3; ++i) sun.keys.push_back({std::string("carposition_") + axes[i], Number(l.carPosition[i])});
    sections.push_back(sun);
    sections.push_back(colour("shadowcolour", l.shadowColour, true));
    if (l.sunSize > 0)
        sections.push_back({"SunGlow",
                            {{"red", Number(l.sun[0])},
                             {"green", Number(l.sun[1])},
                             {"blue", Number(l.sun[2])},
                             {"size", Number(l.sunSize)}}});
    return sections;
}

Bytes WriteLightGlowData(const std::vector<LightGlowInstanceRec>& instances, const std::vector<LightGlowLight>& lights) {
    Bytes bytes;
    // Writes the low byte first whatever the host's byte order; real() sends a float's bit pattern
    // through it unchanged.
    auto word = [&bytes](uint32_t v) {
        for (int b = 0; b < 4; ++b) bytes.push_back(uint8_t(v >> (8 * b)));
    };
    auto real = [&word](float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        word(v);
    };
    // Each list is preceded by its count. An instance takes 20 bytes and a light 132: 8 for the
    // index and a zero word, 12 for the position, 72 for six corners and 40 of zeros. One of each
    // makes 160 bytes with the two counts.
    word(uint32_t(instances.size()));
    for (const LightGlowInstanceRec& instance : instances) {
        for (uint8_t c : instance.rgb) bytes.push_back(c);
        bytes.push_back(instance.transparency);
        real(instance.blink);
        word(0);
        real(instance.size);
        word(instance.shape);
    }
    word(uint32_t(lights.size()));
    for (const LightGlowLight& light : lights) {
        word(light.instance);
        word(0);
        for (float v : light.position) real(v);
        // Half the side, as the corners lie around the light: size 2 gives corners at -1 and 1. An
        // index past the instances falls back to a square of side 1, while the index itself is
        // written as given.
        const float h = light.instance < instances.size() ? instances[light.instance].size / 2.0f : 0.5f;
        // Corners a, b, c, d around the quad, stored as the triangles (a, b, d) and (c, d, b).
        const float corners[6][2] = {{-h, -h}, {-h, h}, {h, -h}, {h, h}, {h, -h}, {-h, h}};
        for (const auto& c : corners) {
            real(c[0]);
            real(0.0f);
            real(c[1]);
        }
        for (int w = 0; w < 10; ++w) word(0);
    }
    return bytes;
}

Bytes WriteLightGlowData(int instances, const std::vector<LightGlowLight>& lights) {
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge size.
    return WriteLightGlowData(std::vector<LightGlowInstanceRec>(size_t(instances > 0 ? instances : 0)), lights);
}

std::vector<IniSection> StartPositionsIni(const std::vector<StartPositionRec>& entries, std::optional<int> count) {
    auto number = [](float v) {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", double(v));
        return std::string(text);
    };
    std::vector<IniSection> sections;
    IniSection header{"Header", {}};
    // The count is written as given and is not checked against the entries, so a file can state a
    // different number or none; the header section is there in either case.
    if (count) header.keys.push_back({"Startpositions", std::to_string(*count)});
    sections.push_back(header);
    for (size_t i = 0; i < entries.size(); ++i) {
        const StartPositionRec& e = entries[i];
        IniSection s{"Startposition" + std::to_string(i), {}};
        static const char* const kPosition[3] = {"positionX", "positionY", "positionZ"};
        static const char* const kOrientation[4] = {"orientationX", "orientationY", "orientationZ", "orientationW"};
        for (int k = 0; k < 3; ++k) s.keys.push_back({kPosition[k], number(e.position[k])});
        // A vector shorter than four writes just the keys it has values for, and values past the
        // fourth are ignored.
        if (e.orientation)
            for (size_t k = 0; k < 4 && k < e.orientation->size(); ++k)
                s.keys.push_back({kOrientation[k], number((*e.orientation)[k])});
        sections.push_back(s);
    }
    return sections;
}

std::vector<StartPositionRec> DemoStartPositions() {
    // Across (x) and down the road (z) from the rear row: the first four in two rows two abreast,
    // the next four in the middle between and behind them, the last of all in the rear.
    static const float kPlaces[8][2] = {{-2.5f, 9.0f},  {2.5f, 9.0f},  {-2.5f, 3.0f}, {2.5f, 3.0f},
                                        {-2.5f, 15.0f}, {0.0f, 12.0f}, {0.0f, 6.0f},  {0.0f, 0.0f}};
    std::vector<StartPositionRec> entries(8);
    for (int i = 0; i < 8; ++i) {
        entries[i].position[0] = kPlaces[i][0];
        entries[i].position[1] = 0.0f;
        // Distances down the road become negative z in the file: the rearmost place, 0, gives -11,
        // and the foremost, 15, gives -26.
        entries[i].position[2] = -(kDemoGridBack + kPlaces[i][1]);
    }
    return entries;
}

}  // namespace datakit
