#pragma once
// The CT-e send of the component path: the ticked CT-e of the list, in the
// list's order, each checked, given its emission form, put in processing,
// written as TX2, converted, signed and sent to SEFAZ in one synchronous
// call (in SVC to that virtual authoriser; in EPEC only its event, the
// signed CT-e kept for the resolve, as in FS-DA); the answer written back
// and told in the road's log. A CT-e that
// cannot go out (its data, its conversion or signature) goes back to typing
// and the next one goes; once a CT-e went out without an answer it stays in
// processing for the resolve and the send ends.
#include "core/u_vorna_fiscal.h"
#include "edoc/cte/modos_cte.h"
#include "platform/net/sefaz_client.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace ne::ui {
class RoadLog;
}

namespace ne::edoc::cte {

// The fiscal component that speaks CT-e to SEFAZ.
class IComponenteCTe {
public:
    virtual ~IComponenteCTe() = default;
    // The CTe element of a CT-e's TX2 text.
    virtual QByteArray GerarXMLporTX2(const QStringList& tx2) = 0;
    // The CT-e signed and checked, as it may be sent.
    virtual QByteArray AssinarCT(const QByteArray& xml) = 0;
    // SEFAZ's answer (retCTe) to one signed CT-e; throws when SEFAZ could
    // not be reached or did not answer.
    virtual QByteArray EnviarCTSincrono(const QByteArray& xmlAssinado) = 0;
    // Where the component leaves an authorised CT-e as "<key>-cte.xml".
    virtual QString DiretorioXmlTomadorServico() const = 0;
    // SEFAZ's situation of one CT-e (retConsSitCTe).
    virtual QByteArray ConsultarCT(const QString& chave) = 0;
    // SEFAZ's answer (retEventoCTe) to the cancellation event of the key,
    // `dataHoraEvento` with the state's offset; throws when SEFAZ could not
    // be reached. A component without it refuses the cancellation.
    virtual QByteArray CancelarCTEvento(const QString& chave, const QString& protocolo, const QString& justificativa,
                                        const QString& dataHoraEvento, int sequencia);
    // The processed event (procEventoCTe) of the key's accepted
    // cancellation; empty when the component kept none.
    virtual QByteArray ProcEventoCancelamentoCTe(const QString& chave);
    // SEFAZ's service status (retConsStatServCTe) of the company's state at
    // its authoriser or at the virtual one `servico` names; throws when SEFAZ
    // could not be reached or did not answer. A component without it refuses.
    virtual QByteArray StatusDoServico(net::ServicoStatus servico);
    // SEFAZ's answer (retEventoCTe) to the EPEC event of a CT-e signed in
    // EPEC contingency, `dataHoraEvento` with the state's offset; throws when
    // SEFAZ could not be reached or did not answer, ErroCTe (or a signature
    // net::ENetError) when the event was refused or not signed and never
    // left. A component without it refuses.
    virtual QByteArray EnviarEventoEPEC(const QByteArray& cteAssinado, const QString& dataHoraEvento);
    // When the certificate the component signs with expires; invalid when
    // the component does not know.
    virtual QDateTime VencimentoCertificado() const;
    // The DACTE of a processed CT-e (cteProc), or of one signed in a
    // contingency before SEFAZ saw it, as PDF, with `marca` ("CT-e
    // CANCELADO", or none) across the page and, for a CT-e in EPEC,
    // `registroEpec` (the registration the CT-e keeps; empty: the one the
    // component filed beside it); raises with a text for the clerk. A
    // component without it refuses.
    virtual void ExportarDACTEParaPDF(const QByteArray& xml, const QString& arquivoPdf, const QString& marca,
                                      const QByteArray& registroEpec);
    // The same DACTE on the printer `impressora` ("" the station's
    // default); false when the printer did not take it.
    virtual bool ImprimirDACTE(const QByteArray& xml, const QString& impressora, const QString& marca,
                               const QByteArray& registroEpec);
};

// One row of the CT-e list as the clerk sees it.
struct LinhaCTe {
    int id_cte = 0;
    QString numero;
    QString chave_acesso;
};

struct EnvioCTe {
    // The list's rows in display order and the CT-e ticked among them (by
    // their id: a number repeats across series).
    std::vector<LinhaCTe> linhas;
    QSet<int> selecionados;
    FormaEmissaoCTe forma;
    QString motivoContingencia;
    // The offset of the company's state ("-03:00"), for the time of an event.
    QString fuso;
};

// The answer of the last CT-e sent. Throws std::exception (after telling it
// in red) when a CT-e went out and no answer came: the rows after it stay.
core::TRetornoManager EnviarLoteCTe(const EnvioCTe& envio, IComponenteCTe& componente, ui::RoadLog& log);

// The resolve of the ticked CT-e in processing, only in the normal mode:
// each asked of SEFAZ and written as SEFAZ knows it; one SEFAZ does not know
// goes back to typing, unless it went out in FS-DA or EPEC, whose kept
// signed CT-e is then transmitted (its number is on a DACTE already).
void ResolverCTe(const EnvioCTe& selecao, IComponenteCTe& componente, ui::RoadLog& log);

// Writes what an answer says: authorised, denied, processing, or back to
// typing (only from the resolve, which knows SEFAZ has no such CT-e).
void AtualizarSituacaoCTe(const core::TRetornoManager& retorno, bool resolvendo);
// The result line of a CT-e: "CTe: <n> : Resultado: <code>  <reason>", green
// when authorised, red when in processing, typing or denied; a CT-e kept in
// FS-DA contingency is told in green by its reason alone.
void ExibirRetornoCTe(const core::TRetornoManager& retorno, ui::RoadLog& log);

} // namespace ne::edoc::cte
