#pragma once
// What the NF-e roads through the manager server build each lot from: the
// lot's number, its head lines and each note's TX2 text. The roads take
// them from here, so that a test can send fixture notes through the very
// road the window runs.
#include "edoc/nfe/tx2_nfe.h"

#include <functional>
#include <optional>

namespace ne::edoc::nfe {

struct MontagemLoteServidor {
    std::function<double()> numeroLote = NumeroLoteNFe;
    std::function<QStringList(double numeroLote)> cabecalho = CabecalhoLoteNFe;
    std::function<void(TNFe& nota, const OpcoesTX2NFe& opcoes, ui::RoadLog& log)> montar = MontarTX2NFe;
};

// The builder the server roads use now: the house builder unless a
// UsaMontagemLoteServidor lives.
const MontagemLoteServidor& MontagemLoteServidorAtual();

// Puts another builder in place for as long as it lives.
class UsaMontagemLoteServidor {
public:
    explicit UsaMontagemLoteServidor(MontagemLoteServidor montagem);
    ~UsaMontagemLoteServidor();
    UsaMontagemLoteServidor(const UsaMontagemLoteServidor&) = delete;
    UsaMontagemLoteServidor& operator=(const UsaMontagemLoteServidor&) = delete;

private:
    std::optional<MontagemLoteServidor> anterior_;
};

} // namespace ne::edoc::nfe
