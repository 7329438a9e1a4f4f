#include "payables/lista_titulos_pagar.h"

#include "payables/consulta_pagar.h"

#include "core/u_vorna_db.h"
#include "forms/criterio_sql.h"
#include "platform/data/query.h"

#include <QDate>
#include <QRegularExpression>

#include <iterator>
#include <optional>

namespace ne::payables {
namespace {

// Every condition stands on a line of its own between its markers: the
// search rewrites the comparison of its line only.
const QString kSql = QStringLiteral(R"(/*PRG #4043*/ SELECT T.*,
 E.CODIGO_ESPECIE, E.DESCRICAO DESCRICAO_ESPECIE_TITULO, I.CIFRA, I.MASCARA, I.DESCRICAO DESCRICAO_INDICE,
 NVL(F.RAZAO_SOCIAL, C.RAZAO_SOCIAL) RAZAO_SOCIAL_FORNECEDOR, NVL(F.CGC, C.CGC) CGC_FORNECEDOR,
 NVL(T.CODIGO_CLIENTE, T.CODIGO_FORNECEDOR) CODIGO_CLIENTE_FORNECEDOR,
 F.RAZAO_SOCIAL FAVORECIDO, NVL(VE.FANTASIA, F.RAZAO_SOCIAL) NOME_FANTASIA_FORNECEDOR,
 EM.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA, EL.RAZAO_SOCIAL RAZAO_SOCIAL_LOCAL,
 VORNA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE) VALOR_LIQUIDO,
 CASE WHEN T.CODIGO_INDICE <> (SELECT CV.MOEDA_NACIONAL FROM VORNA.CONFIG_VORNA CV)
  THEN (T.VALOR - ROUND(NVL(VORNA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE), 0), 2)) * NVL(VORNA_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE), 1)
  ELSE VORNA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE) END VALOR_ATUALIZADO,
 CASE WHEN T.CODIGO_INDICE <> (SELECT CV.MOEDA_NACIONAL FROM VORNA.CONFIG_VORNA CV)
  THEN T.VALOR - ROUND(NVL(VORNA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE), 0), 2)
  ELSE VORNA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE) / NVL(NULLIF(VORNA_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE), 0), 1) END VALOR_ATUALIZADO_DOLAR,
 NVL(VORNA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE), 0) VALOR_LIQUIDO_DOLAR,
 VORNA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR) VALOR_ABERTO,
 T.VALOR VALOR_TOTAL, CAST(NULL AS VARCHAR2(40)) COTACAO_DIA,
 DECODE(T.SITUACAO_APROVACAO, 'N', 'Pendente', 'V', 'Vistado', 'A', 'Aprovado', 'R', 'Não Aprovado', 'Pendente') SITUACAO,
 (SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR_APROVACAO AV WHERE AV.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND AV.TIPO = 'V') EXISTE_VISTO,
 (SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR_APROVACAO AA WHERE AA.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND AA.TIPO = 'A') EXISTE_APROVACAO,
 CASE WHEN T.DATA_BAIXA IS NULL AND EXISTS (SELECT 1 FROM VORNA_FIN.TITULO_PAGAR_MODALIDADE M JOIN VORNA_FIN.ITEM_PAGAMENTO_ELETRONICO IPE ON IPE.ID_TITULO_PAGAR_MODALIDADE = M.ID_TITULO_PAGAR_MODALIDADE WHERE M.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND IPE.RETORNO IS NULL) THEN 1 ELSE 0 END RETORNO,
 CASE WHEN (SELECT COUNT(DISTINCT MD.DESCRICAO_MODALIDADE) FROM VORNA_FIN.TITULO_PAGAR_MODALIDADE MD WHERE MD.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) > 1 THEN 'DIVERSAS' ELSE (SELECT MAX(MD.DESCRICAO_MODALIDADE) FROM VORNA_FIN.TITULO_PAGAR_MODALIDADE MD WHERE MD.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) END DESCRICAO_MODALIDADE_PAGAMENTO,
 CASE WHEN (SELECT COUNT(DISTINCT PG.CODIGO_BANCO) FROM VORNA_FIN.PAGAMENTO_TITULO PG WHERE PG.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) > 1 THEN 'DIVERSOS' ELSE TO_CHAR((SELECT MAX(PG.CODIGO_BANCO) FROM VORNA_FIN.PAGAMENTO_TITULO PG WHERE PG.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)) END CODIGO_BANCO_PAGAMENTO,
 CASE WHEN (SELECT COUNT(DISTINCT PG.DOCUMENTO) FROM VORNA_FIN.PAGAMENTO_TITULO PG WHERE PG.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) > 1 THEN 'DIVERSOS' ELSE (SELECT MAX(PG.DOCUMENTO) FROM VORNA_FIN.PAGAMENTO_TITULO PG WHERE PG.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) END DOCUMENTO_PAGAMENTO,
 CASE WHEN (SELECT COUNT(DISTINCT PG.CODIGO_AGENCIA) FROM VORNA_FIN.PAGAMENTO_TITULO PG WHERE PG.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) > 1 THEN 'DIVERSAS' ELSE TO_CHAR((SELECT MAX(PG.CODIGO_AGENCIA) FROM VORNA_FIN.PAGAMENTO_TITULO PG WHERE PG.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)) END CODIGO_AGENCIA_PAGAMENTO,
 CASE WHEN (SELECT COUNT(DISTINCT PG.NUMERO_CONTA) FROM VORNA_FIN.PAGAMENTO_TITULO PG WHERE PG.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) > 1 THEN 'DIVERSAS' ELSE (SELECT MAX(PG.NUMERO_CONTA) FROM VORNA_FIN.PAGAMENTO_TITULO PG WHERE PG.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) END NUMERO_CONTA_PAGAMENTO,
 (SELECT MAX(AP.USUARIO) FROM VORNA_FIN.TITULO_PAGAR_APROVACAO AP WHERE AP.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND AP.TIPO = 'V' AND AP.ID_TITULO_PAGAR_APROVACAO = (SELECT MAX(AP2.ID_TITULO_PAGAR_APROVACAO) FROM VORNA_FIN.TITULO_PAGAR_APROVACAO AP2 WHERE AP2.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND AP2.TIPO = 'V')) USUARIO_VISTO,
 (SELECT TO_CHAR(MAX(AP.DATA), 'DD/MM/YYYY HH24:MI:SS') FROM VORNA_FIN.TITULO_PAGAR_APROVACAO AP WHERE AP.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND AP.TIPO = 'V') DATA_VISTO,
 (SELECT MAX(AP.USUARIO) FROM VORNA_FIN.TITULO_PAGAR_APROVACAO AP WHERE AP.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND AP.TIPO = 'A' AND AP.ID_TITULO_PAGAR_APROVACAO = (SELECT MAX(AP2.ID_TITULO_PAGAR_APROVACAO) FROM VORNA_FIN.TITULO_PAGAR_APROVACAO AP2 WHERE AP2.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND AP2.TIPO = 'A')) USUARIO_APROVACAO,
 (SELECT TO_CHAR(MAX(AP.DATA), 'DD/MM/YYYY HH24:MI:SS') FROM VORNA_FIN.TITULO_PAGAR_APROVACAO AP WHERE AP.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND AP.TIPO = 'A') DATA_APROVACAO,
 F.CODIGO_BANCO CODIGO_BANCO_F, F.CODIGO_AGENCIA CODIGO_AGENCIA_F, F.DIGITO_AGENCIA DIGITO_AGENCIA_F,
 F.CONTA_CORRENTE_FORNECEDOR CONTA_CORRENTE_F, F.DIGITO_CONTA_CORRENTE DIGITO_CONTA_CORRENTE_F,
 0 CONTRATO_CAMBIO,
 (SELECT MAX(INV.ID_ORDEM_VENDA) FROM VORNA_MAT.NOTA_ENTRADA_INVOICE NEI JOIN VORNA_VEN.INVOICE INV ON INV.ID_INVOICE = NEI.ID_INVOICE WHERE NEI.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA) NUMERO_ORDEM_VENDA,
 (SELECT MAX(OV.NUMERO_REFERENCIA_FRIGORIFICO) FROM VORNA_MAT.NOTA_ENTRADA_INVOICE NEI JOIN VORNA_VEN.INVOICE INV ON INV.ID_INVOICE = NEI.ID_INVOICE JOIN VORNA_VEN.ORDEM_VENDA OV ON OV.ID_ORDEM_VENDA = INV.ID_ORDEM_VENDA WHERE NEI.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA) NUMERO_REFERENCIA_FRIGORIFICO,
 (SELECT MAX(OV.NUMERO_REFERENCIA_CLIENTE) FROM VORNA_MAT.NOTA_ENTRADA_INVOICE NEI JOIN VORNA_VEN.INVOICE INV ON INV.ID_INVOICE = NEI.ID_INVOICE JOIN VORNA_VEN.ORDEM_VENDA OV ON OV.ID_ORDEM_VENDA = INV.ID_ORDEM_VENDA WHERE NEI.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA) NUMERO_REFERENCIA_CLIENTE,
 FV.RAZAO_SOCIAL RAZAO_FAVORECIDO, FV.CGC CGC_FAVORECIDO, CCE.CODIGO_BANCO || '-' || BF.NOME BANCO_FAV,
 CCE.AGENCIA || '-' || CCE.DIGITO_AGENCIA CODIGO_AGENCIA_FAV, CCE.CONTA || '-' || CCE.DIGITO_CONTA CONTA_CORRENTE_FAV,
 CCE.CODIGO_BANCO CODIGO_BANCO_FAVORECIDO_CCE, CCE.AGENCIA AGENCIA_FAVORECIDO_CCE, CCE.DIGITO_AGENCIA DIGITO_AGENCIA_CCE,
 CCE.CONTA CONTA_FAVORECIDO_CCE, CCE.DIGITO_CONTA DIGITO_CONTA_FAVORECIDO_CCE,
 CCE.TIPO_PESSOA_FAVORECIDO TIPO_PESSOA_FAVORECIDO_CCE,
 :ABERTO P_ABERTO, :VENCIDO P_VENCIDO, :LIQUIDADO P_LIQUIDADO, :CHAVE P_CHAVE, :USUARIO USUARIO, :EMPRESA P_EMPRESA,
 :RETORNO_PAGFOR P_RETORNO_PAGFOR
