#include "payables/historico_pagamento.h"

#include "payables/consulta_pagar.h"
#include "payables/listagem_titulos.h"
#include "payables/regras_titulo_pagar.h"
#include "payables/titulo_pagar.h"
#include "payables/titulo_pagar_detalhe.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/report/exports.h"
#include "platform/report/preview.h"
#include "platform/report/report.h"
#include "platform/report/row_source.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/format.h"

#include <algorithm>
#include <map>

namespace ne::payables {
namespace {

// Every payment event of the payable: its payments (/*FILTRO*/ takes a
// condition on them), its invoice settlements, those still waiting in the
// approval workflow, and each reversal as two rows, the payment reversed as
// it was and the reversal itself.
// Every payment event of the payable: its payments with the bank movement
// they went through (/*FILTRO*/ takes a condition on them), its invoice
// settlements, those still waiting in the approval workflow, and each
// reversal as two rows, the payment reversed as it was and the reversal
// itself, each with its own movement. A payment recorded without a bank
// movement shows its own bank and document.
const QString kBaixa = QStringLiteral(
    "/*PRG #4044*/ SELECT X.*, NVL(X.DOCUMENTO_DEVOLUCAO, X.DOCUMENTO_PAGAMENTO) DOCUMENTO, "
    "CASE WHEN TX.CODIGO_INDICE <> (SELECT CV.MOEDA_NACIONAL FROM VORNA.CONFIG_VORNA CV) "
    " THEN (TX.VALOR - ROUND(NVL(VORNA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(TX.SEQUENCIAL_TITULO_PAGAR, :HOJE), 0), 2)) "
    "  * NVL(VORNA_FIN.VALOR_INDICE(TX.CODIGO_INDICE, :HOJE), 1) "
    " ELSE VORNA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(:SEQUENCIAL) END VALOR_ABERTO FROM ("
    "SELECT NVL(P.ESTORNO, 0) ESTORNO, 'Aprovado' SITUACAO, P.DATA, NVL(P.DATA_CRIACAO, P.DATA) DATA_CRIACAO, "
    "P.CODIGO_TIPO_BAIXA, P.USUARIO, NVL(AG.CODIGO_BANCO, NVL(P.CODIGO_BANCO, 0)) CODIGO_BANCO, "
    "NVL(AG.CODIGO_AGENCIA, '0') CODIGO_AGENCIA, NVL(CC.NUMERO_CONTA, '0') NUMERO_CONTA, "
    "CASE WHEN MB.SEQUENCIAL_MOVIMENTO_BANCARIO IS NULL THEN P.DOCUMENTO "
    " ELSE '(' || NVL(MB.ESPECIE, '0') || ') ' || NVL(MB.DOCUMENTO, '0') END DOCUMENTO_PAGAMENTO, "
    "NVL(P.ACRESCIMO1, 0) + NVL(P.ACRESCIMO2, 0) ACRESCIMOS, NVL(P.DESCONTO1, 0) + NVL(P.DESCONTO2, 0) DESCONTOS, "
    "P.VALOR_LIQUIDO, P.VALOR_BRUTO, P.OBSERVACAO, I.CIFRA, CASE WHEN MB.SITUACAO = 'C' THEN '*' END CONCILIADO, "
    "CAST(NULL AS VARCHAR2(40)) DOCUMENTO_DEVOLUCAO, P.VALOR_COTACAO, "
    "P.ID_TITULO_PAGAR_MODALIDADE, 'Pagar' DESCRICAO_ORIGEM_LANCAMENTO, P.ID_PAGAMENTO_TITULO ORDEM "
    "FROM VORNA_FIN.PAGAMENTO_TITULO P "
    "JOIN VORNA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR "
    "LEFT JOIN VORNA_FIN.INDICE I ON I.CODIGO_INDICE = NVL(P.MOEDA_PAGAMENTO, T.CODIGO_INDICE) "
    "LEFT JOIN VORNA_FIN.MOVIMENTO_BANCARIO MB ON MB.SEQUENCIAL_MOVIMENTO_BANCARIO = P.SEQUENCIAL_MOVIMENTO_BANCARIO "
    "LEFT JOIN VORNA_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = MB.SEQUENCIAL_CONTA_CORRENTE "
    "LEFT JOIN VORNA_FIN.AGENCIA AG ON AG.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA "
    "WHERE P.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL /*FILTRO*/ "
    "UNION ALL "
    "SELECT 0, 'Aprovado', F.DATA, F.DATA_CRIACAO, F.CODIGO_TIPO_BAIXA, F.USUARIO, 0, NULL, '0', "
    "'(' || E.CODIGO_ESPECIE || ') ' || T.NUMERO_TITULO, NVL(F.ACRESCIMO1, 0), NVL(F.DESCONTO1, 0), F.VALOR_LIQUIDO, "
    "F.VALOR_BRUTO, F.OBSERVACAO, I.CIFRA, NULL, "
    "(SELECT MIN('(DEV-NF: ' || ND.NUMERO_NOTA_SAIDA || ')') FROM VORNA_MAT.NOTA_DEVOLUCAO_ABATIMENTO NA "
    "  JOIN VORNA_MAT.NOTA_DEVOLUCAO ND ON ND.ID_NOTA_DEVOLUCAO = NA.ID_NOTA_DEVOLUCAO "
    "  WHERE NA.ID_PAGAMENTO_FATURA = F.ID_PAGAMENTO_FATURA), 0, NULL, "
    "CASE WHEN NVL(F.ORIGEM_LANCAMENTO, 'LTP') = 'LTR' THEN 'Receber' ELSE 'Pagar' END, F.ID_PAGAMENTO_FATURA "
    "FROM VORNA_FIN.PAGAMENTO_FATURA F "
    "JOIN VORNA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = F.SEQUENCIAL_TITULO_PAGAR "
    "LEFT JOIN VORNA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO "
    "LEFT JOIN VORNA_FIN.INDICE I ON I.CODIGO_INDICE = T.CODIGO_INDICE "
    "WHERE F.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL "
    "UNION ALL "
    "SELECT 0, 'Aguardando Aprovação', W.DATA, W.DATA_CRIACAO, W.CODIGO_TIPO_BAIXA, W.USUARIO, 0, NULL, '0', "
    "'(' || E.CODIGO_ESPECIE || ') ' || T.NUMERO_TITULO, NVL(W.ACRESCIMO1, 0), NVL(W.DESCONTO1, 0), W.VALOR_LIQUIDO, "
    "W.VALOR_BRUTO, W.OBSERVACAO, I.CIFRA, NULL, NULL, 0, NULL, 'Pagar', W.ID_PAGAMENTO_FATURA_WF "
    "FROM VORNA_GER.PAGAMENTO_FATURA_WF W "
    "JOIN VORNA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = W.SEQUENCIAL_TITULO_PAGAR "
    "LEFT JOIN VORNA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO "
    "LEFT JOIN VORNA_FIN.INDICE I ON I.CODIGO_INDICE = T.CODIGO_INDICE "
    "WHERE W.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL AND W.SITUACAO = 'P' "
    "UNION ALL "
    "SELECT 0, 'Aprovado', NVL(MB.DATA, R.DATA_PAGAMENTO), NVL(MB.DATA_CRIACAO, R.DATA_CRIACAO_PAGAMENTO), "
    "R.CODIGO_TIPO_BAIXA, NVL(MB.USUARIO, R.USUARIO_PAGAMENTO), NVL(AG.CODIGO_BANCO, NVL(R.CODIGO_BANCO, 0)), "
    "NVL(AG.CODIGO_AGENCIA, '0'), NVL(CC.NUMERO_CONTA, '0'), "
    "CASE WHEN MB.SEQUENCIAL_MOVIMENTO_BANCARIO IS NULL THEN R.DOCUMENTO "
    " ELSE '(' || NVL(MB.ESPECIE, '0') || ') ' || NVL(MB.DOCUMENTO, '0') END, "
    "0, 0, R.VALOR_LIQUIDO, R.VALOR_BRUTO, NULL, I.CIFRA, CASE WHEN MB.SITUACAO = 'C' THEN '*' END, NULL, 0, NULL, "
    "'Pagar', R.ID_ESTORNO_PAGAMENTO "
    "FROM VORNA_FIN.ESTORNO_PAGAMENTO_TITULO R "
    "JOIN VORNA_FIN.ESTORNO_PAGAMENTO EP ON EP.ID_ESTORNO_PAGAMENTO = R.ID_ESTORNO_PAGAMENTO "
    "JOIN VORNA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = R.SEQUENCIAL_TITULO_PAGAR "
    "LEFT JOIN VORNA_FIN.INDICE I ON I.CODIGO_INDICE = T.CODIGO_INDICE "
    "LEFT JOIN VORNA_FIN.MOVIMENTO_BANCARIO MB ON MB.SEQUENCIAL_MOVIMENTO_BANCARIO = EP.ID_MOVIMENTO_ESTORNADO "
    "LEFT JOIN VORNA_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = MB.SEQUENCIAL_CONTA_CORRENTE "
    "LEFT JOIN VORNA_FIN.AGENCIA AG ON AG.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA "
    "WHERE R.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL "
    "UNION ALL "
    "SELECT 1, 'Aprovado', EP.DATA, EP.DATA_CRIACAO, R.CODIGO_TIPO_BAIXA, EP.USUARIO, "
    "NVL(AG.CODIGO_BANCO, NVL(R.CODIGO_BANCO, 0)), NVL(AG.CODIGO_AGENCIA, '0'), NVL(CC.NUMERO_CONTA, '0'), "
    "CASE WHEN MB.SEQUENCIAL_MOVIMENTO_BANCARIO IS NULL THEN R.DOCUMENTO "
    " ELSE '(' || NVL(MB.ESPECIE, '0') || ') ' || NVL(MB.DOCUMENTO, '0') END, "
    "0, 0, R.VALOR_LIQUIDO, R.VALOR_BRUTO, NULL, I.CIFRA, CASE WHEN MB.SITUACAO = 'C' THEN '*' END, NULL, 0, NULL, "
    "'Pagar', R.ID_ESTORNO_PAGAMENTO "
    "FROM VORNA_FIN.ESTORNO_PAGAMENTO_TITULO R "
    "JOIN VORNA_FIN.ESTORNO_PAGAMENTO EP ON EP.ID_ESTORNO_PAGAMENTO = R.ID_ESTORNO_PAGAMENTO "
    "JOIN VORNA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = R.SEQUENCIAL_TITULO_PAGAR "
    "LEFT JOIN VORNA_FIN.INDICE I ON I.CODIGO_INDICE = T.CODIGO_INDICE "
    "LEFT JOIN VORNA_FIN.MOVIMENTO_BANCARIO MB ON MB.SEQUENCIAL_MOVIMENTO_BANCARIO = EP.ID_MOVIMENTO_GERADO "
    "LEFT JOIN VORNA_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = MB.SEQUENCIAL_CONTA_CORRENTE "
    "LEFT JOIN VORNA_FIN.AGENCIA AG ON AG.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA "
    "WHERE R.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL"
    ") X JOIN VORNA_FIN.TITULO_PAGAR TX ON TX.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL "
    "ORDER BY X.DATA, X.DATA_CRIACAO, X.ESTORNO, X.ORDEM");

QString Dinheiro(double valor)
{
    return FormatFloat(u"##,###,##0.00", valor);
}

} // namespace

AbaHistoricoPagamento::AbaHistoricoPagamento(ui::TabSheet* aba, TF_Titulo_Pagar_Detalhe& janela)
    : QObject(aba), janela_(janela)
{
    Q_Baixa = new data::Query(this);
    Q_Baixa->setObjectName(QStringLiteral("Q_Baixa"));
    Q_Baixa->SetDatabaseName(core::AliasBanco());
    Q_Baixa->SQL().SetText(kBaixa);
    DS_Baixa = new data::DataSource(this);
    DS_Baixa->SetDataSet(Q_Baixa);
    Q_Baixa->AfterOpen = [](data::DataSet& baixa) {
        for (const char16_t* campo : {u"ACRESCIMOS", u"DESCONTOS", u"VALOR_LIQUIDO", u"VALOR_BRUTO", u"VALOR_ABERTO"})
            baixa.FieldByName(campo).SetDisplayFormat(QStringLiteral("##,###,##0.00"));
    };

    auto* resumo = Panel3 = new ui::Panel(aba, QStringLiteral("Panel3"));
    resumo->SetAlign(ui::Align::Bottom);
    resumo->SetHeight(64);
    lbMoedaNacional = new ui::Label(resumo, QStringLiteral("lbMoedaNacional"), QStringLiteral("Moeda Nacional"));
    lbMoedaNacional->SetBounds(8, 2, 200, 16);
    lbMoedaNacional->SetFontBold(true);
    (new ui::Label(resumo, QStringLiteral("pLegenda"), QStringLiteral("Liquidação (preto)   Estorno (vermelho)")))
        ->SetBounds(400, 2, 300, 16);
    lbOriginal = new ui::Label(resumo, QStringLiteral("lbOriginal"));
    lbOriginal->SetBounds(8, 20, 170, 16);
    lbAtualizado = new ui::Label(resumo, QStringLiteral("lbAtualizado"));
    lbAtualizado->SetBounds(184, 20, 170, 16);
    lbLiquidado = new ui::Label(resumo, QStringLiteral("LbNacional"));
    lbLiquidado->SetBounds(360, 20, 170, 16);
    LbEstrangeira1 = new ui::Label(resumo, QStringLiteral("LbEstrangeira1"));
    LbEstrangeira1->SetBounds(360, 64, 170, 16);
    LbEstrangeira2 = new ui::Label(resumo, QStringLiteral("LbEstrangeira2"));
    LbEstrangeira2->SetBounds(536, 64, 170, 16);
    lbEmAberto = new ui::Label(resumo, QStringLiteral("DBText11"));
    lbEmAberto->SetBounds(536, 20, 170, 16);
    lbEmAberto->SetFontBold(true);
    // A payable in another currency shows its exchange and its amounts in
    // that currency beside the national ones.
    pCotacao = new ui::Label(resumo, QStringLiteral("pCotacao"));
    pCotacao->SetBounds(8, 42, 300, 16);
    pMoedaEstrangeira = new ui::Label(resumo, QStringLiteral("pMoedaEstrangeira"));
    pMoedaEstrangeira->SetBounds(316, 42, 440, 16);
    b_imprimir = new ui::Button(resumo, QStringLiteral("b_imprimir"), QStringLiteral("Im&prime"),
                                QStringLiteral("Imprime o histórico de pagamento"));
    b_imprimir->SetBounds(770, 18, 90, 26);
    b_imprimir->OnClick = [this] { b_imprimirClick(); };

    DBGrid1 = new ui::DBGrid(aba, QStringLiteral("DBGrid1"), DS_Baixa);
    DBGrid1->SetAlign(ui::Align::Client);
    DBGrid1->SetReadOnly(true);
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
    };
    static const Coluna colunas[] = {
        {"CONCILIADO", "Conc.", 34},      {"DATA", "Data", 80},             {"CODIGO_TIPO_BAIXA", "Tipo", 40},
        {"CIFRA", "Moeda", 45},           {"VALOR_BRUTO", "Bruto", 90},     {"ACRESCIMOS", "Acréscimos", 80},
        {"DESCONTOS", "Descontos", 80},   {"VALOR_LIQUIDO", "Líquido", 90}, {"VALOR_COTACAO", "Cotação", 70},
        {"CODIGO_BANCO", "Banco", 50},    {"CODIGO_AGENCIA", "Agência", 60}, {"NUMERO_CONTA", "Conta", 80},
        {"SITUACAO", "Situação", 80},     {"DOCUMENTO", "Documento", 100}, {"OBSERVACAO", "Observações", 160},
        {"USUARIO", "Usuário", 80},       {"DATA_CRIACAO", "Data Criação", 110},
        {"DESCRICAO_ORIGEM_LANCAMENTO", "Origem", 60},
    };
    for (const Coluna& c : colunas)
        DBGrid1->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), c.largura);
    DBGrid1->Column(QStringLiteral("DATA"))->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    // A reversal is drawn in red beside the payment it undoes.
    DBGrid1->OnDrawColumnCell = [this](int row, const ui::GridColumn&, bool selected, ui::GridCellStyle& style) {
        if (selected && DBGrid1->hasFocus())
            style.text = Qt::white;
        else
            style.text = DBGrid1->CellValue(row, QStringLiteral("ESTORNO")).toInt() == 1 ? Qt::red : Qt::black;
    };
}

