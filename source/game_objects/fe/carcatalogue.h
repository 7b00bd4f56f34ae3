// The car selection's choices: every base car in its ordinary form (ids 0..23; 24..37 are other
// vehicles the list never offers), as its special edition (38..61: base car + 38) or as its
// police version (62..85: base car + 62); the fixed order the list shows them in; and the
// 4-character make and model codes that name their images. The race rules use the same ids.
#pragma once

#include <cstdint>

enum {
    kCarCatalogueBaseCars = 24,
    kCarCatalogueKrvFirst = 38,
    kCarCatalogueCopFirst = 62,
    kCarCatalogueIds = 86,
    kCarCatalogueOrderSize = 72,
};

// The list order: the base cars, then the same cars' special editions, then their police versions.
extern const int32_t kCarListOrder[kCarCatalogueOrderSize];

// The base car of a selection id; 86 and above (and below 0) give car 0.
int CarSelect_GetBaseCar(int id);
bool CarSelect_IsKrvEdition(int id);
// The codes of a base car; an index outside 0..23 gives "ferr" and "asto".
const char* CarSelect_MakeCode(int baseCar);
const char* CarSelect_ModelCode(int baseCar);
// The price of a choice: the base car's price, for the editions and police versions the larger
// of price and the edition's price.
int CarSelect_GetCarCost(int id, int price, int krvPrice);
