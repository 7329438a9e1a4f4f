#pragma once
// The company's CT-e through the e-document manager server: the send (one
// batch before layout 4.00, one CT-e a request from 4.00 on), each CT-e's
// outcome read back by key or batch and written on VORNA_FIS.CTE, the
// resolve of CT-e left in processing, the discard, the XML and the emission
// mode. A CT-e is 'P', committed, before its text leaves; no transaction is
// open while the server is asked.
#include "core/u_vorna_fiscal.h"
#include "edoc/cte/modos_cte.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace ne::ui {
class RoadLog;
}

namespace ne::edoc {
class ClienteManager;
}

namespace ne::edoc::cte {

// The mode list of the server's CT-e tabs: "Normal", "FS-DA", "SVC-RS",
// "SVC-SP"; a position outside it reads as Normal.
FormaEmissaoCTe FormaEmissaoCTeServidor(int posicao);

// One ticked CT-e as the roads read it.
struct CTeServidor {
    double id = 0;
    QString numero;
    QString chave;
    double codigoEmpresa = 0;
};
// The CT-e of the ids, in the order given (the visible list's).
std::vector<CTeServidor> LeCTeServidor(const std::vector<double>& ids);

struct ContextoCTeServidor {
    const ClienteManager& cliente;
    ui::RoadLog& log;
    FormaEmissaoCTe forma;
    QString motivoContingencia;
};

// The send of the CT-e (checked by the caller). Raises the refusal of a
// server with automatic numbering before anything is written, and what
// ends the send; a failure of one CT-e's answer is a red line.
core::TRetornoManager EnviarLoteCTeServidor(ContextoCTeServidor& contexto, const std::vector<CTeServidor>& selecao);

// The resolve of one CT-e in processing: its answer written with the
// discard of a CT-e the server sends back to typing. A post that got no
// answer keeps it in processing (SEFAZ may have authorised it).
core::TRetornoManager ResolverCTeServidor(ContextoCTeServidor& contexto, double id, const QString& chave);
// SEFAZ paralysed in a resolve's answer ("108" or "109" with "PARALISADO"),
// told in red.
bool SefazParalisada(const QString& resposta, ui::RoadLog& log);

// ---- the server's answers ----------------------------------------------------

core::TRetornoManager ConsultarCTeServidor(const ClienteManager& cliente, const QString& chave, double id);
// One answer line of a CT-e into a record, with the FS-DA rule of its mode.
core::TRetornoManager LerRetornoCTeServidor(const QString& linha, double id, const QString& delimitador,
                                            const QString& descricaoForma);
// The answer's XML on the CT-e (else the server's); an error text is no XML.
void GravarXMLCTe(ContextoCTeServidor& contexto, const core::TRetornoManager& retorno);
// Raises "Problemas ao descartar CTe do Manager e-Doc!" and the failure; a
// CT-e the server no longer holds is discarded already.
void DescartarCTe(const ClienteManager& cliente, const QString& chave);
// The answer on the CT-e: its XML, then its situation; 'D' only with
// `descartar` (then discarded at the server first).
void AtualizarSituacaoCTeServidor(ContextoCTeServidor& contexto, const core::TRetornoManager& retorno,
                                  bool descartar);

// The server's CT-e mode switched to `modo` ("Normal", "FS-DA", "SVC-RS",
// "SVC-SP"); raises the server's refusal.
void AlterarModoCTe(ContextoCTeServidor& contexto, const QString& modo);
// "CONTINGENCIA" when the server's CT-e configuration runs FS-DA (its
// environment in `ambiente`: "Homologação" or "Produção"), else "NORMAL".
QString RetornaModoCTe(const ClienteManager& cliente, QString& ambiente);

} // namespace ne::edoc::cte
