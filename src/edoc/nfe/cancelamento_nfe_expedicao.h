#pragma once
// What the cancellation of a note invoiced from a load list needs to know
// of its shipment: whether its order was shipped with the reader (boxes
// with labels), whether the physical reception that takes the goods back is
// closed, and whether the order that invoices them again may receive the
// shipped boxes. Plain reads; nothing is written.
#include <QString>

#include <vector>

namespace ne::edoc::nfe {

// A note being cancelled as the cancellation dialog sees it.
struct DocumentoCancelamento {
    double idNotaFiscal = 0;
    QString numeroDocumento;
    double codigoEmpresa = 0;
    double sequencialNotaSaida = 0;  // the exit note; 0 none
    double sequencialPedido = 0;     // the order it invoiced; 0 none
    bool itensLeitor = false;        // the order has items shipped with the reader
};

// The notes, in the order given.
std::vector<DocumentoCancelamento> DocumentosCancelamento(const std::vector<double>& idsNotas);

// The company's sales settings of a cancellation.
struct ParametrosCancelamento {
    bool exigeRecepcaoFisica = false;  // "Desistência da Venda" needs a closed reception
    bool recepcaoAutomatica = false;
};
ParametrosCancelamento LeParametrosCancelamento(double codigoEmpresa);

// Whether the reception is a closed normal reception of the document's exit
// note, with items, for an order shipped with the reader.
bool RecepcaoFisicaEncerrada(const DocumentoCancelamento& documento, double idRecepcao);

// The refusal of a destination order of the company: not approved or
// without a load list, shipped, or with similar or composed products (whose
// boxes are transferred by hand); `limpa` when the order must be taken off
// the dialog. Empty when the order may receive the boxes.
struct RecusaPedido {
    QString mensagem;
    bool limpa = false;
    bool Recusado() const { return !mensagem.isEmpty(); }
};
RecusaPedido RecusaPedidoDestino(double codigoEmpresa, double pedidoDestino);
// The destination against the origin: not the same order, and a new
// destination (other than `destinoAnterior`) not shipped yet.
RecusaPedido RecusaPedidoOrigemDestino(double destinoAnterior, double destino, double origem);

} // namespace ne::edoc::nfe
