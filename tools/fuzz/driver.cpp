// A small coverage-guided mutation fuzzer with a fixed seed, so that a run can be repeated.
// In the fuzz build every library is compiled with -fsanitize-coverage=trace-pc; each block
// calls __sanitizer_cov_trace_pc, which marks the edge (previous block, this block) in a map.
// An input that marks a new edge joins the corpus. Elsewhere the map stays empty and the
// driver degrades to plain mutation of the seeds.
//
//   tz2_fuzz [--runs N] [--seconds S] [--seed K] [--crashes DIR] [--found DIR] [--list] [target...]
//   tz2_fuzz --replay FILE target
//
// With no target named, every target runs in turn (N runs or S seconds each), each in a process
// of its own started from the driver's clean state: what one target set up (a GUI, a file system)
// and the edges it saw reach no other. A crash is reported by the sanitizer; its death callback
// saves the input first. Crashing inputs, once mended, are kept in the --found folder
// (tools/fuzz/found) under the name they were saved with (target-hash): each joins its target's
// seeds, so every run replays it first.
//
// What a target's readers print about bad input goes to a file of the run's own, kept for the
// input being run only; a fault prints its first lines. Each target ends with one line: its
// runs, edges, corpus, found inputs, fault, and the assert boxes its inputs raised by where.
#include "tools/fuzz/fuzz.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// The sanitizer's runtime, when the build has one.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));

