/*
 * Turns a supplier code and an invoice number typed by the user into SEQUENCIAL_NOTA_ENTRADA, the
 * key that the link row must hold before it is saved. Leaving the supplier field fills in the name
 * and unlocks the invoice search, while both search buttons write their pick into the same row.
 * Saving and starting a new row go through ObtemSequencialNota first and reach the base class only
 * when it returns true. The link row is in this dialog's MainTable, but the company comes from the
 * invoice window's own MainTable through nota_.
 */
#include "entry_invoice/detail/frete_dialogo.h"

#include "forms/form_building.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/consulta.h"

#include "core/u_vorna_db.h"
#include "forms/pesquisa_global.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice {

// The window is kept by reference, so it must outlive the dialog. The bound controls edit the
// current row of `linhas`, the data source the caller also shows in its grid.
TF_Nota_Entrada_Frete_Novo::TF_Nota_Entrada_Frete_Novo(TF_Nota_Entrada_Detalhe_Novo& nota, data::DataSource* linhas)
    : TF_DetailGrid2(&nota, QStringLiteral("F_Nota_Entrada_Frete_Novo")), nota_(nota)
{
    SetCaption(QStringLiteral("Rateio de Frete"));
    resize(460, 170);
    auto* p = new ui::Panel(this, QStringLiteral("Panel1"));
    p->SetBounds(0, 40, 460, 130);
    DBEdit1 = forms::CampoRotulado(p, "DBEdit1", "Fornecedor", linhas, "CODIGO_FORNECEDOR", 8, 4, 70);
    b_fornecedor = new ui::SpeedButton(p, QStringLiteral("b_fornecedor"), QStringLiteral("..."));
    b_fornecedor->SetBounds(80, 20, 24, 22);
    DBText1 = new ui::DBText(p, QStringLiteral("DBText1"), linhas, QStringLiteral("RAZAO_SOCIAL"));
    DBText1->SetBounds(108, 20, 340, 22);
    DBEdit2 = forms::CampoRotulado(p, "DBEdit2", "Nota Entrada", linhas, "NOTA_ENTRADA", 8, 48, 90);
    b_Nota = new ui::SpeedButton(p, QStringLiteral("b_Nota"), QStringLiteral("..."));
    b_Nota->SetBounds(100, 64, 24, 22);
    DBEdit1->OnExit = [this] { DBEdit1Exit(); };
    b_fornecedor->OnClick = [this] { b_fornecedorClick(); };
    b_Nota->OnClick = [this] { b_NotaClick(); };
    forms::LigaF3(DBEdit1, b_fornecedor);
}

void TF_Nota_Entrada_Frete_Novo::FormShow()
{
    FirstTabField = DBEdit1;
    // The invoice search filters by supplier, so it stays off until DBEdit1Exit sees a code.
    b_Nota->SetEnabled(false);
    TF_DetailGrid2::FormShow();
}

void TF_Nota_Entrada_Frete_Novo::DBEdit1Exit()
{
    const QString codigo = DBEdit1->Text().trimmed();
    // Outside edit and insert the row can't be written, so only the button state below is
    // refreshed. Within them the name is replaced by whatever the lookup gives, so the previous
    // supplier's name doesn't linger; a blank code is looked up as 0.
    if (MainTable->State() == data::dsEdit || MainTable->State() == data::dsInsert)
        MainTable->FieldByName(u"RAZAO_SOCIAL")
            .SetValue(Escalar(QStringLiteral("SELECT F.RAZAO_SOCIAL FROM VORNA_MAT.FORNECEDOR F "
                                             "WHERE F.CODIGO_FORNECEDOR = :CODIGO"),
                              {{"CODIGO", codigo.toDouble()}}));
    b_Nota->SetEnabled(!codigo.isEmpty());
}

void TF_Nota_Entrada_Frete_Novo::b_fornecedorClick()
{
    if (DBEdit1->CanFocus())
        DBEdit1->SetFocus();
    // The 2 is the position of CODIGO_FORNECEDOR in the select, the value stored below; reordering
    // the columns means changing it too.
    const QVariant codigo = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT RAZAO_SOCIAL \"Razão Social\", CODIGO_FORNECEDOR \"Código\", CGC \"CGC\", "
                       "NOME_FANTASIA \"Fantasia\" FROM VORNA_MAT.FORNECEDOR"),
        2, 1, 1, forms::pgWordSearch);
    if (codigo.isNull())
        return;
    MainTable->FieldByName(u"CODIGO_FORNECEDOR").SetValue(codigo);
    // Setting the field from code doesn't leave the edit, so the exit step is run by hand. It
    // reads the edit's text, hence after the field is set.
    DBEdit1Exit();
}

