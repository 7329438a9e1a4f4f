/*
 * Edits one line of the invoice's financial distribution: its value, commitment, cost object and
 * ledger account. Helper functions produce SQL conditions as text, and the methods that use them
 * add the matching named values to the same parameter list, so text and values must be built
 * together. Searches and exit handlers share these conditions, so a typed code is checked by the
 * rules that filter the list. Leaving the commitment leads, under the unified chart, to
 * verifica_conta_contabil, and otherwise to PropoeConta, which looks for a ledger account.
 * FormShow has to run first, as it loads the configuration and lets the exit handlers work.
 */
#include "entry_invoice/detail/custo_dialogo.h"

#include "entry_invoice/detail/detalhes_nota.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/consulta.h"

#include "core/u_vorna_db.h"
#include "core/u_vorna_screen.h"
#include "forms/pesquisa_global.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice {

namespace {

// Places a code field, its search button and its description on one row: the field starts at 8 and
// is 80 wide, the button spans 90 to 114 and the description starts at 118. The button is handed
// back through the reference, so the caller's member is set before its click handler is attached.
ui::DBEdit* CampoCodigo(QWidget* pai, const char* nome, const char* rotulo, data::DataSource* fonte, const char* coluna,
                        const char* descricao, int y, ui::SpeedButton*& botao, const char* nomeBotao)
{
    ui::DBEdit* e = forms::CampoRotulado(pai, nome, rotulo, fonte, coluna, 8, y, 80);
    botao = new ui::SpeedButton(pai, QString::fromLatin1(nomeBotao), QStringLiteral("..."));
    botao->SetBounds(90, y + 16, 24, 22);
    auto* t = new ui::DBText(pai, QStringLiteral("txt") + QString::fromLatin1(nome), fonte, QString::fromLatin1(descricao));
    t->SetBounds(118, y + 16, 300, 22);
    forms::LigaF3(e, botao);
    return e;
}

// Shows the message, returns the focus to the field and then aborts, so it does not come back to
// the caller. The exit handlers depend on that: they index the row they read right after refusing
// an empty one.
[[noreturn]] void Recusa(const QString& mensagem, ui::Control* campo)
{
    ui::MessageDlg(mensagem, ui::mtWarning, ui::mbOK);
    if (campo->CanFocus())
        campo->SetFocus();
    ne::Abort();
}

} // namespace

// The argument is pasted into the SQL as it stands, so it must be a column expression such as
// O.CODIGO_OBJETO_CUSTO, not a value typed by the user. USER is the database session's user, which
// makes the result depend on who is connected.
QString ObjetoDoUsuario(const QString& objeto)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM VORNA_GER.OBJETO_CUSTO_FUNCIONARIO OU JOIN VORNA_RH.FUNCIONARIO FU "
                          "ON FU.CODIGO_FUNCIONARIO = OU.CODIGO_FUNCIONARIO WHERE OU.CODIGO_OBJETO_CUSTO = %1 "
                          "AND FU.USERNAME = USER)")
        .arg(objeto);
}

// The commitment must belong to a group of type D or I. Because of the inner join, one without a
// group does not qualify. The argument is a column expression, as in ObjetoDoUsuario.
QString EmpenhoDeDespesa(const QString& empenho)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM VORNA_GER.EMPENHO EG JOIN VORNA_GER.GRUPO_EMPENHO GE "
                          "ON GE.CODIGO_GRUPO_EMPENHO = EG.CODIGO_GRUPO_EMPENHO WHERE EG.CODIGO_EMPENHO = %1 "
                          "AND GE.TIPO IN ('D', 'I'))")
        .arg(empenho);
}

// Asks the server how the invoice refers to others. The answer selects the condition in
// ContaDaReferencia, where 1 and 2 have one each.
int NotaReferenciada(double chave)
{
    return Escalar(QStringLiteral("SELECT VORNA_MAT.PKG_NOTA_ENTRADA.VERIFICANOTAREFERENCIADA(:NOTA) FROM DUAL"),
                   {{"NOTA", chave}})
        .toInt();
}

