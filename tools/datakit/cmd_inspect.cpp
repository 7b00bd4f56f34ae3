// Lists an archive, or checks a packed file, through the game's own reader, so what it shows
// is what the game finds.
#include <cstdio>
#include <string>

#include "cmn/tarn/unpack.h"
#include "pc/tarn/big.h"
#include "tools/datakit/commands.h"
#include "tools/datakit/lib/io.h"

namespace datakit {

namespace {

// A packed file is decoded whole, which proves the stream.
int InspectPacked(const char* path, const Bytes& file) {
    int length = static_cast<int>(file.size());
    int size = unpacksizebuffer(file.data(), length);
    Bytes out(size);
    if (unpackbuffer(out.data(), size, file.data(), length) != size) {
        std::fprintf(stderr, "datakit: %s holds broken packed data\n", path);
        return 1;
    }
    std::printf("%s: packed, code %02X, %d bytes unpacked from %d\n", path, file[0], size, length);
    return 0;
}

}  // namespace

int CmdInspect(int argc, char** argv) {
    if (argc != 2) return 2;
    Bytes file;
    std::string error;
    if (!ReadFile(argv[1], &file, &error)) {
        std::fprintf(stderr, "datakit: %s\n", error.c_str());
        return 1;
    }
    if (file.size() > 0x7FFFFFFF) {
        std::fprintf(stderr, "datakit: %s is too large\n", argv[1]);
        return 1;
    }
    int length = static_cast<int>(file.size());
    if (unpackable(file.data(), length)) return InspectPacked(argv[1], file);
    if (!BIG_checkheader(file.data(), static_cast<uint32_t>(length), file.size())) {
        std::fprintf(stderr, "datakit: %s is neither a sound BIG archive nor packed data\n", argv[1]);
        return 1;
    }
    const void* h = file.data();
    int number = 0, value = 0;
    bool tagged = BIG_trailer(h, &number, &value) != 0;
    std::printf("%s: kind %d, header %d bytes, count field %d", argv[1], BIG_typeofheader(h), BIG_headersize(h),
                BIG_count(h));
    if (tagged) std::printf(", tag %03d value %d", number, value);
    std::printf("\n");
    int offset, size;
    for (int i = 0; const char* name = BIG_findentry(h, nullptr, i, &offset, &size); ++i) {
        std::printf("%5d %10d %10d  %s", i, offset, size, name);
        int unpacked = unpacksizebuffer(file.data() + offset, size);
        if (unpackable(file.data() + offset, size)) std::printf("  (packed, %d bytes unpacked)", unpacked);
        std::printf("\n");
    }
    return 0;
}

}  // namespace datakit
