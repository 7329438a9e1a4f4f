#include "printing/documents/modelo_documento.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "platform/data/query.h"
#include "platform/data/sql/tokenizer.h"
#include "platform/data/types.h"
#include "platform/office/office_suite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ne::printing {

namespace {

// The data queries of a model, the master's name beside each (tag kept for
// the database's statement statistics).
const char* const kConsultasDados =
    "SELECT /*PRG #7730*/ Q.ID_MODELO_DOCUMENTO_QUERY, Q.NOME, Q.COMANDO_SQL, M.NOME AS NOME_MASTER "
    "FROM VORNA.MODELO_DOCUMENTO_QUERY Q "
    "LEFT JOIN VORNA.MODELO_DOCUMENTO_QUERY M ON M.ID_MODELO_DOCUMENTO_QUERY = Q.ID_QUERY_MASTER "
    "WHERE Q.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO AND NVL(Q.PESQUISA, 0) = 0 "
    "ORDER BY NVL(Q.ID_QUERY_MASTER, 0), Q.ID_MODELO_DOCUMENTO_QUERY";

// Words that change data or the session; a model's query may hold none of
// them outside its literals and comments.
const char* const kComandosProibidos[] = {"INSERT", "UPDATE",   "DELETE", "MERGE",   "DROP",   "ALTER",
                                         "CREATE", "TRUNCATE", "GRANT",  "REVOKE",  "EXECUTE", "BEGIN",
                                         "DECLARE", "CALL",    "COMMIT", "ROLLBACK", "ATTACH", "DETACH",
                                         "PRAGMA"};

QVariant Valor(const ValoresParametros& valores, const QString& nome, bool* achou) {
    for (auto it = valores.constBegin(); it != valores.constEnd(); ++it) {
        if (it.key().compare(nome, Qt::CaseInsensitive) == 0) {
            *achou = true;
            return it.value();
        }
    }
    *achou = false;
    return {};
}

QString TextoDaColuna(const ne::data::Field& field) {
    QString texto = field.AsString();
    // A date without a time reads as the date alone, as the documents write it.
    if (texto.size() == 19 && texto.endsWith(QLatin1String(" 00:00:00")))
        texto.chop(9);
    return texto;
}

} // namespace

QString TabelasAcessoModelo() {
    return QStringLiteral("VORNA.MODELO_DOCUMENTO MODELO, VORNA.GRUPO_DOCUMENTO_PASTA PASTA, "
                          "VORNA.GRUPO_DOCUMENTO_USUARIO GRUPO");
}

QString CondicaoAcessoModelo() {
    return QStringLiteral("MODELO.ID_GRUPO_DOCUMENTO_PASTA = PASTA.ID_GRUPO_DOCUMENTO_PASTA AND "
                          "PASTA.ID_GRUPO_DOCUMENTO = GRUPO.ID_GRUPO_DOCUMENTO AND GRUPO.USUARIO LIKE TRIM(USER)");
}

QString DescricaoModeloPermitido(int id) {
    auto query = ne::core::ConsultaDataBase(QStringLiteral("SELECT MODELO.DESCRICAO FROM ") + TabelasAcessoModelo() +
                                            QStringLiteral(" WHERE MODELO.ID_MODELO_DOCUMENTO = :ID AND ") +
                                            CondicaoAcessoModelo());
    query->ParamByName(u"ID").SetAsInteger(id);
    query->Open();
    if (query->Eof())
        return {};
    const QString descricao = query->Fields(0).AsString();
    // A model without a description is still found.
    return descricao.isEmpty() ? QStringLiteral(" ") : descricao;
}

