#include "entry_invoice/item/patrimonio_item.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "entry_invoice/item/consultas_abas.h"
#include "entry_invoice/item/distribuicao_regras.h"
#include "entry_invoice/item/pesquisas_item.h"
#include "entry_invoice/record/consulta.h"
#include "forms/detail_grid.h"
#include "forms/pesquisa_global.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/data/updatesql.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

namespace ne::entry_invoice {
namespace {

// The item's asset columns, written with the item (its own statements do not
// carry them).
const char* const kColunasBemItem[] = {
    "CODIGO_BEM", "ID_BEM", "CODIGO_BEM_INICIAL", "DESCRICAO_BEM", "COMPLEMENTO_BEM", "ID_CATEGORIA_BEM",
    "ID_MARCA_BEM", "CODIGO_MARCA_BEM", "ID_MODELO_BEM", "CODIGO_MODELO_BEM", "CODIGO_AGREGADO", "NUMERO_SERIE_BEM", "VALOR_BASE_DEPRECIACAO_BEM", "TAXA_DEPRECIACAO_BEM",
    "VIDA_UTIL_BEM", "VALOR_DEPRECIACAO_ACUMULADA", "CODIGO_OBJETO_CUSTO_BEM", "ID_LOCAL_BEM", "RESPONSAVEL_BEM",
    "OBSERVACAO_LOCAL_BEM", "ID_AGREGADO", "GERAR_CIAP_BEM", "VALOR_BASE_CIAP_BEM", "NUMERO_PARCELA_CIAP_BEM",
    "VALOR_ORIGINAL_CIAP_BEM"};


QVariant ProximoCodigoBem()
{
    return Escalar(QStringLiteral("SELECT DECODE(COUNT(CODIGO_BEM),0,1,MAX(CODIGO_BEM)+1) PROXIMO FROM VORNA_FIS.BEM"));
}

} // namespace

void excluirCiapItem(double sequencialItemEntrada)
{
    Executa(QStringLiteral("DELETE FROM VORNA_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA"),
            {{"SEQUENCIAL_ITEM_ENTRADA", sequencialItemEntrada}});
}

PatrimonioItem::PatrimonioItem(ui::TabSheet* aba, forms::TF_DetailGrid2& form, data::DataSource* item,
                               data::Query& nota, std::function<void()> gravaItem)
    : QObject(aba), form_(form), nota_(nota), gravaItem_(std::move(gravaItem))
{
    auto rotulo = [aba](const QString& texto, int x, int y, int w = 120) {
        auto* l = new ui::Label(aba, {}, texto);
        l->SetBounds(x, y, w, 16);
        return l;
    };
    auto edit = [aba, item](const char* nome, const char* campo, int x, int y, int w) {
        auto* e = new ui::DBEdit(aba, QString::fromLatin1(nome), item, QString::fromLatin1(campo));
        e->SetBounds(x, y, w, 22);
        return e;
    };
    // The asset on the left, its CIAP credit in the middle, where it stands on the right.
    rotulo(QStringLiteral("Código do Bem"), 8, 4, 86);
    DBEdit34 = edit("DBEdit34", "CODIGO_BEM_INICIAL", 8, 20, 80);
    rotulo(QStringLiteral("Descrição"), 96, 4);
    DBEdit21 = edit("DBEdit21", "DESCRICAO_BEM", 96, 20, 400);
    rotulo(QStringLiteral("Categoria do Bem"), 8, 48);
    DBEdit22 = edit("DBEdit22", "ID_CATEGORIA_BEM", 8, 64, 50);
    DBText7 = new ui::Label(aba, QStringLiteral("DBText7"));
    DBText7->SetBounds(88, 67, 150, 16);
    rotulo(QStringLiteral("Marca"), 250, 48);
    DBEdit25 = edit("DBEdit25", "CODIGO_MARCA_BEM", 250, 64, 50);
    rotulo(QStringLiteral("Modelo"), 8, 92);
    DBEdit24 = edit("DBEdit24", "CODIGO_MODELO_BEM", 8, 108, 50);
    rotulo(QStringLiteral("Responsável"), 250, 92);
    DBEdit33 = edit("DBEdit33", "RESPONSAVEL_BEM", 250, 108, 218);
    rotulo(QStringLiteral("Taxa Anual"), 8, 136, 66);
    DBEdit31 = edit("DBEdit31", "TAXA_DEPRECIACAO_BEM", 8, 152, 60);
    rotulo(QStringLiteral("Vida Útil"), 76, 136, 60);
    DBEdit27 = edit("DBEdit27", "VIDA_UTIL_BEM", 76, 152, 60);
    rotulo(QStringLiteral("Base Depreciação"), 144, 136, 104);
    DBEdit30 = edit("DBEdit30", "VALOR_BASE_DEPRECIACAO_BEM", 144, 152, 96);
    rotulo(QStringLiteral("Bem a ser Agregado"), 250, 136);
    DBEdit35 = edit("DBEdit35", "CODIGO_AGREGADO", 250, 152, 50);
    rotulo(QStringLiteral("Objeto Custo"), 770, 4);
    DBEdit23 = edit("DBEdit23", "CODIGO_OBJETO_CUSTO_BEM", 770, 20, 50);
    rotulo(QStringLiteral("Local"), 770, 48);
    DBEdit28 = edit("DBEdit28", "ID_LOCAL_BEM", 770, 64, 50);
    cbGerarCIAP = new ui::DBCheckBox(aba, QStringLiteral("cbGerarCIAP"), QStringLiteral("Gerar CIAP"), item,
                                     QStringLiteral("GERAR_CIAP_BEM"));
    cbGerarCIAP->SetBounds(512, 4, 100, 20);
    rotulo(QStringLiteral("Valor ICMS Unitário"), 512, 28, 106);
    DBValorCredito = edit("DBValorCredito", "VALOR_BASE_CIAP_BEM", 512, 44, 100);
    rotulo(QStringLiteral("Número Parcela(s)"), 620, 28);
    cbNumeroParcela = new ui::ComboBox(aba, QStringLiteral("cbNumeroParcela"));
    cbNumeroParcela->SetBounds(620, 44, 70, 22);
    QStringList parcelas{QString()};
    for (int i = 1; i <= kParcelasCiapPadrao; ++i)
        parcelas << QString::number(i);
    cbNumeroParcela->SetItems(parcelas);
    rotulo(QStringLiteral("Valor Parcela"), 512, 70);
    edtValorParcela = new ui::Edit(aba, QStringLiteral("edtValorParcela"));
    edtValorParcela->SetBounds(512, 86, 100, 22);
    bGerarParcelas = new ui::Button(aba, QStringLiteral("bGerarParcelas"), QStringLiteral("Gerar Parcelas"));
    bGerarParcelas->SetBounds(620, 84, 110, 26);

    Q_CiapBem = ConsultaDaAba(this, QStringLiteral("Q_CiapBem"),
                                 QStringLiteral(
        "SELECT C.ID_ITEM_ENTRADA_BEM_CIAP, C.SEQUENCIAL_ITEM_ENTRADA, C.NUMERO_PARCELA, C.VALOR, "
        "(SELECT SUM(T.VALOR) FROM VORNA_MAT.ITEM_ENTRADA_BEM_CIAP T WHERE T.SEQUENCIAL_ITEM_ENTRADA = "
        "C.SEQUENCIAL_ITEM_ENTRADA) TOTAL_PARCELAS FROM VORNA_MAT.ITEM_ENTRADA_BEM_CIAP C "
        "WHERE C.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA ORDER BY C.NUMERO_PARCELA"));
    Q_CiapBem->SetCachedUpdates(true);
    upd_CiapBem = new data::UpdateSql(this);
    upd_CiapBem->SetModifySQL({QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA_BEM_CIAP SET VALOR = :VALOR "
                                              "WHERE ID_ITEM_ENTRADA_BEM_CIAP = :OLD_ID_ITEM_ENTRADA_BEM_CIAP")});
    Q_CiapBem->SetUpdateObject(upd_CiapBem);
    Q_CiapBem->AfterPost = [this](data::DataSet&) {
        NumaTransacao(Q_CiapBem->GetDatabase(), [this] { Q_CiapBem->ApplyUpdates(); });
        Q_CiapBem->CommitUpdates();
    };
    auto* dsCiap = new data::DataSource(this);
    dsCiap->SetDataSet(Q_CiapBem);
    cxgCiap = new ui::DBGrid(aba, QStringLiteral("cxgCiap"), dsCiap);
    cxgCiap->SetBounds(512, 114, 250, 74);
    cxgCiap->AddColumn(QStringLiteral("NUMERO_PARCELA"), QStringLiteral("Parcela"), 60).SetReadOnly(true);
    cxgCiap->AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"), 110)
        .SetDisplayFormat(QStringLiteral("R$ ,0.000;-R$ ,0.000"));
    cxgCiap->Column(QStringLiteral("VALOR"))->SetSummary(ui::SummaryKind::Sum, QStringLiteral("R$ ,0.000;-R$ ,0.000"));
    cxgCiap->SetFooterVisible(true);

