/*
 * Does whole-file work in one call: existence, size, loading, saving and unpacking. A public
 * function fills a request on its own stack, and run passes it with a worker to FILESYS_atomic;
 * the worker opens the file, does its job, closes the handle and leaves results in the request.
 * The worker's return value is read back as a success flag or byte count. Packed files are first
 * loaded in this way and then unpacked outside the atomic section. Blocks come from the
 * gFileSysOpts hooks, and a returned block belongs to the caller.
 */
#include "cmn/tarn/file.h"

#include <cstring>

#include "cmn/tarn/filesysopts.h"
#include "cmn/tarn/prefetch.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/unpack.h"
#include "pc/tarn/big.h"
#include "pc/tarn/filedev.h"
#include "pc/tarn/filesys.h"

namespace {

// One call's arguments and results. size is the buffer limit for loadatworker, the byte count for
// saveworker, and an output of sizeworker and loadworker; result is set on success only.
struct REQUEST {
    const char* name;
    void* buffer;
    int32_t size;
    bool report;
    uint32_t memtype;
    void* result;
};

// Operations of an atomic section go one below its limit, so they pass it.
int below(int priority) { return priority > 0 ? priority - 1 : 0; }

// Strips FILE_MEMCACHE, which loadworker acts on itself. Null when no hook is installed or a size
// query gave a negative number, so callers need one test for all failures.
void* allocate(const char* name, int32_t size, uint32_t memtype) {
    if (!gFileSysOpts.malloc || size < 0) return nullptr;
    return gFileSysOpts.malloc(name, size, memtype & ~uint32_t(FILE_MEMCACHE));
}
void release(void* block) {
    if (block && gFileSysOpts.free) gFileSysOpts.free(block);
}

int run(FILESYS_ATOMICFUNC worker, REQUEST* r) {
    return FILESYS_atomic(worker, FILE_device(r->name), FILE_DEFAULTPRIORITY, r);
}

int existsworker(int priority, void* arg) {
    return FILESYS_existssync(static_cast<REQUEST*>(arg)->name, below(priority));
}

// Returns the size itself, so an empty file and one that cannot be opened both come out as 0.
int sizeworker(int priority, void* arg) {
    REQUEST* r = static_cast<REQUEST*>(arg);
    int p = below(priority);
    uint32_t h = 0;
    if (!FILESYS_opensync(r->name, FILEDEV_READONLY, p, &h)) {
        if (r->report) SYS_printf("FILE_size - unable to open file %s\n", r->name);
        return 0;
    }
    r->size = FILESYS_sizesync(h, p);
    FILESYS_closesync(h, p);
    return r->size;
}

// Reads the whole file into a new block. Each failure path closes an opened handle and frees the
// block if there is one, so the request keeps its null result.
int loadworker(int priority, void* arg) {
    REQUEST* r = static_cast<REQUEST*>(arg);
    int p = below(priority);
    uint32_t h = 0;
    if (!FILESYS_opensync(r->name, FILEDEV_READONLY, p, &h)) {
        if (r->report) SYS_printf("FILE_load - unable to open file %s\n", r->name);
        return 0;
    }
    int32_t size = FILESYS_sizesync(h, p);
    void* block = allocate(r->name, size, r->memtype);
    if (!block) {
        FILESYS_closesync(h, p);
        if (r->report) SYS_printf("FILE_load - unable to reserve memory for file %s\n", r->name);
        return 0;
    }
    if (FILESYS_readsync(h, 0, block, size, p) != size) {
        // A short read would hand out a block with missing bytes.
        release(block);
        FILESYS_closesync(h, p);
        if (r->report) SYS_printf("FILE_load - unable to open file %s\n", r->name);
        return 0;
    }
    uint32_t memtype = r->memtype;
    // Asked while the handle is still open. With both flags set, a file that FILE_isinmemory finds
    // is not handed to the cache.
    if ((memtype & FILE_MEMNOCACHEINMEMORY) && FILE_isinmemory(h)) memtype &= ~uint32_t(FILE_MEMCACHE);
    FILESYS_closesync(h, p);
    if (memtype & FILE_MEMCACHE) CacheDataFile(r->name, block, size, 200);
    r->result = block;
    r->size = size;
    return 1;
}

int loadatworker(int priority, void* arg) {
    REQUEST* r = static_cast<REQUEST*>(arg);
    int p = below(priority);
    uint32_t h = 0;
    if (!FILESYS_opensync(r->name, FILEDEV_READONLY, p, &h)) {
        if (r->report) SYS_printf("FILE_loadat - unable to open file %s\n", r->name);
        return 0;
    }
    int32_t size = FILESYS_sizesync(h, p);
    // A limit of 0 or less means none, so the buffer must then hold the whole file. For a
    // 5000-byte file, limit 128 reads 128 bytes and limit 0 reads 5000.
    int32_t maximum = r->size <= 0 ? 0x7FFFFFFF : r->size;
    int32_t n = FILESYS_readsync(h, 0, r->buffer, size < maximum ? size : maximum, p);
    FILESYS_closesync(h, p);
    return n;
}

void* load(const char* name, int32_t* size, uint32_t memtype, bool report) {
    REQUEST r = {name, nullptr, 0, report, memtype, nullptr};
    if (!run(loadworker, &r)) r.result = nullptr;
    if (size) *size = r.result ? r.size : 0;
    return r.result;
}

struct SCATTER {
    int count;
    const char* const* names;
    void** blocks;
    uint32_t memtype;
    bool report;
};

// Keeps going after a failure and leaves null in that slot, so a false result can come with loaded
// blocks that the caller still has to free. FILE_load prints nothing itself, which leaves the
// message to this loop.
int scatterworker(int, void* arg) {
    SCATTER* s = static_cast<SCATTER*>(arg);
    bool all = true;
    for (int i = 0; i < s->count; ++i) {
        s->blocks[i] = FILE_load(s->names[i], s->memtype);
        if (!s->blocks[i]) {
            all = false;
            if (s->report) SYS_printf("FILE_scatterload - unable to load file %s\n", s->names[i]);
        }
    }
    return all;
}

bool scatter(int count, const char* const* names, void** blocks, uint32_t memtype, bool report) {
    // names[0] below needs at least one entry; its device is used for the whole batch.
    if (count < 1) return false;
    SCATTER s = {count, names, blocks, memtype, report};
    return FILESYS_atomic(scatterworker, FILE_device(names[0]), FILE_DEFAULTPRIORITY, &s) != 0;
}

// Reads a first piece of limited size, lets BIG_checkheader work out the full header length from
// it, and fetches the rest only if the header is longer. Later failures set a message and fall
// through to one exit that closes the handle and frees the block.
int bigheaderworker(int priority, void* arg) {
    REQUEST* r = static_cast<REQUEST*>(arg);
    int p = below(priority);
    uint32_t h = 0;
    if (!FILESYS_opensync(r->name, FILEDEV_READONLY, p, &h)) {
        if (r->report) SYS_printf("FILE_loadbigheader - unable to open file %s\n", r->name);
        return 0;
    }
    // Used below as the format string itself, so each text needs exactly one %s.
    const char* failure = nullptr;
    uint32_t filesize = uint32_t(FILESYS_sizesync(h, p));
    uint8_t* block = static_cast<uint8_t*>(allocate(r->name, FILE_BIGHEADERREAD, r->memtype));
    if (!block) {
        failure = "FILE_loadbigheader - unable to reserve memory for file %s\n";
    } else {
        int32_t first = filesize < FILE_BIGHEADERREAD ? int32_t(filesize) : FILE_BIGHEADERREAD;
        int32_t n = FILESYS_readsync(h, 0, block, first, p);
        // The header's own sizes are checked against the file before anything is trusted.
        uint32_t headersize = n == first ? BIG_checkheader(block, uint32_t(n), filesize) : 0;
        if (headersize == 0) {
            failure = "FILE_loadbigheader - invalid big file header in file %s\n";
        } else if (headersize > uint32_t(n)) {
            uint8_t* whole = static_cast<uint8_t*>(allocate(r->name, int32_t(headersize), r->memtype));
            if (!whole) {
                failure = "FILE_loadbigheader - unable to reserve memory for file %s\n";
            } else {
                // Ownership moves to the larger block before the second read, so the common exit
                // frees the right one if that read fails.
                memcpy(whole, block, size_t(n));
                release(block);
                block = whole;
                int32_t rest = int32_t(headersize) - n;
                // The first check saw only n bytes, so the complete header is checked again and
                // must give the same length.
                if (FILESYS_readsync(h, n, block + n, rest, p) != rest ||
                    BIG_checkheader(block, headersize, filesize) != headersize)
                    failure = "FILE_loadbigheader - invalid big file header in file %s\n";
            }
        }
    }
    FILESYS_closesync(h, p);
    if (failure) {
        release(block);
        if (r->report) SYS_printf(failure, r->name);
        return 0;
    }
    r->result = block;
    return 1;
}

void* bigheader(const char* name, uint32_t memtype, bool report) {
    REQUEST r = {name, nullptr, 0, report, memtype, nullptr};
    return run(bigheaderworker, &r) ? r.result : nullptr;
}

int saveworker(int priority, void* arg) {
    REQUEST* r = static_cast<REQUEST*>(arg);
    int p = below(priority);
    uint32_t h = 0;
    if (!FILESYS_opensync(r->name, FILEDEV_CREATE | FILEDEV_TRUNCATE, p, &h)) {
        if (r->report) SYS_printf("FILE_save - unable to open file %s\n", r->name);
        return 0;
    }
    // Opening has already truncated the file, so a size of 0 or less writes nothing, leaves an
    // empty file and counts as success.
    int32_t n = r->size > 0 ? FILESYS_writesync(h, 0, r->buffer, r->size, p) : 0;
    FILESYS_closesync(h, p);
    if (n != (r->size > 0 ? r->size : 0)) {
        if (r->report) SYS_printf("FILE_save - failure writing to file %s\n", r->name);
        return 0;
    }
    return 1;
}

bool save(const char* name, const void* buffer, int32_t size, bool report) {
    REQUEST r = {name, const_cast<void*>(buffer), size, report, 0, nullptr};
    return run(saveworker, &r) != 0;
}

// Reads at most the first 128 bytes and asks unpacksizebuffer for the unpacked size. An empty file
// gives n = 0 and ends like one that did not open.
int32_t packsize(const char* name, bool report) {
    uint8_t head[128];
    int32_t n = FILE_loadat(name, head, sizeof(head));
    if (n <= 0) {
        if (report) SYS_printf("FILE_unpacksize - unable to open file %s\n", name);
        return 0;
    }
    return unpacksizebuffer(head, n);
}

// Unpacks a loaded file into a new block of memtype; the loaded block is freed. A file that is
// not packed comes back as loaded. Null when the stream does not decode.
void* unpackloaded(const char* name, void* loaded, int32_t size, uint32_t memtype, uint32_t copytype,
                   int32_t* outsize) {
    if (!unpackable(loaded, size)) {
        *outsize = size;
        return loaded;
    }
    int32_t unpacked = unpacksizebuffer(loaded, size);
    // A size the stream's length cannot produce is refused before the heap is asked for it.
    if (unpacked < 0 || int64_t(unpacked) > int64_t(size) * UNPACK_MAXEXPANSION) {
        release(loaded);
        *outsize = 0;
        return nullptr;
    }
    void* packed = loaded;
    // loadpack passes a different copytype and gets the move; loadpackat passes equal types and
    // decodes straight from the loaded block. The loaded block must be freed before the result is
    // allocated, or its space could not be reused.
    if (copytype != memtype) {
        // Move the packed bytes to the other end of the heap so the result can take this end.
        packed = allocate(name, size, copytype);
        if (packed) memcpy(packed, loaded, size_t(size));
        release(loaded);
        if (!packed) return nullptr;
    }
    // An empty result is a sound stream too; its length tells it from a broken one.
    int length = 0;
    void* out = allocate(name, unpacked, memtype);
    // With a result block and a size above 0, decoding must yield exactly that many bytes.
    // Otherwise nothing is decoded, and the stream passes when unpacklengthbuffer returns 0 and
    // sets a length above 0.
    bool decoded = out && unpacked > 0 ? unpackbufferquiet(out, unpacked, packed, size) == unpacked
                                : unpacklengthbuffer(packed, size, &length) == 0 && length > 0;
    if (out && !decoded) {
        release(out);
        out = nullptr;
    }
    release(packed);
    *outsize = out ? unpacked : 0;
    return out;
}

void* loadpack(const char* name, uint32_t memtype, bool report) {
    int32_t size = 0;
    void* loaded = FILE_loadsize(name, &size, memtype);
    int32_t unpacked = 0;
    // Flipping bit 0x100 selects the other end: memtype 0 copies to 0x100 and unpacks to 0,
    // memtype 0x100 the reverse.
    void* out = loaded ? unpackloaded(name, loaded, size, memtype, memtype ^ 0x100u, &unpacked) : nullptr;
    if (!out && report) SYS_printf("FILE_loadpack - unable to unpack file %s\n", name);
    return out;
}

int32_t loadpackat(const char* name, void* buffer, int32_t maximum, bool report) {
    int32_t size = 0, unpacked = 0, n = 0;
    void* loaded = FILE_loadsize(name, &size, 0x100);
    void* out = loaded ? unpackloaded(name, loaded, size, 0x100, 0x100, &unpacked) : nullptr;
    if (out) {
        // For 1000 unpacked bytes, maximum 256 copies 256, while 0 or 4000 copies all 1000. The
        // file is unpacked in full either way, into a temporary block.
        n = (maximum < 1 || maximum > unpacked) ? unpacked : maximum;
        memcpy(buffer, out, size_t(n));
        release(out);
    }
    if (n == 0 && report) SYS_printf("FILE_loadpackat - unable to unpack file %s\n", name);
    return n;
}

}  // namespace

