#include "cmn/tarn/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pc/tarn/filedev.h"
#include "pc/tarn/filesys.h"
#include "pc/tarn/filetestkit.h"
#include "tools/datakit/lib/stream.h"
#include "port/win/clock.h"

namespace stream_test {

using filetestkit::FileSystemTest;
using filetestkit::Printed;

constexpr uint32_t Id(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}
const uint32_t AUDI = Id("AUDI"), VIDE = Id("VIDE"), MISC = Id("MISC"), ENDS = Id("ENDS");

// Chunks lie at any byte offset of the ring: their header is read byte-wise.
StreamChunk Header(const StreamChunk* c) {
    StreamChunk h;
    std::memcpy(&h, c, sizeof(h));
    return h;
}

void Add(std::string& out, uint32_t id, uint32_t payload, char fill) {
    uint32_t header[2] = {id, payload + 8};
    out.append(reinterpret_cast<const char*>(header), 8);
    out.append(payload, fill);
}

// Chunks of varied sizes and kinds, ended by ENDS.
std::string Movie(int count) {
    std::string s;
    const uint32_t ids[] = {AUDI, VIDE, MISC};
    for (int i = 0; i < count; ++i) Add(s, ids[i % 3], uint32_t(200 + (i * 97) % 1500), char('a' + i % 26));
    Add(s, ENDS, 0, 0);
    return s;
}

struct Played {
    std::vector<std::pair<uint32_t, std::string>> chunks;  // id and payload, in play order per tap
    int tap;
};

struct StreamTest : FileSystemTest {
    std::vector<uint8_t> block;
    STREAM_HANDLE Create(int ring, int requests = 4, int filters = 3, int taps = 2) {
        block.assign(STREAM_memsize(requests, filters, taps) + size_t(ring), 0);
        return STREAM_create(requests, filters, taps, block.data(), int32_t(block.size()));
    }
    // Takes chunks from both taps until each saw the end chunk, releasing as it goes.
    static void Drain(STREAM_HANDLE h, std::vector<std::pair<uint32_t, std::string>> out[2], bool ends[2] = nullptr) {
        bool ended[2] = {false, false};
        int idle = 0;  // passes in a row that found the stream idle and nothing to take
        for (long spins = 0; !(ended[0] && ended[1]) && spins < 50000000; ++spins) {
            bool any = false;
            for (int t = 0; t < 2; ++t) {
                STREAM_HANDLE tap = STREAM_taphandle(h, t + 1);
                if (StreamChunk* c = STREAM_get(tap)) {
                    any = true;
                    if (Header(c).id == ENDS) ended[t] = true;
                    // The end chunk's size is rounded up to the next boundary: only its id counts.
                    out[t].push_back({Header(c).id, Header(c).id == ENDS ? std::string() : std::string(reinterpret_cast<char*>(c + 1), Header(c).size - 8)});
                    STREAM_release(h, c);
                }
            }
            if (any) {
                idle = 0;
            } else {
                // The stream reports idle a moment before a device thread has handed its last
                // chunk on: only a long run of idle passes means it is really done.
                if (STREAM_state(h) == 0 && ++idle > 2000) break;
                Clock::Spin();
            }
        }
        if (ends) ends[0] = ended[0], ends[1] = ended[1];
    }
};

// A file that cannot be opened ends its request without data: the stream goes on to the next
// request, and with none it reports the end instead of leaving its reader waiting.
TEST_F(StreamTest, AFileThatCannotBeOpenedEndsItsRequest) {
    std::string movie = Movie(4);
    Write("movie.dat", movie);
    STREAM_HANDLE h = Create(8192);
    ASSERT_NE(h, nullptr);
    STREAM_setfilter(h, 1, 0xFFFFFFFF, VIDE, 2);
    STREAM_setfilter(h, 2, 0, 0, 1);
    Printed();
    const uint32_t missing = STREAM_queuefile(h, "missing.dat", 0, ENDS);
    ASSERT_NE(missing, 0u);
    ASSERT_NE(STREAM_queuefile(h, "movie.dat", 0, ENDS), 0u);
    std::vector<std::pair<uint32_t, std::string>> got[2];
    bool ended[2];
    Drain(h, got, ended);
    EXPECT_TRUE(ended[0]) << "the request after the missing file still plays";
    EXPECT_NE(Printed().find("STREAM - unable to open file 'missing.dat'"), std::string::npos);

    got[0].clear();
    got[1].clear();
    ASSERT_NE(STREAM_queuefile(h, "missing.dat", 0, ENDS), 0u);
    for (int i = 0; i < 100000 && !STREAM_isendofstream(h); ++i) Clock::Spin();
    EXPECT_TRUE(STREAM_isendofstream(h));
    EXPECT_EQ(STREAM_get(STREAM_taphandle(h, 1)), nullptr);
    STREAM_destroy(h);
}

TEST_F(StreamTest, CreateChecksItsLimits) {
    struct Case {
        int ring, requests, filters, taps;
        const char* message;
    } cases[] = {
        {6143, 4, 3, 2, "STREAM_create - stream buffer too small"},
        {6144, 1, 3, 2, "STREAM_create - a minimum of two requests is required\n"},
        {6144, 257, 3, 2, "STREAM_create - too many requests (257)\n"},
        {6144, 4, 17, 2, "STREAM_create - invalid number of filters (17)\n"},
        {6144, 4, 2, 3, "STREAM_create - invalid number of taps (3)\n"},
    };
    for (const Case& c : cases) {
        Printed();
        EXPECT_EQ(Create(c.ring, c.requests, c.filters, c.taps), nullptr) << c.message;
        EXPECT_EQ(Printed().rfind(c.message, 0), 0u) << c.message;
    }
    STREAM_HANDLE h = Create(6144);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(STREAM_tapnum(h), 1);
    EXPECT_GE(STREAM_buffersize(h), 6144);
    STREAM_destroy(h);
    Printed();
    EXPECT_EQ(STREAM_state(h), 0);
    EXPECT_EQ(Printed(), "STREAM_state - invalid stream handle\n");
}

TEST_F(StreamTest, FilePlaysThroughFiltersAcrossTheWrap) {
    std::string movie = Movie(60);  // about 50,000 bytes through a ring of 8,192
    Write("movie.dat", std::string(100, 'z') + movie);
    STREAM_HANDLE h = Create(8192);
    ASSERT_NE(h, nullptr);
    STREAM_setfilter(h, 1, 0xFFFFFFFF, VIDE, 2);
    STREAM_setfilter(h, 2, 0xFFFFFFFF, MISC, -1);
    STREAM_setfilter(h, 3, 0, 0, 1);  // catch-all: audio and the end chunk
    Printed();
    STREAM_setfilter(h, 3, 1, 1, 1);
    STREAM_setfilter(h, 4, 0, 0, 1);
    STREAM_setfilter(h, 1, 0, 0, 3);
    EXPECT_EQ(Printed(),
              "STREAM_setfilter - last filter must be null\n"
              "STREAM_setfilter - invalid filter number\n"
              "STREAM_setfilter - invalid tap number\n");

    uint32_t id = STREAM_queuefile(h, "movie.dat", 100, ENDS);  // unaligned: warned, still plays
    ASSERT_NE(id, 0u);
    std::vector<std::pair<uint32_t, std::string>> got[2];
    bool ended[2];
    Drain(h, got, ended);
    ASSERT_TRUE(ended[0]);

    std::vector<std::pair<uint32_t, std::string>> want[2];
    for (size_t p = 0; p < movie.size();) {
        uint32_t cid, size;
        std::memcpy(&cid, &movie[p], 4);
        std::memcpy(&size, &movie[p + 4], 4);
        if (cid != MISC) want[cid == VIDE ? 1 : 0].push_back({cid, movie.substr(p + 8, size - 8)});
        p += size;
    }
    EXPECT_EQ(got[0].size(), want[0].size());
    EXPECT_TRUE(got[0] == want[0]);
    EXPECT_TRUE(got[1] == want[1]);
    EXPECT_EQ(STREAM_bufferusage(h), 0);
    EXPECT_TRUE(STREAM_isendofstream(h));
    EXPECT_EQ(STREAM_requeststate(h, id), 3);

    // The same chunks from memory, sized by walking to the end chunk.
    got[0].clear();
    got[1].clear();
    ASSERT_NE(STREAM_queuemem(h, movie.data(), 0, ENDS), 0u);
    Drain(h, got);
    EXPECT_TRUE(got[0] == want[0]);
    EXPECT_TRUE(got[1] == want[1]);
    STREAM_destroy(h);
}

// Runs body while the device holds back every operation numbered above limit.
template <class F>
int Holding(int device, int limit, F body) {
    static F* current;
    current = &body;
    return FILESYS_atomic([](int, void*) { return (*current)(), 1; }, device, limit, nullptr);
}

TEST_F(StreamTest, ReadsUrgentlyBelowTheGreedyLevelAndPolitelyAbove) {
    std::string movie = Movie(60);
    Write("movie.dat", movie);
    STREAM_HANDLE h = Create(20000);
    Stream* s = h->stream;
    EXPECT_EQ(s->readsize, 4096);
    STREAM_setgreedylevel(h, 6000);  // usage 0 lies below: greedy
    EXPECT_EQ(s->greedy, 1u);
    int device = FILE_device("movie.dat");
    Holding(device, 100, [&] {
        // Reads at 50 pass the section's limit until the usage reaches the level.
        ASSERT_NE(STREAM_queuefile(h, "movie.dat", 0, ENDS), 0u);
        for (int i = 0; i < 200 && STREAM_bufferusage(h) < 6000; ++i) {
            uint32_t m = FILESYS_marker(device, 99, 0);
            FILESYS_waitop(m);
            FILESYS_completeop(m);
        }
        EXPECT_GE(STREAM_bufferusage(h), 6000);
        EXPECT_EQ(s->greedy, 0u);
        MUTEX_lock(&s->lock);
        uint32_t op = s->op;
        MUTEX_unlock(&s->lock);
        ASSERT_NE(op, 0u);
        uint32_t m = FILESYS_marker(device, 99, 0);
        FILESYS_waitop(m);
        FILESYS_completeop(m);
        EXPECT_EQ(FILESYS_status(op), FILEOP_PENDING);  // queued at 150: held back
    });
    std::vector<std::pair<uint32_t, std::string>> got[2];
    bool ended[2];
    Drain(h, got, ended);
    EXPECT_TRUE(ended[0]);
    EXPECT_EQ(s->greedy, 1u);  // usage fell below the level again
    STREAM_destroy(h);
}

// A chunk file written by the data tool: two segments of audio and video (video to tap 2 by the
// first filter, the rest to tap 1 by the catch-all), many times the ring's size, played once
// at the urgent priority and once at the polite one.
TEST_F(StreamTest, WrittenChunkFilePlaysItsSegmentsAtEitherPriority) {
    std::vector<datakit::StreamSegment> segments(2);
    std::vector<std::pair<uint32_t, std::string>> want[2];
    for (int s = 0; s < 2; ++s) {
        segments[s].endId = ENDS;
        for (int i = 0; i < 30; ++i) {
            size_t size = size_t(90 + (i * 331 + s * 57) % 1700);
            datakit::StreamChunkData c{i % 3 == 1 ? VIDE : AUDI, datakit::Bytes(size)};
            for (size_t k = 0; k < c.payload.size(); ++k) c.payload[k] = uint8_t(i * 7 + s * 13 + int(k));
            want[c.id == VIDE].push_back({c.id, std::string(c.payload.begin(), c.payload.end())});
            segments[s].chunks.push_back(c);
        }
        want[0].push_back({ENDS, std::string()});
    }
    std::vector<uint32_t> offsets;
    std::string error;
    ASSERT_TRUE(datakit::StreamWriteFile(Host("chunks.dat"), segments, &offsets, &error)) << error;
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_EQ(offsets[0], 0u);
    EXPECT_EQ(offsets[1] % 64, 0u);
    EXPECT_GT(offsets[1], 3u * 8192);

    STREAM_HANDLE h = Create(8192, 4, 2, 2);
    ASSERT_NE(h, nullptr);
    STREAM_setfilter(h, 1, 0xFFFFFFFF, VIDE, 2);
    int device = FILE_device("chunks.dat");
    auto queue = [&] {
        for (uint32_t offset : offsets) ASSERT_NE(STREAM_queuefile(h, "chunks.dat", int32_t(offset), ENDS), 0u);
    };
    auto check = [&](std::vector<std::pair<uint32_t, std::string>> got[2]) {
        EXPECT_EQ(got[0].size(), want[0].size());
        EXPECT_TRUE(got[0] == want[0]);
        EXPECT_TRUE(got[1] == want[1]);
        EXPECT_EQ(STREAM_bufferusage(h), 0);
        EXPECT_TRUE(STREAM_isendofstream(h));
    };

    // Greedy all the way: every read passes a device that holds back anything above 100.
    STREAM_setgreedylevel(h, STREAM_buffersize(h) + 1);
    std::vector<std::pair<uint32_t, std::string>> got[2];
    Holding(device, 100, [&] {
        queue();
        Drain(h, got);
    });
    check(got);

    // Polite: the same hold keeps every read back, until it ends.
    STREAM_setgreedylevel(h, 0);
    got[0].clear();
    got[1].clear();
    Holding(device, 100, [&] {
        queue();
        for (int i = 0; i < 3; ++i) {
            uint32_t m = FILESYS_marker(device, 99, 0);
            FILESYS_waitop(m);
            FILESYS_completeop(m);
        }
        EXPECT_EQ(STREAM_gettable(h), 0);
        EXPECT_EQ(STREAM_state(h), 1);
    });
    Drain(h, got);
    check(got);
    EXPECT_EQ(Printed(), "");
    STREAM_destroy(h);
}

TEST_F(StreamTest, ChunkFileWriterRefusesWhatTheStreamerCannotPlay) {
    struct Case {
        uint32_t endId, id;
        size_t payload;
        const char* error;
    } cases[] = {
        {ENDS, STREAM_RELEASEDID, 4, "segment 0, chunk 1: the id is one the streamer keeps for itself"},
        {STREAM_WRAPID, AUDI, 4, "segment 0, chunk 2: the end id is one the streamer keeps for itself"},
        {ENDS, ENDS, 4, "segment 0, chunk 1: the end id before the segment's end would end the request there"},
        {ENDS, AUDI, 0xFFFFF8, "segment 0, chunk 1: the chunk is larger than its 24-bit size allows"},
    };
    for (const Case& c : cases) {
        std::vector<datakit::StreamSegment> segments{{c.endId, {{AUDI, {}}, {c.id, datakit::Bytes(c.payload)}}}};
        datakit::Bytes out;
        std::string error;
        EXPECT_FALSE(datakit::StreamBuild(segments, &out, nullptr, &error));
        EXPECT_EQ(error, c.error);
    }
    // The largest chunk the size word holds is written.
    std::vector<datakit::StreamSegment> largest{{ENDS, {{AUDI, datakit::Bytes(0xFFFFF7)}}}};
    datakit::Bytes out;
    ASSERT_TRUE(datakit::StreamBuild(largest, &out, nullptr, nullptr));
    EXPECT_EQ(out.size(), 0x1000007u);
}

TEST_F(StreamTest, CancellingARequestReleasesWhatItsTapsHold) {
    std::string a, b;
    for (int i = 0; i < 3; ++i) Add(a, AUDI, 50, 'a');
    Add(a, ENDS, 0, 0);
    Add(b, VIDE, 70, 'b');
    Add(b, ENDS, 0, 0);
    STREAM_HANDLE h = Create(8192, 4, 1, 1);
    uint32_t first = STREAM_queuemem(h, a.data(), 0, ENDS);
    uint32_t second = STREAM_queuemem(h, b.data(), 0, ENDS);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(STREAM_taprequestid(h), first);
    STREAM_cancelrequest(h, first);
    EXPECT_EQ(STREAM_requeststate(h, first), 4);
    EXPECT_EQ(STREAM_taprequestid(h), second);
    StreamChunk* c = STREAM_get(h);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Header(c).id, VIDE);
    STREAM_kill(h);
    EXPECT_EQ(STREAM_bufferusage(h), 0);
    EXPECT_EQ(STREAM_get(h), nullptr);
    EXPECT_TRUE(STREAM_isendofstream(h));
    EXPECT_EQ(STREAM_requeststate(h, second), 0);
    STREAM_destroy(h);
}