FROM VORNA_FIN.TITULO_PAGAR T
 JOIN VORNA_FIN.INDICE I ON I.CODIGO_INDICE = T.CODIGO_INDICE
 JOIN VORNA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO
 JOIN VORNA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = T.CODIGO_EMPRESA
 JOIN VORNA_FIS.EMPRESA EL ON EL.CODIGO_EMPRESA = T.CODIGO_EMPRESA_LOCAL
 LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR
 LEFT JOIN VORNA_VEN.V_ENTIDADE VE ON VE.ID_ENTIDADE = F.ID_ENTIDADE
 LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE
 LEFT JOIN VORNA_MAT.FORNECEDOR FV ON FV.CODIGO_FORNECEDOR = T.CODIGO_FAVORECIDO
 LEFT JOIN VORNA_FIN.CONTA_CORRENTE_ENTIDADE CCE ON CCE.ID_CONTA_CORRENTE_ENTIDADE = T.ID_CONTA_CORRENTE_ENTIDADE
 LEFT JOIN VORNA_FIN.BANCO BF ON BF.CODIGO_BANCO = CCE.CODIGO_BANCO
WHERE T.CODIGO_EMPRESA IN (SELECT P1.CODIGO_EMPRESA FROM VORNA.EMPRESAS_PERMITIDAS P1)
 AND T.CODIGO_EMPRESA_LOCAL IN (SELECT P2.CODIGO_EMPRESA FROM VORNA.EMPRESAS_PERMITIDAS P2)
