/*
 * Reads a load list from the database and fills the nested trip object that goes to the service.
 * CarregarViagemRomaneio runs the header and delivery statements; CarregarEntrega then runs one
 * invoice statement per delivery, and CarregarNota one item statement per invoice. Linhas holds
 * each result in memory, so a nested statement starts after the outer one has been read to its
 * end. Invoice weights and values are summed per delivery, values also for the trip, and estimates
 * are reduced to the latest one. Small helpers turn nullable column values into the service's
 * texts and numbers.
 */
#include "logistics/entregas/viagem_romaneio.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/util/format.h"
#include "platform/util/tdatetime.h"

#include <QDateTime>

#include <cmath>
#include <vector>

namespace ne::logistics::entregas {

using net::soap::Object;

namespace {

// The trip's load lists: the load list itself unless it is the master of a
// transshipment, and every load list carried over to it.
#define NE_ROMANEIOS_DA_VIAGEM                                                                              \
    "(SELECT RT.SEQUENCIAL_ROMANEIO FROM VORNA_VEN.ROMANEIO RT "                                            \
    "WHERE (RT.SEQUENCIAL_ROMANEIO = :sequencial_romaneio AND NVL(RT.POSSUI_ROMANEIO_TRANSBORDO, 0) = 0) " \
    "OR (RT.SEQUENCIAL_ROMANEIO_MESTRE = :sequencial_romaneio AND RT.TRANSBORDO_CARGA = 1))"

// The inner joins decide whether there is a trip at all: a load list whose company has no
// parameters row, or no postcode that leads to a city, gives no row, and CarregarViagemRomaneio
// then stops. Driver, phone and weighing are outer joins, so when they are missing the texts are
// empty and the weight is "0".
const char* const kSqlViagem = R"(SELECT R.SEQUENCIAL_ROMANEIO IDENTIFICADOR, E.CGC CNPJ_UNIDADE,
       R.SEQUENCIAL_TRANSPORTADORA ID_TRANSPORTADORA, CD.CODIGO_CIDADE CODIGO_ORIGEM,
       RV.ID_REGIAO_VENDA CODIGO_DESTINO, RV.NOME DESTINO, PR.TEMPERATURA_MINIMA, PR.TEMPERATURA_MAXIMA,
       F.NOME MOTORISTA, R.PLACA_VEICULO PLACA, ET.FONE FONE_MOTORISTA, PR.TIPO_MONITORAMENTO TIPO,
       PS.PESO_BRUTO PESO
  FROM VORNA_VEN.ROMANEIO R
  JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = R.CODIGO_EMPRESA
  JOIN VORNA_VEN.PARAMETROS PR ON PR.CODIGO_EMPRESA = R.CODIGO_EMPRESA
  JOIN VORNA_FIN.CEP CP ON CP.CEP = E.CEP
  JOIN VORNA_FIN.CIDADE CD ON CD.CODIGO_CIDADE = CP.CODIGO_CIDADE
  JOIN VORNA_VEN.REGIAO_VENDA RV ON RV.ID_REGIAO_VENDA = R.ID_REGIAO_VENDA
  LEFT JOIN VORNA_RH.FUNCIONARIO F ON F.CODIGO_FUNCIONARIO = R.CODIGO_MOTORISTA
  LEFT JOIN VORNA_VEN.ENTIDADE ET ON ET.ID_ENTIDADE = F.ID_ENTIDADE
  LEFT JOIN VORNA_PEC.PESAGEM PS ON PS.ID_PESAGEM = R.ID_PESAGEM
 WHERE R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio)";

// One row per delivery place (or client without place); the estimate of
// every delivery is the latest of all, which the reader takes.
const char* const kSqlEntregas = R"(SELECT MAX(X.SEQUENCIA) SEQUENCIA, MAX(X.CODIGO) CODIGO,
       MAX(X.REFERENCIA) REFERENCIA, MAX(X.LATITUDE) LATITUDE, MAX(X.LONGITUDE) LONGITUDE,
       MAX(X.ESTIMATIVA) ESTIMATIVA, MAX(X.ENDERECO) ENDERECO, MAX(X.BAIRRO) BAIRRO, MAX(X.CIDADE) CIDADE,
       MAX(X.CODIGO_CLIENTE) CODIGO_CLIENTE, MAX(X.SEQUENCIAL_LOCAL_ENTREGA) SEQUENCIAL_LOCAL_ENTREGA
  FROM (SELECT PD.ORDEM_CARREGAMENTO SEQUENCIA,
               DECODE(PD.ID_LOCAL_ENTREGA, NULL, CL.CGC, LE.CODIGO_LOCAL) CODIGO,
               CL.RAZAO_SOCIAL REFERENCIA,
               DECODE(PD.ID_LOCAL_ENTREGA, NULL, CL.REFE_LATITUDE, LE.REFE_LATITUDE) LATITUDE,
               DECODE(PD.ID_LOCAL_ENTREGA, NULL, CL.REFE_LONGITUDE, LE.REFE_LONGITUDE) LONGITUDE,
               NVL(PD.DATA_ENTREGA, NS.DATA_SAIDA) ESTIMATIVA,
               DECODE(PD.ID_LOCAL_ENTREGA, NULL, CL.ENDERECO || ' ' || CL.NUMERO,
                      LE.ENDERECO || ' ' || LE.NUMERO) ENDERECO,
               DECODE(PD.ID_LOCAL_ENTREGA, NULL, CL.BAIRRO, LE.BAIRRO) BAIRRO,
               DECODE(PD.ID_LOCAL_ENTREGA, NULL, CL.CIDADE, LE.CIDADE) CIDADE,
               CL.CODIGO_CLIENTE, NVL(PD.ID_LOCAL_ENTREGA, 0) SEQUENCIAL_LOCAL_ENTREGA,
               DECODE(PD.ID_LOCAL_ENTREGA, NULL, 'C' || CL.CODIGO_CLIENTE, 'L' || PD.ID_LOCAL_ENTREGA) CHAVE
          FROM VORNA_MAT.NOTA_SAIDA NS
          JOIN VORNA_VEN.PEDIDO PD ON PD.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO
          JOIN VORNA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = PD.CODIGO_CLIENTE
          LEFT JOIN VORNA_FIN.LOCAL_ENTREGA LE ON LE.ID_LOCAL_ENTREGA = PD.ID_LOCAL_ENTREGA
         WHERE NS.SITUACAO = 'I' AND PD.SEQUENCIAL_ROMANEIO IN )" NE_ROMANEIOS_DA_VIAGEM R"() X
 GROUP BY X.CHAVE
 ORDER BY MAX(X.SEQUENCIA), X.CHAVE)";

