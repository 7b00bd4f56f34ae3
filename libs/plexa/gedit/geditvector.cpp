// Edits one GVector in a modal dialog, through two dials and two text boxes. GEdit_EditVector
// hands the vector in, and OnBegin hooks the controls. A drag on a dial or the end of an edit then
// works out a new vector from the current one and passes it to SetValue, which stores it and
// rewrites the four texts. OnDraw reads the same stored vector for the needles. Angles are
// fractions of a full turn and become degrees only in the texts.
#define GUI_SOURCE "libs\\plexa\\gedit\\geditvector.cpp"
// The vector dialog.
#include <cmath>
#include <cstdio>

#include "cmn/tarn/vecmath.h"
#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gui.h"

namespace {

float Length(const GVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The unit vector; the zero vector for the zero vector.
GVector Unit(const GVector& v) {
    const float length = Length(v);
    return length > 0.0f ? GVector(v.x / length, v.y / length, v.z / length) : GVector(0.0f, 0.0f, 0.0f);
}

GVector Scaled(const GVector& v, float s) { return GVector(v.x * s, v.y * s, v.z * s); }

// Measured from +Z towards +X: (1, 0, 0) gives 0.25, shown as 90 degrees.
float Heading(const GVector& v) { return ang_atan2(v.x, v.z); }
// Measured down from +Y: 0 along +Y, 0.25 for a horizontal vector, 0.5 along -Y.
float Polar(const GVector& v) { return ang_atan2(std::sqrt(v.x * v.x + v.z * v.z), v.y); }

void SetChildText(GUI* dialog, const char* name, const char* text) {
    if (GUI* child = dialog->FindChild(name)) child->SetText(GUIStr(text));
}

_GEditorVD* DialogOf(GUI* object) {
    return object ? static_cast<_GEditorVD*>(
                        GUI_DynamicCast(&_GEditorVD::ClassName, object->FindObject("_GEditorVD", nullptr, 0)))
                  : nullptr;
}

// Both dials: a press takes the capture, and while it is held the pointer's angle around the
// dial's centre (0 straight up, 0.25 to the right) turns the vector.
uint32_t DialHook(GUI* dial, int id, int, int p2, bool azimuth, GHookFunc self) {
    _GEditorVD* dialog = DialogOf(dial);
    if (!dialog) return 0;
    switch (id) {
        case GEVENT_BEGIN:
            // Registers the calling wrapper, not DialHook itself, because a hook has no spare
            // parameter to tell which dial it serves.
            for (int event : {GEVENT_MOUSEDOWN, GEVENT_MOUSEMOVE, GEVENT_MOUSEUP, GEVENT_FOCUSLOST, GEVENT_SETCURSOR})
                dial->AddHook(event, self);
            return 0;
        case GEVENT_MOUSEDOWN:
            if ((p2 & 0xFF) == 0 && !dial->HasCapture()) dial->SetCapture();
            // The press falls through so that a click without any movement already turns the
            // vector.
            [[fallthrough]];
        case GEVENT_MOUSEMOVE: {
            if (!dial->HasCapture()) return 0;
            const GRect client = dial->GetClientRect();
            const GPoint centre(client.width / 2, client.height / 2);
            const GPoint at = dial->ScreenToClient(GUI_GetMousePos());
            // Client y grows downward, so it is subtracted from the centre to make up positive. In
            // an 80 by 80 dial the point (70, 40) gives (30, 0), a quarter turn.
            const float angle = ang_atan2(float(at.x - centre.x), float(centre.y - at.y));
            if (azimuth)
                dialog->SetAzimuth(angle);
            else
                dialog->SetOrientation(angle);
            return 1;
        }
        case GEVENT_MOUSEUP:
            if (!dial->HasCapture()) return 0;
            dial->ReleaseCapture();
            return 1;
        default:
            return 0;
    }
}

uint32_t GEdit_AzimuthDialHook(GUI* dial, int id, int p1, int p2) {
    return DialHook(dial, id, p1, p2, true, &GEdit_AzimuthDialHook);
}

uint32_t GEdit_OrientationDialHook(GUI* dial, int id, int p1, int p2) {
    return DialHook(dial, id, p1, p2, false, &GEdit_OrientationDialHook);
}

const char* TextOf(const GUI* box, GUIStr& holder) {
    holder = box->GetText();
    return holder.MakeNarrow() && holder.GetAnsi() ? holder.GetAnsi() : "";
}

uint32_t GEdit_ENDEDIT_Length(GUI* box, int id, int, int) {
    _GEditorVD* dialog = id == EEVENT_ENDEDIT ? DialogOf(box) : nullptr;
    if (!dialog) return 0;
    GUIStr holder;
    float length = Length(dialog->GetValue());
    // Text that is no number gives 0 and leaves the vector alone. Empty text gives EOF, which
    // passes, and the preloaded length merely restores the display. A zero vector has no direction
    // to scale and stays zero; a negative length reverses the vector.
    if (std::sscanf(TextOf(box, holder), "%f", &length) != 0)
        dialog->SetValue(Scaled(Unit(dialog->GetValue()), length));
    return 0;
}

uint32_t GEdit_ENDEDIT_Value(GUI* box, int id, int, int) {
    _GEditorVD* dialog = id == EEVENT_ENDEDIT ? DialogOf(box) : nullptr;
    if (!dialog) return 0;
    GUIStr holder;
    // Starts from the current components because a partial match keeps the rest: "[ 5" typed over
    // (1, 2, 3) gives (5, 2, 3).
    GVector v = dialog->GetValue();
    if (std::sscanf(TextOf(box, holder), "[ %f , %f, %f ]", &v.x, &v.y, &v.z) != 0) dialog->SetValue(v);
    return 0;
}

}  // namespace

void _GEditorVD::SetValue(const GVector& v) {
    mVector = v;
    char text[96];
    std::snprintf(text, sizeof text, "%0.3f", double(Length(v)));
    SetChildText(this, "<LENGTH>", text);
    std::snprintf(text, sizeof text, "[ %0.2f , %0.2f, %0.2f ]", double(v.x), double(v.y), double(v.z));
    SetChildText(this, "<VALUE>", text);
    std::snprintf(text, sizeof text, "%0.2f degrees", double(Heading(v) * 360.0f));
    SetChildText(this, "<OV>", text);
    std::snprintf(text, sizeof text, "%0.2f degrees", double(Polar(v) * 360.0f));
    SetChildText(this, "<AV>", text);
}

// Changes the angle from +Y and keeps heading and length.
void _GEditorVD::SetAzimuth(float angle) {
    const float length = Length(mVector);
    const GVector n = Unit(mVector);
    const float heading = ang_atan2(n.x, n.z);
    // The left half of the dial turns the vector up to +Y.
    if (angle <= 0.0f) angle = 0.0f;
    // For (3, 0, 4) an angle of 0.25 gives back (3, 0, 4), while 0 gives (0, 5, 0). A vertical
    // vector has lost its heading, so it tilts towards +Z.
    const GVector direction(ang_sin(angle) * ang_sin(heading), ang_cos(angle), ang_sin(angle) * ang_cos(heading));
    SetValue(Scaled(Unit(direction), length));
}

// Turns the vector about the Y axis, keeping its height and length. At 0.25, (3, 0, 4) becomes (5,
// 0, 0); a vertical vector has r = 0 and does not move.
void _GEditorVD::SetOrientation(float angle) {
    const float length = Length(mVector);
    const GVector n = Unit(mVector);
    const float r = std::sqrt(n.x * n.x + n.z * n.z);
    const GVector direction(ang_sin(angle) * r, n.y, ang_cos(angle) * r);
    SetValue(Scaled(Unit(direction), length));
}

void _GEditorVD::OnBegin() {
    GDialog::OnBegin();
    if (GUI* dial = FindChild("<AZIMUTH>")) dial->AddHook(GEVENT_BEGIN, &GEdit_AzimuthDialHook);
    if (GUI* dial = FindChild("<ORIENTATION>")) dial->AddHook(GEVENT_BEGIN, &GEdit_OrientationDialHook);
    if (GUI* box = FindChild("<LENGTH>")) box->AddHook(EEVENT_ENDEDIT, &GEdit_ENDEDIT_Length);
    if (GUI* box = FindChild("<VALUE>")) box->AddHook(EEVENT_ENDEDIT, &GEdit_ENDEDIT_Value);
}

void _GEditorVD::OnDraw(GDC* dc) {
    // The base class draws first so that the needles end up on top of the dials.
    GDialog::OnDraw(dc);
    if (!dc) return;
    for (const char* name : {"<ORIENTATION>", "<AZIMUTH>"}) {
        const GUI* dial = FindChild(name);
        if (!dial) continue;
        const float angle = name[1] == 'O' ? Heading(mVector) : Polar(mVector);
        const GRect bounds = ClientToScreen(dial->GetBounds());
        const GPoint centre(bounds.x + bounds.width / 2, bounds.y + bounds.height / 2);
        const float half = float(bounds.width) / 2.0f;
        // A heading of 0.5 has sine 0 and cosine -1, so on a dial 80 wide the needle ends 40 below
        // the centre.
        const GPoint end(centre.x + int32_t(std::lround(ang_sin(angle) * half)),
                         centre.y - int32_t(std::lround(ang_cos(angle) * half)));
        dc->DrawLine(centre, end, GColor(0xFFFF0000u), GColor(0xFFFF0000u));
    }
}

bool GEdit_EditVector(GVector& value) {
    // Has to precede GUI_Create, which is given the class by name.
    GEditScopedClass registration("_GEditorVD", &_GEditorVD::Create, "GDialog");
    GUI* object = GUI_Create(GEdit_DialogFile, "KeyEdit_VECTOR", "_GEditorVD", GUI_GetModal());
    auto* dialog = static_cast<_GEditorVD*>(GUI_DynamicCast(&_GEditorVD::ClassName, object));
    if (!dialog) {
        if (object) GUI_Destroy(object);
        return false;
    }
    dialog->SetValue(value);
    const bool accepted = dialog->RunModal(nullptr) == GDIALOG_EXIT_OK;
    // The caller's vector is written only on OK, and must be copied before the dialog is
    // destroyed.
    if (accepted) value = dialog->mVector;
    GUI_Destroy(dialog);
    return accepted;
}
