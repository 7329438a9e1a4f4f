#include "entry_invoice/item/distribuicao_financeira.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "entry_invoice/item/despesa_viagem.h"
#include "entry_invoice/item/entrada_material.h"
#include "entry_invoice/item/consultas_abas.h"
#include "entry_invoice/item/conta_contabil_item.h"
#include "entry_invoice/item/distribuicao_regras.h"
#include "entry_invoice/item/objeto_custo_detalhe.h"
#include "entry_invoice/item/objeto_custo_viagem.h"
#include "entry_invoice/record/consulta.h"
#include "entry_invoice/item/detalhe_do_item.h"
#include "forms/detail_grid.h"
#include "forms/pesquisa_global.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/data/updatesql.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

#include <algorithm>
#include <QScopeGuard>

namespace ne::entry_invoice {
namespace {

const QString kSelectLinhas = QStringLiteral(R"(SELECT /*PRG #1757*/ O.ID_OBJETO_CUSTO_ITEM_ENTRADA, O.SEQUENCIAL_ITEM_ENTRADA,
  O.CODIGO_MATERIAL, O.CODIGO_ALMOXARIFADO, O.SEQUENCIAL_NOTA_ENTRADA, O.CODIGO_EMPENHO, O.CODIGO_OBJETO_CUSTO,
  O.VALOR, O.ID_BEM, O.QUANTIDADE_COMBUSTIVEL, O.KM_ATUAL, O.NUM_OS_MANUTENCAO_INDUSTRIAL,
  O.QUANTIDADE_OS_MANUTENCAO, O.NUM_OS_FROTAS, O.ID_VIAGEM, O.VIAGEM_DESCONTAR_ADIANTAMENTO,
  O.VIAGEM_DESCONTAR_COMISSAO, B.CODIGO_BEM, B.DESCRICAO DESCRICAO_BEM, E.DESCRICAO DESCRICAO_EMPENHO,
  OC.DESCRICAO DESCRICAO_OBJETO_CUSTO, NVL(O.NUM_OS_FROTAS, O.NUM_OS_MANUTENCAO_INDUSTRIAL) NUM_OS_SERVICO,
  NVL(TO_CHAR(OSF.DATA_ABERTURA, 'DD/MM/YYYY'), SUBSTR(OSM.DESCRICAO_ORDEM_SERVICO, 1, 255)) DESC_ORDEM_SERVICO
  FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA O
  JOIN VORNA_GER.EMPENHO E ON E.CODIGO_EMPENHO = O.CODIGO_EMPENHO
  LEFT JOIN VORNA_GER.OBJETO_CUSTO OC ON OC.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO
  LEFT JOIN VORNA_FIS.BEM B ON B.ID_BEM = O.ID_BEM
  LEFT JOIN VORNA_MAN.ORDEM_SERVICO OSM ON OSM.SEQUENCIAL_ORDEM_SERVICO = O.NUM_OS_MANUTENCAO_INDUSTRIAL
  LEFT JOIN VORNA_FRO.ORDEM_SERVICO OSF ON OSF.SEQUENCIAL_ORDEM_SERVICO = O.NUM_OS_FROTAS
 WHERE O.CODIGO_MATERIAL = :MATERIAL AND O.CODIGO_ALMOXARIFADO = :ALMOXARIFADO
   AND O.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
 ORDER BY O.ID_OBJETO_CUSTO_ITEM_ENTRADA)");

const char* const kColunasGravadas[] = {
    "ID_OBJETO_CUSTO_ITEM_ENTRADA", "SEQUENCIAL_ITEM_ENTRADA", "CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO",
    "SEQUENCIAL_NOTA_ENTRADA", "CODIGO_EMPENHO", "CODIGO_OBJETO_CUSTO", "VALOR", "ID_BEM", "QUANTIDADE_COMBUSTIVEL",
    "KM_ATUAL", "NUM_OS_MANUTENCAO_INDUSTRIAL", "QUANTIDADE_OS_MANUTENCAO", "NUM_OS_FROTAS", "ID_VIAGEM",
    "VIAGEM_DESCONTAR_ADIANTAMENTO", "VIAGEM_DESCONTAR_COMISSAO"};

QStringList SqlDeGravacao(bool insere)
{
    QStringList colunas, valores, atribuicoes;
    for (const char* c : kColunasGravadas) {
        const QString coluna = QString::fromLatin1(c);
        colunas << coluna;
        valores << QStringLiteral(":") + coluna;
        if (coluna != u"ID_OBJETO_CUSTO_ITEM_ENTRADA")
            atribuicoes << coluna + QStringLiteral(" = :") + coluna;
    }
    if (insere)
        return {QStringLiteral("INSERT INTO VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA /*PRG #1757*/ (") +
                colunas.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + valores.join(QStringLiteral(", ")) +
                QStringLiteral(")")};
    return {QStringLiteral("UPDATE VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA /*PRG #1757*/ SET ") +
            atribuicoes.join(QStringLiteral(", ")) +
            QStringLiteral(" WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = :OLD_ID_OBJETO_CUSTO_ITEM_ENTRADA")};
}

// A row refused: the user is told why and the save stops.
void Recusa(const QString& mensagem, ui::MsgDlgType tipo)
{
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    Abort();
}

// The trip expenses a distribution row took go back to the picker's list.
void LiberaDespesasViagem(const QVariant& idLinha)
{
    Executa(QStringLiteral("UPDATE VORNA_FIS.CTE_VIAGEM_DESPESA SET ID_OBJETO_CUSTO_ITEM_ENTRADA = NULL "
                           "WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = :LINHA"),
            {{"LINHA", idLinha}});
}

} // namespace

DistribuicaoFinanceiraItem::DistribuicaoFinanceiraItem(ui::TabSheet* aba, ItemDaDistribuicao item)
    : QObject(aba), item_(std::move(item))
{
    CriaConsultas();
    // ---- the tab
    CriaBarra(aba);
    CriaGrade(aba);
    CriaMenu();
    LigaEventos();
    CriaDialogos();
}


void DistribuicaoFinanceiraItem::CriaConsultas()
{
    Q_Objeto_Custo_Empenho = ConsultaDaAba(this, QStringLiteral("Q_Objeto_Custo_Empenho"),
                                 kSelectLinhas);
    Q_Objeto_Custo_Empenho->SetCachedUpdates(true);
    UPD_Objeto_Custo_Empenho = new data::UpdateSql(this);
    UPD_Objeto_Custo_Empenho->SetInsertSQL(SqlDeGravacao(true));
    UPD_Objeto_Custo_Empenho->SetModifySQL(SqlDeGravacao(false));
    UPD_Objeto_Custo_Empenho->SetDeleteSQL({QStringLiteral(
        "DELETE FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = :OLD_ID_OBJETO_CUSTO_ITEM_ENTRADA")});
    Q_Objeto_Custo_Empenho->SetUpdateObject(UPD_Objeto_Custo_Empenho);
    Q_Objeto_Custo_Empenho->AfterInsert = [this](data::DataSet&) { AfterInsertLinha(); };
    Q_Objeto_Custo_Empenho->BeforePost = [this](data::DataSet&) { BeforePostLinha(); };
    Q_Objeto_Custo_Empenho->AfterOpen = [](data::DataSet& linhas) {
        linhas.FieldByName(u"VALOR").SetDisplayFormat(QStringLiteral(",0.00"));
        linhas.FieldByName(u"QUANTIDADE_COMBUSTIVEL").SetDisplayFormat(QStringLiteral("##,###,##0.00"));
        linhas.FieldByName(u"KM_ATUAL").SetDisplayFormat(QStringLiteral("##,###,##0"));
        linhas.FieldByName(u"QUANTIDADE_OS_MANUTENCAO").SetDisplayFormat(QStringLiteral("###,###,##0.00"));
    };
    DS_Objeto_Custo_Empenho = new data::DataSource(this);
    DS_Objeto_Custo_Empenho->SetDataSet(Q_Objeto_Custo_Empenho);

    Q_Total_Custo = ConsultaDaAba(this, QStringLiteral("Q_Total_Custo"),
                                 QStringLiteral(R"(SELECT /*PRG #1757*/ NVL(I.VALOR_TOTAL, 0) VALOR_TOTAL,
  NVL(I.DESPESAS_ACESSORIAS, 0) DESPESAS_ACESSORIAS, NVL(I.VALOR_FRETE, 0) VALOR_FRETE,
  NVL(I.VALOR_MERCADORIA, 0) VALOR_MERCADORIA, NVL(N.DESCONTOS, 0) DESCONTOS,
  NVL(N.TOTAL_PRODUTOS, 0) + NVL(N.VALOR_SERVICO, 0) TOTAL_NOTA,
  (SELECT NVL(SUM(X.VALOR_DESCONTO_ITEM), 0) FROM VORNA_MAT.ITEM_ENTRADA X
    WHERE X.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA
      AND X.SEQUENCIAL_ITEM_ENTRADA <> I.SEQUENCIAL_ITEM_ENTRADA) DESCONTOS_OUTROS,
  (SELECT NVL(SUM(O.VALOR), 0) FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA O
    WHERE O.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND O.CODIGO_MATERIAL = I.CODIGO_MATERIAL) VALOR_DISTRIBUIDO
  FROM VORNA_MAT.ITEM_ENTRADA I
  JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA
 WHERE I.CODIGO_MATERIAL = :MATERIAL AND I.SEQUENCIAL_NOTA_ENTRADA = :NOTA_ENTRADA
 ORDER BY I.SEQUENCIAL_ITEM_ENTRADA)"));
    Q_Viagem_Despesa = ConsultaDaAba(this, QStringLiteral("Q_Viagem_Despesa"),
                                 QStringLiteral(
        "SELECT ID_CTE_VIAGEM, ID_CTE_VIAGEM_DESPESA FROM VORNA_FIS.CTE_VIAGEM_DESPESA "
        "WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = :ID_OBJETO_CUSTO_ITEM_ENTRADA"));
}

void DistribuicaoFinanceiraItem::CriaBarra(ui::TabSheet* aba)
{
    auto* barra = new ui::Panel(aba, QStringLiteral("Panel5"));
    barra->SetBounds(0, 0, 1010, 34);
    b_add_obj_custo_empenho = new ui::Button(barra, QStringLiteral("b_add_obj_custo_empenho"), QStringLiteral("Adiciona"));
    b_add_obj_custo_empenho->SetBounds(4, 4, 80, 26);
    b_modify_obj_custo_empenho =
        new ui::Button(barra, QStringLiteral("b_modify_obj_custo_empenho"), QStringLiteral("Modifica"));
    b_modify_obj_custo_empenho->SetBounds(88, 4, 80, 26);
    b_exc_obj_custo_empenho = new ui::Button(barra, QStringLiteral("b_exc_obj_custo_empenho"), QStringLiteral("Exclui   "));
    b_exc_obj_custo_empenho->SetBounds(172, 4, 80, 26);
    btnDespesa = new ui::Button(barra, QStringLiteral("btnDespesa"), QStringLiteral("Despesa"),
                                QStringLiteral("Incluir despesas de viagem"));
    btnDespesa->SetBounds(256, 4, 70, 26);
    (new ui::Label(barra, {}, QStringLiteral("Tabela")))->SetBounds(334, 9, 40, 16);
    Edit2 = new ui::Edit(barra, QStringLiteral("Edit2"));
    Edit2->SetBounds(376, 6, 50, 22);
    SpeedButton1 = new ui::SpeedButton(barra, QStringLiteral("SpeedButton1"), QStringLiteral("..."));
    SpeedButton1->SetBounds(428, 6, 24, 22);
    SpeedButton2 = new ui::Button(barra, QStringLiteral("SpeedButton2"), QStringLiteral("Aplicar"),
                                  QStringLiteral("Incluir a distribuição pela tabela de rateio"));
    SpeedButton2->SetBounds(456, 4, 64, 26);
    Label29 = new ui::Label(barra, QStringLiteral("Label29"));
    Label29->SetBounds(524, 9, 200, 16);
    lblDistribuido = new ui::Label(barra, QStringLiteral("lblDistribuido"));
    lblDistribuido->SetBounds(730, 2, 270, 16);
    lblADistribuir = new ui::Label(barra, QStringLiteral("lblADistribuir"));
    lblADistribuir->SetBounds(730, 17, 270, 16);
    lblADistribuir->SetFontColor(Qt::red);
}

void DistribuicaoFinanceiraItem::CriaGrade(ui::TabSheet* aba)
{
    cxGridDistribuicao = new ui::DBGrid(aba, QStringLiteral("cxGridDistribuicao"), DS_Objeto_Custo_Empenho);
    cxGridDistribuicao->SetBounds(0, 36, 1010, 150);
    cxGridDistribuicao->SetReadOnly(true);
    for (auto [campo, titulo, largura] :
         {std::tuple{"CODIGO_OBJETO_CUSTO", "Objeto Custo", 80}, {"DESCRICAO_OBJETO_CUSTO", "Descrição", 180},
          {"CODIGO_EMPENHO", "Empenho", 70}, {"DESCRICAO_EMPENHO", "Descrição", 180}, {"CODIGO_BEM", "Bem", 60},
          {"VALOR", "Valor", 90}, {"QUANTIDADE_COMBUSTIVEL", "Qtde. Comb", 80}, {"KM_ATUAL", "Km Atual", 70},
          {"NUM_OS_SERVICO", "OS", 60}, {"QUANTIDADE_OS_MANUTENCAO", "Qtde. OS", 70}})
        cxGridDistribuicao->AddColumn(QString::fromLatin1(campo), QString::fromUtf8(titulo), largura);
    cxGridDistribuicao->Column(QStringLiteral("VALOR"))->SetSummary(ui::SummaryKind::Sum, QStringLiteral(",0.00"));
    cxGridDistribuicao->SetFooterVisible(true);
}

void DistribuicaoFinanceiraItem::CriaMenu()
{
    PopupMenu2 = new ui::PopupMenu(&item_.form, QStringLiteral("PopupMenu2"));
    Adiciona1 = PopupMenu2->AddItem(QStringLiteral("Adiciona1"), QStringLiteral("&Adiciona"), QStringLiteral("Ins"),
                                    [this] { b_add_obj_custo_empenhoClick(); });
    Modifica1 = PopupMenu2->AddItem(QStringLiteral("Modifica1"), QStringLiteral("&Modifica"), QStringLiteral("Alt+Enter"),
                                    [this] { b_modify_obj_custo_empenhoClick(); });
    Exclui1 = PopupMenu2->AddItem(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"), QStringLiteral("Ctrl+Del"),
                                  [this] { b_exc_obj_custo_empenhoClick(); });
    // Trip expenses are taken only where the button lets them be: the menu
    // is no way round the user's rights or a closed invoice.
    Despesa1 = PopupMenu2->AddItem(QStringLiteral("Despesa1"), QStringLiteral("Despesa"), {}, [this] {
        if (btnDespesa->Enabled())
            btnDespesaClick();
    });
    cxGridDistribuicao->SetPopupMenu(PopupMenu2);
}

void DistribuicaoFinanceiraItem::LigaEventos()
{
    cxGridDistribuicao->OnDblClick = [this] { b_modify_obj_custo_empenhoClick(); };
    b_add_obj_custo_empenho->OnClick = [this] { b_add_obj_custo_empenhoClick(); };
    b_modify_obj_custo_empenho->OnClick = [this] { b_modify_obj_custo_empenhoClick(); };
    b_exc_obj_custo_empenho->OnClick = [this] { b_exc_obj_custo_empenhoClick(); };
    btnDespesa->OnClick = [this] { btnDespesaClick(); };
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
    Edit2->OnExit = [this] { Edit2Exit(); };
    Edit2->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3 && SpeedButton1->Enabled())
            SpeedButton1Click();
    };
}

