/*
 * Lets the user edit one row of a payable's cost distribution: amount, commitment, cost object,
 * remark and accounting history. The fields are bound to the query held by the distribution
 * object, so edits land directly in that shared row. Leaving a field checks its code and fills in
 * the description; VerificaLinha later tests the row as a whole. The rules fork on Unificado():
 * either the commitment is itself a ledger account, or it is linked to cost objects per company.
 * In the unified branch verifica_conta_contabil must run for the current commitment before
 * anything reads conta_, and it may also change the row.
 */
#include "payables/titulo_pagar_detalhe_custo.h"

#include "payables/consulta_pagar.h"
#include "payables/custo_titulo_pagar.h"
#include "payables/regras_custo_titulo.h"
#include "payables/titulo_pagar.h"
#include "payables/titulo_pagar_detalhe.h"

#include "core/u_vorna_db.h"
#include "core/u_vorna_fiscal.h"
#include "core/u_vorna_screen.h"
#include "forms/form_building.h"
#include "forms/pesquisa_global.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

namespace ne::payables {
namespace {

using forms::CampoRotulado;
using forms::LigaF3;

// The cost objects the session's user may charge: active and linked to the
// user's employee row.
const QString kObjetosDoUsuario = QStringLiteral(
    "SELECT OFN.CODIGO_OBJETO_CUSTO FROM VORNA_GER.OBJETO_CUSTO_FUNCIONARIO OFN "
    "JOIN VORNA_RH.FUNCIONARIO FU ON FU.CODIGO_FUNCIONARIO = OFN.CODIGO_FUNCIONARIO "
    "JOIN VORNA_GER.OBJETO_CUSTO OU ON OU.CODIGO_OBJETO_CUSTO = OFN.CODIGO_OBJETO_CUSTO "
    "WHERE OU.ATIVO = 1 AND FU.USERNAME = UPPER(TRIM(USER))");

// A commitment finance may pay: active, financial, of an expense or a
// non-operating group.
const QString kEmpenhoFinanceiro = QStringLiteral(
    "E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 AND EXISTS (SELECT 1 FROM VORNA_GER.GRUPO_EMPENHO G "
    "WHERE G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I'))");

// Under the unified chart the commitment is a leaf ledger account of the
// company (:EMPRESA) or of a company it is a branch of.
const QString kEmpenhosUnificados =
    QStringLiteral("SELECT DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Conta Contábil\" "
                   "FROM VORNA_GER.EMPENHO E JOIN VORNA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO WHERE ") +
    kEmpenhoFinanceiro +
    QStringLiteral(" AND VORNA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CONTA) = 0 AND (C.CODIGO_EMPRESA = :EMPRESA OR "
                   "C.CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL FI "
                   "WHERE FI.CODIGO_EMPRESA_FILIAL = :EMPRESA))");

// Otherwise a financial commitment the company (:EMPRESA) charges to a cost object of the user.
const QString kEmpenhosDoUsuario =
    QStringLiteral("SELECT DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Código Empenho\" "
                   "FROM VORNA_GER.EMPENHO E JOIN VORNA_GER.EMPENHO_CONTA EC ON EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO "
                   "WHERE EC.CODIGO_EMPRESA = :EMPRESA AND EC.CODIGO_OBJETO_CUSTO IN (") +
    kObjetosDoUsuario + QStringLiteral(") AND ") + kEmpenhoFinanceiro;

// The answer rests on the value that comes back, not on a row count: a null value counts as no
// match. Queries passed here therefore need to select something that is not null, such as the
// constant 1.
bool Existe(const QString& sql, Valores valores)
{
    return !Escalar(sql, valores).isNull();
}

// Ends the caller's work as well as its own: because it does not return, the statements after a
// refusal can rely on the tested condition. A check needs no result code for the same reason.
[[noreturn]] void Recusa(const QString& mensagem, ui::MsgDlgType tipo, ui::Control* campo = nullptr)
{
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    // A field may be disabled or hidden when its check fails, for example a locked cost object, so
    // focus moves only if the control can take it. This has to come before Abort, which ends the
    // function.
    if (campo && campo->CanFocus())
        campo->SetFocus();
    Abort();
}

// Builds a row made of label, code edit, search button and description. The button comes back
// through the reference so that the caller can attach its click handler, while the edit is the
// return value.
ui::DBEdit* CampoComBusca(QWidget* pai, const char* nome, const char* rotulo, data::DataSource* fonte,
                          const char* coluna, const char* descricao, int y, ui::SpeedButton*& botao,
                          const char* nomeBotao)
{
    ui::DBEdit* campo = CampoRotulado(pai, nome, rotulo, fonte, coluna, 8, y, 80);
    botao = new ui::SpeedButton(pai, QString::fromLatin1(nomeBotao), QStringLiteral("..."));
    botao->SetBounds(90, y + 16, 24, 22);
    // The description is bound to a column of the same data source, so the exit handlers update
    // this text simply by writing the DESCRICAO_ field of the row.
    auto* texto = new ui::DBText(pai, QStringLiteral("txt") + QString::fromLatin1(nome), fonte,
                                 QString::fromLatin1(descricao));
    texto->SetBounds(118, y + 16, 330, 22);
    LigaF3(campo, botao);
    return campo;
}

} // namespace

// Keeps references to the payable's form and to the distribution, so both must outlive this form.
// The handlers are attached last, once the controls they belong to exist.
TF_Titulo_Pagar_Detalhe_Custo::TF_Titulo_Pagar_Detalhe_Custo(TF_Titulo_Pagar_Detalhe& titulo,
                                                             DistribuicaoCustoTitulo& custo)
    : TF_DetailGrid2(&titulo, QStringLiteral("F_Titulo_Pagar_Detalhe_Custo")), titulo_(titulo), custo_(custo)
{
    SetCaption(QStringLiteral("Distribuição Financeira"));
    resize(470, 400);
    data::DataSource* linhas = custo.DS_Custo_Titulo_Pagar;
    auto* pnValor = new ui::Panel(this, QStringLiteral("pnValor"));
    pnValor->SetBounds(0, 40, 470, 50);
    DBEdit1 = CampoRotulado(pnValor, "DBEdit1", "Valor", linhas, "VALOR", 8, 4, 100);
    (new ui::Label(pnValor, QStringLiteral("lbDistribuido"), QStringLiteral("Distribuído")))->SetBounds(130, 4, 100, 16);
    lblDistribuido = new ui::Label(pnValor, QStringLiteral("lblDistribuido"));
    lblDistribuido->SetBounds(130, 22, 100, 20);
    (new ui::Label(pnValor, QStringLiteral("lbADistribuir"), QStringLiteral("A Distribuir")))->SetBounds(250, 4, 100, 16);
    lblADistribuir = new ui::Label(pnValor, QStringLiteral("lblADistribuir"));
    lblADistribuir->SetBounds(250, 22, 100, 20);
    lblADistribuir->SetFontColor(QColor(Qt::red));

    grpDestino = new ui::GroupBox(this, QStringLiteral("grpDestino"), QStringLiteral("Destino"));
    grpDestino->SetBounds(4, 92, 462, 130);
    DBEdit3 = CampoComBusca(grpDestino, "DBEdit3", "Empenho", linhas, "CODIGO_EMPENHO", "DESCRICAO_EMPENHO", 16,
                            b_empenho, "b_empenho");
    // The label was created inside CampoRotulado and is fetched by name here, because FormShow
    // changes its caption to suit the chart in use. The lookup may find nothing, so FormShow tests
    // the pointer first.
    lblEmpenho = ui::FindByName<ui::Label>(grpDestino, QStringLiteral("lbDBEdit3"));
    DBEdit2 = CampoComBusca(grpDestino, "DBEdit2", "Objeto Custo", linhas, "CODIGO_OBJETO_CUSTO",
                            "DESCRICAO_OBJETO_CUSTO", 58, b_objeto, "b_objeto");
    L_Conta_Contabil = new ui::Label(grpDestino, QStringLiteral("L_Conta_Contabil"));
    L_Conta_Contabil->SetBounds(8, 104, 440, 18);

    (new ui::Label(this, QStringLiteral("lbObservacao"), QStringLiteral("Observaçâo")))->SetBounds(8, 226, 120, 16);
    DBMemo1 = new ui::DBMemo(this, QStringLiteral("DBMemo1"), linhas, QStringLiteral("OBSERVACAO"));
    DBMemo1->SetBounds(8, 242, 454, 70);
    DBMemo1->SetMaxLength(500);
    pnlHistorico = new ui::Panel(this, QStringLiteral("pnlHistorico"));
    pnlHistorico->SetBounds(0, 316, 470, 50);
    DBEdit4 = CampoComBusca(pnlHistorico, "DBEdit4", "Histórico Contábil", linhas, "CODIGO_HISTORICO",
                            "DESCRICAO_HISTORICO", 2, btn_historico, "btn_historico");
    if (auto* rotulo = ui::FindByName<ui::Label>(pnlHistorico, QStringLiteral("lbDBEdit4")))
        rotulo->SetBounds(8, 2, 200, 16);

    DBEdit3->OnExit = [this] { DBEdit3Exit(); };
    DBEdit2->OnExit = [this] { DBEdit2Exit(); };
    DBEdit4->OnExit = [this] { DBEdit4Exit(); };
    // The click handlers finish by calling the matching exit handler, so a code picked from the
    // search and one typed by hand go through the same steps.
    b_empenho->OnClick = [this] { b_empenhoClick(); };
    b_objeto->OnClick = [this] { b_objetoClick(); };
    btn_historico->OnClick = [this] { btn_historicoClick(); };
}

// Hands out the live query and not a copy: whatever a method writes through it is at once visible
// to the bound controls and to the distribution object.
data::Query& TF_Titulo_Pagar_Detalhe_Custo::Linha() const
{
    return *custo_.Q_Custo_Titulo_Pagar;
}

// Read from the payable at each call, not from the distribution row. VerificaPrazoMinimo also uses
// a second company column, CODIGO_EMPRESA_LOCAL, and the two must not be swapped.
QVariant TF_Titulo_Pagar_Detalhe_Custo::Empresa() const
{
    return titulo_.Titulo.Q_TituloPagar->FieldByName(u"CODIGO_EMPRESA").Value();
}

// Only displays: both sums are worked out by the caller. The conversion to double happens after
// the decimal arithmetic and affects nothing but the captions, which show two decimals.
void TF_Titulo_Pagar_Detalhe_Custo::MostraTotais(const Decimal& distribuido, const Decimal& aDistribuir)
{
    lblDistribuido->SetCaption(FormatFloat(u"##,###,##0.00", distribuido.ToDouble()));
    lblADistribuir->SetCaption(FormatFloat(u"##,###,##0.00", aDistribuir.ToDouble()));
}

// The button and the edit must change together, or the user could still pick an object for a
// locked field. DBEdit2Exit looks at the edit's state to choose between checking the object and
// merely showing the account.
void TF_Titulo_Pagar_Detalhe_Custo::HabilitaObjeto(bool habilitado)
{
    b_objeto->SetEnabled(habilitado);
    core::HabilitaCampo(DBEdit2, habilitado ? 1 : 0);
}

// The order of the steps matters: the buttons are first enabled, then the row's origin and its
// account restrict the destination, and the closed invoice has the last word before the base class
// takes over.
void TF_Titulo_Pagar_Detalhe_Custo::FormShow()
{
    FirstTabField = DBEdit1;
    B_Grava->SetEnabled(true);
    Grava1->SetEnabled(true);
    B_Novo->SetEnabled(true);
    // Reread at each showing, ahead of the first Unificado() test, because the captions, the
    // visible label and the checks below depend on which chart is in use.
    plano_contas_unificado = core::LeConfiguracao(QStringLiteral("PLANO_CONTAS_UNIFICADO")).toInt();
    data::Query& linha = Linha();
    // Rows of an advance keep the destination they were paid with.
    const bool livre = linha.FieldByName(u"ORIGEM").AsString() != u"A";
    for (ui::Control* c : std::initializer_list<ui::Control*>{b_empenho, b_objeto})
        c->SetEnabled(livre);
    core::HabilitaCampo(DBEdit3, livre ? 1 : 0);
    core::HabilitaCampo(DBEdit2, livre ? 1 : 0);
    // A new row has no destination to show yet, so the caption left by the previous row is
    // cleared. For an existing row DBEdit2Exit fills it in, and on an unlocked field it also
    // checks the object.
    if (linha.State() == data::dsInsert)
        L_Conta_Contabil->SetCaption(QString());
    else
        DBEdit2Exit();
    // DBEdit2Exit skips the account lookup when the object is empty or its field is locked, so it
    // is made here for a row being edited. It loads conta_ and sets the object field to what the
    // account permits.
    if (linha.State() == data::dsEdit && Unificado())
        verifica_conta_contabil(linha.FieldByName(u"CODIGO_EMPENHO").Value());
    if (lblEmpenho)
        lblEmpenho->SetCaption(Unificado() ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));
    // Under the unified chart the commitment code is already the account number, so the label
    // would repeat it. Otherwise the account is derived from commitment, company and object, and
    // is worth showing.
    L_Conta_Contabil->SetVisible(!Unificado());
    // A missing or null parameter converts to 0, so the history panel stays hidden unless the
    // value is exactly 1.
    pnlHistorico->SetVisible(Escalar(QStringLiteral("SELECT VALOR_N FROM VORNA_FIS.PARAMETRO_CONTABIL "
                                                    "WHERE NOME = 'p$_visualiza_historico_titulo_pagar'"))
                                 .toInt() == 1);
    // A closed invoice's payable shows its distribution without changing it.
    if (titulo_.v_nota_entrada_fechado) {
        // Has to follow the steps above, since verifica_conta_contabil may have enabled the cost
        // object again through HabilitaObjeto.
        core::HabilitaComponentes(grpDestino, false);
        DBEdit1->SetEnabled(false);
        B_Novo->SetEnabled(false);
        B_Grava->SetEnabled(false);
        Grava1->SetEnabled(false);
    }
    TF_DetailGrid2::FormShow();
}

