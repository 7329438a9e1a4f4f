#include "entry_invoice/item/despesa_viagem.h"

#include "core/u_vorna_db.h"
#include "entry_invoice/item/consultas_abas.h"
#include "entry_invoice/record/consulta.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/decimal.h"
#include "platform/util/format.h"
#include <QScopeGuard>

namespace ne::entry_invoice {

std::optional<PredicadoPesquisa> Predicado(const QString& operador, const QString& valor)
{
    if (operador == u"Contendo")
        return PredicadoPesquisa{QStringLiteral("LIKE :PESQUISA"), u'%' + valor + u'%'};
    if (operador == u"Iniciado")
        return PredicadoPesquisa{QStringLiteral("LIKE :PESQUISA"), valor + u'%'};
    if (operador == u"Finalizado")
        return PredicadoPesquisa{QStringLiteral("LIKE :PESQUISA"), u'%' + valor};
    for (const char* comparacao : {"=", "<", "<=", ">", ">=", "<>"})
        if (operador == QLatin1String(comparacao))
            return PredicadoPesquisa{operador + QStringLiteral(" :PESQUISA"), valor};
    return std::nullopt;
}

TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::TF_Nota_Entrada_Detalhe_Item_Despesa_Novo(QWidget* owner,
                                                                                     ItemDestino destino)
    : Form(owner, QStringLiteral("F_Nota_Entrada_Detalhe_Item_Despesa_Novo")), destino_(std::move(destino))
{
    SetCaption(QStringLiteral("Distribuição Financiera de Despesa"));
    resize(900, 420);
    Q_ViagemDespesa = new data::Query(this);
    Q_ViagemDespesa->setObjectName(QStringLiteral("Q_ViagemDespesa"));
    Q_ViagemDespesa->SetDatabaseName(QStringLiteral("Data_Base"));
    // The marks and the amounts typed live in the list only: nothing is
    // written back through it.
    Q_ViagemDespesa->SQL().SetText(QStringLiteral(R"(SELECT D.ID_CTE_VIAGEM, D.ID_CTE_VIAGEM_DESPESA,
  D.ID_OBJETO_CUSTO_ITEM_ENTRADA, D.QUANTIDADE, D.DESPESA_VALOR, D.ID_BEM, B.DESCRICAO DESCRICAO_BEM,
  D.CODIGO_CONTA_CONTABIL, C.CONTA CONTA_CONTABIL, C.DESCRICAO DESCRICAO_CONTA, D.CODIGO_OBJETO_CUSTO,
  O.DESCRICAO DESCRICAO_OBJ_CUSTO, 0 SELECIONADO
  FROM VORNA_FIS.CTE_VIAGEM_DESPESA D
  JOIN VORNA_FIS.CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = D.CODIGO_CONTA_CONTABIL AND C.CODIGO_EMPRESA = :codigo_empresa
  LEFT JOIN VORNA_FIS.BEM B ON B.ID_BEM = D.ID_BEM
  LEFT JOIN VORNA_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = D.CODIGO_OBJETO_CUSTO
 WHERE D.CODIGO_FORNECEDOR = :codigo_fornecedor AND D.ID_OBJETO_CUSTO_ITEM_ENTRADA IS NULL
 ORDER BY D.ID_CTE_VIAGEM, D.ID_CTE_VIAGEM_DESPESA)"));
    sqlBase_ = Q_ViagemDespesa->SQL().Text();
    Q_ViagemDespesa->SetCachedUpdates(true);
    Q_ViagemDespesa->AfterOpen = [](data::DataSet& despesas) {
        despesas.FieldByName(u"DESPESA_VALOR").SetDisplayFormat(QStringLiteral("0.00"));
    };
    Q_ViagemDespesa->AfterPost = [this](data::DataSet&) { AtualizaTotal(); };
    auto* ds = new data::DataSource(this);
    ds->SetDataSet(Q_ViagemDespesa);

    auto* barra = new ui::Panel(this, QStringLiteral("Panel_ToolBar"));
    barra->SetBounds(0, 0, 900, 36);
    btnGravar = new ui::Button(barra, QStringLiteral("btnGravar"), QStringLiteral("&Grava"));
    btnGravar->SetBounds(4, 4, 80, 28);
    btnMarcarTodosImportar = new ui::Button(barra, QStringLiteral("btnMarcarTodosImportar"), QStringLiteral("+"),
                                            QStringLiteral("Selecionar Todos"));
    btnMarcarTodosImportar->SetBounds(100, 4, 32, 28);
    btnDesmarcarTodosImportar = new ui::Button(barra, QStringLiteral("btnDesmarcarTodosImportar"), QStringLiteral("-"),
                                               QStringLiteral("Desmarcar Todos"));
    btnDesmarcarTodosImportar->SetBounds(136, 4, 32, 28);
    btnInverterTodosImportar = new ui::Button(barra, QStringLiteral("btnInverterTodosImportar"), QStringLiteral("±"),
                                              QStringLiteral("Inverter Seleção"));
    btnInverterTodosImportar->SetBounds(172, 4, 32, 28);
    (new ui::Label(barra, {}, QStringLiteral("Total Selecionado:")))->SetBounds(600, 10, 120, 16);
    lblTotal = new ui::Label(barra, QStringLiteral("lblTotal"));
    lblTotal->SetBounds(724, 10, 170, 16);
    auto* pesquisa = new ui::Panel(this, QStringLiteral("pnlPesquisa"));
    pesquisa->SetBounds(0, 38, 900, 48);
    (new ui::Label(pesquisa, {}, QStringLiteral("&Campo")))->SetBounds(8, 4, 160, 16);
    ComboCampo = new ui::ComboBox(pesquisa, QStringLiteral("ComboCampo"));
    ComboCampo->SetBounds(8, 20, 180, 22);
    (new ui::Label(pesquisa, {}, QStringLiteral("&Operador")))->SetBounds(196, 4, 100, 16);
    ComboBox2 = new ui::ComboBox(pesquisa, QStringLiteral("ComboBox2"));
    ComboBox2->SetBounds(196, 20, 100, 22);
    ComboBox2->SetItems({QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                         QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                         QStringLiteral(">="), QStringLiteral("<>")});
    (new ui::Label(pesquisa, {}, QStringLiteral("Co&nteúdo")))->SetBounds(304, 4, 200, 16);
    edPesquisa = new ui::Edit(pesquisa, QStringLiteral("edPesquisa"));
    edPesquisa->SetBounds(304, 20, 300, 22);
    btnLocalizar = new ui::Button(pesquisa, QStringLiteral("btnLocalizar"), QStringLiteral("&Localizar"));
    btnLocalizar->SetBounds(612, 18, 90, 26);
    grdClientes = new ui::DBGrid(this, QStringLiteral("grdClientes"), ds);
    grdClientes->SetBounds(0, 88, 900, 330);
    grdClientes->AddColumn(QStringLiteral("SELECIONADO"), QStringLiteral("Selecionado"), 80).SetCheckBox(1, 0);
    for (auto [campo, titulo, largura] :
         {std::tuple{"ID_CTE_VIAGEM", "Viagem", 60}, {"ID_BEM", "Cód. Veiculo", 80},
          {"DESCRICAO_BEM", "Descrição Veiculo", 180}, {"CONTA_CONTABIL", "Conta", 70},
          {"DESCRICAO_CONTA", "Descrição Conta", 160}, {"CODIGO_OBJETO_CUSTO", "Cód. Obj. Custo", 90},
          {"DESCRICAO_OBJ_CUSTO", "Descrição Objeto Custo", 160}})
        grdClientes->AddColumn(QString::fromLatin1(campo), QString::fromUtf8(titulo), largura).SetReadOnly(true);
    grdClientes->AddColumn(QStringLiteral("DESPESA_VALOR"), QStringLiteral("Valor Despesa"), 90);
    grdClientes->Column(QStringLiteral("DESPESA_VALOR"))->SetSummary(ui::SummaryKind::Sum, QStringLiteral(",0.00"));
    grdClientes->SetFooterVisible(true);
    QStringList colunas;
    for (int i = 0; i < grdClientes->ColumnCount(); ++i)
        colunas << grdClientes->Columns(i).Caption();
    ComboCampo->SetItems(colunas);
    ComboCampo->SetItemIndex(2);  // "Cód. Veiculo"
    ComboBox2->SetItemIndex(0);
    resize(900, 470);

    btnGravar->OnClick = [this] { btnGravarClick(); };
    btnMarcarTodosImportar->OnClick = [this] { Marca(1); };
    btnDesmarcarTodosImportar->OnClick = [this] { Marca(0); };
    btnInverterTodosImportar->OnClick = [this] { Marca(-1); };
    btnLocalizar->OnClick = [this] { btnLocalizarClick(); };
    edPesquisa->OnExit = [this] {
        if (!edPesquisa->Text().trimmed().isEmpty())
            btnLocalizarClick();
    };
}

void TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::Abre(const QVariant& empresa, const QVariant& fornecedor)
{
    empresa_ = empresa;
    fornecedor_ = fornecedor;
    Q_ViagemDespesa->Close();
    Q_ViagemDespesa->ParamByName(u"codigo_empresa").SetAsFloat(empresa.toDouble());
    Q_ViagemDespesa->ParamByName(u"codigo_fornecedor").SetAsFloat(fornecedor.toDouble());
    Q_ViagemDespesa->Open();
    AtualizaTotal();
}

void TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::btnLocalizarClick()
{
    const int coluna = ComboCampo->ItemIndex();
    if (coluna < 0 || coluna >= grdClientes->ColumnCount() || !Q_ViagemDespesa->Active())
        return;
    // The column names come from the grid, never from what was typed.
    const QString campo = grdClientes->Columns(coluna).FieldName();
    ui::WaitCursor espera;
    const QString texto = edPesquisa->Text().trimmed();
    if (texto.isEmpty()) {
        AplicaFiltro({}, {});
        return;
    }
    const bool textual = Q_ViagemDespesa->FieldByName(campo).DataType() == data::ftString;
    QString valor = texto.toUpper();
    double numero = 0;
    if (!textual) {
        bool ok = false;
        numero = QString(texto).replace(u',', u'.').toDouble(&ok);
        if (!ok) {
            ui::MessageDlg(QStringLiteral("Valor Inválido!"), ui::mtError, ui::mbOK);
            Abort();
        }
        valor = QString::number(numero, 'g', 15);
    }
    const std::optional<PredicadoPesquisa> predicado = Predicado(ComboBox2->Text(), valor);
    if (!predicado)
        return;
    // A number is compared as a number, and matched as the text it reads as.
    const bool padrao = predicado->sql.startsWith(u"LIKE");
    const QString daLista = QStringLiteral("X.") + campo;
    const QString expressao = textual ? QStringLiteral("UPPER(") + daLista + u')'
                              : padrao ? QStringLiteral("TO_CHAR(") + daLista + u')'
                                       : daLista;
    AplicaFiltro(expressao + u' ' + predicado->sql,
                 textual || padrao ? QVariant(predicado->valor) : QVariant(numero));
}

void TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::AplicaFiltro(const QString& condicao, const QVariant& valor)
{
    const QString sql = condicao.isEmpty()
                            ? sqlBase_
                            : QStringLiteral("SELECT X.* FROM (") + sqlBase_ + QStringLiteral(") X WHERE ") + condicao;
    data::Query& despesas = *Q_ViagemDespesa;
    despesas.Close();
    despesas.SQL().SetText(sql);
    despesas.ParamByName(u"codigo_empresa").SetAsFloat(empresa_.toDouble());
    despesas.ParamByName(u"codigo_fornecedor").SetAsFloat(fornecedor_.toDouble());
    if (!condicao.isEmpty()) {
        if (valor.typeId() == QMetaType::Double)
            despesas.ParamByName(u"PESQUISA").SetAsFloat(valor.toDouble());
        else
            despesas.ParamByName(u"PESQUISA").SetAsString(valor.toString());
    }
    despesas.Open();
    // The marks went with the list they were made on.
    AtualizaTotal();
}

void TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::Marca(int marca)
{
    data::Query& despesas = *Q_ViagemDespesa;
    if (despesas.IsEmpty())
        return;
    despesas.DisableControls();
    for (despesas.First(); !despesas.Eof(); despesas.Next()) {
        const int atual = int(despesas.FieldByName(u"SELECIONADO").AsInteger());
        despesas.Edit();
        despesas.FieldByName(u"SELECIONADO").SetValue(marca < 0 ? 1 - atual : marca);
        despesas.Post();
    }
    despesas.EnableControls();
    AtualizaTotal();
}

void TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::AtualizaTotal()
{
    Decimal total;
    data::Query& despesas = *Q_ViagemDespesa;
    for (int i = 0; i < despesas.FetchedCount(); ++i)
        if (const data::Record* r = despesas.RecordAt(i)) {
            bool marcada = false;
            QVariant valor;
            despesas.WithRecord(*r, [&] {
                marcada = despesas.FieldByName(u"SELECIONADO").AsInteger() == 1;
                valor = despesas.FieldByName(u"DESPESA_VALOR").Value();
            });
            if (marcada)
                total += data::DecimalOfValue(valor);
        }
    lblTotal->SetCaption(FormatFloat(u",00000000.00", total.ToDouble()));
}

void TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::btnGravarClick()
{
    data::Query& despesas = *Q_ViagemDespesa;
    if (despesas.State() == data::dsEdit)
        despesas.Post();
    const auto fecha = qScopeGuard([this] { Close(); });
    // The rows and the links of one save go together or not at all.
    despesas.DisableControls();
    const auto libera = qScopeGuard([&despesas] { despesas.EnableControls(); });
    despesas.GetDatabase().InOneTransaction([&] {
        for (despesas.First(); !despesas.Eof(); despesas.Next()) {
            if (despesas.FieldByName(u"SELECIONADO").AsInteger() != 1)
                continue;
            const double linha = core::ProximoSequencial(QStringLiteral("vorna_mat.Sq_Objeto_Custo_Item_Entrada"));
            Executa(QStringLiteral(
                        "INSERT INTO VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, "
                        "SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, "
                        "CODIGO_OBJETO_CUSTO, ID_BEM, CODIGO_EMPENHO, VALOR, QUANTIDADE_COMBUSTIVEL) VALUES (:LINHA, "
                        ":ITEM, :NOTA, :MATERIAL, :ALMOXARIFADO, :OBJETO, :BEM, (SELECT MIN(E.CODIGO_EMPENHO) FROM "
                        "VORNA_GER.EMPENHO E WHERE E.CODIGO_CONTA_CONTABIL = :CONTA), :VALOR, :QUANTIDADE)"),
                    {{"LINHA", linha},
                     {"ITEM", destino_.item},
                     {"NOTA", destino_.nota},
                     {"MATERIAL", destino_.material},
                     {"ALMOXARIFADO", destino_.almoxarifado},
                     {"OBJETO", despesas.FieldByName(u"CODIGO_OBJETO_CUSTO").Value()},
                     {"BEM", despesas.FieldByName(u"ID_BEM").Value()},
                     {"CONTA", despesas.FieldByName(u"CODIGO_CONTA_CONTABIL").Value()},
                     {"VALOR", despesas.FieldByName(u"DESPESA_VALOR").Value()},
                     {"QUANTIDADE", despesas.FieldByName(u"QUANTIDADE").Value()}});
            Executa(QStringLiteral("UPDATE VORNA_FIS.CTE_VIAGEM_DESPESA SET ID_OBJETO_CUSTO_ITEM_ENTRADA = :LINHA "
                                   "WHERE ID_CTE_VIAGEM_DESPESA = :DESPESA"),
                    {{"LINHA", linha}, {"DESPESA", despesas.FieldByName(u"ID_CTE_VIAGEM_DESPESA").Value()}});
        }
    });
}

} // namespace ne::entry_invoice