// An order without a delivery place is matched by its client: the first test sees -1 for it, which
// never equals the 0 that the delivery row carries in that case, and the second test then compares
// CODIGO_CLIENTE. ESTIMATIVA uses the same rule as the delivery statement, the order's delivery
// date or else the invoice's exit date.
const char* const kSqlNotasFiscais = R"(SELECT NS.SEQUENCIAL_NOTA_SAIDA, PD.CODIGO_REPRESENTANTE CODIGO_VENDEDOR,
       NVL(PD.DATA_ENTREGA, NS.DATA_SAIDA) ESTIMATIVA, NS.NOTA_SAIDA NUMERO,
       NS.OBSERVACOES_CORPO || ' ' || NS.OBSERVACOES_ADICIONAIS OBSERVACOES, NS.PESO_BRUTO PESO,
       NS.PESO_LIQUIDO, CL.RAZAO_SOCIAL REFERENCIA, PD.ORDEM_CARREGAMENTO SEQUENCIA, NS.VALOR_TOTAL VALOR,
       RP.E_MAIL EMAIL_VENDEDOR, RP.FONE FONE_VENDEDOR, RP.RAZAO_SOCIAL NOME_VENDEDOR, NS.SERIE
  FROM VORNA_MAT.NOTA_SAIDA NS
  JOIN VORNA_VEN.PEDIDO PD ON PD.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO
  JOIN VORNA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = PD.CODIGO_CLIENTE
  JOIN VORNA_FIN.REPRESENTANTE RP ON RP.CODIGO_REPRESENTANTE = PD.CODIGO_REPRESENTANTE
 WHERE NS.SITUACAO = 'I' AND NS.SEQUENCIAL_ROMANEIO IN )" NE_ROMANEIOS_DA_VIAGEM R"(
   AND (NVL(PD.ID_LOCAL_ENTREGA, -1) = :sequencial_local_entrega
        OR (PD.CODIGO_CLIENTE = :codigo_cliente AND NVL(PD.ID_LOCAL_ENTREGA, 0) = 0))
 ORDER BY NS.SEQUENCIAL_NOTA_SAIDA)";

