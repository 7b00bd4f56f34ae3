// Whether text read back from a frame holds the words a player should see there:
// tz2_ocrwords TEXT.txt PHRASE... prints each phrase the text lacks and ends with 1 if any.
// Letters the recogniser confuses count as one (l, i, 1, |, ! and o, 0), case and spacing do not
// count, and a phrase of five or more letters may have one letter misread. A phrase shorter than
// four letters ("On", "7", "8th") must be whole words of a line; a longer one may lie inside one.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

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

// Whether `phrase` lies in `line` with at most `misreads` letters differing.
bool Within(const std::string& phrase, const std::string& line, int misreads) {
    if (phrase.size() > line.size()) return false;
    for (size_t at = 0; at + phrase.size() <= line.size(); ++at) {
        int wrong = 0;
        for (size_t i = 0; i < phrase.size() && wrong <= misreads; ++i) wrong += phrase[i] != line[at + i];
        if (wrong <= misreads) return true;
    }
    return false;
}

// Whether `want` is one word of the line or a run of its words ("/ 8" is read "/8" or "/ 8").
bool WholeWords(const std::string& want, const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(Compact(word));
    for (size_t first = 0; first < words.size(); ++first) {
        std::string run;
        for (size_t i = first; i < words.size() && run.size() < want.size(); ++i) {
            run += words[i];
            if (run == want) return true;
        }
    }
    return false;
}

bool Found(const std::string& phrase, const std::vector<std::string>& lines) {
    const std::string want = Compact(phrase);
    if (want.empty()) return true;
    for (const std::string& line : lines) {
        if (want.size() < 4) {
            if (WholeWords(want, line)) return true;
        } else if (Within(want, Compact(line), want.size() >= 5 ? 1 : 0)) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tz2_ocrwords TEXT.txt PHRASE...\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 2;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    int missing = 0;
    for (int i = 2; i < argc; ++i)
        if (!Found(argv[i], lines)) {
            std::printf("%s\n", argv[i]);
            ++missing;
        }
    return missing ? 1 : 0;
}
