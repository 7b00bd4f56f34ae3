#include "tools/datakit/lib/cartable.h"

#include <cstdio>
#include <string>

#include "tools/datakit/lib/carart.h"
#include "tools/datakit/lib/io.h"

namespace datakit {

namespace {

std::string Number(int value) { return std::to_string(value); }

// The makes in the order of their first car; each racing car's make and model.
const char* const kMakes[kDemoMakes] = {"Astrel",   "Vantor", "Kessler", "Ridgeway", "Calder",
                                        "Strada",   "Aurel",  "Marden",  "Kestrel",  "Halder",
                                        "Oster",    "Everly", "Brannock", "Vale",    "Pardo", "Vespera"};
const struct {
    int make;
    const char* model;
} kModels[24] = {{0, "Vesper"},      {1, "Estiva"},    {0, "Solano GT"},  {2, "Meridian"},   {2, "Kestrel GTR"},
                 {3, "Copperhead R"}, {4, "Comet Z"},  {3, "Sentinel"},   {5, "V12 coupe"},  {6, "Linnet"},
                 {7, "M1"},          {7, "M1 LM"},     {1, "Cinquanta"},  {8, "Sandfire GTS"}, {9, "H5"},
                 {1, "Modesto"},     {15, "GT coupe"},     {10, "Speedline"}, {3, "Tasman 50"},  {11, "Valour"},
                 {12, "Adder GTS"},  {13, "Velo 220"}, {14, "Onca R"},    {9, "Zephyr 8"}};

std::string TextName(int id) { return "kEnum" + std::to_string(id); }

std::string Section(const char* format, int number) {
    char name[32];
    std::snprintf(name, sizeof name, format, number);
    return name;
}

// The police skin shows the add-ons: the livery and light bar of the car models.
IniSection SkinSection(const std::string& name, const CarSkinSpec& skin, bool withColor, bool addOns = false) {
    IniSection s{name, {{"specular_red", Number(skin.specularRed)}}};
    if (withColor) s.keys.push_back({"color_id", skin.color});
    s.keys.push_back({"addons_enable", addOns ? "1" : "0"});
    s.keys.push_back({"specular_paint_exponent", "6.0"});
    s.keys.push_back({"specular_glass_exponent", "60.0"});
    s.keys.push_back({"specular_rubber_exponent", "60.0"});
    s.keys.push_back({"specular_sun_intensity", Number(skin.sunIntensity)});
    s.keys.push_back({"specular_green", "200"});
    s.keys.push_back({"specular_blue", "220"});
    return s;
}

}  // namespace

std::string WriteIniText(const IniDoc& doc) {
    std::string text;
    for (const IniSection& section : doc) {
        text += "[" + section.name + "]\r\n";
        for (const auto& [key, value] : section.keys) text += key + "=" + value + "\r\n";
    }
    return text;
}

IniDoc CarsIni(const std::vector<CarSpec>& cars) {
    IniDoc doc;
    for (const CarSpec& car : cars) {
        IniSection s{Section("car%d", car.section), {{"name", car.name}}};
        for (const auto& [key, value] : car.keys)
            if (!value.empty()) s.keys.push_back({key, value});
        doc.push_back(s);
    }
    return doc;
}

IniDoc VehicleIni(const CarSpec& car) {
    IniDoc doc = {
        {"effects", {{"specular_hotspot_exponent", "40.0"}, {"fresnel_scaler", "3.0"}, {"wheelAnimSpeed", "2.5"}}},
        {"splatshadow", {{"scale", "0.75"}}},
        {"verticalfudge", {{"height", "0.0"}}},
        {"damage", {{"bouncetrunk", "0.2"}, {"bouncehood", "0.3"}, {"disabled", "0"}}},
        {"wheel_rear", {{"renderoffset", "0.0"}}},
        {"wheel_front", {{"renderoffset", "0.0"}}},
        {"driver", {{"leftsidedrive", "0"}}},
    };
    for (const CarSkinSpec& skin : car.skins) {
        doc.push_back(SkinSection(Section("skin%02d", skin.number), skin, true));
        if (!skin.paint) continue;
        doc.push_back({Section("paintcolor%d", skin.number),
                       {{"paintname", "kEnum800"},
                        {"painta", Number(skin.alpha)},
                        {"paintr", Number(skin.red)},
                        {"paintg", Number(skin.green)},
                        {"paintb", Number(skin.blue)},
                        {"paintcost", Number(skin.cost)}}});
    }
    if (car.titleSkin) doc.push_back(SkinSection("skintz", CarSkinSpec(), true));
    if (car.copSkin) doc.push_back(SkinSection("skincop", CarSkinSpec(), false, true));
    if (car.lightGlows) {
        std::vector<IniSection> glows = CarArtLightGlowSections();
        doc.insert(doc.end(), glows.begin(), glows.end());
    }
    doc.insert(doc.end(), car.extraVehicle.begin(), car.extraVehicle.end());
    return doc;
}

// The boxes are centred on the car's body: the physics takes the maximum as the body's half size,
// and a crash reports its point from the body's centre, which the damage zones cut from the box
// must hold, low on the body as well as high.
IniDoc BoundsIni() {
    return {
        {"boundsnormal",
         {{"min_x", "-0.9"}, {"min_y", "-1.4"}, {"min_z", "-2.2"}, {"max_x", "0.9"}, {"max_y", "1.4"}, {"max_z", "2.2"}}},
        {"boundsaddon",
         {{"min_x", "-1.0"}, {"min_y", "-1.6"}, {"min_z", "-2.4"}, {"max_x", "1.0"}, {"max_y", "1.6"}, {"max_z", "2.4"}}},
    };
}

bool WriteCarTable(const std::string& carsFolder, const std::vector<CarSpec>& cars, std::string* error) {
    std::string text = WriteIniText(CarsIni(cars));
    if (!WriteFile(carsFolder + "/Cars.ini", text.data(), text.size(), error)) return false;
    for (const CarSpec& car : cars) {
        const std::string folder = carsFolder + "/" + car.name;
        if (car.vehicleIni) {
            text = WriteIniText(VehicleIni(car));
            if (!WriteFile(folder + "/vehicle.ini", text.data(), text.size(), error)) return false;
        }
        if (car.boundsIni) {
            text = WriteIniText(BoundsIni());
            if (!WriteFile(folder + "/bounds.ini", text.data(), text.size(), error)) return false;
        }
    }
    return IniWriteFile(carsFolder + "/RearView.ini", CarArtRearViewIni(RearViewSettings()), error);
}

int DemoCarMake(int car) { return car >= 0 && car < 24 ? kModels[car].make : 0; }

std::vector<std::pair<int, std::string>> DemoCarTexts() {
    std::vector<std::pair<int, std::string>> texts;
    for (int make = 0; make < kDemoMakes; ++make) texts.push_back({kDemoMakeTexts + make, kMakes[make]});
    const std::vector<CarSpec> cars = DemoCars();
    for (int car = 0; car < 24; ++car) {
        texts.push_back({kDemoModelTexts + car, kModels[car].model});
        // The dearer the car, the quicker: 0-60 mph in 6.4 s down to 3.4 s, 150 to 220 mph, 250 to 650 BHP.
        const int price = std::stoi(cars[size_t(car)].keys.at("price"));
        const int tenths = 64 - 30 * price / 150000, mph = 150 + 70 * price / 150000;
        char seconds[16];
        std::snprintf(seconds, sizeof seconds, "%d.%d", tenths / 10, tenths % 10);
        const std::string values[4] = {seconds, std::to_string(mph), std::to_string(mph * 1609 / 1000),
                                       std::to_string(250 + 400 * price / 150000)};
        for (int k = 0; k < 4; ++k) texts.push_back({kDemoStatTexts + 4 * car + k, values[k]});
    }
    return texts;
}

std::vector<CarSpec> DemoCars() {
    // Every model id the race set-up, the opponents' choice and the traffic can name, as copies
    // of the one demo car with their own names and skin counts; "demo" itself comes last.
    static const char* const kNames[] = {
        "911t",    "barch",    "carrgt", "cl55amg", "clkgtr", "cobrar",   "corvz06",  "crnvic",
        "diablovt", "elise",   "f1",     "f1lm",    "f50",    "hsvcgts",  "m5",       "modenas",
        "murcie",  "speedstr", "ts50",   "vanq",    "viprgts", "vx220",   "xkr",      "z8",
        "troadstr", "tcoupe",  "thatch1", "thatch2", "tsedan1", "tsedan2", "tbus",    "tdevtrk",
        "tminivan", "tpanvan", "tpicktrk", "tsuv",  "ttaxi1", "ttaxi2"};
    static const int kSkins[] = {12, 2, 2, 8, 2, 1, 6, 2, 8, 8, 2, 2, 2, 2, 8, 2, 6, 2, 2, 8,
                                 6, 9, 8, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    static const char* const kColours[] = {"red", "blue", "black", "white", "yellow", "silver",
                                           "green", "orange", "purple", "gold", "brown", "light blue"};
    // What the 24 racing cars cost: a new profile owns the free ones; the dearer a car, the
    // further down the car list it comes. The last car's edition costs less than the car itself.
    enum { kRacingCars = 24, kHolden = 13 };
    static const struct {
        int price, krvPrice;
    } kPrices[kRacingCars] = {
        {40000, 50000}, {50000, 62000}, {70000, 85000}, {15000, 19000}, {90000, 110000}, {0, 6000},
        {25000, 31000}, {0, 2000},      {60000, 75000}, {0, 4000},      {120000, 140000}, {150000, 100000},
        {100000, 125000}, {12000, 15000}, {0, 8000},    {35000, 44000}, {80000, 100000}, {8000, 10000},
        {10000, 12500}, {45000, 56000}, {30000, 37500}, {0, 5000},      {0, 9000},        {20000, 25000}};
    const int numModels = int(sizeof(kNames) / sizeof(kNames[0]));
    static_assert(sizeof(kSkins) / sizeof(kSkins[0]) == sizeof(kNames) / sizeof(kNames[0]), "skin counts");
    std::vector<CarSpec> cars;
    for (int id = 0; id <= numModels; ++id) {
        CarSpec car;
        car.section = id;
        car.name = id < numModels ? kNames[id] : "demo";
        int skins = id < numModels ? kSkins[id] : 2;
        car.skins.clear();
        for (int k = 0; k < skins; ++k) {
            CarSkinSpec skin;
            skin.number = k;
            skin.color = kColours[k % 12];
            skin.red = 30 + 17 * k;
            skin.green = 30 + 11 * ((k + id) % 8);
            skin.blue = 200 - 13 * k;
            car.skins.push_back(skin);
        }
        if (id >= 24 && id < numModels) car.keys["traffic"] = "true";
        // The racing models share the five classes out between them, so every opponent class
        // (the default one, class 5, too) offers cars to draw.
        if (id < kRacingCars) {
            car.keys["class"] = std::to_string(1 + id % 5);
            car.keys["price"] = std::to_string(kPrices[id].price);
            car.keys["krvprice"] = std::to_string(kPrices[id].krvPrice);
            car.keys["mfrname"] = TextName(kDemoMakeTexts + DemoCarMake(id));
            car.keys["displayname"] = TextName(kDemoModelTexts + id);
            const char* const stats[] = {"stat0to60ID", "statTSID", "statTSKPHID", "statHPID"};
            for (int k = 0; k < 4; ++k) car.keys[stats[k]] = TextName(kDemoStatTexts + 4 * id + k);
        }
        // The caption leaves this make's name out.
        if (id == kHolden) car.keys["mfrname"] = "kTxtHOLDEN";
        car.titleSkin = true;
        car.copSkin = true;
        cars.push_back(car);
    }
    return cars;
}

}  // namespace datakit
