// DANFE and DACTE of real processed documents, as a reader of the PDF sees
// them: the key, the protocol, the parties and every item, across pages.
#include "edoc/danfe.h"

#include "platform/ui/application.h"
#include "support/report_pdf.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <map>

#include <gtest/gtest.h>

namespace ne::edoc {
namespace {

using report::test::OutputPath;
using report::test::PdfPageCount;
using report::test::PdfPageText;

QByteArray Amostra(const char* nome)
{
    QFile f(QStringLiteral(NE_SAMPLES_DIR "/") + QString::fromLatin1(nome));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
    return f.readAll();
}

bool QpdfAceita(const QString& pdf)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    return qpdf.waitForFinished(30000) && qpdf.exitCode() == 0;
}

// The sample with its first item repeated until it has `itens` items.
QByteArray ComItens(QByteArray xml, int itens)
{
    const qsizetype inicio = xml.indexOf("<det nItem=\"1\"");
    const qsizetype fim = xml.indexOf("</det>", inicio) + 6;
    const QByteArray item = xml.mid(inicio, fim - inicio);
    QByteArray todos;
    for (int i = 1; i <= itens; ++i) {
        QByteArray copia = item;
        copia.replace("nItem=\"1\"", "nItem=\"" + QByteArray::number(i) + "\"");
        copia.replace("<cProd>", "<cProd>" + QByteArray::number(i) + "-");
        todos += copia;
    }
    const qsizetype ultimo = xml.lastIndexOf("</det>") + 6;
    return xml.left(inicio) + todos + xml.mid(ultimo);
}

class DanfeTest : public ::testing::Test {
protected:
    DanfeTest() { ui::App(); }
};

TEST_F(DanfeTest, ShowsTheKeyTheProtocolThePartiesAndEveryItem)
{
    const QString pdf = OutputPath(QStringLiteral("danfe-nfe-4.00.pdf"));
    ExportarDanfe(Amostra("nfe-4.00-3-items.xml"), pdf);
    EXPECT_TRUE(QpdfAceita(pdf));
    ASSERT_EQ(PdfPageCount(pdf), 1);
    const QString texto = PdfPageText(pdf, 1);
    EXPECT_TRUE(texto.contains(ChaveFormatada(QStringLiteral("42210775277525000178550030000266631762885493"))))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"DANFE"));
    EXPECT_TRUE(texto.contains(u"Fornos LTDA"));
    EXPECT_TRUE(texto.contains(u"FOLHA 1/1"));
    for (const char* parte : {"PROTOCOLO DE AUTORIZAÇÃO", "DESTINATÁRIO", "VALOR TOTAL DA NOTA"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(parte))) << parte;
    // The exit date and time and the carrier block of the national layout.
    for (const char* parte : {"DATA DA SAÍDA/ENTRADA", "HORA DA SAÍDA/ENTRADA", "15:41:30",
                              "TRANSPORTADOR / VOLUMES TRANSPORTADOS", "FRETE POR CONTA",
                              "9 - Sem Ocorrência de Transporte", "PESO BRUTO", "BAIRRO / DISTRITO", "MUNICÍPIO",
                              "FONE / FAX", "75038-000"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(parte))) << parte << "\n" << texto.toStdString();
    report::test::SaveFirstPagePng(pdf);
}

