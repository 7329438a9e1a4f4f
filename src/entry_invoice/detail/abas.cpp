// The helpers of the tabs and the lookups other windows share: the tax
// operation (CFOP) field, the item search and selection, the purchase-order
// history button, the distribution by table and the export-invoice buttons.
#include "entry_invoice/detail/detalhes_nota.h"
#include "entry_invoice/detail/invoices_exportacao_nota.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/tributacao_nota.h"

#include "entry_invoice/closing/fechamento_nota.h"
#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/nota_entrada.h"
#include "entry_invoice/tax_rules/cfop_estado.h"

#include "core/u_vorna_db.h"
#include "forms/form_building.h"
#include "forms/pesquisa_global.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

#include <cmath>

namespace ne::entry_invoice {

// ------------------------------------------------------------ tax operation

void TF_Nota_Entrada_Detalhe_Novo::Edit1Exit()
{
    // The checks run from cheap to costly: blank, not a number, unknown code, wrong type for the
    // two states. SpeedButton1Click and AtualizaGradesTributacao call this method directly, so a
    // code that was picked or already there meets the same refusals as a typed one.
    const QString texto = Edit1->Text().trimmed();
    // The comparison is on text, so only a blank or exactly "0" turns the button off; "00" leaves
    // it on.
    b_gera_tributacao->SetEnabled(!texto.isEmpty() && texto != u"0");
    if (texto.isEmpty())
        return;
    bool numero = false;
    // Only the success flag is used. The query below is bound to the text itself, not to the
    // converted number.
    texto.toDouble(&numero);
    if (!numero)
        Recusa(QStringLiteral("CFOP inválida: informe um número."), Edit1);
    data::Query& nota = *MainTable;
    const std::vector<QVariant> operacao =
        PrimeiraLinha(QStringLiteral("SELECT N.TIPO_NATUREZA, N.NOME FROM VORNA_MAT.NATUREZA_OPERACAO N "
                                     "WHERE N.CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO"),
                      {{"CODIGO_NATUREZA_OPERACAO", texto}});
    if (operacao.empty()) {
        // Set before the message because the abort below leaves the method; nothing here sets it
        // back to false.
        encontrouDivergencia = true;
        ui::MessageDlg(QStringLiteral("CFOP inexistente !"), ui::mtError, ui::mbOK);
        if (Edit1->CanFocus()) {
            Edit1->SetFocus();
            ne::Abort();
        }
        // Without the focus the name keeps its text and the lines are still read again.
    } else {
        // Freight invoices skip the comparison of the operation's type with the states of company
        // and supplier; for them it is enough that the code exists.
        if (nota.FieldByName(u"EH_FRETE").AsInteger() == 0) {
            // The result holds the type that was expected when the operation's own type is
            // refused, and is empty when it is accepted. That is why a value here means an error.
            const std::optional<QString> esperado = TipoNaturezaRecusado(
                operacao[0].toString(), nota.FieldByName(u"UF_EMPRESA").AsString(),
                nota.FieldByName(u"UF_CLIENTE_FORNECEDOR").AsString(),
                core::LeConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toInt());
            if (esperado) {
                encontrouDivergencia = true;
                ui::MessageDlg(MensagemTipoNatureza(*esperado, u"esta CFOP"), ui::mtError, ui::mbOK);
                if (Edit1->CanFocus()) {
                    // The page has to change before the focus is set and the abort ends the
                    // method; after the abort nothing more would run.
                    if (*esperado == u"FE")
                        PageControl1->SetActivePage(TabSheetImpostos);
                    Edit1->SetFocus();
                    ne::Abort();
                }
            }
        }
        Label32->SetCaption(operacao[1].toString());
    }
    // The tax lines of the invoice are read again, so the grid shows what the
    // chosen operation now stands beside.
    if (Detalhes && Detalhes->Tributacao && nota.Active() && !nota.IsEmpty())
        Detalhes->Tributacao->ReabreLinhas();
}

void TF_Nota_Entrada_Detalhe_Novo::SpeedButton1Click()
{
    if (Edit1->CanFocus())
        Edit1->SetFocus();
    data::Query& nota = *MainTable;
    // The column order matters: the code comes second here and first in SpeedButton2Click, and the
    // first two numbers given to Open are swapped to match. Moving a column means changing them
    // too.
    QString sql = QStringLiteral("SELECT N.NOME \"Descrição\", N.CODIGO_NATUREZA_OPERACAO \"Código\" "
                                 "FROM VORNA_MAT.NATUREZA_OPERACAO N WHERE N.OPERACAO = 'E'");
    if (nota.FieldByName(u"EH_FRETE").AsInteger() != 1)
        sql += QStringLiteral(" AND N.TIPO_NATUREZA = :TIPO_NATUREZA");
    const QVariant codigo = forms::F_PesquisaGlobal5->Open(
        sql, 2, 1, 1, forms::pgWordSearch, QString(),
        forms::Nomeados({{"TIPO_NATUREZA", TipoNaturezaExigido(nota.FieldByName(u"UF_EMPRESA").AsString(),
                                                               nota.FieldByName(u"UF_CLIENTE_FORNECEDOR").AsString())}}));
    // A null result means nothing was chosen, so the field and the name beside it keep what they
    // had.
    if (codigo.isNull())
        return;
    Edit1->SetText(codigo.toString());
    // Called by hand so that the picked code gets its name, its checks and the reread tax lines; a
    // refusal can leave through the abort.
    Edit1Exit();
}

void TF_Nota_Entrada_Detalhe_Novo::AtualizaGradesTributacao()
{
    // A blank field returns before the button is touched, so the button keeps its state; Edit1Exit
    // would turn it off.
    if (Edit1->Text().trimmed().isEmpty())
        return;
    const QString texto = Edit1->Text().trimmed();
    b_gera_tributacao->SetEnabled(!texto.isEmpty() && texto != u"0");
    Edit1Exit();
}

// ------------------------------------------------------------ items

void TF_Nota_Entrada_Detalhe_Novo::cbCampoPesqChange()
{
    // The old term is dropped because it was typed for another column. edtPesqChange ignores an
    // empty text, so clearing it does not move the current row.
    edtPesq->SetText(QString());
    if (edtPesq->CanFocus())
        edtPesq->SetFocus();
}

void TF_Nota_Entrada_Detalhe_Novo::edtPesqChange()
{
    const QString texto = edtPesq->Text();
    if (texto.isEmpty() || !Q_Item_Entrada->Active())
        return;
    // Index 0 searches by material code and 1 by name; with another index, such as no selection,
    // the row stays where it is.
    const int coluna = cbCampoPesq->ItemIndex();
    if (coluna == 0) {
        bool numero = false;
        double codigo = texto.toDouble(&numero);
        if (!numero) {
            ui::MessageDlg(QStringLiteral("O valor inserido não é válido. Por favor, insira um número ou escolha a "
                                          "opção \"DESCRIÇÃO\" no campo de Pesquisa"),
                           ui::mtInformation, ui::mbOK);
            // The message does not end the search: the lookup below still runs, with code 0.
            codigo = 0;
        }
        Q_Item_Entrada->Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA;CODIGO_MATERIAL"),
                               QVariantList{Chave(), codigo}, data::loCaseInsensitive | data::loPartialKey);
    } else if (coluna == 1) {
        // The invoice key goes first so that the match stays within this invoice. The partial,
        // case-insensitive match lets "paraf" land on PARAFUSO.
        Q_Item_Entrada->Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA;NOME_MATERIAL"), QVariantList{Chave(), texto},
                               data::loCaseInsensitive | data::loPartialKey);
    }
}

