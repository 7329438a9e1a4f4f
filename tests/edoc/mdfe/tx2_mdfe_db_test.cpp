// The cargo manifest's TX2 text on the stand-in: a bare manifest of company
// 1 (ids 7910-7949 of the test's own) compared with the expected text, then
// each kind of record added to it and its lines checked; the technical
// notes' start dates against the server's clock.
#include "edoc/mdfe/tx2_mdfe.h"

#include "core/u_vorna_db.h"
#include "edoc/csrt_edoc.h"
#include "edoc/tx2.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"
#include "support/test_paths.h"

#include <QFile>

#include <gtest/gtest.h>

namespace ne::edoc::mdfe {
namespace {

constexpr double kMdfe = 7910;

QString Esperado(const char* nome)
{
    QFile arquivo(QString::fromUtf8(ne::testing::SourceDir()) + QStringLiteral("/tests/edoc/mdfe/esperado/") + QLatin1String(nome));
    EXPECT_TRUE(arquivo.open(QIODevice::ReadOnly)) << nome;
    return QString::fromUtf8(arquivo.readAll()).trimmed();
}

class TX2MDFeTest : public ::testing::Test {
protected:
    TX2MDFeTest()
    {
        Exec(QStringLiteral(
            "INSERT INTO VORNA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, MODELO_CODIGO_DOCUMENTO, SERIE, NUMERO_MDFE, "
            "SITUACAO_MDFE, SITUACAO_FECHAMENTO, FORMA_EMISSAO, CHAVE_ACESSO, DATA_EMISSAO, "
            "TOTAL_VALOR_MERCADORIA_TRANSP, TIPO_AMBIENTE, TIPO_EMITENTE, TIPO_TRANSPORTADOR, MODALIDADE_TRANSPORTE, "
            "PROCESSO_EMISSAO, PROCESSO_EMISSAO_VERSAO, UF_CARREGAMENTO_INICIAL, UF_DESCARREGAMENTO_FINAL, "
            "EMITENTE_CNPJ, EMITENTE_INSCRICAO_ESTADUAL, EMITENTE_RAZAO_SOCIAL, EMITENTE_NOME_FANTASIA, "
            "EMITENTE_ENDERECO, EMITENTE_ENDERECO_NUMERO, EMITENTE_BAIRRO, EMITENTE_MUNICIPIO_CODIGO, "
            "EMITENTE_MUNICIPIO_NOME, EMITENTE_CEP, EMITENTE_UF, EMITENTE_UF_CODIGO_IBGE, EMITENTE_FONE, "
            "TOTAL_UNIDADE_MEDIDA_CARGA, TOTAL_PESO_BRUTO_CARGA, TIPO_CARGA, PRODUTO_PREDOMINANTE, "
            "ID_CLASSIFICACAO_FISCAL, CEP_INICIAL, CEP_FINAL, RNTRC, VEICULO1_CODIGO, VEICULO1_PLACA, VEICULO1_TARA, "
            "VEICULO1_CAPACIDADEKG, VEICULO1_CAPACIDADEM3, VEICULO1_OUTRO_PROPRIETARIO, VEICULO1_TIPO_RODADO, "
            "VEICULO1_TIPO_CARROCERIA, VEICULO1_UF) VALUES (7910, 1, '58', '1', 7910, 'D', 'F', 1, :CHAVE, "
            "TO_DATE('18/12/2026 14:30:00', 'DD/MM/YYYY HH24:MI:SS'), 2800, 2, 2, 'ETC', 1, 0, 'VORNA 1.0', 'SC', "
            "'PR', '11222333000181', '123456789', 'Frigorífico Serra Azul Ltda', 'Serra Azul', 'Rodovia SC 283', "
            "'KM 4', 'Distrito Industrial', 4204202, 'CHAPECÓ', '89800-000', 'SC', 42, '4933211000', '01', "
            "12500.5, 3, 'CARNE BOVINA RESFRIADA', 2, '89800-000', '80010-000', '4455667', 'CV01', 'RQW2B34', "
            "9800, 24000, 80, 0, '03', '02', 'SC')"),
             {{"CHAVE", kChave}});
    }

    void Exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {})
    {
        data::Params params;
        for (const auto& [nome, valor] : valores) {
            data::Param& p = params.CreateParam(valor.typeId() == QMetaType::QString ? data::ftString : data::ftFloat,
                                                QString::fromLatin1(nome));
            if (valor.typeId() == QMetaType::QString)
                p.SetAsString(valor.toString());
            else
                p.SetAsFloat(valor.toDouble());
        }
        standIn.Db().ExecSQL(sql, params);
    }

