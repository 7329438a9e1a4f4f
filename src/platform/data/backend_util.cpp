#include "platform/data/backend_util.h"

#include <QRegularExpression>

namespace ne::data::backend {

ColumnInfo ColumnFromDeclaredType(const QString& name, const QString& declaredType)
{
    ColumnInfo column;
    column.name = name;
    const QString type = declaredType.trimmed().toUpper();
    static const QRegularExpression sizes(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(-?\\d+)\\s*)?\\)"));
    // Most columns carry no size: they skip the pattern, read for every query opened.
    const QRegularExpressionMatch match = type.contains(u'(') ? sizes.match(type) : QRegularExpressionMatch();
    const int first = match.hasMatch() ? match.captured(1).toInt() : 0;
    const int second = match.hasMatch() && match.capturedLength(2) > 0 ? match.captured(2).toInt() : 0;
    if (type.isEmpty()) {
        column.type = FieldType::Unknown;
    } else if (type.startsWith(u"DATE") || type.startsWith(u"TIMESTAMP")) {
        column.type = FieldType::DateTime;
    } else if (type.contains(u"CLOB")) {
        column.type = FieldType::Memo;
    } else if (type.contains(u"CHAR") || type.contains(u"TEXT")) {
        column.type = FieldType::String;
        column.size = first;
    } else if (type.contains(u"BLOB") || type.contains(u"BYTEA") || type.contains(u"RAW")) {
        column.type = FieldType::Blob;
    } else if (type.startsWith(u"BOOL")) {
        column.type = FieldType::Boolean;
    } else if (type.contains(u"INT")) {
        column.type = FieldType::Integer;
    } else {
        // NUMBER, NUMERIC, DECIMAL, REAL, FLOAT, DOUBLE: numbers as the shared
        // database keeps them, floating point.
        column.type = FieldType::Float;
        column.precision = first;
        column.scale = second;
    }
    return column;
}

QByteArray TextParam(const QString& text, int index, const std::string& sql)
{
    if (text.contains(QChar(u'\0')))
        throw DatabaseError(QStringLiteral("O texto do parâmetro %1 contém o caractere nulo (código 0), que o banco de "
                                           "dados não guarda; retire-o do valor.")
                                .arg(index),
                            QString::fromStdString(sql), QStringLiteral("22021"));
    return text.toUtf8();
}

}  // namespace ne::data::backend