// A chunk whose id is one of the buffer's own marks ends its request like a bad size; taken
// for a wrap mark it would send the search for the next chunk round the buffer for ever.
TEST_F(StreamTest, AChunkCarryingABufferMarkEndsTheRequest) {
    std::string data;
    Add(data, AUDI, 100, 'a');
    Add(data, STREAM_WRAPID, 40, 'w');
    Add(data, AUDI, 100, 'b');
    Add(data, ENDS, 0, 0);
    STREAM_HANDLE h = Create(8192, 4, 1, 1);
    ASSERT_NE(STREAM_queuemem(h, data.data(), int32_t(data.size()), ENDS), 0u);
    StreamChunk* first = STREAM_get(h);
    ASSERT_NE(first, nullptr);  // held while the rest is looked for
    StreamChunk* end = STREAM_get(h);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(Header(end).id, ENDS);
    EXPECT_EQ(STREAM_get(h), nullptr);
    STREAM_release(h, first);
    STREAM_release(h, end);
    Printed();
    STREAM_destroy(h);
}

TEST_F(StreamTest, ReleaseChecksTheChunkAndBadSizesEndTheRequest) {
    std::string data;
    Add(data, AUDI, 100, 'a');
    Add(data, AUDI, 100, 'b');
    Add(data, ENDS, 0, 0);
    STREAM_HANDLE h = Create(8192, 4, 1, 1);
    ASSERT_NE(STREAM_queuemem(h, data.data(), int32_t(data.size()), ENDS), 0u);
    StreamChunk* c = STREAM_get(h);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(STREAM_gettable(h), 108 + 40);  // the end chunk rounded up to the boundary at 256
    Printed();
    STREAM_release(h, c);
    STREAM_release(h, c);
    StreamChunk outside{};
    STREAM_release(h, &outside);
    EXPECT_EQ(Printed(),
              "STREAM_release - chunk has already been released\n"
              "STREAM_release - chunk does not belong to specified stream\n");
    STREAM_kill(h);
    EXPECT_EQ(STREAM_gettable(h), 0);
    EXPECT_EQ(STREAM_bufferusage(h), 0);

    // A size of 0 (or below a header) would never advance: it ends the request.
    std::string bad;
    Add(bad, AUDI, 10, 'a');
    uint32_t zero[2] = {AUDI, 0};
    bad.append(reinterpret_cast<char*>(zero), 8);
    Add(bad, AUDI, 10, 'c');
    ASSERT_NE(STREAM_queuemem(h, bad.data(), int32_t(bad.size()), ENDS), 0u);
    EXPECT_NE(STREAM_get(h), nullptr);
    StreamChunk* end = STREAM_get(h);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(Header(end).id, ENDS);
    EXPECT_EQ(STREAM_get(h), nullptr);
    STREAM_destroy(h);
}

// A chunk moved to the ring's start while the consumer waits at the wrap must arrive whole:
// the wrap mark belongs at the old parse position, which may lie inside the moved bytes.
TEST_F(StreamTest, ChunkMovedAtTheWrapArrivesUnchanged) {
    std::string data;
    Add(data, AUDI, 92, 'a');
    Add(data, VIDE, 8092, 'b');
    Add(data, ENDS, 0, 0);
    STREAM_HANDLE h = Create(8192, 4, 1, 1);
    ASSERT_NE(STREAM_queuemem(h, data.data(), int32_t(data.size()), ENDS), 0u);
    StreamChunk* first = STREAM_get(h);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Header(first).id, AUDI);
    STREAM_release(h, first);
    StreamChunk* second = STREAM_get(h);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Header(second).id, VIDE);
    ASSERT_EQ(Header(second).size, 8100u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(second + 1), 8092), std::string(8092, 'b'));
    STREAM_release(h, second);
    StreamChunk* end = STREAM_get(h);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(Header(end).id, ENDS);
    STREAM_destroy(h);
}

}  // namespace stream_test
