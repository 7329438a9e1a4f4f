// "Gerar Nota Entrada" of the XML inbox driven as a clerk does, against the
// loopback SEFAZ, on inbox rows of the real sample documents: the import
// form opens with the document's header, supplier, payables, advances and
// references, every refusal writes its line, and nothing is written but the
// inbox's own marks.
#include "../entry_invoice/record/nota_fixture.h"
#include "amostras_assinadas.h"
#include "documentos_forjados.h"
#include "mapeamento_fixture.h"

#include "entry_invoice/workbench/nota_entrada_novo.h"
#include "xml_import/nota_entrada_de_para_v3.h"

#include "fakes/sefaz_fake.h"
#include "fakes/certificado_empresa.h"
#include "fakes/test_pki.h"

#include "core/module_roads.h"
#include "core/u_vorna_db.h"
#include "platform/report/page_sink.h"
#include "platform/report/preview.h"
#include "platform/report/row_source.h"
#include "xml_import/divergencias_importacao.h"
#include "platform/data/memtable.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/prompts.h"
#include "platform/util/decimal.h"

#include <optional>

namespace ne::xml_import {
namespace {

using entry_invoice::TF_Nota_Entrada_Novo;
using ui::testing::ClickButton;

// Access keys have 44 digits with their fields at fixed places: state, year and month, issuer,
// model, series, number and a closing group. This one splits into 42, 2107, 75277525000178, 55,
// 003 and 000026663, the issuer and number that the form shows for this sample. Model 55 is an
// NF-e and 57 a CT-e.
const QString kChave3Itens = QStringLiteral("42210775277525000178550030000266631762885493");
const QString kChaveIbsCbs = QStringLiteral("15231207933914000154550010006643501427015088");
const QString kChaveCte400 = QStringLiteral("42240302484555000343570020003396861082134657");
const QString kChaveCte300 = QStringLiteral("41181028796029000140570260000000081486169211");

// Drives the XML inbox from stored row to import form. A test stores documents with Recebe or
// RecebeTexto, opens and lists the inbox with AbreCaixa, ticks a row with Marca, then either
// presses the button itself to read a refusal from Log or lets Gera inspect the form that opens.
// Rows stored after AbreCaixa need another press of btnLocaliza before Marca can find them. Tests
// that need no inbox build the form directly and bind the document with Vincula.
class GerarNotaEntradaTest : public entry_invoice::testing::NotaTest {
protected:
    // Requests meant for SEFAZ go to the loopback fake from here on. The test certificate and the
    // issuers of the sample documents are put in the database, so a test that wants an unknown
    // supplier has to change that registration itself.
    GerarNotaEntradaTest()
    {
        fake.UseForThisProcess();
        test::UsaCertificadoDeTeste(db);
        testing::RegistraEmitentes(db);
    }
    // The body runs before the members are destroyed, so the workbench is freed while the fake is
    // still there. A test that frees the workbench earlier must set bancada back to null, or it
    // would be freed a second time here.
    ~GerarNotaEntradaTest() override
    {
        if (bancada)
            bancada->Free();
    }

    void Exec(const QString& sql) { db.ExecSQL(sql); }
    // Names are given without the colon. A name that occurs several times in the statement, such
    // as :V or :ID, is listed once.
    void Exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores)
    {
        data::Params p;
        for (const auto& [nome, valor] : valores)
            p.CreateParam(data::ftUnknown, QString::fromLatin1(nome)).SetValue(valor);
        db.ExecSQL(sql, p);
    }
    // Gives the first column of the first row. Without a row the result is an invalid QVariant,
    // which toInt reads as 0 and toString as an empty text, so a caller that must tell the two
    // apart has to check isValid.
    QVariant Valor(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {})
    {
        data::Params p;
        for (const auto& [nome, valor] : valores)
            p.CreateParam(data::ftUnknown, QString::fromLatin1(nome)).SetValue(valor);
        const std::vector<QVariant> linha = db.SelectRow(sql, p);
        return linha.empty() ? QVariant() : linha.front();
    }
    // An open advance of `fornecedor` in company 1; settled when `baixa` is valid.
    void Adiantamento(int titulo, const char* numero, double valor, int fornecedor, const QDate& baixa)
    {
        // The due date is fixed at 15/12/2023, ahead of the first duplicate of the IBS/CBS sample
        // on 31/12/2023, so the advance sorts before the duplicates. An invalid `baixa` is stored
        // as NULL, which is what the picker treats as not settled.
        Exec(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, "
                            "VALOR_TITULO, VALOR, DATA_VENCIMENTO, CODIGO_FORNECEDOR, ORIGEM, DATA_BAIXA) VALUES "
                            "(:T, 1, :N, :V, :V, :VENC, :F, 'A', :BAIXA)"),
             {{"T", titulo},
              {"N", QString::fromLatin1(numero)},
              {"V", valor},
              {"VENC", QDateTime(QDate(2023, 12, 15), QTime(0, 0))},
              {"F", fornecedor},
              {"BAIXA", baixa.isValid() ? QVariant(QDateTime(baixa, QTime(0, 0))) : QVariant()}});
    }

