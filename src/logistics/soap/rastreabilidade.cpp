#include "logistics/soap/rastreabilidade.h"

#include "platform/data/params.h"
#include "platform/data/valores_sql.h"
#include "platform/data/query.h"
#include "platform/net/net_error.h"
#include "platform/net/soap_envio_xml.h"
#include "platform/ui/prompts.h"
#include "platform/util/format.h"
#include "platform/util/settings.h"
#include "payments/integracao_rest.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <pugixml.hpp>

#include <cstring>

namespace ne::logistics::rastreabilidade {
namespace {

using data::Database;
using data::Params;

using Valores = data::ValoresSql;

std::vector<std::vector<QVariant>> Linhas(Database& db, const QString& sql, const Valores& valores)
{
    return db.SelectRows(sql, valores.params);
}

// The clients that take part: the order's client or any client of its head
// office. The build and the send use the same rule.
const char* const kParticipa =
    "EXISTS (SELECT 1 FROM VORNA_FIN.CLIENTE M WHERE NVL(M.CGC_MATRIZ, M.CGC) = NVL(C.CGC_MATRIZ, C.CGC) "
    "AND M.ATIVO_SAFE_TRACE = 1)";

struct Parametros {
    bool integra = false;
    QString url, usuario, senha, destinatario, espacoNomes;
    double autoTexto = 0;
};

Parametros LeParametros(Database& db, int empresa)
{
    Valores v;
    v.Num("EMPRESA", empresa);
    const auto linhas = Linhas(db,
                               QStringLiteral("SELECT INTEGRA_SAFE_TRACE, URL_SAFE_TRACE, USUARIO_SAFE_TRACE, "
                                              "SENHA_SAFE_TRACE, DESTINATARIO_SAFE_TRACE, ID_AUTO_TEXTO_SAFE_TRACE, "
                                              "NAMESPACE_SAFE_TRACE FROM VORNA_VEN.PARAMETROS "
                                              "WHERE CODIGO_EMPRESA = :EMPRESA"),
                               v);
    Parametros p;
    if (linhas.empty())
        return p;
    const auto& l = linhas.front();
    p.integra = l[0].toInt() == 1;
    p.url = l[1].toString();
    p.usuario = l[2].toString().trimmed();
    p.senha = l[3].toString().trimmed();
    p.destinatario = l[4].toString();
    p.autoTexto = l[5].toDouble();
    p.espacoNomes = l[6].toString().trimmed();
    return p;
}

qint64 Inteiro64(const QString& texto, const char* campo)
{
    bool ok = false;
    const qint64 valor = texto.trimmed().toLongLong(&ok);
    if (!ok)
        throw ERastreabilidade(QStringLiteral("'%1' não é um número válido (%2)").arg(texto, QLatin1String(campo)));
    return valor;
}

QString Digitos(const QString& texto)
{
    QString d;
    for (QChar c : texto)
        if (c.isDigit())
            d += c;
    return d;
}

QString Utc(const QVariant& data)
{
    return data.isNull() || data.toString().isEmpty() ? QString() : data.toString() + QStringLiteral(" UTC");
}

// The slaughter and boning records behind production tables `tabelas`
// (distinct keys, in box order). Branch 1: quarters of animals slaughtered
// here; branch 3: meat boned again from an earlier boning, traced through
// that boning's quarters. Dates as the service reads them.
const char* const kEntradaCampos = R"(TO_CHAR(LA.DATA, 'YYYY-MM-DD HH24:MI:SS') DATA_ABATE, LA.SEQUENCIA LOTE_ABATE,
       RA.SEQUENCIA_ABATE, RA.SEXO, Q.BANDA, RA.NUMERO_DENTES, QC.DESCRICAO ACABAMENTO,
       DECODE(Q.BANDA, 1, CP.PESO1, CP.PESO2) PESO_CARCACA, F.DESCRICAO NOME_QUARTO, E.SIF, E.RAZAO_SOCIAL, E.CGC,
       E.UF, E.CIDADE, PRR.DESCRICAO NOME_PROPRIEDADE,
       DECODE(PRR.CNPJ_PROPRIEDADE, NULL, ET.NOME, PRR.DESCRICAO) RAZAO_PROPRIEDADE,
       NVL(PRR.CNPJ_PROPRIEDADE, ET.CPF_CNPJ) CNPJ_PROPRIEDADE, CD.UF UF_PROPRIEDADE, PRR.NIRF, CD.NOME MUNICIPIO,
       CD.LATITUDE, CD.LONGITUDE, PRR.NUMERO_CAR, PRR.ID_PROPRIEDADE_RURAL,
       (SELECT MAX(NFP.NUMERO_NOTA_FISCAL_PRODUTOR) FROM VORNA_PEC.NOTA_FISCAL_PRODUTOR%L NFP
         WHERE NFP.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO) NF_PROPRIEDADE,
       (SELECT MAX(G.NUMERO_GTA) FROM VORNA_PEC.GTA%L G
          JOIN VORNA_PEC.RECEBIMENTO_GADO%L RG ON RG.ID_RECEBIMENTO_GADO = G.ID_RECEBIMENTO_GADO
         WHERE RG.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO) GTA,
       LE.CODIGO_SIF SIF_DESOSSA,
       (SELECT MAX(GE.DESCRICAO) FROM VORNA_PEC.ITEM_RECEBIMENTO_GADO%L IRG
          JOIN VORNA_PEC.RECEBIMENTO_GADO%L RG2 ON RG2.ID_RECEBIMENTO_GADO = IRG.ID_RECEBIMENTO_GADO
          JOIN VORNA_PEC.ESPECIE%L ES ON ES.ID_ESPECIE = IRG.ID_ESPECIE
          JOIN VORNA_PEC.GRUPO_ESPECIE%L GE ON GE.ID_GRUPO_ESPECIE = ES.ID_GRUPO_ESPECIE
         WHERE RG2.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO) TIPO_PROTEINA)";

const char* const kCadeiaAbate = R"(
  JOIN VORNA_PEC.REGISTRO_ABATE%L RA ON RA.ID_REGISTRO_ABATE = Q.ID_REGISTRO_ABATE
  JOIN VORNA_PEC.CARCACA_PESAGEM%L CP ON CP.ID_REGISTRO_ABATE = RA.ID_REGISTRO_ABATE
  LEFT JOIN VORNA_PEC.QUALIDADE_CARCACA%L QC ON QC.ID_QUALIDADE_CARCACA = CP.ID_QUALIDADE_CARCACA
  JOIN VORNA_PEC.LOTE_ABATE%L LA ON LA.ID_LOTE_ABATE = RA.ID_LOTE_ABATE
  JOIN VORNA_PEC.ORDEM_COMPRA_GADO%L OC ON OC.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO
  JOIN VORNA_PEC.PROPRIEDADE_RURAL%L PRR ON PRR.ID_PROPRIEDADE_RURAL = OC.ID_PROPRIEDADE_RURAL
  JOIN VORNA_FIS.EMPRESA%L E ON E.CODIGO_EMPRESA = RA.CODIGO_EMPRESA)";

