// The titles the slip service registers carry the abatement their collection
// instructions grant, counted as the printed slips count it.
#include "edoc/boletos/boletos_rest.h"

#include "payments/boleto/selecao.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "support/stand_in_db.h"

#include <QMap>

#include <gtest/gtest.h>

namespace ne::edoc::boletos {
namespace {

TEST(TitulosPlugBoleto, TheAbatementIsWhatTheInstructionsTheBankTakesGrant)
{
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    // Invoice 8650's titles, at bank 237: the first granted 15 and had 2,66
    // taken back, plus a protest that is no abatement; the second has none.
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (9, 8650)"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (10, 8650)"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (10, 8651)"));
    for (const char* instrucao : {"(8650, 1, ' 15.00 ')", "(8650, 2, '2,66')", "(8650, 3, '99')"})
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.INSTRUCAO_TITULO (SEQUENCIAL_TITULO_RECEBER, "
                                  "ID_INSTRUCAO_COBRANCA, COMPLEMENTO) VALUES ") + QLatin1String(instrucao));
    const auto abatimentos = [&] {
        data::Query titulos;
        AbreTitulosPlugBoleto(db, titulos, false);
        QMap<int, double> porTitulo;
        for (; !titulos.Eof(); titulos.Next())
            porTitulo.insert(titulos.FieldByName(u"SEQUENCIAL_TITULO_RECEBER").AsInteger(),
                             titulos.FieldByName(u"DESCONTO_ABATIMENTO").AsFloat());
        return porTitulo;
    };
    // The printed slip's selection of the same titles, for comparison.
    const auto doBoletoImpresso = [&] {
        QMap<int, double> porTitulo;
        for (const QVariantMap& l : payments::boleto::SelecionaTitulosBoleto(
                 db, payments::boleto::TextoSelecao::Laser, payments::boleto::OrigemSelecao::Titulos, {0, QDate::currentDate()}))
            porTitulo.insert(l.value(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).toInt(),
                             l.value(QStringLiteral("DESCONTO_ABATIMENTO")).toDouble());
        return porTitulo;
    };
    QMap<int, double> rest = abatimentos();
    ASSERT_EQ(rest.size(), 2);
    EXPECT_NEAR(rest.value(8650), 12.34, 1e-9);
    EXPECT_DOUBLE_EQ(rest.value(8651), 0) << "a title without instructions";
    EXPECT_EQ(rest, doBoletoImpresso());

    // A bank told not to receive the cancellation keeps the whole abatement.
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.INSTRUCAO_BANCO (CODIGO_BANCO, ID_INSTRUCAO_COBRANCA, NAO_ENVIAR) "
                              "VALUES (237, 2, 1)"));
    rest = abatimentos();
    EXPECT_NEAR(rest.value(8650), 15, 1e-9);
    EXPECT_EQ(rest, doBoletoImpresso());
}

} // namespace
} // namespace ne::edoc::boletos