ModeloDocumento LeModelo(int id) {
    const QString problema = QStringLiteral("Problemas ao buscar o modelo. Verifique o cadastro de modelos!");
    ModeloDocumento modelo;
    try {
        auto query = ne::core::ConsultaDataBase(QStringLiteral(
            "SELECT ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, NOME_ARQUIVO, MODELO FROM VORNA.MODELO_DOCUMENTO "
            "WHERE ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO"));
        query->ParamByName(u"ID_MODELO_DOCUMENTO").SetAsInteger(id);
        query->Open();
        if (query->Eof())
            throw EModeloDocumento(problema);
        modelo.id = id;
        modelo.descricao = query->FieldByName(u"DESCRICAO").AsString();
        modelo.tipo = query->FieldByName(u"TIPO").AsString();
        modelo.nomeArquivo = query->FieldByName(u"NOME_ARQUIVO").AsString();
        modelo.modelo = query->FieldByName(u"MODELO").AsBytes();
    } catch (const EModeloDocumento&) {
        throw;
    } catch (const std::exception&) {
        throw EModeloDocumento(problema);
    }
    return modelo;
}

void ValidaComandoConsulta(const QString& modelo, const QString& consulta, const QString& sql) {
    using namespace ne::data::sql;
    const QString recusa =
        QStringLiteral("A consulta %1 do modelo %2 não é uma consulta de leitura (SELECT) e não foi executada.")
            .arg(consulta, modelo);
    const TokenizeResult tokens = Tokenize(sql);
    if (!tokens.error.isEmpty())
        throw EModeloDocumento(recusa);
    size_t i = 0;
    while (i < tokens.tokens.size() && IsOperator(tokens.tokens[i], sql, "("))
        ++i;
    if (i >= tokens.tokens.size() ||
        !(IsKeyword(tokens.tokens[i], sql, "SELECT") || IsKeyword(tokens.tokens[i], sql, "WITH")))
        throw EModeloDocumento(recusa);
    bool fim = false;
    for (const Token& token : tokens.tokens) {
        if (token.kind == TokenKind::End)
            break;
        if (IsOperator(token, sql, ";")) {
            fim = true;
            continue;
        }
        // Only a closing ";" may follow the statement.
        if (fim)
            throw EModeloDocumento(recusa);
        for (const char* comando : kComandosProibidos)
            if (IsKeyword(token, sql, comando))
                throw EModeloDocumento(recusa);
    }
}

std::vector<ConsultaModelo> ConsultasDados(const ModeloDocumento& modelo) {
    auto query = ne::core::ConsultaDataBase(QString::fromLatin1(kConsultasDados));
    query->ParamByName(u"ID_MODELO_DOCUMENTO").SetAsInteger(modelo.id);
    query->Open();
    std::vector<ConsultaModelo> consultas;
    for (; !query->Eof(); query->Next()) {
        ConsultaModelo consulta;
        consulta.id = static_cast<int>(query->FieldByName(u"ID_MODELO_DOCUMENTO_QUERY").AsInteger());
        consulta.nome = query->FieldByName(u"NOME").AsString();
        consulta.comandoSql = query->FieldByName(u"COMANDO_SQL").AsString();
        consulta.nomeMaster = query->FieldByName(u"NOME_MASTER").AsString();
        ValidaComandoConsulta(modelo.descricao, consulta.nome, consulta.comandoSql);
        consultas.push_back(consulta);
    }
    return consultas;
}

void AtribuiValores(ne::data::Query& query, const ValoresParametros& valores) {
    ne::data::Params& params = query.GetParams();
    for (int i = 0; i < params.Count(); ++i) {
        bool achou = false;
        const QVariant valor = Valor(valores, params[i].Name(), &achou);
        if (achou)
            params[i].SetValue(valor);
    }
}

