#pragma once
// What a document the module hands on (exported, stored, printed, shown) must
// be before the clerk is told it was: the processed XML of that key with
// SEFAZ's protocol, or a PDF with a drawn page.
#include <QString>

namespace ne::edoc {

// The processed document of `chave`: a well-formed XML whose root is the
// processed envelope (nfeProc, cteProc, mdfeProc), carrying the document of
// that key and SEFAZ's protocol (nProt) for it.
bool DocumentoProcessado(const QString& xml, const QString& chave);

// Raises "O XML <documento> não é o documento processado ..." for anything
// else; `documento` names it for the clerk ("da NF-e 123").
void ExigeDocumentoProcessado(const QString& xml, const QString& chave, const QString& documento);

// Raises "O PDF <documento> ..." unless `arquivo` is a PDF with a drawn page.
void ExigePdfComConteudo(const QString& arquivo, const QString& documento);

} // namespace ne::edoc
