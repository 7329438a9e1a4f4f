// The Supplier Pay steps of the load lists' NF-e on the stand-in, whose
// package records every call per note and refuses the calls a test scripts:
// invoice 8670 authorised, 8671 in FS-DA contingency still processing, 8672
// authorised for an order without a Supplier Pay transaction; all three of
// customer 501, whose credit Supplier Pay analyses.
#include "edoc/financeiro/supplier_pay.h"

#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/ganchos_nfe.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/test_database.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

namespace ne::edoc::financeiro {
namespace {

class SupplierPayTest : public ::testing::Test {
protected:
    SupplierPayTest()
    {
        Exec("UPDATE VORNA_FIN.CLIENTE SET FORMA_ANALISE_CREDITO = 2 WHERE CODIGO_CLIENTE = 501");
        Exec("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_PEDIDO, "
             "SUPPLIER_CODIGO_TRANSACAO) VALUES (8670, 1, 501, TRUNC(SYSDATE), 'SP-8670')");
        Exec("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, CODIGO_CLIENTE, DATA_PEDIDO) "
             "VALUES (8672, 1, 501, TRUNC(SYSDATE))");
        const struct {
            int id;
            const char* situacao;
            int forma;
            int pedido;
        } notas[] = {{8670, "A", 1, 8670}, {8671, "P", 5, 8670}, {8672, "A", 1, 8672}};
        for (const auto& n : notas) {
            Exec("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, FORMA_EMISSAO, "
                 "NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, ID_ENTIDADE_DEST, NOME_DEST, DATA_CRIACAO) "
                 "VALUES (:ID, 1, 1, :SITUACAO, :FORMA, :ID, '1', 1, 501, 'CLIENTE', SYSDATE)",
                 {{"ID", n.id}, {"SITUACAO", QString::fromLatin1(n.situacao)}, {"FORMA", n.forma}});
            Exec("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, ESPECIE, "
                 "CODIGO_CLIENTE, SITUACAO, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO) "
                 "VALUES (:ID, 1, :ID, '1', 'NFE', 501, 'I', :ID, :PEDIDO)",
                 {{"ID", n.id}, {"PEDIDO", n.pedido}});
        }
    }

    void Exec(const char* sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {})
    {
        data::Params params;
        for (const auto& [nome, valor] : valores)
            params.CreateParam(valor.metaType().id() == QMetaType::QString ? data::ftString : data::ftFloat,
                               QLatin1String(nome))
                .SetValue(valor);
        db.ExecSQL(QString::fromLatin1(sql), params);
    }
    void Recusa(int nota, const char* operacao, const char* texto)
    {
        Exec("INSERT INTO VORNA_VEN.SUPPLIER_PAY_RECUSA (ID_NOTA_FISCAL, OPERACAO, MENSAGEM) VALUES (:N, :O, :M)",
             {{"N", nota}, {"O", QString::fromLatin1(operacao)}, {"M", QString::fromUtf8(texto)}});
    }
    QStringList Chamadas()
    {
        return test::Rows(db, QStringLiteral("SELECT ID_NOTA_FISCAL, OPERACAO FROM VORNA_VEN.SUPPLIER_PAY_CHAMADA "
                                             "WHERE ID_NOTA_FISCAL BETWEEN 8670 AND 8699 ORDER BY 2, 1"));
    }
    QString Situacao(int nota)
    {
        return test::Rows(db, QStringLiteral("SELECT SITUACAO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :NOTA"),
                          ne::test::Valores({{"NOTA", nota}}))
            .value(0);
    }
    bool TemLinha(const QString& inicio, ui::LogColor cor) const
    {
        for (const ui::LogLine& linha : log.Lines())
            if (linha.text.startsWith(inicio) && linha.color == cor)
                return true;
        return false;
    }
    nfe::PedidoNFe Pedido(std::vector<double> ids) const
    {
        nfe::PedidoNFe pedido;
        pedido.codigoEmpresa = 1;
        pedido.aba = nfe::AbaNFe::Romaneio;
        pedido.idsNotas = std::move(ids);
        return pedido;
    }

