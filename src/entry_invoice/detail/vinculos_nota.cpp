#include "entry_invoice/detail/vinculos_nota.h"

#include "entry_invoice/detail/detalhes_nota.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/consulta.h"

#include "core/u_vorna_db.h"
#include "entry_invoice/detail/pesquisa_nota.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include <QScopeGuard>

namespace ne::entry_invoice {

namespace {

ui::SpeedButton* Botao(QWidget* pai, const char* nome, const QString& texto, int x, int y, int largura)
{
    auto* b = new ui::SpeedButton(pai, QString::fromLatin1(nome), texto);
    b->SetBounds(x, y, largura, 22);
    return b;
}

} // namespace

VinculosNota::VinculosNota(TF_Nota_Entrada_Detalhe_Novo& form) : QObject(&form), f_(form)
{
    // ---- reception
    f_.PnRecepcao->SetCaption(QString());
    lbRecepcao = new ui::Label(f_.PnRecepcao, QStringLiteral("lbRecepcao"), QStringLiteral("Recepção Produto"));
    lbRecepcao->SetBounds(4, 4, 160, 16);
    DBEdit16 = new ui::DBEdit(f_.PnRecepcao, QStringLiteral("DBEdit16"), f_.DS_Nota, QStringLiteral("ID_RECEPCAO_PRODUTO"));
    DBEdit16->SetBounds(4, 22, 72, 22);
    SpeedButton7 = Botao(f_.PnRecepcao, "SpeedButton7", QStringLiteral("..."), 78, 22, 24);
    DBEdit16->OnExit = [this] { DBEdit16Exit(); };
    SpeedButton7->OnClick = [this] { SpeedButton7Click(); };
    forms::LigaF3(DBEdit16, SpeedButton7);

    // ---- cattle orders
    qryOrdCompAnimais = forms::NovaConsulta(
        this, QStringLiteral("qryOrdCompAnimais"),
        QStringLiteral("SELECT G.ID_NOTA_ENTRADA_ORD_COMP_GADO, G.SEQUENCIAL_NOTA_ENTRADA, G.ID_ORDEM_COMPRA_GADO, "
                       "E.NOME PECUARISTA, P.DESCRICAO PROPRIEDADE, O.VALOR_TOTAL "
                       "FROM VORNA_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO G "
                       "JOIN VORNA_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = G.ID_ORDEM_COMPRA_GADO "
                       "LEFT JOIN VORNA_VEN.ENTIDADE E ON E.ID_ENTIDADE = O.ID_ENTIDADE "
                       "LEFT JOIN VORNA_PEC.PROPRIEDADE_RURAL P ON P.ID_PROPRIEDADE_RURAL = O.ID_PROPRIEDADE_RURAL "
                       "WHERE G.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA ORDER BY G.ID_NOTA_ENTRADA_ORD_COMP_GADO"));
    ui::GroupBox* animais = f_.groupOrdemCompraAnimais;
    animais->SetHeight(104);
    grd_OrdCompAnimais = new ui::DBGrid(animais, QStringLiteral("grd_OrdCompAnimais"), forms::FonteDe(this, qryOrdCompAnimais));
    grd_OrdCompAnimais->SetBounds(4, 44, 224, 56);
    grd_OrdCompAnimais->AddColumn(QStringLiteral("ID_ORDEM_COMPRA_GADO"), QStringLiteral("Ordem"), 48);
    grd_OrdCompAnimais->AddColumn(QStringLiteral("PECUARISTA"), QStringLiteral("Pecuarista"), 90);
    grd_OrdCompAnimais->AddColumn(QStringLiteral("VALOR_TOTAL"), QStringLiteral("Valor"), 80)
        .SetDisplayFormat(QStringLiteral("###,###,##0.00"));
    f_.btnAdicionaOc->OnClick = [this] { btnAdicionaOcClick(); };
    f_.btnExcluiOc->OnClick = [this] { btnExcluiOcClick(); };
    forms::MenuDaGrade(*grd_OrdCompAnimais, "PopupMenuOrdCompAnimais",
                {{"MenuItem21", "Adiciona", "Ins", [this] { btnAdicionaOcClick(); }},
                 {"MenuItem23", "Exclui", "Ctrl+Del", [this] { btnExcluiOcClick(); }}});

    // ---- fuel orders
    Q_OrdemAbastecimento = forms::NovaConsulta(
        this, QStringLiteral("Q_OrdemAbastecimento"),
        QStringLiteral("SELECT A.ID_CTE_VIAGEM_ABASTECIMENTO, A.CODIGO_ORDEM_ABASTECIMENTO, A.ID_CTE_VIAGEM, V.DATA_EMISSAO "
                       "FROM VORNA_FIS.CTE_VIAGEM_ABASTECIMENTO A "
                       "LEFT JOIN VORNA_FIS.CTE_VIAGEM V ON V.ID_CTE_VIAGEM = A.ID_CTE_VIAGEM "
                       "WHERE A.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA ORDER BY A.CODIGO_ORDEM_ABASTECIMENTO"));
    ui::GroupBox* abastecimento = f_.grpOrdemAbastecimento;
    abastecimento->SetHeight(104);
    btnAdicionaOrdemAbastecimento =
        Botao(abastecimento, "btnAdicionaOrdemAbastecimento", QStringLiteral("Adiciona"), 8, 18, 80);
    btnExcluiOrdemAbastecimento = Botao(abastecimento, "btnExcluiOrdemAbastecimento", QStringLiteral("Exclui"), 92, 18, 80);
    grd_OrdemAbastecimento =
        new ui::DBGrid(abastecimento, QStringLiteral("grd_OrdemAbastecimento"), forms::FonteDe(this, Q_OrdemAbastecimento));
    grd_OrdemAbastecimento->SetBounds(4, 44, 224, 56);
    grd_OrdemAbastecimento->AddColumn(QStringLiteral("CODIGO_ORDEM_ABASTECIMENTO"), QStringLiteral("Abastecimento"), 86)
        .SetDisplayFormat(QStringLiteral("#00000"));
    grd_OrdemAbastecimento->AddColumn(QStringLiteral("ID_CTE_VIAGEM"), QStringLiteral("Viagem"), 48);
    grd_OrdemAbastecimento->AddColumn(QStringLiteral("DATA_EMISSAO"), QStringLiteral("Data Emissão"), 80);
    btnAdicionaOrdemAbastecimento->OnClick = [this] { btnAdicionaOrdemAbastecimentoClick(); };
    btnExcluiOrdemAbastecimento->OnClick = [this] { btnExcluiOrdemAbastecimentoClick(); };
    forms::MenuDaGrade(*grd_OrdemAbastecimento, "PopupMenuOrdemAbastecimento",
                {{"MenuItem13", "Adiciona", "Ins", [this] { btnAdicionaOrdemAbastecimentoClick(); }},
                 {"MenuItem15", "Exclui", "Ctrl+Del", [this] { btnExcluiOrdemAbastecimento->Click(); }}});
}

void VinculosNota::FormShow()
{
    forms::ReabrePorNota(*qryOrdCompAnimais, f_.Chave());
    forms::ReabrePorNota(*Q_OrdemAbastecimento, f_.Chave());
}

QVariant VinculosNota::EntidadeFornecedor() const
{
    return Escalar(QStringLiteral("SELECT F.ID_ENTIDADE FROM VORNA_MAT.FORNECEDOR F WHERE F.CODIGO_FORNECEDOR = :FORNECEDOR"),
                   {{"FORNECEDOR", f_.MainTable->FieldByName(u"CODIGO_FORNECEDOR").Value()}});
}

// ------------------------------------------------------------ reception

void VinculosNota::SpeedButton7Click()
{
    if (!SpeedButton7->Enabled())
        return;
    if (DBEdit16->CanFocus())
        DBEdit16->SetFocus();
    data::Query& nota = *f_.MainTable;
    // A reception whose invoice is typed already, or that another invoice
    // took, is not offered; the invoice's own stays.
    const QVariant recepcao = PesquisaGlobal(
        {QStringLiteral("SELECT R.ID_RECEPCAO_PRODUTO \"Código Recepção\", R.DATA_RECEPCAO \"Data\", "
                       "R.NUMERO_ROMANEIO \"Nº Romaneio\" FROM VORNA_VEN.RECEPCAO_PRODUTO R "
                       "WHERE R.CODIGO_EMPRESA = :EMPRESA AND R.ID_ENTIDADE = :ENTIDADE "
                       "AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA N WHERE N.CODIGO_EMPRESA = R.CODIGO_EMPRESA "
                       "AND N.SERIE = R.SERIE AND N.NOTA_ENTRADA = R.NUMERO_NOTA_ENTRADA "
                       "AND N.SEQUENCIAL_NOTA_ENTRADA <> :NOTA) "
                       "AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA N WHERE N.ID_RECEPCAO_PRODUTO = "
                       "R.ID_RECEPCAO_PRODUTO AND N.SEQUENCIAL_NOTA_ENTRADA <> :NOTA)"),
         QStringLiteral("ORDER BY R.DATA_RECEPCAO DESC")},
        {{u"EMPRESA", nota.FieldByName(u"CODIGO_EMPRESA").Value()}, {u"ENTIDADE", EntidadeFornecedor()},
         {u"NOTA", f_.Chave()}},
        1, false);
    if (recepcao.isNull())
        return;
    f_.GaranteEdicao();
    nota.FieldByName(u"ID_RECEPCAO_PRODUTO").SetValue(recepcao);
    DBEdit16Exit();
}

void VinculosNota::DBEdit16Exit()
{
    data::Query& nota = *f_.MainTable;
    data::Field& campo = nota.FieldByName(u"ID_RECEPCAO_PRODUTO");
    if (!f_.Editando() || campo.IsNull())
        return;
    const bool mudou = nota.State() == data::dsInsert || campo.Value() != campo.OldValue();
    const int valida =
        Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.RECEPCAO_PRODUTO R "
                               "WHERE R.ID_RECEPCAO_PRODUTO = :RECEPCAO AND R.CODIGO_EMPRESA = :EMPRESA "
                               "AND R.ID_ENTIDADE = :ENTIDADE "
                               "AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA N WHERE N.CODIGO_EMPRESA = "
                               "R.CODIGO_EMPRESA AND N.SERIE = R.SERIE AND N.NOTA_ENTRADA = R.NUMERO_NOTA_ENTRADA "
                               "AND N.SEQUENCIAL_NOTA_ENTRADA <> :NOTA) "
                               "AND (:MUDOU = 0 OR NOT EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA N "
                               "WHERE N.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO AND N.SEQUENCIAL_NOTA_ENTRADA <> :NOTA))"),
                {{"RECEPCAO", campo.Value()},
                 {"EMPRESA", nota.FieldByName(u"CODIGO_EMPRESA").Value()},
                 {"ENTIDADE", EntidadeFornecedor()},
                 {"NOTA", f_.Chave()},
                 {"MUDOU", mudou ? 1 : 0}})
            .toInt();
    if (valida == 0) {
        campo.Clear();
        f_.Recusa(QStringLiteral("Recepção do Produto não informada no Sistema!"), DBEdit16, 0);
    }
}

