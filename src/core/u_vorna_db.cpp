/*
 * Runs small reads and writes on the module's database through temporary queries, and edits SQL
 * texts and datasets for its callers. The simple reads build a query with TempQuery, set its
 * parameters and then open it, often through FirstValue. The lookups take a longer path:
 * LookupQuery checks the names, rewrites the column list and condition with bound literals, and
 * leaves only the key for BuscaCampo or BuscaRegistro to fill before OpenLookup runs the
 * statement. The block functions switch marked parts of an SQL text on and off by rewriting
 * comment markers.
 */
#include "core/u_vorna_db.h"

#include "core/data_module.h"

#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/data/sql/expression.h"
#include "platform/data/types.h"
#include "platform/util/strings.h"

#include <QMetaType>

namespace ne::core {
namespace {

using ne::data::Query;


// A temporary query on the module's database, freed when it goes out of
// scope (also when an error passes).
std::unique_ptr<Query> TempQuery(const QString& sql)
{
    auto query = std::make_unique<Query>();
    query->SetDatabaseName(AliasBanco());
    query->SQL().SetText(sql);
    return query;
}

// The first column of the first row; null when there is no row.
QVariant FirstValue(Query& query)
{
    // Opens the query itself, so every parameter must be set before the call. A null column and a
    // missing row give the same null result.
    query.Open();
    return query.IsEmpty() ? QVariant() : query.Fields(0).Value();
}

// Table list of BuscaCampo: "SCHEMA.TABLE [ALIAS], ...". Returns the
// qualifiers by which its columns may be named: each alias, table and
// SCHEMA.TABLE, upper-cased.
QStringList CheckTableList(const QString& list)
{
    QStringList qualifiers;
    const QStringList items = list.split(u',');
    for (const QString& item : items) {
        const QStringList words = item.simplified().split(u' ');
        // A table and an optional alias are the only form accepted; "T AS X" has three words and
        // is refused.
        if (words.size() > 2)
            throw ne::data::DataError(QStringLiteral("Nome inválido: %1").arg(item.trimmed()));
        // LookupQuery later puts the list into the statement as it was given, so each word has to
        // pass as an identifier here.
        for (const QString& word : words)
            ne::data::CheckIdentifier(word);
        const QString table = words.front().toUpper();
        // "VORNA.EMPRESA E" yields VORNA.EMPRESA, EMPRESA and E. For a table without a schema both
        // entries are the same, which does no harm in a membership test.
        qualifiers << table << table.section(u'.', -1);
        if (words.size() == 2)
            qualifiers << words.back().toUpper();
    }
    return qualifiers;
}

// A column named in a lookup's column list or condition: unqualified, or
// qualified by one of the lookup's tables.
std::optional<QString> LookupColumn(const QStringList& qualifiers, const ne::data::sql::NamePath& path)
{
    QStringList parts;
    // Quoted names are put back in quotes, with inner quotes doubled, so they reach the server
    // with the exact spelling the condition gave them.
    for (const ne::data::sql::Name& name : path)
        parts << (name.quoted ? u'"' + QString(name.text).replace(u'"', QStringLiteral("\"\"")) + u'"' : name.text);
    const QString column = parts.takeLast();
    // The comparison is case-sensitive against the upper-cased qualifiers. An empty optional
    // reports a qualifier that is not one of the lookup's tables; an unqualified column passes
    // without a test.
    if (!parts.isEmpty() && !qualifiers.contains(parts.join(u'.')))
        return std::nullopt;
    parts << column;
    return parts.join(u'.');
}

// The literals of a lookup's column list and condition, bound as NE_BC_n.
class LookupValues {
public:
    QString Bind(const QVariant& value)
    {
        // The value is stored before the size is read, so the first placeholder is :NE_BC_1.
        // ApplyTo relies on the same numbering.
        values_.push_back(value);
        return QStringLiteral(":NE_BC_%1").arg(values_.size());
    }
    // The query's parameters are new: each takes its value's type.
    void ApplyTo(Query& query) const
    {
        for (std::size_t i = 0; i < values_.size(); ++i)
            query.ParamByName(QStringLiteral("NE_BC_%1").arg(i + 1)).SetValue(values_[i]);
    }

private:
    // Index i holds the value of placeholder NE_BC_(i + 1); reordering or removing entries would
    // give literals to the wrong placeholders.
    std::vector<QVariant> values_;
};

// The column list and the condition are SQL of the calling code, but they
// are read as expressions over the lookup's tables all the same: their
// literals are bound, and a sub-select, a second statement or a condition
// that reaches out of its parentheses is refused before anything runs.
std::unique_ptr<Query> LookupQuery(const QString& tabela, const QString& campo, const QString& campoChave,
                                   const QString& condicao)
{
    // The returned query is complete but not opened, and its parameter 1, the key, is still unset.
    // The two callers bind it differently.
    const QStringList qualifiers = CheckTableList(tabela);
    ne::data::CheckIdentifier(campoChave);
    LookupValues values;
    ne::data::sql::ExpressionNames names;
    // Both callbacks hold references to locals of this function, so `names` must not be kept
    // beyond it.
    names.column = [&qualifiers](const ne::data::sql::NamePath& path) { return LookupColumn(qualifiers, path); };
    names.bind = [&values](const QVariant& value) { return values.Bind(value); };
    QString columns;
    QString condition;
    try {
        // The column list is rewritten before the condition and both share one LookupValues, so
        // the numbering of the condition's literals continues where the list's stopped.
        columns = ne::data::sql::RewriteSelectList(campo, names);
        if (!condicao.trimmed().isEmpty())
            condition = ne::data::sql::RewriteExpression(condicao, names);
    } catch (const ne::data::sql::ExpressionRefused& refused) {
        // Callers thus meet the same DataError type for a refused expression as for an invalid
        // table list.
        throw ne::data::DataError(QStringLiteral("Expressão inválida: %1").arg(refused.Message()));
    }
    auto query = TempQuery(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + tabela +
                           QStringLiteral(" WHERE ") + campoChave + QStringLiteral(" = :1"));
    // The parentheses keep the key test in force: without them a condition such as "A = 1 OR B =
    // 2" would return rows of any key through its second half.
    if (!condition.isEmpty())
        query->SQL().Add(QStringLiteral("AND (") + condition + u')');
    // Comes after the condition has been added, because the placeholders of its literals are part
    // of that text.
    values.ApplyTo(*query);
    return query;
}

// Value classes of the IN-list columns. The data layer hands integers over
// as 64-bit values; those within the 32-bit range are the classic integers.
enum class ClausulaColumn { Numero, Data, Caracter, Invalid };

// Types not listed, such as bool, unsigned int, byte arrays and an invalid variant, end as
// Invalid, which InsereClausulaIn refuses.
ClausulaColumn ColumnOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::UChar:
        return ClausulaColumn::Numero;
    case QMetaType::LongLong: {
        const qlonglong number = value.toLongLong();
        // 2147483647 is still a number here, while 2147483648 is Invalid and raises an error
        // instead of being stored.
        return number >= INT32_MIN && number <= INT32_MAX ? ClausulaColumn::Numero : ClausulaColumn::Invalid;
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return ClausulaColumn::Data;
    case QMetaType::QString:
    case QMetaType::QChar:
        return ClausulaColumn::Caracter;
    default:
        return ClausulaColumn::Invalid;
    }
}

// `start` and `end` are the markers searched for in the present text; `newStart` and `newEnd` are
// what replaces them.
struct BlockMarkers {
    QString start, end, newStart, newEnd;
};

BlockMarkers MarkersFor(const QString& name, bool ativar)
{
    const QString opened = QStringLiteral("/*") + name;
    if (ativar)
        return {opened + QStringLiteral("(R)"), name + QStringLiteral("(R)*/"), opened + QStringLiteral("(I)*/"),
                opened + QStringLiteral("(F)*/")};
    return {opened + QStringLiteral("(I)*/"), opened + QStringLiteral("(F)*/"), opened + QStringLiteral("(R)"),
            name + QStringLiteral("(R)*/")};
}

// A lookup's rows. A key the key column cannot hold (letters typed for a
// numeric code, a day that does not exist) matches no row, as on the
// embedded database, instead of raising the server's words about it.
bool OpenLookup(Query& query)
{
    try {
        query.Open();
    } catch (const ne::data::DatabaseError& error) {
        // SQLSTATE class 22 stands for data exceptions, such as a text that does not convert to a
        // number. Errors of any other class go on to the caller unchanged.
        if (!error.SqlState().startsWith(u"22"))
            throw;
        query.Close();
        return false;
    }
    return !query.IsEmpty();
}

} // namespace

