// The demo's entry-tax rules, CFOP credit tables, categories, suppliers and
// materials agree: every material bought under the purchase category from
// every active supplier with a SEFAZ state finds its ICMS, IPI and PIS/COFINS
// rules, and the item the item form fills from them passes the checks of the
// item save (entry CFOP, credit base and type allowed for that CFOP, the
// three tax codes with positive rates and values, the natural-person code).
// Also with the supplier's tax regime not yet read into a new invoice's
// header, when the lookups see regime 0.
#include "entry_invoice/tax_rules/codigos_imposto.h"
#include "entry_invoice/tax_rules/regras_imposto_entrada.h"

#include "platform/data/database.h"
#include "platform/data/memtable.h"
#include "platform/ui/application.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

namespace {

using namespace ne;
using namespace ne::entry_invoice;

// The tax fields of an item row that the item save reads: codes, and the
// credit codes, rates and values.
const char* const kCodigosItem[] = {"CODIGO_NATUREZA_OPERACAO", "CODIGO_SITUACAO_TRIBUTARIA", "SITUACAO_TRIBUTARIA_IPI",
                                    "SITUACAO_TRIBUTARIA_PIS"};
const char* const kValoresItem[] = {"CODIGO_BASE_CREDITO",     "CODIGO_TIPO_CREDITO",        "ICMS",
                                    "VALOR_ICMS_NFE",          "IPI",                        "VALOR_IPI_NFE",
                                    "ALIQUOTA_PERCENTUAL_PIS", "VALOR_PIS_NFE",              "ALIQUOTA_PERCENTUAL_COFINS",
                                    "VALOR_COFINS_NFE"};

class DemoTaxRules : public ::testing::Test {
protected:
    DemoTaxRules() { ui::App(); }

    QVariant Scalar(const QString& sql, double chave)
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("CHAVE")).SetAsFloat(chave);
        const std::vector<QVariant> row = standIn.Db().SelectRow(sql, params);
        return row.empty() ? QVariant() : row.front();
    }

    void EveryDemoPurchaseOfTheCategoryGetsAnItemThatSaves(int categoria);

    test::StandInDb standIn;
    ui::testing::ScriptedDialogs dialogs;
};

TEST_F(DemoTaxRules, EveryDemoPurchaseGetsAnItemThatSaves)
{
    // The purchase of materials and every other kind of entry that takes the
    // automatic rules (a customer return types its own).
    for (const int categoria : {1, 2, 4, 5, 20, 22, 23, 24, 25, 27})
        EveryDemoPurchaseOfTheCategoryGetsAnItemThatSaves(categoria);
}

