// The close's questions to SEFAZ through the company's fiscal components:
// an NF-e by the distribution service's query by key, a CT-e by its
// situation at the authoriser of the state in its key, and the recipient's
// confirmation at the national environment.
#include "entry_invoice/closing/fechamento_nota.h"

#include "core/road_registry.h"
#include "core/u_vorna_db.h"
#include "edoc/componentes_fiscais.h"
#include "edoc/retornos_sefaz.h"
#include "platform/net/sefaz_answers.h"
#include "platform/net/sefaz_client.h"

#include <QStringList>

namespace ne::entry_invoice {
namespace {

class SituacaoSefazFechamento : public ISituacaoSefazFechamento {
public:
    QString Situacao(double codigoEmpresa, const QString& chave, const QString& especie) override
    {
        core::TRetornoManager retorno;
        if (especie == u"CTE") {
            const std::unique_ptr<net::SefazClient> componente = edoc::CriaComponenteCTe(codigoEmpresa, 0);
            retorno = edoc::LerRetornoResumoNFe(QString::fromUtf8(componente->ConsultarSituacaoCTe(chave)));
        } else {
            const std::unique_ptr<net::SefazClient> componente = edoc::CriaComponenteNFe(codigoEmpresa);
            const QString resposta = QString::fromUtf8(componente->ConsultarDistribuicaoDFeChave(
                edoc::RetornaCodigoOrgaoSefaz(componente->UF()), componente->CNPJ(), chave));
            // The document itself when SEFAZ sends it, else the answer's own status.
            const QString docZip = edoc::LerDocZipDistribuicao(resposta);
            retorno = edoc::LerRetornoResumoNFe(
                docZip.isEmpty() ? resposta : QString::fromUtf8(net::DescompactarXMLZip(docZip.toLatin1(), chave)));
        }
        // Cancelled, denied or with its cancellation registered.
        static const QStringList kCancelada{QStringLiteral("653"), QStringLiteral("101"), QStringLiteral("135"),
                                            QStringLiteral("151"), QStringLiteral("2"),   QStringLiteral("3")};
        return kCancelada.contains(retorno.situacao.trimmed()) ? QStringLiteral("CANCELADA")
                                                               : QStringLiteral("AUTORIZADA");
    }

    Manifestacao ConfirmaOperacao(double codigoEmpresa, const QString& cnpj, const QString& chave) override
    {
        const std::unique_ptr<net::SefazClient> componente = edoc::CriaComponenteNFe(codigoEmpresa);
        const QString fuso = edoc::RetornaFusoHorario(componente->UF());
        const QString dataHora = edoc::DataHoraNoFuso(core::DataHoraServidor(), fuso);
        const QString resposta = QString::fromUtf8(componente->EnviarManifestacaoDestinatario(
            1, chave, cnpj, QStringLiteral("Confirmação Manifesto"), dataHora, 1, fuso, QStringLiteral("91")));
        // The event's own status decides, not the batch's ("128: lote processado").
        const core::TRetornoManager r = edoc::LerRetornoEvento(resposta);
        return {r.situacao.isEmpty() ? r.codigoRetorno : r.situacao,
                r.descricaoSituacao.isEmpty() ? r.descricaoRetorno : r.descricaoSituacao, resposta};
    }
};

const core::RoadRegistration<ISituacaoSefazFechamento> kSituacaoSefaz(std::make_shared<SituacaoSefazFechamento>());

} // namespace
} // namespace ne::entry_invoice
