#pragma once
// Three small windows around one incoming invoice's payables: the picker of
// the supplier's advances still open, linked to the invoice as its due
// dates; the picker of the partner's open receivables to offset against the
// invoice's payable; and the read-only list of the invoice's due dates.
#include "forms/single_forms.h"

#include "platform/ui/controls.h"
#include "platform/util/decimal.h"

#include <functional>
#include <vector>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class DBGrid;
}

namespace ne::payables {

// "Titulo Adiantamento": the supplier group's advance and contract payables
// with an open amount; the marked ones become the invoice's due dates.
class TF_Nota_Entrada_Detalhe_Titulo_Adiantamento : public forms::TF_Single_Form {
public:
    explicit TF_Nota_Entrada_Detalhe_Titulo_Adiantamento(QWidget* owner = nullptr);

    data::Query* Q_Titulo_Adiantamento;
    ui::DBGrid* DBGrid1;
    ui::Button* SpeedButton1;  // "Adiciona no Vencimento"
    double vSequencialNotaEntrada = 0;

    // Opens the list for the supplier's tax number and the company.
    void Abre(const QString& cgcFornecedor, int empresa);
    // While the invoice's due dates pay less than `totalNota`, links for each
    // of its purchase orders the order's first advance in the list when it
    // is settled, and says so; the others wait for the user.
    void VinculaAdiantamentosDasOrdens(const Decimal& totalNota);
    void SpeedButton1Click();

protected:
    void FormShow() override;

private:
    void Vincula(double sequencialTituloPagar);
    QString cgc_;
    int empresa_ = 0;
};

// "Adicionar Títulos a Receber": the partner's open receivables; OK keeps the
// marked ones for the payable being entered, which stores the offsets when
// it is saved.
class TF_Nota_Entrada_Detalhe_Titulos_Compensacao : public forms::TF_Single_Form {
public:
    explicit TF_Nota_Entrada_Detalhe_Titulos_Compensacao(QWidget* owner = nullptr);

    data::Query* Q_Titulo_Compensacao;
    ui::DBGrid* DBGrid1;
    ui::Button* btnSelecionarTodos;
    ui::Button* btnDesmarcarTodos;
    ui::Button* btnInverterSelecao;
    ui::Button* btnAdiciona;
    ui::Button* btnCancela;
    double vSequencialNotaEntrada = 0;
    int InseriuCompensacao = 0;
    // The marked receivables, by due date, once OK was pressed.
    std::vector<double> Selecionados;

    void Abre(const QVariant& cliente, const QVariant& moeda, const QVariant& empresa);
    void MarcaTodosTitulosCompensacao(int marca);
    void InverteSelecaoTitulosCompensacao();
    int ContaTitulosSelecionados() const;
    void btnAdicionaClick();
    void btnCancelaClick();

protected:
    void FormShow() override;

private:
    // Sets each row's mark to what `marca` gives for its current one.
    void Remarca(const std::function<int(int)>& marca);
};

// "Vencimentos da Nota de Entrada": every payable of an invoice, once.
class TF_Titulo_Pagar_Vencimentos_Notas_Entrada : public forms::TF_Single_Form5 {
public:
    explicit TF_Titulo_Pagar_Vencimentos_Notas_Entrada(QWidget* owner = nullptr);

    data::Query* Q_VencimentosNotaEntrada;
    ui::DBGrid* DBGrid1;
    double pb_Sequencial_Nota_Entrada = 0;

protected:
    void FormShow() override;
};

// Writes the offset of each receivable against the invoice, tied to the
// payable that was just stored, in the caller's transaction.
void GravaCompensacoes(double sequencialNotaEntrada, double sequencialTituloPagar,
                       const std::vector<double>& titulosReceber);

// Offers the supplier's advances while the invoice's due dates pay less
// than `total`: the settled advances of its purchase orders are linked at
// once, the rest in the picker when something is still unpaid.
void OfereceAdiantamentos(double sequencialNotaEntrada, const Decimal& total);

// Where the company offsets receivables and the invoice is no return, offers
// the partner's open receivables. The receivables chosen are not written yet.
struct CompensacaoEscolhida {
    bool usaCompensacao = false;
    std::vector<double> receber;
};
CompensacaoEscolhida OfereceCompensacao(double sequencialNotaEntrada);

// Ties offsets to the payable an add ended on: the receivables chosen in this
// run; with none chosen, every receivable the invoice offsets, unless that
// payable already carries the invoice's offsets. Nothing without a payable.
void VinculaCompensacoesAoTitulo(double sequencialNotaEntrada, double sequencialTituloPagar,
                                 const std::vector<double>& escolhidos);

} // namespace ne::payables