/*CRITERIO-A(I)*/ AND T.DATA_BAIXA IS NULL /*CRITERIO-A(F)*/
/*CRITERIO-B(I)*/ AND TRUNC(T.DATA_VENCIMENTO) >= :HOJE /*CRITERIO-B(F)*/
/*CRITERIO-C(I)*/ AND TRUNC(T.DATA_VENCIMENTO) < :HOJE /*CRITERIO-C(F)*/
/*CRITERIO-D(I)*/ AND T.DATA_BAIXA > TO_DATE('01/01/1500', 'DD/MM/YYYY') /*CRITERIO-D(F)*/
/*CRITERIO-E(I)*/ AND T.CODIGO_EMPRESA = :EMPRESA /*CRITERIO-E(F)*/
/*CRITERIO-F(I)*/ AND (TRUNC(T.DATA_VENCIMENTO) >= :HOJE OR T.DATA_BAIXA IS NOT NULL) /*CRITERIO-F(F)*/
/*CRITERIO-U(I)*/ AND T.USUARIO_CRIACAO = :USUARIO /*CRITERIO-U(F)*/
/*CRITERIO-U2(I)*/ AND T.SEQUENCIAL_ESPECIE_TITULO IN (SELECT ETU.ID_ESPECIE_TITULO FROM VORNA_FIN.ESPECIE_TITULO_USUARIO ETU WHERE ETU.USUARIO = :USUARIO) /*CRITERIO-U2(F)*/
/*CRITERIO-R(I)*/ AND T.DATA_BAIXA IS NULL AND EXISTS (SELECT 1 FROM VORNA_FIN.TITULO_PAGAR_MODALIDADE MR JOIN VORNA_FIN.ITEM_PAGAMENTO_ELETRONICO IR ON IR.ID_TITULO_PAGAR_MODALIDADE = MR.ID_TITULO_PAGAR_MODALIDADE WHERE MR.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND IR.RETORNO IS NULL) /*CRITERIO-R(F)*/
/*CRITERIO-00(I)*/ AND T.NUMERO_TITULO = :NUMERO_TITULO /*CRITERIO-00(F)*/
/*CRITERIO-01(I)*/ AND T.SEQUENCIAL_TITULO_PAGAR = :CHAVE /*CRITERIO-01(F)*/
/*CRITERIO-02(I)*/ AND E.CODIGO_ESPECIE = :CODIGO_ESPECIE /*CRITERIO-02(F)*/
/*CRITERIO-03(I)*/ AND T.NUMERO_TITULO_BANCO = :NUMERO_TITULO_BANCO /*CRITERIO-03(F)*/
/*CRITERIO-04(I)*/ AND F.RAZAO_SOCIAL = :FAVORECIDO /*CRITERIO-04(F)*/
/*CRITERIO-05(I)*/ AND NVL(VE.FANTASIA, F.RAZAO_SOCIAL) = :NOME_FANTASIA /*CRITERIO-05(F)*/
/*CRITERIO-06(I)*/ AND TRUNC(T.DATA_EMISSAO) = :DATA_EMISSAO /*CRITERIO-06(F)*/
/*CRITERIO-07(I)*/ AND TRUNC(T.DATA_VENCIMENTO) = :DATA_VENCIMENTO /*CRITERIO-07(F)*/
/*CRITERIO-08(I)*/ AND TRUNC(T.DATA_BAIXA) = :DATA_BAIXA /*CRITERIO-08(F)*/
/*CRITERIO-09(I)*/ AND T.VALOR = :VALOR /*CRITERIO-09(F)*/
/*CRITERIO-10(I)*/ AND TO_CHAR(T.CODIGO_FORNECEDOR) = :CODIGO_FORNECEDOR /*CRITERIO-10(F)*/
/*CRITERIO-11(I)*/ AND TO_CHAR((SELECT MAX(INV2.ID_ORDEM_VENDA) FROM VORNA_MAT.NOTA_ENTRADA_INVOICE NEI2 JOIN VORNA_VEN.INVOICE INV2 ON INV2.ID_INVOICE = NEI2.ID_INVOICE WHERE NEI2.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA)) = :NUMERO_ORDEM_VENDA /*CRITERIO-11(F)*/
/*CRITERIO-12(I)*/ AND (SELECT MAX(OV2.NUMERO_REFERENCIA_FRIGORIFICO) FROM VORNA_MAT.NOTA_ENTRADA_INVOICE NEI2 JOIN VORNA_VEN.INVOICE INV2 ON INV2.ID_INVOICE = NEI2.ID_INVOICE JOIN VORNA_VEN.ORDEM_VENDA OV2 ON OV2.ID_ORDEM_VENDA = INV2.ID_ORDEM_VENDA WHERE NEI2.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA) = :NUMERO_REFERENCIA_FRIGORIFICO /*CRITERIO-12(F)*/
/*CRITERIO-13(I)*/ AND (SELECT MAX(OV2.NUMERO_REFERENCIA_CLIENTE) FROM VORNA_MAT.NOTA_ENTRADA_INVOICE NEI2 JOIN VORNA_VEN.INVOICE INV2 ON INV2.ID_INVOICE = NEI2.ID_INVOICE JOIN VORNA_VEN.ORDEM_VENDA OV2 ON OV2.ID_ORDEM_VENDA = INV2.ID_ORDEM_VENDA WHERE NEI2.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA) = :NUMERO_REFERENCIA_CLIENTE /*CRITERIO-13(F)*/)");