    QStringList Monta(double lote = 41)
    {
        TMDFe mdfe;
        mdfe.id_mdfe = kMdfe;
        montarTX2MDFe(mdfe, lote);
        EXPECT_EQ(mdfe.chave_acesso, kChave);
        return mdfe.MDFe;
    }
    // The lines after the main record and the road modal's record.
    QStringList Registros(const QStringList& texto, const QString& abre)
    {
        const qsizetype de = texto.indexOf(abre);
        return de < 0 ? QStringList() : texto.mid(de);
    }
    // The document of a kind unloaded in a city.
    void Documento(int id, int modelo, int cidade, const QString& chave)
    {
        Exec(QStringLiteral("INSERT INTO VORNA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, "
                            "MUNICIPIO_DESCARREGAMENTO_ID, CHAVE_ACESSO) VALUES (:ID, 7910, :MODELO, :CIDADE, :CHAVE)"),
             {{"ID", id}, {"MODELO", modelo}, {"CIDADE", cidade}, {"CHAVE", chave}});
    }
    // The 2021.001 note's start for company 1 in homologation.
    void InicioNota2021001(const QDateTime& inicio)
    {
        data::Params params;
        params.CreateParam(data::ftDateTime, QStringLiteral("D")).SetAsDateTime(inicio);
        standIn.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_PDV.VIGENCIA_NOTA_TECNICA (CODIGO, VERSAO, AMBIENTE, "
                                            "CODIGO_EMPRESA, DATA_VIGENCIA) VALUES ('2021.001', 1.01, 'H', 1, :D)"),
                             params);
    }

    const QString kChave = QStringLiteral("42261211222333000181580010000079101000079107");
    test::StandInDb standIn;
};

TEST_F(TX2MDFeTest, ABareManifestIsItsHeaderAndRoadModalAndIsStored)
{
    // The server's clock in the zone of the issuer's state (SC, -03:00).
    const ne::testing::ScopedTimeZone zona("<-03>3");
    const QStringList texto = Monta();
    const QString esperado = Esperado("simples.tx2").replace(QStringLiteral("@CHAVE@"), kChave).replace(
        QStringLiteral("@FUSO@"), QStringLiteral("-03:00"));
    EXPECT_EQ(texto.join(u'\n'), esperado);
    const std::vector<QVariant> gravado = standIn.Db().SelectRow(
        QStringLiteral("SELECT ARQUIVO_TX2 FROM VORNA_FIS.MDFE WHERE ID_MDFE = 7910"), {});
    EXPECT_EQ(gravado[0].toString(), tx2::Texto(texto));
}

// The emission the server's clock stored at 14:30 is that instant at the
// issuer's state's offset, whatever the zone of the server's clock.
TEST_F(TX2MDFeTest, TheEmissionTimeIsTheStoredInstantAtTheIssuersStateOffset)
{
    const struct {
        const char* relogio;
        const char* uf;
        const char* dhEmi;
    } casos[] = {
        {"UTC0", "SC", "dhEmi_14=2026-12-18T11:30:00-03:00"},
        {"UTC0", "MT", "dhEmi_14=2026-12-18T10:30:00-04:00"},
        {"<-03>3", "MT", "dhEmi_14=2026-12-18T13:30:00-04:00"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.relogio) + " " + caso.uf);
        const ne::testing::ScopedTimeZone zona(caso.relogio);
        data::Params params;
        params.CreateParam(data::ftString, QStringLiteral("UF")).SetAsString(QString::fromLatin1(caso.uf));
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDFE SET EMITENTE_UF = :UF WHERE ID_MDFE = 7910"), params);
        EXPECT_TRUE(Monta().contains(QString::fromLatin1(caso.dhEmi))) << caso.dhEmi;
    }
}