// ------------------------------------------------------------ cattle orders

void VinculosNota::btnAdicionaOcClick()
{
    if (!f_.btnAdicionaOc->Enabled())
        return;
    // The header is stored first; the cattle-order check of its save waits
    // for the order being added.
    f_.Estado.valida_ordem_compra_animais = false;
    const auto valida = qScopeGuard([this] { f_.Estado.valida_ordem_compra_animais = true; });
    GravaCabecalho(f_);
    if (grd_OrdCompAnimais->CanFocus())
        grd_OrdCompAnimais->SetFocus();
    const QVariant ordem = PesquisaGlobal(
        {QStringLiteral("SELECT O.ID_ORDEM_COMPRA_GADO \"Número\", TO_CHAR(O.VALOR_TOTAL, 'FM999G999G999D90') \"Valor\", "
                       "E.CODIGO_ENTIDADE \"Código\", E.NOME \"Pecuarista\", P.DESCRICAO \"Propriedade\" "
                       "FROM VORNA_PEC.ORDEM_COMPRA_GADO O "
                       "JOIN VORNA_PEC.PROPRIEDADE_RURAL P ON P.ID_PROPRIEDADE_RURAL = O.ID_PROPRIEDADE_RURAL "
                       "JOIN VORNA_PEC.PECUARISTA C ON C.ID_ENTIDADE = O.ID_ENTIDADE "
                       "JOIN VORNA_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.ID_ENTIDADE "
                       "WHERE O.VALOR_TOTAL > 0 AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO G "
                       "WHERE G.ID_ORDEM_COMPRA_GADO = O.ID_ORDEM_COMPRA_GADO AND G.SEQUENCIAL_NOTA_ENTRADA = :NOTA)"),
         QStringLiteral("ORDER BY O.DATA_EMISSAO DESC")},
        {{u"NOTA", f_.Chave()}}, 1, false);
    if (!ordem.isNull())
        f_.MainTable->GetDatabase().InOneTransaction([&] {
            Executa(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO (ID_NOTA_ENTRADA_ORD_COMP_GADO, "
                                   "SEQUENCIAL_NOTA_ENTRADA, ID_ORDEM_COMPRA_GADO) VALUES (:ID, :NOTA, :ORDEM)"),
                    {{"ID", core::ProximoSequencial(QStringLiteral("VORNA_MAT.SQ_NOTA_ENTRADA_ORD_COMP_GADO"))},
                     {"NOTA", f_.Chave()},
                     {"ORDEM", ordem}});
        });
    forms::ReabrePorNota(*qryOrdCompAnimais, f_.Chave());
}