void DemoTaxRules::EveryDemoPurchaseOfTheCategoryGetsAnItemThatSaves(int categoria)
{
    // 104 is inactive and 105's state has no SEFAZ code: both are refused
    // before any item. 4001 has no warehouse of the company. The foreign
    // maker 121 sells only through an import.
    std::vector<double> fornecedores = {101, 102, 103, 111, 113};
    if (categoria == 23)
        fornecedores.push_back(121);
    const double materiais[] = {1001, 2001, 2002, 2101, 3001};
    const QString ufEmpresa = Scalar(QStringLiteral("SELECT UF FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CHAVE"), 1)
                                  .toString();
    const QDate entrada = QDate::currentDate();
    for (const double fornecedor : fornecedores) {
        const QString uf = Scalar(QStringLiteral("SELECT UF FROM VORNA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :CHAVE"),
                                  fornecedor)
                               .toString();
        const int natureza = Scalar(QStringLiteral("SELECT NVL(NATUREZA_ESTABELECIMENTO, 0) FROM VORNA_MAT.FORNECEDOR "
                                                   "WHERE CODIGO_FORNECEDOR = :CHAVE"),
                                    fornecedor)
                                 .toInt();
        const int entidade = Scalar(QStringLiteral("SELECT ID_ENTIDADE FROM VORNA_MAT.FORNECEDOR "
                                                   "WHERE CODIGO_FORNECEDOR = :CHAVE"),
                                    fornecedor)
                                 .toInt();
        // As the invoice's header derives it: 2 for Simples Nacional.
        const int enquadramentoDoFornecedor =
            Scalar(QStringLiteral("SELECT NVL(SIMPLES_NACIONAL, 0) * 2 FROM VORNA_VEN.ENTIDADE WHERE ID_ENTIDADE = :CHAVE"),
                   entidade)
                .toInt();
        for (const double material : materiais) {
            const int classificacao =
                Scalar(QStringLiteral("SELECT NVL(ID_CLASSIFICACAO_FISCAL, 0) FROM VORNA_MAT.MATERIAL "
                                      "WHERE CODIGO_MATERIAL = :CHAVE"),
                       material)
                    .toInt();
            for (const int enquadramento : {enquadramentoDoFornecedor, 0}) {
                const std::string caso = QStringLiteral("categoria %5, fornecedor %1 (%2), material %3, enquadramento %4")
                                             .arg(fornecedor)
                                             .arg(uf)
                                             .arg(material)
                                             .arg(enquadramento)
                                             .arg(categoria)
                                             .toStdString();
                const TRetornaRegra icms =
                    RetornaRegraIcms(categoria, uf, ufEmpresa, natureza, enquadramento, classificacao, entrada);
                const TRetornaRegra ipi = RetornaRegraIpi(categoria, classificacao, entidade, entrada);
                const TRetornaRegra pis =
                    RetornaRegraPisCofins(categoria, classificacao, enquadramento, entidade, entrada);
                ASSERT_TRUE(RegraEncontrada(icms)) << caso;
                ASSERT_TRUE(RegraEncontrada(ipi)) << caso;
                ASSERT_TRUE(RegraEncontrada(pis)) << caso;

                // What the form fills from the rules, on goods worth 100,00.
                data::MemTable item;
                for (const char* campo : kCodigosItem)
                    item.AddFieldDef(QString::fromLatin1(campo), data::ftString, 5);
                for (const char* campo : kValoresItem)
                    item.AddFieldDef(QString::fromLatin1(campo), data::ftFloat);
                item.CreateDataSet();
                item.Append();
                auto grava = [&item](const char* campo, const QVariant& valor) {
                    item.FieldByName(QString::fromLatin1(campo)).SetValue(valor);
                };
                const double aliquotaIcms = icms[pos_icms::Aliquota].toDouble();
                const double reducao = icms[pos_icms::Reducao].toDouble();
                grava("CODIGO_NATUREZA_OPERACAO", icms[pos_icms::Cfop]);
                grava("CODIGO_SITUACAO_TRIBUTARIA", icms[pos_icms::Cst]);
                grava("ICMS", aliquotaIcms);
                grava("VALOR_ICMS_NFE", (100 - reducao) * aliquotaIcms / 100);
                grava("SITUACAO_TRIBUTARIA_IPI", ipi[pos_ipi::Cst]);
                grava("IPI", ipi[pos_ipi::Aliquota]);
                grava("VALOR_IPI_NFE", ipi[pos_ipi::Aliquota]);
                grava("CODIGO_BASE_CREDITO", pis[pos_pis_cofins::BaseCredito]);
                grava("CODIGO_TIPO_CREDITO", pis[pos_pis_cofins::TipoCredito]);
                grava("SITUACAO_TRIBUTARIA_PIS", pis[pos_pis_cofins::Cst]);
                grava("ALIQUOTA_PERCENTUAL_PIS", pis[pos_pis_cofins::AliquotaPis]);
                grava("VALOR_PIS_NFE", pis[pos_pis_cofins::AliquotaPis]);
                grava("ALIQUOTA_PERCENTUAL_COFINS", pis[pos_pis_cofins::AliquotaCofins]);
                grava("VALOR_COFINS_NFE", pis[pos_pis_cofins::AliquotaCofins]);
                EXPECT_TRUE(ValidaCodigosImpostoItem(item, {QString::number(categoria)}, fornecedor))
                    << caso << ": CFOP " << icms[pos_icms::Cfop].toString().toStdString() << ", base "
                    << pis[pos_pis_cofins::BaseCredito].toString().toStdString() << ", tipo "
                    << pis[pos_pis_cofins::TipoCredito].toString().toStdString();
            }
        }
    }
}

} // namespace
