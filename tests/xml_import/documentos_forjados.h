#pragma once
// The forgeries every road that opens the import form must catch, made from
// one processed NF-e or CT-e issued just now: each refused before a form
// exists, or shown on the form as not verified; only the genuine document,
// signed by its issuer and SEFAZ under a configured chain, opens unflagged.
#include "fakes/documento_assinado.h"

#include <QDateTime>
#include <QRegularExpression>

#include <vector>

namespace ne::xml_import::testing {

enum class Desfecho { Aberto, Sinalizado, Recusado };

struct DocumentoForjado {
    const char* nome;
    QByteArray xml;
    bool cadeia;       // the test authority configured as ICP-Brasil
    Desfecho desfecho;
    const char* motivo;  // part of the refusal or of the form's warning
};

// `processado` with its issue and authorisation times in a minute or two,
// when the test certificates made before are valid.
inline QByteArray EmitidoAgora(QByteArray processado)
{
    const QString agora = QDateTime::currentDateTime().addSecs(60).toString(Qt::ISODate).left(19);
    const QString depois = QDateTime::currentDateTime().addSecs(120).toString(Qt::ISODate).left(19);
    QString texto = QString::fromUtf8(processado);
    texto.replace(QRegularExpression(QStringLiteral("<dhEmi>[^<]*</dhEmi>")),
                  QStringLiteral("<dhEmi>") + agora + QStringLiteral("-03:00</dhEmi>"));
    texto.replace(QRegularExpression(QStringLiteral("<dhRecbto>[^<]*</dhRecbto>")),
                  QStringLiteral("<dhRecbto>") + depois + QStringLiteral("-03:00</dhRecbto>"));
    return texto.toUtf8();
}

inline std::vector<DocumentoForjado> DocumentosForjados(const QByteArray& processado)
{
    // The issuer's certificates first: they are valid from when they are made.
    const QString emitente =
        QRegularExpression(QStringLiteral("<emit>\\s*<CNPJ>(\\d{14})")).match(QString::fromUtf8(processado)).captured(1);
    test::TestPki::Get().IssuerPfx(emitente);
    const QString proprio = test::TestPki::Get().IssuerPfx(emitente, true);
    const QByteArray original = EmitidoAgora(processado);
    const auto assina = [](const QByteArray& xml, test::AssinaturaDeTeste como = {}) {
        return test::AssinadoComoEmitente(xml, como);
    };
    const auto troca = [](QByteArray xml, const QRegularExpression& de, const QString& para) {
        return QString::fromUtf8(xml).replace(de, para).toUtf8();
    };
    const QByteArray genuino = assina(original);
    // The first digit of the total, then a comment: the signature still
    // holds, a reader that stops at the comment would take that digit.
    const QRegularExpression total(QStringLiteral("(<(?:vNF|vTPrest)>\\d)"));
    const QRegularExpression autorizado(QStringLiteral("<cStat>100</cStat>"));
    // The protocol's key with another check digit.
    const auto outraChave = [](QByteArray xml) {
        const QRegularExpressionMatch chave =
            QRegularExpression(QStringLiteral("<ch(?:NFe|CTe)>(\\d{44})<")).match(QString::fromUtf8(xml));
        QString outra = chave.captured(1);
        outra[43] = QChar(u'0' + (outra[43].digitValue() + 1) % 10);
        return xml.replace(chave.captured(0).toUtf8(), chave.captured(0).replace(chave.captured(1), outra).toUtf8());
    };
    const QByteArray denegado = troca(original, autorizado, QStringLiteral("<cStat>110</cStat>"));
    // SEFAZ's record of the cancellation, beside the document.
    const bool cte = original.contains("<cteProc");
    const QRegularExpressionMatch chave =
        QRegularExpression(QStringLiteral("<ch(?:NFe|CTe)>(\\d{44})<")).match(QString::fromUtf8(original));
    const QByteArray modelo = cte ? "CTe" : "NFe";
    const QByteArray cancelamento = "<procEvento" + modelo + "><evento" + (cte ? "CTe" : "") + "><infEvento><ch" +
                                    modelo + ">" + chave.captured(1).toLatin1() + "</ch" + modelo +
                                    "><tpEvento>110111</tpEvento></infEvento></evento" + (cte ? "CTe" : "") +
                                    "><retEvento" + (cte ? "CTe" : "") + "><infEvento><cStat>135</cStat></infEvento>"
                                    "</retEvento" + (cte ? "CTe" : "") + "></procEvento" + modelo + ">";
    const QByteArray fimDaRaiz = cte ? "</cteProc>" : "</nfeProc>";
    QByteArray comCancelamento = genuino;
    comCancelamento.replace(fimDaRaiz, cancelamento + fimDaRaiz);
    using D = Desfecho;
    return {
        {"genuine, chain configured", genuino, true, D::Aberto, ""},
        {"genuine, no chain and no SEFAZ to ask", genuino, false, D::Sinalizado, "Documento não verificado: sem a cadeia"},
        {"comment inside a signed value", troca(genuino, total, QStringLiteral("\\1<!-- -->")), true, D::Recusado,
         "traz um comentário XML"},
        {"signed by the recipient's certificate", assina(original, {.pfxEmitente = test::TestPki::Get().clientPfx}),
         true, D::Recusado, "não é do emitente"},
        {"denied protocol rewritten to authorised",
         troca(assina(denegado), QRegularExpression(QStringLiteral("<cStat>110</cStat>")),
               QStringLiteral("<cStat>100</cStat>")),
         true, D::Recusado, "assinatura do protocolo de autorização inválida"},
        {"unsigned denied protocol rewritten to authorised, chain configured",
         troca(assina(denegado, {.assinaProtocolo = false}), QRegularExpression(QStringLiteral("<cStat>110</cStat>")),
               QStringLiteral("<cStat>100</cStat>")),
         true, D::Sinalizado, "Documento não verificado: protocolo de autorização sem a assinatura da SEFAZ"},
        {"protocol of another key", outraChave(genuino), true, D::Recusado, "o protocolo é da chave"},
        {"self-made certificate, chain configured", assina(original, {.pfxEmitente = proprio}), true, D::Recusado,
         "cadeia de certificação"},
        {"self-made certificate, no chain", assina(original, {.pfxEmitente = proprio}), false, D::Sinalizado,
         "Documento não verificado"},
        {"unsigned", test::SemAssinaturas(genuino), true, D::Sinalizado, "documento sem assinatura"},
        {"cancelled", assina(troca(original, autorizado, QStringLiteral("<cStat>101</cStat>"))), true, D::Recusado,
         "Documento cancelado na SEFAZ"},
        {"denied", assina(denegado), true, D::Recusado, "Documento denegado na SEFAZ"},
        {"its registered cancellation beside it", comCancelamento, true, D::Recusado, "Documento cancelado na SEFAZ"},
    };
}

} // namespace ne::xml_import::testing
