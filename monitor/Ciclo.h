#pragma once
// The monitoring cycle itself is the engine's (Monitor::ProcessaEmpresas, in
// Ciclo.cpp); what it needs besides is the exit check that follows every
// tick: whether a program of the ERP still runs on this workstation.
#include <string>

namespace velmora {

// True when some running process has this executable name (letter case ignored).
bool ProcessoEmExecucao(const std::string& exeName);

}   // namespace velmora
