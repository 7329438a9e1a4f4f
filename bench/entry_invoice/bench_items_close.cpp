// An invoice with 500 items in the detail window: one item added (the items'
// save with the totals and tax lines that follow it), the header discount
// changed (every item's share and ICMS again, the rounding rest on the
// largest item, the unit cost, the header's sums and the tax line), the
// invoice closed (the validation and the save), and the same close by the
// invoice's key with no window and nobody watching (an import's). Each step
// is timed next to plain SQL doing the same writes in one transaction, in
// the same run; "statements" counts what each sent per iteration.
//
// On the backend NE_TEST_BACKEND names (sqlite by default; postgres with
// NE_TEST_PG).
#include "support/stand_in_db.h"

#include "entry_invoice/closing/fechamento_nota.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/itens_nota.h"
#include "entry_invoice/workbench/nota_entrada_novo.h"

#include "core/module_roads.h"
#include "forms/edit_protocol.h"
#include "forms/pesquisa_global.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/prompts.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "../ratios.h"

#include <memory>
#include <utility>

using namespace ne;
using entry_invoice::TF_Nota_Entrada_Detalhe_Novo;

namespace {

// Each item is worth 100, so an invoice totals 50000. Item keys are the invoice's key times 1000
// plus the position, which leaves room for 1000 items before they reach the next invoice's.
constexpr int kItens = 500;
// Each case works on an invoice of its own, so that what one case left (an
// item added, another discount, a close) never changes what the next finds.
constexpr int kNotaAdicionaItem = 9500;
constexpr int kNotaDesconto = 9501;
// Three cases close this same invoice, by window, by key and by plain SQL. Each one puts it back
// to open after every pass, which the next pass and the next case rely on.
constexpr int kNotaFechamento = 9502;

// A statement with its values bound by name, as the road binds its own.
long long Executa(data::Database& db, const QString& sql,
                  std::initializer_list<std::pair<const char*, QVariant>> valores = {})
{
    // Each value is declared as a float parameter, so callers pass numbers only; text goes into
    // the statement itself. One entry serves every place its name appears, as :NOTA does in the
    // header's insert below.
    data::Params params;
    for (const auto& [nome, valor] : valores)
        params.CreateParam(data::ftFloat, QString::fromLatin1(nome)).SetValue(valor);
    return db.ExecSQL(sql, params);
}

// An open invoice of 500 items whose products total is the items' total.
void CriaNota(data::Database& db, int nota)
{
    // The header and its items are committed together.
    db.StartTransaction();
    // :NOTA fills the key, the document number and SENHA, and :TOTAL both the invoice total and
    // the products total, here 50000. The entry date, two days back, falls inside the 30 days that
    // NaJanela searches.
    Executa(db, QStringLiteral(
        "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, NOTA_ENTRADA, "
        "SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS, SENHA, ORIGEM, CONFERIDA, SITUACAO, "
        "SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE, ID_MODELO_DOCUMENTO_EFD, IMPORTADA, DESCONTOS, "
        "DESPESAS_ACESSORIAS, FRETE, VALOR_IPI, SUBSTITUICAO_ICMS, VALOR_SERVICO, VALOR_FCP_ST) VALUES (:NOTA, 102, 1, "
        ":NOTA, '1', 'NF', TRUNC(SYSDATE) - 3, TRUNC(SYSDATE) - 2, :TOTAL, :TOTAL, :NOTA, 'M', 'N', 'A', 1, 1, 'C', 1, 0, "
        "0, 0, 0, 0, 0, 0, 0)"),
            {{"NOTA", nota}, {"TOTAL", kItens * 100}});
    // Item keys run from 9500001 to 9500500 for invoice 9500. Each item has quantity 1, value 100
    // and ICMS of 10 on a base of 100, which keeps the sums easy to follow.
    for (int i = 1; i <= kItens; ++i)
        Executa(db,
                QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                               "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, VALOR_UNITARIO_ITEM, VALOR_MERCADORIA, "
                               "VALOR_TOTAL, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO_ICMS, ICMS, VALOR_ICMS_NFE, "
                               "CREDITA_ICMS, TRIBUTACAO_ALTERADA_MANUAL, CODIGO_TIPO_TRIBUTACAO) VALUES "
                               "(:ITEM, :NOTA, 2001, 2, 1, 100, 100, 100, '2102', 100, 10, 10, 1, 0, 1)"),
                {{"ITEM", nota * 1000 + i}, {"NOTA", nota}});
    db.Commit();
}