// The batches of the product on the invoice's order and, apart, its
// shipped gross weight: an order item counts once in it, however many
// batches it has.
const char* const kSqlItens = R"(SELECT PR.CODIGO_PRODUTO CODIGO, PR.DESCRICAO, ISP.PESO PESO_UNITARIO,
       ISP.QUANTIDADE, UM.DESCRICAO UNIDADE, ISP.VALOR_UNITARIO, LB.DATA_PRODUCAO, LB.DATA_VALIDADE,
       LB.PESO PESO_LOTES, LB.TARA1, LB.TARA2, LX.PESO_BRUTO_EXPEDIDO
  FROM VORNA_VEN.ITEM_SAIDA_PRODUTO ISP
  JOIN VORNA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = ISP.SEQUENCIAL_NOTA_SAIDA
  JOIN VORNA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = ISP.SEQUENCIAL_PRODUTO
  JOIN VORNA_MAT.UNIDADE_MEDIDA UM ON UM.CODIGO_UNIDADE_MEDIDA = NVL(ISP.CODIGO_UNIDADE_MEDIDA, PR.CODIGO_UNIDADE_MEDIDA)
  LEFT JOIN (SELECT IP.SEQUENCIAL_PEDIDO, IP.SEQUENCIAL_PRODUTO, MIN(L.DATA_PRODUCAO) DATA_PRODUCAO,
                    MIN(L.DATA_VALIDADE) DATA_VALIDADE, SUM(NVL(IPL.PESO, 0)) PESO, SUM(L.TARA_TOTAL) TARA1,
                    SUM(NVL(L.QUANTIDADE, 0) * NVL(P2.EMBALAGEM_INDIVIDUAL, 0) + NVL(E.PESO, 0)
                        + NVL(P2.EMBALAGEM_COLETIVA, 0)) TARA2
               FROM VORNA_VEN.ITEM_PEDIDO IP
               JOIN VORNA_VEN.PRODUTO P2 ON P2.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO
               LEFT JOIN VORNA_VEN.ITEM_PEDIDO_LOTE IPL ON IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO
               LEFT JOIN VORNA_PCP.LOTE_ENTRADA L ON L.ID_LOTE_ENTRADA = IPL.ID_LOTE_ENTRADA
               LEFT JOIN VORNA_VEN.EMBALAGEM E ON E.ID_EMBALAGEM = P2.ID_EMBALAGEM
              WHERE IP.SEQUENCIAL_PEDIDO = (SELECT N2.SEQUENCIAL_PEDIDO FROM VORNA_MAT.NOTA_SAIDA N2
                                             WHERE N2.SEQUENCIAL_NOTA_SAIDA = :sequencial_nota_saida)
              GROUP BY IP.SEQUENCIAL_PEDIDO, IP.SEQUENCIAL_PRODUTO) LB
    ON LB.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO AND LB.SEQUENCIAL_PRODUTO = ISP.SEQUENCIAL_PRODUTO
  LEFT JOIN (SELECT IP.SEQUENCIAL_PEDIDO, IP.SEQUENCIAL_PRODUTO,
                    SUM(DECODE(IP.MODO_EMBARQUE, 'B', NVL(IP.QUANTIDADE_PESO_BRUTO, 0),
                        NVL(IP.QUANTIDADE_PESO, 0) + DECODE(P2.TIPO_CLASSIFICACAO, 'CCO', 0,
                            (NVL(P2.EMBALAGEM_INDIVIDUAL, 0) * NVL(P2.QUANTIDADE_EMBALAGEM, 0) + NVL(E.PESO, 0)
                             + NVL(P2.TARA_PRODUCAO, 0)) * NVL(IP.QUANTIDADE_FATURAR, 0)))) PESO_BRUTO_EXPEDIDO
               FROM VORNA_VEN.ITEM_PEDIDO IP
               JOIN VORNA_VEN.PRODUTO P2 ON P2.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO
               LEFT JOIN VORNA_VEN.EMBALAGEM E ON E.ID_EMBALAGEM = P2.ID_EMBALAGEM
              WHERE IP.SEQUENCIAL_PEDIDO = (SELECT N3.SEQUENCIAL_PEDIDO FROM VORNA_MAT.NOTA_SAIDA N3
                                             WHERE N3.SEQUENCIAL_NOTA_SAIDA = :sequencial_nota_saida)
              GROUP BY IP.SEQUENCIAL_PEDIDO, IP.SEQUENCIAL_PRODUTO) LX
    ON LX.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO AND LX.SEQUENCIAL_PRODUTO = ISP.SEQUENCIAL_PRODUTO
 WHERE ISP.SEQUENCIAL_NOTA_SAIDA = :sequencial_nota_saida AND NS.SITUACAO = 'I'
 ORDER BY ISP.SEQUENCIAL_ITEM_SAIDA_PRODUTO)";

