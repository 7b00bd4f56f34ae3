/*
 * Runs the TWVI/TWVX/TWV music library by hand and checks what it asks of a sound backend. In the
 * fixture tests a table of stub functions stands in for sound; they log requests or hand back
 * times the test has planted. A test loads a map image, creates tracks in memory the fixture owns,
 * queues events or jumps, and then calls a service pass itself, moving the clock between passes
 * where time matters. Results are read from the log, the captured messages, the recorded markers
 * and the library's global state, which must be put back before the next test. The last test swaps
 * the stubs for the real sound library on a null sink.
 */
#include "source/utilities/audio/tweave/tweave.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/tarn/threads.h"
#include "pc/tarn/timer.h"
#include "port/dsound/dsound.h"
#include "port/win/clock.h"
#include "snd/sndvoice.h"
#include "source/utilities/audio/tweave/tweavex.h"
#include "tools/datakit/lib/engineaudio.h"
#include "tools/datakit/lib/tweavemap.h"

namespace tweave_test {

// A sound library that plays nothing: streams keep their requests with the times a test sets,
// bank voices the position a test sets, and every call that changes sound is logged.
struct FakeSound {
    struct Request {
        int stream;
        SNDSTRM_REQUESTSTATUS status;
    };
    // Keyed by request handle. Nothing here erases an entry: a purge is only logged, so a request
    // goes on counting as queued until a test sets its state to 3.
    std::map<int, Request> requests;
    std::map<int, int> streamVolume, voicePosition;
    std::vector<std::string> log;
    // The ranges start apart, so a logged number tells its kind: the first request is 256, as in
    // "hold 256 0", and the first voice is 4096. Streams and banks both count from 0.
    int nextStream = 0, nextRequest = 0x100, nextVoice = 0x1000, nextBank = 0;
    // Raised on registration and lowered on removal, so 0 after use means that everything
    // registered was taken back.
    int callbacks = 0, synctasks = 0;
    const void* lastStreamMemory = nullptr;
    uint32_t lastStreamSize = 0;

