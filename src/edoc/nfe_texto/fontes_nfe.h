#pragma once
// The statements each document kind of the NF-e text reads: its notes'
// headers, their items, the notes they refer to and the line that names a
// requested note in the list of notes without text. Every kind returns the
// same column aliases in the same formats, so the records are written alike.
#include <QString>

#include <optional>

namespace ne::edoc::nfe_texto {

struct FontesTipoNFe {
    QString cabecalho;      // the notes of the IN-list :CHAVE_LISTA
    QString itens;          // the items of :SEQUENCIAL_NOTA
    QString listagem;       // NOTA, SERIE and DESTINATARIO of :SEQUENCIAL_NOTA
    QString referenciadas;  // the notes :SEQUENCIAL_NOTA refers to; empty: none
    QString titulos;        // the bill of :SEQUENCIAL_NOTA; empty: none
    // The remarks the tax rules add, one OBSERVACAO a row, of :SEQUENCIAL_NOTA
    // of company :CODIGO_EMPRESA and kind :TPNF; empty: none.
    QString informacoesAdicionais;
    bool notaSaida = false; // keyed by SEQUENCIAL_NOTA_SAIDA, else by SEQUENCIAL_NOTA_ENTRADA
    // A sale of a load list: the delivery place and the seal records, and
    // the load list in the file name.
    bool venda = false;
};

// Sales invoices of the load lists ("F").
FontesTipoNFe FontesVenda();

// An exit note's receivable titles, its own or its order's, as the bill of
// :SEQUENCIAL_NOTA; and the line naming an exit note sold to a client.
QString SqlTitulosNotaSaida();
QString SqlListagemNotaSaidaCliente();

// Exit notes that give goods back to their supplier ("DE").
FontesTipoNFe FontesDevolucaoFornecedor();
// Standalone exit notes, also complementary ones ("A").
FontesTipoNFe FontesNotaAvulsa();
// Entry notes of goods a customer gave back ("DS").
FontesTipoNFe FontesDevolucaoCliente();
// Entry notes of cattle bought from producers, by settlement ("FE").
FontesTipoNFe FontesCompraGado();

// The additional remarks of every kind that prints them.
QString SqlInformacoesAdicionais();

// The statements of kind `tpnf`; none for a kind this module does not write.
std::optional<FontesTipoNFe> FontesDoTipo(const QString& tpnf);

} // namespace ne::edoc::nfe_texto