// The slaughter side read here (`link` empty) or at a plant's link.
QString CamposEntrada(const QString& link)
{
    return QString::fromUtf8(kEntradaCampos).replace(QStringLiteral("%L"), link);
}
QString CadeiaAbate(const QString& link)
{
    return QString::fromUtf8(kCadeiaAbate).replace(QStringLiteral("%L"), link);
}

// Branch 1 (and, with a link, the same boning read at the origin plant)
// and branch 3, restricted to the tables `emTabelas`.
QString SqlEntradas(const QString& emTabelas, const QString& link)
{
    const auto desossa = [&](const QString& sufixo) {
        return QStringLiteral("SELECT TP.ID_TABELA_PCP NUMERO_PEDIDO, "
                              "TO_CHAR(PD.DATA_MOVIMENTO, 'YYYY-MM-DD HH24:MI:SS') DATA_DESOSSA, "
                              "PD.ID_PESAGEM_DESOSSA LOTE_DESOSSA, ") +
               CamposEntrada(sufixo) + QStringLiteral(R"(
  FROM VORNA_PCP.TABELA_PCP TP
  JOIN VORNA_PCP.FAMILIA F ON F.ID_FAMILIA = TP.ID_FAMILIA
  JOIN VORNA_PCP.ORDEM_PRODUCAO OP ON OP.ID_TABELA_PCP = TP.ID_TABELA_PCP
  JOIN VORNA_PEC.PESAGEM_DESOSSA PD ON PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO AND PD.ID_REGISTRO_ABATE IS NOT NULL
  JOIN VORNA_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA
  JOIN VORNA_PEC.QUARTEAMENTO Q ON Q.ID_QUARTEAMENTO = LE.ID_QUARTEAMENTO)") +
               CadeiaAbate(sufixo) + QStringLiteral(R"(
  LEFT JOIN VORNA_VEN.ENTIDADE%1 ET ON ET.ID_ENTIDADE = PRR.ID_ENTIDADE
  LEFT JOIN VORNA_FIN.CEP%1 CEP ON CEP.CEP = PRR.CEP
  LEFT JOIN VORNA_FIN.CIDADE%1 CD ON CD.CODIGO_CIDADE = CEP.CODIGO_CIDADE
 WHERE TP.ID_TABELA_PCP IN ()").arg(sufixo) +
               emTabelas + u')';
    };
    QString sql = QStringLiteral("SELECT DISTINCT * FROM (") + desossa(QString());
    if (!link.isEmpty())
        sql += QStringLiteral("\nUNION ALL\n") + desossa(u'@' + link);
    sql += QStringLiteral(R"(
UNION ALL
SELECT OPCMENOR.ID_TABELA_PCP, TO_CHAR(PDCMENOR.DATA_MOVIMENTO, 'YYYY-MM-DD HH24:MI:SS'), PDCMENOR.ID_PESAGEM_DESOSSA, )") +
           CamposEntrada(QString()) + QStringLiteral(R"(
  FROM VORNA_PCP.TABELA_PCP TP
  JOIN VORNA_PCP.FAMILIA F ON F.ID_FAMILIA = TP.ID_FAMILIA
  JOIN VORNA_PCP.ORDEM_PRODUCAO OP ON OP.ID_TABELA_PCP = TP.ID_TABELA_PCP
  JOIN VORNA_PEC.PESAGEM_DESOSSA PD ON PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO AND PD.ID_REGISTRO_ABATE IS NULL
  JOIN VORNA_PCP.LOTE_ENTRADA LE ON LE.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA
  JOIN VORNA_PCP.ORDEM_PRODUCAO OPCMENOR ON OPCMENOR.ID_TABELA_PCP = LE.ID_TABELA_PCP
  JOIN VORNA_PEC.PESAGEM_DESOSSA PDCMENOR ON PDCMENOR.ID_ORDEM_PRODUCAO = OPCMENOR.ID_ORDEM_PRODUCAO
  JOIN VORNA_PCP.LOTE_ENTRADA LEC ON LEC.ID_LOTE_ENTRADA = PDCMENOR.ID_LOTE_ENTRADA
  JOIN VORNA_PEC.QUARTEAMENTO Q ON Q.ID_QUARTEAMENTO = LEC.ID_QUARTEAMENTO)") +
           CadeiaAbate(QString()) + QStringLiteral(R"(
  LEFT JOIN VORNA_VEN.ENTIDADE ET ON ET.ID_ENTIDADE = OC.ID_ENTIDADE_PROPRIETARIO
  JOIN VORNA_FIN.CEP CEP ON CEP.CEP = PRR.CEP
  JOIN VORNA_FIN.CIDADE CD ON CD.CODIGO_CIDADE = CEP.CODIGO_CIDADE
 WHERE TP.ID_TABELA_PCP IN ()") + emTabelas + QStringLiteral(")) X ORDER BY 1, 3");
    return sql;
}

