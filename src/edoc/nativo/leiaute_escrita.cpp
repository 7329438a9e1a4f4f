/*
 * Reads a small text notation that describes an XML layout, and checks field values against the
 * types that notation declares. LeiauteEscrita::Le splits the text into groups, has each word
 * turned into a member, and then walks from the root to check references and fill the field
 * dictionary. TipoCampo::Le parses the type of a field, and TipoCampo::Ajusta later applies it to
 * a value. The two sides fail differently: a faulty layout throws with its line, while a refused
 * value comes back as a reason in text, with an empty text meaning accepted.
 */
#include "edoc/nativo/leiaute_escrita.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace ne::edoc::nativo {

namespace {

// Being noreturn, it lets callers go on as if the check had passed, as LeMembro does when it
// dereferences the parsed type.
[[noreturn]] void RecusaLeiaute(const QString& texto, int linha)
{
    // The text is filled in last, so a percent sign in it is not taken for a placeholder.
    throw std::runtime_error(QStringLiteral("Leiaute de escrita, linha %1: %2").arg(linha).arg(texto).toStdString());
}

// Turns one word of the layout into a member. "serie=B07:N1-3" is a leaf with tag serie, id B07,
// TX2 field serie_B07 and a type of 1 to 3 digits; a leading @ makes it an attribute. "a:b[F]" is
// a tag a filled from group b with source F, and a plain "a" uses the group of the same name.
MembroLeiaute LeMembro(const QString& palavra, int linha)
{
    static const QRegularExpression folha(QStringLiteral("^(@?)(\\w+)=(\\w+)(?::(\\S+))?$"));
    static const QRegularExpression grupo(QStringLiteral("^(\\w+)(?::(\\w+))?(?:\\[(\\w+)\\])?$"));
    MembroLeiaute m;
    // Has to come before the leaf pattern, whose type part takes any character but blanks and
    // would swallow the other alternatives of "a=1:N1|b=2:N1".
    if (palavra.contains(QLatin1Char('|'))) {
        m.tipo = MembroLeiaute::Tipo::Escolha;
        for (const auto& alternativa : palavra.split(QLatin1Char('|')))
            m.alternativas.push_back(LeMembro(alternativa, linha));
        return m;
    }
    if (const auto f = folha.match(palavra); f.hasMatch()) {
        m.tipo = f.captured(1).isEmpty() ? MembroLeiaute::Tipo::Folha : MembroLeiaute::Tipo::Atributo;
        m.tag = f.captured(2);
        m.id = f.captured(3);
        m.campoTX2 = m.tag + QLatin1Char('_') + m.id;
        m.tagUtf8 = m.tag.toUtf8();
        // The type is optional; without one, tipoCampo keeps its default.
        if (f.hasCaptured(4)) {
            const auto tipo = TipoCampo::Le(f.captured(4));
            if (!tipo)
                RecusaLeiaute(QStringLiteral("tipo ilegível: ") + palavra, linha);
            m.tipoCampo = *tipo;
        }
        return m;
    }
    const auto g = grupo.match(palavra);
    if (!g.hasMatch())
        RecusaLeiaute(QStringLiteral("membro ilegível: ") + palavra, linha);
    m.tipo = MembroLeiaute::Tipo::Grupo;
    m.tag = g.captured(1);
    m.tagUtf8 = m.tag.toUtf8();
    m.grupo = g.captured(2).isEmpty() ? m.tag : g.captured(2);
    m.fonte = g.captured(3);
    return m;
}

QString ValorRecusado(const QString& valor, const QString& motivo)
{
    return QStringLiteral("valor \"%1\" %2").arg(valor, motivo);
}

// Normalises a decimal in place and touches valor only when it is accepted. With two places
// required, "012,500" becomes "12.50", "12,5" becomes "12.50", "7" stays "7" and "12,505" is
// refused. Signs and thousands separators do not match the pattern.
QString AjustaDecimal(const TipoCampo& tipo, QString& valor)
{
    static const QRegularExpression numero(QStringLiteral("^([0-9]+)(?:[.,]([0-9]+))?$"));
    const auto m = numero.match(valor);
    if (!m.hasMatch())
        return ValorRecusado(valor, QStringLiteral("não é numérico"));
    QString inteiros = m.captured(1);
    // The last digit is kept, so "000" becomes "0" and not an empty text.
    while (inteiros.size() > 1 && inteiros.front() == QLatin1Char('0'))
        inteiros.remove(0, 1);
    QString decimais = m.captured(2);
    // Only surplus zeros are cut, which leaves the amount unchanged.
    while (decimais.size() > tipo.decimaisMaximo && decimais.endsWith(QLatin1Char('0')))
        decimais.chop(1);
    // Rounding would change a fiscal value the issuer computed: refused.
    if (decimais.size() > tipo.decimaisMaximo)
        return ValorRecusado(valor, QStringLiteral("tem mais de %1 casas decimais").arg(tipo.decimaisMaximo));
    // Counted after leading zeros are gone, so "0012" has two digits. A maximum of 0 means no
    // limit.
    if (tipo.maximo > 0 && inteiros.size() > tipo.maximo)
        return ValorRecusado(valor, QStringLiteral("tem mais de %1 dígitos inteiros").arg(tipo.maximo));
    // A whole number is written whole, as the schema takes it; decimals
    // given get the places the schema wants ("12.5" is no "12.50").
    if (!decimais.isEmpty())
        while (decimais.size() < tipo.decimaisMinimo)
            decimais += QLatin1Char('0');
    valor = decimais.isEmpty() ? inteiros : inteiros + QLatin1Char('.') + decimais;
    return {};
}

QString Tamanhos(const TipoCampo& tipo)
{
    return tipo.minimo == tipo.maximo ? QString::number(tipo.maximo)
                                      : QStringLiteral("de %1 a %2").arg(tipo.minimo).arg(tipo.maximo);
}

} // namespace

