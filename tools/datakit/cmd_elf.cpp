// Writes a small ELF32 object from the command line: each symbol a run of words in ".data",
// words "&NAME" pointing at another symbol (undefined when the object does not define it; an
// untyped NAME matches a defined symbol of any type).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/commands.h"
#include "tools/datakit/lib/elf.h"

namespace datakit {

namespace {

// "TYPE:::NAME" or "NAME".
std::pair<std::string, std::string> SplitTyped(const std::string& text) {
    // The first mark splits the text, so "A:::b:::c" gives type "A" and name "b:::c". Text without
    // a mark comes back with an empty type, which the reference lookup in CmdElf treats as
    // untyped.
    size_t mark = text.find(":::");
    if (mark == std::string::npos) return {std::string(), text};
    return {text.substr(0, mark), text.substr(mark + 3)};
}

// Base 0 lets the prefix choose the radix: "0x10" is 16, "010" is 8 and "10" is 10. The value is
// left untouched on failure.
bool ParseWord(const std::string& text, uint32_t* value) {
    char* end;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // Empty text needs its own test, because strtoull then stops at the terminator and returns 0,
    // which would pass as a number. "-1" wraps to the largest 64-bit value and fails the range
    // test.
    if (text.empty() || *end || v > 0xFFFFFFFFull) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

int CmdElf(int argc, char** argv) {
    if (argc < 2) return 2;
    const char* out = argv[1];
    ElfOptions options;
    ElfWriter w;
    int data = w.AddSection(".data");
    std::map<std::pair<std::string, std::string>, int> symbols;
    struct Pending {
        uint32_t offset;
        std::pair<std::string, std::string> target;
    };
    // References wait here until every argument is read, so a word may point at a symbol defined
    // later on the command line.
    std::vector<Pending> pending;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--stamp" && hasValue) {
            options.stamp = argv[++i];
        } else if (a == "--no-stamp") {
            options.stamp.clear();
        } else if (a == "--corrupt" && hasValue) {
            if (!ElfCorruptFromName(argv[++i], &options.corrupt)) return 2;
        } else if (a.rfind("--", 0) == 0) {
            return 2;
        } else {
            size_t eq = a.find('=');
            auto typed = SplitTyped(a.substr(0, eq));
            // Type and name together form the key: one name may be defined again under another
            // type, but not under the same one.
            if (typed.second.empty() || typed.second[0] == '&' || symbols.count(typed)) return 2;
            std::vector<std::string> words;
            if (eq != std::string::npos)
                for (size_t at = eq + 1;;) {
                    size_t comma = a.find(',', at);
                    words.push_back(a.substr(at, comma - at));
                    if (comma == std::string::npos) break;
                    at = comma + 1;
                }
            // A bare "NAME" becomes one zero word. "NAME=" does not come here: it yields one empty
            // word, which ParseWord refuses.
            if (words.empty()) words.push_back("0");
            uint32_t start = static_cast<uint32_t>(w.Data(data).size());
            for (const std::string& word : words) {
                uint32_t value = 0;
                if (!word.empty() && word[0] == '&') {
                    // The section size before the append is the offset of the word about to be
                    // written, which holds 0 until the relocation is applied.
                    pending.push_back({static_cast<uint32_t>(w.Data(data).size()), SplitTyped(word.substr(1))});
                } else if (!ParseWord(word, &value)) {
                    return 2;
                }
                w.AppendWord(data, value);
            }
            symbols[typed] = w.AddSymbol(typed.second, typed.first, data, start, 4 * (uint32_t)words.size());
        }
    }
    for (const Pending& p : pending) {
        auto it = symbols.find(p.target);
        // An untyped reference takes a symbol of that name whatever its type.
        if (it == symbols.end() && p.target.first.empty())
            for (it = symbols.begin(); it != symbols.end() && it->first.second != p.target.second; ++it) {
            }
        int symbol = it != symbols.end() ? it->second : w.AddUndefined(p.target.second, p.target.first);
        // Storing the result lets later references to the same target reuse one symbol, an
        // undefined one included.
        symbols[p.target] = symbol;
        w.AddRelocation(data, p.offset, Vexl::Elf::R_MIPS_32, symbol);
    }
    std::string error;
    if (!w.WriteFile(out, options, &error)) {
        std::fprintf(stderr, "datakit: %s: %s\n", out, error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace datakit
