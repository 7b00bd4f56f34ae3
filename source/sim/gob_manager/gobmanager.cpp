#include "source/sim/gob_manager/gobmanager.h"

#include "source/utilities/debug/calltrace.h"

GOBDatabase gGOBDatabase;

void GOBManager::Update(GOBDatabase* database) { CallTrace_Note("GOBManager::Update", database ? database->m_count : -1); }
