// The point of sale's coupons through the manager server fake, on the
// demo coupons 8201 to 8207 and 8250: the answer reader, the coupon's TX2 text
// (also the component path's, with the reform), the host's steps, and
// the re-send road's branches (authorised or cancelled at the server,
// ignored, sent, contingency, resolve failures, the first print), the
// station's print through its spool (also a private CUPS queue), watched
// by nobody, also on a worker thread with a connection of its own.
#include "cupom_fixture.h"

#include "edoc/componentes_fiscais.h"
#include "servicos_demo.h"
#include "support/cups_privado.h"
#include "support/scoped_env.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <thread>

namespace ne::edoc::cupom {
namespace {

using teste::kSenhaManager;

// ---- the answer reader ------------------------------------------------------------

TEST(LerRetornoConsultaNFCe, MapsWordsAndMotivesAndCutsTheXml)
{
    struct Caso {
        const char* resposta;
        const char* situacao;
        const char* protocoloCancelamento;
        const char* xml;
    };
    const Caso casos[] = {
        {"1|K|100|Autorizado|Autorizada|0|||07/05/2026 10:00:00|1|1||<x/>", "A", "", "<x/>"},
        {"|K|105|Lote em processamento|REJEITADA|0||||1|1||", "P", "", ""},
        {"|K|999|null|REJEITADA|0||||1|1||", "P", "", ""},
        {"|K|999|null|CANCELADA|0||||1|1||", "C", "", ""},
        {"|K||Enviada ao SEFAZ|RECEBIDA|0||||1|1||", "P", "", ""},
        {"|K|204|Rejeicao: cUF invalido|REJEITADA|0||||1|1||", "D", "", ""},
        {"|K|||ENVIADA|0||||1|1|", "ENVIADA", "", ""},
        // Eleven delimiters: the twelfth field takes the rest, no XML.
        {"|K|135|Cancelado|CANCELADA|0|||||1|777 resto", "C", "777 resto", ""},
    };
    for (const Caso& c : casos) {
        const core::TRetornoManager r = lerRetornoConsultaNFCe(QString::fromUtf8(c.resposta), 8201, QStringLiteral("|"));
        EXPECT_EQ(r.situacao, QString::fromUtf8(c.situacao)) << c.resposta;
        EXPECT_EQ(r.protocoloCancelamento, QString::fromUtf8(c.protocoloCancelamento)) << c.resposta;
        EXPECT_EQ(r.xmlDestinatario, QString::fromUtf8(c.xml)) << c.resposta;
        EXPECT_EQ(r.id_documento, 8201);
    }
    EXPECT_EQ(limparXMLRetorno(QStringLiteral("<![CDATA[<nfeProc/>]]>")), QStringLiteral("<nfeProc/>"));
}

// ---- the coupon on the stand-in, against the fake ---------------------------------

class CupomTest : public teste::CupomFixture {
protected:
    CupomTest() { Configura(cupom); }

    // The window's environment label, which the TX2's environment letter follows.
    void Configura(CupomEdoc& road)
    {
        CupomFixture::Configura(road);
        road.ambiente = QStringLiteral("Produção");
    }
    QStringList Tx2(double id, TTipoEnvioNFCe tipo = TTipoEnvioNFCe::teNFCE)
    {
        TNFCe nfce;
        nfce.id_NFCe = id;
        nfce.TipoEnvio = tipo;
        Configura(cupom);
        cupom.gerarTX2NFCe(nfce, fita);
        return nfce.NFCe;
    }