// Narrows the accounts of a referring invoice. With 1, the account must appear in the distribution
// of a related invoice, by its id or by its number used as commitment; with 2, it must be the
// expense account of the material group of one of the invoice's own items. Any other answer gives
// an empty text, which adds no restriction. The text begins with AND, so it can only follow an
// existing condition. The parameter empresaDoGrupo matters only for 2, and it must refer to the
// alias G.
QString ContaDaReferencia(int referenciada, const QString& conta, const QString& nota, const QString& empresaDoGrupo)
{
    if (referenciada == 1)
        return QStringLiteral(
                   " AND EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D JOIN VORNA_MAT.NOTA_ENTRADA_CUSTO R "
                   "ON R.SEQUENCIAL_NOTA_ENTRADA = D.NOTA_ENTRADA_RELACIONADA WHERE D.SEQUENCIAL_NOTA_ENTRADA = %2 "
                   "AND (R.CODIGO_CONTA_CONTABIL = %1.CODIGO_CONTA_CONTABIL OR R.CODIGO_EMPENHO = %1.CONTA))")
            .arg(conta, nota);
    if (referenciada == 2)
        return QStringLiteral(" AND EXISTS (SELECT 1 FROM VORNA_MAT.ITEM_ENTRADA I JOIN VORNA_MAT.MATERIAL M "
                              "ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL JOIN VORNA_MAT.GRUPO_CONTA_CONTABIL G "
                              "ON G.CODIGO_FAMILIA = M.CODIGO_FAMILIA AND G.CODIGO_GRUPO = M.CODIGO_GRUPO "
                              "WHERE I.SEQUENCIAL_NOTA_ENTRADA = %2 AND %3 AND G.CONTA_DESPESA_ESTOQUE = %1.CONTA)")
            .arg(conta, nota, empresaDoGrupo);
    return {};
}

TF_Nota_Entrada_Detalhe_Custo_Novo::TF_Nota_Entrada_Detalhe_Custo_Novo(TF_Nota_Entrada_Detalhe_Novo& nota,
                                                                       data::DataSource* linhas, data::DataSource* totais)
    : TF_DetailGrid2(&nota, QStringLiteral("F_Nota_Entrada_Detalhe_Custo_Novo")), nota_(nota)
{
    SetCaption(QStringLiteral("Detalhes Distribuição Financeira"));
    resize(460, 300);
    pnValor = new ui::Panel(this, QStringLiteral("pnValor"));
    pnValor->SetBounds(0, 40, 460, 50);
    DBEdit4 = forms::CampoRotulado(pnValor, "DBEdit4", "Valor", linhas, "VALOR", 8, 4, 100);
    auto* lbDistribuido = new ui::Label(pnValor, QStringLiteral("lbDistribuido"), QStringLiteral("Distribuído R$ "));
    lbDistribuido->SetBounds(120, 4, 100, 16);
    DBText5 = new ui::DBText(pnValor, QStringLiteral("DBText5"), totais, QStringLiteral("VALOR_DISTRIBUIDO"));
    DBText5->SetBounds(120, 20, 100, 22);
    auto* lbADistribuir = new ui::Label(pnValor, QStringLiteral("lbADistribuir"), QStringLiteral("A Distribuir R$ "));
    lbADistribuir->SetBounds(240, 4, 100, 16);
    DBText4 = new ui::DBText(pnValor, QStringLiteral("DBText4"), totais, QStringLiteral("A_DISTRIBUIR"));
    DBText4->SetBounds(240, 20, 100, 22);
    DBText4->SetFontColor(QColor(Qt::red));
    grpDestino = new ui::GroupBox(this, QStringLiteral("grpDestino"), QStringLiteral("Destino"));
    grpDestino->SetBounds(4, 94, 452, 200);
    DBEdit2 = CampoCodigo(grpDestino, "DBEdit2", "Empenho", linhas, "CODIGO_EMPENHO", "DESCRICAO_EMPENHO", 16, b_empenho,
                          "b_empenho");
    // The label is looked up by name because FormShow changes its caption. The lookup may find
    // nothing, so FormShow tests the pointer first.
    Label2 = FindByName<ui::Label>(grpDestino, QStringLiteral("lbDBEdit2"));
    DBEdit1 = CampoCodigo(grpDestino, "DBEdit1", "Objeto Custo", linhas, "CODIGO_OBJETO_CUSTO", "DESCRICAO_OBJETO_CUSTO",
                          60, b_ObjetoCusto, "b_ObjetoCusto");
    Panel1 = new ui::Panel(grpDestino, QStringLiteral("Panel1"));
    Panel1->SetBounds(0, 104, 450, 44);
    DBEdit3 = CampoCodigo(Panel1, "DBEdit3", "Conta Contábil", linhas, "CONTA", "DESCRICAO_CONTA_CONTABIL", 0,
                          b_ContaContabil, "b_ContaContabil");
    // The commitment is remembered on entry so that verifica_conta_contabil can later tell a real
    // change from merely passing through the field.
    DBEdit2->OnEnter = [this] { empenhoAnterior_ = MainTable->FieldByName(u"CODIGO_EMPENHO").Value(); };
    DBEdit2->OnExit = [this] { DBEdit2Exit(); };
    DBEdit1->OnExit = [this] { DBEdit1Exit(); };
    DBEdit3->OnExit = [this] { DBEdit3Exit(); };
    b_empenho->OnClick = [this] { b_empenhoClick(); };
    b_ObjetoCusto->OnClick = [this] { b_ObjetoCustoClick(); };
    b_ContaContabil->OnClick = [this] { b_ContaContabilClick(); };
}

