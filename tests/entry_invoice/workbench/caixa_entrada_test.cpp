// The inbox actions on the stand-in database against the loopback SEFAZ:
// manual import of files, forced download, recipient manifestation.
#include "entry_invoice/workbench/caixa_entrada.h"
#include "entry_invoice/workbench/documento_recebido.h"
#include "documentos_demo.h"
#include "edoc/componentes_fiscais.h"

#include "fakes/sefaz_fake.h"
#include "fakes/certificado_empresa.h"
#include "fakes/test_pki.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/net/net_error.h"
#include "platform/ui/application.h"
#include "support/named_pipe.h"
#include "support/peak_memory.h"
#include "support/stand_in_db.h"
#include "support/test_paths.h"

#include <QDir>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <zip.h>

#include <optional>

#include <gtest/gtest.h>

namespace ne::entry_invoice {
namespace {

using test::SefazFake;
using test::TestPki;

const QString kChave1 = testing::ChaveDemo3120();
const QString kChave2 = testing::ChaveDemo46001();
// Ends in a slash, so tests append a bare file name to it.
const QString kSamples = QStringLiteral(NE_SAMPLES_DIR "/");

// Uses EXPECT because googletest's ASSERT macros need a function returning void. When the file
// cannot be opened the failure is recorded and an empty array comes back, so the calling test
// carries on with no content.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// One call of the inbox's log callback. The colour is kept beside the text because the tests check
// both: a refusal written in the colour of a success must fail.
struct Linha {
    QString texto;
    CorResultado cor;
};

class CaixaEntradaTest : public ::testing::Test {
protected:
    // Googletest builds a new fixture for each test, so these timeouts are set again every time.
    // That is why a test that shortens the total to 1500 ms does not put it back itself.
    CaixaEntradaTest()
    {
        fake.UseForThisProcess();
        // Generous on a busy machine; the silence cases ask for a short one.
        qputenv("NE_SEFAZ_TIMEOUT_TOTAL_MS", "20000");
        qputenv("NE_SEFAZ_TIMEOUT_CONEXAO_MS", "15000");
        test::UsaCertificadoDeTeste(db());
    }

    data::Database& db() { return standIn.Db(); }
    // Returns the first column of the first row. CHAVE is bound when a key is given, so a
    // statement that names :CHAVE must be called with a non-empty key. With no row the result is
    // an invalid QVariant, which reads as an empty string, as 0 or as null; a test that must tell
    // a missing row from an empty column has to count rows instead.
    QVariant Scalar(const QString& sql, const QString& chave = {})
    {
        data::Params p;
        if (!chave.isEmpty())
            p.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(chave);
        const std::vector<QVariant> row = db().SelectRow(sql, p);
        return row.empty() ? QVariant() : row.front();
    }
    // Empty both when no XML row exists for the key and when its column is empty, which the tests
    // use as proof that nothing was stored.
    QString Xml(const QString& chave)
    {
        return Scalar(QStringLiteral("SELECT ARQUIVO_XML FROM VORNA_FIS.MDE_XMLNFE WHERE CHAVE = :CHAVE"), chave)
            .toString();
    }
    // Joins four columns into one string so that a single comparison covers them: science
    // confirmed, XML downloaded, XML exported, then origin. A manual import ends as SSSM; a row
    // without its XML reads NNNA.
    QString Flags(const QString& chave)
    {
        return Scalar(QStringLiteral("SELECT CIENCIAOPERACAO_CONFIRMADA || XML_DOWNLOAD || XML_EXPORTADO || ORIGEM_XML "
                                     "FROM VORNA_FIS.MDE_CONSULTARETORNO WHERE CHAVE = :CHAVE"),
                      chave)
            .toString();
    }
    // The callback captures this fixture, so an inbox must not outlive the test, and inboxes made
    // by separate calls write to the same log. A fresh object also carries nothing over from an
    // earlier one, so a second run that continues correctly has taken its state from the database.
    CaixaEntrada Caixa(const QString& cnpj = QStringLiteral("11.222.333/0001-81"), double empresa = 1)
    {
        return CaixaEntrada(empresa, cnpj, [this](const QString& texto, CorResultado cor) {
            log.push_back({texto, cor});
        });
    }
    // Text fragment and colour must match in the same line; the right text in another colour does
    // not count.
    bool Escreveu(const QString& parte, CorResultado cor) const
    {
        for (const Linha& l : log)
            if (l.texto.contains(parte) && l.cor == cor)
                return true;
        return false;
    }
    // Puts the colour's number before the text, one entry per line. It serves failure messages and
    // the checks that some wording appears nowhere, whatever its colour.
    QString Log() const
    {
        QStringList linhas;
        for (const Linha& l : log)
            linhas << QString::number(int(l.cor)) + u' ' + l.texto;
        return linhas.join(u'\n');
    }

    ui::Application& app = ui::App();  // before the fake
    // Members are built in the order they are declared and destroyed in reverse, so moving one
    // changes what exists when the next one starts.
    test::StandInDb standIn;
    SefazFake fake;
    // Grows through the whole test. Tests with several phases clear it between them, otherwise a
    // line from an earlier phase could satisfy a later Escreveu.
    std::vector<Linha> log;
};

// Covers the reader alone: which fields it takes from an NF-e and a CT-e, and the reason it gives
// for refusing input. The wording matters because the import puts it in the user's log.
TEST(DocumentoRecebido, ReadsProcessedDocumentsAndRefusesOtherEncodings)
{
    const DocumentoRecebido nfe = LeDocumentoRecebido(Bytes(kSamples + "nfe-4.00-ibs-cbs.xml"));
    EXPECT_EQ(nfe.tipo, QStringLiteral("NFe"));
    EXPECT_EQ(nfe.chave, QStringLiteral("15231207933914000154550010006643501427015088"));
    EXPECT_EQ(nfe.cnpjTomador, QStringLiteral("00127912000129"));
    EXPECT_TRUE(LeDocumentoRecebido(Bytes(kSamples + "nfe-4.00-3-items.xml")).cnpjTomador.isEmpty())
        << "a recipient abroad has no CNPJ";
    const DocumentoRecebido cte = LeDocumentoRecebido(Bytes(kSamples + "cte-1.04.xml"));
    EXPECT_EQ(cte.tipo, QStringLiteral("CTe"));
    EXPECT_EQ(cte.chave, QStringLiteral("35121268252816000146570010000016161002008470"));
    EXPECT_EQ(cte.cnpjTomador, QStringLiteral("85782878000855")) << "toma03 0: the sender";
    EXPECT_EQ(cte.emissao, QDateTime(QDate(2012, 12, 1), QTime(15, 1)));

    // The UTF-8 mark takes three bytes, so a reader that dropped it while decoding would give a
    // text three bytes shorter than the file and fail the round trip below.
    const QByteArray comBom = Bytes(testing::Documento46001(QStringLiteral("nfe-embalagens-46001-bom.xml")));
    const DocumentoRecebido bom = LeDocumentoRecebido(comBom);
    EXPECT_EQ(bom.chave, kChave2);
    EXPECT_EQ(bom.texto.toUtf8(), comBom) << "kept as received, BOM included";
    EXPECT_DOUBLE_EQ(bom.valorTotal, 2140.0);

    struct Caso {
        const char* nome;
        QByteArray conteudo;
        // A fragment that the exception's message must contain, not the whole message.
        const char* mensagem;
    };
    // The cut file shows how the position is counted: its third line starts after the second line
    // break and holds two spaces, <ide>, <nNF> and 12, that is 2 + 5 + 5 + 2 = 14 characters,
    // hence column 14. In the Latin-1 case the byte E3 would open a three-byte UTF-8 sequence, but
    // a plain letter follows it, so the text cannot be UTF-8. White space alone counts as an empty
    // file.
    for (const Caso& c : std::vector<Caso>{
             {"ISO-8859-1", Bytes(testing::Documento46001(QStringLiteral("nfe-embalagens-46001-latin1.xml"))), "codificação ISO-8859-1"},
             {"undeclared Latin-1 bytes", QByteArray("<nfeProc><NFe><infNFe><emit><xNome>Jo\xe3o</xNome></emit>"),
              "não está em UTF-8"},
             {"not XML", "texto qualquer", "estrutura do XML. O arquivo não é um documento XML"},
             {"a PDF saved as .xml", QByteArray("%PDF-1.4\n\xe2\xe3\xcf\xd3\n1 0 obj"), "não é um documento XML"},
             {"empty file", QByteArray(" \r\n"), "O arquivo está vazio."},
             {"file cut short", QByteArray("<?xml version=\"1.0\"?>\n<nfeProc><NFe><infNFe>\n  <ide><nNF>12"),
              "estrutura do XML. XML malformado na linha 3, coluna 14."},
             {"NF-e without protocol", "<nfeProc><NFe><infNFe><ide><nNF>1</nNF></ide></infNFe></NFe></nfeProc>",
              "<protNFe>"},
             {"CT-e key of 34 digits", Bytes(kSamples + "cte-4.00.xml"), "<protCTe>"},
         }) {
        try {
            LeDocumentoRecebido(c.conteudo);
            // Reached when the reader throws nothing. An exception of another type is not caught
            // here and ends the test as a failure, so the type is checked as well as the text.
            ADD_FAILURE() << c.nome << " accepted";
        } catch (const EDocumentoRecebido& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.mensagem))) << c.nome << ": " << e.what();
        }
    }
}

