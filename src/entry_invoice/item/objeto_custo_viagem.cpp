#include "entry_invoice/item/objeto_custo_viagem.h"

#include "core/u_vorna_db.h"
#include "entry_invoice/item/distribuicao_financeira.h"
#include "entry_invoice/item/distribuicao_regras.h"
#include "entry_invoice/item/objeto_custo_detalhe.h"
#include "entry_invoice/record/consulta.h"
#include "forms/pesquisa_global.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

namespace ne::entry_invoice {
namespace {

// A commitment whose ledger account is the company's (or its head
// company's), has no child accounts and belongs to an active financial
// commitment; `frota` also asks for a fleet-cost account.
QString ContaDaEmpresa(bool frota)
{
    return QStringLiteral("FROM VORNA_GER.EMPENHO E JOIN VORNA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO "
                          "WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 "
                          "AND (C.CODIGO_EMPRESA = :EMPRESA OR C.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA "
                          "FROM VORNA_FIS.FILIAL F WHERE F.CODIGO_EMPRESA_FILIAL = :EMPRESA)) "
                          "AND NOT EXISTS (SELECT 1 FROM VORNA_FIS.CONTA_CONTABIL X WHERE X.CONTA_PAI = C.CONTA "
                          "AND X.CODIGO_EMPRESA = C.CODIGO_EMPRESA)") +
           (frota ? QStringLiteral(" AND C.CUSTO_FROTA IS NOT NULL") : QString());
}

} // namespace

TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem(
    QWidget* owner, DistribuicaoFinanceiraItem& distribuicao)
    : TF_DetailGrid2(owner, QStringLiteral("F_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem")),
      distribuicao_(distribuicao)
{
    SetCaption(QStringLiteral("Detalhes da Distribuição Financeira"));
    resize(620, 330);
    data::DataSource* linha = distribuicao.DS_Objeto_Custo_Empenho;
    auto rotulo = [this](const QString& texto, int x, int y, int w = 110) {
        auto* l = new ui::Label(this, {}, texto);
        l->SetBounds(x, y, w, 16);
        return l;
    };
    auto codigo = [this, linha, &rotulo](const QString& titulo, const char* edit, const char* campo, const char* botao,
                                         const char* texto, const char* campoTexto, int y, ui::DBEdit*& e,
                                         ui::SpeedButton*& b, ui::DBText*& t) {
        rotulo(titulo, 8, y + 3);
        e = new ui::DBEdit(this, QString::fromLatin1(edit), linha, QString::fromLatin1(campo));
        e->SetBounds(120, y, 90, 22);
        b = new ui::SpeedButton(this, QString::fromLatin1(botao), QStringLiteral("..."));
        b->SetBounds(212, y, 24, 22);
        b->setFocusPolicy(Qt::NoFocus);
        t = new ui::DBText(this, QString::fromLatin1(texto), linha, QString::fromLatin1(campoTexto));
        t->SetBounds(242, y + 3, 360, 18);
    };
    DBText3 = new ui::Label(this, QStringLiteral("DBText3"));
    DBText3->SetBounds(8, 48, 260, 16);
    DBText4 = new ui::Label(this, QStringLiteral("DBText4"));
    DBText4->SetBounds(8, 66, 260, 16);
    DBText4->SetFontColor(Qt::red);
    rotulo(QStringLiteral("Valor"), 300, 48, 60);
    DBEdit3 = new ui::DBEdit(this, QStringLiteral("DBEdit3"), linha, QStringLiteral("VALOR"));
    DBEdit3->SetBounds(300, 64, 110, 22);
    rotulo(QStringLiteral("Viagem"), 8, 97);
    dbeIdViagem = new ui::DBEdit(this, QStringLiteral("dbeIdViagem"), linha, QStringLiteral("ID_VIAGEM"));
    dbeIdViagem->SetBounds(120, 94, 90, 22);
    btnViagem = new ui::SpeedButton(this, QStringLiteral("btnViagem"), QStringLiteral("..."));
    btnViagem->SetBounds(212, 94, 24, 22);
    lblViagem = new ui::Label(this, QStringLiteral("lblViagem"));
    lblViagem->SetBounds(242, 97, 360, 16);
    codigo(QStringLiteral("Bem"), "DBEdit4", "CODIGO_BEM", "b_equipamento", "DBText5", "DESCRICAO_BEM", 124, DBEdit4,
           b_equipamento, DBText5);
    codigo(QStringLiteral("Conta Contábil"), "DBEdit2", "CODIGO_EMPENHO", "b_empenho", "DBText2", "DESCRICAO_EMPENHO",
           154, DBEdit2, b_empenho, DBText2);
    codigo(QStringLiteral("Objeto Custo"), "DBEdit1", "CODIGO_OBJETO_CUSTO", "b_objeto_custo", "DBText1",
           "DESCRICAO_OBJETO_CUSTO", 184, DBEdit1, b_objeto_custo, DBText1);
    rotulo(QStringLiteral("Quantidade"), 8, 217);
    dbeQuantidade = new ui::DBEdit(this, QStringLiteral("dbeQuantidade"), linha, QStringLiteral("QUANTIDADE_OS_MANUTENCAO"));
    dbeQuantidade->SetBounds(120, 214, 90, 22);
    auto* grupo = new ui::GroupBox(this, QStringLiteral("GroupBox2"), QStringLiteral(" Despesa de Viagem "));
    grupo->SetBounds(4, 246, 610, 50);
    DBCheckBox1 = new ui::DBCheckBox(grupo, QStringLiteral("DBCheckBox1"), QStringLiteral("Descontar Adiantamento"), linha,
                                     QStringLiteral("VIAGEM_DESCONTAR_ADIANTAMENTO"));
    DBCheckBox1->SetBounds(8, 20, 200, 20);
    DBCheckBox2 = new ui::DBCheckBox(grupo, QStringLiteral("DBCheckBox2"),
                                     QStringLiteral("Deduzir da Comissão do Motorista"), linha,
                                     QStringLiteral("VIAGEM_DESCONTAR_COMISSAO"));
    DBCheckBox2->SetBounds(220, 20, 260, 20);

    dbeIdViagem->OnExit = [this] { dbeIdViagemExit(); };
    DBEdit4->OnExit = [this] { DBEdit4Exit(); };
    DBEdit2->OnExit = [this] { DBEdit2Exit(); };
    DBEdit1->OnExit = [this] { DBEdit1Exit(); };
    for (ui::DBEdit* e : {DBEdit3, dbeQuantidade})
        e->OnExit = [this] {
            if (DBEdit3->CanFocus())
                distribuicao_.Atualiza_Valores();
        };
    btnViagem->OnClick = [this] { btnViagemClick(); };
    b_equipamento->OnClick = [this] { b_equipamentoClick(); };
    b_empenho->OnClick = [this] { b_empenhoClick(); };
    b_objeto_custo->OnClick = [this] { b_objeto_custoClick(); };
    for (auto [edit, botao] : {std::pair{DBEdit2, b_empenho}, {DBEdit4, b_equipamento}, {DBEdit1, b_objeto_custo}})
        edit->OnKeyDown = [botao](int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_F3 && botao->Enabled())
                botao->FireClick();
        };
}

