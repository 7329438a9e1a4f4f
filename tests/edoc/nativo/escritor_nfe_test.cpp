// The NF-e 4.00 writer: tax groups from their codes, references, notes to the
// taxpayer, card payment, the key checked before anything else, and the lot
// signed and validated against the national schema package.
#include "edoc/nativo/escritor_nfe.h"
#include "edoc/nativo/lote_nfe_fixture.h"
#include "edoc/nativo/esquemas.h"
#include "fakes/test_pki.h"
#include "platform/net/client_certificate.h"
#include "platform/net/xml_signature.h"
#include "support/test_paths.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <pugixml.hpp>

#include <algorithm>

#include <gtest/gtest.h>

namespace ne::edoc::nativo {
namespace {

// Builds a lot of two notes, one with an item for each CST under test and one with CSOSN items,
// each note referring to an earlier paper note of a different kind. The lines are joined with CR
// LF while the other tests use a bare LF, so the reader has to take both endings.
QString LoteFixture()
{
    // Each item pairs its ICMS fields with the code used for PIS and COFINS: 01 leads to the Aliq
    // groups, 03 to Qtde, 04 to NT, 49 and 99 to Outr. The order is tied to the expected table in
    // the first test, which is matched by position. The amounts follow from each other: for CST
    // 20, a base of 10.00 less 10% is 9.00, and 17% of that is 1.53; for CST 10, 17% of 12.00 is
    // 2.04, less the 1.70 already due gives 0.34.
    const std::vector<ItemDeTeste> regimeNormal{
        {kIcmsNormal00, "01"},
        {{"CST_N12=10", "modBC_N13=3", "vBC_N15=10.00", "pICMS_N16=17.00", "vICMS_N17=1.70", "modBCST_N18=4",
          "vBCST_N21=12.00", "pICMSST_N22=17.00", "vICMSST_N23=0.34"},
         "03"},
        {{"CST_N12=20", "modBC_N13=3", "pRedBC_N14=10.00", "vBC_N15=9.00", "pICMS_N16=17.00", "vICMS_N17=1.53"},
         "04"},
        {{"CST_N12=30", "modBCST_N18=4", "vBCST_N21=12.00", "pICMSST_N22=17.00", "vICMSST_N23=2.04"}, "01"},
        {{"CST_N12=40"}, "49"},
        {{"CST_N12=51", "pDif_N16b=100.0000"}, "99"},
        {{"CST_N12=60"}, "01"},
        {{"CST_N12=70", "modBC_N13=3", "pRedBC_N14=10.00", "vBC_N15=9.00", "pICMS_N16=17.00", "vICMS_N17=1.53",
          "modBCST_N18=4", "vBCST_N21=12.00", "pICMSST_N22=17.00", "vICMSST_N23=0.51"},
         "01"},
        {{"CST_N12=90"}, "01"},
        // Fuels taxed once in their chain: by quantity at an ad rem rate.
        {{"CST_N12=02", "qBCMono_N37a=100.0000", "adRemICMS_N38=1.1200", "vICMSMono_N39=112.00"}, "04"},
        {{"CST_N12=15", "qBCMono_N37a=100.0000", "adRemICMS_N38=1.4700", "vICMSMono_N39=147.00",
          "qBCMonoReten_N39a=27.0000", "adRemICMSReten_N39b=1.4700", "vICMSMonoReten_N39c=35.72",
          "pRedAdRem_N39d=10.00", "motRedAdRem_N39e=1"},
         "04"},
        {{"CST_N12=53", "qBCMono_N37a=100.0000", "adRemICMS_N38=1.2200", "vICMSMonoOp_N39f=122.00",
          "pDif_N16b=40.0000", "vICMSMonoDif_N39g=48.80", "vICMSMono_N39=73.20"},
         "04"},
        {{"CST_N12=61", "qBCMonoRet_N43a=100.0000", "adRemICMSRet_N44=1.1200", "vICMSMonoRet_N45=112.00"}, "04"},
    };
    // Same shape with CSOSN codes, also matched by position. The credit is 2% of 10.00, or 0.20.
    // In 201 and 202 the substitution tax is the whole 2.04, 17% of 12.00, as there is no own ICMS
    // to take off.
    const std::vector<ItemDeTeste> simples{
        {{"CSOSN_N12a=101", "pCredSN_N29=2.00", "vCredICMSSN_N30=0.20"}, "49"},
        {{"CSOSN_N12a=102"}, "99"},
        {{"CSOSN_N12a=201", "modBCST_N18=4", "vBCST_N21=12.00", "pICMSST_N22=17.00", "vICMSST_N23=2.04",
          "pCredSN_N29=2.00", "vCredICMSSN_N30=0.20"},
         "01"},
        {{"CSOSN_N12a=202", "modBCST_N18=4", "vBCST_N21=12.00", "pICMSST_N22=17.00", "vICMSST_N23=2.04"}, "01"},
        {{"CSOSN_N12a=500"}, "04"},
        {{"CSOSN_N12a=900"}, "99"},
    };
    const QStringList refNF{"INCLUIRPARTE=Nref", "cUF_BA04=42", "AAMM_BA05=2611", "CNPJ_BA06=11222333000181",
                            "mod_BA07=01", "serie_BA08=1", "nNF_BA09=55", "SALVARPARTE=Nref"};
    // The part's name is nref when opened and NREF when closed, where the first note writes Nref:
    // the first test expects the group all the same, so names must match whatever their case.
    const QStringList refNFP{"INCLUIRPARTE=nref", "cUF_BA11=42", "AAMM_BA12=2611", "CPF_BA14=12345678909",
                             "IE_BA15=ISENTO", "mod_BA16=04", "serie_BA17=0", "nNF_BA18=77", "SALVARPARTE=NREF"};
    // The lot's own header lines come before the first note. Tests that pass a note alone leave
    // them out, so there a line's place in the note is also its line number in the lot.
    QStringList lote{"NumLote=1", "Formato=tx2", "ignorarmodo=true"};
    lote << NotaTX2(1, 3, regimeNormal, refNF) << NotaTX2(2, 1, simples, refNFP);
    return lote.join("\r\n");
}

// The tests read the national packages where the workplace keeps them.
const bool kEsquemasApontados = [] {
    // Runs while the globals of this file are initialised, before any test starts. The value holds
    // for the whole process, which is why the last test has to put it back after changing it.
    qputenv("NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR);
    return true;
}();

// Reads and writes with the same layout, since the dictionary that recognises the TX2 fields comes
// from it. A test that passes an altered layout therefore changes both steps.
std::vector<NotaNFe> Escreve(const QString& texto, const LeiauteEscrita& leiaute = LeiauteEscrita::NFe400())
{
    return EscreveNotasNFe(LerLoteTX2(texto, leiaute.Dicionario()), leiaute);
}

// The name of the one child element of `no`.
std::string Unico(const pugi::xml_node& no)
{
    // For an absent or childless element pugixml gives a null node whose name is empty, so a
    // missing group shows up as a failed comparison and not as a crash.
    return no.first_child().name();
}

const net::ClientCertificate& Certificado()
{
    // Loaded on the first call and kept until the process ends, so the returned reference stays
    // valid and the file is opened and decrypted once.
    static const auto certificado =
        net::ClientCertificate::Load(test::TestPki::Get().clientPfx, test::TestPki::Get().password);
    return certificado;
}

// Follows the whole path: the lot is read and written, each note's XML is checked group by group,
// then the notes are signed, wrapped and validated. The structure is checked before signing, so a
// wrong group is reported by note and item and not only as a schema refusal.
TEST(EscritorNFe, TaxGroupsReferencesNotesAndPaymentAndTheSignedLotValidates)
{
    auto notas = Escreve(LoteFixture());
    ASSERT_EQ(notas.size(), 2u);

    struct Esperado {
        const char* icms;
        const char* pis;
        const char* cofins;
    };
    // Indexed by note and then by item, in the order of LoteFixture. For example, the third item
    // of the first note has CST 20 and code 04, so it expects ICMS20, PISNT and COFINSNT. An item
    // added to the fixture needs its row here at the same place.
    const std::vector<std::vector<Esperado>> esperados{
        {{"ICMS00", "PISAliq", "COFINSAliq"}, {"ICMS10", "PISQtde", "COFINSQtde"}, {"ICMS20", "PISNT", "COFINSNT"},
         {"ICMS30", "PISAliq", "COFINSAliq"}, {"ICMS40", "PISOutr", "COFINSOutr"},
         {"ICMS51", "PISOutr", "COFINSOutr"}, {"ICMS60", "PISAliq", "COFINSAliq"},
         {"ICMS70", "PISAliq", "COFINSAliq"}, {"ICMS90", "PISAliq", "COFINSAliq"},
         {"ICMS02", "PISNT", "COFINSNT"}, {"ICMS15", "PISNT", "COFINSNT"}, {"ICMS53", "PISNT", "COFINSNT"},
         {"ICMS61", "PISNT", "COFINSNT"}},
        {{"ICMSSN101", "PISOutr", "COFINSOutr"}, {"ICMSSN102", "PISOutr", "COFINSOutr"},
         {"ICMSSN201", "PISAliq", "COFINSAliq"}, {"ICMSSN202", "PISAliq", "COFINSAliq"},
         {"ICMSSN500", "PISNT", "COFINSNT"}, {"ICMSSN900", "PISOutr", "COFINSOutr"}},
    };
    for (size_t n = 0; n < notas.size(); ++n) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer(notas[n].xml.constData(), size_t(notas[n].xml.size())));
        const auto inf = doc.child("NFe").child("infNFe");
        EXPECT_EQ(std::string(inf.attribute("Id").value()), "NFe" + notas[n].chave.toStdString());
        EXPECT_STREQ(inf.attribute("versao").value(), "4.00");
        // The fixture numbers its notes 1 and 2 in order, so the number is the index plus one.
        EXPECT_EQ(notas[n].numero, QString::number(n + 1));
        size_t i = 0;
        for (const auto det : inf.children("det")) {
            // Stops before reading past the table when the note has more items than expected; the
            // count after the loop catches a note with fewer.
            ASSERT_LT(i, esperados[n].size());
            const auto& e = esperados[n][i];
            EXPECT_EQ(std::string(det.attribute("nItem").value()), std::to_string(i + 1));
            EXPECT_EQ(Unico(det.child("imposto").child("ICMS")), e.icms) << "note " << n + 1 << " item " << i + 1;
            EXPECT_EQ(Unico(det.child("imposto").child("PIS")), e.pis) << "note " << n + 1 << " item " << i + 1;
            EXPECT_EQ(Unico(det.child("imposto").child("COFINS")), e.cofins) << "note " << n + 1 << " item " << i + 1;
            ++i;
        }
        EXPECT_EQ(i, esperados[n].size());
        // The two kinds of reference exclude each other: the first note was given the refNF fields
        // and the second the refNFP ones.
        EXPECT_EQ(Unico(inf.child("ide").child("NFref")), n == 0 ? "refNF" : "refNFP");
        std::vector<std::string> campos;
        for (const auto obs : inf.child("infAdic").children("obsCont"))
            campos.push_back(std::string(obs.attribute("xCampo").value()) + "=" + obs.child_value("xTexto"));
        // Vectors are compared, so the order of the notes to the taxpayer counts as well as their
        // content.
        EXPECT_EQ(campos, (std::vector<std::string>{"Lote=L-77", "GTA=G-12"}));
        const auto detPag = inf.child("pag").child("detPag");
        EXPECT_STREQ(detPag.child_value("tPag"), "03") << "a payment field written in capitals";
        EXPECT_STREQ(detPag.child("card").child_value("tBand"), "01");
        EXPECT_STREQ(inf.child("infIntermed").child_value("idCadIntTran"), "loja-1");
        EXPECT_STREQ(inf.child("cobr").child("fat").child_value("nFat"), "F1");
        EXPECT_STREQ(inf.child("cobr").child("dup").child_value("nDup"), "001");
        EXPECT_TRUE(inf.child("cobr").child("fat").next_sibling("fat").empty()) << "the instalment is no invoice";
        EXPECT_STREQ(inf.child("ide").child_value("indIntermed"), "1");
    }

