#pragma once
// A cost line that is the expense of a CT-e trip in progress, as the item
// form's distribution rows and the XML import's cost lines both take it: the
// amount, the trip, one of its vehicles, the commitment and its cost object,
// the quantity, and whether it is taken from the trip's advance or from the
// driver's commission. The layout, the statements of the searches and the
// checks live here once; each window keeps the dataset of its line, how it
// warns, and what it does on top of them.
#include "platform/ui/db_controls.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace ne::data {
class DataSet;
class DataSource;
} // namespace ne::data

namespace ne::entry_invoice {

struct CamposDespesaViagem {
    ui::DBEdit* valor = nullptr;
    ui::DBEdit* viagem = nullptr;
    ui::SpeedButton* buscaViagem = nullptr;
    ui::Label* datasViagem = nullptr;
    ui::DBEdit* bem = nullptr;  // CODIGO_BEM
    ui::SpeedButton* buscaBem = nullptr;
    ui::DBText* descricaoBem = nullptr;
    ui::DBEdit* empenho = nullptr;  // CODIGO_EMPENHO
    ui::SpeedButton* buscaEmpenho = nullptr;
    ui::DBText* descricaoEmpenho = nullptr;
    ui::Label* rotuloObjetoCusto = nullptr;
    ui::DBEdit* objetoCusto = nullptr;  // CODIGO_OBJETO_CUSTO
    ui::SpeedButton* buscaObjetoCusto = nullptr;
    ui::DBText* descricaoObjetoCusto = nullptr;
    ui::DBEdit* quantidade = nullptr;
    ui::DBCheckBox* descontaAdiantamento = nullptr;
    ui::DBCheckBox* descontaComissao = nullptr;
};

// The line's controls on `janela`, from the amount (field `campoValor`) down
// to the deduction boxes, bound to `fonte`; the totals above are the window's.
CamposDespesaViagem MontaCamposDespesaViagem(QWidget* janela, data::DataSource* fonte, const QString& campoValor);

// Hands the controls to a window that names them, and their handlers, as
// both trip-expense windows do (DBEdit3 the amount, DBEdit4 the asset,
// DBEdit2 the commitment, DBEdit1 the cost object, …), and wires the checks
// on leaving each code and the searches of its button.
template <typename Janela>
void LigaCamposDespesaViagem(Janela& j, const CamposDespesaViagem& c)
{
    j.DBEdit3 = c.valor;
    j.dbeIdViagem = c.viagem;
    j.btnViagem = c.buscaViagem;
    j.lblViagem = c.datasViagem;
    j.DBEdit4 = c.bem;
    j.b_equipamento = c.buscaBem;
    j.DBText5 = c.descricaoBem;
    j.DBEdit2 = c.empenho;
    j.b_empenho = c.buscaEmpenho;
    j.DBText2 = c.descricaoEmpenho;
    j.DBEdit1 = c.objetoCusto;
    j.b_objeto_custo = c.buscaObjetoCusto;
    j.DBText1 = c.descricaoObjetoCusto;
    j.dbeQuantidade = c.quantidade;
    j.DBCheckBox1 = c.descontaAdiantamento;
    j.DBCheckBox2 = c.descontaComissao;
    c.viagem->OnExit = [&j] { j.dbeIdViagemExit(); };
    c.bem->OnExit = [&j] { j.DBEdit4Exit(); };
    c.empenho->OnExit = [&j] { j.DBEdit2Exit(); };
    c.objetoCusto->OnExit = [&j] { j.DBEdit1Exit(); };
    c.buscaViagem->OnClick = [&j] { j.btnViagemClick(); };
    c.buscaBem->OnClick = [&j] { j.b_equipamentoClick(); };
    c.buscaEmpenho->OnClick = [&j] { j.b_empenhoClick(); };
    c.buscaObjetoCusto->OnClick = [&j] { j.b_objeto_custoClick(); };
}

// F3 in each edit opens its search while the button is enabled.
void BuscaComF3(std::initializer_list<std::pair<ui::DBEdit*, ui::SpeedButton*>> pares);

void FocaSePuder(ui::Control* controle);

using AvisoDespesa = std::function<void(const QString&)>;

// The open trips, newest first, with issuer, first vehicle, first driver,
// subcontractor and how many CT-e they carry.
QString SqlViagensAbertas();
// The vehicles of the trip bound as :VIAGEM.
QString SqlVeiculosDaViagem();
// The active cost objects by description.
QString SqlObjetosCustoAtivos();
// The tail (FROM … WHERE …) of an active financial commitment whose ledger
// account is the company's (:EMPRESA) or its head company's and has no child
// account; `grupoDespesa` asks for an expense or investment group, `frota` for
// a fleet-cost account.
QString SqlCompromissoDaEmpresa(bool frota, bool grupoDespesa);

// The trip check on leaving the trip field (while it can take the focus):
// `codigo` is the trip as the user sees it, empty for none (the trip is
// optional). A trip not found or cancelled is refused and disables
// `dependentes`; one not open is refused and emptied; an open trip shows its
// dates, enables `dependentes` and sends the focus to the vehicle.
void VerificaViagemDespesa(data::DataSet& linha, const CamposDespesaViagem& campos, const QString& codigo,
                           const std::vector<ui::Control*>& dependentes, const AvisoDespesa& aviso);
// What the trip and vehicle searches do with the choice: a trip is written
// and checked; a vehicle is written and `verificaBem` runs, chosen or not.
void ViagemEscolhida(data::DataSet& linha, const QVariant& viagem, bool editando,
                     const std::function<void()>& verificaViagem);
void VeiculoEscolhido(data::DataSet& linha, const CamposDespesaViagem& campos, const QVariant& bem, bool editando,
                      const std::function<void()>& verificaBem);

// The asset of the code (ID_BEM, DESCRICAO, CODIGO_BEM); empty when there is none.
std::vector<QVariant> BemDespesa(const QVariant& codigo);
// The fleet equipment's cost object (null without the equipment); only one
// greater than 0 names a cost object.
QVariant ObjetoCustoDoEquipamento(const QVariant& codigoBem);

// Whether the company deducts listed accounts from the driver's commission,
// and whether `conta` is listed.
bool DeducaoComissaoAtiva(const QVariant& empresa);
bool ContaDeduzComissao(const QVariant& empresa, const QVariant& conta);

// The cost-object check: none sends the focus to the quantity; an unknown
// one is refused; a known one takes its description.
void VerificaObjetoCustoDespesa(data::DataSet& linha, const CamposDespesaViagem& campos, const AvisoDespesa& aviso);

} // namespace ne::entry_invoice