    Q_Localizacao_Bem = ConsultaDaAba(this, QStringLiteral("Q_Localizacao_Bem"),
                                 QStringLiteral(
        "SELECT L.ID_LOCALIZACAO_BEM, L.SEQUENCIAL_ITEM_ENTRADA, L.CODIGO_OBJETO_CUSTO, L.QUANTIDADE, O.DESCRICAO "
        "FROM VORNA_FIS.LOCALIZACAO_BEM L LEFT JOIN VORNA_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = "
        "L.CODIGO_OBJETO_CUSTO WHERE L.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA ORDER BY L.ID_LOCALIZACAO_BEM"));
    Q_Localizacao_Bem->SetCachedUpdates(true);
    Upd_Localizacao_Bem = new data::UpdateSql(this);
    Upd_Localizacao_Bem->SetInsertSQL({QStringLiteral(
        "INSERT INTO VORNA_FIS.LOCALIZACAO_BEM (ID_LOCALIZACAO_BEM, SEQUENCIAL_ITEM_ENTRADA, CODIGO_OBJETO_CUSTO, "
        "QUANTIDADE) VALUES (:ID_LOCALIZACAO_BEM, :SEQUENCIAL_ITEM_ENTRADA, :CODIGO_OBJETO_CUSTO, :QUANTIDADE)")});
    Upd_Localizacao_Bem->SetModifySQL({QStringLiteral(
        "UPDATE VORNA_FIS.LOCALIZACAO_BEM SET CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO, QUANTIDADE = :QUANTIDADE "
        "WHERE ID_LOCALIZACAO_BEM = :OLD_ID_LOCALIZACAO_BEM")});
    Upd_Localizacao_Bem->SetDeleteSQL(
        {QStringLiteral("DELETE FROM VORNA_FIS.LOCALIZACAO_BEM WHERE ID_LOCALIZACAO_BEM = :OLD_ID_LOCALIZACAO_BEM")});
    Q_Localizacao_Bem->SetUpdateObject(Upd_Localizacao_Bem);
    auto gravaLocal = [this](data::DataSet&) {
        NumaTransacao(Q_Localizacao_Bem->GetDatabase(), [this] { Q_Localizacao_Bem->ApplyUpdates(); });
        Q_Localizacao_Bem->CommitUpdates();
    };
    Q_Localizacao_Bem->AfterPost = gravaLocal;
    Q_Localizacao_Bem->AfterDelete = gravaLocal;
    Q_Localizacao_Bem->AfterInsert = [this](data::DataSet& local) {
        local.FieldByName(u"ID_LOCALIZACAO_BEM").SetValue(core::ProximoSequencial(QStringLiteral("VORNA_FIS.SQ_LOCALIZACAO_BEM")));
        local.FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").SetValue(Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").Value());
    };
    auto* dsLocal = new data::DataSource(this);
    dsLocal->SetDataSet(Q_Localizacao_Bem);
    b_AdicionaHistorico = new ui::Button(aba, QStringLiteral("b_AdicionaHistorico"), QStringLiteral("Adiciona"));
    b_AdicionaHistorico->SetBounds(770, 90, 80, 24);
    b_ExcluiHistorico = new ui::Button(aba, QStringLiteral("b_ExcluiHistorico"), QStringLiteral("Exclui"));
    b_ExcluiHistorico->SetBounds(854, 90, 80, 24);
    cxGrid1 = new ui::DBGrid(aba, QStringLiteral("cxGrid1"), dsLocal);
    cxGrid1->SetBounds(770, 116, 234, 72);
    cxGrid1->AddColumn(QStringLiteral("CODIGO_OBJETO_CUSTO"), QStringLiteral("Objeto Custo"), 70);
    cxGrid1->AddColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 90).SetReadOnly(true);
    cxGrid1->AddColumn(QStringLiteral("QUANTIDADE"), QStringLiteral("Quantidade"), 60);

    cbGerarCIAP->OnClick = [this] { cbGerarCIAPClick(true); };
    bGerarParcelas->OnClick = [this] { bGerarParcelasClick(); };
    DBValorCredito->OnExit = [this] { DBValorCreditoExit(); };
    DBEdit22->OnExit = [this] { DBEdit22Exit(); };
    DBEdit31->OnExit = [this] { DBEdit31Exit(); };
    DBEdit34->OnEnter = [this] {
        if (DBEdit34->Text().trimmed().isEmpty() && Editando())
            Item().FieldByName(u"CODIGO_BEM_INICIAL").SetValue(ProximoCodigoBem());
    };
    DBEdit34->OnExit = [this] { DBEdit34Exit(); };
    b_AdicionaHistorico->OnClick = [this] { b_AdicionaHistoricoClick(); };
    b_ExcluiHistorico->OnClick = [this] { b_ExcluiHistoricoClick(); };
    CriaPesquisas(aba);
}

