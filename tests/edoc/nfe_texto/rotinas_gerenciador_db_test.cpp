// The small checks the e-document managers share, on the stand-in: each
// fixture writes the few rows that show its rule, with ids of its own.
#include "edoc/nfe_texto/rotinas_gerenciador.h"
#include "edoc/mdfe/tx2_mdfe.h"

#include "core/module_roads.h"
#include "core/road_registry.h"

#include "platform/data/database.h"
#include "platform/data/memtable.h"
#include "platform/data/params.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ne::edoc::nfe_texto {
namespace {

class RotinasGerenciadorTest : public ::testing::Test {
protected:
    // A QString becomes a string parameter and any other type a float one. That is why the callers
    // below convert their integer ids with double(...) before passing them.
    static data::Params Parametros(std::initializer_list<std::pair<const char*, QVariant>> valores)
    {
        data::Params params;
        for (const auto& [nome, valor] : valores)
            params.CreateParam(valor.typeId() == QMetaType::QString ? data::ftString : data::ftFloat,
                               QLatin1String(nome))
                .SetValue(valor);
        return params;
    }

    // Statements without parameters go through here too, with an empty list. The parameters are
    // built into a local first and then handed over with the SQL.
    void Exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {})
    {
        data::Params params = Parametros(valores);
        standIn.Db().ExecSQL(sql, params);
    }

    // Reads the first column of the row. Without a row it gives -1, which cannot be mistaken for
    // the unit balances and counts expected here, all zero or more.
    double Numero(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores)
    {
        const std::vector<QVariant> linha = standIn.Db().SelectRow(sql, Parametros(valores));
        return linha.empty() ? -1 : linha.front().toDouble();
    }

    test::StandInDb standIn;
};

// Both edges are tried from each side: 919 and 970 are refused, 920 and 969 accepted. The range
// binds natural persons alone, so 919 passes when pessoaFisica is false, as do 1 and 999.
TEST(SerieEmitentePessoaFisica, SoAsSeriesDe920a969ParaPessoaFisica)
{
    const struct {
        int serie;
        bool pessoaFisica;
        bool recusada;
    } casos[] = {{919, true, true}, {920, true, false}, {969, true, false}, {970, true, true},
                 {1, false, false}, {919, false, false}, {999, false, false}};
    for (const auto& caso : casos) {
        // Puts the series into any failure message of this round. 919 appears twice in the table,
        // so the trace alone does not tell those two cases apart.
        SCOPED_TRACE(caso.serie);
        if (!caso.recusada) {
            EXPECT_NO_THROW(validarSerieEmitentePessoaFisica(caso.serie, caso.pessoaFisica));
            continue;
        }
        // A try block is used because the message is checked as well as the throw. ADD_FAILURE is
        // reached only if the call returns, that is, if the series was accepted.
        try {
            validarSerieEmitentePessoaFisica(caso.serie, caso.pessoaFisica);
            ADD_FAILURE() << "série aceita";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("Atenção! Série %1 não permitida para emitente Pessoa Física. Para este tipo "
                                     "de emitente utilize série entre 920 e 969")
                          .arg(caso.serie));
        }
    }
}

// "Gerar Boleto": the slip road once for a selection with pending slips,
// its failure in red; none pending warns and runs nothing.
TEST(GerarBoleto, SoComBoletosPendentes)
{
    // With {0, 2, 1}, two of the three notes have pending slips, yet the work runs once for the
    // selection, not once per note. The failing case expects two log texts: the empty one that a
    // successful run also leaves, then the error with the exception's message.
    const struct {
        std::vector<int> pendentes;
        bool falha;
        int execucoes;
        QStringList log;
    } casos[] = {{{0, 0}, false, 0, {}},
                 {{0, 2, 1}, false, 1, {""}},
                 {{1}, true, 1, {"", "Erro Geração de Boleto: banco recusou a remessa"}}};
    for (const auto& caso : casos) {
        data::MemTable selecao;
        // The field has to be defined before CreateDataSet; the rows are then appended and posted
        // one by one.
        selecao.AddFieldDef(QStringLiteral("QUANTIDADE_BOLETOS_PENDENTES"), data::ftInteger);
        selecao.CreateDataSet();
        for (int pendentes : caso.pendentes) {
            selecao.Append();
            selecao.FieldByName(u"QUANTIDADE_BOLETOS_PENDENTES").SetAsInteger(pendentes);
            selecao.Post();
        }
        // The warning is scripted just for the case with nothing pending. The failing case expects
        // no prompt, since its message goes to the log.
        ui::testing::ScriptedPrompts prompts;
        if (caso.execucoes == 0)
            prompts.Expect(QStringLiteral("Operação permitida somente para notas que possuem Boletos Pendentes!"));
        ui::RoadLog log(prompts);
        int execucoes = 0;
        // Wrapped in a lambda so that the same call can run inside EXPECT_THROW or on its own.
        const auto gera = [&] {
            // The counter goes up before the throw, so a failed run still counts as one execution.
            btnGerarBoletoClick(selecao, log, [&] {
                ++execucoes;
                if (caso.falha)
                    throw std::runtime_error("banco recusou a remessa");
            });
        };
        // With nothing pending the click ends in EAbort. In the other branch gera() is called
        // unguarded, so the runtime_error from the callback must be caught inside
        // btnGerarBoletoClick; if it escaped, the test would fail.
        if (caso.execucoes == 0)
            EXPECT_THROW(gera(), EAbort);
        else
            gera();
        EXPECT_EQ(execucoes, caso.execucoes);
        EXPECT_EQ(log.Texts(), caso.log);
    }
}

