#pragma once
// The twelve counters as the main window shows them, top to bottom, the same
// in both programs: the caption, the value label's name and the counter. The
// first seven form the group of files processed with success, the other five
// the group of files with problems.
#include <cstddef>
#include <cstdint>

#include "monitor/UserInterface.h"

namespace velmora::app {

struct CounterRow {
    const char* caption;   // UTF-8
    const char* name;
    int32_t Contadores::*value;
};

inline constexpr CounterRow kCounterRows[] = {
    {"Lotes Processados =", "lblLotesProcessados", &Contadores::iLotesProcessados},
    {"Pedidos Gerados =", "lblPedidosGerados", &Contadores::iPedidosGerados},
    {"Confirmações Recebidas  =", "lblConfirmacaoRecebida", &Contadores::iConfirmacaoRecebida},
    {"MDF-e Autorizadas =", "lblMDFeAutorizada", &Contadores::iMDFeAutorizada},
    {"MDF-e Canceladas =", "lblMDFeCanceladas", &Contadores::iMDFeCancelada},
    {"MDF-e Encerradas =", "lblMDFeEncerradas", &Contadores::iMDFeEncerrada},
    {"Consultas da MDF-e =", "lblConsultasMDFe", &Contadores::iConsultasMDFe},
    {"Solicitações Inconsistentes =", "lblSolicitacaoInconsistente", &Contadores::iSolicitacaoInconsistente},
    {"Lotes com o Erro =", "lblLotesErro", &Contadores::iLotesErro},
    {"Confirmações com Erro =", "lblConfirmacaoErro", &Contadores::iConfirmacaoErro},
    {"MDF-e com Erro =", "lblMDFeErro", &Contadores::iMDFeErro},
    {"Consultas com Erro =", "lblConsultasComErro", &Contadores::iConsultasMDFeErro},
};
inline constexpr size_t kSuccessRows = 7;

}   // namespace velmora::app
