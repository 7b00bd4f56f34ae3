#include "libs/plexa/include/gui/gtypes.h"

#include "cmn/tarn/memstd.h"
#include "libs/plexa/source/guitest.h"

namespace gtypes_test {

void ExpectRect(const GRect& r, int x, int y, int w, int h) {
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
}

TEST(GRectTest, EdgesAndContainment) {
    GRect r(10, 20, 30, 40);
    EXPECT_EQ(r.Right(), 40);
    EXPECT_EQ(r.Bottom(), 60);
    const struct {
        int x, y;
        bool inside;
    } cases[] = {{10, 20, true}, {39, 59, true}, {40, 20, false}, {10, 60, false}, {9, 20, false}};
    for (auto& c : cases) EXPECT_EQ(r.Contains(GPoint(c.x, c.y)), c.inside) << c.x << "," << c.y;
}

TEST(GRectTest, IntersectUnionInflateCentre) {
    ExpectRect(GRect(0, 0, 5, 5) & GRect(10, 20, 5, 5), 10, 20, 0, 0);
    ExpectRect(GRect(0, 0, 10, 10) & GRect(5, 2, 10, 3), 5, 2, 5, 3);
    ExpectRect(GRect(0, 0, 0, 0) | GRect(10, 10, 5, 5), 0, 0, 15, 15);

    GRect small(0, 0, 5, 9);
    small.Inflate(-10);
    ExpectRect(small, 2, 2, 1, 5);
    GRect big(0, 0, 5, 9);
    big.Inflate(10);
    ExpectRect(big, -10, -10, 25, 29);

    EXPECT_EQ(GRect(0, 0, -3, -3).Center(), GPoint(-1, -1));
    GRect n(10, 10, -4, -6);
    n.Normalize();
    ExpectRect(n, 6, 4, 4, 6);
    GRect s(0, 0, 3, 3);
    s.Shrink(GSize(5, 1));
    ExpectRect(s, 0, 0, 0, 2);
}

using GVariantTest = GuiTest;

TEST_F(GVariantTest, TextIsOwnedAndComparedByContent) {
    char text[] = "abc";
    GVariant* a = new GVariant;
    a->SetText(text);
    GVariant b(*a);
    EXPECT_NE(b.GetText(), a->GetText());
    EXPECT_EQ(*a, b);
    delete a;
    EXPECT_STREQ(b.GetText(), "abc");
    EXPECT_EQ(b.GetSize(), 0u);

    int32_t count = GUI_GetNewCount();
    const char* held = b.GetText();
    b.SetText(held);  // its own text: nothing freed, nothing copied
    EXPECT_EQ(b.GetText(), held);
    EXPECT_EQ(GUI_GetNewCount(), count);

    GVariant nullText, otherNull;
    nullText.SetText(nullptr);
    otherNull.SetText(nullptr);
    EXPECT_EQ(nullText, otherNull);
    EXPECT_NE(nullText, b);
}

TEST_F(GVariantTest, KindsTruncateAndCompareWholePayloads) {
    GVariant s, u;
    s.SetInt(GVT_INT32, 5);
    u.SetInt(GVT_UINT32, 5);
    EXPECT_NE(s, u);
    u.SetInt(GVT_INT32, 5);
    EXPECT_EQ(s, u);

    const struct {
        uint32_t kind;
        int32_t in, out;
        uint32_t size;
    } cases[] = {{GVT_INT8, 0x1FF, -1, 1}, {GVT_UINT8, 0x1FF, 255, 1}, {GVT_INT16, 0x18000, -32768, 2},
                 {GVT_UINT16, -1, 65535, 2}, {GVT_LONG, -7, -7, 4}};
    for (auto& c : cases) {
        GVariant v;
        v.SetVector(GVector(1, 2, 3));  // the setter must clear the old payload
        v.SetInt(c.kind, c.in);
        EXPECT_EQ(v.GetInt(), c.out) << c.kind;
        EXPECT_EQ(v.GetSize(), c.size) << c.kind;
        GVariant fresh;
        fresh.SetInt(c.kind, c.in);
        EXPECT_EQ(v, fresh) << c.kind;
    }
    GVariant v(GVector(1, 2, 3));
    EXPECT_EQ(v.GetQuat().x, 0.0f);  // wrong kind: the zero value
    EXPECT_EQ(v.GetVector().z, 3.0f);
}

TEST_F(GVariantTest, CopiedBlockKeepsTheSourceClassWord) {
    const char bytes[] = "0123456789";
    GVariant a;
    a.SetBlock(bytes, sizeof(bytes), GUI_MEM_HIGH);
    ASSERT_NE(a.GetBlock(), nullptr);
    EXPECT_EQ(a.GetSize(), MEM_size(a.GetBlock()));
    GVariant b;
    b = a;
    EXPECT_NE(b.GetBlock(), a.GetBlock());
    EXPECT_EQ(MEM_gettype(b.GetBlock()), MEM_gettype(a.GetBlock()));
    EXPECT_TRUE(MEM_gettype(b.GetBlock()) & GUI_MEM_HIGH);
    EXPECT_EQ(a, b);
}

TEST_F(GVariantTest, MemBlockCopiesAndCompares) {
    GMemBlock a("abcd", 4, 0);
    GMemBlock b(a);
    EXPECT_NE(b.GetData(), a.GetData());
    EXPECT_EQ(b.Compare(a.GetData(), 4), 0);
    EXPECT_EQ(b.Compare(nullptr, 4), 0);
    EXPECT_LT(b.Compare("abce", 4), 0);
    b.CopyFrom(b.GetData(), 4);  // its own block: nothing
    b.CopyFrom("xyz!", 99);      // at most its own size
    EXPECT_EQ(b.Compare("xyz!", 4), 0);
    b = GMemBlock();
    EXPECT_TRUE(b.IsEmpty());
}

}  // namespace gtypes_test