    void Log(const std::string& s) { log.push_back(s); }
    bool Logged(const std::string& s) const {
        for (const std::string& l : log)
            if (l == s) return true;
        return false;
    }
    // Only the status is replaced; the request keeps its stream. A handle that was never queued
    // would be created here with stream 0.
    void Set(int request, int state, int elapsed, int remaining, int feeder = 0) {
        requests[request].status = SNDSTRM_REQUESTSTATUS{state, elapsed, remaining, feeder};
    }
};
// The stubs capture nothing, so they reach the running test's state through this pointer. It must
// be set before the library makes its first backend call.
FakeSound* gFake;

// Formats with up to three integers; those the format doesn't mention are ignored. Text beyond 127
// characters is cut.
std::string Str(const char* format, int a, int b = 0, int c = 0) {
    char text[128];
    std::snprintf(text, sizeof(text), format, a, b, c);
    return text;
}

// Filled by position: the stubs must stand in the order of the members of TWVX_BACKEND, and a new
// member there needs its stub at the same place here.
const TWVX_BACKEND kFake = {
    [](int32_t, int32_t) -> uint32_t { return 1000; },
    [](const SND_PLAYPARAMS*, int32_t, int32_t, void* memory, uint32_t size) {
        gFake->lastStreamMemory = memory;
        gFake->lastStreamSize = size;
        // A new stream starts at full volume, 127, so a test can tell a volume the library set
        // from an untouched one.
        gFake->streamVolume[gFake->nextStream] = 127;
        return gFake->nextStream++;
    },
    [](int32_t s) {
        gFake->Log(Str("destroy %d", s));
        return 0;
    },
    [](int32_t s, int32_t hold, const char*, int32_t offset) {
        gFake->Log(Str("queue %d hold %d offset %d", s, hold, offset));
        // The request starts in state 0 with no times and makes no progress by itself; a test
        // moves it on with Set.
        const int r = gFake->nextRequest++;
        gFake->requests[r] = FakeSound::Request{s, SNDSTRM_REQUESTSTATUS{0, 0, 0, 0}};
        return r;
    },
    [](int32_t s) {
        gFake->Log(Str("purge %d", s));
        return 0;
    },
    [](int32_t s, SNDSTRM_STATUS* status) {
        *status = SNDSTRM_STATUS{0, -1, 0};
        // State 3 marks a finished request, the only state left out of the count.
        for (auto& [handle, r] : gFake->requests)
            if (r.stream == s && r.status.state != 3) ++status->queued;
        return 0;
    },
    [](int32_t request, SNDSTRM_REQUESTSTATUS* status) {
        // A handle the fake doesn't know reads as finished instead of failing.
        auto it = gFake->requests.find(request);
        *status = it == gFake->requests.end() ? SNDSTRM_REQUESTSTATUS{3, 0, 0, 0} : it->second.status;
        return 0;
    },
    [](int32_t request, int32_t hold) {
        gFake->Log(Str("hold %d %d", request, hold));
        return 0;
    },
    [](int32_t s, int32_t v) {
        gFake->streamVolume[s] = v;
        return 0;
    },
    [](int32_t s) { return gFake->streamVolume[s]; },
    [](int32_t s, int32_t ms, int32_t v) {
        // Only logged: streamVolume stays as it was, so tests look for the fade's log line and not
        // for a changed volume.
        gFake->Log(Str("fade %d %d ms to %d", s, ms, v));
        return 0;
    },
    [](int32_t s, int32_t rate) {
        gFake->Log(Str("rate %d %d", s, rate));
        return 0;
    },
    [](int32_t* bank, const void*, uint32_t) {
        *bank = gFake->nextBank++;
        return 8;
    },
    [](int32_t) { return 64; },
    [](void*, int32_t) { return 0; },
    [](int32_t b) {
        gFake->Log(Str("remove bank %d", b));
        return 0;
    },
    [](int32_t b, int32_t patch, const SND_PLAYPARAMS*) {
        gFake->Log(Str("play bank %d patch %d", b, patch));
        // The position stays at 0 until a test moves it, so a patch never plays out unnoticed.
        gFake->voicePosition[gFake->nextVoice] = 0;
        return gFake->nextVoice++;
    },
    [](int32_t, int32_t patch, SNDI_FORMAT* format, SNDBANK_SAMPLEINFO* sample, SNDBANK_LOOPINFO*) {
        // At a rate of 1000, a length in samples is also a length in milliseconds.
        format->rate = 1000;
        sample->length = uint32_t(patch + 1) * 100;  // patch p lasts (p + 1) x 100 ms
        return 0;
    },
    [](int32_t v) {
        gFake->Log(Str("stop voice %d", v));
        return 0;
    },
    [](int32_t, int32_t) { return 0; },
    [](int32_t) { return 127; },
    [](int32_t, int32_t, int32_t) { return 0; },
    [](int32_t, int32_t) { return 0; },
    [](int32_t v) {
        // A voice that was never started gives a negative position. Stopping one doesn't remove
        // its entry, so its last position can still be read.
        auto it = gFake->voicePosition.find(v);
        return it == gFake->voicePosition.end() ? -8 : it->second;
    },
    [](SNDI_CALLBACK) {
        ++gFake->callbacks;
        return 0;
    },
    [](SNDI_CALLBACK) {
        --gFake->callbacks;
        return 0;
    },
    [](int (*)(int, int), int period, int delay) {
        gFake->Log(Str("synctask every %d after %d", period, delay));
        ++gFake->synctasks;
    },
    [](int (*)(int, int)) { --gFake->synctasks; },
    [](const char*) { return true; },
};

// Capture serves as both message and abort routine, so the text of an abort ends up here too.
std::vector<std::string> gMessages;
void Capture(const char* text) { gMessages.push_back(text); }
// Compares whole strings, including the trailing newline, against what was captured since the last
// clear.
bool Said(const std::string& text) {
    for (const std::string& m : gMessages)
        if (m == text) return true;
    return false;
}

std::vector<std::pair<uint32_t, int32_t>> gMarkers;
void RecordMarker(uint32_t status, int32_t node) { gMarkers.emplace_back(status, node); }

const uint32_t kAll = 0xFFFFFFFFu;
// A track's handle is its project's handle with bit 1 << id added: track 3 is 0x11000008. The
// highest id, 23, gives 0x800000, just below the project's own bits. Several tracks of one project
// can therefore be named in one value, as in kProject0 | 3 for tracks 0 and 1.
const uint32_t kProject0 = 0x11000000u;  // id 0, instance 0

// The library keeps its state in globals, so the fixture has to build it up and tear it down
// around each test. Its own members are destroyed after TearDown, which keeps the map images and
// track blocks alive while the library lets go of them.
class Tweave : public testing::Test {
protected:
    void SetUp() override {
        THREAD_init();
        TIMER_init(100);
        // The pointer comes before the backend is installed, because the stubs dereference it
        // without a check.
        gFake = &fake;
        TWVX_setbackend(&kFake);
        gMessages.clear();
        gMarkers.clear();
        TWVI_state.messagecallback = Capture;
        map = datakit::TweaveMapBuild(datakit::DemoTweaveMap());
    }
    void TearDown() override {
        // A test may end with the library aborted or already stopped, and guarded calls then
        // answer TWV_ERR_BUSY. Both conditions are overridden so that the cleanup starts from a
        // running library.
        TWVI_state.status = 0;
        TWVI_state.initialised = true;
        // Returns the address of a destroyed track's block, and null once no track is left, which
        // ends the loop.
        while (TWV_destroytrack(kAll)) {
        }
        TWVX_release();
        TWV_shutdown();
        // Replaces the whole state, so callbacks and volumes set by one test don't reach the next.
        TWVI_state = TWVI_STATE{false, false, 0, nullptr, nullptr, nullptr, nullptr, 100, " "};
        // The fake stays installed until the tracks are gone and the library is shut down, so
        // their last sound calls still land in it.
        TWVX_setbackend(nullptr);
        TIMER_restore();
    }
    static void AdvanceMs(uint64_t ms) { Clock::AdvanceNs(ms * 1000000ull); }

    // The library keeps pointing into the image, so the fixture holds a copy. When images grows,
    // the inner vectors are moved and their buffers stay where they are, so earlier maps remain
    // valid.
    int AddMap(const std::vector<uint8_t>& bytes) {
        images.push_back(bytes);
        return TWV_addmapfile(images.back().data(), uint32_t(images.back().size()));
    }
    // A track in memory this fixture owns; messages keep coming here.
    int Track(uint32_t project, int id, int latency, int chunks, const char* name = "C:\\music\\drums01.str",
              int requests = 4) {
        const uint32_t size = TWV_trackmemsize(requests, chunks);
        memory.emplace_back(new uint8_t[size + 16]);
        uint8_t* block = memory.back().get();
        // Rounds up to a 16-byte boundary within the 16 spare bytes: an address ending in 8 moves
        // on by 8. The outer remainder turns the 16 of an already aligned address into 0.
        block += (16 - reinterpret_cast<uintptr_t>(block) % 16) % 16;
        // Passed only when chunks is 0, which asks for a bank track; a stream track gets null
        // instead. The fake never looks at the bytes.
        static const uint8_t kBank[16] = {};
        const int handle = TWV_createtrack(project, id, name, latency, nullptr, requests, chunks, block, size,
                                           chunks ? nullptr : kBank);
        // Set again after the call because creating a track may start the library. Messages from
        // the creation itself are caught by the assignment in SetUp.
        TWVI_state.messagecallback = Capture;
        TWVI_state.abortcallback = Capture;
        return handle;
    }
    TWV_PROJECT& Project(int slot = 0) { return TWVI_projects[slot]; }
    // Takes the plain id, not a handle, and gives null for a free slot.
    TWV_TRACK* T(int id, int slot = 0) { return Project(slot).tracks[id]; }