const QStringList kTodosBlocos = {
    "CRITERIO-A",  "CRITERIO-B",  "CRITERIO-C",  "CRITERIO-D",  "CRITERIO-E",  "CRITERIO-F",
    "CRITERIO-U",  "CRITERIO-U2", "CRITERIO-R",  "CRITERIO-00", "CRITERIO-01", "CRITERIO-02",
    "CRITERIO-03", "CRITERIO-04", "CRITERIO-05", "CRITERIO-06", "CRITERIO-07", "CRITERIO-08",
    "CRITERIO-09", "CRITERIO-10", "CRITERIO-11", "CRITERIO-12", "CRITERIO-13"};

// The parameter of each search field, in the order of the field box.
const char* const kParametrosPesquisa[] = {
    "NUMERO_TITULO", "CHAVE",      "CODIGO_ESPECIE", "NUMERO_TITULO_BANCO", "FAVORECIDO",        "NOME_FANTASIA",
    "DATA_EMISSAO",  "DATA_VENCIMENTO", "DATA_BAIXA", "VALOR",              "CODIGO_FORNECEDOR", "NUMERO_ORDEM_VENDA",
    "NUMERO_REFERENCIA_FRIGORIFICO", "NUMERO_REFERENCIA_CLIENTE"};

bool Comparativo(int campo)
{
    const auto c = CampoPesquisaTitulo(campo);
    return c == CampoPesquisaTitulo::Chave || c == CampoPesquisaTitulo::DataEmissao ||
           c == CampoPesquisaTitulo::DataVencimento || c == CampoPesquisaTitulo::DataBaixa ||
           c == CampoPesquisaTitulo::Valor;
}

