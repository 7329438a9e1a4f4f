/*
 * Builds the commitment and cost object controls on the form's tbsContabil tab and keeps the two
 * codes in step with their descriptions. A code is typed or picked in a search, and both ways end
 * in the field's exit handler, which reads the description and refuses an inactive record. When
 * plano_contas_unificado is 1, the commitment also goes through verifica_conta_contabil, which
 * fills, frees or clears the cost object. The state is the current row of the form's MainTable,
 * and the exit handlers do nothing unless the form is editing.
 */
#include "entry_invoice/detail/contabil_nota.h"

#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/pesquisa_nota.h"
#include "entry_invoice/record/consulta.h"

#include "forms/form_building.h"
#include "platform/data/query.h"
#include "platform/ui/db_controls.h"

namespace ne::entry_invoice {

ContabilNota::ContabilNota(TF_Nota_Entrada_Detalhe_Novo& form) : QObject(&form), f_(form)
{
    QWidget* aba = f_.tbsContabil;
    auto* lbEmpenho = new ui::Label(aba, QStringLiteral("lbEmpenho"), QStringLiteral("Empenho"));
    lbEmpenho->SetBounds(8, 8, 70, 16);
    DBEdit23 = new ui::DBEdit(aba, QStringLiteral("DBEdit23"), f_.DS_Nota, QStringLiteral("CODIGO_EMPENHO"));
    DBEdit23->SetBounds(80, 4, 70, 22);
    DBTextEmpenho = new ui::DBText(aba, QStringLiteral("DBTextEmpenho"), f_.DS_Nota, QStringLiteral("DESCRICAO_EMPENHO"));
    DBTextEmpenho->SetBounds(156, 8, 260, 16);
    auto* lbObjeto = new ui::Label(aba, QStringLiteral("lbObjetoCusto"), QStringLiteral("Objeto Custo"));
    lbObjeto->SetBounds(430, 8, 80, 16);
    DBEdit24 = new ui::DBEdit(aba, QStringLiteral("DBEdit24"), f_.DS_Nota, QStringLiteral("CODIGO_OBJETO_CUSTO"));
    DBEdit24->SetBounds(512, 4, 70, 22);
    DBTextObjetoCusto = new ui::DBText(aba, QStringLiteral("DBTextObjetoCusto"), f_.DS_Nota,
                                       QStringLiteral("DESCRICAO_OBJETO_CUSTO"));
    DBTextObjetoCusto->SetBounds(588, 8, 260, 16);
    b_empenho = new ui::SpeedButton(aba, QStringLiteral("b_empenho"), QStringLiteral("..."));
    // The button takes the place where the description began, so the description moves right: the
    // field ends at 80 + 70 = 150, the button spans 152 to 176 and the text restarts at 180. The
    // cost object follows the same pattern, with its button from 584 to 608 and its text at 612.
    b_empenho->SetBounds(152, 4, 24, 22);
    DBTextEmpenho->SetLeft(180);
    b_objeto_custo = new ui::SpeedButton(aba, QStringLiteral("b_objeto_custo"), QStringLiteral("..."));
    b_objeto_custo->SetBounds(584, 4, 24, 22);
    DBTextObjetoCusto->SetLeft(612);
    DBEdit23->OnExit = [this] { DBEdit23Exit(); };
    DBEdit24->OnExit = [this] { DBEdit24Exit(); };
    b_empenho->OnClick = [this] { b_empenhoClick(); };
    b_objeto_custo->OnClick = [this] { b_objeto_custoClick(); };
    forms::LigaF3(DBEdit23, b_empenho);
    forms::LigaF3(DBEdit24, b_objeto_custo);
}

void ContabilNota::b_empenhoClick()
{
    if (DBEdit23->CanFocus())
        DBEdit23->SetFocus();
    data::Query& nota = *f_.MainTable;
    const QString empenhos = QStringLiteral("SELECT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Código\" "
                                            "FROM VORNA_GER.EMPENHO E WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1");
    const QString ordem = QStringLiteral("ORDER BY E.DESCRICAO");
    // Under the unified chart the commitment is a last-level account of the
    // invoice's company (or of a company it is a branch of).
    const QVariant codigo =
        f_.Estado.plano_contas_unificado == 1
            ? PesquisaGlobal({empenhos,
                              QStringLiteral("AND EXISTS (SELECT 1 FROM VORNA_FIS.CONTA_CONTABIL C WHERE C.CONTA = "
                                             "E.CODIGO_EMPENHO AND (C.CODIGO_EMPRESA = :EMPRESA OR C.CODIGO_EMPRESA IN "
                                             "(SELECT F.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL F WHERE "
                                             "F.CODIGO_EMPRESA_FILIAL = :EMPRESA)) "
                                             "AND VORNA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CONTA) = 0)"),
                              ordem},
                             {{u"EMPRESA", nota.FieldByName(u"CODIGO_EMPRESA").Value()}}, 2, false)
            : PesquisaGlobal({empenhos, ordem}, {}, 2, false);
    // Null means nothing was picked, and the invoice is left as it was.
    if (codigo.isNull())
        return;
    // This must come before the value is set and before DBEdit23Exit, which returns at once when
    // the form is not editing. The handler is called directly so that a picked code gets the same
    // description and checks as a typed one.
    f_.GaranteEdicao();
    nota.FieldByName(u"CODIGO_EMPENHO").SetValue(codigo);
    DBEdit23Exit();
}

void ContabilNota::b_objeto_custoClick()
{
    if (DBEdit24->CanFocus())
        DBEdit24->SetFocus();
    data::Query& nota = *f_.MainTable;
    ContaContabilEmpenho conta;
    // The account is read again on each click because its number of cost objects decides which
    // list is offered. The call also applies its effects on the cost object field and button.
    // Without the unified chart, conta keeps its defaults and is not consulted.
    if (f_.Estado.plano_contas_unificado == 1)
        conta = verifica_conta_contabil(nota.FieldByName(u"CODIGO_EMPENHO").Value());
    // An account with several cost objects offers only its own.
    const bool daConta = f_.Estado.plano_contas_unificado == 1 && conta.possuiObjetoCusto > 1;
    const QString objetos = QStringLiteral("SELECT O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Código\" "
                                           "FROM VORNA_GER.OBJETO_CUSTO O WHERE O.ATIVO = 1");
    const QString ordem = QStringLiteral("ORDER BY O.DESCRICAO");
    // With 3 cost objects linked to the account, the search shows just those of the 3 that are
    // active; with 0 or 1, it shows the active ones without regard to the account.
    const QVariant codigo =
        daConta ? PesquisaGlobal({objetos,
                                  QStringLiteral("AND O.CODIGO_OBJETO_CUSTO IN (SELECT L.CODIGO_OBJETO_CUSTO FROM "
                                                 "VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO L "
                                                 "WHERE L.CODIGO_CONTA_CONTABIL = :CONTA)"),
                                  ordem},
                                 {{u"CONTA", conta.codigoContaContabil}}, 2, false)
                : PesquisaGlobal({objetos, ordem}, {}, 2, false);
    if (codigo.isNull())
        return;
    f_.GaranteEdicao();
    nota.FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(codigo);
    DBEdit24Exit();
}

void ContabilNota::DBEdit23Exit()
{
    if (!f_.Editando())
        return;
    data::Query& nota = *f_.MainTable;
    const QVariant codigo = nota.FieldByName(u"CODIGO_EMPENHO").Value();
    const std::vector<QVariant> empenho =
        PrimeiraLinha(QStringLiteral("SELECT E.DESCRICAO, E.ATIVO, E.TIPO_EMPENHO_FINANCEIRO FROM VORNA_GER.EMPENHO E "
                                     "WHERE E.CODIGO_EMPENHO = :CODIGO"),
                      {{"CODIGO", codigo}});
    // The description is written before the test for an empty code, so clearing the code clears
    // the description too.
    nota.FieldByName(u"DESCRICAO_EMPENHO").SetValue(empenho.empty() ? QVariant() : empenho[0]);
    if (codigo.isNull())
        return;
    const bool unificado = f_.Estado.plano_contas_unificado == 1;
    // Run for its effect on the cost object; the returned account is not needed here.
    if (unificado)
        verifica_conta_contabil(codigo);
    // A code not registered passes: the distribution checks it again.
    if (empenho.empty())
        return;
    if (empenho[1].toInt() == 0)
        f_.Recusa(unificado ? QStringLiteral("Conta Contábil Desativada!!") : QStringLiteral("Empenho Desativado!!"),
                  DBEdit23, 0);
    // Being active is not enough: the commitment must also be marked as financial, the same two
    // conditions the search of b_empenhoClick filters by.
    if (empenho[2].toInt() == 0)
        f_.Recusa(unificado ? QStringLiteral("Conta Contábil não ativada para Financeiro!!")
                            : QStringLiteral("Empenho não ativado para Financeiro!!"),
                  DBEdit23, 0);
}

void ContabilNota::DBEdit24Exit()
{
    if (!f_.Editando())
        return;
    data::Query& nota = *f_.MainTable;
    const QVariant codigo = nota.FieldByName(u"CODIGO_OBJETO_CUSTO").Value();
    const std::vector<QVariant> objeto =
        PrimeiraLinha(QStringLiteral("SELECT O.DESCRICAO, O.ATIVO FROM VORNA_GER.OBJETO_CUSTO O "
                                     "WHERE O.CODIGO_OBJETO_CUSTO = :CODIGO"),
                      {{"CODIGO", codigo}});
    nota.FieldByName(u"DESCRICAO_OBJETO_CUSTO").SetValue(objeto.empty() ? QVariant() : objeto[0]);
    // An empty code is accepted and just blanks the description. Unlike the commitment, a code
    // that is not registered is refused here, with the same message as an inactive one.
    if (!codigo.isNull() && (objeto.empty() || objeto[1].toInt() == 0))
        f_.Recusa(QStringLiteral("Objeto de Custo não esta Ativo!!"), DBEdit24, 0);
}

ContaContabilEmpenho ContabilNota::verifica_conta_contabil(const QVariant& codigoEmpenho)
{
    // Each branch below may write to the invoice or change the controls, so editing is ensured
    // before the account is even read.
    f_.GaranteEdicao();
    data::Query& nota = *f_.MainTable;
    const ContaContabilEmpenho conta = f_.VerificaContaContabil(codigoEmpenho);
    // Three outcomes: cost centre 1 with 1 cost object fills the field and locks it; cost centre 1
    // with 0 or 3 objects leaves the choice to the user; cost centre 0 clears the field and locks
    // it.
    if (conta.possuiCentroCusto == 1 && conta.possuiObjetoCusto == 1) {
        nota.FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(conta.codigoObjetoCusto);
        nota.FieldByName(u"DESCRICAO_OBJETO_CUSTO").SetValue(conta.descricaoObjetoCusto);
        b_objeto_custo->SetEnabled(false);
        DBEdit24->SetReadOnly(true);
    } else if (conta.possuiCentroCusto != 0) {
        // In situation F the controls keep the state they have, so a closed invoice does not get
        // its cost object field unlocked by this check.
        if (f_.Situacao() != u"F") {
            b_objeto_custo->SetEnabled(true);
            DBEdit24->SetReadOnly(false);
        }
    } else {
        // No account, or one without cost centre: the invoice carries no cost object.
        nota.FieldByName(u"CODIGO_OBJETO_CUSTO").Clear();
        nota.FieldByName(u"DESCRICAO_OBJETO_CUSTO").Clear();
        b_objeto_custo->SetEnabled(false);
        DBEdit24->SetReadOnly(true);
    }
    return conta;
}

} // namespace ne::entry_invoice