// The totals are reopened after the base class has handled the close, so they are read once its
// work on the row is done.
void TF_Titulo_Pagar_Detalhe_Custo::FormClose(ui::CloseAction& action)
{
    TF_DetailGrid2::FormClose(action);
    custo_.ReabreTotais();
}

// Does more than look up: it refills conta_, puts the row into edit state if needed and may
// replace or clear the row's cost object. The account is the one whose number equals the
// commitment code, in the payable's company or in a company it is a branch of. If several match,
// the lowest CODIGO_CONTA_CONTABIL wins through the ORDER BY.
ContaDoEmpenho TF_Titulo_Pagar_Detalhe_Custo::verifica_conta_contabil(const QVariant& codigoEmpenho)
{
    // The columns are read by position below: cost centre flag, number of linked objects, lowest
    // linked object, account key, account number. Any change to the select list has to be carried
    // over to those indexes.
    const std::vector<QVariant> linha = PrimeiraLinha(
        QStringLiteral("SELECT NVL(C.POSSUI_CENTRO_CUSTO, 0), (SELECT COUNT(*) FROM VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO L "
                       "WHERE L.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL), (SELECT MIN(L.CODIGO_OBJETO_CUSTO) "
                       "FROM VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO L WHERE L.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL), "
                       "C.CODIGO_CONTA_CONTABIL, C.CONTA FROM VORNA_FIS.CONTA_CONTABIL C WHERE C.CONTA = :EMPENHO AND "
                       "(C.CODIGO_EMPRESA = :EMPRESA OR C.CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL FI "
                       "WHERE FI.CODIGO_EMPRESA_FILIAL = :EMPRESA)) ORDER BY C.CODIGO_CONTA_CONTABIL"),
        {{"EMPENHO", codigoEmpenho}, {"EMPRESA", Empresa()}});
    // Reset before the result is examined, so a commitment without an account does not inherit the
    // values of the one looked up before it.
    conta_ = ContaDoEmpenho();
    if (!linha.empty()) {
        conta_.possuiCentroCusto = linha[0].toInt();
        conta_.possuiObjetoCusto = linha[1].toInt();
        // MIN identifies the object only when exactly one is linked. With 0 links it is null, and
        // with 3 it would be just the lowest of them, so in those cases the object stays unset and
        // the count guides the callers.
        if (conta_.possuiObjetoCusto == 1) {
            conta_.codigoObjetoCusto = linha[2];
            conta_.descricaoObjeto = Escalar(QStringLiteral("SELECT DESCRICAO FROM VORNA_GER.OBJETO_CUSTO "
                                                            "WHERE CODIGO_OBJETO_CUSTO = :O"),
                                             {{"O", linha[2]}});
        }
        conta_.codigoContaContabil = linha[3];
        conta_.conta = linha[4];
    }
    data::Query& custo = Linha();
    // The branches below write fields, which a dataset accepts only while inserting or editing.
    if (custo.State() != data::dsInsert && custo.State() != data::dsEdit)
        custo.Edit();
    // With flag 1 and one linked object, that object is imposed. With flag 1 and 0 or 3 linked
    // objects, the user chooses. With flag 0 the account takes no object at all.
    if (conta_.possuiCentroCusto == 1 && conta_.possuiObjetoCusto == 1) {
        // The account allows one object only: it is taken and locked.
        custo.FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(conta_.codigoObjetoCusto);
        custo.FieldByName(u"DESCRICAO_OBJETO_CUSTO").SetValue(conta_.descricaoObjeto);
        HabilitaObjeto(false);
    } else if (conta_.possuiCentroCusto != 0) {
        // A row with origin A keeps the locked state FormShow gave it, even if its account would
        // let the user choose an object.
        if (custo.FieldByName(u"ORIGEM").AsString() != u"A")
            HabilitaObjeto(true);
    } else {
        // Code and description are cleared together, so an object chosen under an earlier
        // commitment is neither kept in the row nor left on screen.
        custo.FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(QVariant());
        custo.FieldByName(u"DESCRICAO_OBJETO_CUSTO").SetValue(QVariant());
        HabilitaObjeto(false);
    }
    return conta_;
}