    // Puts a stream track on a node with a playing request of the given times.
    int Playing(int id, int node, int section, int elapsed, int remaining) {
        TWV_TRACK* t = T(id);
        // The queue call works on the selected project, so it has to stand between select and
        // deselect.
        TWVI_select(&Project());
        t->node = int16_t(node);
        t->sectionnode = int16_t(section);
        const int r = TWVI_queuenode(t, false);
        TWVI_deselect();
        // Zero means that no hold is waiting, the value a pass leaves after releasing one.
        // Otherwise the next pass could release this request as if it were still held.
        t->holdrelease = 0;
        fake.Set(r, 2, elapsed, remaining);
        return r;
    }

    FakeSound fake;
    std::vector<uint8_t> map;
    std::vector<std::vector<uint8_t>> images;
    std::vector<std::unique_ptr<uint8_t[]>> memory;
};

TEST_F(Tweave, MapFilesAreCheckedWholeAndCopiesBecomeInstances) {
    TWVI_init();
    EXPECT_TRUE(Said("TWVlibauthor: TUNEWEAVE interactive music library, version 3.2\n"));
    for (const auto& [name, bytes] : datakit::TweaveMapBadVariants()) {
        // Cleared for each variant, so the size check below proves that a damaged map gives
        // exactly one message.
        gMessages.clear();
        EXPECT_EQ(AddMap(bytes), TWV_ERR_FAILED) << name;
        ASSERT_EQ(gMessages.size(), 1u) << name;
        if (name == "magic")
            EXPECT_EQ(gMessages[0], "TWV_addmapfile - TUNEWEAVE MAP FILE ID IS INCORRECT.\n");
        else if (name == "version31")
            EXPECT_EQ(gMessages[0], "LIBRARY IS VERSION 3.2, GENERATED DATA IS VERSION 3.1.\n");
        else
            EXPECT_EQ(gMessages[0].rfind("TWV_addmapfile - MAP FILE IS DAMAGED: ", 0), 0u) << name << gMessages[0];
        // A refused map must not occupy its slot, or the good maps below would not get slots 0 and
        // 1.
        EXPECT_EQ(Project().map.data, nullptr) << name;
    }
    EXPECT_EQ(AddMap(map), 0);
    EXPECT_EQ(AddMap(map), 0);
    // The same image added twice gives two instances, whose handles differ by 0x10000000.
    EXPECT_EQ(Project(0).handle, 0x11000000u);
    EXPECT_EQ(Project(1).handle, 0x21000000u);
    EXPECT_EQ(Project(0).streamwindow, 50);
    EXPECT_EQ(Project(0).bankwindow, 10);
    EXPECT_EQ(Project(0).twinfade, 1000);
    // The display name starts with the slot number plus one. The path and extension are dropped,
    // and the digits of "drums01" come out as two blanks, giving "2drums  ". A colon ends a path
    // as a backslash does.
    EXPECT_EQ(Track(0x21000000u, 3, 30, 0), int(0x21000008u));
    EXPECT_STREQ(T(3, 1)->displayname, "2drums  ");
    EXPECT_EQ(Track(kProject0, 3, 30, 0, "music:Tempo"), int(0x11000008u));
    EXPECT_STREQ(T(3)->displayname, "1Tempo");
    // These two fill the last of four slots, so the fifth map is refused.
    EXPECT_EQ(AddMap(map), 0);
    EXPECT_EQ(AddMap(map), 0);
    gMessages.clear();
    EXPECT_EQ(AddMap(map), TWV_ERR_FAILED);
    EXPECT_TRUE(Said("TWV_addmapfile - can't add any more projects."));
}

TEST_F(Tweave, CreatingTracks) {
    ASSERT_EQ(AddMap(map), 0);
    // A latency below 50 goes with no chunks and makes a bank track; a longer one needs chunks and
    // makes a stream track. Both mismatches, 60 with 0 and 30 with 8, give the same message. The
    // rows depend on their order: the fourth creates track 1, which the fifth then finds in use.
    struct {
        int id, latency, chunks;
        const char* name;
        int result;
        const char* message;
    } cases[] = {
        {24, 30, 0, "a", TWV_ERR_FAILED, "TWV_createtrack - trackID cannot exceed 23.\n"},
        {1, 60, 0, "a", TWV_ERR_FAILED, "TWV_createtrack - latency cannot be < 50 if maxchunks is non-zero.\n"},
        {1, 30, 8, "a", TWV_ERR_FAILED, "TWV_createtrack - latency cannot be < 50 if maxchunks is non-zero.\n"},
        {1, 30, 0, "a", 0x11000002, nullptr},
        {1, 60, 8, "a", TWV_ERR_INUSE, nullptr},
        {2, 60, 8, "a", 0x11000004, nullptr},
    };
    for (auto c : cases) {
        gMessages.clear();
        EXPECT_EQ(Track(kProject0, c.id, c.latency, c.chunks, c.name), c.result) << c.id << " " << c.latency;
        if (c.message) {
            EXPECT_TRUE(Said(c.message)) << c.message;
        }
    }
    EXPECT_TRUE(TWVX_isbank(T(1)->voice));
    EXPECT_FALSE(TWVX_isbank(T(2)->voice));
    gMessages.clear();
    EXPECT_EQ(Track(0x12000000u, 5, 30, 0), TWV_ERR_FAILED);
    EXPECT_TRUE(Said("TWV_createtrack - invalid project handle.\n"));
    // The name is kept in 128 characters: a longer one is refused, not cut.
    EXPECT_EQ(Track(kProject0, 6, 30, 0, std::string(128, 'a').c_str()), TWV_ERR_FAILED);
    EXPECT_EQ(T(6), nullptr);
    // 127 characters and the terminator just fill the 128. Id 6 adds bit 0x40 to the handle.
    EXPECT_EQ(Track(kProject0, 6, 30, 0, std::string(127, 'a').c_str()), int(0x11000040u));
}

TEST_F(Tweave, TrackMemoryLayout) {
    // A track takes 216 bytes and each request 12, so four requests need 264. The size is then cut
    // to a multiple of 16 and 16 is added: 264 gives 272, while 240, already a multiple, gives
    // 256.
    EXPECT_EQ(TWV_trackmemsize(4, 0), 272u);  // 264 rounded up
    EXPECT_EQ(TWV_trackmemsize(2, 0), 256u);  // 240 is aligned: a full 16 more
    EXPECT_EQ(TWV_trackmemsize(4, 8), (216u + 48 + 1000 + 0x20000) / 16 * 16 + 16);
    ASSERT_EQ(AddMap(map), 0);
    ASSERT_GE(Track(kProject0, 0, 60, 8, "a", 2), 0);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(T(0));
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(T(0)->ring), base + 216);
    // Two requests end the ring at 216 + 24 = 240. That is aligned already, yet the stream's
    // memory begins 16 bytes further on, and it gets the rest of the block.
    EXPECT_EQ(fake.lastStreamMemory, base + 256);  // strictly after the ring's end
    EXPECT_EQ(fake.lastStreamSize, TWV_trackmemsize(2, 8) - 256);
    // -1 marks a ring entry without a request, and below, a track without a fade.
    EXPECT_EQ(T(0)->ring[1].request, -1);
    EXPECT_EQ(T(0)->nodevolume, 127);
    EXPECT_EQ(T(0)->volume, 100);
    EXPECT_EQ(T(0)->fadetarget, -1);
}

