// The text tables of one language: "text.<ext>" with 8-bit characters and
// "unicodeText.<ext>" with 16-bit little-endian units. A table of 2,630 offsets from the start
// of the file, then the strings back to back in id order, each with its terminator.
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

enum { TEXT_STRING_COUNT = 2630 };

// strings: UTF-8, one per id (missing ones empty; more than 2,630 is an error, an empty result).
// The 8-bit table keeps code points up to 255 and writes '?' for the others.
Bytes WriteTextTable(const std::vector<std::string>& strings, bool unicode);

// The demo's texts: a written English line for every text the game names, the credits from the
// first credits id (kTxttit100) to DemoCreditsEnd and the texts the demo data names by number;
// a text without a line reads as its name made into words (DemoTextFromName), and ids without a
// name or a line are empty.
std::vector<std::string> DemoTexts();
std::string DemoTextFromName(const std::string& name);
// Which ids have a written line; the ids given a line more than once (a slip: the later wins).
std::vector<bool> DemoWrittenTexts();
std::vector<int> DemoTextsWrittenTwice();
// The id after the last credits line: the credits page's end.
int DemoCreditsEnd();
// Texts that show which text a screen chose: each text's id name, but the race HUD's units, gear
// letters and formats read as a driver expects.
std::vector<std::string> NamedTexts();

}  // namespace datakit
