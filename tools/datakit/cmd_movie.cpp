/*
 * Builds a test movie in memory from computed pictures and a computed tone, then encodes and
 * writes it in one step. The options are read and checked before anything is allocated. The frame
 * count and rate also set the length of the sound, so both tracks last equally long.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/datakit/commands.h"
#include "tools/datakit/lib/mad.h"

namespace datakit {

// A demo movie: a band of light moving across a dark picture, with a rising tone.
int CmdMovie(int argc, char** argv) {
    if (argc < 2) return 2;
    int frames = 60, width = 64, height = 48;
    double fps = 30.0;
    bool silent = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--frames" && more) frames = std::atoi(argv[++i]);
        else if (a == "--fps" && more) fps = std::atof(argv[++i]);
        else if (a == "--size" && more) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return 2;
        } else if (a == "--silent") silent = true;
        else return 2;
    }
    // Writing the fps test as a negated range also refuses NaN, which fails every comparison.
    // Sizes must divide by 16 because the picture is lit in whole 16x16 blocks.
    if (frames < 1 || frames > 10000 || !(fps >= 1.0 && fps <= 120.0) || width < 16 || height < 16 ||
        width % 16 || height % 16 || width > 4096 || height > 4096) {
        std::fprintf(stderr, "datakit: frames 1..10000, fps 1..120, sizes multiples of 16 up to 4096\n");
        return 2;
    }
    MadMovie m;
    m.fps = fps;
    const int across = width / 16;
    for (int f = 0; f < frames; ++f) {
        MadPicture p = MadFlatPicture(width, height, 40, 128, 128);
        // At width 64 there are 4 columns, so frame 5 lights column 1.
        const int lit = f % across;
        for (int mb = 0; mb < across * (height / 16); ++mb)
            if (mb % across == lit)
                for (int b = 0; b < 4; ++b) p.dc[size_t(mb) * 6 + size_t(b)] = int8_t(220 - 128);
        m.frames.push_back(p);
    }
    // 60 frames at 30 fps give 44100 samples.
    const int samples = int(22050.0 * frames / fps);
    if (!silent) {
        m.hasSound = true;
        m.sound.rate = 22050;
        m.sound.channels.assign(1, std::vector<int16_t>(size_t(samples)));
        double phase = 0.0;
        for (int i = 0; i < samples; ++i) {
            // Adding up the phase keeps the wave unbroken while its frequency climbs from 300
            // towards 600 Hz.
            phase += 2.0 * M_PI * (300.0 + 300.0 * i / samples) / 22050.0;
            m.sound.channels[0][size_t(i)] = int16_t(8000.0 * std::sin(phase));
        }
    }
    Bytes out;
    std::string error;
    if (!MadBuild(m, &out, &error) || !WriteFile(argv[1], out, &error)) {
        std::fprintf(stderr, "datakit: %s\n", error.c_str());
        return 1;
    }
    std::printf("movie: %d frames %dx%d at %g fps, sound %d ms, %zu bytes\n", frames, width, height, fps,
                silent ? 0 : int(samples * 1000.0 / 22050.0), out.size());
    return 0;
}

}  // namespace datakit
