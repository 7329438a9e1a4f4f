#include "payables/regras_titulo_pagar.h"

#include <QStringList>

#include <array>

namespace ne::payables {
namespace {

const Decimal kCem(100);

Decimal Centavos(const Decimal& valor, RoundingMode modo = RoundingMode::HalfUp)
{
    return valor.Round(2, modo);
}

std::optional<long long> InteiroSemSinal(const QString& texto)
{
    const QString limpo = texto.trimmed();
    if (limpo.isEmpty())
        return std::nullopt;
    for (const QChar c : limpo)
        if (!c.isDigit())
            return std::nullopt;
    bool ok = false;
    const long long valor = limpo.toLongLong(&ok);
    return ok ? std::optional<long long>(valor) : std::nullopt;
}

bool UltimoDiaDoMes(const QDate& data)
{
    return data.day() == data.daysInMonth();
}

QDate DiaNoMes(int ano, int mes, int dia)
{
    const QDate primeiro(ano, mes, 1);
    return QDate(ano, mes, std::min(dia, primeiro.daysInMonth()));
}

} // namespace

std::vector<QString> NumerosParcelas(const QString& origem, int quantidade)
{
    QString f = origem;
    f.replace(u'/', u'-');
    const qsizetype p1 = f.indexOf(u'-');
    const qsizetype p2 = p1 < 0 ? -1 : f.indexOf(u'-', p1 + 1);

    QString prefixo;
    QString sufixo;
    QString parte;
    long long proximo = 1;
    if (p1 < 0) {
        // A plain number is the payable's own instalment 1: its instalments
        // continue it as "<number>-2", "<number>-3" ...
        prefixo = origem.trimmed();
        proximo = 2;
    } else {
        prefixo = origem.left(p1);
        if (p2 > 0)
            sufixo = origem.mid(p2 + 1, 100);
        parte = (p2 > 0 && p2 - p1 > 1) ? f.mid(p1 + 1, p2 - p1 - 1) : f.mid(p1 + 1, 100);
        parte = parte.trimmed();
        if (parte.isEmpty())
            parte = QStringLiteral("1");
        const std::optional<long long> lido = InteiroSemSinal(parte);
        proximo = lido ? *lido + 1 : 1;
    }

    std::vector<QString> numeros;
    for (int i = 0; i < quantidade; ++i) {
        QString numero = prefixo + u'-' + QString::number(proximo + i);
        if (!sufixo.isEmpty())
            numero += u'/' + sufixo;
        numeros.push_back(numero);
    }
    return numeros;
}

QDate SomaMeses(const QDate& data, int meses)
{
    const QDate alvo = QDate(data.year(), data.month(), 1).addMonths(meses);
    if (UltimoDiaDoMes(data))
        return QDate(alvo.year(), alvo.month(), alvo.daysInMonth());
    return DiaNoMes(alvo.year(), alvo.month(), data.day());
}

std::vector<QDate> VencimentosParcelas(ModoPrazo modo, const QDate& base, int quantidade, int dias,
                                       std::optional<int> diaFixo)
{
    std::vector<QDate> datas;
    for (int i = 1; i <= quantidade; ++i) {
        switch (modo) {
        case ModoPrazo::DataFixa:
            datas.push_back(base);
            break;
        case ModoPrazo::DiaFixo: {
            const QDate mes = SomaMeses(base, i);
            datas.push_back(diaFixo ? DiaNoMes(mes.year(), mes.month(), *diaFixo) : mes);
            break;
        }
        case ModoPrazo::ProjecaoDias:
            datas.push_back(base.addDays(qint64(i) * dias));
            break;
        }
    }
    return datas;
}

std::optional<int> LeQuantidade(const QString& texto)
{
    const std::optional<long long> valor = InteiroSemSinal(texto);
    if (!valor || *valor < 1 || *valor > 999)
        return std::nullopt;
    return int(*valor);
}

Decimal ValorUltimaParcela(const Decimal& valorTitulo, const Decimal& totalNota, const Decimal& somaTitulosNota)
{
    const Decimal falta = Centavos(totalNota - somaTitulosNota);
    return falta.Sign() > 0 ? falta : valorTitulo;
}

std::vector<Decimal> ValoresPlanoFrete(const Decimal& aberto, const Decimal& retido,
                                       const std::vector<Decimal>& percentuais)
{
    const Decimal liquido = aberto - Centavos(retido);
    std::vector<Decimal> valores;
    Decimal acumulado;
    for (std::size_t i = 0; i < percentuais.size(); ++i) {
        if (i + 1 == percentuais.size()) {
            valores.push_back(liquido - acumulado);
            break;
        }
        const Decimal parte = Centavos(percentuais[i] * liquido / kCem, RoundingMode::HalfEven);
        valores.push_back(parte);
        acumulado += parte;
    }
    return valores;
}

Decimal ValorLiquido(const DadosValorLiquido& t, const QDate& hoje)
{
    if (t.baixado)
        return Decimal();
    const bool abatido = t.abatimento.Sign() > 0;
    const Decimal base = abatido ? t.valor - t.abatimento : t.valor;

    // A due date on a weekend is paid on the Monday after without charges.
    QDate referencia = t.vencimentoOriginal.isValid() ? t.vencimentoOriginal : hoje;
    if (hoje.dayOfWeek() == Qt::Monday) {
        if (referencia.dayOfWeek() == Qt::Saturday)
            referencia = referencia.addDays(2);
        else if (referencia.dayOfWeek() == Qt::Sunday)
            referencia = referencia.addDays(1);
    }
    const bool atrasado = hoje > referencia;
    const Decimal multa = atrasado && t.multa.Sign() > 0 ? t.multa : Decimal();
    const Decimal mora =
        atrasado && t.moraDiaria.Sign() > 0 ? t.moraDiaria * Decimal(referencia.daysTo(hoje)) : Decimal();
    const Decimal juros = t.valorJuros.Sign() > 0 ? t.valorJuros : Decimal();
    Decimal desconto;
    if (t.dataDesconto.isValid() && t.dataDesconto >= hoje && t.desconto.Sign() > 0)
        desconto = t.descontoPercentual ? t.desconto * t.valor / kCem : t.desconto;
    Decimal descontoDiario;
    if (t.vencimentoOriginal.isValid() && t.vencimentoOriginal > hoje && t.descontoDiario.Sign() > 0)
        descontoDiario = t.descontoDiario * Decimal(hoje.daysTo(t.vencimentoOriginal));

    const Decimal bruto = base + multa + mora + juros;
    Decimal liquido;
    if (!abatido)
        liquido = bruto - desconto - descontoDiario;
    else
        liquido = bruto - (desconto.Sign() > 0 ? desconto : descontoDiario);
    return Centavos(liquido + t.taxaBoleto);
}

Decimal MultaPorPercentual(const Decimal& valor, const Decimal& percentual)
{
    return valor * percentual / kCem;
}

EncargosRecibo EncargosDoRecibo(const Decimal& multa, const Decimal& moraDiaria, const Decimal& descontoDiario,
                                const QDate& vencimentoOriginal, const QDate& hoje)
{
    EncargosRecibo encargos;
    if (!vencimentoOriginal.isValid())
        return encargos;
    const qint64 diasAtraso = vencimentoOriginal.daysTo(hoje);
    if (diasAtraso > 0) {
        encargos.multa = multa;
        encargos.mora = moraDiaria * Decimal(diasAtraso);
    } else if (diasAtraso < 0) {
        encargos.descontoDiario = descontoDiario * Decimal(-diasAtraso);
    }
    return encargos;
}

// ------------------------------------------------------------ amount in words

namespace {

const std::array<const char*, 20> kUnidades = {
    "",     "um",    "dois",   "três",     "quatro",   "cinco",     "seis",      "sete",     "oito",    "nove",
    "dez",  "onze",  "doze",   "treze",    "quatorze", "quinze",    "dezesseis", "dezessete", "dezoito", "dezenove"};
const std::array<const char*, 10> kDezenas = {"",          "",         "vinte",    "trinta",  "quarenta",
                                              "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
const std::array<const char*, 10> kCentenas = {"",           "cento",     "duzentos",   "trezentos",
                                               "quatrocentos", "quinhentos", "seiscentos", "setecentos",
                                               "oitocentos",   "novecentos"};

// 1 to 999.
QString Grupo(int n)
{
    if (n == 100)
        return QStringLiteral("cem");
    QStringList partes;
    if (n >= 100)
        partes << QString::fromUtf8(kCentenas[n / 100]);
    const int resto = n % 100;
    if (resto >= 20) {
        partes << QString::fromUtf8(kDezenas[resto / 10]);
        if (resto % 10)
            partes << QString::fromUtf8(kUnidades[resto % 10]);
    } else if (resto > 0) {
        partes << QString::fromUtf8(kUnidades[resto]);
    }
    return partes.join(QStringLiteral(" e "));
}

QString Escala(int indice, int valor)
{
    static const std::array<std::pair<const char*, const char*>, 5> nomes = {{{"", ""},
                                                                              {"mil", "mil"},
                                                                              {"milhão", "milhões"},
                                                                              {"bilhão", "bilhões"},
                                                                              {"trilhão", "trilhões"}}};
    return QString::fromUtf8(valor == 1 ? nomes[indice].first : nomes[indice].second);
}

// A whole number above 0 in words.
QString Inteiro(long long n)
{
    std::vector<int> grupos;  // lowest first
    for (; n > 0; n /= 1000)
        grupos.push_back(int(n % 1000));
    QStringList textos;
    std::vector<int> valores;
    for (int i = int(grupos.size()) - 1; i >= 0; --i) {
        if (grupos[i] == 0)
            continue;
        QString texto = i == 1 && grupos[i] == 1 ? QStringLiteral("mil") : Grupo(grupos[i]);
        if (i >= 1 && !(i == 1 && grupos[i] == 1))
            texto += u' ' + Escala(i, grupos[i]);
        textos << texto;
        valores.push_back(grupos[i]);
    }
    QString resultado = textos.front();
    for (qsizetype i = 1; i < textos.size(); ++i) {
        const bool ultimo = i + 1 == textos.size();
        const int v = valores[std::size_t(i)];
        // "mil e duzentos", "mil e vinte", but "mil, duzentos e vinte".
        resultado += (ultimo && (v < 100 || v % 100 == 0)) ? QStringLiteral(" e ") : QStringLiteral(", ");
        resultado += textos[i];
    }
    return resultado;
}

} // namespace

QString NumeroTituloLimpo(const QString& texto)
{
    static const std::array<std::pair<const char16_t*, char16_t>, 11> trocas{{
        {u"$@^`~ª´º", u'.'},
        {u"ÀÁÂÃÄ", u'A'},
        {u"ÈÉÊË", u'E'},
        {u"ÌÍÎÏ", u'I'},
        {u"ÒÓÔÕÖ", u'O'},
        {u"ÙÚÛÜ", u'U'},
        {u"àáâãä", u'a'},
        {u"èéêë", u'e'},
        {u"ìíîï", u'i'},
        {u"òóôõö", u'o'},
        {u"ùúûü", u'u'},
    }};
    QString limpo = texto;
    for (QChar& c : limpo)
        for (const auto& [de, para] : trocas)
            if (QStringView(de).contains(c)) {
                c = QChar(para);
                break;
            }
    return limpo;
}

// The occurrence dialog stores a numeric complement as typed: "150",
// "150,00" or "1.234,56".
Decimal ComplementoNumerico(const QString& texto)
{
    QString limpo = texto.trimmed();
    if (limpo.contains(u','))
        limpo = limpo.remove(u'.').replace(u',', u'.');
    bool ok = false;
    limpo.toDouble(&ok);
    return ok ? Decimal::Parse(limpo) : Decimal();
}

QString ValorPorExtenso(const Decimal& valor)
{
    const Decimal arredondado = Centavos(valor.Abs());
    const long long reais = arredondado.TruncToInt();
    const long long centavos = ((arredondado - Decimal(reais)) * kCem).TruncToInt();
    QString texto;
    if (reais > 0) {
        texto = Inteiro(reais);
        // "um milhão de reais", "dois bilhões de reais".
        if (reais >= 1000000 && reais % 1000000 == 0)
            texto += QStringLiteral(" de");
        texto += reais == 1 ? QStringLiteral(" real") : QStringLiteral(" reais");
    }
    if (centavos > 0) {
        if (!texto.isEmpty())
            texto += QStringLiteral(" e ");
        texto += Inteiro(centavos) + (centavos == 1 ? QStringLiteral(" centavo") : QStringLiteral(" centavos"));
    }
    if (texto.isEmpty())
        texto = QStringLiteral("zero reais");
    if (valor.Sign() < 0)
        texto = QStringLiteral("menos ") + texto;
    return texto;
}

QString DataRecibo(const QDate& pagamento, const QDate& hoje)
{
    static const std::array<const char*, 12> meses = {"janeiro", "fevereiro", "março",    "abril",
                                                      "maio",    "junho",     "julho",    "agosto",
                                                      "setembro", "outubro",  "novembro", "dezembro"};
    const bool valida = pagamento.isValid() && pagamento >= QDate(1970, 1, 1) && pagamento <= hoje.addDays(3650);
    const QDate data = valida ? pagamento : hoje;
    return QStringLiteral("%1 de %2 de %3")
        .arg(data.day())
        .arg(QString::fromUtf8(meses[std::size_t(data.month() - 1)]))
        .arg(data.year());
}

QString NomeArquivoTemporario(const QString& nomeArquivo)
{
    const qsizetype ponto = nomeArquivo.lastIndexOf(u'.');
    static const QString proibidos = QStringLiteral(" \"%*,./:<>?\\|");
    const auto limpo = [](QString texto) {
        for (QChar& c : texto)
            if (proibidos.contains(c))
                c = u'_';
        return texto;
    };
    if (ponto < 0)
        return limpo(nomeArquivo);
    // The extension keeps its point; nothing in it may lead out of the folder.
    // A name that repeats its extension ("conta.pdf.pdf") loses the repeats.
    const QString extensao = nomeArquivo.mid(ponto);
    return limpo(nomeArquivo.left(ponto).remove(extensao)) + u'.' + limpo(extensao.mid(1));
}

LinhasLiquidadoEstrangeiro LinhasLiquidado(const MoedasLiquidacao& moedas)
{
    LinhasLiquidadoEstrangeiro linhas;
    const bool semMoedaPagamento = moedas.cifraPagamento1.isEmpty() && moedas.cifraPagamento2.isEmpty();
    if (moedas.cifraEstrangeira1.isEmpty() && moedas.contaMoedaInternacional == 0 && semMoedaPagamento)
        return linhas;
    if (moedas.contaMoedaInternacional != 1 && semMoedaPagamento) {
        linhas.primeira = true;
        linhas.cifraPrimeira = moedas.cifraEstrangeira1;
        return linhas;
    }
    linhas.primeira = !moedas.cifraPagamento1.isEmpty();
    linhas.cifraPrimeira = moedas.cifraPagamento1;
    linhas.segunda = !moedas.cifraPagamento2.isEmpty();
    linhas.cifraSegunda = moedas.cifraPagamento2;
    return linhas;
}

Decimal LiquidadoEstrangeiro(int contaMoedaInternacional, const Decimal& daConfiguracao,
                             const Decimal& daMoedaPagamento)
{
    if (contaMoedaInternacional == 0 && !daConfiguracao.IsZero())
        return daConfiguracao;
    return daMoedaPagamento;
}

} // namespace ne::payables