test::StandInDb& Banco()
{
    // Filled on the first call and kept for the process, so all cases share the three invoices and
    // whatever earlier cases did to them.
    static std::unique_ptr<test::StandInDb> slot;
    if (slot)
        return *slot;
    slot = std::make_unique<test::StandInDb>();
    // CriaNota writes its invoices for company 1, so the session is set to the same company.
    slot->Conn().Session().company = 1;
    data::Database& db = slot->Db();
    // The invoices below belong to category 1 and are created without a purchase order, so the
    // category must not demand one.
    db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 1, OBRIGATORIO_ORDEM_COMPRA = 0 "
                              "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"));
    for (const int nota : {kNotaAdicionaItem, kNotaDesconto, kNotaFechamento})
        CriaNota(db, nota);
    return *slot;
}

// A window the road opens modally over `propria` would wait for a clerk who
// is not there: it is closed at once and the case reports it instead.
class SemJanelaModal {
public:
    // The detail window is itself modal, so it is passed in and left alone; any other modal dialog
    // counts as unexpected.
    explicit SemJanelaModal(const QWidget* propria)
    {
        // A timer can do this because a modal dialog runs its own event loop: the timer keeps
        // firing every 20 ms while the code that opened the dialog is blocked.
        vigia_.setInterval(20);
        // The lambda holds `this`, and the connection ends with its sender vigia_, a member of the
        // same object, so it is not called once the object is gone.
        QObject::connect(&vigia_, &QTimer::timeout, [this, propria] {
            auto* janela = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (janela && janela != propria) {
                // The name is noted before the dialog is rejected, because rejecting it lets the
                // blocked caller go on. If several dialogs open, the last name stays.
                vista_ = janela->objectName();
                janela->reject();
            }
        });
        vigia_.start();
    }
    // The window that opened, empty when none did.
    const QString& Vista() const { return vista_; }

private:
    QTimer vigia_;
    QString vista_;
};

// Runs `passos` inside the detail window open on the invoice.
void NaJanela(int nota, const std::function<void(TF_Nota_Entrada_Detalhe_Novo&)>& passos)
{
    // The two search forms are created once, when first missing, and are left in place for later
    // windows.
    if (!forms::F_PesquisaGlobal)
        ui::Form::CreateForm(forms::F_PesquisaGlobal, nullptr);
    if (!forms::F_PesquisaGlobal5)
        ui::Form::CreateForm(forms::F_PesquisaGlobal5, nullptr);
    auto* bancada =
        dynamic_cast<entry_invoice::TF_Nota_Entrada_Novo*>(core::Road<core::IWorkbenchNotaEntrada>::Get().Cria());
    bancada->Show();
    // All state boxes are ticked so that the search does not leave the invoice out because of its
    // state.
    for (const auto& caixa : bancada->CaixasSituacao())
        caixa.caixa->SetChecked(true);
    // Wide enough for the dates CriaNota gives, two and three days before today.
    bancada->DataInicialEd->SetDate(QDate::currentDate().addDays(-30));
    ui::testing::ClickButton(bancada, QStringLiteral("btnLocaliza"));
    // B_Altera acts on the list's current row, so the list has to stand on the wanted invoice
    // before the click.
    bancada->Q_Nota_Entrada->Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), double(nota));
    // Set up before the click that opens the window, because that click does not return until the
    // window closes; the steps run in between.
    ui::testing::WhileModal([&] {
        TF_Nota_Entrada_Detalhe_Novo& f = *entry_invoice::F_Nota_Entrada_Detalhe_Novo;
        passos(f);
        // Drops a header edit still pending, so that closing the window does not meet unsaved
        // changes. What a step has already committed is not touched.
        f.MainTable->Cancel();
        f.Close();
    });
    ui::testing::ClickButton(bancada, QStringLiteral("B_Altera"));
    bancada->Free();
}