// Accepts the invoice's company or a company it is registered under as a branch: if company 5 is a
// branch of 1, rows of 5 and of 1 both pass. The same call adds EMPRESA_NOTA to the values, which
// the caller must send along with the text.
QString TF_Nota_Entrada_Detalhe_Custo_Novo::EmpresaOuMatriz(const QString& coluna, data::Params& valores) const
{
    forms::DefineValor(valores, "EMPRESA_NOTA", nota_.MainTable->FieldByName(u"CODIGO_EMPRESA").AsFloat());
    return QStringLiteral("(%1 = :EMPRESA_NOTA OR %1 IN (SELECT F.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL F "
                          "WHERE F.CODIGO_EMPRESA_FILIAL = :EMPRESA_NOTA))")
        .arg(coluna);
}

QString TF_Nota_Entrada_Detalhe_Custo_Novo::ContaDaNotaReferenciada(const QString& empresaDoGrupo,
                                                                    data::Params& valores) const
{
    // The condition names :NOTA_CUSTO and the alias C, so the surrounding query must call its
    // CONTA_CONTABIL table C. When empresaDoGrupo uses :EMPRESA_NOTA, that value has to be added
    // by the caller's other conditions.
    forms::DefineValor(valores, "NOTA_CUSTO", nota_.Chave());
    return ContaDaReferencia(NotaReferenciada(nota_.Chave()), QStringLiteral("C"), QStringLiteral(":NOTA_CUSTO"),
                             empresaDoGrupo);
}

QString TF_Nota_Entrada_Detalhe_Custo_Novo::EscopoEmpresa(const QString& c, data::Params& valores) const
{
    return EmpresaOuMatriz(c + QStringLiteral(".CODIGO_EMPRESA"), valores);
}