    TFormaEmissao normal{1, QStringLiteral("Normal"), {}};
};

QString Campo(const QStringList& linhas, const QString& nome)
{
    for (const QString& l : linhas)
        if (l.section(u'=', 0, 0) == nome)
            return l.section(u'=', 1);
    return QStringLiteral("<ausente>");
}

TEST_F(CupomTest, TheCouponsTx2FollowsItsConsumerItemsAndPayments)
{
    struct Caso {
        const char* nome;
        double id;
        TTipoEnvioNFCe tipo;
        std::vector<const char*> preparo;
        std::vector<std::pair<const char*, const char*>> campos;  // "<ausente>": no line
    };
    const char* ausente = "<ausente>";
    const std::vector<Caso> casos = {
        {"anonymous, cash with change", 8201, TTipoEnvioNFCe::teNFCE, {},
         {{"ID_A03", "NFCE42261211222333000181650010000082011820100017"}, {"XNOME_E04", ausente},
          {"CPF_E03", ausente}, {"XLGR_E06", ausente}, {"CNPJ_C02", "11222333000181"}, {"NRO_C07", "SN"},
          {"FONE_C16", "04733330000"}, {"TPAG_YA02", "01"}, {"VPAG_YA03", "100.00"}, {"VTROCO_YA09", "0.12"},
          {"VNF_W16", "99.88"}, {"VBC_W03", "99.88"}, {"CENQ_O06", ausente}, {"TPIMP_B21", "4"}}},
        {"identified, with e-mail", 8202, TTipoEnvioNFCe::teNFCE, {},
         {{"CPF_E03", "82828282031"}, {"XNOME_E04", "Marta Ribeiro"}, {"NRO_E07", "S/N"}, {"XMUN_E11", "Blumenau"},
          {"EmailDestinatario", "marta.ribeiro@example.com.br"}, {"Impressora", "Balcão 1"}}},
        {"homologation", 8202, TTipoEnvioNFCe::teNFCE,
         {"UPDATE VORNA_PDV.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFCE = 2 WHERE CODIGO_EMPRESA = 1"},
         {{"XNOME_E04", "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"},
          {"XPROD_I04", "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"}}},
        {"rural property", 8203, TTipoEnvioNFCe::teNFCE, {},
         {{"CNPJ_E02", "82828282000184"}, {"CPF_E03", ausente}, {"XLGR_E06", "Estrada Linha Alegre"},
          {"XMUN_E11", "Chapecó"}, {"CEP_E13", "89801000"}}},
        {"client abroad", 8202, TTipoEnvioNFCe::teNFCE, {"UPDATE VORNA_PDV.CLIENTE SET UF = 'EX' WHERE CODIGO_CLIENTE = 8201"},
         {{"CPF_E03", ausente}, {"CNPJ_E02", ausente}}},
        {"as NF-e", 8202, TTipoEnvioNFCe::TeNFE, {},
         {{"ID_A03", "NFE42261211222333000181650010000082021820200027"}, {"Impressora", ausente},
          {"Assunto", " Você recebeu uma NF-e!"}, {"SERIE_B07", "2"}, {"INDIEDEST_E16A", "9"}}},
        {"Simples Nacional", 8201, TTipoEnvioNFCe::teNFCE,
         {"UPDATE VORNA_PDV.EMPRESA SET REGIME_TRIBUTARIO = 1 WHERE CODIGO_EMPRESA = 1"}, {{"VBC_W03", "0.00"}}},
        {"code 060", 8201, TTipoEnvioNFCe::teNFCE, {"UPDATE VORNA_PDV.CUPOM_ITEM SET ICMS_CST = '060' WHERE ID_CUPOM = 8201"},
         {{"ORIG_N11", "0"}, {"CST_N12", "60"}, {"VBC_N15", ausente}, {"PICMS_N16", ausente}}},
        {"code 102", 8201, TTipoEnvioNFCe::teNFCE, {"UPDATE VORNA_PDV.CUPOM_ITEM SET ICMS_CST = '102' WHERE ID_CUPOM = 8201"},
         {{"ORIG_N11", "0"}, {"CSOSN_N12A", "102"}, {"CST_N12", ausente}, {"MODBC_N13", ausente}}},
        {"origin 9", 8201, TTipoEnvioNFCe::teNFCE, {"UPDATE VORNA_PDV.CUPOM_ITEM SET ORIGEM = 9 WHERE ID_CUPOM = 8201"},
         {{"ORIG_N11", "0"}, {"MODBC_N13", "9"}}},
        // Only an item with IPI has the IPI group, and the IPI is no import tax.
        {"typed as NF-e", 8201, TTipoEnvioNFCe::teNFCE, {"UPDATE VORNA_PDV.CUPOM SET TIPO_NOTA = 'NFE' WHERE ID_CUPOM = 8201"},
         {{"CENQ_O06", ausente}, {"CST_O09", ausente}, {"VIPI_O14", ausente}}},
        {"typed as NF-e, with IPI", 8201, TTipoEnvioNFCe::teNFCE,
         {"UPDATE VORNA_PDV.CUPOM SET TIPO_NOTA = 'NFE' WHERE ID_CUPOM = 8201",
          "UPDATE VORNA_PDV.CUPOM_ITEM SET IPI_CST = '50', IPI_BASE_CALCULO = 99.88, IPI_ALIQUOTA = 5, IPI_VALOR = 4.99 "
          "WHERE ID_CUPOM = 8201"},
         {{"CENQ_O06", "999"}, {"CST_O09", "50"}, {"VIPI_O14", "4.99"}, {"VIPI_W12", "4.99"}, {"VII_W11", "0.00"},
          {"VNF_W16", "104.87"}}},
        {"PIS and COFINS 03", 8201, TTipoEnvioNFCe::teNFCE,
         {"UPDATE VORNA_PDV.CUPOM_ITEM SET PIS_CST = '03', COFINS_CST = '03', QUANTIDADE = 1.255 WHERE ID_CUPOM = 8201"},
         {{"QBCPROD_Q10", "1.255"}, {"QBCPROD_S09", "1.26"}, {"VBC_Q07", ausente}, {"VPIS_Q09", "1.65"}}},
        {"ALELO card", 8204, TTipoEnvioNFCe::teNFCE, {},
         {{"TPAG_YA02", "10"}, {"TBAND_YA06", "10"}, {"TPINTEGRA_YA04A", "1"}, {"CNPJ_YA05", "60419645000195"},
          {"CAUT_YA07", "AUT8204"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        standIn.Db().StartTransaction();
        for (const char* sql : c.preparo)
            Sql(QString::fromUtf8(sql));
        const QStringList linhas = Tx2(c.id, c.tipo);
        standIn.Db().Rollback();
        EXPECT_EQ(linhas.front(), QStringLiteral("INCLUIR"));
        EXPECT_EQ(linhas.last(), QStringLiteral("SALVAR"));
        for (const auto& [nome, valor] : c.campos)
            EXPECT_EQ(Campo(linhas, QString::fromUtf8(nome)), QString::fromUtf8(valor)) << nome;
        EXPECT_EQ(Campo(linhas, QStringLiteral("ID_CUPOM")), QStringLiteral("<ausente>")) << "the key is never sent";
    }
}

// The emission the server's clock stored is that instant at the offset of
// the issuer's state, whatever the zone of the server's clock.
TEST_F(CupomTest, TheEmissionTimeIsTheStoredInstantAtTheIssuingStatesOffset)
{
    const struct {
        const char* relogio;
        const char* fuso;
        const char* dhEmi;
    } casos[] = {
        {"UTC0", "-03:00", "2026-12-18T11:30:00-03:00"},
        {"UTC0", "-04:00", "2026-12-18T10:30:00-04:00"},
        {"<-03>3", "-04:00", "2026-12-18T13:30:00-04:00"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.relogio) + " " + caso.fuso);
        const ne::testing::ScopedTimeZone zona(caso.relogio);
        standIn.Db().StartTransaction();
        Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET DATA_EMISSAO = TO_DATE('18/12/2026 14:30:00', "
                           "'DD/MM/YYYY HH24:MI:SS') WHERE ID_CUPOM = 8201"));
        data::Params params;
        params.CreateParam(data::ftString, QStringLiteral("FUSO")).SetAsString(QString::fromLatin1(caso.fuso));
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.ESTADO SET FUSO_HORARIO = :FUSO"), params);
        const QStringList linhas = Tx2(8201, TTipoEnvioNFCe::teNFCE);
        standIn.Db().Rollback();
        EXPECT_EQ(Campo(linhas, QStringLiteral("DHEMI_B09")), QString::fromLatin1(caso.dhEmi));
    }
}

TEST_F(CupomTest, TheOldLayoutEndsWithTheChangeAndThePrinterStandsBeforeTheEmail)
{
    Sql(QStringLiteral("UPDATE VORNA_PDV.PARAMETROS SET VERSAO_XML = '3.10' WHERE CODIGO_EMPRESA = 1"));
    Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET VALOR_TROCO = 0.12 WHERE ID_CUPOM = 8202"));
    const QStringList linhas = Tx2(8202);
    ASSERT_GE(linhas.size(), 8);
    EXPECT_EQ(linhas.mid(linhas.size() - 8),
              (QStringList{"SALVARPARTE=YA", "Impressora=Balcão 1", "EmailDestinatario=marta.ribeiro@example.com.br",
                           "Assunto= Você recebeu uma NFC-e!", "Texto=Segue em anexo o XML e o PDF da NFC-e",
                           "AnexaPDF=1", "SALVAR", "VALORTROCO=0.12"}));
    EXPECT_EQ(Campo(linhas, QStringLiteral("INDPAG_B05")), QStringLiteral("0"));

    // Items of the old NFC-e layout: the server's without bar codes, none for the component.
    Sql(QStringLiteral("UPDATE VORNA_PDV.PARAMETROS SET VERSAO_XML_NFCE = '3.10' WHERE CODIGO_EMPRESA = 1"));
    const QStringList servidorAntigo = Tx2(8202);
    EXPECT_EQ(Campo(servidorAntigo, QStringLiteral("CEAN_I03")), QString());
    EXPECT_EQ(Campo(servidorAntigo, QStringLiteral("CEANTRIB_I12")), QStringLiteral("<ausente>"));
    cupom.caminhoComponente = true;
    EXPECT_FALSE(Tx2(8202).contains(QStringLiteral("INCLUIRITEM")));
}

TEST_F(CupomTest, TheComponentPathAddsTheDeliveryPlaceTheGovernmentPurchaseAndTheReformsGroups)
{
    // Coupon 8250: a municipal fund's purchase delivered at a school kitchen,
    // one item under IBS/CBS, made today (the reform is in force).
    const QStringList servidorTx2 = Tx2(8250);
    for (const char* nome : {"tpEnteGov_B32", "CNPJ_G02", "CST_UB13", "vItem_VB01", "vNFTot_W60"})
        EXPECT_EQ(Campo(servidorTx2, QString::fromLatin1(nome)), QStringLiteral("<ausente>")) << "server path: " << nome;
    cupom.caminhoComponente = true;

    struct Caso {
        const char* nome;
        std::vector<const char*> preparo;
        std::vector<std::pair<const char*, const char*>> campos;  // "<ausente>": no line
    };
    const char* ausente = "<ausente>";
    const std::vector<Caso> casos = {
        {"the reform in force",
         {},
         {{"tpEnteGov_B32", "4"}, {"pRedutor_B33", "10.0000"},
          {"tpOperGov_B34", "1"}, {"CNPJ_E02", "83250250000107"}, {"CNPJ_G02", "83250250000107"},
          {"CPF_G02a", ausente}, {"xNome_G02b", "Cozinha da Escola Municipal Alto Vale"}, {"xLgr_G03", "Rua das Palmeiras"},
          {"nro_G04", "140"}, {"xCpl_G05", "Fundos"}, {"cMun_G07", "4202404"}, {"xMun_G08", "Blumenau"}, {"UF_G09", "SC"},
          {"CEP_G10", "89010000"}, {"fone_G13", "04733816200"}, {"email_G14", "merenda@blumenau.example.gov.br"},
          {"IE_G15", ausente}, {"CSTIS_UB02", ausente}, {"CST_UB13", "000"}, {"cClassTrib_UB14", "000001"},
          {"vBC_UB16", "199.75"}, {"pIBSUF_UB18", "0.1000"}, {"vIBSUF_UB35", "0.20"}, {"pIBSMun_UB37", "0.0000"},
          {"vIBSMun_UB54", "0.00"}, {"vIBS_UB85", "0.20"}, {"pCBS_UB56", "0.9000"}, {"vCBS_UB69", "1.80"},
          {"vItem_VB01", "201.75"}, {"vIS_W33", ausente}, {"vBCIBSCBS_W35", "199.75"}, {"vIBSUF_W41", "0.20"},
          {"vIBS_W47", "0.20"}, {"vCBS_W56", "1.80"}, {"vDif_W38", "0.00"}, {"VNF_W16", "199.75"},
          {"vNFTot_W60", "201.75"}}},
        {"a selective tax on the item",
         {"UPDATE VORNA_PDV.CUPOM_ITEM SET CST_IS = '000', CCLASS_TRIB_IS = '000001', BASE_IS = 199.75, "
          "ALIQUOTA_IS = 1, VALOR_IS = 2 WHERE ID_CUPOM = 8250"},
         {{"CSTIS_UB02", "000"}, {"vBCIS_UB04", "199.75"}, {"pIS_UB05", "1.0000"}, {"vIS_UB09", "2.00"},
          {"vItem_VB01", "203.75"}, {"vIS_W33", "2.00"}, {"vNFTot_W60", "203.75"}}},
        {"before the reform: the delivery place only",
         {"UPDATE VORNA_PDV.CUPOM SET DATA_EMISSAO = TO_DATE('30/12/2025', 'DD/MM/YYYY') WHERE ID_CUPOM = 8250"},
         {{"CNPJ_G02", "83250250000107"}, {"tpEnteGov_B32", ausente}, {"CST_UB13", ausente}, {"vItem_VB01", ausente},
          {"vBCIBSCBS_W35", ausente}, {"vNFTot_W60", ausente}}},
        {"an item without IBS/CBS: no reform totals",
         {"UPDATE VORNA_PDV.CUPOM_ITEM SET CST_IBS_CBS = NULL WHERE ID_CUPOM = 8250"},
         {{"CST_UB13", ausente}, {"vBC_UB16", ausente}, {"vItem_VB01", "199.75"}, {"vBCIBSCBS_W35", ausente},
          {"vNFTot_W60", ausente}}},
        {"a person receives, no government body",
         {"UPDATE VORNA_PDV.CUPOM_LOCAL_ENTREGA SET CPF_CNPJ = '828.282.820-00', NUMERO = NULL WHERE ID_CUPOM = 8250",
          "DELETE FROM VORNA_NFE.ENTIDADE_COMPRA_GOVERNAMENTAL WHERE ID_ENTIDADE = 8250"},
         {{"CPF_G02a", "82828282000"}, {"CNPJ_G02", ausente}, {"nro_G04", "S/N"}, {"tpEnteGov_B32", ausente},
          {"pRedutor_B33", ausente}, {"CST_UB13", "000"}}},
        {"no delivery place", {"DELETE FROM VORNA_PDV.CUPOM_LOCAL_ENTREGA WHERE ID_CUPOM = 8250"},
         {{"CNPJ_G02", ausente}, {"xLgr_G03", ausente}, {"cPais_G11", ausente}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        standIn.Db().StartTransaction();
        for (const char* sql : c.preparo)
            Sql(QString::fromUtf8(sql));
        const QStringList linhas = Tx2(8250);
        standIn.Db().Rollback();
        for (const auto& [nome, valor] : c.campos)
            EXPECT_EQ(Campo(linhas, QString::fromUtf8(nome)), QString::fromUtf8(valor)) << nome;
    }
    // The groups where the layout has them: the item's reform after COFINS
    // and before its totals, the coupon's after the insurance.
    const QStringList linhas = Tx2(8250);
    // The engine reads the names whatever their case: one presence indicator.
    EXPECT_EQ(linhas.filter(QRegularExpression(QStringLiteral("^indpres_b25b="),
                                               QRegularExpression::CaseInsensitiveOption))
                  .size(),
              1);
    const auto posicao = [&](const char* linha) { return linhas.indexOf(QString::fromUtf8(linha)); };
    EXPECT_LT(posicao("VCOFINS_S11=15.18"), posicao("CST_UB13=000"));
    EXPECT_LT(posicao("vItem_VB01=201.75"), posicao("INDTOT_I17B=1"));
    EXPECT_LT(posicao("VSEG_W09=0.00"), posicao("vBCIBSCBS_W35=199.75"));
    EXPECT_LT(posicao("vNFTot_W60=201.75"), posicao("MODFRETE_X02=9"));
    EXPECT_LT(posicao("CNPJ_E02=83250250000107"), posicao("CNPJ_G02=83250250000107"));
    EXPECT_LT(posicao("email_G14=merenda@blumenau.example.gov.br"), posicao("CNPJ_ZD02=11222333000181"));
}

TEST_F(CupomTest, TheHostsStepsRunBeforeTheCouponIsInProcessingAndAfterItsAuthorisation)
{
    // What each step saw of the coupon's row when it ran.
    QStringList passos;
    cupom.registrarContingenciaCupom = [&](std::int16_t tipo, const QString& motivo, double id) {
        passos << QStringLiteral("contingência %1 %2 %3 %4").arg(tipo).arg(motivo).arg(id).arg(Situacao(id));
    };
    cupom.aposAutorizarCupom = [&](const core::TRetornoManager& r) {
        passos << QStringLiteral("autorizado %1 %2 %3")
                      .arg(r.id_documento)
                      .arg(Situacao(r.id_documento), Coluna(r.id_documento, QStringLiteral("NUMERO_PROTOCOLO")).toString());
    };
    TFormaEmissao offline{9, QStringLiteral("Offline"), QStringLiteral("Sem internet")};
    EXPECT_TRUE(cupom.EnviarNFCe(8250, fita, offline, TTipoEnvioNFCe::teNFCE));
    ASSERT_EQ(passos.size(), 2) << fita.Texts().join(u'\n').toStdString();
    EXPECT_EQ(passos[0], QStringLiteral("contingência 9 Sem internet 8250 D")) << "before the coupon is in processing";
    const QString protocolo = Coluna(8250, QStringLiteral("NUMERO_PROTOCOLO")).toString();
    EXPECT_FALSE(protocolo.isEmpty());
    EXPECT_EQ(passos[1], QStringLiteral("autorizado 8250 A ") + protocolo) << "once the authorisation is written";

    // A failing step after the authorisation: a red line, the coupon issued.
    Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 8202"));
    cupom.aposAutorizarCupom = [](const core::TRetornoManager&) {
        throw std::runtime_error("Falha ao gerar a comissão do cupom");
    };
    EXPECT_TRUE(cupom.EnviarNFCe(8202, fita, normal, TTipoEnvioNFCe::teNFCE));
    EXPECT_EQ(Situacao(8202), QStringLiteral("A"));
    const auto falha = std::find_if(fita.Lines().begin(), fita.Lines().end(), [](const ui::LogLine& l) {
        return l.text.contains(QStringLiteral("Falha ao gerar a comissão do cupom"));
    });
    ASSERT_NE(falha, fita.Lines().end());
    EXPECT_EQ(falha->color, ui::LogColor::Red);

    // A failing step before the lot: nothing sent, the coupon still in typing.
    const int lotes = int(servidor->LotesNFe().size());
    cupom.registrarContingenciaCupom = [](std::int16_t, const QString&, double) {
        throw std::runtime_error("Falha ao registrar a contingência");
    };
    EXPECT_FALSE(cupom.EnviarNFCe(8201, fita, offline, TTipoEnvioNFCe::teNFCE));
    EXPECT_EQ(int(servidor->LotesNFe().size()), lotes);
    EXPECT_EQ(Situacao(8201), QStringLiteral("D"));
}

TEST_F(CupomTest, APaymentCodeBeforeItsDateStopsTheSendAndLeavesTheCouponInTyping)
{
    Sql(QStringLiteral("UPDATE VORNA_PDV.FORMA_PAGAMENTO SET CODIGO_FORMA_PGTO_SEFAZ = '17' WHERE ID_FORMA_PAGAMENTO = 8201"));
    Sql(QStringLiteral("INSERT INTO VORNA_PDV.VIGENCIA_NOTA_TECNICA (CODIGO, VERSAO, AMBIENTE, CODIGO_EMPRESA, "
                       "DATA_VIGENCIA) VALUES ('2020.006', 1, 'P', 1, TO_DATE('2099-01-01', 'YYYY-MM-DD'))"));
    EXPECT_FALSE(cupom.EnviarNFCe(8201, fita, normal, TTipoEnvioNFCe::teNFCE));
    TFormaEmissao offline{9, QStringLiteral("Contingencia Offline"), QStringLiteral("Sem internet")};
    EXPECT_FALSE(cupom.EnviarNFCe(8201, fita, offline, TTipoEnvioNFCe::teNFCE)) << "nothing left: not issued";
    EXPECT_EQ(Situacao(8201), QStringLiteral("D"));
    EXPECT_EQ(Pedidos(QStringLiteral("envia")), 0);
    EXPECT_TRUE(fita.Texts().join(u'\n').contains(
        QStringLiteral("só estarão válidos a partir do dia 01/01/2099 00:00:00 para o ambiente de Produção.")));
}

// The intermediary of a marketplace sale is told to SEFAZ only once the
// note that created the field is in force: a date set on or before the turn
// of 2021 (the fallback of an unconfigured note) or one still to come keeps
// the coupon on the old rules.
TEST_F(CupomTest, TheIntermediaryWaitsForANoteInForceAfterTheTurnOf2021)
{
    struct Caso {
        const char* vigencia;
        bool emVigor;
    };
    const Caso casos[] = {
        {"2020-12-31 00:00:00", false},
        {"2021-01-01 00:00:00", false},
        {"2021-01-01 08:00:00", true},
        {"2021-04-05 00:00:00", true},
        {"2099-01-01 00:00:00", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.vigencia);
        standIn.Db().StartTransaction();
        Sql(QStringLiteral("INSERT INTO VORNA_PDV.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, UTILIZA_INTERMEDIADOR, "
                           "CNPJ_INTERMEDIADOR, IDENTIFICACAO_PERFIL) VALUES (8299, 1, '47960950000121', 'LOJA8299')"));
        Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SEQUENCIAL_CATEGORIA_PEDIDO = 8299 WHERE ID_CUPOM = 8204"));
        Sql(QStringLiteral("INSERT INTO VORNA_PDV.VIGENCIA_NOTA_TECNICA (CODIGO, VERSAO, AMBIENTE, CODIGO_EMPRESA, "
                           "DATA_VIGENCIA) VALUES ('2020.006', 1.1, 'P', 1, TO_DATE(:VIGENCIA, 'YYYY-MM-DD HH24:MI:SS'))"),
            ne::test::Valores({{"VIGENCIA", QString::fromLatin1(c.vigencia)}}));
        const QStringList linhas = Tx2(8204);
        standIn.Db().Rollback();
        if (c.emVigor) {
            EXPECT_EQ(Campo(linhas, QStringLiteral("INDINTERMED_B25C")), QStringLiteral("1"));
            EXPECT_EQ(Campo(linhas, QStringLiteral("CNPJ_YA05")), QStringLiteral("47960950000121"));
            EXPECT_EQ(Campo(linhas, QStringLiteral("CNPJ_YB02")), QStringLiteral("47960950000121"));
            EXPECT_EQ(Campo(linhas, QStringLiteral("IDCADINTTRAN_YB03")), QStringLiteral("LOJA8299"));
        } else {
            EXPECT_EQ(Campo(linhas, QStringLiteral("INDINTERMED_B25C")), QStringLiteral("<ausente>"));
            EXPECT_EQ(Campo(linhas, QStringLiteral("CNPJ_YA05")), QStringLiteral("<ausente>"));
            EXPECT_FALSE(linhas.contains(QStringLiteral("INCLUIRPARTE=YB")));
        }
        EXPECT_EQ(Campo(linhas, QStringLiteral("TBAND_YA06")), QStringLiteral("10")) << "the card part stays";
    }
}

TEST_F(CupomTest, AnUnknownCouponIsSentAuthorisedAndItsRecordsKept)
{
    EXPECT_TRUE(cupom.ReenviarNFCe(8201, fita, normal, QStringLiteral("CAIXA1"), TTipoEnvioNFCe::teNFCE, 0));
    EXPECT_EQ(Situacao(8201), QStringLiteral("A"));
    ASSERT_EQ(servidor->LotesNFe().size(), 1);
    const auto& lote = servidor->LotesNFe().front();
    EXPECT_EQ(lote.familia, QStringLiteral("nfce"));
    EXPECT_EQ(lote.chaves, QStringList{Chave(8201)});
    EXPECT_FALSE(lote.ignorarModo);
    EXPECT_EQ(lote.linhas.mid(0, 2), (QStringList{"Formato=tx2", "NumLote=" + lote.numero}));
    EXPECT_TRUE(Coluna(8201, QStringLiteral("TXT2")).toString().startsWith(QStringLiteral("Formato=tx2\r\nNumLote=")));
    EXPECT_TRUE(Coluna(8201, QStringLiteral("XML_SEFAZ")).toString().startsWith(QStringLiteral("<nfeProc")));
    EXPECT_FALSE(Coluna(8201, QStringLiteral("NUMERO_PROTOCOLO")).toString().isEmpty());
    const QString tape = Coluna(8201, QStringLiteral("LOG_OPERACAO_VENDA")).toString();
    EXPECT_TRUE(tape.contains(QStringLiteral("   Autorizado o uso da NFCe")));
    EXPECT_TRUE(tape.endsWith(QString(40, u'-')));
    EXPECT_FALSE(fita.Texts().join(u'\n').contains(QString::fromUtf8(kSenhaManager))) << "no secret on the tape";
    EXPECT_EQ(Pedidos(QStringLiteral("status")), 0) << "the window's environment serves";

    // Sent again as NF-e: the NF-e family's lot of the same coupon.
    Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 8202"));
    EXPECT_TRUE(cupom.EnviarNFCe(8202, fita, normal, TTipoEnvioNFCe::TeNFE));
    ASSERT_EQ(servidor->LotesNFe().size(), 2);
    EXPECT_EQ(servidor->LotesNFe().back().familia, QStringLiteral("nfe"));
    EXPECT_EQ(Situacao(8202), QStringLiteral("A"));
}

TEST_F(CupomTest, TheServersKnowledgeComesFirst)
{
    // Authorised at the server, still in processing here: brought up to date, nothing sent.
    servidor->Adiciona(Documento(8207, QStringLiteral("AUTORIZADA")));
    EXPECT_TRUE(cupom.ReenviarNFCe(8207, fita, normal, QStringLiteral("CAIXA1"), TTipoEnvioNFCe::teNFCE, 0));
    EXPECT_EQ(Situacao(8207), QStringLiteral("A"));
    EXPECT_EQ(Coluna(8207, QStringLiteral("NUMERO_PROTOCOLO")).toString(), QStringLiteral("342260000008201"));
    EXPECT_EQ(Pedidos(QStringLiteral("envia")), 0);

    // Cancelled there and here: only the line, no statement, False.
    Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = 'C', CANCELAMENTO_MOTIVO = 'Desistência' "
                       "WHERE ID_CUPOM = 8207"));
    servidor->Adiciona(Documento(8207, QStringLiteral("CANCELADA")));
    EXPECT_FALSE(cupom.ReenviarNFCe(8207, fita, normal, QStringLiteral("CAIXA1"), TTipoEnvioNFCe::teNFCE, 0));
    EXPECT_EQ(Coluna(8207, QStringLiteral("CANCELAMENTO_MOTIVO")).toString(), QStringLiteral("Desistência"));
    EXPECT_TRUE(fita.Texts().last().contains(QStringLiteral("CANCELADO na SEFAZ")));

    // Ignored and unknown: not transmitted, the road's last line on the coupon.
    EXPECT_FALSE(cupom.ReenviarNFCe(8206, fita, normal, QStringLiteral("CAIXA1"), TTipoEnvioNFCe::teNFCE, 0));
    EXPECT_EQ(Situacao(8206), QStringLiteral("B"));
    EXPECT_TRUE(Coluna(8206, QStringLiteral("LOG_OPERACAO_VENDA"))
                    .toString()
                    .endsWith(QStringLiteral("   Documento Não encontrado. Cupom foi ANULADA")));
    EXPECT_EQ(Pedidos(QStringLiteral("envia")), 0);

    // No key: nothing asked.
    Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET CHAVE_ACESSO = NULL WHERE ID_CUPOM = 8201"));
    const qsizetype antes = servidor->Requests().size();
    EXPECT_FALSE(cupom.ReenviarNFCe(8201, fita, normal, QStringLiteral("CAIXA1"), TTipoEnvioNFCe::teNFCE, 0));
    EXPECT_EQ(servidor->Requests().size(), antes);
}

TEST_F(CupomTest, ContingencyCountsAsIssuedAndAnOfflineKeyIgnoresTheMode)
{
    // SEFAZ has the lot in processing: issued in contingency, not in normal mode.
    for (const std::int16_t codigo : {std::int16_t(9), std::int16_t(1)}) {
        SCOPED_TRACE(codigo);
        Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 8201"));
        test::DocumentoManager emProcessamento = Documento(8201, QStringLiteral("ENVIADA"));
        emProcessamento.cstat = QStringLiteral("105");
        emProcessamento.motivo = QStringLiteral("Lote em processamento");
        servidor->RoteiroNFe(Chave(8201), {emProcessamento});
        TFormaEmissao forma{codigo, QStringLiteral("Offline"), QStringLiteral("Sem internet")};
        EXPECT_EQ(cupom.EnviarNFCe(8201, fita, forma, TTipoEnvioNFCe::teNFCE), codigo == 9);
        EXPECT_EQ(Situacao(8201), QStringLiteral("P"));
    }
    // Registered offline by the server: back in typing here, issued all the same.
    Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 8204"));
    servidor->RoteiroNFe(Chave(8204), {Documento(8204, QStringLiteral("REGISTRADA"))});
    TFormaEmissao registrada{9, QStringLiteral("OFFLINE"), QStringLiteral("Sem internet")};
    EXPECT_TRUE(cupom.EnviarNFCe(8204, fita, registrada, TTipoEnvioNFCe::teNFCE));
    EXPECT_EQ(Situacao(8204), QStringLiteral("D"));
    EXPECT_TRUE(fita.Texts().join(u'\n').contains(QStringLiteral("NFCe emitida em Contingência OFFLINE")));

    // The key made offline (digit 9) sent in normal mode, then in contingency.
    EXPECT_TRUE(cupom.EnviarNFCe(8205, fita, normal, TTipoEnvioNFCe::teNFCE));
    EXPECT_TRUE(servidor->LotesNFe().back().ignorarModo);
    Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 8205"));
    TFormaEmissao offline{9, QStringLiteral("Offline"), QStringLiteral("Sem internet")};
    EXPECT_TRUE(cupom.EnviarNFCe(8205, fita, offline, TTipoEnvioNFCe::teNFCE));
    EXPECT_FALSE(servidor->LotesNFe().back().ignorarModo);
}

TEST_F(CupomTest, AResolveFailureDiscardsOnlyWhatTheServerRefused)
{
    servidor->Adiciona(Documento(8207, QStringLiteral("ENVIADA")));
    const QString chave = Chave(8207);

    // The server has no handle for the key: kept there, typed again here.
    servidor->InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfce/resolve"),
                             "EXCEPTION|EspdManNFCeHandleNotFoundException|Handle não encontrado");
    cupom.ResolverNFCe(8207, chave, fita, TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(Situacao(8207), QStringLiteral("D"));
    EXPECT_NE(servidor->Documento(chave), nullptr);
    EXPECT_EQ(Pedidos(QStringLiteral("descarta")), 0);

    // No answer at all: SEFAZ may have it, so it stays in processing.
    Sql(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM = 8207"));
    cupom.Cliente().DefineLimites({.conexaoMs = 2000, .totalMs = 500});
    servidor->SilenciaProxima(QStringLiteral("/ManagerAPIWeb/nfce/resolve"));
    cupom.ResolverNFCe(8207, chave, fita, TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(Situacao(8207), QStringLiteral("P"));
    EXPECT_EQ(Pedidos(QStringLiteral("descarta")), 0);

    // Any other refusal: discarded at the server, typed again here.
    servidor->InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfce/resolve"), "EXCEPTION|EspdManNFCeException|Falha");
    cupom.ResolverNFCe(8207, chave, fita, TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(Situacao(8207), QStringLiteral("D"));
    EXPECT_EQ(Pedidos(QStringLiteral("descarta")), 1);
    EXPECT_EQ(servidor->Documento(chave), nullptr);
}

TEST_F(CupomTest, AFailedFirstPrintLeavesTheCouponIssued)
{
    Sql(QStringLiteral("UPDATE VORNA_PDV.PDV SET FORMA_IMPRESSAO = 'L' WHERE CODIGO_EMPRESA = 1"));
    Configura(cupom);
    servidor->InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfce/imprime"), "http://127.0.0.1:1/recibo.pdf");
    EXPECT_TRUE(cupom.EnviarNFCe(8201, fita, normal, TTipoEnvioNFCe::teNFCE));
    EXPECT_EQ(Situacao(8201), QStringLiteral("A"));
    const auto& linhas = fita.Lines();
    EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(), [](const ui::LogLine& l) {
        return l.color == ui::LogColor::Red && l.text.contains(QStringLiteral("imprimir"));
    }));
}

// Print form "L": the station prints the downloaded receipt on the point of
// sale's printer (the station's default when none is set) and waits for the
// job no longer than the print limit; a job the spool aborts or that does not
// finish in time is an error, which the first print turns into a red line.
TEST_F(CupomTest, TheStationPrintsTheReceiptOnThePointOfSalesPrinterWithinTheLimit)
{
    servidor->Adiciona(Documento(8201, QStringLiteral("AUTORIZADA")));
    const QString chave = Chave(8201);
    // A one-second print limit, the setting given back after the test.
    struct Limite {
        const bool definido = qEnvironmentVariableIsSet("NE_PRINT_WAIT");
        const QByteArray anterior = qgetenv("NE_PRINT_WAIT");
        Limite() { qputenv("NE_PRINT_WAIT", "1"); }
        ~Limite()
        {
            if (definido)
                qputenv("NE_PRINT_WAIT", anterior);
            else
                qunsetenv("NE_PRINT_WAIT");
        }
    } limite;
    struct Caso {
        const char* impressora;  // NFCE_IMPRESSORA; "" none
        office::JobState fim;
        const char* impressa;  // the printer the job went to
        const char* erro;      // "" none
    };
    const Caso casos[] = {
        {"Caixa 2", office::JobState::Completed, "Caixa 2", ""},
        {"", office::JobState::Completed, "Impressora da Estação", ""},
        {"Caixa 2", office::JobState::Failed, "Caixa 2", "foi interrompido"},
        {"Caixa 2", office::JobState::Pending, "Caixa 2", "não terminou em 1 segundos e foi retirada da fila"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.impressora) + " " + c.impressa);
        data::Params params;
        params.CreateParam(data::ftString, QStringLiteral("IMPRESSORA")).SetAsString(QString::fromUtf8(c.impressora));
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_PDV.PDV SET FORMA_IMPRESSAO = 'L', "
                                            "NFCE_IMPRESSORA = :IMPRESSORA WHERE CODIGO_EMPRESA = 1"),
                             params);
        Configura(cupom);
        spool.trabalhos.clear();
        spool.fim = c.fim;
        QString erro;
        try {
            cupom.ImprimirNFe_NFCeManagerEdoc(chave, TTipoEnvioNFCe::teNFCE, QStringLiteral("I"));
        } catch (const std::exception& e) {
            erro = QString::fromUtf8(e.what());
        }
        ASSERT_EQ(spool.trabalhos.size(), 1);
        EXPECT_EQ(spool.trabalhos.front().impressora, QString::fromUtf8(c.impressa));
        EXPECT_TRUE(spool.trabalhos.front().arquivo.endsWith(chave + QStringLiteral(".pdf")));
        EXPECT_EQ(erro.isEmpty(), !*c.erro) << erro.toStdString();
        EXPECT_TRUE(erro.contains(QString::fromUtf8(c.erro))) << erro.toStdString();
    }
    // No printer at the point of sale nor at the station: said so, nothing queued.
    Sql(QStringLiteral("UPDATE VORNA_PDV.PDV SET NFCE_IMPRESSORA = NULL WHERE CODIGO_EMPRESA = 1"));
    Configura(cupom);
    spool.trabalhos.clear();
    spool.padrao.clear();
    try {
        cupom.ImprimirNFe_NFCeManagerEdoc(chave, TTipoEnvioNFCe::teNFCE, QStringLiteral("I"));
        ADD_FAILURE() << "printed without a printer";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Nenhuma impressora informada para o PDV")));
    }
    EXPECT_TRUE(spool.trabalhos.isEmpty());
}

// Through a real print queue: the coupon's receipt is the job's document;
// a queue the station does not have leaves the coupon issued with a red line.
TEST_F(CupomTest, AnIssuedCouponsReceiptReachesThePointOfSalesQueue)
{
    testing::CupsPrivado cups;
    if (!cups.PodeRodar())
        GTEST_SKIP() << "a private CUPS scheduler needs cupsd and root";
    const QString erro = cups.Inicia();
    ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
    Sql(QStringLiteral("UPDATE VORNA_PDV.PDV SET FORMA_IMPRESSAO = 'L', NFCE_IMPRESSORA = 'nefila' "
                       "WHERE CODIGO_EMPRESA = 1"));
    Configura(cupom);
    cupom.spool = &office::CupsSpool();
    EXPECT_TRUE(cupom.EnviarNFCe(8201, fita, normal, TTipoEnvioNFCe::teNFCE));
    EXPECT_EQ(Situacao(8201), QStringLiteral("A"));
    EXPECT_TRUE(Vermelhas().isEmpty()) << Tape().toStdString();
    ASSERT_EQ(cups.Trabalhos().size(), 1) << "the print waited for its job to leave the queue";
    QFile impresso(cups.Arquivo(cups.Trabalhos().front(), QStringLiteral("pdf")));
    QFile baixado(QDir(PastaTemporariaDaSessao()).filePath(Chave(8201) + QStringLiteral(".pdf")));
    ASSERT_TRUE(impresso.open(QIODevice::ReadOnly));
    ASSERT_TRUE(baixado.open(QIODevice::ReadOnly));
    EXPECT_EQ(impresso.readAll(), baixado.readAll());

    Sql(QStringLiteral("UPDATE VORNA_PDV.PDV SET NFCE_IMPRESSORA = 'fila-inexistente' WHERE CODIGO_EMPRESA = 1"));
    Configura(cupom);
    cupom.spool = &office::CupsSpool();
    ui::RoadLog outra(semNinguem);
    EXPECT_TRUE(cupom.EnviarNFCe(8202, outra, normal, TTipoEnvioNFCe::teNFCE));
    EXPECT_EQ(Situacao(8202), QStringLiteral("A"));
    ASSERT_EQ(Vermelhas(outra).size(), 1) << Tape(outra).toStdString();
    EXPECT_TRUE(Vermelhas(outra).front().contains(QStringLiteral("Não foi possível imprimir o documento: ")))
        << Vermelhas(outra).front().toStdString();
    EXPECT_TRUE(Vermelhas(outra).front().contains(QStringLiteral("fila-inexistente")));
    EXPECT_EQ(cups.Trabalhos().size(), 1);
}

TEST_F(CupomTest, TheRecordsLeaveTheCallersTransactionToTheCaller)
{
    standIn.Db().StartTransaction();
    cupom.setarNFCeProcessamento(8201);
    cupom.RegistrarLogNFCe(QStringLiteral("linha do caixa"), fita, 8201, ui::LogColor::Black);
    EXPECT_TRUE(standIn.Db().InTransaction()) << "no writer commits the caller's work";
    standIn.Db().Rollback();
    EXPECT_EQ(Situacao(8201), QStringLiteral("D"));
    EXPECT_TRUE(Coluna(8201, QStringLiteral("LOG_OPERACAO_VENDA")).isNull());
}

// Without a tape the point of sale keeps the occurrence itself; the records'
// failures speak their own words (a database that cannot be reached).
TEST_F(CupomTest, TheOccurrenceWithoutATapeAndTheRecordsFailures)
{
    cupom.RegistrarLogNFCe(QStringLiteral("Enviando a NFCe"), 8201);
    EXPECT_EQ(Coluna(8201, QStringLiteral("LOG_OPERACAO_ENVIO")).toString(), QStringLiteral("Enviando a NFCe"));
    EXPECT_TRUE(Coluna(8201, QStringLiteral("LOG_OPERACAO_VENDA")).isNull()) << "no tape, nothing of the sale";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                    .match(cupom.fDataServidor())
                    .hasMatch());

