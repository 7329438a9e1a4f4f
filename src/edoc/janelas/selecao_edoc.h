#pragma once
// The ticks of the manager's lists and the checks an operation runs on the
// documents the clerk ticked, as plain functions over the list or selection
// dataset. A check that refuses answers its message; the window shows it
// and stops the operation before anything changes.
//
// Column names: SEL (1 ticked), SITUACAO (D typing, P processing, A
// authorised, C cancelled, G denied...), NUMERO_DOCUMENTO, FORMA_EMISSAO
// (1 normal, 3 SCAN, 4 EPEC), TIPO_DOCUMENTO, REENTREGA ("Sim"/"Não"),
// CTE_IMPORTADO_TERCEIRO, SEQUENCIAL_PEDIDO_FATURADO; a missing optional
// column reads as not set.
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace ne::data {
class DataSet;
}

namespace ne::edoc::janelas {

// A load list may send at most this many notes at once.
inline constexpr int kMaximoNFeEnvio = 50;

// Sets SEL of every row the list shows (its filter applies) to `valor`.
// Answers how many rows it set. One pass over the rows, controls disabled
// meanwhile.
int MarcaLinhas(data::DataSet& lista, int valor);
// Ticks the first `limite` rows shown and unticks the rest.
int MarcaPrimeiras(data::DataSet& lista, int limite);
// SEL 0 where it is 1, 1 otherwise, on every row shown.
int InverteLinhas(data::DataSet& lista);
// Ticks the rows whose ID_NOTA_FISCAL is one of `ids` and unticks the rest:
// the notes an operation worked on stay ticked after the list is read again.
int MarcaNotas(data::DataSet& lista, const std::vector<double>& ids, const QString& coluna = QStringLiteral("ID_NOTA_FISCAL"));
// The ticked rows' values of `coluna`, in list order, and how many of them
// read "Sim" in REENTREGA (the load list's redeliveries).
struct Marcadas {
    std::vector<double> ids;
    int reentregas = 0;
};
Marcadas LeMarcadas(data::DataSet& lista, const QString& coluna = QStringLiteral("ID_NOTA_FISCAL"));
// `linha` on each ticked row, the list on it; the clerk's row is kept.
void ParaCadaMarcada(data::DataSet& lista, const std::function<void()>& linha);

// Whether the load list asks before ticking: more than 50 rows shown.
bool PerguntaPrimeiras(int linhasMostradas);
inline const QString kPerguntaPrimeiras = QStringLiteral("Deseja selecionar apenas as 50 primeiras NFe´s ?");

// A check's refusals, in the order the clerk reads them; empty: passed.
using Recusas = QStringList;

enum class OperacaoNFe { Envio, Resolve };
// Send ("E") or resolve ("R") of the ticked NF-e: something ticked, at most
// 50 to send, each in the state the operation takes (D to send, P to
// resolve), and the contingency reason when the mode is not normal.
Recusas ValidaSelecaoNFe(data::DataSet& selecao, OperacaoNFe operacao, int formaEmissaoAtual,
                         const QString& motivoContingencia);

// The cancellation of NF-e; `comOcorrenciaDevolucao` tells the notes whose
// order has a return bulletin (left out, each with its own notice in
// `avisos`).
struct CancelamentoNFe {
    Recusas recusas;
    QStringList avisos;
    std::vector<double> deixadasDeFora;
    QString tipoDocumento = QStringLiteral("0");
};
struct FlagsAcerto {
    bool apuracaoSigSifFechada = false;
    bool guiaRecolhimento = false;
};
CancelamentoNFe VerificaSelecaoCancelamento(data::DataSet& selecao, int formaEmissaoAtual, FlagsAcerto flags,
                                            const std::vector<double>& comOcorrenciaDevolucao = {});

// The export, e-mail and document checks: the numbers that fail, joined.
enum class ChecagemLista { ExportaXml, ExportaXmlCTe, ReenviaEmail, ReenviaEmailCTe, Autorizada };
Recusas VerificaSelecaoLista(data::DataSet& selecao, ChecagemLista checagem);

// The undo of invoicing: typing, an invoiced order, a third party's CT-e or
// a redelivery pass.
enum class AbaSelecao { Nota, CTe, MDFe };
Recusas VerificaSelecaoFaturamento(data::DataSet& selecao, AbaSelecao aba);

// The billing-date control of a note (dates dd/mm/yyyy): the billing day's
// control row must be open (`situacaoControle` none: no row; "P" or empty:
// not opened; "F": closed) and the note must leave on that very day.
Recusas VerificaDataFaturamento(const std::optional<QString>& situacaoControle, const QString& dataFaturamento,
                                const QString& dataSaida);

// The cattle purchase's settlement flags make cancelling refuse.
Recusas VerificaFlagsAcerto(FlagsAcerto flags);

} // namespace ne::edoc::janelas
