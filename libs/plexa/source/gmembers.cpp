// Converts typed values to and from the text stored under the keys of a resource file. Readers
// other than GUI_ReadString fetch their text through ValueOf and fall back to a default, or
// release the object, when there is none; bracketed forms are then parsed by ScanBracket. Writers
// format the value and pass it to Write with a type tag and a flag telling whether it equals its
// default. The two halves must agree on layout, so a change to a written format needs the same
// change in the matching scan format. A 3D entity adds one key per property, named by SubKey and
// handled by the variant functions.
#define GUI_SOURCE "libs\\plexa\\source\\gmembers"
#include "libs/plexa/include/gui/gmembers.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmn/tarn/vecmath.h"
#include "libs/plexa/include/gui/gbitmap.h"
#include "libs/plexa/include/gui/gdc3d.h"
#include "libs/plexa/include/gui/gfont.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gresfile.h"

namespace {

// Requiring c > 0 keeps the terminating NUL from counting as blank, which is what stops SkipBlanks
// at the end of the text. Tabs, line breaks and other control characters do count.
bool IsBlank(char c) { return c > 0 && uint8_t(c) <= ' '; }

const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

// A scanf-style field: "%d" (int32_t) or "%f" (float). Null when the text holds none.
const char* ScanField(const char* p, char kind, void* out) {
    // The caller must pass an int32_t for 'd' and a float for any other kind, since out is
    // untyped. On failure out is not touched; on success the result points just past the number.
    p = SkipBlanks(p);
    char* end = nullptr;
    if (kind == 'd') {
        long v = std::strtol(p, &end, 10);
        if (end == p) return nullptr;
        *static_cast<int32_t*>(out) = int32_t(v);
    } else {
        double v = std::strtod(p, &end);
        if (end == p) return nullptr;
        *static_cast<float*>(out) = float(v);
    }
    return end;
}

// Reads the fields of a format of "%d", "%f", blanks (any run of blanks, none included) and
// literal characters, until the first mismatch; the fields not reached keep their values.
void ScanBracket(const char* text, const char* format, void* const* fields) {
    // With the format "[ %d , %d ]", the text "[10,20]" fills both fields, while "[10, x]" sets
    // the first and stops. The fields array needs one entry per '%', in format order. At the end
    // of the text no literal matches the NUL, so the scan ends there.
    const char* p = text;
    for (const char* f = format; *f; ++f) {
        if (*f == '%') {
            p = ScanField(p, f[1], *fields++);
            if (!p) return;
            ++f;
        } else if (*f == ' ') {
            p = SkipBlanks(p);
        } else if (*p == *f) {
            ++p;
        } else {
            return;
        }
    }
}

// Three decimals give "%0.3f". The leading "%0." is passed as an argument so that Format copies it
// instead of reading it as a conversion.
std::string FixedFormat(int decimals) {
    GUIStr format;
    format.Format("%s%d%s", "%0.", decimals, "f");
    return format.GetAnsi();
}

std::string Fixed(double value, int decimals) {
    // Callers pass floats, which have at most 39 digits before the point. With a sign, the point
    // and four decimals that makes 45 characters, within the buffer.
    char text[64];
    std::snprintf(text, sizeof text, FixedFormat(decimals).c_str(), value);
    return text;
}

// With two decimals, 1, 2.5 and 0 become "[1.00, 2.50, 0.00]", the layout ReadVectorText scans.
std::string VectorText(float x, float y, float z, int decimals) {
    return "[" + Fixed(x, decimals) + ", " + Fixed(y, decimals) + ", " + Fixed(z, decimals) + "]";
}

std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printed(const char* format, ...) {
    // vsnprintf cuts the result at 127 characters, so this suits short, bounded formats and not
    // free text.
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

bool Write(GResourceFile* file, const char* key, const std::string& text, const char* type, bool isDefault,
           const GIONameRow* table = nullptr) {
    // A value equal to its default is still handed to SetValue, with the flag set; nothing is
    // skipped here. A null file gives false.
    return file && file->SetValue(key, GUIStr(text.c_str()), type, table, isDefault);
}

// The key's value, or null when it is missing or empty. The string keeps the text alive.
const char* ValueOf(GResourceFile* file, const char* key, GUIStr& holder) {
    if (!file) return nullptr;
    holder = file->GetValue(key);
    if (holder.IsEmpty()) return nullptr;
    // Text that cannot be narrowed is treated like a missing key, so callers take their default.
    if (holder.IsWide() && !holder.MakeNarrow()) return nullptr;
    return holder.GetAnsi();
}

// The result tells whether the key had text, not whether that text was a number: "abc" stores 0
// and returns true.
template <typename T>
bool ReadInteger(GResourceFile* file, const char* key, T& out, T def) {
    GUIStr holder;
    const char* text = ValueOf(file, key, holder);
    out = text ? T(GUI_TextToInteger(text)) : def;
    return text != nullptr;
}

// Gives "key.property"; a null part is replaced by nothing, but the dot stays.
std::string SubKey(const char* key, const GUIStr& property) {
    return std::string(key ? key : "") + "." + (property.GetAnsi() ? property.GetAnsi() : "");
}

bool ReadVectorText(const char* text, GVector& out) {
    // ScanBracket writes floats straight into the vector, so a text that breaks off early leaves
    // the remaining components as the caller set them. The result is true either way.
    void* fields[] = {&out.x, &out.y, &out.z};
    ScanBracket(text, "[ %f , %f, %f ]", fields);
    return true;
}

}  // namespace

// Works in unsigned arithmetic so that one parser serves signed and unsigned targets: "-5" gives
// 4294967291, which becomes -5 again in an int32_t. Values past 32 bits wrap, so "4294967296"
// gives 0. Parsing stops at the first non-digit, and null or digitless text gives 0.
uint32_t GUI_TextToInteger(const char* text) {
    const char* p = SkipBlanks(text ? text : "");
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + uint32_t(*p - '0');
    return negative ? 0u - value : value;
}

// ---- readers -------------------------------------------------------------------------------

bool GUI_ReadInt(GResourceFile* file, const char* key, int32_t& out, int32_t def) {
    return ReadInteger(file, key, out, def);
}
bool GUI_ReadUInt(GResourceFile* file, const char* key, uint32_t& out, uint32_t def) {
    return ReadInteger(file, key, out, def);
}
// Long values are 32 bits here and parse just as in GUI_ReadInt; the two differ only in the type
// tag used when writing.
bool GUI_ReadLong(GResourceFile* file, const char* key, int32_t& out, int32_t def) {
    return ReadInteger(file, key, out, def);
}
bool GUI_ReadULong(GResourceFile* file, const char* key, uint32_t& out, uint32_t def) {
    return ReadInteger(file, key, out, def);
}

bool GUI_ReadHex(GResourceFile* file, const char* key, uint32_t& out, uint32_t def) {
    GUIStr holder;
    const char* text = ValueOf(file, key, holder);
    // The default is stored first because it also serves text with no hex digits; in that case the
    // result is still true. "1f" gives 31, and strtoul accepts a "0x" prefix too.
    out = def;
    if (!text) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(text, &end, 16);
    if (end != text) out = uint32_t(v);
    return true;
}

bool GUI_ReadFloat(GResourceFile* file, const char* key, float& out, float def) {
    GUIStr holder;
    const char* text = ValueOf(file, key, holder);
    // The default covers only a missing value. Text that is present but not numeric gives 0 and a
    // result of true.
    out = text ? float(std::strtod(text, nullptr)) : def;
    return text != nullptr;
}

int GUI_ReadString(GResourceFile* file, const char* key, GUIStr& out, const GUIStr& def) {
    if (!file || !file->GetString(key, def, out)) {
        out = def;
        return 0;
    }
    // Counts the terminator, so a string that was found never returns 0, even when empty; 0 is
    // left to mean that the default was used.
    return out.GetLength() + 1;
}

bool GUI_ReadText(GResourceFile* file, const char* key, GUIStr& out, const GUIStr& def) {
    GUIStr holder;
    const char* text = ValueOf(file, key, holder);
    if (!text) {
        out = def;
        return false;
    }
    // The stored text may be the key that GUI_WriteText saved in place of the visible text, so it
    // goes through LoadText and is not simply assigned.
    out.LoadText(text);
    return true;
}

bool GUI_ReadColor(GResourceFile* file, const char* key, GColor& out, GColor def) {
    GUIStr holder;
    const char* text = ValueOf(file, key, holder);
    if (!text) {
        out = def;
        return false;
    }
    // Seeded from the current colour, not from def: "[128, 10" replaces alpha and red and keeps
    // the old green and blue. Alpha comes first, as in GUI_WriteColor. Each channel is then cut to
    // 8 bits, so 256 becomes 0.
    int32_t v[4] = {out.GetAlpha(), out.GetRed(), out.GetGreen(), out.GetBlue()};
    void* fields[] = {&v[0], &v[1], &v[2], &v[3]};
    ScanBracket(text, "[ %d , %d , %d , %d ]", fields);
    out = GColor(uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3]));
    return true;
}

