/*
 * Fills a payable's payee and bank account data from the accounts registered for its supplier, and
 * lists the payables on both sides of a conversion the payable took part in. The shared state is
 * the form's payable query, read and written in place through Titulo(). A payee picked from the
 * search and one typed by hand both end in edtFavorecidoExit(), which copies the account into the
 * record. VerificaAntesDeGravar() must run before the post, since it alone sets the account's id
 * and refuses a changed payee on an approved payable. Refusals show a message and then abort, so
 * the caller's remaining steps do not run.
 */
#include "payables/favorecido_titulo.h"

#include "payables/consulta_pagar.h"
#include "payables/regras_custo_titulo.h"
#include "payables/titulo_pagar.h"
#include "payables/titulo_pagar_detalhe.h"

#include "core/u_vorna_db.h"
#include "forms/form_building.h"
#include "forms/pesquisa_global.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::payables {
namespace {

using forms::CampoRotulado;
using forms::FonteDe;
using forms::LigaF3;
using forms::NovaConsulta;

// Marked noreturn because Abort() leaves by unwinding: callers need no return after it, and
// nothing below the call may be relied on to run.
[[noreturn]] void Recusa(const QString& mensagem, ui::MsgDlgType tipo)
{
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    Abort();
}

// The payables of one conversion on one side of it.
QString ConversaoSql(const char* lado, const char* valor, const char* agrupa)
{
    // %1 is the item column that joins to the payable and so picks the side, %2 the amount shown,
    // %3 an extra condition or nothing. The multi-argument arg() replaces all three in one pass.
    // The quoted aliases are the names by which GradeConversao() and the drawing handler find
    // their columns, so renaming one here means renaming it there too.
    return QStringLiteral("SELECT T.SEQUENCIAL_TITULO_PAGAR \"Chave\", T.CODIGO_FORNECEDOR \"Fornecedor\", "
                          "T.DATA_EMISSAO \"Emissão\", T.DATA_VENCIMENTO \"Vencimento\", T.CODIGO_EMPRESA_LOCAL \"Local\", "
                          "T.CODIGO_EMPRESA \"Empresa\", T.NUMERO_TITULO \"Número Título\", %2 \"Valor\", "
                          "C.SEQUENCIAL_CONVERSAO \"Conversão\", C.DATA \"Data\", E.CODIGO_ESPECIE \"Esp\" "
                          "FROM VORNA_FIN.TITULO_PAGAR T JOIN VORNA_FIN.ITEM_CONVERSAO_PAGAR I ON I.%1 = "
                          "T.SEQUENCIAL_TITULO_PAGAR JOIN VORNA_FIN.CONVERSAO_TITULO_PAGAR C ON C.SEQUENCIAL_CONVERSAO = "
                          "I.SEQUENCIAL_CONVERSAO AND C.CODIGO_EMPRESA = T.CODIGO_EMPRESA LEFT JOIN VORNA_FIN.ESPECIE_TITULO E "
                          "ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO "
                          "WHERE C.SEQUENCIAL_CONVERSAO = :SEQUENCIAL_CONVERSAO %3 ORDER BY T.SEQUENCIAL_TITULO_PAGAR")
        .arg(QString::fromLatin1(lado), QString::fromLatin1(valor), QString::fromLatin1(agrupa));
}

ui::DBGrid* GradeConversao(QWidget* pai, const QString& nome, data::DataSource* fonte, int y)
{
    // The widths add up to 580 of the grid's 612 pixels. Supplier, conversion number and
    // conversion date are in the query but get no column here.
    auto* grade = new ui::DBGrid(pai, nome, fonte);
    grade->SetBounds(4, y, 612, 100);
    grade->SetReadOnly(true);
    for (auto [coluna, largura] : {std::pair{"Local", 50}, {"Empresa", 60}, {"Chave", 70}, {"Esp", 40},
                                   {"Número Título", 110}, {"Emissão", 80}, {"Vencimento", 80}, {"Valor", 90}})
        grade->AddColumn(QString::fromUtf8(coluna), QString::fromUtf8(coluna), largura);
    grade->Column(QStringLiteral("Valor"))->SetDisplayFormat(QStringLiteral(",0.00;-,0.00"));
    return grade;
}

} // namespace