// The link of the plant the order's raw material was received from, through
// either boning path; empty when none. A link that is not a plain name is
// refused: it becomes part of the statement's text.
QString LinkOrigem(Database& db, const QString& emTabelas, const Valores& valores)
{
    const auto linhas = Linhas(db, QStringLiteral(R"(SELECT MIN(U.DBLINK) FROM VORNA.UNIDADE U
 WHERE U.DBLINK IS NOT NULL AND U.CODIGO_EMPRESA IN (
   SELECT CIR.CODIGO_EMPRESA_ORIGEM FROM VORNA_VEN.CONSISTENCIA_ITEM_RECEPCAO CIR
     JOIN VORNA_PCP.LOTE_ENTRADA LR ON LR.ID_ITEM_RECEPCAO_PRODUTO = CIR.ID_ITEM_RECEPCAO_PRODUTO
     JOIN VORNA_PEC.PESAGEM_DESOSSA PD ON PD.ID_LOTE_ENTRADA = LR.ID_LOTE_ENTRADA
     JOIN VORNA_PCP.ORDEM_PRODUCAO OP ON OP.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO
    WHERE OP.ID_TABELA_PCP IN ()") + emTabelas + QStringLiteral(R"()
   UNION
   SELECT CIR.CODIGO_EMPRESA_ORIGEM FROM VORNA_VEN.CONSISTENCIA_ITEM_RECEPCAO CIR
     JOIN VORNA_PCP.LOTE_ENTRADA LR ON LR.ID_ITEM_RECEPCAO_PRODUTO = CIR.ID_ITEM_RECEPCAO_PRODUTO
     JOIN VORNA_PEC.PESAGEM_DESOSSA PDC ON PDC.ID_LOTE_ENTRADA = LR.ID_LOTE_ENTRADA
     JOIN VORNA_PCP.ORDEM_PRODUCAO OPC ON OPC.ID_ORDEM_PRODUCAO = PDC.ID_ORDEM_PRODUCAO
     JOIN VORNA_PCP.LOTE_ENTRADA LE ON LE.ID_TABELA_PCP = OPC.ID_TABELA_PCP
     JOIN VORNA_PEC.PESAGEM_DESOSSA PD ON PD.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA
     JOIN VORNA_PCP.ORDEM_PRODUCAO OP ON OP.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO
    WHERE OP.ID_TABELA_PCP IN ()") + emTabelas + QStringLiteral("))"),
                               valores);
    const QString link = linhas.empty() ? QString() : linhas.front().front().toString().trimmed().toUpper();
    static const QRegularExpression nome(QStringLiteral("^[A-Z][A-Z0-9_]{0,29}$"));
    if (!link.isEmpty() && !nome.match(link).hasMatch())
        throw ERastreabilidade(QStringLiteral("Link de banco de dados inválido para a unidade de origem: %1").arg(link));
    return link;
}

QString TextoCampo(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return FloatToStr(v.toDouble());
    return v.toString();
}

