#include "entry_invoice/workbench/situacao_sefaz.h"

#include "entry_invoice/workbench/documento_recebido.h"
#include "platform/net/sefaz_answers.h"

#include <QSet>
#include <QString>
#include <QXmlStreamReader>

namespace ne::entry_invoice {
namespace {

struct Leitura {
    bool legivel = false;
    bool temSituacao = false;
    bool cancelada = false;
};

Leitura Le(const QByteArray& texto)
{
    static const QSet<QString> kDocumentoCancelado{QStringLiteral("101"), QStringLiteral("151"), QStringLiteral("653")};
    static const QSet<QString> kEventoRegistrado{QStringLiteral("135"), QStringLiteral("136"), QStringLiteral("155")};
    Leitura leitura;
    QXmlStreamReader xml(texto);
    bool eventoCancelamento = false;
    bool eventoRegistrado = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView nome = xml.name();
        if (nome == u"cStat" || nome == u"cSitNFe" || nome == u"cSitCTe") {
            const QString valor = xml.readElementText().trimmed();
            leitura.temSituacao = leitura.temSituacao || !valor.isEmpty();
            if (nome == u"cStat") {
                leitura.cancelada = leitura.cancelada || kDocumentoCancelado.contains(valor);
                eventoRegistrado = eventoRegistrado || kEventoRegistrado.contains(valor);
            } else {
                leitura.cancelada = leitura.cancelada || valor == u"3";
            }
        } else if (nome == u"tpEvento") {
            eventoCancelamento = eventoCancelamento || xml.readElementText().trimmed() == u"110111";
        }
    }
    leitura.legivel = !xml.hasError();
    leitura.cancelada = leitura.cancelada || (eventoCancelamento && eventoRegistrado);
    return leitura;
}

} // namespace

SituacaoNaSefaz LeSituacaoNaSefaz(const QByteArray& resposta)
{
    Leitura leitura = Le(resposta);
    if (!leitura.legivel || !leitura.temSituacao)
        return SituacaoNaSefaz::Ilegivel;
    // A distribution answer carries the document itself: its last docZip tells.
    if (resposta.contains("docZip")) {
        try {
            const net::RetornoDistribuicao distribuicao = net::LerRetornoDistribuicao(resposta);
            if (!distribuicao.documentos.empty()) {
                const Leitura documento = Le(distribuicao.documentos.back().xml);
                if (!documento.legivel)
                    return SituacaoNaSefaz::Ilegivel;
                if (documento.temSituacao)
                    leitura = documento;
            }
        } catch (const std::exception&) {
            return SituacaoNaSefaz::Ilegivel;
        }
    }
    return leitura.cancelada ? SituacaoNaSefaz::Cancelada : SituacaoNaSefaz::Autorizada;
}

namespace {

// The protocols (infProt) and NF-e summaries (resNFe) of `chave` in `texto`:
// what each says of the document's state and digest.
struct ProtocoloLido {
    QString situacao;  // cStat of a protocol; "R" + cSitNFe of a summary
    QString motivo;
    QByteArray digest;
};

QList<ProtocoloLido> ProtocolosDaChave(const QByteArray& texto, const QString& chave, QString& situacaoGeral)
{
    QList<ProtocoloLido> achados;
    QXmlStreamReader xml(texto);
    int profundidade = -1;  // inside a protocol or summary when >= 0
    int nivel = 0;
    ProtocoloLido atual;
    QString chaveAtual;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --nivel;
            if (profundidade == nivel) {
                if (chaveAtual == chave)
                    achados << atual;
                profundidade = -1;
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        // A copy: reading the element's text moves the reader on.
        const QString nome = xml.name().toString();
        if (profundidade < 0 && (nome == u"infProt" || nome == u"resNFe")) {
            profundidade = nivel;
            atual = {};
            chaveAtual.clear();
            atual.situacao = nome == u"resNFe" ? QStringLiteral("R") : QString();
            ++nivel;
            continue;
        }
        ++nivel;
        if (profundidade < 0) {
            if (nome == u"cStat" && situacaoGeral.isEmpty())
                situacaoGeral = xml.readElementText().trimmed();
            else if (nome == u"xMotivo" && !situacaoGeral.contains(u" - "))
                situacaoGeral += QStringLiteral(" - ") + xml.readElementText().trimmed();
            else
                continue;
            --nivel;
            continue;
        }
        QString* destino = nullptr;
        QString valor;
        if (nome == u"chNFe" || nome == u"chCTe")
            destino = &chaveAtual;
        else if (nome == u"cStat" || nome == u"cSitNFe" || nome == u"xMotivo" || nome == u"digVal")
            destino = &valor;
        if (!destino)
            continue;
        *destino = xml.readElementText().trimmed();
        --nivel;
        if (nome == u"cStat" || nome == u"cSitNFe")
            atual.situacao += valor;
        else if (nome == u"xMotivo")
            atual.motivo = valor;
        else if (nome == u"digVal")
            atual.digest = valor.toLatin1();
    }
    if (xml.hasError())
        return {};
    return achados;
}

} // namespace

ConfirmacaoSefaz LeConfirmacaoSefaz(const QByteArray& resposta, const QString& chave, const QByteArray& digest)
{
    using R = ConfirmacaoSefaz::Resultado;
    static const QSet<QString> kDenegado{QStringLiteral("110"), QStringLiteral("205"), QStringLiteral("301"),
                                         QStringLiteral("302"), QStringLiteral("303"), QStringLiteral("R2")};
    QList<QByteArray> textos{resposta};
    if (resposta.contains("docZip")) {
        try {
            for (const net::DocumentoDistribuido& d : net::LerRetornoDistribuicao(resposta).documentos)
                if (d.recusa.isEmpty())
                    textos << d.xml;
        } catch (const std::exception& e) {
            return {R::SemConfirmacao, QString::fromUtf8(e.what())};
        }
    }
    QString geral;
    QList<ProtocoloLido> protocolos;
    for (const QByteArray& texto : textos) {
        if (Le(texto).cancelada)
            return {R::Cancelada, QStringLiteral("cancelamento registrado na SEFAZ")};
        protocolos += ProtocolosDaChave(texto, chave, geral);
    }
    // A CT-e's situation answer says denied in its own status.
    if (kDenegado.contains(geral.section(u' ', 0, 0)))
        return {R::Denegada, geral};
    for (const ProtocoloLido& p : protocolos)
        if (kDenegado.contains(p.situacao))
            return {R::Denegada, p.situacao + QStringLiteral(" - ") + p.motivo};
    for (const ProtocoloLido& p : protocolos) {
        if (p.situacao != u"100" && p.situacao != u"150" && p.situacao != u"R1")
            continue;
        if (p.digest == digest)
            return {R::Confirmada, {}};
        return {R::Divergente, QStringLiteral("digVal da SEFAZ %1").arg(QString::fromLatin1(p.digest))};
    }
    return {R::SemConfirmacao, geral.isEmpty() ? QStringLiteral("resposta sem o protocolo do documento")
                                               : QStringLiteral("SEFAZ: ") + geral};
}

} // namespace ne::entry_invoice