// The parties carry the CNPJs 1 to 4 in the order rem, exped, receb, dest, so the answer tells
// which one was picked: toma 0 gives 1, toma 2 gives 3, toma 3 gives 4. With toma4 the CNPJ stands
// inside the element itself, and 9 belongs to none of the four parties.
TEST(DocumentoRecebido, TheTomadorOfACteIsThePartyToma3Names)
{
    const auto cte = [](const char* toma, const char* partes) {
        return QByteArray("<cteProc><CTe><infCte><ide>") + toma + "</ide>" + partes + "</infCte></CTe></cteProc>";
    };
    const char* partes = "<rem><CNPJ>1</CNPJ></rem><exped><CNPJ>2</CNPJ></exped><receb><CNPJ>3</CNPJ></receb>"
                         "<dest><CNPJ>4</CNPJ></dest>";
    EXPECT_EQ(CnpjTomador(cte("<toma3><toma>0</toma></toma3>", partes)), QStringLiteral("1"));
    EXPECT_EQ(CnpjTomador(cte("<toma3><toma>2</toma></toma3>", partes)), QStringLiteral("3"));
    EXPECT_EQ(CnpjTomador(cte("<toma3><toma>3</toma></toma3>", partes)), QStringLiteral("4"));
    EXPECT_EQ(CnpjTomador(cte("", partes)), QStringLiteral("1")) << "no toma3: the sender";
    EXPECT_EQ(CnpjTomador(cte("<toma4><toma>4</toma><CNPJ>9</CNPJ></toma4>", partes)), QStringLiteral("9"));
    EXPECT_EQ(CnpjTomador("<nfeProc><NFe><infNFe><dest><CPF>1</CPF></dest></infNFe></NFe></nfeProc>"), QString())
        << "an NF-e to a person has no CNPJ";
}

TEST_F(CaixaEntradaTest, ManualImportStoresEachFileWithOriginMInItsOwnTransaction)
{
    // Two registers of the sample's recipient: the new row goes to the lowest.
    db().ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF) VALUES "
                                "(61, 'DESTINATARIO FILIAL', '00.127.912/0001-29', 'SC')"));
    db().ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF) VALUES "
                                "(60, 'DESTINATARIO', '00.127.912/0001-29', 'SC')"));
    // The inbox is opened with bare digits while the two registers hold the same CNPJ with
    // punctuation, so the match must ignore formatting. It is opened for company 61, yet the row
    // is expected under 60.
    CaixaEntrada caixa = Caixa(QStringLiteral("00127912000129"), 61);
    const QString amostra = kSamples + "nfe-4.00-ibs-cbs.xml";
    const QString chave = QStringLiteral("15231207933914000154550010006643501427015088");
    // Four files, one stored: the second has another recipient, the third is the first again, and
    // the fourth cannot be read as a document. The count of 1 and the checks below show that the
    // later refusals do not undo the first file.
    EXPECT_EQ(caixa.ImportaArquivos({amostra, kSamples + "nfe-4.00-3-items.xml", amostra,
                                     kSamples + "cte-4.00.xml"}),
              1);
    // The shared sample's signature does not hold: stored, and said so.
    EXPECT_TRUE(Escreveu(QStringLiteral("A chave ") + chave + QStringLiteral(" foi armazenada como NÃO AUTORIZADA"),
                         CorResultado::Vermelho))
        << Log().toStdString();
    EXPECT_TRUE(Escreveu(QStringLiteral("42210775277525000178550030000266631762885493 Destinatário diferente da empresa"),
                         CorResultado::Vermelho));
    EXPECT_TRUE(Escreveu(chave + QStringLiteral(" já possui download"), CorResultado::Vermelho)) << "second copy";
    EXPECT_TRUE(Escreveu(QStringLiteral("cte-4.00.xml: Erro ao encontrar a estrutura"), CorResultado::Vermelho));

    EXPECT_EQ(Flags(chave), QStringLiteral("SSSM"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CODIGO_EMPRESA FROM VORNA_FIS.MDE_CONSULTARETORNO WHERE CHAVE = :CHAVE"),
                     chave)
                  .toInt(),
              60);
    // A row created from a file has no NSU from the distribution, so 99999 fills both NSU and
    // HANDLE. The signature test below relies on that value to find and delete the rows an import
    // made.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NSU || '/' || HANDLE || '/' || TIPO_CONSULTA || '/' || NNF FROM "
                                    "VORNA_FIS.MDE_CONSULTARETORNO WHERE CHAVE = :CHAVE"),
                     chave)
                  .toString(),
              QStringLiteral("99999/99999/NFE/664350"));
    EXPECT_EQ(Xml(chave).toUtf8(), Bytes(amostra)) << "stored byte for byte";

    // A CT-e taken by its sender, into the company of that CNPJ.
    CaixaEntrada transportes = Caixa(QStringLiteral("85782878000855"), 1);
    EXPECT_EQ(transportes.ImportaArquivos({kSamples + "cte-1.04.xml"}), 1) << Log().toStdString();
    // The stored kind is the upper-case CTE, whereas the reader reports CTe; queries on this table
    // must use the upper-case form.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TIPO_CONSULTA FROM VORNA_FIS.MDE_XMLNFE WHERE CHAVE = :CHAVE"),
                     QStringLiteral("35121268252816000146570010000016161002008470"))
                  .toString(),
              QStringLiteral("CTE"));
}

// Demo row 2 exists before the import, so storing its file must update that row. The count of rows
// under the key is checked because a second insert would leave the flags and the XML looking
// right.
TEST_F(CaixaEntradaTest, ManualImportCompletesAKnownRowAndRefusesUsedOrForeignDocuments)
{
    CaixaEntrada caixa = Caixa();
    // Demo row 2 is known (downloaded automatically) without its XML.
    EXPECT_EQ(caixa.ImportaArquivos({testing::Documento46001(QStringLiteral("nfe-embalagens-46001-latin1.xml")),
                                     testing::Documento46001(QStringLiteral("nfe-embalagens-46001-bom.xml")),
                                     QStringLiteral("/nao/existe.xml")}),
              1);
    // Stored, but neither the chain nor SEFAZ confirms it: no success line.
    EXPECT_TRUE(Escreveu(QStringLiteral("foi armazenada como NÃO VERIFICADA"), CorResultado::Vermelho))
        << Log().toStdString();
    EXPECT_FALSE(Log().contains(u"com sucesso"));
    EXPECT_TRUE(Escreveu(QStringLiteral("codificação ISO-8859-1"), CorResultado::Vermelho));
    // The log names the file without its folder: /nao/existe.xml appears as existe.xml. The
    // unreadable file comes last in the list and does not change the count of the one stored
    // before it.
    EXPECT_TRUE(Escreveu(QStringLiteral("Não foi possível ler o arquivo existe.xml"), CorResultado::Vermelho));
    EXPECT_EQ(Flags(kChave2), QStringLiteral("SSSM"));
    EXPECT_EQ(Xml(kChave2).toUtf8(), Bytes(testing::Documento46001(QStringLiteral("nfe-embalagens-46001-bom.xml"))));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIS.MDE_CONSULTARETORNO WHERE CHAVE = :CHAVE"),
                     kChave2)
                  .toInt(),
              1);

    // The same document under another company, and once an invoice uses it.
    log.clear();
    // Removes the stored copy so that the refusal for an existing download does not come into
    // play, and the next two imports are turned down for their own reasons: another company, then
    // an invoice that uses the key.
    db().ExecSQL(QStringLiteral("DELETE FROM VORNA_FIS.MDE_XMLNFE"));
    CaixaEntrada outra = Caixa(QStringLiteral("11.222.333/0002-62"), 2);
    EXPECT_EQ(outra.ImportaArquivos({testing::Documento46001(QStringLiteral("nfe-embalagens-46001.xml"))}), 0);
    EXPECT_TRUE(Escreveu(QStringLiteral("Destinatário diferente da empresa selecionada"), CorResultado::Vermelho));
    // Ties an existing entry invoice to the key. From then on the same company that could import
    // the document before must be refused.
    db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE = '") + kChave2 +
                 QStringLiteral("' WHERE SEQUENCIAL_NOTA_ENTRADA = 1"));
    EXPECT_EQ(caixa.ImportaArquivos({testing::Documento46001(QStringLiteral("nfe-embalagens-46001.xml"))}), 0);
    EXPECT_TRUE(Escreveu(QStringLiteral(", pois já possui uma nota de entrada"), CorResultado::Vermelho));
    EXPECT_TRUE(Xml(kChave2).isEmpty()) << "nothing stored for refused files";
}

