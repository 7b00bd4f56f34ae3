/*
 * Reads a helicopter's top speed from its ini section and converts it to m/s, with a number parser
 * that ignores whatever follows the number.
 */
#include "source/game_objects/ai/aihelicopterproto.h"

#include <charconv>
#include <cstring>

#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"

namespace AI {

double ParseDecimalPrefix(const char* text) {
    if (!text) return 0.0;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    bool negative = false;
    // from_chars takes no leading '+', so the sign is removed here: "-2.5x" gives -2.5, while
    // "--3" gives 0.
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // No sign may follow a sign; from_chars would take a second '-'.
    if (*text == '+' || *text == '-') return 0.0;
    double value = 0.0;
    const char* end = text + std::strlen(text);
    const std::from_chars_result r = std::from_chars(text, end, value, std::chars_format::general);
    // Only a missing number returns here; one out of range leaves value at 0.
    if (r.ec == std::errc::invalid_argument) return 0.0;
    return negative ? -value : value;
}

int HelicopterProto::load(IniLoadFile& ini, const char* section) {
    AIPrototype::load(ini, section);
    m_maxSpeed.set(134.109f);
    char text[256];
    if (ini.GetString(section, "maxspeed", text, sizeof(text))) {
        // A text of "300" gives 134.109, the same as the default; a text without a number gives 0,
        // not the default.
        m_maxSpeed.set(float(ParseDecimalPrefix(text) * 0.44703f));
        AIPrintf("AI::HelicopterProto::load(): helicopter prototype loaded, max speed = %.4f\n",
                 double(m_maxSpeed.get()));
    } else {
        AIPrintf("AI::HelicopterProto::load(): helicopter prototype loaded, max speed set to default = %.4f\n",
                 double(m_maxSpeed.get()));
    }
    return 1;
}

}  // namespace AI