TEST_F(TX2MDFeTest, DocumentsGoUnderTheirUnloadingMunicipalityByIbgeCode)
{
    Documento(7911, 3, 4202404, QStringLiteral("NFE-A"));
    Documento(7912, 1, 4106902, QStringLiteral("CTE-A"));
    Documento(7913, 3, 4202404, QStringLiteral("NFE-B"));
    Exec(QStringLiteral("UPDATE VORNA_FIS.MDFE SET EMITENTE_COMPLEMENTO = NULL, TOTAL_QUANTIDADE_NFE = 2, "
                        "TOTAL_QUANTIDADE_CTE = 1 WHERE ID_MDFE = 7910"));
    const QStringList texto = Monta();
    EXPECT_FALSE(texto.filter(QStringLiteral("xCpl_33")).size()) << "a null complement writes no line";
    EXPECT_TRUE(texto.contains(QStringLiteral("qNFe_71=2")));
    EXPECT_FALSE(texto.filter(QStringLiteral("qCT_70")).size()) << "a zero count writes no line";
    const qsizetype rodo = texto.indexOf(QStringLiteral("incluirRodo"));
    EXPECT_EQ(texto.mid(texto.indexOf(QStringLiteral("salvarenviMDFe")) + 1,
                        rodo - texto.indexOf(QStringLiteral("salvarenviMDFe")) - 1),
              (QStringList{"incluirinfMunDescarga", "cMunDescarga_46=4106902", "xMunDescarga_47=CURITIBA",
                           "incluirinfCTe", "chCTe_49=CTE-A", "salvarinfCTe", "salvarinfMunDescarga",
                           "incluirinfMunDescarga", "cMunDescarga_46=4202404", "xMunDescarga_47=BLUMENAU",
                           "incluirinfNFe", "chNFe_58=NFE-A", "salvarinfNFe", "incluirinfNFe", "chNFe_58=NFE-B",
                           "salvarinfNFe", "salvarinfMunDescarga"}));
}

TEST_F(TX2MDFeTest, TrailersComeFromTheSlotsThatHaveACode)
{
    Exec(QStringLiteral("UPDATE VORNA_FIS.MDFE SET VEICULO2_CODIGO = 'R2', VEICULO2_PLACA = 'AAA1B22', "
                        "VEICULO2_TARA = 7000, VEICULO2_OUTRO_PROPRIETARIO = 1, VEICULO2_PROPRIETARIO_TIPO = 'F', "
                        "VEICULO2_PROPRIETARIO_CPF_CNPJ = '79079079006', VEICULO2_PROPRIETARIO_RNTC = '1234', "
                        "VEICULO2_PROPRIETARIO_NOME = 'JOSÉ', VEICULO2_TIPO_CARROCERIA = '02', VEICULO2_UF = 'SC', "
                        "VEICULO4_CODIGO = 'R4', VEICULO4_PLACA = 'CCC3D44', VEICULO4_OUTRO_PROPRIETARIO = 0, "
                        "VEICULO4_PROPRIETARIO_TIPO = 'J', VEICULO4_PROPRIETARIO_CPF_CNPJ = '79111222000131', "
                        "VEICULO4_UF = 'PR' WHERE ID_MDFE = 7910"));
    EXPECT_EQ(Registros(Monta(), QStringLiteral("incluirveicReboque")),
              (QStringList{"incluirveicReboque", "cInt_rodo_16=R2", "placa_rodo_17=AAA1B22", "tara_rodo_18=7000",
                           "CPF_rodo_37=79079079006", "RNTRC_rodo_22=00001234", "xNome_rodo_39=JOSÉ", "tpProp_42=2",
                           "tpCar_rodo_43=02", "UF_rodo_44=SC", "salvarveicReboque", "incluirveicReboque",
                           "cInt_rodo_16=R4", "placa_rodo_17=CCC3D44", "UF_rodo_44=PR", "salvarveicReboque"}));
}

TEST_F(TX2MDFeTest, AVoucherKeepsTheContractingPartyOutAndTheNoteTurnsItsFieldsOn)
{
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.MDFE_CONTRATANTE (ID_MDFE_CONTRATANTE, ID_MDFE, CNPJ_CONTRATANTE, "
                        "NOME_CONTRATANTE, NUMERO_CONTRATO) VALUES (7910, 7910, '79333444000107', 'ATACADO', 'C-1')"));
    QStringList texto = Monta();
    EXPECT_EQ(Registros(texto, QStringLiteral("INCLUIRINFCONTRATANTE")),
              (QStringList{"INCLUIRINFCONTRATANTE", "CNPJ_rodo_173=79333444000107", "xNome_210=ATACADO",
                           "NroContrato_219=C-1", "SALVARINFCONTRATANTE"}))
        << "2022.001 is in force: the contract number goes";

    Exec(QStringLiteral("INSERT INTO VORNA_FIS.MDFE_VALE_PEDAGIO (ID_MDFE_VALE_PEDAGIO, ID_MDFE, "
                        "VALE_PEDAGIO_FORNECEDOR_CNPJ, VALOR, TIPO, COMBINACAO_VEICULAR) VALUES "
                        "(7910, 7910, '79222333000105', 86.4, '01', 6)"));
    texto = Monta();
    EXPECT_TRUE(Registros(texto, QStringLiteral("INCLUIRINFCONTRATANTE")).isEmpty());
    EXPECT_EQ(Registros(texto, QStringLiteral("incluirdisp")),
              (QStringList{"incluirdisp", "CNPJForn_rodo_25=79222333000105", "vValePed_rodo_71=86.40",
                           "tpValePed_rodo_212=01", "salvardisp"}));
    EXPECT_TRUE(texto.contains(QStringLiteral("CATEGCOMBVEIC_RODO_213=06")));

    // Before the 2021.001 note the voucher's type and the combination stay out.
    InicioNota2021001(core::DataHoraServidor().addDays(1));
    texto = Monta();
    EXPECT_FALSE(texto.filter(QStringLiteral("tpValePed_rodo_212")).size());
    EXPECT_FALSE(texto.filter(QStringLiteral("CATEGCOMBVEIC_RODO_213")).size());
}