// The recipient's town, state, phone and CEP in boxes of their own, and
// each item read across from its first line: code and numbers level with the
// start of a description that wraps, between column rules that reach the
// bottom of the row, its IPI beside its ICMS.
TEST_F(DanfeTest, ItemRowsReadAcrossFromTheirFirstLineBetweenColumnRules)
{
    QByteArray xml = Amostra("nfe-4.00-3-items.xml");
    xml.replace("<xPais>Alemanha</xPais>", "<xPais>Alemanha</xPais><fone>4933221000</fone>");
    report::PageCollector paginas;
    ASSERT_EQ(DesenharDanfe(xml, paginas), 1);
    const report::PageModel& pagina = paginas.Pages().front();
    const QStringList textos = pagina.Texts();
    for (const char* esperado : {"EXTERIOR", "75038-000", "(49) 3322-1000", "Blanc-und-Fischer-Platz 1-3, Blanc-und-Fischer-Platz"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(esperado))) << esperado;

    struct Linha {
        std::map<QString, const report::DrawnItem*> celulas;
        const report::DrawnItem* pe = nullptr;
    };
    std::vector<Linha> linhas;
    std::vector<const report::DrawnItem*> reguas;
    for (const report::DrawnItem& item : pagina.items) {
        if (item.name == u"Item_CODIGO")
            linhas.emplace_back();
        if (item.name.startsWith(u"Regua_"))
            reguas.push_back(&item);
        else if (linhas.empty())
            continue;
        else if (item.name == u"Item_Pe")
            linhas.back().pe = &item;
        else if (item.name.startsWith(u"Item_") && item.kind == report::DrawnItem::Kind::Text)
            linhas.back().celulas[item.name.mid(5)] = &item;
    }
    ASSERT_EQ(linhas.size(), 3u);
    const Linha& primeira = linhas.front();
    const std::map<QString, QString> valores{{"CODIGO", "0141400002"}, {"NCM", "85169000"}, {"CFOP", "3101"},
                                             {"VTOTAL", "39.021,85"}, {"BCICMS", "45.265,35"}, {"VICMS", "7.695,11"},
                                             {"VIPI", "4.526,53"}, {"ALIQ", "17,00"}, {"ALIQIPI", "10,00"}};
    for (const auto& [campo, valor] : valores) {
        ASSERT_TRUE(primeira.celulas.count(campo)) << campo.toStdString();
        EXPECT_EQ(primeira.celulas.at(campo)->text, valor) << campo.toStdString();
    }
    for (size_t i = 0; i < linhas.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const Linha& linha = linhas[i];
        const report::DrawnItem* descricao = linha.celulas.at(QStringLiteral("DESCRICAO"));
        ASSERT_GE(descricao->lines.size(), 2) << "the sample's descriptions wrap";
        for (const auto& [campo, celula] : linha.celulas)
            if (!celula->lines.empty())
                EXPECT_NEAR(celula->lines[0].origin.y(), descricao->lines[0].origin.y(), 0.01) << campo.toStdString();
        ASSERT_NE(linha.pe, nullptr);
        EXPECT_GT(linha.pe->rect.top(), descricao->lines[descricao->lines.size() - 1].origin.y());
    }
    // The sides and the thirteen rules between the fourteen columns, each one
    // line from the first row's top to the last row's foot.
    ASSERT_EQ(reguas.size(), 15u);
    const double topo = primeira.celulas.at(QStringLiteral("CODIGO"))->rect.top() - 0.5;
    for (const report::DrawnItem* regua : reguas) {
        EXPECT_NEAR(regua->rect.top(), topo, 1e-6) << regua->name.toStdString();
        EXPECT_NEAR(regua->rect.bottom(), linhas.back().pe->rect.top() + 0.125, 1e-6) << regua->name.toStdString();
    }
}

TEST_F(DanfeTest, ManyItemsBreakIntoPagesThatEachRepeatTheKey)
{
    const QString pdf = OutputPath(QStringLiteral("danfe-120-itens.pdf"));
    ExportarDanfe(ComItens(Amostra("nfe-4.00-3-items.xml"), 120), pdf);
    EXPECT_TRUE(QpdfAceita(pdf));
    const int paginas = PdfPageCount(pdf);
    ASSERT_GE(paginas, 2);
    QString todas;
    const QString chave = ChaveFormatada(QStringLiteral("42210775277525000178550030000266631762885493"));
    for (int p = 1; p <= paginas; ++p) {
        const QString pagina = PdfPageText(pdf, p);
        EXPECT_TRUE(pagina.contains(chave)) << "page " << p;
        EXPECT_TRUE(pagina.contains(QStringLiteral("FOLHA %1/%2").arg(p).arg(paginas))) << "page " << p;
        todas += pagina;
    }
    for (int i : {1, 60, 120})
        EXPECT_TRUE(todas.contains(QRegularExpression(QStringLiteral("(^|\\s)%1-0141400002").arg(i)))) << "item " << i;
}

