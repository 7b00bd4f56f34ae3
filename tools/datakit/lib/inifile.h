// INI text files, the form of every .ini and .gui layout file: "[section]" headers, each
// followed by its "key=value" lines, written with "\n" line ends.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace datakit {

struct IniSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
};

std::string IniText(const std::vector<IniSection>& sections);
bool IniWriteFile(const std::string& path, const std::vector<IniSection>& sections, std::string* error);

}  // namespace datakit