    // Signing changes the notes in place, so it has to come before the envelope is built from
    // them; the signature check below also reads the signed XML from the same vector.
    AssinaNotas(notas, Certificado());
    const QByteArray lote = EnvelopeEnviNFe("1", false, notas);
    EXPECT_NO_THROW(ValidaEnviNFe(lote, notas));
    EXPECT_TRUE(net::VerifyEnveloped(notas[1].xml, "infNFe").valid);
    EXPECT_FALSE(lote.contains("compras@destino")) << "the e-mail lines are no part of the note";
}

// Each case has one thing wrong with the key, and the complete message is compared, so a key
// refused for another reason fails the test.
TEST(EscritorNFe, AKeyThatDoesNotAgreeWithTheNoteIsRefused)
{
    // The fixture works out a right key for note 7, and the reader gives it back from the Id
    // field; dropping the three letters NFe leaves the 44 digits that the cases then spoil.
    const QString boa = [] {
        LoteTX2 lote = LerLoteTX2(NotaTX2(7, 3, {{kIcmsNormal00, "01"}}, {}).join("\n"),
                                  LeiauteEscrita::NFe400().Dicionario());
        return lote.documentos[0].Valor("ID_A03").mid(3);
    }();
    QString digitoErrado = boa;
    // Index 43 is the check digit. Adding one modulo 10 always gives a different digit, 9 becoming
    // 0, while the other 43 stay right.
    digitoErrado[43] = QChar('0' + (boa[43].digitValue() + 1) % 10);
    const QString outraSerie = [&] {
        // The series takes positions 22 to 24 of the key, after the state, year and month, CNPJ
        // and model. Here 22 + 3 + 18 makes 43 digits, and the check digit is worked out again, so
        // the series is the only thing left to disagree with the note.
        QString c = boa.left(22) + "002" + boa.mid(25, 18);
        return c + QString::number(DigitoVerificadorChave(c));
    }();
    struct Caso {
        QString chave;
        QString mensagem;
    };
    // The third key is one digit short. Its message quotes the Id with its NFe prefix, while the
    // other two quote the digits alone.
    const Caso casos[] = {
        {digitoErrado, "Dígito verificador errado na chave de acesso da NF-e 7: " + digitoErrado},
        {outraSerie, "Chave de acesso da NF-e 7 não confere com serie_B07 (1): " + outraSerie},
        {boa.left(43), "Chave de acesso inválida na NF-e 7: NFe" + boa.left(43)},
    };
    for (const auto& caso : casos) {
        try {
            Escreve(NotaTX2(7, 3, {{kIcmsNormal00, "01"}}, {}, "1", caso.chave).join("\n"));
            ADD_FAILURE() << "written: " << caso.chave.toStdString();
        } catch (const ErroNFe& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), caso.mensagem);
        }
    }
}