// The expedition reports, written down.
class RomaneiosDoPeriodoAnotados final : public core::IRelatoriosExpedicao {
public:
    // This report and the next one exist to satisfy the interface; they return 0 and record
    // nothing, so a call that went to the wrong report would leave chamadas short.
    int RelacaoCanhotos(int, int, const QString&, int, const QString&) override { return 0; }
    int RomaneioCarregamento(int, const QString&, const QList<int>&, int, bool, int, const QString&) override
    {
        return 0;
    }
    int RomaneioCarregamentoDoPeriodo(int empresa, const QString& dataInicial, const QString& dataFinal, int saida,
                                      const QString& destino) override
    {
        // The two dates are passed in one arg call, which fills %2 and %3 together, so text in the
        // first date cannot be taken for a placeholder.
        chamadas << QStringLiteral("%1 %2 %3 %4 %5").arg(empresa).arg(dataInicial, dataFinal).arg(saida).arg(destino);
        // An arbitrary non-zero result, which lets the test see that imprimirRomaneioCarregamento
        // hands back what the report returned.
        return 2;
    }
    QStringList chamadas;
};

// The period reaches the loading report from its first day to its last,
// previewed unless the caller asks for another output.
TEST(RomaneioCarregamentoDoPeriodo, VaiDoPrimeiroAoUltimoDia)
{
    // The test keeps its own shared pointer, so the recorded calls can still be read after the
    // road is unregistered.
    const auto relatorios = std::make_shared<RomaneiosDoPeriodoAnotados>();
    core::Road<core::IRelatoriosExpedicao>::Register(relatorios);
    EXPECT_EQ(imprimirRomaneioCarregamento(1, QStringLiteral("01/12/2026"), QStringLiteral("18/12/2026")), 2);
    imprimirRomaneioCarregamento(2, QStringLiteral("17/12/2026"), QStringLiteral("18/12/2026"), 1,
                                 QStringLiteral("/tmp/r.pdf"));
    // The registration outlives the test unless it is removed here. The checks before it are
    // EXPECTs, which do not leave the function, so a failed one still reaches this line.
    core::Road<core::IRelatoriosExpedicao>::Unregister();
    // The first call omits the last two arguments, which arrive as output 0 and no destination,
    // hence the blank at the end of its text. The outer parentheses keep the commas in the braces
    // from splitting the macro's arguments.
    EXPECT_EQ(relatorios->chamadas,
              (QStringList{"1 01/12/2026 18/12/2026 0 ", "2 17/12/2026 18/12/2026 1 /tmp/r.pdf"}));
}