bool GUI_ReadPos(GResourceFile* file, const char* key, GPoint& out, const GPoint& def) {
    GUIStr holder;
    const char* text = ValueOf(file, key, holder);
    if (!text) {
        out = def;
        return false;
    }
    // The scan writes directly into out, so a coordinate missing from the text keeps its earlier
    // value and not the one from def.
    void* fields[] = {&out.x, &out.y};
    ScanBracket(text, "[ %d , %d ]", fields);
    return true;
}

bool GUI_ReadRect(GResourceFile* file, const char* key, GRect& out, const GRect& def) {
    GUIStr holder;
    const char* text = ValueOf(file, key, holder);
    if (!text) {
        out = def;
        return false;
    }
    void* fields[] = {&out.x, &out.y, &out.width, &out.height};
    // Only the position is bracketed: "[10, 20] 300, 40" is x 10, y 20, width 300, height 40.
    ScanBracket(text, "[ %d , %d ] %d , %d", fields);
    return true;
}

bool GUI_ReadSize(GResourceFile* file, const char* key, GSize& out, const GSize& def) {
    GUIStr holder;
    const char* text = ValueOf(file, key, holder);
    if (!text) {
        out = def;
        return false;
    }
    void* fields[] = {&out.cx, &out.cy};
    ScanBracket(text, "[ %d , %d ]", fields);
    return true;
}