QString TF_Nota_Entrada_Detalhe_Custo_Novo::EmpenhosPermitidos(data::Params& valores) const
{
    // Conditions for the alias E that hold in both modes: active, financial and in an expense
    // group.
    const QString comum = QStringLiteral("E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 AND ") +
                          EmpenhoDeDespesa(QStringLiteral("E.CODIGO_EMPENHO"));
    // Under the unified chart the commitment must also be the number of an account without
    // children, within the company's scope and, for a referring invoice, among the accounts its
    // reference allows. EscopoEmpresa supplies the :EMPRESA_NOTA that the group condition uses.
    if (plano_contas_unificado == 1)
        return comum + QStringLiteral(" AND EXISTS (SELECT 1 FROM VORNA_FIS.CONTA_CONTABIL C WHERE C.CONTA = E.CODIGO_EMPENHO "
                                      "AND VORNA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CONTA) = 0 AND ") +
                       EscopoEmpresa(QStringLiteral("C"), valores) +
                       ContaDaNotaReferenciada(QStringLiteral("G.CODIGO_EMPRESA = :EMPRESA_NOTA"), valores) +
                       QStringLiteral(")");
    forms::DefineValor(valores, "EMPRESA_NOTA", nota_.MainTable->FieldByName(u"CODIGO_EMPRESA").AsFloat());
    // Without the unified chart, the commitment needs at least one registration for exactly this
    // company with a cost object the user is allowed to use.
    return comum + QStringLiteral(" AND EXISTS (SELECT 1 FROM VORNA_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_EMPENHO = "
                                  "E.CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = :EMPRESA_NOTA AND ") +
                   ObjetoDoUsuario(QStringLiteral("EC.CODIGO_OBJETO_CUSTO")) + QStringLiteral(")");
}

QString TF_Nota_Entrada_Detalhe_Custo_Novo::ObjetosPermitidos(data::Params& valores) const
{
    QString condicao = ObjetoDoUsuario(QStringLiteral("O.CODIGO_OBJETO_CUSTO"));
    if (plano_contas_unificado == 1) {
        // An account with several cost objects takes one of them.
        data::Params daConta;
        // The account lookup has a parameter list of its own, because its names belong to this
        // query and not to the condition returned to the caller.
        forms::DefineValor(daConta, "EMPENHO", MainTable->FieldByName(u"CODIGO_EMPENHO").AsFloat());
        const std::vector<QVariant> conta = forms::PrimeiraLinhaDosNomeados(
            QStringLiteral("SELECT C.CODIGO_CONTA_CONTABIL, (SELECT COUNT(*) FROM VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO L "
                           "WHERE L.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL) FROM VORNA_FIS.CONTA_CONTABIL C "
                           "WHERE C.CONTA = :EMPENHO AND ") +
                EscopoEmpresa(QStringLiteral("C"), daConta),
            daConta);
        // An account with 3 linked cost objects limits the choice to those 3, still subject to the
        // user's permission. With 0 or 1 link, or with no account found, only the user's
        // permission applies.
        if (!conta.empty() && conta[1].toInt() > 1) {
            forms::DefineValor(valores, "CONTA_DOS_OBJETOS", conta[0].toDouble());
            condicao += QStringLiteral(" AND EXISTS (SELECT 1 FROM VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO L WHERE "
                                       "L.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO AND L.CODIGO_CONTA_CONTABIL = "
                                       ":CONTA_DOS_OBJETOS)");
        }
    }
    // Here the commitment, cost object and company must be registered together. The commitment is
    // read from the line, so the permitted cost objects change whenever it does.
    if (plano_contas_unificado != 1) {
        forms::DefineValor(valores, "EMPENHO_LINHA", MainTable->FieldByName(u"CODIGO_EMPENHO").AsFloat());
        forms::DefineValor(valores, "EMPRESA_NOTA", nota_.MainTable->FieldByName(u"CODIGO_EMPRESA").AsFloat());
        condicao += QStringLiteral(" AND EXISTS (SELECT 1 FROM VORNA_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_OBJETO_CUSTO = "
                                   "O.CODIGO_OBJETO_CUSTO AND EC.CODIGO_EMPENHO = :EMPENHO_LINHA AND "
                                   "EC.CODIGO_EMPRESA = :EMPRESA_NOTA)");
    }
    return condicao;
}