TEST_F(Tweave, VolumeFadeControlAndStatus) {
    ASSERT_EQ(AddMap(map), 0);
    ASSERT_GE(Track(kProject0, 0, 60, 8), 0);
    // A volume is a percentage and is clamped, not refused: 150 becomes 100, both for the track
    // and for the default.
    EXPECT_EQ(TWV_volume(kAll, 150), 0);
    EXPECT_EQ(T(0)->volume, 100);
    EXPECT_EQ(TWVI_state.defaultvolume, 100);
    EXPECT_EQ(TWV_volume(0x11000001u, 40), 0);
    // The percentage scales the node volume in integers: 127 * 40 / 100 is 50.
    EXPECT_EQ(fake.streamVolume[0], 127 * 40 / 100);
    EXPECT_EQ(TWV_fade(0x11000001u, 64, 1000), 0);
    // A fade target is on the 0 to 127 scale, unlike the volume. The stored percentage follows at
    // once: 64 of 127 is 50 after truncation.
    EXPECT_EQ(T(0)->volume, 50);
    EXPECT_EQ(T(0)->fadetarget, 64);
    EXPECT_TRUE(fake.Logged("fade 0 1000 ms to 64"));

    // Unlike a volume, a controller value above its limit of 127 is an error.
    EXPECT_EQ(TWV_control(kAll, 128), TWV_ERR_FAILED);
    EXPECT_TRUE(Said("TWV_control - CONTROLLER VALUE OUT OF RANGE.\n"));
    EXPECT_EQ(TWV_control(kProject0, 90), 0);
    EXPECT_EQ(T(0)->control, 90);

    TWV_STATUS status;
    gMessages.clear();
    // Track 1 was never created. The message prints the handle 0x11000002 in decimal.
    EXPECT_EQ(TWV_status(0x11000002u, &status), TWV_ERR_BADHANDLE);
    EXPECT_TRUE(Said("TWV_status - bad trackhandle 285212674\n"));
    const int r = Playing(0, 2, 0, 5000, 3000);
    // The result is the handle of the playing request. The total is elapsed plus remaining time,
    // 5000 + 3000.
    EXPECT_EQ(TWV_status(0x11000001u, &status), r);
    EXPECT_EQ(status.node, 2);
    EXPECT_EQ(status.totalms, 8000);
    EXPECT_EQ(status.remainingms, 3000);
}