// Writes valor into SELECIONADO of each row the dataset walks through, one post per row. Rows
// posted before a failure keep their mark, as nothing here undoes them.
void TF_Nota_Entrada_Detalhe_Novo::MarcaTodosItens(int valor)
{
    data::Query& itens = *Q_Item_Entrada;
    if (!itens.Active())
        return;
    itens.DisableControls();
    // The walk below moves the current row, so its position is kept for the guard, whose
    // destructor puts it back even when an Edit or Post throws.
    const int linha = itens.RecNo();
    struct Restaura {
        data::Query& itens;
        int linha;
        EstadoNota& estado;
        ~Restaura()
        {
            // The position is restored before the controls are enabled, so they wake up on the
            // user's row and not at the end of the set. An empty set may give no valid position,
            // hence the test.
            if (linha > 0)
                itens.SetRecNo(linha);
            itens.EnableControls();
            estado.vSelecao = false;
        }
    } restaura{itens, linha, Estado};
    for (itens.First(); !itens.Eof(); itens.Next()) {
        itens.Edit();
        itens.FieldByName(u"SELECIONADO").SetValue(valor);
        // Raised between Edit and Post, so the flag is true while each row is posted; the guard
        // lowers it once the walk is over.
        Estado.vSelecao = true;
        itens.Post();
    }
}

