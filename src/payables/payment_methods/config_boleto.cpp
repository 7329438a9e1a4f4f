/*
 * Lets the user edit one cutting rule of a bar-code type and copy a whole type to another bank.
 * The rule form writes into the current row of MainTable, which the base class connects after
 * construction; its name check on leaving the field only warns. The copy form works on no dataset:
 * its caller sets idTipoCodBarOrigem before showing it, and OK checks the target bank and hands
 * both to CopiaTipoCodBar.
 */
#include "payables/payment_methods/config_boleto.h"

#include "payables/payment_methods/banco.h"
#include "payables/payment_methods/campos_rotulados.h"
#include "payables/payment_methods/titulo_pagar_modalidade.h"

#include "core/u_vorna_db.h"

#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

#include <QStringList>

namespace ne::payments {
namespace {

const QString kAdvertencia = QStringLiteral(".:: Advertência ::.");

// An empty name is what the copy form takes for an unknown bank.
QString NomeBanco(double codigo)
{
    return core::BuscaCampo(QStringLiteral("VORNA_FIN.BANCO"), QStringLiteral("NOME"), QStringLiteral("CODIGO_BANCO"), {}, codigo)
        .toString();
}

} // namespace

// Builds a one-column list without reading a real table: columns A and B would give a SELECT 'A'
// and a SELECT 'B', each from DUAL and joined by UNION ALL, so the search shows one row for each
// name.
QString SqlColunasModalidade()
{
    // The names are the row's own columns, never typed text.
    QStringList selects;
    for (const QString& coluna : ColunasModalidade())
        selects << QStringLiteral("SELECT '%1' \"Nome do Campo\" FROM DUAL").arg(coluna);
    return selects.join(QStringLiteral(" UNION ALL "));
}

TF_Config_Boleto::TF_Config_Boleto(QWidget* owner) : TF_Detalhe_Cadastro(owner, QStringLiteral("F_Config_Boleto"))
{
    SetCaption(QStringLiteral("Detalhes Pagamento Eletrônico"));
    resize(520, 230);
    // The edits are created through the addresses given here, so this call has to come before the
    // lines below that use DBEdit2.
    CriaCamposRotulados(this, DS_MainTable, {
        {&DBEditOrdem, "DBEditOrdem", "ORDEM", "Ordem", 10, 50, 60},
        {&DBEdit2, "DBEdit2", "NOME_CAMPO", "Campo", 80, 50, 220},
        {&DBEditDescricao, "DBEditDescricao", "DESCRICAO", "Descrição", 10, 100, 290},
        {&DBEditPosicao, "DBEditPosicao", "POSICAO", "Posição", 310, 100, 80},
        {&DBEditTamanho, "DBEditTamanho", "TAMANHO", "Tamanho", 400, 100, 80},
    });
    B_Campo = new ui::SpeedButton(this, QStringLiteral("B_Campo"), QStringLiteral("..."), QStringLiteral("Pesquisa Campo"));
    B_Campo->SetBounds(302, 70, 24, 24);
    rgTipo = new ui::DBRadioGroup(this, QStringLiteral("rgTipo"), QStringLiteral(" Tipo "),
                                  {QStringLiteral("Código Barra"), QStringLiteral("Linha Digitável")},
                                  {QStringLiteral("0"), QStringLiteral("1")}, DS_MainTable, QStringLiteral("TIPO"));
    rgTipo->SetColumns(2);
    rgTipo->SetBounds(10, 150, 300, 58);
    DBEdit2->OnExit = [this] { DBEdit2Exit(); };
    PesquisaNoF3(DBEdit2, B_Campo);
    B_Campo->OnClick = [this] {
        DBEdit2->SetFocus();
        const QVariant nome = PesquisaSimples(this, {SqlColunasModalidade()}, 1, false);
        // A cancelled search returns null and changes nothing; a name chosen while the row is
        // neither being edited nor inserted is dropped as well.
        if (!nome.isNull() && (MainTable->State() == data::dsEdit || MainTable->State() == data::dsInsert))
            MainTable->FieldByName(u"NOME_CAMPO").SetAsString(nome.toString());
    };
}

void TF_Config_Boleto::FormCreate()
{
    // The base runs first so that it cannot replace the first field chosen here.
    TF_Detalhe_Cadastro::FormCreate();
    FirstTabField = DBEdit2;
}

void TF_Config_Boleto::DBEdit2Exit()
{
    // The name is read from the row, not from the edit, and blanks around it do not count; an
    // empty name is not checked.
    const QString nome = MainTable->FieldByName(u"NOME_CAMPO").AsString().trimmed();
    if (nome.isEmpty())
        return;
    // Told here, refused when the rule is stored.
    if (const auto recusa = VerificaNomeCampo(nome)) {
        ui::MessageDlg(*recusa, ui::mtError, ui::mbOK);
        return;
    }
    // Only a new row with an empty description takes the name as its description; text already
    // there is kept.
    if (MainTable->State() == data::dsInsert && MainTable->FieldByName(u"DESCRICAO").AsString().isEmpty())
        MainTable->FieldByName(u"DESCRICAO").SetAsString(nome);
}

TF_Copia_Config_Boleto::TF_Copia_Config_Boleto(QWidget* owner) : TFilter(owner, QStringLiteral("F_Copia_Config_Boleto"))
{
    SetCaption(QStringLiteral("Copiar Configuração do Boleto de um Banco para Outro"));
    resize(520, 200);
    (new ui::Label(this, QStringLiteral("lbBancoOrigem"), QStringLiteral("Banco Origem")))->SetBounds(10, 76, 110, 18);
    L_BancoOrigem = new ui::Label(this, QStringLiteral("L_BancoOrigem"));
    L_BancoOrigem->SetBounds(130, 76, 380, 18);
    (new ui::Label(this, QStringLiteral("lbTipoCodBarOrigem"), QStringLiteral("Tipo CodBar")))->SetBounds(10, 100, 110, 18);
    L_TipoCodBarOrigem = new ui::Label(this, QStringLiteral("L_TipoCodBarOrigem"));
    L_TipoCodBarOrigem->SetBounds(130, 100, 380, 18);
    (new ui::Label(this, QStringLiteral("lbBancoDestino"), QStringLiteral("Banco Destino")))->SetBounds(10, 134, 110, 18);
    edtBanco = new ui::TNumEdit(this, QStringLiteral("edtBanco"));
    edtBanco->SetDecimals(0);
    edtBanco->SetBounds(130, 130, 70, 24);
    b_banco = new ui::SpeedButton(this, QStringLiteral("b_banco"), QStringLiteral("..."), QStringLiteral("Pesquisa Banco"));
    b_banco->SetBounds(202, 130, 24, 24);
    lblBancoDestino = new ui::Label(this, QStringLiteral("lblBancoDestino"));
    lblBancoDestino->SetBounds(232, 134, 280, 18);
    edtBanco->OnExit = [this] { edtBancoExit(); };
    PesquisaNoF3(edtBanco, b_banco);
    b_banco->OnClick = [this] {
        // The result comes from column 2, the code, while the user searches by the name in column
        // 1.
        const QVariant codigo = PesquisaSimples(
            this, {QStringLiteral("SELECT Nome \"Nome\", Codigo_Banco \"Código\" FROM Vorna_Fin.Banco"),
                   QStringLiteral(" WHERE Nome like :wordsearch")},
            2, true);
        if (!codigo.isNull()) {
            edtBanco->SetValue(codigo.toDouble());
            // Setting the value from code is no exit from the field, so the name beside it is
            // refreshed by this call.
            edtBancoExit();
        }
    };
}

void TF_Copia_Config_Boleto::edtBancoExit()
{
    // Zero stands for no bank and clears the label without a lookup.
    lblBancoDestino->SetCaption(edtBanco->Value() != 0 ? NomeBanco(edtBanco->Value()) : QString());
}

void TF_Copia_Config_Boleto::B_OKClick()
{
    const double destino = edtBanco->Value();
    // OK looks the bank up again instead of relying on the label. On failure it returns without a
    // modal result, so the dialog stays open for another code.
    if (destino == 0 || NomeBanco(destino).isEmpty()) {
        ui::MessageDlgCaption(kAdvertencia,
                              QStringLiteral("Banco Destino informado (%1) não encontrado !\nInforme um Banco válido!")
                                  .arg(edtBanco->Text()),
                              ui::mtWarning, ui::mbOK);
        ui::FocusControl(edtBanco);
        return;
    }
    try {
        CopiaTipoCodBar(idTipoCodBarOrigem, destino);
    } catch (const std::exception& erro) {
        ui::MessageDlgCaption(kAdvertencia,
                              QStringLiteral("Problemas ao Copiar Tipo. Processo Cancelado!\n\n") + QString::fromUtf8(erro.what()),
                              ui::mtWarning, ui::mbOK);
    }
    SetModalResult(ui::mrOk);
}

} // namespace ne::payments