void PatrimonioItem::CriaPesquisas(ui::TabSheet* aba)
{
    auto botao = [aba](const char* nome, ui::DBEdit* edit) {
        auto* b = new ui::SpeedButton(aba, QString::fromLatin1(nome), QStringLiteral("..."));
        b->SetBounds(edit->x() + edit->width() + 2, edit->y(), 24, 22);
        // F3 in the code searches while the search may be used.
        edit->OnKeyDown = [b](int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_F3 && b->Enabled())
                b->FireClick();
        };
        return b;
    };
    auto nome = [aba](const char* objeto, ui::SpeedButton* depois, int largura) {
        auto* l = new ui::Label(aba, QString::fromLatin1(objeto));
        l->SetBounds(depois->x() + 28, depois->y() + 3, largura, 16);
        return l;
    };
    SpeedButton3 = botao("SpeedButton3", DBEdit22);
    DBText7->SetBounds(SpeedButton3->x() + 28, SpeedButton3->y() + 3, 150, 16);
    B_Marca = botao("B_Marca", DBEdit25);
    DBText10 = nome("DBText10", B_Marca, 180);
    SpeedButton4 = botao("SpeedButton4", DBEdit24);
    DBText9 = nome("DBText9", SpeedButton4, 150);
    SpeedButton6 = botao("SpeedButton6", DBEdit33);
    SpeedButton9 = botao("SpeedButton9", DBEdit35);
    DBText12 = nome("DBText12", SpeedButton9, 180);
    SpeedButton7 = botao("SpeedButton7", DBEdit23);
    DBText8 = nome("DBText8", SpeedButton7, 150);
    SpeedButton5 = botao("SpeedButton5", DBEdit28);
    DBText11 = nome("DBText11", SpeedButton5, 150);

    using forms::F_PesquisaGlobal2;
    SpeedButton3->OnClick = [this] {
        Pesquisa(DBEdit22,
                 F_PesquisaGlobal2->Open(QStringLiteral("SELECT C.ID_CATEGORIA \"Categoria\", C.DESCRICAO \"Descrição\" "
                                                        "FROM VORNA_FIS.CATEGORIA C"),
                                         1, 2, 1, forms::pgWordSearch),
                 false, [this] { DBEdit22Exit(); });
    };
    B_Marca->OnClick = [this] {
        Pesquisa(DBEdit25,
                 F_PesquisaGlobal2->Open(QStringLiteral("SELECT C.CODIGO_MARCA_BEM \"Código\", C.DESCRICAO \"Marca\" "
                                                        "FROM VORNA_FIS.MARCA_BEM C"),
                                         1, 2, 1, forms::pgWordSearch),
                 true, [this] { DBEdit25Exit(); });
    };
    SpeedButton4->OnClick = [this] {
        // The models of the item's brand.
        Pesquisa(DBEdit24,
                 PesquisaComValores(QStringLiteral("SELECT C.CODIGO_MODELO_BEM \"Código\", C.DESCRICAO \"Modelo\" "
                                                   "FROM VORNA_FIS.MODELO_BEM C WHERE C.ID_MARCA_BEM = :MARCA "
                                                   "AND UPPER(C.DESCRICAO) LIKE :WordSearch ORDER BY C.DESCRICAO"),
                                    {{QStringLiteral("MARCA"), Item().FieldByName(u"ID_MARCA_BEM").Value()}}, 1),
                 true, [this] { DBEdit24Exit(); });
    };
    SpeedButton7->OnClick = [this] {
        Pesquisa(DBEdit23,
                 F_PesquisaGlobal2->Open(QStringLiteral("SELECT O.DESCRICAO \"Objeto Custo\", O.CODIGO_OBJETO_CUSTO "
                                                        "\"Código\" FROM VORNA_GER.OBJETO_CUSTO O WHERE O.ATIVO = 1"),
                                         2, 1, 1, forms::pgWordSearch),
                 false, [this] { DBEdit23Exit(); });
    };
    SpeedButton5->OnClick = [this] {
        // Places without a cost object, and those of the asset's cost object
        // (an existing asset) or of where the item's assets stand.
        const bool doObjeto = DBEdit23->Enabled() && vOperacaoControlePatrimonial == u"R";
        const QString sql =
            QStringLiteral("SELECT L.DESCRICAO \"Local\", L.ID_LOCAL \"Código\" FROM VORNA_FIS.LOCAL L "
                           "WHERE (L.CODIGO_OBJETO_CUSTO IS NULL OR ") +
            (doObjeto ? QStringLiteral("L.CODIGO_OBJETO_CUSTO = :OBJETO")
                      : QStringLiteral("L.CODIGO_OBJETO_CUSTO IN (SELECT H.CODIGO_OBJETO_CUSTO FROM VORNA_FIS.LOCALIZACAO_BEM H "
                                       "WHERE H.SEQUENCIAL_ITEM_ENTRADA = :ITEM)")) +
            QStringLiteral(") AND UPPER(L.DESCRICAO) LIKE :WordSearch ORDER BY L.DESCRICAO");
        const ValoresPesquisa valores{
            doObjeto ? std::pair{QStringLiteral("OBJETO"), Item().FieldByName(u"CODIGO_OBJETO_CUSTO_BEM").Value()}
                     : std::pair{QStringLiteral("ITEM"), Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").Value()}};
        Pesquisa(DBEdit28, PesquisaComValores(sql, valores, 2), false, [this] { DBEdit28Exit(); });
    };
    SpeedButton6->OnClick = [this] {
        // The responsible person is kept by name.
        const QVariant escolhido = F_PesquisaGlobal2->Open(
            QStringLiteral("SELECT F.CODIGO_FUNCIONARIO \"Código\", F.NOME \"Nome\" FROM VORNA_RH.FUNCIONARIO F"), 2, 2, 1,
            forms::pgWordSearch);
        Pesquisa(DBEdit33, escolhido, true, [] {});
    };
    SpeedButton9->OnClick = [this] {
        Pesquisa(DBEdit35,
                 F_PesquisaGlobal2->Open(QStringLiteral("SELECT B.DESCRICAO \"Descrição\", B.CODIGO_BEM \"Código\" "
                                                        "FROM VORNA_FIS.BEM B WHERE B.DATA_BAIXA IS NULL"),
                                         2, 1, 1, forms::pgWordSearch),
                 true, [this] { DBEdit35Exit(); });
    };
    DBEdit25->OnExit = [this] { DBEdit25Exit(); };
    DBEdit24->OnExit = [this] { DBEdit24Exit(); };
    DBEdit23->OnExit = [this] { DBEdit23Exit(); };
    DBEdit28->OnExit = [this] { DBEdit28Exit(); };
    DBEdit35->OnExit = [this] { DBEdit35Exit(); };
}

void PatrimonioItem::Pesquisa(ui::DBEdit* edit, const QVariant& escolhido, bool texto,
                              const std::function<void()>& saida)
{
    if (edit->CanFocus())
        edit->SetFocus();
    if (escolhido.isNull() || !Editando())
        return;
    edit->Field()->SetValue(texto ? QVariant(escolhido.toString()) : QVariant(escolhido.toDouble()));
    saida();
}

data::Query& PatrimonioItem::Item() const
{
    return *form_.MainTable;
}

bool PatrimonioItem::Editando() const
{
    return form_.MainTable && (Item().State() == data::dsEdit || Item().State() == data::dsInsert);
}

bool PatrimonioItem::GeraBens() const
{
    return controle_patrimonial == 1 && (vOperacaoControlePatrimonial == u"A" || vOperacaoControlePatrimonial == u"T");
}

void PatrimonioItem::Abre(int controlePatrimonial, const QString& operacao)
{
    controle_patrimonial = controlePatrimonial;
    vOperacaoControlePatrimonial = operacao;
    validaBaseCiap = true;
    const double item = Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat();
    Q_Localizacao_Bem->Close();
    Q_Localizacao_Bem->ParamByName(u"SEQUENCIAL_ITEM_ENTRADA").SetAsFloat(item);
    Q_Localizacao_Bem->Open();
    ReabreParcelas();
    const int numero = int(Item().FieldByName(u"NUMERO_PARCELA_CIAP_BEM").AsInteger());
    cbNumeroParcela->SetItemIndex(numero >= 1 && numero <= kParcelasCiapPadrao ? numero : 0);
    cbGerarCIAPClick(false);
    MostraDescricoes();
}

void PatrimonioItem::Fecha()
{
    Q_CiapBem->Close();
    Q_Localizacao_Bem->Close();
}

void PatrimonioItem::ReabreParcelas()
{
    Q_CiapBem->Close();
    Q_CiapBem->ParamByName(u"SEQUENCIAL_ITEM_ENTRADA").SetAsFloat(Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat());
    Q_CiapBem->Open();
}

// ------------------------------------------------------------------ CIAP

void PatrimonioItem::validaCiapEGravaItem()
{
    const double ciap = Item().FieldByName(u"VALOR_BASE_CIAP_BEM").AsFloat();
    const double unitario = Item().FieldByName(u"VALOR_UNITARIO_ITEM").AsFloat();
    if (ciap >= unitario && ciap > 0) {
        ui::MessageDlg(QStringLiteral("ATENÇÃO! O valor ICMS unitário do CIAP ") + FormatFloat(u"#,##0.00", ciap) +
                           QStringLiteral(" (Aba Patrimônio) deve ser menor que o valor unitário do item ") +
                           FormatFloat(u"#,##0.00", unitario),
                       ui::mtError, ui::mbOK);
        Abort();
    }
    gravaItem_();
}

void PatrimonioItem::cbGerarCIAPClick(bool peloUsuario)
{
    const bool marcado = cbGerarCIAP->Checked() && Editando();
    const bool tipoT = vOperacaoControlePatrimonial == u"T";
    for (QWidget* w : std::initializer_list<QWidget*>{DBValorCredito, bGerarParcelas})
        w->setVisible(marcado);
    cbNumeroParcela->SetVisible(marcado && tipoT);
    edtValorParcela->SetVisible(marcado && tipoT);
    cxgCiap->SetEnabled(marcado);
    if (marcado) {
        if (!tipoT)
            Item().FieldByName(u"NUMERO_PARCELA_CIAP_BEM").SetValue(kParcelasCiapPadrao);
        cxgCiap->Column(QStringLiteral("VALOR"))->SetReadOnly(!tipoT);
        ReabreParcelas();
        return;
    }
    edtValorParcela->SetText(QStringLiteral("0"));
    if (peloUsuario && Editando()) {
        // Switching the credit off: the item keeps no value, then no parcels.
        for (const char* coluna : {"GERAR_CIAP_BEM", "VALOR_BASE_CIAP_BEM", "VALOR_ORIGINAL_CIAP_BEM",
                                   "NUMERO_PARCELA_CIAP_BEM"})
            Item().FieldByName(QString::fromLatin1(coluna)).SetValue(0);
        const double item = Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat();
        validaCiapEGravaItem();
        NumaTransacao(Item().GetDatabase(), [&] { excluirCiapItem(item); });
    }
    Q_CiapBem->Close();
}

void PatrimonioItem::DBValorCreditoExit()
{
    if (!Editando())
        return;
    data::Field& valor = Item().FieldByName(u"VALOR_BASE_CIAP_BEM");
    data::Field& numero = Item().FieldByName(u"NUMERO_PARCELA_CIAP_BEM");
    if (valor.AsFloat() != 0 && numero.AsFloat() == 0)
        numero.SetValue(kParcelasCiapPadrao);
    if (valor.AsFloat() == 0)
        numero.Clear();
    if (numero.AsInteger() == kParcelasCiapPadrao)
        Item().FieldByName(u"VALOR_ORIGINAL_CIAP_BEM").SetValue(valor.Value());
    // The depreciation base is what the unit cost leaves after the credit.
    Item().FieldByName(u"VALOR_BASE_DEPRECIACAO_BEM")
        .SetValue(Item().FieldByName(u"VALOR_UNITARIO").AsFloat() - valor.AsFloat());
}

void PatrimonioItem::bGerarParcelasClick()
{
    if (!GeraBens())
        return;
    const int numero = vOperacaoControlePatrimonial == u"T" ? cbNumeroParcela->ItemIndex()
                                                            : int(Item().FieldByName(u"NUMERO_PARCELA_CIAP_BEM").AsInteger());
    if (numero < 1 || numero > kParcelasCiapPadrao) {
        ui::MessageDlg(QStringLiteral("O número de parcelas do CIAP deve ser informado. Por favor verifique!"),
                       ui::mtError, ui::mbOK);
        Abort();
    }
    const double credito = Item().FieldByName(u"VALOR_BASE_CIAP_BEM").AsFloat();
    if (credito <= 0) {
        ui::MessageDlg(QStringLiteral("O Valor Crédito do CIAP deve ser maior que zero. Por favor verifique!"),
                       ui::mtError, ui::mbOK);
        Abort();
    }
    Item().FieldByName(u"NUMERO_PARCELA_CIAP_BEM").SetValue(numero);
    const Decimal digitada =
        Decimal::TryParse(edtValorParcela->Text().trimmed().replace(u',', u'.')).value_or(Decimal());
    const Decimal parcela = digitada.IsZero() || !edtValorParcela->isVisible()
                                ? ValorParcelaCiap(Decimal::FromDouble(credito), numero)
                                : digitada;
    const double item = Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat();
    // The item is stored first, for the parcels to refer to it.
    validaCiapEGravaItem();
    NumaTransacao(Item().GetDatabase(), [&] {
        Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_ITEM_ENTRADA_BEM_CIAP.GERAR_PARCELA_ITEM_ENTRADA("
                               ":SEQUENCIAL_ITEM_ENTRADA, :NUMERO_PARCELAS, :VALOR_CREDITO, :VALOR_PARCELA); END;"),
                {{"SEQUENCIAL_ITEM_ENTRADA", item},
                 {"NUMERO_PARCELAS", numero},
                 {"VALOR_CREDITO", credito},
                 {"VALOR_PARCELA", parcela.ToDouble()}});
    });
    ReabreParcelas();
}

