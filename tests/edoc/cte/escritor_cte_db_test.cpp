// The demo CT-e through the native engine's CT-e 4.00 writer: the groups
// the flat records go to, the QR code, the signature on infCte and the
// national schema (the CT-e and its road modal); what the writer refuses.
#include "edoc/cte/escritor_cte.h"
#include "edoc/nativo/escritor_nfe.h"
#include "edoc/cte/tx2_cte.h"

#include "fakes/test_pki.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/net/client_certificate.h"
#include "platform/net/xml_signature.h"
#include "platform/ui/prompts.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"

#include <pugixml.hpp>

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ne::edoc::cte {
namespace {

const bool kEsquemas = [] {
    qputenv("NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR);
    return true;
}();

const net::ClientCertificate& Certificado()
{
    static const auto certificado =
        net::ClientCertificate::Load(test::TestPki::Get().clientPfx, test::TestPki::Get().password);
    return certificado;
}

class EscritorCTeTest : public ::testing::Test {
protected:
    QStringList TX2(int idCte)
    {
        TCTe cte;
        cte.id_cte = idCte;
        MontarTX2CTe(cte, CaminhoCTe::Componente, log);
        return *cte.CTe;
    }

    // Written, signed and checked, as the engine sends it.
    CTeEscrito Pronto(int idCte)
    {
        CTeEscrito cte = EscreveCTe400(TX2(idCte));
        AssinaCTe(cte, Certificado());
        ValidaCTe400(cte);
        return cte;
    }

    QString Recusa(const QStringList& tx2)
    {
        try {
            CTeEscrito cte = EscreveCTe400(tx2);
            AssinaCTe(cte, Certificado());
            ValidaCTe400(cte);
        } catch (const ErroCTe& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    test::StandInDb standIn;
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog log{semNinguem};
};

pugi::xml_node InfCte(pugi::xml_document& doc, const QByteArray& xml)
{
    doc.load_buffer(xml.constData(), size_t(xml.size()));
    return doc.child("CTe").child("infCte");
}

TEST_F(EscritorCTeTest, TheDemoCTeGoToTheirGroupsSignedAndValid)
{
    const CTeEscrito cte = Pronto(7601);
    EXPECT_EQ(cte.numero, QStringLiteral("12"));
    EXPECT_TRUE(net::VerifyEnveloped(cte.xml, "infCte").valid);
    pugi::xml_document doc;
    const pugi::xml_node inf = InfCte(doc, cte.xml);
    EXPECT_EQ(QString::fromUtf8(inf.attribute("Id").value()), "CTe" + cte.chave);
    EXPECT_STREQ(inf.child("ide").child("toma3").child_value("toma"), "0");
    EXPECT_STREQ(inf.child("imp").child("ICMS").child("ICMS00").child_value("vICMS"), "294.00");
    EXPECT_STREQ(inf.child("imp").child("IBSCBS").child("gIBSCBS").child("gCBS").child_value("vCBS"), "22.05");
    const pugi::xml_node norm = inf.child("infCTeNorm");
    int nfes = 0;
    for (const pugi::xml_node nfe : norm.child("infDoc").children("infNFe")) {
        ++nfes;
        EXPECT_EQ(std::string(nfe.child_value("chave")).size(), 44u);
    }
    EXPECT_EQ(nfes, 2);
    EXPECT_STREQ(norm.child("infModal").child("rodo").child_value("RNTRC"), "12345678");
    EXPECT_STREQ(inf.child("compl").find_child_by_attribute("ObsCont", "xCampo", "PLACA").child_value("xTexto"),
                 "QHT7F61");
    EXPECT_STREQ(inf.child("compl").find_child_by_attribute("ObsCont", "xCampo", "MOTORISTA").child_value("xTexto"),
                 "JOAO CARLOS DA SILVA");
    const QString qrCode = QString::fromUtf8(doc.child("CTe").child("infCTeSupl").child_value("qrCodCTe"));
    EXPECT_TRUE(qrCode.contains("chCTe=" + cte.chave + "&tpAmb=2")) << qrCode.toStdString();
}

TEST_F(EscritorCTeTest, ComplementSubstituteAndSimplesFollowTheirKinds)
{
    pugi::xml_document complemento;
    const pugi::xml_node comp = InfCte(complemento, Pronto(7602).xml);
    EXPECT_FALSE(comp.child("infCTeNorm"));
    EXPECT_EQ(std::distance(comp.children("infCteComp").begin(), comp.children("infCteComp").end()), 2);

    pugi::xml_document substituto;
    const pugi::xml_node sub = InfCte(substituto, Pronto(7603).xml);
    EXPECT_STREQ(sub.child("ide").child("toma4").child_value("CNPJ"), "33444555000181");
    EXPECT_STREQ(sub.child("infCTeNorm").child("infCteSub").child_value("indAlteraToma"), "1");

    pugi::xml_document simples;
    const pugi::xml_node sn = InfCte(simples, Pronto(7607).xml);
    EXPECT_STREQ(sn.child("imp").child("ICMS").child("ICMSSN").child_value("indSN"), "1");

    pugi::xml_document outraUf;
    const pugi::xml_node cst90 = InfCte(outraUf, Pronto(7606).xml);
    EXPECT_STREQ(cst90.child("imp").child("ICMS").child("ICMSOutraUF").child_value("pICMSOutraUF"), "12.00");
    EXPECT_STREQ(cst90.child("imp").child("ICMSUFFim").child_value("pICMSUFFim"), "18.00");
}

TEST_F(EscritorCTeTest, TheRegularTaxationOfASpecialRegimeIsWrittenBesideTheCBS)
{
    standIn.Db().ExecSQL(QStringLiteral(
        "UPDATE VORNA_FIS.CTE_DADOS_EMISSAO SET IND_GTRIBREGULAR = '1', TRIBREG_CST = '000', "
        "TRIBREG_CCLASSTRIB = '000001', TRIBREG_ALIQ_IBS_UF = '0.10', TRIBREG_VALOR_IBS_UF = '2.45', "
        "TRIBREG_ALIQ_IBS_MUN = '0.00', TRIBREG_VALOR_IBS_MUN = '0.00', TRIBREG_ALIQ_CBS = '0.90', "
        "TRIBREG_VALOR_CBS = '22.05' WHERE ID_CTE_DADOS = 7601"));
    pugi::xml_document doc;
    const pugi::xml_node g = InfCte(doc, Pronto(7601).xml).child("imp").child("IBSCBS").child("gIBSCBS");
    const pugi::xml_node regular = g.child("gTribRegular");
    EXPECT_STREQ(regular.previous_sibling().name(), "gCBS");
    EXPECT_STREQ(regular.child_value("cClassTribReg"), "000001");
    EXPECT_STREQ(regular.child_value("vTribRegCBS"), "22.05");
}

TEST_F(EscritorCTeTest, ATripOrdersPreviousDocumentsAndTheirIssuerReplaceTheCTesOwn)
{
    data::Database& db = standIn.Db();
    const auto chave = [&](int idCte) {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(idCte);
        return db.SelectRow(QStringLiteral("SELECT CHAVE_ACESSO FROM VORNA_FIS.CTE WHERE ID_CTE = :ID"), p)[0].toString();
    };
    {
        auto params = ne::test::Valores({{"CHAVE", QString(chave(7602))}});
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.CTE_DOCANTERIOR (ID_CTE_DOCANTERIOR, ID_CTE, CHAVE_ACESSO) "
                                  "VALUES (7640, 7601, :CHAVE)"),
                   params);
    }
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET EMISSOR_DOC_ANTERIOR_PAPEL = 3 WHERE ID_CTE = 7601"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE, "
                              "EMISSOR_DOC_ANTERIOR_PAPEL) VALUES (7640, 7601, 7601, 0)"));
    for (const int id : {7603, 7604}) {
        auto params = ne::test::Valores({{"ID", id + 40}, {"CHAVE", QString(chave(id))}});
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.VIAGEM_PEDIDO_DOCANTERIOR (ID_VIAGEM_PEDIDO_DOCANTERIOR, "
                                  "ID_CTE_VIAGEM_PEDIDO, CHAVE_ACESSO) VALUES (:ID, 7640, :CHAVE)"),
                   params);
    }
    pugi::xml_document doc;
    const pugi::xml_node emi = InfCte(doc, Pronto(7601).xml).child("infCTeNorm").child("docAnt").child("emiDocAnt");
    EXPECT_STREQ(emi.child_value("CNPJ"), "76017601000179") << "the trip order names the sender";
    QStringList chaves;
    for (const pugi::xml_node ele : emi.child("idDocAnt").children("idDocAntEle"))
        chaves << QString::fromUtf8(ele.child_value("chCTe"));
    EXPECT_EQ(chaves, (QStringList{chave(7603), chave(7604)}));
}

