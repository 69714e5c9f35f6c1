#include "platform/ModuleLife.h"

namespace {
// Constant-initialised, so registrations may come from any file in any order.
ModuleLife* s_first = nullptr;
}  // namespace

ModuleLife::ModuleLife(void (*restart)()) : m_restart(restart), m_next(s_first) { s_first = this; }

void ModuleLife::Restart() {
  for (ModuleLife* e = s_first; e != nullptr; e = e->m_next) e->m_restart();
}