TEST_F(Tweave, ATwentyFifthTrackIsRefusedAndTheLastTrackStopsTheLibrary) {
    ASSERT_EQ(AddMap(map), 0);
    ASSERT_EQ(AddMap(map), 0);
    for (int id = 0; id < 24; ++id) ASSERT_EQ(Track(kProject0, id, 30, 0), int(kProject0 | 1u << id)) << id;
    // One callback and one synctask serve all 24 tracks; they are registered once, not per track.
    EXPECT_EQ(fake.callbacks, 1);
    EXPECT_EQ(fake.synctasks, 1);
    EXPECT_TRUE(fake.Logged("synctask every 5 after 100"));
    // The limit of 24 holds across projects: the second project has no track yet and is still
    // refused.
    EXPECT_EQ(Track(0x21000000u, 0, 30, 0), TWV_ERR_NOSLOT);
    EXPECT_EQ(T(0, 1), nullptr);
    for (int id = 0; id < 24; ++id) EXPECT_NE(TWV_destroytrack(kProject0 | 1u << id), nullptr) << id;
    EXPECT_EQ(fake.callbacks, 0);
    EXPECT_EQ(fake.synctasks, 0);
    EXPECT_TRUE(Said("( FFFFFFFF )  STOPPED.\n"));
    // Destroying the last track stops the library, and later calls are answered with TWV_ERR_BUSY.
    EXPECT_FALSE(TWVI_state.initialised);
    EXPECT_EQ(TWV_volume(kAll, 50), TWV_ERR_BUSY);
}

TEST_F(Tweave, GuardedOperationsDuringAPassAndAfterAnAbort) {
    ASSERT_EQ(AddMap(map), 0);
    ASSERT_GE(Track(kProject0, 0, 200, 8), 0);
    ASSERT_GE(Track(kProject0, 1, 100, 8), 0);
    // Static, so that the callback can write it without a capture and still be a plain function
    // pointer.
    static int sDuring;
    // Called from within the service pass, so the volume call runs while the library is working
    // and must be turned away.
    TWV_setnodecallback([](uint32_t, int32_t) { sDuring = TWV_volume(kAll, 10); });
    ASSERT_EQ(TWV_jump(0x11000001u, 0, 1), 0);
    TWVI_servicestreams();
    EXPECT_EQ(sDuring, TWV_ERR_BUSY);
    TWV_setnodecallback(nullptr);

    // The master is idle when a follower synchronises to it: without an abort routine the
    // library stops for good.
    TWVX_slots[T(0)->voice].request = -1;
    // Removes the routine that Track installed; with it in place the text would only be captured.
    TWVI_state.abortcallback = nullptr;
    int32_t wait = 0;
    TWVI_select(&Project());
    // The master is named by hand so that choosing a beat has to ask the idle track 0 for its
    // times.
    Project().master = 0;
    TWVI_choosebeat(T(1), 5, 0, &wait);
    TWVI_deselect();
    EXPECT_EQ(TWVI_state.status, 0xFFFFFFFFu);
    EXPECT_EQ(TWV_volume(kAll, 10), TWV_ERR_BUSY);
    EXPECT_EQ(TWV_event(kAll, 0, 0), TWV_ERR_BUSY);
    TWVI_servicestreams();  // does nothing
    // Shutting down clears the abort status, which no other call here does.
    TWV_shutdown();
    EXPECT_EQ(TWVI_state.status, 0u);
}

TEST_F(Tweave, ALoopNodeTakesItsCountedBranchThenTheOther) {
    ASSERT_EQ(AddMap(map), 0);
    ASSERT_GE(Track(kProject0, 0, 200, 8), 0);
    TWV_setnodecallback(RecordMarker);
    TWVI_select(&Project());
    TWV_TRACK* t = T(0);
    // The walk starts from no node, -1, at node 0, which leads on to node 2, the first one that
    // can be played.
    std::vector<int> walk = {TWVI_nextplayable(t, -1, 0)};
    // nextnode picks the branch, counting down loop visits, and nextplayable follows it to a node
    // with a sample. Calling nextnode changes the counts, so it must run once per step.
    for (int i = 0; i < 4; ++i) walk.push_back(TWVI_nextplayable(t, walk.back(), TWVI_nextnode(t, walk.back())));
    TWVI_deselect();
    // 1..127 on visits with counts 3, 2, 1; 0..0 on the fourth; node 3 remaps the marker away.
    EXPECT_EQ(walk, (std::vector<int>{2, 2, 2, 3, 2}));
    ASSERT_EQ(gMarkers.size(), 1u);
    EXPECT_EQ(gMarkers[0], std::make_pair(kProject0, 0));
    EXPECT_EQ(t->sectionnode, 0);
}

TEST_F(Tweave, ADeadEndEndsTheWalk) {
    datakit::TweaveMapSpec map = datakit::DemoTweaveMap();
    // The second branch spans the whole controller range and leads to -1, so node 3 has no
    // successor for a value below 100.
    map.nodes[3].branches = {{100, 127, 0}, {0, 127, -1}};
    ASSERT_EQ(AddMap(datakit::TweaveMapBuild(map)), 0);
    ASSERT_GE(Track(kProject0, 0, 200, 8), 0);
    TWVI_select(&Project());
    EXPECT_EQ(TWVI_nextnode(T(0), 3), -1);
    // Node 3 itself can still be played; only what follows it is missing.
    EXPECT_EQ(TWVI_nextplayable(T(0), 2, 3), 3);
    TWVI_deselect();
    EXPECT_TRUE(Said("( 1drums   )  Dead end.\n"));
}

