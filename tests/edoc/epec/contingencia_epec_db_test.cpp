// The EPEC list of company 1 over a resolve that stands for the manager
// window's: it records the notes handed and authorises the first, as SEFAZ
// would, writing its progress as the manager's road does.
#include "edoc/epec/tf_edoc_contingencia_epec.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/prompts.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

namespace ne::edoc::epec {
namespace {

using ui::testing::ClickButton;
using ui::testing::WhileModal;

class ContingenciaEpecTest : public ::testing::Test {
protected:
    ContingenciaEpecTest()
    {
        ui::App();
        // The demo's own EPEC notes stay out of these lists.
        Exec(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 1 WHERE FORMA_EMISSAO = 4"));
        // EPEC notes 9753 (processing), 9754 (rejected), 9755 (processing);
        // 9756 is in normal mode, 9757 authorised, 9758 another company's.
        const struct {
            int id, empresa, forma;
            const char* situacao;
        } notas[] = {{9753, 1, 4, "P"}, {9754, 1, 4, "R"}, {9755, 1, 4, "P"},
                     {9756, 1, 1, "P"}, {9757, 1, 4, "A"}, {9758, 2, 4, "P"}};
        for (const auto& n : notas)
            Exec(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, SITUACAO, "
                                "FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, ID_ENTIDADE_DEST, NOME_DEST, VALOR_TOTAL, "
                                "TIPO_DOCUMENTO, USUARIO_CRIACAO, DATA_CRIACAO, CATEGORIA) VALUES (:ID, :EMPRESA, "
                                ":SITUACAO, :FORMA, :ID, '1', 102, 'Embalagens Sul Ltda', 810.4, 0, 'DEMO', SYSDATE, 7)"),
                 {{"ID", double(n.id)}, {"EMPRESA", double(n.empresa)}, {"FORMA", double(n.forma)},
                  {"SITUACAO", QString::fromLatin1(n.situacao)}});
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

    // The notes listed, each with its tick: "9753:1".
    static QStringList Linhas(data::Query& q)
    {
        QStringList linhas;
        for (q.First(); !q.Eof(); q.Next())
            linhas << q.FieldByName(u"ID_NOTA_FISCAL").AsString() + u':' + q.FieldByName(u"SEL").AsString();
        q.First();
        return linhas;
    }

    // The list as the manager opens it, with `passos` run while it shows.
    void Abre(const std::function<void(TF_eDocContingenciaEPEC&)>& passos)
    {
        ui::FormPtr<TF_eDocContingenciaEPEC> lista = ui::MakeForm<TF_eDocContingenciaEPEC>(
            nullptr, 1.0,
            [this](const std::vector<double>& ids) {
                entregues.push_back(ids);
                logGerenciador.Write(QStringLiteral("Resolvendo %1 nota(s)").arg(ids.size()));
                if (ids.empty())
                    return;
                Exec(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :ID"),
                     {{"ID", ids.front()}});
                logGerenciador.Write(QStringLiteral("NF-e autorizada"), ui::LogColor::Green);
            },
            &logGerenciador);
        WhileModal([&] {
            passos(*lista);
            lista->Close();
        });
        lista->ShowModal();
    }

    test::StandInDb standIn;
    ui::testing::ScriptedPrompts prompts;
    ui::RoadLog logGerenciador{prompts};
    std::vector<std::vector<double>> entregues;
};

// The company's EPEC notes waiting for SEFAZ, ticked, with the counters;
// "Inverter Seleção" on a filtered list changes only the rows shown.
TEST_F(ContingenciaEpecTest, ListaEInverteSoAsLinhasMostradas)
{
    Abre([&](TF_eDocContingenciaEPEC& lista) {
        EXPECT_EQ(Linhas(*lista.Q_Nota), (QStringList{"9753:1", "9754:1", "9755:1"}));
        EXPECT_EQ(lista.lblTransmQTD->Caption(), QStringLiteral("0 / 3"));
        EXPECT_EQ(lista.lblAutorizadosQTD->Caption(), QStringLiteral("0"));
        EXPECT_EQ(lista.lblErrosQTD->Caption(), QStringLiteral("3"));
        // Each note's category shows beside its value.
        ASSERT_NE(lista.grdNotas->Column(QStringLiteral("CATEGORIA")), nullptr);
        EXPECT_EQ(lista.grdNotas->Column(QStringLiteral("CATEGORIA"))->Caption(), QStringLiteral("Categoria "));
        EXPECT_EQ(lista.Q_Nota->FieldByName(u"CATEGORIA").AsInteger(), 7);
        ui::testing::Screenshot(&lista, QStringLiteral("contingencia_epec"));
        ui::testing::ExpectCellsShownWhole(lista.grdNotas, QStringLiteral("Modo "));
        // The progress memo fills its box right under the box's caption.
        EXPECT_LE(lista.RichProgresso->geometry().top(), lista.GroupBoxProgresso->fontMetrics().height() + 6);

        lista.Q_Nota->SetFilter(QStringLiteral("ID_NOTA_FISCAL <> 9754"));
        lista.Q_Nota->SetFiltered(true);
        ClickButton(&lista, QStringLiteral("b_InverterSelecao"));
        lista.Q_Nota->SetFiltered(false);
        EXPECT_EQ(Linhas(*lista.Q_Nota), (QStringList{"9753:0", "9754:1", "9755:0"}));
    });
}

// Each row carries the note's gross weight, its NF-e file and the typeable
// line of the slip of the exit note it was made from.
TEST_F(ContingenciaEpecTest, CadaNotaTrazPesoArquivoELinhaDigitavel)
{
    Exec(QStringLiteral("INSERT INTO VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                        "SEQUENCIAL_PEDIDO, SEQUENCIAL_NOTA_SAIDA) VALUES (616, 987530, 98753)"));
    Exec(QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET LINHA_DIGITAVEL_BOLETO = '34191090080000000000000000000000' "
                        "WHERE SEQUENCIAL_TITULO_RECEBER = 616"));
    Exec(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = 98753, PESO_BRUTO = 12.5, "
                        "ARQUIVO_NFE = '<NFe/>' WHERE ID_NOTA_FISCAL = 9753"));
    Abre([&](TF_eDocContingenciaEPEC& lista) {
        data::Query& q = *lista.Q_Nota;
        ASSERT_TRUE(q.Locate(QStringLiteral("ID_NOTA_FISCAL"), 9753.0));
        EXPECT_DOUBLE_EQ(q.FieldByName(u"PESO_BRUTO").AsFloat(), 12.5);
        EXPECT_EQ(q.FieldByName(u"ARQUIVO_NFE").AsString(), QStringLiteral("<NFe/>"));
        EXPECT_EQ(q.FieldByName(u"LINHA_DIGITAVEL").AsString(), QStringLiteral("34191090080000000000000000000000"));
        ASSERT_TRUE(q.Locate(QStringLiteral("ID_NOTA_FISCAL"), 9754.0));
        EXPECT_TRUE(q.FieldByName(u"LINHA_DIGITAVEL").IsNull());
    });
}

// A note in EPEC is listed and counted whatever its recipient: one without
// a recipient entity, one whose entity is not registered.
TEST_F(ContingenciaEpecTest, ListaAsNotasSemDestinatarioCadastrado)
{
    Exec(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET ID_ENTIDADE_DEST = NULL WHERE ID_NOTA_FISCAL = 9753"));
    Exec(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET ID_ENTIDADE_DEST = 99999999 WHERE ID_NOTA_FISCAL = 9755"));
    Abre([&](TF_eDocContingenciaEPEC& lista) {
        EXPECT_EQ(Linhas(*lista.Q_Nota), (QStringList{"9753:1", "9754:1", "9755:1"}));
        EXPECT_EQ(lista.lblErrosQTD->Caption(), QStringLiteral("3"));
    });
}

// "&Transmitir" hands the ticked notes to the window's resolve and copies
// its progress; the note SEFAZ authorised stays listed, unticked, and is
// counted; the sent counter never passes the total. With nothing ticked the
// resolve still runs and decides itself.
TEST_F(ContingenciaEpecTest, TransmiteAsMarcadasEMantemAsAutorizadas)
{
    Abre([&](TF_eDocContingenciaEPEC& lista) {
        ClickButton(&lista, QStringLiteral("B_Grava"));
        ASSERT_EQ(entregues.size(), 1u);
        EXPECT_EQ(entregues[0], (std::vector<double>{9753, 9754, 9755}));
        EXPECT_EQ(Linhas(*lista.Q_Nota), (QStringList{"9753:0", "9754:1", "9755:1"}));
        EXPECT_EQ(lista.lblTransmQTD->Caption(), QStringLiteral("3 / 3"));
        EXPECT_EQ(lista.lblAutorizadosQTD->Caption(), QStringLiteral("1"));
        EXPECT_EQ(lista.lblErrosQTD->Caption(), QStringLiteral("2"));
        EXPECT_EQ(lista.RichProgresso->Lines(),
                  (QStringList{"Aguarde o processamento em vermelho", "Resolvendo 3 nota(s)", "NF-e autorizada",
                               "Processo Concluído"}));
        EXPECT_EQ(lista.RichProgresso->LineColor(0), QColor(Qt::red));
        EXPECT_TRUE(lista.RichProgresso->LineBold(0));
        EXPECT_FALSE(lista.RichProgresso->LineBold(3));

        ClickButton(&lista, QStringLiteral("b_DesmarcarTodos"));
        ClickButton(&lista, QStringLiteral("SpeedButton1"));
        ASSERT_EQ(entregues.size(), 2u);
        EXPECT_TRUE(entregues[1].empty());
        EXPECT_EQ(lista.RichProgresso->Lines(),
                  (QStringList{"Aguarde o processamento em vermelho", "Resolvendo 0 nota(s)", "Processo Concluído"}));
        EXPECT_EQ(lista.lblTransmQTD->Caption(), QStringLiteral("0 / 3"));
        EXPECT_TRUE(lista.B_Grava->isEnabled());
    });
}

// "&Resolver" rebuilds each ticked note from its source first; a note
// whose source is gone stops the run before anything is handed, the
// controls come back and the user reads why.
TEST_F(ContingenciaEpecTest, RegeracaoQueFalhaDevolveOsControles)
{
    Exec(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = :ID, ORIGEM = 'ES' "
                        "WHERE ID_NOTA_FISCAL = :ID"),
         {{"ID", 9753.0}});
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                        "CODIGO_MATERIAL, QUANTIDADE) VALUES (97531, 9753, 2001, 10)"));
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                        "CODIGO_MATERIAL, QUANTIDADE) VALUES (97532, 9753, 2001, 5)"));
    QStringList erros;
    ui::testing::ErrorCollector coletor(erros);
    Abre([&](TF_eDocContingenciaEPEC& lista) {
        ClickButton(&lista, QStringLiteral("b_Resolver"));
        EXPECT_TRUE(entregues.empty());
        ASSERT_EQ(erros.size(), 1);
        EXPECT_TRUE(erros[0].contains(QStringLiteral("não encontrado para gerar a NF-e"))) << erros[0].toStdString();
        EXPECT_TRUE(lista.B_Grava->isEnabled());
        EXPECT_TRUE(lista.b_Resolver->isEnabled());
        EXPECT_FALSE(lista.grdNotas->ReadOnly());
    });
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(9753);
    const std::vector<QVariant> gerada = standIn.Db().SelectRow(
        QStringLiteral("SELECT ITENS_GERADOS_NFE FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"), params);
    ASSERT_FALSE(gerada.empty());
    EXPECT_EQ(gerada[0].toInt(), 2) << "the note before the failure was rebuilt with its two items";
}

} // namespace
} // namespace ne::edoc::epec
