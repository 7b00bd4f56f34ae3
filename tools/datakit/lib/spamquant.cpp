/*
 * Turns each entry into one ini section in the order given; an entry whose three texts are all
 * empty still yields its section, with no keys.
 */
#include "tools/datakit/lib/spamquant.h"

namespace datakit {

std::vector<IniSection> SpamQuantIni(const std::vector<SpamQuantSection>& sections) {
    std::vector<IniSection> doc;
    for (const SpamQuantSection& s : sections) {
        IniSection section{s.name, {}};
        if (!s.min.empty()) section.keys.emplace_back("min", s.min);
        if (!s.max.empty()) section.keys.emplace_back("max", s.max);
        if (!s.bits.empty()) section.keys.emplace_back("bits", s.bits);
        doc.push_back(section);
    }
    return doc;
}

}  // namespace datakit
