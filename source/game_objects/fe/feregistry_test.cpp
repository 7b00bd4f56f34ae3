/*
 * Checks that registered front-end classes can be made from their names alone, and that each one's
 * record in the library's class list names the expected parent.
 */
#include "source/game_objects/fe/feregistry.h"

#include <string>

#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/fewidgettest_test.h"

namespace feregistry_test {

class FERegistryTest : public FEWidgetTest {};

TEST_F(FERegistryTest, LayoutsMakeTheWidgetsByName) {
    FE_RegisterClasses();
    GUI root;
    struct Case {
        const char* name;
        const char* base;
    };
    // A sample of kClasses, not the whole table. MAudioFX covers the null base, which EXPECT_STREQ
    // matches only with another null.
    for (const Case& c : {Case{"ImgWheel", "GWidget"}, Case{"ZMImgList", "GImageList"},
                          Case{"RolloverButton", "GButton"}, Case{"TZ2EditText", "GEditText"},
                          Case{"ColorWheel", "GWidget"}, Case{"CarIcon", "GWidget"},
                          Case{"FEParticle", "GWidget"},
                          Case{"MNeedle", "GWidget"}, Case{"CmnSlider", "GSliderBar"}, Case{"ToolTip", "GToolTip"},
                          Case{"MAudioFX", nullptr}, Case{"MTicker", "GWidget"}, Case{"ChyronCtl", "GWidget"}}) {
        GUI* made = GUI_CreateByName(c.name, &root);
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_STREQ(made->GetClassName(), c.name);
        GUI_Destroy(made);
        // The base name is not asked of the object, so the record is found by walking the list and
        // comparing names as text.
        const GClassReg* reg = GUI_GetClassList();
        while (reg && std::string(reg->mName) != c.name) reg = reg->mNext;
        ASSERT_NE(reg, nullptr) << c.name;
        EXPECT_STREQ(reg->mBaseName, c.base);
    }
}

}  // namespace feregistry_test
