/*
 * Turns rows of data into the "name=value" lines of a TX2 text. Rows come either from a query,
 * through LinhasDaConsulta and ValorTexto, or from a dataset's current record, and both end in the
 * same EscreveCampos. It appends to the caller's list, so the caller sets the order of control and
 * field lines and calls Texto last. Nothing is kept between calls.
 */
#include "edoc/tx2.h"

#include "core/u_vorna_desktop.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/data/types.h"

#include <cmath>

namespace ne::edoc::tx2 {

QString LinhaNumeroLote(double numeroLote)
{
    // The cast drops decimals and avoids exponents: 1234567.0 gives NumLote=1234567, where
    // number() on the double would give 1.23457e+06.
    return QStringLiteral("NumLote=") + QString::number(qint64(numeroLote));
}

QString IncluirParte(const QString& grupo)
{
    return QStringLiteral("INCLUIRPARTE=") + grupo;
}

QString SalvarParte(const QString& grupo)
{
    return QStringLiteral("SALVARPARTE=") + grupo;
}

QVariant ValorTexto(const QVariant& valor)
{
    if (valor.isNull())
        return {};
    // Decimals write their own text and never pass through a double.
    if (data::HoldsDecimal(valor))
        return valor.value<Decimal>().ToString();
    const int tipo = valor.metaType().id();
    if (tipo == QMetaType::Double || tipo == QMetaType::Float) {
        const double v = valor.toDouble();
        // The tolerance absorbs binary noise: 2.9999999999 becomes "3", while 2.5 goes on to the
        // 15-digit form, which writes 0.1 + 0.2 as "0.3".
        if (std::fabs(v - std::round(v)) < 1e-9)
            return QString::number(qlonglong(std::llround(v)));
        return QString::number(v, 'g', 15);
    }
    return valor.toString();
}

QString Texto(const QStringList& linhas)
{
    return linhas.join(QStringLiteral("\r\n"));
}

void EscreveCampos(QStringList& linhas, const LinhaTX2& linha, const OpcoesCampos& opcoes)
{
    if (linha.size() < 2)
        return;
    // The last column is the row's key.
    for (size_t i = 0; i + 1 < linha.size(); ++i) {
        const auto& [nome, valor] = linha[i];
        // Tested before the null check, so the stop column ends the row even when it is null.
        if (!opcoes.colunaParada.isEmpty() && nome.compare(opcoes.colunaParada, Qt::CaseInsensitive) == 0)
            break;
        // Only null skips the line; an empty text still writes "name=".
        if (valor.isNull())
            continue;
        QString texto = core::TextoEmUmaLinha(valor.toString()).trimmed();
        if (opcoes.semAcentos)
            texto = TrocaAcentos(texto);
        linhas << nome + u'=' + texto;
    }
}

std::vector<LinhaTX2> LinhasDaConsulta(data::Database& banco, const QString& sql, const data::Params& params)
{
    std::unique_ptr<data::Cursor> cursor = banco.OpenQuery(sql, params);
    std::vector<LinhaTX2> linhas;
    std::vector<QVariant> linha;
    while (cursor->Fetch(linha)) {
        LinhaTX2 campos;
        for (size_t i = 0; i < linha.size(); ++i)
            campos.emplace_back(cursor->Columns()[i].name, ValorTexto(linha[i]));
        linhas.push_back(std::move(campos));
    }
    return linhas;
}

void EscreveCampos(QStringList& linhas, const data::DataSet& dados, const OpcoesCampos& opcoes)
{
    LinhaTX2 linha;
    linha.reserve(size_t(dados.FieldCount()));
    for (int i = 0; i < dados.FieldCount(); ++i) {
        const data::Field& campo = dados.Fields(i);
        // Numbers take the field's own AsString text here, not the form ValorTexto gives.
        linha.emplace_back(campo.FieldName(), campo.IsNull() ? QVariant() : QVariant(campo.AsString()));
    }
    EscreveCampos(linhas, linha, opcoes);
}

QString TrocaAcentos(const QString& texto)
{
    // The two strings are paired by position and must stay equally long: "ç" at index 1 becomes
    // "c" at index 1.
    static const QString de = QStringLiteral("áçéíóúàèìòùâêîôûãõËÜÁÇÉÍÓÚÀÈÌÒÙÂÊÎÔÛÃÕËÜºª");
    static const QString para = QStringLiteral("aceiouaeiouaeiouaoeuACEIOUAEIOUAEIOUAOEU..");
    QString resultado = texto;
    for (QChar& c : resultado) {
        const qsizetype i = de.indexOf(c);
        if (i >= 0)
            c = para[i];
    }
    return resultado;
}

} // namespace ne::edoc::tx2