void AbaHistoricoPagamento::Abre()
{
    data::Query& t = *janela_.Titulo.Q_TituloPagar;
    Q_Baixa->Close();
    Q_Baixa->SQL().SetText(kBaixa);
    Q_Baixa->ParamByName(u"SEQUENCIAL").SetAsFloat(t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat());
    Q_Baixa->ParamByName(u"HOJE").SetAsDateTime(QDateTime(core::DataHoraServidor().date(), QTime(0, 0)));
    Q_Baixa->Open();
    b_imprimir->SetEnabled(!Q_Baixa->IsEmpty());
    double liquidado = 0;
    // A settlement still waiting for its approval has paid nothing yet.
    for (Q_Baixa->First(); !Q_Baixa->Eof(); Q_Baixa->Next())
        if (Q_Baixa->FieldByName(u"SITUACAO").AsString() == u"Aprovado")
            liquidado += Q_Baixa->FieldByName(u"VALOR_LIQUIDO").AsFloat() *
                         (Q_Baixa->FieldByName(u"ESTORNO").AsInteger() == 1 ? -1 : 1);
    Q_Baixa->First();
    liquidado -= MostraLiquidadoEstrangeiro().ToDouble();
    lbOriginal->SetCaption(QStringLiteral("Original: ") + Dinheiro(t.FieldByName(u"VALOR").AsFloat()));
    lbAtualizado->SetCaption(QStringLiteral("Atualizado: ") + Dinheiro(t.FieldByName(u"VALOR_ATUALIZADO").AsFloat()));
    lbLiquidado->SetCaption(QStringLiteral("Liquidado: ") + Dinheiro(liquidado));
    const double aberto = Q_Baixa->IsEmpty() ? t.FieldByName(u"VALOR_ATUALIZADO").AsFloat()
                                             : Q_Baixa->FieldByName(u"VALOR_ABERTO").AsFloat();
    lbEmAberto->SetCaption(QStringLiteral("Em Aberto: ") + Dinheiro(aberto));
    MostraMoedaEstrangeira();
}