// The invoice's computed tax lines, which the plain SQL writes again.
void ApagaTributacaoCalculada(data::Database& db, int nota)
{
    // A line with no ORIGEM counts as 'A' and goes too; lines of another origin stay.
    Executa(db,
            QStringLiteral("DELETE FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                           "AND NVL(ORIGEM, 'A') = 'A'"),
            {{"NOTA", nota}});
}

// The header's sums of the items, in one pass, stored with the invoice's
// total (the presumed and deferred reform totals at zero); then the
// invoice's computed tax lines again from the items: ICMS by CFOP and rate
// (exempt where the items carry none), IPI by CFOP (an "other" line over the
// total where they carry none). What the item's save writes.
void SomasEImpostoPelosItens(data::Database& db, int nota)
{
    // The first name is both the header's column and its parameter, the second what is summed over
    // the items, either a column or an expression. {"FRETE", "VALOR_FRETE"} reads
    // NVL(SUM(VALOR_FRETE), 0) and writes FRETE = :FRETE.
    static const std::pair<const char*, const char*> somas[] = {
        {"SUBSTITUICAO_ICMS", "VALOR_ICMS_ST"},
        {"FRETE", "VALOR_FRETE"},
        {"VALOR_IMPOSTO_IMPORTACAO", "VALOR_IMPOSTO_IMPORTACAO"},
        {"QBCMONORETEN", "QBCMONORETEN"},
        {"VICMSMONORETEN", "VICMSMONORETEN"},
        {"VALOR_FCP_ST", "VALOR_FCP_ST"},
        {"VALOR_FCP_ST_RET", "VALOR_FCP_ST_RET"},
        {"BASE_CALCULO_IBS_CBS", "BASE_CALCULO_IBS_CBS"},
        {"VALOR_DIFERIMENTO_IBS_UF", "VALOR_DIFERIMENTO_IBS_UF"},
        {"VALOR_IBS_UF_DEVOLVIDO", "VALOR_IBS_UF_DEVOLVIDO"},
        {"VALOR_TOTAL_IBS_UF", "VALOR_IBS_UF"},
        {"VALOR_DIFERIMENTO_IBS_MUN", "VALOR_DIFERIMENTO_IBS_MUN"},
        {"VALOR_IBS_MUN_DEVOLVIDO", "VALOR_IBS_MUN_DEVOLVIDO"},
        {"VALOR_TOTAL_IBS_MUN", "VALOR_IBS_MUN"},
        {"VALOR_TOTAL_IBS", "NVL(VALOR_IBS_UF, 0) + NVL(VALOR_IBS_MUN, 0)"},
        {"VALOR_CBS_DEVOLVIDO", "VALOR_CBS_DEVOLVIDO"},
        {"VALOR_TOTAL_CBS", "VALOR_CBS"},
    };
    // Both statements are put together once, on the first call, from the one table. Column i of
    // the SELECT therefore always belongs to pair i, which the binding below relies on.
    static const auto [selecao, gravacao] = [] {
        QStringList lidas, gravadas;
        for (const auto& [cabecalho, item] : somas) {
            lidas << QStringLiteral("NVL(SUM(%1), 0)").arg(QString::fromLatin1(item));
            gravadas << QStringLiteral("%1 = :%1").arg(QString::fromLatin1(cabecalho));
        }
        // The total takes freight, ST and FCP ST from the parameters and not from their columns,
        // since an UPDATE reads a column's value from before the change. With products of 50000, a
        // discount of 37 and the rest at zero, it stores 49963.
        return std::pair{QStringLiteral("SELECT ") + lidas.join(u", ") +
                             QStringLiteral(" FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                         QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET ") + gravadas.join(u", ") +
                             QStringLiteral(", VALOR_TOTAL_PRESUMIDO_IBS = 0, VALOR_TOTAL_PRESUMIDO_IBS_SUS = 0, "
                                            "VALOR_DIFERIMENTO_CBS = 0, VALOR_TOTAL_PRESUMIDO_CBS = 0, "
                                            "VALOR_TOTAL_PRESUMIDO_CBS_SUS = 0, VALOR_TOTAL = "
                                            "ROUND(NVL(TOTAL_PRODUTOS, 0) - NVL(DESCONTOS, 0) + "
                                            "NVL(DESPESAS_ACESSORIAS, 0) + :FRETE + :SUBSTITUICAO_ICMS + "
                                            "NVL(VALOR_IPI, 0) + NVL(VALOR_SERVICO, 0) + :VALOR_FCP_ST, 2) "
                                            "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA")};
    }();
    data::Params chave;
    chave.CreateParam(data::ftFloat, QStringLiteral("NOTA")).SetValue(double(nota));
    const std::vector<QVariant> valores = db.SelectRow(selecao, chave);
    data::Params cabecalho;
    // Matches values to names by position; the order of `somas` is the only link between them.
    for (size_t i = 0; i < std::size(somas); ++i)
        cabecalho.CreateParam(data::ftFloat, QString::fromLatin1(somas[i].first)).SetValue(valores[i]);
    cabecalho.CreateParam(data::ftFloat, QStringLiteral("NOTA")).SetValue(double(nota));
    db.ExecSQL(gravacao, cabecalho);
    // The old computed lines must go before the two INSERTs, or each call would add another set.
    ApagaTributacaoCalculada(db, nota);
    // One ICMS line for each CFOP and rate. 501 items of 100 at 10% give a single line with base
    // 50100 and tax 5010, taken from the items' own ICMS. Base times rate is used only where that
    // sum is zero, and a group without a rate gets type 2 over its total, with no tax.
    Executa(db,
            QStringLiteral("INSERT INTO VORNA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, "
                           "SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, "
                           "CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, IMPOSTO_CALCULADO, "
                           "REDUCAO_BASE_ICMS, DESTACADO, ORIGEM, LIBERADO_IMPOSTO_CREDITADO) "
                           "SELECT VORNA_MAT.SQ_TRIBUTACAO_ENTRADA.NEXTVAL, :NOTA, 1, CASE WHEN G.ALIQUOTA > 0 THEN 1 "
                           "ELSE 2 END, G.CFOP, ROUND(CASE WHEN G.ALIQUOTA > 0 THEN G.BASE ELSE G.TOTAL END, 2), "
                           "CASE WHEN G.ALIQUOTA > 0 THEN ROUND(G.ALIQUOTA, 4) ELSE 0 END, ROUND(CASE "
                           "WHEN G.ALIQUOTA <= 0 THEN 0 WHEN G.ICMS > 0 THEN G.ICMS "
                           "ELSE G.BASE * G.ALIQUOTA / 100 END, 2), ROUND(CASE WHEN G.ALIQUOTA <= 0 THEN 0 "
                           "WHEN G.ICMS > 0 THEN G.ICMS ELSE G.BASE * G.ALIQUOTA / 100 END, 2), 0, 1, 'A', 0 "
                           "FROM (SELECT CODIGO_NATUREZA_OPERACAO CFOP, NVL(ICMS, 0) ALIQUOTA, "
                           "SUM(NVL(BASE_CALCULO_ICMS, VALOR_TOTAL)) BASE, SUM(NVL(VALOR_ICMS_NFE, 0)) ICMS, "
                           "SUM(NVL(VALOR_TOTAL, 0)) TOTAL FROM VORNA_MAT.ITEM_ENTRADA "
                           "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA GROUP BY CODIGO_NATUREZA_OPERACAO, NVL(ICMS, 0)) G"),
            {{"NOTA", nota}});
    // The rate is worked out from the sums: IPI of 50 on a base of 1000 gives 5. The items seeded
    // here carry no IPI, so their line is of type 3 over the total, with rate and tax at zero.
    Executa(db,
            QStringLiteral("INSERT INTO VORNA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, "
                           "SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, "
                           "CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, IMPOSTO_CALCULADO, "
                           "REDUCAO_BASE_ICMS, DESTACADO, ORIGEM, LIBERADO_IMPOSTO_CREDITADO) "
                           "SELECT VORNA_MAT.SQ_TRIBUTACAO_ENTRADA.NEXTVAL, :NOTA, 2, CASE WHEN G.IPI > 0 AND G.BASE > 0 "
                           "THEN 1 ELSE 3 END, G.CFOP, ROUND(CASE WHEN G.IPI > 0 AND G.BASE > 0 THEN G.BASE "
                           "ELSE G.TOTAL END, 2), CASE WHEN G.IPI > 0 AND G.BASE > 0 THEN ROUND(G.IPI * 100 / G.BASE, 4) "
                           "ELSE 0 END, CASE WHEN G.IPI > 0 AND G.BASE > 0 THEN ROUND(G.IPI, 2) ELSE 0 END, "
                           "CASE WHEN G.IPI > 0 AND G.BASE > 0 THEN ROUND(G.IPI, 2) ELSE 0 END, 0, 1, 'A', 0 "
                           "FROM (SELECT CODIGO_NATUREZA_OPERACAO CFOP, SUM(NVL(VALOR_IPI, 0)) IPI, "
                           "SUM(NVL(BASE_CALCULO_IPI, VALOR_TOTAL)) BASE, SUM(NVL(VALOR_TOTAL, 0)) TOTAL "
                           "FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                           "GROUP BY CODIGO_NATUREZA_OPERACAO) G"),
            {{"NOTA", nota}});
}

// The invoice's header sums and computed tax lines, as text cell by cell
// (a number reads the same whether it came back whole or not).
QStringList SomasEImpostoGravados(data::Database& db, int nota)
{
    data::Params chave;
    chave.CreateParam(data::ftFloat, QStringLiteral("NOTA")).SetValue(double(nota));
    QStringList celulas;
    // All cells go into one flat list, so two readings are equal only if the same values come back
    // in the same order.
    const auto acrescenta = [&](const QString& sql) {
        for (const auto& linha : db.SelectRows(sql, chave))
            for (const QVariant& valor : linha)
                celulas << valor.toString();
    };
    // The header columns are the ones the item's save itself names, not the list kept above, so a
    // column missing there shows up as a difference.
    acrescenta(QStringLiteral("SELECT ") + entry_invoice::ItensNotaEntrada::TotaisPelosItens().join(u", ") +
               QStringLiteral(" FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"));
    // The sequence number orders the lines but is not selected: rewritten lines get new numbers
    // even when their content is the same.
    acrescenta(QStringLiteral("SELECT CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, "
                              "ALIQUOTA, IMPOSTO_CREDITADO, IMPOSTO_CALCULADO, REDUCAO_BASE_ICMS, DESTACADO, "
                              "LIBERADO_IMPOSTO_CREDITADO FROM VORNA_MAT.TRIBUTACAO_ENTRADA "
                              "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA ORDER BY SEQUENCIAL_TRIBUTACAO_ENTRADA"));
    return celulas;
}

// The plain SQL is a fair baseline only while it writes what the item's save
// writes: the save runs again over what the plain SQL left and must find
// nothing to change.
void ConfereMesmasGravacoes(benchmark::State& state, data::Database& db, int nota)
{
    const QStringList daSql = SomasEImpostoGravados(db, nota);
    // Runs after the timed loop, so the check costs the measured case nothing.
    db.InOneTransaction([&] { entry_invoice::ItensNotaEntrada::AtualizaNotaPelosItens(nota, false); });
    if (SomasEImpostoGravados(db, nota) != daSql)
        state.SkipWithError("the plain SQL writes other sums or tax lines than the item's save");
}

// Shared by the whole process and raised before use, so the first key is 960001 and no later pass
// repeats one. CriaNota's keys start at 9500001, well above.
int proximoItem = 960000;

void JanelaAdicionaItem(benchmark::State& state)
{
    Banco();
    NaJanela(kNotaAdicionaItem, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        data::Query& itens = *f.Q_Item_Entrada;
        // Reopened with this invoice's key bound, so that Append below works on the items of
        // kNotaAdicionaItem.
        itens.Close();
        itens.ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(kNotaAdicionaItem);
        itens.Open();
        for (auto _ : state) {
            QElapsedTimer relogio;
            relogio.start();
            itens.Append();
            // The same values as in the plain SQL's INSERT, so that both cases store an equal
            // item.
            for (const auto& [coluna, valor] : std::initializer_list<std::pair<const char16_t*, QVariant>>{
                     {u"CODIGO_MATERIAL", 2001}, {u"CODIGO_ALMOXARIFADO", 2}, {u"QUANTIDADE", 1},
                     {u"VALOR_UNITARIO_ITEM", 100}, {u"VALOR_MERCADORIA", 100}, {u"VALOR_TOTAL", 100},
                     {u"CODIGO_NATUREZA_OPERACAO", QStringLiteral("2102")}, {u"BASE_CALCULO_ICMS", 100}, {u"ICMS", 10},
                     {u"VALOR_ICMS_NFE", 10}, {u"CREDITA_ICMS", 1}})
                itens.FieldByName(coluna).SetValue(valor);
            // The item form's save: post, apply (totals and tax lines follow), commit.
            forms::GravaNaTransacao(itens, {});
            forms::ConfirmaCache(itens);
            // Read after ConfirmaCache, so the commit is part of the measured time.
            state.SetIterationTime(relogio.nsecsElapsed() / 1e9);
        }
    });
}

