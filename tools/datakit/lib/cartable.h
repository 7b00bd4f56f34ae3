// The car table of the car data folder: "Cars.ini" with a "car%d" section per vehicle, and per
// vehicle a folder with "vehicle.ini" (effects, damage, wheels, skins and paints) and
// "bounds.ini" (the two bounding boxes). Every key can be left out or given another text, so
// tests can write the malformed files they need.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/lib/inifile.h"

namespace datakit {

// An ini file: sections in order, each with its keys in order.
typedef std::vector<IniSection> IniDoc;
std::string WriteIniText(const IniDoc& doc);

struct CarSkinSpec {
    int number = 0;  // "skin%02d" and "paintcolor%d"
    std::string color = "red";
    int specularRed = 200;
    int sunIntensity = 0;
    bool paint = true;  // a "paintcolor%d" section with a name
    int alpha = 255, red = 200, green = 30, blue = 30, cost = 500;
};

struct CarSpec {
    int section = 0;  // "car%d"
    std::string name;
    // The "Cars.ini" keys after "name"; a key set to "" is left out.
    std::map<std::string, std::string> keys = {
        {"mfrname", "kEnum700"}, {"displayname", "kEnum701"}, {"stat0to60ID", "kEnum702"},
        {"statTSID", "kEnum703"}, {"statTSKPHID", "kEnum704"}, {"statHPID", "kEnum705"},
        {"class", "3"},          {"traffic", "false"},        {"price", "0"},
        {"krvprice", "2500"}};
    std::vector<CarSkinSpec> skins = {CarSkinSpec()};
    bool titleSkin = false;  // "skintz"
    bool copSkin = false;    // "skincop"
    bool vehicleIni = true;
    bool boundsIni = true;
    bool lightGlows = true;  // the light glow sections
    IniDoc extraVehicle;  // further sections of "vehicle.ini"
};

IniDoc CarsIni(const std::vector<CarSpec>& cars);
IniDoc VehicleIni(const CarSpec& car);
IniDoc BoundsIni();
// The demo racing cars' makes and models, made up for the demo: make codes as the car selection
// names its images (the make of each car), and the names and statistics each car's texts give.
// The make (0..kDemoMakes-1) of each of the 24 racing cars.
constexpr int kDemoMakes = 16;
int DemoCarMake(int car);
// The text ids the demo table gives the racing cars: kDemoMakeTexts + make, kDemoModelTexts + car
// and kDemoStatTexts + 4 * car + the statistic (0-60 mph, top speed in mph, in km/h, power).
constexpr int kDemoMakeTexts = 1000, kDemoModelTexts = 1020, kDemoStatTexts = 1050;
// Those texts, each with its id.
std::vector<std::pair<int, std::string>> DemoCarTexts();

// Writes the whole table under the host folder `carsFolder`.
bool WriteCarTable(const std::string& carsFolder, const std::vector<CarSpec>& cars, std::string* error);
// The demo data set's cars: the 24 racing cars with their classes and prices, the traffic
// vehicles, and "demo" last, all copies of the one demo car under their own names.
std::vector<CarSpec> DemoCars();

}  // namespace datakit