Decimal AbaHistoricoPagamento::MostraLiquidadoEstrangeiro()
{
    data::Query& t = *janela_.Titulo.Q_TituloPagar;
    LbEstrangeira1->SetVisible(false);
    LbEstrangeira2->SetVisible(false);
    Panel3->SetHeight(64);
    const std::vector<QVariant> config =
        PrimeiraLinha(QStringLiteral("SELECT MOEDA_NACIONAL, MOEDA_ESTRANGEIRA1, MOEDA_ESTRANGEIRA2, "
                                     "NVL(CONTA_MOEDA_INTERNACIONAL, 0) FROM VORNA.CONFIG_VORNA"));
    if (config.empty())
        return {};
    constexpr int kNenhuma = -1;
    const auto moeda = [](const QVariant& v) { return v.isNull() ? kNenhuma : v.toInt(); };
    const int nacional = moeda(config[0]);
    const int estrangeira1 = moeda(config[1]);
    const int estrangeira2 = moeda(config[2]);
    const int conta = config[3].toInt();
    const QVariant chave = t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").Value();

    // Each payment in the currency it was made in, reversals taken off; the
    // foreign ones in the order they were made.
    std::map<int, Decimal> porMoeda;
    std::vector<int> moedasPagamento;
    for (const std::vector<QVariant>& p :
         Linhas(QStringLiteral("SELECT P.MOEDA_PAGAMENTO, P.VALOR_LIQUIDO, NVL(P.ESTORNO, 0) FROM VORNA_FIN.PAGAMENTO_TITULO P "
                               "WHERE P.SEQUENCIAL_TITULO_PAGAR = :T ORDER BY P.ID_PAGAMENTO_TITULO"),
                {{"T", chave}})) {
        const int m = p[0].isNull() ? nacional : p[0].toInt();
        porMoeda[m] += p[2].toInt() == 1 ? -data::DecimalOfValue(p[1]) : data::DecimalOfValue(p[1]);
        if (m != nacional && std::find(moedasPagamento.begin(), moedasPagamento.end(), m) == moedasPagamento.end())
            moedasPagamento.push_back(m);
    }
    // An invoice settlement is in the payable's currency when that is the
    // configuration's foreign one, else in the national currency.
    const int moedaFatura = t.FieldByName(u"CODIGO_INDICE").AsInteger() == estrangeira1 ? estrangeira1 : nacional;
    for (const std::vector<QVariant>& f :
         Linhas(QStringLiteral("SELECT F.VALOR_LIQUIDO FROM VORNA_FIN.PAGAMENTO_FATURA F WHERE F.SEQUENCIAL_TITULO_PAGAR = :T"),
                {{"T", chave}}))
        porMoeda[moedaFatura] += data::DecimalOfValue(f[0]);

    const auto total = [&porMoeda](int m) {
        const auto it = porMoeda.find(m);
        return it == porMoeda.end() ? Decimal() : it->second;
    };
    const auto cifra = [](int m) {
        return m == kNenhuma ? QString()
                             : Escalar(QStringLiteral("SELECT CIFRA FROM VORNA_FIN.INDICE WHERE CODIGO_INDICE = :I"),
                                       {{"I", m}})
                                   .toString();
    };
    const int pagamento1 = moedasPagamento.size() > 0 ? moedasPagamento[0] : kNenhuma;
    const int pagamento2 = moedasPagamento.size() > 1 ? moedasPagamento[1] : kNenhuma;
    MoedasLiquidacao moedas;
    moedas.cifraEstrangeira1 = cifra(estrangeira1);
    moedas.contaMoedaInternacional = conta;
    moedas.cifraPagamento1 = cifra(pagamento1);
    moedas.cifraPagamento2 = cifra(pagamento2);
    const LinhasLiquidadoEstrangeiro linhas = LinhasLiquidado(moedas);
    const auto mostra = [](ui::Label* linha, const QString& simbolo, const Decimal& valor) {
        linha->SetCaption(QStringLiteral("Liquidado (") + simbolo + QStringLiteral("): ") + Dinheiro(valor.ToDouble()));
        linha->SetVisible(true);
    };
    if (linhas.primeira)
        mostra(LbEstrangeira1, linhas.cifraPrimeira, LiquidadoEstrangeiro(conta, total(estrangeira1), total(pagamento1)));
    if (linhas.segunda)
        mostra(LbEstrangeira2, linhas.cifraSegunda, LiquidadoEstrangeiro(conta, total(estrangeira2), total(pagamento2)));
    if (linhas.primeira || linhas.segunda)
        Panel3->SetHeight(86);

    Decimal estrangeiro;
    for (const auto& [m, valor] : porMoeda)
        if (m != nacional)
            estrangeiro += valor;
    return estrangeiro;
}

