/*
 * Turns the flags of what changed into Qt signals on one shared object, so that sender and
 * listeners need not know each other.
 */
#include "entry_invoice/record/avisos_titulos.h"

namespace ne::entry_invoice {

AvisosTitulosNota& AvisosTitulosNota::Instancia()
{
    static AvisosTitulosNota avisos;
    return avisos;
}

void AvisosTitulosNota::Avisa(double nota, const TitulosAlterados& alterados)
{
    if (alterados.titulos)
        emit TitulosPagarAlterados(nota);
    if (alterados.compensados)
        emit TitulosCompensadosAlterados(nota);
}

} // namespace ne::entry_invoice