    data::Database foraDoAr;
    CupomEdoc semBanco(&foraDoAr);
    try {
        semBanco.gravarProtocoloCancelamentoCupom(8201, QStringLiteral("135260000001"));
        ADD_FAILURE() << "no database, no protocol";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
            QStringLiteral("Ocorreu o seguinte erro ao atualizar no banco de dados o XML de cancelamento: ")))
            << e.what();
    }
    try {
        semBanco.fDataServidor();
        ADD_FAILURE() << "no database, no date";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Erro ao buscar a Data Servidor");
    }
    ui::testing::ScriptedDialogs dialogs;
    dialogs.Expect(QStringLiteral("Ocorreu o seguinte erro ao buscar a situação da NFCe:"));
    EXPECT_EQ(semBanco.descricaoSituacaoNFCe(QStringLiteral("A")), QString()) << "the words stay empty";
    dialogs.VerifyDone();
}

TEST_F(CupomTest, ThePrintRequestFollowsThePointOfSalesPrintForm)
{
    servidor->Adiciona(Documento(8201, QStringLiteral("AUTORIZADA")));
    const QString chave = Chave(8201);
    struct Caso {
        const char* forma;
        const char* tipoImpressao;
        TTipoEnvioNFCe tipo;
        const char* pedido;  // "METHOD path" and what its query or body holds; "" none
        const char* contem;
    };
    const Caso casos[] = {
        {"E", "I", TTipoEnvioNFCe::teNFCE, "", ""},  // the printer went in the TX2 text
        {"E", "R", TTipoEnvioNFCe::teNFCE, "GET /ManagerAPIWeb/nfce/imprime", "Impressora=Balc%C3%A3o+1"},
        {"P", "R", TTipoEnvioNFCe::teNFCE, "POST /ManagerAPIWeb/printmanager", "cnpj=11222333000181&grupo=SERRA_AZUL"},
        {"P", "I", TTipoEnvioNFCe::teNFCE, "", ""},
        {"L", "I", TTipoEnvioNFCe::teNFCE, "GET /ManagerAPIWeb/nfce/imprime", "url=1"},
        {"E", "R", TTipoEnvioNFCe::TeNFE, "GET /ManagerAPIWeb/nfe/imprime", "ModoImpressao=PDF"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.forma) + c.tipoImpressao);
        Sql(QStringLiteral("UPDATE VORNA_PDV.PDV SET FORMA_IMPRESSAO = :FORMA WHERE CODIGO_EMPRESA = 1"),
            ne::test::Valores({{"FORMA", QString::fromLatin1(c.forma)}}));
        Configura(cupom);
        const qsizetype antes = servidor->Requests().size();
        cupom.ImprimirNFe_NFCeManagerEdoc(chave, c.tipo, QLatin1String(c.tipoImpressao));
        const QList<test::ReceivedRequest>& pedidos = servidor->Requests();
        if (!*c.pedido) {
            EXPECT_EQ(pedidos.size(), antes);
            continue;
        }
        ASSERT_GT(pedidos.size(), antes);
        const test::ReceivedRequest& p = pedidos[antes];
        EXPECT_EQ(p.method + ' ' + p.path.toUtf8(), QByteArray(c.pedido));
        EXPECT_TRUE((p.rawQuery + p.body).contains(c.contem)) << (p.rawQuery + p.body).toStdString();
    }
}