TEST_F(DanfeTest, DacteShowsThePartiesAndTheComponents)
{
    const QString pdf = OutputPath(QStringLiteral("dacte-cte-1.04.pdf"));
    ExportarDacte(Amostra("cte-1.04.xml"), pdf);
    EXPECT_TRUE(QpdfAceita(pdf));
    const QString texto = PdfPageText(pdf, 1);
    EXPECT_TRUE(texto.contains(ChaveFormatada(QStringLiteral("35121268252816000146570010000016161002008470"))));
    EXPECT_TRUE(texto.contains(u"DACTE"));
    EXPECT_TRUE(texto.contains(u"REMETENTE"));
    EXPECT_TRUE(texto.contains(u"COMPONENTES DO VALOR"));
    report::test::SaveFirstPagePng(pdf);
}

// The CT-e 4.00 sample of the homologation environment: its parties, cargo,
// tax and the NF-e it carries, with the test mark.
TEST_F(DanfeTest, DacteOfACTe400ShowsItsCargoTaxDocumentsAndTheHomologationMark)
{
    const QString pdf = OutputPath(QStringLiteral("dacte-cte-4.00.pdf"));
    ExportarDacte(Amostra("cte-4.00.xml"), pdf);
    EXPECT_TRUE(QpdfAceita(pdf));
    ASSERT_EQ(PdfPageCount(pdf), 1);
    const QString texto = PdfPageText(pdf, 1);
    for (const QString& esperado :
         {QStringLiteral("MODELO 57"), QStringLiteral("2324240111249023"), QStringLiteral("FITA GOMADA"),
          QStringLiteral("3.016,92"), QStringLiteral("221,19"), QStringLiteral("23920392"),
          QStringLiteral("SEM VALOR FISCAL - EMITIDO EM AMBIENTE DE HOMOLOGAÇÃO"),
          ChaveFormatada(QStringLiteral("02394910232349239234934138491040891884149930"))})
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("CONTINGÊNCIA")));
    // Values longer than their boxes lose nothing: the recipient's town at
    // the end of its address, the last of the cargo's five quantities.
    const QString corrido = texto.simplified();
    for (const char* inteiro : {"VARGEM GRANDE PAULISTA/SP", "PESO BASE DE CALCULO 209,8000"})
        EXPECT_TRUE(corrido.contains(QString::fromUtf8(inteiro))) << inteiro << "\n" << texto.toStdString();
    report::test::SaveFirstPagePng(pdf);
}

