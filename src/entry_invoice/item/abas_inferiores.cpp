// The item form's side of its lower tabs: what the show opens, what the
// user's save and the close check first, and what the close writes once the
// user has answered whether to save.
#include "entry_invoice/item/distribuicao_financeira.h"
#include "entry_invoice/item/lote_validade.h"
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"
#include "entry_invoice/item/patrimonio_item.h"
#include "entry_invoice/record/nota_entrada.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/decimal.h"

#include <QStringList>

namespace ne::entry_invoice {

bool TF_Nota_Entrada_Detalhe_Item_Novo::LotesAtivos() const
{
    return Campo(u"UTILIZA_LOTE_VALIDADE").AsString() == u"S" && CampoNota(u"TRANSFERENCIA").AsInteger() == 0 &&
           !QStringList({"C", "R"}).contains(CampoNota(u"SITUACAO").AsString());
}

void TF_Nota_Entrada_Detalhe_Item_Novo::AbreAbasInferiores()
{
    // The item's assets and their columns follow the item in its own save.
    OnCommit = [this](short operacao) {
        if (operacao == 0)
            Patrimonio->ItemGravado(gravandoPelaAba_);
    };
    Distribuicao->Abre();
    if (!Distribuicao->Vazia()) {
        DBEdit1->SetEnabled(false);
        b_fornecedor->SetEnabled(false);
    }
    Lotes->ClickAdiciona = false;
    if (tsLoteValidade->TabVisible())
        Lotes->Abre(false);
    Patrimonio->Abre(int(Q_Categoria->FieldByName(u"CONTROLE_PATRIMONIAL").AsInteger()),
                     Q_Categoria->FieldByName(u"OPERACAO_CONTROLE_PATRIMONIAL").AsString());
}

void TF_Nota_Entrada_Detalhe_Item_Novo::GravaPelaAba()
{
    if (!Editando())
        MainTable->Edit();
    struct Volta {
        TF_Nota_Entrada_Detalhe_Item_Novo& form;
        ~Volta()
        {
            form.gravandoPelaAba_ = false;
            if (form.MainTable->Active() && form.MainTable->State() == data::dsBrowse)
                form.MainTable->Edit();
        }
    } volta{*this};
    gravandoPelaAba_ = true;
    TF_DetailGrid2::Grava();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Grava()
{
    if (Editando() && !gravandoPelaAba_) {
        if (!Patrimonio->validaSomaParcelaCIAPBem())
            Abort();
        if (MainTable->State() == data::dsEdit && LotesAtivos() && !Lotes->ClickAdiciona &&
            !Lotes->ConfereComItem())
            Abort();
        detalhe_.VerificaItem(*MainTable);
    }
    TF_DetailGrid2::Grava();
}

bool TF_Nota_Entrada_Detalhe_Item_Novo::PodeFechar()
{
    if (!Patrimonio->validaSomaParcelaCIAPBem())
        return false;
    // Where the assets stand is asked only once some location is given.
    const Decimal localizada = Patrimonio->QuantidadeLocalizada();
    if (TabSheet1->TabVisible() && Patrimonio->controle_patrimonial == 1 && localizada.Sign() > 0 &&
        !Campo(u"QUANTIDADE_CONVERSAO").IsNull() && localizada != Campo(u"QUANTIDADE_CONVERSAO").AsDecimal() &&
        ui::MessageDlg(QStringLiteral("A soma das quantidades informada na aba Patrimônio->Localização->Objeto Custo "
                                      "deverá ser igual a quantidade Compra do Item da Nota! Deseja continuar?"),
                       ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return false;
    return !LotesAtivos() || Lotes->ConfereComItem();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::FormClose(ui::CloseAction& action)
{
    if (!MainTable || !MainTable->Active()) {
        TF_DetailGrid2::FormClose(action);
        return;
    }
    if (!PodeFechar()) {
        if (MainTable->State() == data::dsBrowse && !MainTable->IsEmpty())
            MainTable->Edit();
        action = ui::CloseAction::None;
        return;
    }
    // What the close writes waits for the answer: a cancelled close leaves
    // the database as it was.
    const double item = Valor(u"SEQUENCIAL_ITEM_ENTRADA");
    // Read before the answer: a discarded new item leaves no row to read it from.
    const bool lotes = LotesAtivos();
    if (!PerguntaAoFechar()) {
        action = ui::CloseAction::None;
        return;
    }
    if (lotes)
        Lotes->FinalizaAoFechar(item);
    if (TabSheet1->TabVisible() && Patrimonio->controle_patrimonial == 1)
        Patrimonio->AtribuiObjetosCusto(item);
    Distribuicao->Fecha();
    Lotes->Fecha();
    Patrimonio->Fecha();
}

} // namespace ne::entry_invoice
