/*
 * Reads a whole file, packs it in memory with the options given and writes the result to a second
 * path.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/datakit/commands.h"
#include "tools/datakit/lib/pack.h"

namespace datakit {

int CmdPack(int argc, char** argv) {
    if (argc < 3) return 2;
    PackOptions options;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wide") == 0)
            options.wide = true;
        else if (std::strcmp(argv[i], "--csize") == 0)
            options.compressedSize = true;
        else
            return 2;
    }
    Bytes in;
    std::string error;
    // The output is touched only after the input was read, so a missing input leaves an old output
    // in place.
    if (!ReadFile(argv[1], &in, &error) || !WriteFile(argv[2], Pack(in, options), &error)) {
        std::fprintf(stderr, "datakit: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace datakit
