/*
 * Edits one row of an item's financial distribution as a trip expense. The edits write into the
 * row's dataset, and leaving one looks its code up, fills the columns that depend on it and moves
 * the focus on. A search button takes the picked code through the same exit check, so typed and
 * searched codes obey the same rules. The account decides whether the row may have a cost object,
 * and the vehicle supplies one when the row still lacks it. Amounts are totalled by the
 * distribution object given to the constructor, which is asked to recalculate when they may have
 * changed.
 */
#include "entry_invoice/item/objeto_custo_viagem.h"

#include "core/u_vorna_db.h"
#include "entry_invoice/item/distribuicao_financeira.h"
#include "entry_invoice/item/distribuicao_regras.h"
#include "entry_invoice/item/linha_despesa_viagem.h"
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

TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem(
    QWidget* owner, DistribuicaoFinanceiraItem& distribuicao)
    : TF_DetailGrid2(owner, QStringLiteral("F_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem")),
      distribuicao_(distribuicao)
{
    SetCaption(QStringLiteral("Detalhes da Distribuição Financeira"));
    resize(620, 330);
    DBText3 = new ui::Label(this, QStringLiteral("DBText3"));
    DBText3->SetBounds(8, 48, 260, 16);
    DBText4 = new ui::Label(this, QStringLiteral("DBText4"));
    DBText4->SetBounds(8, 66, 260, 16);
    DBText4->SetFontColor(Qt::red);
    // This constructor does not assign the edit pointers itself, so these two calls must stay
    // ahead of the loop and the F3 pairing below, which use them.
    campos_ = MontaCamposDespesaViagem(this, distribuicao.DS_Objeto_Custo_Empenho, QStringLiteral("VALOR"));
    LigaCamposDespesaViagem(*this, campos_);
    for (ui::DBEdit* e : {DBEdit3, dbeQuantidade})
        e->OnExit = [this] {
            // Both edits test DBEdit3: while the amount is locked or hidden, leaving either one
            // recalculates nothing.
            if (DBEdit3->CanFocus())
                distribuicao_.Atualiza_Valores();
        };
    BuscaComF3({{DBEdit2, b_empenho}, {DBEdit4, b_equipamento}, {DBEdit1, b_objeto_custo}});
}

bool TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::Editando() const
{
    // The pointer is tested first, so this can be asked before a dataset is attached. Browse state
    // counts as not editing, which keeps the exit checks from writing to a row that is only shown.
    return MainTable && (MainTable->State() == data::dsEdit || MainTable->State() == data::dsInsert);
}

