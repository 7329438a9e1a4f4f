#include "entry_invoice/workbench/situacao_sefaz.h"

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

} // namespace ne::entry_invoice
