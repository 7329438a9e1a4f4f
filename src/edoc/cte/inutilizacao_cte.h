#pragma once
// The voiding of a range of CT-e numbers a carrier of the company never
// used, through the company's e-document manager server: the range checked,
// voided at the server for the carrier and, once homologated, recorded in
// VORNA_FIS.CTE_INUTILIZACAO with its protocol. The server voids only for
// a company whose messenger is the manager ("M"); SEFAZ no longer voids CT-e
// otherwise.
#include <QString>

#include <optional>

namespace ne::edoc::cte {

inline const QString kAvisoNormaTecnicaInutilizacaoCTe = QStringLiteral(
    "A partir de 24/04/2023 para ambientes de homologação e 26/06/2023 para ambientes de produção o serviço de "
    "Inutilização de CT-e será desativado pela SEFAZ conforme Norma Técnica 2023.001");

struct FaixaInutilizacaoCTe {
    double codigoEmpresa = 0;
    double idEmitente = 0;  // the carrier's VORNA_VEN.ENTIDADE id
    QString serie;
    QString numeroInicial;
    QString numeroFinal;
    QString motivo;
    // A range of a carrier that is not the company's own is kept without it.
    bool gravaEmpresa = true;
};

// The refusal of a typed range; empty when it passes. `aviso` says the
// refusal is a warning (the range inverted) rather than an error.
QString RecusaFaixaInutilizacaoCTe(const FaixaInutilizacaoCTe& faixa, bool* aviso = nullptr);
// Why the company cannot void CT-e here: no manager settings, or a
// messenger other than the manager. None when it can.
std::optional<QString> RecusaEmpresaInutilizacaoCTe(double codigoEmpresa);

// A range the authoriser would refuse, checked before anything is sent:
// more than 10 000 numbers, or a number of it the carrier already used in
// that series (a CT-e authorised, cancelled, denied or in processing, under
// the carrier or under a company of the carrier's CNPJ). Empty when it
// passes.
QString RecusaFaixaDaSefazCTe(const FaixaInutilizacaoCTe& faixa);

struct RespostaInutilizacaoCTe {
    QString protocolo;
    QString mensagem;
};
// The range voided and recorded; raises the checks' refusal (nothing sent),
// the server's refusal or the database's failure.
RespostaInutilizacaoCTe InutilizarCTeServidor(const FaixaInutilizacaoCTe& faixa);

} // namespace ne::edoc::cte