bool FILE_exists(const char* name) {
    REQUEST r = {name, nullptr, 0, false, 0, nullptr};
    return run(existsworker, &r) != 0;
}

int32_t FILE_sizereport(const char* name) {
    REQUEST r = {name, nullptr, 0, true, 0, nullptr};
    return run(sizeworker, &r) ? r.size : 0;
}
int32_t FILE_size(const char* name) {
    REQUEST r = {name, nullptr, 0, false, 0, nullptr};
    return run(sizeworker, &r) ? r.size : 0;
}

// The load and size functions print failures only under the name ending in report. The scatter,
// big-header, save and loadpack functions print under the plain name and have a quiet twin.
void* FILE_loadreport(const char* name, uint32_t memtype) { return load(name, nullptr, memtype, true); }
void* FILE_load(const char* name, uint32_t memtype) { return load(name, nullptr, memtype, false); }
void* FILE_loadsizereport(const char* name, int32_t* size, uint32_t memtype) {
    return load(name, size, memtype, true);
}
void* FILE_loadsize(const char* name, int32_t* size, uint32_t memtype) { return load(name, size, memtype, false); }

int32_t FILE_loadatreport(const char* name, void* buffer, int32_t maximum) {
    REQUEST r = {name, buffer, maximum, true, 0, nullptr};
    return run(loadatworker, &r);
}
int32_t FILE_loadat(const char* name, void* buffer, int32_t maximum) {
    REQUEST r = {name, buffer, maximum, false, 0, nullptr};
    return run(loadatworker, &r);
}