// Expects the form's payable data source and query to exist already, because the fields bind to
// them here. The handlers capture this object, so it has to live as long as the controls that call
// them.
FavorecidoTitulo::FavorecidoTitulo(TF_Titulo_Pagar_Detalhe& form, ui::TabSheet* abaFavorecido,
                                   ui::TabSheet* abaConversao)
    : tbs_Conversao(abaConversao), form_(form)
{
    data::DataSource* ds = form.Titulo.DS_TituloPagar;
    edtFavorecido = CampoRotulado(abaFavorecido, "edtFavorecido", "Favorecido", ds, "CODIGO_FAVORECIDO", 8, 8, 80);
    btnFavorecido = new ui::SpeedButton(abaFavorecido, QStringLiteral("btnFavorecido"), QStringLiteral("..."));
    btnFavorecido->SetBounds(90, 24, 24, 22);
    LigaF3(edtFavorecido, btnFavorecido);
    CampoRotulado(abaFavorecido, "edtRazaoFavorecido", "Razão Social", ds, "RAZAO_FAVORECIDO", 120, 8, 360)
        ->SetReadOnly(true);
    edtCgcFavorecido = CampoRotulado(abaFavorecido, "edtCgcFavorecido", "CNPJ", ds, "CGC_FAVORECIDO", 8, 52, 150);
    edtCgcFavorecido->SetReadOnly(true);
    // The label is looked up by name because its caption changes with the payee's person type. The
    // lookup may find nothing, which MostraDocumento() allows for.
    lblCNPJ = ui::FindByName<ui::Label>(abaFavorecido, QStringLiteral("lbedtCgcFavorecido"));
    CampoRotulado(abaFavorecido, "edtBancoFavorecido", "Banco", ds, "BANCO_FAV", 168, 52, 200)->SetReadOnly(true);
    CampoRotulado(abaFavorecido, "edtAgenciaFavorecido", "Agência", ds, "CODIGO_AGENCIA_FAV", 376, 52, 80)
        ->SetReadOnly(true);
    CampoRotulado(abaFavorecido, "edtContaFavorecido", "Conta", ds, "CONTA_CORRENTE_FAV", 464, 52, 120)
        ->SetReadOnly(true);
    edtFavorecido->OnExit = [this] { edtFavorecidoExit(); };
    btnFavorecido->OnClick = [this] { btnFavorecidoClick(); };

    // The origin side shows the item's own amount, the part of the source that went into that
    // item. A source split over two destinations therefore appears twice, each time with its part.
    Q_ConversaoOrigem = NovaConsulta(&form, QStringLiteral("Q_ConversaoOrigem"),
                                     ConversaoSql("SEQUENCIAL_TITULO_ORIGEM", "I.VALOR", ""));
    // The destination side shows the payable's whole amount, so repeated items must be dropped. If
    // sources 10 and 12 both went into payable 30, there are two items; only the one whose source
    // equals the minimum, 10, passes, and payable 30 is listed once.
    Q_ConversaoDestino = NovaConsulta(
        &form, QStringLiteral("Q_ConversaoDestino"),
        // One row per destination payable, however many sources it had.
        ConversaoSql("SEQUENCIAL_TITULO_DESTINO", "T.VALOR",
                     "AND I.SEQUENCIAL_TITULO_ORIGEM = (SELECT MIN(I2.SEQUENCIAL_TITULO_ORIGEM) FROM "
                     "VORNA_FIN.ITEM_CONVERSAO_PAGAR I2 WHERE I2.SEQUENCIAL_CONVERSAO = I.SEQUENCIAL_CONVERSAO "
                     "AND I2.SEQUENCIAL_TITULO_DESTINO = I.SEQUENCIAL_TITULO_DESTINO)"));
    auto* origem = new ui::GroupBox(abaConversao, QStringLiteral("grpOrigem"), QStringLiteral("Origem"));
    origem->SetBounds(0, 0, 620, 124);
    dbg_Origem = GradeConversao(origem, QStringLiteral("dbg_Origem"), FonteDe(&form, Q_ConversaoOrigem), 18);
    auto* destino = new ui::GroupBox(abaConversao, QStringLiteral("grpDestino"), QStringLiteral("Destino"));
    destino->SetBounds(0, 128, 620, 124);
    dbg_Destino = GradeConversao(destino, QStringLiteral("dbg_Destino"), FonteDe(&form, Q_ConversaoDestino), 18);
    // The payable on screen stands out among the conversion's payables.
    for (ui::DBGrid* grade : {dbg_Origem, dbg_Destino})
        grade->OnDrawColumnCell = [this, grade](int linha, const ui::GridColumn&, bool selecionada,
                                                ui::GridCellStyle& estilo) {
            // The selected row of the focused grid keeps its selection colours; dark blue text
            // could be hard to read on them.
            if (selecionada && grade->Focused())
                return;
            if (grade->CellValue(linha, QStringLiteral("Chave")).toDouble() ==
                Titulo().FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat()) {
                estilo.text = QColor(Qt::darkBlue);
                estilo.bold = true;
            }
        };
}

