#pragma once
// The workbench's search bar as SQL: the condition that goes in at the
// "/*FILTRO*/" marker of a tab's list. Field and operator come from the bar's
// fixed lists, so only their fixed expressions reach the SQL text; the typed
// content is always a bound parameter (:PESQUISA), and for "Contendo",
// "Iniciado" and "Finalizado" a '%' or '_' typed by the user is literal.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace ne::entry_invoice {

enum class CampoPesquisa { Documento, ChaveAcesso, CodigoEmitente, CpfCnpjEmitente, NomeEmitente };
enum class AbaPesquisa { NotasEntrada, ImportacaoXML, MultiCTe };

// The bar's lists, in their order.
const QStringList& CamposPesquisa();     // "Documento", "Chave de Acesso", ...
const QStringList& OperadoresPesquisa(); // "Contendo", "Iniciado", "Finalizado", "=", "<", ...

struct CondicaoPesquisa {
    QString sql;     // " AND <expression> <comparison> :PESQUISA"
    QVariant valor;  // what :PESQUISA binds
};

// Builds the condition for the trimmed content; nullopt when the content is
// empty (no condition). A "Documento" or "Código Emitente" that is no number,
// or any content holding a NUL character, raises EConteudoInvalido with the
// message the user sees.
std::optional<CondicaoPesquisa> MontaCondicaoPesquisa(AbaPesquisa aba, int campo, int operador,
                                                      const QString& conteudo);

class EConteudoInvalido : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace ne::entry_invoice
