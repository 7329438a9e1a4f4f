// The data rules of the detail window: each category flag against what it
// switches, the lock of each invoice state, and the state the open
// divergences give.
#include "entry_invoice/detail/regras_tela.h"

#include <gtest/gtest.h>

#include <functional>

namespace ne::entry_invoice {
namespace {

struct CasoCategoria {
    const char* nome;
    std::function<void(CategoriaNota&)> flag;
    std::function<bool(const VisaoCategoria&)> efeito;
    QString modelo = QStringLiteral("55");
};

const CasoCategoria kCasos[] = {
    {"crédito de ICMS do ativo fixa os valores", [](CategoriaNota& c) { c.creditoIcmsAtivoPermanente = 1; },
     [](const VisaoCategoria& v) { return v.valoresBloqueados; }},
    {"transferência de ICMS mostra o fisco", [](CategoriaNota& c) { c.notaTransferenciaIcms = 1; },
     [](const VisaoCategoria& v) { return v.grupoInformacoesFisco; }},
    {"número de recepção mostra o painel", [](CategoriaNota& c) { c.solicitaNumeroRecepcao = 1; },
     [](const VisaoCategoria& v) { return v.painelRecepcao; }},
    {"frete pede a UF de destino", [](CategoriaNota& c) { c.frete = 1; },
     [](const VisaoCategoria& v) { return v.ufDestino; }},
    {"livro fiscal mostra ICMS/IPI", [](CategoriaNota& c) { c.livroFiscal = 1; },
     [](const VisaoCategoria& v) { return v.abaImpostos && v.grupoIcmsIpi && !v.grupoOutrosImpostos; }},
    {"conta débito mostra os outros impostos", [](CategoriaNota& c) { c.contaDebito = 1; },
     [](const VisaoCategoria& v) { return v.abaImpostos && v.grupoOutrosImpostos && !v.grupoIcmsIpi; }},
    {"PIS/COFINS escriturado com conta débito", [](CategoriaNota& c) { c.contaDebito = 1; c.incluirEscPisCofins = 1; },
     [](const VisaoCategoria& v) { return v.grupoIcmsIpi && v.grupoOutrosImpostos; }},
    {"sem livro nem conta débito, sem impostos", [](CategoriaNota& c) { c.incluirEscPisCofins = 1; },
     [](const VisaoCategoria& v) { return !v.abaImpostos && !v.grupoIcmsIpi; }},
    {"equipamento do item", [](CategoriaNota& c) { c.informarEquipamentoItem = 1; },
     [](const VisaoCategoria& v) { return v.abaHistoricoBem; }},
    {"invoices de exportação", [](CategoriaNota& c) { c.utilizaInvoice = 1; },
     [](const VisaoCategoria& v) { return v.abaInvoices; }},
    {"boletim de ocorrência esconde a ordem de compra", [](CategoriaNota& c) { c.solicitarBoletimOcorrencia = 1; },
     [](const VisaoCategoria& v) {
         return v.grupoBoletim && !v.grupoOrdemCompra && v.solicita_boletim_ocorrencia == 1 && !v.grupoRegraFinanceira &&
                v.recepcaoFisica;
     }},
    {"boletim vence abastecimento e contrato",
     [](CategoriaNota& c) { c.solicitarBoletimOcorrencia = c.exigeOrdemAbastecimento = c.contratoDespesa = 1; },
     [](const VisaoCategoria& v) {
         return v.grupoBoletim && !v.grupoOrdemAbastecimento && !v.grupoContratoDespesas && v.contrato_despesa == 0;
     }},
    {"ordem de abastecimento", [](CategoriaNota& c) { c.exigeOrdemAbastecimento = 1; c.contratoDespesa = 1; },
     [](const VisaoCategoria& v) {
         return v.grupoOrdemAbastecimento && !v.grupoOrdemCompra && !v.grupoContratoDespesas &&
                v.exige_ordem_abastecimento == 1;
     }},
    {"contrato de despesa aumenta o cabeçalho", [](CategoriaNota& c) { c.contratoDespesa = 1; },
     [](const VisaoCategoria& v) {
         return v.grupoContratoDespesas && v.grupoCartaFreteOculto && !v.grupoOrdemCompra && v.contrato_despesa == 1 &&
                v.alturaCabecalho == 240;
     }},
    {"ordem de compra de animais vence o boletim",
     [](CategoriaNota& c) { c.exigeOrdemCompraAnimais = 1; c.solicitarBoletimOcorrencia = 1; },
     [](const VisaoCategoria& v) {
         return v.grupoOrdemCompraAnimais && !v.grupoBoletim && !v.grupoOrdemCompra && v.solicita_boletim_ocorrencia == 0;
     }},
    {"devolução impressa pela empresa tem transporte",
     [](CategoriaNota& c) { c.devolucao = 1; c.imprimeNotaDevolucao = 1; },
     [](const VisaoCategoria& v) { return v.abaTransporte && !v.mascaraPlaca && v.parceiroCliente; }},
    {"devolução de terceiro sem transporte", [](CategoriaNota& c) { c.devolucao = 1; },
     [](const VisaoCategoria& v) { return !v.abaTransporte && v.parceiroCliente; }},
    {"importação com volumes e placa", [](CategoriaNota& c) { c.importacao = 1; },
     [](const VisaoCategoria& v) { return v.abaTransporte && v.mascaraPlaca && v.painelVolumes; }},
    {"estorno com volumes", [](CategoriaNota& c) { c.nfeEstorno = 1; },
     [](const VisaoCategoria& v) { return v.abaTransporte && v.painelVolumes; }},
    {"registro 88 sem volumes", [](CategoriaNota& c) { c.registro88Grf = 1; },
     [](const VisaoCategoria& v) { return v.abaTransporte && v.mascaraPlaca && !v.painelVolumes; }},
    {"CT-e tem transporte", [](CategoriaNota&) {},
     [](const VisaoCategoria& v) { return v.abaTransporte && !v.painelVolumes; }, QStringLiteral("57")},
    {"NF-e comum sem transporte", [](CategoriaNota&) {},
     [](const VisaoCategoria& v) { return !v.abaTransporte && v.grupoOrdemCompra && !v.parceiroCliente; }},
    {"nota de complemento mostra a origem", [](CategoriaNota& c) { c.notaComplemento = 1; },
     [](const VisaoCategoria& v) { return v.origemNotaComplemento; }},
    {"relacionar documentos", [](CategoriaNota& c) { c.relacionarDocumentos = 1; },
     [](const VisaoCategoria& v) { return v.abaDocumentosRelacionados; }},
    {"recepção de material conta quantidade", [](CategoriaNota& c) { c.possuiRecepcaoMaterial = 1; },
     [](const VisaoCategoria& v) { return v.recepcaoFisica && v.recepcaoEmQuantidade; }},
    {"recepção física conta peso", [](CategoriaNota& c) { c.possuiRecepcaoFisica = 1; },
     [](const VisaoCategoria& v) { return v.recepcaoFisica && !v.recepcaoEmQuantidade; }},
    {"importação CAT 108", [](CategoriaNota& c) { c.importacao = 1; c.portariaCat1082013 = 1; },
     [](const VisaoCategoria& v) { return v.importacaoCat108; }},
    {"CAT 108 sem importação", [](CategoriaNota& c) { c.portariaCat1082013 = 1; },
     [](const VisaoCategoria& v) { return !v.importacaoCat108; }},
    {"comissão de venda", [](CategoriaNota& c) { c.validaComissao = 1; c.validaComissaoCompra = 1; },
     [](const VisaoCategoria& v) { return v.painelComissao == PainelComissao::Venda; }},
    {"comissão de compra", [](CategoriaNota& c) { c.validaComissaoCompra = 1; c.validaFechamentoFreteCompra = 1; },
     [](const VisaoCategoria& v) { return v.painelComissao == PainelComissao::Compra; }},
    {"fechamento de frete de compra", [](CategoriaNota& c) { c.validaFechamentoFreteCompra = 1; },
     [](const VisaoCategoria& v) { return v.painelComissao == PainelComissao::FreteCompra; }},
};

TEST(RegrasCategoria, EachFlagChangesWhatTheWindowShows)
{
    for (const CasoCategoria& caso : kCasos) {
        SCOPED_TRACE(caso.nome);
        CategoriaNota categoria;
        categoria.encontrada = true;
        caso.flag(categoria);
        EXPECT_TRUE(caso.efeito(DecideVisao(categoria, false, caso.modelo)));
    }
}

TEST(RegrasCategoria, BulletinShowsTheFinancialRuleOnlyUnderTheNewReturnRoad)
{
    CategoriaNota categoria;
    categoria.solicitarBoletimOcorrencia = 1;
    EXPECT_TRUE(DecideVisao(categoria, true, QStringLiteral("55")).grupoRegraFinanceira);
    EXPECT_FALSE(DecideVisao(categoria, false, QStringLiteral("55")).grupoRegraFinanceira);
}

struct CasoSituacao {
    const char* situacao;
    bool liberada;
    const char* legenda;
    bool fechar, baixar, protocolo, contrato;
};

const CasoSituacao kSituacoes[] = {
    {"A", true, "&Fechar Nota", true, false, false, true},
    {"D", true, "&Fechar Nota", true, false, false, true},
    {"V", true, "&Fechar Nota", true, true, false, false},
    {"L", true, "&Fechar Nota", true, false, false, false},
    {"F", false, "&Reabrir Nota", true, false, true, false},
    {"O", false, "&Fechar Nota", false, false, false, false},
    {"C", false, "&Reabrir Nota", false, false, false, false},
    {"R", false, "&Reabrir Nota", false, false, false, false},
};

TEST(RegrasSituacao, EachStateLocksWhatItShould)
{
    for (const CasoSituacao& caso : kSituacoes) {
        SCOPED_TRACE(caso.situacao);
        const BloqueioSituacao b = DecideBloqueio(QString::fromLatin1(caso.situacao));
        EXPECT_EQ(b.liberada, caso.liberada);
        EXPECT_EQ(b.legendaFechar, QString::fromLatin1(caso.legenda));
        EXPECT_EQ(b.fecharHabilitado, caso.fechar);
        EXPECT_EQ(b.baixarHabilitado, caso.baixar);
        EXPECT_EQ(b.protocoloHabilitado, caso.protocolo);
        EXPECT_EQ(b.camposContrato, caso.contrato);
    }
}

TEST(RegrasSituacao, OpenDivergencesGiveTheState)
{
    EXPECT_EQ(SituacaoPorDivergencias(1, true).situacao, QStringLiteral("D"));
    EXPECT_EQ(SituacaoPorDivergencias(2, false).descricao, QStringLiteral("DIVERGÊNCIAS"));
    EXPECT_EQ(SituacaoPorDivergencias(0, true).situacao, QStringLiteral("V"));
    EXPECT_EQ(SituacaoPorDivergencias(0, true).descricao, QStringLiteral("ADVERTÊNCIAS"));
    EXPECT_EQ(SituacaoPorDivergencias(0, false).situacao, QStringLiteral("F"));
    EXPECT_EQ(SituacaoPorDivergencias(0, false).descricao, QStringLiteral("FECHADA"));
}

} // namespace
} // namespace ne::entry_invoice
