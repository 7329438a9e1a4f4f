#pragma once
// The delivery-tracking road of a load list (layout "R" of the sales
// parameters with trip monitoring on): the trip sent to the delivery-tracking
// service and cancelled there. The load list keeps a copy of the request and
// of the answer, the monitoring status ("P" pending, "A" accepted, "C"
// cancelled), the service's trip number and who sent or cancelled it.
//
// The copies never hold the password ("Senha" is left empty), nor does any
// message. Numbers are written with "." for the service by the road itself:
// the process's regional settings stay as they are during a send.
#include "logistics/soap/sivira.h"

#include <QColor>
#include <QString>

namespace ne::data {
class Database;
}
namespace ne::ui {
class RichMemo;
}

namespace ne::logistics::entregas {

enum class TServico { ImportarViagem, CancelarViagem };

struct EnvioMonitoramento {
    QString xmlEnvio;    // copy of the request
    QString xmlRetorno;  // copy of the answer
    int protocolo = -1;  // the service's trip number; -1 unless an answer came
    QString mensagem;    // empty when the road is off for the company
};

struct CancelamentoMonitoramento {
    QString xmlRetorno;
    int id = -1;  // the answer's Id; -1 unless an answer came
    QString mensagem;
};

// Sends the trip of load list `romaneio`. A database error while reading
// the settings reaches the caller; every later failure ends as the message
// "Falha no envio do XML. Erro: ..." with the row unchanged.
EnvioMonitoramento EnviarMonitoramentoViagem(data::Database& db, double empresa, double romaneio,
                                             bool atualizaRomaneio,
                                             const sivira::ConfiguracaoSivira& configuracao =
                                                 sivira::ConfiguracaoInstalacao());

// Cancels trip `idViagem` of load list `identificador` (its key as digits).
// A cancel the service refuses (Id 0 or less) leaves the load list's status
// as it was and says so; an identifier that is not a number is refused
// before the service is asked.
CancelamentoMonitoramento CancelarMonitoramentoViagem(data::Database& db, int idViagem, const QString& identificador,
                                                      const QString& cnpj, double empresa, bool atualizaRomaneio,
                                                      const sivira::ConfiguracaoSivira& configuracao =
                                                          sivira::ConfiguracaoInstalacao());

// The stored copy of a request (with the login and an empty "Senha") or of
// an answer, every member of the object written in its type's order.
QString MontarEnvelopeXML(const net::soap::Object& objeto, const QString& login, TServico servico, bool resposta,
                          const QString& espacoNomes);

// One line in a log pane: the colour (bold unless black), the pane focused
// when it can take the focus, painted at once.
void EscreveLogMonitoramento(ui::RichMemo& painel, const QString& linha, const QColor& cor);

} // namespace ne::logistics::entregas