void TF_Nota_Entrada_Detalhe_Custo_Novo::FormShow()
{
    FirstTabField = DBEdit4;
    const QString situacao = nota_.Situacao();
    const bool aberta = situacao != u"C" && situacao != u"F" && situacao != u"R";
    if (aberta) {
        core::HabilitaComponentes(pnValor, true);
        core::HabilitaComponentes(grpDestino, true);
    }
    // Only on the first showing, while vchecaFormShow is still false and the exit handlers
    // therefore return without checking anything.
    if (!vchecaFormShow && DBEdit4->CanFocus())
        DBEdit4->SetFocus();
    TF_DetailGrid2::FormShow();
    vchecaFormShow = true;
    plano_contas_unificado = core::LeConfiguracao(QStringLiteral("PLANO_CONTAS_UNIFICADO")).toInt();
    const bool unificado = plano_contas_unificado == 1;
    // Taken from the line before the check below, so the commitment passed equals the one
    // remembered. On a line being edited, the check then only sets whether the cost object can be
    // changed and leaves the stored values alone.
    empenhoAnterior_ = MainTable->FieldByName(u"CODIGO_EMPENHO").Value();
    DBEdit1->SetReadOnly(false);
    b_ObjetoCusto->SetEnabled(true);
    if (unificado && MainTable->State() == data::dsEdit)
        verifica_conta_contabil(empenhoAnterior_);
    if (Label2)
        Label2->SetCaption(unificado ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));
    // Under the unified chart the commitment already is the ledger account, so the separate
    // account field is hidden.
    Panel1->SetVisible(!unificado);
    const bool fechada = situacao == u"F";
    // This comes after the steps that enable the cost object controls; placed earlier, those steps
    // would open them again on a closed invoice.
    if (fechada) {
        core::HabilitaComponentes(pnValor, false);
        core::HabilitaComponentes(grpDestino, false);
    }
    B_Novo->SetEnabled(!fechada);
    B_Grava->SetEnabled(!fechada);
}

// Applies the ledger account behind the commitment to the line: whether the cost object is chosen
// by the user, filled in or left empty. Relevant only under the unified chart, and both callers
// test for that.
void TF_Nota_Entrada_Detalhe_Custo_Novo::verifica_conta_contabil(const QVariant& codigoEmpenho)
{
    data::Params valores = forms::Nomeados({{"EMPENHO", codigoEmpenho}});
    const std::vector<QVariant> conta = forms::PrimeiraLinhaDosNomeados(
        QStringLiteral("SELECT NVL(C.POSSUI_CENTRO_CUSTO, 0), (SELECT COUNT(*) FROM VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO L "
                       "WHERE L.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL), (SELECT MIN(L.CODIGO_OBJETO_CUSTO) FROM "
                       "VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO L WHERE L.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL) "
                       "FROM VORNA_FIS.CONTA_CONTABIL C WHERE C.CONTA = :EMPENHO AND ") +
            EscopoEmpresa(QStringLiteral("C"), valores),
        valores);
    const QString situacao = nota_.Situacao();
    // In situations C, F and R neither the line nor the state of the cost object controls is
    // touched.
    if (situacao == u"C" || situacao == u"F" || situacao == u"R")
        return;
    data::Query& linha = *MainTable;
    // A line opened for change keeps its cost object while its commitment stays.
    const bool trocou = linha.State() == data::dsInsert ||
                        (linha.State() == data::dsEdit && codigoEmpenho.toDouble() != empenhoAnterior_.toDouble());
    // The commitment is the ledger account's number: the line takes it as its
    // account, which the post check resolves to the account's id.
    if (trocou)
        linha.FieldByName(u"CONTA").SetValue(codigoEmpenho);
    // An account that was not found counts as one without cost centre, so the cost object is
    // emptied and locked.
    const int centroCusto = conta.empty() ? 0 : conta[0].toInt();
    const int objetos = conta.empty() ? 0 : conta[1].toInt();
    // The user chooses unless there is nothing to choose. Cost centre 0 gives false, and a changed
    // line loses its cost object; cost centre 1 with 1 object gives false, and that object is
    // filled in; cost centre 1 with 0 or 4 objects gives true, and the line keeps what it had
    // until the user picks another.
    const bool escolhe = centroCusto != 0 && !(centroCusto == 1 && objetos == 1);
    if (trocou && !escolhe) {
        // The query's MIN is meaningful here because it is used only when there is exactly one
        // linked object.
        const QVariant unico = centroCusto == 1 && objetos == 1 ? conta[2] : QVariant();
        linha.FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(unico);
        linha.FieldByName(u"DESCRICAO_OBJETO_CUSTO")
            .SetValue(unico.isNull() ? QVariant()
                                     : Escalar(QStringLiteral("SELECT O.DESCRICAO FROM VORNA_GER.OBJETO_CUSTO O "
                                                              "WHERE O.CODIGO_OBJETO_CUSTO = :OBJETO"),
                                               {{"OBJETO", unico}}));
    }
    DBEdit1->SetReadOnly(!escolhe);
    b_ObjetoCusto->SetEnabled(escolhe);
}