#undef NE_ROMANEIOS_DA_VIAGEM

// Built once on first use and shared by const reference. Passing it to FloatToStr and FormatFloat
// is what keeps the process's own decimal separator out of the texts.
const TFormatSettings& PontoDecimal()
{
    static const TFormatSettings s = [] {
        TFormatSettings f;
        f.DecimalSeparator = u'.';
        f.ThousandSeparator = u',';
        return f;
    }();
    return s;
}

// The rows of one statement, by upper-cased column name.
class Linhas {
public:
    // Reads the whole result here, so the callers can run further statements for each row while
    // they walk rows already in memory. The price is that the full result, long invoice remarks
    // included, stays in memory as long as the object lives.
    Linhas(data::Database& db, const QString& sql, const data::Params& params)
    {
        auto cursor = db.OpenQuery(sql, params);
        // Valor compares names exactly, so the upper-casing here means its callers must ask for
        // columns in capitals.
        for (const auto& c : cursor->Columns())
            colunas_.push_back(c.name.toUpper());
        std::vector<QVariant> linha;
        // push_back stores a copy, which lets Fetch use the same buffer again for the next row.
        while (cursor->Fetch(linha))
            linhas_.push_back(linha);
    }
    size_t Tamanho() const { return linhas_.size(); }
    // A column that the statement does not give raises logic_error instead of reading as null, so
    // an alias renamed in the SQL but not in its reader shows up at once. The row index is not
    // checked: it must be below Tamanho().
    QVariant Valor(size_t linha, const char* coluna) const
    {
        const QString nome = QString::fromLatin1(coluna);
        for (size_t i = 0; i < colunas_.size(); ++i)
            if (colunas_[i] == nome)
                return linhas_[linha][i];
        throw std::logic_error(std::string("coluna ausente: ") + coluna);
    }

private:
    std::vector<QString> colunas_;
    std::vector<std::vector<QVariant>> linhas_;
};

