#include "edoc/expedicao/arquivo_expedicao.h"

#include "platform/data/types.h"
#include "platform/util/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace ne::edoc::expedicao {
namespace {

using ne::Decimal;

std::runtime_error Erro(const QString& texto)
{
    return std::runtime_error(texto.toStdString());
}

// The value as the data set shows it: dates as dd/mm/yyyy (with the time
// when it has one), numbers with a point, texts as they are.
QString ValorTexto(const QVariant& valor)
{
    if (valor.isNull())
        return {};
    switch (valor.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = valor.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case QMetaType::QDate:
        return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::Double:
    case QMetaType::Float:
        return Decimal::FromDouble(valor.toDouble()).ToString();
    default:
        return valor.toString();
    }
}

Decimal NumeroDe(const QVariant& valor)
{
    if (valor.isNull())
        return 0;
    if (valor.typeId() == QMetaType::QString) {
        const QString texto = valor.toString().trimmed();
        if (auto d = Decimal::TryParse(texto, u'.'))
            return *d;
        if (auto d = Decimal::TryParse(texto, u','))
            return *d;
        throw Erro(QStringLiteral("\"%1\" não é um número.").arg(texto));
    }
    return data::DecimalOfValue(valor);
}

// The date (and time) of a text in the day/month/year form.
std::optional<QDateTime> LeData(const QString& texto)
{
    // Most fields are no date: leave them before the expression.
    const QString inicio = texto.trimmed().left(3);
    if (inicio.size() < 2 || !inicio[0].isDigit() || (inicio[1] != u'/' && inicio.size() > 2 && inicio[2] != u'/'))
        return std::nullopt;
    static const QRegularExpression forma(
        QStringLiteral(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    const QRegularExpressionMatch m = forma.match(texto);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate data(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    const QTime hora(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!data.isValid() || !hora.isValid())
        return std::nullopt;
    return QDateTime(data, hora);
}

QString Digitos(int valor, int largura)
{
    return QString::number(valor).rightJustified(largura, u'0');
}

enum class Tipo { Numero, TextoFixo, Hora, Data, Zeros, Outro };

Tipo TipoDoCampo(const CampoLayout& campo)
{
    if (campo.numerico)
        return Tipo::Numero;
    if (campo.descricao.startsWith(QStringLiteral("Texto Fixo")))
        return Tipo::TextoFixo;
    if (campo.descricao.toUpper().contains(QStringLiteral("HORA")))
        return Tipo::Hora;
    if (campo.descricao.startsWith(QStringLiteral("Data")))
        return Tipo::Data;
    if (campo.descricao.startsWith(QStringLiteral("Zeros")))
        return Tipo::Zeros;
    return Tipo::Outro;
}

// N with B: a number without value under a mask of nines is one blank.
QString NumeroDoCampo(const CampoLayout& campo, const QVariant& valor)
{
    if (valor.isNull())
        return campo.formato.startsWith(u'9') ? QStringLiteral(" ") : QString();
    return FormatarNumeroMascara(campo.formato, valor);
}

bool MascaraNumerica(const QString& formato)
{
    return formato.startsWith(u'0') || formato.startsWith(u'9');
}

// A date-time through a pattern of the platform (yyyy, yy, mm, dd, hh, nn,
// ss; mm after hh is the minutes; quoted text as it stands).
QString FormatoDataHora(const QDateTime& dt, const QString& padrao)
{
    QString saida;
    const QString p = padrao.toLower();
    bool depoisDaHora = false;
    for (qsizetype i = 0; i < p.size();) {
        const auto prefixo = [&](const char* elemento) { return p.mid(i).startsWith(QLatin1String(elemento)); };
        if (prefixo("yyyy")) {
            saida += Digitos(dt.date().year(), 4);
            i += 4;
        } else if (prefixo("yy")) {
            saida += Digitos(dt.date().year() % 100, 2);
            i += 2;
        } else if (prefixo("mm") || prefixo("m")) {
            const int largura = prefixo("mm") ? 2 : 1;
            saida += depoisDaHora ? Digitos(dt.time().minute(), largura) : Digitos(dt.date().month(), largura);
            depoisDaHora = false;
            i += largura;
        } else if (prefixo("dd") || prefixo("d")) {
            const int largura = prefixo("dd") ? 2 : 1;
            saida += Digitos(dt.date().day(), largura);
            i += largura;
        } else if (prefixo("hh") || prefixo("h")) {
            const int largura = prefixo("hh") ? 2 : 1;
            saida += Digitos(dt.time().hour(), largura);
            depoisDaHora = true;
            i += largura;
        } else if (prefixo("nn") || prefixo("n")) {
            const int largura = prefixo("nn") ? 2 : 1;
            saida += Digitos(dt.time().minute(), largura);
            i += largura;
        } else if (prefixo("ss") || prefixo("s")) {
            const int largura = prefixo("ss") ? 2 : 1;
            saida += Digitos(dt.time().second(), largura);
            i += largura;
        } else if (p[i] == u'"' || p[i] == u'\'') {
            const qsizetype fim = p.indexOf(p[i], i + 1);
            const qsizetype ate = fim < 0 ? p.size() : fim;
            saida += padrao.mid(i + 1, ate - i - 1);
            i = ate + 1;
        } else {
            saida += padrao[i];
            ++i;
        }
    }
    return saida;
}

// D, else K when the layout asks for it.
QString PassoFinal(const CampoLayout& campo, Tipo tipo, const QString& texto, bool comMascara)
{
    if (const std::optional<QDateTime> data = LeData(texto))
        return FormatoDataHora(*data, campo.formato);
    if (comMascara && campo.formato.contains(u'9') && tipo != Tipo::TextoFixo)
        return AplicarMascaraEdicao(campo.formato, texto);
    return texto;
}

// A field as the fixed-width format writes it (also the first field of the
// separated formats and every field of the CSV).
QString CampoComoFixo(const CampoLayout& campo, const QVariant& valor)
{
    const Tipo tipo = TipoDoCampo(campo);
    QString texto;
    switch (tipo) {
    case Tipo::Numero:
        return NumeroDoCampo(campo, valor);
    case Tipo::TextoFixo:
        texto = campo.formato;
        break;
    case Tipo::Hora:
        texto = FormatarHoraMascara(valor, campo.formato);
        break;
    case Tipo::Data:
        texto = ValorTexto(valor);
        break;
    case Tipo::Zeros:
    case Tipo::Outro:
        texto = MascaraNumerica(campo.formato) ? FormatarNumeroMascara(campo.formato, valor.isNull() ? QVariant(0) : valor)
                                               : CompletarComEspacos(campo.formato, valor);
        break;
    }
    return PassoFinal(campo, tipo, texto, true);
}

// A field after the first one of the separated formats "P", "I" and "T".
QString CampoSeparado(const CampoLayout& campo, const QVariant& valor, QChar separador)
{
    const Tipo tipo = TipoDoCampo(campo);
    const bool virgulas = separador == u',';
    QString texto;
    switch (tipo) {
    case Tipo::Numero:
        return NumeroDoCampo(campo, valor);
    case Tipo::TextoFixo:
        texto = virgulas ? campo.formato : QString(campo.formato).replace(separador, u' ');
        break;
    case Tipo::Hora:
        texto = FormatarHoraMascara(valor, campo.formato);
        break;
    case Tipo::Zeros:
        texto = campo.formato;
        break;
    case Tipo::Data:
    case Tipo::Outro:
        texto = ValorTexto(valor).replace(u',', u'.');
        break;
    }
    return PassoFinal(campo, tipo, texto, !virgulas);
}

// The first field of "T": fixed texts and zeros are their mask, the rest
// text with points, and no edit mask.
QString PrimeiroCampoVirgulas(const CampoLayout& campo, const QVariant& valor)
{
    const Tipo tipo = TipoDoCampo(campo);
    if (tipo == Tipo::Numero)
        return NumeroDoCampo(campo, valor);
    QString texto;
    if (tipo == Tipo::TextoFixo || tipo == Tipo::Zeros)
        texto = campo.formato;
    else if (tipo == Tipo::Hora)
        texto = FormatarHoraMascara(valor, campo.formato);
    else
        texto = ValorTexto(valor).replace(u',', u'.');
    return PassoFinal(campo, tipo, texto, false).trimmed();
}

// A CSV field: quoted when it holds the separator, a quote or a line break,
// so that the reader keeps the columns in place.
QString CampoCsv(const QString& texto)
{
    if (!texto.contains(u';') && !texto.contains(u'"') && !texto.contains(u'\r') && !texto.contains(u'\n'))
        return texto;
    return u'"' + QString(texto).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

QString TextoJson(const QString& texto)
{
    QString saida = QStringLiteral("\"");
    for (QChar c : texto) {
        switch (c.unicode()) {
        case '"': saida += QStringLiteral("\\\""); break;
        case '\\': saida += QStringLiteral("\\\\"); break;
        case '\n': saida += QStringLiteral("\\n"); break;
        case '\r': saida += QStringLiteral("\\r"); break;
        case '\t': saida += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                saida += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QChar(u'0'));
            else
                saida += c;
        }
    }
    return saida + u'"';
}

// The field in work, named in the user's message when it fails.
class CampoEmTrabalho {
public:
    void Define(size_t indice, const CampoLayout& campo)
    {
        nome_ = QStringLiteral("%1 - %2").arg(indice + 1).arg(campo.descricao);
    }
    const QString& Nome() const { return nome_; }

private:
    QString nome_;
};

QString LinhaJson(const DadosExpedicao& dados, CampoEmTrabalho& emTrabalho)
{
    QStringList objetos;
    for (const std::vector<QVariant>& linha : dados.linhas) {
        QStringList pares;
        for (size_t i = 0; i < dados.campos.size(); ++i) {
            const CampoLayout& campo = dados.campos[i];
            emTrabalho.Define(i, campo);
            QString valor;
            if (campo.numerico) {
                // Exact decimals: a binary float would write 0.1 as 0.1000000000000000055...
                valor = linha[i].isNull() ? QStringLiteral("null") : NumeroDe(linha[i]).ToString();
            } else {
                const QString texto =
                    TipoDoCampo(campo) == Tipo::TextoFixo ? campo.formato : ValorTexto(linha[i]);
                const std::optional<QDateTime> data = LeData(texto);
                valor = TextoJson(data ? FormatoDataHora(*data, campo.formato) : texto);
            }
            pares << TextoJson(campo.descricao) + u':' + valor;
        }
        objetos << u'{' + pares.join(u',') + u'}';
    }
    return u'[' + objetos.join(u',') + u']';
}

QStringList LinhasTexto(const DadosExpedicao& dados, const QString& formato, CampoEmTrabalho& emTrabalho)
{
    QStringList linhas;
    if (formato == u"E") {
        QStringList titulos;
        for (const CampoLayout& campo : dados.campos)
            titulos << CampoCsv(campo.descricao);
        linhas << titulos.join(u';');
    }
    const QChar separador = formato == u"P" || formato == u"E" ? u';' : formato == u"I" ? u'|' : u',';
    for (const std::vector<QVariant>& valores : dados.linhas) {
        QString linha;
        for (size_t i = 0; i < dados.campos.size(); ++i) {
            const CampoLayout& campo = dados.campos[i];
            emTrabalho.Define(i, campo);
            const QVariant& valor = valores[i];
            if (formato == u"F") {
                linha += CampoComoFixo(campo, valor);
            } else if (formato == u"E") {
                if (i > 0)
                    linha += u';';
                linha += CampoCsv(CampoComoFixo(campo, valor).trimmed());
            } else if (formato == u"T") {
                linha += i == 0 ? PrimeiroCampoVirgulas(campo, valor)
                                : (u',' + CampoSeparado(campo, valor, u',').trimmed().replace(u',', u'.')).trimmed();
            } else {
                linha += i == 0 ? CampoComoFixo(campo, valor).trimmed()
                                : (separador + CampoSeparado(campo, valor, separador).trimmed()).trimmed();
            }
        }
        linhas << linha;
    }
    return linhas;
}

// Oracle's date format elements the layouts use.
QString FormatoOracleData(const QDateTime& dt, const QString& mascara)
{
    QString saida;
    const QString m = mascara.toUpper();
    for (qsizetype i = 0; i < m.size();) {
        const auto prefixo = [&](const char* elemento) { return m.mid(i).startsWith(QLatin1String(elemento)); };
        if (prefixo("YYYY")) {
            saida += Digitos(dt.date().year(), 4);
            i += 4;
        } else if (prefixo("YY")) {
            saida += Digitos(dt.date().year() % 100, 2);
            i += 2;
        } else if (prefixo("MM")) {
            saida += Digitos(dt.date().month(), 2);
            i += 2;
        } else if (prefixo("DD")) {
            saida += Digitos(dt.date().day(), 2);
            i += 2;
        } else if (prefixo("HH24")) {
            saida += Digitos(dt.time().hour(), 2);
            i += 4;
        } else if (prefixo("HH12") || prefixo("HH")) {
            const int h = dt.time().hour() % 12;
            saida += Digitos(h == 0 ? 12 : h, 2);
            i += prefixo("HH12") ? 4 : 2;
        } else if (prefixo("MI")) {
            saida += Digitos(dt.time().minute(), 2);
            i += 2;
        } else if (prefixo("SS")) {
            saida += Digitos(dt.time().second(), 2);
            i += 2;
        } else if (m[i] == u'"') {
            const qsizetype fim = m.indexOf(u'"', i + 1);
            if (fim < 0)
                throw Erro(QStringLiteral("Formato de hora inválido: %1").arg(mascara));
            saida += mascara.mid(i + 1, fim - i - 1);
            i = fim + 1;
        } else if (QStringLiteral("/-:.,; ").contains(m[i])) {
            saida += m[i];
            ++i;
        } else {
            throw Erro(QStringLiteral("Formato de hora inválido: %1").arg(mascara));
        }
    }
    return saida;
}

} // namespace

EFormatoCampo::EFormatoCampo(const QString& campo, const QString& erro)
    : std::runtime_error(QStringLiteral("%1: %2").arg(campo, erro).toStdString()), campo_(campo), erro_(erro)
{
}

bool FormatoConhecido(const QString& formato)
{
    return formato.size() == 1 && QStringLiteral("TPFIJE").contains(formato);
}

QString ExtensaoArquivo(const QString& formato)
{
    if (formato == u"J")
        return QStringLiteral(".json");
    if (formato == u"E")
        return QStringLiteral(".csv");
    return QStringLiteral(".txt");
}

QByteArray GerarArquivoLayout(const DadosExpedicao& dados, const QString& formato)
{
    if (!FormatoConhecido(formato))
        return {};
    CampoEmTrabalho emTrabalho;
    try {
        for (const std::vector<QVariant>& linha : dados.linhas)
            if (linha.size() != dados.campos.size())
                throw Erro(QStringLiteral("A linha de dados não tem um valor por campo do layout."));
        const QStringList linhas =
            formato == u"J" ? QStringList{LinhaJson(dados, emTrabalho)} : LinhasTexto(dados, formato, emTrabalho);
        QByteArray arquivo;
        for (const QString& linha : linhas)
            arquivo += TextoWindows1252(linha) + "\r\n";
        return arquivo;
    } catch (const EFormatoCampo&) {
        throw;
    } catch (const std::exception& e) {
        throw EFormatoCampo(emTrabalho.Nome(), QString::fromUtf8(e.what()));
    }
}

QString FormatarNumeroMascara(const QString& mascara, const QVariant& valor)
{
    if (valor.isNull())
        return {};
    QString modelo = QString(mascara).replace(u',', u'.');
    modelo.remove(QStringLiteral("FM"), Qt::CaseInsensitive);
    const qsizetype ponto = modelo.indexOf(u'.');
    const auto digitoOuPonto = [](QChar c) { return c == u'9' || c == u'0' || c == u'.'; };
    if (modelo.isEmpty() || modelo.count(u'.') > 1 || !std::all_of(modelo.begin(), modelo.end(), digitoOuPonto))
        throw Erro(QStringLiteral("Formato numérico inválido: %1").arg(mascara));
    const QString inteiros = ponto < 0 ? modelo : modelo.left(ponto);
    const QString decimais = ponto < 0 ? QString() : modelo.mid(ponto + 1);

    const Decimal numero = NumeroDe(valor).Round(int(decimais.size()));
    const QString texto = numero.Abs().ToString(int(decimais.size()));
    QString parteInteira = texto.section(u'.', 0, 0);
    QString parteDecimal = texto.section(u'.', 1, 1);
    if (parteInteira == u"0")
        parteInteira.clear();
    if (parteInteira.size() > inteiros.size())
        return QString(modelo.size() + 1, u'#');
    const qsizetype primeiroZero = inteiros.indexOf(u'0');
    if (primeiroZero >= 0)
        parteInteira = parteInteira.rightJustified(inteiros.size() - primeiroZero, u'0');
    // Trailing nines of the decimals drop their zeros, zeros keep them.
    while (!parteDecimal.isEmpty() && decimais[parteDecimal.size() - 1] == u'9' && parteDecimal.endsWith(u'0'))
        parteDecimal.chop(1);
    if (parteInteira.isEmpty() && (numero.IsZero() || ponto < 0))
        parteInteira = QStringLiteral("0");
    QString resultado = (numero.Sign() < 0 ? QStringLiteral("-") : QString()) + parteInteira;
    if (ponto >= 0)
        resultado += u'.' + parteDecimal;
    // Left-padded to the mask's length, cut when longer, then trimmed.
    resultado = resultado.size() > modelo.size() ? resultado.left(modelo.size()) : resultado;
    resultado = resultado.trimmed();
    if (mascara.contains(u','))
        resultado.replace(u'.', u',');
    return resultado;
}

QString FormatarHoraMascara(const QVariant& valor, const QString& mascara)
{
    const QString texto = ValorTexto(valor).trimmed();
    if (texto.isEmpty())
        return {};
    const std::optional<QDateTime> dt = LeData(texto);
    if (!dt)
        throw Erro(QStringLiteral("\"%1\" não é uma data e hora.").arg(texto));
    return FormatoOracleData(*dt, QString(mascara).replace(u',', u'.'));
}

QString CompletarComEspacos(const QString& formato, const QVariant& valor)
{
    QString texto = ValorTexto(valor);
    if (texto.isEmpty())
        texto = QStringLiteral(" ");
    return texto.leftJustified(formato.size(), u' ', true);
}

QString AplicarMascaraEdicao(const QString& mascara, const QString& texto)
{
    static const QString marcadores = QStringLiteral("09#LlAaCc");
    QString saida;
    qsizetype t = 0;
    for (qsizetype i = 0; i < mascara.size(); ++i) {
        QChar c = mascara[i];
        if (c == u';')
            break;  // the blank and literal settings of the mask
        if (c == u'>' || c == u'<' || c == u'!')
            continue;
        const bool literal = c == u'\\' && i + 1 < mascara.size();
        if (literal)
            c = mascara[++i];
        if (!literal && marcadores.contains(c)) {
            saida += t < texto.size() ? texto[t++] : QChar(u' ');
        } else {
            if (t < texto.size() && texto[t] == c)
                ++t;
            saida += c;
        }
    }
    return saida;
}

QString FormatarComoData(const QString& texto, const QString& padrao)
{
    const std::optional<QDateTime> lida = LeData(texto);
    return lida ? FormatoDataHora(*lida, padrao) : QString();
}

QByteArray TextoWindows1252(const QString& texto)
{
    // 0x80-0x9F of windows-1252; the rest of its upper half is Latin-1.
    static const char16_t kAlto[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QByteArray saida;
    saida.reserve(texto.size());
    for (QChar c : texto) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            saida += char(u);
            continue;
        }
        char byte = '?';
        for (int i = 0; i < 32; ++i)
            if (kAlto[i] && kAlto[i] == u)
                byte = char(0x80 + i);
        saida += byte;
    }
    return saida;
}

} // namespace ne::edoc::expedicao