bool GUI_ReadVector(GResourceFile* file, const char* key, GVector& out, const GVector& def) {
    GUIStr holder;
    const char* text = ValueOf(file, key, holder);
    if (!text) {
        out = def;
        return false;
    }
    return ReadVectorText(text, out);
}

bool GUI_ReadQuat(GResourceFile* file, const char* key, Quaternion& out, const Quaternion& def) {
    GUIStr holder;
    const char* text = ValueOf(file, key, holder);
    if (!text) {
        out = def;
        return false;
    }
    // The text holds three angles, not four components; anglestoq4 turns them into the quaternion,
    // the reverse of q4toangles in GUI_WriteQuat.
    GVector angles;
    ReadVectorText(text, angles);
    float q[4];
    anglestoq4(angles.x, angles.y, angles.z, q);
    out = Quaternion(q[0], q[1], q[2], q[3]);
    return true;
}

bool GUI_ReadFlags(GResourceFile* file, const char* key, uint32_t& out, const GIONameRow* table, uint32_t def) {
    GUIStr holder;
    const char* text = ValueOf(file, key, holder);
    // The lookup takes holder, which ValueOf has already narrowed; text only tells whether there
    // is a value.
    out = text ? GIO_TextToFlags(table, holder) : def;
    return text != nullptr;
}

bool GUI_ReadEnum(GResourceFile* file, const char* key, uint32_t& out, const GIONameRow* table, uint32_t def) {
    GUIStr holder;
    const char* text = ValueOf(file, key, holder);
    out = text ? GIO_TextToEnum(table, holder) : def;
    return text != nullptr;
}

// A missing key releases the bitmap, so an earlier image does not stay behind. Animations, fonts
// and 3D entities follow the same rule.
void GUI_ReadBitmap(GResourceFile* file, const char* key, GBitmap& bitmap) {
    GUIStr holder;
    if (ValueOf(file, key, holder))
        bitmap.Load(holder);
    else
        bitmap.Release();
}