QString Texto(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
// Null is 0. Fractions round to the nearest whole number, halves away from zero: a minimum
// temperature of -18.5 is sent as -19, and 2.5 as 3.
qint64 Inteiro(const QVariant& v) { return v.isNull() ? 0 : qint64(std::llround(v.toDouble())); }
double Numero(const QVariant& v)
{
    if (v.isNull())
        return 0;
    // A number that arrives as text may use a decimal comma: "1440,5" becomes "1440.5" and then
    // 1440.5. The text must come without thousands separators, since "1.440,5" would become
    // "1.440.5", which does not parse and gives 0.
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().replace(u',', u'.').toDouble();
    return v.toDouble();
}

// Keeps the calendar date and clock time and only relabels the zone, without shifting: 10:00 in
// the database is 10:00 UTC here. Applying it twice changes nothing, which Momento relies on when
// it hands an already converted value back to MomentoServico. Null or unreadable input gives an
// invalid date-time, which Maior passes over.
QDateTime ComoUtc(const QVariant& v)
{
    if (v.isNull())
        return {};
    // A date worked out by an aggregate may come back as days since 1899-12-30.
    const int tipo = v.typeId();
    QDateTime m = tipo == QMetaType::Double || tipo == QMetaType::LongLong || tipo == QMetaType::Int
                      ? ToQDateTime(v.toDouble())
                      : v.toDateTime();
    if (!m.isValid() && v.typeId() == QMetaType::QDate)
        m = QDateTime(v.toDate(), QTime(0, 0));
    if (!m.isValid())
        return {};
    // The database's wall-clock value, taken as UTC.
    return QDateTime(m.date(), m.time(), Qt::UTC);
}

// An invalid date-time counts as "no estimate" and loses to any valid one, so rows without a date
// do not disturb the maximum. The result is invalid only when both sides are.
QDateTime Maior(const QDateTime& a, const QDateTime& b)
{
    if (!a.isValid())
        return b;
    if (!b.isValid())
        return a;
    return b > a ? b : a;
}

// The latest estimate among the rows; invalid when none has one.
QDateTime MaiorEstimativa(const Linhas& linhas)
{
    QDateTime maior;
    for (size_t l = 0; l < linhas.Tamanho(); ++l)
        maior = Maior(maior, ComoUtc(linhas.Valor(l, "ESTIMATIVA")));
    return maior;
}

// A trip or delivery without any estimate goes on as a null value, so it gets the same fallback
// date as a null column, "1899-12-30T00:00:00.000Z".
QString Momento(const QDateTime& m)
{
    return MomentoServico(m.isValid() ? QVariant(m) : QVariant());
}

// Each value is declared as ftFloat, so this suits only the numeric keys used in this code; a text
// key would need another type. The names must match the placeholders in the statements.
data::Params Parametros(std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    data::Params p;
    for (const auto& [nome, valor] : valores)
        p.CreateParam(data::ftFloat, QString::fromLatin1(nome)).SetValue(valor);
    return p;
}

} // namespace

QString SqlViagem() { return QString::fromUtf8(kSqlViagem); }
QString SqlEntregas() { return QString::fromUtf8(kSqlEntregas); }
QString SqlNotasFiscais() { return QString::fromUtf8(kSqlNotasFiscais); }
QString SqlItens() { return QString::fromUtf8(kSqlItens); }

QString MomentoServico(const QVariant& valor)
{
    QDateTime m = ComoUtc(valor);
    // Covers values that cannot be read as a date as well as nulls, so the service gets a
    // well-formed date-time in either case.
    if (!m.isValid())
        m = QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    // The custom format writes no zone, so the "Z" is added by hand; that holds because m is in
    // UTC on both paths above. Milliseconds are padded to three digits.
    return m.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}

// Writes as many decimals as the value needs, unlike SomaServico: 100 gives "100" here and "100.0"
// there. Text with a decimal comma goes through Numero first, so "1440,5" also ends as "1440.5".
QString DecimalServico(const QVariant& valor)
{
    return FloatToStr(Numero(valor), PontoDecimal());
}

QString SomaServico(double soma)
{
    // The mask has no thousands group, so 1234.56 becomes "1234.6" and not "1,234.6".
    return FormatFloat(u"0.0", soma, PontoDecimal());
}