void TF_Nota_Entrada_Frete_Novo::b_NotaClick()
{
    if (DBEdit2->CanFocus())
        DBEdit2->SetFocus();
    // Only the number comes back, not the key. If number 500 exists in series 1 and 2, picking
    // either row stores 500, and ObtemSequencialNota asks again when saving.
    const QVariant numero = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT NOTA_ENTRADA \"Nota Entrada\", SERIE \"Série\", ESPECIE \"Espécie\", "
                       "DATA_ENTRADA \"Data Entrada\" FROM VORNA_MAT.NOTA_ENTRADA WHERE CODIGO_FORNECEDOR = :FORNECEDOR "
                       "AND CODIGO_EMPRESA = :EMPRESA ORDER BY DATA_EMISSAO DESC"),
        1, 2, 1, forms::pgWordSearch,
        forms::Nomeados({{"FORNECEDOR", MainTable->FieldByName(u"CODIGO_FORNECEDOR").AsFloat()},
                  {"EMPRESA", nota_.MainTable->FieldByName(u"CODIGO_EMPRESA").AsFloat()}}));
    if (numero.isNull())
        return;
    MainTable->FieldByName(u"NOTA_ENTRADA").SetValue(numero.toString());
}

bool TF_Nota_Entrada_Frete_Novo::ObtemSequencialNota()
{
    ExecutaOnExit();
    bool inteiro = false;
    // The whole text must be an integer: "500" passes, while an empty text, "500/1" or "12.5"
    // leaves `inteiro` false.
    const qint64 numero = DBEdit2->Text().trimmed().toLongLong(&inteiro);
    if (!inteiro) {
        ui::MessageDlg(QStringLiteral("Número da Nota de Entrada inválido: informe um número inteiro."), ui::mtError,
                       ui::mbOK);
        return false;
    }
    const double fornecedor = MainTable->FieldByName(u"CODIGO_FORNECEDOR").AsFloat();
    const double empresa = nota_.MainTable->FieldByName(u"CODIGO_EMPRESA").AsFloat();
    const Valores filtro = {{"NUMERO", double(numero)}, {"FORNECEDOR", fornecedor}, {"EMPRESA", empresa}};
    // The count and the key lookup share this tail and the same filter, so a count of 1 speaks of
    // the very row whose key is then read.
    const QString onde = QStringLiteral(" FROM VORNA_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = :NUMERO "
                                        "AND CODIGO_FORNECEDOR = :FORNECEDOR AND CODIGO_EMPRESA = :EMPRESA");
    const int quantas = Escalar(QStringLiteral("SELECT COUNT(*)") + onde, filtro).toInt();
    QVariant chave;
    if (quantas > 1) {
        ui::MessageDlgCaption(QStringLiteral("Atenção"),
                              QStringLiteral("Existe  mais de uma Nota de Entrada com o Número %1 cadastrada para este "
                                             "Fornecedor\nPor favor clique em OK e selecione a Nota desejada")
                                  .arg(numero),
                              ui::mtWarning, ui::mbOK);
        // Here column 6, the invoice key, is returned instead of the number, since the number is
        // what failed to tell the rows apart.
        chave = forms::F_PesquisaGlobal2->Open(
            QStringLiteral("SELECT NOTA_ENTRADA \"Nota Entrada\", SERIE \"Série\", ESPECIE \"Espécie\", DATA_ENTRADA "
                           "\"Data Entrada\", DATA_EMISSAO \"Data Emissão\", SEQUENCIAL_NOTA_ENTRADA \"Sequencial\" "
                           "FROM VORNA_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = :NUMERO AND CODIGO_FORNECEDOR = :FORNECEDOR "
                           "AND CODIGO_EMPRESA = :EMPRESA ORDER BY DATA_EMISSAO DESC"),
            6, 2, 1, forms::pgWordSearch, forms::Nomeados(filtro));
        if (chave.isNull())
            return false;
    } else if (quantas == 1) {
        chave = Escalar(QStringLiteral("SELECT SEQUENCIAL_NOTA_ENTRADA") + onde, filtro);
    } else {
        // A link without the carried invoice would not even show in the list.
        ui::MessageDlg(QStringLiteral("Não existe Nota de Entrada com o Número %1 cadastrada para este Fornecedor nesta "
                                      "empresa. Por favor verifique!")
                           .arg(numero),
                       ui::mtWarning, ui::mbOK);
        return false;
    }
    // This key is what the link's INSERT and UPDATE write; the number and supplier in the row
    // serve only to find it.
    MainTable->FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").SetValue(chave);
    return true;
}

void TF_Nota_Entrada_Frete_Novo::B_GravaClick()
{
    if (!ObtemSequencialNota())
        return;
    TF_DetailGrid2::B_GravaClick();
}

void TF_Nota_Entrada_Frete_Novo::B_NovoClick()
{
    // The row at hand needs its key before the base class goes on to a new one, just as before a
    // save.
    if (!ObtemSequencialNota())
        return;
    TF_DetailGrid2::B_NovoClick();
}

} // namespace ne::entry_invoice