// What a received file must show to count as authorised, and each forgery
// that once passed: every case is refused or kept as not authorised or not
// verified, never "AUTORIZADA", except the genuine document.
TEST_F(CaixaEntradaTest, ManualImportTrustsOnlyWhatWasSignedByTheIssuerAndAuthorisedBySefaz)
{
    // Issued now, while the test authority's certificates are valid.
    const QByteArray original =
        Bytes(QString::fromUtf8(ne::testing::SourceDir()) + QStringLiteral("/tests/entry_invoice/workbench/fixtures/nfe-embalagens-46001.xml"))
            .replace("2024-05-02T08:15:00",
                     QDateTime::currentDateTime().addSecs(60).toString(Qt::ISODate).left(19).toLatin1())
            .replace("2024-05-02T08:16:01",
                     QDateTime::currentDateTime().addSecs(120).toString(Qt::ISODate).left(19).toLatin1());
    const QString chave = QStringLiteral("41240523456789000195550010000460011000460013");
    // Checks that the text to replace is there, because a replacement that matched nothing would
    // leave the document unchanged and the case would test something else than its name says. The
    // array is taken by value, so the original stays as it was for the following cases.
    const auto troca = [](QByteArray xml, const QByteArray& de, const QByteArray& para) {
        EXPECT_TRUE(xml.contains(de)) << de.toStdString();
        return xml.replace(de, para);
    };
    // The order of signing and replacing decides what a case means. Replacing first and signing
    // afterwards gives a consistent document with other content, such as the denied note. Signing
    // first and replacing afterwards leaves a signature that no longer matches, such as the denied
    // protocol rewritten to authorised.
    const auto assina = [](const QByteArray& xml, test::AssinaturaDeTeste como = {}) {
        return test::AssinadoComoEmitente(xml, como);
    };
    const QByteArray genuino = assina(original);
    // Replaces the issuer's CNPJ by a CPF before signing, so the signature covers the change and
    // the cases below differ in whose certificate signed.
    const QByteArray pessoa = troca(original, "<CNPJ>23456789000195</CNPJ>", "<CPF>12345678909</CPF>");
    // A distribution answer with a single document. The schema name must fit the content, since
    // the same helper also carries a cancellation event and a summary.
    const auto distribuicao = [&](const QByteArray& documento, const char* schema = "procNFe_v4.00.xsd") {
        return test::SefazReply{.body = SefazFake::Distribution(QStringLiteral("138"), QStringLiteral("Documento localizado"),
                                                                {{"000000000000001", schema, documento}}, false, 1, 1)};
    };
    const QByteArray cancelamento =
        "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento><infEvento><chNFe>" +
        chave.toLatin1() + "</chNFe><tpEvento>110111</tpEvento></infEvento></evento><retEvento><infEvento>"
        "<cStat>135</cStat><chNFe>" + chave.toLatin1() + "</chNFe></infEvento></retEvento></procEventoNFe>";
    // A forged NFe ahead of the signed one: the reader takes the first.
    const QByteArray semAssinatura = testing::SemAssinatura(genuino);
    const qsizetype nfe = genuino.indexOf("<NFe");
    // Builds the text up to the first NFe, then an unsigned copy with the total changed to
    // 9140.00, then the signed NFe with the rest. The + 6 is the length of </NFe>, so the cut
    // includes the closing tag. The search for <NFe does not stop at the root element, because
    // <nfeProc is written in lower case.
    const QByteArray embrulhado = genuino.left(nfe) +
                                  troca(semAssinatura.mid(semAssinatura.indexOf("<NFe"),
                                                          semAssinatura.indexOf("</NFe>") + 6 -
                                                              semAssinatura.indexOf("<NFe")),
                                        "<vNF>2140.00</vNF>", "<vNF>9140.00</vNF>") +
                                  genuino.mid(nfe);
    QTemporaryDir pasta;
    // Names the answer queued before the import. NaoPerguntada also states that no request may be
    // made; the other values expect exactly one. SemDocumento queues nothing and leaves the fake
    // to its default answer.
    enum class Sefaz { NaoPerguntada, SemDocumento, Confirma, Cancelada, Denegada, OutroConteudo };
    struct Caso {
        const char* nome;
        QByteArray xml;
        bool cadeia;         // the test authority configured as ICP-Brasil
        Sefaz sefaz;         // what the distribution by key answers
        // Compared with SITUACAO_NFE, a space and ARQUIVO_XML_INVALIDO, for example AUTORIZADA 0
        // or NÃO AUTORIZADA 1.
        const char* estado;  // the inbox row's state; "" when nothing is stored
        QByteArray motivo;   // in the log
    };
    // In this table a configured chain goes with no question to SEFAZ, and a missing chain with
    // one. A file is then either turned away with nothing stored, when the note is denied or
    // cancelled or its protocol names another key, or stored with a state. NÃO AUTORIZADA 1 means
    // that a check failed, while NÃO VERIFICADA 0 means that nothing could confirm the document
    // and its file is not marked invalid.
    const Caso casos[] = {
        {"genuine, chain configured", genuino, true, Sefaz::NaoPerguntada, "AUTORIZADA 0", ""},
        {"genuine, no chain, SEFAZ confirms", genuino, false, Sefaz::Confirma, "AUTORIZADA 0", ""},
        {"genuine, no chain, SEFAZ does not know it", genuino, false, Sefaz::SemDocumento, "NÃO VERIFICADA 0",
         "confirmação da SEFAZ"},
        {"comment inside a signed value", troca(genuino, "<vNF>2140.00", "<vNF>2<!-- -->140.00"), true,
         Sefaz::NaoPerguntada, "NÃO AUTORIZADA 1", "um comentário XML"},
        {"CDATA inside a signed value", troca(genuino, "<vNF>2140.00", "<vNF>2<![CDATA[140.00]]>"), true,
         Sefaz::NaoPerguntada, "NÃO AUTORIZADA 1", "uma seção CDATA"},
        {"processing instruction inside a signed value", troca(genuino, "<vNF>2140.00", "<vNF>2<?x y?>140.00"),
         true, Sefaz::NaoPerguntada, "NÃO AUTORIZADA 1", "uma instrução de processamento"},
        {"a value changed after signing", troca(genuino, "<vNF>2140.00", "<vNF>9140.00"), true, Sefaz::NaoPerguntada,
         "NÃO AUTORIZADA 1", "assinatura digital inválida"},
        {"signed by the recipient's own certificate", assina(original, {.pfxEmitente = TestPki::Get().clientPfx}),
         true, Sefaz::NaoPerguntada, "NÃO AUTORIZADA 1", "(CNPJ 11222333000181) não é do emitente (CNPJ 23456789000195)"},
        {"denied protocol rewritten to authorised",
         troca(assina(troca(original, "<cStat>100</cStat>", "<cStat>110</cStat>")), "<cStat>110</cStat>",
               "<cStat>100</cStat>"),
         true, Sefaz::NaoPerguntada, "NÃO AUTORIZADA 1", "assinatura do protocolo de autorização inválida"},
        {"protocol of another key",
         troca(genuino, "<chNFe>" + chave.toLatin1(), "<chNFe>41240523456789000195550010000460021000460024"), true,
         Sefaz::NaoPerguntada, "", "o protocolo é da chave"},
        {"protocol of another content, signed by SEFAZ", assina(original, {.digVal = "AAAAAAAAAAAAAAAAAAAAAAAAAAA="}),
         true, Sefaz::NaoPerguntada, "NÃO AUTORIZADA 1", "não corresponde ao conteúdo assinado"},
        {"self-made certificate, chain configured",
         assina(original, {.pfxEmitente = TestPki::Get().IssuerPfx(QStringLiteral("23456789000195"), true)}), true,
         Sefaz::NaoPerguntada, "NÃO AUTORIZADA 1", "cadeia de certificação"},
        {"self-made certificate, no chain",
         assina(original, {.pfxEmitente = TestPki::Get().IssuerPfx(QStringLiteral("23456789000195"), true)}), false,
         Sefaz::SemDocumento, "NÃO VERIFICADA 0", "confirmação da SEFAZ"},
        {"no chain, an unsigned protocol of a denied note rewritten to authorised",
         troca(assina(troca(original, "<cStat>100</cStat>", "<cStat>110</cStat>"), {.assinaProtocolo = false}),
               "<cStat>110</cStat>", "<cStat>100</cStat>"),
         false, Sefaz::Denegada, "", "Documento denegado na SEFAZ"},
        {"no chain, SEFAZ authorised another content", genuino, false, Sefaz::OutroConteudo, "NÃO AUTORIZADA 1",
         "a SEFAZ autorizou outro conteúdo"},
        {"a person issuer, signed by the person's certificate",
         assina(pessoa, {.pfxEmitente = TestPki::Get().IssuerPfx(QStringLiteral("12345678909"))}), true,
         Sefaz::NaoPerguntada, "AUTORIZADA 0", ""},
        {"a person issuer, signed by another person's certificate",
         assina(pessoa, {.pfxEmitente = TestPki::Get().IssuerPfx(QStringLiteral("98765432100"))}), true,
         Sefaz::NaoPerguntada, "NÃO AUTORIZADA 1", "(CPF 98765432100) não é do emitente (CPF 12345678909)"},
        {"unsigned", semAssinatura, true, Sefaz::NaoPerguntada, "NÃO AUTORIZADA 1", "documento sem assinatura"},
        {"forged document ahead of the signed one", embrulhado, true, Sefaz::NaoPerguntada, "NÃO AUTORIZADA 1",
         "documento sem assinatura"},
        {"denied", assina(troca(original, "<cStat>100</cStat>", "<cStat>110</cStat>")), true, Sefaz::NaoPerguntada,
         "", "Documento denegado na SEFAZ: chave 41240523456789000195550010000460011000460013 (110"},
        {"cancelled", assina(troca(original, "<cStat>100</cStat>", "<cStat>101</cStat>")), true,
         Sefaz::NaoPerguntada, "", "Documento cancelado na SEFAZ"},
        {"no chain, SEFAZ registered its cancellation", genuino, false, Sefaz::Cancelada, "",
         "Documento cancelado na SEFAZ"},
        {"its registered cancellation beside it", troca(genuino, "</nfeProc>", cancelamento + "</nfeProc>"), true,
         Sefaz::NaoPerguntada, "", "Documento cancelado na SEFAZ: chave " + chave.toUtf8() + " (evento"},
        {"its registered cancellation alone", cancelamento, true, Sefaz::NaoPerguntada, "",
         "nfe.xml: Documento cancelado na SEFAZ: chave " + chave.toUtf8() + " (evento"},
    };
    for (const Caso& c : casos) {
        // Adds the case's name to the failures inside the loop, which would otherwise point to the
        // same lines for all the cases.
        SCOPED_TRACE(c.nome);
        log.clear();
        // The cases share one key and one database. Without clearing both tables, a file stored by
        // the previous case would influence the next one, and a refused file would still find a
        // row.
        db().ExecSQL(QStringLiteral("DELETE FROM VORNA_FIS.MDE_XMLNFE"));
        db().ExecSQL(QStringLiteral("DELETE FROM VORNA_FIS.MDE_CONSULTARETORNO WHERE NSU = 99999"));
        // Lives to the end of this iteration, so a chain configured for one case is gone before
        // the next one, which may need to run without it.
        std::optional<test::CadeiaIcpBrasil> cadeia;
        if (c.cadeia)
            cadeia.emplace();
        const QString servico = QStringLiteral("NFeDistribuicaoDFe");
        if (c.sefaz == Sefaz::Confirma)
            fake.Then(servico, distribuicao(genuino));
        else if (c.sefaz == Sefaz::Cancelada)
            fake.Then(servico, distribuicao(cancelamento, "procEventoNFe_v1.00.xsd"));
        else if (c.sefaz == Sefaz::Denegada)
            fake.Then(servico, distribuicao("<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><chNFe>" +
                                                chave.toLatin1() + "</chNFe><cSitNFe>2</cSitNFe></resNFe>",
                                            "resNFe_v1.01.xsd"));
        else if (c.sefaz == Sefaz::OutroConteudo)
            fake.Then(servico, distribuicao(assina(troca(original, "<vNF>2140.00", "<vNF>9140.00"))));
        // The fake keeps the requests of earlier cases, so the number before the import is noted
        // and the difference is compared afterwards.
        const qsizetype perguntas = fake.RequestsOf(servico).size();
        const QString arquivo = pasta.filePath(QStringLiteral("nfe.xml"));
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.xml);
        f.close();
        // The key the inbox reads; a file that is no document is under none.
        QString lida = chave;
        try {
            lida = LeDocumentoRecebido(c.xml).chave;
        } catch (const EDocumentoRecebido&) {
        }
        // An empty state in the table means a refusal. The expected count, the stored bytes and
        // the number of rows all follow from this one flag.
        const bool armazena = !std::string_view(c.estado).empty();
        EXPECT_EQ(Caixa().ImportaArquivos({arquivo}), armazena ? 1 : 0) << Log().toStdString();
        // For a refused file there is no row, Scalar gives an invalid value, and its empty string
        // equals the empty state of the table.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT SITUACAO_NFE || ' ' || ARQUIVO_XML_INVALIDO FROM "
                                        "VORNA_FIS.MDE_CONSULTARETORNO WHERE CHAVE = :CHAVE"),
                         lida)
                      .toString(),
                  QString::fromUtf8(c.estado));
        if (!c.motivo.isEmpty()) {
            EXPECT_TRUE(Escreveu(QString::fromUtf8(c.motivo), CorResultado::Vermelho)) << Log().toStdString();
            EXPECT_FALSE(Log().contains(u"com sucesso")) << "kept as not authorised is no success";
        }
        // Documents that failed their check are also kept exactly as received, so the stored text
        // can still be compared with the file.
        EXPECT_EQ(Xml(lida).toUtf8(), armazena ? c.xml : QByteArray()) << "stored byte for byte, or not at all";
        // Nothing is kept under the signed element's own key either.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIS.MDE_CONSULTARETORNO WHERE NSU = 99999"), {})
                      .toInt(),
                  armazena ? 1 : 0);
        // A document that failed its check leaves no value of its own: a
        // comment inside vNF once left the text before it (2) as the total.
        if (armazena) {
            const QVariant valor = Scalar(
                QStringLiteral("SELECT VALOR_NF FROM VORNA_FIS.MDE_CONSULTARETORNO WHERE CHAVE = :CHAVE"), lida);
            // The total is null when the check failed. It is kept as 2140.00 for an authorised
            // document and also for one that is merely not verified.
            if (QString::fromUtf8(c.estado).startsWith(u"NÃO AUTORIZADA"))
                EXPECT_TRUE(valor.isNull()) << valor.toString().toStdString();
            else
                EXPECT_DOUBLE_EQ(valor.toDouble(), 2140.00);
        }
        EXPECT_EQ(fake.RequestsOf(servico).size() - perguntas, c.sefaz == Sefaz::NaoPerguntada ? 0 : 1)
            << "SEFAZ is asked only where the chain does not tell";
    }

    // A row known from the distribution counts as authorised no longer once
    // a file that does not hold is attached to it.
    log.clear();
    QByteArray alterado = Bytes(testing::Documento46001(QStringLiteral("nfe-embalagens-46001.xml")));
    // Changes the total after signing, from 2140.00 to 2149.00, so the signed content no longer
    // matches. The import still returns 1, because attaching the file and accepting it as
    // authorised are separate results.
    alterado.replace("<vNF>2140.00</vNF>", "<vNF>2149.00</vNF>");
    const QString arquivo = pasta.filePath(QStringLiteral("46001.xml"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(alterado);
    f.close();
    EXPECT_EQ(Caixa().ImportaArquivos({arquivo}), 1);
    EXPECT_TRUE(Escreveu(kChave2 + QStringLiteral(" foi armazenada como NÃO AUTORIZADA"), CorResultado::Vermelho))
        << Log().toStdString();
    EXPECT_FALSE(Log().contains(u"com sucesso"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SITUACAO_NFE FROM VORNA_FIS.MDE_CONSULTARETORNO WHERE CHAVE = :CHAVE"),
                     kChave2)
                  .toString(),
              QStringLiteral("NÃO AUTORIZADA"));

    // A DOCTYPE is refused outright: nothing is stored.
    log.clear();
    db().ExecSQL(QStringLiteral("DELETE FROM VORNA_FIS.MDE_XMLNFE"));
    QFile d(arquivo);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Puts the DOCTYPE right before the root element. The search text starts with the opening
    // bracket, so the closing tag </nfeProc> does not match. Apart from this the document is the
    // genuine one, which leaves the DOCTYPE as the reason for the refusal.
    d.write(troca(genuino, "<nfeProc", "<!DOCTYPE nfeProc [<!ENTITY x \"y\">]><nfeProc"));
    d.close();
    EXPECT_EQ(Caixa().ImportaArquivos({arquivo}), 0);
    EXPECT_TRUE(Escreveu(QStringLiteral("DOCTYPE"), CorResultado::Vermelho)) << Log().toStdString();
    EXPECT_TRUE(Xml(chave).isEmpty());
}

// A file over the limit is refused by its size, before a byte of it is read.
TEST_F(CaixaEntradaTest, ManualImportRefusesAFileOverTheLimitBeforeReadingIt)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("enorme.xml"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 60 << 20 is 62,914,560 bytes, reported as 60,0 MB, so a megabyte here is 1024 × 1024 bytes
    // and the decimal sign is a comma.
    ASSERT_TRUE(f.resize(qint64(60) << 20));  // sparse: nothing of it is in memory or on disk
    f.close();
    // The peak is reset just before the import and compared with the memory in use at that moment.
    // Reading the file whole would add about 60 MB, well over the 20 MB allowed, while ordinary
    // work of the import stays below it.
    ne::testing::ReiniciaPicoMemoria();
    const qint64 antes = ne::testing::MemoriaAtual();
    EXPECT_EQ(Caixa().ImportaArquivos({arquivo}), 0);
    EXPECT_LT(ne::testing::PicoMemoria() - antes, qint64(20) << 20) << "the file was read";
    EXPECT_TRUE(Escreveu(QStringLiteral("O arquivo enorme.xml tem 60,0 MB, acima do limite de 50 MB"),
                         CorResultado::Vermelho))
        << Log().toStdString();

    // The installation's own limit.
    qputenv("NE_IMPORTACAO_LIMITE_MB", "100");
    log.clear();
    EXPECT_EQ(Caixa().ImportaArquivos({arquivo}), 0);
    EXPECT_TRUE(Escreveu(QStringLiteral("enorme.xml: Erro ao encontrar a estrutura do XML."), CorResultado::Vermelho))
        << Log().toStdString();
    // The variable belongs to the process and the fixture does not reset it, so it must be removed
    // here or later tests would run with the higher limit.
    qunsetenv("NE_IMPORTACAO_LIMITE_MB");
}

// A pipe tells no size and a sparse file tells one far over the limit: both
// are refused at once with the reason in the log, and nothing is stored.
TEST_F(CaixaEntradaTest, ManualImportRefusesPipesAndOversizedFilesAtOnce)
{
    QTemporaryDir pasta;
    const QString fifo = pasta.filePath(QStringLiteral("pipe.xml"));
    const ne::testing::NamedPipe pipe(fifo);
    // Stops the test if the pipe could not be made; the import would otherwise report a missing
    // file instead of refusing a pipe.
    ASSERT_TRUE(pipe.Criado());
    const QString esparso = pasta.filePath(QStringLiteral("esparso.xml"));
    {
        QFile f(esparso);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(300) << 20));
    }
    // Counts the rows of both tables together. The demo data already has rows, so the number
    // before is compared with the number after instead of with zero.
    const auto guardados = [this] {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIS.MDE_XMLNFE")).toInt() +
               Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIS.MDE_CONSULTARETORNO")).toInt();
    };
    const int antes = guardados();
    const struct {
        QString arquivo;
        QString recusa;
    } casos[] = {
        {fifo, QStringLiteral("O arquivo pipe.xml não foi lido: é um pipe")},
        {esparso, QStringLiteral("O arquivo esparso.xml tem 300,0 MB, acima do limite de 50 MB da importação")},
    };
    for (const auto& c : casos) {
        log.clear();
        QElapsedTimer relogio;
        relogio.start();
        EXPECT_EQ(Caixa().ImportaArquivos({c.arquivo}), 0);
        // Opening a pipe for reading normally waits until someone writes to it, so an import that
        // tried it would hang. The time limit turns such a wait into a failure if it ends at all,
        // and also catches a slow pass through the 300 MB file.
        EXPECT_LT(relogio.elapsed(), 2000) << c.arquivo.toStdString();
        EXPECT_TRUE(Escreveu(c.recusa, CorResultado::Vermelho)) << Log().toStdString();
    }
    EXPECT_EQ(guardados(), antes);
}