void TF_Nota_Entrada_Detalhe_Custo_Novo::b_empenhoClick()
{
    // Moving the focus first runs the field's entry handler, which records the old commitment
    // before the picked one replaces it.
    if (DBEdit2->CanFocus())
        DBEdit2->SetFocus();
    data::Params valores;
    const QVariant codigo = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"%1\" FROM VORNA_GER.EMPENHO E WHERE ")
                .arg(plano_contas_unificado == 1 ? QStringLiteral("Conta Contábil") : QStringLiteral("Código Empenho")) +
            EmpenhosPermitidos(valores),
        2, 1, 1, forms::pgWordSearch, valores);
    if (codigo.isNull())
        return;
    MainTable->FieldByName(u"CODIGO_EMPENHO").SetValue(codigo);
    // Called directly so that a picked commitment gets its description, the account check and the
    // account proposal just as a typed one does.
    DBEdit2Exit();
}

void TF_Nota_Entrada_Detalhe_Custo_Novo::DBEdit2Exit()
{
    // Nothing is checked before the form has been shown, since plano_contas_unificado is loaded
    // there, nor for an empty field.
    if (!vchecaFormShow || DBEdit2->Text().trimmed().isEmpty())
        return;
    data::Params valores = forms::Nomeados({{"CODIGO", MainTable->FieldByName(u"CODIGO_EMPENHO").AsFloat()}});
    const std::vector<QVariant> empenho = forms::PrimeiraLinhaDosNomeados(
        QStringLiteral("SELECT E.DESCRICAO FROM VORNA_GER.EMPENHO E WHERE E.CODIGO_EMPENHO = :CODIGO AND ") +
            EmpenhosPermitidos(valores),
        valores);
    // No row means the commitment failed one of the permitted conditions, which is why the message
    // lists several possible reasons.
    const QVariant descricao = empenho.empty() ? QVariant() : empenho.front();
    if (descricao.isNull())
        Recusa(plano_contas_unificado == 1
                   ? QStringLiteral("Esta conta contábil pode não estar cadastrada, pode não estar ativa ou não estar "
                                    "marcada como visível para o módulo financeiro! Verifique o cadastro de Conta Contábil!")
                   : QStringLiteral("Este empenho pode não estar cadastrado ou então não permitido para o usuário, pode "
                                    "não estar ativo ou não ser um empenho financeiro! Verifique no cadastro de empenho!"),
               DBEdit2);
    MainTable->FieldByName(u"DESCRICAO_EMPENHO").SetValue(descricao);
    if (plano_contas_unificado == 1) {
        verifica_conta_contabil(MainTable->FieldByName(u"CODIGO_EMPENHO").Value());
        // The accepted commitment becomes the new reference. On an edited line changed from 100 to
        // 200, the first exit adjusts the cost object; a second exit compares 200 with 200 and
        // keeps whatever the user has chosen since.
        empenhoAnterior_ = MainTable->FieldByName(u"CODIGO_EMPENHO").Value();
    }
    PropoeConta();
}

