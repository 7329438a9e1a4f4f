#pragma once
// The CT-e's main record ("incluirCTe" ... "salvarCTe") from its row of the
// CT-e view and the company's responsible technician, field by field as the
// layout names them; and the vehicle rows, which the pre-send check reads
// as they go out.
#include "edoc/cte/tx2_cte.h"
#include "edoc/tx2.h"

#include <QString>

#include <vector>

namespace ne::edoc::cte {

// The three field sets of the view: 3.00, 4.00 and every earlier layout.
enum class Leiaute { V200, V300, V400 };
Leiaute LeiauteDaVersao(const QString& versaoModal);

struct OpcoesRegistroCTe {
    CaminhoCTe caminho = CaminhoCTe::Servidor;
    // The installation's CSRT code: when the company sends the technician's
    // hash, hashCSRT_476 is the hash of it with the key the record writes.
    QString codigoCSRT;
    // The IBS/CBS fields (component path) while the reform is in force.
    bool reformaTributariaAtiva = false;
};

// Every field of the layout in order, null where the CT-e has none; the key
// column id_cte last. Empty when the view has no row for the CT-e.
tx2::LinhaTX2 RegistroPrincipalCTe(double idCte, const OpcoesRegistroCTe& opcoes);

// The CT-e's vehicles as their records go out (normal and substitute CT-e
// only): before layout 3.00 the vehicle's fields, trailers first; from 3.00
// on a "PLACA" remark per vehicle. At most four.
std::vector<tx2::LinhaTX2> VeiculosCTe(double idCte, Leiaute leiaute, int tipoCte);

} // namespace ne::edoc::cte
