// The data rules of the detail window: each category flag against what it
// switches, the numbering and transport it proposes, the lock of each
// invoice state, and the state the open divergences give.
#include "entry_invoice/detail/regras_categoria.h"
#include "entry_invoice/detail/regras_tela.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>

namespace ne::entry_invoice {
namespace {

// One row is a complete case: flag changes a default category and efeito judges the view decided
// from it. Judging by a function lets a row also demand what must stay hidden, which is how the
// rows prove that one flag wins over another.
struct CasoCategoria {
    const char* nome;
    std::function<void(CategoriaNota&)> flag;
    std::function<bool(const VisaoCategoria&)> efeito;
    // Rows that say nothing get model 55. Only the CT-e row names its own, 57, because there the
    // model and not a flag brings the transport tab.
    QString modelo = QStringLiteral("55");
};

// Where several flags compete, the rows fix a ranking: the animals' purchase order beats the
// occurrence bulletin, the bulletin beats the supply order and the contract, and the supply order
// beats the contract. The plain purchase order shows when none of them is set, as the common NF-e
// row expects.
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
         // The bulletin turns physical receipt on by itself, with neither reception flag set. The
         // financial rule stays hidden because the table's loop passes false as the second
         // argument of DecideVisao.
         return v.grupoBoletim && !v.grupoOrdemCompra && v.solicita_boletim_ocorrencia == 1 && !v.grupoRegraFinanceira &&
                v.recepcaoFisica;
     }},
    {"boletim vence abastecimento e contrato",
     [](CategoriaNota& c) { c.solicitarBoletimOcorrencia = c.exigeOrdemAbastecimento = c.contratoDespesa = 1; },
     [](const VisaoCategoria& v) {
         // The number must agree with what shows, not with the category: contratoDespesa is 1
         // here, yet contrato_despesa comes out 0 because the contract lost its group to the
         // bulletin.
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
         // The bulletin was asked for, but solicita_boletim_ocorrencia is 0 since its group gave
         // way to the animals' order.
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
        // A new category for each row keeps one row's flags from leaking into the next.
        CategoriaNota categoria;
        categoria.encontrada = true;
        caso.flag(categoria);
        EXPECT_TRUE(caso.efeito(DecideVisao(categoria, false, caso.modelo)));
    }
}

TEST(RegrasCategoria, BulletinShowsTheFinancialRuleOnlyUnderTheNewReturnRoad)
{
    // The same category goes through twice, so the second argument of DecideVisao is the sole
    // cause of the difference.
    CategoriaNota categoria;
    categoria.solicitarBoletimOcorrencia = 1;
    EXPECT_TRUE(DecideVisao(categoria, true, QStringLiteral("55")).grupoRegraFinanceira);
    EXPECT_FALSE(DecideVisao(categoria, false, QStringLiteral("55")).grupoRegraFinanceira);
}

// ------------------------------------------------------------ numbering

ParametrosNumeracao Parametros(int controlaNumeracao = 0)
{
    // No two pairs share a series or a species, and none uses the model's 1 and NFE, so an
    // expected value tells its source: 5 and NFEMP are the raw material's, 2 and NFEDV the
    // outgoing return's, 3 and NFEPR the rural producer's.
    ParametrosNumeracao p;
    p.controlaNumeracaoNota = controlaNumeracao;
    p.serieMateriaPrima = QStringLiteral("5");
    p.especieMateriaPrima = QStringLiteral("NFEMP");
    p.serieDevolucaoSaida = QStringLiteral("2");
    p.especieDevolucaoSaida = QStringLiteral("NFEDV");
    p.serieProdutorRural = QStringLiteral("3");
    p.especieProdutorRural = QStringLiteral("NFEPR");
    return p;
}

struct CasoNumeracao {
    const char* nome;
    std::function<void(CategoriaNota&)> categoria;
    SituacaoNumeracao nota;
    int controlaNumeracao;
    const char* formatoSerie;
    // Expected; null: the column is left as it is.
    const char* especie;
    // A null here or in especie expects an empty optional. numeracaoPropria and origem are
    // compared as plain strings, so their rows use an empty string and must not hold null.
    const char* serie;
    const char* numeracaoPropria;
    // One row expects true: a new return printed by the company without NF-e, with numbering
    // control at 1 and no number typed. Typing a number or switching the control off turns it
    // false.
    bool numeroAposMaiorEmitido;
    const char* origem;
    bool camposHabilitados;
};