TEST_F(Tweave, EventsQueueByPriority) {
    ASSERT_EQ(AddMap(map), 0);
    ASSERT_GE(Track(kProject0, 0, 200, 8), 0);
    ASSERT_GE(Track(kProject0, 1, 100, 8), 0);
    const uint32_t tracks = kProject0 | 3;
    ASSERT_EQ(TWV_event(tracks, 1, 4), 0);
    ASSERT_EQ(TWV_event(tracks, 0, 5), 0);
    ASSERT_EQ(TWV_event(tracks, 1, 5), 0);
    const TWV_EVENT* q = Project().queue;
    // The higher priority stands first, and equal priorities keep their order of arrival: both
    // events of priority 5 come before the earlier one of priority 4.
    EXPECT_EQ(q[0].event, 0);
    EXPECT_EQ(q[1].event, 1);
    EXPECT_EQ(q[1].priority, 5);
    EXPECT_EQ(q[2].priority, 4);
    // A set bit means that the track has nothing left to do for this event. Only bits 0 and 1 are
    // clear, for the two tracks still to take it; the event can retire once the mask is all ones.
    EXPECT_EQ(q[0].mask, ~3u);
    EXPECT_EQ(q[0].sync, 1);  // no master yet
    EXPECT_EQ(TWV_eventcount(kAll), 3);
    // Starts at a value other than 0 to show that the call writes it.
    uint32_t deadline = 7;
    EXPECT_EQ(TWV_currentevent(kAll, &deadline), 0);
    EXPECT_EQ(deadline, 0u);
    gMessages.clear();
    EXPECT_EQ(TWV_event(tracks, 2, 5), TWV_ERR_FAILED);
    EXPECT_TRUE(Said("TWV_event - EVENT OUT OF RANGE.\n"));

    // Priority 2 lands at the head only above lower ones; there it stops and resumes every track.
    fake.log.clear();
    // The events of priority 5 are still queued, so this one lands behind them and purges nothing.
    ASSERT_EQ(TWV_event(tracks, 1, 2), 0);
    EXPECT_FALSE(fake.Logged("purge 0"));
    EXPECT_EQ(TWV_clearevents(kAll), 0);
    EXPECT_EQ(TWV_eventcount(kAll), 0);
    ASSERT_EQ(TWV_event(tracks, 1, 2), 0);
    EXPECT_EQ(q[0].priority, 1);
    EXPECT_EQ(q[0].sync, 1);
    // Both streams are purged before either is resumed, and 4096 is the rate of normal pitch.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"purge 0", "purge 1", "rate 0 4096", "rate 1 4096"}));
    EXPECT_EQ(TWV_eventcount(0x21000000u), 0);  // only slot 0, and only when it matches
}

TEST_F(Tweave, BeatChoiceBySyncMode) {
    datakit::TweaveMapSpec desc = datakit::DemoTweaveMap();
    desc.nodes[2].bars = 2;  // the master's sample: two bars of four 1000 ms beats
    ASSERT_EQ(AddMap(datakit::TweaveMapBuild(desc)), 0);
    ASSERT_GE(Track(kProject0, 0, 200, 8), 0);
    ASSERT_GE(Track(kProject0, 1, 100, 8), 0);
    // Track 0 is the master, 5000 ms into an 8000 ms sample; the cases below are worked out from
    // these times.
    Playing(0, 2, 0, 5000, 3000);
    TWVI_select(&Project());
    Project().master = TWVI_findmaster(&Project());
    ASSERT_EQ(Project().master, 0);
    // Row one: 3000 - 2000 is a wait of 1000, so both samples end together. Row two: 1000 is less
    // than the latency of 1500, so the master's 8000 is added. Row three: 1100 lies in the third
    // 500 ms beat, so beat 4 is next, at 1500, which is 400 later.
    struct {
        int latency, target, section, beat, wait;
    } cases[] = {
        {100, 5, 0, 1, 1000},   // end-aligned: 3000 left, a 2000 ms target
        {1500, 5, 0, 1, 9000},  // ... pushed a whole master sample on to cover the latency
        {100, 5, 4, 4, 400},    // next beat: (5000 + 100) mod 2000 = 1100, beats of 500
        {100, 7, 6, 1, 4900},   // grid of 1000 ms from the bar's start at 4000, as counted
    };
    for (auto c : cases) {
        T(1)->latency = uint16_t(c.latency);
        // Preset to -1 so that a wait that was never written would show.
        int32_t wait = -1;
        EXPECT_EQ(TWVI_choosebeat(T(1), c.target, c.section, &wait), c.beat) << c.section << " " << c.latency;
        EXPECT_EQ(wait, c.wait) << c.section << " " << c.latency;
    }
    TWVI_deselect();
}

TEST_F(Tweave, JumpsAreCheckedAndTakeTheHead) {
    ASSERT_EQ(AddMap(map), 0);
    ASSERT_GE(Track(kProject0, 1, 100, 8), 0);
    gMessages.clear();
    // The demo map's nodes end at 7, so 8 is the first illegal one. The handle names track 1.
    EXPECT_EQ(TWV_jump(kProject0 | 2, 8, 0), TWV_ERR_FAILED);
    EXPECT_TRUE(Said("TWV_jump - ILLEGAL NODE 8\n"));
    EXPECT_EQ(TWV_jump(kProject0 | 2, 2, 0), 0);  // node 2 belongs to track 0
    // The call succeeds but queues nothing, as track 1 doesn't own the node. A queued jump would
    // have left the mask at ~2, as below.
    EXPECT_EQ(Project().queue[0].mask, 0u);
    EXPECT_EQ(TWV_jump(kProject0 | 2, 4, 0), 0);
    // A jump shares the queue with events and is stored as -1 - node, here -5 for node 4, so it
    // can't be mistaken for an event number.
    EXPECT_EQ(Project().queue[0].event, -5);
    EXPECT_EQ(Project().queue[0].mask, ~2u);
    EXPECT_EQ(Project().queue[0].sync, 1);
}