data::Query& FavorecidoTitulo::Titulo() const
{
    return *form_.Titulo.Q_TituloPagar;
}

// Offers only accounts registered under the payable's supplier, which is why a supplier is
// required before the search opens. The choice is written to the record and then handled as if it
// had been typed.
void FavorecidoTitulo::btnFavorecidoClick()
{
    data::Query& titulo = Titulo();
    if (titulo.FieldByName(u"CODIGO_FORNECEDOR").IsNull())
        Recusa(QStringLiteral("Informe o Fornecedor!"), ui::mtError);
    if (edtFavorecido->CanFocus())
        edtFavorecido->SetFocus();
    const QVariant codigo = forms::F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT FV.CODIGO_FORNECEDOR \"Código\", FV.RAZAO_SOCIAL \"Razão Social\", "
                       "CC.CONTA || '-' || CC.DIGITO_CONTA \"Conta\", CC.AGENCIA || '-' || CC.DIGITO_AGENCIA \"Agência\", "
                       "FV.CGC \"CNPJ\" FROM VORNA_FIN.CONTA_CORRENTE_ENTIDADE CC JOIN VORNA_MAT.FORNECEDOR FV "
                       "ON FV.ID_ENTIDADE = CC.ID_ENTIDADE_FAVORECIDO WHERE CC.ID_ENTIDADE = (SELECT F.ID_ENTIDADE FROM "
                       "VORNA_MAT.FORNECEDOR F WHERE F.CODIGO_FORNECEDOR = :FORNECEDOR)"),
        1, 2, 3, forms::pgWordSearch, QString(), [&titulo] {
            // The parameters are built by a lambda called on the spot, so the supplier's code is
            // read just before the search opens.
            data::Params p;
            p.CreateParam(data::ftFloat, QStringLiteral("FORNECEDOR"))
                .SetAsFloat(titulo.FieldByName(u"CODIGO_FORNECEDOR").AsFloat());
            return p;
        }());
    // A null result leaves the record untouched and does not put it into edit mode.
    if (codigo.isNull())
        return;
    if (titulo.State() != data::dsEdit && titulo.State() != data::dsInsert)
        titulo.Edit();
    titulo.FieldByName(u"CODIGO_FAVORECIDO").SetValue(codigo);
    // Called directly because the focus is still in the field, so its exit event has not yet run
    // for the new code.
    edtFavorecidoExit();
}