// Picks a commitment from a search and then treats it as if it had been typed. The list comes from
// the same query DBEdit3Exit checks against, so both apply one definition of a permitted
// commitment.
void TF_Titulo_Pagar_Detalhe_Custo::b_empenhoClick()
{
    if (DBEdit3->CanFocus())
        DBEdit3->SetFocus();
    data::Params parametros;
    parametros.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(Empresa().toDouble());
    const QVariant codigo = forms::F_PesquisaGlobal2->Open(Unificado() ? kEmpenhosUnificados : kEmpenhosDoUsuario, 2, 1,
                                                           1, forms::pgWordSearch, parametros);
    // A null code means nothing was chosen; the row keeps the commitment it had.
    if (codigo.isNull())
        return;
    Linha().FieldByName(u"CODIGO_EMPENHO").SetValue(codigo);
    DBEdit3Exit();
}

// Checks the typed commitment and writes its description. A locked or empty field is let through,
// so the user can leave it blank for now; B_GravaClick and VerificaLinha are where a missing
// commitment is refused.
void TF_Titulo_Pagar_Detalhe_Custo::DBEdit3Exit()
{
    data::Query& linha = Linha();
    if (!DBEdit3->Enabled() || DBEdit3->ReadOnly() || linha.FieldByName(u"CODIGO_EMPENHO").IsNull())
        return;
    const QVariant empenho = linha.FieldByName(u"CODIGO_EMPENHO").Value();
    // Applies the new account to the cost object first, so the object field already matches the
    // commitment when the check below runs.
    if (Unificado())
        verifica_conta_contabil(empenho);
    // Both queries end inside their WHERE clause, and the OR in the unified one is in parentheses,
    // so a further AND narrows the whole condition. Anyone extending those queries has to keep
    // that form.
    const QString filtro =
        (Unificado() ? kEmpenhosUnificados : kEmpenhosDoUsuario) + QStringLiteral(" AND E.CODIGO_EMPENHO = :EMPENHO");
    if (!Existe(filtro, {{"EMPENHO", empenho}, {"EMPRESA", Empresa()}}))
        Recusa(Unificado() ? QStringLiteral("Esta conta contábil pode não estar cadastrada, pode não estar ativa ou não "
                                            "estar marcada como visível para o módulo financeiro! Verifique o cadastro "
                                            "de Conta Contábil!")
                           : QStringLiteral("Este empenho pode não estar cadastrado ou então não permitido para o "
                                            "usuário, pode não estar ativo ou não ser um empenho financeiro! Verifique "
                                            "no cadastro de empenho!"),
               ui::mtWarning, DBEdit3);
    // The index access relies on the check above having found this commitment. Code 120 with the
    // description Frete is shown as "(120) Frete"; passing both values in one arg call keeps a
    // percent sign in either of them from being taken as a placeholder.
    const std::vector<QVariant> e = PrimeiraLinha(
        QStringLiteral("SELECT CODIGO_EMPENHO, DESCRICAO FROM VORNA_GER.EMPENHO WHERE CODIGO_EMPENHO = :EMPENHO"),
        {{"EMPENHO", empenho}});
    linha.FieldByName(u"DESCRICAO_EMPENHO")
        .SetValue(QStringLiteral("(%1) %2").arg(e[0].toString().trimmed(), e[1].toString().trimmed()));
}