TEST_F(CupomTest, UnattendedASendOfACouponInProcessingIsARedLineAndNoRequest)
{
    EXPECT_FALSE(cupom.EnviarNFCe(8207, fita, normal, TTipoEnvioNFCe::teNFCE));
    ASSERT_FALSE(fita.Lines().empty());
    EXPECT_EQ(fita.Lines().front().color, ui::LogColor::Red);
    EXPECT_TRUE(fita.Lines().front().text.startsWith(QStringLiteral("Atenção! Somente é permitido enviar NFCe em Digitação!")));
    EXPECT_TRUE(servidor->Requests().isEmpty());
    EXPECT_EQ(Situacao(8207), QStringLiteral("P"));

    // In contingency without a reason as well: both refusals are told.
    const qsizetype antes = fita.Texts().size();
    TFormaEmissao semMotivo{9, QStringLiteral("Offline"), QStringLiteral("  ")};
    EXPECT_FALSE(cupom.EnviarNFCe(8207, fita, semMotivo, TTipoEnvioNFCe::teNFCE));
    const QString todas = fita.Texts().mid(antes).join(u'\n');
    EXPECT_TRUE(todas.contains(QStringLiteral("Atenção! Somente é permitido enviar NFCe em Digitação!"))) << todas.toStdString();
    EXPECT_TRUE(todas.contains(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir!"))) << todas.toStdString();
    EXPECT_TRUE(servidor->Requests().isEmpty());
}

TEST_F(CupomTest, WithoutAUserTheTapeIsTheOnlyOutput)
{
    QStringList linhas;
    QList<int> cores;
    const auto fitaExterna = [&](const QString& linha, int cor) {
        linhas << linha;
        cores << cor;
    };
    EXPECT_EQ(ExecutaCupomSemUsuario(QStringLiteral("envia"), {"id=8207", "empresa=1", "pdv=1"}, fitaExterna,
                                     &standIn.Db()),
              0);
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_TRUE(linhas.front().startsWith(QStringLiteral("Atenção! Somente é permitido enviar NFCe em Digitação!")));
    EXPECT_EQ(cores.front(), 2);
    EXPECT_TRUE(servidor->Requests().isEmpty());

    // Only a coupon in processing is resolved: one in typing is pointed to the send.
    linhas.clear();
    EXPECT_EQ(ExecutaCupomSemUsuario(QStringLiteral("resolve"), {"id=8201", "empresa=1", "pdv=1"}, fitaExterna,
                                     &standIn.Db()),
              0);
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_TRUE(linhas.front().startsWith(QStringLiteral("Atenção! Somente é permitido resolver NFCe em Processamento!")));
    EXPECT_TRUE(linhas.join(u'\n').contains(QStringLiteral("Utilize o botão enviar caso tenha NFCe em Digitação.")));
    EXPECT_TRUE(servidor->Requests().isEmpty());
    EXPECT_EQ(Situacao(8201), QStringLiteral("D"));

    linhas.clear();
    EXPECT_EQ(ExecutaCupomSemUsuario(QStringLiteral("reenvia"), {"id=8202", "tipo=nfe", "usuario=CAIXA1"}, fitaExterna,
                                     &standIn.Db()),
              1);
    EXPECT_EQ(servidor->LotesNFe().back().familia, QStringLiteral("nfe"));
    EXPECT_EQ(Situacao(8202), QStringLiteral("A"));

    linhas.clear();
    EXPECT_EQ(ExecutaCupomSemUsuario(QStringLiteral("envia"), {"id=oito"}, fitaExterna, &standIn.Db()), 0);
    EXPECT_EQ(linhas, QStringList{QStringLiteral("   id deve ser um número, não \"oito\"")});
}

TEST_F(CupomTest, TheDemosManagerIssuesTheDemosCoupons)
{
    // Company 1 on the demo's manager as a new demo database names it; the
    // services write the port they took into both companies' parameters.
    Sql(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET XML_HOST = 'http://127.0.0.1', XML_PORTA = '18091', "
                       "XML_GRUPO = 'SERRA_AZUL', XML_USUARIO = 'demo', XML_SENHA = 'demo', EDOC_DELIMITADOR = '|' "
                       "WHERE CODIGO_EMPRESA = 1"));
    Sql(QStringLiteral("UPDATE VORNA_PDV.PARAMETROS SET EDOC_SENHA = 'demo' WHERE CODIGO_EMPRESA = 1"));
    host::ServicosDemo demo(standIn.Db(), true);
    Configura(cupom);
    for (const double id : {8201, 8202, 8203, 8204, 8207}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(cupom.ReenviarNFCe(id, fita, normal, QStringLiteral("CAIXA1"), TTipoEnvioNFCe::teNFCE, 0))
            << fita.Texts().join(u'\n').toStdString();
        EXPECT_EQ(Situacao(id), QStringLiteral("A"));
        const test::DocumentoManager* emitido =
            demo.Manager(1).Documento(Coluna(id, QStringLiteral("CHAVE_ACESSO")).toString().trimmed());
        ASSERT_NE(emitido, nullptr);
        EXPECT_TRUE(emitido->xml.contains(QStringLiteral("<nProt>") + emitido->protocolo + u'<'))
            << "processed, not a stand-in";
    }
    // A key made offline is not issued in the normal form: the engine
    // refuses it, and so does the manager.
    EXPECT_FALSE(cupom.ReenviarNFCe(8205, fita, normal, QStringLiteral("CAIXA1"), TTipoEnvioNFCe::teNFCE, 0));
    EXPECT_NE(Situacao(8205), QStringLiteral("A"));
    EXPECT_FALSE(cupom.ReenviarNFCe(8206, fita, normal, QStringLiteral("CAIXA1"), TTipoEnvioNFCe::teNFCE, 0));
    EXPECT_EQ(Situacao(8206), QStringLiteral("B"));
    EXPECT_EQ(demo.Manager(1).LotesNFe().size(), 6);
    EXPECT_TRUE(servidor->Requests().isEmpty()) << "the demo's own manager answered";
}

TEST_F(CupomTest, SettingsOfAnotherCompanyAreForgottenAndMissingOnesNamed)
{
    cupom.setarParametrosEDocNFCe(999, TTipoConexao::tcDBE, 0, TOrigemEnvio_Log::oePDV);
    EXPECT_FALSE(cupom.Cliente().Configurado()) << "no row: the previous company's server is not reached";
    EXPECT_ANY_THROW(cupom.ReenviarNFCe(8201, fita, normal, QStringLiteral("CAIXA1"), TTipoEnvioNFCe::teNFCE, 0));
    EXPECT_TRUE(servidor->Requests().isEmpty());

    Sql(QStringLiteral("UPDATE VORNA_PDV.PARAMETROS SET EDOC_SENHA = ' ' WHERE CODIGO_EMPRESA = 1"));
    try {
        cupom.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 0, TOrigemEnvio_Log::oePDV);
        FAIL() << "a blank password must be named";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Atenção! Senha não configurada!"));
    }
    EXPECT_FALSE(cupom.Cliente().Configurado());
}

