// The names by which layouts bind widgets to the game set-up fields: each name is the field's
// own enumerator. A widget kind offers its own share of them in a table of these rows.
#pragma once

#include "libs/plexa/include/gui/gio.h"
#include "source/sim/race/gamerules.h"

#define SETUP_FIELD_ROW(field) {#field, nullptr, field}

// Every field, ended by a null name.
extern const GIONameRow gSetupFieldNames[];
