#pragma once
// The choices of a credit, DOC, TED or cheque payment per paying bank: the
// purposes (FINALIDADE_DOC) and clearing chambers (CODIGO_COMPENSACAO) its
// payment file knows, the account types, Citibank's branches, and how
// leaving the payee-bank field treats a bank that is not registered. Banks
// whose purposes are data (41, 637, 748, 756) read them from the views
// VORNA_FIN.V_FINALIDADE_DOC_PAGTO, V_COMP_TIPO_SERVICO_PAGTO and
// V_FINALIDADE_TED_PAGTO instead.
#include <QString>

#include <vector>

namespace ne::payments {

struct Opcao {
    QString valor;
    QString legenda;
};

// Empty when the bank has no fixed list (the form then shows the plain edit
// or the bank's lists from the database).
const std::vector<Opcao>& FinalidadesCredito(int banco, const QString& leiautePagfor);
const std::vector<Opcao>& CamarasCompensacao(int banco);
// The account types of the credit sub-tab; Bradesco PAGFOR's DOC and TED
// (`docTed`) take the longer list of individual and joint accounts.
const std::vector<Opcao>& TiposContaCredito(int banco, const QString& leiautePagfor, bool docTed);
// The banks whose three purpose lists come from the database.
bool FinalidadesDoBanco(int banco);

// Citibank's branches: the name of a code (empty for an unknown one) and the
// list as the search dialog shows it.
QString FilialCitibank(const QString& codigo);
QString SqlFiliaisCitibank();
// The constant list of the GPS payment codes ("Código", "Descrição",
// "Tipo documento"), ordered by the kind of identifier.
QString SqlTipoDocUnb();

// What leaving the payee-bank field does with the bank's name.
enum class SaidaBancoFavorecido {
    Recusa,            // empty text: nothing; unknown bank: refused with `mensagem`
    Ignora,            // unknown bank: the name stays as it was, no message
    Limpa,             // empty: name cleared; unknown: name emptied, no message
    LimpaSemCamara,    // as Limpa, empty code does nothing, and the paying bank's own clears the chamber
    Avisa,             // as Limpa, and an unknown bank is told without keeping the focus
};
struct RegraSaidaBanco {
    SaidaBancoFavorecido saida;
    QString mensagem;
};
RegraSaidaBanco RegraSaidaBancoFavorecido(int banco, const QString& leiautePagfor);

} // namespace ne::payments