// The emission form is said three times (the key, tpEmis, and dhCont with
// xJust in a contingency): a note whose sayings disagree, or whose numeric
// code repeats its number, does not leave.
TEST(EscritorNFe, AKeyOutOfItsFormOrWithTheNumberAsItsCodeIsRefused)
{
    // With no key given the fixture makes one that agrees with the emission form; passing a key
    // lets a case pair one form in the note with another in the key.
    const auto nota = [](const QString& tpEmis, const QString& chave = {}) {
        return NotaTX2(7, 3, {{kIcmsNormal00, "01"}}, {}, "1", chave, tpEmis);
    };
    // Skips 10 characters, the 7 of ID_A03= and the 3 of NFe, and leaves the bare key.
    const auto chaveDe = [](const QStringList& tx2) { return tx2.filter("ID_A03=").value(0).mid(10); };
    // A coupon's lot, its key named as a note's, as the NFC-e engine hands it on.
    const auto cupom = [](const QString& tpEmis) {
        return CupomTX2(7, tpEmis).replaceInStrings(QRegularExpression("^ID_A03=NFCE"), "ID_A03=NFe");
    };
    const QString normal = chaveDe(nota("1"));
    const QString svcAn = chaveDe(nota("6"));
    // The first 35 digits run up to and including the emission form, and the next 8 are the
    // numeric code. Setting that code to 00000007 repeats note number 7, and the new check digit
    // keeps the key right in every other way.
    const QString codigoNumero = [&] {
        const QString c = normal.left(35) + "00000007";
        return c + QString::number(DigitoVerificadorChave(c));
    }();
    struct Caso {
        const char* nome;
        QStringList tx2;
        QString mensagem;  // empty: written
    };
    // Each refused case breaks a single agreement. The negative patterns in filter keep every line
    // except the one named, which is how a note loses its date or its reason. Lines are added
    // before the last SALVAR, so they still belong to the note.
    const Caso casos[] = {
        {"SVC-AN in ide, the key normal", nota("6", normal),
         "A chave de acesso da NF-e 7 diz a forma de emissão 1 (Normal) e a nota é emitida em 6 (SVC-AN): " + normal},
        {"normal in ide, the key EPEC", nota("1", chaveDe(nota("4"))),
         "A chave de acesso da NF-e 7 diz a forma de emissão 4 (EPEC) e a nota é emitida em 1 (Normal): " +
             chaveDe(nota("4"))},
        {"the code repeats the number", [&] {
             QStringList l = nota("1", codigoNumero);
             // The note's own code and check digit are changed along with the key, so that the two
             // agree and the repeated number is the only ground for refusal.
             l.replaceInStrings(QRegularExpression("^cNF_B03=.*"), "cNF_B03=00000007");
             l.replaceInStrings(QRegularExpression("^cDV_B23=.*"), "cDV_B23=" + codigoNumero.right(1));
             return l;
         }(),
         "O código numérico da chave de acesso da NF-e 7 repete o número da nota (00000007): " + codigoNumero},
        {"contingency without its moment", nota("6").filter(QRegularExpression("^(?!dhCont_B28=)")),
         "A NF-e 7 é emitida em 6 (SVC-AN) sem a data e hora de entrada em contingência."},
        {"contingency without its reason", nota("7").filter(QRegularExpression("^(?!xJust_B29=)")),
         "A NF-e 7 é emitida em 7 (SVC-RS) sem o motivo da contingência."},
        {"normal form with a reason", [&] {
             QStringList l = nota("1");
             l.insert(l.lastIndexOf("SALVAR"), "xJust_B29=Queda do serviço da SEFAZ");
             return l;
         }(),
         "A NF-e 7 é emitida na forma Normal e traz data ou motivo de contingência."},
        // The coupon made offline says so as any note does.
        {"an offline coupon without its moment", cupom("9").filter(QRegularExpression("^(?!dhCont_B28=)")),
         "A NF-e 7 é emitida em 9 (Contingência off-line) sem a data e hora de entrada em contingência."},
        {"a normal coupon with a moment", [&] {
             QStringList l = cupom("1");
             // The date alone, without a reason, is enough for the refusal, just as the reason
             // alone is in the case of the note above.
             l.insert(l.lastIndexOf("SALVAR"), "dhCont_B28=2026-12-10T10:00:00-03:00");
             return l;
         }(),
         "A NF-e 7 é emitida na forma Normal e traz data ou motivo de contingência."},
        {"SVC-AN said alike everywhere", nota("6"), {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        try {
            const auto notas = Escreve(caso.tx2.join("\n"));
            // Reached only when the note was written, which is right for the case without a
            // message. That case has form 6, hence the key and the tpEmis expected below.
            EXPECT_TRUE(caso.mensagem.isEmpty()) << "written";
            if (caso.mensagem.isEmpty()) {
                EXPECT_EQ(notas.front().chave, svcAn);
                EXPECT_TRUE(notas.front().xml.contains("<tpEmis>6</tpEmis>"));
                EXPECT_TRUE(notas.front().xml.contains("<xJust>"));
            }
        } catch (const ErroNFe& e) {
            // If the case that should be written throws instead, its expected message is empty, so
            // this comparison fails and shows the reason.
            EXPECT_EQ(QString::fromUtf8(e.what()), caso.mensagem);
        }
    }
}

TEST(EscritorNFe, ACodeWithoutGroupAFieldOutOfItsGroupAndAMemberOutOfOrderAreCaught)
{
    // Takes a text through writing, signing and schema validation and answers the first error, or
    // an empty string when all pass. It catches std::exception because refusals may come from any
    // of these steps.
    const auto mensagem = [](const QString& texto, const LeiauteEscrita& leiaute = LeiauteEscrita::NFe400()) {
        try {
            auto notas = Escreve(texto, leiaute);
            AssinaNotas(notas, Certificado());
            ValidaEnviNFe(EnvelopeEnviNFe("1", true, notas), notas);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    // Only the start is compared, as the line number that follows depends on how many lines the
    // fixture writes before the item.
    QStringList cst = NotaTX2(3, 3, {{{"CST_N12=35"}, "01"}}, {});
    EXPECT_TRUE(mensagem(cst.join("\n")).startsWith("CST de ICMS sem grupo na NF-e 3: 35 (linha "));

    QStringList fora = NotaTX2(3, 3, {{kIcmsNormal00, "01"}}, {});
    // Placed just before the item is closed, so the field is read as part of the item although its
    // own group was never opened.
    fora.insert(fora.indexOf("SALVARITEM"), "nDI_I19=123");
    EXPECT_TRUE(mensagem(fora.join("\n")).startsWith("Campo TX2 fora do seu grupo na NF-e 3: nDI_I19 (linha "));

    QFile arquivo(QString::fromUtf8(ne::testing::SourceDir()) + QStringLiteral("/src/fiscal_xml/layouts/NFe_v400.escrita"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    QString texto = QString::fromUtf8(arquivo.readAll());
    // Without this check, a change of wording in the layout file would make the replacement below
    // do nothing, and the test would go on with an unaltered layout.
    ASSERT_TRUE(texto.contains("xProd=I04:C1-120 NCM=I05:N2-8"));
    // Exchanges two neighbouring fields, so the writer produces every value correctly but in an
    // order the schema does not take.
    const auto trocado =
        LeiauteEscrita::Le(texto.replace("xProd=I04:C1-120 NCM=I05:N2-8", "NCM=I05:N2-8 xProd=I04:C1-120"));
    const auto nota = NotaTX2(4, 3, {{kIcmsNormal00, "01"}}, {}).join("\n");
    // The same note must pass with the built-in layout first; only then can the refusal below be
    // put down to the exchange.
    EXPECT_EQ(mensagem(nota), QString()) << "the built-in layout";
    const QString recusa = mensagem(nota, trocado);
    // The pattern has to match the entire line, hence the .* at its end. The index counts from 0
    // and the message counts lines from 1.
    const int linhaNcm = int(NotaTX2(4, 3, {{kIcmsNormal00, "01"}}, {}).indexOf(QRegularExpression("NCM_I05=.*"))) + 1;
    // NCM now comes where xProd should be. The schema would also take the optional cBarra there,
    // so the message names both.
    EXPECT_TRUE(recusa.startsWith(QStringLiteral("Rejeição de esquema na NF-e 4: NCM: campo fora de ordem ou não "
                                                 "esperado; esperado: cBarra ou xProd (campo NCM_I05 do TX2, linha %1)"
                                                 "\nDetalhe técnico: ")
                                      .arg(linhaNcm)))
        << recusa.toStdString();
    EXPECT_TRUE(recusa.contains("This element is not expected")) << "the schema's own text kept in the details";
}

// The schema's refusals read in Portuguese: what was refused and what was
// expected; a text of no known form is left as it is.
TEST(EsquemaEmPortugues, TheKnownFormsOfRefusalAreTold)
{
    // Pairs each technical text with its reading. Namespaces in braces are dropped from the names,
    // so only serie is left of the qualified one. An empty value refused by a pattern is told as a
    // missing value and not as a bad format, and the last row checks that an unknown text comes
    // back unchanged.
    const struct {
        const char* tecnico;
        const char* portugues;
    } casos[] = {
        {"Element '{http://www.portalfiscal.inf.br/nfe}mod': This element is not expected. Expected is ( "
         "{http://www.portalfiscal.inf.br/nfe}serie ).",
         "campo fora de ordem ou não esperado; esperado: serie"},
        {"Element '{http://www.portalfiscal.inf.br/nfe}ide': Missing child element(s). Expected is one of ( "
         "{http://www.portalfiscal.inf.br/nfe}cUF, {http://www.portalfiscal.inf.br/nfe}cNF ).",
         "falta um campo obrigatório; esperado: cUF ou cNF"},
        {"Element '{http://www.portalfiscal.inf.br/nfe}nProt': [facet 'pattern'] The value '' is not accepted by the "
         "pattern '[0-9]{15}|[0-9]{17}'.",
         "o campo está vazio e é obrigatório (formato [0-9]{15}|[0-9]{17})"},
        {"Element '{http://www.portalfiscal.inf.br/nfe}CFOP': [facet 'pattern'] The value '51O2' is not accepted by "
         "the pattern '[1,2,3,5,6,7]{1}[0-9]{3}'.",
         "o valor '51O2' não tem o formato esperado ([1,2,3,5,6,7]{1}[0-9]{3})"},
        {"Element '{http://www.portalfiscal.inf.br/nfe}tpNF': [facet 'enumeration'] The value '3' is not an element "
         "of the set {'0', '1'}.",
         "o valor '3' não é um dos aceitos (0, 1)"},
        {"Element '{http://www.portalfiscal.inf.br/nfe}xJust': [facet 'maxLength'] The value has a length of '300'; "
         "this exceeds the allowed maximum length of '255'.",
         "o valor tem 300 caracteres; o máximo é 255"},
        {"Element '{http://www.portalfiscal.inf.br/nfe}vProd': 'abc' is not a valid value of the atomic type "
         "'{http://www.portalfiscal.inf.br/nfe}TDec_1302'.",
         "o valor 'abc' não é válido para o campo"},
        {"algo que o esquema nunca disse", "algo que o esquema nunca disse"},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(MotivoEsquemaEmPortugues(QString::fromUtf8(caso.tecnico)), QString::fromUtf8(caso.portugues))
            << caso.tecnico;
}

// The fixture note with its payment and intermediary parts replaced by
// `pagamento`, and its recipient's document by `destinatario`.
QStringList NotaComPagamento(const QStringList& pagamento,
                             const QStringList& destinatario = {"CNPJ_E02=11222333000181"})
{
    QStringList nota = NotaTX2(5, 3, {{kIcmsNormal00, "01"}}, {});
    // Removes everything from the opening of YA to the closing of YB, both included; the + 1 is
    // there because erase stops before its end position. This relies on the fixture writing YA
    // ahead of YB.
    const qsizetype ya = nota.indexOf("INCLUIRPARTE=YA");
    nota.erase(nota.begin() + ya, nota.begin() + nota.indexOf("SALVARPARTE=YB") + 1);
    // Inserting backwards at one fixed position keeps the order: for lines a and b, b goes in
    // first and a then pushes it down. The signed index lets the loop end at -1, and an empty list
    // inserts nothing.
    for (qsizetype i = pagamento.size() - 1; i >= 0; --i)
        nota.insert(ya, pagamento[i]);
    // Looked up after the payment was replaced, because that edit may have moved the lines. The
    // whole line must match the fixture's recipient, not just the field's name.
    const qsizetype cnpj = nota.indexOf("CNPJ_E02=11222333000181");
    nota.removeAt(cnpj);
    for (qsizetype i = destinatario.size() - 1; i >= 0; --i)
        nota.insert(cnpj, destinatario[i]);
    return nota;
}

// The note has a single change and a single intermediary, while each card part may bring its own.
// Equal values become one and different values are refused, whether they come from two cards or
// from a card and the note's own part.
TEST(EscritorNFe, TheCardPartsChangeAndIntermediaryGoToTheirGroupsAndConflictingOnesAreRefused)
{
    // As the card query writes each payment: the change and the intermediary
    // inside the part.
    const auto cartao = [](const char* valor, const char* troco, const char* perfil) {
        // Most names are in capitals, and the intermediary's profile carries the code YB02 where
        // the note's own part uses YB03. The refusal expected below names YB03, so both spellings
        // must lead to the same field.
        return QStringList{"INCLUIRPARTE=YA", "TPAG_YA02=03", QStringLiteral("VPAG_YA03=%1").arg(valor),
                           "TPINTEGRA_YA04A=1", "CNPJ_YA05=99888777000100", "TBAND_YA06=06",
                           "CAUT_YA07=A1B2", QStringLiteral("VTROCO_YA09=%1").arg(troco),
                           "CNPJ_YB02=99888777000100", QStringLiteral("idCadIntTran_YB02=%1").arg(perfil),
                           "CNPJPag_YA03c=99888777000100", "UFPag_YA03d=SP", "CNPJReceb_YA07a=11222333000181",
                           "SALVARPARTE=YA"};
    };
    const QStringList intermediador{"INCLUIRPARTE=YB", "CNPJ_YB02=99888777000100", "idCadIntTran_YB03=loja-1",
                                    "SALVARPARTE=YB"};
    struct Caso {
        const char* nome;
        QStringList pagamento;
        QString recusa;  // the message's start; empty: written and valid
    };
    // Two cards of 4.00 and 6.00 stand for the one of 10.00. With changes of 0.00 and 1.00 the
    // message starts from the first value and its line; with profiles loja-2 and loja-1 the
    // conflict is between the card part and the YB part.
    const Caso casos[] = {
        {"two card payments, no part of the intermediary's own", cartao("4.00", "0.00", "loja-1") +
                                                                     cartao("6.00", "0.00", "loja-1"), {}},
        {"the note's own intermediary part agrees", cartao("10.00", "0.00", "loja-1") + intermediador, {}},
        {"two changes", cartao("4.00", "0.00", "loja-1") + cartao("6.00", "1.00", "loja-1"),
         "Valores divergentes de vTroco_YA09 na NF-e 5: 0.00 (linha "},
        {"another profile than the note's intermediary part", cartao("10.00", "0.00", "loja-2") + intermediador,
         "Valores divergentes de idCadIntTran_YB03 na NF-e 5: "},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        try {
            auto notas = Escreve(NotaComPagamento(caso.pagamento).join("\n"));
            EXPECT_TRUE(caso.recusa.isEmpty()) << "written";
            pugi::xml_document doc;
            ASSERT_TRUE(doc.load_buffer(notas[0].xml.constData(), size_t(notas[0].xml.size())));
            const auto inf = doc.child("NFe").child("infNFe");
            EXPECT_STREQ(inf.child("pag").child_value("vTroco"), "0.00");
            // Two cards with the same intermediary, or a card and the YB part that agree, must
            // still give exactly one group.
            EXPECT_EQ(std::distance(inf.children("infIntermed").begin(), inf.children("infIntermed").end()), 1);
            EXPECT_STREQ(inf.child("infIntermed").child_value("CNPJ"), "99888777000100");
            EXPECT_STREQ(inf.child("infIntermed").child_value("idCadIntTran"), "loja-1");
            EXPECT_STREQ(inf.child("pag").child("detPag").child("card").child_value("CNPJReceb"), "11222333000181");
            AssinaNotas(notas, Certificado());
            ValidaEnviNFe(EnvelopeEnviNFe("1", false, notas), notas);
        } catch (const ErroNFe& e) {
            // A refusal is right only for a case that expects one. The check matters because every
            // text starts with an empty string, so the comparison below would pass by itself.
            EXPECT_FALSE(caso.recusa.isEmpty()) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(caso.recusa)) << e.what();
        }
    }
}

// A document line with no value must not take the place of the one that is filled in, even though
// it comes first.
TEST(EscritorNFe, TheRecipientWritesTheDocumentThatHoldsAValue)
{
    // Payment code 90 means no payment, so the amount is zero and the cases need no card or
    // intermediary data.
    const QStringList pagamento{"INCLUIRPARTE=YA", "tPag_YA02=90", "vPag_YA03=0.00", "SALVARPARTE=YA"};
    struct Caso {
        QStringList documento;
        const char* escrito;  // the dest child before xNome
        const char* valor;
    };
    const Caso casos[] = {
        {{"CNPJ_E02=", "idEstrangeiro_E03a=US-77410"}, "idEstrangeiro", "US-77410"},
        {{"CNPJ_E02=", "CPF_E03=12345678909"}, "CPF", "12345678909"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.escrito);
        auto notas = Escreve(NotaComPagamento(pagamento, caso.documento).join("\n"));
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer(notas[0].xml.constData(), size_t(notas[0].xml.size())));
        const auto dest = doc.child("NFe").child("infNFe").child("dest");
        EXPECT_STREQ(dest.first_child().name(), caso.escrito);
        EXPECT_STREQ(dest.first_child().child_value(), caso.valor);
        // With the name directly after the first child, the empty CNPJ has left no element of its
        // own.
        EXPECT_STREQ(dest.first_child().next_sibling().name(), "xNome");
    }
    // The foreign recipient is also taken through the schema, so its identifier is checked for
    // form and place as well as for being written.
    auto estrangeiro = Escreve(NotaComPagamento(pagamento, casos[0].documento).join("\n"));
    AssinaNotas(estrangeiro, Certificado());
    EXPECT_NO_THROW(ValidaEnviNFe(EnvelopeEnviNFe("1", false, estrangeiro), estrangeiro));
}

// Replaces the note's line that starts with `inicio` by `linha`; answers
// that line's number in the lot.
int TrocaLinha(QStringList& nota, const QString& inicio, const QString& linha)
{
    // Finds the first line with this start, with case respected, so the caller must write the
    // field as the fixture does even when the new line uses capitals.
    const auto i = std::find_if(nota.begin(), nota.end(), [&](const QString& l) { return l.startsWith(inicio); });
    EXPECT_NE(i, nota.end()) << inicio.toStdString();
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded above
    // and 0 is answered, which no real line has, as they count from 1.
    if (i == nota.end())
        return 0;
    *i = linha;
    return int(i - nota.begin()) + 1;
}

// Replaces one line at a time and compares the complete message: the field, its line in the lot
// and what is wrong with the value.
TEST(EscritorNFe, AValueThatDoesNotFitItsFieldsTypeIsRefusedNamingTheFieldAndItsLine)
{
    struct Caso {
        const char* inicio;  // the fixture's line replaced
        QString linha;
        QString motivo;
    };
    // The cases sit close to the limits: 14 whole digits where 13 fit, 121 characters where 120
    // fit. The long text is made of ç, two bytes each in UTF-8, so the length must be counted in
    // characters. 2027-02-30 has the right shape but is no day of the calendar, and 1.234,56 is
    // refused although a single decimal comma is accepted elsewhere.
    const Caso casos[] = {
        {"vProd_I11=", "vProd_I11=12,5x", "valor \"12,5x\" não é numérico"},
        {"vProd_I11=", "VPROD_I11=-10.00", "valor \"-10.00\" não é numérico"},
        {"vProd_I11=", "vProd_I11=1.234,56", "valor \"1.234,56\" não é numérico"},
        {"vNF_W16=", "vNF_W16=10.001", "valor \"10.001\" tem mais de 2 casas decimais"},
        {"vNF_W16=", "vNF_W16=12345678901234.00", "valor \"12345678901234.00\" tem mais de 13 dígitos inteiros"},
        {"vUnCom_I10a=", "vUnCom_I10a=10.00000000001", "valor \"10.00000000001\" tem mais de 10 casas decimais"},
        {"cMunFG_B12=", "cMunFG_B12=420540", "valor \"420540\" deve ter 7 dígitos"},
        {"nItem_H02=", "nItem_H02=1000", "valor \"1000\" deve ter de 1 a 3 dígitos"},
        {"CEP_C13=", "CEP_C13=88010-000", "valor \"88010-000\" não é numérico"},
        {"dVenc_Y09=", "dVenc_Y09=10/01/2027", "valor \"10/01/2027\" não é uma data (AAAA-MM-DD)"},
        {"dVenc_Y09=", "dVenc_Y09=2027-02-30", "valor \"2027-02-30\" não é uma data (AAAA-MM-DD)"},
        {"dhEmi_B09=", "dhEmi_B09=2026-12-10T10:00:00",
         "valor \"2026-12-10T10:00:00\" não é data e hora com fuso (AAAA-MM-DDThh:mm:ss-03:00)"},
        {"xProd_I04=", "xProd_I04=" + QString(121, QChar(u'ç')), "texto de 121 caracteres, o campo tem de 1 a 120"},
        {"xNome_C03=", "xNome_C03=F", "texto de 1 caractere, o campo tem de 2 a 60"},
        {"CNPJ_E02=", "CNPJ_E02=11.222.333/0001-81", "texto de 18 caracteres, o campo tem 14"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.linha.toStdString());
        // A new note for each case, so that an earlier bad value cannot be the one reported.
        QStringList nota = NotaTX2(6, 3, {{kIcmsNormal00, "01"}}, {});
        const int numero = TrocaLinha(nota, caso.inicio, caso.linha);
        // Taken from the fixture's line without its equals sign, so a field given as VPROD_I11 is
        // still expected under the name vProd_I11.
        const QString campo = QString::fromLatin1(caso.inicio).chopped(1);
        try {
            Escreve(nota.join("\n"));
            ADD_FAILURE() << "written";
        } catch (const ErroNFe& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("Campo TX2 %1 (linha %2): %3").arg(campo).arg(numero).arg(caso.motivo));
        }
    }
}

// Values that differ from the schema's form only in their writing are put right instead of
// refused, and the result must pass the schema.
TEST(EscritorNFe, NumbersAreWrittenInTheSchemasFormAndTheNoteValidates)
{
    struct Caso {
        const char* inicio;
        const char* linha;
        const char* grupo;  // the leaf's parent, below det
        const char* tag;
        const char* escrito;
    };
    // A decimal comma becomes a point, and 10,5 is filled up to 10.50 where two places are needed,
    // while the quantity 1,5 stays at 1.5. In 010.500000000000 the leading zero goes and the
    // twelve places become ten, which loses only zeros; 10.00000000001 is refused in the test
    // above because its last digit counts. 002 becomes 2, with no decimals added.
    const Caso casos[] = {
        {"vProd_I11=", "vProd_I11=10,5", "prod", "vProd", "10.50"},
        {"qCom_I10=", "qCom_I10=1,5", "prod", "qCom", "1.5"},
        {"vUnCom_I10a=", "vUnCom_I10a=010.500000000000", "prod", "vUnCom", "10.5000000000"},
        {"pICMS_N16=", "pICMS_N16=17,5", "imposto/ICMS/ICMS00", "pICMS", "17.50"},
        {"vICMS_N17=", "vICMS_N17=002", "imposto/ICMS/ICMS00", "vICMS", "2"},
    };
    QStringList nota = NotaTX2(6, 3, {{kIcmsNormal00, "01"}}, {});
    // All the replacements go into the same note, so one writing and one validation cover them.
    // The amounts no longer add up, which the schema does not mind: it checks the form of each
    // value, not the sums.
    for (const auto& caso : casos)
        TrocaLinha(nota, caso.inicio, caso.linha);
    auto notas = Escreve(nota.join("\n"));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(notas[0].xml.constData(), size_t(notas[0].xml.size())));
    const auto det = doc.child("NFe").child("infNFe").child("det");
    for (const auto& caso : casos)
        EXPECT_STREQ(det.first_element_by_path(caso.grupo).child_value(caso.tag), caso.escrito) << caso.linha;
    AssinaNotas(notas, Certificado());
    EXPECT_NO_THROW(ValidaEnviNFe(EnvelopeEnviNFe("1", false, notas), notas));
}

TEST(EscritorNFe, ALayoutWithAnUnreadableTypeIsRefusedNamingItsLine)
{
    for (const char* tipo : {"X5", "N", "C2,1", "D3", "N13-14,2", "N3,4-2", "C60-2", "N0"}) {
        SCOPED_TRACE(tipo);
        try {
            LeiauteEscrita::Le(QStringLiteral("NFe: infNFe\ninfNFe: vProd=I11:%1").arg(QLatin1String(tipo)));
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Leiaute de escrita, linha 2: tipo ilegível: vProd=I11:%1")
                                                       .arg(QLatin1String(tipo)));
        }
    }
}

TEST(EscritorNFe, AMissingSchemaPackageRefusesNamingTheSettingAndThePath)
{
    // Earlier tests may already have validated with the real package, so the refusal also shows
    // that a change of folder takes effect within the same process.
    qputenv("NE_EDOC_PASTA_ESQUEMAS", "/nao/existe");
    try {
        // The bare root element would be no valid lot either, but the message expected is the one
        // about the missing package, with the path looked for and the setting that leads to it.
        ValidaEnviNFe("<enviNFe/>", {});
        ADD_FAILURE() << "validated without schemas";
    } catch (const ErroEsquema& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Esquema fiscal não encontrado: /nao/existe/nfe-PL_010_V1.30/"
                                               "enviNFe_v4.00.xsd (configuração edoc/pasta_esquemas)");
    }
    // Points the process back to the real package for whatever test runs next.
    qputenv("NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR);
}

} // namespace
} // namespace ne::edoc::nativo