bool TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::Editando() const
{
    return MainTable && (MainTable->State() == data::dsEdit || MainTable->State() == data::dsInsert);
}

QVariant TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::Empresa() const
{
    return distribuicao_.Nota().FieldByName(u"CODIGO_EMPRESA").Value();
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::Foca(ui::Control* controle)
{
    if (controle->CanFocus())
        controle->SetFocus();
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::MostraTotais()
{
    DBText3->SetCaption(QStringLiteral("Distribuído R$ ") +
                        FormatFloat(u",0.00", distribuicao_.Distribuido().ToDouble()));
    DBText4->SetCaption(QStringLiteral("A Distribuir R$ ") +
                        FormatFloat(u",0.00", distribuicao_.AADistribuir().ToDouble()));
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::HabilitaViagem(bool habilitada)
{
    for (ui::Control* c : std::initializer_list<ui::Control*>{DBEdit4, b_equipamento, dbeQuantidade, DBCheckBox1,
                                                              DBCheckBox2})
        c->SetEnabled(habilitada);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::FormShow()
{
    if (MainTable->State() == data::dsInsert)
        lblViagem->SetCaption(QString());
    plano_contas_unificado = core::LeConfiguracao(QStringLiteral("PLANO_CONTAS_UNIFICADO")).toInt();
    FirstTabField = DBEdit3;
    distribuicao_.Atualiza_Valores();
    TF_DetailGrid2::FormShow();
    // A stored row's account decides its cost object again.
    if (MainTable->State() == data::dsEdit && plano_contas_unificado == 1)
        verifica_conta_contabil(MainTable->FieldByName(u"CODIGO_EMPENHO").Value());
    AplicaModo();
    Foca(dbeIdViagem);
}

ContaDoEmpenho TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::verifica_conta_contabil(const QVariant& empenho)
{
    return AplicaContaAoObjetoCusto(*MainTable, empenho, Empresa(), *DBEdit1, *b_objeto_custo);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::AplicaModo()
{
    const bool edita = !ModoConsulta;
    for (ui::Control* c : std::initializer_list<ui::Control*>{btnViagem, b_equipamento, b_empenho, b_objeto_custo, DBEdit3,
                                                              dbeIdViagem, DBEdit4, DBEdit2, DBEdit1, dbeQuantidade})
        c->SetEnabled(edita);
    B_Novo->SetVisible(edita);
    B_Grava->SetVisible(edita);
    const bool comViagem = !distribuicao_.Q_Objeto_Custo_Empenho->FieldByName(u"ID_VIAGEM").IsNull();
    DBCheckBox1->SetEnabled(edita && comViagem);
    DBCheckBox2->SetEnabled(edita && comViagem);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::B_NovoClick()
{
    if (SemSaldoParaDistribuir(distribuicao_.AADistribuir(), distribuicao_.Distribuido())) {
        ui::MessageDlg(QStringLiteral("Não há mais Saldo a ser Distribuído!"), ui::mtWarning, ui::mbOK);
        return;
    }
    TF_DetailGrid2::B_NovoClick();
    distribuicao_.Atualiza_Valores();
}

// ------------------------------------------------------------------ trip

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::btnViagemClick()
{
    if (!btnViagem->Enabled())
        return;
    Foca(dbeIdViagem);
    const QVariant viagem = forms::F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT /*PRG #9143*/ V.ID_CTE_VIAGEM \"Código\", V.DATA_EMISSAO \"Data Emissão\", "
                       "V.DATA_ENTREGA \"Data Entrega\", EM.NOME \"Emitente\", E.PLACA \"Veículo\", "
                       "(SELECT F.NOME FROM VORNA_FIS.CTE_VIAGEM_MOTORISTA M JOIN VORNA_RH.FUNCIONARIO F "
                       "ON F.CODIGO_FUNCIONARIO = M.CODIGO_FUNCIONARIO WHERE M.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM "
                       "AND M.ID_CTE_VIAGEM_MOTORISTA = (SELECT MIN(M2.ID_CTE_VIAGEM_MOTORISTA) FROM "
                       "VORNA_FIS.CTE_VIAGEM_MOTORISTA M2 WHERE M2.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM)) \"Motorista\", "
                       "V.SUBCONTRATADO \"Subcontratado\", (SELECT COUNT(*) FROM VORNA_FIS.CTE C "
                       "WHERE C.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM) \"Qtde CT-e\" FROM VORNA_FIS.CTE_VIAGEM V "
                       "LEFT JOIN VORNA_VEN.ENTIDADE EM ON EM.ID_ENTIDADE = V.ID_ENTIDADE_EMITENTE "
                       "LEFT JOIN VORNA_FRO.EQUIPAMENTO E ON E.CODIGO_EQUIPAMENTO = V.CODIGO_VEICULO "
                       "WHERE V.SITUACAO = 'P' ORDER BY V.ID_CTE_VIAGEM DESC"),
        1, 2, 3, forms::pgWordSearch);
    if (viagem.isNull() || !Editando())
        return;
    MainTable->FieldByName(u"ID_VIAGEM").SetValue(viagem);
    dbeIdViagemExit();
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::dbeIdViagemExit()
{
    if (!dbeIdViagem->CanFocus())
        return;
    lblViagem->SetCaption(QString());
    const QVariant id = MainTable->FieldByName(u"ID_VIAGEM").Value();
    if (id.isNull())
        return;
    const std::vector<QVariant> viagem =
        PrimeiraLinha(QStringLiteral("SELECT SITUACAO, DATA_EMISSAO, DATA_ENTREGA FROM VORNA_FIS.CTE_VIAGEM "
                                     "WHERE ID_CTE_VIAGEM = :VIAGEM AND SITUACAO <> 'C'"),
                      {{"VIAGEM", id}});
    if (viagem.empty()) {
        ui::MessageDlg(QStringLiteral("Viagem inválida ou não cadastrada."), ui::mtWarning, ui::mbOK);
        HabilitaViagem(false);
        Foca(dbeIdViagem);
        Abort();
    }
    if (viagem[0].toString() != u"P") {
        ui::MessageDlg(QStringLiteral("Atenção! Viagem ") + id.toString() +
                           QStringLiteral(" está fechada,  por favor verifique!"),
                       ui::mtWarning, ui::mbOK);
        MainTable->FieldByName(u"ID_VIAGEM").Clear();
        Foca(dbeIdViagem);
        Abort();
    }
    lblViagem->SetCaption(QStringLiteral("Emissão: ") + viagem[1].toDateTime().toString(QStringLiteral("dd/MM/yyyy")) +
                          QStringLiteral(" - Entrega: ") +
                          viagem[2].toDateTime().toString(QStringLiteral("dd/MM/yyyy")));
    HabilitaViagem(true);
    Foca(DBEdit4);
}

// ------------------------------------------------------------------ vehicle

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::b_equipamentoClick()
{
    if (!b_equipamento->Enabled())
        return;
    // The vehicles of the row's trip.
    forms::TF_PesquisaGlobal& pesquisa = *forms::F_PesquisaGlobal;
    pesquisa.Query->Close();
    pesquisa.Query->SQL().SetText(QStringLiteral(
        "SELECT /*PRG#9134*/ E.CODIGO_EQUIPAMENTO \"Código\", B.DESCRICAO \"Descricao\", E.PLACA \"Placa\" "
        "FROM VORNA_FRO.EQUIPAMENTO E JOIN VORNA_FIS.BEM B ON B.CODIGO_BEM = E.CODIGO_EQUIPAMENTO "
        "JOIN VORNA_FIS.CTE_VIAGEM V ON E.CODIGO_EQUIPAMENTO IN (V.CODIGO_VEICULO, V.CODIGO_VEICULO2, "
        "V.CODIGO_VEICULO3, V.CODIGO_VEICULO4) WHERE V.ID_CTE_VIAGEM = :VIAGEM ORDER BY B.DESCRICAO"));
    pesquisa.Query->ParamByName(u"VIAGEM").SetAsFloat(MainTable->FieldByName(u"ID_VIAGEM").AsFloat());
    pesquisa.ResultField = 1;
    pesquisa.WordSearch = false;
    const QVariant bem = pesquisa.Open();
    Foca(DBEdit4);
    if (!bem.isNull() && Editando())
        MainTable->FieldByName(u"CODIGO_BEM").SetValue(bem);
    DBEdit4Exit();
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::DBEdit4Exit()
{
    const QVariant codigo = MainTable->FieldByName(u"CODIGO_BEM").Value();
    if (codigo.isNull() || !Editando())
        return;
    const std::vector<QVariant> bem = PrimeiraLinha(
        QStringLiteral("SELECT ID_BEM, DESCRICAO FROM VORNA_FIS.BEM WHERE CODIGO_BEM = :CODIGO"), {{"CODIGO", codigo}});
    if (bem.empty()) {
        ui::MessageDlg(QStringLiteral("Bem inválido ou não cadastrado."), ui::mtWarning, ui::mbOK);
        MainTable->FieldByName(u"CODIGO_BEM").Clear();
        Foca(DBEdit4);
        Abort();
    }
    MainTable->FieldByName(u"ID_BEM").SetValue(bem[0]);
    MainTable->FieldByName(u"DESCRICAO_BEM").SetValue(bem[1]);
    ObjetoCustoDoVeiculo();
    Foca(DBEdit2->Enabled() ? static_cast<ui::Control*>(DBEdit2) : dbeQuantidade);
}

// The vehicle's cost object, for a row that has none yet.
void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::ObjetoCustoDoVeiculo()
{
    if (!Editando() || !DBEdit1->Enabled() || MainTable->FieldByName(u"CODIGO_BEM").AsFloat() <= 0 ||
        MainTable->FieldByName(u"CODIGO_EMPENHO").AsFloat() <= 0 ||
        MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").AsFloat() > 0)
        return;
    const QVariant objeto = Escalar(QStringLiteral("SELECT CODIGO_OBJETO_CUSTO FROM VORNA_FRO.EQUIPAMENTO "
                                                   "WHERE CODIGO_EQUIPAMENTO = :CODIGO"),
                                    {{"CODIGO", MainTable->FieldByName(u"CODIGO_BEM").Value()}});
    if (objeto.toDouble() <= 0)
        return;
    MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(objeto);
    DBEdit1Exit();
}

// ------------------------------------------------------------------ account

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::b_empenhoClick()
{
    if (!b_empenho->Enabled())
        return;
    Foca(DBEdit2);
    forms::TF_PesquisaGlobal& pesquisa = *forms::F_PesquisaGlobal;
    pesquisa.Query->Close();
    pesquisa.Query->SQL().SetText(QStringLiteral("SELECT E.CODIGO_EMPENHO \"Código\", MIN(E.DESCRICAO) \"Descrição\" ") +
                                  ContaDaEmpresa(true) +
                                  QStringLiteral(" GROUP BY E.CODIGO_EMPENHO ORDER BY E.CODIGO_EMPENHO"));
    pesquisa.Query->ParamByName(u"EMPRESA").SetAsFloat(Empresa().toDouble());
    pesquisa.ResultField = 1;
    pesquisa.WordSearch = false;
    const QVariant conta = pesquisa.Open();
    if (Editando())
        MainTable->FieldByName(u"CODIGO_EMPENHO").SetValue(conta);
    DBEdit2Exit();
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::DBEdit2Exit()
{
    if (!Editando())
        return;
    data::Field& conta = MainTable->FieldByName(u"CODIGO_EMPENHO");
    if (conta.IsNull()) {
        MainTable->FieldByName(u"DESCRICAO_EMPENHO").Clear();
        return;
    }
    const std::vector<QVariant> dados =
        PrimeiraLinha(QStringLiteral("SELECT E.DESCRICAO, NVL(C.POSSUI_CENTRO_CUSTO, 0) ") + ContaDaEmpresa(false) +
                          QStringLiteral(" AND E.CODIGO_EMPENHO = :EMPENHO"),
                      {{"EMPRESA", Empresa()}, {"EMPENHO", conta.Value()}});
    if (dados.empty()) {
        conta.Clear();
        MainTable->FieldByName(u"DESCRICAO_EMPENHO").Clear();
        ui::MessageDlg(QStringLiteral("ATENÇÃO: Conta Contábil informada inválida!"), ui::mtWarning, ui::mbOK);
        Foca(DBEdit2);
        Abort();
    }
    const bool centroCusto = dados[1].toInt() != 0;
    DBEdit1->SetEnabled(centroCusto);
    b_objeto_custo->SetEnabled(centroCusto);
    DBEdit1->SetColor(ui::ColorFromName(QString::fromLatin1(centroCusto ? "clWindow" : "clMenu")));
    if (!centroCusto) {
        MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").Clear();
        MainTable->FieldByName(u"DESCRICAO_OBJETO_CUSTO").Clear();
    }
    MainTable->FieldByName(u"DESCRICAO_EMPENHO").SetValue(dados[0]);
    ObjetoCustoDoVeiculo();
    // The commission rule, once per account chosen.
    const bool deducao = Escalar(QStringLiteral("SELECT NVL(ATIVAR_DEDUCAO_COMISSAO, 0) FROM VORNA_VEN.PARAMETROS "
                                                "WHERE CODIGO_EMPRESA = :EMPRESA"),
                                 {{"EMPRESA", Empresa()}})
                              .toInt() == 1;
    if (deducao && conta.Value() != v_codigo_conta_contabil_old) {
        const bool confirma =
            MainTable->State() == data::dsEdit &&
            !Escalar(QStringLiteral("SELECT 1 FROM VORNA_VEN.USUARIO_DEDUCAO_AUTOMATICA WHERE CODIGO_EMPRESA = :EMPRESA "
                                    "AND USUARIO = UPPER(TRIM(USER))"),
                     {{"EMPRESA", Empresa()}})
                 .isNull();
        if (confirma && ui::MessageDlg(QStringLiteral("Essa operação pode alterar também o campo \"Deduzir da Comissão "
                                                      "do Motorista\"! Confirma a alteração?"),
                                       ui::mtConfirmation, ui::mbYesNo) != ui::mrYes) {
            MainTable->Cancel();
            MainTable->Edit();
            return;
        }
        if (!Escalar(QStringLiteral("SELECT 1 FROM VORNA_VEN.CONTAS_DEDUCAO_AUTOMATICA_COM WHERE CODIGO_EMPRESA = "
                                    ":EMPRESA AND CODIGO_CONTA_CONTABIL = :CONTA"),
                     {{"EMPRESA", Empresa()}, {"CONTA", conta.Value()}})
                 .isNull())
            MainTable->FieldByName(u"VIAGEM_DESCONTAR_COMISSAO").SetValue(1);
        v_codigo_conta_contabil_old = conta.Value();
    }
    Foca(DBEdit1->Enabled() ? static_cast<ui::Control*>(DBEdit1) : dbeQuantidade);
}

// ------------------------------------------------------------------ cost object

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::b_objeto_custoClick()
{
    if (!b_objeto_custo->Enabled())
        return;
    Foca(DBEdit1);
    const QVariant objeto = forms::F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT O.CODIGO_OBJETO_CUSTO \"Código\", O.DESCRICAO \"Descrição\" FROM VORNA_GER.OBJETO_CUSTO O "
                       "WHERE O.ATIVO = 1 ORDER BY O.DESCRICAO"),
        1, 2, 3, forms::pgWordSearch);
    if (Editando())
        MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(objeto);
    DBEdit1Exit();
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::DBEdit1Exit()
{
    if (!Editando())
        return;
    if (MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").IsNull()) {
        Foca(dbeQuantidade);
        return;
    }
    const QVariant descricao =
        Escalar(QStringLiteral("SELECT DESCRICAO FROM VORNA_GER.OBJETO_CUSTO WHERE CODIGO_OBJETO_CUSTO = :OBJETO"),
                {{"OBJETO", MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").Value()}});
    if (descricao.toString().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Objeto de Custo inválido ou não cadastrado."), ui::mtWarning, ui::mbOK);
        Foca(DBEdit1);
        Abort();
    }
    MainTable->FieldByName(u"DESCRICAO_OBJETO_CUSTO").SetValue(descricao);
    Foca(dbeQuantidade);
}

} // namespace ne::entry_invoice