void TF_Nota_Entrada_Detalhe_Custo_Novo::PropoeConta()
{
    if (plano_contas_unificado == 1)
        return;
    const double chave = nota_.Chave();
    data::Query& referencias = *nota_.q_DocumentosRelacionados;
    // The reference counts only while the related documents tab is visible and its query is open
    // with rows. Otherwise the server is not asked and the proposal carries no reference
    // condition.
    const bool referencia = nota_.tbsDocumentosRelacionados->TabVisible() && referencias.Active() && !referencias.IsEmpty();
    const int referenciada = referencia ? NotaReferenciada(chave) : 0;
    // Any other answer leaves a referring invoice without a proposal.
    if (referencia && referenciada != 1 && referenciada != 2)
        return;
    // The commitment's own account; without one, the account the company
    // charges the commitment and cost object to; last, the account whose
    // number is the commitment's.
    const QString sql =
        QStringLiteral(
            "SELECT CC.CONTA FROM VORNA_FIS.CONTA_CONTABIL CC LEFT JOIN VORNA_GER.EMPENHO E ON E.CODIGO_EMPENHO = :EMPENHO "
            "WHERE (CC.CODIGO_CONTA_CONTABIL = E.CODIGO_CONTA_CONTABIL OR (E.CODIGO_CONTA_CONTABIL IS NULL AND "
            "CC.CODIGO_CONTA_CONTABIL IN (SELECT EC.CODIGO_CONTA_CONTABIL FROM VORNA_GER.EMPENHO_CONTA EC "
            "WHERE EC.CODIGO_EMPENHO = :EMPENHO AND EC.CODIGO_EMPRESA = :EMPRESA AND EC.CODIGO_OBJETO_CUSTO = :OBJETO)) "
            "OR CC.CONTA = :EMPENHO)") +
        (referencia ? ContaDaReferencia(referenciada, QStringLiteral("CC"), QStringLiteral(":NOTA"),
                                        QStringLiteral("G.CODIGO_EMPRESA = :EMPRESA"))
                    : QString()) +
        QStringLiteral(" ORDER BY CASE WHEN CC.CODIGO_CONTA_CONTABIL = E.CODIGO_CONTA_CONTABIL THEN 0 "
                       "WHEN CC.CONTA = :EMPENHO THEN 2 ELSE 1 END, CC.CONTA");
    // Only the first row is used, so the ORDER BY decides. If commitment 310 has its own account
    // numbered 5001 and an account numbered 310 also exists, they rank 0 and 2, and 5001 is
    // proposed. An empty cost object is sent as null and matches no registration of the company,
    // which leaves only the other two sources.
    const std::vector<QVariant> conta =
        forms::PrimeiraLinhaDosNomeados(sql, {{"EMPENHO", MainTable->FieldByName(u"CODIGO_EMPENHO").AsFloat()},
                                       {"EMPRESA", nota_.MainTable->FieldByName(u"CODIGO_EMPRESA").AsFloat()},
                                       {"OBJETO", MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").Value()},
                                       {"NOTA", chave}});
    // With no candidate, the account already on the line stays.
    if (conta.empty())
        return;
    MainTable->FieldByName(u"CONTA").SetValue(conta.front());
    // The proposal query does not test that the account is active, last-level and within the
    // company's scope. DBEdit3Exit does, and it also fills in the id and description, so a
    // proposal can be refused like a typed number.
    DBEdit3Exit();
}

void TF_Nota_Entrada_Detalhe_Custo_Novo::b_ObjetoCustoClick()
{
    if (DBEdit1->CanFocus())
        DBEdit1->SetFocus();
    data::Params valores;
    const QVariant codigo = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Código\" FROM VORNA_GER.OBJETO_CUSTO O "
                       "WHERE O.ATIVO = 1 AND ") +
            ObjetosPermitidos(valores),
        2, 1, 1, forms::pgWordSearch, valores);
    if (codigo.isNull())
        return;
    MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(codigo);
    // Runs the check for the picked code too, which writes the description and may lead to a new
    // account proposal.
    DBEdit1Exit();
}

