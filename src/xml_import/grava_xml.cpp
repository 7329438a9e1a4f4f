#include "xml_import/grava_xml.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/stored_text.h"

namespace ne::xml_import {

void GravaXMLNotaEntrada(data::Database& db, double sequencialNotaEntrada, const xml::Document& documento)
{
    const std::string& recebido = documento.ReceivedXML();
    data::Params params;
    // A byte-order mark the supplier sent is part of the document.
    params.CreateParam(data::ftMemo, QStringLiteral("ARQUIVO_XML"))
        .SetAsMemo(data::StoredText(QByteArrayView(recebido.data(), qsizetype(recebido.size()))));
    params.CreateParam(data::ftFloat, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetAsFloat(sequencialNotaEntrada);
    db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET ARQUIVO_XML = :ARQUIVO_XML "
                              "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
               params);
}

} // namespace ne::xml_import
