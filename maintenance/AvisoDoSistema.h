#pragma once
// The caption of the system's notices: the update check's messages, and the
// engine's on the configuration, the connection and the exchange folders
// (monitor/), and the notice window's title (app/). It lives with the
// lowest of the folders that show it.
namespace velmora {

inline constexpr const char* kAvisoDoSistema = "Aviso do Sistema";

}   // namespace velmora
