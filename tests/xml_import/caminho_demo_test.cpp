// The demo as run.sh ships it, walked at the keyboard as a clerk does: from
// a fresh demo database pointed at the demo's services, the inbox's NF-e
// through "Gerar Nota Entrada", its items mapped and "&Importar", to a closed
// invoice whose taxes, items, dates and instalments are the document's; an
// NF-e by its key through "Importa XML"; the inbox's CT-e; the eDoc
// window's "Atualiza" of each company; the MDF-e tab's roads on the demo's
// manifests; a load list and its manifest sent through the fiscal
// components; and the DACTE of the demo trip's CT-e.
#include "../edoc/impressao/apoio_impressao.h"
#include "../entry_invoice/record/nota_fixture.h"
#include "gravacao_fixture.h"

#include "servicos_demo.h"

#include "entry_invoice/workbench/documento_recebido.h"
#include "entry_invoice/workbench/nota_entrada_novo.h"
#include "xml_import/nota_entrada_de_para_v3.h"

#include "fakes/documento_assinado.h"
#include "fakes/test_pki.h"

#include "edoc/gerenciador_edoc.h"
#include "edoc/i_implements_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"

#include "core/module_roads.h"
#include "core/u_vorna_db.h"
#include "forms/pesquisa_global.h"
#include "server/demo_documents.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/net/xml_signature.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "support/cups_privado.h"
#include "support/report_pdf.h"
#include "support/ui_testing.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QThread>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cups/cups.h>

