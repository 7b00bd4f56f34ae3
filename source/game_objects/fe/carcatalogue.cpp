/*
 * Turns a car selection id into its base car, image codes and price. The code lookups take a base
 * car index, so an id must pass through CarSelect_GetBaseCar first.
 */
#include "source/game_objects/fe/carcatalogue.h"

namespace {

// The row number is the base car's id, so reordering rows would give cars the wrong images.
const char* const kCodes[kCarCatalogueBaseCars][2] = {
    {"pors", "911t"}, {"ferr", "barc"}, {"pors", "carr"}, {"merc", "cl55"}, {"merc", "clkg"}, {"ford", "cobr"},
    {"chev", "corv"}, {"ford", "crnv"}, {"lamb", "diab"}, {"lotu", "elis"}, {"mcla", "mcf1"}, {"mcla", "f1lm"},
    {"ferr", "f50x"}, {"hsvx", "hsvc"}, {"bmwx", "m5xx"}, {"ferr", "mode"}, {"lamb", "murc"}, {"opel", "spee"},
    {"ford", "ts50"}, {"asto", "vanq"}, {"dodg", "vipr"}, {"vaux", "vx22"}, {"jagu", "jxkr"}, {"bmwx", "bmz8"},
};

bool IsBaseCar(int index) { return index >= 0 && index < kCarCatalogueBaseCars; }

}  // namespace

// Each block of 24 repeats the first, plus 38 and then plus 62: 7, 45, 69.
const int32_t kCarListOrder[kCarCatalogueOrderSize] = {
    7, 9, 21, 17, 18, 3, 22, 14, 23, 13, 5, 6,
    20, 15, 0, 19, 1, 8, 2, 16, 4, 12, 10, 11,
    45, 47, 59, 55, 56, 41, 60, 52, 61, 51, 43, 44,
    58, 53, 38, 57, 39, 46, 40, 54, 42, 50, 48, 49,
    69, 71, 83, 79, 80, 65, 84, 76, 85, 75, 67, 68,
    82, 77, 62, 81, 63, 70, 64, 78, 66, 74, 72, 73,
};

int CarSelect_GetBaseCar(int id) {
    if (id < 0 || id >= kCarCatalogueIds) return 0;
    // Must come before the next test, which police ids also pass: 69 gives 7 here but would give
    // 31 there.
    if (id >= kCarCatalogueCopFirst) return id - kCarCatalogueCopFirst;
    if (id >= kCarCatalogueKrvFirst) return id - kCarCatalogueKrvFirst;
    return id;
}

bool CarSelect_IsKrvEdition(int id) { return id >= kCarCatalogueKrvFirst && id < kCarCatalogueCopFirst; }

const char* CarSelect_MakeCode(int baseCar) { return IsBaseCar(baseCar) ? kCodes[baseCar][0] : "ferr"; }

const char* CarSelect_ModelCode(int baseCar) { return IsBaseCar(baseCar) ? kCodes[baseCar][1] : "asto"; }

int CarSelect_GetCarCost(int id, int price, int krvPrice) {
    // There is no upper bound, so police versions are included.
    if (id >= kCarCatalogueKrvFirst && krvPrice > price) return krvPrice;
    return price;
}