void GUI_ReadAnim(GResourceFile* file, const char* key, GAnim& anim) {
    GUIStr holder;
    if (ValueOf(file, key, holder))
        anim.Load(holder, 0);
    else
        anim.Release();
}

void GUI_ReadFont(GResourceFile* file, const char* key, GFont& font) {
    GUIStr holder;
    if (ValueOf(file, key, holder))
        font.Load(holder);
    else
        font.Release();
}

void GUI_Read3DEntity(GResourceFile* file, const char* key, G3DEntity& entity) {
    GUIStr holder;
    if (!ValueOf(file, key, holder)) {
        entity.Release();
        return;
    }
    // The entity has to load first, because the list of properties to read comes from the loaded
    // entity itself.
    if (entity.Load(holder) != GUI_OK) return;
    for (uint32_t i = 0; i < entity.GetPropertyCount(); ++i) {
        const uint32_t id = entity.GetPropertyId(i);
        GUIStr name;
        GVariant current;
        // Properties with a zero id, or whose name or value cannot be fetched, are passed over.
        if (!id || !entity.GetPropertyName(id, name) || !entity.GetPropertyValue(id, current)) continue;
        GVariant value;
        // The property's current value supplies both the kind to parse and the default, so a
        // property with no key is set back to the value it already had.
        GUI_ReadVariant(file, SubKey(key, name).c_str(), current.GetKind(), value, current);
        entity.SetPropertyValue(id, value);
    }
}

bool GUI_ReadVariant(GResourceFile* file, const char* key, uint32_t kind, GVariant& out, const GVariant& def) {
    GUIStr holder;
    const char* text = ValueOf(file, key, holder);
    // These three kinds are not parsed from text, so they take the default even when the key has a
    // value.
    if (!text || kind == GVT_EMPTY || kind == GVT_WORD || kind == GVT_BLOCK) {
        out = def;
        return false;
    }
    // Supplies the components a short text leaves out: from out when it already has the requested
    // kind, otherwise from def.
    const GVariant start = out.GetKind() == kind ? out : def;
    // Relies on the integer kinds being numbered without other kinds between GVT_INT8 and
    // GVT_ULONG.
    if (kind >= GVT_INT8 && kind <= GVT_ULONG) {
        out.SetInt(kind, int32_t(GUI_TextToInteger(text)));
    } else if (kind == GVT_PAIR) {
        float a = 0.0f, b = 0.0f;
        start.GetPair(&a, &b);
        void* fields[] = {&a, &b};
        ScanBracket(text, "[ %f , %f]", fields);
        out.SetPair(a, b);
    } else if (kind == GVT_VECTOR) {
        GVector v = start.GetVector();
        ReadVectorText(text, v);
        out.SetVector(v);
    } else if (kind == GVT_QUAT) {
        // A variant stores the four components themselves, unlike GUI_ReadQuat, which expects
        // angles. The two texts are not interchangeable.
        Quaternion q = start.GetQuat();
        void* fields[] = {&q.x, &q.y, &q.z, &q.w};
        ScanBracket(text, "[ %f , %f, %f, %f]", fields);
        out.SetQuat(q.x, q.y, q.z, q.w);
    } else {
        // Any kind not handled above ends up as a text variant.
        out.SetText(text);
    }
    return true;
}

// ---- writers -------------------------------------------------------------------------------

bool GUI_WriteString(GResourceFile* file, const char* key, const char* text, const char* def) {
    return GUI_WriteRaw(file, key, text, "STR", nullptr, def);
}

bool GUI_WriteRaw(GResourceFile* file, const char* key, const char* text, const char* type, const GIONameRow* table,
                  const char* def) {
    // Two nulls are equal and a null never equals a string, not even an empty one, though a null
    // text is written as "". The order of the tests keeps null away from strcmp.
    const bool isDefault = (!text && !def) || (text && def && std::strcmp(text, def) == 0);
    return Write(file, key, text ? text : "", type, isDefault, table);
}