// The company of a note and of an MDF-e, the model default, and what a
// missing document gives; the company's bank-slip choice for returns.
TEST_F(RotinasGerenciadorTest, EmpresaModeloEBoletoDeDevolucao)
{
    Exec(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA) VALUES (9753, 2)"));
    EXPECT_EQ(empresaDaNota(9753), 2);
    // An unknown note gives company 0 instead of an exception, so callers have to treat 0 as not
    // found.
    EXPECT_EQ(empresaDaNota(9799), 0);

    // The two manifests differ in their model: NULL must be read as "58", while a stored "59" must
    // come back unchanged.
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, MODELO_CODIGO_DOCUMENTO) "
                        "VALUES (9753, 2, NULL)"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, MODELO_CODIGO_DOCUMENTO) "
                        "VALUES (9754, 1, '59')"));
    EXPECT_FALSE(mdfe::buscarEmpresaModeloMDFe(9799));
    const auto semModelo = mdfe::buscarEmpresaModeloMDFe(9753);
    // ASSERT, not EXPECT, because the next lines dereference the result and an empty one must stop
    // the test.
    ASSERT_TRUE(semModelo);
    EXPECT_EQ(semModelo->codigoEmpresa, 2);
    EXPECT_EQ(semModelo->modelo, QStringLiteral("58"));
    const auto comModelo = mdfe::buscarEmpresaModeloMDFe(9754);
    ASSERT_TRUE(comModelo);
    EXPECT_EQ(comModelo->codigoEmpresa, 1);
    EXPECT_EQ(comModelo->modelo, QStringLiteral("59"));

    Exec(QStringLiteral("UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET DEVOLUCAO_ENTRADA_BOLETO = 1 WHERE CODIGO_EMPRESA = 1"));
    EXPECT_TRUE(utilizaDevolucaoEntradaBoleto(1));
    EXPECT_FALSE(utilizaDevolucaoEntradaBoleto(2));   // not set
    EXPECT_FALSE(utilizaDevolucaoEntradaBoleto(9799));  // no parameters
}

// A load list sends lots only for items taken from a stock entry of a
// material with an EFD item type and that carry lot rows.
TEST_F(RotinasGerenciadorTest, RomaneioComItemComLote)
{
    // The two materials are alike except for the EFD item type, 4 against NULL, so a different
    // answer for load lists 9753 and 9755 can be put down to that column.
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_TIPO_ITEM_EFD) "
                        "VALUES (9753, 'LINGUICA TOSCANA', 4)"));
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_TIPO_ITEM_EFD) "
                        "VALUES (9754, 'SACOLA PLASTICA', NULL)"));
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, DESCRICAO) "
                        "VALUES (9753, 9753, 'LINGUICA TOSCANA KG')"));
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, DESCRICAO) "
                        "VALUES (9754, 9754, 'SACOLA PLASTICA UN')"));
    // The stock entry takes the product's number as its own id, which is why :P fills two columns
    // here and also serves as the entry reference in ITEM_PEDIDO below.
    for (int produto : {9753, 9754})
        Exec(QStringLiteral("INSERT INTO VORNA_VEN.CONTA_CORRENTE_PRODUTO (SEQ_CONTA_CORRENTE, SEQUENCIAL_PRODUTO, "
                            "OPERACAO, QUANTIDADE) VALUES (:P, :P, 'E', 10)"),
             {{"P", double(produto)}});
    // Load list 9753: the sausage with a lot; 9754: the sausage without
    // lots; 9755: the bag, with a lot but no EFD item type.
    const struct {
        int romaneio, produto;
        bool lote;
    } pedidos[] = {{9753, 9753, true}, {9754, 9753, false}, {9755, 9754, true}};
    for (const auto& p : pedidos) {
        // The load list's number is reused as the id of its order, item and lot row, so each list
        // has exactly one order with one item and the rows of one list cannot mix with another's.
        Exec(QStringLiteral("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO) "
                            "VALUES (:R, 1, :R)"),
             {{"R", double(p.romaneio)}});
        Exec(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, "
                            "SEQUENCIAL_PRODUTO, QUANTIDADE, SEQ_CONTA_CORRENTE_ENTRADA) VALUES (:R, :R, :P, 5, :P)"),
             {{"R", double(p.romaneio)}, {"P", double(p.produto)}});
        if (p.lote)
            Exec(QStringLiteral("INSERT INTO VORNA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO_LOTE, "
                                "SEQUENCIAL_ITEM_PEDIDO, QUANTIDADE, SEQUENCIAL_PRODUTO) VALUES (:R, :R, 5, :P)"),
                 {{"R", double(p.romaneio)}, {"P", double(p.produto)}});
    }
    // List 9753 meets all the conditions, 9754 fails for lack of lot rows and 9755 for lack of an
    // item type. 9799 does not exist and gives false as well, not an error.
    EXPECT_TRUE(romaneioPossuiItemComLote(9753));
    EXPECT_FALSE(romaneioPossuiItemComLote(9754));
    EXPECT_FALSE(romaneioPossuiItemComLote(9755));
    EXPECT_FALSE(romaneioPossuiItemComLote(9799));
}