bool PatrimonioItem::validaSomaParcelaCIAPBem()
{
    struct Volta {
        bool& valida;
        ~Volta() { valida = true; }
    } volta{validaBaseCiap};
    if (!GeraBens() || !validaBaseCiap || Item().FieldByName(u"GERAR_CIAP_BEM").AsInteger() != 1)
        return true;
    ReabreParcelas();
    const Decimal credito = Decimal::FromDouble(Item().FieldByName(u"VALOR_BASE_CIAP_BEM").AsFloat());
    const Decimal soma =
        Q_CiapBem->IsEmpty() ? Decimal() : Decimal::FromDouble(Q_CiapBem->FieldByName(u"TOTAL_PARCELAS").AsFloat());
    QString mensagem;
    switch (ConfereParcelasCiap(credito, int(Item().FieldByName(u"NUMERO_PARCELA_CIAP_BEM").AsInteger()),
                                Q_CiapBem->RecordCount(), soma)) {
    case ConferenciaCiap::Confere: return true;
    case ConferenciaCiap::SemParcelas:
        mensagem = QStringLiteral("As parcelas do CIAP não foram geradas. \rPor favor, verifique na aba CIAP dentro da "
                                  "aba Patrimônio!");
        break;
    case ConferenciaCiap::QuantidadeDiverge:
        mensagem = QStringLiteral("A quantidade de parcelas do CIAP não confere com o número de parcelas informado. "
                                  "\rPor favor, verifique na aba CIAP dentro da aba Patrimônio!");
        break;
    case ConferenciaCiap::SomaDiverge:
        mensagem = QStringLiteral("A Soma das parcelas do CIAP (R$ ") + FormatFloat(u"#,##0.00", soma.ToDouble()) +
                   QStringLiteral(") não confere com o valor do Crédito (R$ ") +
                   FormatFloat(u"#,##0.00", credito.ToDouble()) +
                   QStringLiteral("). \rPor favor, verifique os valores na aba CIAP dentro da aba Patrimônio!");
        break;
    }
    ui::MessageDlg(mensagem, ui::mtInformation, ui::mbOK);
    return false;
}

