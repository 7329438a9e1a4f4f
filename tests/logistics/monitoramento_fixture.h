#pragma once
// What the trip-form tests share: the widgets application, a stand-in
// database whose API rows point at the loopback fakes with credentials, the
// test authority as the installation's CA bundle, the Trafegus application
// code, and readers of the load list and of the integration log.
#include "fakes/loopback_service.h"
#include "fakes/monitoramento_fake.h"
#include "fakes/test_pki.h"
#include "logistics/monitoramento_viagens.h"
#include "server/stand_in.h"
#include "support/stand_in_db.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/application.h"

#include <QApplication>
#include <QVariant>

#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace ne::logistics::testing {

class MonitoramentoTest : public ::testing::Test {
protected:
    MonitoramentoTest()
    {
        // The module's application object: its QApplication lives until the process ends.
        ui::App();
        qputenv("NE_INTEGRACAO_CA_BUNDLE", test::TestPki::Get().caPem.toUtf8());
        qputenv("NE_INTEGRACAO_TEMPO_LIMITE_MS", "4000");
        qputenv("NE_TRAFEGUS_APP", "123");
    }
    ~MonitoramentoTest() override
    {
        qunsetenv("NE_INTEGRACAO_CA_BUNDLE");
        qunsetenv("NE_INTEGRACAO_TEMPO_LIMITE_MS");
        qunsetenv("NE_TRAFEGUS_APP");
    }
    void Exec(const QString& sql, const QVariantMap& valores = {})
    {
        data::Params p;
        for (auto it = valores.begin(); it != valores.end(); ++it)
            p.CreateParam(data::ftUnknown, it.key()).SetValue(it.value());
        standIn.Db().ExecSQL(sql, p);
    }
    QVariant Scalar(const QString& sql) { return test::Scalar(standIn.Db(), sql); }
    QStringList Rows(const QString& sql) { return test::Rows(standIn.Db(), sql); }
    // The API row `id` at `base` with credentials; the company on `layout`.
    void Api(int id, const QUrl& base, const QString& usuario, const QString& senha, const QString& layout)
    {
        Exec(QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_API SET URL = :url, USUARIO = :u, SENHA = :s WHERE ID_INTEGRACAO_API = :id"),
             {{QStringLiteral("url"), base.toString()}, {QStringLiteral("u"), usuario}, {QStringLiteral("s"), senha},
              {QStringLiteral("id"), id}});
        Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = :l WHERE CODIGO_EMPRESA = 1"),
             {{QStringLiteral("l"), layout}});
    }
    std::unique_ptr<TF_IntegracaoMonitoramentoViagens> Form(double romaneio = 7401)
    {
        auto form = std::make_unique<TF_IntegracaoMonitoramentoViagens>();
        form->vCodigoEmpresa = 1;
        form->vSequencialRomaneio = romaneio;
        form->FormShow();
        return form;
    }
    QString Estado(double romaneio = 7401)
    {
        const ListaDados linhas = LeLinhas(standIn.Db(), QStringLiteral("SELECT NVL(STATUS_MONITORAMENTO, '0') S FROM "
                                                                         "VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = :r"),
                                           {{QStringLiteral("r"), romaneio}});
        return linhas.empty() ? QString() : linhas.front().value(QStringLiteral("S")).toString();
    }
    // Log rows: identifier|situation|request|answer|message, oldest first.
    QStringList Log()
    {
        return Rows(QStringLiteral("SELECT L.IDENTIFICADOR, L.SITUACAO, L.JSON_ENVIO, L.JSON_RETORNO, L.MENSAGEM_RETORNO "
                                   "FROM VORNA_MAT.INTEGRACAO_LOG L ORDER BY L.ID_INTEGRACAO_LOG"));
    }
    QString TodoLog() { return Log().join(u'\n'); }

    test::StandInDb standIn;
};

} // namespace ne::logistics::testing