TEST_F(CaixaEntradaTest, ForcedDownloadStoresTheCompleteDocumentAndNotASummary)
{
    const QByteArray nfe = Bytes(testing::Documento46001(QStringLiteral("nfe-embalagens-46001.xml")));
    const QString servico = QStringLiteral("NFeDistribuicaoDFe");
    // An answer whose first document is a summary and a document of another
    // key: only the complete one of this key counts.
    fake.Then(servico, {.body = SefazFake::Distribution(
                            QStringLiteral("138"), QStringLiteral("Documento localizado"),
                            {{"000000000000048", "resNFe_v1.01.xsd", "<resNFe><chNFe>" + kChave2.toLatin1() +
                                                                         "</chNFe></resNFe>"},
                             {"000000000000049", "procNFe_v4.00.xsd", Bytes(kSamples + "nfe-4.00-3-items.xml")},
                             {"000000000000050", "procNFe_v4.00.xsd", nfe}})});
    CaixaEntrada caixa = Caixa();
    // Of the three documents in the answer, the last is the complete one for the requested key.
    // Neither the summary before it nor the complete document of another key may be stored in its
    // place.
    EXPECT_EQ(caixa.ForcaDownload(2, kChave2, QStringLiteral("NFE"), QStringLiteral("1")),
              CaixaEntrada::Download::Armazenado);
    EXPECT_EQ(Xml(kChave2).toUtf8(), nfe);
    EXPECT_EQ(Flags(kChave2), QStringLiteral("SSSA"));
    EXPECT_TRUE(Escreveu(QStringLiteral("Download da NFeNFE concluído."), CorResultado::Verde)) << Log().toStdString();
    // An NF-e is asked for by its key, not by NSU.
    EXPECT_TRUE(fake.Requests().last().body.contains("<consChNFe><chNFe>" + kChave2.toLatin1()));
    const QString situacao = QStringLiteral("SELECT SITUACAO_NFE FROM VORNA_FIS.MDE_CONSULTARETORNO WHERE CHAVE = :CHAVE");
    // No chain is configured here and no second question is scripted: a complete document handed
    // over by SEFAZ itself counts as authorised when its content holds.
    EXPECT_EQ(Scalar(situacao, kChave2).toString(), QStringLiteral("AUTORIZADA"));

    // What SEFAZ hands over must still be what was signed.
    db().ExecSQL(QStringLiteral("DELETE FROM VORNA_FIS.MDE_XMLNFE"));
    QByteArray forjado = nfe;
    // Signatures over canonical XML without comments do not cover a comment, so inserting one
    // leaves the signed digest unchanged, yet a reader may see the value as 2 or as 2140.00. The
    // document is therefore refused for containing the comment at all.
    forjado.replace("<vNF>2140.00", "<vNF>2<!-- -->140.00");
    fake.Then(servico, {.body = SefazFake::Distribution(QStringLiteral("138"), QStringLiteral("Documento localizado"),
                                                        {{"000000000000050", "procNFe_v4.00.xsd", forjado}})});
    // Armazenado says that the XML was kept, not that it is good; the state in the row below tells
    // the two apart.
    EXPECT_EQ(caixa.ForcaDownload(2, kChave2, QStringLiteral("NFE"), QStringLiteral("1")),
              CaixaEntrada::Download::Armazenado);
    EXPECT_EQ(Scalar(situacao, kChave2).toString(), QStringLiteral("NÃO AUTORIZADA"));
    EXPECT_TRUE(Escreveu(QStringLiteral("um comentário XML"), CorResultado::Vermelho)) << Log().toStdString();

    // Only a summary for row 1: no XML, flags back to 'N'.
    fake.Then(servico, {.body = SefazFake::Distribution(QStringLiteral("138"), QStringLiteral("Documento localizado"),
                                                        {{"000000000000051", "resNFe_v1.01.xsd", "<resNFe/>"}})});
    EXPECT_EQ(caixa.ForcaDownload(1, kChave1, QStringLiteral("NFE"), QStringLiteral("2")),
              CaixaEntrada::Download::SoResumo);
    EXPECT_TRUE(Xml(kChave1).isEmpty());
    EXPECT_EQ(Flags(kChave1), QStringLiteral("NNNA"));
    EXPECT_TRUE(Escreveu(QStringLiteral("Xml completo ainda não disponível"), CorResultado::Azul));

    // Nothing found, another schema: nothing stored.
    fake.Then(servico, {.body = SefazFake::Distribution(QStringLiteral("137"), QStringLiteral("Nenhum documento"))});
    fake.Then(servico, {.body = SefazFake::Distribution(QStringLiteral("138"), QStringLiteral("Documento localizado"),
                                                        {{"000000000000052", "procEventoNFe_v1.00.xsd", "<x/>"}})});
    // The two answers queued above are used in order: first the one with status 137 and no
    // document, then the one whose single document is an event. Both must give the same result.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(caixa.ForcaDownload(1, kChave1, QStringLiteral("NFE"), QStringLiteral("2")),
                  CaixaEntrada::Download::NadaArmazenado);
    EXPECT_TRUE(Xml(kChave1).isEmpty());
}