namespace fuzz {
namespace {

std::vector<Target>& Registry() {
    static std::vector<Target> targets;
    return targets;
}

// Edge coverage: a hashed pair of block addresses indexes a map of hit flags.
constexpr uint32_t kMapSize = 1u << 16;
uint8_t gMap[kMapSize];
// Only the thread running the target traces: the file system's device threads would fill the
// map with edges no input chose.
thread_local uintptr_t gPrevious;
thread_local bool gTracing;

struct Rng {
    uint64_t s;
    uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return uint32_t(s >> 16);
    }
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};

const uint32_t kInteresting[] = {0, 1, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000,
                                 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 64, 4096};
constexpr size_t kMaxInput = 1 << 20;

void Mutate(Bytes& b, const std::vector<Bytes>& corpus, Rng& rng) {
    int steps = 1 + int(rng.Below(4));
    for (int i = 0; i < steps; ++i) {
        switch (rng.Below(8)) {
        case 0:  // flip a bit
            if (!b.empty()) b[rng.Below(uint32_t(b.size()))] ^= uint8_t(1u << rng.Below(8));
            break;
        case 1:  // set a byte
            if (!b.empty()) b[rng.Below(uint32_t(b.size()))] = uint8_t(rng.Next());
            break;
        case 2: {  // an interesting little-endian word
            if (b.size() < 4) break;
            uint32_t v = kInteresting[rng.Below(sizeof(kInteresting) / sizeof(kInteresting[0]))];
            size_t at = rng.Below(uint32_t(b.size() - 3));
            for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
            break;
        }
        case 3: {  // insert bytes
            if (b.size() >= kMaxInput) break;
            size_t at = rng.Below(uint32_t(b.size() + 1));
            size_t n = 1 + rng.Below(16);
            b.insert(b.begin() + long(at), n, uint8_t(rng.Next()));
            break;
        }
        case 4: {  // delete bytes
            if (b.empty()) break;
            size_t at = rng.Below(uint32_t(b.size()));
            size_t n = 1 + rng.Below(uint32_t(std::min<size_t>(16, b.size() - at)));
            b.erase(b.begin() + long(at), b.begin() + long(at + n));
            break;
        }
        case 5:  // cut the tail
            if (!b.empty()) b.resize(rng.Below(uint32_t(b.size())));
            break;
        case 6: {  // splice a piece of another input in
            const Bytes& o = corpus[rng.Below(uint32_t(corpus.size()))];
            if (o.empty() || b.size() >= kMaxInput) break;
            size_t from = rng.Below(uint32_t(o.size()));
            size_t n = 1 + rng.Below(uint32_t(std::min<size_t>(64, o.size() - from)));
            size_t at = rng.Below(uint32_t(b.size() + 1));
            b.insert(b.begin() + long(at), o.begin() + long(from), o.begin() + long(from + n));
            break;
        }
        default: {  // copy a run of bytes over another place
            if (b.size() < 8) break;
            size_t n = 1 + rng.Below(8);
            size_t from = rng.Below(uint32_t(b.size() - n));
            size_t to = rng.Below(uint32_t(b.size() - n));
            std::memmove(b.data() + to, b.data() + from, n);
            break;
        }
        }
    }
}

// What the death callback needs to save the input being run.
const Target* gCurrent;
const Bytes* gInput;
std::string gCrashFolder = "crashes";
std::string gFoundFolder;

// What a target's process tells the driver, in memory both share.
struct Report {
    long runs;
    int edges;
    size_t seeds, found, corpus;
    int finished;
    char saved[512];  // where the crashing input went
    char boxes[1024];
};
Report* gReport;

void SaveCurrent() {
    static bool saved = false;  // the death callback and the abort handler may both come
    if (!gCurrent || !gInput || saved) return;
    saved = true;
    mkdir(gCrashFolder.c_str(), 0777);
    uint32_t h = 2166136261u;
    for (uint8_t c : *gInput) h = (h ^ c) * 16777619u;
    char path[512];
    std::snprintf(path, sizeof(path), "%s/%s-%08x", gCrashFolder.c_str(), gCurrent->name, h);
    if (FILE* f = std::fopen(path, "wb")) {
        if (!gInput->empty()) std::fwrite(gInput->data(), 1, gInput->size(), f);
        std::fclose(f);
        if (gReport) std::snprintf(gReport->saved, sizeof(gReport->saved), "%s", path);
        else std::fprintf(stderr, "fuzz: crashing input of %s saved as %s\n", gCurrent->name, path);
    }
}

// Without a sanitizer a crash is a signal: save the input, then die of the signal.
void OnFatalSignal(int sig) {
    SaveCurrent();
    signal(sig, SIG_DFL);
    raise(sig);
}

int NewEdges() {
    int found = 0;
    static uint8_t seen[kMapSize];
    for (uint32_t i = 0; i < kMapSize; ++i) {
        if (gMap[i] && !seen[i]) {
            seen[i] = 1;
            ++found;
        }
    }
    std::memset(gMap, 0, sizeof(gMap));
    return found;
}

// The readers' reports of the input before this one are of no use: the file keeps this one's.
bool gCapturing;
void ForgetOutput() {
    if (!gCapturing) return;
    if (ftruncate(2, 0) == 0) lseek(2, 0, SEEK_SET);
}

void RunOne(const Target& t, const Bytes& input) {
    ForgetOutput();
    gInput = &input;
    gPrevious = 0;
    gTracing = true;
    t.run(input.empty() ? nullptr : input.data(), input.size());
    gTracing = false;
    gInput = nullptr;
}

// The inputs of the found folder saved for this target.
std::vector<Bytes> FoundInputs(const Target& t) {
    std::vector<Bytes> inputs;
    DIR* dir = gFoundFolder.empty() ? nullptr : opendir(gFoundFolder.c_str());
    if (!dir) return inputs;
    const std::string prefix = std::string(t.name) + "-";
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) names.push_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        FILE* f = std::fopen((gFoundFolder + "/" + name).c_str(), "rb");
        if (!f) continue;
        Bytes input;
        for (int c; (c = std::fgetc(f)) != EOF;) input.push_back(uint8_t(c));
        std::fclose(f);
        inputs.push_back(std::move(input));
    }
    return inputs;
}

struct Result {
    size_t seeds = 0;
    size_t found = 0;
    long runs = 0;
    size_t corpus = 0;
    int edges = 0;
};