// Invoice 9753 bought 100 units of material 9753 with retained ICMS-ST;
// exit note 97531 used 50 and exit note 97532 used 30. Undoing 97531 frees
// 100 - 30 = 70 for 97532. Material 9754 was used by 97531 alone.
class IcmsStRetidoTest : public RotinasGerenciadorTest {
protected:
    IcmsStRetidoTest()
    {
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                            "CODIGO_MATERIAL, QUANTIDADE) VALUES (97531, 9753, 9753, 100)"));
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                            "CODIGO_MATERIAL, QUANTIDADE) VALUES (97532, 9753, 9754, 40)"));
        // Each row keeps the balance left after its note. For material 9753 that is 100 - 50 = 50,
        // then 50 - 30 = 20; for material 9754 it is 40 - 40 = 0. The columns are row id, exit
        // note, material, units used and units available.
        const struct {
            int id, saida, material, usadas, disponiveis;
        } controles[] = {{97531, 97531, 9753, 50, 50}, {97532, 97532, 9753, 30, 20}, {97533, 97531, 9754, 40, 0}};
        for (const auto& c : controles)
            Exec(QStringLiteral("INSERT INTO VORNA_VEN.CONTROLE_ICMSST_RETIDO (ID_CONTROLE_ICMSST_RETIDO, "
                                "SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_NOTA_SAIDA, CODIGO_MATERIAL, UNIDADES_UTILIZADAS, "
                                "UNIDADES_DISPONIVEIS) VALUES (:ID, 9753, :SAIDA, :MATERIAL, :USADAS, :DISPONIVEIS)"),
                 {{"ID", double(c.id)}, {"SAIDA", double(c.saida)}, {"MATERIAL", double(c.material)},
                  {"USADAS", double(c.usadas)}, {"DISPONIVEIS", double(c.disponiveis)}});
    }

    // Gives -1 once the row has been deleted, so a balance of 0 still means that the row exists.
    double Disponiveis(int id)
    {
        return Numero(QStringLiteral("SELECT UNIDADES_DISPONIVEIS FROM VORNA_VEN.CONTROLE_ICMSST_RETIDO "
                                     "WHERE ID_CONTROLE_ICMSST_RETIDO = :ID"),
                      {{"ID", double(id)}});
    }
    // Counts over all materials: exit note 97531 starts with two rows, 97531 and 97533, and 97532
    // with one.
    double LinhasDaSaida(int saida)
    {
        return Numero(
            QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.CONTROLE_ICMSST_RETIDO WHERE SEQUENCIAL_NOTA_SAIDA = :SAIDA"),
            {{"SAIDA", double(saida)}});
    }
};

TEST_F(IcmsStRetidoTest, DesfazerFaturamentoDevolveAsUnidadesAsOutrasNotas)
{
    data::Database& db = standIn.Db();
    // Both steps share the caller's transaction, and their order matters. The restore receives
    // nothing but the exit note's id, and in this fixture the control rows are what link that note
    // to its purchase and materials, so they must still be there when it runs.
    db.StartTransaction();
    restaurarControleIcmsStRetido(97531);
    // The 50 units used by 97531 go back to the other note: 20 + 50 = 70, the same as 100 - 30.
    EXPECT_EQ(Disponiveis(97532), 70);
    EXPECT_EQ(Disponiveis(97531), 50);  // its own rows go with the delete
    EXPECT_EQ(Disponiveis(97533), 0);   // no other note used material 9754
    excluirControleIcmsStRetido(97531);
    db.Commit();
    // Read again after the delete and the commit: removing the rows of 97531 must not disturb the
    // balance just given to 97532.
    EXPECT_EQ(Disponiveis(97532), 70);
    EXPECT_EQ(LinhasDaSaida(97531), 0);
    EXPECT_EQ(LinhasDaSaida(97532), 1);

    // An exit note without rows changes nothing.
    liberarIcmsStRetido(97599);
    EXPECT_EQ(Disponiveis(97532), 70);
}

// The counterpart of the test above: the same two steps, then a rollback. It holds only as long as
// neither function commits by itself, because a commit inside one of them would put its changes
// out of the rollback's reach.
TEST_F(IcmsStRetidoTest, DesfazerQueFalhaMantemAsUnidades)
{
    data::Database& db = standIn.Db();
    db.StartTransaction();
    restaurarControleIcmsStRetido(97531);
    excluirControleIcmsStRetido(97531);
    db.Rollback();
    // 50 and not -1 shows that the deleted row is back; the 20 below shows that the raised balance
    // of 70 was undone too.
    EXPECT_EQ(Disponiveis(97531), 50);
    EXPECT_EQ(Disponiveis(97532), 20);
    EXPECT_EQ(Disponiveis(97533), 0);
}

} // namespace
} // namespace ne::edoc::nfe_texto
