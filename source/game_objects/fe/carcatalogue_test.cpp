/*
 * Pins down the car id scheme that the car selection relies on. Plain cars, KRV editions and
 * police cars are ranges of one id space, and the cases check how an id leads back to its base
 * car, its codes, its place in the list order and its price.
 */
#include "source/game_objects/fe/carcatalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace carcatalogue_test {

TEST(CarCatalogueTest, SelectionIdsMapToTheirBaseCarsAndEditions) {
    // Editions lie 38 above their base car and police forms 62 above it, so 45 gives 7 and 70
    // gives 8. Ids past the last police car, and -1, give 0.
    const struct {
        int id, base;
        bool krv;
    } cases[] = {{5, 5, false},  {37, 37, false}, {38, 0, true},  {45, 7, true}, {61, 23, true},
                 {62, 0, false}, {70, 8, false},  {85, 23, false}, {86, 0, false}, {90, 0, false}, {-1, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(CarSelect_GetBaseCar(c.id), c.base) << c.id;
        EXPECT_EQ(CarSelect_IsKrvEdition(c.id), c.krv) << c.id;
    }
}

TEST(CarCatalogueTest, CodesNameEachBaseCarAndFallBackOutsideTheTable) {
    EXPECT_STREQ(CarSelect_MakeCode(0), "pors");
    EXPECT_STREQ(CarSelect_ModelCode(0), "911t");
    EXPECT_STREQ(CarSelect_MakeCode(13), "hsvx");
    EXPECT_STREQ(CarSelect_ModelCode(23), "bmz8");
    for (int outside : {-1, 24, 62}) {
        EXPECT_STREQ(CarSelect_MakeCode(outside), "ferr") << outside;
        EXPECT_STREQ(CarSelect_ModelCode(outside), "asto") << outside;
    }
}

TEST(CarCatalogueTest, TheOrderListsEveryCarOnceInEachOfItsThreeForms) {
    std::set<int> seen(kCarListOrder, kCarListOrder + kCarCatalogueOrderSize);
    EXPECT_EQ(seen.size(), size_t(kCarCatalogueOrderSize));
    EXPECT_EQ(kCarListOrder[0], 7);
    EXPECT_EQ(kCarListOrder[24], 45);
    EXPECT_EQ(kCarListOrder[47], 49);
    EXPECT_EQ(kCarListOrder[48], 69);
    EXPECT_EQ(kCarListOrder[71], 73);
    for (int i = 0; i < kCarCatalogueBaseCars; ++i) {
        EXPECT_EQ(kCarListOrder[i + 24], kCarListOrder[i] + 38);
        EXPECT_EQ(kCarListOrder[i + 48], kCarListOrder[i] + 62);
    }
}

TEST(CarCatalogueTest, EditionsCostTheLargerOfTheirTwoPrices) {
    EXPECT_EQ(CarSelect_GetCarCost(5, 1000, 3000), 1000);
    EXPECT_EQ(CarSelect_GetCarCost(37, 1000, 3000), 1000);
    EXPECT_EQ(CarSelect_GetCarCost(43, 1000, 3000), 3000);
    EXPECT_EQ(CarSelect_GetCarCost(43, 5000, 3000), 5000);
    // Id 70 is a police form, not a KRV edition, yet it too costs the larger price.
    EXPECT_EQ(CarSelect_GetCarCost(70, 1000, 3000), 3000);
}

}  // namespace carcatalogue_test
