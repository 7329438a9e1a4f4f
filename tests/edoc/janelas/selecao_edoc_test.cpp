// The ticks of the manager's lists and the checks of the ticked documents,
// over a small in-memory list.
#include "edoc/janelas/selecao_edoc.h"

#include "platform/data/field.h"
#include "platform/data/memtable.h"

#include <gtest/gtest.h>

namespace ne::edoc::janelas {
namespace {

struct Nota {
    int sel;
    QString situacao;
    int forma = 1;
    QString reentrega = QStringLiteral("Não");
};

// A list of notes numbered from 1, in the order given.
std::unique_ptr<data::MemTable> Lista(const std::vector<Nota>& notas)
{
    auto t = std::make_unique<data::MemTable>();
    t->AddFieldDef(QStringLiteral("SEL"), data::ftInteger);
    t->AddFieldDef(QStringLiteral("ID_NOTA_FISCAL"), data::ftInteger);
    t->AddFieldDef(QStringLiteral("NUMERO_DOCUMENTO"), data::ftInteger);
    t->AddFieldDef(QStringLiteral("SITUACAO"), data::ftString, 2);
    t->AddFieldDef(QStringLiteral("FORMA_EMISSAO"), data::ftInteger);
    t->AddFieldDef(QStringLiteral("REENTREGA"), data::ftString, 3);
    t->CreateDataSet();
    int n = 0;
    for (const Nota& nota : notas) {
        ++n;
        t->Append();
        t->FieldByName(u"SEL").SetValue(nota.sel);
        t->FieldByName(u"ID_NOTA_FISCAL").SetValue(1000 + n);
        t->FieldByName(u"NUMERO_DOCUMENTO").SetValue(n);
        t->FieldByName(u"SITUACAO").SetValue(nota.situacao);
        t->FieldByName(u"FORMA_EMISSAO").SetValue(nota.forma);
        t->FieldByName(u"REENTREGA").SetValue(nota.reentrega);
        t->Post();
    }
    t->First();
    return t;
}

std::vector<Nota> Notas(int quantas, const QString& situacao = QStringLiteral("D"), int sel = 0)
{
    return std::vector<Nota>(size_t(quantas), Nota{sel, situacao});
}

int Marcadas_(data::DataSet& t)
{
    return int(LeMarcadas(t).ids.size());
}

TEST(SelecaoEdoc, TicksWhatTheListShowsAndInvertsIt)
{
    auto t = Lista(Notas(80));
    // The grid filtered to 30 of 80: only those are ticked.
    t->SetFilter(QStringLiteral("NUMERO_DOCUMENTO <= 30"));
    t->SetFiltered(true);
    EXPECT_EQ(MarcaLinhas(*t, 1), 30);
    t->SetFiltered(false);
    EXPECT_EQ(Marcadas_(*t), 30);
    EXPECT_EQ(InverteLinhas(*t), 80);
    EXPECT_EQ(Marcadas_(*t), 50);
    const Marcadas m = LeMarcadas(*t);
    EXPECT_EQ(m.ids.front(), 1031);
    MarcaLinhas(*t, 0);
    EXPECT_EQ(Marcadas_(*t), 0);
}

TEST(SelecaoEdoc, TheFirstFiftyOfALongLoadList)
{
    EXPECT_FALSE(PerguntaPrimeiras(50));
    EXPECT_TRUE(PerguntaPrimeiras(51));
    // Ticked beforehand past the 50th: unticked, so only the first 50 go.
    auto t = Lista(Notas(60, QStringLiteral("D"), 1));
    EXPECT_EQ(MarcaPrimeiras(*t, kMaximoNFeEnvio), 50);
    const Marcadas m = LeMarcadas(*t);
    ASSERT_EQ(m.ids.size(), 50u);
    EXPECT_EQ(m.ids.back(), 1050);
}

TEST(SelecaoEdoc, LeMarcadasCountsTheTickedRedeliveries)
{
    auto t = Lista({{1, "D", 1, "Sim"}, {0, "D", 1, "Sim"}, {1, "D", 1, "Sim"}, {1, "D", 1, "Não"}});
    const Marcadas m = LeMarcadas(*t);
    EXPECT_EQ(m.ids, (std::vector<double>{1001, 1003, 1004}));
    EXPECT_EQ(m.reentregas, 2);
}

TEST(SelecaoEdoc, SendAndResolveChecks)
{
    {
        auto vazia = Lista({});
        EXPECT_EQ(ValidaSelecaoNFe(*vazia, OperacaoNFe::Envio, 1, {}),
                  QStringList{QStringLiteral("Atenção! Selecione uma nota para prosseguir! ")});
    }
    {
        auto muitas = Lista(Notas(51));
        EXPECT_EQ(ValidaSelecaoNFe(*muitas, OperacaoNFe::Envio, 1, {}),
                  QStringList{QStringLiteral("Atenção! Envio não permitido, selecione no máximo 50 NFe´s")});
        EXPECT_TRUE(ValidaSelecaoNFe(*muitas, OperacaoNFe::Resolve, 1, {}).join("").contains("resolver NFe"))
            << "resolving has no limit of 50, only the state";
    }
    auto mistas = Lista({{1, "D"}, {1, "P"}});
    EXPECT_TRUE(ValidaSelecaoNFe(*mistas, OperacaoNFe::Envio, 1, {}).join("").startsWith(
        "Atenção! Somente é permitido enviar NFe em Digitação!"));
    auto digitacao = Lista(Notas(3));
    EXPECT_TRUE(ValidaSelecaoNFe(*digitacao, OperacaoNFe::Envio, 1, {}).isEmpty());
    EXPECT_EQ(ValidaSelecaoNFe(*digitacao, OperacaoNFe::Envio, 6, QStringLiteral("   ")),
              QStringList{QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! ")});
    EXPECT_TRUE(ValidaSelecaoNFe(*digitacao, OperacaoNFe::Envio, 6, QStringLiteral("Queda da SEFAZ")).isEmpty());
}

TEST(SelecaoEdoc, CancellationChecksInOrder)
{
    auto naoAutorizada = Lista({{1, "A"}, {1, "D"}, {1, "P"}});
    EXPECT_EQ(VerificaSelecaoCancelamento(*naoAutorizada, 1, {}).recusas.join(""),
              "Não é permitido o cancelamento da(s) nota(s) 2,3 pois somente é permitido o cancelamento de notas "
              "fiscais Autorizadas! ");
    auto scan = Lista({{1, "A", 3}});
    EXPECT_TRUE(VerificaSelecaoCancelamento(*scan, 1, {}).recusas.join("").contains("altere o modo de emissão para SCAN"));
    EXPECT_TRUE(VerificaSelecaoCancelamento(*scan, 3, {}).recusas.isEmpty());
    auto autorizada = Lista({{1, "A"}});
    EXPECT_TRUE(VerificaSelecaoCancelamento(*autorizada, 1, {.apuracaoSigSifFechada = true})
                    .recusas.join("")
                    .contains("Apuração do Mapa de Abate SIGSIF"));
    EXPECT_TRUE(VerificaSelecaoCancelamento(*autorizada, 1, {.guiaRecolhimento = true})
                    .recusas.join("")
                    .contains("Guia(s) de Recolhimento de ICMS"));
    // A note with a return bulletin is left out with its own notice; with
    // nothing else ticked the selection is empty.
    const CancelamentoNFe devolucao = VerificaSelecaoCancelamento(*autorizada, 1, {}, {1001});
    EXPECT_EQ(devolucao.avisos,
              QStringList{"Nota fiscal [00000001] \rcontem Ocorrencia de Devolução não podendo ser cancelada!"});
    EXPECT_EQ(devolucao.recusas, QStringList{"Atenção! Selecione uma nota para prosseguir! "});
}

TEST(SelecaoEdoc, ListChecksNameTheNotesThatFail)
{
    auto t = Lista({{1, "A"}, {1, "C"}, {1, "D"}, {1, "P", 4}, {1, "G"}});
    EXPECT_EQ(VerificaSelecaoLista(*t, ChecagemLista::ExportaXml).join(""),
              "A(s) nota(s) 3,4,5 selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de notas "
              "fiscais Autorizadas ou Canceladas! ");
    // Documents: a note still in typing or processing passes when it was
    // issued in contingency.
    EXPECT_TRUE(VerificaSelecaoLista(*t, ChecagemLista::Autorizada).join("").contains("nota(s) 2,3,5 pois"));
    auto vazia = Lista({});
    EXPECT_EQ(VerificaSelecaoLista(*vazia, ChecagemLista::ReenviaEmailCTe),
              QStringList{"Atenção! Selecione uma CTe para prosseguir! "});
}

TEST(SelecaoEdoc, UndoOfInvoicingAndBillingDate)
{
    auto digitacao = Lista({{1, "D"}, {1, "A", 1, "Sim"}});
    EXPECT_TRUE(VerificaSelecaoFaturamento(*digitacao, AbaSelecao::Nota).isEmpty());
    auto autorizada = Lista({{1, "A"}});
    EXPECT_EQ(VerificaSelecaoFaturamento(*autorizada, AbaSelecao::Nota),
              QStringList{"Somente é permitido Desfazer o faturamento de notas fiscais em digitaçao!"});
    auto vazia = Lista({});
    EXPECT_EQ(VerificaSelecaoFaturamento(*vazia, AbaSelecao::MDFe), QStringList{"Selecione um MDFe para processeguir!"});

    const QString dia = QStringLiteral("10/12/2026");
    const std::vector<std::tuple<std::optional<QString>, QString, QString>> casos{
        {std::nullopt, "10/12/2026", "Operação não permitida! A Data de Faturamento escolhida não foi aberta! "},
        {QString("P"), "10/12/2026", "Operação não permitida! A Data de Faturamento escolhida não foi aberta! "},
        {QString("F"), "10/12/2026", "Operação não permitida! A Data de Faturamento escolhida está Fechada! "},
        {QString("A"), "11/12/2026", "A Data Movimento 11/12/2026 maior que a Data do Faturamento 10/12/2026"},
        {QString("A"), "09/12/2026",
         "Operação não permitida! A nota selecionada não pertence a mesma data de faturamento escolhida na tela "
         "principal! (Data Saída Nota: 09/12/2026 Data de Faturamento: 10/12/2026)"},
        {QString("A"), "10/12/2026", ""},
    };
    for (const auto& [situacao, saida, esperado] : casos)
        EXPECT_EQ(VerificaDataFaturamento(situacao, dia, saida).join(""), esperado) << saida.toStdString();
}

} // namespace
} // namespace ne::edoc::janelas
