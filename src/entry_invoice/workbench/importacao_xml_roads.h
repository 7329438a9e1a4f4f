#pragma once
// What the workbench's XML inbox asks of the XML import, which comes after
// it: the import form of one received document. The import folder registers
// the implementation when the library loads; until it does, "Gerar Nota
// Entrada" refuses with "Função não disponível: ..." and nothing is done.
#include "core/road_registry.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace ne::data {
class DataSet;
}

namespace ne::entry_invoice {

class NotaEntrada;

// After an import has stored an invoice: the workbench lists it, whatever the
// list's filters, and opens it in the detail form for the clerk to review.
using AberturaNotaImportada = std::function<void(double codigoEmpresa, double sequencialNotaEntrada)>;

// The document the clerk ticked in the inbox and the workbench it came from.
struct DocumentoDaCaixaEntrada {
    double codigoEmpresa = 0;
    QString ufEmpresa;       // the company's state (NF-e)
    QString chave;           // the access key
    QString especie;         // "NFE" or "CTE"
    QByteArray xml;          // the stored document, as UTF-8 bytes
    QByteArray respostaSefaz;  // SEFAZ's answer on the key just asked, if any: it is not asked twice
    NotaEntrada* nota = nullptr;            // the workbench's invoice record (and its detail form)
    data::DataSet* empresas = nullptr;      // the workbench's company list
    AberturaNotaImportada abreNotaImportada;
};

// One import form, created and bound to its document.
class IFormularioImportacaoXml {
public:
    virtual ~IFormularioImportacaoXml() = default;
    // The emitter's CNPJ (its CPF when an NF-e's CNPJ is empty) and the recipient's.
    virtual QString CNPJEmitente() const = 0;
    virtual QString CNPJDestinatario() const = 0;
    // The supplier the workbench found for the emitter.
    virtual void DefineFornecedor(double codigoFornecedor) = 0;
    // Shows the form modally; its show loads the document. Answers its ModalResult.
    virtual int Mostra() = 0;
};

class IImportacaoXmlCaixaEntrada {
public:
    virtual ~IImportacaoXmlCaixaEntrada() = default;
    // Creates the import form owned by `owner`, gives it the document and
    // binds it; the parser's error reaches the caller.
    virtual std::unique_ptr<IFormularioImportacaoXml> Cria(QWidget* owner, const DocumentoDaCaixaEntrada& documento) = 0;

    static QString RoadDescription(const QString&)
    {
        return QStringLiteral("a importação de XML da caixa de entrada não faz parte desta versão do módulo.");
    }
};

} // namespace ne::entry_invoice