TEST_F(Tweave, AJumpQueuesItsFirstSampleHeldForTheLatency) {
    ASSERT_EQ(AddMap(map), 0);
    ASSERT_GE(Track(kProject0, 0, 200, 8), 0);
    TWV_setnodecallback(RecordMarker);
    ASSERT_EQ(TWV_jump(kProject0 | 1, 0, 1), 0);
    const uint32_t start = TWVX_time();
    TWVI_servicestreams();
    EXPECT_EQ(T(0)->node, 2);
    // The sample is queued held, and its release is set one latency, 200 ms, after the jump.
    EXPECT_EQ(T(0)->holdrelease, start + 200);
    EXPECT_TRUE(fake.Logged("queue 0 hold -1 offset 0"));
    EXPECT_TRUE(Said("( 1drums   )  Queue node 2, offset 0x0, beat 0\n"));
    EXPECT_EQ(gMarkers, (std::vector<std::pair<uint32_t, int32_t>>{{kProject0, 0}}));
    EXPECT_EQ(TWV_eventcount(kAll), 0);  // every track took it: retired at once
    // Stops 10 ms short of the release time: a pass also releases a hold that is about to fall
    // due.
    AdvanceMs(190);
    TWVI_servicestreams();
    EXPECT_TRUE(fake.Logged("hold 256 0"));
    EXPECT_EQ(T(0)->holdrelease, 0u);
}

TEST_F(Tweave, AnEventRetiresWhenEveryTrackTookItAndItsEndTimePassed) {
    ASSERT_EQ(AddMap(map), 0);
    ASSERT_GE(Track(kProject0, 0, 200, 8), 0);
    ASSERT_GE(Track(kProject0, 1, 100, 8), 0);
    TWV_setnodecallback(RecordMarker);
    Playing(0, 2, 0, 5000, 3000);
    const int follower = Playing(1, 5, 4, 500, 1500);
    fake.log.clear();

    // Event 0: track 0 keeps going, track 1 jumps to its second part on the master's grid.
    ASSERT_EQ(TWV_event(kProject0 | 3, 0, 0x40 | 5), 0);
    const uint32_t now = TWVX_time();
    TWVI_servicestreams();
    // Both tracks have taken the event, but it stays queued until its end time.
    EXPECT_EQ(Project().queue[0].mask, kAll);
    EXPECT_EQ(T(1)->node, 7);
    EXPECT_EQ(T(1)->sectionnode, 6);
    EXPECT_EQ(gMarkers.back(), std::make_pair(kProject0, 6));
    // 5100 mod 2000 is 1100, which leaves 900 to the next grid line. The event's end time is the
    // same moment.
    EXPECT_EQ(T(1)->waituntil, now + 900);  // (5000 + 100) on a 2000 ms grid
    EXPECT_EQ(Project().queue[0].endtime, now + 900);
    EXPECT_EQ(TWV_eventcount(kAll), 1);  // not before its end time

    // The follower's times after those 900 ms: 500 + 900 elapsed and 1500 - 900 remaining.
    fake.Set(follower, 2, 1400, 600, 600);  // its buffer is read to the end
    AdvanceMs(900);
    TWVI_servicestreams();
    EXPECT_EQ(TWV_eventcount(kAll), 0);
    EXPECT_TRUE(Said("( FFFFFFFF )  event 0 done\n"));
    EXPECT_TRUE(fake.Logged("queue 1 hold 100 offset 18000"));  // node 7, not the node after it

    // Event 1 halves track 0's node volume; the volumes are set when it retires.
    ASSERT_EQ(TWV_event(kProject0 | 3, 1, 0x40 | 5), 0);
    TWVI_servicestreams();
    EXPECT_EQ(TWV_eventcount(kAll), 0);
    EXPECT_EQ(T(0)->nodevolume, 64);
    EXPECT_EQ(fake.streamVolume[0], 64);
    // Holds the number of the event that changed the node volume, so that ending this event can
    // undo it; -1 means there is nothing to restore.
    EXPECT_EQ(T(0)->eventrestore, 1);

    // Ending the event gives the track its node volume back.
    ASSERT_EQ(TWV_event(kProject0 | 1, 1, -1), 0);
    EXPECT_EQ(T(0)->nodevolume, 127);
    EXPECT_EQ(fake.streamVolume[0], 127);
    EXPECT_EQ(T(0)->eventrestore, -1);
}

TEST_F(Tweave, ATwinTakesOverFromItsTwinWhenItsHoldIsReleased) {
    ASSERT_EQ(AddMap(map), 0);
    ASSERT_EQ(AddMap(map), 0);
    ASSERT_GE(Track(kProject0, 0, 200, 8), 0);
    ASSERT_GE(Track(0x21000000u, 0, 200, 8), 0);
    ASSERT_EQ(TWV_settwinfade(0x21000000u, 750), 0);
    // Twins are the tracks with the same id in two instances of one map.
    TWV_TRACK* old = T(0, 0);
    TWV_TRACK* twin = T(0, 1);
    old->nodevolume = 100;
    old->volume = 80;
    twin->node = 2;
    twin->sectionnode = 0;
    twin->nodevolume = 0;
    twin->nodeflags = TWV_NODE_TWIN;
    // Close enough for the next pass to release it, and the release is what starts the takeover.
    twin->holdrelease = TWVX_time() + 20;
    // A made-up handle, 837 in decimal, which is how it appears in the log below.
    twin->request = 0x345;
    TWVI_servicestreams();
    EXPECT_TRUE(fake.Logged("fade 1 750 ms to 100"));
    EXPECT_TRUE(fake.Logged("fade 0 750 ms to 0"));
    EXPECT_TRUE(fake.Logged("hold 837 0"));
    // The new track takes over both the node volume and the volume percentage of the old one,
    // whose own volume drops to 0.
    EXPECT_EQ(twin->nodevolume, 100);
    EXPECT_EQ(twin->volume, 80);
    EXPECT_EQ(old->volume, 0);
    EXPECT_EQ(twin->nodeflags & TWV_NODE_TWIN, 0);
    EXPECT_TRUE(Said("( 2drums   )  fade up, fade down twin tracks d1000001\n"));
}