// ------------------------------------------------------------------ asset data

void PatrimonioItem::DBEdit22Exit()
{
    if (!Editando())
        return;
    const std::vector<QVariant> categoria =
        PrimeiraLinha(QStringLiteral("SELECT CALCULAR_DEPRECIACAO, TAXA_DEPRECIACAO, DESCRICAO FROM VORNA_FIS.CATEGORIA "
                                     "WHERE ID_CATEGORIA = :CATEGORIA"),
                      {{"CATEGORIA", Item().FieldByName(u"ID_CATEGORIA_BEM").Value()}});
    DBText7->SetCaption(categoria.empty() ? QString() : categoria[2].toString());
    const bool deprecia = !categoria.empty() && categoria[0].toInt() == 1;
    const double taxa = categoria.empty() ? 0 : categoria[1].toDouble();
    if (deprecia && taxa != 0) {
        Item().FieldByName(u"TAXA_DEPRECIACAO_BEM").SetValue(taxa);
        Item().FieldByName(u"VIDA_UTIL_BEM").SetValue(100 / taxa);
    }
    for (ui::DBEdit* e : {DBEdit27, DBEdit31}) {
        e->SetEnabled(!(deprecia && taxa != 0));
        e->SetColor(ui::ColorFromName(QString::fromLatin1(deprecia && taxa != 0 ? "clMenu" : "clWindow")));
    }
}