SituacaoNumeracao Nova(int utilizaNfe = 0, bool semNumero = true)
{
    // Members are filled by position, so reordering SituacaoNumeracao would silently shift these
    // values. The last one is true because a new invoice has no series yet.
    return {true, QStringLiteral("A"), utilizaNfe, semNumero, true};
}
SituacaoNumeracao Existente(const char* situacao, bool semSerie, int utilizaNfe = 0)
{
    return {false, QString::fromLatin1(situacao), utilizaNfe, false, semSerie};
}

const auto kCompra = [](CategoriaNota&) {};
// The extra flag is what separates a return from kEmitida: with NF-e a return takes series 2 and
// DS, while another document issued by the company takes series 5 and NE.
const auto kDevolucaoEmitida = [](CategoriaNota& c) { c.devolucao = c.imprimeNotaDevolucao = 1; };
const auto kEmitida = [](CategoriaNota& c) { c.imprimeNotaDevolucao = 1; };
const auto kProdutorRural = [](CategoriaNota& c) { c.nfeProdutorRural = c.imprimeNotaDevolucao = 1; };

// A new purchase takes the model's NFE and 1, shaped by the format, so 000 gives 001. A new
// company document with NF-e takes a pair from the parameters, origin D and locked fields. An
// existing invoice keeps its columns, except that a missing series is filled while the state
// allows it: D gets 1, F gets nothing.
const CasoNumeracao kNumeracoes[] = {
    {"compra nova toma o modelo", kCompra, Nova(), 0, "", "NFE", "1", "", false, "M", true},
    {"série no formato do modelo", kCompra, Nova(), 0, "000", "NFE", "001", "", false, "M", true},
    {"nota existente guarda a série do fornecedor", kCompra, Existente("A", false), 0, "", nullptr, nullptr, "", false,
     "", true},
    {"nota existente sem série toma a do modelo", kCompra, Existente("D", true), 0, "", nullptr, "1", "", false, "", true},
    {"nota fechada não muda", kCompra, Existente("F", true), 0, "", nullptr, nullptr, "", false, "", true},
    {"nota de produtor pelos parâmetros", kProdutorRural, Nova(), 0, "", "NFEPR", "3", "", false, "M", true},
    {"devolução com controle de numeração", kDevolucaoEmitida, Nova(), 1, "", "NFEMP", "5", "", true, "M", true},
    {"devolução com número digitado", kDevolucaoEmitida, Nova(0, false), 1, "", "NFEMP", "5", "", false, "M", true},
    {"devolução sem controle toma o modelo", kDevolucaoEmitida, Nova(), 0, "", "NFE", "1", "", false, "M", true},
    {"emitida pela empresa com NF-e", kEmitida, Nova(1), 0, "", "NFEMP", "5", "NE", false, "D", false},
    {"devolução emitida com NF-e", kDevolucaoEmitida, Nova(1), 1, "", "NFEDV", "2", "DS", false, "D", false},
    {"produtor rural com NF-e", kProdutorRural, Nova(1), 0, "", "NFEPR", "3", "NEP", false, "D", false},
    {"emitida existente só trava os campos", kEmitida, Existente("A", false, 1), 0, "", nullptr, nullptr, "", false, "",
     false},
    {"de terceiro com NF-e é digitada", kCompra, Nova(1), 0, "", "NFE", "1", "", false, "M", true},
};

