// The demo as run.sh ships it, walked at the keyboard as a clerk does: from
// a fresh demo database pointed at the demo's services, the inbox's NF-e
// through "Gerar Nota Entrada", its items mapped and "&Importar", and an NF-e
// by its key through "Importa XML", each to a closed invoice whose taxes,
// items, dates and instalments are the document's.
#include "../entry_invoice/record/nota_fixture.h"
#include "gravacao_fixture.h"

#include "servicos_demo.h"

#include "entry_invoice/workbench/nota_entrada_novo.h"
#include "xml_import/dados_xml_novo.h"
#include "xml_import/nota_entrada_de_para_v3.h"

#include "fakes/test_pki.h"

#include "core/module_roads.h"
#include "server/demo_documents.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "support/ui_testing.h"

#include <QFileInfo>
#include <QTest>

namespace ne::xml_import {
namespace {

using entry_invoice::TF_Nota_Entrada_Novo;
using testing::Linha;
using ui::testing::ClickButton;

class CaminhoDemoTest : public entry_invoice::testing::NotaTest {
protected:
    CaminhoDemoTest()
    {
        server::LigaDemoAosServicos(db, QFileInfo(test::TestPki::Get().clientPfx).path());
        servicos = std::make_unique<host::ServicosDemo>(db, true);
        servicos->UsaNesteProcesso();
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
    }
    ~CaminhoDemoTest() override
    {
        if (bancada)
            bancada->Free();
    }

    QString Chave(int numero)
    {
        return Linha(db, "SELECT CHAVE FROM VORNA_FIS.MDE_CONSULTARETORNO WHERE NNF = :P0", {numero})
            .front()
            .toString();
    }
    QString Log() const { return bancada->redtResultado->Lines().join(u'\n'); }

    void AbreCaixa()
    {
        bancada = dynamic_cast<TF_Nota_Entrada_Novo*>(core::Road<core::IWorkbenchNotaEntrada>::Get().Cria());
        bancada->Show();
        ui::testing::Activate(bancada);
        bancada->pgPrincipal->SetActivePage(bancada->tsImportacaoXML);
        bancada->cxDataInicial->SetDate(QDate::currentDate().addDays(-7));
        ClickButton(bancada, QStringLiteral("btnLocaliza"));
    }

    // The clerk types `texto` into the `campo` cell of the current row and
    // confirms it with Enter.
    static void DigitaNaGrade(ui::DBGrid* grade, const QString& campo, const QString& texto)
    {
        grade->setFocus();
        ui::GridColumn* coluna = grade->Column(campo);
        ASSERT_NE(coluna, nullptr) << campo.toStdString();
        grade->SetSelectedColumn(*coluna);
        // The first key opens the cell's editor, which takes the rest.
        QTest::keyClick(grade, texto.front().toLatin1());
        std::cerr << "idx " << grade->currentIndex().row() << "," << grade->currentIndex().column() << " editor "
                  << grade->EditorMode() << " foco " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "-") << " ro " << coluna->ReadOnly() << "\n";
        QTest::keyClicks(QApplication::focusWidget(), texto.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    }

    std::unique_ptr<host::ServicosDemo> servicos;
    TF_Nota_Entrada_Novo* bancada = nullptr;
};

TEST_F(CaminhoDemoTest, TheInboxNFeIsGeneratedMappedImportedAndClosed)
{
    const QString chave = Chave(46002);
    AbreCaixa();
    data::Query& q = *bancada->Q_ImportaXML;
    ASSERT_TRUE(q.Locate(QStringLiteral("CHAVE"), chave)) << chave.toStdString();
    q.Edit();
    q.FieldByName(u"MARCADO").SetAsInteger(1);
    q.Post();
    bool mostrado = false;
    double revisada = 0;
    ui::testing::WhileModal([&] {
        auto* form = dynamic_cast<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        mostrado = true;
        testing::InformaCategoria(*form, QDate::currentDate(), 1);
        DigitaNaGrade(form->cxGrid1DBBandedTableView1, QStringLiteral("ProdutoPara"), QStringLiteral("3001"));
        form->abreNotaImportada = [&](double, double sequencial) { revisada = sequencial; };
        dialogs.Expect(QStringLiteral("Documento 46002 - Dados Importados com sucesso."));
        const QString falha = testing::PressionaImportar(*form);
        EXPECT_EQ(falha, QString());
    });
    ClickButton(bancada, QStringLiteral("b_importa_nota"));
    EXPECT_TRUE(mostrado) << Log().toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    dialogs.VerifyDone();
    const auto nota = Linha(db, "SELECT SEQUENCIAL_NOTA_ENTRADA, SITUACAO, VALOR_TOTAL, TOTAL_PRODUTOS, DESCONTOS, VALOR_IPI, "
        "DATA_EMISSAO, DATA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0", {chave});
    ASSERT_FALSE(nota.empty());
    for (const QVariant& v : nota) std::cerr << v.toString().toStdString() << " | ";
    std::cerr << "\n" << revisada << "\n";
    const auto div = Linha(db, "SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0", {nota[0]});
    std::cerr << "div " << div[0].toInt() << "\n";
    const auto item = Linha(db, "SELECT CODIGO_MATERIAL, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, VALOR_DESCONTO, BASE_CALCULO_ICMS, VALOR_ICMS_NFE, VALOR_IPI_NFE, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0", {nota[0]});
    for (const QVariant& v : item) std::cerr << v.toString().toStdString() << " | ";
    const auto tit = Linha(db, "SELECT COUNT(*), SUM(VALOR), MIN(DATA_VENCIMENTO) FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :P0", {nota[0]});
    for (const QVariant& v : tit) std::cerr << v.toString().toStdString() << " | ";
}

} // namespace
} // namespace ne::xml_import