namespace {
// A code's name, or empty for an unknown code (no message: the save keeps what was typed).
QString NomeDoCodigo(const QString& sql, const QVariant& codigo)
{
    return codigo.isNull() ? QString() : Escalar(sql, {{"CODIGO", codigo}}).toString();
}
} // namespace

void PatrimonioItem::DBEdit25Exit()
{
    const QVariant codigo = Item().FieldByName(u"CODIGO_MARCA_BEM").Value();
    if (codigo.isNull() || !Editando())
        return;
    const std::vector<QVariant> marca = PrimeiraLinha(
        QStringLiteral("SELECT ID_MARCA_BEM, DESCRICAO FROM VORNA_FIS.MARCA_BEM WHERE CODIGO_MARCA_BEM = :CODIGO"),
        {{"CODIGO", codigo.toString()}});
    Item().FieldByName(u"ID_MARCA_BEM").SetValue(marca.empty() ? QVariant() : marca[0]);
    DBText10->SetCaption(marca.empty() ? QString() : marca[1].toString());
}

void PatrimonioItem::DBEdit24Exit()
{
    const QVariant codigo = Item().FieldByName(u"CODIGO_MODELO_BEM").Value();
    const QVariant marca = Item().FieldByName(u"ID_MARCA_BEM").Value();
    if (codigo.isNull() || marca.isNull() || !Editando())
        return;
    // A model belongs to its brand: the same code under another brand is another model.
    const std::vector<QVariant> modelo =
        PrimeiraLinha(QStringLiteral("SELECT ID_MODELO_BEM, DESCRICAO FROM VORNA_FIS.MODELO_BEM "
                                     "WHERE CODIGO_MODELO_BEM = :CODIGO AND ID_MARCA_BEM = :MARCA"),
                      {{"CODIGO", codigo.toString()}, {"MARCA", marca}});
    Item().FieldByName(u"ID_MODELO_BEM").SetValue(modelo.empty() ? QVariant() : modelo[0]);
    DBText9->SetCaption(modelo.empty() ? QString() : modelo[1].toString());
}

void PatrimonioItem::DBEdit23Exit()
{
    DBText8->SetCaption(NomeDoCodigo(QStringLiteral("SELECT DESCRICAO FROM VORNA_GER.OBJETO_CUSTO "
                                                    "WHERE CODIGO_OBJETO_CUSTO = :CODIGO AND ATIVO = 1"),
                                     Item().FieldByName(u"CODIGO_OBJETO_CUSTO_BEM").Value()));
}

void PatrimonioItem::DBEdit28Exit()
{
    DBText11->SetCaption(NomeDoCodigo(QStringLiteral("SELECT DESCRICAO FROM VORNA_FIS.LOCAL WHERE ID_LOCAL = :CODIGO"),
                                      Item().FieldByName(u"ID_LOCAL_BEM").Value()));
}

void PatrimonioItem::DBEdit35Exit()
{
    if (!Editando())
        return;
    const QVariant codigo = Item().FieldByName(u"CODIGO_AGREGADO").Value();
    const std::vector<QVariant> bem =
        codigo.isNull() ? std::vector<QVariant>{}
                        : PrimeiraLinha(QStringLiteral("SELECT ID_BEM, DESCRICAO FROM VORNA_FIS.BEM WHERE CODIGO_BEM = :CODIGO"),
                                        {{"CODIGO", codigo.toDouble()}});
    if (!codigo.isNull() && bem.empty())
        return;  // an unknown asset changes nothing
    Item().FieldByName(u"ID_AGREGADO").SetValue(bem.empty() ? QVariant() : bem[0]);
    DBText12->SetCaption(bem.empty() ? QString() : bem[1].toString());
}