void AbaHistoricoPagamento::MostraMoedaEstrangeira()
{
    data::Query& t = *janela_.Titulo.Q_TituloPagar;
    const auto cifra = [](const QVariant& indice) {
        return Escalar(QStringLiteral("SELECT CIFRA FROM VORNA_FIN.INDICE WHERE CODIGO_INDICE = :I"), {{"I", indice}})
            .toString();
    };
    const QVariant nacional = core::LeConfiguracao(QStringLiteral("MOEDA_NACIONAL"));
    lbMoedaNacional->SetCaption(QStringLiteral("Moeda Nacional (") + cifra(nacional) + QStringLiteral(") "));
    const bool estrangeira =
        t.Active() && !t.IsEmpty() && t.FieldByName(u"CODIGO_INDICE").AsInteger() != nacional.toInt();
    pCotacao->SetVisible(estrangeira);
    pMoedaEstrangeira->SetVisible(estrangeira);
    if (!estrangeira)
        return;
    const auto taxa = [&t](const char16_t* coluna) {
        return QString::number(t.FieldByName(coluna).AsFloat(), 'f', 4).replace(u'.', u',');
    };
    pCotacao->SetCaption(QStringLiteral("Câmbio: ") + taxa(u"VALOR_CAMBIO") + QStringLiteral("   Cotação Hoje: ") +
                         taxa(u"COTACAO_HOJE"));
    pMoedaEstrangeira->SetCaption(
        QStringLiteral("Moeda Estrangeira (") + cifra(t.FieldByName(u"CODIGO_INDICE").Value()) + QStringLiteral("): ") +
        QStringLiteral("Total ") + Dinheiro(t.FieldByName(u"VALOR_TOTAL").AsFloat()) + QStringLiteral("   Atualizado ") +
        Dinheiro(t.FieldByName(u"VALOR_ATUALIZADO_DOLAR").AsFloat()) + QStringLiteral("   Liquidado ") +
        Dinheiro(t.FieldByName(u"VALOR_LIQUIDO_DOLAR").AsFloat()));
}

