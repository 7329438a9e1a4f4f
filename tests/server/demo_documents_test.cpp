// The demo's people and documents as a clerk types them back: every CNPJ and
// CPF has its check digits, and every NF-e and CT-e access key has its own
// and says what the row that carries it says (state, month of issue, issuer,
// model, series and number), the keys inside stored XML documents included.
// Each failure names the table, the column and the row. And the demo
// purchases close to the states they were made for.
#include "core/string_utils.h"
#include "core/u_vorna_fiscal.h"
#include "platform/data/query.h"
#include "server/demo_documents.h"
#include "support/stand_in_db.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namespace ne;

class DemoDocuments : public ::testing::Test {
protected:
    // The demo as the host makes it: with the documents the demo's services serve.
    DemoDocuments() { server::LigaDemoAosServicos(standIn.Db(), QStringLiteral("/nenhuma")); }

    test::StandInDb standIn;

    // Runs `sql` on the module's alias and calls `row` on each row.
    template <class Row>
    void ForEachRow(const QString& sql, Row&& row)
    {
        data::Query query;
        query.SetDatabaseName(QStringLiteral("Data_Base"));
        query.SQL().SetText(sql);
        query.Open();
        for (query.First(); !query.Eof(); query.Next())
            row(query);
    }
};

QString Onde(const char* tabela, const char* coluna, const QString& linha)
{
    return QStringLiteral("%1.%2, linha %3").arg(QString::fromLatin1(tabela), QString::fromLatin1(coluna), linha);
}

TEST_F(DemoDocuments, EveryCnpjAndCpfHasItsCheckDigits)
{
    const struct {
        const char* tabela;
        const char* coluna;
        const char* chave;
        const char* condicao;
    } colunas[] = {
        // Company 3 is Paraguayan: its tax number is a RUC.
        {"VORNA_FIS.EMPRESA", "CGC", "CODIGO_EMPRESA", "ID_PAIS = 1"},
        {"VORNA_MAT.FORNECEDOR", "CGC", "CODIGO_FORNECEDOR", nullptr},
        {"VORNA_MAT.FORNECEDOR", "CGC_MATRIZ", "CODIGO_FORNECEDOR", nullptr},
        {"VORNA_FIN.CLIENTE", "CGC", "CODIGO_CLIENTE", nullptr},
        {"VORNA_FIN.CLIENTE", "CGC_MATRIZ", "CODIGO_CLIENTE", nullptr},
        // A foreign partner keeps its own country's document there.
        {"VORNA_VEN.ENTIDADE", "CPF_CNPJ", "ID_ENTIDADE", "NVL(ID_PAIS, 1) = 1"},
        {"VORNA_VEN.TRANSPORTADORA", "CGC", "SEQUENCIAL_TRANSPORTADORA", nullptr},
        {"VORNA_PEC.PECUARISTA", "CPF_CNPJ", "ID_ENTIDADE", nullptr},
        {"VORNA_PEC.PECUARISTA", "CNPJ", "ID_ENTIDADE", nullptr},
        {"VORNA_PEC.PROPRIEDADE_RURAL", "CNPJ_PROPRIEDADE", "ID_PROPRIEDADE_RURAL", nullptr},
        {"VORNA_FIS.MDE_CONSULTARETORNO", "CNPJ_EMITENTE", "ID_MDE_CONSULTARETORNO", nullptr},
        {"VORNA_FIS.MDE_CONSULTARETORNO", "CNPJ_DESTINATARIO", "ID_MDE_CONSULTARETORNO", nullptr},
        {"VORNA_FIN.TITULO_PAGAR_MODALIDADE", "CNPJ_CPF_FAVORECIDO", "ID_TITULO_PAGAR_MODALIDADE", nullptr},
        {"VORNA_FIN.TITULO_PAGAR_MODALIDADE", "CNPJ_CPF_PAGADOR", "ID_TITULO_PAGAR_MODALIDADE", nullptr},
        {"VORNA_FIN.TITULO_PAGAR_MODALIDADE", "CNPJ_CPF_SACADOR", "ID_TITULO_PAGAR_MODALIDADE", nullptr},
        {"VORNA_FRO.PROPRIETARIO", "CNPJ_CPF", "CODIGO_PROPRIETARIO", nullptr},
        // The drivers of the manifests and of the CT-e.
        {"VORNA_FIS.MDFE_MOTORISTA", "CPF", "ID_MDFE_MOTORISTA", nullptr},
        {"VORNA_FIS.CTE_MOTORISTA", "CPF", "ID_CTE_MOTORISTA", nullptr},
    };
    int lidos = 0;
    for (const auto& c : colunas) {
        // The names are this table's, never outside input.
        QString sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 IS NOT NULL")
                          .arg(QString::fromLatin1(c.chave), QString::fromLatin1(c.coluna),
                               QString::fromLatin1(c.tabela));
        if (c.condicao)
            sql += QStringLiteral(" AND ") + QString::fromLatin1(c.condicao);
        ForEachRow(sql, [&](data::Query& q) {
            ++lidos;
            const QString valor = q.Fields(1).AsString();
            const QString digitos = core::SomenteNumeros(valor);
            const bool valido = digitos.size() == 14 ? core::ValidaCNPJ(valor) : core::ValidaCPF(valor);
            EXPECT_TRUE(valido) << Onde(c.tabela, c.coluna, q.Fields(0).AsString()).toStdString() << ": "
                                << valor.toStdString();
        });
    }
    EXPECT_GT(lidos, 20) << "the demo's partners were read";
}