namespace ne::xml_import {
namespace {

using entry_invoice::TF_Nota_Entrada_Novo;
using testing::Linha;
using ui::testing::ClickButton;

// Runs `steps` on the import form once it shows over the dialog that opens
// it (WhileModal would take the dialog, the modal form already showing).
void QuandoAbrirImportacao(std::function<void(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo&)> steps,
                           QDeadlineTimer prazo = QDeadlineTimer(10000))
{
    QTimer::singleShot(10, [steps = std::move(steps), prazo]() mutable {
        auto* form = dynamic_cast<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo*>(QApplication::activeModalWidget());
        if (!form) {
            if (prazo.hasExpired())
                ADD_FAILURE() << "the import form did not show";
            else
                QuandoAbrirImportacao(std::move(steps), prazo);
            return;
        }
        ui::testing::Activate(form);
        steps(*form);
    });
}

class CaminhoDemoTest : public entry_invoice::testing::NotaTest {
protected:
    CaminhoDemoTest()
    {
        host::ServicosDemo::PreparaCertificados();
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
        QTest::keyClicks(QApplication::focusWidget(), texto.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    }

    // The clerk's part in the import form: today's entry date and the
    // purchase category, the detergent mapped to material 3001 where the
    // supplier's code is new, and "&Importar".
    // A purchase goes in category 1 "COMPRA DE MATERIAIS", freight in 2
    // "CONHECIMENTO DE FRETE".
    void Importa(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form, const QString& numero, double& revisada,
                 int categoria = 1)
    {
        testing::InformaCategoria(form, QDate::currentDate(), categoria);
        data::MemTable& itens = *form.RxMemoryData;
        for (itens.First(); !itens.Eof(); itens.Next())
            if (itens.FieldByName(u"ProdutoPara").AsString().isEmpty())
                DigitaNaGrade(form.cxGrid1DBBandedTableView1, QStringLiteral("ProdutoPara"), QStringLiteral("3001"));
        ui::testing::Screenshot(&form, QStringLiteral("demo_importacao_") + numero);
        // The review of the stored invoice is the detail form's, which this
        // program does not hold.
        form.abreNotaImportada = [&revisada](double, double sequencial) { revisada = sequencial; };
        dialogs.Expect(QStringLiteral("Documento ") + numero + QStringLiteral(" - Dados Importados com sucesso."));
        ClickButton(&form, QStringLiteral("B_Grava"));
    }

    struct Nota {
        double sequencial = 0;
        QString situacao;
        QString cabecalho;
        QDate emissao, entrada;
        QStringList itens;    // material, quantity, unit, ICMS and IPI
        QStringList valores;  // each item's total and discount
        QStringList titulos;
        int divergencias = 0;
    };
    static QString Dinheiro(const QVariant& v) { return QString::number(v.toDouble(), 'f', 2); }
    // An instalment due `dias` after today's issue.
    static QString Titulo(double valor, int dias)
    {
        return QStringLiteral("%1 %2").arg(valor, 0, 'f', 2).arg(
            QDate::currentDate().addDays(dias).toString(QStringLiteral("dd/MM/yyyy")));
    }
    // The stored invoice of the key, as the clerk would check it against the document.
    Nota Importada(const QString& chave)
    {
        Nota n;
        const auto c = Linha(db,
                             "SELECT N.SEQUENCIAL_NOTA_ENTRADA, N.SITUACAO, N.NOTA_ENTRADA, F.RAZAO_SOCIAL, N.VALOR_TOTAL, "
                             "N.TOTAL_PRODUTOS, N.DESCONTOS, N.VALOR_IPI, N.DATA_EMISSAO, N.DATA_ENTRADA "
                             "FROM VORNA_MAT.NOTA_ENTRADA N JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = "
                             "N.CODIGO_FORNECEDOR WHERE N.CHAVE_ACESSO_NFE = :P0",
                             {chave});
        if (c.empty()) {
            ADD_FAILURE() << "no invoice of key " << chave.toStdString();
            return n;
        }
        n.sequencial = c[0].toDouble();
        n.situacao = c[1].toString();
        n.cabecalho = QStringLiteral("%1 %2 %3 produtos %4 desconto %5 IPI %6")
                          .arg(c[2].toString(), c[3].toString().section(u' ', 0, 0).toUpper(), Dinheiro(c[4]),
                               Dinheiro(c[5]), Dinheiro(c[6]), Dinheiro(c[7]));
        n.emissao = c[8].toDateTime().date();
        n.entrada = c[9].toDateTime().date();
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("SEQ")).SetAsFloat(n.sequencial);
        auto itens = db.OpenQuery(
            QStringLiteral("SELECT I.CODIGO_MATERIAL, I.QUANTIDADE, M.UNIDADE, I.VALOR_TOTAL, I.VALOR_DESCONTO, "
                           "I.CODIGO_SITUACAO_TRIBUTARIA, I.CODIGO_NATUREZA_OPERACAO, I.BASE_CALCULO_ICMS, "
                           "I.ALIQUOTA_ICMS_NFE, I.VALOR_ICMS_NFE, I.VALOR_IPI_NFE FROM VORNA_MAT.ITEM_ENTRADA I JOIN "
                           "VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
                           "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQ ORDER BY I.SEQUENCIAL_ITEM_ENTRADA"),
            p);
        std::vector<QVariant> i;
        while (itens->Fetch(i)) {
            n.itens << QStringLiteral("%1 %2 %3 ICMS %4 %5 %6 x %7 = %8 IPI %9")
                           .arg(i[0].toString(), QString::number(i[1].toDouble(), 'f', 3), i[2].toString(),
                                i[5].toString(), i[6].toString(), Dinheiro(i[7]), Dinheiro(i[8]), Dinheiro(i[9]),
                                Dinheiro(i[10]));
            n.valores << QStringLiteral("%1 desc %2").arg(Dinheiro(i[3]), Dinheiro(i[4]));
        }
        auto titulos = db.OpenQuery(QStringLiteral("SELECT VALOR, DATA_VENCIMENTO FROM VORNA_FIN.TITULO_PAGAR WHERE "
                                                   "SEQUENCIAL_NOTA_ENTRADA = :SEQ ORDER BY DATA_VENCIMENTO"),
                                    p);
        std::vector<QVariant> t;
        while (titulos->Fetch(t))
            n.titulos << QStringLiteral("%1 %2").arg(Dinheiro(t[0]),
                                                     t[1].toDateTime().date().toString(QStringLiteral("dd/MM/yyyy")));
        n.divergencias = Linha(db, "SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA WHERE "
                                   "SEQUENCIAL_NOTA_ENTRADA = :P0 AND SITUACAO <> 'R'",
                               {n.sequencial})
                             .front()
                             .toInt();
        return n;
    }

