#include "printing/rel_expedicao.h"

#include "printing/dispatch_search.h"
#include "printing/rel_expedicao_sql.h"
#include "printing/resumo_expedicao.h"

#include "core/data_module.h"
#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/preview.h"
#include "platform/report/printing.h"
#include "platform/report/report.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"
#include "platform/util/tdatetime.h"

#include <QItemSelectionModel>

namespace ne::printing {

TF_Rel_Expedicao* F_Rel_Expedicao = nullptr;

namespace {


const QString kEmpresas = QStringLiteral(
    "/*PRG #325*/ SELECT E.CODIGO_EMPRESA, '(' || TRIM(TO_CHAR(E.CODIGO_EMPRESA, '09')) || ') ' || E.RAZAO_SOCIAL "
    "RAZAO_SOCIAL FROM VORNA_FIS.EMPRESA E WHERE VORNA.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1 ORDER BY 2");

// The grid's column of the load-list number.
constexpr int kColunaRomaneio = 1;

data::Query* NovaConsulta(QObject* dono, const QString& nome, const QString& sql)
{
    auto* q = new data::Query(dono);
    q->setObjectName(nome);
    q->SetDatabaseName(core::AliasBanco());
    q->SQL().SetText(sql);
    return q;
}

} // namespace

TF_Rel_Expedicao::TF_Rel_Expedicao(QWidget* owner)
    : TF_Print_Form(owner, QStringLiteral("F_Rel_Expedicao"))
{
    SetCaption(QStringLiteral("Romaneio para Carregamento"));
    SetClientSize(900, 560);

    Q_Empresa = NovaConsulta(this, QStringLiteral("Q_Empresa"), kEmpresas);
    DS_Empresa = new data::DataSource(this);
    DS_Empresa->SetDataSet(Q_Empresa);
    Q_Romaneio = NovaConsulta(this, QStringLiteral("Q_Romaneio"), expedicao::kRomaneios);
    DS_Romaneio = new data::DataSource(this);
    DS_Romaneio->SetDataSet(Q_Romaneio);
    Q_Relatorio = NovaConsulta(this, QStringLiteral("Q_Relatorio"), expedicao::kItens);
    Q_ResumoLocalEmbarque =
        NovaConsulta(this, QStringLiteral("Q_ResumoLocalEmbarque"), expedicao::kResumoLocalEmbarque);
    Q_ResumoDataProducao = NovaConsulta(this, QStringLiteral("Q_ResumoDataProducao"), expedicao::kResumoDataProducao);
    Q_ResumoAbate = NovaConsulta(this, QStringLiteral("Q_ResumoAbate"), expedicao::kResumoAbate);

    auto* topo = new ui::Panel(this, QStringLiteral("Panel1"));
    topo->SetAlign(ui::Align::Top);
    topo->SetHeight(112);
    (new ui::Label(topo, QStringLiteral("Label1"), QStringLiteral("Empresa")))->SetBounds(8, 4, 200, 16);
    combo_empresas = new ui::DBLookupComboBox(topo, QStringLiteral("combo_empresas"));
    combo_empresas->SetBounds(8, 22, 360, 24);
    combo_empresas->SetListSource(DS_Empresa, QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("RAZAO_SOCIAL"));
    combo_empresas->OnCloseUp = [this] { combo_empresasClick(); };
    (new ui::Label(topo, QStringLiteral("Label2"), QStringLiteral("Data Inicial")))->SetBounds(380, 4, 110, 16);
    AdrockDateTimeEdit1 = new ui::DateEdit(topo, QStringLiteral("AdrockDateTimeEdit1"));
    AdrockDateTimeEdit1->SetBounds(380, 22, 110, 24);
    (new ui::Label(topo, QStringLiteral("Label3"), QStringLiteral("Data Final")))->SetBounds(500, 4, 110, 16);
    AdrockDateTimeEdit2 = new ui::DateEdit(topo, QStringLiteral("AdrockDateTimeEdit2"));
    AdrockDateTimeEdit2->SetBounds(500, 22, 110, 24);
    CheckBox1 = new ui::CheckBox(topo, QStringLiteral("CheckBox1"), QStringLiteral("Não Expedidos"));
    CheckBox1->SetBounds(622, 6, 140, 20);
    CheckBox1->SetChecked(true);
    CheckBox2 = new ui::CheckBox(topo, QStringLiteral("CheckBox2"), QStringLiteral("Expedidos"));
    CheckBox2->SetBounds(622, 26, 140, 20);
    b_executa = new ui::Button(topo, QStringLiteral("b_executa"), QStringLiteral("&Pesquisar"),
                               QStringLiteral("Pesquisa os romaneios"));
    b_executa->SetBounds(770, 20, 110, 28);
    cbxResumoLinha = new ui::CheckBox(topo, QStringLiteral("cbxResumoLinha"),
                                      QStringLiteral("Imprimir Resumo por Linha de Produto"));
    cbxResumoLinha->SetBounds(8, 56, 300, 20);
    chkOrdenarResumo = new ui::CheckBox(topo, QStringLiteral("chkOrdenarResumo"),
                                        QStringLiteral("Ordenar Resumo por Código Produto"));
    chkOrdenarResumo->SetBounds(8, 80, 300, 20);
    chkPreferenciasLinha = new ui::CheckBox(topo, QStringLiteral("chkPreferenciasLinha"),
                                            QStringLiteral("Imprimir Preferências de Linha de Produto"));
    chkPreferenciasLinha->SetBounds(320, 56, 320, 20);
    CHK_ImprimirPorPedido = new ui::CheckBox(topo, QStringLiteral("CHK_ImprimirPorPedido"),
                                             QStringLiteral("Imprimir Observações por Pedido"));
    CHK_ImprimirPorPedido->SetBounds(320, 80, 320, 20);
    b_seleciona = new ui::Button(topo, QStringLiteral("b_seleciona"), QStringLiteral("&Selecionar tudo"));
    b_seleciona->SetBounds(650, 66, 120, 28);
    SpeedButton1 = new ui::SpeedButton(topo, QStringLiteral("SpeedButton1"), QStringLiteral("&Matricial"),
                                       QStringLiteral("Matricial"));
    SpeedButton1->SetBounds(776, 66, 104, 28);

    DBGrid1 = new ui::DBGrid(this, QStringLiteral("DBGrid1"), DS_Romaneio);
    DBGrid1->SetAlign(ui::Align::Client);
    DBGrid1->SetReadOnly(true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::MultiSelection);
    DBGrid1->AddColumn(QStringLiteral("DATA"), QStringLiteral("Data"), 90);
    DBGrid1->AddColumn(QStringLiteral("SEQUENCIAL_ROMANEIO"), QStringLiteral("Romaneio"), 80);
    DBGrid1->AddColumn(QStringLiteral("REGIAO_NOME"), QStringLiteral("Região Venda"), 130);
    DBGrid1->AddColumn(QStringLiteral("OBSERVACAO"), QStringLiteral("Observação"), 260);
    DBGrid1->AddColumn(QStringLiteral("PEDIDOS"), QStringLiteral("Pedidos"), 64).SetAlignment(ui::TextAlignment::Right);
    DBGrid1->AddColumn(QStringLiteral("AGENTE"), QStringLiteral("Agente"), 220);
    // Red: sealed; black: all or none of the orders dispatched, no batches.
    DBGrid1->OnDrawColumnCell = [this](int, const ui::GridColumn&, bool selected, ui::GridCellStyle& style) {
        if (selected || !Q_Romaneio->Active())
            return;
        if (!Q_Romaneio->FieldByName(u"NUMERO_LACRE").IsNull())
            style.text = Qt::red;
        else if (Q_Romaneio->FieldByName(u"EXPEDIDOS").AsInteger() == 0 &&
                 Q_Romaneio->FieldByName(u"TEM_ITEM_LOTE").AsInteger() == 0)
            style.text = Qt::black;
    };

    b_executa->OnClick = [this] { b_executaClick(b_executa); };
    CheckBox1->OnClick = [this] { b_executaClick(CheckBox1); };
    CheckBox2->OnClick = [this] { b_executaClick(CheckBox2); };
    b_seleciona->OnClick = [this] { b_selecionaClick(); };
    B_Visualiza->OnClick = [this] { B_ImprimeClick(B_Visualiza); };
    B_Imprime->OnClick = [this] { B_ImprimeClick(B_Imprime); };
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    RDprint1.SetUsaGerenciadorImpr(true);
    RDprint1.SetOpcoesPreviewPreview(false);

    MontaRelatorio();
}

TF_Rel_Expedicao::~TF_Rel_Expedicao() = default;

void TF_Rel_Expedicao::FormShow()
{
    TF_Print_Form::FormShow();
    carregaFShow(this);
}

void TF_Rel_Expedicao::carregaFShow(QObject* sender)
{
    Q_Empresa->Close();
    Q_Empresa->Open();
    combo_empresas->ReloadList();
    combo_empresas->SetKeyValue(core::EmpresaAtual());
    if (sender)
        combo_empresasClick();
    const QDate hoje = QDate::currentDate();
    AdrockDateTimeEdit1->SetDate(hoje);
    AdrockDateTimeEdit2->SetDate(hoje);
    sql_original = expedicao::kRomaneios;
    if (sender) {
        b_executaClick(sender);
    } else {
        CheckBox1->SetChecked(true);
        CheckBox2->SetChecked(true);
        b_executaClick(CheckBox2);
    }
    TextoSQL = expedicao::kItens;
    auto linhas = core::ConsultaDataBase(QStringLiteral(
        "SELECT COUNT(*) N FROM VORNA_VEN.LINHA WHERE LOCAL_EMBARQUE IS NOT NULL OR NVL(HABILITA_PEPS, 0) IN (1, 2)"));
    linhas->Open();
    chkPreferenciasLinha->SetVisible(linhas->FieldByName(u"N").AsInteger() > 0);
}

void TF_Rel_Expedicao::b_executaClick(QObject* sender)
{
    executaPesquisa(sender, -1, {}, {});
}

void TF_Rel_Expedicao::combo_empresasClick()
{
    if (sql_original.isEmpty() || !Q_Romaneio->Active())
        return;
    Q_Romaneio->Close();
    Q_Romaneio->ParamByName(u"CODIGO_EMPRESA").SetAsInteger(combo_empresas->KeyValue().toInt());
    Q_Romaneio->ParamByName(u"DATA_INICIAL").SetAsDateTime(AdrockDateTimeEdit1->Date().startOfDay());
    Q_Romaneio->ParamByName(u"DATA_FINAL").SetAsDateTime(AdrockDateTimeEdit2->Date().startOfDay());
    Q_Romaneio->Open();
}

void TF_Rel_Expedicao::executaPesquisa(QObject* sender, int empresa, const QString& dataInicial,
                                       const QString& dataFinal)
{
    SetActiveControl(nullptr);
    DBGrid1->setFocusPolicy(AdrockDateTimeEdit1->Date() > AdrockDateTimeEdit2->Date() ? Qt::NoFocus : Qt::StrongFocus);
    Q_Romaneio->Close();
    Q_Romaneio->SQL().SetText(sql_original);
    if (empresa != -1) {
        // The manager's NF-e gives the company and the day; the controls take
        // them too, so the stock allocation and the report's header print
        // for the same company and day the search listed.
        combo_empresas->SetKeyValue(empresa);
        AdrockDateTimeEdit1->SetDate(ToQDate(StrToDate(dataInicial)));
        AdrockDateTimeEdit2->SetDate(ToQDate(StrToDate(dataFinal)));
    }
    Q_Romaneio->ParamByName(u"CODIGO_EMPRESA").SetAsInteger(combo_empresas->KeyValue().toInt());
    Q_Romaneio->ParamByName(u"DATA_INICIAL").SetAsDateTime(AdrockDateTimeEdit1->Date().startOfDay());
    Q_Romaneio->ParamByName(u"DATA_FINAL").SetAsDateTime(AdrockDateTimeEdit2->Date().startOfDay());
    Q_Romaneio->ParamByName(u"TELA").SetAsInteger(TelaPesquisaRomaneios(sender == nullptr));
    if (FiltraPesquisaRomaneios(*Q_Romaneio, CheckBox1->Checked(), CheckBox2->Checked()))
        Q_Romaneio->Open();
}

void TF_Rel_Expedicao::b_selecionaClick()
{
    if (!Q_Romaneio->Active())
        return;
    Q_Romaneio->First();
    DBGrid1->selectAll();
}

std::vector<int> TF_Rel_Expedicao::Selecionados() const
{
    std::vector<int> numeros;
    if (!Q_Romaneio->Active() || !DBGrid1->selectionModel())
        return numeros;
    // Read from the grid's rows: moving the dataset would move the grid's
    // current row, and with it the selection.
    QModelIndexList linhas = DBGrid1->selectionModel()->selectedRows(kColunaRomaneio);
    std::sort(linhas.begin(), linhas.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& linha : linhas)
        numeros.push_back(linha.data().toInt());
    return numeros;
}

void TF_Rel_Expedicao::ColetaSelecionados()
{
    // In the grid's order (newest load list first): the summary's title
    // lists them so.
    for (const int numero : Selecionados()) {
        if (!clausula_in.isEmpty())
            clausula_in += u',';
        clausula_in += QString::number(numero);
        core::InsereClausulaIn(0, numero);
    }
}

void CalculaEstoqueEmbarque(int empresa, const QDate& inicial, const QDate& final)
{
    auto estoque = core::ConsultaDataBase(expedicao::kCalculaEstoque);
    estoque->ParamByName(u"P_CODIGO_EMPRESA").SetAsInteger(empresa);
    estoque->ParamByName(u"P_DATA_INICIAL").SetAsDateTime(inicial.startOfDay());
    estoque->ParamByName(u"P_DATA_FINAL").SetAsDateTime(final.startOfDay());
    estoque->ParamByName(u"P_SEQUENCIAL_PEDIDO").SetAsInteger(0);
    estoque->ParamByName(u"P_SEQUENCIAL_PRODUTO").SetAsInteger(0);
    estoque->ExecSQL();
}

std::vector<int> TF_Rel_Expedicao::ExigeSelecao()
{
    clausula_in.clear();
    core::LimpaClausulaIn(0);
    std::vector<int> selecionados = Selecionados();
    if (selecionados.empty()) {
        ui::MessageDlg(QStringLiteral("ATENÇÃO: É necessário selecionar o(s) romaneio(s) !"), ui::mtInformation,
                       ui::mbOK);
        DBGrid1->SetFocus();
        throw EAbort();
    }
    return selecionados;
}

void TF_Rel_Expedicao::PreparaItens()
{
    Q_Relatorio->Close();
    Q_Relatorio->SQL().SetText(TextoSQL + expedicao::kOrdemItens);
}

void TF_Rel_Expedicao::AbreItens()
{
    Q_Relatorio->Open();
    if (Q_Relatorio->IsEmpty()) {
        ui::MessageDlg(QStringLiteral("Não há pedidos a serem impressos para o(s) romaneio(s) selecionado(s) ou os "
                                      "mesmos não estão aprovados."),
                       ui::mtInformation, ui::mbOK);
        Q_Relatorio->Close();
        throw EAbort();
    }
}

void TF_Rel_Expedicao::B_ImprimeClick(QObject* sender)
{
    const std::vector<int> selecionados = ExigeSelecao();
    const bool visualiza = sender == B_Visualiza;
    if (!visualiza && !PrintDialog1.Execute())
        return;
    ColetaSelecionados();
    PreparaItens();
    CalculaEstoqueEmbarque(combo_empresas->KeyValue().toInt(), AdrockDateTimeEdit1->Date(), AdrockDateTimeEdit2->Date());
    AbreItens();
    if (Q_Relatorio->FieldByName(u"TIPO_UNIDADE_MEDIDA").AsString() == u"P" &&
        Q_Relatorio->FieldByName(u"PESO_LIQUIDO").AsFloat() == 0 && Q_Relatorio->FieldByName(u"QUANTIDADE").AsFloat() == 0) {
        ui::MessageDlg(QStringLiteral("O Peso Líquido do Produto \"") +
                           Q_Relatorio->FieldByName(u"DESCRICAO_PRODUTO").AsString() +
                           QStringLiteral("\" está zerado! Por favor, verifique no Cadastro! "),
                       ui::mtInformation, ui::mbOK);
        throw EAbort();
    }
    report::Preview(*relatorio_);
    if (selecionados.size() > 1)
        ImprimeResumo(visualiza);
}

void TF_Rel_Expedicao::ImprimeResumo(bool visualiza)
{
    TF_Relatorio_Resumo_Expedicao resumo(clausula_in, cbxResumoLinha->Checked());
    if (visualiza)
        report::Preview(resumo);
    else
        report::PrintReportOn(resumo, PrintDialog1.Target());
}

} // namespace ne::printing