void MontaEntradas(Database& db, PedidoRastreado& p, const QList<double>& tabelas)
{
    if (tabelas.isEmpty())
        return;
    // Each key bound once, under a name of the program's own.
    Valores v;
    QStringList marcas;
    for (int i = 0; i < tabelas.size(); ++i) {
        const QString nome = QStringLiteral("TABELA%1").arg(i);
        v.params.CreateParam(data::ftFloat, nome).SetAsFloat(tabelas[i]);
        marcas << u':' + nome;
    }
    const QString emTabelas = marcas.join(QStringLiteral(", "));
    const QString link = LinkOrigem(db, emTabelas, v);
    for (const auto& l : Linhas(db, SqlEntradas(emTabelas, link), v)) {
        EntradaRastreada e;
        e.numeroPedido = TextoCampo(l[0]);
        e.dataDesossa = Utc(l[1]);
        e.loteDesossa = TextoCampo(l[2]);
        e.dataAbate = Utc(l[3]);
        e.loteAbate = TextoCampo(l[4]);
        e.sequencialAbateLote = TextoCampo(l[5]);
        e.sexo = TextoCampo(l[6]);
        e.idBanda = TextoCampo(l[7]);
        e.qtdeDentes = l[8].toInt();
        e.acabamento = TextoCampo(l[9]);
        e.pesoCarcacaQuente = l[10].isNull() ? QString() : PesoRastreado(l[10].toDouble());
        e.nomeQuarto = TextoCampo(l[11]);
        e.sifFrigorifico = TextoCampo(l[12]);
        e.razaosocialFrigorifico = TextoCampo(l[13]);
        e.cnpjFrigorifico = Inteiro64(Digitos(l[14].toString()), "cnpjFrigorifico");
        e.ufFrigorifico = TextoCampo(l[15]);
        e.municipioFrigorifico = TextoCampo(l[16]);
        e.nomePropriedade = TextoCampo(l[17]);
        e.razaoSocialPropriedade = TextoCampo(l[18]);
        e.cnpjPropriedade = Inteiro64(Digitos(l[19].toString()), "cnpjPropriedade");
        e.ufPropriedade = TextoCampo(l[20]);
        e.nirfPropriedade = TextoCampo(l[21]);
        e.municipioPropriedade = TextoCampo(l[22]);
        e.latitudePropriedade = TextoCampo(l[23]);
        e.longitudePropriedade = TextoCampo(l[24]);
        e.CAR = TextoCampo(l[25]);
        e.codPropriedade = TextoCampo(l[26]);
        e.nfPropriedade = TextoCampo(l[27]);
        e.GTA = TextoCampo(l[28]);
        e.sifDesossa = TextoCampo(l[29]);
        // The order's protein is the species group of the last entry read.
        p.tipoProteina = TextoCampo(l[30]);
        p.entradas.push_back(std::move(e));
    }
}

// Without slaughter records here, a box's slaughter date and inspection
// number come from its batch's production order or reception item.
std::pair<QString, QString> AbateSemRegistro(Database& db, double lote)
{
    Valores v;
    v.Num("LOTE", lote);
    const auto linhas = Linhas(
        db,
        QStringLiteral("SELECT TO_CHAR(NVL(LE.DATA_ABATE, OP.DATA_ABATE), 'YYYY-MM-DD'), OP.SIF "
                       "FROM VORNA_PCP.LOTE_ENTRADA LE JOIN VORNA_PCP.ORDEM_PRODUCAO OP ON OP.ID_TABELA_PCP = LE.ID_TABELA_PCP "
                       "WHERE LE.ID_LOTE_ENTRADA = :LOTE AND LE.ID_ITEM_RECEPCAO_PRODUTO IS NULL "
                       "UNION ALL "
                       "SELECT TO_CHAR(NVL(LE.DATA_ABATE, IRP.DATA_ABATE), 'YYYY-MM-DD'), IRP.SIF "
                       "FROM VORNA_PCP.LOTE_ENTRADA LE JOIN VORNA_VEN.ITEM_RECEPCAO_PRODUTO IRP "
                       "ON IRP.ID_ITEM_RECEPCAO_PRODUTO = LE.ID_ITEM_RECEPCAO_PRODUTO WHERE LE.ID_LOTE_ENTRADA = :LOTE"),
        v);
    if (linhas.empty())
        return {};
    return {Utc(linhas.front()[0]), TextoCampo(linhas.front()[1])};
}