// Starts from the active objects linked to the user and narrows them by account or by commitment,
// depending on the chart. Only the parameters that occur in the resulting SQL are created.
void TF_Titulo_Pagar_Detalhe_Custo::b_objetoClick()
{
    if (DBEdit2->CanFocus())
        DBEdit2->SetFocus();
    data::Query& linha = Linha();
    QString sql = QStringLiteral("SELECT O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Código\" FROM "
                                 "VORNA_GER.OBJETO_CUSTO O WHERE O.CODIGO_OBJETO_CUSTO IN (") +
                  kObjetosDoUsuario + u')';
    data::Params parametros;
    const auto liga = [&parametros](const char* nome, double valor) {
        parametros.CreateParam(data::ftFloat, QString::fromLatin1(nome)).SetAsFloat(valor);
    };
    if (Unificado()) {
        // Refreshes conta_ for the commitment now in the row, since the link count and account key
        // used next could belong to another one.
        verifica_conta_contabil(linha.FieldByName(u"CODIGO_EMPENHO").Value());
        // An account with 3 linked objects limits the list to those 3 that the user may also
        // charge. With no links there is nothing to limit by, and the user's whole list is
        // offered.
        if (conta_.possuiObjetoCusto > 1) {
            sql += QStringLiteral(" AND O.CODIGO_OBJETO_CUSTO IN (SELECT L.CODIGO_OBJETO_CUSTO FROM "
                                  "VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO L WHERE L.CODIGO_CONTA_CONTABIL = :CONTA)");
            liga("CONTA", conta_.codigoContaContabil.toDouble());
        }
    } else {
        sql += QStringLiteral(" AND O.CODIGO_OBJETO_CUSTO IN (SELECT EC.CODIGO_OBJETO_CUSTO FROM VORNA_GER.EMPENHO_CONTA EC "
                              "WHERE EC.CODIGO_EMPENHO = :EMPENHO AND EC.CODIGO_EMPRESA = :EMPRESA)");
        liga("EMPENHO", linha.FieldByName(u"CODIGO_EMPENHO").AsFloat());
        liga("EMPRESA", Empresa().toDouble());
    }
    const QVariant codigo = forms::F_PesquisaGlobal2->Open(sql, 2, 1, 1, forms::pgWordSearch, parametros);
    if (codigo.isNull())
        return;
    linha.FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(codigo);
    DBEdit2Exit();
}

