#pragma once
// The files an invoice lists, read by the invoice's detail form and by the
// payable window's invoice tab: the invoice's own files, those of the
// payables it gave rise to (when no due-date list or livestock settlement
// says otherwise), those of the payables its due-date list names and those
// paid through a livestock settlement of the invoice (a settlement's payable
// is shown with its settlement). Bound by :SEQUENCIAL_NOTA_ENTRADA; columns
// TIPO ('N' the invoice's own, 'T' a payable's), ORIGEM, DESCRICAO,
// NOME_ARQUIVO, ID_NOTA_ENTRADA_ANEXOS, SEQUENCIAL_NOTA_ENTRADA, ID_ANEXO.
#include <QString>

namespace ne::entry_invoice {

struct OpcoesAnexosNota {
    // A settlement's payables only while the settlement itself is on file.
    bool soAcertoCadastrado = false;
    // The invoice's own files first, then the payables', each in the order filed.
    bool ordenada = false;
};

QString SelectAnexosNota(const OpcoesAnexosNota& opcoes);

} // namespace ne::entry_invoice