// Parses C, N, D and DH with their sizes. "C1-60" is text of 1 to 60 characters, "N3" is exactly
// three digits, and "N13,2-4" is a decimal with up to 13 integer digits and 2 to 4 places. The
// comma alone separates a digit string from a decimal. Notation that does not fit yields nullopt.
std::optional<TipoCampo> TipoCampo::Le(const QString& notacao)
{
    static const QRegularExpression forma(
        QStringLiteral("^(C|N|DH|D)(?:(\\d+)(?:-(\\d+))?)?(?:,(\\d+)(?:-(\\d+))?)?$"));
    const auto m = forma.match(notacao);
    if (!m.hasMatch())
        return std::nullopt;
    const QString classe = m.captured(1);
    const bool tamanho = m.hasCaptured(2);
    const bool decimais = m.hasCaptured(4);
    TipoCampo tipo;
    // A missing size reads as 0, so a bare "C" gets 0 for both bounds, which Ajusta takes as no
    // upper limit.
    tipo.minimo = m.captured(2).toInt();
    tipo.maximo = m.hasCaptured(3) ? m.captured(3).toInt() : tipo.minimo;
    if (tipo.minimo > tipo.maximo)
        return std::nullopt;
    if (classe == QLatin1String("D") || classe == QLatin1String("DH")) {
        if (tamanho)
            return std::nullopt;
        tipo.classe = classe == QLatin1String("D") ? Classe::Data : Classe::DataHora;
    } else if (classe == QLatin1String("C")) {
        if (decimais)
            return std::nullopt;
        tipo.classe = Classe::Texto;
    } else if (!decimais) {
        // A digit string needs a size of at least 1, since Ajusta always applies its maximum and 0
        // would refuse every value.
        if (!tamanho || tipo.minimo == 0)
            return std::nullopt;
        tipo.classe = Classe::Digitos;
    } else {
        // A decimal's integer digits are a maximum, never a range.
        if (!tamanho || m.hasCaptured(3))
            return std::nullopt;
        tipo.classe = Classe::Decimal;
        // The single size was read as both bounds; for a decimal it is only the maximum, so the
        // minimum is cleared.
        tipo.minimo = 0;
        tipo.decimaisMinimo = m.captured(4).toInt();
        tipo.decimaisMaximo = m.hasCaptured(5) ? m.captured(5).toInt() : tipo.decimaisMinimo;
        if (tipo.decimaisMinimo > tipo.decimaisMaximo)
            return std::nullopt;
    }
    return tipo;
}

