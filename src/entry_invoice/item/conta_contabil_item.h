#pragma once
// The ledger accounts (commitments) an item's distribution row may charge,
// and the cost objects each account allows. Three ways of choosing, in this
// order: a direct application charges the accounts its material's group
// allows; under the unified chart of accounts a commitment is a leaf ledger
// account of the company or its head company; otherwise it is a commitment
// linked to a cost object the user may charge. An invoice that refers to
// other incoming invoices takes only their accounts, and one that moves stock
// only its materials' stock-expense accounts.
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace ne::entry_invoice {

// What the ledger account of a commitment allows (for the invoice's company).
struct ContaDoEmpenho {
    bool encontrada = false;
    int possuiCentroCusto = 0;
    int possuiObjetoCusto = 0;       // how many cost objects are listed for it
    QVariant codigoContaContabil;
    QVariant objetoUnico, descricaoObjetoUnico;  // when exactly one is listed
};
ContaDoEmpenho LeContaDoEmpenho(const QVariant& empenho, const QVariant& empresa);

struct ContextoConta {
    QVariant nota, empresa, material;
    bool aplicacaoDireta = false;
    bool unificado = false;
    // 1: the invoice refers to other incoming invoices; 2: it moves stock.
    int referenciada = 0;
};
int NotaReferenciada(const QVariant& nota);

// A statement and the values it binds.
struct ConsultaConta {
    QString sql;
    std::vector<std::pair<QString, QVariant>> valores;
};
// The accounts to choose from, filtered by the parameter :WordSearch on the
// description (`codigo` null), or the check of one code (its description).
ConsultaConta ContasPermitidas(const ContextoConta& contexto, const QVariant& codigo = {});
// The active cost objects the user may charge to the account.
ConsultaConta ObjetosPermitidos(const ContextoConta& contexto, const QVariant& empenho, const ContaDoEmpenho& conta,
                                const QVariant& codigo = {});
// The description of the code in the list; null when it is not allowed.
QVariant PrimeiroPermitido(const ConsultaConta& consulta);

} // namespace ne::entry_invoice