void TF_Nota_Entrada_Detalhe_Novo::AtualizaBotaoHistoricoOC()
{
    // Both datasets must be open and hold a row before the query runs, since the material is taken
    // from the current item.
    if (!Q_Ordem_Compra_Entregue->Active() || Q_Ordem_Compra_Entregue->IsEmpty() || !Q_Item_Entrada->Active() ||
        Q_Item_Entrada->IsEmpty()) {
        b_Historico_OC->SetVisible(false);
        return;
    }
    // Looks for the current item's material in the purchase orders linked to this invoice, matched
    // by number and year together. The selected column is also the one filtered on, so a row found
    // cannot give null.
    const QVariant achou = Escalar(
        QStringLiteral("SELECT IC.CODIGO_MATERIAL FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE OC, VORNA_MAT.ITEM_COMPRA IC "
                       "WHERE IC.NUMERO_ORDEM_COMPRA = OC.NUMERO_ORDEM_COMPRA AND IC.ANO_ORDEM_COMPRA = OC.ANO_ORDEM_COMPRA "
                       "AND IC.CODIGO_MATERIAL = :CODIGO_MATERIAL AND OC.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
        {{"CODIGO_MATERIAL", Q_Item_Entrada->FieldByName(u"CODIGO_MATERIAL").Value()}, {"SEQUENCIAL", Chave()}});
    b_Historico_OC->SetVisible(!achou.isNull());
}

// ------------------------------------------------------------ distribution by table

void TF_Nota_Entrada_Detalhe_Novo::SpeedButton2Click()
{
    if (Edit2->CanFocus())
        Edit2->SetFocus();
    const QVariant tabela = forms::F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT T.ID_TABELA_RATEIO \"Tabela\", T.DESCRICAO \"Descrição\" FROM VORNA_GER.TABELA_RATEIO T"),
        1, 2, 1, forms::pgWordSearch);
    if (tabela.isNull())
        return;
    Edit2->SetText(tabela.toString());
    Edit2Exit();
}

// Shows the description of the typed table. A blank or non-numeric text converts to 0 and is
// looked up as table 0; when no description comes back the label becomes empty.
void TF_Nota_Entrada_Detalhe_Novo::Edit2Exit()
{
    try {
        Label39->SetCaption(Escalar(QStringLiteral("SELECT T.DESCRICAO FROM VORNA_GER.TABELA_RATEIO T "
                                                   "WHERE T.ID_TABELA_RATEIO = :ID"),
                                    {{"ID", Edit2->Text().trimmed().toDouble()}})
                                .toString());
    } catch (const std::exception&) {
        // A failed lookup only clears the label; the error goes no further, so leaving the field
        // is not interrupted.
        Label39->SetCaption(QString());
    }
}