void VinculosNota::btnExcluiOcClick()
{
    if (!f_.btnExcluiOc->Enabled() || qryOrdCompAnimais->IsEmpty())
        return;
    if (ui::MessageDlg(QStringLiteral("Deseja excluir registro?"), ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    const QVariant vinculo = qryOrdCompAnimais->FieldByName(u"ID_NOTA_ENTRADA_ORD_COMP_GADO").Value();
    f_.MainTable->GetDatabase().InOneTransaction([&] {
        Executa(QStringLiteral("DELETE FROM VORNA_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO WHERE ID_NOTA_ENTRADA_ORD_COMP_GADO = :ID"),
                {{"ID", vinculo}});
    });
    forms::ReabrePorNota(*qryOrdCompAnimais, f_.Chave());
}

// ------------------------------------------------------------ fuel orders

void VinculosNota::btnAdicionaOrdemAbastecimentoClick()
{
    if (!btnAdicionaOrdemAbastecimento->Enabled())
        return;
    if (grd_OrdemAbastecimento->CanFocus())
        grd_OrdemAbastecimento->SetFocus();
    GravaCabecalho(f_);
    const QVariant ordem = PesquisaGlobal(
        {QStringLiteral("SELECT A.CODIGO_ORDEM_ABASTECIMENTO \"Abastecimento\", A.ID_CTE_VIAGEM \"Viagem\", "
                       "V.DATA_EMISSAO \"Data Emissão\" FROM VORNA_FIS.CTE_VIAGEM_ABASTECIMENTO A "
                       "LEFT JOIN VORNA_FIS.CTE_VIAGEM V ON V.ID_CTE_VIAGEM = A.ID_CTE_VIAGEM "
                       "WHERE A.DATA_CANCELAMENTO IS NULL AND A.SEQUENCIAL_NOTA_ENTRADA IS NULL "
                       "AND A.CODIGO_FORNECEDOR = :FORNECEDOR"),
         QStringLiteral("ORDER BY A.CODIGO_ORDEM_ABASTECIMENTO")},
        {{u"FORNECEDOR", f_.MainTable->FieldByName(u"CODIGO_FORNECEDOR").Value()}}, 1, false);
    if (ordem.isNull())
        return;
    // An order another invoice took meanwhile stays with it.
    AtualizaOrdemAbastecimento(QStringLiteral("UPDATE VORNA_FIS.CTE_VIAGEM_ABASTECIMENTO SET SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                                              "WHERE CODIGO_ORDEM_ABASTECIMENTO = :ORDEM AND SEQUENCIAL_NOTA_ENTRADA IS NULL "
                                              "AND DATA_CANCELAMENTO IS NULL"),
                               ordem);
}

void VinculosNota::btnExcluiOrdemAbastecimentoClick()
{
    if (!btnExcluiOrdemAbastecimento->Enabled() || Q_OrdemAbastecimento->IsEmpty())
        return;
    if (ui::MessageDlg(QStringLiteral("Deseja remover a Ordem de Abastecimento selecionada?"), ui::mtConfirmation,
                       ui::mbYesNo) != ui::mrYes)
        return;
    const QVariant ordem = Q_OrdemAbastecimento->FieldByName(u"ID_CTE_VIAGEM_ABASTECIMENTO").Value();
    AtualizaOrdemAbastecimento(QStringLiteral("UPDATE VORNA_FIS.CTE_VIAGEM_ABASTECIMENTO SET SEQUENCIAL_NOTA_ENTRADA = NULL "
                                              "WHERE ID_CTE_VIAGEM_ABASTECIMENTO = :ORDEM AND SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                               ordem);
}

void VinculosNota::AtualizaOrdemAbastecimento(const QString& sql, const QVariant& ordem)
{
    const auto reabre = qScopeGuard([this] { forms::ReabrePorNota(*Q_OrdemAbastecimento, f_.Chave()); });
    f_.MainTable->GetDatabase().InOneTransaction([&] { Executa(sql, {{"NOTA", f_.Chave()}, {"ORDEM", ordem}}); });
}

} // namespace ne::entry_invoice
