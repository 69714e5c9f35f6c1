// Static data that lives as long as the load module.  The controller's
// loader hands every load of the module its static data as the image holds
// it; the simulated programmer loads the module many times in one process,
// so each such value registers how it starts, and the simulator begins a
// new module life with ModuleLife::Restart() once a job's module is gone.
// The static pool is not among them: its blocks go back with their objects.
#pragma once

class ModuleLife {
 public:
  // Registers `restart` (at static initialisation; the object must live as
  // long as the program).
  explicit ModuleLife(void (*restart)());
  ModuleLife(const ModuleLife&) = delete;
  ModuleLife& operator=(const ModuleLife&) = delete;

  // Runs every registered restart.
  static void Restart();

 private:
  void (*m_restart)();
  ModuleLife* m_next;
};