void AbaHistoricoPagamento::RestauraLegendas()
{
    lbMoedaNacional->SetCaption(QStringLiteral("Moeda Nacional"));
}

Decimal AbaHistoricoPagamento::SomaPagamentosTitulo()
{
    data::Query& t = *janela_.Titulo.Q_TituloPagar;
    Q_Baixa->Close();
    Q_Baixa->SQL().SetText(kBaixa);
    core::SubstituiTextoSQL(*Q_Baixa, QStringLiteral("/*FILTRO*/"),
                            QStringLiteral("AND P.ID_TITULO_PAGAR_MODALIDADE IS NULL"));
    Q_Baixa->ParamByName(u"SEQUENCIAL").SetAsFloat(t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat());
    Q_Baixa->ParamByName(u"HOJE").SetAsDateTime(QDateTime(core::DataHoraServidor().date(), QTime(0, 0)));
    Q_Baixa->Open();
    Decimal soma;
    for (Q_Baixa->First(); !Q_Baixa->Eof(); Q_Baixa->Next()) {
        const Decimal bruto = Q_Baixa->FieldByName(u"VALOR_BRUTO").AsDecimal();
        if (Q_Baixa->FieldByName(u"ESTORNO").AsInteger() != 0)
            soma -= bruto;
        else
            soma += bruto;
    }
    // The history tab goes on showing every payment, not only these.
    Q_Baixa->Close();
    Q_Baixa->SQL().SetText(kBaixa);
    Q_Baixa->ParamByName(u"SEQUENCIAL").SetAsFloat(t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat());
    Q_Baixa->ParamByName(u"HOJE").SetAsDateTime(QDateTime(core::DataHoraServidor().date(), QTime(0, 0)));
    Q_Baixa->Open();
    return soma;
}