Result Fuzz(const Target& t, long runs, double seconds, uint64_t seed) {
    gCurrent = &t;
    Result r;
    Rng rng{seed ^ 0x9E3779B97F4A7C15ull};
    std::vector<Bytes> corpus = t.seeds();
    r.seeds = corpus.size();
    std::vector<Bytes> found = FoundInputs(t);
    r.found = found.size();
    for (Bytes& input : found) corpus.push_back(std::move(input));
    if (corpus.empty()) corpus.push_back({});
    for (const Bytes& s : corpus) {
        RunOne(t, s);
        r.edges += NewEdges();
        ++r.runs;
        if (gReport) gReport->runs = r.runs;
    }
    auto start = std::chrono::steady_clock::now();
    while ((runs <= 0 || r.runs < runs)) {
        if (seconds > 0 && (r.runs & 63) == 0) {
            std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
            if (spent.count() >= seconds) break;
        }
        Bytes input = corpus[rng.Below(uint32_t(corpus.size()))];
        Mutate(input, corpus, rng);
        RunOne(t, input);
        ++r.runs;
        if (gReport) gReport->runs = r.runs;
        if (int n = NewEdges()) {
            r.edges += n;
            if (corpus.size() < 4096) corpus.push_back(std::move(input));
            if (gReport) {
                gReport->edges = r.edges;
                gReport->corpus = corpus.size();
            }
        }
    }
    r.corpus = corpus.size();
    gCurrent = nullptr;
    return r;
}

// The first lines of the fault's report among what the target's process wrote, from the
// sanitizer's first line (or the last lines, when no sanitizer spoke).
void PrintFault(FILE* results, const std::string& capture) {
    std::vector<std::string> lines;
    if (FILE* f = std::fopen(capture.c_str(), "r")) {
        char line[1024];
        while (std::fgets(line, sizeof(line), f)) lines.emplace_back(line);
        std::fclose(f);
    }
    size_t from = lines.size() > 20 ? lines.size() - 20 : 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("ERROR: AddressSanitizer") != std::string::npos ||
            lines[i].find("runtime error:") != std::string::npos) {
            from = i;
            break;
        }
    for (size_t i = from; i < lines.size() && i < from + 24; ++i) std::fprintf(results, "    %s", lines[i].c_str());
    if (from + 24 < lines.size()) std::fprintf(results, "    ... (%zu lines more in %s)\n", lines.size() - from - 24, capture.c_str());
}

// One target in a process of its own; its line, and the first lines of its fault. True when
// it ran without a fault.
bool FuzzApart(const Target& t, long runs, double seconds, uint64_t seed, FILE* results) {
    auto* report = static_cast<Report*>(
        mmap(nullptr, sizeof(Report), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (report == MAP_FAILED) {
        std::fprintf(results, "%-17s cannot share memory with its process\n", t.name);
        return false;
    }
    new (report) Report{};
    const std::string capture = std::string(WorkFolder()) + "/" + t.name + ".out";
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        int fd = open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) std::fprintf(stderr, "tz2_fuzz: cannot write %s: the readers' reports follow\n", capture.c_str());
        if (fd >= 0) {
            dup2(fd, 2);
            close(fd);
            gCapturing = true;
        }
        gReport = report;
        if (CountBoxes) CountBoxes();
        Result r = Fuzz(t, runs, seconds, seed);
        report->runs = r.runs;
        report->edges = r.edges;
        report->seeds = r.seeds;
        report->found = r.found;
        report->corpus = r.corpus;
        if (BoxCounts) std::snprintf(report->boxes, sizeof(report->boxes), "%s", BoxCounts().c_str());
        report->finished = 1;
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    bool clean = false;
    if (child < 0) {
        std::fprintf(results, "%-17s cannot start its process\n", t.name);
    } else {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        clean = report->finished && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::fprintf(results, "%-17s %8ld runs, %5d edges, corpus %4zu, %zu found inputs, %s%s; boxes: %s\n", t.name,
                     report->runs, report->edges, report->corpus, report->found, clean ? "no fault" : "FAULT",
                     report->finished && !report->seeds ? ", NO SEEDS" : "", report->boxes[0] ? report->boxes : "none");
        if (!clean) {
            if (WIFSIGNALED(status)) std::fprintf(results, "    ended by signal %d\n", WTERMSIG(status));
            if (report->saved[0]) std::fprintf(results, "    crashing input saved as %s\n", report->saved);
            PrintFault(results, capture);
        }
    }
    std::fflush(results);
    const bool seeded = report->seeds != 0;
    munmap(report, sizeof(Report));
    return clean && seeded;
}

const Target* FindTarget(const char* name) {
    for (const Target& t : Registry())
        if (std::strcmp(t.name, name) == 0) return &t;
    return nullptr;
}

}  // namespace