bool GUI_WriteInt(GResourceFile* file, const char* key, int32_t value, int32_t def) {
    return Write(file, key, Printed("%d", int(value)), "INT", value == def);
}
bool GUI_WriteUInt(GResourceFile* file, const char* key, uint32_t value, uint32_t def) {
    return Write(file, key, Printed("%u", unsigned(value)), "UINT", value == def);
}
bool GUI_WriteLong(GResourceFile* file, const char* key, int32_t value, int32_t def) {
    return Write(file, key, Printed("%ld", long(value)), "LONG", value == def);
}
bool GUI_WriteULong(GResourceFile* file, const char* key, uint32_t value, uint32_t def) {
    return Write(file, key, Printed("%lu", (unsigned long)value), "ULONG", value == def);
}
bool GUI_WriteHex(GResourceFile* file, const char* key, uint32_t value, uint32_t def) {
    // Written without a prefix, so 31 becomes "1f"; GUI_ReadHex parses in base 16 regardless.
    return Write(file, key, Printed("%x", unsigned(value)), "HEX", value == def);
}

bool GUI_WriteFloat(GResourceFile* file, const char* key, float value, int decimals, float def) {
    // The default test uses the full value, not the rounded text: 1.001 with two decimals is
    // written as "1.00" but does not count as equal to a default of 1.
    return Write(file, key, Fixed(value, decimals), "FLOAT", value == def);
}

bool GUI_WriteText(GResourceFile* file, const char* key, const GUIStr& text, const GUIStr& def) {
    const bool isDefault = text == def;
    // Text that has a key is saved as that key, not as its visible characters.
    if (const char* stored = text.GetTextKey()) return Write(file, key, stored, "TEXT", isDefault);
    if (text.IsEmpty()) return Write(file, key, "", "TEXT", isDefault);
    // Narrowing alters the string, so it is done on a copy. If it fails, nothing is written and
    // the result is false.
    GUIStr narrow(text);
    if (!narrow.MakeNarrow() || !narrow.GetAnsi()) return false;
    return Write(file, key, narrow.GetAnsi(), "TEXT", isDefault);
}

bool GUI_WriteColor(GResourceFile* file, const char* key, GColor value, GColor def) {
    const std::string text = Printed("[%d, %d, %d, %d]", value.GetAlpha(), value.GetRed(), value.GetGreen(),
                                     value.GetBlue());
    return Write(file, key, text, "COLOR", value.mValue == def.mValue);
}

bool GUI_WritePos(GResourceFile* file, const char* key, const GPoint& value, const GPoint& def) {
    return Write(file, key, Printed("[%d, %d]", int(value.x), int(value.y)), "POS", value == def);
}

bool GUI_WriteRect(GResourceFile* file, const char* key, const GRect& value, const GRect& def) {
    const std::string text =
        Printed("[%d, %d] %d, %d", int(value.x), int(value.y), int(value.width), int(value.height));
    return Write(file, key, text, "RECT", value == def);
}

bool GUI_WriteSize(GResourceFile* file, const char* key, const GSize& value, const GSize& def) {
    return Write(file, key, Printed("[%d, %d]", int(value.cx), int(value.cy)), "SIZE", value == def);
}

bool GUI_WriteVector(GResourceFile* file, const char* key, const GVector& value, int decimals, const GVector& def) {
    const bool isDefault = value.x == def.x && value.y == def.y && value.z == def.z;
    return Write(file, key, VectorText(value.x, value.y, value.z, decimals), "VECTOR", isDefault);
}

bool GUI_WriteQuat(GResourceFile* file, const char* key, const Quaternion& value, int decimals,
                   const Quaternion& def) {
    // Compares the components before conversion. A quaternion and its negation describe the same
    // rotation but do not count as equal here.
    const bool isDefault = value.x == def.x && value.y == def.y && value.z == def.z && value.w == def.w;
    const float q[4] = {value.x, value.y, value.z, value.w};
    float a = 0.0f, b = 0.0f, c = 0.0f;
    q4toangles(q, &a, &b, &c);
    return Write(file, key, VectorText(a, b, c, decimals), "QUAT", isDefault);
}

bool GUI_WriteFlags(GResourceFile* file, const char* key, uint32_t value, const GIONameRow* table, uint32_t def) {
    // The table serves twice: it turns the bits into names, and it goes along to SetValue with the
    // text.
    GUIStr text = GIO_FlagsToText(table, value);
    return Write(file, key, text.GetAnsi(), "FLAGS", value == def, table);
}

