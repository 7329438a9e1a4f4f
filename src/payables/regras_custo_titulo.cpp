#include "payables/regras_custo_titulo.h"

namespace ne::payables {

bool RateioConfere(const Decimal& somaCustos, const Decimal& valorTitulo)
{
    return somaCustos.Round(2) == valorTitulo.Round(2);
}

PermissaoDistribuicao VerificaPermissao(const DireitosDistribuicao& direitos)
{
    if (!direitos.permiteAlterar || *direitos.permiteAlterar == 0)
        return PermissaoDistribuicao::SemPermissao;
    if (!direitos.aprovacaoEmUso)
        return PermissaoDistribuicao::Permitida;
    if (direitos.situacaoAprovacao != u"A" && direitos.situacaoAprovacao != u"V")
        return PermissaoDistribuicao::Permitida;
    // Forecasts are re-planned freely, approved or not.
    if (direitos.origem == u"P")
        return PermissaoDistribuicao::Permitida;
    if (direitos.alteraAprovados && *direitos.alteraAprovados == 0)
        return PermissaoDistribuicao::SemPermissaoAprovados;
    return PermissaoDistribuicao::Permitida;
}

bool CustoBloqueadoPelaNota(const CustoDaNota& custo)
{
    return custo.daNota && custo.origemTitulo == u"M" && custo.origemNota == u"M" && custo.inicioCustoNota.isValid() &&
           custo.entradaNota.isValid() && custo.entradaNota >= custo.inicioCustoNota;
}

int PrazoMinimoVencimento(std::optional<int> diasEmpresa, bool baixado, std::optional<int> diasEmpenho)
{
    if (diasEmpenho && *diasEmpenho >= 0)
        return *diasEmpenho;
    return baixado ? 0 : diasEmpresa.value_or(0);
}

bool VencimentoAlemDoPermitido(int diasFuturo, const QDate& emissao, const QDate& vencimento)
{
    return diasFuturo > 0 && emissao.isValid() && vencimento.isValid() && emissao.daysTo(vencimento) > diasFuturo;
}

QString ComDigito(const QString& numero, const QString& digito)
{
    return numero + u'-' + digito;
}

QString RotuloDocumento(const QString& tipoPessoa)
{
    return tipoPessoa == u"J" ? QStringLiteral("CNPJ") : QStringLiteral("CPF");
}

std::optional<Decimal> CambioDoTitulo(const QString& origem, const std::optional<Decimal>& cambioProprio,
                                      const std::optional<Decimal>& cotacaoEmissao)
{
    return origem == u"T" ? cambioProprio : cotacaoEmissao;
}

bool AdiantamentoVinculavel(const QString& origem, bool liquidado)
{
    return liquidado || origem == u"T";
}

} // namespace ne::payables
