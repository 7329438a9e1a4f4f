// The manager server's MDF-e events. An authorised manifest ("AUTORIZADA")
// is cancelled (left "CANCELADA" with its date, protocol and event) or
// closed (left "ENCERRADA" on the day asked), and takes any number of
// drivers, each under a sequence not used before for it (else 631). A
// closing of a manifest closed already is answered as the server's
// exception; any other event of a manifest not authorised is refused (218).
// A registered event answers "<protocol>|135|<reason>"; with an authoriser
// behind the server (RegistraEventosMDFeCom) the event is its.
#include "fakes/manager_servidor_fake.h"

#include <QDate>

namespace ne::test {

QByteArray ManagerServidorFake::EventoMDFe(const QString& operacao, const QHash<QString, QString>& campos)
{
    if (operacao != u"cancela" && operacao != u"encerra" && operacao != u"inccond")
        return {};
    QHash<QString, QString> recebido = campos;
    recebido.insert(QStringLiteral("operacao"), operacao);
    const auto repetido = [&] {
        for (const QHash<QString, QString>& e : eventosMDFe_)
            if (e.value(QStringLiteral("operacao")) == operacao &&
                e.value(QStringLiteral("chavenota")) == campos.value(QStringLiteral("chavenota")) &&
                e.value(QStringLiteral("sequenciaevento")) == campos.value(QStringLiteral("sequenciaevento")))
                return true;
        return false;
    }();
    eventosMDFe_ << recebido;

    const QByteArray dl = delimitador_.toUtf8();
    const auto it = documentos_.find(campos.value(QStringLiteral("chavenota")));
    if (it == documentos_.end())
        return "EXCEPTION" + dl + "EspdManagerException" + dl + "MDFe não encontrado";
    DocumentoManager& d = it->second;
    if (operacao == u"encerra" && d.situacao == u"ENCERRADA")
        return "EXCEPTION" + dl + "EspdManagerException" + dl + "Rejeicao: MDF-e ja encerrado";
    if (d.situacao != u"AUTORIZADA")
        return dl + "218" + dl + "Rejeicao: MDF-e ja cancelado ou encerrado";
    if (operacao == u"inccond" && repetido)
        return dl + "631" + dl + "Rejeicao: Duplicidade de evento";
    if (eventosMDFeSefaz_)
        return RegistraEvento(eventosMDFeSefaz_, d, operacao, campos, QStringLiteral("mdfe"));

    const QString protocolo = QString::number(958100000000000LL + ++protocolosCancelamento_);
    if (operacao == u"cancela") {
        d.situacao = QStringLiteral("CANCELADA");
        d.cstat = QStringLiteral("101");
        d.motivo = QStringLiteral("Cancelamento de MDF-e homologado");
        d.protocoloCancelamento = protocolo;
        d.dtCancelamento = QStringLiteral("19/12/2026 11:00:00");
        d.xmlCancelamento =
            QStringLiteral("<procEventoMDFe versao=\"3.00\"><eventoMDFe versao=\"3.00\"><infEvento><chMDFe>%1</chMDFe>"
                           "<tpEvento>110111</tpEvento><detEvento versaoEvento=\"3.00\"><evCancMDFe><xJust>%2</xJust>"
                           "</evCancMDFe></detEvento></infEvento></eventoMDFe><retEventoMDFe versao=\"3.00\">"
                           "<infEvento><cStat>135</cStat><chMDFe>%1</chMDFe><nProt>%3</nProt></infEvento>"
                           "</retEventoMDFe></procEventoMDFe>")
                .arg(d.chave, campos.value(QStringLiteral("justificativa")).toHtmlEscaped(), protocolo);
    } else if (operacao == u"encerra") {
        d.situacao = QStringLiteral("ENCERRADA");
        d.cstat = QStringLiteral("132");
        d.motivo = QStringLiteral("Encerramento de MDF-e homologado");
        d.protocoloEncerramento = protocolo;
        d.dtEncerramento =
            QDate::fromString(campos.value(QStringLiteral("dataencerramento")), Qt::ISODate).toString(u"dd/MM/yyyy") +
            QStringLiteral(" 11:00:00");
    }
    return protocolo.toUtf8() + dl + "135" + dl + "Evento registrado e vinculado a MDF-e";
}

} // namespace ne::test
