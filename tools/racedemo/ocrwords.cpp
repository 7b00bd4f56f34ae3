// Whether frames read back by the recogniser hold the words a player should see there, in letters a
// player can tell from what lies behind them:
//   tz2_ocrwords [--outlined] FRAME.png WORDS.tsv [FRAME.png WORDS.tsv]... -- PHRASE...
// WORDS.tsv is tesseract's word table of the frame's page (tz2_ocrprep, three times the frame's
// size). Each phrase must be found on a line of one of the frames, and there its letters must
// stand out from the pixels around them by a contrast of 3:1 at least (the ratio of relative
// luminances, each plus 0.05): grey letters on a grey button fail. Letters drawn in an outline of
// their own (--outlined, the HUD over the moving scene) are measured against their outline, which
// is what keeps them apart from any scene. Prints each phrase missing or too faint, and ends with
// 1 if any.
// A phrase "HEADER ^ WORDS" asks for WORDS under the phrase HEADER: below it, across the same
// columns of pixels (a list's cell under its column's header).
// Letters the recogniser confuses count as one (l, i, 1, |, ! and o, 0), case and spacing do not
// count, and a phrase of five or more letters may have one letter misread. A phrase shorter than
// four letters ("On", "7", "8th") must be whole words of a line; a longer one may lie inside one.
#include "../cubedemo/pngload.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kPageScale = 3;         // the page's pixels per frame pixel
constexpr double kLeastContrast = 3.0;

char Folded(char c) {
    const char lower = char(std::tolower(static_cast<unsigned char>(c)));
    switch (lower) {
    case 'i':
    case '1':
    case '|':
    case '!':
        return 'l';
    case '0':
        return 'o';
    default:
        return lower;
    }
}

// The text folded, without its spaces.
std::string Compact(const std::string& text) {
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out += Folded(c);
    return out;
}

struct Box {
    int x0, y0, x1, y1;  // frame pixels, x1 and y1 past the end
};

struct Word {
    std::string text;  // folded, without spaces
    Box box;
};

// A line of a frame's page: its words in order.
struct Line {
    size_t frame;
    std::vector<Word> words;
};

// The words of a tesseract word table, line by line, their boxes in frame pixels.
bool ReadLines(const char* path, size_t frame, std::vector<Line>* lines) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", path);
        return false;
    }
    std::string row, lastKey;
    std::getline(in, row);  // the column names
    while (std::getline(in, row)) {
        std::vector<std::string> cells;
        std::istringstream fields(row);
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        // level page block paragraph line word left top width height confidence text
        if (cells.size() < 12 || cells[0] != "5") continue;
        const std::string text = Compact(cells[11]);
        if (text.empty()) continue;
        const std::string key = cells[2] + "." + cells[3] + "." + cells[4];
        if (key != lastKey || lines->empty() || lines->back().frame != frame) lines->push_back({frame, {}});
        lastKey = key;
        const int left = std::atoi(cells[6].c_str()), top = std::atoi(cells[7].c_str());
        const int width = std::atoi(cells[8].c_str()), height = std::atoi(cells[9].c_str());
        lines->back().words.push_back({text, {left / kPageScale, top / kPageScale, (left + width + kPageScale - 1) / kPageScale,
                                              (top + height + kPageScale - 1) / kPageScale}});
    }
    return true;
}

// Where `phrase` lies in `line` with at most `misreads` letters differing: the first and last word
// it covers, or false.
bool Within(const std::string& phrase, const Line& line, int misreads, size_t* first, size_t* last) {
    std::string text;
    std::vector<size_t> wordOf;
    for (size_t w = 0; w < line.words.size(); ++w) {
        text += line.words[w].text;
        wordOf.insert(wordOf.end(), line.words[w].text.size(), w);
    }
    if (phrase.size() > text.size()) return false;
    for (size_t at = 0; at + phrase.size() <= text.size(); ++at) {
        int wrong = 0;
        for (size_t i = 0; i < phrase.size() && wrong <= misreads; ++i) wrong += phrase[i] != text[at + i];
        if (wrong <= misreads) {
            *first = wordOf[at];
            *last = wordOf[at + phrase.size() - 1];
            return true;
        }
    }
    return false;
}

// Whether `want` is one word of the line or a run of its words ("/ 8" is read "/8" or "/ 8").
bool WholeWords(const std::string& want, const Line& line, size_t* first, size_t* last) {
    for (size_t start = 0; start < line.words.size(); ++start) {
        std::string run;
        for (size_t i = start; i < line.words.size() && run.size() < want.size(); ++i) {
            run += line.words[i].text;
            if (run == want) {
                *first = start;
                *last = i;
                return true;
            }
        }
    }
    return false;
}

// Where a phrase was read: its frame and the box of its words.
struct Place {
    size_t frame;
    Box box;
};

// Every line that holds the phrase, with the box of the words it covers.
std::vector<Place> Find(const std::string& phrase, const std::vector<Line>& lines) {
    const std::string want = Compact(phrase);
    std::vector<Place> places;
    if (want.empty()) return places;
    for (const Line& line : lines) {
        size_t first, last;
        const bool found = want.size() < 4 ? WholeWords(want, line, &first, &last)
                                           : Within(want, line, want.size() >= 5 ? 1 : 0, &first, &last);
        if (!found) continue;
        Box box = line.words[first].box;
        for (size_t w = first + 1; w <= last; ++w) {
            const Box& next = line.words[w].box;
            box = {std::min(box.x0, next.x0), std::min(box.y0, next.y0), std::max(box.x1, next.x1),
                   std::max(box.y1, next.y1)};
        }
        places.push_back({line.frame, box});
    }
    return places;
}

