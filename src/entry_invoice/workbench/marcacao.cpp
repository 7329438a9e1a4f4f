#include "entry_invoice/workbench/marcacao.h"

#include "platform/data/query.h"

namespace ne::entry_invoice {
void ParaCadaLinha(data::Query& lista, const std::function<void()>& passo)
{
    if (!lista.Active())
        return;
    const int atual = lista.RecNo();
    lista.DisableControls();
    try {
        for (lista.First(); !lista.Eof(); lista.Next())
            passo();
    } catch (...) {
        lista.SetRecNo(atual);
        lista.EnableControls();
        throw;
    }
    lista.SetRecNo(atual);
    lista.EnableControls();
}

void MarcaLinhas(data::Query& lista, int valor)
{
    ParaCadaLinha(lista, [&] {
        lista.Edit();
        data::Field& marca = lista.FieldByName(u"MARCADO");
        marca.SetAsInteger(valor < 0 ? 1 - marca.AsInteger() : valor);
        lista.Post();
    });
}

int ContaMarcadas(data::Query& lista)
{
    int marcadas = 0;
    ParaCadaLinha(lista, [&] { marcadas += lista.FieldByName(u"MARCADO").AsInteger() == 1 ? 1 : 0; });
    return marcadas;
}

} // namespace ne::entry_invoice