void PatrimonioItem::MostraDescricoes()
{
    data::Query& item = Item();
    auto valor = [&](const char* coluna) { return item.FieldByName(QString::fromLatin1(coluna)).Value(); };
    DBText7->SetCaption(NomeDoCodigo(QStringLiteral("SELECT DESCRICAO FROM VORNA_FIS.CATEGORIA WHERE ID_CATEGORIA = :CODIGO"),
                                     valor("ID_CATEGORIA_BEM")));
    DBText10->SetCaption(NomeDoCodigo(
        QStringLiteral("SELECT DESCRICAO FROM VORNA_FIS.MARCA_BEM WHERE ID_MARCA_BEM = :CODIGO"), valor("ID_MARCA_BEM")));
    DBText9->SetCaption(NomeDoCodigo(
        QStringLiteral("SELECT DESCRICAO FROM VORNA_FIS.MODELO_BEM WHERE ID_MODELO_BEM = :CODIGO"), valor("ID_MODELO_BEM")));
    DBText12->SetCaption(
        NomeDoCodigo(QStringLiteral("SELECT DESCRICAO FROM VORNA_FIS.BEM WHERE ID_BEM = :CODIGO"), valor("ID_AGREGADO")));
    DBEdit23Exit();
    DBEdit28Exit();
}

void PatrimonioItem::DBEdit31Exit()
{
    if (!Editando())
        return;
    const double taxa = Item().FieldByName(u"TAXA_DEPRECIACAO_BEM").AsFloat();
    Item().FieldByName(u"VIDA_UTIL_BEM").SetValue(taxa != 0 ? 100 / taxa : 0.0);
}

void PatrimonioItem::DBEdit34Exit()
{
    const QString codigo = DBEdit34->Text().trimmed();
    if (codigo.isEmpty())
        return;
    if (!Escalar(QStringLiteral("SELECT 1 FROM VORNA_FIS.BEM WHERE CODIGO_BEM = :CODIGO AND CODIGO_EMPRESA = :EMPRESA "
                                "AND NVL(SEQUENCIAL_ITEM_ENTRADA, -1) <> :ITEM"),
                 {{"CODIGO", codigo.toDouble()},
                  {"EMPRESA", nota_.FieldByName(u"CODIGO_EMPRESA").Value()},
                  {"ITEM", Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat()}})
             .isNull()) {
        ui::MessageDlg(QStringLiteral("O Código do Bem informado já existe! Por favor verifique"), ui::mtInformation,
                       ui::mbOK);
        if (DBEdit34->CanFocus())
            DBEdit34->SetFocus();
        Abort();
    }
}

// ------------------------------------------------------------------ assets

void PatrimonioItem::ItemGravado(bool pelaAba)
{
    QStringList atribuicoes;
    for (const char* c : kColunasBemItem)
        atribuicoes << QString::fromLatin1(c) + QStringLiteral(" = :") + QString::fromLatin1(c);
    auto escrita = core::ConsultaDataBase(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET ") +
                                          atribuicoes.join(QStringLiteral(", ")) +
                                          QStringLiteral(" WHERE SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA"));
    for (const char* c : kColunasBemItem) {
        const data::Field& campo = Item().FieldByName(QString::fromLatin1(c));
        escrita->ParamByName(QString::fromLatin1(c)).SetDataType(campo.DataType());
        escrita->ParamByName(QString::fromLatin1(c)).SetValue(campo.Value());
    }
    escrita->ParamByName(u"SEQUENCIAL_ITEM_ENTRADA").SetAsFloat(Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat());
    escrita->ExecSQL();
    if (!pelaAba)
        GeraOuAtualizaBens();
}