void TF_Nota_Entrada_Detalhe_Novo::SpeedButton3Click()
{
    const QDateTime dataCusto = core::LeConfiguracao(QStringLiteral("DATA_SISTEMA_CUSTO_NE")).toDateTime();
    const QDateTime entrada = MainTable->FieldByName(u"DATA_ENTRADA").AsDateTime();
    // Stops only when both dates are valid and the cost date is later: cost 10 March with entry 9
    // March is refused, equal dates go on, and a missing date lets the distribution through.
    if (dataCusto.isValid() && entrada.isValid() && dataCusto > entrada) {
        ui::MessageDlg(QStringLiteral("Data de Entrada menor que a Data do Sistema de Custo!!!"), ui::mtWarning,
                       ui::mbOK);
        return;
    }
    // This comes before the blank test and the question, so a pending header edit is written even
    // if the user then answers no.
    GravaCabecalhoSeEditando();
    if (Edit2->Text().trimmed().isEmpty())
        return;
    // The question quotes the label filled by Edit2Exit, so it names the table of the last lookup.
    if (ui::MessageDlg(QStringLiteral("Deseja incluir a Distribuição Financeira com base na Tabela ") +
                           Label39->Caption() + QStringLiteral("?"),
                       ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    // The distribution is kept whole or not at all.
    const double tabela = Edit2->Text().trimmed().toDouble();
    // The key and the table number are read before the transaction and captured by value, so the
    // block does not touch the form.
    const double chave = Chave();
    MainTable->GetDatabase().InOneTransaction([tabela, chave] {
        Executa(QStringLiteral("BEGIN VORNA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_NOTA_ENTRADA_CUSTO(:P_ID_TABELA_RATEIO, "
                               ":P_SEQUENCIAL_NOTA_ENTRADA); END;"),
                {{"P_ID_TABELA_RATEIO", tabela}, {"P_SEQUENCIAL_NOTA_ENTRADA", chave}});
    });
}

// ------------------------------------------------------------ export invoices

void TF_Nota_Entrada_Detalhe_Novo::SpeedButton4Click()
{
    // The button's state is tested here as well, so a direct call obeys it like a click does.
    if (!SpeedButton4->Enabled())
        return;
    GaranteEdicao();
    GravaCabecalhoSeEditando();
    Detalhes->Invoices->Adiciona();
}

void TF_Nota_Entrada_Detalhe_Novo::SpeedButton6Click()
{
    if (!SpeedButton6->Enabled())
        return;
    GaranteEdicao();
    // The header is handled before the question, so answering no cancels the deletion of the
    // record but not what was done to the header.
    GravaCabecalhoSeEditando();
    if (ui::MessageDlg(QStringLiteral("Deseja excluir registro?"), ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    Detalhes->Invoices->Exclui();
}

// ------------------------------------------------------------ shared lookups

bool TF_Nota_Entrada_Detalhe_Novo::validar_emissao_compra() const
{
    // Only the value 1 turns the check on; a null flag or a missing category converts to 0 and
    // gives false.
    return Escalar(QStringLiteral("SELECT C.VALIDAR_EMISSAO_ORDEM_COMPRA FROM VORNA_MAT.CATEGORIA_NOTA_ENTRADA C "
                                  "WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA"),
                   {{"SEQUENCIAL_CATEGORIA", Nota.Q_Nota_Entrada->FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").Value()}})
               .toInt() == 1;
}

QString TF_Nota_Entrada_Detalhe_Novo::Observacao_Imposto(double cfop, double tipoImposto, double tipoTributacao,
                                                         double codigoEmpresa) const
{
    // A remark without a company serves them all: for company 3, rows with a null company or with
    // 3 match and one with 5 does not. Without a match the text is empty.
    return Escalar(QStringLiteral("SELECT O.OBSERVACAO FROM VORNA_MAT.OBSERVACAO_IMPOSTO O "
                                  "WHERE O.SEQUENCIAL_NATUREZA_OPERACAO = :CFOP AND O.CODIGO_TIPO_IMPOSTO = :IMPOSTO "
                                  "AND O.CODIGO_TIPO_TRIBUTACAO = :TRIBUTACAO "
                                  "AND NVL(O.CODIGO_EMPRESA, :EMPRESA) = :EMPRESA"),
                   {{"CFOP", cfop}, {"IMPOSTO", tipoImposto}, {"TRIBUTACAO", tipoTributacao}, {"EMPRESA", codigoEmpresa}})
        .toString();
}

bool TF_Nota_Entrada_Detalhe_Novo::BoletimPedidoCartao(double sequencialNotaEntrada) const
{
    // The query selects a constant, so null can only mean that no row matched; several matching
    // bulletins still give true.
    return !Escalar(QStringLiteral("SELECT 1 BO_PEDIDO_VENDA_CARTAO FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B "
                                   "JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = B.SEQUENCIAL_PEDIDO "
                                   "JOIN VORNA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA "
                                   "WHERE EC.TIPO = 'CT' AND B.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
                    {{"SEQUENCIAL", sequencialNotaEntrada}})
                .isNull();
}

// Only 4 asks for four decimals; another value, even 0 or 3, rounds to two. With two decimals
// 0.125 becomes 12.5, then 12, giving 0.12, while 0.375 becomes 37.5, then 38, giving 0.38. This
// tie rule depends on the default floating-point rounding mode, which nearbyint follows.
double TF_Nota_Entrada_Detalhe_Novo::ArredondaValor(int decimais, double valor)
{
    const double escala = decimais == 4 ? 10000.0 : 100.0;
    // Ties go to the even neighbour, as the accounting rounding does.
    return std::nearbyint(valor * escala) / escala;
}

} // namespace ne::entry_invoice