TEST_F(CaixaEntradaTest, ForcedDownloadFailuresChangeNothing)
{
    // Shortens the wait for the answer that never comes; with the fixture's 20 seconds the silent
    // case would hold up the whole run.
    qputenv("NE_SEFAZ_TIMEOUT_TOTAL_MS", "1500");
    CaixaEntrada caixa = Caixa();
    const QString servico = QStringLiteral("NFeDistribuicaoDFe");
    // Three ways for the service to fail: an answer that is not XML, an HTTP error and silence.
    // For an NF-e each one is written to the log and also thrown, so the caller can stop.
    for (const test::SefazReply& resposta : {test::SefazReply{.body = "não é XML"},
                                             test::SefazReply{.status = 500, .body = "<erro/>"},
                                             test::SefazReply{.silent = true}}) {
        fake.Then(servico, resposta);
        EXPECT_THROW(caixa.ForcaDownload(1, kChave1, QStringLiteral("NFE"), QStringLiteral("1")), net::ENetError);
    }
    EXPECT_TRUE(Escreveu(QStringLiteral("Indisponibilidade na consulta com a Sefaz"), CorResultado::Vermelho));
    EXPECT_TRUE(Escreveu(QStringLiteral("não respondeu no tempo limite"), CorResultado::Vermelho));
    EXPECT_EQ(Flags(kChave1), QStringLiteral("NNNA"));
    // A CT-e failure is only written.
    fake.Then(QStringLiteral("CTeDistribuicaoDFe"), {.status = 500, .body = "<erro/>"});
    EXPECT_EQ(caixa.ForcaDownload(1, kChave1, QStringLiteral("CTE"), QStringLiteral("1")),
              CaixaEntrada::Download::NadaArmazenado);
    // A CT-e is asked for by NSU: the last argument, 1, is padded with zeros to 15 digits.
    EXPECT_TRUE(fake.Requests().last().body.contains("<consNSU><NSU>000000000000001</NSU></consNSU>"));

    // A certificate that cannot be used is said before anything is sent.
    db().ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET SENHA_CERTIFICADO = 'errada'"));
    log.clear();
    // Noted before the call so that the last check can prove that no request left, because the
    // fake still holds those of the failures above.
    const int enviados = fake.Requests().size();
    EXPECT_THROW(caixa.ForcaDownload(1, kChave1, QStringLiteral("NFE"), QStringLiteral("1")), std::exception);
    EXPECT_TRUE(Escreveu(QStringLiteral("senha incorreta ou arquivo inválido"), CorResultado::Vermelho));
    // The failure concerns the certificate's password, so the error text must not carry the real
    // one into a log that users read.
    EXPECT_FALSE(Log().contains(TestPki::Get().password));
    EXPECT_FALSE(Log().contains(u"Indisponibilidade")) << "the company's own setting, not the service";
    // The certificate is opened before the download is announced, so the log does not show a
    // download that never started.
    EXPECT_FALSE(Log().contains(u"Executando download")) << Log().toStdString();
    EXPECT_EQ(fake.Requests().size(), enviados);
}

// A summary as the distribution sends it, without the invoice number and without the full XML. The
// situacao argument fills cSitNFe; the batch test below expects 1 to become AUTORIZADA and 3 to
// become CANCELADA.
QByteArray Resumo(const QString& chave, const char* situacao = "1")
{
    return "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><chNFe>" + chave.toLatin1() +
           "</chNFe><CNPJ>99888777000166</CNPJ><xNome>FRIGORIFICO SERRA AZUL</xNome><dhEmi>2024-05-02T10:00:00-03:00"
           "</dhEmi><tpNF>1</tpNF><vNF>150.25</vNF><cSitNFe>" +
           QByteArray(situacao) + "</cSitNFe></resNFe>";
}