void TF_Nota_Entrada_Detalhe_Custo_Novo::DBEdit1Exit()
{
    if (!vchecaFormShow || DBEdit1->Text().trimmed().isEmpty())
        return;
    // The code and the conditions' values go in one list: ObjetosPermitidos adds its own names
    // beside CODIGO while it builds the text.
    data::Params valores = forms::Nomeados({{"CODIGO", MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").AsFloat()}});
    const std::vector<QVariant> objeto = forms::PrimeiraLinhaDosNomeados(
        QStringLiteral("SELECT O.DESCRICAO, O.ATIVO FROM VORNA_GER.OBJETO_CUSTO O WHERE O.CODIGO_OBJETO_CUSTO = :CODIGO AND ") +
            ObjetosPermitidos(valores),
        valores);
    if (objeto.empty())
        Recusa(QStringLiteral("Objeto Custo não cadastrado ou não permitido para o usuário!"), DBEdit1);
    // The permitted conditions do not include ATIVO, so an inactive cost object is still found and
    // gets a message of its own. The search list leaves inactive ones out.
    if (objeto[1].toInt() == 0)
        Recusa(QStringLiteral("Objeto de Custo não esta Ativo!!"), DBEdit1);
    MainTable->FieldByName(u"DESCRICAO_OBJETO_CUSTO").SetValue(objeto[0]);
    // The cost object may name an account of its own for the commitment.
    PropoeConta();
}

void TF_Nota_Entrada_Detalhe_Custo_Novo::b_ContaContabilClick()
{
    if (DBEdit3->CanFocus())
        DBEdit3->SetFocus();
    data::Params valores;
    // Offers active accounts without children in the company's scope. For a referring invoice
    // whose answer is 2, the material group may belong to the invoice's company or to one it is a
    // branch of, which is wider than the exact company PropoeConta uses.
    const QVariant conta = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT C.CONTA \"Conta\", C.CLASSIFICACAO \"Classificação\", C.DESCRICAO \"Descrição\" "
                       "FROM VORNA_FIS.CONTA_CONTABIL C WHERE C.ATIVA = 1 AND ") +
            EscopoEmpresa(QStringLiteral("C"), valores) +
            QStringLiteral(" AND VORNA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CONTA) = 0") +
            ContaDaNotaReferenciada(EmpresaOuMatriz(QStringLiteral("G.CODIGO_EMPRESA"), valores), valores) +
            QStringLiteral(" ORDER BY C.CLASSIFICACAO"),
        1, 3, 1, forms::pgWordSearch, valores);
    if (conta.isNull())
        return;
    MainTable->FieldByName(u"CONTA").SetValue(conta);
    DBEdit3Exit();
}

// Turns the account number the user sees into the id stored on the line. CONTA holds the number
// and CODIGO_CONTA_CONTABIL the id, so any code that sets CONTA outside the unified chart has to
// call this afterwards, as the search and the proposal do.
void TF_Nota_Entrada_Detalhe_Custo_Novo::DBEdit3Exit()
{
    if (!vchecaFormShow || DBEdit3->Text().trimmed().isEmpty())
        return;
    data::Params valores = forms::Nomeados({{"CONTA", MainTable->FieldByName(u"CONTA").AsFloat()}});
    const std::vector<QVariant> conta = forms::PrimeiraLinhaDosNomeados(
        QStringLiteral("SELECT C.CODIGO_CONTA_CONTABIL, C.DESCRICAO FROM VORNA_FIS.CONTA_CONTABIL C "
                       "WHERE C.CONTA = :CONTA AND C.ATIVA = 1 AND VORNA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CONTA) = 0 "
                       "AND ") +
            EscopoEmpresa(QStringLiteral("C"), valores),
        valores);
    if (conta.empty())
        Recusa(QStringLiteral("Conta contábil não cadastrada ou inativa!"), DBEdit3);
    // Reached only when an account was found. A refusal aborts earlier and leaves the previous id
    // and description on the line.
    MainTable->FieldByName(u"CODIGO_CONTA_CONTABIL").SetValue(conta[0]);
    MainTable->FieldByName(u"DESCRICAO_CONTA_CONTABIL").SetValue(conta[1]);
}

} // namespace ne::entry_invoice