TEST_F(CupomTest, AResendOnAWorkerThreadUsesItsOwnConnection)
{
    std::unique_ptr<data::Connection> conexao = standIn.Reconnect();
    bool autorizado = false;
    QString erro;
    std::atomic<bool> terminou = false;
    std::thread trabalhador([&] {
        try {
            data::Database banco;
            banco.AdoptHandle(conexao.get());
            CupomEdoc road(&banco);
            road.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oeThreadEnvio);
            road.ambiente = QStringLiteral("Produção");
            ui::UnattendedPrompts ninguem;
            ui::RoadLog fitaThread(ninguem);
            TFormaEmissao forma{1, QStringLiteral("Normal"), {}};
            autorizado = road.ReenviarNFCe(8202, fitaThread, forma, QStringLiteral("THREAD"), TTipoEnvioNFCe::teNFCE, 0);
            banco.ReleaseHandle();
        } catch (const std::exception& e) {
            erro = QString::fromUtf8(e.what());
        }
        terminou = true;
    });
    // The fake answers on this thread's event loop.
    QDeadlineTimer prazo(60000);
    while (!terminou && !prazo.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    trabalhador.join();
    EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
    EXPECT_TRUE(autorizado);
    EXPECT_EQ(Situacao(8202), QStringLiteral("A"));
}

} // namespace
} // namespace ne::edoc::cupom
