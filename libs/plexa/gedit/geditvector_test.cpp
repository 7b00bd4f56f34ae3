#include <string>
#include <vector>

#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/gedittestkit_test.h"

namespace geditvector_test {

using namespace gedittest;

class GEditVectorTest : public GEditStepTest {
protected:
    struct Shown {
        std::string length, value, heading, polar;
    };
    static Shown Texts(GDialog* d) {
        return {Text(d->FindChild("<LENGTH>")), Text(d->FindChild("<VALUE>")), Text(d->FindChild("<OV>")),
                Text(d->FindChild("<AV>"))};
    }
    // Presses the dial at the point of its client area, drags there and releases.
    static void Drag(GDialog* d, const char* dial, GPoint at) {
        GUI* object = d->FindChild(dial);
        GUI_SetMousePos(object->ClientToScreen(at));
        object->SendEvent(GEVENT_MOUSEDOWN, 0, 0);
        object->SendEvent(GEVENT_MOUSEMOVE, 0, 0);
        object->SendEvent(GEVENT_MOUSEUP, 0, 0);
    }
    static void Type(GDialog* d, const char* box, const char* text) {
        GUI* edit = d->FindChild(box);
        edit->SetText(GUIStr(text));
        edit->SendEvent(EEVENT_ENDEDIT, 0, 0);
    }
    static _GEditorVD* Dialog(GDialog* d) { return static_cast<_GEditorVD*>(d); }
    static void Near(const GVector& v, float x, float y, float z) {
        EXPECT_NEAR(v.x, x, 1e-4f);
        EXPECT_NEAR(v.y, y, 1e-4f);
        EXPECT_NEAR(v.z, z, 1e-4f);
    }
};

TEST_F(GEditVectorTest, ShowsLengthComponentsAndAngles) {
    Shown shown;
    std::vector<std::string> lines;
    steps = {[&](GDialog* d) {
        shown = Texts(d);
        d->Exit(GDIALOG_EXIT_CANCEL);
    }};
    GVector v(1.0f, 0.0f, 0.0f);
    EXPECT_FALSE(GEdit_EditVector(v));
    EXPECT_EQ(shown.length, "1.000");
    EXPECT_EQ(shown.value, "[ 1.00 , 0.00, 0.00 ]");
    EXPECT_EQ(shown.heading, "90.00 degrees");
    EXPECT_EQ(shown.polar, "90.00 degrees");

    // (0, 0, -2): heading 180, polar 90, the orientation needle straight down.
    steps = {[&](GDialog* d) {
        shown = Texts(d);
        dc->calls.clear();
        d->OnDraw(dc);
        for (const std::string& call : dc->calls)
            if (call.rfind("DrawLine", 0) == 0) lines.push_back(call);
        d->Exit(GDIALOG_EXIT_OK);
    }};
    v = GVector(0.0f, 0.0f, -2.0f);
    EXPECT_TRUE(GEdit_EditVector(v));
    EXPECT_EQ(shown.length, "2.000");
    EXPECT_EQ(shown.heading, "180.00 degrees");
    EXPECT_EQ(shown.polar, "90.00 degrees");
    ASSERT_EQ(lines.size(), 2u);
    // The dial lies at 10,44 and 80 wide in the dialog: centre (50, 84) in the dialog, end 40
    // below it.
    steps = {[&](GDialog* d) {
        GUI* dial = d->FindChild("<ORIENTATION>");
        const GRect r = d->ClientToScreen(dial->GetBounds());
        const std::string centre = std::to_string(r.x + r.width / 2) + "," + std::to_string(r.y + r.height / 2);
        const std::string end = std::to_string(r.x + r.width / 2) + "," + std::to_string(r.y + r.height / 2 + 40);
        EXPECT_NE(lines[0].find(centre), std::string::npos) << lines[0] << " " << centre;
        EXPECT_NE(lines[0].find(end), std::string::npos) << lines[0] << " " << end;
        d->Exit(GDIALOG_EXIT_CANCEL);
    }};
    GEdit_EditVector(v);
}

TEST_F(GEditVectorTest, DialsAndTypingTurnAndScaleTheVector) {
    GVector result;
    // The zero vector: 0 for both angles, stays zero under the dials and a typed length,
    // and takes typed components.
    Shown shown;
    steps = {[&](GDialog* d) {
        shown = Texts(d);
        Drag(d, "<ORIENTATION>", GPoint(70, 40));
        Drag(d, "<AZIMUTH>", GPoint(70, 40));
        Type(d, "<LENGTH>", "5");
        result = Dialog(d)->GetValue();
        Type(d, "<VALUE>", "[ 1 , 2, 3 ]");
        d->Exit(GDIALOG_EXIT_OK);
    }};
    GVector v(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(GEdit_EditVector(v));
    EXPECT_EQ(shown.heading, "0.00 degrees");
    EXPECT_EQ(shown.polar, "0.00 degrees");
    Near(result, 0, 0, 0);
    Near(v, 1, 2, 3);

    // Along -Y the orientation dial changes nothing; the azimuth dial's left half points the
    // vector along +Y keeping its length; a typed length scales it.
    steps = {[&](GDialog* d) {
        Drag(d, "<ORIENTATION>", GPoint(70, 40));
        result = Dialog(d)->GetValue();
        Dialog(d)->SetValue(GVector(3.0f, 0.0f, 4.0f));
        Drag(d, "<AZIMUTH>", GPoint(5, 40));
        Near(Dialog(d)->GetValue(), 0, 5, 0);
        Dialog(d)->SetValue(GVector(3.0f, 0.0f, 4.0f));
        Drag(d, "<ORIENTATION>", GPoint(70, 40));  // to the right: heading 0.25
        Near(Dialog(d)->GetValue(), 5, 0, 0);
        Type(d, "<LENGTH>", "10");
        d->Exit(GDIALOG_EXIT_OK);
    }};
    v = GVector(0.0f, -2.0f, 0.0f);
    EXPECT_TRUE(GEdit_EditVector(v));
    Near(result, 0, -2, 0);
    Near(v, 10, 0, 0);

    // "[ 5" changes x only; letters change nothing.
    steps = {[&](GDialog* d) {
        Type(d, "<VALUE>", "[ 5");
        result = Dialog(d)->GetValue();
        Type(d, "<VALUE>", "abc");
        Type(d, "<LENGTH>", "xyz");
        d->Exit(GDIALOG_EXIT_OK);
    }};
    v = GVector(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(GEdit_EditVector(v));
    Near(result, 5, 2, 3);
    Near(v, 5, 2, 3);
}

}  // namespace geditvector_test