bool FILE_scatterload(int count, const char* const* names, void** blocks, uint32_t memtype) {
    return scatter(count, names, blocks, memtype, true);
}
bool FILE_scatterloadquiet(int count, const char* const* names, void** blocks, uint32_t memtype) {
    return scatter(count, names, blocks, memtype, false);
}

void* FILE_loadbigheader(const char* name, uint32_t memtype) { return bigheader(name, memtype, true); }
void* FILE_loadbigheaderquiet(const char* name, uint32_t memtype) { return bigheader(name, memtype, false); }

bool FILE_save(const char* name, const void* buffer, int32_t size) { return save(name, buffer, size, true); }
bool FILE_savequiet(const char* name, const void* buffer, int32_t size) { return save(name, buffer, size, false); }

// Both return the unpacked size; FILE_packedsize differs only in printing no message.
int32_t FILE_unpacksize(const char* name) { return packsize(name, true); }
int32_t FILE_packedsize(const char* name) { return packsize(name, false); }
void* FILE_loadpack(const char* name, uint32_t memtype) { return loadpack(name, memtype, true); }
void* FILE_loadpackquiet(const char* name, uint32_t memtype) { return loadpack(name, memtype, false); }
int32_t FILE_loadpackat(const char* name, void* buffer, int32_t maximum) {
    return loadpackat(name, buffer, maximum, true);
}
int32_t FILE_loadpackatquiet(const char* name, void* buffer, int32_t maximum) {
    return loadpackat(name, buffer, maximum, false);
}