// Returns an empty text when the value fits and the reason otherwise. Only the decimal class may
// rewrite valor; the others just check it.
QString TipoCampo::Ajusta(QString& valor) const
{
    // An empty value passes for every class, so whether a field may be left out has to be decided
    // by the caller.
    if (valor.isEmpty())
        return {};
    switch (classe) {
    case Classe::Texto: {
        // The schema counts characters, not the bytes of an accented name.
        const qsizetype caracteres =
            valor.size() - std::count_if(valor.cbegin(), valor.cend(), [](QChar c) { return c.isLowSurrogate(); });
        // A character outside the basic plane takes two QChars and counts once, because its low
        // surrogate was subtracted above.
        if ((maximo > 0 && caracteres > maximo) || caracteres < minimo)
            return QStringLiteral("texto de %1 %2, o campo tem %3")
                .arg(QString::number(caracteres),
                     caracteres == 1 ? QStringLiteral("caractere") : QStringLiteral("caracteres"), Tamanhos(*this));
        return {};
    }
    case Classe::Digitos: {
        // Compares with 0 to 9 directly because QChar::isDigit also accepts the digits of other
        // scripts.
        if (!std::all_of(valor.cbegin(), valor.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return ValorRecusado(valor, QStringLiteral("não é numérico"));
        if (valor.size() < minimo || valor.size() > maximo)
            return ValorRecusado(valor, QStringLiteral("deve ter %1 dígitos").arg(Tamanhos(*this)));
        return {};
    }
    case Classe::Decimal:
        return AjustaDecimal(*this, valor);
    case Classe::Data:
        if (valor.size() != 10 || !QDate::fromString(valor, QStringLiteral("yyyy-MM-dd")).isValid())
            return ValorRecusado(valor, QStringLiteral("não é uma data (AAAA-MM-DD)"));
        return {};
    case Classe::DataHora: {
        // The offset is mandatory and numeric: "-03:00" passes, while "Z" and "+15:00" do not.
        static const QRegularExpression forma(
            QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})T(\\d{2}:\\d{2}:\\d{2})[-+](?:0\\d|1[0-4]):[0-5]\\d$"));
        const auto m = forma.match(valor);
        // The pattern checks only the shape of date and time; these two conversions refuse a month
        // 13 or an hour 25.
        if (!m.hasMatch() || !QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd")).isValid() ||
            !QTime::fromString(m.captured(2), QStringLiteral("HH:mm:ss")).isValid())
            return ValorRecusado(valor, QStringLiteral("não é data e hora com fuso (AAAA-MM-DDThh:mm:ss-03:00)"));
        return {};
    }
    }
    return {};
}

// Returns null for an unknown name. The index stores positions, not addresses, so it stays right
// while grupos_ grows and when the layout is copied or moved.
const GrupoLeiaute* LeiauteEscrita::Grupo(const QString& nome) const
{
    const auto i = indice_.constFind(nome);
    return i == indice_.constEnd() ? nullptr : &grupos_[size_t(*i)];
}

// Parses the whole text first and resolves references afterwards, so a group may be used before
// the line that defines it. A name at the start of a line opens a group, and indented lines add
// members to the latest one. Any error throws with the line number, counted from 1.
LeiauteEscrita LeiauteEscrita::Le(const QString& texto)
{
    LeiauteEscrita leiaute;
    QHash<QString, int> linhaDoGrupo;
    const QStringList linhas = texto.split(QLatin1Char('\n'));
    for (int i = 0; i < linhas.size(); ++i) {
        QString linha = linhas[i];
        if (const int comentario = linha.indexOf(QLatin1Char('#')); comentario >= 0)
            linha.truncate(comentario);
        // Blank and comment lines do not close a group; an indented line after them still
        // continues it.
        if (linha.trimmed().isEmpty())
            continue;
        const bool continua = linha.front().isSpace();
        if (!continua) {
            // The first colon ends the group's name; later ones on the line belong to members and
            // their types.
            const int doisPontos = linha.indexOf(QLatin1Char(':'));
            if (doisPontos <= 0)
                RecusaLeiaute(QStringLiteral("grupo sem ':'"), i + 1);
            GrupoLeiaute grupo;
            grupo.nome = linha.left(doisPontos).trimmed();
            if (leiaute.indice_.contains(grupo.nome))
                RecusaLeiaute(QStringLiteral("grupo repetido: ") + grupo.nome, i + 1);
            // Takes the position before the push, so it must stay ahead of push_back; the name is
            // also needed before grupo is moved away.
            leiaute.indice_.insert(grupo.nome, int(leiaute.grupos_.size()));
            linhaDoGrupo.insert(grupo.nome, i + 1);
            leiaute.grupos_.push_back(std::move(grupo));
            linha = linha.mid(doisPontos + 1);
        } else if (leiaute.grupos_.empty()) {
            RecusaLeiaute(QStringLiteral("continuação sem grupo"), i + 1);
        }
        for (const auto& palavra : linha.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            leiaute.grupos_.back().membros.push_back(LeMembro(palavra, i + 1));
    }
    if (leiaute.grupos_.empty())
        RecusaLeiaute(QStringLiteral("nenhum grupo"), linhas.size());
    // The code that picks an alternative speaks of the group's one choice; a
    // second one is a choice broken across lines.
    for (const auto& grupo : leiaute.grupos_)
        if (std::count_if(grupo.membros.begin(), grupo.membros.end(), [](const MembroLeiaute& m) {
                return m.tipo == MembroLeiaute::Tipo::Escolha;
            }) > 1)
            RecusaLeiaute(QStringLiteral("mais de uma escolha no grupo ") + grupo.nome, linhaDoGrupo.value(grupo.nome));

    // The dictionary, and the check that every group used is defined.
    QSet<QString> foraDeEscolha;
    // Both sets hold lower-case names. A field can land in both when its group is reached by
    // several paths.
    QSet<QString> emEscolha;
    // Descends through groups and choices, and needs std::function to be able to call itself. Once
    // below a choice, the flag stays true for everything underneath. A group is walked again for
    // each use, since one use may lie inside a choice and another outside. Groups must not contain
    // themselves, directly or through others, because the descent ends only at leaves and
    // attributes.
    const std::function<void(const MembroLeiaute&, bool, int)> registra = [&](const MembroLeiaute& m, bool escolha,
                                                                              int linha) {
        switch (m.tipo) {
        case MembroLeiaute::Tipo::Folha:
        case MembroLeiaute::Tipo::Atributo:
            leiaute.dicionario_.AdicionaCampo(m.CampoTX2());
            (escolha ? emEscolha : foraDeEscolha).insert(m.CampoTX2().toLower());
            break;
        case MembroLeiaute::Tipo::Escolha:
            for (const auto& alternativa : m.alternativas)
                registra(alternativa, true, linha);
            break;
        case MembroLeiaute::Tipo::Grupo: {
            // Checked before the loop below dereferences the same lookup.
            if (!leiaute.Grupo(m.grupo))
                RecusaLeiaute(QStringLiteral("grupo não definido: ") + m.grupo, linha);
            if (!m.fonte.isEmpty() && m.fonte != QLatin1String("ITEM") && m.fonte != QLatin1String("COBRANCA"))
                leiaute.dicionario_.AdicionaParte(m.fonte);
            // Errors in the members are reported at the line where their group is defined, not
            // where it is used.
            for (const auto& membro : leiaute.Grupo(m.grupo)->membros)
                registra(membro, escolha, linhaDoGrupo.value(m.grupo));
            break;
        }
        }
    };
    // From the root down: a group no path reaches is never written.
    for (const auto& membro : leiaute.Raiz().membros)
        registra(membro, false, 1);
    // Keeps the fields that occur under a choice and nowhere else; one that also appears outside a
    // choice is left out.
    for (const auto& campo : emEscolha)
        if (!foraDeEscolha.contains(campo))
            leiaute.soEmEscolha_.insert(campo);
    return leiaute;
}

// The layout text is compiled into the program and parsed on the first call, so a mistake in it
// shows up as an exception at run time, not at build time. Later calls return the same object.
const LeiauteEscrita& LeiauteEscrita::NFe400()
{
    static const char texto[] =
#include "edoc/nativo/leiaute_nfe_v400.inc"
        ;
    static const LeiauteEscrita leiaute = [] {
        // Stays modifiable until the extra field is in the dictionary; callers get only the const
        // result.
        LeiauteEscrita lido = Le(QString::fromUtf8(texto));
        // The card payments name the intermediary's profile with the id of
        // its CNPJ inside each payment part; the writer moves both to the
        // intermediary's group (escritor_nfe.cpp).
        lido.dicionario_.AdicionaCampo(QStringLiteral("idCadIntTran_YB02"));
        return lido;
    }();
    return leiaute;
}

} // namespace ne::edoc::nativo
