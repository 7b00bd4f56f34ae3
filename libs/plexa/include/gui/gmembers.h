// Member values in layout files: the text form of each value type, read and written through
// a property file's GetValue, GetString and SetValue. A missing key or an empty value reads as
// the default; a member equal to its default is not written (its key is removed), which keeps
// layout files short. Bracket forms are read field by field: a field the text does not reach
// keeps the value it had.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gcolor.h"
#include "libs/plexa/include/gui/gtypes.h"
#include "libs/plexa/include/gui/guistr.h"

class GResourceFile;
class GBitmap;
class GAnim;
class GFont;
class G3DEntity;
struct GIONameRow;

// Blanks, a sign and decimal digits, accumulated in 32 bits with wrap-around; no digits give 0.
uint32_t GUI_TextToInteger(const char* text);

// Readers: true when the key held a value.
bool GUI_ReadInt(GResourceFile* file, const char* key, int32_t& out, int32_t def);
bool GUI_ReadUInt(GResourceFile* file, const char* key, uint32_t& out, uint32_t def);
bool GUI_ReadLong(GResourceFile* file, const char* key, int32_t& out, int32_t def);
bool GUI_ReadULong(GResourceFile* file, const char* key, uint32_t& out, uint32_t def);
bool GUI_ReadHex(GResourceFile* file, const char* key, uint32_t& out, uint32_t def);
bool GUI_ReadFloat(GResourceFile* file, const char* key, float& out, float def);
// The value's length + 1, or 0 with out = def.
int GUI_ReadString(GResourceFile* file, const char* key, GUIStr& out, const GUIStr& def);
// A text-resource name binds out to that resource; other text is kept as it is.
bool GUI_ReadText(GResourceFile* file, const char* key, GUIStr& out, const GUIStr& def);
bool GUI_ReadColor(GResourceFile* file, const char* key, GColor& out, GColor def);
bool GUI_ReadPos(GResourceFile* file, const char* key, GPoint& out, const GPoint& def);
bool GUI_ReadRect(GResourceFile* file, const char* key, GRect& out, const GRect& def);
bool GUI_ReadSize(GResourceFile* file, const char* key, GSize& out, const GSize& def);
bool GUI_ReadVector(GResourceFile* file, const char* key, GVector& out, const GVector& def);
// Three angles in turns.
bool GUI_ReadQuat(GResourceFile* file, const char* key, Quaternion& out, const Quaternion& def);
bool GUI_ReadFlags(GResourceFile* file, const char* key, uint32_t& out, const GIONameRow* table, uint32_t def);
bool GUI_ReadEnum(GResourceFile* file, const char* key, uint32_t& out, const GIONameRow* table, uint32_t def);
// A missing value releases the object.
void GUI_ReadBitmap(GResourceFile* file, const char* key, GBitmap& bitmap);
void GUI_ReadAnim(GResourceFile* file, const char* key, GAnim& anim);
void GUI_ReadFont(GResourceFile* file, const char* key, GFont& font);
// The entity, then each property from "key.property name".
void GUI_Read3DEntity(GResourceFile* file, const char* key, G3DEntity& entity);
bool GUI_ReadVariant(GResourceFile* file, const char* key, uint32_t kind, GVariant& out, const GVariant& def);

// Writers: SetValue's answer (false on a read-only file or without one).
bool GUI_WriteString(GResourceFile* file, const char* key, const char* text, const char* def);
bool GUI_WriteRaw(GResourceFile* file, const char* key, const char* text, const char* type, const GIONameRow* table,
                  const char* def);
bool GUI_WriteInt(GResourceFile* file, const char* key, int32_t value, int32_t def);
bool GUI_WriteUInt(GResourceFile* file, const char* key, uint32_t value, uint32_t def);
bool GUI_WriteLong(GResourceFile* file, const char* key, int32_t value, int32_t def);
bool GUI_WriteULong(GResourceFile* file, const char* key, uint32_t value, uint32_t def);
bool GUI_WriteHex(GResourceFile* file, const char* key, uint32_t value, uint32_t def);
bool GUI_WriteFloat(GResourceFile* file, const char* key, float value, int decimals, float def);
// A bound string is written as its resource name; a wide one only when it converts to narrow.
bool GUI_WriteText(GResourceFile* file, const char* key, const GUIStr& text, const GUIStr& def);
bool GUI_WriteColor(GResourceFile* file, const char* key, GColor value, GColor def);
bool GUI_WritePos(GResourceFile* file, const char* key, const GPoint& value, const GPoint& def);
bool GUI_WriteRect(GResourceFile* file, const char* key, const GRect& value, const GRect& def);
bool GUI_WriteSize(GResourceFile* file, const char* key, const GSize& value, const GSize& def);
bool GUI_WriteVector(GResourceFile* file, const char* key, const GVector& value, int decimals, const GVector& def);
bool GUI_WriteQuat(GResourceFile* file, const char* key, const Quaternion& value, int decimals,
                   const Quaternion& def);
bool GUI_WriteFlags(GResourceFile* file, const char* key, uint32_t value, const GIONameRow* table, uint32_t def);
bool GUI_WriteEnum(GResourceFile* file, const char* key, uint32_t value, const GIONameRow* table, uint32_t def);
// An empty object removes the key.
bool GUI_WriteBitmap(GResourceFile* file, const char* key, const GBitmap& bitmap);
bool GUI_WriteAnim(GResourceFile* file, const char* key, const GAnim& anim);
bool GUI_WriteFont(GResourceFile* file, const char* key, const GFont& font);
bool GUI_Write3DEntity(GResourceFile* file, const char* key, const G3DEntity& entity);
bool GUI_WriteVariant(GResourceFile* file, const char* key, const GVariant& value, const GVariant& def);
