// The layout editor's two trees: the object tree of the edited layout (one row per named
// object, in name order at every level) and the class tree of the registered GUI classes by
// base class.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/guistr.h"

class GUI;
class GTreeItem;

// The first item, depth first from item, that stands for the handle; null for none.
GTreeItem* GEdit_FindTreeItem(GTreeItem* item, uint32_t handle);
// "name.class", with " (file)" when the object has its own layout file; empty for an unnamed
// object, which gets no row.
GUIStr GEdit_TreeItemText(const GUI* object);
bool GEdit_AddTreeItemsVisit(GUI* object, void* parentItem, void* unused);
int GEdit_CompareTreeItems(const GTreeItem* a, const GTreeItem* b, const GTreeItem* parent);

bool GEdit_IsEditorClass(const GUIStr& name);
// Adds below parent the classes whose base is the named class (null: those without base).
void GEdit_BuildClassTree(GTreeItem* parent, const char* baseName);
// The class picker: the chosen registered class's name, or empty.
GUIStr GEdit_SelectClass(const GUIStr& prompt);

uint32_t GEdit_UPDATEMENUITEM_TreeMenu(GUI* object, int id, int p1, int p2);