PedidoRastreado MontaPedido(Database& db, const std::vector<QVariant>& linhaPedido, bool comRegistroAbate)
{
    PedidoRastreado p;
    const double pedido = linhaPedido[0].toDouble();
    p.numeroPedido = QString::number(pedido, 'f', 0);
    p.sifFrigorifico = linhaPedido[1].toString();
    p.emailRetorno = linhaPedido[2].toString();
    Valores v;
    v.Num("PEDIDO", pedido);
    const auto caixas = Linhas(
        db,
        QStringLiteral(
            "SELECT NVL((SELECT MAX(EAN.EAN) FROM VORNA_VEN.PRODUTO_EAN EAN WHERE EAN.SEQUENCIAL_PRODUTO = "
            "PR.SEQUENCIAL_PRODUTO AND EAN.PADRAO = '13' AND EAN.CODIGO_EMPRESA = P.CODIGO_EMPRESA), PR.CODIGO_BARRA), "
            "PR.DESCRICAO, IPL.PESO, LE.NUMERO_CAIXA, TO_CHAR(LE.DATA_PRODUCAO, 'YYYY-MM-DD HH24:MI:SS'), "
            "TO_CHAR(LE.DATA_ABATE, 'YYYY-MM-DD'), LE.CODIGO_SIF, NS.NOTA_SAIDA, LE.ID_PALLET_EXPEDICAO, C.CGC, "
            "LE.ID_LOTE_ENTRADA, LE.ID_TABELA_PCP "
            "FROM VORNA_PCP.LOTE_ENTRADA LE "
            "JOIN VORNA_VEN.ITEM_PEDIDO_LOTE IPL ON IPL.ID_ITEM_PEDIDO_LOTE = LE.ID_ITEM_PEDIDO_LOTE "
            "JOIN VORNA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO "
            "JOIN VORNA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
            "JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO "
            "JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
            "JOIN VORNA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
            "WHERE P.SEQUENCIAL_PEDIDO = :PEDIDO AND %1 ORDER BY LE.NUMERO_CAIXA, NS.NOTA_SAIDA")
            .arg(QLatin1String(kParticipa)),
        v);
    QList<double> tabelas;
    for (const auto& l : caixas) {
        if (!l[11].isNull() && !tabelas.contains(l[11].toDouble()))
            tabelas << l[11].toDouble();
        CaixaRastreada c;
        c.numeroPedido = p.numeroPedido.left(10);
        c.codigoProduto = Inteiro64(l[0].toString().left(13), "codigoProduto");
        c.nomeProduto = l[1].toString().left(25);
        c.pesoLiquidoProduto = PesoRastreado(l[2].toDouble());
        c.idCaixa = QString::number(l[3].toDouble(), 'f', 0).left(15);
        c.dataDesossa = Utc(l[4]);
        c.loteDesossa.inter = Utc(l[5]);
        c.sifFrigorifico = l[6].isNull() ? QString() : QString::number(l[6].toDouble(), 'f', 0);
        c.numeroNota = l[7].isNull() ? QString() : QString::number(l[7].toDouble(), 'f', 0);
        c.palete = l[8].isNull() ? QString() : QString::number(l[8].toDouble(), 'f', 0);
        c.cnpjDestino = Inteiro64(Digitos(l[9].toString()), "cnpjDestino");
        if (!comRegistroAbate) {
            const auto [abate, sif] = AbateSemRegistro(db, l[10].toDouble());
            c.loteDesossa.inter = abate;
            c.sifFrigorifico = sif;
        }
        p.caixas.push_back(std::move(c));
    }
    MontaEntradas(db, p, tabelas);
    return p;
}

std::vector<std::vector<QVariant>> Pedidos(Database& db, double romaneio)
{
    Valores v;
    v.Num("ROMANEIO", romaneio);
    return Linhas(db,
                  QStringLiteral("SELECT P.SEQUENCIAL_PEDIDO, E.SIF, PA.DESTINATARIO_SAFE_TRACE FROM VORNA_VEN.PEDIDO P "
                                 "JOIN VORNA_VEN.PARAMETROS PA ON PA.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
                                 "JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
                                 "JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
                                 "WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO AND PA.INTEGRA_SAFE_TRACE = 1 AND %1 "
                                 "ORDER BY P.SEQUENCIAL_PEDIDO")
                      .arg(QLatin1String(kParticipa)),
                  v);
}

void GravaXml(Database& db, const char* tabela, const char* chave, double valor, const QString& xml, const char* seq)
{
    Valores v;
    v.Num("CHAVE", valor).Memo("XML", xml);
    const long long alteradas = db.ExecSQL(
        QStringLiteral("UPDATE %1 SET XML_REMESSA = :XML, DATA_GERACAO = SYSDATE, USUARIO_GERACAO = USER "
                       "WHERE %2 = :CHAVE")
            .arg(QLatin1String(tabela), QLatin1String(chave)),
        v.params);
    if (alteradas == 0)
        db.ExecSQL(QStringLiteral("INSERT INTO %1 (%3, %2, XML_REMESSA, DATA_GERACAO, USUARIO_GERACAO, SITUACAO, "
                                  "ENVIADO_MANUAL) VALUES (%4.NEXTVAL, :CHAVE, :XML, SYSDATE, USER, 'E', 0)")
                       .arg(QLatin1String(tabela), QLatin1String(chave),
                            QLatin1String(std::strcmp(tabela, "VORNA_VEN.SAFETRACE") == 0 ? "ID_SAFETRACE"
                                                                                           : "ID_SAFETRACE_PEDIDO"),
                            QLatin1String(seq)),
                   v.params);
}

void Situacao(Database& db, double romaneio, const QString& situacao)
{
    Valores v;
    v.Num("ROMANEIO", romaneio).Txt("SITUACAO", situacao);
    db.ExecSQL(situacao == u"E"
                   ? QStringLiteral("UPDATE VORNA_VEN.SAFETRACE SET SITUACAO = :SITUACAO, DATA_ENVIO = SYSDATE, "
                                    "USUARIO_ENVIO = USER WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO")
                   : QStringLiteral("UPDATE VORNA_VEN.SAFETRACE SET SITUACAO = :SITUACAO "
                                    "WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO"),
               v.params);
}

// The stored XML of the order, read back on a connection of its own as the
// installation always did. A caller's open transaction holds rows that only
// its own connection sees: then the caller's connection reads them.
std::vector<std::vector<QVariant>> XmlGuardado(Database& db, const ConexaoRastreabilidade& conexao, const QString& sql,
                                               const Valores& valores)
{
    if (!conexao.segundaConexao || db.InTransaction())
        return Linhas(db, sql, valores);
    std::unique_ptr<Database> segunda = payments::ConexaoPropria(db, true);
    segunda->setObjectName(QStringLiteral("SafeTrace"));
    payments::AbreConexaoPropria(*segunda);
    Valores empresa;
    empresa.Num("EMPRESA", StrToFloatDef(db.ParamValue(u"DEFAULT COMPANY"), 1));
    segunda->ExecSQL(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:EMPRESA); END;"), empresa.params);
    auto linhas = Linhas(*segunda, sql, valores);
    segunda->Close();
    return linhas;
}