// The marks across the DACTE: a cancelled CT-e's, and the contingency of a
// CT-e that travels with its DACTE before SEFAZ saw it (the signed CTe, its
// key from its Id); a signed CT-e of the normal form has no DACTE yet.
TEST_F(DanfeTest, DacteMarksCancelledAndContingencyCTeAndRefusesAnUnprocessedNormalOne)
{
    const QByteArray processado = Amostra("cte-4.00.xml");
    const qsizetype inicio = processado.indexOf("<CTe");
    const QByteArray assinado = processado.mid(inicio, processado.indexOf("</CTe>") + 6 - inicio);
    QByteArray fsda = assinado;
    fsda.replace("<tpEmis>1</tpEmis>", "<tpEmis>5</tpEmis>");
    QByteArray epec = assinado;
    epec.replace("<tpEmis>1</tpEmis>", "<tpEmis>4</tpEmis>");
    struct Caso {
        const char* nome;
        QByteArray xml;
        QString marca;
        QString esperado;
        QString chave;
    };
    const std::vector<Caso> casos{
        {"cancelado", processado, QStringLiteral("CT-e CANCELADO"), QStringLiteral("CT-e CANCELADO"),
         QStringLiteral("4224030248244242523254224232424242")},
        {"fsda", fsda, {}, QStringLiteral("EMISSÃO EM CONTINGÊNCIA - FS-DA"),
         QStringLiteral("42240302484555000343570020003396861082134657")},
        {"epec", epec, {}, QStringLiteral("EMISSÃO EM CONTINGÊNCIA - EPEC"),
         QStringLiteral("42240302484555000343570020003396861082134657")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString pdf = OutputPath(QStringLiteral("dacte-%1.pdf").arg(QLatin1String(c.nome)));
        ExportarDacte(c.xml, pdf, c.marca);
        const QString texto = PdfPageText(pdf, 1);
        EXPECT_TRUE(texto.contains(c.esperado)) << texto.toStdString();
        EXPECT_TRUE(texto.contains(ChaveFormatada(c.chave))) << texto.toStdString();
    }
    EXPECT_THROW(ExportarDacte(assinado, OutputPath(QStringLiteral("nao-gerado-cte.pdf"))), EImpressaoDocumento);
}

// A CT-e in EPEC travels on its registration: its protocol and time stand
// where the authorisation's would, only when the registration is SEFAZ's
// acceptance of this very CT-e.
TEST_F(DanfeTest, TheEpecDactePrintsItsRegistrationsProtocol)
{
    const QByteArray processado = Amostra("cte-4.00.xml");
    const qsizetype inicio = processado.indexOf("<CTe");
    QByteArray epec = processado.mid(inicio, processado.indexOf("</CTe>") + 6 - inicio);
    epec.replace("<tpEmis>1</tpEmis>", "<tpEmis>4</tpEmis>");
    const QByteArray chave = "42240302484555000343570020003396861082134657";
    const auto registro = [](const QByteArray& chCTe, const QByteArray& cStat) {
        return "<procEventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><eventoCTe versao=\"4.00\">"
               "<infEvento Id=\"ID110113" + chCTe + "001\"><chCTe>" + chCTe + "</chCTe></infEvento></eventoCTe>"
               "<retEventoCTe versao=\"4.00\"><infEvento><tpAmb>2</tpAmb><cStat>" + cStat +
               "</cStat><chCTe>" + chCTe + "</chCTe><tpEvento>110113</tpEvento>"
               "<dhRegEvento>2024-03-05T14:07:09-03:00</dhRegEvento><nProt>342240000004321</nProt>"
               "</infEvento></retEventoCTe></procEventoCTe>";
    };
    struct Caso {
        const char* nome;
        QByteArray xml;
        QByteArray registro;
        bool comProtocolo;
    };
    const std::vector<Caso> casos{
        {"registered", epec, registro(chave, "136"), true},
        {"registered and linked", epec, registro(chave, "135"), true},
        {"another CT-e's registration", epec, registro("42240302484555000343570020003396871082134650", "136"), false},
        {"a refused registration", epec, registro(chave, "573"), false},
        {"not a registration", epec, "não é xml", false},
        {"no registration yet", epec, {}, false},
        {"authorised since: its authorisation's protocol", processado, registro(chave, "136"), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString pdf = OutputPath(QStringLiteral("dacte-epec.pdf"));
        ExportarDacte(c.xml, pdf, {}, c.registro);
        const QString texto = PdfPageText(pdf, 1);
        EXPECT_EQ(texto.contains(QStringLiteral("EPEC 342240000004321 - 05/03/2024 14:07:09")), c.comProtocolo)
            << texto.toStdString();
        if (c.xml == epec)
            EXPECT_TRUE(texto.contains(QStringLiteral("EMISSÃO EM CONTINGÊNCIA - EPEC"))) << texto.toStdString();
    }
}

TEST_F(DanfeTest, RefusesWhatIsNotAProcessedDocumentOfItsKind)
{
    const QString pdf = OutputPath(QStringLiteral("nao-gerado.pdf"));
    QFile::remove(pdf);
    EXPECT_THROW(ExportarDanfe(Amostra("cte-1.04.xml"), pdf), EImpressaoDocumento);
    EXPECT_THROW(ExportarDacte(Amostra("nfe-3.10.xml"), pdf), EImpressaoDocumento);
    EXPECT_THROW(ExportarDanfe("não é xml", pdf), EImpressaoDocumento);
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
} // namespace ne::edoc
