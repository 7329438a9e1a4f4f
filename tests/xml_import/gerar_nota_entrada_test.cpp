// "Gerar Nota Entrada" of the XML inbox driven as a clerk does, against the
// loopback SEFAZ, on inbox rows of the real sample documents: the import
// form opens with the document's header, supplier, payables, advances and
// references, every refusal writes its line, and nothing is written but the
// inbox's own marks.
#include "../entry_invoice/record/nota_fixture.h"
#include "amostras.h"

#include "entry_invoice/workbench/nota_entrada_novo.h"
#include "xml_import/nota_entrada_de_para_v3.h"

#include "fakes/sefaz_fake.h"
#include "fakes/certificado_empresa.h"
#include "fakes/test_pki.h"

#include "core/module_roads.h"
#include "platform/data/memtable.h"
#include "platform/data/params.h"
#include "platform/ui/controls.h"
#include "platform/ui/prompts.h"
#include "platform/util/decimal.h"

namespace ne::xml_import {
namespace {

using entry_invoice::TF_Nota_Entrada_Novo;
using ui::testing::ClickButton;

const QString kChave3Itens = QStringLiteral("42210775277525000178550030000266631762885493");
const QString kChaveIbsCbs = QStringLiteral("15231207933914000154550010006643501427015088");
const QString kChaveCte400 = QStringLiteral("42240302484555000343570020003396861082134657");
const QString kChaveCte300 = QStringLiteral("41181028796029000140570260000000081486169211");

// Each sample's emitter, registered as a supplier with its postal code and city.
struct Emitente {
    int id;
    const char* cnpj;
    const char* nome;
    const char* cep;
    int cidade;
    const char* uf;
};
const Emitente kEmitentes[] = {
    {9101, "75277525000178", "Eletro Componentes Sul Ltda", "89120-000", 4202404, "SC"},
    {9102, "00127786000102", "Contribuinte A", "68501-535", 1504208, "PA"},
    {9103, "92382301841312", "Transportes Rodovia Ltda", "88010-000", 4205407, "SC"},
    {9104, "28796029000140", "Transportadora Homologação", "80010-001", 4106902, "PR"},
};

class GerarNotaEntradaTest : public entry_invoice::testing::NotaTest {
protected:
    GerarNotaEntradaTest()
    {
        fake.UseForThisProcess();
        test::UsaCertificadoDeTeste(db);
        for (const Emitente& e : kEmitentes) {
            Exec(QStringLiteral("INSERT INTO VORNA_FIN.CIDADE (CODIGO_CIDADE, NOME, UF) SELECT %1, 'Cidade %1', '%2' "
                                "FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM VORNA_FIN.CIDADE WHERE CODIGO_CIDADE = %1)")
                     .arg(e.cidade)
                     .arg(QString::fromLatin1(e.uf)));
            Exec(QStringLiteral("INSERT INTO VORNA_FIN.CEP (CEP, CODIGO_CIDADE) SELECT '%1', %2 FROM DUAL "
                                "WHERE NOT EXISTS (SELECT 1 FROM VORNA_FIN.CEP WHERE CEP = '%1')")
                     .arg(QString::fromLatin1(e.cep))
                     .arg(e.cidade));
            Exec(QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, "
                                "ATIVA, SIMPLES_NACIONAL, CPF_CNPJ, CEP, UF) VALUES (%1, %1, '%2', 'J', 1, 0, '%3', '%4', "
                                "'%5')")
                     .arg(e.id)
                     .arg(QString::fromUtf8(e.nome), QString::fromLatin1(e.cnpj), QString::fromLatin1(e.cep),
                          QString::fromLatin1(e.uf)));
            Exec(QStringLiteral("INSERT INTO VORNA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, CEP, "
                                "ID_ENTIDADE, SITUACAO) VALUES (%1, '%2', '%3', '%4', '%5', %1, 'A')")
                     .arg(e.id)
                     .arg(QString::fromUtf8(e.nome), QString::fromLatin1(e.cnpj), QString::fromLatin1(e.uf),
                          QString::fromLatin1(e.cep)));
        }
    }
    ~GerarNotaEntradaTest() override
    {
        if (bancada)
            bancada->Free();
    }

    void Exec(const QString& sql) { db.ExecSQL(sql); }