void DistribuicaoFinanceiraItem::CriaDialogos()
{
    F_Detalhe = ui::Form::Create<TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo>(nullptr, *this);
    F_Viagem = ui::Form::Create<TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem>(nullptr, *this);
    connect(this, &QObject::destroyed, F_Detalhe, [detalhe = F_Detalhe, viagem = F_Viagem] {
        detalhe->Free();
        viagem->Free();
    });
}

data::Query& DistribuicaoFinanceiraItem::Item() const
{
    return *item_.form.MainTable;
}

void DistribuicaoFinanceiraItem::Abre()
{
    data::Query& item = Item();
    Q_Objeto_Custo_Empenho->Close();
    Q_Objeto_Custo_Empenho->ParamByName(u"MATERIAL").SetAsFloat(item.FieldByName(u"CODIGO_MATERIAL").AsFloat());
    Q_Objeto_Custo_Empenho->ParamByName(u"ALMOXARIFADO").SetAsFloat(item.FieldByName(u"CODIGO_ALMOXARIFADO").AsFloat());
    Q_Objeto_Custo_Empenho->ParamByName(u"SEQUENCIAL_NOTA_ENTRADA")
        .SetAsFloat(Nota().FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat());
    Q_Objeto_Custo_Empenho->Open();
    UtilizaDespesaViagem =
        Escalar(QStringLiteral("SELECT NVL(C.UTILIZA_DESPESA_VIAGEM, 0) FROM VORNA_MAT.CATEGORIA_NOTA_ENTRADA C "
                               "WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA"),
                {{"CATEGORIA", Nota().FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").Value()}})
            .toInt() == 1;
    Atualiza_Valores();
    // Fuel readings only for a fuel whose category asks for the equipment.
    const bool combustivel = InformaEquipamento() && MaterialFamiliaCombustivel();
    for (const char* coluna : {"QUANTIDADE_COMBUSTIVEL", "KM_ATUAL"})
        cxGridDistribuicao->Column(QString::fromLatin1(coluna))->SetVisible(combustivel);
    // Under the unified chart a commitment is a ledger account.
    cxGridDistribuicao->Column(QStringLiteral("CODIGO_EMPENHO"))
        ->SetCaption(core::LeConfiguracao(QStringLiteral("PLANO_CONTAS_UNIFICADO")).toInt() == 1
                         ? QStringLiteral("Conta Contábil")
                         : QStringLiteral("Empenho"));
    const bool exigeOrdem = Nota().FieldByName(u"EXIGE_OS_MNT_APLICACAO_DIRETA").AsInteger() == 1;
    for (const char* coluna : {"NUM_OS_SERVICO", "QUANTIDADE_OS_MANUTENCAO"})
        cxGridDistribuicao->Column(QString::fromLatin1(coluna))->SetVisible(exigeOrdem);
}

void DistribuicaoFinanceiraItem::Fecha()
{
    for (data::Query* q : {Q_Objeto_Custo_Empenho, Q_Total_Custo, Q_Viagem_Despesa})
        q->Close();
}

bool DistribuicaoFinanceiraItem::Vazia() const
{
    return !Q_Objeto_Custo_Empenho->Active() || Q_Objeto_Custo_Empenho->IsEmpty();
}

void DistribuicaoFinanceiraItem::Atualiza_Valores()
{
    data::Query& item = Item();
    Q_Total_Custo->Close();
    Q_Total_Custo->ParamByName(u"MATERIAL").SetAsFloat(item.FieldByName(u"CODIGO_MATERIAL").AsFloat());
    Q_Total_Custo->ParamByName(u"NOTA_ENTRADA").SetAsFloat(Nota().FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat());
    Q_Total_Custo->Open();
    // Two items of the material share the rows; the first one's figures serve.
    BaseDistribuicao base;
    if (!Q_Total_Custo->IsEmpty()) {
        auto d = [&](const char* coluna) { return Q_Total_Custo->FieldByName(QString::fromLatin1(coluna)).AsDecimal(); };
        base = {d("VALOR_TOTAL"), d("DESPESAS_ACESSORIAS"), d("VALOR_FRETE"), d("VALOR_MERCADORIA"), d("DESCONTOS"),
                d("TOTAL_NOTA"), d("DESCONTOS_OUTROS") + item.FieldByName(u"VALOR_DESCONTO_ITEM").AsDecimal()};
        distribuido_ = d("VALOR_DISTRIBUIDO");
    } else {
        distribuido_ = Decimal();
    }
    aDistribuir_ = Q_Total_Custo->IsEmpty() ? Decimal() : ADistribuir(base, distribuido_);
    lblDistribuido->SetCaption(QStringLiteral("Distribuído R$ ") + FormatFloat(u",0.00", distribuido_.ToDouble()));
    lblADistribuir->SetCaption(QStringLiteral("A Distribuir R$ ") + FormatFloat(u",0.00", aDistribuir_.ToDouble()));
    F_Detalhe->MostraTotais();
    F_Viagem->MostraTotais();
}

bool DistribuicaoFinanceiraItem::InformaEquipamento() const
{
    return Escalar(QStringLiteral("SELECT NVL(C.INFORMAR_EQUIPAMENTO_ITEM, 0) FROM VORNA_MAT.CATEGORIA_NOTA_ENTRADA C "
                                  "WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA"),
                   {{"CATEGORIA", Nota().FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").Value()}})
               .toInt() == 1;
}

QString DistribuicaoFinanceiraItem::TipoOrdemServicoExigida() const
{
    const std::vector<QVariant> categoria = PrimeiraLinha(
        QStringLiteral("SELECT NVL(C.EXIGE_OS_MNT_APLICACAO_DIRETA, 0), T.TIPO_OS_APLICACAO_DIRETA "
                       "FROM VORNA_MAT.NOTA_ENTRADA N JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C "
                       "ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
                       "LEFT JOIN VORNA_MAT.TIPO_MOVIMENTACAO T ON T.ID_TIPO_MOVIMENTACAO = C.ID_TIPO_MOVIMENTACAO "
                       "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
        {{"NOTA", Nota().FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").Value()}});
    if (categoria.empty() || categoria[0].toInt() != 1)
        return {};
    return categoria[1].toString();
}

std::vector<double> DistribuicaoFinanceiraItem::OrdensServicoDaNota() const
{
    auto ordens = core::ConsultaDataBase(QStringLiteral(
        "SELECT /*PRG #1757*/ DISTINCT S.SEQUENCIAL_ORDEM_SERVICO FROM VORNA_MAT.SOLICITACAO_COMPRA S "
        "JOIN VORNA_MAT.PROCESSO_COMPRA P ON P.ANO_PROCESSO = S.ANO_PROCESSO AND P.NUMERO_PROCESSO = S.NUMERO_PROCESSO "
        "JOIN VORNA_MAT.ORDEM_COMPRA O ON O.ANO_PROCESSO = P.ANO_PROCESSO AND O.NUMERO_PROCESSO = P.NUMERO_PROCESSO "
        "JOIN VORNA_MAT.ORDEM_COMPRA_ENTREGUE E ON E.ANO_ORDEM_COMPRA = O.ANO_ORDEM_COMPRA "
        "AND E.NUMERO_ORDEM_COMPRA = O.NUMERO_ORDEM_COMPRA "
        "WHERE E.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada AND S.SEQUENCIAL_ORDEM_SERVICO IS NOT NULL "
        "ORDER BY S.SEQUENCIAL_ORDEM_SERVICO"));
    ordens->setObjectName(QStringLiteral("Q_VerificaOrdemServicoIndustrial"));
    ordens->ParamByName(u"sequencial_nota_entrada").SetAsFloat(Nota().FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat());
    ordens->Open();
    std::vector<double> numeros;
    for (; !ordens->Eof(); ordens->Next())
        numeros.push_back(ordens->Fields(0).AsFloat());
    return numeros;
}

bool DistribuicaoFinanceiraItem::MaterialFamiliaCombustivel() const
{
    return !Escalar(QStringLiteral("SELECT 1 FROM VORNA_MAT.MATERIAL M JOIN VORNA_FRO.PARAMETRO_EMPRESA P "
                                   "ON P.CODIGO_GRUPO_COMBUSTIVEL = M.CODIGO_GRUPO "
                                   "AND P.CODIGO_FAMILIA_COMBUSTIVEL = M.CODIGO_FAMILIA "
                                   "WHERE M.CODIGO_MATERIAL = :MATERIAL AND P.CODIGO_EMPRESA = :EMPRESA"),
                    {{"MATERIAL", Item().FieldByName(u"CODIGO_MATERIAL").Value()},
                     {"EMPRESA", Nota().FieldByName(u"CODIGO_EMPRESA").Value()}})
                .isNull();
}

// ------------------------------------------------------------------ actions

void DistribuicaoFinanceiraItem::b_add_obj_custo_empenhoClick()
{
    if (!b_add_obj_custo_empenho->Enabled())
        return;
    data::Query& item = Item();
    const double almoxarifado = item.FieldByName(u"CODIGO_ALMOXARIFADO").AsFloat();
    if (almoxarifado > 0 &&
        item_.detalhe
            .ValidaAlmoxarifado(almoxarifado, item.FieldByName(u"CODIGO_EMPRESA").AsFloat(),
                                item.FieldByName(u"CODIGO_MATERIAL").AsFloat())
            .isEmpty()) {
        // The material is to be looked at again, and is no direct application
        // until its warehouse is right.
        if (auto* material = item_.form.findChild<QWidget*>(QStringLiteral("DBEdit1")); material && ui::CanFocus(material))
            ui::FocusControl(material);
        if (item.State() == data::dsEdit || item.State() == data::dsInsert)
            item.FieldByName(u"APLICACAO_DIRETA").SetValue(0);
        Abort();
    }
    item_.gravaItem();
    Atualiza_Valores();
    if (SemSaldoParaDistribuir(aDistribuir_, distribuido_)) {
        ui::MessageDlg(kSemSaldo, ui::mtWarning, ui::mbOK);
        Abort();
    }
    if (!ValidaNotaAlmoxarifado(item, Nota()))
        Abort();
    if (UtilizaDespesaViagem) {
        F_Viagem->ModoConsulta = false;
        F_Viagem->AplicaModo();
        F_Viagem->NovoRegistro(*Q_Objeto_Custo_Empenho);
    } else {
        F_Detalhe->NovoRegistro(*Q_Objeto_Custo_Empenho);
    }
    Atualiza_Valores();
    item_.liberaMaterial(Vazia());
}

void DistribuicaoFinanceiraItem::b_modify_obj_custo_empenhoClick()
{
    if (!b_modify_obj_custo_empenho->Enabled() || Vazia())
        return;
    item_.gravaItem();
    // A trip row is only shown once stored.
    if (UtilizaDespesaViagem) {
        F_Viagem->ModoConsulta = true;
        F_Viagem->AplicaModo();
        F_Viagem->AlteraRegistro(*Q_Objeto_Custo_Empenho);
    } else {
        F_Detalhe->AlteraRegistro(*Q_Objeto_Custo_Empenho);
    }
    Atualiza_Valores();
}

void DistribuicaoFinanceiraItem::b_exc_obj_custo_empenhoClick()
{
    if (!b_exc_obj_custo_empenho->Enabled() || Vazia())
        return;
    // The row's own expenses are released in the deletion's transaction,
    // not those of the row that takes its place in the list.
    const QVariant linha = Q_Objeto_Custo_Empenho->FieldByName(u"ID_OBJETO_CUSTO_ITEM_ENTRADA").Value();
    const forms::CommitHook antes = F_Detalhe->OnCommit;
    F_Detalhe->OnCommit = [linha](short operacao) {
        if (operacao == 1)
            LiberaDespesasViagem(linha);
    };
    const auto devolve = qScopeGuard([&hook = F_Detalhe->OnCommit, antes] { hook = antes; });
    F_Detalhe->ExcluiRegistro(*Q_Objeto_Custo_Empenho);
    Atualiza_Valores();
    item_.liberaMaterial(Vazia());
}

void DistribuicaoFinanceiraItem::btnDespesaClick()
{
    item_.gravaItem();
    data::Query& item = Item();
    ui::FormPtr<TF_Nota_Entrada_Detalhe_Item_Despesa_Novo> picker = ui::MakeForm<TF_Nota_Entrada_Detalhe_Item_Despesa_Novo>(
        &item_.form, TF_Nota_Entrada_Detalhe_Item_Despesa_Novo::ItemDestino{
                         Nota().FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").Value(),
                         item.FieldByName(u"CODIGO_MATERIAL").Value(), item.FieldByName(u"CODIGO_ALMOXARIFADO").Value(),
                         item.FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").Value()});
    struct Reabre {
        DistribuicaoFinanceiraItem& aba;
        ~Reabre()
        {
            aba.Abre();
            aba.item_.liberaMaterial(aba.Vazia());
        }
    } reabre{*this};
    picker->Abre(Nota().FieldByName(u"CODIGO_EMPRESA").Value(), Nota().FieldByName(u"CODIGO_FORNECEDOR").Value());
    picker->ShowModal();
}

void DistribuicaoFinanceiraItem::ExcluiDistribuicao()
{
    if (Vazia())
        return;
    data::Query& item = Item();
    const QVariant material = item.FieldByName(u"CODIGO_MATERIAL").Value();
    const QVariant almoxarifado = item.FieldByName(u"CODIGO_ALMOXARIFADO").Value();
    const QVariant nota = Nota().FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").Value();
    Q_Objeto_Custo_Empenho->GetDatabase().InOneTransaction([&] {
        Executa(QStringLiteral("UPDATE VORNA_FIS.CTE_VIAGEM_DESPESA SET ID_OBJETO_CUSTO_ITEM_ENTRADA = NULL "
                               "WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA IN (SELECT O.ID_OBJETO_CUSTO_ITEM_ENTRADA "
                               "FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA O WHERE O.SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                               "AND O.CODIGO_MATERIAL = :MATERIAL AND O.CODIGO_ALMOXARIFADO = :ALMOXARIFADO)"),
                {{"NOTA", nota}, {"MATERIAL", material}, {"ALMOXARIFADO", almoxarifado}});
        Executa(QStringLiteral("DELETE FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                               "AND CODIGO_MATERIAL = :MATERIAL AND CODIGO_ALMOXARIFADO = :ALMOXARIFADO"),
                {{"NOTA", nota}, {"MATERIAL", material}, {"ALMOXARIFADO", almoxarifado}});
    });
    Abre();
    item_.liberaMaterial(true);
}

void DistribuicaoFinanceiraItem::SpeedButton1Click()
{
    if (Edit2->CanFocus())
        Edit2->SetFocus();
    const QVariant tabela = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT /*PRG #1757*/ t.id_tabela_rateio \"Tabela\", t.descricao \"Descrição\" "
                       "FROM vorna_ger.tabela_rateio t"),
        1, 2, 1, forms::pgWordSearch);
    if (tabela.isNull())
        return;
    Edit2->SetText(tabela.toString());
    Edit2Exit();
}

void DistribuicaoFinanceiraItem::Edit2Exit()
{
    const QString texto = Edit2->Text().trimmed();
    if (texto.isEmpty())
        return;
    bool numero = false;
    const double tabela = texto.toDouble(&numero);
    Label29->SetCaption(numero ? Escalar(QStringLiteral("SELECT DESCRICAO FROM VORNA_GER.TABELA_RATEIO "
                                                        "WHERE ID_TABELA_RATEIO = :TABELA"),
                                         {{"TABELA", tabela}})
                                     .toString()
                               : QString());
}

void DistribuicaoFinanceiraItem::SpeedButton2Click()
{
    item_.gravaItem();
    const QString texto = Edit2->Text().trimmed();
    if (texto.isEmpty())
        return;
    bool numero = false;
    const double tabela = texto.toDouble(&numero);
    if (!numero)
        throw EConvertError(QStringLiteral("'%1' não é um número válido").arg(texto));
    if (ui::MessageDlg(QStringLiteral("Deseja incluir a Distribuição Financeira com base na Tabela ") +
                           Label29->Caption() + QStringLiteral("?"),
                       ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    data::Query& item = Item();
    Q_Objeto_Custo_Empenho->GetDatabase().InOneTransaction([&] {
        Executa(QStringLiteral("BEGIN VORNA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_DISTRIBUICAO_ENTRADA(:P_ID_TABELA_RATEIO, "
                               ":P_CODIGO_ALMOXARIFADO, :P_CODIGO_MATERIAL, :P_SEQUENCIAL_NOTA_ENTRADA); END;"),
                {{"P_ID_TABELA_RATEIO", tabela},
                 {"P_CODIGO_ALMOXARIFADO", item.FieldByName(u"CODIGO_ALMOXARIFADO").Value()},
                 {"P_CODIGO_MATERIAL", item.FieldByName(u"CODIGO_MATERIAL").Value()},
                 {"P_SEQUENCIAL_NOTA_ENTRADA", Nota().FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").Value()}});
    });
    Abre();
    item_.liberaMaterial(Vazia());
}

// ------------------------------------------------------------------ rows

void DistribuicaoFinanceiraItem::AfterInsertLinha()
{
    data::Query& linha = *Q_Objeto_Custo_Empenho;
    data::Query& item = Item();
    linha.FieldByName(u"ID_OBJETO_CUSTO_ITEM_ENTRADA")
        .SetValue(core::ProximoSequencial(QStringLiteral("vorna_mat.sq_objeto_custo_item_entrada")));
    // The new row proposes the whole remainder.
    linha.FieldByName(u"VALOR").SetAsDecimal(aDistribuir_);
    for (const char* coluna : {"CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO", "SEQUENCIAL_ITEM_ENTRADA"})
        linha.FieldByName(QString::fromLatin1(coluna)).SetValue(item.FieldByName(QString::fromLatin1(coluna)).Value());
    linha.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").SetValue(Nota().FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").Value());
    linha.FieldByName(u"VIAGEM_DESCONTAR_ADIANTAMENTO").SetValue(0);
    linha.FieldByName(u"VIAGEM_DESCONTAR_COMISSAO").SetValue(0);
}

void DistribuicaoFinanceiraItem::BeforePostLinha()
{
    VerificaSaldoDaLinha();
    VerificaContaDaViagem();
    VerificaBemDaLinha();
    VerificaBemDoObjetoCusto();
    VerificaPlanoUnificado();
    VerificaCombustivel();
    VerificaOrdemServico();
}

// The row may not take more than the item has left.
void DistribuicaoFinanceiraItem::VerificaSaldoDaLinha()
{
    data::Query& linha = *Q_Objeto_Custo_Empenho;
    data::Query& item = Item();
    const Decimal outras = data::DecimalOfValue(Escalar(QStringLiteral("SELECT NVL(SUM(VALOR), 0) FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA "
                               "WHERE CODIGO_MATERIAL = :MATERIAL AND CODIGO_ALMOXARIFADO = :ALMOXARIFADO "
                               "AND SEQUENCIAL_NOTA_ENTRADA = :NOTA AND ID_OBJETO_CUSTO_ITEM_ENTRADA <> :LINHA"),
                {{"MATERIAL", item.FieldByName(u"CODIGO_MATERIAL").Value()},
                 {"ALMOXARIFADO", item.FieldByName(u"CODIGO_ALMOXARIFADO").Value()},
                 {"NOTA", Nota().FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").Value()},
                 {"LINHA", linha.FieldByName(u"ID_OBJETO_CUSTO_ITEM_ENTRADA").Value()}})
            );
    auto d = [&](const char* coluna) { return item.FieldByName(QString::fromLatin1(coluna)).AsDecimal(); };
    const Decimal saldo =
        SaldoDaLinha({d("VALOR_MERCADORIA"), d("DESPESAS_ACESSORIAS"), d("VALOR_IPI"), d("VALOR_FRETE"), d("VALOR_ICMS_ST")},
                     outras);
    if (!LinhaCabeNoSaldo(saldo, linha.FieldByName(u"VALOR").AsDecimal()))
        Recusa(kValorMaiorQueSaldo, ui::mtWarning);
}

// A trip cost needs its ledger account.
void DistribuicaoFinanceiraItem::VerificaContaDaViagem()
{
    data::Query& linha = *Q_Objeto_Custo_Empenho;
    if (UtilizaDespesaViagem && linha.FieldByName(u"CODIGO_EMPENHO").IsNull()) {
        ui::MessageDlg(QStringLiteral("É obrigatório a escolha de uma Conta Contábil!"), ui::mtWarning, ui::mbOK);
        if (F_Viagem->DBEdit2->CanFocus())
            F_Viagem->DBEdit2->SetFocus();
        Abort();
    }
}

// The asset of the row, when the category asks for it (a trip row
// takes its vehicle from the trip and is not refused without one).
void DistribuicaoFinanceiraItem::VerificaBemDaLinha()
{
    data::Query& linha = *Q_Objeto_Custo_Empenho;
    if (InformaEquipamento() && !UtilizaDespesaViagem) {
        const QVariant codigoBem = linha.FieldByName(u"CODIGO_BEM").Value();
        linha.FieldByName(u"ID_BEM").SetValue(
            codigoBem.isNull() ? QVariant()
                               : core::BuscaCampo(QStringLiteral("VORNA_FIS.BEM"), QStringLiteral("ID_BEM"),
                                                  QStringLiteral("CODIGO_BEM"), {}, codigoBem));
        if (linha.FieldByName(u"ID_BEM").IsNull()) {
            ui::MessageDlg(QStringLiteral("É obrigatório a escolha de um patrimônio!"), ui::mtWarning, ui::mbOK);
            if (F_Detalhe->DBEdit4->CanFocus())
                F_Detalhe->DBEdit4->SetFocus();
            Abort();
        }
        if (!Escalar(QStringLiteral("SELECT DATA_BAIXA FROM VORNA_FIS.BEM WHERE ID_BEM = :BEM"),
                     {{"BEM", linha.FieldByName(u"ID_BEM").Value()}})
                 .isNull())
            Recusa(QStringLiteral("OPERAÇÃO NÃO PERMITIDA! O Bem informado já foi baixado. Por favor verifique."),
                   ui::mtError);
    }
}

// A cost object tied to a written-off asset takes no more costs.
void DistribuicaoFinanceiraItem::VerificaBemDoObjetoCusto()
{
    data::Query& linha = *Q_Objeto_Custo_Empenho;
    if (!linha.FieldByName(u"CODIGO_OBJETO_CUSTO").IsNull()) {
        const std::vector<QVariant> bem =
            PrimeiraLinha(QStringLiteral("SELECT DATA_BAIXA FROM VORNA_FIS.BEM WHERE CODIGO_OBJETO_CUSTO = :OBJETO "
                                         "ORDER BY ID_BEM"),
                          {{"OBJETO", linha.FieldByName(u"CODIGO_OBJETO_CUSTO").Value()}});
        if (!bem.empty() && !bem[0].isNull())
            Recusa(QStringLiteral("OPERAÇÃO NÃO PERMITIDA! O Objeto de Custo informado está vinculado a um Bem que "
                                  "já foi baixado. Por favor verifique."),
                   ui::mtError);
    }
}

// Under the unified chart the account decides the cost object, and
// must be a leaf ledger account of the company the invoice may charge.
// A trip row is checked by the trip dialog's own reading of the chart.
void DistribuicaoFinanceiraItem::VerificaPlanoUnificado()
{
    data::Query& linha = *Q_Objeto_Custo_Empenho;
    const int unificado = UtilizaDespesaViagem ? F_Viagem->plano_contas_unificado : F_Detalhe->plano_contas_unificado;
    if (unificado == 1) {
        const QVariant empenho = linha.FieldByName(u"CODIGO_EMPENHO").Value();
        const ContaDoEmpenho conta = UtilizaDespesaViagem ? F_Viagem->verifica_conta_contabil(empenho)
                                                          : F_Detalhe->verifica_conta_contabil(empenho);
        if (conta.possuiObjetoCusto >= 1 &&
            Escalar(QStringLiteral("SELECT 1 FROM VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO L JOIN VORNA_GER.OBJETO_CUSTO O "
                                   "ON O.CODIGO_OBJETO_CUSTO = L.CODIGO_OBJETO_CUSTO WHERE O.ATIVO = 1 "
                                   "AND L.CODIGO_CONTA_CONTABIL = :CONTA AND L.CODIGO_OBJETO_CUSTO = :OBJETO"),
                    {{"CONTA", conta.codigoContaContabil}, {"OBJETO", linha.FieldByName(u"CODIGO_OBJETO_CUSTO").Value()}})
                .isNull())
            Recusa(QStringLiteral("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "),
                   ui::mtError);
        if (conta.possuiCentroCusto == 0)
            linha.FieldByName(u"CODIGO_OBJETO_CUSTO").Clear();
        if (!empenho.isNull()) {
            ContextoConta contexto = F_Detalhe->Contexto();
            contexto.aplicacaoDireta = false;
            contexto.unificado = true;
            if (PrimeiroPermitido(ContasPermitidas(contexto, empenho)).isNull())
                Recusa(QStringLiteral("Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo "
                                      "Financeiro! É necessário configurá-la no cadastro de Plano de Contas! "),
                       ui::mtError);
        }
    }
}

// A fuel's vehicle readings.
void DistribuicaoFinanceiraItem::VerificaCombustivel()
{
    data::Query& linha = *Q_Objeto_Custo_Empenho;
    if (!UtilizaDespesaViagem && F_Detalhe->gpbFrotas->isVisibleTo(F_Detalhe) &&
        (linha.FieldByName(u"QUANTIDADE_COMBUSTIVEL").AsFloat() <= 0 || linha.FieldByName(u"KM_ATUAL").AsFloat() < 1))
        Recusa(QStringLiteral("O Material pertence a um Grupo da Família combustível. \rOs campos Quantidade e KM "
                              "Atual são obrigatórios!"),
               ui::mtWarning);
}

// The maintenance order a category's direct application demands,
// one of the invoice's purchase orders' when they name any. A closed
// invoice is not asked again. Trip rows are checked by the category too.
void DistribuicaoFinanceiraItem::VerificaOrdemServico()
{
    data::Query& linha = *Q_Objeto_Custo_Empenho;
    if (TipoOrdemServicoExigida() == u"M" && Nota().FieldByName(u"SITUACAO").AsString() != u"F") {
        const double ordem = linha.FieldByName(u"NUM_OS_MANUTENCAO_INDUSTRIAL").AsFloat();
        if (!UtilizaDespesaViagem && ordem == 0)
            Recusa(QStringLiteral("Atenção! A categoria exige que seja informada a ordem de serviço na distribuição "
                                  "financeira do item!"),
                   ui::mtWarning);
        if (linha.FieldByName(u"QUANTIDADE_OS_MANUTENCAO").AsFloat() == 0)
            Recusa(QStringLiteral("Atenção! A categoria exige que seja informada a quantidade executada da ordem de "
                                  "serviço na distribuição financeira do item!"),
                   ui::mtWarning);
        const std::vector<double> daNota = UtilizaDespesaViagem || ordem == 0 ? std::vector<double>{}
                                                                              : OrdensServicoDaNota();
        if (!daNota.empty() && std::find(daNota.begin(), daNota.end(), ordem) == daNota.end())
            Recusa(QStringLiteral("Atenção! A categoria exige que seja informada a ordem de serviço na distribuição "
                                  "financeira do item que esteja relacionado com as Orden(s) de Compra(s) informado(s) "
                                  "na Nota de Entrada!"),
                   ui::mtWarning);
    }
}

} // namespace ne::entry_invoice