QString DescricaoParametro(const QString& sqlPesquisa, const QString& digitado, const ValoresParametros& valores) {
    if (digitado.isEmpty())
        return {};
    ValidaComandoConsulta(QString(), QStringLiteral("de pesquisa"), sqlPesquisa);
    // The name of the first column, read from the search itself.
    auto primeira = ne::core::ConsultaDataBase(sqlPesquisa);
    AtribuiValores(*primeira, valores);
    primeira->Open();
    if (primeira->FieldCount() < 2)
        return {};
    const QString coluna = primeira->Fields(0).FieldName();
    primeira->Close();
    if (!ne::data::IsIdentifier(coluna))
        return {};
    QString interna = sqlPesquisa.trimmed();
    while (interna.endsWith(QChar(';')))
        interna.chop(1);
    auto filtrada = ne::core::ConsultaDataBase(QStringLiteral("SELECT * FROM (") + interna +
                                               QStringLiteral(") PESQ WHERE TO_CHAR(PESQ.\"") + coluna +
                                               QStringLiteral("\") = :NE_VALOR_DIGITADO"));
    AtribuiValores(*filtrada, valores);
    filtrada->ParamByName(u"NE_VALOR_DIGITADO").SetAsString(digitado);
    filtrada->Open();
    return filtrada->Eof() ? QString() : filtrada->Fields(1).AsString();
}

void GravaListas(const QMap<int, QStringList>& listasPorOrdem) {
    for (auto it = listasPorOrdem.constBegin(); it != listasPorOrdem.constEnd(); ++it) {
        ne::core::LimpaClausulaIn(it.key());
        for (const QString& linha : it.value())
            ne::core::InsereClausulaIn(it.key(), linha);
    }
}

QList<ne::office::FillRow> LinhasParaPreencher(const ModeloDocumento& modelo, const ValoresParametros& valores) {
    QList<ne::office::FillRow> linhas;
    for (const ConsultaModelo& consulta : ConsultasDados(modelo)) {
        if (!consulta.nomeMaster.isEmpty())
            continue;
        auto query = ne::core::ConsultaDataBase(consulta.comandoSql);
        AtribuiValores(*query, valores);
        query->Open();
        for (; !query->Eof(); query->Next()) {
            ne::office::FillRow linha;
            for (int c = 0; c < query->FieldCount(); ++c)
                linha.push_back({query->Fields(c).FieldName(), TextoDaColuna(query->Fields(c))});
            linhas.push_back(linha);
        }
    }
    return linhas;
}

QStringList PreencheModeloOffice(const ModeloDocumento& modelo, const ValoresParametros& valores,
                                 const QString& folder, const QString& suffix) {
    using namespace ne::office;
    ModelFormat formato = DetectModelFormat(modelo.modelo);
    QByteArray conteudo = modelo.modelo;
    QString nome = modelo.nomeArquivo.trimmed().isEmpty() ? modelo.descricao : modelo.nomeArquivo;
    nome = SanitizedFileName(QFileInfo(nome).completeBaseName());
    if (formato == ModelFormat::LegacyDoc || formato == ModelFormat::Rtf) {
        // Old word-processor formats are turned into .docx, which we fill.
        const QString trabalho = QDir(folder).filePath(QStringLiteral(".conversao"));
        QDir().mkpath(trabalho);
        const QString origem = QDir(trabalho).filePath(nome + ModelExtension(formato));
        QFile arquivo(origem);
        if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size())
            throw EOfficeError(QStringLiteral("Não foi possível gravar o documento %1.").arg(QFileInfo(origem).fileName()));
        arquivo.close();
        const QString convertido = ConvertDocument(origem, QStringLiteral("docx"), QDir(trabalho).filePath(QStringLiteral("docx")),
                                                   QDir(trabalho).filePath(QStringLiteral("perfil")));
        QFile docx(convertido);
        if (!docx.open(QIODevice::ReadOnly))
            throw EOfficeError(QStringLiteral("Não foi possível acessar o modelo do OpenOffice."));
        conteudo = docx.readAll();
        formato = DetectModelFormat(conteudo);
    }
    if (formato != ModelFormat::Docx && formato != ModelFormat::Odt)
        throw EModeloDocumento(QStringLiteral("O modelo %1 não é um documento .docx, .odt, .doc ou .rtf.").arg(modelo.descricao));
    return FillCopies(conteudo, formato, nome + ModelExtension(formato), LinhasParaPreencher(modelo, valores), folder, suffix);
}

} // namespace ne::printing