TEST_F(EscritorCTeTest, WhatSefazWouldRefuseStopsTheCTeNamingIt)
{
    const QStringList tx2 = TX2(7601);
    auto trocado = [&](const QString& de, const QString& para) {
        QStringList copia = tx2;
        copia.replaceInStrings(de, para);
        return copia;
    };
    const QString rntrc = Recusa(trocado(QStringLiteral("rntrc_305=12345678"), QStringLiteral("rntrc_305=ABC")));
    EXPECT_TRUE(rntrc.startsWith(QStringLiteral("Rejeição de esquema no CT-e 12: RNTRC: "))) << rntrc.toStdString();
    const QString cep = Recusa(trocado(QStringLiteral("cep_212=01516000"), QStringLiteral("cep_212=0151")));
    EXPECT_TRUE(cep.startsWith(QStringLiteral("Rejeição de esquema no CT-e 12: CEP: "))) << cep.toStdString();
    // The refusal names the TX2 field and its line, in the CT-e and in its
    // road modal; the schema's own text is the detail.
    const auto linhaDe = [&](const QString& campo) { return tx2.indexOf(QRegularExpression(campo + QStringLiteral(".*"))) + 1; };
    EXPECT_TRUE(cep.contains(QStringLiteral("(campo cep_212 do TX2, linha %1)").arg(linhaDe(QStringLiteral("cep_212=")))))
        << cep.toStdString();
    EXPECT_TRUE(cep.contains(QStringLiteral("\nDetalhe técnico: "))) << cep.toStdString();
    EXPECT_TRUE(rntrc.contains(QStringLiteral("(campo rntrc_305 do TX2, linha %1)").arg(linhaDe(QStringLiteral("rntrc_305=")))))
        << rntrc.toStdString();
    EXPECT_TRUE(Recusa(trocado(QStringLiteral("nCT_12=12"), QStringLiteral("nCT_12=13")))
                    .startsWith(QStringLiteral("A chave de acesso do CT-e 13 não confere")));
    EXPECT_TRUE(Recusa(trocado(QStringLiteral("cst_609=00"), QStringLiteral("cst_609=")))
                    .contains(QStringLiteral("não tem o grupo de ICMS")));
    EXPECT_TRUE(Recusa(tx2.mid(0, tx2.size() - 1)).contains(QStringLiteral("não foi salvo")));
    // The key says the normal form while the CT-e goes out in SVC-SP.
    EXPECT_TRUE(Recusa(trocado(QStringLiteral("tpEmis_15=1"), QStringLiteral("tpEmis_15=8")))
                    .startsWith(QStringLiteral("A chave de acesso do CT-e 12 diz a forma de emissão 1 (Normal) e o "
                                               "CT-e é emitido em 8 (SVC-SP)")));
    // A numeric code that repeats the number, its check digit right.
    const QString chave = tx2.filter(QStringLiteral("id_3=")).value(0).section(u'=', 1).mid(3);
    QString repetida = chave.left(35) + QStringLiteral("00000012");
    repetida += QString::number(nativo::DigitoVerificadorChave(repetida));
    QStringList comCodigo = trocado(chave, repetida);
    comCodigo.replaceInStrings(QRegularExpression(QStringLiteral("^cCT_6=.*")), QStringLiteral("cCT_6=00000012"));
    comCodigo.replaceInStrings(QRegularExpression(QStringLiteral("^cDV_16=.*")), QStringLiteral("cDV_16=") + repetida.right(1));
    EXPECT_EQ(Recusa(comCodigo), QStringLiteral("O código numérico da chave de acesso do CT-e 12 repete o número do CT-e "
                                                "(00000012): ") + repetida);
}

} // namespace
} // namespace ne::edoc::cte