TEST(RegrasCategoria, TheDocumentIsNumberedByTheModelOrByTheCompany)
{
    const ModeloPadrao base{QStringLiteral("NFE"), QStringLiteral("1"), QString()};
    for (const CasoNumeracao& caso : kNumeracoes) {
        SCOPED_TRACE(caso.nome);
        CategoriaNota categoria;
        categoria.encontrada = true;
        caso.categoria(categoria);
        ModeloPadrao modelo = base;
        modelo.formatoSerie = QString::fromLatin1(caso.formatoSerie);
        const NumeracaoProposta n = DecideNumeracao(categoria, Parametros(caso.controlaNumeracao), modelo, caso.nota);
        // Presence is compared first, and the value only when both sides have one. A row with the
        // wrong presence then fails without dereferencing a null pointer or an empty optional, and
        // the loop goes on.
        EXPECT_EQ(n.especie.has_value(), caso.especie != nullptr);
        if (caso.especie && n.especie) {
            EXPECT_EQ(*n.especie, QString::fromLatin1(caso.especie));
        }
        EXPECT_EQ(n.serie.has_value(), caso.serie != nullptr);
        if (caso.serie && n.serie) {
            EXPECT_EQ(*n.serie, QString::fromLatin1(caso.serie));
        }
        EXPECT_EQ(n.numeracaoPropria, QString::fromLatin1(caso.numeracaoPropria));
        EXPECT_EQ(n.numeroAposMaiorEmitido, caso.numeroAposMaiorEmitido);
        EXPECT_EQ(n.origem, QString::fromLatin1(caso.origem));
        EXPECT_EQ(n.camposHabilitados, caso.camposHabilitados);
    }
}

// ------------------------------------------------------------ transport of a CT-e

struct CasoTransporte {
    const char* nome;
    bool aba;
    const char* modelo;
    bool editando;
    const char* tipoFrete;
    // A QVariant, because the category may fix no modality at all: a null one is no proposal, as
    // opposed to 1 or 2.
    QVariant modalidade;
    // This gates the writes and not the locks. With type 0 and modality 1, false leaves both
    // columns unwritten and true writes both, but modoFreteLivre is false either way.
    bool mudou;
    const char* situacao;
    // Expected.
    bool aplica, campos, modalidadeLivre, modoFreteLivre, escreveTipoFrete, escreveModalidade;
};

// A proposed freight type locks the freight mode; when it comes without a modality, campos locks
// too and the modality alone stays open. A proposed modality by itself is written but locks
// nothing. In the F and C rows all three are locked, though the cancelled one still expects its
// writes. Where aplica is false, the rest must hold neutral values: all enabled, nothing written.
const CasoTransporte kTransportes[] = {
    {"aba oculta não muda nada", false, "57", true, "0", 1, true, "A", false, true, true, true, false, false},
    {"NF-e tem tudo livre", true, "55", true, "0", 1, true, "A", true, true, true, true, false, false},
    {"CT-e consultado não muda nada", true, "57", false, "0", 1, true, "A", false, true, true, true, false, false},
    {"CT-e sem proposta é livre", true, "57", true, "", QVariant(), true, "A", true, true, true, true, false, false},
    {"CT-e fechado sem proposta trava", true, "57", true, "", QVariant(), true, "F", true, false, false, false, false,
     false},
    {"modo de frete proposto", true, "57", true, "0", QVariant(), true, "A", true, false, true, false, true, false},
    {"modo e modalidade sem mudança", true, "63", true, "0", 1, false, "A", true, true, true, false, false, false},
    {"modo e modalidade após mudança", true, "67", true, "0", 1, true, "D", true, true, true, false, true, true},
    {"cancelada fica travada", true, "57", true, "0", 1, true, "C", true, false, false, false, true, true},
    {"só a modalidade proposta", true, "57", true, "", 2, true, "A", true, true, true, true, false, true},
};

TEST(RegrasCategoria, ACteTakesAndLocksWhatItsCategoryFixesOfTheTransport)
{
    for (const CasoTransporte& caso : kTransportes) {
        SCOPED_TRACE(caso.nome);
        CategoriaNota categoria;
        categoria.encontrada = true;
        categoria.tipoFrete = QString::fromLatin1(caso.tipoFrete);
        categoria.idModalidadeTransporte = caso.modalidade;
        const CamposTransporte t = DecideCamposTransporte(caso.aba, QString::fromLatin1(caso.modelo), caso.editando,
                                                          categoria, caso.mudou, QString::fromLatin1(caso.situacao));
        EXPECT_EQ(t.aplica, caso.aplica);
        EXPECT_EQ(t.camposHabilitados, caso.campos);
        EXPECT_EQ(t.modalidadeHabilitada, caso.modalidadeLivre);
        EXPECT_EQ(t.modoFreteHabilitado, caso.modoFreteLivre);
        EXPECT_EQ(t.escreveTipoFrete, caso.escreveTipoFrete);
        EXPECT_EQ(t.escreveModalidade, caso.escreveModalidade);
    }
}

