#pragma once
// What the workbench's multi CT-e tab asks of the XML import: one carrier's
// CT-e turned into a closed incoming invoice by the import form, driven
// without a show and without a watcher. The import folder registers the
// implementation when the library loads; until it does, the row's "Erro"
// cell says "Função não disponível: ..." and nothing is written.
#include "core/road_registry.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <exception>

class QWidget;

namespace ne::ui {
class PromptService;
}

namespace ne::entry_invoice {

class NotaEntrada;

// The row's document and what the sales parameters say it takes.
struct DocumentoMultiCte {
    double codigoEmpresa = 0;
    QString ufEmpresa;
    QString chave;
    QByteArray xml;           // the stored CT-e, as UTF-8 bytes
    QDateTime emissao;        // the row's emission date: the invoice's emission and entry date
    double categoria = 0;     // the entry category
    double conta = 0;         // the accounting account of the cost line
    double objetoCusto = 0;
    QString descricaoConta;
    QString descricaoObjetoCusto;
    NotaEntrada* nota = nullptr;  // the workbench's invoice record
};

// The text a failure of the run leaves in the row: a stopped message's own
// text, a data error's message, else the error's description.
QString TextoDaFalhaMultiCte(const std::exception& erro);

class IImportacaoMultiCte {
public:
    virtual ~IImportacaoMultiCte() = default;
    // Creates the import form owned by `owner`, loads and maps the document
    // and saves it (which writes and closes the invoice); every message of
    // the road goes to `prompts`. A refusal or failure reaches the caller
    // with the text the row shows.
    virtual void Importa(QWidget* owner, const DocumentoMultiCte& documento, ui::PromptService& prompts) = 0;

    static QString RoadDescription(const QString&)
    {
        return QStringLiteral("a importação do Multi CTe não faz parte desta versão do módulo.");
    }
};

} // namespace ne::entry_invoice
