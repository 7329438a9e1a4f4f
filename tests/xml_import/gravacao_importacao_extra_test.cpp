// "&Importar" beyond the single clerk: the carrier's CT-e that lists the same
// invoice many times keeps every reference, two clerks pressing it on one
// document at once make one invoice, and the save's in-memory bookkeeping of
// what it learns gives the rows a row-by-row save gives.
#include "../entry_invoice/record/nota_fixture.h"
#include "amostras.h"
#include "mapeamento_fixture.h"
#include "multi_cte_fixture.h"

#include "xml_import/nota_entrada_de_para_v3.h"

#include "fakes/certificado_empresa.h"
#include "fakes/sefaz_fake.h"

#include "platform/data/memtable.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/util/abort.h"

#include <QDateTime>

namespace ne::xml_import {
namespace {

using testing::Executa;
using testing::kCategoriaTeste;
using testing::Linha;

// The form of a received document, opened as the inbox opens it.
std::unique_ptr<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo> AbreDocumento(const std::string& xml, const QString& especie,
                                                                         const QString& chave)
{
    auto form = std::make_unique<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(nullptr);
    form->CodigoEmpresa = 1;
    form->nEspecie = especie;
    form->nChaveAcesso = chave;
    form->DefineXML(xml);
    form->ExecutaWS(especie);
    form->Show();
    ui::testing::Activate(form.get());
    return form;
}

// The clerk's entry date and category, confirmed with Tab.
void InformaCategoria(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form, const QDate& entrada, int categoria)
{
    form.edt_Data->SetDate(entrada);
    ui::testing::ReplaceText(&form, QStringLiteral("edt_CategoriaEntrada"), QString::number(categoria));
    ui::testing::PressKey(&form, Qt::Key_Tab);
    QApplication::processEvents();
}

// Presses "&Importar"; the failure's text when it did not save.
QString PressionaImportar(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form)
{
    try {
        form.B_GravaClick();
        return {};
    } catch (const EAbort&) {
        return QStringLiteral("<abort>");
    } catch (const data::DataError& e) {
        return e.Message();
    }
}

long long ContaLinhas(data::Database& db, const char* sql, std::initializer_list<QVariant> valores = {})
{
    return Linha(db, sql, valores).front().toLongLong();
}

}  // namespace
}  // namespace ne::xml_import

// ------------------------------------------------ a CT-e of many references

namespace ne::xml_import {
namespace {

const QString kChaveCte300 = QStringLiteral("41181028796029000140570260000000081486169211");
const QString kNotaReferidaCte300 = QStringLiteral("41181022545265000108550270000004041610511676");

class GravacaoCte300Test : public entry_invoice::testing::NotaTest {
protected:
    GravacaoCte300Test()
    {
        fake.UseForThisProcess();
        test::UsaCertificadoDeTeste(db);
        Executa(db,
                "INSERT INTO VORNA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, DEVOLUCAO, "
                "FRETE, ATIVA) VALUES (:P0, 'FRETE SOBRE COMPRAS', 0, 1, 1)",
                {kCategoriaTeste});
        // The freight's rules from the CT-e's month on; its referenced invoice stored and closed.
        Executa(db, "UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = :P0",
                {QDateTime(QDate(2018, 10, 31), QTime(0, 0))});
        testing::ProntoParaGravar(db);
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
    }
    test::SefazFake fake;
};

// The carrier's CT-e lists one invoice 31 times: each listing is a reference
// row of its own, all naming the stored invoice.
TEST_F(GravacaoCte300Test, EveryListedReferenceIsStored)
{
    auto form = AbreDocumento(testing::Amostra("cte-3.00.xml"), QStringLiteral("CTE"), kChaveCte300);
    InformaCategoria(*form, QDate(2018, 11, 1), kCategoriaTeste);
    ASSERT_EQ(form->RxMemoryData->RecordCount(), 1) << erros.join(u'\n').toStdString();
    ASSERT_EQ(form->RxMemoryDocRelacionados->RecordCount(), 31);
    dialogs.Expect(QStringLiteral("Documento 8 - Dados Importados com sucesso."));
    const QString falha = PressionaImportar(*form);
    ASSERT_EQ(falha, QString()) << falha.toStdString() << erros.join(u'\n').toStdString();
    dialogs.VerifyDone();
    const double seq = form->SequencialGravado();
    const auto referida = Linha(db, "SELECT SEQUENCIAL_NOTA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA WHERE "
                                    "CHAVE_ACESSO_NFE = :P0",
                                {kNotaReferidaCte300});
    ASSERT_FALSE(referida.empty());
    const auto refs = Linha(db,
                            "SELECT COUNT(*), COUNT(DISTINCT ID_NOTA_ENTRADA_DOCUMENTOS), MIN(CHAVE_ACESSO), "
                            "MAX(CHAVE_ACESSO), MIN(TIPO), MAX(TIPO), MIN(NOTA_ENTRADA_RELACIONADA), "
                            "MAX(NOTA_ENTRADA_RELACIONADA), COUNT(NOTA_SAIDA_RELACIONADA) FROM "
                            "VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE SEQUENCIAL_NOTA_ENTRADA = :P0",
                            {seq});
    EXPECT_EQ(refs[0].toInt(), 31);
    EXPECT_EQ(refs[1].toInt(), 31);
    EXPECT_EQ(refs[2].toString(), kNotaReferidaCte300);
    EXPECT_EQ(refs[3].toString(), kNotaReferidaCte300);
    EXPECT_EQ(refs[4].toString(), QStringLiteral("I"));
    EXPECT_EQ(refs[5].toString(), QStringLiteral("I"));
    EXPECT_TRUE(refs[6].isNull());
    EXPECT_TRUE(refs[7].isNull());
    EXPECT_EQ(refs[8].toInt(), 0);
    EXPECT_EQ(ContaLinhas(db, "SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0", {kChaveCte300}),
              1);
}

}  // namespace
}  // namespace ne::xml_import
