#pragma once
// The auxiliary documents of a processed NF-e (DANFE), CT-e (DACTE) and
// MDF-e (DAMDFE), as
// PDF (the DANFE also on a printer), drawn on the band report engine from the
// stored XML: issuer, access key with its bar code and the authorisation
// protocol on every page, the parties and totals, and the items (or the
// freight components) across as many pages as they need.
#include <QByteArray>
#include <QString>

namespace ne::report {
class PageSink;
}

#include <stdexcept>

namespace ne::edoc {

class EImpressaoDocumento : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws EImpressaoDocumento when the text is not a processed document of
// that kind, and the report's error when the file cannot be written. An
// nfeProc of a note in EPEC or FS-DA contingency may come without its
// protocol: its DANFE carries the contingency text instead.
void ExportarDanfe(const QByteArray& xml, const QString& arquivoPdf);
// The same pages handed to `destino` (a PDF kept in memory, a preview); the
// number of pages drawn.
int DesenharDanfe(const QByteArray& xml, report::PageSink& destino);
// The DACTE of a processed CT-e (cteProc), or of a signed CT-e issued in
// EPEC or FS-DA before SEFAZ saw it (CTe): the key's bar code and the QR
// code, the parties, cargo, values, tax and the documents carried; marked
// "SEM VALOR FISCAL" in homologation, with its contingency, and with
// `marca` ("CT-e CANCELADO") across the page; on the printer `impressora`
// ("" the default), false when not printed. A CT-e in EPEC not yet
// authorised prints, where its protocol goes, the protocol and time of
// `registroEpec` (its EPEC registration as kept, procEventoCTe) when that
// registration is of its own key.
void ExportarDacte(const QByteArray& xml, const QString& arquivoPdf, const QString& marca = {},
                   const QByteArray& registroEpec = {});
bool ImprimirDacte(const QByteArray& xml, const QString& impressora, const QString& marca = {},
                   const QByteArray& registroEpec = {});
// The DAMDFE of a processed manifest (mdfeProc), or of a signed manifest
// issued in contingency before its transmission (MDFe): the key's bar code
// and the QR code, the road modal's vehicles, drivers and toll vouchers,
// the documents carried; marked "SEM VALOR FISCAL" in homologation, and
// with `marca` ("MDF-e CANCELADO", "MDF-e ENCERRADO") across the page; on
// the printer `impressora` ("" the default), false when not printed.
void ExportarDamdfe(const QByteArray& xml, const QString& arquivoPdf, const QString& marca = {});
bool ImprimirDamdfe(const QByteArray& xml, const QString& impressora, const QString& marca = {});
// The DANFE on the printer `impressora` ("" the station's default); false
// when the print was not done.
bool ImprimirDanfe(const QByteArray& xml, const QString& impressora);

// The key as printed: eleven groups of four digits.
QString ChaveFormatada(const QString& chave);

} // namespace ne::edoc