    // An inbox row of company 1 for the sample, its XML stored.
    void Recebe(const char* amostra, const QString& chave, const QString& especie, const QString& situacao = "AUTORIZADA",
                const QString& evento = {})
    {
        // The sample is signed before it is stored. RecebeTexto stores its text as given, which
        // the forged documents and the hand-written GTV-e need.
        RecebeTexto(testing::AmostraAssinada(amostra), chave, especie, situacao, evento);
    }
    // A received document is two rows: the one the inbox lists and the one that holds the XML,
    // which share key and kind. A third row with a manifest event is added when `evento` is given.
    void RecebeTexto(const std::string& xml, const QString& chave, const QString& especie,
                     const QString& situacao = "AUTORIZADA", const QString& evento = {})
    {
        // The counter is static, so ids keep rising through the whole test process: the first row
        // gets 9501, the next 9502. The id also serves as the NSU.
        static int id = 9500;
        ++id;
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        p.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(chave);
        p.CreateParam(data::ftString, QStringLiteral("TIPO")).SetAsString(especie);
        p.CreateParam(data::ftString, QStringLiteral("SITUACAO")).SetAsString(situacao);
        // The emission date is SYSDATE and not the sample's own, because AbreCaixa searches the
        // last 40 days and a document of 2021 would not be listed. Number 1 and issuer 'Emitente'
        // belong to no sample, so a form that shows 26663 and the real supplier has read them from
        // the XML.
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.MDE_CONSULTARETORNO (ID_MDE_CONSULTARETORNO, CODIGO_EMPRESA, "
                                  "CNPJ_DESTINATARIO, NSU, CHAVE, DATA_EMISSAO, TIPO_CONSULTA, SERIE, NNF, SITUACAO_NFE, "
                                  "VALOR_NF, CNPJ_EMITENTE, NOME_EMITENTE, XML_DOWNLOAD, IGNORADO, ORIGEM_XML) VALUES "
                                  "(:ID, 1, '11222333000181', :ID, :CHAVE, SYSDATE, :TIPO, '1', 1, :SITUACAO, 1, "
                                  "'00000000000000', 'Emitente', 'S', 0, 'M')"),
                   p);
        data::Params x;
        x.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(chave);
        x.CreateParam(data::ftString, QStringLiteral("TIPO")).SetAsString(especie);
        x.CreateParam(data::ftMemo, QStringLiteral("XML")).SetAsMemo(QString::fromStdString(xml));
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.MDE_XMLNFE (ID_XMLNFE, CHAVE, TIPO_CONSULTA, ARQUIVO_XML) "
                                  "VALUES (VORNA_FIS.SQ_XMLNFE.NEXTVAL, :CHAVE, :TIPO, :XML)"),
                   x);
        // The event is tied to the document by its key alone. Its id is the constant 9999, so this
        // suits one event per test, which is how it is used.
        if (!evento.isEmpty()) {
            data::Params h;
            h.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(chave);
            h.CreateParam(data::ftString, QStringLiteral("EVENTO")).SetAsString(evento);
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA_NFE.HISTORICO_MANIFESTO (ID_HISTORICO_MANIFESTO, CHAVE_ACESSO, "
                                      "EVENTO, DATA_EVENTO) VALUES (9999, :CHAVE, :EVENTO, SYSDATE)"),
                       h);
        }
    }

    void AbreCaixa()
    {
        // The workbench is created through the module's road, as the application would, and then
        // cast to the concrete form for its controls. The pointer is overwritten, so a test that
        // opens the inbox twice has to free the first one before.
        bancada = dynamic_cast<TF_Nota_Entrada_Novo*>(core::Road<core::IWorkbenchNotaEntrada>::Get().Cria());
        bancada->Show();
        ui::testing::Activate(bancada);
        bancada->pgPrincipal->SetActivePage(bancada->tsImportacaoXML);
        // The window reaches back 40 days and so takes in the rows stored with SYSDATE. The press
        // of btnLocaliza below fills Q_ImportaXML, on which Marca depends.
        bancada->cxDataInicial->SetDate(QDate::currentDate().addDays(-40));
        ClickButton(bancada, QStringLiteral("btnLocaliza"));
    }
    // Ticks the row by writing MARCADO through the list's dataset between Edit and Post. If the
    // key is not listed the assertion leaves this helper but not the test, which goes on without a
    // tick and then usually fails on the log.
    void Marca(const QString& chave)
    {
        data::Query& q = *bancada->Q_ImportaXML;
        ASSERT_TRUE(q.Locate(QStringLiteral("CHAVE"), chave)) << chave.toStdString();
        q.Edit();
        q.FieldByName(u"MARCADO").SetAsInteger(1);
        q.Post();
    }
    QString Log() const { return bancada->redtResultado->Lines().join(u'\n'); }

    // Presses the button; `naTela` runs on the import form while it is shown, which is then left.
    void Gera(const std::function<void(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo&)>& naTela)
    {
        // Tells an import form that opened from a button press that was refused. Without the flag
        // the checks in `naTela` would be skipped unnoticed when no form appears.
        bool mostrado = false;
        // The callback has to be registered before the click: the click does not return while the
        // modal form is open, and it is the callback that closes it with B_Sair.
        ui::testing::WhileModal([&] {
            auto* form = dynamic_cast<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            mostrado = true;
            naTela(*form);
            ClickButton(form, QStringLiteral("B_Sair"));
        });
        ClickButton(bancada, QStringLiteral("b_importa_nota"));
        // When no form was shown, the log printed here holds the refusal that explains why.
        EXPECT_TRUE(mostrado) << Log().toStdString();
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    }

    // The rows of the payables as "value|due|number|sequence|approved|advance".
    static QStringList Titulos(data::MemTable& t)
    {
        // Walks the table from its first row and leaves the cursor at the end, so a caller that
        // wants a certain row must position it again. A row reads like
        // 100.00|15/12/2023|AD-1|98001|1|1, with a point as decimal sign whatever the form
        // displays.
        QStringList linhas;
        for (t.First(); !t.Eof(); t.Next())
            linhas << QStringLiteral("%1|%2|%3|%4|%5|%6")
                          .arg(t.FieldByName(u"Valor").AsFloat(), 0, 'f', 2)
                          .arg(t.FieldByName(u"DataVencimento").AsDateTime().date().toString(QStringLiteral("dd/MM/yyyy")),
                               t.FieldByName(u"NumeroDuplicata").AsString())
                          .arg(t.FieldByName(u"Sequencial").AsInteger())
                          .arg(t.FieldByName(u"Aprovado").AsInteger())
                          .arg(t.FieldByName(u"Adiantamento").AsInteger());
        return linhas;
    }

    // The form of company 1 bound to `xml` as the inbox hands it over.
    static void Vincula(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form, const QString& especie, std::string xml)
    {
        // Company and kind are set before the document is handed over and read by ExecutaWS. The
        // header, supplier and payables are not loaded yet: a test calls CarregaDadosNotaFiscal
        // for that, or shows the form modally as the test of the CT-e's references does.
        form.CodigoEmpresa = 1;
        form.nEspecie = especie;
        form.DefineXML(std::move(xml));
        form.ExecutaWS(especie);
    }

    // The inbox's state of the document.
    QString SituacaoNaCaixa(const QString& chave)
    {
        // The first value is taken without looking for an empty result, so the key must be in the
        // inbox. Valor is the helper for rows that may be absent.
        data::Params p;
        p.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(chave);
        return db.SelectRow(QStringLiteral("SELECT SITUACAO_NFE FROM VORNA_FIS.MDE_CONSULTARETORNO WHERE CHAVE = :CHAVE"), p)
            .front()
            .toString();
    }

    // Meant for COUNT statements, which return a row even when nothing matches; front() relies on
    // that.
    int Contagem(const QString& sql)
    {
        data::Params nenhum;
        return db.SelectRow(sql, nenhum).front().toInt();
    }

    test::SefazFake fake;
    TF_Nota_Entrada_Novo* bancada = nullptr;
};

