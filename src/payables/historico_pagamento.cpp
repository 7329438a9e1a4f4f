#include "payables/historico_pagamento.h"

#include "payables/consulta_pagar.h"
#include "payables/listagem_titulos.h"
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

namespace ne::payables {
namespace {

// The payments of the payable; /*FILTRO*/ takes a condition on them.
const QString kBaixa = QStringLiteral(
    "/*PRG #4044*/ SELECT NVL(P.ESTORNO, 0) ESTORNO, 'Aprovado' SITUACAO, P.DATA, P.CODIGO_TIPO_BAIXA, P.USUARIO, "
    "P.CODIGO_BANCO, P.DOCUMENTO, 0 ACRESCIMOS, 0 DESCONTOS, P.VALOR_LIQUIDO, P.VALOR_BRUTO, P.OBSERVACAO, I.CIFRA, "
    "P.ID_TITULO_PAGAR_MODALIDADE, 'Pagar' DESCRICAO_ORIGEM_LANCAMENTO, "
    "VORNA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR) VALOR_ABERTO "
    "FROM VORNA_FIN.PAGAMENTO_TITULO P "
    "JOIN VORNA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR "
    "LEFT JOIN VORNA_FIN.INDICE I ON I.CODIGO_INDICE = T.CODIGO_INDICE "
    "WHERE P.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL /*FILTRO*/ ORDER BY P.DATA, P.ID_PAGAMENTO_TITULO");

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

    auto* resumo = new ui::Panel(aba, QStringLiteral("Panel3"));
    resumo->SetAlign(ui::Align::Bottom);
    resumo->SetHeight(40);
    lbOriginal = new ui::Label(resumo, QStringLiteral("lbOriginal"));
    lbOriginal->SetBounds(8, 4, 170, 16);
    lbAtualizado = new ui::Label(resumo, QStringLiteral("lbAtualizado"));
    lbAtualizado->SetBounds(184, 4, 170, 16);
    lbLiquidado = new ui::Label(resumo, QStringLiteral("LbNacional"));
    lbLiquidado->SetBounds(360, 4, 170, 16);
    lbEmAberto = new ui::Label(resumo, QStringLiteral("DBText11"));
    lbEmAberto->SetBounds(536, 4, 170, 16);
    lbEmAberto->SetFontBold(true);
    b_imprimir = new ui::Button(resumo, QStringLiteral("b_imprimir"), QStringLiteral("Im&prime"),
                                QStringLiteral("Imprime o histórico de pagamento"));
    b_imprimir->SetBounds(760, 6, 90, 26);
    b_imprimir->OnClick = [this] { b_imprimirClick(); };
    (new ui::Label(resumo, QStringLiteral("pLegenda"), QStringLiteral("Liquidação (preto)   Estorno (vermelho)")))
        ->SetBounds(8, 22, 300, 16);

    DBGrid1 = new ui::DBGrid(aba, QStringLiteral("DBGrid1"), DS_Baixa);
    DBGrid1->SetAlign(ui::Align::Client);
    DBGrid1->SetReadOnly(true);
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
    };
    static const Coluna colunas[] = {
        {"DATA", "Data", 80},           {"CODIGO_TIPO_BAIXA", "Tipo", 40},  {"CIFRA", "Moeda", 45},
        {"VALOR_BRUTO", "Bruto", 90},   {"ACRESCIMOS", "Acréscimos", 80},  {"DESCONTOS", "Descontos", 80},
        {"VALOR_LIQUIDO", "Líquido", 90}, {"CODIGO_BANCO", "Banco", 50},    {"SITUACAO", "Situação", 80},
        {"DOCUMENTO", "Documento", 100}, {"OBSERVACAO", "Observações", 160}, {"USUARIO", "Usuário", 80},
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
    Q_Baixa->Open();
    b_imprimir->SetEnabled(!Q_Baixa->IsEmpty());
    double liquidado = 0;
    for (Q_Baixa->First(); !Q_Baixa->Eof(); Q_Baixa->Next())
        liquidado += Q_Baixa->FieldByName(u"VALOR_LIQUIDO").AsFloat() *
                     (Q_Baixa->FieldByName(u"ESTORNO").AsInteger() == 1 ? -1 : 1);
    Q_Baixa->First();
    lbOriginal->SetCaption(QStringLiteral("Original: ") + Dinheiro(t.FieldByName(u"VALOR").AsFloat()));
    lbAtualizado->SetCaption(QStringLiteral("Atualizado: ") + Dinheiro(t.FieldByName(u"VALOR_ATUALIZADO").AsFloat()));
    lbLiquidado->SetCaption(QStringLiteral("Liquidado: ") + Dinheiro(liquidado));
    const double aberto = Q_Baixa->IsEmpty() ? t.FieldByName(u"VALOR_ATUALIZADO").AsFloat()
                                             : Q_Baixa->FieldByName(u"VALOR_ABERTO").AsFloat();
    lbEmAberto->SetCaption(QStringLiteral("Em Aberto: ") + Dinheiro(aberto));
}

double AbaHistoricoPagamento::SomaPagamentosTitulo()
{
    data::Query& t = *janela_.Titulo.Q_TituloPagar;
    Q_Baixa->Close();
    Q_Baixa->SQL().SetText(kBaixa);
    core::SubstituiTextoSQL(*Q_Baixa, QStringLiteral("/*FILTRO*/"),
                            QStringLiteral("AND P.ID_TITULO_PAGAR_MODALIDADE IS NULL"));
    Q_Baixa->ParamByName(u"SEQUENCIAL").SetAsFloat(t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat());
    Q_Baixa->Open();
    Decimal soma;
    for (Q_Baixa->First(); !Q_Baixa->Eof(); Q_Baixa->Next()) {
        const Decimal bruto = Valor(Q_Baixa->FieldByName(u"VALOR_BRUTO").Value());
        if (Q_Baixa->FieldByName(u"ESTORNO").AsInteger() != 0)
            soma -= bruto;
        else
            soma += bruto;
    }
    Q_Baixa->First();
    return soma.ToDouble();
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
    report::Band& resumo = r.AddBand(report::BandKind::Summary, QStringLiteral("Resumo"), 28);
    double y = 3;
    for (ui::Label* linha : {lbOriginal, lbAtualizado, lbLiquidado, lbEmAberto}) {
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
