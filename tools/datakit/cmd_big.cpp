/*
 * Creates an archive from files named on the command line. One pass over the arguments fills the
 * options and reads each file into memory, keeping the entries in the order given; writing starts
 * only once all of that has succeeded. The result is 2 for bad arguments, 1 for a failed read or
 * write, and 0 otherwise.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/datakit/commands.h"
#include "tools/datakit/lib/big.h"

namespace datakit {

namespace {

// Base 0 lets the prefix choose the base: "0x10" is 16 and "010" is 8. Empty text, trailing
// characters and values outside lo..hi are refused, and *value then stays unchanged.
bool ParseInt(const char* text, long long lo, long long hi, long long* value) {
    char* end;
    long long v = std::strtoll(text, &end, 0);
    if (!*text || *end || v < lo || v > hi) return false;
    *value = v;
    return true;
}

// The entry name of a file: relative to base when given, backslash-separated.
std::string EntryName(const std::string& path, const std::string& base) {
    std::string name = path;
    if (!base.empty()) {
        std::error_code ec;
        // With base "data", "data/cars/a.bin" becomes "cars\a.bin"; if no relative path can be
        // formed, the path is kept as given.
        std::filesystem::path rel = std::filesystem::relative(path, base, ec);
        if (!ec && !rel.empty()) name = rel.string();
    }
    for (char& c : name)
        if (c == '/') c = '\\';
    return name;
}

}  // namespace

int CmdBig(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], "create") != 0) return 2;
    const char* out = argv[2];
    BigOptions options;
    std::string base, twins;
    std::vector<BigEntry> entries;
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        long long v;
        if (a == "--kind" && hasValue) {
            if (!ParseInt(argv[++i], 1, 3, &v)) return 2;
            options.kind = static_cast<int>(v);
        } else if (a == "--digit" && hasValue) {
            if (!ParseInt(argv[++i], 1, 9, &v)) return 2;
            options.digit = static_cast<int>(v);
        } else if (a == "--tag" && hasValue) {
            std::string t = argv[++i];
            size_t eq = t.find('=');
            options.tag = t.substr(0, eq);
            if (eq != std::string::npos) {
                if (!ParseInt(t.c_str() + eq + 1, 0, 0xFFFFFFFFll, &v)) return 2;
                options.tagValue = static_cast<uint32_t>(v);
            }
        } else if (a == "--count" && hasValue) {
            if (!ParseInt(argv[++i], 0, 0xFFFFFFFFll, &v)) return 2;
            options.count = v;
        } else if (a == "--base" && hasValue) {
            base = argv[++i];
        } else if (a == "--twins" && hasValue) {
            twins = argv[++i];
        } else if (a == "--corrupt" && hasValue) {
            if (!BigCorruptFromName(argv[++i], &options.corrupt)) return 2;
        } else if (a.rfind("--", 0) == 0) {
            // An option given last without its value also ends up here, since the tests above need
            // hasValue.
            return 2;
        } else {
            size_t eq = a.find('=');
            BigEntry e;
            std::string path = eq == std::string::npos ? a : a.substr(eq + 1);
            // A name written before '=' is taken exactly as typed. Otherwise it is derived with
            // the base seen so far, so --base affects only the files after it.
            e.name = eq == std::string::npos ? EntryName(a, base) : a.substr(0, eq);
            std::string error;
            if (!ReadFile(path, &e.data, &error)) {
                std::fprintf(stderr, "datakit: %s\n", error.c_str());
                return 1;
            }
            entries.push_back(std::move(e));
        }
    }
    std::string error;
    if (!BigWriteFile(out, entries, options, &error) || (!twins.empty() && !BigWriteTwins(twins, entries, &error))) {
        std::fprintf(stderr, "datakit: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace datakit
