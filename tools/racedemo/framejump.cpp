// Finds the frames of a run that jump: a frame that differs far more from both its neighbours
// than they differ from each other, as when the camera leaps somewhere for a moment.
//   tz2_framejump [--list] FRAME.png FRAME.png FRAME.png...
// The frames are taken in the order given. Two frames differ by the mean of the absolute channel
// differences (0..255) of the pictures halved in each direction. A leap may last a few frames
// before the camera swings back, so a frame is set against neighbours at several distances k,
// from 1 to kWidest frames before and after it: it jumps when for some k its differences from
// both frame i-k and frame i+k exceed kFloor and kRatio times the difference of those two.
// Prints a line per jumping frame ("jump FRAME: k before after against across"), then "N frames,
// J jumps, median difference M" (of neighbouring frames); with --list each frame's difference
// from the next too. Exit 0 when no frame jumps, 1 when some do, 2 on bad input.
#include "../cubedemo/pngload.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace {

// Three times as different from both neighbours as they are from each other, and at least 8
// levels apart on average: the cars' motion, a car crossing close by in a crash, a blinking lamp
// and the HUD's figures stay below that.
const double kRatio = 3.0;
const double kFloor = 8.0;
const int kGaps[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32};
const int kWidest = 32;

struct Frame {
    const char* path = nullptr;
    unsigned w = 0, h = 0;
    std::vector<uint8_t> rgb;  // halved in both directions
};

bool Load(const char* path, Frame* f) {
    unsigned w, h;
    std::vector<uint8_t> full;
    if (!LoadRgbPng(path, &w, &h, &full)) return false;
    f->path = path;
    f->w = w / 2;
    f->h = h / 2;
    f->rgb.assign(size_t(f->w) * f->h * 3, 0);
    for (unsigned y = 0; y < f->h; ++y)
        for (unsigned x = 0; x < f->w; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t top = (size_t(2 * y) * w + 2 * x) * 3 + c, bottom = top + size_t(w) * 3;
                const unsigned sum = full[top] + full[top + 3] + full[bottom] + full[bottom + 3];
                f->rgb[(size_t(y) * f->w + x) * 3 + c] = uint8_t((sum + 2) / 4);
            }
    return true;
}

double Difference(const Frame& a, const Frame& b) {
    uint64_t sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) sum += unsigned(std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    return a.rgb.empty() ? 0.0 : double(sum) / double(a.rgb.size());
}

// The frames of the widest window round the frame judged, loaded once each, and the
// differences worked out once each.
class Window {
public:
    Window(char** paths, int count) : m_paths(paths), m_count(count) {}
    // Frame i, loading frames up to i + kWidest; false when a frame cannot be read or differs in size.
    bool Reach(int i) {
        while (m_loaded < m_count && m_loaded <= i + kWidest) {
            m_frames.emplace_back();
            if (!Load(m_paths[m_loaded], &m_frames.back())) return false;
            const Frame& first = m_frames.front();
            if (m_frames.back().w != first.w || m_frames.back().h != first.h) {
                std::fprintf(stderr, "%s and %s differ in size\n", first.path, m_frames.back().path);
                return false;
            }
            ++m_loaded;
        }
        while (m_base < i - kWidest) {
            m_frames.pop_front();
            m_differences.erase(m_differences.begin(), m_differences.lower_bound({m_base + 1, 0}));
            ++m_base;
        }
        return true;
    }
    const Frame& At(int i) const { return m_frames[size_t(i - m_base)]; }
    double Between(int a, int b) {
        const auto key = std::make_pair(a, b);
        const auto found = m_differences.find(key);
        if (found != m_differences.end()) return found->second;
        return m_differences[key] = Difference(At(a), At(b));
    }

private:
    char** m_paths;
    int m_count;
    int m_loaded = 0, m_base = 0;
    std::deque<Frame> m_frames;
    std::map<std::pair<int, int>, double> m_differences;
};

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    bool list = false;
    if (argc > 1 && std::strcmp(argv[1], "--list") == 0) {
        list = true;
        first = 2;
    }
    const int count = argc - first;
    if (count < 3) {
        std::fprintf(stderr, "usage: tz2_framejump [--list] FRAME.png FRAME.png FRAME.png...\n");
        return 2;
    }
    Window window(argv + first, count);
    std::vector<double> steps;
    unsigned jumps = 0;
    for (int i = 0; i < count; ++i) {
        if (!window.Reach(i)) return 2;
        if (i + 1 < count) {
            steps.push_back(window.Between(i, i + 1));
            if (list) std::printf("frame %s: %.2f\n", window.At(i).path, steps.back());
        }
        for (int k : kGaps) {
            if (i - k < 0 || i + k >= count) break;
            const double before = window.Between(i - k, i), after = window.Between(i, i + k);
            if (std::min(before, after) <= kFloor) continue;
            const double across = window.Between(i - k, i + k);
            if (std::min(before, after) <= kRatio * across) continue;
            std::printf("jump %s: %d %.2f %.2f against %.2f\n", window.At(i).path, k, before, after, across);
            ++jumps;
            break;
        }
    }
    std::sort(steps.begin(), steps.end());
    std::printf("%d frames, %u jumps, median difference %.2f\n", count, jumps, steps[steps.size() / 2]);
    return jumps ? 1 : 0;
}