void PatrimonioItem::GeraOuAtualizaBens()
{
    if (!GeraBens())
        return;
    data::Query& item = Item();
    auto valor = [&](const char* coluna) { return item.FieldByName(QString::fromLatin1(coluna)).Value(); };
    const bool semDados = DBEdit21->Text().trimmed().isEmpty() && DBEdit22->Text().trimmed().isEmpty() &&
                          !cbGerarCIAP->Checked();
    if (semDados)
        return;
    const double sequencial = item.FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat();
    QVariant codigo = valor("CODIGO_BEM_INICIAL");
    // A first code that another item's asset holds gives way to the next free one.
    if (codigo.isNull() ||
        !Escalar(QStringLiteral("SELECT 1 FROM VORNA_FIS.BEM WHERE CODIGO_BEM = :CODIGO "
                                "AND NVL(SEQUENCIAL_ITEM_ENTRADA, -1) <> :ITEM"),
                 {{"CODIGO", codigo.toDouble()}, {"ITEM", sequencial}})
             .isNull()) {
        codigo = ProximoCodigoBem();
        Executa(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET CODIGO_BEM_INICIAL = :CODIGO "
                               "WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM"),
                {{"CODIGO", codigo}, {"ITEM", sequencial}});
    }
    Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA_BEM(:SEQUENCIAL_ITEM_ENTRADA, "
                           ":QUANTIDADE_NEW); END;"),
            {{"SEQUENCIAL_ITEM_ENTRADA", sequencial}, {"QUANTIDADE_NEW", valor("QUANTIDADE_UND")}});
    Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_ITEM_ENTRADA.EXCLUIR_BEM(:SEQUENCIAL_ITEM_ENTRADA); END;"),
            {{"SEQUENCIAL_ITEM_ENTRADA", sequencial}});
    Executa(QStringLiteral(
                "BEGIN VORNA_MAT.PKG_ITEM_ENTRADA.INCLUIR_BEM(:SEQUENCIAL_NOTA_ENTRADA, :QUANTIDADE, "
                ":SEQUENCIAL_ITEM_ENTRADA, :DESCRICAO_BEM, :COMPLEMENTO_BEM, :ID_CATEGORIA_BEM, :ID_MARCA_BEM, "
                ":ID_MODELO_BEM, :VALOR_TOTAL, :VALOR_BASE_DEPRECIACAO_BEM, :VIDA_UTIL_BEM, :TAXA_DEPRECIACAO_BEM, "
                ":VALOR_DEPRECIACAO_ACUMULADA, :CODIGO_OBJETO_CUSTO_BEM, :ID_LOCAL_BEM, :RESPONSAVEL_BEM, :ID_BEM, "
                ":OBSERVACAO_LOCAL_BEM, :CODIGO_BEM_INICIAL, :VALOR_BASE_CIAP, :CREDITA_PIS, :ALIQUOTA_PIS, "
                ":CREDITA_COFINS, :ALIQUOTA_COFINS, :ID_AGREGADO, :NUMERO_PARCELA_CIAP_BEM, "
                ":VALOR_ORIGINAL_CIAP_BEM); END;"),
            {{"SEQUENCIAL_NOTA_ENTRADA", valor("SEQUENCIAL_NOTA_ENTRADA")},
             {"QUANTIDADE", valor("QUANTIDADE_UND")},
             {"SEQUENCIAL_ITEM_ENTRADA", sequencial},
             {"DESCRICAO_BEM", valor("DESCRICAO_BEM")},
             {"COMPLEMENTO_BEM", valor("COMPLEMENTO_BEM")},
             {"ID_CATEGORIA_BEM", valor("ID_CATEGORIA_BEM")},
             {"ID_MARCA_BEM", valor("ID_MARCA_BEM")},
             {"ID_MODELO_BEM", valor("ID_MODELO_BEM")},
             {"VALOR_TOTAL", valor("VALOR_UNITARIO_ITEM")},
             {"VALOR_BASE_DEPRECIACAO_BEM", valor("VALOR_BASE_DEPRECIACAO_BEM")},
             {"VIDA_UTIL_BEM", valor("VIDA_UTIL_BEM")},
             {"TAXA_DEPRECIACAO_BEM", valor("TAXA_DEPRECIACAO_BEM")},
             {"VALOR_DEPRECIACAO_ACUMULADA", valor("VALOR_DEPRECIACAO_ACUMULADA")},
             {"CODIGO_OBJETO_CUSTO_BEM", valor("CODIGO_OBJETO_CUSTO_BEM").toString()},
             {"ID_LOCAL_BEM", valor("ID_LOCAL_BEM").toString()},
             {"RESPONSAVEL_BEM", valor("RESPONSAVEL_BEM")},
             {"ID_BEM", valor("ID_BEM")},
             {"OBSERVACAO_LOCAL_BEM", valor("OBSERVACAO_LOCAL_BEM")},
             {"CODIGO_BEM_INICIAL", codigo.toString()},
             {"VALOR_BASE_CIAP", valor("VALOR_BASE_CIAP_BEM")},
             {"CREDITA_PIS", valor("CREDITA_PIS")},
             {"ALIQUOTA_PIS", valor("ALIQUOTA_PERCENTUAL_PIS")},
             {"CREDITA_COFINS", valor("CREDITA_COFINS")},
             {"ALIQUOTA_COFINS", valor("ALIQUOTA_PERCENTUAL_COFINS")},
             {"ID_AGREGADO", valor("ID_AGREGADO").toString()},
             {"NUMERO_PARCELA_CIAP_BEM", valor("NUMERO_PARCELA_CIAP_BEM")},
             {"VALOR_ORIGINAL_CIAP_BEM", valor("VALOR_ORIGINAL_CIAP_BEM")}});
}

Decimal PatrimonioItem::QuantidadeLocalizada()
{
    return Decimal::FromDouble(Escalar(QStringLiteral("SELECT NVL(SUM(QUANTIDADE), 0) FROM VORNA_FIS.LOCALIZACAO_BEM "
                                                      "WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM"),
                                       {{"ITEM", Item().FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat()}})
                                   .toDouble());
}

void PatrimonioItem::AtribuiObjetosCusto(double item)
{
    std::vector<LocalizacaoBem> locais;
    Q_Localizacao_Bem->Close();
    Q_Localizacao_Bem->ParamByName(u"SEQUENCIAL_ITEM_ENTRADA").SetAsFloat(item);
    Q_Localizacao_Bem->Open();
    for (Q_Localizacao_Bem->First(); !Q_Localizacao_Bem->Eof(); Q_Localizacao_Bem->Next())
        locais.push_back({Q_Localizacao_Bem->FieldByName(u"CODIGO_OBJETO_CUSTO").Value(),
                          int(Q_Localizacao_Bem->FieldByName(u"QUANTIDADE").AsInteger())});
    if (locais.empty())
        return;
    auto bens = core::ConsultaDataBase(
        QStringLiteral("SELECT ID_BEM FROM VORNA_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM ORDER BY ID_BEM"));
    bens->ParamByName(u"ITEM").SetAsFloat(item);
    bens->Open();
    std::vector<QVariant> ids;
    for (; !bens->Eof(); bens->Next())
        ids.push_back(bens->Fields(0).Value());
    const auto objetos = ObjetosCustoDosBens(locais, int(ids.size()));
    NumaTransacao(Item().GetDatabase(), [&] {
        for (size_t i = 0; i < ids.size(); ++i)
            if (objetos[i])
                Executa(QStringLiteral("UPDATE VORNA_FIS.BEM SET CODIGO_OBJETO_CUSTO = :OBJETO WHERE ID_BEM = :BEM"),
                        {{"OBJETO", *objetos[i]}, {"BEM", ids[i]}});
    });
}

void PatrimonioItem::b_AdicionaHistoricoClick()
{
    if (Editando())
        gravaItem_();
    Q_Localizacao_Bem->Append();
}

void PatrimonioItem::b_ExcluiHistoricoClick()
{
    if (Editando())
        gravaItem_();
    if (Q_Localizacao_Bem->IsEmpty() ||
        ui::MessageDlg(QStringLiteral("Deseja excluir registro?"), ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    Q_Localizacao_Bem->Delete();
}

} // namespace ne::entry_invoice
