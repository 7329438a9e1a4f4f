#pragma once
// The rules of printing a document model stored in VORNA.MODELO_DOCUMENTO,
// apart from its window: who may use a model, its data queries and what
// they may hold, how typed values reach those queries, and the filling of an
// office model with their rows.
#include "platform/office/office_fill.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

#include <stdexcept>
#include <vector>

namespace ne::data {
class Query;
}

namespace ne::printing {

// The caption of the document printing's warnings and errors.
inline const QString kAdvertencia = QStringLiteral(".:: Advertência ::.");

// A refusal with the text the user is shown.
class EModeloDocumento : public std::runtime_error {
public:
    explicit EModeloDocumento(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

struct ModeloDocumento {
    int id = 0;
    QString descricao;
    QString tipo;
    QString nomeArquivo;
    QByteArray modelo;
};

struct ConsultaModelo {
    int id = 0;
    QString nome;
    QString comandoSql;
    QString nomeMaster;  // empty for a top-level query
};

// Values of the parameter controls by name (compared ignoring case). A list
// parameter gives its lines joined by '\n'.
using ValoresParametros = QMap<QString, QVariant>;

// Kind R: a report template; any other kind is an office document.
inline bool EhRelatorio(const ModeloDocumento& modelo) {
    return modelo.tipo.trimmed().compare(QLatin1String("R"), Qt::CaseInsensitive) == 0;
}

// The tables and the condition that limit the models to those of a document
// group the session user belongs to, for the search dialog and the lookup.
QString TabelasAcessoModelo();
QString CondicaoAcessoModelo();

// The description of a model the session user may use; an empty text when
// the model does not exist or belongs to another group.
QString DescricaoModeloPermitido(int id);

// The model row; throws "Problemas ao buscar o modelo. Verifique o cadastro
// de modelos!" when there is none.
ModeloDocumento LeModelo(int id);

// The data queries of the model (search queries left out), top-level ones
// first. Each is checked by ValidaComandoConsulta.
std::vector<ConsultaModelo> ConsultasDados(const ModeloDocumento& modelo);

// A query of a model may only read: one SELECT (or WITH) statement. Anything
// else is refused naming the model and the query.
void ValidaComandoConsulta(const QString& modelo, const QString& consulta, const QString& sql);

// Binds every parameter of the query that has a value of the same name; the
// others keep theirs. Nothing is spliced into the text.
void AtribuiValores(ne::data::Query& query, const ValoresParametros& valores);

// The description beside a searched parameter: the second column of the
// search query's row whose first column, as text, equals the typed value.
// Empty when nothing matches. The typed value is bound; the column name is
// checked as an identifier.
QString DescricaoParametro(const QString& sqlPesquisa, const QString& digitado, const ValoresParametros& valores);

// Writes the lines of each list parameter to VORNA.CLAUSULA_IN under the
// parameter's ORDEM, replacing the earlier rows of that key.
void GravaListas(const QMap<int, QStringList>& listasPorOrdem);

// The rows of the model's top-level data queries, each as the values of its
// columns in column order.
QList<ne::office::FillRow> LinhasParaPreencher(const ModeloDocumento& modelo, const ValoresParametros& valores);

// One filled copy of an office model per top-level row, in folder; legacy
// .doc and .rtf models are turned into .docx through the office suite first
// (inside folder). suffix goes before each copy's
// extension.
QStringList PreencheModeloOffice(const ModeloDocumento& modelo, const ValoresParametros& valores,
                                 const QString& folder, const QString& suffix = {});

} // namespace ne::printing
