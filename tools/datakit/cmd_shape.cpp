// Writes a shape bank of blank shapes: each argument NAME=TYPE:WxH[:LEVELS][:LONGNAME], the type
// in hexadecimal (7D, 78, 7E, 6D, 7F, 7B, 64, 60, 61, 62).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/datakit/commands.h"
#include "tools/datakit/lib/shape.h"

namespace datakit {

namespace {

// Walks the argument with one moving end pointer, each number starting just past the separator the
// last one stopped at. For example, a=7D:64x32:3:b gives type 0x7D, 64 by 32, 3 levels and the
// long name b.
bool ParseShape(const std::string& arg, ShapeSpec* s) {
    size_t eq = arg.find('=');
    if (eq == std::string::npos) return false;
    s->name = arg.substr(0, eq);
    const char* p = arg.c_str() + eq + 1;
    char* end;
    s->type = uint8_t(std::strtoul(p, &end, 16));
    if (*end != ':') return false;
    s->width = int(std::strtol(end + 1, &end, 10));
    if (*end != 'x') return false;
    s->height = int(std::strtol(end + 1, &end, 10));
    // Without this part levels keeps its ShapeSpec default; an empty one, as in 64x32::b, reads as
    // 0.
    if (*end == ':') {
        s->levels = int(std::strtol(end + 1, &end, 10));
        if (*end == ':') {
            s->hasLongName = true;
            s->longName = end + 1;
            // The long name takes all the remaining text, further colons included, so end moves to
            // the terminator for the check below.
            end += std::strlen(end);
        }
    }
    if (s->type == 0x7B) {
        s->clutType = 0x2A;
        s->clutEntries = 256;
    }
    // Trailing characters fail the first test, and a missing width or height reads as 0 and fails
    // the range.
    return *end == 0 && s->width > 0 && s->width < 32768 && s->height > 0 && s->height < 32768 && s->levels >= 0 &&
           s->levels < 16;
}

}  // namespace

// Both options hold for the whole bank, wherever they stand among the shapes. The bank is written
// after the loop, so one bad shape means no file.
int CmdShape(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], "create") != 0) return 2;
    ShapeBankOptions options;
    std::vector<ShapeSpec> shapes;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--packed") == 0) {
            options.packBank = true;
        } else if (std::strcmp(argv[i], "--version") == 0 && i + 1 < argc) {
            options.version = argv[++i];
        } else {
            ShapeSpec s;
            if (!ParseShape(argv[i], &s)) {
                std::fprintf(stderr, "datakit: bad shape %s\n", argv[i]);
                return 2;
            }
            shapes.push_back(s);
        }
    }
    std::string error;
    if (!ShapeBankWriteFile(argv[2], shapes, options, &error)) {
        std::fprintf(stderr, "datakit: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace datakit
