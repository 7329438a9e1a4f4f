#pragma once
// The endorsement ("averbação") of a CT-e's cargo with the carrier's
// insurer, and of its cancellation once the CT-e is cancelled: the
// insurer's ATM web service (SOAP, RPC style, ISO-8859-1) is sent the CT-e's
// authorised XML or its cancellation XML, and its answer is written to the
// CT-e's insurance row, its trip order's insurance and the endorsement rows
// of the manifests that carry it.
//
// The service's address is an installation setting (NE_AVERBACAO_URL or
// averbacao/url), HTTPS unless the installation allows credentials over
// plain HTTP; the insurer's user and password are read from its row at each
// call and go in the request's body only, never to a log.
#include "platform/ui/prompts.h"

#include <QString>

#include <vector>

namespace ne::edoc::cte_impressao {

enum class TipoRetorno { Averbado, ErroAverbacao, Teste, NaoUtilizaWebService, NaoPossuiSeguradora };

// What the insurer answered.
struct XMLAverbacao {
    QString xml;  // the whole answer
    QString numDoc, serieDoc, filialDoc, cnpjEmissor;
    QString dataAverbacao, horaAverbacao, protocoloAverbacao;
    QString codigoErro, valorEnviado, valorEsperado, limite, descCompletaErro;
    TipoRetorno tipoRetorno = TipoRetorno::ErroAverbacao;
};

// What one CT-e sends, read from its insurance row and its insurer.
struct EnvioAverbacao {
    bool utilizaWebService = false;
    QString usuario, senha, codAtm;
    QString xmlCte, xmlCteCancel;
    int retorno = -1;  // 1 the insurer uses the service, 0 it does not, -1 no insurance row
    double idCteSeguro = 0;
    double idSeguradora = 0;
    QString numeroAverbacao;  // what the row holds before this endorsement
};

// Only a normal CT-e whose carrier answers for the insurance (4) and whose
// endorsement is not cancelled yet.
EnvioAverbacao LerDadosAverbacao(double idCte);
// Reads the insurer's answer, its element names in any case. Raises with a
// text for the clerk when it is no XML or lacks the element it names.
XMLAverbacao LerRetornoAverbacao(const QString& resposta);
// Kind 0 the CT-e, 1 its cancellation. Raises for transport errors, a SOAP
// fault or an unreadable answer; nothing is written.
XMLAverbacao AverbarCTe(int tipo, double idCte);

// A CT-e of a run.
struct CTeAverbacao {
    double id = 0;
    QString numero;
    QString situacao;
};
// The CT-e of `ids` as they stand now.
std::vector<CTeAverbacao> LeCTeAverbacao(const std::vector<double>& ids);
// The cancelled CT-e whose cancellation endorsement is pending, while their
// insurer's window for it lasts.
std::vector<CTeAverbacao> CTePendentesAverbacao();

// Endorses the authorised CT-e and cancels the endorsement of the cancelled
// ones among `selecao`, then retries the pending cancellations; each result
// is a line of `log`. Insurer errors go on with the next CT-e; database
// errors raise.
void AverbaSeguroCTe(const std::vector<CTeAverbacao>& selecao, ui::RoadLog& log);

} // namespace ne::edoc::cte_impressao