// Lets the database function derive the account from commitment, company and object, then shows it
// as number, dash and description. It writes nothing to the row, and when no account is found the
// caption is emptied instead of keeping the old one.
void TF_Titulo_Pagar_Detalhe_Custo::MostraContaContabil()
{
    data::Query& linha = Linha();
    const std::vector<QVariant> conta = PrimeiraLinha(
        QStringLiteral("SELECT C.CONTA, C.DESCRICAO FROM VORNA_FIS.CONTA_CONTABIL C WHERE C.CONTA = "
                       "VORNA_FIN.PROCURA_CONTA_EMPENHO(:EMPENHO, :EMPRESA, :OBJETO) AND (C.CODIGO_EMPRESA = :EMPRESA OR "
                       "C.CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL FI "
                       "WHERE FI.CODIGO_EMPRESA_FILIAL = :EMPRESA))"),
        {{"EMPENHO", linha.FieldByName(u"CODIGO_EMPENHO").Value()},
         {"EMPRESA", Empresa()},
         {"OBJETO", linha.FieldByName(u"CODIGO_OBJETO_CUSTO").Value()}});
    L_Conta_Contabil->SetCaption(conta.empty() ? QString()
                                               : conta[0].toString() + QStringLiteral(" - ") + conta[1].toString());
}

// Checks the cost object, then writes its description and refreshes the account label. A locked
// field is not checked, since the user cannot have changed it, but its account is still shown.
void TF_Titulo_Pagar_Detalhe_Custo::DBEdit2Exit()
{
    data::Query& linha = Linha();
    if (!DBEdit2->Enabled() || DBEdit2->ReadOnly()) {
        MostraContaContabil();
        return;
    }
    // An empty object is not refused here, as some commitments take none. VerificaLinha decides
    // that later, when the whole row is known.
    if (linha.FieldByName(u"CODIGO_OBJETO_CUSTO").IsNull())
        return;
    if (Unificado())
        verifica_conta_contabil(linha.FieldByName(u"CODIGO_EMPENHO").Value());
    // Read after verifica_conta_contabil on purpose: that call may have replaced the typed object
    // with the only one the account permits, and the check must use the value now in the row.
    const QVariant objeto = linha.FieldByName(u"CODIGO_OBJETO_CUSTO").Value();
    // Under the unified chart the object must be one of the user's and, if the account has
    // several, one of the account's. With 3 links MAIS is 1 and the EXISTS must hold; with 0 or 1
    // link MAIS is 0 and the user's list alone decides. Otherwise a link between commitment,
    // company and object is required.
    const bool permitido =
        Unificado()
            ? Existe(QStringLiteral("SELECT 1 FROM DUAL WHERE :OBJETO IN (") + kObjetosDoUsuario +
                         QStringLiteral(") AND (:MAIS = 0 OR EXISTS (SELECT 1 FROM VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO L "
                                        "WHERE L.CODIGO_CONTA_CONTABIL = :CONTA AND L.CODIGO_OBJETO_CUSTO = :OBJETO))"),
                     {{"OBJETO", objeto},
                      {"MAIS", conta_.possuiObjetoCusto > 1 ? 1 : 0},
                      {"CONTA", conta_.codigoContaContabil}})
            : Existe(QStringLiteral("SELECT 1 FROM VORNA_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_EMPENHO = :EMPENHO "
                                    "AND EC.CODIGO_EMPRESA = :EMPRESA AND EC.CODIGO_OBJETO_CUSTO = :OBJETO "
                                    "AND EC.CODIGO_OBJETO_CUSTO IN (") +
                         kObjetosDoUsuario + u')',
                     {{"EMPENHO", linha.FieldByName(u"CODIGO_EMPENHO").Value()}, {"EMPRESA", Empresa()}, {"OBJETO", objeto}});
    if (!permitido)
        Recusa(Unificado() ? QStringLiteral("Este objeto de custo pode não estar cadastrado ou então não permitido para o "
                                            "usuário, pode não estar ativo ou não pertencer a esta conta contábil! "
                                            "Verifique no cadastro de Conta Contábil!")
                           : QStringLiteral("Este objeto de custo pode não estar cadastrado ou então não permitido para o "
                                            "usuário, pode não estar ativo ou não pertencer a este empenho! Verifique no "
                                            "cadastro de empenho!"),
               ui::mtWarning, DBEdit2);
    linha.FieldByName(u"DESCRICAO_OBJETO_CUSTO")
        .SetValue(Escalar(QStringLiteral("SELECT DESCRICAO FROM VORNA_GER.OBJETO_CUSTO WHERE CODIGO_OBJETO_CUSTO = :O"),
                          {{"O", objeto}}));
    MostraContaContabil();
}

