// Lists an archive, a shape bank or an object's typed symbols, or checks a packed file, through
// the game's own readers, so what it shows is what the game finds.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "cmn/tarn/shape.h"
#include "cmn/tarn/unpack.h"
#include "pc/tarn/big.h"
#include "tools/datakit/commands.h"
#include "tools/datakit/lib/io.h"
#include "tools/datakit/lib/shellrecords.h"
#include "vexl/dynamicloader.h"
#include "vexl/print.h"

namespace datakit {

namespace {

// The route-network file has no magic word: its name tells it.
bool IsAiPaths(const std::string& path) {
    // The comparison ignores case and looks only at the end of the path, so "track00/AIPATHS.DAT"
    // matches. The length test must come first, or the pointer below would start before a shorter
    // path.
    const std::string tail = "aipaths.dat";
    if (path.size() < tail.size()) return false;
    return strcasecmp(path.c_str() + path.size() - tail.size(), tail.c_str()) == 0;
}

// Only "SHP" is compared, yet four bytes are required, because InspectShapes prints the fourth
// character as part of the bank's kind.
bool IsShapeBank(const Bytes& file) { return file.size() >= 4 && std::memcmp(file.data(), "SHP", 3) == 0; }

// Each shape with its record chain.
int InspectShapes(const char* path, const Bytes& file, const char* how) {
    // The whole bank is checked before the calls below follow its offsets, which are given no
    // buffer size of their own.
    if (!SHAPE_checkbank(path, file.data(), uint32_t(file.size()), true)) return 1;
    int count = SHAPE_count(file.data());
    std::printf("%s: %sshape bank %4.4s, version %d, %d shapes\n", path, how,
                reinterpret_cast<const char*>(file.data()), SHAPE_version(file.data()), count);
    for (int i = 0; i < count; ++i) {
        // Five zeroed bytes hold a name of four characters and keep its terminator.
        char name[5] = {};
        SHAPE_name(file.data(), i, name);
        const SHAPE* shp = SHAPE_pointer(file.data(), i);
        std::printf("%5d %-4s type %02X %dx%d levels %d%s size %d", i, name, shp->type, shp->width, shp->height,
                    SHAPE_levels(shp), (shp->flags & SHAPE_SWIZZLED) ? " swizzled" : "", SHAPE_size(shp));
        if (const char* longname = SHAPE_longname(shp)) std::printf("  '%s'", longname);
        // Each offset counts from the current record, not from the start of the bank, and zero
        // ends the chain. A shape with two records after it prints two "+" codes.
        for (const SHAPE* r = shp; SHAPE_nextoffset(r);) {
            r = reinterpret_cast<const SHAPE*>(reinterpret_cast<const uint8_t*>(r) + SHAPE_nextoffset(r));
            std::printf(" +%02X", r->type);
        }
        std::printf("\n");
    }
    return 0;
}

// A packed file is decoded whole, which proves the stream.
int InspectPacked(const char* path, const Bytes& file) {
    // Expects data that unpackable has already accepted. The size read from the packed data sets
    // the buffer, and the decoder must return exactly that size, or the stream counts as broken.
    int length = static_cast<int>(file.size());
    int size = unpacksizebuffer(file.data(), length);
    Bytes out(size);
    if (unpackbuffer(out.data(), size, file.data(), length) != size) {
        std::fprintf(stderr, "datakit: %s holds broken packed data\n", path);
        return 1;
    }
    // A shape bank inside the packing is listed like a loose one, with "packed " in its heading;
    // other contents get only their sizes.
    if (IsShapeBank(out)) return InspectShapes(path, out, "packed ");
    std::printf("%s: packed, code %02X, %d bytes unpacked from %d\n", path, file[0], size, length);
    return 0;
}

void PrintToStderr(const char* format, va_list args) { std::vfprintf(stderr, format, args); }

// An object is prepared by the loader without resolving, so nothing it names need exist; its
// complaints go to standard error.
int InspectObject(const char* path, Bytes* file) {
    // The handler has to be in place before the loader is constructed, because the object is
    // prepared in the constructor.
    Vexl::SetPrintHandler(PrintToStderr);
    Vexl::DynamicLoader loader(file->data(), static_cast<uint32_t>(file->size()), nullptr, 0, true, nullptr);
    if (loader.IsRefused()) {
        std::fprintf(stderr, "datakit: %s is not an object the game can load\n", path);
        return 1;
    }
    // The header is read from the file's own buffer, and only after the loader has accepted the
    // object.
    const Vexl::Elf::Header* h = reinterpret_cast<const Vexl::Elf::Header*>(file->data());
    int32_t stamp = 0;
    Vexl::SymbolRecord record;
    const char* stampText = loader.FindNextSymbol("LASTCHANGELIST", &stamp, &record) ? record.mpName : "none";
    std::printf("%s: object, %d sections, %u symbols, stamp %s\n", path, h->e_shnum, loader.GetSymbolCount(),
                stampText);
    for (uint32_t i = 0; i < loader.GetSymbolCount(); ++i) {
        Vexl::SymbolRecord r = loader.GetSymbolRecord(static_cast<int32_t>(i));
        // Untyped symbols are left out, and the stamp is already in the heading. The printed
        // number stays the symbol's own index, so the list may have gaps.
        if (!*r.mpType || std::strcmp(r.mpType, "LASTCHANGELIST") == 0) continue;
        std::printf("%5u  %-24s %s", i, r.mpType, r.mpName);
        // The loader works on the file's buffer, so subtracting the buffer's start turns an
        // address into an offset in the file.
        if (r.mpAddress)
            std::printf("  at %u", static_cast<unsigned>(static_cast<uint8_t*>(r.mpAddress) - file->data()));
        else
            std::printf("  (undefined)");
        std::printf("\n");
    }
    return 0;
}

// The records the game sent to the launcher shell's sink file.
int InspectShellSink(const char* path, const Bytes& file) {
    // The text is printed whether or not the description succeeded, so the records read before an
    // error still show.
    std::string text, error;
    const bool whole = DescribeShellSink(file, &text, &error);
    std::printf("%s: launcher shell records\n%s", path, text.c_str());
    if (whole) return 0;
    std::fprintf(stderr, "datakit: %s: %s\n", path, error.c_str());
    return 1;
}

}  // namespace

// Picks a reader by content, and by name only for the route network. Packed data is tried first
// and a BIG archive last, so the error for an unknown file stands with the archive check.
int CmdInspect(int argc, char** argv) {
    if (argc != 2) return 2;
    Bytes file;
    std::string error;
    if (!ReadFile(argv[1], &file, &error)) {
        std::fprintf(stderr, "datakit: %s\n", error.c_str());
        return 1;
    }
    // The unpacking calls take the length as an int, so a size above 0x7FFFFFFF could not be
    // passed on.
    if (file.size() > 0x7FFFFFFF) {
        std::fprintf(stderr, "datakit: %s is too large\n", argv[1]);
        return 1;
    }
    int length = static_cast<int>(file.size());
    if (unpackable(file.data(), length)) return InspectPacked(argv[1], file);
    // The literal is split because E is a hex digit: written as one string, the escape would read
    // on past 7F.
    if (length >= 4 && std::memcmp(file.data(), "\x7F" "ELF", 4) == 0) return InspectObject(argv[1], &file);
    if (IsShapeBank(file)) return InspectShapes(argv[1], file, "");
    if (IsAiPaths(argv[1])) return InspectAiPaths(argv[1], file);
    if (IsShellSink(file)) return InspectShellSink(argv[1], file);
    if (!BIG_checkheader(file.data(), static_cast<uint32_t>(length), file.size())) {
        std::fprintf(stderr, "datakit: %s is neither a sound BIG archive, a shape bank, packed data nor an object\n", argv[1]);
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
    // The entry number rises until BIG_findentry returns null, so the listing does not depend on
    // the header's count field.
    for (int i = 0; const char* name = BIG_findentry(h, nullptr, i, &offset, &size); ++i) {
        std::printf("%5d %10d %10d  %s", i, offset, size, name);
        int unpacked = unpacksizebuffer(file.data() + offset, size);
        if (unpackable(file.data() + offset, size)) std::printf("  (packed, %d bytes unpacked)", unpacked);
        std::printf("\n");
    }
    return 0;
}

}  // namespace datakit
