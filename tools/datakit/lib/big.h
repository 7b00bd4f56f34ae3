// The BIG archive writer: a header with a directory of named entries, then the entries' bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

struct BigEntry {
    std::string name;  // as the game looks it up, folders separated by backslashes
    Bytes data;
};

// Deliberate faults, for the readers' refusal paths.
enum BigCorrupt {
    BIG_CORRUPT_NONE,
    BIG_CORRUPT_HEADER_BEYOND_FILE,  // header size field past the end of the file
    BIG_CORRUPT_ENTRY_PAST_END,      // the last entry's data runs past the end of the file
    BIG_CORRUPT_NOT_BIG,             // the signature is not a BIG one
    BIG_CORRUPT_UNTERMINATED_NAME,   // the last name runs to the end of the directory
};

struct BigOptions {
    int kind = 2;           // 1: C0 FB, 3-byte fields; 2: "BIGF"; 3: "BIG" and `digit`
    int digit = 6;          // kind 3: offset width 1..9, size width min(digit, 4)
    std::string tag;        // closing tag: a letter and three digits ("L231"), or none
    uint32_t tagValue = 0;
    int64_t count = -1;     // entry-count field; -1 writes the real count
    BigCorrupt corrupt = BIG_CORRUPT_NONE;
};

// The whole archive; false with a message when a field cannot hold its value.
bool BigBuild(const std::vector<BigEntry>& entries, const BigOptions& options, Bytes* out,
              std::string* error);
bool BigWriteFile(const std::string& path, const std::vector<BigEntry>& entries,
                  const BigOptions& options, std::string* error);
// Loose-file twins: each entry as a file under folder (backslashes become folders).
bool BigWriteTwins(const std::string& folder, const std::vector<BigEntry>& entries, std::string* error);
// Names of a corruption for the command line ("header-beyond-file"...); false when unknown.
bool BigCorruptFromName(const std::string& name, BigCorrupt* corrupt);

}  // namespace datakit