// Stores both the history code and its ID_HISTORICO. DBEdit4Exit refreshes only the description,
// so for a typed code the ID is set later, in VerificaLinha.
void TF_Titulo_Pagar_Detalhe_Custo::btn_historicoClick()
{
    if (DBEdit4->CanFocus())
        DBEdit4->SetFocus();
    const QVariant codigo = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT H.CODIGO_HISTORICO \"Código\", H.DESCRICAO \"Descrição\" FROM VORNA_FIS.HISTORICO H "
                       "ORDER BY H.DESCRICAO"),
        1, 2, 3, forms::pgWordSearch);
    if (codigo.isNull())
        return;
    data::Query& linha = Linha();
    linha.FieldByName(u"CODIGO_HISTORICO").SetValue(codigo);
    linha.FieldByName(u"ID_HISTORICO")
        .SetValue(Escalar(QStringLiteral("SELECT ID_HISTORICO FROM VORNA_FIS.HISTORICO WHERE CODIGO_HISTORICO = :C"),
                          {{"C", codigo}}));
    DBEdit4Exit();
}

// May run while the row is merely being browsed, where writing a field is not possible, hence the
// state test. An empty or unknown code is not refused; it just leaves the description null.
void TF_Titulo_Pagar_Detalhe_Custo::DBEdit4Exit()
{
    data::Query& linha = Linha();
    if (linha.State() != data::dsInsert && linha.State() != data::dsEdit)
        return;
    linha.FieldByName(u"DESCRICAO_HISTORICO")
        .SetValue(Escalar(QStringLiteral("SELECT DESCRICAO FROM VORNA_FIS.HISTORICO WHERE CODIGO_HISTORICO = :C"),
                          {{"C", linha.FieldByName(u"CODIGO_HISTORICO").Value()}}));
}

// Recusa does not return, so a row without a commitment does not reach the save in the base class.
// The test follows ExecutaOnExit in order to see the row as that call leaves it.
void TF_Titulo_Pagar_Detalhe_Custo::B_GravaClick()
{
    ExecutaOnExit();
    if (Linha().FieldByName(u"CODIGO_EMPENHO").IsNull())
        Recusa(QStringLiteral("Cadastre um empenho válido!"), ui::mtInformation, DBEdit3);
    TF_DetailGrid2::B_GravaClick();
}

// The commitment, cost object and company of the row being checked.
struct TF_Titulo_Pagar_Detalhe_Custo::Destino {
    QVariant empenho;
    // Null means the row has no object, which is not the same as object 0: LigadoAoEmpenho reads
    // null as any object and 0 as that one code.
    QVariant objeto;
    QVariant empresa;
    bool temObjeto() const { return !objeto.isNull(); }
};

// Runs the checks in sequence; the first refusal ends the method through Abort, so the user sees
// one message at a time. The history ID is written only after every check has passed.
void TF_Titulo_Pagar_Detalhe_Custo::VerificaLinha()
{
    data::Query& linha = Linha();
    // Taken before verifica_conta_contabil, which may write another object into the row. The
    // checks that receive it therefore judge the object the row held on entry; code that needs the
    // present value has to read the row again.
    const Destino d{linha.FieldByName(u"CODIGO_EMPENHO").Value(), linha.FieldByName(u"CODIGO_OBJETO_CUSTO").Value(),
                    Empresa()};
    if (d.empenho.isNull())
        Recusa(QStringLiteral("Cadastre um empenho válido!"), ui::mtInformation, DBEdit3);
    if (Unificado())
        verifica_conta_contabil(d.empenho);
    // Counts only under the unified chart, where the line above has just refreshed conta_. The
    // checks ignore this flag in the other branch.
    const bool maisObjetos = conta_.possuiObjetoCusto > 1;
    // The METODO_C setting skips this step only. VerificaEmpenhoDoObjeto still compares a
    // filled-in object with the user's list.
    if (core::LeConfiguracao(QStringLiteral("CALCULO_FATURAMENTO")).toString() != u"METODO_C")
        VerificaPermitidoAoUsuario(d, maisObjetos);
    VerificaEmpenhoDoObjeto(d, maisObjetos);
    VerificaPrazoMinimo(d);
    if (Unificado())
        VerificaContaUnificada(d);
    VerificaDestinoDaNota(d);
    // Derived again from the code, because a typed code does not pass through the search that sets
    // the ID. An empty code gives a null ID, so an earlier one does not linger.
    linha.FieldByName(u"ID_HISTORICO")
        .SetValue(Escalar(QStringLiteral("SELECT ID_HISTORICO FROM VORNA_FIS.HISTORICO WHERE CODIGO_HISTORICO = :C"),
                          {{"C", linha.FieldByName(u"CODIGO_HISTORICO").Value()}}));
}