struct CasoSituacao {
    const char* situacao;
    bool liberada;
    // The ampersand marks the keyboard shortcut in Qt labels and is part of the compared text. One
    // button both closes and reopens, so its caption depends on the state.
    const char* legenda;
    bool fechar, baixar, protocolo, contrato;
};

// A, D, V and L leave the invoice free; F, O, C and R lock it. Caption and enabling are separate:
// F offers a reopening that can be pressed, C and R show the same words disabled, and O is
// disabled under the closing caption. Among these states baixar is on only for V, protocolo only
// for F, and the contract's fields only for A and D.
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
    // The first argument counts divergences and the second says whether there are warnings.
    // Divergences win: 1 together with warnings is D, not V. With 0 divergences the warnings
    // decide, and with neither the invoice ends as F.
    EXPECT_EQ(SituacaoPorDivergencias(1, true).situacao, QStringLiteral("D"));
    EXPECT_EQ(SituacaoPorDivergencias(2, false).descricao, QStringLiteral("DIVERGÊNCIAS"));
    EXPECT_EQ(SituacaoPorDivergencias(0, true).situacao, QStringLiteral("V"));
    EXPECT_EQ(SituacaoPorDivergencias(0, true).descricao, QStringLiteral("ADVERTÊNCIAS"));
    EXPECT_EQ(SituacaoPorDivergencias(0, false).situacao, QStringLiteral("F"));
    EXPECT_EQ(SituacaoPorDivergencias(0, false).descricao, QStringLiteral("FECHADA"));
}

} // namespace
} // namespace ne::entry_invoice

namespace ne::entry_invoice {
namespace {

// The reform's fields follow the issue date from both starts on; without the
// start of enforcement they never show, and a missing reform start bounds nothing.
TEST(ReformaTributariaEmVigor, FromBothStartsOnAndNeverWithoutEnforcement)
{
    // Both starts are date-times at midnight inside a QVariant, while the issue date is a plain
    // QDate. The first day itself must count: an issue on 1 March against a start of 1 March at
    // 00:00 is in force.
    const QVariant reforma(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    const QVariant vigor(QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    // The row of 10 February has passed the reform's start of 1 January but not enforcement on 1
    // March, so it shows that one start is not enough. A null issue date expects false even with
    // both starts known.
    struct Caso {
        const char* nome;
        QDate emissao;
        QVariant inicio, vigencia;
        bool emVigor;
    } const casos[] = {
        {"on the day enforcement starts", QDate(2026, 3, 1), reforma, vigor, true},
        {"between the reform and enforcement", QDate(2026, 2, 10), reforma, vigor, false},
        {"before the reform", QDate(2025, 12, 31), reforma, vigor, false},
        {"no enforcement date", QDate(2027, 1, 1), reforma, QVariant(), false},
        {"no reform date", QDate(2026, 3, 2), QVariant(), vigor, true},
        {"no issue date", QDate(), reforma, vigor, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ReformaTributariaEmVigor(c.emissao, c.inicio, c.vigencia), c.emVigor) << c.nome;
}

TEST(NovaDevolucaoFinanceira, ReturnsThatCameInSinceTheNewRoadBegan)
{
    // The first two dates sit one day apart around this start: 1 June is in and 31 May is out,
    // which makes the start inclusive.
    const QVariant inicio(QDateTime(QDate(2025, 6, 1), QTime(0, 0)));
    EXPECT_TRUE(NovaDevolucaoFinanceira(QDate(2025, 6, 1), inicio));
    EXPECT_FALSE(NovaDevolucaoFinanceira(QDate(2025, 5, 31), inicio));
    // 1 July falls after the start used above, so the refusal comes from the missing start alone.
    // An unset start keeps the new road off, unlike the reform's first date, whose absence bounds
    // nothing.
    EXPECT_FALSE(NovaDevolucaoFinanceira(QDate(2025, 7, 1), QVariant()));
    EXPECT_FALSE(NovaDevolucaoFinanceira(QDate(), inicio));
}

} // namespace
} // namespace ne::entry_invoice