namespace {

// Reads row 0 without a check, so the caller must have made sure that there is one. Members with
// no column in the header statement get 0 or a single blank. The trip's value, window and delivery
// list are not set here, because they are known only after the deliveries have been read.
void CarregarCabecalho(Object& viagem, const Linhas& cabecalho)
{
    const auto v = [&](const char* coluna) { return cabecalho.Valor(0, coluna); };
    viagem.Set("Identificador", Texto(v("IDENTIFICADOR")))
        .Set("IdCliente", 0)
        .Set("IdEmbarcador", 0)
        .Set("IdUnidade", 0)
        .Set("CNPJUnidade", Texto(v("CNPJ_UNIDADE")))
        .Set("IdCooperativa", 0)
        .Set("IdTransportadora", Inteiro(v("ID_TRANSPORTADORA")))
        .Set("CodigoOrigem", Texto(v("CODIGO_ORIGEM")))
        .Set("Origem", QStringLiteral(" "))
        .Set("CodigoDestino", Texto(v("CODIGO_DESTINO")))
        .Set("Destino", Texto(v("DESTINO")))
        .Set("TemperaturaMinima", Inteiro(v("TEMPERATURA_MINIMA")))
        .Set("TemperaturaMaxima", Inteiro(v("TEMPERATURA_MAXIMA")))
        .Set("Produto", QStringLiteral(" "))
        .Set("Observacoes", QStringLiteral(" "))
        .Set("Motorista", Texto(v("MOTORISTA")))
        .Set("Placa", Texto(v("PLACA")))
        .Set("FoneMotorista", Texto(v("FONE_MOTORISTA")))
        .Set("Tipo", Texto(v("TIPO")))
        .Set("Peso", DecimalServico(v("PESO")))
        .Set("Cubagem", QStringLiteral("0"))
        .Set("ViagemPrioritaria", 0);
}

// The item in position i of an invoice; its shelf life counted from now.
Object CarregarItem(const sivira::ContratoSivira& contrato, const Linhas& itens, size_t i, const QDateTime& agora)
{
    const auto iv = [&](const char* coluna) { return itens.Valor(i, coluna); };
    Object item = contrato.Novo(contrato.Item());
    const QVariant validade = iv("DATA_VALIDADE");
    const QDateTime ate = validade.toDateTime();
    // Whole days left, cut toward zero: 36 hours ahead gives 1, 12 hours past gives 0 and 36 hours
    // past gives -1. Without a valid date it is 0.
    const qint64 dias = ate.isValid() ? qint64(std::trunc(agora.secsTo(ate) / 86400.0)) : 0;
    const double pesoLotes = Numero(iv("PESO_LOTES"));
    // With batch weight, the gross weight is that weight plus the tare recorded on the batches, or
    // plus the tare worked out from the packaging when none is recorded: 120.5 with TARA1 null and
    // TARA2 4.5 gives 125. The choice tests for null, so a recorded tare of 0 is used as it is.
    // Without batch weight, the gross weight worked out from the order's items is taken instead.
    const double pesoBruto = pesoLotes == 0 ? Numero(iv("PESO_BRUTO_EXPEDIDO"))
                                            : (iv("TARA1").isNull() ? Numero(iv("TARA2")) : Numero(iv("TARA1"))) +
                                                  pesoLotes;
    item.Set("Codigo", Texto(iv("CODIGO")))
        .Set("Descricao", Texto(iv("DESCRICAO")))
        .Set("PesoUnitario", DecimalServico(iv("PESO_UNITARIO")))
        .Set("Quantidade", DecimalServico(iv("QUANTIDADE")))
        // An 8-bit number at the service: 256 items start again at 0.
        .Set("Sequencia", int((i + 1) & 0xFF))
        .Set("Unidade", Texto(iv("UNIDADE")))
        .Set("ValorUnitario", DecimalServico(iv("VALOR_UNITARIO")))
        .Set("CubagemUnitaria", QStringLiteral("0"))
        .Set("DiasValidade", dias)
        .Set("FabricadoEm", MomentoServico(iv("DATA_PRODUCAO")))
        .Set("Lote", QStringLiteral(" "))
        .Set("PesoLiquidoUnitario", QStringLiteral("0"))
        .Set("PesoTotalBruto", DecimalServico(pesoBruto))
        .Set("PesoTotalLiquido", DecimalServico(iv("PESO_UNITARIO")))
        .Set("ValidoAte", MomentoServico(validade));
    return item;
}

// The invoice in position n of a delivery, with its items.
Object CarregarNota(data::Database& db, const sivira::ContratoSivira& contrato, const Linhas& notas, size_t n,
                    const QDateTime& estimativaNotas)
{
    const auto nv = [&](const char* coluna) { return notas.Valor(n, coluna); };
    Object nota = contrato.Novo(contrato.NotaFiscal());
    const QString branco = QStringLiteral(" ");
    // Start and end carry the same instant, the latest estimate among the invoices of this
    // delivery, so invoices of one delivery do not differ in it even when their own dates do.
    nota.Set("DivisaoEmpresarial", 1)
        .Set("CodigoPromotor", branco)
        .Set("CodigoSupervisor", branco)
        .Set("CodigoGerente", branco)
        .Set("CodigoVendedor", Texto(nv("CODIGO_VENDEDOR")))
        .Set("Cubagem", QStringLiteral("0"))
        .Set("EstimativaInicio", Momento(estimativaNotas))
        .Set("EstimativaFim", Momento(estimativaNotas))
        .Set("Numero", Texto(nv("NUMERO")))
        .Set("Observacoes", Texto(nv("OBSERVACOES")))
        .Set("Peso", DecimalServico(nv("PESO")))
        .Set("PesoLiquido", DecimalServico(nv("PESO_LIQUIDO")))
        .Set("Referencia", Texto(nv("REFERENCIA")))
        .Set("Sequencia", int(qint16(Inteiro(nv("SEQUENCIA")))))
        .Set("Valor", DecimalServico(nv("VALOR")))
        .Set("EmailVendedor", Texto(nv("EMAIL_VENDEDOR")))
        .Set("FoneVendedor", Texto(nv("FONE_VENDEDOR")))
        .Set("NomeVendedor", Texto(nv("NOME_VENDEDOR")));
    // The invoice statement has no columns for these contacts, so each is sent as one blank
    // instead of being left unset.
    for (const char* membro : {"EmailGerente", "FoneGerente", "NomeGerente", "EmailPromotor", "FonePromotor",
                               "NomePromotor", "EmailSupervisor", "FoneSupervisor", "NomeSupervisor"})
        nota.Set(membro, branco);
    nota.Set("TipoOperacao", QStringLiteral("E")).Set("Serie", Inteiro(nv("SERIE")));

    const Linhas itens(db, SqlItens(), Parametros({{"sequencial_nota_saida", nv("SEQUENCIAL_NOTA_SAIDA")}}));
    // Taken once per invoice, so the shelf life of its items is counted from the same instant.
    const QDateTime agora = QDateTime::currentDateTime();
    std::vector<Object> listaItens;
    listaItens.reserve(itens.Tamanho());
    for (size_t i = 0; i < itens.Tamanho(); ++i)
        listaItens.push_back(CarregarItem(contrato, itens, i, agora));
    nota.SpecifyList("Itens");  // an invoice without items sends an empty list
    // Append adds a slot and returns it, and the finished item is moved in. The objects left in
    // listaItens are empty shells from here on and must not be read.
    for (Object& item : listaItens)
        nota.Append("Itens") = std::move(item);
    return nota;
}

// The delivery in position e of the trip, with its invoices and their sums;
// its value is added to the trip's.
Object CarregarEntrega(data::Database& db, const sivira::ContratoSivira& contrato, const Linhas& entregas, size_t e,
                       double romaneio, const QDateTime& estimativaEntregas, double& valorViagem)
{
    const auto ev = [&](const char* coluna) { return entregas.Valor(e, coluna); };
    Object entrega = contrato.Novo(contrato.Entrega());
    // The loading order is cut to 16 bits before it is sent, so it keeps its value only up to
    // 32767.
    entrega.Set("Sequencia", int(qint16(Inteiro(ev("SEQUENCIA")))))
        .Set("Codigo", Texto(ev("CODIGO")))
        .Set("Referencia", Texto(ev("REFERENCIA")))
        .Set("Latitude", DecimalServico(ev("LATITUDE")))
        .Set("Longitude", DecimalServico(ev("LONGITUDE")))
        .Set("EstimativaInicio", Momento(estimativaEntregas))
        .Set("EstimativaFim", Momento(estimativaEntregas))
        .Set("Cubagem", QStringLiteral("0"))
        .Set("Endereco", Texto(ev("ENDERECO")))
        .Set("Bairro", Texto(ev("BAIRRO")))
        .Set("Cidade", Texto(ev("CIDADE")));
    double pesoEntrega = 0, valorEntrega = 0;

    // Place and client come from the delivery row itself: an order without a place arrives with
    // place 0, and its invoices are then found by client.
    const data::Params filtro = Parametros({{"sequencial_romaneio", romaneio},
                                            {"sequencial_local_entrega", ev("SEQUENCIAL_LOCAL_ENTREGA")},
                                            {"codigo_cliente", ev("CODIGO_CLIENTE")}});
    const Linhas notas(db, SqlNotasFiscais(), filtro);
    // Only this delivery's invoices count here, while the delivery itself carries
    // estimativaEntregas, the latest of the whole trip. The two can differ, as when another
    // delivery of the trip is due later.
    const QDateTime estimativaNotas = MaiorEstimativa(notas);
    std::vector<Object> listaNotas;
    listaNotas.reserve(notas.Tamanho());
    for (size_t n = 0; n < notas.Tamanho(); ++n) {
        listaNotas.push_back(CarregarNota(db, contrato, notas, n, estimativaNotas));
        // The sums use the column values, not the texts already written into the invoice, so
        // nothing is rounded before the end.
        pesoEntrega += Numero(notas.Valor(n, "PESO"));
        valorEntrega += Numero(notas.Valor(n, "VALOR"));
    }
    entrega.SpecifyList("NotasFiscais");
    for (Object& nota : listaNotas)
        entrega.Append("NotasFiscais") = std::move(nota);
    // The unrounded sum goes up to the trip; rounding first would lose cents. Two deliveries of
    // 100.04 give 200.08 and so "200.1", where adding the rounded 100.0 twice would give "200.0".
    valorViagem += valorEntrega;
    entrega.Set("Valor", SomaServico(valorEntrega)).Set("Peso", SomaServico(pesoEntrega));
    return entrega;
}

} // namespace

