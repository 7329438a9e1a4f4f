// The mapping's source answers alike whether it read ahead or asks one
// statement per lookup; reading ahead binds its keys in lists of at most
// 500 and answers every prepared key without another statement.
#include "mapeamento_fixture.h"

#include "xml_import/fonte_mapeamento.h"

#include "support/stand_in_db.h"

#include <gtest/gtest.h>

namespace ne::xml_import {
namespace {

using testing::Executa;
using testing::kCategoriaTeste;

// The sample mappings are written in the constructor, before a test body runs, so sources built
// later on the same database and context differ in how they read and not in what they can find.
class FonteMapeamentoTest : public ::testing::Test {
protected:
    FonteMapeamentoTest() { testing::MapeiaAmostras(db); }

    ContextoMapeamento Contexto() const
    {
        return {QStringLiteral("75277525000178"), 1, kCategoriaTeste};
    }

    // standIn has to stay above db: members are initialised in declaration order, and db is a
    // reference obtained from it.
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
};

TEST_F(FonteMapeamentoTest, ReadingAheadAnswersAsOneStatementPerLookupDoes)
{
    // 600 products of the supplier: two lists of keys.
    QStringList produtos;
    db.InOneTransaction([&] {
        for (int i = 0; i < 600; ++i) {
            const int material = 80000 + i;
            // The remainders vary two of the values: i = 0 gives 71 and B, i = 3 gives 71 and D, i
            // = 7 gives 72 and B. An answer filed under a neighbour's key can then show up in the
            // comparison of the two sources.
            testing::Material(db, material, "PEÇA", "PC", i % 3 == 0 ? 71 : 72, {{"PC", 1}},
                              i % 7 == 0 ? "B" : "D");
            const QString produto = QStringLiteral("P%1").arg(i, 4, 10, QChar(u'0'));
            testing::ProdutoDoFornecedor(db, 9101, produto.toLatin1().constData(), material);
            produtos << produto;
        }
    });
    // An earlier entry of one of them, and a second, older one.
    Executa(db,
            "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
            "NOTA_ENTRADA, DATA_ENTRADA) VALUES (:P0, 9101, 1, :P0, :P1)",
            {88001, QDateTime(QDate(2021, 1, 10), QTime(0, 0))});
    Executa(db,
            "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
            "NOTA_ENTRADA, DATA_ENTRADA) VALUES (:P0, 9101, 1, :P0, :P1)",
            {88002, QDateTime(QDate(2021, 2, 10), QTime(0, 0))});
    // Both items are of material 80003, which belongs to product P0003, and carry nature 1101. The
    // entry of 10 January has IPI situation 03, that of 10 February has 49.
    for (const auto& [item, nota, ipi] : {std::tuple{88001, 88001, "03"}, std::tuple{88002, 88002, "49"}})
        Executa(db,
                "INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
                "CODIGO_NATUREZA_OPERACAO, SITUACAO_TRIBUTARIA_IPI) VALUES (:P0, :P1, 80003, '1101', :P2)",
                {item, nota, QString::fromLatin1(ipi)});

    ChavesDocumento chaves;
    // With the extra key there are 601, more than one list of 500 holds. The last has no mapping,
    // so a miss is among the prepared answers too.
    chaves.produtos = produtos + QStringList{QStringLiteral("SEM-MAPA")};
    chaves.cfops = {QStringLiteral("3101"), QStringLiteral("9999")};
    chaves.cstsIcms = {QStringLiteral("200"), QStringLiteral("000"), QStringLiteral("041")};
    chaves.cstsIpi = {QStringLiteral("000")};
    chaves.cstsPisCofins = {QStringLiteral("02")};

    FonteMapeamento antecipada(db, Contexto());
    const long long antes = db.StatementCount();
    antecipada.Prepara(chaves, QStringLiteral("SC"), QStringLiteral("SC"));
    const long long preparacao = db.StatementCount() - antes;
    // One statement for each of the 601 products would by itself go far past this limit.
    EXPECT_LE(preparacao, 40);

    FonteMapeamento porConsulta(db, Contexto(), FonteMapeamento::Modo::UmaPorConsulta);
    // Joins the answers for one product with bars, so that two sources compare as plain strings.
    // An unmapped product gives an empty line, a missing factor -1 and a missing IPI a dash. When
    // the material is found, the IPI is section 8, counted from 0.
    const auto descreve = [](FonteMapeamento& f, const QString& produto) {
        QString linha;
        if (const auto m = f.MaterialDoFornecedor(produto)) {
            linha = m->codigoMaterial + u'|' + m->nome + u'|' + QString::number(m->codigoFornecedor) + u'|' +
                    QString::number(m->idClassificacaoFiscal);
            if (const auto c = f.Material(m->codigoMaterial))
                linha += u'|' + c->situacao + u'|' + c->unidadeEstoque + u'|' + QString::number(c->almoxarifado);
            linha += u'|' + QString::number(f.FatorConversao(m->codigoMaterial, QStringLiteral("pc")).value_or(-1));
            linha += u'|' + f.UltimoIpi(m->codigoFornecedor, m->codigoMaterial, QStringLiteral("1101")).value_or(QStringLiteral("-"));
            linha += u'|' + QString::number(f.AlmoxarifadosDoMaterial(m->codigoMaterial).size());
        }
        return linha;
    };
    // The count is taken once both sources exist, and the prepared one is read first: the other
    // source asks the same database, so its statements would raise the count.
    const long long depois = db.StatementCount();
    QStringList deAntemao, umaAUma;
    for (const QString& produto : chaves.produtos)
        deAntemao << descreve(antecipada, produto);
    EXPECT_EQ(db.StatementCount(), depois) << "every prepared key is answered from what was read";
    for (const QString& produto : chaves.produtos)
        umaAUma << descreve(porConsulta, produto);
    EXPECT_EQ(deAntemao, umaAUma);
    // Position 3 of the list is P0003, the product whose material 80003 has the two entries.
    EXPECT_EQ(deAntemao.at(3).section(u'|', 8, 8), QStringLiteral("49")) << "the latest entry wins";
    EXPECT_TRUE(deAntemao.last().isEmpty());

    for (FonteMapeamento* f : {&antecipada, &porConsulta}) {
        EXPECT_EQ(f->CfopAprendido(QStringLiteral("3101")).value_or(QStringLiteral("-")), QStringLiteral("1101"));
        EXPECT_FALSE(f->CfopAprendido(QStringLiteral("9999")));
        EXPECT_EQ(f->IcmsAprendido(QStringLiteral("200")).value_or(QStringLiteral("-")), QStringLiteral("000"));
        EXPECT_EQ(f->IpiAprendido(QStringLiteral("000")).value_or(QStringLiteral("-")), QStringLiteral("49"));
        const auto pis = f->PisCofinsDoCst(QStringLiteral("02"));
        // On a miss this ends the test before pis is dereferenced.
        ASSERT_TRUE(pis);
        EXPECT_EQ(pis->para, QStringLiteral("50"));
        EXPECT_DOUBLE_EQ(pis->aliquotaPis, 1.65);
        EXPECT_TRUE(f->SituacaoIpi(QStringLiteral("049"))) << "a two-character situation is found by three";
        EXPECT_EQ(f->UfFornecedor(), QStringLiteral("SC"));
        EXPECT_EQ(f->UfEmpresa(), QStringLiteral("SC"));
    }
}

} // namespace
} // namespace ne::xml_import
