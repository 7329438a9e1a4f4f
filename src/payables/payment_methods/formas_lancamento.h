#pragma once
// The payment kinds ("Forma de Lançamento") each paying bank offers on its
// fixed list, in the order the list shows them: the text stored as the
// row's description, the bank's code for the kind, and what choosing the
// kind writes into the row. Banks 41, 422, 637, 748 and 756 take their kinds
// from the database view VORNA_FIN.V_DESCRICAO_MODALIDADE_PAGTO instead.
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace ne::payments {

// One column written when a kind is chosen; a null value clears it.
struct Atribuicao {
    QString coluna;
    QVariant valor;
    bool soInsercao = false;  // only on a row being inserted
    // Only while the column holds this value (a null one: while it is
    // empty), so a kind proposes a bank without overwriting the user's.
    std::optional<QVariant> quandoValor;
};
// Whether `atual` (a column's value) lets the assignment be written.
bool AtribuicaoAplicavel(const Atribuicao& atribuicao, const QVariant& atual);

struct FormaLancamento {
    QString descricao;
    QString codigo;
    std::vector<Atribuicao> efeitos;
};

inline const QString kLeiauteCnab240 = QStringLiteral("CNAB 240");

// The fixed list of a paying bank (237 by its layout); empty for a bank
// whose kinds are data, or that offers none.
const std::vector<FormaLancamento>& FormasLancamento(int banco, const QString& leiautePagfor);
// What choosing any kind of the bank writes first (before the kind's own).
const std::vector<Atribuicao>& EfeitosComunsFormaLancamento(int banco, const QString& leiautePagfor);
// The banks whose kinds come from the database view.
bool FormasLancamentoDoBanco(int banco);

// The assignments of choosing the kind at `indice` of the bank's list, in
// order: the bank's common ones, the kind's code and description, the
// kind's own; those marked insert-only are dropped unless `inserindo`. An
// item without a code (a blank line of the list) writes nothing.
std::vector<Atribuicao> AtribuicoesFormaLancamento(int banco, const QString& leiautePagfor, int indice,
                                                   bool inserindo);

} // namespace ne::payments