void CarregarViagemRomaneio(data::Database& db, const sivira::ContratoSivira& contrato, Object& viagem,
                            double romaneio)
{
    const data::Params chave = Parametros({{"sequencial_romaneio", romaneio}});
    const Linhas cabecalho(db, SqlViagem(), chave);
    // Without a header row nothing has been set yet, so the trip stays as the caller passed it,
    // with no delivery list created either.
    if (cabecalho.Tamanho() == 0)
        return;
    CarregarCabecalho(viagem, cabecalho);

    const Linhas entregas(db, SqlEntregas(), chave);
    // Every delivery carries the latest estimate of the whole trip, and so
    // the trip's window starts and ends there.
    const QDateTime estimativaEntregas = MaiorEstimativa(entregas);
    // The deliveries are collected here before the trip's list is created. A database error in the
    // middle of the loop therefore leaves the trip with its header members and no half-filled
    // list.
    std::vector<Object> listaEntregas;
    listaEntregas.reserve(entregas.Tamanho());
    double valorViagem = 0;
    for (size_t e = 0; e < entregas.Tamanho(); ++e)
        listaEntregas.push_back(CarregarEntrega(db, contrato, entregas, e, romaneio, estimativaEntregas, valorViagem));
    viagem.SpecifyList("Entregas");
    for (Object& entrega : listaEntregas)
        viagem.Append("Entregas") = std::move(entrega);
    // Set after the loop because the sum is complete only then. A load list with a header but no
    // deliveries ends with an empty list, the value "0.0" and the 1899 fallback as its window.
    viagem.Set("Valor", SomaServico(valorViagem))
        .Set("EstimativaInicio", Momento(estimativaEntregas))
        .Set("EstimativaFim", Momento(estimativaEntregas));
}

} // namespace ne::logistics::entregas
