#pragma once
// The counters case of both main windows' tests (the Qt one and the Win32
// one): a different value for every counter, so that a label wired to the
// wrong counter shows, and what each value label must then read, top to
// bottom, under either thousands separator.
#include <array>
#include <ostream>

#include "monitor/UserInterface.h"

namespace velmora::test {

inline Contadores DistinctCounters() {
    Contadores c;
    c.iLotesProcessados = 0;
    c.iPedidosGerados = 1;
    c.iConfirmacaoRecebida = 999;
    c.iMDFeAutorizada = 1000;
    c.iMDFeCancelada = 1234;
    c.iMDFeEncerrada = 12345;
    c.iConsultasMDFe = 123456;
    c.iSolicitacaoInconsistente = 1234567;
    c.iLotesErro = 2147483647;
    c.iConfirmacaoErro = 7;
    c.iMDFeErro = 70;
    c.iConsultasMDFeErro = 700000;
    return c;
}

struct ThousandsCase {
    const char* name;
    const char* separator;
    std::array<const char*, 12> texts;   // per value label, top to bottom
};
inline void PrintTo(const ThousandsCase& c, std::ostream* out) { *out << c.name; }

inline const ThousandsCase kThousandsCases[] = {
    {"point",
     ".",
     {"0", "1", "999", "1.000", "1.234", "12.345", "123.456", "1.234.567", "2.147.483.647", "7", "70", "700.000"}},
    {"comma",
     ",",
     {"0", "1", "999", "1,000", "1,234", "12,345", "123,456", "1,234,567", "2,147,483,647", "7", "70", "700,000"}},
};

}   // namespace velmora::test