    const bool aplicacao_ = (ui::App(), true);
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    ui::UnattendedPrompts ninguem;
    ui::RoadLog log{ninguem};
};

TEST_F(SupplierPayTest, AfterASendTheInvoicedNotesGoOutAndARefusedOneGoesBackToProcessing)
{
    Recusa(8672, "ENVIARFATURAMENTO", "Limite de crédito excedido");
    nfe::ExecutaGancho(nfe::GanchoNFe::PagamentosAposEnvio, Pedido({8670, 8671, 8672}), log);
    // The FS-DA note still processing is not invoiced while its analysis
    // type keeps such notes back; the refused one, back in processing, asks
    // for no slips.
    EXPECT_EQ(Chamadas(), (QStringList{"8670|ENVIARFATURAMENTO", "8670|SOLICITARBOLETOS"}))
        << log.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(TemLinha(QStringLiteral("Supplier Pay - Enviando Faturamento ...NFE 8670"), ui::LogColor::Black));
    EXPECT_TRUE(TemLinha(QStringLiteral("Supplier Pay - Faturamento OK"), ui::LogColor::Green));
    EXPECT_TRUE(TemLinha(QStringLiteral("Supplier Pay - Boletos Ok"), ui::LogColor::Green));
    EXPECT_EQ(Situacao(8672), u"P") << "sent again with the next resolve";
    EXPECT_TRUE(TemLinha(log.Texts().filter(QStringLiteral("Limite de crédito excedido")).value(0), ui::LogColor::Red));

    // The analysis type that sends FS-DA notes: the processing one goes too,
    // and a refusal of its slips leaves it as it was.
    Exec("UPDATE VORNA_FIN.TIPO_ANALISE_CREDITO SET SUPPLIER_ENVIO_NFE_FSDA = 1 WHERE ID_TIPO_ANALISE_CREDITO = 2");
    Exec("DELETE FROM VORNA_VEN.SUPPLIER_PAY_CHAMADA");
    Recusa(8671, "SOLICITARBOLETOS", "Boletos indisponíveis");
    supplierPayFaturamento({8671}, log);
    supplierPayBoletos({8671}, log);
    EXPECT_EQ(Chamadas(), QStringList{"8671|ENVIARFATURAMENTO"});
    EXPECT_EQ(Situacao(8671), u"P");
    EXPECT_TRUE(TemLinha(log.Texts().filter(QStringLiteral("Boletos indisponíveis")).value(0), ui::LogColor::Red));
}

TEST_F(SupplierPayTest, ARefusedPreAuthorisationStopsTheSendAtThatNote)
{
    Recusa(8671, "REVALIDARPREAUTORIZACAO", "Pré-autorização vencida");
    EXPECT_THROW(
        {
            try {
                nfe::ExecutaGancho(nfe::GanchoNFe::PagamentosAntesEnvio, Pedido({8670, 8671, 8672}), log);
            } catch (const std::exception& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Pré-autorização vencida")));
                throw;
            }
        },
        std::exception);
    // Every Supplier Pay note is checked, whatever its state, until the refusal.
    EXPECT_EQ(Chamadas(), QStringList{"8670|REVALIDARPREAUTORIZACAO"});
    EXPECT_TRUE(TemLinha(QStringLiteral("Supplier Pay - Pré-Autorizações - Ok"), ui::LogColor::Green));

    // A customer whose credit Supplier Pay does not analyse: no call, no line.
    Exec("UPDATE VORNA_FIN.CLIENTE SET FORMA_ANALISE_CREDITO = NULL WHERE CODIGO_CLIENTE = 501");
    ui::RoadLog vazio{ninguem};
    supplierPayPreAutorizacao({8670, 8671, 8672}, vazio);
    supplierPayFaturamento({8670, 8671, 8672}, vazio);
    EXPECT_TRUE(vazio.Lines().empty());
}

TEST_F(SupplierPayTest, ACancelledNoteIsCancelledThereOnceAndARefusalPutsItInProcessing)
{
    Exec("UPDATE VORNA_NFE.NOTA_FISCAL SET DATA_CANCELAMENTO = SYSDATE WHERE ID_NOTA_FISCAL IN (8670, 8672)");
    // After a resolve: the cancelled notes of orders with a transaction there.
    nfe::ExecutaGancho(nfe::GanchoNFe::PagamentosAposResolve, Pedido({8672, 8670}), log);
    EXPECT_EQ(Chamadas().filter(QStringLiteral("CANCELARFATURAMENTO")), QStringList{"8670|CANCELARFATURAMENTO"});
    EXPECT_TRUE(TemLinha(QStringLiteral("Supplier Pay - Cancelamento Ok"), ui::LogColor::Green));
    EXPECT_FALSE(db.InTransaction());
    supplierPayCancelamento(8670, log);
    EXPECT_EQ(Chamadas().filter(QStringLiteral("CANCELARFATURAMENTO")).size(), 1) << "cancelled there already";

    // Inside the caller's transaction the cancellation is the caller's to keep.
    Exec("UPDATE VORNA_NFE.NOTA_FISCAL SET DATA_CANCELAMENTO = SYSDATE WHERE ID_NOTA_FISCAL = 8671");
    db.StartTransaction();
    supplierPayCancelamento(8671, log);
    EXPECT_TRUE(db.InTransaction());
    db.Rollback();
    EXPECT_EQ(Chamadas().filter(QStringLiteral("CANCELARFATURAMENTO")).size(), 1);

    Recusa(8671, "CANCELARFATURAMENTO", "Faturamento já liquidado");
    EXPECT_THROW(supplierPayCancelamento(8671, log), std::exception);
    EXPECT_EQ(Situacao(8671), u"P");
    EXPECT_FALSE(db.InTransaction());
}

TEST_F(SupplierPayTest, ANoteJustCancelledHasItsInvoicingCancelledThere)
{
    Exec("UPDATE VORNA_NFE.NOTA_FISCAL SET DATA_CANCELAMENTO = SYSDATE WHERE ID_NOTA_FISCAL = 8670");
    nfe::ExecutaGancho(nfe::GanchoNFe::PagamentosAposCancelamento, Pedido({8670}), log);
    EXPECT_EQ(Chamadas(), QStringList{"8670|CANCELARFATURAMENTO"});
    EXPECT_TRUE(TemLinha(QStringLiteral("Supplier Pay - Cancelamento Ok"), ui::LogColor::Green));
}

// The demo's Supplier Pay customer 8800: its FS-DA note 8800, authorised on
// load list 8800, is invoiced and billed there after the list's send.
TEST_F(SupplierPayTest, TheDemoFsdaNoteOfTheSupplierPayCustomerIsInvoicedThere)
{
    nfe::ExecutaGancho(nfe::GanchoNFe::PagamentosAposEnvio, Pedido({8800}), log);
    EXPECT_EQ(test::Rows(db, QStringLiteral("SELECT OPERACAO FROM VORNA_VEN.SUPPLIER_PAY_CHAMADA "
                                            "WHERE ID_NOTA_FISCAL = 8800 ORDER BY 1")),
              (QStringList{"ENVIARFATURAMENTO", "SOLICITARBOLETOS"}))
        << log.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(TemLinha(QStringLiteral("Supplier Pay - Enviando Faturamento ...NFE 8800"), ui::LogColor::Black));
    EXPECT_TRUE(TemLinha(QStringLiteral("Supplier Pay - Boletos Ok"), ui::LogColor::Green));
    EXPECT_EQ(Situacao(8800), u"A");
}

} // namespace
} // namespace ne::edoc::financeiro