TEST_F(TX2MDFeTest, APixKeyReplacesTheBankOnlyUnderTheNote)
{
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.MDFE_PAGAMENTO_FRETE (ID_MDFE_PAGAMENTO_FRETE, ID_MDFE, "
                        "ID_RESPONSAVEL_PAGAMENTO, VALOR_CONTRATO, TIPO_PAGAMENTO, CHAVE_PIX, CODIGO_BANCO, AGENCIA, "
                        "DIGITO_AGENCIA, VALOR_ADIANTAMENTO) VALUES (7910, 7910, 7901, 1850, 1, 'pix@serra.com', "
                        "'1', '3456', '7', 300)"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.MDFE_PAGAMENTO_PRAZO (ID_MDFE_PAGAMENTO_PRAZO, "
                        "ID_MDFE_PAGAMENTO_FRETE, DATA_VENCIMENTO, VALOR_CONTRATO) VALUES "
                        "(7911, 7910, TO_DATE('20/01/2027', 'DD/MM/YYYY'), 775)"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.MDFE_PAGAMENTO_PRAZO (ID_MDFE_PAGAMENTO_PRAZO, "
                        "ID_MDFE_PAGAMENTO_FRETE, DATA_VENCIMENTO, VALOR_CONTRATO) VALUES "
                        "(7912, 7910, TO_DATE('05/01/2027', 'DD/MM/YYYY'), 775)"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.MDFE_COMPONENTES_PAG_FRETE (ID_MDFE_COMPONENTES_PAG_FRETE, "
                        "ID_MDFE_PAGAMENTO_FRETE, TIPO_COMPONENTE, VALOR_COMPONENTE, DESCRICAO) VALUES "
                        "(7910, 7910, 1, 86.4, 'PEDÁGIO')"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.MDFE_COMPONENTES_PAG_FRETE (ID_MDFE_COMPONENTES_PAG_FRETE, "
                        "ID_MDFE_PAGAMENTO_FRETE, TIPO_COMPONENTE, VALOR_COMPONENTE, DESCRICAO) VALUES "
                        "(7911, 7910, 42, 5, 'DESCONHECIDO')"));
    EXPECT_EQ(Registros(Monta(), QStringLiteral("incluirinfPag")),
              (QStringList{"incluirinfPag", "xnome_185=TRANSPORTES CHAPECÓ LTDA", "CNPJ_187=79555666000166",
                           "vContrato_189=1850.00", "indPag_190=1", "PIX_215=pix@serra.com", "vAdiant_216=300.00",
                           "tpAntecip_218=0", "salvarinfPag", "incluirComp", "tpComp_194=01", "vComp_195=86.40",
                           "xComp_196=PEDÁGIO", "salvarComp", "incluirinfPrazo", "nParcela_197=001",
                           "dVenc_198=2027-01-05", "vParcela_199=775.00", "salvarinfPrazo", "incluirinfPrazo",
                           "nParcela_197=002", "dVenc_198=2027-01-20", "vParcela_199=775.00", "salvarinfPrazo"}));

    InicioNota2021001(core::DataHoraServidor().addDays(1));
    const QStringList semNota = Registros(Monta(), QStringLiteral("incluirinfPag"));
    EXPECT_FALSE(semNota.filter(QStringLiteral("PIX_215")).size());
    EXPECT_TRUE(semNota.contains(QStringLiteral("codBanco_191=001")));
    EXPECT_TRUE(semNota.contains(QStringLiteral("codAgencia_192=34567")));
}

TEST_F(TX2MDFeTest, InsuranceEndorsementsWeightAndTheTechniciansHash)
{
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.MDFE_SEGURO (ID_MDFE_SEGURO, ID_MDFE, RESPONSAVEL_SEGURO, "
                        "NOME_SEGURADORA, NUMERO_APOLICE) VALUES (7910, 7910, 5, 'PLANALTO', 'AP1')"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, "
                        "NUMERO_AVERBACAO) VALUES (7910, 7910, '   ')"));
    Exec(QStringLiteral("UPDATE VORNA_FIS.MDFE SET TOTAL_PESO_BRUTO_CARGA = 0 WHERE ID_MDFE = 7910"));
    QStringList texto = Monta();
    EXPECT_EQ(Registros(texto, QStringLiteral("incluirseg")),
              (QStringList{"incluirseg", "respSeg_153=2", "xSeg_156=PLANALTO", "nApol_158=AP1", "salvarseg"}))
        << "a blank endorsement writes no NAVER record";
    EXPECT_TRUE(texto.contains(QStringLiteral("qCarga_75=0.0001")));
    EXPECT_FALSE(texto.filter(QStringLiteral("CSRT")).size());

    Exec(QStringLiteral("UPDATE VORNA_FIS.MDFE_SEGURO_AVERBACAO SET NUMERO_AVERBACAO = '77' WHERE "
                        "ID_MDFE_SEGURO_AVERBACAO = 7910"));
    Exec(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1 WHERE CODIGO_EMPRESA = 1"));
    {
        testing::ScopedEnv semCodigo("NE_EDOC_CSRT", "");
        testing::ScopedEnv semCodigoSC("NE_EDOC_CSRT_SC", "");
        EXPECT_THROW(ExigeCodigoCSRTMDFe(kMdfe), std::runtime_error);
    }
    testing::ScopedEnv codigo("NE_EDOC_CSRT", "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    texto = Monta();
    EXPECT_TRUE(texto.contains(QStringLiteral("nAver_159=77")));
    EXPECT_TRUE(texto.contains(QStringLiteral("idCSRT_183=1")));
    const QString hash = HashCSRT(QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"), kChave);
    EXPECT_EQ(hash.size(), 28);
    EXPECT_TRUE(texto.contains(QStringLiteral("hashCSRT_184=") + hash));
}

TEST_F(TX2MDFeTest, AManifestWithoutAKeyIsNotBuilt)
{
    Exec(QStringLiteral("UPDATE VORNA_FIS.MDFE SET CHAVE_ACESSO = NULL WHERE ID_MDFE = 7910"));
    TMDFe mdfe;
    mdfe.id_mdfe = kMdfe;
    try {
        montarTX2MDFe(mdfe, 1);
        FAIL() << "built without a key";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Atenção! A Chave de acesso não foi gerada corretamente!");
    }
}

TEST_F(TX2MDFeTest, ANoteIsInForceFromAfterItsStartToTheServersNow)
{
    const QDateTime agora = core::DataHoraServidor();
    const QDateTime hojeZeroHora(agora.date(), QTime(0, 0));
    struct Caso {
        QDateTime inicio;
        int ambiente;
        bool vigente;
    };
    const Caso casos[] = {
        {QDateTime(QDate(2021, 1, 1), QTime(0, 0)), 2, false},
        {QDateTime(QDate(2021, 1, 2), QTime(0, 0)), 2, true},
        {agora.addDays(1), 2, false},
        {hojeZeroHora, 2, true},
        // Production asks its own letter: the seeded date of "P" holds.
        {agora.addDays(1), 1, true},
    };
    for (const Caso& c : casos) {
        standIn.Db().ExecSQL(QStringLiteral("DELETE FROM VORNA_PDV.VIGENCIA_NOTA_TECNICA WHERE CODIGO_EMPRESA = 1"));
        InicioNota2021001(c.inicio);
        Exec(QStringLiteral("UPDATE VORNA_FIS.MDFE SET TIPO_AMBIENTE = :A WHERE ID_MDFE = 7910"), {{"A", c.ambiente}});
        EXPECT_EQ(notaTecnicaVigente(QStringLiteral("2021.001"), 1.01, kMdfe), c.vigente)
            << c.inicio.toString(Qt::ISODate).toStdString() << " ambiente " << c.ambiente;
    }
    EXPECT_FALSE(notaTecnicaVigente(QStringLiteral("2021.001"), 1.01, 7949)) << "an unknown manifest";
    Exec(QStringLiteral("UPDATE VORNA_FIS.MDFE SET MODELO_CODIGO_DOCUMENTO = NULL WHERE ID_MDFE = 7910"));
    ASSERT_TRUE(buscarEmpresaModeloMDFe(kMdfe));
    EXPECT_EQ(buscarEmpresaModeloMDFe(kMdfe)->modelo, QStringLiteral("58"));
}

} // namespace
} // namespace ne::edoc::mdfe