// With a null object the NVL compares the column with itself, so the question becomes whether the
// account has any active object. doUsuario adds the limit to the user's objects. The account comes
// from conta_, not from the argument, so verifica_conta_contabil must have run for the same
// commitment.
bool TF_Titulo_Pagar_Detalhe_Custo::ObjetoDaConta(const Destino& d, bool doUsuario) const
{
    return Existe(QStringLiteral("SELECT 1 FROM VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO L JOIN VORNA_GER.OBJETO_CUSTO O "
                                 "ON O.CODIGO_OBJETO_CUSTO = L.CODIGO_OBJETO_CUSTO WHERE O.ATIVO = 1 "
                                 "AND L.CODIGO_CONTA_CONTABIL = :CONTA AND L.CODIGO_OBJETO_CUSTO = NVL(:OBJETO, "
                                 "L.CODIGO_OBJETO_CUSTO) AND (:USUARIO = 0 OR L.CODIGO_OBJETO_CUSTO IN (") +
                      kObjetosDoUsuario + QStringLiteral("))"),
                  {{"CONTA", conta_.codigoContaContabil}, {"OBJETO", d.objeto}, {"USUARIO", doUsuario ? 1 : 0}});
}

// Answers two different questions. With doUsuario the link must lead to one of the user's objects
// and the commitment's own status is not tested; without it the commitment must be active and
// financial and the user plays no part. The object to test is the separate argument, not d.objeto:
// null accepts any linked object.
bool TF_Titulo_Pagar_Detalhe_Custo::LigadoAoEmpenho(const Destino& d, bool doUsuario, const QVariant& objeto) const
{
    return Existe(QStringLiteral("SELECT 1 FROM VORNA_GER.EMPENHO_CONTA EC JOIN VORNA_GER.EMPENHO E "
                                 "ON E.CODIGO_EMPENHO = EC.CODIGO_EMPENHO WHERE EC.CODIGO_EMPENHO = :EMPENHO "
                                 "AND EC.CODIGO_EMPRESA = :EMPRESA AND EC.CODIGO_OBJETO_CUSTO = NVL(:OBJETO, "
                                 "EC.CODIGO_OBJETO_CUSTO) AND (:USUARIO = 0 OR EC.CODIGO_OBJETO_CUSTO IN (") +
                      kObjetosDoUsuario + QStringLiteral(")) AND (:USUARIO = 1 OR (E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1))"),
                  {{"EMPENHO", d.empenho}, {"EMPRESA", d.empresa}, {"OBJETO", objeto}, {"USUARIO", doUsuario ? 1 : 0}});
}

// Tests the commitment first and the object second, so that the message and the focus point to the
// field concerned. Under the unified chart an account with 0 or 1 linked object passes both tests,
// because there is no choice to restrict.
void TF_Titulo_Pagar_Detalhe_Custo::VerificaPermitidoAoUsuario(const Destino& d, bool maisObjetos)
{
    if (Unificado() ? (maisObjetos && !ObjetoDaConta(d, true)) : !LigadoAoEmpenho(d, true, QVariant()))
        Recusa(Unificado() ? QStringLiteral("Conta Contábil Inexistente ou não permitida para o usuário!")
                           : QStringLiteral("Empenho Inexistente ou não permitido para o usuário!"),
               ui::mtWarning, DBEdit3);
    // Passes the object itself, where the test above passed null: a commitment may be open to the
    // user through object 10 and still be refused together with object 20.
    if (d.temObjeto() && (Unificado() ? (maisObjetos && !ObjetoDaConta(d, true)) : !LigadoAoEmpenho(d, true, d.objeto)))
        Recusa(Unificado() ? QStringLiteral("Objeto Custo não permitido para o usuário ou Objeto de Custo não "
                                            "configurado para a conta, verifique no Plano de Contas Unificado, aba "
                                            "Objeto Custo!")
                           : QStringLiteral("Objeto Custo Inexistente ou não permitido para o usuário!"),
               ui::mtWarning, DBEdit2);
}

// Unlike the check for the user, this asks whether the pair is valid at all. A row without an
// object looks for a link to object 0 and not for any link, so a commitment linked only to object
// 10 is refused until an object is entered.
void TF_Titulo_Pagar_Detalhe_Custo::VerificaEmpenhoDoObjeto(const Destino& d, bool maisObjetos)
{
    // The commitment and the object belong together (no object: object 0).
    if (Unificado() ? (maisObjetos && !ObjetoDaConta(d, false))
                    : !LigadoAoEmpenho(d, false, d.temObjeto() ? d.objeto : QVariant(0)))
        Recusa(Unificado() ? QStringLiteral("Conta Contábil não cadastrada ou não permitida para o objeto de custo!")
                           : QStringLiteral("Empenho não cadastrado ou não permitido para o objeto de custo!"),
               ui::mtWarning, DBEdit3);
    if (d.temObjeto() && (Unificado() ? (maisObjetos && !ObjetoDaConta(d, true)) : !LigadoAoEmpenho(d, true, d.objeto)))
        Recusa(QStringLiteral("Objeto Custo não cadastrado ou não permitido para o usuário!"), ui::mtWarning, DBEdit2);
    // Tested apart from the links, because neither ObjetoDaConta nor LigadoAoEmpenho looks at the
    // type of the commitment's group.
    if (!Existe(QStringLiteral("SELECT 1 FROM VORNA_GER.EMPENHO E JOIN VORNA_GER.GRUPO_EMPENHO G "
                               "ON G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO "
                               "WHERE E.CODIGO_EMPENHO = :EMPENHO AND G.TIPO IN ('D', 'I')"),
                {{"EMPENHO", d.empenho}}))
        Recusa(QStringLiteral("O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !"),
               ui::mtError, DBEdit3);
}

