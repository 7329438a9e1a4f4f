// The TX2 of the company's CT-e built from the stand-in's demo CT-e on both
// roads: the fields the layout, kind, payer, ICMS and switches decide, the
// sub-records and their order, the batch header, the technician's hash, and
// the pre-send check of vehicles and ICMS.
#include "edoc/csrt_edoc.h"
#include "edoc/cte/tx2_cte.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/prompts.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"

#include <gtest/gtest.h>

namespace ne::edoc::cte {
namespace {

constexpr int kCompleto = 7601;
constexpr int kComplemento = 7602;
constexpr int kSubstituto = 7603;
constexpr int kLeiaute300 = 7604;
constexpr int kCst60 = 7605;
constexpr int kCst90ForaDoEstado = 7606;
constexpr int kSimples = 7607;

const QString kTesteComHifen = QStringLiteral("CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
const QString kRemetente = QStringLiteral("Cooperativa de Carnes Oeste Catarinense");

class TX2CTeTest : public ::testing::Test {
protected:
    void Executa(const QString& sql) { standIn.Db().ExecSQL(sql); }

    QStringList Monta(int idCte, CaminhoCTe caminho = CaminhoCTe::Servidor, bool comChave = true)
    {
        TCTe cte;
        cte.id_cte = idCte;
        if (comChave)
            cte.chave_acesso = Chave(idCte);
        MontarTX2CTe(cte, caminho, log);
        chave = cte.chave_acesso;
        return *cte.CTe;
    }

    QString Falha(int idCte, CaminhoCTe caminho = CaminhoCTe::Servidor)
    {
        try {
            Monta(idCte, caminho);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    QString Chave(int idCte)
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(idCte);
        return standIn.Db()
            .SelectRow(QStringLiteral("SELECT CHAVE_ACESSO FROM VORNA_FIS.CTE WHERE ID_CTE = :ID"), params)
            .front()
            .toString();
    }

    test::StandInDb standIn;
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog log{semNinguem};
    QString chave;
};

// The records' opening lines in their order.
QStringList Registros(const QStringList& tx2)
{
    QStringList registros;
    for (const QString& linha : tx2)
        if (linha.startsWith(u"incluir"))
            registros << linha;
    return registros;
}

const QString kLeiaute200 = QStringLiteral("UPDATE VORNA_FIS.CTE SET VERSAO_MODAL = '2.00' WHERE ID_CTE = 7604");
const QString kNotaRetiradaEmOutroLugar = QStringLiteral(
    "INSERT INTO VORNA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, MODELO, SERIE, NUMERO_DOCUMENTO, VALOR_NOTA, CFOP, "
    "RETIRADA_DIFERENTE, RETIRADA_CNPJ, RETIRADA_RAZAO_SOCIAL, RETIRADA_ENDERECO, RETIRADA_NUMERO, RETIRADA_BAIRRO, "
    "RETIRADA_CIDADE_COD_IBGE, RETIRADA_CIDADE, RETIRADA_UF) VALUES (7641, 7604, 1, '1', 7641, 1200.00, '5352', 1, "
    "'76417641000108', 'Frigorifico Oeste Filial', 'Rodovia SC 480', 'KM 3', 'Distrito Industrial', '4204202', "
    "'Chapecó', 'SC')");

struct CasoTX2 {
    const char* nome;
    int cte;
    CaminhoCTe caminho;
    QStringList preparo;
    QStringList registros;  // the opening lines, in order; empty: not checked
    QStringList presentes;  // whole lines
    QStringList ausentes;   // line prefixes
};

TEST_F(TX2CTeTest, DemoCTeWriteWhatLayoutKindPayerAndTaxesDecide)
{
    const QString chaveCompleto = Chave(kCompleto);
    const CasoTX2 casos[] = {
        {"the full 4.00 CT-e on the server path: two NF-e, two components, two cargo lines, the plate and the "
         "driver as remarks, the sender's name in homologation, the payer's billing e-mail last",
         kCompleto,
         CaminhoCTe::Servidor,
         {},
         {"incluirCTe", "incluirInfNFe", "incluirInfNFe", "incluirComp", "incluirComp", "incluirinfQ", "incluirinfQ",
          "incluirObsCont", "incluirObsCont"},
         {"versao_2=4.00", "id_3=CTe" + chaveCompleto, "nCT_12=12", "serie_11=1", "toma_36=0", "indIEToma_1406=1",
          "xNome_97=" + kRemetente, "xNome_115=" + kRemetente, "xNome_202=" + kRemetente, "CRT_1573=3",
          "cst_609=00", "vBC_610=2450.00", "pICMS_611=12.00", "vICMS_612=294.00", "vCarga_671=185000.00",
          "nfat_637=12", "xNome_231=FRETE PESO REFR", "vComp_232=2270.00", "vComp_232=180.00",
          "qCarga_276=18500.0000", "tpMed_275=PESO BRUTO", "tpMed_275=UNIDADE", "xCampo_89=PLACA",
          "xTexto_90=QHT7F61", "xCampo_89=MOTORISTA", "xTexto_90=JOAO CARLOS DA SILVA",
          "chave_156=42260376017601000179550010000045611361228015", "salvarCTe",
          "emaildestinatario=fretes@carnesoeste.com.br"},
         {"toma_38=", "cnpj_39=", "indSN_635=", "vBCUFFim_676=", "idCSRT_475=", "hashCSRT_476=", "CST_1580=",
          "forpag_9=", "incluirveic", "incluirmoto", "incluirseg", "xNome_168=", "id_cte="}},
        {"the same on the component path: the authorisers' homologation text, the reform's IBS/CBS, no e-mail line",
         kCompleto,
         CaminhoCTe::Componente,
         {},
         {},
         {"xNome_97=" + kTesteComHifen, "xNome_115=" + kTesteComHifen, "xNome_202=" + kTesteComHifen, "CST_1580=000",
          "cClassTrib_1581=000001", "vIBS_1628=2.45", "pCBS_1597=0.90", "vCBS_1603=22.05",
          "vTotDFe_1621=2474.50"},
         {"emaildestinatario=", "pDif_1584=", "CSTReg_1604=", "cCredPres_1612="}},
        {"before the reform's date the component path writes no IBS/CBS",
         kCompleto,
         CaminhoCTe::Componente,
         {"UPDATE VORNA_FIS.CTE SET DATA_EMISSAO = TO_DATE('15/12/2025', 'DD/MM/YYYY') WHERE ID_CTE = 7601"},
         {},
         {"salvarCTe"},
         {"CST_1580=", "vTotDFe_1621="}},
        {"in production the parties' own names",
         kCompleto,
         CaminhoCTe::Componente,
         {"UPDATE VORNA_FIS.CTE_DADOS_EMISSAO SET TIPO_AMBIENTE = '1' WHERE ID_CTE_DADOS = 7601"},
         {},
         {"xNome_97=Frigorífico Serra Azul Ltda", "xNome_115=" + kRemetente,
          "xNome_202=Distribuidora Paulista de Alimentos Ltda"},
         {}},
        {"a 4.00 complement: one infCTeComp per complement with its components, one more with the complemented "
         "key; no documents, components or vehicles of its own",
         kComplemento,
         CaminhoCTe::Servidor,
         {},
         {"incluirCTe", "incluirinfCTeComp", "incluircompComp", "incluirinfCTeComp"},
         {"chave_467=" + chaveCompleto, "xNome_471=PEDAGIO", "vComp_472=180.00", "chCTE_1414=" + chaveCompleto,
          "tpCTE_18=1"},
         {"vCarga_671=", "nfat_637=", "rntrc_305="}},
        {"a 3.00 CT-e paid by the receiver: two plates and a driver as remarks, the hyphenated test text, the "
         "receiver's name only because it has a CNPJ, the reduced base of CST 20",
         kLeiaute300,
         CaminhoCTe::Servidor,
         {},
         {"incluirCTe", "incluirInfNFe", "incluirinfQ", "incluirObsCont", "incluirObsCont", "incluirObsCont"},
         {"versao_2=3.00", "toma_36=2", "indIEToma_1406=9", "xNome_97=" + kTesteComHifen,
          "xNome_115=" + kTesteComHifen, "xNome_185=" + kTesteComHifen, "xNome_202=" + kTesteComHifen,
          "cst_613=20", "pRedBC_614=33.33", "vBC_615=1633.42", "xTexto_90=MLK2A76", "xTexto_90=MLK2B76",
          "xTexto_90=PEDRO ALVES", "emaildestinatario="},
         {"toma_38=", "xNome_42=", "xNome_168=", "cst_609=", "CRT_1573=", "incluirveic", "incluirmoto"}},
        {"a substitute paid by a fourth party: the payer's group and the changed payer",
         kSubstituto,
         CaminhoCTe::Servidor,
         {},
         {},
         {"toma_38=4", "cnpj_39=33444555000181", "xNome_42=Cooperativa Agroindustrial Vale do Itajaí",
          "indIEToma_1406=1", "chcte_452=" + chaveCompleto, "indAlteraToma_1412=1", "tpCTE_18=3"},
         {"toma_36="}},
        {"tax retained by the payer", kCst60, CaminhoCTe::Servidor, {}, {},
         {"cst_619=60", "vBCSTRet_620=2450.00", "vICMSSTRet_621=294.00", "pICMSSTRet_622=12.00"},
         {"cst_609=", "cst_613="}},
        {"CST 90 from another state: the other state's group and the destination's share", kCst90ForaDoEstado,
         CaminhoCTe::Servidor, {}, {},
         {"cst_630=90", "pICMSOutraUF_633=12.00", "vBCUFFim_676=2450.00", "pICMSUFFim_677=18.00"},
         {"cst_624=", "cst_609="}},
        {"CST 90 from the issuer's own state", kCst90ForaDoEstado, CaminhoCTe::Servidor,
         {"UPDATE VORNA_FIS.CTE_DADOS_EMISSAO SET CIDADE_INI_UF = 'SC' WHERE ID_CTE_DADOS = 7606"}, {},
         {"cst_624=90", "vBC_626=2450.00"}, {"cst_630="}},
        {"Simples Nacional: the flag and no ICMS group", kSimples, CaminhoCTe::Servidor, {}, {},
         {"indSN_635=1", "CRT_1573=1"}, {"cst_", "vBC_6", "pICMS_6"}},
        {"a payer without a billing e-mail: the line goes empty", kSubstituto, CaminhoCTe::Servidor, {}, {},
         {"emaildestinatario="}, {"emaildestinatario=f"}},
        {"2.00: a paper note picked up elsewhere names the pickup place after its CFOP", kLeiaute300,
         CaminhoCTe::Servidor, {kLeiaute200, kNotaRetiradaEmOutroLugar}, {}, {"nCFOP_141=5352", "cnpj_145=76417641000108",
         "xNome_147=Frigorifico Oeste Filial", "cMun_152=4204202", "uf_154=SC"}, {}},
        {"3.00: the same note without its pickup place", kLeiaute300, CaminhoCTe::Servidor,
         {kNotaRetiradaEmOutroLugar}, {}, {"nCFOP_141=5352"}, {"cnpj_145=", "xNome_147="}},
    };
    for (const CasoTX2& caso : casos) {
        SCOPED_TRACE(caso.nome);
        standIn.Db().StartTransaction();
        for (const QString& sql : caso.preparo)
            Executa(sql);
        const QStringList tx2 = Monta(caso.cte, caso.caminho);
        standIn.Db().Rollback();
        if (!caso.registros.isEmpty())
            EXPECT_EQ(Registros(tx2), caso.registros) << tx2.join(u'\n').toStdString();
        for (const QString& linha : caso.presentes)
            EXPECT_TRUE(tx2.contains(linha)) << linha.toStdString() << "\n" << tx2.join(u'\n').toStdString();
        for (const QString& prefixo : caso.ausentes)
            for (const QString& linha : tx2)
                EXPECT_FALSE(linha.startsWith(prefixo)) << linha.toStdString();
    }
}

TEST_F(TX2CTeTest, TheKeyComesFromTheViewAndTheTextIsKeptWithTheCTe)
{
    const QStringList tx2 = Monta(kCompleto);
    EXPECT_EQ(chave, Chave(kCompleto));
    EXPECT_EQ(tx2.first(), QStringLiteral("incluirCTe"));
    EXPECT_EQ(tx2.last(), QStringLiteral("emaildestinatario=fretes@carnesoeste.com.br"));
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(kCompleto);
    const QString gravado =
        standIn.Db().SelectRow(QStringLiteral("SELECT ARQUIVO_TX2 FROM VORNA_FIS.CTE WHERE ID_CTE = :ID"), params)
            .front()
            .toString();
    EXPECT_EQ(gravado, tx2.join(QStringLiteral("\r\n")));

    Executa(QStringLiteral("UPDATE VORNA_FIS.CTE SET CHAVE_ACESSO = NULL WHERE ID_CTE = 7601"));
    EXPECT_EQ(Falha(kCompleto), QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
}

// The emission and contingency times the server's clock stored are those
// instants at the offset of the CT-e's state, whatever the zone of the
// server's clock.
TEST_F(TX2CTeTest, EmissionAndContingencyTimesAreTheStoredInstantsAtTheStatesOffset)
{
    Executa(QStringLiteral("UPDATE VORNA_FIS.CTE SET DATA_EMISSAO = TO_DATE('18/12/2026 14:30:00', "
                           "'DD/MM/YYYY HH24:MI:SS'), CONTINGENCIA_DATA = TO_DATE('18/12/2026 14:00:00', "
                           "'DD/MM/YYYY HH24:MI:SS') WHERE ID_CTE = 7601"));
    const struct {
        const char* relogio;
        const char* fuso;
        const char* dhEmi;
        const char* dhCont;
    } casos[] = {
        {"UTC0", "-03:00", "dhEmi_13=2026-12-18T11:30:00-03:00", "dhCont_602=2026-12-18T11:00:00-03:00"},
        {"UTC0", "-04:00", "dhEmi_13=2026-12-18T10:30:00-04:00", "dhCont_602=2026-12-18T10:00:00-04:00"},
        {"<-03>3", "-03:00", "dhEmi_13=2026-12-18T14:30:00-03:00", "dhCont_602=2026-12-18T14:00:00-03:00"},
        {"<-03>3", "-04:00", "dhEmi_13=2026-12-18T13:30:00-04:00", "dhCont_602=2026-12-18T13:00:00-04:00"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.relogio) + " " + caso.fuso);
        const ne::testing::ScopedTimeZone zona(caso.relogio);
        data::Params params;
        params.CreateParam(data::ftString, QStringLiteral("FUSO")).SetAsString(QString::fromLatin1(caso.fuso));
        standIn.Db().ExecSQL(
            QStringLiteral("UPDATE VORNA_FIS.CTE_DADOS_EMISSAO SET FUSO_HORARIO = :FUSO WHERE ID_CTE_DADOS = 7601"),
            params);
        const QStringList tx2 = Monta(kCompleto);
        EXPECT_TRUE(tx2.contains(QString::fromLatin1(caso.dhEmi))) << caso.dhEmi;
        EXPECT_TRUE(tx2.contains(QString::fromLatin1(caso.dhCont))) << caso.dhCont;
    }
}

TEST_F(TX2CTeTest, ThePayerWithoutBillingEmailIsToldInRed)
{
    Monta(kSubstituto);
    const QStringList esperadas = {
        QStringLiteral("Email não enviado ao Tomador"),
        QStringLiteral("Informe o email do tipo Faturamento no cadastro de Entidade - Aba \"Email\""),
        QStringLiteral("Tomador: 64101 - Cooperativa Agroindustrial Vale do Itajaí")};
    EXPECT_EQ(log.Texts(), esperadas);
    for (const auto& linha : log.Lines())
        EXPECT_EQ(linha.color, ui::LogColor::Red);
}

// The technical note's published example: that CSRT with that key.
const QString kCsrtPublicado = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");

TEST_F(TX2CTeTest, TheTechniciansHashIsOfTheInstallationsCodeAndTheKeyAndNeedsTheCode)
{
    Executa(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1 WHERE CODIGO_EMPRESA = 1"));
    EXPECT_TRUE(Falha(kCompleto).contains(QStringLiteral("edoc/csrt"))) << Falha(kCompleto).toStdString();

    const testing::ScopedEnv estado("NE_EDOC_CSRT_SC", kCsrtPublicado.toLatin1());
    const QStringList tx2 = Monta(kCompleto, CaminhoCTe::Componente);
    EXPECT_TRUE(tx2.contains("hashCSRT_476=" + HashCSRT(kCsrtPublicado, Chave(kCompleto))));
    EXPECT_TRUE(tx2.contains(QStringLiteral("idCSRT_475=1")));
    // Called without a key, the hash is still of the key written.
    const QStringList semChave = Monta(kCompleto, CaminhoCTe::Componente, false);
    EXPECT_TRUE(semChave.contains("hashCSRT_476=" + HashCSRT(kCsrtPublicado, Chave(kCompleto))));
    for (const QString& linha : tx2 + log.Texts())
        EXPECT_FALSE(linha.contains(kCsrtPublicado)) << linha.toStdString();
}

TEST_F(TX2CTeTest, EarlierLayoutsWriteVehiclesDriversAndInsuranceAsRecords)
{
    Executa(QStringLiteral("UPDATE VORNA_FIS.CTE SET VERSAO_MODAL = '2.00' WHERE ID_CTE = 7604"));
    Executa(QStringLiteral("INSERT INTO VORNA_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, RESPONSAVEL, SEGURADORA, "
                           "APOLICE, AVERBACAO, VALOR_CARGA) VALUES (7601, 7604, 4, 'SEGURADORA SUL', '7600', "
                           "'AV7600', 0)"));
    const QStringList tx2 = Monta(kLeiaute300);
    EXPECT_EQ(Registros(tx2), (QStringList{"incluirCTe", "incluirInfNFe", "incluirinfQ", "incluirseg", "incluirveic",
                                           "incluirveic", "incluirmoto"}));
    // The trailer (no wheels of its own) goes before the truck.
    const int reboque = tx2.indexOf(QStringLiteral("placa_334=MLK2B76"));
    const int cavalo = tx2.indexOf(QStringLiteral("placa_334=MLK2A76"));
    EXPECT_GE(reboque, 0);
    EXPECT_LT(reboque, cavalo);
    for (const char* linha : {"versao_2=2.00", "renavam_333=003456789", "tpVeic_339=1", "tpRod_340=00",
                              "CNPJ_345=76017601000179", "RNTRC_346=00765432", "IE_348=255765432", "tpProp_350=2",
                              "CPF_355=76098765006", "nAver_302=AV7600", "xSeg_300=SEGURADORA SUL"})
        EXPECT_TRUE(tx2.contains(QString::fromLatin1(linha))) << linha;
    for (const QString& linha : tx2) {
        EXPECT_FALSE(linha.startsWith(u"vCarga_675=")) << "a cargo value of 0 is left out";
        EXPECT_FALSE(linha.startsWith(u"indIEToma_1406="));
    }
}

TEST_F(TX2CTeTest, BatchHeaderOnlyBeforeLayout400)
{
    QStringList linhas;
    const double primeiro = MontarLoteCTe(linhas, 1);
    EXPECT_TRUE(linhas.isEmpty());
    Executa(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET VERSAO_CTE_MODAL = '3.00' WHERE CODIGO_EMPRESA = 1"));
    const double segundo = MontarLoteCTe(linhas, 1);
    EXPECT_GT(segundo, primeiro);
    EXPECT_EQ(linhas, (QStringList{"incluirenviCTe", "idLote=" + QString::number(qint64(segundo)), "versao=3.00",
                                   "salvarenviCTe"}));
}

TEST(UfValidaCTe, TwoLetterStateCodesInAnyCaseOrNothing)
{
    for (const char* uf : {"", "SP", "sp", "ro", "FN", "Sc"})
        EXPECT_TRUE(UfValida(QString::fromLatin1(uf))) << uf;
    // "PM" and "MG" glued: only whole pairs count.
    for (const char* uf : {"PM", "XX", "S P", "S", "SPM", "PMG"})
        EXPECT_FALSE(UfValida(QString::fromLatin1(uf))) << uf;
}

struct CasoValidacao {
    const char* nome;
    QStringList preparo;
    bool valido;
    QStringList vermelhas;  // the red lines after the empty one
    QString preta;          // a black line, when one is expected
};

TEST_F(TX2CTeTest, ThePreSendCheckTellsEachFieldSefazWouldRefuse)
{
    const QString rotulo = QStringLiteral("12");
    const QString semVeiculos = "DELETE FROM VORNA_FIS.CTE_VEICULO WHERE ID_CTE = 7604";
    const QString leiaute200 = "UPDATE VORNA_FIS.CTE SET VERSAO_MODAL = '2.00' WHERE ID_CTE = 7604";
    const CasoValidacao casos[] = {
        {"the demo CT-e passes", {}, true, {}, {}},
        {"no vehicle: a black warning, still valid",
         {semVeiculos},
         true,
         {},
         "ERRO CTE: 12. É necessário informar um veículo."},
        {"a capacity of 7 digits, a wrong plate state and owner state",
         {leiaute200,
          "UPDATE VORNA_FIS.CTE_VEICULO SET CAPACIDADE_KG = 1234567, UF = 'PM' WHERE ID_CTE_VEICULO = 7602",
          "UPDATE VORNA_FIS.CTE_VEICULO SET PROPRIETARIO_UF = 'XX' WHERE ID_CTE_VEICULO = 7603"},
         false,
         // The trailer goes first, as its record does.
         {"ERRO TAG CTe 12.O campo UF do Proprietário do Veículo MLK2B76 está incorreto.",
          "ERRO TAG CTe 12.O campo Capacidade (KG) do Veículo MLK2A76 ultrapassou 6 caracteres.",
          "ERRO TAG CTe 12.O campo UF Placa do Veículo MLK2A76 está incorreto."},
         {}},
        {"a capacity of 6 digits passes",
         {leiaute200, "UPDATE VORNA_FIS.CTE_VEICULO SET CAPACIDADE_KG = 123456 WHERE ID_CTE_VEICULO = 7602"},
         true,
         {},
         {}},
        {"CST 20 with a reduction of 0.00 and no base",
         {"UPDATE VORNA_FIS.CTE_DADOS_EMISSAO SET ICMS_ALIQUOTA_REDUCAO = '0.00', ICMS_BASE_CALCULO = NULL "
          "WHERE ID_CTE_DADOS = 7604"},
         false,
         {"ERRO TAG CTe 12.O campo Alíquota Redução ICMS deverá ser preenchido.",
          "ERRO TAG CTe 12.O campo Base de Cálculo ICMS deverá ser preenchido."},
         {}},
        {"CST 00 without rate and value",
         {"UPDATE VORNA_FIS.CTE_DADOS_EMISSAO SET ICMS_CST = '00', ICMS_ALIQUOTA = NULL, ICMS_VALOR = NULL "
          "WHERE ID_CTE_DADOS = 7604"},
         false,
         {"ERRO TAG CTe 12.O campo Alíquota ICMS deverá ser preenchido.",
          "ERRO TAG CTe 12.O campo Valor Imposto ICMS deverá ser preenchido."},
         {}},
        {"CST 60 without the retained value",
         {"UPDATE VORNA_FIS.CTE_DADOS_EMISSAO SET ICMS_CST = '60', ICMS_VALOR = NULL WHERE ID_CTE_DADOS = 7604"},
         false,
         {"ERRO TAG CTe 12.O campo Valor Imposto ICMS deverá ser preenchido."},
         {}},
    };
    for (const CasoValidacao& caso : casos) {
        SCOPED_TRACE(caso.nome);
        standIn.Db().StartTransaction();
        for (const QString& sql : caso.preparo)
            Executa(sql);
        ui::RoadLog registro{semNinguem};
        EXPECT_EQ(ValidarCTe(rotulo, kLeiaute300, registro), caso.valido);
        standIn.Db().Rollback();
        QStringList vermelhas;
        QStringList pretas;
        for (const auto& linha : registro.Lines())
            (linha.color == ui::LogColor::Red ? vermelhas : pretas) << linha.text;
        if (caso.vermelhas.isEmpty()) {
            EXPECT_TRUE(vermelhas.isEmpty()) << vermelhas.join(u'\n').toStdString();
        } else {
            EXPECT_EQ(vermelhas, QStringList{QString()} + caso.vermelhas);
        }
        EXPECT_EQ(pretas, caso.preta.isEmpty() ? QStringList{} : QStringList{caso.preta});
    }
}

} // namespace
} // namespace ne::edoc::cte
