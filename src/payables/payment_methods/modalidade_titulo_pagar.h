#pragma once
// The payment methods of one payable, on its edit form's tab, on the
// module's connection.

#include "platform/util/decimal.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace ne::data {
class Field;
}
namespace ne::ui {
class DBGrid;
class Label;
class SpeedButton;
}

namespace ne::payments {

class TQ_Titulo_Modalidade;
class TF_Titulo_Pagar_Detalhe_Modalidade;
struct TituloPagar;

// What the payable's edit window knows of it that bounds its rows: the net
// value of the day and the payments made outside the rows.
struct ValoresDoTitulo {
    Decimal liquido;
    Decimal pagoForaDasModalidades;
};

// The payment-method rows of one payable laid out in `pai` (the payable's
// tab "Modalidade Pagamento"): the grid and its add, change and delete
// buttons. `antesDeAlterar` stores the payable first when
// it is being typed; false keeps the rows as they are.
class ListaModalidadesTitulo : public QObject {
public:
    ListaModalidadesTitulo(const ListaModalidadesTitulo&) = delete;
    ListaModalidadesTitulo& operator=(const ListaModalidadesTitulo&) = delete;
    ListaModalidadesTitulo(QWidget* pai, std::function<bool()> antesDeAlterar = {});
    ~ListaModalidadesTitulo() override;
    // Without `valores` the rows may cover the payable's value.
    void Abre(double sequencialTituloPagar, bool somenteConsulta, bool notaFechada, data::Field* finalidadeTitulo,
              std::optional<ValoresDoTitulo> valores = {});

    TQ_Titulo_Modalidade* Q_Titulo_Modalidade;
    ui::DBGrid* DBGrid3;
    ui::SpeedButton* SpeedButton1;
    ui::SpeedButton* SpeedButton2;
    ui::SpeedButton* SpeedButton3;
    ui::Label* lblValorCarteira;
    ui::Label* txtValorCarteira;

private:
    void Reabre();
    TF_Titulo_Pagar_Detalhe_Modalidade& Formulario();
    void Adiciona();
    void Modifica();
    void Exclui();

    std::function<bool()> antesDeAlterar_;
    std::unique_ptr<TituloPagar> titulo_;
    bool somenteConsulta_ = true;
    TF_Titulo_Pagar_Detalhe_Modalidade* form_ = nullptr;
};

} // namespace ne::payments