bool GUI_WriteEnum(GResourceFile* file, const char* key, uint32_t value, const GIONameRow* table, uint32_t def) {
    GUIStr text = GIO_EnumToText(table, value);
    return Write(file, key, text.GetAnsi(), "ENUM", value == def, table);
}

namespace {
bool WriteName(GResourceFile* file, const char* key, const GUIStr& name, const char* type) {
    // An empty name is written as an empty value flagged as default. A real name is compared with
    // a null default in GUI_WriteRaw, so it is never flagged.
    if (name.IsEmpty() || !name.GetAnsi()) return Write(file, key, "", type, true);
    return GUI_WriteRaw(file, key, name.GetAnsi(), type, nullptr, nullptr);
}
}  // namespace

bool GUI_WriteBitmap(GResourceFile* file, const char* key, const GBitmap& bitmap) {
    GUIStr name;
    bitmap.GetName(name);
    return WriteName(file, key, name, "SHAPE");
}

bool GUI_WriteAnim(GResourceFile* file, const char* key, const GAnim& anim) {
    GUIStr name;
    anim.GetName(name);
    return WriteName(file, key, name, "ANIM");
}

bool GUI_WriteFont(GResourceFile* file, const char* key, const GFont& font) {
    GUIStr name;
    font.GetName(name);
    return WriteName(file, key, name, "FONT");
}

bool GUI_Write3DEntity(GResourceFile* file, const char* key, const G3DEntity& entity) {
    // The name is written before the handle is tested, so an entity without a handle still stores
    // its name while the result is false.
    if (!WriteName(file, key, entity.GetName(), "3DENTITY") || !entity.GetHandle()) return false;
    for (uint32_t i = 0; i < entity.GetPropertyCount(); ++i) {
        const uint32_t id = entity.GetPropertyId(i);
        GUIStr name;
        GVariant value;
        if (!id || !entity.GetPropertyName(id, name) || !entity.GetPropertyValue(id, value)) continue;
        // Compared with GVariant_Zero and not with the entity's own initial values. The outcome of
        // a single property does not affect the result.
        GUI_WriteVariant(file, SubKey(key, name).c_str(), value, GVariant_Zero);
    }
    return true;
}

bool GUI_WriteVariant(GResourceFile* file, const char* key, const GVariant& value, const GVariant& def) {
    const bool isDefault = value == def;
    const uint32_t kind = value.GetKind();
    if (kind >= GVT_INT8 && kind <= GVT_INT32) return Write(file, key, Printed("%d", int(value.GetInt())), "INT", isDefault);
    if (kind == GVT_UINT32) return Write(file, key, Printed("%u", unsigned(value.GetInt())), "UINT", isDefault);
    if (kind == GVT_LONG) return Write(file, key, Printed("%ld", long(value.GetInt())), "LONG", isDefault);
    if (kind == GVT_ULONG)
        return Write(file, key, Printed("%lu", (unsigned long)uint32_t(value.GetInt())), "ULONG", isDefault);
    if (kind == GVT_PAIR) {
        float a = 0.0f, b = 0.0f;
        value.GetPair(&a, &b);
        // The spacing follows the pair format in GUI_ReadVariant, for example "[ 1.0000 ,
        // 2.5000]". Four decimals are fixed here, so smaller fractions are rounded away.
        return Write(file, key, "[ " + Fixed(a, 4) + " , " + Fixed(b, 4) + "]", "STR", isDefault);
    }
    if (kind == GVT_VECTOR) {
        const GVector v = value.GetVector();
        return Write(file, key, VectorText(v.x, v.y, v.z, 4), "VECTOR", isDefault);
    }
    if (kind == GVT_QUAT) {
        const Quaternion q = value.GetQuat();
        return Write(file, key, Printed("[ %0.4f , %0.4f, %0.4f, %0.4f]", q.x, q.y, q.z, q.w), "STR", isDefault);
    }
    if (kind == GVT_TEXT) return Write(file, key, value.GetText() ? value.GetText() : "", "STR", isDefault);
    // Kinds with no text form reach this point; nothing is written for them.
    return false;
}