void SqlAdicionaItem(benchmark::State& state)
{
    data::Database& db = Banco().Db();
    for (auto _ : state) {
        QElapsedTimer relogio;
        relogio.start();
        // The item, the header's sums and the tax lines share one transaction, as in the window's
        // save.
        db.StartTransaction();
        // The item stays after the pass, so the invoice grows: five passes take it from 500 items
        // to 505, and the window's case goes on from there.
        Executa(db,
                QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                               "CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, VALOR_UNITARIO_ITEM, VALOR_MERCADORIA, "
                               "VALOR_TOTAL, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO_ICMS, ICMS, VALOR_ICMS_NFE, "
                               "CREDITA_ICMS) VALUES (:ITEM, :NOTA, 2001, 2, 1, 100, 100, 100, '2102', 100, 10, 10, 1)"),
                {{"ITEM", ++proximoItem}, {"NOTA", kNotaAdicionaItem}});
        SomasEImpostoPelosItens(db, kNotaAdicionaItem);
        db.Commit();
        state.SetIterationTime(relogio.nsecsElapsed() / 1e9);
    }
    ConfereMesmasGravacoes(state, db, kNotaAdicionaItem);
}

// The discount each change sets: never the one stored, which the plain SQL
// may have left (a change to the same value recalculates nothing).
double OutroDesconto(data::Database& db, int nota)
{
    data::Params chave;
    chave.CreateParam(data::ftFloat, QStringLiteral("NOTA")).SetValue(double(nota));
    const double atual =
        db.SelectRow(QStringLiteral("SELECT NVL(DESCONTOS, 0) FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                     chave)[0]
            .toDouble();
    // From a stored 0, five passes set 37, 11, 37, 11 and 37. A case that starts on the other's
    // last value still gets a different one.
    return atual == 37.0 ? 11.0 : 37.0;
}

void JanelaMudaDesconto(benchmark::State& state)
{
    data::Database& db = Banco().Db();
    NaJanela(kNotaDesconto, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        long long comandos = 0;
        for (auto _ : state) {
            // Chosen before the clock and the statement count start, so this SELECT weighs on
            // neither.
            const double desconto = OutroDesconto(db, kNotaDesconto);
            const long long antes = db.StatementCount();
            QElapsedTimer relogio;
            relogio.start();
            f.MainTable->FieldByName(u"DESCONTOS").SetValue(desconto);
            // Setting the field moves no focus, so the exit handler that recalculates the invoice
            // is called directly.
            f.TotaisExit(f.DBEdit8);
            state.SetIterationTime(relogio.nsecsElapsed() / 1e9);
            comandos += db.StatementCount() - antes;
        }
        // kAvgIterations divides the sum by the passes, giving the statements of one discount
        // change.
        state.counters["statements"] = benchmark::Counter(double(comandos), benchmark::Counter::kAvgIterations);
        state.counters["itens"] = double(f.Q_Item_Entrada->RecordCount());
    });
}

void SqlMudaDesconto(benchmark::State& state)
{
    data::Database& db = Banco().Db();
    data::Query itens;
    itens.SetDatabase(&db);
    // The largest item comes first and equal ones follow by key. With all 500 items at 100, the
    // first row is 9501001, the one that takes the rounding rest.
    itens.SQL().SetText(QStringLiteral("SELECT SEQUENCIAL_ITEM_ENTRADA, VALOR_MERCADORIA FROM VORNA_MAT.ITEM_ENTRADA "
                                       "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA ORDER BY VALOR_MERCADORIA DESC, "
                                       "SEQUENCIAL_ITEM_ENTRADA"));
    itens.ParamByName(u"NOTA").SetAsFloat(kNotaDesconto);
    long long comandos = 0;
    for (auto _ : state) {
        const double desconto = OutroDesconto(db, kNotaDesconto);
        const long long antes = db.StatementCount();
        QElapsedTimer relogio;
        relogio.start();
        db.StartTransaction();
        // Stored before SomasEImpostoPelosItens runs, because the invoice's total is computed from
        // this column.
        Executa(db,
                QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET DESCONTOS = :DESCONTO WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                {{"DESCONTO", desconto}, {"NOTA", kNotaDesconto}});
        itens.Close();
        itens.Open();
        // The items' total, the divisor of every share; it holds because CriaNota gives this
        // invoice 500 items of 100 and no case adds more to it.
        const double total = kItens * 100.0;
        double distribuido = 0;
        double maior = 0;
        for (itens.First(); !itens.Eof(); itens.Next()) {
            // Holds the item's key, not an amount. Zero means not set yet, so only the first row,
            // the largest, fills it.
            if (maior == 0)
                maior = itens.Fields(0).AsFloat();
            // Each share is rounded to cents by itself: 37 * 100 / 50000 is 0.074 and becomes
            // 0.07. Over 500 items that distributes 35.00 and leaves 2.00.
            const double parte = std::round(desconto * itens.Fields(1).AsFloat() / total * 100) / 100;
            distribuido += parte;
            const double base = itens.Fields(1).AsFloat() - parte;
            // With a share of 0.07 the base is 99.93. Ten percent of it, rounded to cents, is
            // round(999.3) / 100, or 9.99.
            Executa(db,
                    QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET DESCONTO_NOTA = :PARTE, BASE_CALCULO_ICMS = :BASE, "
                                   "VALOR_ICMS_NFE = :ICMS, TRIBUTACAO_ALTERADA_MANUAL = 0 "
                                   "WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM"),
                    {{"PARTE", parte},
                     {"BASE", base},
                     {"ICMS", std::round(base * 10) / 100},
                     {"ITEM", itens.Fields(0).AsFloat()}});
        }
        // What rounding left goes to the largest item; the unit cost follows
        // the shares; the header's sums, its total and the tax lines are the
        // items' again.
        Executa(db,
                QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET DESCONTO_NOTA = DESCONTO_NOTA + :RESTO "
                               "WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM"),
                {{"RESTO", std::round((desconto - distribuido) * 100) / 100}, {"ITEM", maior}});
        // Must follow the rest, because it reads DESCONTO_NOTA: the largest item then has 2.07 and
        // a unit cost of 97.93, the others 99.93.
        Executa(db,
                QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET VALOR_UNITARIO = (VALOR_MERCADORIA - DESCONTO_NOTA) "
                               "/ QUANTIDADE WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA AND CODIGO_MATERIAL = 2001"),
                {{"NOTA", kNotaDesconto}});
        // Runs after the items are final, since the tax lines are summed from the bases and ICMS
        // just written.
        SomasEImpostoPelosItens(db, kNotaDesconto);
        db.Commit();
        state.SetIterationTime(relogio.nsecsElapsed() / 1e9);
        comandos += db.StatementCount() - antes;
    }
    // The loop has ended and the last pass is committed, so the save is compared with what the
    // plain SQL really stored.
    ConfereMesmasGravacoes(state, db, kNotaDesconto);
    state.counters["statements"] = benchmark::Counter(double(comandos), benchmark::Counter::kAvgIterations);
}

