#pragma once
// Reading the counters off a picture of the monitor's main window. The
// program's labels carry no text another process could read (no
// accessibility bus on the test display), so the reading goes through
// drawing instead: a main window of the same kind, built in this process on
// a display like the monitor's (same fonts, same style), shows candidate
// values, and each value label's area is held against the same area of the
// picture.
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QPoint>

#include "monitor/UserInterface.h"

namespace velmora::test::e2e {

// `limite` bounds each counter looked for (a value above it does not read).
// nullopt when the picture is not the main window with twelve readable
// counters; `motivo` then says which label did not read.
std::optional<Contadores> LeContadoresDaImagem(const QImage& janela, const Contadores& limite,
                                               std::string* motivo = nullptr);

// The "Pendências" page. Where its tab lies in the main window (the point to
// click to open it).
QPoint AbaPendencias();
// Whether the picture shows the page open with `linhas` as its first lines
// (each as the window draws it, the list in the state `linhas` leaves it);
// `motivo` says what differs.
bool MostraPendencias(const QImage& janela, const std::vector<UserInterface::PendingLine>& linhas,
                      std::string* motivo = nullptr);

}   // namespace velmora::test::e2e
