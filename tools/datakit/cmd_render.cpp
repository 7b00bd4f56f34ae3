// Writes the graphics start's files: the render-method file and the start-up splash.
#include <cstdio>
#include <string>

#include "tools/datakit/commands.h"
#include "tools/datakit/lib/rendermethods.h"
#include "tools/datakit/lib/tga.h"

namespace datakit {

// Takes the output path alone and returns 2 for a wrong argument count. The || writes the file
// only once the build has succeeded, and either failure leaves its text in the same error string.
int CmdRenderMethods(int argc, char** argv) {
    if (argc != 2) return 2;
    Bytes file;
    std::string error;
    if (!RenderMethodsBuild(RenderMethodsDemo(), &file, &error) || !WriteFile(argv[1], file, &error)) {
        std::fprintf(stderr, "datakit rendermethods: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int CmdSplash(int argc, char** argv) {
    if (argc != 2) return 2;
    uint32_t width, height;
    // SplashDemo fills in width and height, so it has to run before TgaBuild reads them.
    std::vector<uint32_t> argb = SplashDemo(&width, &height);
    std::string error;
    if (!WriteFile(argv[1], TgaBuild(width, height, argb, 24, true), &error)) {
        std::fprintf(stderr, "datakit splash: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace datakit