// Compares the days from issue to due date with the minimum that PrazoMinimoVencimento returns
// from the company's term, the commitment's term and whether the payable has a settlement date. A
// shorter term passes only with a release.
void TF_Titulo_Pagar_Detalhe_Custo::VerificaPrazoMinimo(const Destino& d)
{
    // The shortest due term of the company or of the commitment.
    data::Query& titulo = *titulo_.Titulo.Q_TituloPagar;
    const std::vector<QVariant> parametro = PrimeiraLinha(
        QStringLiteral("SELECT P.DIAS_MINIMO_VENCIMENTO FROM VORNA_FIN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :LOCAL"),
        {{"LOCAL", titulo.FieldByName(u"CODIGO_EMPRESA_LOCAL").Value()}});
    // Takes the lowest term set for this commitment. Negative entries are filtered out, so they
    // cannot become the minimum, and no remaining entry gives null.
    const QVariant diasEmpenho = Escalar(
        QStringLiteral("SELECT MIN(PE.DIAS_MINIMO_VENCIMENTO) FROM VORNA_FIN.PARAMETROS_EMPENHO PE JOIN VORNA_FIN.PARAMETROS P "
                       "ON P.ID_PARAMETRO = PE.ID_PARAMETRO WHERE P.CODIGO_EMPRESA = :EMPRESA AND PE.CODIGO_EMPENHO = :EMPENHO "
                       "AND PE.DIAS_MINIMO_VENCIMENTO >= 0"),
        {{"EMPRESA", d.empresa}, {"EMPENHO", d.empenho}});
    const bool baixado = !titulo.FieldByName(u"DATA_BAIXA").IsNull();
    // An absent term is passed as nullopt and not as 0, so that the rule can tell a term that was
    // not set from one set to zero days.
    const int minimo = PrazoMinimoVencimento(parametro.empty() || parametro[0].isNull() ? std::nullopt
                                                                                          : std::optional<int>(parametro[0].toInt()),
                                             baixado,
                                             diasEmpenho.isNull() ? std::nullopt : std::optional<int>(diasEmpenho.toInt()));
    // Without the company's row the term counts as 0 days.
    const QDate emissao = titulo.FieldByName(u"DATA_EMISSAO").AsDateTime().date();
    const QDate vencimento = titulo.FieldByName(u"DATA_VENCIMENTO").AsDateTime().date();
    // Issued on 1 March and due on 11 March gives 10 days: a minimum of 10 passes, while 15 needs
    // a release. An invalid date also counts as 0 days and so falls short of any positive minimum.
    const int prazo = parametro.empty() || !emissao.isValid() || !vencimento.isValid() ? 0 : emissao.daysTo(vencimento);
    // The release is looked up only when the term is too short, and a result of 0 leads to the
    // refusal. No field receives focus, since the dates belong to the payable and not to this
    // form.
    if (minimo > 0 && prazo < minimo &&
        core::VerificaLiberacaoVencimento(titulo.FieldByName(u"NUMERO_TITULO").AsString(),
                                          core::UsuarioAtual().trimmed().toUpper(), d.empresa.toDouble(),
                                          titulo.FieldByName(u"CODIGO_FORNECEDOR").AsFloat(),
                                          QDateTime(vencimento, QTime(0, 0))) == 0)
        Recusa(QStringLiteral("O prazo de vencimento deve ser maior que %1 dias!").arg(minimo), ui::mtInformation);
}

// Adds the tests that apply only when the commitment is a ledger account. It loads conta_ again
// itself, so it does not depend on what the earlier checks left there.
void TF_Titulo_Pagar_Detalhe_Custo::VerificaContaUnificada(const Destino& d)
{
    data::Query& linha = Linha();
    verifica_conta_contabil(d.empenho);
    // Stricter than the earlier checks, which start at two linked objects: here a single link is
    // binding too. If the account is linked only to object 30, a row that came in with 45 is
    // refused, while an empty object passes as long as an active one is linked.
    if (conta_.possuiObjetoCusto >= 1 && !ObjetoDaConta(d, false))
        Recusa(QStringLiteral("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "),
               ui::mtError, DBEdit2);
    if (conta_.possuiCentroCusto == 0 && !linha.FieldByName(u"CODIGO_OBJETO_CUSTO").IsNull())
        linha.FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(QVariant());
    // Uses the query behind the search and DBEdit3Exit, so a commitment that has since become
    // inactive or is no longer a leaf account is refused here as well.
    if (!Existe(kEmpenhosUnificados + QStringLiteral(" AND E.CODIGO_EMPENHO = :EMPENHO"),
                {{"EMPENHO", d.empenho}, {"EMPRESA", d.empresa}}))
        Recusa(QStringLiteral("Conta Contábil inválida ou não visível no Módulo Financeiro! É necessário configurá-la "
                              "no cadastro de Plano de Contas! "),
               ui::mtError, DBEdit3);
}

// Guards only the destination: a change to the amount or the remark alone does not count as a
// change here, and BloqueadoPelaNota is not even asked.
void TF_Titulo_Pagar_Detalhe_Custo::VerificaDestinoDaNota(const Destino& d)
{
    // An invoice's payable takes commitment and object from the invoice.
    data::Query& linha = Linha();
    // An inserted row has no stored destination to compare with, so it counts as changed. The
    // object is read from the row and not from d, because verifica_conta_contabil may have
    // replaced or cleared it since d was filled.
    const bool destinoMudou = linha.State() == data::dsInsert ||
                              linha.FieldByName(u"CODIGO_EMPENHO").OldValue() != d.empenho ||
                              linha.FieldByName(u"CODIGO_OBJETO_CUSTO").OldValue() !=
                                  linha.FieldByName(u"CODIGO_OBJETO_CUSTO").Value();
    if (destinoMudou && custo_.BloqueadoPelaNota())
        Recusa(QStringLiteral("Operação não permitida ! Para ajustar a Distribuição Financeira de Títulos originados de "
                              "Notas de Entrada, é necessário ajustar a Distribuição Financeira da Nota!"),
               ui::mtError);
}

} // namespace ne::payables