// The plain path of an NF-e: one document is ticked, SEFAZ is asked once, and the form opens with
// values read from the XML and the supplier's registration. Leaving the form with B_Sair must not
// create an entry invoice.
TEST_F(GerarNotaEntradaTest, AnNFeOfThreeItemsOpensWithItsHeaderAndNoPayable)
{
    Recebe("nfe-4.00-3-items.xml", kChave3Itens, QStringLiteral("NFE"));
    AbreCaixa();
    Marca(kChave3Itens);
    // Counted beforehand because the demo data already holds entry invoices; the test compares the
    // two counts and does not expect zero.
    const int notas = Contagem(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA"));
    Gera([](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form) {
        // For an NF-e the key keeps the NFe prefix of the document's Id. The CT-e test expects the
        // bare 44 digits from the same field.
        EXPECT_EQ(form.Documento().ChaveAcessoNFe, "NFe42210775277525000178550030000266631762885493");
        EXPECT_EQ(form.L_Documento->Caption(), QStringLiteral("26663"));
        EXPECT_EQ(form.L_Valor->Caption(), QStringLiteral("95.700,68"));
        EXPECT_DOUBLE_EQ(form.nValotTotalNF, 95700.68);
        EXPECT_EQ(form.Documento().DataEmissao, "22/07/2021");
        EXPECT_EQ(form.edt_DataEmi->Date(), QDate(2021, 7, 22));
        EXPECT_FALSE(form.edt_DataEmi->Enabled());
        EXPECT_EQ(form.CNPJEmitente, QStringLiteral("75277525000178"));
        EXPECT_EQ(form.CNPJDestinatario, QString());
        EXPECT_EQ(form.codFornec, 9101);
        EXPECT_EQ(form.IdCidadeEntidade, 4202404) << "the city of the supplier's postal code";
        EXPECT_EQ(form.L_Remetente->Caption(), QStringLiteral("Eletro Componentes Sul Ltda"));
        EXPECT_TRUE(form.RxMTitulos->IsEmpty());
        EXPECT_TRUE(form.Confere);
        EXPECT_FALSE(form.grpDocReferenciados->Visible());
        ui::testing::Screenshot(&form, "importacao_xml_nfe_3_itens");
    });
    EXPECT_EQ(Contagem(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA")), notas) << "nothing is written";
    // The NF-e is confirmed through the distribution service, with a single request. A CT-e goes
    // through CTeConsulta instead.
    EXPECT_EQ(fake.RequestsOf(QStringLiteral("NFeDistribuicaoDFe")).size(), 1);
}

// "Gerar Nota Entrada" opens no form for a document altered, signed by
// another or not authorised at SEFAZ, and says why in the log; the form says
// when nothing confirms the document; the genuine one opens unflagged.
TEST_F(GerarNotaEntradaTest, AForgedDocumentIsRefusedBeforeItsFormOrShownAsNotVerified)
{
    // One workbench serves all the cases. It is opened while the inbox has no row of theirs, and
    // each pass stores its own row and lists again.
    AbreCaixa();
    using testing::Desfecho;
    for (const testing::DocumentoForjado& c :
         testing::DocumentosForjados(QByteArray::fromStdString(testing::Amostra("nfe-4.00-3-items.xml")))) {
        SCOPED_TRACE(c.nome);
        // The certificate chain is set up just for the cases that ask for it and is destroyed at
        // the end of the pass, so it does not carry over to the next case.
        std::optional<test::CadeiaIcpBrasil> cadeia;
        if (c.cadeia)
            cadeia.emplace();
        // Every case reuses the same access key, so the rows of the previous pass are removed
        // first. Otherwise Marca could tick the earlier document.
        Exec(QStringLiteral("DELETE FROM VORNA_FIS.MDE_XMLNFE"));
        Exec(QStringLiteral("DELETE FROM VORNA_FIS.MDE_CONSULTARETORNO"));
        RecebeTexto(c.xml.toStdString(), kChave3Itens, QStringLiteral("NFE"));
        ClickButton(bancada, QStringLiteral("btnLocaliza"));
        Marca(kChave3Itens);
        const int notas = Contagem(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA"));
        // A refused case presses the button directly and looks for the reason in the log. The
        // others must open the form, and Gera fails if it does not appear.
        if (c.desfecho == Desfecho::Recusado) {
            ClickButton(bancada, QStringLiteral("b_importa_nota"));
            EXPECT_TRUE(Log().contains(QString::fromUtf8(c.motivo))) << Log().toStdString();
        } else {
            // Starts with a text that is not empty: if the form never opened, the check for an
            // empty caption on the genuine document would otherwise pass by accident.
            QString aviso = QStringLiteral("(não mostrado)");
            Gera([&](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form) {
                aviso = form.lbVerificacao->Caption();
                ui::testing::Screenshot(&form, "importacao_xml_nao_verificado");
            });
            if (c.desfecho == Desfecho::Aberto)
                EXPECT_EQ(aviso, QString());
            else
                EXPECT_TRUE(aviso.contains(QString::fromUtf8(c.motivo))) << aviso.toStdString();
        }
        EXPECT_EQ(Contagem(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA")), notas);
    }
}

TEST_F(GerarNotaEntradaTest, TheReformNFeBringsItsDuplicatesNettedOfTheAcceptedAdvance)
{
    Recebe("nfe-4.00-ibs-cbs.xml", kChaveIbsCbs, QStringLiteral("NFE"));
    // The advance is written out here because the helper Adiantamento does not set
    // SITUACAO_APROVACAO. The 'A' in that column is what the first expected row shows as approved,
    // and DATA_BAIXA makes the advance a settled one.
    Exec(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, "
                        "VALOR_TITULO, VALOR, DATA_VENCIMENTO, CODIGO_FORNECEDOR, ORIGEM, DATA_BAIXA, "
                        "SITUACAO_APROVACAO) VALUES "
                        "(98001, 1, 'AD-1', 100, 100, TO_DATE('15/12/2023', 'DD/MM/YYYY'), 9102, 'A', "
                        "TO_DATE('01/12/2023', 'DD/MM/YYYY'), 'A')"));
    AbreCaixa();
    Marca(kChaveIbsCbs);
    // The answer is queued before Gera, since the question comes up during the load. With one
    // advance the form asks whether to add it; with several it offers the picker.
    dialogs.Expect(QStringLiteral("Foi localizado um título de adiantamento lançado para esse fornecedor. Deseja "
                                  "adicionar esse título na Nota Entrada?"),
                   ui::mrYes);
    Gera([](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form) {
        // The advance of 100.00 becomes a row of its own and is taken from the earliest duplicate,
        // 54915.05 - 100.00 = 54815.05. The other two duplicates keep their values, and the
        // duplicates count from 1 while the advance carries its title number 98001.
        const QStringList titulos = Titulos(*form.RxMTitulos);
        // The approved advance comes in approved.
        EXPECT_EQ(titulos, (QStringList{"100.00|15/12/2023|AD-1|98001|1|1", "54815.05|31/12/2023|001|1|0|0",
                                        "54915.05|10/01/2024|002|2|0|0", "54916.71|20/01/2024|003|3|0|0"}))
            << titulos.join(u'\n').toStdString();
        // Summed as Decimal so that cents add up exactly: 100.00 + 54815.05 + 54915.05 + 54916.71
        // = 164746.81. Netting moves value between rows and must leave this total unchanged.
        Decimal soma = 0;
        for (const QString& linha : titulos)
            soma += Decimal::Parse(linha.section(u'|', 0, 0));
        EXPECT_EQ(soma.ToString(2), QStringLiteral("164746.81")) << "the document's total";
        ui::testing::Screenshot(&form, "importacao_xml_nfe_ibs_cbs");
        form.carregaIBSCBSTotal();
        EXPECT_EQ(form.memIBSTotal->FieldByName(u"IBSCBSTot_gCBS_vCBS").AsString(), QStringLiteral("87.29"));
        EXPECT_EQ(form.memIBSTotal->FieldByName(u"IBSCBSTot_gIBS_vIBS").AsString(), QStringLiteral("50"));
    });
    dialogs.VerifyDone();
}

TEST_F(GerarNotaEntradaTest, ACTe400OpensWithItsReferenceNotFoundAndNoPayable)
{
    Recebe("cte-4.00.xml", kChaveCte400, QStringLiteral("CTE"));
    AbreCaixa();
    Marca(kChaveCte400);
    Gera([](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form) {
        // The key comes without a prefix here, unlike that of an NF-e.
        EXPECT_EQ(form.Documento().ChaveAcessoNFe, kChaveCte400.toStdString());
        EXPECT_EQ(form.Documento().NumeroNota, "99203223");
        EXPECT_EQ(form.Documento().Especie, "57");
        EXPECT_EQ(form.Documento().valorServico, "221.19");
        EXPECT_EQ(vTipoDocumentoXML, QStringLiteral("CTe"));
        EXPECT_TRUE(form.RxMTitulos->IsEmpty());
        EXPECT_TRUE(form.grpDocReferenciados->Visible());
        data::MemTable& refs = *form.RxMemoryDocRelacionados;
        // Ends the callback before the single row is read if the table has another size.
        ASSERT_EQ(refs.RecordCount(), 1);
        refs.First();
        // No invoice with the referenced key exists, yet the row is kept with its series, number
        // and model. NotaNaoEncontrada = 1 marks it as unresolved, and the group of referenced
        // documents becomes visible.
        EXPECT_EQ(refs.FieldByName(u"serie").AsString(), QStringLiteral("413"));
        EXPECT_EQ(refs.FieldByName(u"Nota").AsFloat(), 849104089);
        EXPECT_EQ(refs.FieldByName(u"Mod").AsString(), QStringLiteral("93"));
        EXPECT_EQ(refs.FieldByName(u"tipo_doc").AsString(), QStringLiteral("Não Encon."));
        EXPECT_EQ(refs.FieldByName(u"NotaNaoEncontrada").AsInteger(), 1);
        ui::testing::Screenshot(&form, "importacao_xml_cte_4_00");
    });
    EXPECT_EQ(fake.RequestsOf(QStringLiteral("CTeConsulta")).size(), 1);
}

TEST_F(GerarNotaEntradaTest, TheRefusalsWriteTheirLinesAndOpenNothing)
{
    Recebe("nfe-3.10.xml", QStringLiteral("41190111222333000181550010000000011000000019"), QStringLiteral("NFE"));
    AbreCaixa();
    // The first press comes before a row is ticked, so the log gets the line about an empty
    // selection. The second press, after Marca, reaches the check of the layout version.
    ClickButton(bancada, QStringLiteral("b_importa_nota"));
    EXPECT_TRUE(Log().contains(u"Nenhuma nota foi selecionada para gerar a entrada!"));

    Marca(QStringLiteral("41190111222333000181550010000000011000000019"));
    ClickButton(bancada, QStringLiteral("b_importa_nota"));
    const QString versao = QStringLiteral("Versão de XML não suportada! Apenas permitida versão 4.00 do layout da NFe! "
                                          "Chave de Acesso: 41190111222333000181550010000000011000000019");
    EXPECT_TRUE(Log().contains(versao)) << Log().toStdString();
    // The refusal appears under the general import prefix as well, so both forms of the text
    // belong to what the clerk reads.
    EXPECT_TRUE(Log().contains(QStringLiteral("Erro ao importar XML: ") + versao)) << Log().toStdString();
    // The global form pointer must be null after a refusal; the GTV-e and unconfirmed CT-e tests
    // check the same.
    EXPECT_EQ(F_Nota_Entrada_DE_PARA_Produtos_V3_Novo, nullptr);
}

// A supplier nobody registered: the line names whom to register.
TEST_F(GerarNotaEntradaTest, AnUnregisteredSupplierIsNamedInTheRefusal)
{
    Recebe("nfe-4.00-3-items.xml", kChave3Itens, QStringLiteral("NFE"));
    // The registration gets another number while the document keeps its own, so the search by
    // issuer finds nobody. The log line then has to take the name and the number from the XML and
    // show the digits with their punctuation, 75.277.525/0001-78.
    db.ExecSQL(QStringLiteral("UPDATE VORNA_VEN.ENTIDADE SET CPF_CNPJ = '00000000000191' "
                              "WHERE CPF_CNPJ = '75277525000178'"));
    AbreCaixa();
    Marca(kChave3Itens);
    ClickButton(bancada, QStringLiteral("b_importa_nota"));
    EXPECT_TRUE(Log().contains(QStringLiteral("Fornecedor não cadastrado! Chave de Acesso: ") + kChave3Itens +
                               QStringLiteral(" - Emitente: CNPJ 75.277.525/0001-78 - Fornos LTDA")))
        << Log().toStdString();
}

TEST_F(GerarNotaEntradaTest, MoreThanOneTickedIsRefusedInTheLogAndABox)
{
    // Two of one kind: a tick of the other kind is undone as it is made.
    Recebe("nfe-4.00-3-items.xml", kChave3Itens, QStringLiteral("NFE"));
    Recebe("nfe-4.00-ibs-cbs.xml", kChaveIbsCbs, QStringLiteral("NFE"));
    AbreCaixa();
    Marca(kChave3Itens);
    Marca(kChaveIbsCbs);
    // The message is expected twice, once in a box and once in the log. The box has to be
    // announced before the click that raises it.
    dialogs.Expect(QStringLiteral("Não é permitido selecionar mais que 1 nota simultaneamente!"));
    ClickButton(bancada, QStringLiteral("b_importa_nota"));
    EXPECT_TRUE(Log().contains(u"Não é permitido selecionar mais que 1 nota simultaneamente!"));
    dialogs.VerifyDone();
    // Two ticks are refused before SEFAZ is contacted for either document.
    EXPECT_TRUE(fake.Requests().isEmpty());
}

// A key that an invoice of the company took since the list was read, NF-e or CT-e.
TEST_F(GerarNotaEntradaTest, AnExistingKeyIsRefusedForAnNFeAndACTe)
{
    // Both kinds run through the same steps because NF-e and CT-e are confirmed by different
    // services but share the check for an existing key.
    for (const auto& [amostra, chave, especie] :
         {std::tuple{"nfe-4.00-3-items.xml", kChave3Itens, QStringLiteral("NFE")},
          std::tuple{"cte-4.00.xml", kChaveCte400, QStringLiteral("CTE")}}) {
        Recebe(amostra, chave, especie);
        AbreCaixa();
        Marca(chave);
        // The key is given to invoice 3120 after the list was read and the row ticked, so the
        // refusal has to come from a fresh look at the database and not from the list. The second
        // pass overwrites the key of the first.
        Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE = '%1' WHERE NOTA_ENTRADA = 3120 "
                            "AND CODIGO_EMPRESA = 1")
                 .arg(chave));
        ClickButton(bancada, QStringLiteral("b_importa_nota"));
        EXPECT_TRUE(Log().contains(u"Uma nota de entrada com esta chave de acesso já existe cadastrada no sistema"))
            << especie.toStdString() << Log().toStdString();
        EXPECT_TRUE(Log().contains(QStringLiteral("Chave de Acesso: ") + chave)) << Log().toStdString();
        // The next pass opens a new workbench and the destructor frees what bancada points to, so
        // the pointer is cleared together with the form.
        bancada->Free();
        bancada = nullptr;
    }
}

TEST_F(GerarNotaEntradaTest, ARefusingEventAndACancelledAnswerStopTheImport)
{
    // X is stored as the manifest event of this CT-e. It alone stops the import, although the
    // row's situation is AUTORIZADA.
    Recebe("cte-4.00.xml", kChaveCte400, QStringLiteral("CTE"), QStringLiteral("AUTORIZADA"), QStringLiteral("X"));
    AbreCaixa();
    Marca(kChaveCte400);
    ClickButton(bancada, QStringLiteral("b_importa_nota"));
    EXPECT_TRUE(Log().contains(QStringLiteral("Não é permitido gerar entrada quando o evento do Manifesto é "
                                              "\"Desconhecimento da Operação\", \"Operação não realizada\" ou "
                                              "\"Desacordo(CTe)\"! Chave de acesso: ") +
                               kChaveCte400))
        << Log().toStdString();
    bancada->Free();
    bancada = nullptr;

    // The NF-e's cancellation event in the distribution answer marks the row.
    Recebe("nfe-4.00-3-items.xml", kChave3Itens, QStringLiteral("NFE"));
    // A registered event for this key: type 110111 is the cancellation and status 135 says that it
    // was accepted. The key must be the ticked one for the event to concern that row.
    const QByteArray evento =
        "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento><infEvento><chNFe>" +
        kChave3Itens.toLatin1() +
        "</chNFe><tpEvento>110111</tpEvento></infEvento></evento><retEvento><infEvento><cStat>135</cStat>"
        "<xMotivo>Evento registrado</xMotivo></infEvento></retEvento></procEventoNFe>";
    // The answer is queued before the press, and the next distribution request receives it. Status
    // 138 says that documents were found, and the event travels as the one document of that
    // answer.
    fake.Then(QStringLiteral("NFeDistribuicaoDFe"),
              {200, test::SefazFake::Distribution(QStringLiteral("138"), QStringLiteral("Documento localizado"),
                                                  {{QStringLiteral("1"), QStringLiteral("procEventoNFe_v1.00.xsd"), evento}})});
    AbreCaixa();
    Marca(kChave3Itens);
    ClickButton(bancada, QStringLiteral("b_importa_nota"));
    EXPECT_TRUE(Log().contains(QStringLiteral("Essa NFe foi cancelada na SEFAZ! Chave de acesso: ") + kChave3Itens))
        << Log().toStdString();
    // The refusal also updates the inbox row, and the transaction used for that mark must be
    // closed when the action returns.
    EXPECT_EQ(SituacaoNaCaixa(kChave3Itens), QStringLiteral("CANCELADA"));
    EXPECT_FALSE(db.InTransaction());
}

TEST_F(GerarNotaEntradaTest, AnUnreadableAnswerConfirmsNothing)
{
    Recebe("cte-4.00.xml", kChaveCte400, QStringLiteral("CTE"));
    AbreCaixa();
    Marca(kChaveCte400);
    // A reply with HTTP 200 but no status proves nothing about the document. The import has to
    // stop, and the row has to keep its situation, since a cancellation is not proven either.
    fake.Then(QStringLiteral("CTeConsulta"), {200, test::SefazFake::SituacaoCTe(QString(), QString())});
    ClickButton(bancada, QStringLiteral("b_importa_nota"));
    EXPECT_TRUE(Log().contains(u"Não foi possível confirmar a situação na SEFAZ")) << Log().toStdString();
    EXPECT_EQ(F_Nota_Entrada_DE_PARA_Produtos_V3_Novo, nullptr);
    EXPECT_EQ(SituacaoNaCaixa(kChaveCte400), QStringLiteral("AUTORIZADA"));
}

// A work left open by someone else is neither committed nor rolled back by the action.
TEST_F(GerarNotaEntradaTest, TheActionNeverCommitsWorkItDidNotStart)
{
    Recebe("cte-4.00.xml", kChaveCte400, QStringLiteral("CTE"));
    AbreCaixa();
    Marca(kChaveCte400);
    // Opened by the test, not by the action. The UPDATE below is the foreign work whose fate is
    // checked at the end.
    db.StartTransaction();
    Exec(QStringLiteral("UPDATE VORNA_FIN.CONTRATO SET DESCRICAO = 'alheio' WHERE ID_CONTRATO = 1"));
    // Status 101 reports a cancelled CT-e, the case in which the action wants to mark the inbox
    // row and is therefore tempted to end a transaction.
    fake.Then(QStringLiteral("CTeConsulta"),
              {200, test::SefazFake::SituacaoCTe(QStringLiteral("101"), QStringLiteral("Cancelamento homologado"))});
    ClickButton(bancada, QStringLiteral("b_importa_nota"));
    EXPECT_TRUE(Log().contains(QStringLiteral("Esse CTe foi cancelado na SEFAZ! Chave de acesso: ") + kChaveCte400))
        << Log().toStdString();
    // Still being in the transaction excludes both a commit and a rollback by the action. The
    // count of 0 after the test's own rollback then confirms that the contract's change was not
    // made permanent.
    EXPECT_TRUE(db.InTransaction());
    db.Rollback();
    EXPECT_EQ(Contagem(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.CONTRATO WHERE DESCRICAO = 'alheio'")), 0);
}

// Without a watcher the supplier's absence raises its text, the advance
// question takes No, and no dialog is seen.
TEST_F(GerarNotaEntradaTest, UnattendedTheLoadRaisesTheMissingSupplierAndAnswersNo)
{
    QStringList vistos;
    // Takes the place of the dialogs: questions get their default answer, failures are raised as
    // PromptFailure, and the text of what would have been shown is collected in `vistos`.
    ui::UnattendedPrompts semNinguem([&](const QString& linha) { vistos << linha; });
    {
        TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo form(nullptr, &semNinguem);
        std::string xml = testing::Amostra("nfe-4.00-3-items.xml");
        const std::string cnpj = "75277525000178";
        // Replaces the issuer's number wherever it occurs, inside the access key too. Both numbers
        // have 14 digits, so the text keeps its length, and the new one does not contain the old,
        // so the search moves on to the end.
        for (std::size_t at = xml.find(cnpj); at != std::string::npos; at = xml.find(cnpj, at + 1))
            xml.replace(at, cnpj.size(), "99999999000191");
        Vincula(form, QStringLiteral("NFE"), xml);
        // The load must end in the exception. The message in ADD_FAILURE is reached only if it
        // returns normally.
        try {
            form.CarregaDadosNotaFiscal();
            ADD_FAILURE() << "the load went on without a supplier";
        } catch (const ui::PromptFailure& falha) {
            EXPECT_EQ(falha.Text(),
                      QStringLiteral("Entidade não cadastrada: emitente CNPJ 99.999.999/0001-91 - Fornos LTDA."));
        }
        // A failed load leaves the form unconfirmed. The block closes right after, so this form is
        // gone before the second one is built.
        EXPECT_FALSE(form.Confere);
    }
    // An advance of 9101, the supplier registered for the unaltered sample. It brings up the
    // question, and without a watcher the answer is No, so the payables stay empty.
    Exec(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, "
                        "VALOR_TITULO, VALOR, DATA_VENCIMENTO, CODIGO_FORNECEDOR, ORIGEM) VALUES "
                        "(98002, 1, 'AD-2', 10, 10, SYSDATE, 9101, 'A')"));
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo form(nullptr, &semNinguem);
    Vincula(form, QStringLiteral("NFE"), testing::Amostra("nfe-4.00-3-items.xml"));
    form.CarregaDadosNotaFiscal();
    EXPECT_TRUE(form.RxMTitulos->IsEmpty()) << "the advance was not taken";
    EXPECT_TRUE(vistos.join(u'\n').contains(u"Deseja adicionar esse título")) << vistos.join(u'\n').toStdString();
    dialogs.VerifyDone();
}

TEST_F(GerarNotaEntradaTest, TheItemStepTakesEachItemsOwnReformGroup)
{
    // The reform has to be in force for the document, or the fields read below would be 0. The end
    // of the test moves this date to show exactly that.
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_REFORMA_TRIBUTARIA = TO_DATE('01/01/2025', 'DD/MM/YYYY')"));
    // A second item with the same product code and values of its own.
    std::string xml = testing::Amostra("nfe-4.00-ibs-cbs.xml");
    // Cuts out the whole first item, from its opening tag to the end of its closing tag; the 6 is
    // the length of </det>.
    const std::size_t inicio = xml.find("<det nItem=\"1\">");
    const std::size_t fim = xml.find("</det>", inicio) + 6;
    std::string segundo = xml.substr(inicio, fim - inicio);
    // The copy becomes item 2 with a state IBS of 7 instead of 16. The lengths 9 and 19 are those
    // of the replaced texts and have to change with them. The product code stays the same, so an
    // item looked up by product instead of by position would return the first one's values.
    segundo.replace(segundo.find("nItem=\"1\""), 9, "nItem=\"2\"");
    segundo.replace(segundo.find("<vIBSUF>16</vIBSUF>"), 19, "<vIBSUF>7</vIBSUF>");
    xml.insert(fim, segundo);

    ui::UnattendedPrompts semNinguem;
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo form(nullptr, &semNinguem);
    Vincula(form, QStringLiteral("NFE"), xml);
    form.CarregaDadosNotaFiscal();
    form.SeqCategoriaEntrada = 1;
    // carregaIBSCBSItem is called with positions 0 and 1, so both items must have been parsed.
    ASSERT_GE(form.Documento().itens.size(), 2u);
    std::vector<std::vector<double>> valores;
    for (int item = 0; item < 2; ++item) {
        // The item's values are written into the current row of RxMemoryData, so a row has to be
        // appended and still in edit before the call. Post closes it after the values are read.
        form.RxMemoryData->Append();
        form.carregaIBSCBSItem(item);
        data::MemTable& t = *form.RxMemoryData;
        EXPECT_EQ(t.FieldByName(u"CST_IBS_CBS").AsString(), QStringLiteral("000"));
        EXPECT_EQ(t.FieldByName(u"CCLASS_TRIB").AsString(), QStringLiteral("000001"));
        valores.push_back({t.FieldByName(u"VALOR_IBS_UF").AsFloat(), t.FieldByName(u"VALOR_IBS_MUN").AsFloat(),
                           t.FieldByName(u"VALOR_IBS").AsFloat(), t.FieldByName(u"VALOR_CBS").AsFloat()});
        t.Post();
    }
    // IBS is the state part plus the municipal part: 16 + 25 = 41 for the first item and 7 + 25 =
    // 32 for the second, although the state value was all that changed in the copy. CBS is 101 in
    // both.
    EXPECT_EQ(valores[0], (std::vector<double>{16, 25, 41, 101}));
    EXPECT_EQ(valores[1], (std::vector<double>{7, 25, 32, 101})) << "the second det keeps its own values";

    // Before the reform's start every reform field is 0 and the codes empty.
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_REFORMA_TRIBUTARIA = TO_DATE('02/07/2025', 'DD/MM/YYYY')"));
    // Reuses the first row, which still holds 41 and 000 from the earlier call. Finding 0 and NULL
    // afterwards shows that the fields are actively cleared and not just left unfilled.
    form.RxMemoryData->First();
    form.RxMemoryData->Edit();
    form.carregaIBSCBSItem(0);
    EXPECT_TRUE(form.RxMemoryData->FieldByName(u"CST_IBS_CBS").IsNull());
    EXPECT_EQ(form.RxMemoryData->FieldByName(u"VALOR_IBS").AsFloat(), 0);
    form.RxMemoryData->Post();
}

// The category's rebuild of a CT-e's payables keeps the advance offset and
// nets the carrier's plan of it.
TEST_F(GerarNotaEntradaTest, TheCarriersPlanIsRebuiltNetOfTheAdvanceKept)
{
    // The carrier is the issuer of the CT-e sample, registered as entity 9103 with payment rules
    // 1. Those rules, the category's FRETE flag and the freight closing switch are all set before
    // the form is built.
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, UF, "
                        "ID_ENTIDADE, ID_TRANSP_PARAMETROS_REGRAS, CRITERIO_APROVACAO_PARCELAS) VALUES (9103, "
                        "'Transportes Rodovia Ltda', '92382301841312', 'SC', 9103, 1, 'T')"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET FRETE = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"));
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET UTILIZA_FECHAMENTO_FIN_FRETE = 1"));
    ui::UnattendedPrompts semNinguem;
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo form(nullptr, &semNinguem);
    Vincula(form, QStringLiteral("CTE"), testing::Amostra("cte-4.00.xml"));
    form.CarregaDadosNotaFiscal();
    // Puts an advance of 10.00 among the payables before the rebuild, as if the clerk had already
    // accepted it.
    InsereAdiantamento(*form.RxMTitulos, {9103, QStringLiteral("Transportes Rodovia Ltda"), QStringLiteral("AD-9"),
                                          10.0, 98009, QDate(2024, 3, 20), 0, 98009});
    form.SeqCategoriaEntrada = 1;
    // The service costs 221.19, so 211.19 is left after the advance of 10.00. The plan splits it
    // into 63.36, 63.36 and 84.47, where the last is what remains, 211.19 - 126.72. Together with
    // the advance the rows give 221.19 again.
    form.geraTitulosAutomaticos();
    EXPECT_EQ(Titulos(*form.RxMTitulos),
              (QStringList{"10.00|20/03/2024|AD-9|98009|0|1", "63.36|26/04/2024|99203223|0|1|0",
                           "63.36|26/05/2024|99203223|1|0|0", "84.47|25/06/2024|99203223|2|0|0"}))
        << Titulos(*form.RxMTitulos).join(u'\n').toStdString();
    EXPECT_FALSE(form.sbInserirTitulo->Enabled()) << "a plan's payables are the carrier's";

    // Confirmed again: the same rows, the advance still there.
    form.geraTitulosAutomaticos();
    // Running the step again must replace the plan's rows. Appending them would give seven rows,
    // and dropping the advance would give three.
    EXPECT_EQ(Titulos(*form.RxMTitulos).size(), 4);
}

// The day's divergences of the company, and only those, in the preview.
TEST_F(GerarNotaEntradaTest, TheDivergenceReportListsTheCompanysDivergencesOfToday)
{
    const QDate hoje = QDate::currentDate();
    // Writes one divergence with its company, key, code and moment; the calls below vary those to
    // place rows inside and outside the report.
    const auto divergencia = [&](int id, int empresa, const QString& chave, int codigo, const QDateTime& quando) {
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.DIVERGENCIA_XML (ID_DIVERGENCIA_XML, CODIGO_EMPRESA, CHAVE_NFE, "
                            "CODIGO_RETORNO_SEFAZ, DATA_IMPORTACAO, USUARIO_IMPORTACAO) VALUES (:ID, :EMPRESA, :CHAVE, "
                            ":CODIGO, :DATA, 'CONFERENTE')"),
             {{"ID", id}, {"EMPRESA", empresa}, {"CHAVE", chave}, {"CODIGO", codigo}, {"DATA", quando}});
    };
    // The first two rows are the ones to be printed. The others miss by a single trait each: a
    // time of day, the previous day, or another company.
    divergencia(1, 1, kChave3Itens, 539, QDateTime(hoje, QTime(0, 0)));
    divergencia(2, 1, kChaveIbsCbs, 217, QDateTime(hoje, QTime(0, 0)));
    divergencia(3, 1, kChaveCte400, 217, QDateTime(hoje, QTime(10, 30)));  // a time of day: not the day's
    divergencia(4, 1, kChaveCte300, 217, QDateTime(hoje.addDays(-1), QTime(0, 0)));
    divergencia(5, 2, QStringLiteral("42000000000000000000550010000000011000000010"), 217, QDateTime(hoje, QTime(0, 0)));
    // Read from the database, so the check follows whatever name the demo data gives company 1.
    const QString empresa = Valor(QStringLiteral("SELECT RAZAO_SOCIAL FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"))
                                .toString();

    // The report needs the company alone, so no document is bound and the form itself is not
    // shown.
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo form(nullptr);
    form.CodigoEmpresa = 1;
    // Prints once and returns the texts of the page. They are copied out inside the callback,
    // because closing the preview with B_Sair ends the modal loop and the preview is not used
    // after that.
    const auto imprime = [&](const char* foto) {
        QStringList textos;
        int paginas = 0;
        ui::testing::WhileModal([&] {
            auto* previa = dynamic_cast<report::TF_Preview*>(QApplication::activeModalWidget());
            ASSERT_NE(previa, nullptr);
            paginas = previa->ppViewer1->PageCount();
            ASSERT_NE(previa->ppViewer1->CurrentPage(), nullptr);
            textos = previa->ppViewer1->CurrentPage()->Texts();
            ui::testing::Screenshot(previa, QString::fromLatin1(foto));
            ClickButton(previa, QStringLiteral("B_Sair"));
        });
        form.B_NovoClick();
        EXPECT_EQ(paginas, 1);
        return textos;
    };
    const QStringList textos = imprime("importacao_xml_divergencias");
    const QString todos = textos.join(u'|');
    EXPECT_TRUE(textos.contains(QStringLiteral("RELATÓRIO DE DIVERGENCIAS DA IMPORTAÇÃO DO XML DA NFe - ENTRADA")))
        << todos.toStdString();
    EXPECT_TRUE(textos.contains(empresa)) << todos.toStdString();
    for (const char* titulo : {"Data Importação", "Usuário", "Cód. Divergencia", "Descrição Divergencia", "Chave NFe"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(titulo))) << titulo;
    EXPECT_TRUE(textos.contains(hoje.toString(QStringLiteral("dd/MM/yyyy"))));
    EXPECT_TRUE(textos.contains(QStringLiteral("539")));
    EXPECT_TRUE(todos.contains(u"Duplicidade de NF-e")) << "SEFAZ's description of the code";
    EXPECT_TRUE(textos.contains(QStringLiteral("Usuário: ") + core::UsuarioAtual())) << todos.toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("Sistemas Corporativos - VORNA")));
    // The first row has the higher code, 539 against 217, and the higher key, 42 against 15 at its
    // start. Its place before the second therefore follows neither of them in ascending order.
    EXPECT_LT(textos.indexOf(kChave3Itens), textos.indexOf(kChaveIbsCbs)) << "both of today, in their order";
    for (const QString& fora : {kChaveCte400, kChaveCte300, QStringLiteral("42000000000000000000550010000000011000000010")})
        EXPECT_FALSE(todos.contains(fora)) << fora.toStdString();

    // A day without divergences still prints its frame.
    Exec(QStringLiteral("DELETE FROM VORNA_MAT.DIVERGENCIA_XML"));
    // With the table emptied the same helper still expects a preview of one page, this time with
    // title and page count but no lines.
    const QStringList vazio = imprime("importacao_xml_sem_divergencias");
    EXPECT_TRUE(vazio.contains(QStringLiteral("RELATÓRIO DE DIVERGENCIAS DA IMPORTAÇÃO DO XML DA NFe - ENTRADA")));
    EXPECT_TRUE(vazio.contains(QStringLiteral("Página 1 de 1"))) << vazio.join(u'|').toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The logo is asked for once per report, whatever the passes and prints,
// and a logo that fails leaves the report printing.
TEST(RelatorioDivergencias, TheLogoIsLoadedOncePerReportAndAFailureIsIgnored)
{
    ui::App();  // fonts and images need the application
    // A source with a column and no rows is enough: the frame and its logo are printed even
    // without divergences.
    report::MemoryRowSource nenhuma(QStringList{QStringLiteral("RAZAO_SOCIAL")});
    RelatorioDivergencias relatorio(&nenhuma);
    int pedidos = 0;
    // Counts how often the report asks for the picture. The image is built in memory, so no file
    // is involved.
    relatorio.Logotipo = [&] {
        ++pedidos;
        QImage logo(40, 14, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        return logo;
    };
    relatorio.Usuario = [] { return QStringLiteral("CONFERENTE"); };
    // The same report object is rendered twice into separate collectors. The image must be on both
    // pages while the counter stays at 1, so the second print uses the picture kept from the
    // first.
    for (int vez = 0; vez < 2; ++vez) {
        report::PageCollector paginas;
        EXPECT_EQ(relatorio.Render(paginas), 1);
        ASSERT_EQ(paginas.Pages().size(), 1u);
        EXPECT_TRUE(paginas.Pages()[0].Texts().contains(QStringLiteral("Usuário: CONFERENTE")));
        EXPECT_NE(paginas.Pages()[0].FindByName(QStringLiteral("ppImage1")), nullptr);
    }
    EXPECT_EQ(pedidos, 1);

    RelatorioDivergencias semLogo(&nenhuma);
    // The loader throws in place of returning an image. Render must absorb that and still deliver
    // its page.
    semLogo.Logotipo = []() -> QImage { throw std::runtime_error("logotipo ilegível"); };
    report::PageCollector paginas;
    EXPECT_EQ(semLogo.Render(paginas), 1);
}

TEST_F(GerarNotaEntradaTest, TheItemsGridGoesToASpreadsheetOnlyWithItems)
{
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo form(nullptr);
    Vincula(form, QStringLiteral("NFE"), testing::Amostra("nfe-4.00-3-items.xml"));
    form.CarregaDadosNotaFiscal();
    form.show();
    ClickButton(&form, QStringLiteral("btn_ExportaExcelNotaEntrada"));
    // With the grid empty the click must end quietly. No dialog was announced, neither for a file
    // nor for a message.
    dialogs.VerifyDone();  // no item: no file asked for

    data::MemTable& itens = *form.RxMemoryData;
    itens.Append();
    itens.FieldByName(u"ProdutoDe").SetAsString(QStringLiteral("98007"));
    itens.FieldByName(u"ProdutoDescricao").SetAsString(QStringLiteral("Motor trifásico"));
    itens.FieldByName(u"ProdutoValorLiquido").SetAsFloat(95700.68);
    itens.Post();
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("itens.xlsx"));
    // The two expectations follow the order of the export: first the file name is asked for, then
    // the end is reported. The path lies in a temporary folder that is removed with `pasta`.
    dialogs.ExpectFile(ui::DialogRequest::Kind::SaveFile, {arquivo});
    dialogs.Expect(QStringLiteral("Exportação do grid concluída."));
    ClickButton(&form, QStringLiteral("btn_ExportaExcelNotaEntrada"));
    dialogs.VerifyDone();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_GT(QFileInfo(arquivo).size(), 0);
    ui::testing::Screenshot(&form, "importacao_xml_nfe_com_item");
}

// The references of a CT-e are looked up among the company's entry and
// outgoing invoices and the producer invoices of cattle purchases; what is
// not closed, not authorised or not found is marked and noted.
TEST_F(GerarNotaEntradaTest, TheCTesReferencesAreFoundAmongEntryOutgoingAndProducerInvoices)
{
    // The sample names one key 31 times: the first six become keys of their own.
    std::string xml = testing::Amostra("cte-3.00.xml");
    // The replacement keeps the first 34 digits, up to and including the number, and swaps the
    // last ten for 1000000000 + i. The keys stay 44 digits long and keep model 55, but differ from
    // one another.
    const std::string repetida = "41181022545265000108550270000004041610511676";
    std::size_t at = 0;
    for (int i = 0; i < 6; ++i) {
        at = xml.find(repetida, at);
        ASSERT_NE(at, std::string::npos);
        xml.replace(at, repetida.size(), repetida.substr(0, 34) + std::to_string(1000000000 + i));
        // Moves past the replaced key, so the next search finds the next occurrence. The remaining
        // mentions keep the repeated key.
        at += repetida.size();
    }
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo form(nullptr);
    Vincula(form, QStringLiteral("CTE"), xml);
    const std::vector<ReferenciaDocumento>& refs = form.Documento().referencias;
    ASSERT_GE(refs.size(), 6u);
    const auto chave = [&](int i) { return QString::fromStdString(refs[std::size_t(i)].chave); };

    const QVariant fechada = Valor(QStringLiteral("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM VORNA_MAT.NOTA_ENTRADA "
                                                  "WHERE CODIGO_EMPRESA = 1"));
    const QVariant aberta = Valor(QStringLiteral("SELECT MAX(SEQUENCIAL_NOTA_ENTRADA) FROM VORNA_MAT.NOTA_ENTRADA "
                                                 "WHERE CODIGO_EMPRESA = 1"));
    // If both were the same invoice, the second UPDATE would overwrite the key and situation
    // written by the first, and two references would rest on one row.
    ASSERT_NE(fechada, aberta) << "the demo has two invoices of company 1";
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE = :C, SITUACAO = 'F' "
                        "WHERE SEQUENCIAL_NOTA_ENTRADA = :S"),
         {{"C", chave(0)}, {"S", fechada}});
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE = :C, SITUACAO = 'A' "
                        "WHERE SEQUENCIAL_NOTA_ENTRADA = :S"),
         {{"C", chave(1)}, {"S", aberta}});
    // The invoice number is derived from the sequence, so 99002 becomes number 2 and 99003 number
    // 3. The expected rows below show both figures.
    const auto saida = [&](int sequencial, const QString& c, const char* situacao) {
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, "
                            "ESPECIE, SITUACAO, DATA_EMISSAO, CHAVE_ACESSO, VALOR_TOTAL) VALUES (:S, 1, :N, '2', 'NFe', "
                            ":SIT, :D, :C, 10.5)"),
             {{"S", sequencial}, {"N", sequencial - 99000}, {"SIT", QString::fromLatin1(situacao)},
              {"D", QDateTime(QDate(2018, 10, 1), QTime(0, 0))}, {"C", c}});
    };
    saida(99001, chave(0), "I");  // the entry invoice of the key comes first
    saida(99002, chave(2), "I");
    saida(99003, chave(3), "C");
    // The purchase order that the producer invoices below point to, hence written before them.
    Exec(QStringLiteral("INSERT INTO VORNA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_ENTIDADE, TIPO_FRETE) "
                        "VALUES (99001, 9104, 'C')"));
    const auto produtor = [&](int id, int numero, const QString& c) {
        Exec(QStringLiteral("INSERT INTO VORNA_PEC.NOTA_FISCAL_PRODUTOR (ID_NOTA_FISCAL_PRODUTOR, ID_ORDEM_COMPRA_GADO, "
                            "ID_ENTIDADE, NUMERO_NOTA_FISCAL_PRODUTOR, SERIE, ESPECIE, DATA_EMISSAO, VALOR_TOTAL, "
                            "CHAVE_ACESSO) VALUES (:ID, 99001, 9104, :N, '1', 'NFP', :D, 88, :C)"),
             {{"ID", id}, {"N", numero}, {"D", QDateTime(QDate(2018, 9, 30), QTime(0, 0))}, {"C", c}});
    };
    produtor(99001, 4321, chave(4));
    // A producer invoice another entry invoice references already is not offered again.
    produtor(99002, 4322, chave(5));
    // Ties producer invoice 99002 to the closed entry invoice. That makes its key count as not
    // found for this CT-e, although the invoice itself exists.
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, "
                        "SEQUENCIAL_NOTA_ENTRADA, TIPO, ID_NOTA_FISCAL_PRODUTOR) VALUES (99001, :S, 'R', 99002)"),
         {{"S", fechada}});

    // The checks run while the form is shown by ShowModal further down. That call also loads the
    // references, since the test does not call CarregaDadosNotaFiscal.
    ui::testing::WhileModal([&] {
        data::MemTable& t = *form.RxMemoryDocRelacionados;
        // Each reference has its own row, the ones that repeat a key included.
        ASSERT_EQ(t.RecordCount(), int(refs.size()));
        QStringList linhas;
        for (t.First(); !t.Eof() && linhas.size() < 6; t.Next())
            linhas << QStringLiteral("%1|%2|%3|%4|%5|%6")
                          .arg(t.FieldByName(u"tipo_doc").AsString(), t.FieldByName(u"situacao").AsString(),
                               t.FieldByName(u"Mod").AsString())
                          .arg(t.FieldByName(u"Nota").AsFloat())
                          .arg(t.FieldByName(u"sequencial_nota").AsFloat())
                          .arg(t.FieldByName(u"NotaNaoEncontrada").AsInteger());
        // Key 0 belongs to both a closed entry invoice and outgoing invoice 99001. The type
        // Entrada and the sequence of `fechada` show that the entry invoice was chosen.
        EXPECT_EQ(linhas[0].section(u'|', 0, 1), QStringLiteral("Entrada|F")) << linhas.join(u'\n').toStdString();
        EXPECT_EQ(linhas[0].section(u'|', 4, 4), fechada.toString());
        EXPECT_EQ(linhas[1].section(u'|', 0, 1), QStringLiteral("Entrada|A"));
        EXPECT_EQ(linhas[2], QStringLiteral("Saida|I|55|2|99002|0"));
        EXPECT_EQ(linhas[3], QStringLiteral("Saida|C|55|3|99003|0"));
        // A producer invoice has no situation here, hence the empty second part, and its model is
        // 04.
        EXPECT_EQ(linhas[4], QStringLiteral("Produtor||04|4321|99001|0"));
        EXPECT_EQ(linhas[5].section(u'|', 0, 0), QStringLiteral("Não Encon.")) << "referenced already";
        EXPECT_EQ(linhas[5].section(u'|', 5, 5), QStringLiteral("1"));

        // Red for what is not closed or not found, blue for what is not authorised.
        ui::DBGrid& grade = *form.cxGridDBTableView1;
        // Calls the grid's draw handler for one row and returns the text colour it sets. An
        // invalid colour means that the handler left the default. The handler also updates the
        // notice panels, so the order of these calls matters.
        const auto cor = [&](int linha) {
            ui::GridCellStyle estilo;
            grade.OnDrawColumnCell(linha, grade.Columns(0), false, estilo);
            return estilo.text;
        };
        EXPECT_FALSE(cor(0).isValid());
        EXPECT_EQ(cor(1), QColor(Qt::red));
        EXPECT_FALSE(cor(2).isValid());
        EXPECT_EQ(cor(3), QColor(Qt::blue));
        EXPECT_FALSE(cor(4).isValid());
        // This row has to be drawn last, because the caption of the panel is read right after and
        // follows the last row drawn.
        EXPECT_EQ(cor(5), QColor(Qt::red));
        EXPECT_TRUE(form.pnlDocRefNaoEncontrado->Visible());
        EXPECT_EQ(form.pnlDocRefNaoEncontrado->Caption(), QStringLiteral("Documento Referenciado não encontrado"))
            << "the last row drawn says it";
        EXPECT_TRUE(form.pnlDocRefNaoEncontradoSaida->Visible());
        ui::testing::Screenshot(&form, "importacao_xml_cte_referencias");
        ClickButton(&form, QStringLiteral("B_Sair"));
    });
    form.ShowModal();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The picker of the supplier's advances, as a clerk ticks and adds them.
