#pragma once
// What the workbench asks of the XML import, which comes after it: the
// "Dados XML" dialog, made with the workbench and gone with it, that brings
// one NF-e or CT-e chosen by key, file or folder into the import form of its
// layout. Until the import registers it, "Importa XML" refuses with "Função
// não disponível: ..." and nothing is done.
#include "core/road_registry.h"
#include "entry_invoice/workbench/importacao_xml_roads.h"

#include <QString>

#include <memory>

class QWidget;

namespace ne::entry_invoice {

class IDadosXml {
public:
    virtual ~IDadosXml() = default;
    // Prepares the dialog for the company and shows it modally.
    virtual void ImportaXML(double codigoEmpresa) = 0;
};

class IDialogoDadosXml {
public:
    virtual ~IDialogoDadosXml() = default;
    // The dialog, owned by `owner`; released when the answer is destroyed.
    // The forms it opens hand their stored invoice to `abreNotaImportada`.
    virtual std::unique_ptr<IDadosXml> Cria(QWidget* owner, AberturaNotaImportada abreNotaImportada) = 0;

    static QString RoadDescription(const QString&)
    {
        return QStringLiteral("a importação de XML por chave, arquivo ou pasta não faz parte desta versão do módulo.");
    }
};

} // namespace ne::entry_invoice