bool DeData(int campo)
{
    return campo >= int(CampoPesquisaTitulo::DataEmissao) && campo <= int(CampoPesquisaTitulo::DataBaixa);
}

bool Numerico(int campo)
{
    return campo == int(CampoPesquisaTitulo::Chave) || campo == int(CampoPesquisaTitulo::Valor);
}

QString NomeBloco(int campo)
{
    return QStringLiteral("CRITERIO-%1").arg(campo, 2, 10, QLatin1Char('0'));
}

// A number as the user types it: "1.234,56", "1234,56" or "1234.56".
std::optional<double> LeNumero(const QString& texto)
{
    QString t = texto.trimmed();
    if (t.contains(u','))
        t = t.remove(u'.').replace(u',', u'.');
    static const QRegularExpression numero(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    if (!numero.match(t).hasMatch())
        return std::nullopt;
    return t.toDouble();
}

QVariant ValorPesquisa(int campo, const QString& texto)
{
    // A pasted NUL is invisible and no database keeps it: the clerk is told
    // what to remove, before any statement runs.
    if (texto.contains(QChar(u'\0')))
        throw ERecusaTitulo(QStringLiteral("O texto pesquisado contém o caractere nulo (código 0), que não pode ser "
                                           "pesquisado; apague o conteúdo e digite-o novamente."),
                            true);
    if (Numerico(campo)) {
        const std::optional<double> numero = LeNumero(texto);
        if (!numero)
            throw ERecusaTitulo(QStringLiteral("Informe um número para pesquisar por ") +
                                    CamposPesquisaTitulo().at(campo) + QStringLiteral("."),
                                true);
        return *numero;
    }
    if (DeData(campo)) {
        const QDate data = QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
        if (!data.isValid())
            throw ERecusaTitulo(QStringLiteral("Informe uma data válida (dd/mm/aaaa) para pesquisar por ") +
                                    CamposPesquisaTitulo().at(campo) + QStringLiteral("."),
                                true);
        return QDateTime(data, QTime(0, 0));
    }
    return texto;
}

// The comparison of the field's line: '=' becomes LIKE (its pattern escaped
// by "\") for the searches inside a text, else the chosen operator.
void AplicaOperadorPesquisa(data::Query& query, const QString& bloco, const QString& operador)
{
    const bool like = operador == u"Contendo" || operador == u"Iniciado" || operador == u"Finalizado";
    const QStringList validos = {"=", "<", "<=", ">", ">=", "<>"};
    const QString sql = like ? QStringLiteral("LIKE") : (validos.contains(operador) ? operador : QStringLiteral("="));
    QStringList linhas = query.SQL().Lines();
    for (QString& linha : linhas)
        if (linha.contains(bloco)) {
            linha.replace(QStringLiteral(" = :"), u' ' + sql + QStringLiteral(" :"));
            if (like)
                linha.replace(QStringLiteral(" /*") + bloco + QStringLiteral("(F)*/"),
                              QStringLiteral(" ESCAPE '\\' /*") + bloco + QStringLiteral("(F)*/"));
        }
    query.SQL().Assign(linhas);
}

} // namespace