QVariant TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::Empresa() const
{
    // The company comes from the invoice, not from the row; accounts and the commission rule are
    // looked up for it.
    return distribuicao_.Nota().FieldByName(u"CODIGO_EMPRESA").Value();
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::MostraTotais()
{
    DBText3->SetCaption(QStringLiteral("Distribuído R$ ") +
                        FormatFloat(u",0.00", distribuicao_.Distribuido().ToDouble()));
    DBText4->SetCaption(QStringLiteral("A Distribuir R$ ") +
                        FormatFloat(u",0.00", distribuicao_.AADistribuir().ToDouble()));
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::Aviso(const QString& texto)
{
    ui::MessageDlg(texto, ui::mtWarning, ui::mbOK);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::FormShow()
{
    // This label is not bound to the row, so the previous row's trip would stay on it when a new
    // row starts.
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
    FocaSePuder(dbeIdViagem);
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
    // Both deduction boxes need a trip: with ID_VIAGEM null they stay disabled even while the rest
    // of the row can be edited.
    const bool comViagem = !distribuicao_.Q_Objeto_Custo_Empenho->FieldByName(u"ID_VIAGEM").IsNull();
    DBCheckBox1->SetEnabled(edita && comViagem);
    DBCheckBox2->SetEnabled(edita && comViagem);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::B_NovoClick()
{
    // Tested before the base class starts the new row, so a refusal leaves the current row
    // untouched.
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
    // Taking the focus first lets the edit being left run its own exit check before the search
    // opens.
    FocaSePuder(dbeIdViagem);
    const QVariant viagem = forms::F_PesquisaGlobal5->Open(SqlViagensAbertas(), 1, 2, 3, forms::pgWordSearch);
    ViagemEscolhida(*MainTable, viagem, Editando(), [this] { dbeIdViagemExit(); });
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::dbeIdViagemExit()
{
    // A null trip is handed on as an empty text. The listed controls are those the trip check may
    // have to open or lock.
    const QVariant id = MainTable->FieldByName(u"ID_VIAGEM").Value();
    VerificaViagemDespesa(*MainTable, campos_, id.isNull() ? QString() : id.toString(),
                          {DBEdit4, b_equipamento, dbeQuantidade, DBCheckBox1, DBCheckBox2},
                          [this](const QString& texto) { Aviso(texto); });
}

// ------------------------------------------------------------------ vehicle

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::b_equipamentoClick()
{
    if (!b_equipamento->Enabled())
        return;
    // The vehicles of the row's trip.
    forms::TF_PesquisaGlobal& pesquisa = *forms::F_PesquisaGlobal;
    // The search form is shared by the whole program, so its text, parameter, result column and
    // search mode are set again for each use.
    pesquisa.Query->Close();
    pesquisa.Query->SQL().SetText(SqlVeiculosDaViagem());
    pesquisa.Query->ParamByName(u"VIAGEM").SetAsFloat(MainTable->FieldByName(u"ID_VIAGEM").AsFloat());
    pesquisa.ResultField = 1;
    pesquisa.WordSearch = false;
    VeiculoEscolhido(*MainTable, campos_, pesquisa.Open(), Editando(), [this] { DBEdit4Exit(); });
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::DBEdit4Exit()
{
    const QVariant codigo = MainTable->FieldByName(u"CODIGO_BEM").Value();
    if (codigo.isNull() || !Editando())
        return;
    const std::vector<QVariant> bem = BemDespesa(codigo);
    if (bem.empty()) {
        Aviso(QStringLiteral("Bem inválido ou não cadastrado."));
        // A refused code is cleared before the focus returns. Abort raises a silent exception, so
        // neither the lines below nor the rest of a calling search handler run.
        MainTable->FieldByName(u"CODIGO_BEM").Clear();
        FocaSePuder(DBEdit4);
        Abort();
    }
    MainTable->FieldByName(u"ID_BEM").SetValue(bem[0]);
    MainTable->FieldByName(u"DESCRICAO_BEM").SetValue(bem[1]);
    ObjetoCustoDoVeiculo();
    // The account may be locked; the focus then goes straight to the quantity.
    FocaSePuder(DBEdit2->Enabled() ? static_cast<ui::Control*>(DBEdit2) : dbeQuantidade);
}

// The vehicle's cost object, for a row that has none yet.
void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::ObjetoCustoDoVeiculo()
{
    // DBEdit1 is enabled only when the account takes a cost object. A vehicle chosen before the
    // account therefore changes nothing here, and DBEdit2Exit calls again once the account is
    // known. A row with cost object 45 keeps it, whatever the vehicle's own is.
    if (!Editando() || !DBEdit1->Enabled() || MainTable->FieldByName(u"CODIGO_BEM").AsFloat() <= 0 ||
        MainTable->FieldByName(u"CODIGO_EMPENHO").AsFloat() <= 0 ||
        MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").AsFloat() > 0)
        return;
    const QVariant objeto = ObjetoCustoDoEquipamento(MainTable->FieldByName(u"CODIGO_BEM").Value());
    if (objeto.toDouble() <= 0)
        return;
    MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(objeto);
    // Setting the field from code fires no exit event, so the check is run by hand.
    DBEdit1Exit();
}

// ------------------------------------------------------------------ account

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::b_empenhoClick()
{
    if (!b_empenho->Enabled())
        return;
    FocaSePuder(DBEdit2);
    forms::TF_PesquisaGlobal& pesquisa = *forms::F_PesquisaGlobal;
    pesquisa.Query->Close();
    // Grouping by code with MIN on the description lists an account once even when the joined
    // tables return it several times.
    pesquisa.Query->SQL().SetText(
        QStringLiteral("SELECT E.CODIGO_EMPENHO \"Código\", MIN(E.DESCRICAO) \"Descrição\" ") +
        SqlCompromissoDaEmpresa(true, true) +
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
    // A null POSSUI_CENTRO_CUSTO is read as 0, so such an account takes no cost object.
    const std::vector<QVariant> dados =
        PrimeiraLinha(QStringLiteral("SELECT E.DESCRICAO, NVL(C.POSSUI_CENTRO_CUSTO, 0) ") +
                          SqlCompromissoDaEmpresa(false, false) +
                          QStringLiteral(" AND E.CODIGO_EMPENHO = :EMPENHO"),
                      {{"EMPRESA", Empresa()}, {"EMPENHO", conta.Value()}});
    if (dados.empty()) {
        conta.Clear();
        MainTable->FieldByName(u"DESCRICAO_EMPENHO").Clear();
        Aviso(QStringLiteral("ATENÇÃO: Conta Contábil informada inválida!"));
        FocaSePuder(DBEdit2);
        Abort();
    }
    const bool centroCusto = dados[1].toInt() != 0;
    DBEdit1->SetEnabled(centroCusto);
    b_objeto_custo->SetEnabled(centroCusto);
    DBEdit1->SetColor(ui::ColorFromName(QString::fromLatin1(centroCusto ? "clWindow" : "clMenu")));
    // A cost object left from the previous account may not stay on an account without a cost
    // centre.
    if (!centroCusto) {
        MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").Clear();
        MainTable->FieldByName(u"DESCRICAO_OBJETO_CUSTO").Clear();
    }
    MainTable->FieldByName(u"DESCRICAO_EMPENHO").SetValue(dados[0]);
    // Must follow the enabling of DBEdit1 above, whose state this call tests.
    ObjetoCustoDoVeiculo();
    // The commission rule, once per account chosen.
    if (DeducaoComissaoAtiva(Empresa()) && conta.Value() != v_codigo_conta_contabil_old) {
        // The question is asked only for a stored row and a user listed for this company;
        // otherwise the rule applies without asking.
        const bool confirma =
            MainTable->State() == data::dsEdit &&
            !Escalar(QStringLiteral("SELECT 1 FROM VORNA_VEN.USUARIO_DEDUCAO_AUTOMATICA WHERE CODIGO_EMPRESA = :EMPRESA "
                                    "AND USUARIO = UPPER(TRIM(USER))"),
                     {{"EMPRESA", Empresa()}})
                 .isNull();
        if (confirma && ui::MessageDlg(QStringLiteral("Essa operação pode alterar também o campo \"Deduzir da Comissão "
                                                      "do Motorista\"! Confirma a alteração?"),
                                       ui::mtConfirmation, ui::mbYesNo) != ui::mrYes) {
            // Cancel drops every pending change of the row, not just the account, and Edit reopens
            // it. The remembered account is left as it was, so choosing the new one again asks
            // again.
            MainTable->Cancel();
            MainTable->Edit();
            return;
        }
        // The box is ticked here but never unticked: an account that does not deduct leaves it as
        // it was.
        if (ContaDeduzComissao(Empresa(), conta.Value()))
            MainTable->FieldByName(u"VIAGEM_DESCONTAR_COMISSAO").SetValue(1);
        // Remembering the account means that leaving the field again does not tick a box the user
        // has since cleared.
        v_codigo_conta_contabil_old = conta.Value();
    }
    FocaSePuder(DBEdit1->Enabled() ? static_cast<ui::Control*>(DBEdit1) : dbeQuantidade);
}

// ------------------------------------------------------------------ cost object

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::b_objeto_custoClick()
{
    if (!b_objeto_custo->Enabled())
        return;
    FocaSePuder(DBEdit1);
    const QVariant objeto = forms::F_PesquisaGlobal5->Open(SqlObjetosCustoAtivos(), 1, 2, 3, forms::pgWordSearch);
    if (Editando())
        MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(objeto);
    DBEdit1Exit();
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Viagem::DBEdit1Exit()
{
    if (!Editando())
        return;
    // The check reports through the callback, so its warnings appear as this dialog's own.
    VerificaObjetoCustoDespesa(*MainTable, campos_, [this](const QString& texto) { Aviso(texto); });
}

} // namespace ne::entry_invoice
