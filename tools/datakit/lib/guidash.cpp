#include "tools/datakit/lib/guidash.h"

#include "tools/datakit/lib/cartable.h"

namespace datakit {

std::string GuiDashboardFile(const std::string& carName) { return "pc\\pc.hud.dash." + carName; }

std::vector<GuiObject> GuiDashboardChildren() {
    // The dashboard is 640 x 100 at the bottom of the screen, shown from the bumper; its dial
    // lies under the HUD's speedometer (guihud.cpp).
    GuiObject dial = GuiWidget("<DIAL>", "GStaticImage", 220, 6, 80, 80);
    dial.members.push_back({"GStaticImage.mShape", "[PC:HUD]dial"});
    return {dial};
}

bool GuiDashboardFiles(std::vector<BigEntry>* files, std::string* error) {
    for (const CarSpec& car : DemoCars()) {
        const auto traffic = car.keys.find("traffic");
        if (traffic != car.keys.end() && traffic->second == "true") continue;
        std::vector<BigEntry> more;
        if (!GuiLayoutFiles(GuiDashboardFile(car.name), GuiDashboardChildren(), &more, error)) return false;
        files->insert(files->end(), more.begin(), more.end());
    }
    return true;
}

}  // namespace datakit