// Lot after lot from the NSU the company last read, each lot with its NSU in
// one transaction; a later run starts after the last stored lot.
TEST_F(CaixaEntradaTest, TheBatchDownloadStoresWholeLotsAndContinuesAfterTheLastOne)
{
    const QString servico = QStringLiteral("NFeDistribuicaoDFe");
    const QString resumida = QStringLiteral("42240599888777000166550010000123451000123456");
    const QString cancelada = QStringLiteral("42240599888777000166550010000123461000123467");
    const QByteArray completa = Bytes(kSamples + "nfe-4.00-3-items.xml");
    const QString chaveCompleta = LeDocumentoRecebido(completa).chave;
    // The last two numbers are the last NSU of this lot and the highest one available. Here 2 of 5
    // leaves more to fetch; the second lot, with 5 of 5, ends the run.
    fake.Then(servico, {.body = SefazFake::Distribution(QStringLiteral("138"), QStringLiteral("Documentos localizados"),
                                                        {{"000000000000001", "resNFe_v1.01.xsd", Resumo(resumida)},
                                                         {"000000000000002", "procEventoNFe_v1.00.xsd", "<x/>"}},
                                                        false, 2, 5)});
    fake.Then(servico, {.body = SefazFake::Distribution(QStringLiteral("138"), QStringLiteral("Documentos localizados"),
                                                        {{"000000000000003", "procNFe_v4.00.xsd", completa},
                                                         {"000000000000004", "resNFe_v1.01.xsd", "<resNFe/>"},
                                                         {"000000000000005", "resNFe_v1.01.xsd",
                                                          Resumo(cancelada, "3")}},
                                                        false, 5, 5)});
    // Gives 0 when the company has no row yet, because an invalid value converts to 0.
    const auto nsuGuardado = [this] {
        return Scalar(QStringLiteral("SELECT ULTIMO_NSU FROM VORNA_FIS.MDE_CONSULTAREALIZADA WHERE CODIGO_EMPRESA = 1 "
                                     "AND TIPO_CONSULTA = 'NFE'"))
            .toInt();
    };

    // The second argument limits the number of lots. The run stops after one although NSU 5 is
    // known to exist, so it reports that it is not up to date.
    const CaixaEntrada::Lotes primeiro = Caixa().BaixaLotesPorNsu(QStringLiteral("NFE"), 1);
    EXPECT_EQ(primeiro.lotes, 1);
    EXPECT_EQ(primeiro.documentos, 1) << "the event is no document of the inbox";
    EXPECT_FALSE(primeiro.emDia);
    EXPECT_EQ(nsuGuardado(), 2);
    // A company without a stored NSU starts from zero, sent as 15 digits.
    EXPECT_TRUE(fake.Requests().last().body.contains("<distNSU><ultNSU>000000000000000</ultNSU></distNSU>"));
    // The summary has no number field, so 12345 comes from the key, whose digits 26 to 34 are
    // 000012345. Unlike an imported file, the row keeps the real NSU and has origin A.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NSU || ' ' || SITUACAO_NFE || ' ' || NNF || ' ' || ORIGEM_XML FROM "
                                    "VORNA_FIS.MDE_CONSULTARETORNO WHERE CHAVE = :CHAVE"),
                     resumida)
                  .toString(),
              QStringLiteral("1 AUTORIZADA 12345 A"));
    EXPECT_TRUE(Xml(resumida).isEmpty());

    // A new inbox without a limit on lots. It asks from NSU 2, which it can know from the database
    // alone.
    const CaixaEntrada::Lotes segundo = Caixa().BaixaLotesPorNsu(QStringLiteral("NFE"));
    EXPECT_TRUE(fake.Requests().last().body.contains("<ultNSU>000000000000002</ultNSU>"));
    EXPECT_EQ(segundo.lotes, 1);
    // Three documents arrive and two count. The empty summary with NSU 4 is refused with a red
    // line, but it does not hold back the rest of the lot or the stored NSU.
    EXPECT_EQ(segundo.documentos, 2);
    EXPECT_TRUE(segundo.emDia) << "the lot reached maxNSU: no further request";
    EXPECT_EQ(fake.RequestsOf(servico).size(), 2);
    EXPECT_EQ(nsuGuardado(), 5);
    EXPECT_EQ(Xml(chaveCompleta).toUtf8(), completa);
    EXPECT_TRUE(Escreveu(QStringLiteral("NSU 000000000000004"), CorResultado::Vermelho)) << Log().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SITUACAO_NFE FROM VORNA_FIS.MDE_CONSULTARETORNO WHERE CHAVE = :CHAVE"),
                     cancelada)
                  .toString(),
              QStringLiteral("CANCELADA"));

    // Nothing new: SEFAZ's own last NSU is kept.
    const CaixaEntrada::Lotes terceiro = Caixa().BaixaLotesPorNsu(QStringLiteral("NFE"));
    EXPECT_EQ(terceiro.lotes, 0);
    EXPECT_TRUE(terceiro.emDia);
    // No lot was queued for this run; 50 is the last NSU in the fake's default answer. It is saved
    // even though no document came with it, so the next run starts from there.
    EXPECT_EQ(nsuGuardado(), 50);
}

// A document that unpacks past the limit is set aside with its NSU in the
// log; the rest of its lot is stored and the NSU moves on past it.
TEST_F(CaixaEntradaTest, ADocumentOverTheUnpackLimitIsSetAsideAndItsLotStored)
{
    // The second document is 2 MB of spaces, which packs into very little. The limit of 1 MB
    // applies to the size after unpacking, so it is the unpacked content that must be measured.
    qputenv("NE_SEFAZ_LIMITE_DOCUMENTO_MB", "1");
    const QString chave = QStringLiteral("42240599888777000166550010000123451000123456");
    fake.Then(QStringLiteral("NFeDistribuicaoDFe"),
              {.body = SefazFake::Distribution(QStringLiteral("138"), QStringLiteral("Documentos localizados"),
                                               {{"000000000000001", "resNFe_v1.01.xsd", Resumo(chave)},
                                                {"000000000000002", "procNFe_v4.00.xsd", QByteArray(2 << 20, ' ')}},
                                               false, 2, 2)});
    const CaixaEntrada::Lotes r = Caixa().BaixaLotesPorNsu(QStringLiteral("NFE"));
    // Removed right after the call, before the checks, so the lower limit does not reach other
    // tests.
    qunsetenv("NE_SEFAZ_LIMITE_DOCUMENTO_MB");
    EXPECT_EQ(r.lotes, 1);
    EXPECT_EQ(r.documentos, 1);
    // The result carries the NSU without leading zeros, while the log writes it with 15 digits.
    EXPECT_EQ(r.ultimoNsu, QStringLiteral("2"));
    EXPECT_TRUE(Escreveu(QStringLiteral("(NSU 000000000000002) recusado: descompactado passa do limite de 1 MB"),
                         CorResultado::Vermelho))
        << Log().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIS.MDE_CONSULTARETORNO WHERE CHAVE = :CHAVE"), chave)
                  .toInt(),
              1);
}

// Documents each under their own limit that together pass the answer's
// limit: the whole lot is refused, nothing of it is stored and the NSU stays
// where it was.
TEST_F(CaixaEntradaTest, ALotWhoseDocumentsTogetherPassTheAnswerLimitStoresNothing)
{
    // The two large documents have 600 × 1024 = 614,400 bytes each, below 1 MB on their own, but
    // together 1,228,800 bytes, above the 1,048,576 of the limit.
    qputenv("NE_SEFAZ_LIMITE_RESPOSTA_MB", "1");
    const QString chave = QStringLiteral("42240599888777000166550010000123451000123456");
    fake.Then(QStringLiteral("NFeDistribuicaoDFe"),
              {.body = SefazFake::Distribution(QStringLiteral("138"), QStringLiteral("Documentos localizados"),
                                               {{"000000000000001", "resNFe_v1.01.xsd", Resumo(chave)},
                                                {"000000000000002", "procNFe_v4.00.xsd", QByteArray(600 << 10, ' ')},
                                                {"000000000000003", "procNFe_v4.00.xsd", QByteArray(600 << 10, ' ')}},
                                               false, 3, 3)});
    const CaixaEntrada::Lotes r = Caixa().BaixaLotesPorNsu(QStringLiteral("NFE"));
    qunsetenv("NE_SEFAZ_LIMITE_RESPOSTA_MB");
    EXPECT_EQ(r.lotes, 0);
    EXPECT_EQ(r.documentos, 0);
    EXPECT_TRUE(Escreveu(QStringLiteral("Resposta da SEFAZ recusada (NSU 000000000000003): os documentos "
                                        "descompactados passam do limite de 1 MB por resposta."),
                         CorResultado::Vermelho))
        << Log().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIS.MDE_CONSULTARETORNO WHERE CHAVE = :CHAVE"), chave)
                  .toInt(),
              0);
    // Contrast with the single oversized document, where the NSU moves on. Here the lot as a whole
    // failed, so no NSU is saved and the next run asks for the same lot again.
    EXPECT_TRUE(Scalar(QStringLiteral("SELECT ULTIMO_NSU FROM VORNA_FIS.MDE_CONSULTAREALIZADA WHERE CODIGO_EMPRESA = 1 "
                                      "AND TIPO_CONSULTA = 'NFE'"))
                    .isNull());
}