TEST_F(GerarNotaEntradaTest, ThePickerAddsTheTickedSettledAdvancesCappedAndRefusesTheRest)
{
    // The invoice is worth 164746.81. AD-11 and AD-12 fit one at a time but make 170000 together,
    // and AD-13 has no settlement date, so the three cover the cases of the picker.
    Adiantamento(98011, "AD-11", 150000, 9102, QDate(2023, 12, 1));
    Adiantamento(98012, "AD-12", 20000, 9102, QDate(2023, 12, 1));
    Adiantamento(98013, "AD-13", 80, 9102, QDate());
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo form(nullptr);
    Vincula(form, QStringLiteral("NFE"), testing::Amostra("nfe-4.00-ibs-cbs.xml"));
    dialogs.Expect(QStringLiteral("Foram localizados adiantamentos lançados para esse fornecedor. Deseja selecionar os "
                                  "títulos para adicionar na Nota Entrada?"),
                   ui::mrYes);
    // Registered now but run later, when the load at the end of the test asks its question, gets
    // Yes and opens the picker.
    ui::testing::WhileModal([&] {
        auto* seletor = dynamic_cast<TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3*>(QApplication::activeModalWidget());
        ASSERT_NE(seletor, nullptr);
        EXPECT_EQ(seletor->Caption(), QStringLiteral("Titulo Adiantamento"));
        EXPECT_DOUBLE_EQ(seletor->rVALOR_TOTAL, 164746.81);
        ui::DBGrid& grade = *seletor->DBGrid1;
        EXPECT_FALSE(grade.Column(QStringLiteral("OC"))->Visible()) << "no advance has a purchase order";
        // Finds a row by its title number and gives -1 when it is gone. Rows shift once an added
        // advance leaves the list, so the index is looked up anew for each click.
        const auto linha = [&](const char* numero) {
            for (int i = 0; i < grade.RowCount(); ++i)
                if (grade.CellValue(i, QStringLiteral("NUMERO_TITULO")).toString() == QLatin1String(numero))
                    return i;
            return -1;
        };
        ASSERT_EQ(grade.RowCount(), 3);
        data::Query& lista = *form.Q_Titulo_Adiantamento;
        // The picker works on the form's own query, so the record is located there to check how
        // the open value is displayed.
        ASSERT_TRUE(lista.Locate(QStringLiteral("NUMERO_TITULO"), QStringLiteral("AD-11")));
        EXPECT_EQ(lista.FieldByName(u"VALOR_ABERTO").DisplayText(), QStringLiteral("150.000,00"));
        ui::testing::Screenshot(seletor, "importacao_xml_adiantamentos");

        // Pressed with nothing ticked, the button must ask for a selection and leave the picker
        // open.
        dialogs.Expect(QStringLiteral("ATENÇÃO: É necessário selecionar o(s) Titulo(s) !"));
        ClickButton(seletor, QStringLiteral("btnAdicionaVencimento"));

        // Together above the invoice's total: refused, nothing added.
        ui::testing::ClickCell(&grade, linha("AD-11"), 0);
        ui::testing::ClickCell(&grade, linha("AD-12"), 0);
        dialogs.Expect(QStringLiteral("a somatória dos títulos é superior ao valor total da nota!"));
        ClickButton(seletor, QStringLiteral("btnAdicionaVencimento"));
        EXPECT_TRUE(form.RxMTitulos->IsEmpty());

        // One of them alone goes in and leaves the list.
        ui::testing::ClickCell(&grade, linha("AD-12"), 0);
        ClickButton(seletor, QStringLiteral("btnAdicionaVencimento"));
        EXPECT_EQ(form.RxMTitulos->RecordCount(), 1);
        EXPECT_EQ(grade.RowCount(), 2);
        EXPECT_EQ(linha("AD-11"), -1);

        // An advance not settled cannot be offset.
        ui::testing::ClickCell(&grade, linha("AD-13"), 0);
        dialogs.Expect(QStringLiteral("O adiantamento não está liquidado! Efetue a liquidação deste título (AD-13) para "
                                      "poder inclui-lo nos Vencimentos desta Nota!"));
        ClickButton(seletor, QStringLiteral("btnAdicionaVencimento"));
        EXPECT_EQ(form.RxMTitulos->RecordCount(), 1);
        ClickButton(seletor, QStringLiteral("B_Sair"));
    });
    // Runs the question, the picker and the netting in one go. The 150000.00 uses up the first two
    // duplicates, 109830.10 together, and takes the other 40169.90 from the third: 54916.71 -
    // 40169.90 = 14746.81. The duplicates used up vanish, and 003 is renumbered to 1.
    form.CarregaDadosNotaFiscal();
    dialogs.VerifyDone();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    // The advance nets the duplicates once, in due-date order.
    EXPECT_EQ(Titulos(*form.RxMTitulos), (QStringList{"150000.00|15/12/2023|AD-11|98011|0|1", "14746.81|20/01/2024|003|1|0|0"}))
        << Titulos(*form.RxMTitulos).join(u'\n').toStdString();
}

