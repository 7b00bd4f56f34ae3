// The demo's texts, apart from the table writer: only their users need the game's text ids.
#include "source/utilities/text/textids.h"
#include "tools/datakit/lib/texttable.h"

namespace datakit {

std::vector<std::string> DemoTexts() {
    using namespace TextIds;
    std::vector<std::string> strings(TEXT_STRING_COUNT);
    for (int id = 0; id < TEXT_STRING_COUNT; ++id) strings[size_t(id)] = kTextIdNames[id];
    strings[kTxtMPH] = "MPH";
    strings[kTxtKPH] = "KPH";
    strings[kTxtReverseGearInd] = "R";
    strings[kTxtNeutralGearInd] = "N";
    strings[kTxtTachometerDisplayString] = "%d00 RPM";
    strings[kTxtNumOfNum] = "%d of %d";
    // The players' names until they choose profiles of their own.
    strings[kTxtDefaultPlayerName] = "Driver";
    strings[kTxtPlayer2] = "Player 2";
    return strings;
}

}  // namespace datakit
