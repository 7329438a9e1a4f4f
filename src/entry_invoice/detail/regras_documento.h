#pragma once
// The rules of the invoice's fiscal document that depend only on data:
// which models bring the energy and transport tabs, when the access key is
// typed and checked at SEFAZ, the window of that check, and how the
// manager server's answer to a synchronisation reads.
#include <QDate>
#include <QString>

#include <optional>

namespace ne::entry_invoice {

// Electricity and utility bills: the energy tab with its connection type
// and voltage group.
bool ModeloEnergia(const QString& modelo);

// What a change of the document model does to the transport tab.
struct MudancaModelo {
    bool abaTransporte = false;
    // Freight type and transport modality belong to the previous CT-e.
    bool limpaTransporte = false;
};
// `nfeEstorno`: the category's reversal flag, which keeps the transport tab.
MudancaModelo DecideMudancaModelo(const QString& anterior, const QString& novo, int nfeEstorno);

// The key is typed for an electronic model whose document the company does
// not issue itself.
bool ChaveAcessoDigitavel(int imprimeNota, int eletronico);

// The SEFAZ panel belongs to a new NF-e typed by hand, for a company that
// checks keys: `consultaHabilitada` is the company's setting for model 55.
bool PainelSefazVisivel(bool consultaHabilitada, bool chaveHabilitada, int auxT, int importada);

// The issue-to-entry window of the key check ("dd/mm/yyyy"); without an
// issue date, the 15 days before the entry.
struct JanelaConsulta {
    QString inicio;
    QString fim;
};
JanelaConsulta JanelaDaConsulta(const QDate& emissao, const QDate& entrada);

// The manager server's answer to a synchronisation, by SEFAZ's status code
// followed by the configured delimiter.
enum class ResultadoSincronizacao { MaisDocumentos, Concluida, ConsumoIndevido, Falha };
struct RespostaSincronizacao {
    ResultadoSincronizacao resultado = ResultadoSincronizacao::Falha;
    QString mensagem;
    // The key is looked up again (documents were synchronised).
    bool consultaDeNovo = false;
};
RespostaSincronizacao LeRespostaSincronizacao(const QString& resposta, const QString& delimitador);

} // namespace ne::entry_invoice

namespace ne::entry_invoice {

// A series typed as a number, written in the model's series format (an
// Oracle number mask of '0' and '9' digits: "000" pads to three digits).
// A format of anything else leaves the text as typed; a series that is not
// a whole number is refused (empty optional).
std::optional<QString> FormataSerie(const QString& serie, const QString& formato);

} // namespace ne::entry_invoice