// Looks up the account that links the typed payee to the payable's supplier and copies it into the
// record. A null or zero code skips the lookup. Having no such account counts as an invalid payee,
// even if the code belongs to an existing supplier.
void FavorecidoTitulo::edtFavorecidoExit()
{
    data::Query& titulo = Titulo();
    const QVariant favorecido = titulo.FieldByName(u"CODIGO_FAVORECIDO").Value();
    if (favorecido.isNull() || favorecido.toDouble() == 0)
        return;
    // When several accounts link the two, the one with the lowest id comes first and is used.
    // VerificaAntesDeGravar() takes MIN of the same id over the same joins; the two must stay
    // alike, or the stored id would point to another account than the one displayed. The outer
    // join to the bank table keeps accounts whose bank is not registered there.
    const std::vector<QVariant> conta = PrimeiraLinha(
        QStringLiteral("SELECT FV.RAZAO_SOCIAL, FV.CGC, CC.CODIGO_BANCO, B.NOME, CC.AGENCIA, CC.DIGITO_AGENCIA, CC.CONTA, "
                       "CC.DIGITO_CONTA, CC.TIPO_PESSOA_FAVORECIDO, CC.ID_CONTA_CORRENTE_ENTIDADE "
                       "FROM VORNA_FIN.CONTA_CORRENTE_ENTIDADE CC "
                       "JOIN VORNA_MAT.FORNECEDOR FV ON FV.ID_ENTIDADE = CC.ID_ENTIDADE_FAVORECIDO "
                       "JOIN VORNA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = CC.ID_ENTIDADE "
                       "LEFT JOIN VORNA_FIN.BANCO B ON B.CODIGO_BANCO = CC.CODIGO_BANCO "
                       "WHERE FV.CODIGO_FORNECEDOR = :FAVORECIDO AND F.CODIGO_FORNECEDOR = :FORNECEDOR "
                       "ORDER BY CC.ID_CONTA_CORRENTE_ENTIDADE"),
        {{"FAVORECIDO", favorecido}, {"FORNECEDOR", titulo.FieldByName(u"CODIGO_FORNECEDOR").Value()}});
    if (titulo.State() != data::dsEdit && titulo.State() != data::dsInsert)
        titulo.Edit();
    const auto campo = [&titulo](const char* nome) -> data::Field& { return titulo.FieldByName(QString::fromLatin1(nome)); };
    if (conta.empty()) {
        // The displayed data is emptied before the message, so the previous payee's name and
        // account do not stay beside the refused code.
        for (const char* limpa : {"RAZAO_FAVORECIDO", "CGC_FAVORECIDO", "BANCO_FAV", "CODIGO_AGENCIA_FAV",
                                  "CONTA_CORRENTE_FAV"})
            campo(limpa).SetValue(QVariant());
        ui::MessageDlg(QStringLiteral("Favorecido inválido, ou não ativo no Sistema!"), ui::mtWarning, ui::mbOK);
        // The focus has to go back before Abort(), which ends the method here and also the search
        // handler when that was the caller.
        if (edtFavorecido->CanFocus())
            edtFavorecido->SetFocus();
        Abort();
    }
    // The indexes follow the order of the select list above, so a column added in its middle
    // shifts all of them. The first five fields are the ones shown on the tab; the _CCE fields
    // keep bank, agency, account and digits as separate raw values.
    campo("RAZAO_FAVORECIDO").SetValue(conta[0]);
    campo("CGC_FAVORECIDO").SetValue(conta[1]);
    campo("BANCO_FAV").SetValue(conta[2].toString() + u'-' + conta[3].toString());
    campo("CODIGO_AGENCIA_FAV").SetValue(ComDigito(conta[4].toString(), conta[5].toString()));
    campo("CONTA_CORRENTE_FAV").SetValue(ComDigito(conta[6].toString(), conta[7].toString()));
    campo("CODIGO_BANCO_FAVORECIDO_CCE").SetValue(conta[2]);
    campo("AGENCIA_FAVORECIDO_CCE").SetValue(conta[4]);
    campo("DIGITO_AGENCIA_CCE").SetValue(conta[5]);
    campo("CONTA_FAVORECIDO_CCE").SetValue(conta[6]);
    campo("DIGITO_CONTA_FAVORECIDO_CCE").SetValue(conta[7]);
    campo("TIPO_PESSOA_FAVORECIDO_CCE").SetValue(conta[8]);
    MostraDocumento(conta[8].toString());
}

// Adapts the document's label and mask to the person type, 'J' for a company and 'F' for an
// individual. With another type the CASE yields null, which becomes an empty mask.
void FavorecidoTitulo::MostraDocumento(const QString& tipoPessoa)
{
    if (lblCNPJ)
        lblCNPJ->SetCaption(RotuloDocumento(tipoPessoa));
    edtCgcFavorecido->SetEditMask(
        Escalar(QStringLiteral("SELECT CASE WHEN :TIPO_ENTIDADE = 'J' THEN MASCARA_CNPJ WHEN :TIPO_ENTIDADE = 'F' "
                               "THEN MASCARA_CPF END FROM VORNA.CONFIG_VORNA"),
                {{"TIPO_ENTIDADE", tipoPessoa}})
            .toString());
}

// Does nothing unless the record is already being edited or inserted, so merely viewing a payable
// never changes its rate.
void FavorecidoTitulo::AtualizaCotacao()
{
    data::Query& titulo = Titulo();
    if (titulo.State() != data::dsEdit && titulo.State() != data::dsInsert)
        return;
    // Despite the parameter's name, the date passed is the payable's issue date, so COTACAO_HOJE
    // receives the index value of that day.
    const QVariant cotacao = Escalar(QStringLiteral("SELECT VORNA_FIN.VALOR_INDICE(:CODIGO_INDICE, :HOJE) FROM DUAL"),
                                     {{"CODIGO_INDICE", titulo.FieldByName(u"CODIGO_INDICE").Value()},
                                      {"HOJE", titulo.FieldByName(u"DATA_EMISSAO").Value()}});
    // Keeps null apart from zero: a missing rate reaches CambioDoTitulo() as an empty optional,
    // not as a rate of 0. An empty result is likewise stored as null.
    const auto decimal = [](const QVariant& v) { return v.isNull() ? std::nullopt : std::optional<Decimal>(data::DecimalOfValue(v)); };
    const std::optional<Decimal> cambio =
        CambioDoTitulo(titulo.FieldByName(u"ORIGEM").AsString(), decimal(titulo.FieldByName(u"VALOR_CAMBIO").Value()),
                       decimal(cotacao));
    titulo.FieldByName(u"VALOR_CAMBIO").SetValue(cambio ? ParaBanco(*cambio) : QVariant());
    titulo.FieldByName(u"COTACAO_HOJE").SetValue(cotacao);
}