QString Envia(Database& db, const Parametros& par, const ConexaoRastreabilidade& conexao, double pedido)
{
    Valores v;
    v.Num("PEDIDO", pedido);
    const auto linhas =
        XmlGuardado(db, conexao,
               QStringLiteral("SELECT SP.XML_REMESSA FROM VORNA_VEN.SAFETRACE_PEDIDO SP "
                              "JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = SP.SEQUENCIAL_PEDIDO "
                              "JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
                              "WHERE SP.SEQUENCIAL_PEDIDO = :PEDIDO AND SP.XML_REMESSA IS NOT NULL AND %1")
                   .arg(QLatin1String(kParticipa)),
               v);
    QStringList respostas;
    for (const auto& l : linhas) {
        net::EnvioXml envio;
        envio.endereco = QUrl(par.url);
        envio.espacoNomes = par.espacoNomes.toUtf8();
        envio.xml = l[0].toString();
        envio.usuario = par.usuario;
        envio.senha = par.senha;
        envio.tempoConexaoMs = conexao.tempoConexaoMs;
        envio.tempoTotalMs = conexao.tempoTotalMs;
        envio.autoridades = conexao.autoridades;
        try {
            respostas << net::EnviarXml(envio);
        } catch (const net::ENetError& e) {
            throw ERastreabilidade(QStringLiteral("Falha na comunicação com o WebService Safe Trace ") + e.Message());
        }
    }
    return respostas.join(QStringLiteral(", "));
}

// The e-mail of a failed export, queued for the notification process.
void Notifica(Database& db, const Parametros& par, const QString& resposta, int empresa, double romaneio)
{
    Valores t;
    t.Num("AUTO_TEXTO", par.autoTexto);
    const auto texto = Linhas(db,
                              QStringLiteral("SELECT P.REMETENTE_DEFAULT, A.ID_PROCESSO_NOTIFICACAO, A.ASSUNTO, A.MENSAGEM "
                                             "FROM VORNA.AUTO_TEXTO A JOIN VORNA.PROCESSO_NOTIFICACAO P "
                                             "ON P.ID_PROCESSO_NOTIFICACAO = A.ID_PROCESSO_NOTIFICACAO "
                                             "WHERE A.ID_AUTO_TEXTO = :AUTO_TEXTO"),
                              t);
    Valores r;
    r.Num("ROMANEIO", romaneio);
    const auto id = Linhas(db,
                           QStringLiteral("SELECT ID_SAFETRACE FROM VORNA_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO"),
                           r);
    const std::vector<QVariant> vazio(4);
    const auto& a = texto.empty() ? vazio : texto.front();
    QString mensagem = a[3].toString();
    if (mensagem.isEmpty())
        mensagem = QStringLiteral("Falha ao enviar o XML de Integração Safe Trace para o romanenio <SEQUENCIAL_ROMANEIO>.");
    mensagem += resposta;
    mensagem.replace(QStringLiteral("<SEQUENCIAL_ROMANEIO>"), QString::number(romaneio, 'f', 0), Qt::CaseInsensitive);
    const QString assunto = a[2].toString().isEmpty() ? QStringLiteral("Falha envio/estrutura Integração Safe Trace")
                                                      : a[2].toString();
    Valores v;
    v.Num("EMPRESA", empresa)
        .Txt("REMETENTE", a[0].toString())
        .Txt("DESTINATARIO", par.destinatario)
        .Txt("ASSUNTO", assunto)
        .Txt("MENSAGEM", mensagem)
        .Txt("CHAVE", QString::number(id.empty() ? 0 : id.front().front().toDouble(), 'f', 0));
    v.params.CreateParam(data::ftFloat, QStringLiteral("PROCESSO")).SetValue(a[1]);
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, "
                              "USUARIO_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, "
                              "CODIGO_EMPRESA) VALUES (VORNA.SQ_NOTIFICACAO.NEXTVAL, :PROCESSO, TRUNC(SYSDATE), "
                              "TRIM(USER), 'E', :REMETENTE, :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, "
                              "'VORNA_VEN.SAFETRACE', :CHAVE, :EMPRESA)"),
               v.params);
}