QVariant BuscaCampo(const QString& tabela, const QString& campo, const QString& campoChave,
                    const QString& condicao, const QVariant& chave)
{
    auto query = LookupQuery(tabela, campo, campoChave, condicao);
    // The key is bound as text whatever its type, and a null key as an empty text. BuscaRegistro
    // binds the variant itself, so the same key may be compared differently by the two functions.
    query->ParamByName(u"1").SetAsString(chave.isNull() ? QString() : chave.toString());
    // Null stands for both no matching row and a matching row whose column is null; BuscaRegistro
    // tells the two apart.
    return OpenLookup(*query) ? query->Fields(0).Value() : QVariant();
}

std::unique_ptr<ne::data::Params> BuscaRegistro(const QString& tabela, const QString& campos,
                                                const QString& campoChave, const QString& condicao,
                                                const QVariant& chave)
{
    auto query = LookupQuery(tabela, campos, campoChave, condicao);
    query->ParamByName(u"1").SetValue(chave);
    // A null pointer means no row matched. Otherwise the caller owns a set of parameters that
    // holds only the first row.
    if (!OpenLookup(*query))
        return nullptr;
    auto result = std::make_unique<ne::data::Params>();
    for (int i = 0; i < query->FieldCount(); ++i) {
        const ne::data::Field& field = query->Fields(i);
        ne::data::Param& param = result->CreateParam(field.DataType(), field.FieldName(), ne::data::ptInputOutput);
        // Each parameter is declared with the field's type but receives its value as text, and a
        // null field arrives as a null QString.
        param.SetValue(field.IsNull() ? QString() : field.AsString());
    }
    return result;
}