    // An inbox row of company 1 for the sample, its XML stored.
    void Recebe(const char* amostra, const QString& chave, const QString& especie, const QString& situacao = "AUTORIZADA",
                const QString& evento = {})
    {
        static int id = 9500;
        ++id;
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        p.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(chave);
        p.CreateParam(data::ftString, QStringLiteral("TIPO")).SetAsString(especie);
        p.CreateParam(data::ftString, QStringLiteral("SITUACAO")).SetAsString(situacao);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.MDE_CONSULTARETORNO (ID_MDE_CONSULTARETORNO, CODIGO_EMPRESA, "
                                  "CNPJ_DESTINATARIO, NSU, CHAVE, DATA_EMISSAO, TIPO_CONSULTA, SERIE, NNF, SITUACAO_NFE, "
                                  "VALOR_NF, CNPJ_EMITENTE, NOME_EMITENTE, XML_DOWNLOAD, IGNORADO, ORIGEM_XML) VALUES "
                                  "(:ID, 1, '11222333000181', :ID, :CHAVE, SYSDATE, :TIPO, '1', 1, :SITUACAO, 1, "
                                  "'00000000000000', 'Emitente', 'S', 0, 'M')"),
                   p);
        data::Params x;
        x.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(chave);
        x.CreateParam(data::ftString, QStringLiteral("TIPO")).SetAsString(especie);
        x.CreateParam(data::ftMemo, QStringLiteral("XML"))
            .SetAsMemo(QString::fromStdString(testing::Amostra(amostra)));
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.MDE_XMLNFE (ID_XMLNFE, CHAVE, TIPO_CONSULTA, ARQUIVO_XML) "
                                  "VALUES (VORNA_FIS.SQ_XMLNFE.NEXTVAL, :CHAVE, :TIPO, :XML)"),
                   x);
        if (!evento.isEmpty()) {
            data::Params h;
            h.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(chave);
            h.CreateParam(data::ftString, QStringLiteral("EVENTO")).SetAsString(evento);
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA_NFE.HISTORICO_MANIFESTO (ID_HISTORICO_MANIFESTO, CHAVE_ACESSO, "
                                      "EVENTO, DATA) VALUES (9999, :CHAVE, :EVENTO, SYSDATE)"),
                       h);
        }
    }

    void AbreCaixa()
    {
        bancada = dynamic_cast<TF_Nota_Entrada_Novo*>(core::Road<core::IWorkbenchNotaEntrada>::Get().Cria());
        bancada->Show();
        ui::testing::Activate(bancada);
        bancada->pgPrincipal->SetActivePage(bancada->tsImportacaoXML);
        bancada->cxDataInicial->SetDate(QDate::currentDate().addDays(-40));
        ClickButton(bancada, QStringLiteral("btnLocaliza"));
    }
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
        bool mostrado = false;
        ui::testing::WhileModal([&] {
            auto* form = dynamic_cast<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            mostrado = true;
            naTela(*form);
            ClickButton(form, QStringLiteral("B_Sair"));
        });
        ClickButton(bancada, QStringLiteral("b_importa_nota"));
        EXPECT_TRUE(mostrado) << Log().toStdString();
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    }

    // The rows of the payables as "value|due|number|sequence|approved|advance".
    static QStringList Titulos(data::MemTable& t)
    {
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
        form.CodigoEmpresa = 1;
        form.nEspecie = especie;
        form.DefineXML(std::move(xml));
        form.ExecutaWS(especie);
    }

    // The inbox's state of the document.
    QString SituacaoNaCaixa(const QString& chave)
    {
        data::Params p;
        p.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(chave);
        return db.SelectRow(QStringLiteral("SELECT SITUACAO_NFE FROM VORNA_FIS.MDE_CONSULTARETORNO WHERE CHAVE = :CHAVE"), p)
            .front()
            .toString();
    }

    int Contagem(const QString& sql)
    {
        data::Params nenhum;
        return db.SelectRow(sql, nenhum).front().toInt();
    }

    test::SefazFake fake;
    TF_Nota_Entrada_Novo* bancada = nullptr;
};