// The object as the service reads it: one child per field in the order
// the service expects, an empty element for an empty text or a zero number.
class Escritor {
public:
    static void Texto(pugi::xml_node pai, const char* nome, const QString& valor)
    {
        pugi::xml_node n = pai.append_child(nome);
        if (!valor.isEmpty())
            n.text().set(valor.toUtf8().constData());
    }
    static void Numero(pugi::xml_node pai, const char* nome, qint64 valor)
    {
        Texto(pai, nome, valor == 0 ? QString() : QString::number(valor));
    }
    static void Pedido(pugi::xml_node pai, const PedidoRastreado& p)
    {
        pugi::xml_node n = pai.append_child("pedido");
        Texto(n, "tipoProteina", p.tipoProteina);
        Texto(n, "numeroPedido", p.numeroPedido);
        Texto(n, "emailRetorno", p.emailRetorno);
        Texto(n, "sifFrigorifico", p.sifFrigorifico);
        Texto(n, "siglaWebService", p.siglaWebService);
        pugi::xml_node entradas = n.append_child("entradas");
        for (const EntradaRastreada& e : p.entradas)
            Entrada(entradas.append_child("entrada"), e);
        pugi::xml_node caixas = n.append_child("caixas");
        for (const CaixaRastreada& c : p.caixas) {
            pugi::xml_node k = caixas.append_child("caixa");
            Texto(k, "codigoArquivo", QString::number(c.codigoArquivo));
            Texto(k, "numeroPedido", c.numeroPedido);
            Numero(k, "codigoProduto", c.codigoProduto);
            Texto(k, "nomeProduto", c.nomeProduto);
            Texto(k, "pesoLiquidoProduto", c.pesoLiquidoProduto);
            Texto(k, "idCaixa", c.idCaixa);
            Texto(k, "dataDesossa", c.dataDesossa);
            Texto(k.append_child("loteDesossa"), "inter", c.loteDesossa.inter);
            Texto(k, "sifFrigorifico", c.sifFrigorifico);
            Texto(k, "numeroNota", c.numeroNota);
            Texto(k, "palete", c.palete);
            Numero(k, "cnpjDestino", c.cnpjDestino);
        }
    }
    static void Entrada(pugi::xml_node k, const EntradaRastreada& e)
    {
        Texto(k, "codigoArquivo", QString::number(e.codigoArquivo));
        for (const auto& [nome, valor] : {std::pair{"numeroPedido", &e.numeroPedido}, {"dataAbate", &e.dataAbate},
                                          {"loteAbate", &e.loteAbate}, {"sequencialAbateLote", &e.sequencialAbateLote},
                                          {"sexo", &e.sexo}, {"idBanda", &e.idBanda}})
            Texto(k, nome, *valor);
        Texto(k, "qtdeDentes", QString::number(e.qtdeDentes));
        for (const auto& [nome, valor] :
             {std::pair{"acabamento", &e.acabamento}, {"pesoCarcacaQuente", &e.pesoCarcacaQuente},
              {"dataDesossa", &e.dataDesossa}, {"loteDesossa", &e.loteDesossa}, {"nomeQuarto", &e.nomeQuarto},
              {"sifFrigorifico", &e.sifFrigorifico}, {"razaosocialFrigorifico", &e.razaosocialFrigorifico}})
            Texto(k, nome, *valor);
        Numero(k, "cnpjFrigorifico", e.cnpjFrigorifico);
        for (const auto& [nome, valor] :
             {std::pair{"ufFrigorifico", &e.ufFrigorifico}, {"municipioFrigorifico", &e.municipioFrigorifico},
              {"nomePropriedade", &e.nomePropriedade}, {"razaoSocialPropriedade", &e.razaoSocialPropriedade}})
            Texto(k, nome, *valor);
        Numero(k, "cnpjPropriedade", e.cnpjPropriedade);
        for (const auto& [nome, valor] :
             {std::pair{"ufPropriedade", &e.ufPropriedade}, {"nirfPropriedade", &e.nirfPropriedade},
              {"municipioPropriedade", &e.municipioPropriedade}, {"latitudePropriedade", &e.latitudePropriedade},
              {"longitudePropriedade", &e.longitudePropriedade}, {"CAR", &e.CAR}, {"codPropriedade", &e.codPropriedade},
              {"nfPropriedade", &e.nfPropriedade}, {"GTA", &e.GTA}, {"sifDesossa", &e.sifDesossa}})
            Texto(k, nome, *valor);
    }
    static QString Documento(const pugi::xml_document& doc)
    {
        struct Saida : pugi::xml_writer {
            QByteArray texto;
            void write(const void* d, size_t n) override { texto.append(static_cast<const char*>(d), qsizetype(n)); }
        } saida;
        doc.save(saida, "", pugi::format_raw | pugi::format_no_empty_element_tags, pugi::encoding_utf8);
        return QString::fromUtf8(saida.texto);
    }
};

pugi::xml_document Declarado()
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    return doc;
}

} // namespace

ConexaoRastreabilidade ConexaoRastreabilidadeInstalacao()
{
    ConexaoRastreabilidade c;
    c.tempoConexaoMs =
        PositiveInstallationSetting("NE_SAFETRACE_TEMPO_CONEXAO_MS", QStringLiteral("safetrace/tempo_conexao_ms"), 10000);
    c.tempoTotalMs =
        PositiveInstallationSetting("NE_SAFETRACE_TEMPO_LIMITE_MS", QStringLiteral("safetrace/tempo_limite_ms"), 60000);
    c.autoridades = InstallationSetting("NE_SAFETRACE_CA_BUNDLE", QStringLiteral("safetrace/ca_bundle")).trimmed();
    return c;
}

QString PesoRastreado(double peso)
{
    QLocale ingles(QLocale::English, QLocale::UnitedStates);
    return ingles.toString(peso, 'f', 3).trimmed();
}

QString XmlPedido(const PedidoRastreado& pedido)
{
    pugi::xml_document doc = Declarado();
    Escritor::Pedido(doc, pedido);
    return Escritor::Documento(doc);
}

