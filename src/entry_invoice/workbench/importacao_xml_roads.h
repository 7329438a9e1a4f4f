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

// Whom a document comes from, for the clerk who has to register it:
// "CNPJ 12.345.678/0001-95 - NAME" (a CPF of 11 digits as 123.456.789-09).
inline QString EmitenteDoDocumento(const QString& documento, const QString& nome)
{
    QString numero = documento;
    if (numero.size() == 14)
        numero = numero.left(2) + u'.' + numero.mid(2, 3) + u'.' + numero.mid(5, 3) + u'/' + numero.mid(8, 4) + u'-' +
                 numero.mid(12);
    else if (numero.size() == 11)
        numero = numero.left(3) + u'.' + numero.mid(3, 3) + u'.' + numero.mid(6, 3) + u'-' + numero.mid(9);
    const QString tipo = documento.size() == 11 ? QStringLiteral("CPF ") : QStringLiteral("CNPJ ");
    return tipo + numero + (nome.trimmed().isEmpty() ? QString() : QStringLiteral(" - ") + nome.trimmed());
}

// The condition on an invoice N of the key that makes the key a duplicate:
// its import finished. An invoice whose import still owes a step (its close,
// its confirmation of receipt...) is the one a new import of the key
// completes.
inline const QString kImportacaoConcluida = QStringLiteral(
    "NOT EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA_ETAPA_IMPORTACAO P WHERE P.SEQUENCIAL_NOTA_ENTRADA = "
    "N.SEQUENCIAL_NOTA_ENTRADA)");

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
    virtual QString NomeEmitente() const = 0;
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

// Completes, from what was stored, the steps an import still owes an invoice
// it stored (its close, its confirmation of receipt), when the clerk opens it.
class IConclusaoImportacaoPendente {
public:
    virtual ~IConclusaoImportacaoPendente() = default;
    // The steps still owed that can run now, as the clerk reads them; empty when none.
    virtual QString Pendencias(double sequencialNotaEntrada) = 0;
    // Runs them; answers what was done, for the clerk. A failed step raises
    // (saying the invoice is stored) and stays owed.
    virtual QString Conclui(double sequencialNotaEntrada) = 0;

    static QString RoadDescription(const QString&)
    {
        return QStringLiteral("a conclusão de importações interrompidas não faz parte desta versão do módulo.");
    }
};

} // namespace ne::entry_invoice