QVariant LeConfiguracao(const QString& coluna)
{
    // A column name cannot be a bound parameter, so it is joined into the text and has to be
    // checked first.
    ne::data::CheckIdentifier(coluna);
    auto query = TempQuery(QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM VORNA.CONFIG_VORNA"));
    return FirstValue(*query);
}

double ProximoSequencial(const QString& sequencia)
{
    const QString nome = sequencia.trimmed();
    const QString naoExiste = QStringLiteral("Sequence ") + nome + QStringLiteral(" não existe!");
    // The sequence name also becomes part of the statement, so a text that is no identifier gets
    // the "does not exist" error without a trip to the server.
    if (!ne::data::IsIdentifier(nome))
        throw ne::data::DataError(naoExiste);
    try {
        auto query = TempQuery(QStringLiteral("SELECT ") + nome + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL"));
        // One value: one round trip, as every new record asks for one.
        query->SetFewRows(true);
        query->Open();
        // NEXTVAL uses up a number on each call, and a rollback does not give it back, so gaps are
        // normal. A double holds whole numbers exactly up to 2^53.
        return query->FieldByName(u"SEQUENCIAL").AsFloat();
    } catch (const std::exception&) {
        // Every standard exception from the block gets this text, a lost connection included, so
        // the message alone does not prove that the sequence is absent.
        throw ne::data::DataError(naoExiste);
    }
}

QDateTime DataHoraServidor()
{
    // The time is that of the database server, not of this machine. Oracle's SYSDATE carries whole
    // seconds without fractions.
    auto query = TempQuery(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    query->Open();
    return query->FieldByName(u"Data").AsDateTime();
}

QString UsuarioAtual()
{
    // USER is a reserved word in Oracle, so it can serve as a column alias only in quotes.
    auto query = TempQuery(QStringLiteral("select user \"USER\" from dual"));
    query->Open();
    return query->FieldByName(u"USER").AsString();
}

int CodigoUsuarioAtual()
{
    auto query = TempQuery(QStringLiteral("select uid \"CODIGO_USER\" from dual"));
    query->Open();
    return int(query->FieldByName(u"CODIGO_USER").AsInteger());
}

int EmpresaAtual()
{
    auto query = TempQuery(QStringLiteral("select VORNA.PKG_VORNA.Get_Empresa EMPRESA from dual"));
    query->Open();
    return int(query->FieldByName(u"EMPRESA").AsInteger());
}

QString NomeEmpresa(double codigoEmpresa)
{
    // Zero or a negative code stands for all companies and is answered without a query. A positive
    // code with no matching row gives an empty text.
    if (codigoEmpresa <= 0)
        return QStringLiteral("<Todas>");
    auto query = TempQuery(
        QStringLiteral("select RAZAO_SOCIAL NOME from VORNA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    query->ParamByName(u"empresa").SetAsFloat(codigoEmpresa);
    return FirstValue(*query).toString().toUpper();
}

QString NomeInstalacao()
{
    // An aggregate without GROUP BY returns one row even from an empty table; its value is then
    // null and the result an empty text.
    auto query = TempQuery(QStringLiteral("select UPPER(min(name)) NAME from VORNA.parameters"));
    return FirstValue(*query).toString();
}

std::optional<QImage> LogotipoEmpresa()
{
    // The logo only decorates reports: any failure just leaves it out.
    try {
        auto query = TempQuery(QStringLiteral("SELECT LOGOTIPO FROM VORNA_FIS.EMPRESA"));
        query->SQL().Add(QStringLiteral(" WHERE CODIGO_EMPRESA = VORNA.PKG_VORNA.GET_EMPRESA"));
        const QVariant logo = FirstValue(*query);
        // Covers both a missing company row and a company without a logo.
        if (logo.isNull())
            return std::nullopt;
        QImage image;
        // The image format is recognised from the bytes themselves; data Qt cannot read counts as
        // no logo.
        if (!image.loadFromData(logo.toByteArray()))
            return std::nullopt;
        return image;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString RamoAtividadeEmpresa(double codigoEmpresa)
{
    auto query = TempQuery(QStringLiteral("SELECT RAMO_ATIVIDADE FROM VORNA_FIS.EMPRESA "));
    query->SQL().Add(QStringLiteral(" WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA "));
    query->ParamByName(u"CODIGO_EMPRESA").SetAsFloat(codigoEmpresa);
    // A missing company and a null column both give an empty text.
    return FirstValue(*query).toString();
}

int EntidadeAtiva(double idEntidade)
{
    auto query = TempQuery(QStringLiteral("select ativa from vorna_ven.entidade where id_entidade = :id_entidade"));
    query->ParamByName(u"id_entidade").SetAsFloat(idEntidade);
    // An unknown entity and a null column both convert to 0, so the caller cannot tell either from
    // a stored 0.
    return FirstValue(*query).toInt();
}

QString MensagemErroPacote(const QString& mensagem)
{
    auto query = TempQuery(QStringLiteral("select vorna.pkg_erro.MENSAGEM_PKG(:mensagem) mensagem from dual"));
    query->ParamByName(u"mensagem").SetAsString(mensagem);
    const QString texto = FirstValue(*query).toString();
    // A blank answer from the package falls back to the original message, so the user is not left
    // with an empty error.
    return texto.trimmed().isEmpty() ? mensagem : texto;
}

bool RecursoIntegracaoAtivo(const QString& nomeApi, const QString& nomeRecurso)
{
    // The resource name must match in full, ignoring case, while the API name only has to contain
    // nomeApi. As nomeApi goes into a LIKE pattern, a '%' or '_' in it works as a wildcard. An
    // integration without a URL does not count.
    auto query = TempQuery(QStringLiteral("select 1"));
    query->SQL().BeginUpdate();
    query->SQL().Add(QStringLiteral("  from vorna_mat.integracao_api ia, vorna_mat.integracao_recurso ir"));
    query->SQL().Add(QStringLiteral(" where upper(ir.nome_recurso) = upper(:NomeRecurso)"));
    query->SQL().Add(QStringLiteral("   and ir.id_integracao_api   = ia.id_integracao_api"));
    query->SQL().Add(QStringLiteral("   and upper(ia.nome)         like ('%'||upper(:nomeApi)||'%')"));
    query->SQL().Add(QStringLiteral("   and ia.url                 is not null"));
    query->SQL().EndUpdate();
    query->ParamByName(u"NomeRecurso").SetAsString(nomeRecurso);
    query->ParamByName(u"nomeApi").SetAsString(nomeApi);
    query->Open();
    return !query->IsEmpty();
}

void LimpaClausulaIn(int chave)
{
    // Removes all rows stored under the key, whichever value column they fill. InsereClausulaIn
    // only adds, so a key used again without this keeps its earlier rows.
    auto query = TempQuery(QStringLiteral("DELETE VORNA.CLAUSULA_IN WHERE CHAVE = :Chave"));
    query->ParamByName(u"Chave").SetAsInteger(chave);
    query->ExecSQL();
}

void InsereClausulaIn(int chave, const QVariant& dados)
{
    // The type is classified before any statement is built, so an unsupported value raises the
    // error without touching the table.
    const ClausulaColumn column = ColumnOf(dados);
    if (column == ClausulaColumn::Invalid)
        throw ne::data::DataError(QStringLiteral("Tipo de dado inválido!"));

    auto query = TempQuery(QStringLiteral("INSERT INTO VORNA.CLAUSULA_IN ( CHAVE , "));
    query->SQL().BeginUpdate();
    // This switch names the column and the one below binds the value. Both must treat each class
    // alike, or a value would be bound for a column of another kind.
    switch (column) {
    case ClausulaColumn::Numero: query->SQL().Add(QStringLiteral("NUMERO ) ")); break;
    case ClausulaColumn::Data: query->SQL().Add(QStringLiteral("DATA )")); break;
    default: query->SQL().Add(QStringLiteral("CARACTER ) ")); break;
    }
    query->SQL().Add(QStringLiteral("VALUES ( :CHAVE , :DADOS )"));
    query->SQL().EndUpdate();
    query->ParamByName(u"CHAVE").SetAsInteger(chave);
    // The value keeps its own type (a number, a date, a text), which the
    // column stores as such on every backend.
    ne::data::Param& dadosParam = query->ParamByName(u"DADOS");
    switch (column) {
    // The conversion to double is exact for every integer let through, since ColumnOf limits them
    // to 32 bits.
    case ClausulaColumn::Numero: dadosParam.SetAsFloat(dados.toDouble()); break;
    // A plain QDate becomes midnight of that day.
    case ClausulaColumn::Data: dadosParam.SetAsDateTime(dados.toDateTime()); break;
    default: dadosParam.SetAsString(dados.toString()); break;
    }
    query->ExecSQL();
}

QString AtivaBlocosTexto(const QString& sql, const QStringList& blocos, bool ativar)
{
    QString texto = sql;
    for (const QString& nome : blocos) {
        const BlockMarkers markers = MarkersFor(nome, ativar);
        qsizetype inicio = 0;
        // The search restarts from the beginning because each pass turns the found start marker
        // into its other form, so the next hit is the following block of that name.
        while ((inicio = texto.indexOf(markers.start)) >= 0) {
            const qsizetype fim = texto.indexOf(markers.end);
            // Without an end marker the extent of the block is unknown; the rest of the text stays
            // as it is and the next name is tried.
            if (fim < 0)
                break;
            const qsizetype fimBloco = fim + markers.end.size();
            QString bloco = texto.mid(inicio, fimBloco - inicio);
            bloco = SubstituiTexto(bloco, markers.start, markers.newStart);
            bloco = SubstituiTexto(bloco, markers.end, markers.newEnd);
            bloco = ativar ? SubstituiTexto(bloco, QStringLiteral("::"), QStringLiteral(":"))
                           : SubstituiTexto(bloco, QStringLiteral(":"), QStringLiteral("::"));
            texto = texto.left(inicio) + bloco + texto.mid(fimBloco);
        }
    }
    return texto;
}

void AtivaBlocosSQL(ne::data::Query& query, std::initializer_list<QString> blocos, bool ativar)
{
    AtivaBlocosSQL(query, QStringList(blocos), ativar);
}

void AtivaBlocosSQL(ne::data::Query& query, const QStringList& blocos, bool ativar)
{
    // The text is handled as a whole, so a block may begin on one line and end on another.
    query.SQL().SetText(AtivaBlocosTexto(query.SQL().Text(), blocos, ativar));
}

QString SubstituiTexto(const QString& texto, const QString& antigo, const QString& novo)
{
    return ne::ReplaceAll(texto, antigo, novo);
}

void SubstituiTextoSQL(ne::data::Query& query, const QString& antigo, const QString& novo)
{
    ne::data::SqlText& sql = query.SQL();
    sql.BeginUpdate();
    // Replaces line by line, so an `antigo` that spans a line break is not found; the number of
    // lines is fixed by the loop and text is only changed within them.
    for (int i = 0; i < sql.Count(); ++i)
        sql.Set(i, SubstituiTexto(sql[i], antigo, novo));
    sql.EndUpdate();
}

ne::data::Query* AbreQuery(std::unique_ptr<ne::data::Query>& query, const QString& sql)
{
    auto created = std::make_unique<Query>();
    created->SetDatabaseName(QStringLiteral("data_base"));
    created->SQL().SetText(sql);
    // Opened before the caller's pointer is touched: if this throws, `query` still holds its
    // previous object. On success the assignment below frees the old one, so raw pointers from
    // earlier calls stop being valid.
    created->Open();
    query = std::move(created);
    return query.get();
}

void AtualizaMantendoPosicao(ne::data::DataSet& dataSet)
{
    // Has to be taken while the dataset is still open, since closing it gives up the current
    // position.
    ne::data::Bookmark bookmark = dataSet.GetBookmark();
    dataSet.Close();
    dataSet.Open();
    // The row may be gone after the reload; the dataset then stays where Open left it.
    if (!dataSet.IsEmpty() && dataSet.BookmarkValid(bookmark))
        dataSet.GotoBookmark(bookmark);
    dataSet.FreeBookmark(bookmark);
}

bool DadosAlterados(ne::data::Query* query)
{
    if (!query || !query->Active() || query->IsEmpty())
        return false;
    const ne::data::DataSetState state = query->State();
    for (int i = 0; i < query->FieldCount(); ++i) {
        const ne::data::Field& field = query->Fields(i);
        // Blobs are judged by their modified flag in every state, so their contents are not
        // converted to text for a comparison.
        if (field.IsBlob()) {
            if (field.Modified())
                return true;
            continue;
        }
        // Compared as text, so a change from null to an empty text does not count as an
        // alteration.
        if (state == ne::data::dsEdit && field.NewValue().toString() != field.OldValue().toString())
            return true;
        // A new record counts as altered as soon as one field has a value, even if that value was
        // filled in by a default.
        if (state == ne::data::dsInsert && !field.IsNull())
            return true;
    }
    return false;
}

void FechaQueries(QObject* form)
{
    if (!form)
        return;
    // Only direct children are visited; a query owned by a nested widget or object of the form
    // stays open.
    const QList<Query*> queries = form->findChildren<Query*>(Qt::FindDirectChildrenOnly);
    for (Query* query : queries) {
        if (query->Active())
            query->Close();
    }
}

QVariant IfThenVariant(const QVariant& condicao, const QVariant& seVerdadeiro, const QVariant& seFalso)
{
    // Both alternatives are evaluated by the caller before the choice, unlike with ?:, so neither
    // may depend on the condition being met. As text, "", "0" and "false" count as false, and so
    // does a null condition.
    return condicao.toBool() ? seVerdadeiro : seFalso;
}

} // namespace ne::core
