#pragma once
// The payables list: the statement of the payable record with its optional
// blocks (the user's and the company's restrictions, the state boxes, the
// key and one search field), and how a search typed by the user becomes a
// bound condition. The record, the browse window and the invoice's roads
// all open the list through here.
#include <QString>
#include <QStringList>

namespace ne::data {
class Query;
}

namespace ne::payables {

// The fields the search offers, in the order of the field box; the index
// names the block "CRITERIO-" + two digits.
enum class CampoPesquisaTitulo {
    NumeroTitulo,
    Chave,
    Especie,
    NumeroTituloBanco,
    Favorecido,
    NomeFantasia,
    DataEmissao,
    DataVencimento,
    DataBaixa,
    Valor,
    CodigoFornecedor,
    OrdemVenda,
    ReferenciaFrigorifico,
    ReferenciaCliente,
};
QStringList CamposPesquisaTitulo();
// The operators a field offers: dates, the key and the amount compare only;
// the texts also search inside ("Contendo", "Iniciado", "Finalizado").
QStringList OperadoresPesquisaTitulo(int campo);

enum class CaixaPesquisa { Maiusculas, Minusculas, Identico };

struct FiltroTitulos {
    double chave = 0;     // one payable whatever its state (0: none)
    double empresa = 0;   // 0: every company the user may use
    bool aberto = true;
    bool liquidado = false;
    bool vencido = false;
    bool pagFor = false;  // open payables sent to the bank without an answer
    // The search: the field's index (-1 or an empty text: none).
    int campo = -1;
    QString operador;
    QString texto;
    CaixaPesquisa caixa = CaixaPesquisa::Maiusculas;
};

// The blocks the three state boxes switch on ("A", "B" ... without the
// "CRITERIO-" prefix); none lists every payable.
QStringList BlocosSituacao(bool aberto, bool liquidado, bool vencido);

// The design statement of the list.
const QString& SqlListaTitulos();

// Sets the query's statement and parameters for the filter: the text is
// rebuilt from the design statement, so an operator chosen before never
// lingers. A search text the field cannot hold (not a number, not a date)
// is refused (ERecusaTitulo) before anything changes.
void PreparaListaTitulos(data::Query& query, const FiltroTitulos& filtro);

// Whether the user sees only the payables the user created.
bool RestringeTitulosUsuario();

} // namespace ne::payables