void JanelaFecha(benchmark::State& state)
{
    Banco();
    data::Params nota;
    nota.CreateParam(data::ftFloat, QStringLiteral("NOTA")).SetValue(double(kNotaFechamento));
    NaJanela(kNotaFechamento, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        // The close's questions are answered through the prompt service: none
        // is expected, so one that comes fails the case instead of waiting.
        QString pergunta;
        // A question that arrives is only noted here; the loop looks at it after the click and
        // ends the case.
        ui::PromptScript roteiro([&](const QString& falha) { pergunta = falha; });
        const SemJanelaModal semJanela(&f);
        long long comandos = 0;
        for (auto _ : state) {
            // The items' total is the products total, so the close gives 'F'.
            f.MainTable->FieldByName(u"TOTAL_PRODUTOS")
                .SetValue(Banco().Db().SelectRow(QStringLiteral("SELECT SUM(VALOR_TOTAL) FROM VORNA_MAT.ITEM_ENTRADA "
                                                                "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                                                 nota)[0]);
            // Taken after the SUM above, so that preparing the products total is not counted as
            // part of the close.
            const long long antes = Banco().Db().StatementCount();
            QElapsedTimer relogio;
            relogio.start();
            f.b_conferir_notaClick();
            state.SetIterationTime(relogio.nsecsElapsed() / 1e9);
            comandos += Banco().Db().StatementCount() - antes;
            // A question or a foreign dialog means the close did not run as measured elsewhere, so
            // the case stops with its text or window name.
            if (!pergunta.isEmpty() || !semJanela.Vista().isEmpty()) {
                state.SkipWithError(("the close asked: " + pergunta + semJanela.Vista()).toStdString().c_str());
                break;
            }
            if (f.Situacao() != u"F")
                state.SkipWithError("the invoice did not close");
            // The same button reopens a closed invoice. This second click is outside the clock and
            // the count, and lets the next pass start from an open invoice.
            f.b_conferir_notaClick();
        }
        state.counters["statements"] = benchmark::Counter(double(comandos), benchmark::Counter::kAvgIterations);
    });
}

void ChaveFecha(benchmark::State& state)
{
    data::Database& db = Banco().Db();
    // Made once before the loop and used by every context, which it therefore outlives.
    ui::UnattendedPrompts semNinguem;
    data::Params nota;
    nota.CreateParam(data::ftFloat, QStringLiteral("NOTA")).SetValue(double(kNotaFechamento));
    long long comandos = 0;
    for (auto _ : state) {
        // The items' total is the products total, so the close gives 'F'.
        db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = (SELECT SUM(VALOR_TOTAL) FROM "
                                  "VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA) "
                                  "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                   nota);
        const long long antes = db.StatementCount();
        QElapsedTimer relogio;
        relogio.start();
        // The context is built anew in each pass and inside the timing, as a part of closing by
        // key.
        entry_invoice::ContextoFechamento contexto(semNinguem);
        const entry_invoice::ResultadoFechamento resultado = entry_invoice::FechaOuReabreNota(kNotaFechamento, contexto);
        state.SetIterationTime(relogio.nsecsElapsed() / 1e9);
        comandos += db.StatementCount() - antes;
        // Checked after the clock has stopped; any state but 'F' fails the case.
        if (resultado.situacao != u"F")
            state.SkipWithError("the invoice did not close");
        // Reopened directly in the table, outside the measured part, so that the next call finds
        // an open invoice to close.
        db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET SITUACAO = 'A' WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                   nota);
    }
    state.counters["statements"] = benchmark::Counter(double(comandos), benchmark::Counter::kAvgIterations);
}

void SqlFecha(benchmark::State& state)
{
    data::Database& db = Banco().Db();
    long long comandos = 0;
    for (auto _ : state) {
        const long long antes = db.StatementCount();
        QElapsedTimer relogio;
        relogio.start();
        // Validation, the payable's remark and the new state go in one transaction, so a failing
        // procedure stops the pass before the state is written.
        db.StartTransaction();
        Executa(db, QStringLiteral("BEGIN VORNA_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA(:NOTA); END;"), {{"NOTA", kNotaFechamento}});
        Executa(db, QStringLiteral("BEGIN VORNA_FIN.PKG_TITULO_PAGAR.CONCATENA_ITENS_OBS_TITULO(:NOTA); END;"),
                {{"NOTA", kNotaFechamento}});
        Executa(db, QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET SITUACAO = 'F' WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                {{"NOTA", kNotaFechamento}});
        db.Commit();
        state.SetIterationTime(relogio.nsecsElapsed() / 1e9);
        comandos += db.StatementCount() - antes;
        // Puts the invoice back to open after the clock and the count have been read, for the next
        // pass and for the other close cases.
        Executa(db, QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET SITUACAO = 'A' WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                {{"NOTA", kNotaFechamento}});
    }
    state.counters["statements"] = benchmark::Counter(double(comandos), benchmark::Counter::kAvgIterations);
}

void Registra(const std::string& nome, void (*funcao)(benchmark::State&))
{
    const std::string backend = test::BackendName(test::TestBackend());
    // With manual time only what a case reports through SetIterationTime counts, so each case must
    // call it in every pass; work done between passes stays out. Five passes are fixed, since they
    // change stored data and should not depend on speed.
    benchmark::RegisterBenchmark((nome + '/' + backend).c_str(), funcao)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
}

} // namespace

int main(int argc, char** argv)
{
    // Only a default: a platform already named in the environment is kept. It must be set before
    // ui::App(), as Qt chooses its platform plugin when the application object is created.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::App();
    // Cases run in this order and share an invoice within each step, so the plain SQL meets the
    // seeded rows first and the window what it left.
    Registra("PlainSql/addItem", SqlAdicionaItem);
    Registra("DetailWindow/addItem", JanelaAdicionaItem);
    Registra("PlainSql/changeDiscount", SqlMudaDesconto);
    Registra("DetailWindow/changeDiscount", JanelaMudaDesconto);
    Registra("PlainSql/close", SqlFecha);
    Registra("DetailWindow/close", JanelaFecha);
    Registra("ByKey/close", ChaveFecha);
    benchmark::Initialize(&argc, argv);
    // Names are given without the backend suffix that Registra adds. PlainSql/close is the
    // baseline for both ways of closing.
    bench::RatioReport report({{"DetailWindow/addItem", "PlainSql/addItem", 3},
                               {"DetailWindow/changeDiscount", "PlainSql/changeDiscount", 0},
                               {"DetailWindow/close", "PlainSql/close", 0},
                               {"ByKey/close", "PlainSql/close", 0}});
    benchmark::RunSpecifiedBenchmarks(&report);
    benchmark::Shutdown();
    return 0;
}