    std::unique_ptr<host::ServicosDemo> servicos;
    TF_Nota_Entrada_Novo* bancada = nullptr;
};

// Each document of the demo's inbox and the multi CT-e row's is signed by its issuer (its CNPJ in the certificate's name) under
// the demo's authority, with a certificate valid when it was signed, and carries SEFAZ's signed protocol of its key and digest: the inbox's own
// check counts it authorised against the demo's chain.
TEST_F(CaminhoDemoTest, TheInboxDocumentsAreSignedByTheirIssuersAndSefaz)
{
    const test::CadeiaIcpBrasil cadeiaDaDemo;
    data::Params nenhum;
    auto documentos = db.OpenQuery(QStringLiteral("SELECT CHAVE, ARQUIVO_XML FROM VORNA_FIS.MDE_XMLNFE UNION ALL "
                                                  "SELECT CTE_CHAVE_ACESSO, CTE_XML FROM VORNA_VEN.ITEM_MULTICTE "
                                                  "WHERE CTE_XML IS NOT NULL"),
                                   nenhum);
    std::vector<QVariant> linha;
    int lidos = 0;
    while (documentos->Fetch(linha)) {
        ++lidos;
        SCOPED_TRACE(linha[0].toString().toStdString());
        const QByteArray xml = linha[1].toString().toUtf8();
        const entry_invoice::DocumentoRecebido documento = entry_invoice::LeDocumentoRecebido(xml);
        const entry_invoice::VerificacaoDocumento verificacao =
            entry_invoice::VerificaDocumentoRecebido(xml, documento, nullptr);
        EXPECT_EQ(verificacao.confianca, entry_invoice::Confianca::Autorizada) << verificacao.motivo.toStdString();
        const bool cte = documento.tipo == u"CTe";
        const net::SignatureCheck emitente =
            net::VerifyEnvelopedAt(xml, cte ? QList<QByteArray>{"CTe", "infCte"} : QList<QByteArray>{"NFe", "infNFe"});
        EXPECT_EQ(emitente.signer.subjectInfo(QSslCertificate::CommonName).value(0).section(u':', -1),
                  documento.cnpjEmitente);
        const net::SignatureCheck protocolo = net::VerifyEnvelopedAt(
            xml, cte ? QList<QByteArray>{"protCTe", "infProt"} : QList<QByteArray>{"protNFe", "infProt"});
        EXPECT_TRUE(protocolo.valid) << protocolo.reason.toStdString();
        EXPECT_TRUE(xml.contains("<digVal>"));
    }
    EXPECT_EQ(lidos, 6) << "the inbox's documents, the NF-e of invoices 2890 and 4417 (the branch's) and the multi "
                           "CT-e row's";
}

// The inbox's plain NF-e 46002: confirmed at SEFAZ, its one item mapped by
// the clerk to the company's detergent, imported and closed without a
// divergence, the invoice saying what the document says.
TEST_F(CaminhoDemoTest, TheInboxNFeIsGeneratedMappedImportedAndClosed)
{
    const QString chave = Chave(46002);
    AbreCaixa();
    data::Query& q = *bancada->Q_ImportaXML;
    ASSERT_TRUE(q.Locate(QStringLiteral("CHAVE"), chave)) << chave.toStdString();
    q.Edit();
    q.FieldByName(u"MARCADO").SetAsInteger(1);
    q.Post();
    double revisada = 0;
    ui::testing::WhileModal([&] {
        auto* form = dynamic_cast<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        Importa(*form, QStringLiteral("46002"), revisada);
    });
    ClickButton(bancada, QStringLiteral("b_importa_nota"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString() << Log().toStdString();
    dialogs.VerifyDone();

    const Nota nota = Importada(chave);
    EXPECT_EQ(nota.sequencial, revisada) << "the workbench opens the stored invoice for review";
    EXPECT_EQ(nota.situacao, QStringLiteral("F"));
    EXPECT_EQ(nota.cabecalho, QStringLiteral("46002 EMBALAGENS 1700.00 produtos 1700.00 desconto 0.00 IPI 0.00"));
    EXPECT_EQ(nota.emissao, QDate::currentDate());
    EXPECT_EQ(nota.entrada, QDate::currentDate());
    EXPECT_EQ(nota.itens, (QStringList{QStringLiteral("3001 200.000 L ICMS 000 2556 1700.00 x 12.00 = 204.00 IPI 0.00")}));
    EXPECT_EQ(nota.valores, (QStringList{QStringLiteral("1700.00 desc 0.00")}));
    EXPECT_EQ(nota.titulos, (QStringList{Titulo(1700.00, 28)}));
    EXPECT_EQ(nota.divergencias, 0);
}

// NF-e 46001 by its key through "Importa XML": the dialog fetches it from
// the company's demo manager, the clerk maps the detergent (the boxes are
// known from earlier purchases) and imports it.
TEST_F(CaminhoDemoTest, AnNFeByItsKeyIsFetchedFromTheManagerImportedAndClosed)
{
    const QString chave = Chave(46001);
    AbreCaixa();
    double revisada = 0;
    ui::testing::WhileModal([&] {
        QWidget* dialogo = QApplication::activeModalWidget();
        ASSERT_EQ(dialogo->objectName(), QStringLiteral("F_Dados_XML_Novo"));
        ui::testing::TypeInto(dialogo, QStringLiteral("edt_ChaveAcesso"), chave);
        QuandoAbrirImportacao(
            [&](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form) { Importa(form, QStringLiteral("46001"), revisada); });
        ClickButton(dialogo, QStringLiteral("B_Importa"));
        ClickButton(dialogo, QStringLiteral("B_Sair"));
    });
    bancada->ImportaXML1->Click();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    dialogs.VerifyDone();
    ASSERT_FALSE(servicos->Manager(1).Requests().isEmpty());
    EXPECT_EQ(servicos->Manager(1).Requests().front().path, QStringLiteral("/ManagerAPIWeb/nfe/xml"));

    const Nota nota = Importada(chave);
    EXPECT_EQ(nota.sequencial, revisada);
    EXPECT_EQ(nota.cabecalho,
              QStringLiteral("46001 EMBALAGENS 12200.00 produtos 12100.00 desconto 400.00 IPI 500.00"));
    EXPECT_EQ(nota.emissao, QDate::currentDate());
    EXPECT_EQ(nota.itens,
              (QStringList{QStringLiteral("2001 8000.000 UN ICMS 020 2102 5833.00 x 12.00 = 699.96 IPI 500.00"),
                           QStringLiteral("3001 200.000 L ICMS 000 2556 1700.00 x 12.00 = 204.00 IPI 0.00")}));
    EXPECT_EQ(nota.titulos, (QStringList{Titulo(6100.00, 30), Titulo(6100.00, 60)}));
    // The boxes' item value takes their discount and IPI as the document
    // gives them, so the items make the products' total and it closes.
    EXPECT_EQ(nota.situacao, QStringLiteral("F"));
}

// The carrier's CT-e of the inbox, once the NF-e whose freight it is has
// its invoice: through "Gerar Nota Entrada" to a closed freight invoice.
// Company 1's automatic entry taxes choose its codes; the ICMS is the
// CT-e's 12 %, not the 17 % of the company's rule for freight inside Santa
// Catarina.
TEST_F(CaminhoDemoTest, TheInboxCTeIsGeneratedAndImported)
{
    AbreCaixa();
    double revisada = 0;
    const struct {
        int numero;
        const char* especie;
        int categoria;
    } documentos[] = {{46002, "NF-e", 1}, {8846, "CT-e", 2}};
    for (const auto& [numero, especie, categoria] : documentos) {
        SCOPED_TRACE(especie);
        ClickButton(bancada, QStringLiteral("btnLocaliza"));
        data::Query& q = *bancada->Q_ImportaXML;
        ASSERT_TRUE(q.Locate(QStringLiteral("CHAVE"), Chave(numero)));
        q.Edit();
        q.FieldByName(u"MARCADO").SetAsInteger(1);
        q.Post();
        ui::testing::WhileModal([&, numero = numero, categoria = categoria] {
            auto* form = dynamic_cast<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            Importa(*form, QString::number(numero), revisada, categoria);
        });
        ClickButton(bancada, QStringLiteral("b_importa_nota"));
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString() << Log().toStdString();
        dialogs.VerifyDone();
    }
    const Nota frete = Importada(Chave(8846));
    EXPECT_EQ(frete.sequencial, revisada);
    EXPECT_EQ(frete.situacao, QStringLiteral("F"));
    EXPECT_EQ(frete.valores, (QStringList{QStringLiteral("180.00 desc 0.00")})) << "the freight material of the CT-e";
    EXPECT_EQ(frete.itens, (QStringList{QStringLiteral("2901 1.000 UN ICMS 000 1352 180.00 x 12.00 = 21.60 IPI 0.00")}))
        << "the rule's codes, the CT-e's ICMS";
    EXPECT_EQ(frete.emissao, QDate::currentDate());
}

// "Atualiza" of each company's eDoc window asks the company's demo manager
// and shows its answer, the button resting until the next query is due.
TEST_F(CaminhoDemoTest, TheEdocWindowsStatusIsAnsweredForEachCompany)
{
    edoc::janelas::RegistraJanelasEdoc();
    for (const auto& [empresa, nota] : {std::pair{1, 9000201}, std::pair{2, 9000101}}) {
        SCOPED_TRACE(empresa);
        auto gerenciador = edoc::CriaGerenciadorEdoc(0, empresa);
        gerenciador->fncSetIdentificador(edoc::IdentificadorNotaEntrada());
        auto* janela = dynamic_cast<edoc::janelas::TF_eDoc*>(gerenciador.get());
        ASSERT_NE(janela, nullptr) << "the manager's window";
        ui::testing::WhileModal([&] {
            ClickButton(janela, QStringLiteral("btnAtualizaStatus"));
            EXPECT_EQ(janela->lblSefaz->Caption(), QStringLiteral("107 - Serviço em Operação"));
            EXPECT_FALSE(janela->btnAtualizaStatus->Enabled());
            janela->Close();
        });
        gerenciador->gerenciarNFe(nota);
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    }
}

// The load list's manifest in typing sent and the one left in processing
// resolved from the MDF-e tab, against the demo's manager server.
TEST_F(CaminhoDemoTest, TheDemoManifestsAreSentAndResolvedFromTheMDFeTab)
{
    edoc::janelas::RegistraJanelasEdoc();
    // The load list's notes go first, on their own tab: a manifest carries
    // only authorised notes.
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL IN "
                              "(9000501, 9000502, 9000503)"));
    core::LimpaClausulaIn(16);
    for (const double id : {9000501.0, 7902.0})
        core::InsereClausulaIn(16, id);
    const auto situacao = [this](int id) {
        return Linha(db, "SELECT SITUACAO_MDFE FROM VORNA_FIS.MDFE WHERE ID_MDFE = :P0", {id}).front().toString();
    };
    auto gerenciador = edoc::CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<edoc::janelas::TF_eDoc*>(gerenciador.get());
    ASSERT_NE(janela, nullptr);
    ui::testing::WhileModal([&] {
        const auto log = [janela] { return janela->Log().Texts().join(u'\n').toStdString(); };
        // The list is by number: 7902, then the load list's 8561.
        ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickCell(janela->DBTVMDFe, 1, 0);
        QTest::mouseClick(janela->btnEnvia, Qt::LeftButton);
        EXPECT_EQ(situacao(9000501), QStringLiteral("A")) << log();
        ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickCell(janela->DBTVMDFe, 0, 0);
        QTest::mouseClick(janela->btnResolve, Qt::LeftButton);
        EXPECT_EQ(situacao(7902), QStringLiteral("A")) << log();
        ui::testing::Screenshot(janela, "demo_mdfe_enviado");
        janela->Close();
    });
    gerenciador->gerenciarMDFe();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// Company 1 put on the fiscal components (the host's `gerenciador 1
// componentes`): the load list's notes go out from the load-list tab, then
// its manifest from the MDF-e tab, through the module's own engines at the
// demo's SEFAZ, each checked against the national schemas first.
TEST_F(CaminhoDemoTest, OnTheComponentsTheLoadListsNotesAndThenItsManifestAreAuthorisedByTheDemosSefaz)
{
    edoc::janelas::RegistraJanelasEdoc();
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'N' WHERE CODIGO_EMPRESA = 1"));
    const auto situacoes = [this](const char* sql) { return test::Rows(db, QString::fromLatin1(sql)); };
    // Every row of the tab ticked and Envia pressed, as a clerk does; the
    // window's log lines.
    auto log = std::make_shared<QStringList>();
    const auto enviaTudo = [log](edoc::IImplementsEdoc& gerenciador, const QString& aba) {
        auto* janela = dynamic_cast<edoc::janelas::TF_eDoc_Nativo*>(&gerenciador);
        ASSERT_NE(janela, nullptr) << "company 1 issues through the fiscal components";
        ui::testing::WhileModal([janela, aba, log] {
            ClickButton(janela, QStringLiteral("b_SelecionarTodos"));
            ClickButton(janela, QStringLiteral("btnEnvia"));
            *log = janela->Log().Texts();
            ui::testing::Screenshot(janela, QStringLiteral("demo_componentes_") + aba);
            janela->Close();
        });
    };

    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 9061.0);
    auto notas = edoc::CriaGerenciadorEdoc(0, 1);
    notas->fncSetIdentificador(edoc::IdentificadorNotaEntrada());
    enviaTudo(*notas, QStringLiteral("romaneio"));
    notas->gerenciarRomaneio();
    EXPECT_EQ(situacoes("SELECT ID_NOTA_FISCAL, SITUACAO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL BETWEEN "
                        "9000501 AND 9000503 ORDER BY ID_NOTA_FISCAL"),
              (QStringList{"9000501|A", "9000502|A", "9000503|A"}))
        << log->join(u'\n').toStdString();
    EXPECT_TRUE(log->contains(QStringLiteral("Integração Vendas Cartão - Transação OK")))
        << "8501's card sale captured at the demo's checkout";
    EXPECT_FALSE(servicos->Correio().Mails().isEmpty()) << "the authorised notes mailed through the demo's mail server";

    core::LimpaClausulaIn(16);
    core::InsereClausulaIn(16, 9000501.0);
    auto manifesto = edoc::CriaGerenciadorEdoc(0, 1);
    enviaTudo(*manifesto, QStringLiteral("mdfe"));
    manifesto->gerenciarMDFe();
    EXPECT_EQ(situacoes("SELECT SITUACAO_MDFE FROM VORNA_FIS.MDFE WHERE ID_MDFE = 9000501"), QStringList{"A"})
        << log->join(u'\n').toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The demo's manifests on the MDF-e tab of company 1's manager window, the
// demo's manager server behind it: 8050 cancelled, 8051 given a driver and
// closed, 8070 mailed, exported, previewed and printed.
TEST_F(CaminhoDemoTest, TheDemoManifestsGoThroughEachRoadOfTheMDFeTab)
{
    edoc::janelas::RegistraJanelasEdoc();
    core::LimpaClausulaIn(16);
    for (const double id : {8050.0, 8051.0, 8070.0})
        core::InsereClausulaIn(16, id);
    const auto situacao = [this](int id) {
        return Linha(db, "SELECT SITUACAO_MDFE FROM VORNA_FIS.MDFE WHERE ID_MDFE = :P0", {id}).front().toString();
    };
    edoc::janelas::ProgramaDaEstacao estacao({QStringLiteral("xdg-open")});
    QTemporaryDir pasta;
    auto gerenciador = edoc::CriaGerenciadorEdoc(0, 1);
    auto* janela = dynamic_cast<edoc::janelas::TF_eDoc*>(gerenciador.get());
    ASSERT_NE(janela, nullptr) << "company 1 issues through the manager server";
    const auto noLog = [janela](const QString& texto, ui::LogColor cor) {
        for (const ui::LogLine& l : janela->Log().Lines())
            if (l.text.contains(texto) && l.color == cor)
                return true;
        return false;
    };
    const auto log = [janela] { return janela->Log().Texts().join(u'\n').toStdString(); };
    // Only that row of the list (8050, 8051, 8070) ticked, by mouse.
    const auto marca = [janela](int linha) {
        ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        ui::testing::ClickCell(janela->DBTVMDFe, linha, 0);
    };
    ui::testing::WhileModal([&] {
        ui::testing::ScriptedDialogs dialogs;
        marca(0);
        dialogs.Expect(QStringLiteral("Deseja realmente Cancelar esta(s) MDFe(s)?"), ui::mrYes);
        ui::testing::WhileModal([] {
            QWidget* dialogo = QApplication::activeModalWidget();
            ASSERT_NE(dialogo, nullptr);
            ui::testing::TypeInto(dialogo, QStringLiteral("MemoJustificativaCancelamento"),
                                  QStringLiteral("Viagem desfeita pelo cliente"));
            ClickButton(dialogo, QStringLiteral("SpeedButton2"));
        });
        QTest::mouseClick(janela->btnCancela, Qt::LeftButton);
        EXPECT_EQ(situacao(8050), QStringLiteral("C")) << log();

        marca(1);
        if (!forms::F_PesquisaGlobal5)
            ui::Form::CreateForm(forms::F_PesquisaGlobal5, nullptr);
        ui::testing::WhileModal([] {
            EXPECT_TRUE(forms::F_PesquisaGlobal5->Query->Locate(QStringLiteral("Código"), 8050.0));
            ClickButton(forms::F_PesquisaGlobal5, QStringLiteral("B_OK"));
        });
        janela->btnInserirCondutor->Click();  // hidden as shipped: its handler
        EXPECT_EQ(Linha(db, "SELECT COUNT(*) FROM VORNA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = 8051 AND ID_ENTIDADE = :P0",
                        {8050})
                      .front()
                      .toInt(),
                  1)
            << log();
        dialogs.Expect(QStringLiteral("Deseja realmente Encerrar esta(s) MDFe(s)?"), ui::mrYes);
        QTest::mouseClick(janela->btnEncerra, Qt::LeftButton);
        EXPECT_EQ(situacao(8051), QStringLiteral("E")) << log();
        EXPECT_TRUE(noLog(QStringLiteral("135 Evento registrado"), ui::LogColor::Green)) << log();
        ui::testing::Screenshot(janela, "demo_mdfe_eventos");

        marca(2);
        dialogs.Expect(QStringLiteral("Deseja reenviar o email da MDFe?"), ui::mrYes);
        QTest::mouseClick(janela->btnReenvia, Qt::LeftButton);
        EXPECT_TRUE(noLog(QStringLiteral("! MDFe: 8070 ! Destinatário :fiscal@serraazul-logistica.com.br"),
                          ui::LogColor::Green))
            << log();
        dialogs.Expect(QStringLiteral("Deseja realmente Exportar o XML?"), ui::mrYes)
            .ExpectFile(ui::DialogRequest::Kind::SelectFolder, {pasta.path()});
        QTest::mouseClick(janela->btnExporta, Qt::LeftButton);
        const QString chave =
            Linha(db, "SELECT CHAVE_ACESSO FROM VORNA_FIS.MDFE WHERE ID_MDFE = :P0", {8070}).front().toString().trimmed();
        EXPECT_TRUE(QFileInfo::exists(QDir(pasta.path()).filePath(chave + ".xml"))) << log();
        QTest::mouseClick(janela->btnPreview, Qt::LeftButton);
        const QStringList abertos = estacao.Recebidos(QStringLiteral("xdg-open"), 1);
        ASSERT_EQ(abertos.size(), 1) << log();
        EXPECT_EQ(report::test::PdfPageCount(abertos[0]), 1) << "the DAMDFE the demo server renders";
        // The manager prints at the station's default queue: one of the
        // test's own where this machine can run it, else none, which the
        // manager refuses.
        ne::testing::CupsPrivado cups;
        const bool comFila = cups.Inicia().isEmpty();
        const QByteArray servidorAntes = qgetenv("CUPS_SERVER"), destinoAntes = qgetenv("LPDEST");
        const auto restaura = qScopeGuard([&] {
            for (const auto& [nome, valor] : {std::pair{"CUPS_SERVER", servidorAntes}, std::pair{"LPDEST", destinoAntes}})
                valor.isEmpty() ? qunsetenv(nome) : qputenv(nome, valor);
        });
        QByteArray servidor(cupsServer());
        if (!servidor.contains(':'))
            servidor += ':' + QByteArray::number(ippPort());
        qputenv("CUPS_SERVER", comFila ? servidor : QByteArray("127.0.0.1:1"));
        qputenv("LPDEST", ne::testing::CupsPrivado::Fila().toLatin1());
        dialogs.Expect(comFila ? QStringLiteral("Documentos impressos na impressora padrão!")
                               : QStringLiteral("Os Documentos 8070 não foram impressos!"));
        QTest::mouseClick(janela->btnImprime, Qt::LeftButton);
        dialogs.VerifyDone();
        if (comFila) {
            QDeadlineTimer prazo(20000);
            while (cups.Trabalhos().isEmpty() && !prazo.hasExpired())
                QThread::msleep(50);
            EXPECT_EQ(cups.Trabalhos().size(), 1) << "the queue took the DAMDFE";
        }
        ui::testing::Screenshot(janela, "demo_mdfe_documentos");
        janela->Close();
    });
    gerenciador->gerenciarMDFe();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The server window's Preview of the demo trip's authorised CT-e opens the
// DACTE the demo manager draws from each CT-e's processed XML.
TEST_F(CaminhoDemoTest, TheServerWindowsPreviewOpensTheDacteOfTheDemoTripsCTe)
{
    edoc::janelas::RegistraJanelasEdoc();
    const edoc::janelas::ProgramaDaEstacao estacao({QStringLiteral("xdg-open")});
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, 7750.0);
    auto gerenciador = edoc::CriaGerenciadorEdoc(0, 1);
    gerenciador->fncSetIdentificador(edoc::IdentificadorNotaEntrada());
    auto* janela = dynamic_cast<edoc::janelas::TF_eDoc*>(gerenciador.get());
    ASSERT_NE(janela, nullptr) << "the manager server's window";
    QString log;
    ui::testing::WhileModal([&] {
        ClickButton(janela, QStringLiteral("b_DesmarcarTodos"));
        // 7750 and 7751; 7752 is the own fleet's.
        for (const int linha : {0, 1})
            ui::testing::ClickCell(janela->DBTVViagem, linha, 0);
        ClickButton(janela, QStringLiteral("btnPreview"));
        log = janela->Log().Texts().join(u'\n');
        janela->Close();
    });
    gerenciador->gerenciarViagem();
    const QStringList abertos = estacao.Recebidos(QStringLiteral("xdg-open"), 1);
    ASSERT_EQ(abertos.size(), 1) << log.toStdString();
    ASSERT_EQ(report::test::PdfPageCount(abertos[0]), 2);
    for (const int pagina : {1, 2}) {
        const QString texto = report::test::PdfPageText(abertos[0], pagina);
        EXPECT_TRUE(texto.contains(QStringLiteral("Cooperativa de Carnes Oeste Catarinense"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("34226000000775%1").arg(pagina - 1))) << "its protocol";
    }
}

} // namespace
} // namespace ne::xml_import