struct Frame {
    unsigned w = 0, h = 0;
    std::vector<double> luminance;  // relative luminance of each pixel, 0..1
};

double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

bool LoadFrame(const char* path, Frame* frame) {
    std::vector<uint8_t> rgb;
    if (!LoadRgbPng(path, &frame->w, &frame->h, &rgb)) return false;
    double table[256];
    for (int c = 0; c < 256; ++c) table[c] = Linear(c);
    frame->luminance.resize(size_t(frame->w) * frame->h);
    for (size_t i = 0; i < frame->luminance.size(); ++i)
        frame->luminance[i] = 0.2126 * table[rgb[i * 3]] + 0.7152 * table[rgb[i * 3 + 1]] + 0.0722 * table[rgb[i * 3 + 2]];
    return true;
}

// The contrast of the letters in the box against what lies around them: the background is the
// median of a ring of pixels just outside the box, the letters the pixels inside that differ most
// from it (the hundredth of them furthest away, so that a stray pixel does not count). Outlined
// letters are the brightest pixels inside and their outline the darkest, a hundredth in from each
// end.
double Contrast(const Frame& f, Box b, bool outlined) {
    auto clampX = [&](int x) { return std::clamp(x, 0, int(f.w)); };
    auto clampY = [&](int y) { return std::clamp(y, 0, int(f.h)); };
    std::vector<double> ring, inside;
    const int margin = 3;
    for (int y = clampY(b.y0 - margin); y < clampY(b.y1 + margin); ++y)
        for (int x = clampX(b.x0 - margin); x < clampX(b.x1 + margin); ++x) {
            const double l = f.luminance[size_t(y) * f.w + size_t(x)];
            const bool in = x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
            (in ? inside : ring).push_back(l);
        }
    if (ring.empty() || inside.empty()) return 0.0;
    if (outlined) {
        std::sort(inside.begin(), inside.end());
        const double outline = inside[inside.size() / 100], letters = inside[inside.size() - 1 - inside.size() / 100];
        return (letters + 0.05) / (outline + 0.05);
    }
    std::nth_element(ring.begin(), ring.begin() + ring.size() / 2, ring.end());
    const double background = ring[ring.size() / 2];
    std::sort(inside.begin(), inside.end(),
              [&](double a, double c) { return std::fabs(a - background) > std::fabs(c - background); });
    const double ink = inside[inside.size() / 100];
    return (std::max(ink, background) + 0.05) / (std::min(ink, background) + 0.05);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> framePaths;
    std::vector<Line> lines;
    int arg = 1;
    const bool outlined = arg < argc && std::string(argv[arg]) == "--outlined";
    if (outlined) ++arg;
    for (; arg + 1 < argc && std::string(argv[arg]) != "--"; arg += 2) {
        if (!ReadLines(argv[arg + 1], framePaths.size(), &lines)) return 2;
        framePaths.push_back(argv[arg]);
    }
    if (arg >= argc || std::string(argv[arg]) != "--" || framePaths.empty()) {
        std::fprintf(stderr, "usage: tz2_ocrwords [--outlined] FRAME.png WORDS.tsv [FRAME.png WORDS.tsv]... -- PHRASE...\n");
        return 2;
    }
    std::vector<Frame> frames(framePaths.size());
    for (size_t i = 0; i < frames.size(); ++i)
        if (!LoadFrame(framePaths[i], &frames[i])) return 2;
    int failed = 0;
    for (++arg; arg < argc; ++arg) {
        const std::string phrase = argv[arg];
        const size_t caret = phrase.find(" ^ ");
        const std::vector<Place> headers = caret == std::string::npos ? std::vector<Place>{} : Find(phrase.substr(0, caret), lines);
        std::vector<Place> places = Find(caret == std::string::npos ? phrase : phrase.substr(caret + 3), lines);
        if (caret != std::string::npos) {
            std::vector<Place> under;
            for (const Place& p : places)
                for (const Place& h : headers)
                    if (p.frame == h.frame && p.box.y0 >= h.box.y1 - 2 && p.box.x0 < h.box.x1 && p.box.x1 > h.box.x0) {
                        under.push_back(p);
                        break;
                    }
            places = under;
        }
        double best = -1.0;
        const Place* brightest = nullptr;
        for (const Place& p : places) {
            const double contrast = Contrast(frames[p.frame], p.box, outlined);
            if (contrast > best) {
                best = contrast;
                brightest = &p;
            }
        }
        if (!brightest) {
            std::printf("%s\n", argv[arg]);
            ++failed;
        } else if (best < kLeastContrast) {
            const Box& b = brightest->box;
            std::printf("%s: contrast %.2f:1 at [%d, %d] %d x %d in %s\n", argv[arg], best, b.x0, b.y0, b.x1 - b.x0,
                        b.y1 - b.y0, framePaths[brightest->frame]);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