QStringList CamposPesquisaTitulo()
{
    return {"Numero_Titulo", "Sequencial_Titulo_Pagar", "Codigo_Especie", "Numero_Titulo_Banco", "Favorecido",
            "Nome_Fantasia_Fornecedor", "Data_Emissao", "Data_Vencimento", "Data_Baixa", "Valor",
            QStringLiteral("Código Fornecedor"), "No. Ordem Venda", QStringLiteral("No. Referência Frigorifico"),
            QStringLiteral("No. Referência Cliente")};
}

QStringList OperadoresPesquisaTitulo(int campo)
{
    if (campo >= 0 && Comparativo(campo))
        return {"=", "<", "<=", ">", ">=", "<>"};
    return {"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"};
}

QStringList BlocosSituacao(bool aberto, bool liquidado, bool vencido)
{
    if (aberto && !liquidado && !vencido)
        return {"A", "B"};
    if (aberto && liquidado && !vencido)
        return {"F"};
    if (aberto && !liquidado && vencido)
        return {"A"};
    if (!aberto && liquidado && !vencido)
        return {"D"};
    if (!aberto && liquidado && vencido)
        return {"C"};
    if (!aberto && !liquidado && vencido)
        return {"A", "C"};
    return {};
}

const QString& SqlListaTitulos()
{
    return kSql;
}

