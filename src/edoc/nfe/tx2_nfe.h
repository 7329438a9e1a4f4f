#pragma once
// The TX2 text of one of the company's NF-e (4.00 layout), as both roads
// send it: through the manager server, or converted by the native engine.
// The note's values come from the TX2 queries over the invoice views (their
// column names are the layout's field names); the builder walks them in the
// layout's order, checks what SEFAZ would refuse only later (the key, the
// entry category, the series of a natural-person issuer, the payment codes
// before their date) and stores the text with the note (ARQUIVO_TX2).
#include "edoc/i_implements_edoc.h"
#include "edoc/tx2.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace ne::ui {
class RoadLog;
}

namespace ne::edoc::nfe {

// The two roads differ in a few steps: the component path writes the animal
// transit guide, the referenced document of an item, the tax-reform switch,
// every contributor remark and the presumed-credit switch; the server path
// writes the export and the first contributor remark as plain fields.
enum class CaminhoEmissao { Servidor, Componente };

struct OpcoesTX2NFe {
    CaminhoEmissao caminho = CaminhoEmissao::Servidor;
    // The window's environment label ("Produção", "Homologação"); empty is
    // production. Its first letter is the queries' AMBIENTE.
    QString ambiente;
    // The user's e-document printer (the header's impressora directive);
    // empty: none.
    QString impressora;
};

// The build stopped on purpose after telling why in red (a payment code not
// yet valid): the note is back in typing and nothing of the lot may be sent.
class LoteInterrompido : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "AMBIENTE" of the queries: the label's first letter upper-cased, "P" when
// the label is empty.
QString LetraAmbiente(const QString& ambiente);

// A reference part's fields under the ids of the company's layout: version
// 2 (`versao_xml` "2...") names them in the B group (refNFe_B13, cUF_B15 ...),
// every later version in the BA group the queries deliver.
tx2::LinhaTX2 ReferenciaNoLeiaute(tx2::LinhaTX2 linha, const QString& versaoXml);

// The note's TX2 into `nota.NFe` ("INCLUIR" ... "SALVAR"), its key into
// `nota.chave_acesso`, the text stored with the note. Throws std::exception
// with the user's message (a blank key, "Atenção! Layout 3.10 da NF-e não é
// mais aceito pela SEFAZ.", an entry category without a reversal movement,
// a series a natural person may not use, a missing CSRT code), or
// LoteInterrompido.
void MontarTX2NFe(TNFe& nota, const OpcoesTX2NFe& opcoes, ui::RoadLog& log);

// The server path's e-mail lines of a note: "EmailDestinatario=" with the
// recipient's billing addresses (or the carrier's when the recipient has
// none), "EmailCCo=" with the carrier's beside the recipient's, the subject,
// the text and "AnexaPDF=1"; nothing without any address.
void IncluirEmailsNFe(QStringList& linhas, double idNota);
// The component path's e-mail lines come from the e-mail road, which sets
// its writer here; without one the note goes without e-mail lines.
using EscritorEmailTX2NFe = std::function<void(QStringList& linhas, double idNota)>;
void DefineEmailTX2NFeComponente(EscritorEmailTX2NFe escritor);

// The next lot number (VORNA_NFE.SQ_NUMERO_LOTE).
double NumeroLoteNFe();
// The head of a lot for the manager server: "NumLote=<n>" and "Formato=tx2".
QStringList CabecalhoLoteNFe(double numeroLote);

// The EFD model code of a note ("55" when it names none) and its TIPO_DOCUMENTO
// (1 exit, 0 entry).
QString ModeloDocumentoNota(double idNota);
double TipoDocumentoNota(double idNota);
// The start of a technical note for the company, model and environment
// letter (VORNA_PDV.DATAVIGENCIANOTATECNICA): "2020.006" version 1,
// "2025.001" version 1.01 ...
QDateTime DataVigenciaNotaTecnica(const QString& codigo, const QString& modelo, const QString& ambiente,
                                  double versao, double codigoEmpresa);

} // namespace ne::edoc::nfe