Registrar::Registrar(const char* name, void (*run)(const uint8_t*, size_t), std::vector<Bytes> (*seeds)()) {
    Registry().push_back({name, run, seeds});
}

const std::vector<Target>& Targets() { return Registry(); }

const char* WorkFolder() {
    static std::string folder;
    if (folder.empty()) {
        const char* root = std::getenv("TZ2_ROOT");
        folder = std::string(root ? root : "/tmp") + "/fuzzwork";
        // The root too, as a fresh build has none yet.
        for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
            mkdir(folder.substr(0, at).c_str(), 0777);
        mkdir(folder.c_str(), 0777);
    }
    return folder.c_str();
}

}  // namespace fuzz

// Not traced itself, or every call would call it again.
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_pc() {
    if (!fuzz::gTracing) return;
    uintptr_t pc = uintptr_t(__builtin_return_address(0));
    fuzz::gMap[(pc ^ fuzz::gPrevious) & (fuzz::kMapSize - 1)] = 1;
    fuzz::gPrevious = pc >> 1;
}

int main(int argc, char** argv) {
    long runs = 0;
    double seconds = 0;
    uint64_t seed = 1;
    const char* replay = nullptr;
    std::vector<const char*> names;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        if (a == "--runs" && more) runs = std::atol(argv[++i]);
        else if (a == "--seconds" && more) seconds = std::atof(argv[++i]);
        else if (a == "--seed" && more) seed = std::strtoull(argv[++i], nullptr, 0);
        else if (a == "--crashes" && more) fuzz::gCrashFolder = argv[++i];
        else if (a == "--found" && more) fuzz::gFoundFolder = argv[++i];
        else if (a == "--replay" && more) replay = argv[++i];
        else if (a == "--list") {
            for (const fuzz::Target& t : fuzz::Targets()) std::printf("%s\n", t.name);
            return 0;
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "tz2_fuzz: unknown option %s\n", a.c_str());
            return 2;
        } else names.push_back(argv[i]);
    }
    if (runs <= 0 && seconds <= 0) runs = 10000;
    if (__sanitizer_set_death_callback) {
        __sanitizer_set_death_callback(fuzz::SaveCurrent);
        // The undefined-behaviour checks end the run by aborting (abort_on_error=1), which
        // does not pass through the death callback.
        signal(SIGABRT, fuzz::OnFatalSignal);
    } else {
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(sig, fuzz::OnFatalSignal);
    }
    // The readers' own reports of bad input would drown the results: they go nowhere, the
    // results to the original standard output.
    FILE* results = fdopen(dup(1), "w");
    if (!results || !std::freopen("/dev/null", "w", stdout)) return 2;
    setenv("TZ2_HEADLESS", "1", 0);
    setenv("TZ2_VIRTUAL_TIME", "1", 0);

    std::vector<const fuzz::Target*> chosen;
    for (const char* n : names) {
        const fuzz::Target* t = fuzz::FindTarget(n);
        if (!t) {
            std::fprintf(stderr, "tz2_fuzz: no target %s (--list names them)\n", n);
            return 2;
        }
        chosen.push_back(t);
    }
    if (chosen.empty())
        for (const fuzz::Target& t : fuzz::Targets()) chosen.push_back(&t);

    if (replay) {
        if (chosen.size() != 1) {
            std::fprintf(stderr, "tz2_fuzz: --replay takes one target\n");
            return 2;
        }
        FILE* f = std::fopen(replay, "rb");
        if (!f) {
            std::fprintf(stderr, "tz2_fuzz: cannot read %s\n", replay);
            return 2;
        }
        fuzz::Bytes input;
        int c;
        while ((c = std::fgetc(f)) != EOF) input.push_back(uint8_t(c));
        std::fclose(f);
        fuzz::gCurrent = chosen[0];
        fuzz::RunOne(*chosen[0], input);
        std::fprintf(results, "%s: replayed %zu bytes, no fault\n", chosen[0]->name, input.size());
        return 0;
    }
    // A target whose seed writer fails mutates nothing but noise and reaches little of its
    // reader: that is a fault of the target, reported after the runs.
    int status = 0;
    for (const fuzz::Target* t : chosen)
        if (!fuzz::FuzzApart(*t, runs, seconds, seed, results)) status = 1;
    return status;
}