// What one row says of the document whose key it holds.
struct Documento {
    QString onde;
    QString chave;
    int uf = 0;
    QString emitente;  // empty: the row does not say
    QDateTime emissao;
    int modelo = 0;
    int serie = 0;
    double numero = 0;
};

TEST_F(DemoDocuments, EveryAccessKeyIsValidAndAgreesWithItsDocument)
{
    std::vector<Documento> documentos;
    // Each query gives key, issuer's state code, issuer's CNPJ, issue date,
    // model, series and number; an invoice without a supplier, or whose key
    // names the company (a producer's cattle bought on the company's own
    // entry NF-e), is the company's own issue.
    const struct {
        const char* tabela;
        const char* coluna;
        const char* sql;
    } fontes[] = {
        {"VORNA_MAT.NOTA_ENTRADA", "CHAVE_ACESSO_NFE",
         "SELECT N.SEQUENCIAL_NOTA_ENTRADA, N.CHAVE_ACESSO_NFE, "
         "CASE WHEN SUBSTR(N.CHAVE_ACESSO_NFE, 7, 14) = VORNA.SO_NUMERO(E.CGC) THEN UE.CODIGO_ORGAO_SEFAZ "
         "ELSE NVL(UF.CODIGO_ORGAO_SEFAZ, UE.CODIGO_ORGAO_SEFAZ) END, "
         "CASE WHEN SUBSTR(N.CHAVE_ACESSO_NFE, 7, 14) = VORNA.SO_NUMERO(E.CGC) THEN E.CGC ELSE NVL(F.CGC, E.CGC) END, "
         "N.DATA_EMISSAO, M.CODIGO, N.SERIE, N.NOTA_ENTRADA "
         "FROM VORNA_MAT.NOTA_ENTRADA N JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
         "JOIN VORNA_MAT.ESTADO UE ON UE.UF = E.UF "
         "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
         "LEFT JOIN VORNA_MAT.ESTADO UF ON UF.UF = F.UF "
         "LEFT JOIN VORNA_FIS.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = N.ID_MODELO_DOCUMENTO_EFD "
         "WHERE N.CHAVE_ACESSO_NFE IS NOT NULL"},
        {"VORNA_FIS.MDE_CONSULTARETORNO", "CHAVE",
         "SELECT D.ID_MDE_CONSULTARETORNO, D.CHAVE, TO_NUMBER(SUBSTR(D.CHAVE, 1, 2)), D.CNPJ_EMITENTE, "
         "D.DATA_EMISSAO, DECODE(D.TIPO_CONSULTA, 'CTE', '57', '55'), D.SERIE, D.NNF "
         "FROM VORNA_FIS.MDE_CONSULTARETORNO D"},
        {"VORNA_VEN.ITEM_MULTICTE", "CTE_CHAVE_ACESSO",
         "SELECT I.ID_ITEM_MULTICTE, I.CTE_CHAVE_ACESSO, UF.CODIGO_ORGAO_SEFAZ, F.CGC, N.DATA_EMISSAO, '57', "
         "N.SERIE, N.NUMERO_DOCUMENTO "
         "FROM VORNA_VEN.ITEM_MULTICTE I JOIN VORNA_VEN.MULTICTE N ON N.ID_MULTICTE = I.ID_MULTICTE "
         "JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
         "JOIN VORNA_MAT.ESTADO UF ON UF.UF = F.UF"},
        // The company's freight documents do not record their carrier.
        {"VORNA_FIS.CTE", "CHAVE_ACESSO",
         "SELECT C.ID_CTE, C.CHAVE_ACESSO, TO_NUMBER(SUBSTR(C.CHAVE_ACESSO, 1, 2)), NULL, C.DATA_EMISSAO, '57', "
         "C.SERIE, C.NUMERO_CTE FROM VORNA_FIS.CTE C WHERE C.CHAVE_ACESSO IS NOT NULL"},
    };
    for (const auto& f : fontes)
        ForEachRow(QString::fromLatin1(f.sql), [&](data::Query& q) {
            documentos.push_back({Onde(f.tabela, f.coluna, q.Fields(0).AsString()), q.Fields(1).AsString(),
                                  int(q.Fields(2).AsInteger()), q.Fields(3).AsString(), q.Fields(4).AsDateTime(),
                                  q.Fields(5).AsString().toInt(), q.Fields(6).AsString().toInt(),
                                  q.Fields(7).AsFloat()});
        });
    // Keys kept without the document's data: their digit and their issuer.
    const struct {
        const char* tabela;
        const char* coluna;
        const char* chave;
    } soChaves[] = {
        {"VORNA_NFE.NOTA_FISCAL", "CHAVE_ACESSO", "ID_NOTA_FISCAL"},
        {"VORNA_NFE.HISTORICO_MANIFESTO", "CHAVE_ACESSO", "ID_HISTORICO_MANIFESTO"},
        {"VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS", "CHAVE_ACESSO", "ID_NOTA_ENTRADA_DOCUMENTOS"},
        {"VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS", "CHAVE_CTE", "ID_NOTA_ENTRADA_DOCUMENTOS"},
        {"VORNA_MAT.NOTA_SAIDA", "CHAVE_ACESSO", "SEQUENCIAL_NOTA_SAIDA"},
        {"VORNA_FIS.MDFE", "CHAVE_ACESSO", "ID_MDFE"},
        {"VORNA_PDV.CUPOM", "CHAVE_ACESSO", "ID_CUPOM"},
    };
    for (const auto& c : soChaves)
        ForEachRow(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 IS NOT NULL")
                       .arg(QString::fromLatin1(c.chave), QString::fromLatin1(c.coluna), QString::fromLatin1(c.tabela)),
                   [&](data::Query& q) {
                       documentos.push_back({Onde(c.tabela, c.coluna, q.Fields(0).AsString()), q.Fields(1).AsString()});
                   });
    // A stored document's key is the row's, and its issuer is the key's.
    static const QRegularExpression idDocumento(QStringLiteral(R"(Id="(?:NFe|CTe)(\d{44})\")"));
    static const QRegularExpression cnpjEmitente(QStringLiteral(R"(<emit>\s*<CNPJ>(\d{14})</CNPJ>)"));
    ForEachRow(QStringLiteral("SELECT ID_XMLNFE, CHAVE, ARQUIVO_XML FROM VORNA_FIS.MDE_XMLNFE UNION ALL "
                              "SELECT ID_NOTA_FISCAL, CHAVE_ACESSO, ARQUIVO_NFE FROM VORNA_NFE.NOTA_FISCAL "
                              "WHERE ARQUIVO_NFE LIKE '%<protNFe%'"),
               [&](data::Query& q) {
        const QString onde = Onde("VORNA_FIS.MDE_XMLNFE", "ARQUIVO_XML", q.Fields(0).AsString());
        const QString xml = q.Fields(2).AsString();
        const QString chave = idDocumento.match(xml).captured(1);
        EXPECT_EQ(chave, q.Fields(1).AsString()) << onde.toStdString();
        EXPECT_EQ(cnpjEmitente.match(xml).captured(1), chave.mid(6, 14)) << onde.toStdString();
        documentos.push_back({onde, chave});
    });

    for (const Documento& d : documentos) {
        QString mensagem;
        // A row that does not say who issued it is checked against the
        // key's own issuer, whose CNPJ must then be right by itself.
        const QString emitente = d.emitente.isEmpty() ? d.chave.mid(6, 14) : d.emitente;
        core::ValidaChaveAcesso(d.chave, d.uf, d.emissao.isValid() ? emitente : QString(), d.emissao, d.modelo,
                                d.serie, d.numero, {}, mensagem);
        EXPECT_TRUE(mensagem.isEmpty()) << d.onde.toStdString() << ": " << d.chave.toStdString() << "\n"
                                        << mensagem.toStdString();
        EXPECT_TRUE(core::ValidaCNPJ(d.chave.mid(6, 14)))
            << d.onde.toStdString() << ": the key's issuer " << d.chave.mid(6, 14).toStdString();
        // SEFAZ refuses a numeric code equal to the document's number.
        EXPECT_NE(d.chave.mid(35, 8).toLongLong(), d.chave.mid(25, 9).toLongLong())
            << d.onde.toStdString() << ": " << d.chave.toStdString();
    }
    EXPECT_GT(documentos.size(), size_t(10)) << "the demo's documents were read";
}

// The close of the demo's purchases: 3188 has no items in a stock category
// (mandatory, 'D'), 771 was weighed at the gate below what it invoices (a
// warning, 'V'), 45871 and 46120 have nothing to show ('F').
TEST_F(DemoDocuments, TheDemoInvoicesCloseToTheStatesTheyWereMadeFor)
{
    const struct {
        double sequencial;
        const char* estado;
    } notas[] = {{3, "D"}, {4, "V"}, {1, "F"}, {21, "F"}};
    for (const auto& nota : notas) {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("NOTA")).SetAsFloat(nota.sequencial);
        standIn.Db().ExecSQL(QStringLiteral("BEGIN VORNA_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA(:NOTA); END;"), params);
        // As the invoice window derives it from the open divergences.
        const std::vector<QVariant> tipo = standIn.Db().SelectRow(
            QStringLiteral("SELECT NVL(MAX(DECODE(TIPO, 'O', 2, 'A', 1, 0)), 0) FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA "
                           "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA AND SITUACAO <> 'R'"),
            params);
        const QString estado = QStringLiteral("FVD").mid(tipo.front().toInt(), 1);
        EXPECT_EQ(estado, QString::fromLatin1(nota.estado)) << "nota " << nota.sequencial;
    }
}

} // namespace
