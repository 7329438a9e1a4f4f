#pragma once
// The voiding of a range of NF-e numbers that were never used, through the
// company's native engine: the range checked, voided at SEFAZ and, when
// SEFAZ homologates it (102), recorded with its protocol and SEFAZ's answer
// in one transaction, so that no voided range is kept without its proof.
#include "core/u_vorna_fiscal.h"
#include "edoc/manager_cliente.h"

#include <QString>

#include <utility>
#include <vector>

namespace ne::data {
class Params;
}

namespace ne::edoc {
class IComponenteNFe;
}

namespace ne::edoc::nfe {

struct FaixaInutilizacaoNFe {
    double codigoEmpresa = 0;
    QString serie;
    QString numeroInicial;
    QString numeroFinal;
    QString motivo;
    int indicadorOperacao = 1;  // 0 entry, 1 exit
};

// The refusal of a range before anything is sent; empty when it passes.
QString RecusaFaixaInutilizacao(const FaixaInutilizacaoNFe& faixa);
// The refusal of a range whose last number comes before its first: a
// warning, where the missing fields are errors.
inline const QString kFaixaInvertida =
    QStringLiteral("O campo faixa inicial não pode ser maior que o campo faixa final!");

// The most numbers one voiding may cover, as the authorisers accept it.
inline constexpr qlonglong kMaximoNumerosInutilizacao = 10000;
// A range the authoriser would refuse, checked before anything is sent:
// more than kMaximoNumerosInutilizacao numbers, or a number of it the
// company already used in that series (a note authorised, cancelled,
// denied or in processing). Empty when it passes.
QString RecusaFaixaDaSefaz(const FaixaInutilizacaoNFe& faixa);
// The series of a used-numbers query as SERIE (as typed), CURTA (without its
// leading zeros) and LONGA (three digits): "1", "01" and "001" are the same
// series to the authoriser.
void ParametrosDaSerie(data::Params& params, const QString& serie);
// The same for any series' documents: `quantos` the numbers of the range,
// `usado` the first used one with its situation letter (empty: none);
// `documento` names them ("NF-e", "CT-e").
QString RecusaFaixaUtilizada(const QString& documento, const QString& serie, qlonglong quantos,
                             const std::vector<std::pair<qlonglong, QString>>& usados);

// SEFAZ's result (`codigoRetorno` and `descricaoRetorno` are what the user
// is shown); a range refused by the checks or by the database raises its
// message, and a code other than 102 records nothing.
core::TRetornoManager InutilizarNFeComponente(const FaixaInutilizacaoNFe& faixa, IComponenteNFe& componente);

// What the manager server answered to a voiding it homologated.
struct RespostaInutilizacaoServidor {
    QString protocolo;
    QString mensagem;
};
// The server's answer read: one without "|102|", or with EXCEPTION or a
// rejection in it, raises its own text after the second comma (all of it
// when it has none).
RespostaInutilizacaoServidor LeRespostaInutilizacaoServidor(const QString& resposta);

// The range voided through the company's manager server ("nfse/inutiliza"
// for service notes, else "nfe/inutiliza") and, once the server homologates
// it, recorded with its protocol; answers the server's message. A range the
// checks refuse (for NF-e also RecusaFaixaDaSefaz) is never sent; a refusal
// of the server raises its text.
RespostaInutilizacaoServidor InutilizarNumeracaoServidor(const FaixaInutilizacaoNFe& faixa, bool servico,
                                                         const ConfiguracaoManager& configuracao);

} // namespace ne::edoc::nfe