// A lot that fails, or an answer that is no lot, stops the run and keeps
// the lots stored before it; an answer that does not move the NSU forward
// is not asked for again.
TEST_F(CaixaEntradaTest, TheBatchDownloadStopsAtWhatIsNoLot)
{
    qputenv("NE_SEFAZ_TIMEOUT_TOTAL_MS", "1500");
    const QString servico = QStringLiteral("NFeDistribuicaoDFe");
    const QString chave = QStringLiteral("42240599888777000166550010000123451000123456");
    // The same summary under the same key each time, with a chosen last NSU and a highest NSU of
    // 9. No lot used here reaches 9, so a run has a reason to ask again and must be stopped by the
    // second answer.
    const auto lote = [&](int ultimo) {
        return test::SefazReply{.body = SefazFake::Distribution(QStringLiteral("138"), QStringLiteral("Documentos"),
                                                                {{"000000000000001", "resNFe_v1.01.xsd", Resumo(chave)}},
                                                                false, ultimo, 9)};
    };
    // The second answer of a run and the log text it must cause. lote(0) is a well-formed lot, but
    // its last NSU lies behind the one just stored; asking again from there could go on forever.
    const struct {
        test::SefazReply parada;
        QString linha;
    } casos[] = {
        {{.status = 500, .body = "<erro/>"}, QStringLiteral("Indisponibilidade na consulta com a Sefaz")},
        {{.silent = true}, QStringLiteral("não respondeu no tempo limite")},
        {{.body = SefazFake::Distribution(QStringLiteral("656"), QStringLiteral("Consumo Indevido"))},
         QStringLiteral("SEFAZ: 656 - Consumo Indevido")},
        {lote(0), QStringLiteral("SEFAZ: 138")},
        {{.body = "não é XML"}, QStringLiteral("Indisponibilidade na consulta com a Sefaz")},
    };
    // Runs on across the cases because they share the database: case n starts from NSU n - 1, and
    // its good first lot moves it to n. So the counter is both the NSU to send and the one
    // expected afterwards.
    int lotes = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.linha.toStdString());
        log.clear();
        fake.Then(servico, lote(++lotes));
        fake.Then(servico, caso.parada);
        const qsizetype pedidos = fake.RequestsOf(servico).size();
        const CaixaEntrada::Lotes r = Caixa().BaixaLotesPorNsu(QStringLiteral("NFE"));
        EXPECT_EQ(r.lotes, 1);
        EXPECT_FALSE(r.emDia);
        EXPECT_EQ(r.ultimoNsu, QString::number(lotes));
        // Two requests per case: the lot and the answer that stops the run. A third would mean
        // that it was asked again after the stop.
        EXPECT_EQ(fake.RequestsOf(servico).size(), pedidos + 2);
        // Looks at the text and ignores the colour, because the same check serves service failures
        // as well as answers with a SEFAZ status.
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const Linha& l) { return l.texto.contains(caso.linha); }))
            << Log().toStdString();
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ULTIMO_NSU FROM VORNA_FIS.MDE_CONSULTAREALIZADA")).toInt(), lotes);
    // The key arrived once in each of the five cases and still has one row: a document received
    // again updates what is there.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIS.MDE_CONSULTARETORNO WHERE CHAVE = :CHAVE"), chave)
                  .toInt(),
              1);
}

TEST_F(CaixaEntradaTest, ManifestationSendsSignedEventsAndRecordsTheAcceptedOnes)
{
    CaixaEntrada caixa = Caixa();
    // Returns the number of accepted events. The justification passed here must not be sent,
    // because a confirmation takes none.
    EXPECT_EQ(caixa.Manifesta({kChave1, QStringLiteral("  "), kChave2}, QStringLiteral("NFE"),
                              EventoManifestacao::Confirmacao, QStringLiteral("texto que não vai")),
              2);
    EXPECT_TRUE(fake.SignatureRefusals().isEmpty());
    const QList<test::SefazRequest> eventos = fake.RequestsOf(QStringLiteral("NFeRecepcaoEvento"));
    // ASSERT, because the next lines read the first element of the list.
    ASSERT_EQ(eventos.size(), 2) << "the blank line is skipped";
    EXPECT_TRUE(eventos[0].body.contains("<tpEvento>210200</tpEvento>"));
    EXPECT_FALSE(eventos[0].body.contains("xJust"));
    EXPECT_TRUE(eventos[0].body.contains("-03:00</dhEvento>")) << "the zone of the company's state";
    EXPECT_TRUE(Escreveu(QStringLiteral("Manifesto da Chave ") + kChave1 + QStringLiteral(" - Evento registrado"),
                         CorResultado::Verde))
        << Log().toStdString();
    // The history keeps the service's whole answer, so the accepted status 135 can be found inside
    // it. A confirmation is recorded as event 1.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_NFE.HISTORICO_MANIFESTO WHERE EVENTO = '1' AND "
                                    "CHAVE_ACESSO = :CHAVE AND WEBSERVICE_RETORNO LIKE '%<cStat>135</cStat>%'"),
                     kChave2)
                  .toInt(),
              1);

    // A repeated confirmation is a duplicate the service knows: recorded too.
    EXPECT_EQ(caixa.Manifesta({kChave1}, QStringLiteral("NFE"), EventoManifestacao::Confirmacao, {}), 1);
    // An answer that cannot be read confirms nothing.
    fake.Then(QStringLiteral("NFeRecepcaoEvento"), {.body = SefazFake::Envelope("<retEnvEvento><cStat>128</cStat>"
                                                                                "</retEnvEvento>")});
    log.clear();
    // The answer has a status for the batch but no result for the event itself, so the key counts
    // as not accepted even though the request was answered.
    EXPECT_EQ(caixa.Manifesta({kChave2}, QStringLiteral("NFE"), EventoManifestacao::Ciencia, {}), 0);
    EXPECT_TRUE(Escreveu(QStringLiteral("Não foi possível confirmar a situação na SEFAZ"), CorResultado::Vermelho))
        << Log().toStdString();
    // Two confirmations and the repeated one leave three rows with an answer; the unreadable
    // answer adds none.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_NFE.HISTORICO_MANIFESTO WHERE WEBSERVICE_RETORNO IS NOT NULL")).toInt(), 3);
}

// The rules that are checked before anything is sent. The refusals share one inbox and one fake,
// so a single look at the requests at the end covers them together.
TEST_F(CaixaEntradaTest, ManifestationRefusalsSendNothing)
{
    CaixaEntrada caixa = Caixa();
    QStringList chaves;
    // One key more than the 50 allowed in a call. The same key is repeated, and the refusal shows
    // that entries are counted, not distinct keys.
    for (int i = 0; i < 51; ++i)
        chaves << kChave1;
    struct Caso {
        const char* nome;
        QStringList chaves;
        QString especie;
        EventoManifestacao evento;
        QString justificativa;
        const char* mensagem;
    };
    for (const Caso& c : std::vector<Caso>{
             {"51 keys", chaves, "NFE", EventoManifestacao::Ciencia, {}, "no máximo 50 chaves"},
             {"none", {QStringLiteral(" ")}, "NFE", EventoManifestacao::Ciencia, {}, "no mímino 1 chave"},
             {"cancel disagreement", {kChave1}, "CTE", EventoManifestacao::CancelamentoDesacordo, {},
              "Cancelamento Desacordo não está disponível"},
             {"disagreement of an NF-e", {kChave1}, "NFE", EventoManifestacao::Desacordo, {}, "não se aplica"},
         }) {
        log.clear();
        EXPECT_EQ(caixa.Manifesta(c.chaves, c.especie, c.evento, c.justificativa), 0) << c.nome;
        EXPECT_TRUE(Escreveu(QString::fromUtf8(c.mensagem), CorResultado::Vermelho)) << c.nome << Log().toStdString();
    }
    // Leaves 50 keys, the highest number allowed, so the call gets past the count and reaches the
    // justification check. The text curta has 5 characters, fewer than the 15 required.
    chaves.removeLast();
    log.clear();
    EXPECT_EQ(caixa.Manifesta(chaves.mid(0, 50), QStringLiteral("NFE"), EventoManifestacao::OperacaoNaoRealizada,
                              QStringLiteral("curta")),
              0);
    EXPECT_TRUE(Escreveu(QStringLiteral("justificativa deve ter de 15 a 255"), CorResultado::Vermelho));
    EXPECT_TRUE(fake.Requests().isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_NFE.HISTORICO_MANIFESTO WHERE WEBSERVICE_RETORNO IS NOT NULL")).toInt(), 0);
}

TEST_F(CaixaEntradaTest, CteDisagreementIsSignedAndRecorded)
{
    const QString chaveCTe = QStringLiteral("42240512345678000195570010000001231000001235");
    CaixaEntrada caixa = Caixa();
    EXPECT_EQ(caixa.Manifesta({chaveCTe}, QStringLiteral("CTE"), EventoManifestacao::Desacordo,
                              QStringLiteral("Carga recusada na portaria")),
              1)
        << Log().toStdString();
    // value(0) gives an empty request when none was sent, so a missing request fails the checks
    // below instead of reading past the end of the list.
    const QByteArray corpo = fake.RequestsOf(QStringLiteral("CTeRecepcaoEvento")).value(0).body;
    EXPECT_TRUE(corpo.contains("<xObs>Carga recusada na portaria</xObs>"));
    EXPECT_TRUE(fake.SignatureRefusals().isEmpty());
    // A disagreement is stored as event X, where a confirmation of an NF-e is stored as 1.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT EVENTO FROM VORNA_NFE.HISTORICO_MANIFESTO WHERE CHAVE_ACESSO = :CHAVE"),
                     chaveCTe)
                  .toString(),
              QStringLiteral("X"));
}

TEST_F(CaixaEntradaTest, AServiceThatDoesNotAnswerStopsTheRemainingKeys)
{
    qputenv("NE_SEFAZ_TIMEOUT_TOTAL_MS", "1500");
    fake.Then(QStringLiteral("NFeRecepcaoEvento"), {.silent = true});
    CaixaEntrada caixa = Caixa();
    EXPECT_EQ(caixa.Manifesta({kChave1, kChave2}, QStringLiteral("NFE"), EventoManifestacao::Ciencia, {}), 0);
    // Two keys but one request: after the first gets no answer the second is not tried, because it
    // would wait out the same time limit. The log must say how many keys were left unsent.
    EXPECT_EQ(fake.RequestsOf(QStringLiteral("NFeRecepcaoEvento")).size(), 1);
    EXPECT_TRUE(Escreveu(QStringLiteral("1 chave(s) seguinte(s) não enviada(s)"), CorResultado::Vermelho))
        << Log().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_NFE.HISTORICO_MANIFESTO WHERE WEBSERVICE_RETORNO IS NOT NULL")).toInt(), 0);
}

