// The component path's NF-e service status: the company's own SEFAZ client
// asks its state's authoriser, or the contingency service of the mode, and
// the kernel's reader takes the answer. The client's time limits are the
// installation's (sefaz/timeout_conexao_ms, sefaz/timeout_total_ms).
#include "edoc/componentes_fiscais.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "edoc/retornos_sefaz.h"

#include <QRegularExpression>

namespace ne::edoc::janelas {
namespace {

class StatusServicoComponentes final : public IStatusServicoComponente {
public:
    Status Consulta(const QString& tipo, double codigoEmpresa, const QString& modo) override
    {
        if (tipo != u"nfe")
            throw core::EFuncaoIndisponivel(QStringLiteral("consulta de status de %1 pelos componentes fiscais.")
                                                .arg(tipo.toUpper()));
        const std::unique_ptr<net::SefazClient> cliente = CriaComponenteNFe(codigoEmpresa);
        const net::ServicoStatus servico = modo == u"SVCAN"   ? net::ServicoStatus::SVCAN
                                           : modo == u"SVCRS" ? net::ServicoStatus::SVCRS
                                                              : net::ServicoStatus::Normal;
        const QString resposta =
            QString::fromUtf8(cliente->ConsultarStatusServico(RetornaCodigoOrgaoSefaz(cliente->UF()), servico));
        const core::TRetornoManager retorno = LerRetornoStatusServico(resposta);
        Status s;
        s.codigo = retorno.situacao.trimmed();
        s.motivo = retorno.descricaoRetorno.trimmed();
        s.emOperacao = s.codigo == u"107";
        // The component's environment: 0 production, 1 homologation.
        const QRegularExpressionMatch amb =
            QRegularExpression(QStringLiteral("<tpAmb>\\s*([12])\\s*</tpAmb>")).match(resposta);
        if (amb.hasMatch())
            s.ambiente = amb.captured(1) == u"1" ? QStringLiteral("0") : QStringLiteral("1");
        return s;
    }
};

} // namespace

void RegistraStatusComponentes()
{
    core::Road<IStatusServicoComponente>::Register(std::make_shared<StatusServicoComponentes>());
}

} // namespace ne::edoc::janelas