TEST_F(Tweave, PauseStopsThePassesAndResumeRestoresThePitch) {
    ASSERT_EQ(AddMap(map), 0);
    ASSERT_GE(Track(kProject0, 0, 200, 8), 0);
    ASSERT_EQ(TWV_pause(kAll, 1), 0);
    EXPECT_TRUE(TWVI_state.paused);
    EXPECT_TRUE(T(0)->paused);
    EXPECT_TRUE(fake.Logged("rate 0 0"));
    // A jump is accepted during a pause and stays queued; the node remains -1 until the first pass
    // after resuming.
    ASSERT_EQ(TWV_jump(kProject0 | 1, 0, 1), 0);
    TWVI_servicestreams();
    EXPECT_EQ(T(0)->node, -1);
    ASSERT_EQ(TWV_pause(kAll, 0), 0);
    EXPECT_TRUE(fake.Logged("rate 0 4096"));
    TWVI_servicestreams();
    EXPECT_EQ(T(0)->node, 2);
    ASSERT_EQ(TWV_stop(kProject0), 0);
    EXPECT_EQ(T(0)->node, -1);
    EXPECT_TRUE(fake.Logged("purge 0"));
}

TEST_F(Tweave, BankTracksPlayTheirNodesBeatByBeat) {
    ASSERT_EQ(AddMap(map), 0);
    ASSERT_GE(Track(kProject0, 0, 30, 0), 0);
    ASSERT_EQ(TWV_jump(kProject0 | 1, 0, 1), 0);
    TWVI_servicebanks();
    // Node 2's sample starts at patch 1 (position 0 - 1 + beat 1 = patch 0).
    EXPECT_TRUE(fake.Logged("play bank 0 patch 0"));
    // The field names the beat to play next, so it reads 2 as soon as beat 1 has started.
    EXPECT_EQ(T(0)->beat, 2);
    EXPECT_EQ(T(0)->beatlength, 2000);
    for (int beat = 2; beat <= 4; ++beat) {
        // Beyond the longest patch used here, patch 3 with 400 ms, so the next pass finds the
        // voice finished and starts the next beat.
        fake.voicePosition[TWVX_slots[T(0)->voice].voice] = 1000;  // the patch has played out
        TWVI_servicebanks();
        EXPECT_TRUE(fake.Logged(Str("play bank 0 patch %d", beat - 1))) << beat;
    }
    EXPECT_EQ(T(0)->beat, 0);
    EXPECT_EQ(T(0)->node, 2);
}

// The same library over the real sound library (on the null sink): a bank track's first beat.
TEST(TweaveSound, ABankTrackPlaysItsBeatThroughTheSoundLibrary) {
    THREAD_init();
    TIMER_init(100);
    // Without the fixture this test has to prepare the sound library and reset the global state
    // itself, at the end as well.
    DSound_Reset();
    DSound_SetBackend("null");
    SNDSYS_close();
    SNDSYS_setvoices(0, 16);
    // Static and aligned to 16: the sound library works inside this block until it is closed.
    alignas(16) static uint8_t block[262144];
    ASSERT_EQ(SNDSYS_init(block, sizeof block), 0);
    const datakit::Bytes bank = datakit::EngineToneBank(440.0, 4, 0);
    const datakit::Bytes map = datakit::TweaveMapBuild(datakit::DemoTweaveMap());
    ASSERT_EQ(TWV_addmapfile(map.data(), uint32_t(map.size())), 0);
    alignas(16) static uint8_t memory[512];
    ASSERT_EQ(TWV_createtrack(kProject0, 0, "demo", 30, nullptr, 4, 0, memory, TWV_trackmemsize(4, 0), bank.data()),
              int(kProject0 | 1));
    const TWV_TRACK* track = TWVI_projects[0].tracks[0];
    ASSERT_EQ(TWV_jump(kProject0 | 1, 0, 1), 0);
    TWVI_servicebanks();
    const int voice = TWVX_slots[track->voice].voice;
    EXPECT_EQ(SND_isdone(voice), 0);
    int32_t elapsed = -1, remaining = -1;
    EXPECT_EQ(TWVX_status(track->voice, &elapsed, &remaining), voice);
    EXPECT_EQ(elapsed, 0);
    // Nothing has advanced the voice, so the whole length remains: 4410 / 22050 is 0.2 seconds.
    EXPECT_EQ(remaining, 200);  // 4410 samples at 22050 Hz
    EXPECT_EQ(TWV_volume(kAll, 50), 0);
    // Half of 127 is 63.5, so the tolerance allows for rounding on the way through the sound
    // library.
    EXPECT_NEAR(SND_getvolume(voice), 63, 1);
    // Hands back the block given at creation, so the caller can reuse it. As this was the only
    // track, the library stops too and its voice ends.
    EXPECT_EQ(TWV_destroytrack(kAll), static_cast<const void*>(memory));
    EXPECT_EQ(SND_isdone(voice), 1);
    EXPECT_FALSE(TWVI_state.initialised);
    SNDSYS_close();
    DSound_Reset();
    TIMER_restore();
    TWVI_state = TWVI_STATE{false, false, 0, nullptr, nullptr, nullptr, nullptr, 100, " "};
}

}  // namespace tweave_test