RelatorioComLinhas AbaHistoricoPagamento::MontaRelatorio()
{
    data::Query& t = *janela_.Titulo.Q_TituloPagar;
    static const std::vector<ColunaRelatorio> colunas = {
        {"DATA", "Data", 20, false},          {"CODIGO_TIPO_BAIXA", "Tipo", 10, false},
        {"CIFRA", "Moeda", 12, false},        {"VALOR_BRUTO", "Bruto", 22, true},
        {"ACRESCIMOS", "Acréscimos", 22, true}, {"DESCONTOS", "Descontos", 22, true},
        {"VALOR_LIQUIDO", "Líquido", 22, true}, {"CODIGO_BANCO", "Banco", 14, false},
        {"DOCUMENTO", "Documento", 26, false}, {"USUARIO", "Usuário", 20, false}};
    RelatorioComLinhas montado;
    QStringList campos;
    for (const ColunaRelatorio& c : colunas)
        campos << QString::fromLatin1(c.campo);
    montado.linhas = std::make_unique<report::MemoryRowSource>(campos);
    for (Q_Baixa->First(); !Q_Baixa->Eof(); Q_Baixa->Next()) {
        std::vector<QVariant> linha;
        for (const ColunaRelatorio& c : colunas)
            linha.push_back(c.valor ? QVariant(Dinheiro(Q_Baixa->FieldByName(QString::fromLatin1(c.campo)).AsFloat()))
                                    : QVariant(Q_Baixa->FieldByName(QString::fromLatin1(c.campo)).DisplayText()));
        montado.linhas->AddRow(std::move(linha));
    }
    Q_Baixa->First();
    montado.relatorio = std::make_unique<report::Report>();
    report::Report& r = *montado.relatorio;
    r.SetTitle(QStringLiteral("Histórico Pagamento"));
    report::Band& titulo = r.AddBand(report::BandKind::Title, QStringLiteral("Titulo"), 34);
    Rotulo(titulo, QStringLiteral("Histórico Pagamento"), 0, 0, 190, 8).SetBold(true);
    Rotulo(titulo, QStringLiteral("Empresa: ") + t.FieldByName(u"RAZAO_SOCIAL_EMPRESA").AsString(), 0, 10, 190);
    Rotulo(titulo, QStringLiteral("N° Título: ") + t.FieldByName(u"NUMERO_TITULO").AsString(), 0, 16, 90);
    Rotulo(titulo, QStringLiteral("Fornecedor: ") + t.FieldByName(u"RAZAO_SOCIAL_FORNECEDOR").AsString(), 0, 22, 190);
    Rotulo(titulo, QStringLiteral("Vencimento: ") + t.FieldByName(u"DATA_VENCIMENTO").DisplayText(), 0, 28, 70);
    Rotulo(titulo, QStringLiteral("Valor: ") + Dinheiro(t.FieldByName(u"VALOR").AsFloat()), 80, 28, 70);
    report::Band& cabecalho = r.AddBand(report::BandKind::ColumnHeader, QStringLiteral("Cabecalho"), 7);
    report::Band& detalhe = r.AddBand(report::BandKind::Detail, QStringLiteral("Detalhe"), 5);
    ColunasRelatorio(cabecalho, detalhe, colunas);
    report::Band& resumo = r.AddBand(report::BandKind::Summary, QStringLiteral("Resumo"), 40);
    double y = 3;
    // The printout shows the lines the screen shows.
    for (ui::Label* linha : {lbOriginal, lbAtualizado, lbLiquidado, LbEstrangeira1, LbEstrangeira2, lbEmAberto}) {
        if (!linha->Visible())
            continue;
        Rotulo(resumo, linha->Caption(), 110, y, 80).SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
        y += 6;
    }
    RodapeRelatorio(r, QStringLiteral("VORNA - Sistemas Corporativos (RB)"), QStringLiteral("dd/mm/yyyy hh:nn"));
    r.SetDataSource(montado.linhas.get());
    return montado;
}

void AbaHistoricoPagamento::b_imprimirClick()
{
    if (!Q_Baixa->Active() || Q_Baixa->IsEmpty()) {
        ui::MessageDlg(QStringLiteral("Não há Dados para Imprimir! "), ui::mtInformation, ui::mbOK);
        return;
    }
    RelatorioComLinhas relatorio = MontaRelatorio();
    if (!ArquivoPdf.isEmpty()) {
        report::ExportPdf(*relatorio.relatorio, ArquivoPdf);
        return;
    }
    auto previa = std::make_unique<report::TF_Preview>(&janela_);
    previa->Execute(*relatorio.relatorio);
}

} // namespace ne::payables