// A GTV-e in the CT-e inbox is no transport document: it leaves the list.
TEST_F(GerarNotaEntradaTest, AGTVeIsRefusedAndLeavesTheInbox)
{
    // The same layout as a CT-e key, but with model 64 in place of 57.
    const QString chave = QStringLiteral("42240302484555000343640020003396861082134650");
    // A bare GTVe element with nothing but its Id, stored under the kind CTE as the inbox would
    // list it. The refusal therefore has to come from the document's content and not from the kind
    // of the row.
    RecebeTexto(R"(<?xml version="1.0" encoding="UTF-8"?><GTVeProc versao="4.00" )"
                R"(xmlns="http://www.portalfiscal.inf.br/cte"><GTVe versao="4.00"><infCte versao="4.00" )"
                R"(Id="CTe42240302484555000343640020003396861082134650"/></GTVe></GTVeProc>)",
                chave, QStringLiteral("CTE"));
    AbreCaixa();
    Marca(chave);
    ClickButton(bancada, QStringLiteral("b_importa_nota"));
    const QString log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("Erro ao importar XML: Erro ao importar XML - Tipo GTVe! - Chave de Acesso: ") +
                             chave))
        << log.toStdString();
    EXPECT_EQ(F_Nota_Entrada_DE_PARA_Produtos_V3_Novo, nullptr);
    // Besides the log line the row itself changes: its situation becomes GTVe and IGNORADO becomes
    // 1, and the transaction for that is closed again.
    EXPECT_EQ(SituacaoNaCaixa(chave), QStringLiteral("GTVe"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT IGNORADO FROM VORNA_FIS.MDE_CONSULTARETORNO WHERE CHAVE = :C"), {{"C", chave}})
                  .toInt(),
              1);
    EXPECT_FALSE(db.InTransaction());
    // The list on screen was read before the mark, so it is read again to see that the document is
    // left out.
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    EXPECT_FALSE(bancada->Q_ImportaXML->Locate(QStringLiteral("CHAVE"), chave)) << "Localizar lists it no more";
}

} // namespace
} // namespace ne::xml_import