bool RestringeTitulosUsuario()
{
    const QVariant visualiza = Escalar(QStringLiteral("SELECT VISUALIZAR_TITULO_PAGAR FROM VORNA_RH.FUNCIONARIO "
                                                      "WHERE USERNAME = :USUARIO"),
                                       {{"USUARIO", core::UsuarioAtual().trimmed()}});
    return visualiza.isNull() || visualiza.toInt() == 0;
}

void PreparaListaTitulos(data::Query& query, const FiltroTitulos& filtro)
{
    const bool pesquisa = filtro.campo >= 0 && filtro.campo < int(std::size(kParametrosPesquisa)) &&
                          !filtro.texto.trimmed().isEmpty();
    QString texto = filtro.texto.trimmed();
    if (filtro.caixa == CaixaPesquisa::Maiusculas)
        texto = texto.toUpper();
    else if (filtro.caixa == CaixaPesquisa::Minusculas)
        texto = texto.toLower();
    // The value first: a text the field cannot hold changes nothing.
    QVariant valor = pesquisa ? ValorPesquisa(filtro.campo, texto) : QVariant();
    if (pesquisa && !Comparativo(filtro.campo)) {
        // A "%" or "_" typed is looked for as itself, not as a wildcard.
        const QString padrao = forms::EscapaLike(texto);
        if (filtro.operador == u"Contendo")
            valor = u'%' + padrao + u'%';
        else if (filtro.operador == u"Iniciado")
            valor = padrao + u'%';
        else if (filtro.operador == u"Finalizado")
            valor = u'%' + padrao;
    }

    query.Close();
    query.SQL().SetText(kSql);
    core::AtivaBlocosSQL(query, kTodosBlocos, false);
    const QString usuario = core::UsuarioAtual().trimmed().toUpper();
    QStringList blocos;
    if (RestringeTitulosUsuario())
        blocos << QStringLiteral("CRITERIO-U");
    blocos << QStringLiteral("CRITERIO-U2");
    if (filtro.empresa != 0)
        blocos << QStringLiteral("CRITERIO-E");
    if (filtro.pagFor)
        blocos << QStringLiteral("CRITERIO-R");
    // A key names one payable whatever its state.
    if (filtro.chave != 0)
        blocos << QStringLiteral("CRITERIO-01");
    else
        for (const QString& b : BlocosSituacao(filtro.aberto, filtro.liquidado, filtro.vencido))
            blocos << QStringLiteral("CRITERIO-") + b;
    if (pesquisa)
        blocos << NomeBloco(filtro.campo);
    core::AtivaBlocosSQL(query, blocos, true);
    if (pesquisa)
        AplicaOperadorPesquisa(query, NomeBloco(filtro.campo), filtro.operador);

    const auto sn = [](bool marcado) { return marcado ? QStringLiteral("S") : QStringLiteral("N"); };
    query.ParamByName(u"HOJE").SetAsDateTime(QDateTime(core::DataHoraServidor().date(), QTime(0, 0)));
    query.ParamByName(u"USUARIO").SetAsString(usuario);
    query.ParamByName(u"ABERTO").SetAsString(sn(filtro.aberto));
    query.ParamByName(u"LIQUIDADO").SetAsString(sn(filtro.liquidado));
    query.ParamByName(u"VENCIDO").SetAsString(sn(filtro.vencido));
    query.ParamByName(u"CHAVE").SetAsFloat(filtro.chave);
    query.ParamByName(u"EMPRESA").SetAsFloat(filtro.empresa);
    query.ParamByName(u"RETORNO_PAGFOR").SetAsInteger(filtro.pagFor ? 1 : 0);
    if (pesquisa)
        query.ParamByName(QString::fromLatin1(kParametrosPesquisa[filtro.campo])).SetValue(valor);
}

} // namespace ne::payables
