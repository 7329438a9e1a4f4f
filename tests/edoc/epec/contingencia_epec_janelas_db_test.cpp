// The EPEC list opened from each manager window: the notes go to the
// resolve of the window that opened it, whose own checks decide (here: no
// note ticked).
#include "edoc/epec/tf_edoc_contingencia_epec.h"

#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "fakes/manager_servidor_fake.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/application.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace ne::edoc::epec {
namespace {

using ui::testing::ClickButton;
using ui::testing::WhileModal;

class ContingenciaEpecJanelasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::App();
        janelas::RegistraJanelasEdoc();
        Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1"));
        Exec(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                            "FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, ID_ENTIDADE_DEST, NOME_DEST, TIPO_DOCUMENTO, "
                            "DATA_CRIACAO) VALUES (9753, 1, 1, 'P', 4, 9753, '1', 102, 'Embalagens Sul Ltda', 1, "
                            "SYSDATE)"));
    }

    void Exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {})
    {
        data::Params params;
        for (const auto& [nome, valor] : valores)
            params.CreateParam(valor.typeId() == QMetaType::QString ? data::ftString : data::ftFloat,
                               QLatin1String(nome))
                .SetValue(valor);
        standIn.Db().ExecSQL(sql, params);
    }

    test::StandInDb standIn;
};

TEST_F(ContingenciaEpecJanelasTest, AsNotasVaoAoResolveDaJanelaQueAbriu)
{
    const QString cnpj = standIn.Db()
                             .SelectRow(QStringLiteral("SELECT VORNA.SO_NUMERO(CGC) FROM VORNA_FIS.EMPRESA "
                                                       "WHERE CODIGO_EMPRESA = 1"),
                                        {})[0]
                             .toString();
    test::ManagerServidorFake fake(cnpj, "SERRA AZUL", "integra", "s3nh@");
    for (const bool servidor : {false, true}) {
        SCOPED_TRACE(servidor ? "servidor" : "componentes");
        Exec(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = :M, EDOC_HOST = :H, EDOC_PORTA = :P, "
                            "EDOC_GRUPO = 'SERRA AZUL', EDOC_USUARIO = 'integra', EDOC_SENHA = 's3nh@', "
                            "EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1"),
             {{"M", servidor ? QStringLiteral("M") : QStringLiteral("N")}, {"H", fake.Host()}, {"P", fake.Porta()}});
        const auto g = CriaGerenciadorEdoc(0, 1);
        g->fncSetIdentificador(IdentificadorNotaEntrada());
        auto* janela = dynamic_cast<janelas::TF_eDocBase*>(g.get());
        ASSERT_NE(janela, nullptr);
        ASSERT_EQ(janela->CaminhoServidor(), servidor);
        bool listaAberta = false;
        WhileModal([&] {
            janela->comboModo->SetItemIndex(0);
            ui::testing::ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("Atenção! Selecione uma nota para prosseguir!"));
            WhileModal([&] {
                auto* lista = dynamic_cast<TF_eDocContingenciaEPEC*>(QApplication::activeModalWidget());
                ASSERT_NE(lista, nullptr);
                listaAberta = true;
                EXPECT_EQ(lista->parentWidget(), janela);
                ClickButton(lista, QStringLiteral("b_DesmarcarTodos"));
                ClickButton(lista, QStringLiteral("B_Grava"));
                EXPECT_TRUE(lista->B_Grava->isEnabled());
                lista->Close();
            });
            janela->btnContingencia->Click();
            janela->Close();
        });
        g->gerenciarNFe(9753);
        EXPECT_TRUE(listaAberta);
    }
}

} // namespace
} // namespace ne::edoc::epec
