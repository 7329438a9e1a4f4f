#pragma once
// The document of an incoming invoice that was imported from a document
// addressed to the company (DF-e): its DANFE or DACTE printed or shown, and
// its XML saved where the clerk says.
#include "edoc/manager_cliente.h"
#include "platform/ui/prompts.h"

#include <QString>

namespace ne::edoc::impressao {

struct DocumentoImportado {
    double idNotaFiscal = 0;
    double codigoEmpresa = 0;
    QString especie;      // "NFE", "CTE"
    QString notaEntrada;  // the invoice's number
    QString chave;
    QString situacao;     // as the list shows it: "Aberta", "Fechada" ...
};

// The stored XML under the name of its zip entry + ".xml", in the file the
// save dialog gives; a cancelled dialog writes nothing.
void ExportaDocumentoImportado(const DocumentoImportado& documento, ui::RoadLog& log);

// The manager server's road: "Visualizar" downloads the PDF the server
// renders and opens it, "Imprimir" has the server print it on `impressora`
// ("" its default). An answer with EXCEPTION is logged in red and ends it.
void DocumentoImportadoServidor(const DocumentoImportado& documento, const QString& tipo,
                                const ClienteManager& cliente, const QString& impressora, ui::RoadLog& log);
// The components' road: the DANFE or DACTE drawn from the stored XML of a
// closed invoice, opened.
void DocumentoImportadoComponentes(const DocumentoImportado& documento, ui::RoadLog& log);

} // namespace ne::edoc::impressao
