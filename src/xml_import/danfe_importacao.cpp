// "&DANFE": the document's DANFE as the e-document manager prints it, opened
// in the desktop's PDF viewer before the clerk imports it.
#include "xml_import/nota_entrada_de_para_v3.h"

#include "edoc/manager_cliente.h"
#include "platform/office/office_suite.h"

namespace ne::xml_import {

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::btnPreviewClick()
{
    edoc::ClienteManager cliente;
    cliente.Configura(CodigoEmpresa);
    const QString arquivo =
        cliente.ImprimePdf(QStringLiteral("nfe"), {{QStringLiteral("ChaveNota"), nChaveAcesso}});
    office::OpenDocument(arquivo);
}

} // namespace ne::xml_import