// Call it again whenever another payable comes on screen, since both lists and the tab's
// visibility depend on the current key.
void FavorecidoTitulo::AbreConversao()
{
    // The payable may be on either side. If it appears in conversions 15 and 22, MIN picks 15 and
    // only that one is shown. With no conversion MIN still returns a row, holding null, which is
    // replaced by 0 below.
    const QVariant conversao = Escalar(
        QStringLiteral("SELECT MIN(SEQUENCIAL_CONVERSAO) FROM VORNA_FIN.ITEM_CONVERSAO_PAGAR "
                       "WHERE SEQUENCIAL_TITULO_ORIGEM = :T OR SEQUENCIAL_TITULO_DESTINO = :T"),
        {{"T", Titulo().FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat()}});
    for (data::Query* q : {Q_ConversaoOrigem, Q_ConversaoDestino}) {
        // Each query is closed first so that reopening it runs with the new parameter.
        q->Close();
        q->ParamByName(u"SEQUENCIAL_CONVERSAO").SetValue(conversao.isNull() ? 0.0 : conversao.toDouble());
        q->Open();
    }
    tbs_Conversao->SetTabVisible(!Q_ConversaoDestino->IsEmpty());
}

// Writes to the record without calling Edit(), so the payable must already be in edit or insert
// mode.
void FavorecidoTitulo::VerificaAntesDeGravar()
{
    data::Query& titulo = Titulo();
    data::Field& favorecido = titulo.FieldByName(u"CODIGO_FAVORECIDO");
    // The account the payee is paid into follows the payee.
    if (favorecido.IsNull() || favorecido.AsFloat() <= 0)
        titulo.FieldByName(u"ID_CONTA_CORRENTE_ENTIDADE").SetValue(QVariant());
    else
        titulo.FieldByName(u"ID_CONTA_CORRENTE_ENTIDADE")
            .SetValue(Escalar(QStringLiteral("SELECT MIN(CC.ID_CONTA_CORRENTE_ENTIDADE) FROM VORNA_FIN.CONTA_CORRENTE_ENTIDADE CC "
                                             "JOIN VORNA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = CC.ID_ENTIDADE "
                                             "JOIN VORNA_MAT.FORNECEDOR FV ON FV.ID_ENTIDADE = CC.ID_ENTIDADE_FAVORECIDO "
                                             "WHERE F.CODIGO_FORNECEDOR = :FORNECEDOR AND FV.CODIGO_FORNECEDOR = :FAVORECIDO"),
                              {{"FORNECEDOR", titulo.FieldByName(u"CODIGO_FORNECEDOR").Value()},
                               {"FAVORECIDO", favorecido.Value()}}));
    // The approval check concerns only an existing payable whose payee was changed to another one,
    // with approval switched on in the configuration. The configuration comes last, so it is read
    // only when the cheaper tests leave the question open.
    if (titulo.State() != data::dsEdit || favorecido.IsNull() || favorecido.AsFloat() <= 0 ||
        favorecido.OldValue() == favorecido.Value() ||
        core::LeConfiguracao(QStringLiteral("APROVACAO_PAGAMENTO")).toInt() != 1)
        return;
    // Status and species are read from the database, not from the record on screen, so an approval
    // stored after the payable was loaded still counts.
    const std::vector<QVariant> gravado = PrimeiraLinha(
        QStringLiteral("SELECT T.SITUACAO_APROVACAO, E.NECESSITA_APROVACAO FROM VORNA_FIN.TITULO_PAGAR T "
                       "LEFT JOIN VORNA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO "
                       "WHERE T.SEQUENCIAL_TITULO_PAGAR = :T"),
        {{"T", titulo.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat()}});
    // Both conditions are needed: status 'A' and a species that requires approval. A payable
    // without a species gives null, read as 0, and is not refused.
    if (!gravado.empty() && gravado[0].toString() == u"A" && gravado[1].toInt() == 1)
        Recusa(QStringLiteral("Atenção! O Favorecido não pode ser alterado com o Título Aprovado, caso necessário "
                              "desfaça o processo de aprovação!"),
               ui::mtError);
}

} // namespace ne::payables