QString XmlRomaneio(const RomaneioRastreado& romaneio)
{
    pugi::xml_document doc = Declarado();
    pugi::xml_node pedidos = doc.append_child("pedidos");
    for (const PedidoRastreado& p : romaneio.pedidos)
        Escritor::Pedido(pedidos, p);
    return Escritor::Documento(doc);
}

namespace {

void ExigeParametrosSafeTrace(const Parametros& par)
{
    if (par.url.isEmpty())
        throw ERastreabilidade(QStringLiteral("URL do webservice não está parametrizado!"));
    if (par.usuario.isEmpty())
        throw ERastreabilidade(QStringLiteral("O Usuário do webservice não está parametrizado!"));
    if (par.senha.isEmpty())
        throw ERastreabilidade(QStringLiteral("A Senha do webservice não está parametrizado!"));
    if (par.destinatario.trimmed().isEmpty())
        throw ERastreabilidade(QStringLiteral(
            "O email do destinatário de Notificação em caso de falha de envio/estrutura não está parametrizado!"));
}

// The load list's XML (every order built so far) and the order's own, each
// failure told by what it was.
void GravaXmlsSafeTrace(Database& db, double romaneio, double idPedido, const RomaneioRastreado& todos,
                        const PedidoRastreado& pedido)
{
    QString xmlRomaneio;
    QString xmlPedido;
    try {
        xmlRomaneio = XmlRomaneio(todos);
        xmlPedido = XmlPedido(pedido);
    } catch (const std::exception& e) {
        throw ERastreabilidade(QStringLiteral("Erro na gravação do XML de Integração Safe Trace - Serialização dos dados - ") +
                               QString::fromUtf8(e.what()));
    }
    try {
        GravaXml(db, "VORNA_VEN.SAFETRACE", "SEQUENCIAL_ROMANEIO", romaneio, xmlRomaneio, "VORNA_VEN.SQ_SAFETRACE");
        GravaXml(db, "VORNA_VEN.SAFETRACE_PEDIDO", "SEQUENCIAL_PEDIDO", idPedido, xmlPedido,
                 "VORNA_VEN.SQ_SAFETRACE_PEDIDO");
    } catch (const ERastreabilidade&) {
        throw;
    } catch (const std::exception& e) {
        throw ERastreabilidade(QStringLiteral("Erro na gravação do XML de Integração Safe Trace ") +
                               QString::fromUtf8(e.what()));
    }
}

// A failed export leaves the load list pending and e-mails the notice; the
// notice's own failure is shown and never hides the export's.
void PendenteSafeTrace(Database& db, const Parametros& par, const QString& ultimaResposta, int empresa, double romaneio,
                       const ConexaoRastreabilidade& conexao)
{
    Situacao(db, romaneio, QStringLiteral("P"));
    try {
        Notifica(db, par, ultimaResposta, empresa, romaneio);
    } catch (const std::exception& erro) {
        ui::PromptService& prompts = conexao.prompts ? *conexao.prompts : ui::InteractivePrompts();
        try {
            prompts.Ask({.text = QStringLiteral("Erro ao gerar Notificação. Erro: ") + QString::fromUtf8(erro.what()),
                         .icon = ui::mtError,
                         .buttons = ui::mbOK,
                         .unattended = ui::mrOk});
        } catch (const std::exception&) {
            // Nobody to tell: the export's own error follows.
        }
    }
}

} // namespace

void IntegrarSafeTrace(Database& db, int empresa, double romaneio, const ConexaoRastreabilidade& conexao)
{
    const Parametros par = LeParametros(db, empresa);
    if (!par.integra)
        return;
    ExigeParametrosSafeTrace(par);
    QString ultimaResposta;
    try {
        RomaneioRastreado todos;
        const auto pedidos = Pedidos(db, romaneio);
        // Mode 'S' when this database keeps slaughter records, 'N' otherwise.
        const bool comRegistroAbate =
            pedidos.empty() ||
            !Linhas(db, QStringLiteral("SELECT 1 FROM VORNA_PEC.REGISTRO_ABATE FETCH FIRST 1 ROWS ONLY"), Valores())
                 .empty();
        for (const auto& linha : pedidos) {
            PedidoRastreado pedido;
            try {
                pedido = MontaPedido(db, linha, comRegistroAbate);
            } catch (const std::exception& e) {
                throw ERastreabilidade(QStringLiteral("Erro na geração dos dados de Integração Safe Trace: ") +
                                       QString::fromUtf8(e.what()));
            }
            todos.pedidos.push_back(pedido);
            GravaXmlsSafeTrace(db, romaneio, linha[0].toDouble(), todos, pedido);
            ultimaResposta = Envia(db, par, conexao, linha[0].toDouble());
            if (net::EnvioFalhou(ultimaResposta))
                throw ERastreabilidade(ultimaResposta + QStringLiteral(" Pedido: ") +
                                       QString::number(linha[0].toDouble(), 'f', 0));
            Situacao(db, romaneio, QStringLiteral("E"));
        }
    } catch (const std::exception& e) {
        const QString motivo = QString::fromUtf8(e.what());
        PendenteSafeTrace(db, par, ultimaResposta, empresa, romaneio, conexao);
        throw ERastreabilidade(QStringLiteral("Falha no envio do XML. Erro: ") + motivo);
    }
}

} // namespace ne::logistics::rastreabilidade