// A sample file with the key and kind it is stored under. The same list fills the table and
// supplies the keys to export.
struct Amostra {
    const char* arquivo;
    const char* chave;
    const char* tipo;
};
// The order counts: the archive's entries are compared in this order, and the single-document test
// takes the first one.
const std::vector<Amostra> kAmostras{
    {"nfe-4.00-3-items.xml", "42210775277525000178550030000266631762885493", "NFE"},
    {"nfe-4.00-ibs-cbs.xml", "15231207933914000154550010006643501427015088", "NFE"},
    {"cte-1.04.xml", "35121268252816000146570010000016161002008470", "CTE"},
};

class ExportacaoTest : public CaixaEntradaTest {
protected:
    // What the export puts into the temporary folder goes into the test's own.
    ExportacaoTest() : tmpdirAntes(qgetenv("TMPDIR"))
    {
        // By now the previous value has been saved and both folders exist, so they lie under the
        // original temporary folder and what the export creates afterwards goes into the test's
        // own.
        qputenv("TMPDIR", temporaria.path().toLocal8Bit());
        for (const Amostra& a : kAmostras)
            Armazena(QString::fromLatin1(a.chave), QString::fromLatin1(a.tipo), Bytes(kSamples + a.arquivo));
    }
    // Writes the XML row directly, past the import and its checks and without an inbox row. This
    // lets a test store samples the import would refuse, and a broken document too.
    void Armazena(const QString& chave, const QString& tipo, const QByteArray& xml)
    {
        data::Params p;
        p.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(chave);
        p.CreateParam(data::ftString, QStringLiteral("TIPO")).SetAsString(tipo);
        p.CreateParam(data::ftMemo, QStringLiteral("XML")).SetAsMemo(QString::fromUtf8(xml));
        db().ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.MDE_XMLNFE (ID_XMLNFE, CHAVE, TIPO_CONSULTA, ARQUIVO_XML) "
                                    "VALUES (VORNA_FIS.SQ_XMLNFE.NEXTVAL, :CHAVE, :TIPO, :XML)"),
                     p);
    }
    static QStringList Chaves()
    {
        QStringList chaves;
        for (const Amostra& a : kAmostras)
            chaves << QString::fromLatin1(a.chave);
        return chaves;
    }
    // Runs before the folders are removed, so TMPDIR no longer points to the test's folder when
    // that disappears. An unset variable and an empty one both read as empty, and both end up
    // unset.
    ~ExportacaoTest() override
    {
        if (tmpdirAntes.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpdirAntes);
    }
    QTemporaryDir pasta;
    QTemporaryDir temporaria;
    // Filled in the constructor's initialiser list, before the body overwrites TMPDIR; setting it
    // in the body after that point would save the test's own folder.
    const QByteArray tmpdirAntes;
};

TEST_F(ExportacaoTest, SeveralDocumentsGoIntoOneArchiveOfTheirPdfs)
{
    CaixaEntrada caixa = Caixa();
    // Four keys are passed, and kChave1 has no stored XML. It is left out without failing the
    // export.
    const QString zip = caixa.ExportaDanfeDacte(Chaves() << kChave1, 3, pasta.path());
    EXPECT_EQ(zip, QDir(pasta.path()).filePath(QStringLiteral("ArquivosCompactados - .zip")));
    int erro = 0;
    zip_t* arquivo = zip_open(QFile::encodeName(zip).constData(), ZIP_RDONLY, &erro);
    // ASSERT, because the calls that follow need an open archive.
    ASSERT_NE(arquivo, nullptr);
    QStringList entradas;
    for (zip_int64_t i = 0; i < zip_get_num_entries(arquivo, 0); ++i) {
        entradas << QString::fromUtf8(zip_get_name(arquivo, zip_uint64_t(i), 0));
        zip_stat_t info;
        zip_stat_index(arquivo, zip_uint64_t(i), 0, &info);
        // Entries must be compressed, not merely stored.
        EXPECT_EQ(info.comp_method, ZIP_CM_DEFLATE);
    }
    zip_close(arquivo);
    EXPECT_EQ(entradas, (QStringList{QStringLiteral("42210775277525000178550030000266631762885493-NFE.pdf"),
                                     QStringLiteral("15231207933914000154550010006643501427015088-NFE.pdf"),
                                     QStringLiteral("35121268252816000146570010000016161002008470-CTE.pdf")}))
        << "the key without stored XML is skipped";
    EXPECT_TRUE(QDir(temporaria.path()).isEmpty()) << "the PDFs put into the archive are not left behind";
    // A second export replaces the archive.
    caixa.ExportaDanfeDacte(Chaves().mid(0, 2), 2, pasta.path());
    arquivo = zip_open(QFile::encodeName(zip).constData(), ZIP_RDONLY, &erro);
    ASSERT_NE(arquivo, nullptr);
    // Shows that the archive is written anew: adding to the old one would leave the third document
    // in it.
    EXPECT_EQ(zip_get_num_entries(arquivo, 0), 2);
    zip_close(arquivo);
}

TEST_F(ExportacaoTest, OneAuthorisedDocumentWritesItsPdfAndAJoinedCopy)
{
    CaixaEntrada caixa = Caixa();
    // Returns the path of the joined copy. The document's own PDF goes into the chosen folder
    // under its key and kind, and both must exist.
    const QString juntado = caixa.ExportaDanfeDacte(Chaves().mid(0, 1), 1, pasta.path());
    const QString pdf = QDir(pasta.path()).filePath(QStringLiteral("42210775277525000178550030000266631762885493-NFE.pdf"));
    EXPECT_TRUE(QFileInfo::exists(pdf));
    EXPECT_TRUE(QFileInfo(juntado).fileName().startsWith(u"Danfe")) << juntado.toStdString();
    EXPECT_TRUE(QFileInfo::exists(juntado));
    // The session's folder is made once per process, so it is asked for, not
    // assumed to be under this test's TMPDIR.
    EXPECT_EQ(QFileInfo(juntado).absolutePath(), edoc::PastaTemporariaDaSessao())
        << "the joined copy lives in the session's own folder, which goes with it";
    // Needs the qpdf program on the machine. If it cannot be started the wait returns false and
    // the test stops; otherwise exit code 0 means that it found the PDF's structure in order.
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();

    // The keys are there but the count is 0, and the export still reports that no note was
    // selected: the count decides, not the length of the list.
    EXPECT_TRUE(caixa.ExportaDanfeDacte(Chaves(), 0, pasta.path()).isEmpty());
    EXPECT_TRUE(Escreveu(QStringLiteral("Nenhuma nota foi selecionada para gerar a entrada!"), CorResultado::Vermelho));

    Armazena(kChave1, QStringLiteral("NFE"), "<nfeProc>quebrado");
    try {
        caixa.ExportaDanfeDacte({kChave1}, 1, pasta.path());
        ADD_FAILURE() << "a broken document was printed";
    } catch (const std::runtime_error& e) {
        // The leading space and the carriage return belong to the message that callers receive, so
        // they are compared too.
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(u" Falha ao obter a DANFE/DACTE da NFe/CTe!\r"))
            << e.what();
    }
}

// Works on a list in memory and a folder on disk, without the database. The results for the three
// entries must add up to three: one written, one already there, one refused.
TEST(ExportaXmls, WritesTheFolderTreeOnceAndCountsWhatExisted)
{
    QTemporaryDir base;
    const QString chave = QStringLiteral("42240512345678000195550010000031201000031201");
    const QString xml = QStringLiteral("\uFEFF<nfeProc>ção</nfeProc>");
    const std::vector<XmlParaExportar> documentos{
        {QStringLiteral("11.222.333/0001-81"), QDate(2024, 1, 31), chave, xml},
        {QStringLiteral("11.222.333/0001-81"), QDate(2024, 1, 31), chave, QStringLiteral("<outro/>")},
        {QStringLiteral("11.222.333/0001-81"), QDate(2024, 2, 1), QStringLiteral("../../etc"), xml},
    };
    const ResultadoExportacaoXml primeira = ExportaXmls(documentos, base.path());
    EXPECT_EQ(primeira.gravados, 1);
    EXPECT_EQ(primeira.existentes, 1) << "the same key twice: written from the first";
    EXPECT_EQ(primeira.recusados, 1) << "a key that is no access key makes no file name";
    // The path is built from the CNPJ's digits, the year and month of the date, and NF with the
    // key: 11.222.333/0001-81 and 31 January 2024 give 11222333000181/2024-01.
    const QString arquivo = base.filePath(QStringLiteral("11222333000181/2024-01/NF") + chave + QStringLiteral(".xml"));
    EXPECT_EQ(Bytes(arquivo), xml.toUtf8()) << "as stored, byte for byte";
    const ResultadoExportacaoXml segunda = ExportaXmls(documentos, base.path());
    EXPECT_EQ(segunda.gravados, 0);
    // On the second run both entries with the valid key find the file from the first run, so both
    // count as existing; the third is refused again and counts in neither number.
    EXPECT_EQ(segunda.existentes, 2);
    EXPECT_EQ(QDir(base.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("11222333000181")});
}

} // namespace
} // namespace ne::entry_invoice