TEST_F(GerarNotaEntradaTest, AnNFeOfThreeItemsOpensWithItsHeaderAndNoPayable)
{
    Recebe("nfe-4.00-3-items.xml", kChave3Itens, QStringLiteral("NFE"));
    AbreCaixa();
    Marca(kChave3Itens);
    const int notas = Contagem(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA"));
    Gera([](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form) {
        EXPECT_EQ(form.Documento().ChaveAcessoNFe, "NFe42210775277525000178550030000266631762885493");
        EXPECT_EQ(form.L_Documento->Caption(), QStringLiteral("26663"));
        EXPECT_EQ(form.L_Valor->Caption(), QStringLiteral("95700.68"));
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
    EXPECT_EQ(fake.RequestsOf(QStringLiteral("NFeDistribuicaoDFe")).size(), 1);
}

TEST_F(GerarNotaEntradaTest, TheReformNFeBringsItsDuplicatesNettedOfTheAcceptedAdvance)
{
    Recebe("nfe-4.00-ibs-cbs.xml", kChaveIbsCbs, QStringLiteral("NFE"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, "
                        "VALOR_TITULO, VALOR, DATA_VENCIMENTO, CODIGO_FORNECEDOR, ORIGEM, DATA_BAIXA) VALUES "
                        "(98001, 1, 'AD-1', 100, 100, TO_DATE('15/12/2023', 'DD/MM/YYYY'), 9102, 'A', "
                        "TO_DATE('01/12/2023', 'DD/MM/YYYY'))"));
    AbreCaixa();
    Marca(kChaveIbsCbs);
    dialogs.Expect(QStringLiteral("Foi localizado um título de adiantamento lançado para esse fornecedor. Deseja "
                                  "adicionar esse título na Nota Entrada?"),
                   ui::mrYes);
    Gera([](TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form) {
        const QStringList titulos = Titulos(*form.RxMTitulos);
        EXPECT_EQ(titulos, (QStringList{"100.00|15/12/2023|AD-1|98001|0|1", "54815.05|31/12/2023|001|1|0|0",
                                        "54915.05|10/01/2024|002|2|0|0", "54916.71|20/01/2024|003|3|0|0"}))
            << titulos.join(u'\n').toStdString();
        Decimal soma = 0;
        for (const QString& linha : titulos)
            soma += Decimal::Parse(linha.section(u'|', 0, 0));
        EXPECT_EQ(soma.ToString(2), QStringLiteral("164746.81")) << "the document's total";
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
        EXPECT_EQ(form.Documento().ChaveAcessoNFe, kChaveCte400.toStdString());
        EXPECT_EQ(form.Documento().NumeroNota, "99203223");
        EXPECT_EQ(form.Documento().Especie, "57");
        EXPECT_EQ(form.Documento().valorServico, "221.19");
        EXPECT_EQ(vTipoDocumentoXML, QStringLiteral("CTe"));
        EXPECT_TRUE(form.RxMTitulos->IsEmpty());
        EXPECT_TRUE(form.grpDocReferenciados->Visible());
        data::MemTable& refs = *form.RxMemoryDocRelacionados;
        ASSERT_EQ(refs.RecordCount(), 1);
        refs.First();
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
    ClickButton(bancada, QStringLiteral("b_importa_nota"));
    EXPECT_TRUE(Log().contains(u"Nenhuma nota foi selecionada para gerar a entrada!"));

    Marca(QStringLiteral("41190111222333000181550010000000011000000019"));
    ClickButton(bancada, QStringLiteral("b_importa_nota"));
    const QString versao = QStringLiteral("Versão de XML não suportada! Apenas permitida versão 4.00 do layout da NFe! "
                                          "Chave de Acesso: 41190111222333000181550010000000011000000019");
    EXPECT_TRUE(Log().contains(versao)) << Log().toStdString();
    EXPECT_TRUE(Log().contains(QStringLiteral("Erro ao importar XML: ") + versao)) << Log().toStdString();
    EXPECT_EQ(F_Nota_Entrada_DE_PARA_Produtos_V3_Novo, nullptr);
}

TEST_F(GerarNotaEntradaTest, MoreThanOneTickedIsRefusedInTheLogAndABox)
{
    Recebe("nfe-4.00-3-items.xml", kChave3Itens, QStringLiteral("NFE"));
    Recebe("cte-4.00.xml", kChaveCte400, QStringLiteral("CTE"));
    AbreCaixa();
    Marca(kChave3Itens);
    Marca(kChaveCte400);
    dialogs.Expect(QStringLiteral("Não é permitido selecionar mais que 1 nota simultaneamente!"));
    ClickButton(bancada, QStringLiteral("b_importa_nota"));
    EXPECT_TRUE(Log().contains(u"Não é permitido selecionar mais que 1 nota simultaneamente!"));
    dialogs.VerifyDone();
    EXPECT_TRUE(fake.Requests().isEmpty());
}

// A key that an invoice of the company took since the list was read, NF-e or CT-e.
TEST_F(GerarNotaEntradaTest, AnExistingKeyIsRefusedForAnNFeAndACTe)
{
    for (const auto& [amostra, chave, especie] :
         {std::tuple{"nfe-4.00-3-items.xml", kChave3Itens, QStringLiteral("NFE")},
          std::tuple{"cte-4.00.xml", kChaveCte400, QStringLiteral("CTE")}}) {
        Recebe(amostra, chave, especie);
        AbreCaixa();
        Marca(chave);
        Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE = '%1' WHERE NOTA_ENTRADA = 3120 "
                            "AND CODIGO_EMPRESA = 1")
                 .arg(chave));
        ClickButton(bancada, QStringLiteral("b_importa_nota"));
        EXPECT_TRUE(Log().contains(u"Uma nota de entrada com esta chave de acesso já existe cadastrada no sistema"))
            << especie.toStdString() << Log().toStdString();
        EXPECT_TRUE(Log().contains(QStringLiteral("Chave de Acesso: ") + chave)) << Log().toStdString();
        bancada->Free();
        bancada = nullptr;
    }
}

TEST_F(GerarNotaEntradaTest, ARefusingEventAndACancelledAnswerStopTheImport)
{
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
    const QByteArray evento =
        "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento><infEvento><chNFe>" +
        kChave3Itens.toLatin1() +
        "</chNFe><tpEvento>110111</tpEvento></infEvento></evento><retEvento><infEvento><cStat>135</cStat>"
        "<xMotivo>Evento registrado</xMotivo></infEvento></retEvento></procEventoNFe>";
    fake.Then(QStringLiteral("NFeDistribuicaoDFe"),
              {200, test::SefazFake::Distribution(QStringLiteral("138"), QStringLiteral("Documento localizado"),
                                                  {{QStringLiteral("1"), QStringLiteral("procEventoNFe_v1.00.xsd"), evento}})});
    AbreCaixa();
    Marca(kChave3Itens);
    ClickButton(bancada, QStringLiteral("b_importa_nota"));
    EXPECT_TRUE(Log().contains(QStringLiteral("Essa NFe foi cancelada na SEFAZ! Chave de acesso: ") + kChave3Itens))
        << Log().toStdString();
    EXPECT_EQ(SituacaoNaCaixa(kChave3Itens), QStringLiteral("CANCELADA"));
    EXPECT_FALSE(db.InTransaction());
}

TEST_F(GerarNotaEntradaTest, AnUnreadableAnswerConfirmsNothing)
{
    Recebe("cte-4.00.xml", kChaveCte400, QStringLiteral("CTE"));
    AbreCaixa();
    Marca(kChaveCte400);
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
    db.StartTransaction();
    Exec(QStringLiteral("UPDATE VORNA_FIN.CONTRATO SET DESCRICAO = 'alheio' WHERE ID_CONTRATO = 1"));
    fake.Then(QStringLiteral("CTeConsulta"),
              {200, test::SefazFake::SituacaoCTe(QStringLiteral("101"), QStringLiteral("Cancelamento homologado"))});
    ClickButton(bancada, QStringLiteral("b_importa_nota"));
    EXPECT_TRUE(Log().contains(QStringLiteral("Esse CTe foi cancelado na SEFAZ! Chave de acesso: ") + kChaveCte400))
        << Log().toStdString();
    EXPECT_TRUE(db.InTransaction());
    db.Rollback();
    EXPECT_EQ(Contagem(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.CONTRATO WHERE DESCRICAO = 'alheio'")), 0);
}

// Without a watcher the supplier's absence raises its text, the advance
// question takes No, and no dialog is seen.
TEST_F(GerarNotaEntradaTest, UnattendedTheLoadRaisesTheMissingSupplierAndAnswersNo)
{
    QStringList vistos;
    ui::UnattendedPrompts semNinguem([&](const QString& linha) { vistos << linha; });
    {
        TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo form(nullptr, &semNinguem);
        std::string xml = testing::Amostra("nfe-4.00-3-items.xml");
        const std::string cnpj = "75277525000178";
        for (std::size_t at = xml.find(cnpj); at != std::string::npos; at = xml.find(cnpj, at + 1))
            xml.replace(at, cnpj.size(), "99999999000191");
        Vincula(form, QStringLiteral("NFE"), xml);
        try {
            form.CarregaDadosNotaFiscal();
            ADD_FAILURE() << "the load went on without a supplier";
        } catch (const ui::PromptFailure& falha) {
            EXPECT_EQ(falha.Text(), QStringLiteral("Entidade não cadastrada"));
        }
        EXPECT_FALSE(form.Confere);
    }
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
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_REFORMA_TRIBUTARIA = TO_DATE('01/01/2025', 'DD/MM/YYYY')"));
    // A second item with the same product code and values of its own.
    std::string xml = testing::Amostra("nfe-4.00-ibs-cbs.xml");
    const std::size_t inicio = xml.find("<det nItem=\"1\">");
    const std::size_t fim = xml.find("</det>", inicio) + 6;
    std::string segundo = xml.substr(inicio, fim - inicio);
    segundo.replace(segundo.find("nItem=\"1\""), 9, "nItem=\"2\"");
    segundo.replace(segundo.find("<vIBSUF>16</vIBSUF>"), 19, "<vIBSUF>7</vIBSUF>");
    xml.insert(fim, segundo);

    ui::UnattendedPrompts semNinguem;
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo form(nullptr, &semNinguem);
    Vincula(form, QStringLiteral("NFE"), xml);
    form.CarregaDadosNotaFiscal();
    form.SeqCategoriaEntrada = 1;
    ASSERT_GE(form.Documento().itens.size(), 2u);
    std::vector<std::vector<double>> valores;
    for (int item = 0; item < 2; ++item) {
        form.RxMemoryData->Append();
        form.carregaIBSCBSItem(item);
        data::MemTable& t = *form.RxMemoryData;
        EXPECT_EQ(t.FieldByName(u"CST_IBS_CBS").AsString(), QStringLiteral("000"));
        EXPECT_EQ(t.FieldByName(u"CCLASS_TRIB").AsString(), QStringLiteral("000001"));
        valores.push_back({t.FieldByName(u"VALOR_IBS_UF").AsFloat(), t.FieldByName(u"VALOR_IBS_MUN").AsFloat(),
                           t.FieldByName(u"VALOR_IBS").AsFloat(), t.FieldByName(u"VALOR_CBS").AsFloat()});
        t.Post();
    }
    EXPECT_EQ(valores[0], (std::vector<double>{16, 25, 41, 101}));
    EXPECT_EQ(valores[1], (std::vector<double>{7, 25, 32, 101})) << "the second det keeps its own values";

    // Before the reform's start every reform field is 0 and the codes empty.
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_REFORMA_TRIBUTARIA = TO_DATE('02/07/2025', 'DD/MM/YYYY')"));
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
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, UF, "
                        "ID_ENTIDADE, ID_TRANSP_PARAMETROS_REGRAS, CRITERIO_APROVACAO_PARCELAS) VALUES (9103, "
                        "'Transportes Rodovia Ltda', '92382301841312', 'SC', 9103, 1, 'T')"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET FRETE = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"));
    Exec(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET UTILIZA_FECHAMENTO_FIN_FRETE = 1"));
    ui::UnattendedPrompts semNinguem;
    TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo form(nullptr, &semNinguem);
    Vincula(form, QStringLiteral("CTE"), testing::Amostra("cte-4.00.xml"));
    form.CarregaDadosNotaFiscal();
    InsereAdiantamento(*form.RxMTitulos, {9103, QStringLiteral("Transportes Rodovia Ltda"), QStringLiteral("AD-9"),
                                          10.0, 98009, QDate(2024, 3, 20), 0, 98009});
    form.SeqCategoriaEntrada = 1;
    form.geraTitulosAutomaticos();
    EXPECT_EQ(Titulos(*form.RxMTitulos),
              (QStringList{"10.00|20/03/2024|AD-9|98009|0|1", "63.36|26/04/2024|99203223|0|1|0",
                           "63.36|26/05/2024|99203223|1|0|0", "84.47|25/06/2024|99203223|2|0|0"}))
        << Titulos(*form.RxMTitulos).join(u'\n').toStdString();
    EXPECT_FALSE(form.sbInserirTitulo->Enabled()) << "a plan's payables are the carrier's";

    // Confirmed again: the same rows, the advance still there.
    form.geraTitulosAutomaticos();
    EXPECT_EQ(Titulos(*form.RxMTitulos).size(), 4);
}

} // namespace
} // namespace ne::xml_import
