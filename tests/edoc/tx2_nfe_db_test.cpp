// The TX2 of the company's own NF-e built from the stand-in's demo notes on
// both roads: the header, billing, references, remarks and e-mail lines the
// queries decide, the checks that stop a note before it is sent, the
// responsible technician's hash, and the lot helpers.
#include "edoc/csrt_edoc.h"
#include "edoc/nfe/tx2_nfe.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/prompts.h"
#include "support/scoped_env.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

namespace ne::edoc::nfe {
namespace {

constexpr int kVendaCartao = 9000501;
constexpr int kEntradaImportacao = 9000502;
constexpr int kDevolucao = 9000503;
constexpr int kCombustivel = 9000505;
constexpr int kHomologacao = 9000506;
constexpr int kCompraGovernamental = 9000601;
constexpr int kCombustiveisMonofasicos = 9000603;

const QString kTextoHomologacao = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");

class TX2NFeTest : public ::testing::Test {
protected:
    void Executa(const QString& sql, data::Params params = {}) { standIn.Db().ExecSQL(sql, params); }

    QStringList Monta(int idNota, CaminhoEmissao caminho = CaminhoEmissao::Servidor)
    {
        TNFe nota;
        nota.id_nota = idNota;
        OpcoesTX2NFe opcoes;
        opcoes.caminho = caminho;
        MontarTX2NFe(nota, opcoes, log);
        chave = nota.chave_acesso;
        return *nota.NFe;
    }

    QString Falha(int idNota)
    {
        try {
            Monta(idNota);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    QString ChaveGravada(int idNota)
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(idNota);
        return standIn.Db()
            .SelectRow(QStringLiteral("SELECT CHAVE_ACESSO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
                       params)
            .front()
            .toString();
    }

    test::StandInDb standIn;
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog log{semNinguem};
    QString chave;
};

struct CasoTX2 {
    const char* nome;
    int nota;
    CaminhoEmissao caminho;
    QStringList presentes;  // whole lines
    QStringList ausentes;   // line prefixes
};

TEST_F(TX2NFeTest, DemoNotesWriteWhatTheirQueriesDecide)
{
    const CasoTX2 casos[] = {
        {"two instalments, the first due today: invoice, then 001 and 002; remark as plain fields; recipient and "
         "carrier e-mails",
         kVendaCartao,
         CaminhoEmissao::Servidor,
         {"nFat_Y03=8501", "vOrig_Y04=400.00", "vDesc_Y05=0.00", "vLiq_Y06=400.00", "nDup_Y08=001",
          "vDup_Y10=200.00", "nDup_Y08=002", "xCampo_Z05=Filial", "xTexto_Z06=FILIAL BLUMENAU",
          "infCpl_Z03=PEDIDO 9000501 CARTAO EM DUAS PARCELAS", "CNPJ_E02=90005010000102", "INCLUIRPARTE=AUTXML",
          "CNPJ_GA02=90005070000125", "EmailDestinatario=compras@boacarne.com.br,fiscal@boacarne.com.br",
          "EmailCCo=cte@transvale.com.br", "Assunto=NOTA FISCAL ELETRÔNICA : 8501",
          "Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica ", "AnexaPDF=1", "SALVAR"},
         {"CPF_E03=", "idEstrangeiro_E03a=", "impressora=", "hashCSRT_ZD09=", "INCLUIRPARTE=OBSCONT", "Nref"}},
        {"the component path: every remark as an OBSCONT part, no e-mail line without the e-mail road",
         kVendaCartao,
         CaminhoEmissao::Componente,
         {"INCLUIRPARTE=OBSCONT", "xCampo_Z05=Filial", "SALVARPARTE=OBSCONT"},
         {"EmailDestinatario=", "AnexaPDF="}},
        {"one instalment due on the issue date: the invoice alone", kCombustivel, CaminhoEmissao::Servidor,
         {"nFat_Y03=95005", "vOrig_Y04=1200.00", "vBC_W03=0.00"}, {"nDup_Y08=", "dVenc_Y09="}},
        {"a foreign supplier: an empty CNPJ and its own document, no state registration", kEntradaImportacao,
         CaminhoEmissao::Servidor,
         {"CNPJ_E02=", "idEstrangeiro_E03a=US-77410", "UF_E12=EX", "cMun_E10=9999999", "cPais_E14=2496",
          "indIEDest_E16a=9", "tpNF_B11=0", "idDest_B11a=3", "indIntermed_b25c=0"},
         {"CPF_E03=", "IE_E17=", "nFat_Y03="}},
        {"one key through the returned notes and the typed documents: one Nref", kDevolucao,
         CaminhoEmissao::Componente, {"finNFe_B25=4", "indPres_B25b=9", "indIntermed_b25c=0"}, {}},
        {"only the carrier's e-mail: in EmailDestinatario", kDevolucao, CaminhoEmissao::Servidor,
         {"EmailDestinatario=cte@transvale.com.br", "AnexaPDF=1"}, {"EmailCCo="}},
        {"an indirect export refers to the entry note of its goods", 9000504, CaminhoEmissao::Servidor,
         {"INCLUIRPARTE=Nref", "vBC_W03=0.00", "vICMS_W04=0.00"}, {"nFat_Y03="}},
        {"a homologation company's recipient", kHomologacao, CaminhoEmissao::Servidor,
         {"xNome_E04=" + kTextoHomologacao, "tpAmb_B24=2", "CNPJ_C02=11222333000262"}, {}},
    };
    for (const CasoTX2& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QStringList tx2 = Monta(caso.nota, caso.caminho);
        EXPECT_EQ(tx2.front(), QStringLiteral("INCLUIR"));
        EXPECT_EQ(tx2.back(), QStringLiteral("SALVAR"));
        EXPECT_TRUE(tx2.contains("ID_A03=NFe" + ChaveGravada(caso.nota)));
        EXPECT_EQ(chave, ChaveGravada(caso.nota));
        for (const QString& linha : caso.presentes)
            EXPECT_TRUE(tx2.contains(linha)) << linha.toStdString();
        for (const QString& prefixo : caso.ausentes)
            for (const QString& linha : tx2)
                EXPECT_FALSE(linha.startsWith(prefixo)) << linha.toStdString();
        for (const QString& linha : tx2)
            EXPECT_FALSE(linha.endsWith(u'=') && linha != u"CNPJ_E02=") << "null written: " << linha.toStdString();
    }
}

TEST_F(TX2NFeTest, AKeyFoundByTwoReferenceQueriesIsReferencedOnce)
{
    const QString devolvida = ChaveGravada(1);
    for (const CaminhoEmissao caminho : {CaminhoEmissao::Componente}) {
        const QStringList tx2 = Monta(kDevolucao, caminho);
        EXPECT_EQ(tx2.count("refNFe_BA02=" + devolvida), 1);
        EXPECT_EQ(tx2.count(QStringLiteral("INCLUIRPARTE=Nref")), 1);
    }
    // The list the queries skip is gone once the note is written.
    EXPECT_EQ(standIn.Db()
                  .SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA.CLAUSULA_IN WHERE CHAVE = 33"), {})
                  .front()
                  .toInt(),
              0);
}

// The fields of each Nref part, in the order written.
std::vector<QStringList> PartesNref(const QStringList& tx2)
{
    std::vector<QStringList> partes;
    for (qsizetype i = 0; i < tx2.size(); ++i)
        if (tx2[i] == u"INCLUIRPARTE=Nref") {
            QStringList campos;
            while (++i < tx2.size() && tx2[i] != u"SALVARPARTE=Nref")
                campos << tx2[i];
            partes.push_back(campos);
        }
    return partes;
}

// A statement preparing a case, with the values it binds.
struct Passo {
    Passo(const char* texto) : sql(QString::fromUtf8(texto)) {}
    Passo(QString texto, data::Params valores = {}) : sql(std::move(texto)), params(std::move(valores)) {}
    QString sql;
    data::Params params;
};

struct CasoReferencia {
    const char* nome;
    int nota;
    std::vector<Passo> preparo;
    QStringList parte;  // the Nref part expected; empty: the note adds none
};

TEST_F(TX2NFeTest, NotesWithoutAKeyAreReferredToAsPaperOrProducerNotes)
{
    // Returned or complemented notes: the company's own paper note of series
    // "U", a supplier's producer note, a natural person's common note, and
    // its own NF-e still waiting for SEFAZ.
    Executa(QStringLiteral(
        "INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, SIMPLES_NACIONAL, "
        "CPF_CNPJ, CODIGO_MUNICIPIO, UF) VALUES (9000591, 9000591, 'JOAO DA SILVA', 'F', 1, 0, '123.456.789-09', "
        "'4108304', 'PR')"));
    const QString nota = QStringLiteral(
        "INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, TIPO_DOCUMENTO, "
        "ID_ENTIDADE_DEST, ID_MODELO_DOCUMENTO_EFD, ESPECIE, SERIE, NUMERO_DOCUMENTO, DATA_EMISSAO) VALUES "
        "(:ID, 1, :EMITENTE, 'F', :TIPO, :DESTINATARIO, 1, :ESPECIE, :SERIE, :NUMERO, "
        "TO_DATE('2026-03-05', 'YYYY-MM-DD'))");
    const auto notaDe = [&](int id, int emitente, int destinatario, const char* especie, const char* serie,
                            int numero) {
        Executa(nota, ne::test::Valores({{"ID", id},
                                         {"EMITENTE", emitente},
                                         {"TIPO", emitente},
                                         {"DESTINATARIO", destinatario},
                                         {"ESPECIE", QString::fromLatin1(especie)},
                                         {"SERIE", QString::fromLatin1(serie)},
                                         {"NUMERO", numero}}));
    };
    notaDe(9000581, 1, 9000513, "NF", "U", 321);
    notaDe(9000582, 0, 9000513, "NFP", "002", 4512);
    notaDe(9000583, 0, 9000591, "NF", "1", 77);
    const auto devolve = [](int devolvida) {
        return Passo(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL_DEVOLUCAO (ID_NOTA_FISCAL, "
                                    "ID_NOTA_FISCAL_DEVOLVIDA) VALUES (9000503, :DEVOLVIDA)"),
                     ne::test::Valores({{"DEVOLVIDA", devolvida}}));
    };
    // A rural property of its own in Rio Grande do Sul, and the import entry
    // standing for a producer's purchase with its documents.
    Executa(QStringLiteral(
        "INSERT INTO VORNA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, INSCRICAO_PRODUTOR, "
        "CNPJ_PROPRIEDADE, UF) VALUES (9000612, 'FAZENDA SANGA FUNDA', '431/0012345', '90.006.120/0001-80', 'RS')"));
    Executa(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = 9000502 WHERE ID_NOTA_FISCAL = 9000502"));
    const QString kChaveProdutor = QStringLiteral("43260390006120000180550010000000561000000560");
    const auto documento = [&](int id, const char* tipo) {
        return Passo(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, "
                                    "SEQUENCIAL_NOTA_ENTRADA, TIPO, CHAVE_ACESSO) VALUES (:ID, 9000502, :TIPO, :CHAVE)"),
                     ne::test::Valores({{"ID", id}, {"TIPO", QString::fromLatin1(tipo)}, {"CHAVE", kChaveProdutor}}));
    };
    const auto complementa = [](int finalidade, int destinatario) {
        return Passo(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET FINALIDADE_EMISSAO = :FINALIDADE, "
                                    "ID_NOTA_FISCAL_COMPLEMENTADA = 9000582, ID_ENTIDADE_DEST = :DESTINATARIO "
                                    "WHERE ID_NOTA_FISCAL = 9000502"),
                     ne::test::Valores({{"FINALIDADE", finalidade}, {"DESTINATARIO", destinatario}}));
    };
    const CasoReferencia casos[] = {
        {"a return of the company's own paper note: model 01, a series of letters as 0",
         kDevolucao,
         {devolve(9000581)},
         {"cUF_BA04=42", "AAMM_BA05=2603", "CNPJ_BA06=11222333000181", "mod_BA07=01", "serie_BA08=0",
          "nNF_BA09=321"}},
        {"a return of a supplier's producer note: model 04, its state registration",
         kDevolucao,
         {devolve(9000582)},
         {"cUF_BA11=42", "AAMM_BA12=2603", "CNPJ_BA13=90005030000183", "IE_BA15=255000002", "mod_BA16=04",
          "serie_BA17=2", "nNF_BA18=4512"}},
        {"a return of a natural person's common note: CPF, ISENTO, model 01",
         kDevolucao,
         {devolve(9000583)},
         {"cUF_BA11=41", "AAMM_BA12=2603", "CPF_BA14=12345678909", "IE_BA15=ISENTO", "mod_BA16=01", "serie_BA17=1",
          "nNF_BA18=77"}},
        {"a return of the company's own NF-e not yet authorised: not referred to", kDevolucao, {devolve(9000501)}, {}},
        {"a complementary entry note of the supplier's paper note: a paper note",
         kEntradaImportacao,
         {complementa(2, 9000513)},
         {"cUF_BA04=42", "AAMM_BA05=2603", "CNPJ_BA06=90005030000183", "mod_BA07=01", "serie_BA08=2",
          "nNF_BA09=4512"}},
        {"an adjustment entry note: a producer note",
         kEntradaImportacao,
         {complementa(3, 9000513)},
         {"cUF_BA11=42", "AAMM_BA12=2603", "CNPJ_BA13=90005030000183", "IE_BA15=255000002", "mod_BA16=04",
          "serie_BA17=2", "nNF_BA18=4512"}},
        {"a producer's paper note taken in without state registration: ISENTO, model 6 as 04, a series of "
         "letters as 0",
         kEntradaImportacao,
         {"INSERT INTO VORNA_NFE.NOTA_FISCAL_PRODUTOR (ID_NOTA_FISCAL, SEQUENCIA, CODIGO_UF, DATA_EMISSAO, "
          "DOCUMENTO_PRODUTOR, MODELO, SERIE, NUMERO) VALUES (9000502, 1, 41, TO_DATE('2026-03-05', 'YYYY-MM-DD'), "
          "'123.456.789-09', 6, 'A', 55)"},
         {"cUF_BA11=41", "AAMM_BA12=2603", "CPF_BA14=12345678909", "IE_BA15=ISENTO", "mod_BA16=04", "serie_BA17=0",
          "nNF_BA18=55"}},
        {"a complementary note of another supplier's note: no reference",
         kEntradaImportacao,
         {complementa(2, 9000514)},
         {}},
        {"a producer's note of a rural property with a CNPJ: the property's state, CNPJ and registration",
         kEntradaImportacao,
         {"INSERT INTO VORNA_NFE.NOTA_FISCAL_PRODUTOR (ID_NOTA_FISCAL, SEQUENCIA, CODIGO_UF, DATA_EMISSAO, "
          "DOCUMENTO_PRODUTOR, MODELO, SERIE, NUMERO, ID_PROPRIEDADE_RURAL) VALUES (9000502, 1, 41, "
          "TO_DATE('2026-03-05', 'YYYY-MM-DD'), '123.456.789-09', 4, '1', 56, 9000612)"},
         {"cUF_BA11=43", "AAMM_BA12=2603", "CNPJ_BA13=90006120000180", "IE_BA15=4310012345", "mod_BA16=04",
          "serie_BA17=1", "nNF_BA18=56"}},
        {"the entry's producer document with a key: by key", kEntradaImportacao, {documento(9000641, "P")},
         {"refNFe_BA02=" + kChaveProdutor}},
        {"the same key also in the producer-note list: referred to once",
         kEntradaImportacao,
         {documento(9000641, "P"),
          Passo(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL_PRODUTOR (ID_NOTA_FISCAL, SEQUENCIA, CHAVE_ACESSO) "
                               "VALUES (9000502, 1, :CHAVE)"),
                ne::test::Valores({{"CHAVE", kChaveProdutor}}))},
         {"refNFe_BA02=" + kChaveProdutor}},
        {"a document of another kind: no reference", kEntradaImportacao, {documento(9000641, "N")}, {}},
        {"a producer document without a key: the supplier's producer note, model 04 unless typed",
         kEntradaImportacao,
         {"UPDATE VORNA_NFE.NOTA_FISCAL SET ID_ENTIDADE_DEST = 9000591 WHERE ID_NOTA_FISCAL = 9000502",
          "INSERT INTO VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, SEQUENCIAL_NOTA_ENTRADA, TIPO, "
          "NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO) VALUES (9000642, 9000502, 'P', 88, '3', "
          "TO_DATE('2026-03-05', 'YYYY-MM-DD'))"},
         {"cUF_BA11=41", "AAMM_BA12=2603", "CPF_BA14=12345678909", "IE_BA15=ISENTO", "mod_BA16=04", "serie_BA17=3",
          "nNF_BA18=88"}},
        {"the same from a rural property with a CNPJ: the property's",
         kEntradaImportacao,
         {"UPDATE VORNA_NFE.NOTA_FISCAL SET ID_ENTIDADE_DEST = 9000591 WHERE ID_NOTA_FISCAL = 9000502",
          "INSERT INTO VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, SEQUENCIAL_NOTA_ENTRADA, TIPO, "
          "NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO, NP_ID_PROPRIEDADE_RURAL, NP_MODELO_DOCUMENTO_FISCAL) VALUES "
          "(9000642, 9000502, 'P', 88, '3', TO_DATE('2026-03-05', 'YYYY-MM-DD'), 9000612, 1)"},
         {"cUF_BA11=43", "AAMM_BA12=2603", "CNPJ_BA13=90006120000180", "IE_BA15=4310012345", "mod_BA16=01",
          "serie_BA17=3", "nNF_BA18=88"}},
    };
    for (const CasoReferencia& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const std::vector<QStringList> antes = PartesNref(Monta(caso.nota));
        for (const Passo& passo : caso.preparo)
            Executa(passo.sql, passo.params);
        const std::vector<QStringList> partes = PartesNref(Monta(caso.nota));
        if (caso.parte.isEmpty()) {
            EXPECT_EQ(partes, antes);
        } else {
            ASSERT_EQ(partes.size(), antes.size() + 1);
            EXPECT_NE(std::find(partes.begin(), partes.end(), caso.parte), partes.end())
                << partes.back().join(u' ').toStdString();
        }
        Executa(QStringLiteral("DELETE FROM VORNA_NFE.NOTA_FISCAL_DEVOLUCAO WHERE ID_NOTA_FISCAL = 9000503 "
                               "AND ID_NOTA_FISCAL_DEVOLVIDA <> 1"));
        Executa(QStringLiteral("DELETE FROM VORNA_NFE.NOTA_FISCAL_PRODUTOR WHERE ID_NOTA_FISCAL = 9000502"));
        Executa(QStringLiteral("DELETE FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE SEQUENCIAL_NOTA_ENTRADA = 9000502"));
        Executa(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET FINALIDADE_EMISSAO = 1, "
                               "ID_NOTA_FISCAL_COMPLEMENTADA = NULL, ID_ENTIDADE_DEST = 9000512 "
                               "WHERE ID_NOTA_FISCAL = 9000502"));
    }
}

TEST_F(TX2NFeTest, ACompanyOnLayoutTwoNamesItsReferencesInTheIdentificationGroup)
{
    // The supplier's producer note returned, and the company still on 2.00.
    Executa(QStringLiteral(
        "INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, TIPO_DOCUMENTO, "
        "ID_ENTIDADE_DEST, ID_MODELO_DOCUMENTO_EFD, ESPECIE, SERIE, NUMERO_DOCUMENTO, DATA_EMISSAO) VALUES "
        "(9000582, 1, 0, 'F', 0, 9000513, 1, 'NFP', '002', 4512, TO_DATE('2026-03-05', 'YYYY-MM-DD'))"));
    Executa(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL_DEVOLUCAO (ID_NOTA_FISCAL, ID_NOTA_FISCAL_DEVOLVIDA) "
                           "VALUES (9000503, 9000582)"));
    const QStringList producao{"cUF_BA11=42", "AAMM_BA12=2603", "CNPJ_BA13=90005030000183", "IE_BA15=255000002",
                               "mod_BA16=04", "serie_BA17=2", "nNF_BA18=4512"};
    const std::vector<QStringList> atual = PartesNref(Monta(kDevolucao));
    EXPECT_NE(std::find(atual.begin(), atual.end(), producao), atual.end());

    Executa(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET VERSAO_XML = '2.00' WHERE CODIGO_EMPRESA = 1"));
    const std::vector<QStringList> antigas = PartesNref(Monta(kDevolucao));
    const QStringList leiaute2{"cUF_B20b=42", "AAMM_B20c=2603", "CNPJ_B20d=90005030000183", "IE_B20f=255000002",
                               "mod_B20f=04", "serie_B20g=2", "nNF_B20h=4512"};
    EXPECT_NE(std::find(antigas.begin(), antigas.end(), leiaute2), antigas.end());
    // The returned NF-e of the demo note by its key, under B13.
    for (const QStringList& parte : antigas)
        for (const QString& campo : parte)
            EXPECT_FALSE(campo.contains(QStringLiteral("_BA"))) << campo.toStdString();
    EXPECT_TRUE(std::any_of(antigas.begin(), antigas.end(), [](const QStringList& parte) {
        return !parte.isEmpty() && parte.front().startsWith(u"refNFe_B13=");
    }));
}

TEST_F(TX2NFeTest, TheDeliveryPlaceGoesOnTheNoteUnderTheTaxReform)
{
    Executa(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET ID_ENTIDADE_ENTREGA = 9000513 WHERE ID_NOTA_FISCAL = 9000501"));
    const QStringList entrega{"CNPJ_G02=90005030000183", "xNome_G02b=EMBALAGENS PLANALTO LTDA",
                              "xLgr_G03=RUA XV DE NOVEMBRO", "cMun_G07=4209102", "xMun_G08=JOINVILLE", "UF_G09=SC",
                              "CEP_G10=89201000", "cPais_G11=1058", "IE_G15=255000002"};
    const QStringList componente = Monta(kVendaCartao, CaminhoEmissao::Componente);
    for (const QString& linha : entrega)
        EXPECT_TRUE(componente.contains(linha)) << linha.toStdString();
    // The server road and a note issued before the reform leave it out.
    EXPECT_FALSE(Monta(kVendaCartao).contains(entrega.front()));
    Executa(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET DATA_EMISSAO = TO_DATE('2025-06-02', 'YYYY-MM-DD') "
                           "WHERE ID_NOTA_FISCAL = 9000501"));
    EXPECT_FALSE(Monta(kVendaCartao, CaminhoEmissao::Componente).contains(entrega.front()));
}

struct CasoReboque {
    const char* nome;
    QStringList preparo;
    QStringList presentes;
};

TEST_F(TX2NFeTest, TheTrailerComesFromTheLoadListOrItsMasterWhenTranshipped)
{
    Executa(QStringLiteral("INSERT INTO VORNA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, NUMERO_PLACA, UF_PLACA, ATIVO_INATIVO, "
                           "RNTC) VALUES (9000581, 'RAA1B22', 'PR', 'A', ' 045123789 ')"));
    // Each case adds to the load list of the one before.
    const CasoReboque casos[] = {
        {"the first trailer, written as SEFAZ takes a plate",
         {"UPDATE VORNA_VEN.ROMANEIO SET PLACA_CARRETA = 'mkr-4e.21' WHERE SEQUENCIAL_ROMANEIO = 9061"},
         {"placa_X23=MKR4E21"}},
        {"the second trailer before the first",
         {"UPDATE VORNA_VEN.ROMANEIO SET PLACA_CARRETA2 = 'QHT 5B10' WHERE SEQUENCIAL_ROMANEIO = 9061"},
         {"placa_X23=QHT5B10"}},
        {"a transhipped cargo: the master load list's trailer and its state",
         {"UPDATE VORNA_VEN.ROMANEIO SET PLACA_CARRETA = 'RAA1B22' WHERE SEQUENCIAL_ROMANEIO = 7101",
          "UPDATE VORNA_VEN.ROMANEIO SET SEQUENCIAL_ROMANEIO_MESTRE = 7101, TRANSBORDO_CARGA = 1 "
          "WHERE SEQUENCIAL_ROMANEIO = 9061"},
         {"placa_X23=RAA1B22", "UF_X24=PR", "RNTC_X25=045123789"}},
    };
    for (const CasoReboque& caso : casos) {
        SCOPED_TRACE(caso.nome);
        for (const QString& sql : caso.preparo)
            Executa(sql);
        const QStringList tx2 = Monta(kVendaCartao);
        for (const QString& linha : caso.presentes)
            EXPECT_TRUE(tx2.contains(linha)) << linha.toStdString();
    }
    // Outside the issuer's state the trailer stays off the note, as the vehicle.
    Executa(QStringLiteral("UPDATE VORNA_VEN.ENTIDADE SET UF = 'PR' WHERE ID_ENTIDADE = 9000511"));
    for (const QString& linha : Monta(kVendaCartao)) {
        EXPECT_FALSE(linha.startsWith(u"placa_X23=")) << linha.toStdString();
        EXPECT_FALSE(linha.startsWith(u"RNTC_X25=")) << linha.toStdString();
    }
}

struct CasoExportacao {
    const char* nome;
    QStringList preparo;
    bool embarque;
};

TEST_F(TX2NFeTest, AnExportTypedByHandCarriesItsBoardingPlaceUnlessAnFeContainerInvoiceShipsIt)
{
    Executa(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET ORIGEM = 'A', NATUREZA_OPERACAO = '7101 VENDA AO EXTERIOR', "
                           "UF_EMBARQUE = 'SC', LOCAL_EMBARQUE = 'PORTO DE ITAJAI' WHERE ID_NOTA_FISCAL = 9000501"));
    Executa(QStringLiteral("INSERT INTO VORNA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, SUB_OPERACAO) "
                           "VALUES (958, 'EXPORTACAO DIRETA', 'EXP')"));
    Executa(QStringLiteral("INSERT INTO VORNA_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, CODIGO_EMPRESA, DESCRICAO, TIPO_ORDEM) "
                           "VALUES (9000581, 1, 'EXPORTACAO CORTES', 'FE')"));
    Executa(QStringLiteral("INSERT INTO VORNA_VEN.INVOICE (ID_INVOICE, NUMERO_INVOICE, ID_ORDEM_VENDA) "
                           "VALUES (9000581, 'FE-2026/7', 9000581)"));
    // Each case adds to the one before.
    const CasoExportacao casos[] = {
        {"a normal note whose order category does not export", {}, false},
        {"a complementary note", {"UPDATE VORNA_NFE.NOTA_FISCAL SET FINALIDADE_EMISSAO = 2 WHERE ID_NOTA_FISCAL = 9000501"},
         true},
        {"a normal note whose order category exports",
         {"UPDATE VORNA_NFE.NOTA_FISCAL SET FINALIDADE_EMISSAO = 1 WHERE ID_NOTA_FISCAL = 9000501",
          "UPDATE VORNA_VEN.PEDIDO SET SEQUENCIAL_CATEGORIA_PEDIDO = 958 WHERE SEQUENCIAL_PEDIDO = 9000501"},
         true},
        {"an operation that is no export",
         {"UPDATE VORNA_NFE.NOTA_FISCAL SET NATUREZA_OPERACAO = '5101 VENDA' WHERE ID_NOTA_FISCAL = 9000501"},
         false},
        {"the order ships in a container invoice of an FE sales order",
         {"UPDATE VORNA_NFE.NOTA_FISCAL SET NATUREZA_OPERACAO = '7101 VENDA AO EXTERIOR' WHERE ID_NOTA_FISCAL = 9000501",
          "INSERT INTO VORNA_VEN.FATURA_CONTAINER (ID_FATURA_CONTAINER, SEQUENCIAL_PEDIDO, ID_INVOICE, VALOR_COBERTURA) "
          "VALUES (9000581, 9000501, 9000581, 1500.00)"},
         false},
        {"a note of an order: its foreign trade, unless that container invoice",
         {"UPDATE VORNA_NFE.NOTA_FISCAL SET ORIGEM = 'F', NATUREZA_OPERACAO = 'VENDA' WHERE ID_NOTA_FISCAL = 9000501"},
         false},
        {"a note of an order with another sales order's container invoice",
         {"UPDATE VORNA_VEN.ORDEM_VENDA SET TIPO_ORDEM = 'EX' WHERE ID_ORDEM_VENDA = 9000581"},
         true},
    };
    for (const CasoExportacao& caso : casos) {
        SCOPED_TRACE(caso.nome);
        for (const QString& sql : caso.preparo)
            Executa(sql);
        const QStringList tx2 = Monta(kVendaCartao);
        EXPECT_EQ(tx2.contains(QStringLiteral("UFSaidaPais_ZA02=SC")), caso.embarque);
        EXPECT_EQ(tx2.contains(QStringLiteral("xLocExporta_ZA03=PORTO DE ITAJAI")), caso.embarque);
    }
}

TEST_F(TX2NFeTest, AnOrderShippedInContainersTellsTheirCoverageAndRcdcAsTheCompanyAsks)
{
    Executa(QStringLiteral("INSERT INTO VORNA_VEN.PARAMETROS_EXPORTACAO (CODIGO_EMPRESA, INCLUI_VALOR_CONTAINER_XML, "
                           "INCLUIR_RCDC) VALUES (1, 1, 1)"));
    const QStringList semContainer = Monta(kVendaCartao, CaminhoEmissao::Componente);
    EXPECT_FALSE(semContainer.contains(QStringLiteral("xCampo_Z05=RCDC")));
    EXPECT_FALSE(semContainer.contains(QStringLiteral("xCampo_Z05=ValorContainer")));

    const QString container = QStringLiteral("INSERT INTO VORNA_VEN.FATURA_CONTAINER (ID_FATURA_CONTAINER, "
                                             "SEQUENCIAL_PEDIDO, VALOR_COBERTURA) VALUES (:ID, 9000501, :VALOR)");
    Executa(container, ne::test::Valores({{"ID", 9000581}, {"VALOR", 1000.50}}));
    Executa(container, ne::test::Valores({{"ID", 9000582}, {"VALOR", 234.25}}));
    const QStringList componente = Monta(kVendaCartao, CaminhoEmissao::Componente);
    // The Brazilian connection writes a decimal comma.
    EXPECT_NE(componente.join(u'\n').indexOf(QStringLiteral(
                  "INCLUIRPARTE=OBSCONT\nxCampo_Z05=ValorContainer\nxTexto_Z06=1234,75\nSALVARPARTE=OBSCONT\n"
                  "INCLUIRPARTE=OBSCONT\nxCampo_Z05=RCDC\nxTexto_Z06=S\nSALVARPARTE=OBSCONT")),
              -1);

    // A replaced-tax product turns RCDC to "N"; without the parameters
    // neither is written.
    Executa(QStringLiteral("INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, DESCRICAO, TIPO_CLASSIFICACAO) "
                           "VALUES (9000581, 'CARNE BOVINA CONTRA FILE', 'SUB')"));
    Executa(QStringLiteral("UPDATE VORNA_NFE.ITEM_NOTA SET SEQUENCIAL_PRODUTO = 9000581 WHERE ID_ITEM_NOTA = 90005011"));
    EXPECT_NE(Monta(kVendaCartao, CaminhoEmissao::Componente)
                  .join(u'\n')
                  .indexOf(QStringLiteral("xCampo_Z05=RCDC\nxTexto_Z06=N")),
              -1);
    Executa(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS_EXPORTACAO SET INCLUI_VALOR_CONTAINER_XML = 0, INCLUIR_RCDC = 0"));
    const QStringList semParametro = Monta(kVendaCartao, CaminhoEmissao::Componente);
    EXPECT_FALSE(semParametro.contains(QStringLiteral("xCampo_Z05=RCDC")));
    EXPECT_FALSE(semParametro.contains(QStringLiteral("xCampo_Z05=ValorContainer")));
}

struct CasoGTA {
    const char* nome;
    QStringList preparo;
    const char* guia;
    int nota = kEntradaImportacao;
};

TEST_F(TX2NFeTest, TheSettlementsReceptionGuidesComeBeforeTheOnesTypedOnTheNoteAndItsExitNote)
{
    // The import entry stands for a settlement's entry note: two receptions
    // of its cattle purchase, each with a guide, the second put in a pen.
    for (const char* sql : {
             "UPDATE VORNA_NFE.NOTA_FISCAL SET SEQUENCIAL_NOTA = 9000502, UF_GTA = 'SC', SERIE_GTA = 'C', "
             "NUMERO_GTA = '333333' WHERE ID_NOTA_FISCAL = 9000502",
             "INSERT INTO VORNA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA) VALUES (9000581, 1)",
             "INSERT INTO VORNA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO) VALUES (9000581, 9000581)",
             "INSERT INTO VORNA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) VALUES (9000581, 9000502)",
             "INSERT INTO VORNA_PEC.RECEBIMENTO_GADO (ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO) VALUES (9000581, 9000581)",
             "INSERT INTO VORNA_PEC.RECEBIMENTO_GADO (ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO) VALUES (9000582, 9000581)",
             "INSERT INTO VORNA_PEC.GTA (ID_GTA, ID_RECEBIMENTO_GADO, UF_GTA, SERIE_GTA, NUMERO_GTA) "
             "VALUES (9000581, 9000581, 'SC', 'A', '111111')",
             "INSERT INTO VORNA_PEC.GTA (ID_GTA, ID_RECEBIMENTO_GADO, UF_GTA, SERIE_GTA, NUMERO_GTA) "
             "VALUES (9000582, 9000582, 'PR', 'B', '222222')",
             "INSERT INTO VORNA_PEC.ITEM_RECEBIMENTO_GADO (ID_ITEM_RECEBIMENTO_GADO, ID_RECEBIMENTO_GADO, "
             "ID_CURRAL_ABATE) VALUES (9000581, 9000582, 7)",
             "INSERT INTO VORNA_FIS.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL, CODIGO_NCM, ANIMAL_VIVO) "
             "VALUES (9000581, '01022990', 1)",
             "INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, DESCRICAO, ID_CLASSIFICACAO_FISCAL) "
             "VALUES (9000581, 'BOI GORDO', 9000581)",
             "UPDATE VORNA_PEC.PARAMETROS SET ENVIA_GTA_XML = 1, CADASTRAR_GTA_LOTE_ABATE = 0 WHERE CODIGO_EMPRESA = 1"})
        Executa(QString::fromUtf8(sql));
    // Each case adds to the one before.
    const CasoGTA casos[] = {
        {"no live animal on the note: the guide typed on it", {}, "nGuia_ZF08=333333"},
        {"live animals, guides not per slaughter lot: the reception put in a pen",
         {"UPDATE VORNA_NFE.ITEM_NOTA SET SEQUENCIAL_PRODUTO = 9000581 WHERE ID_ITEM_NOTA = 90005021"},
         "nGuia_ZF08=222222"},
        {"guides per slaughter lot: the first of every reception",
         {"UPDATE VORNA_PEC.PARAMETROS SET CADASTRAR_GTA_LOTE_ABATE = 1 WHERE CODIGO_EMPRESA = 1"},
         "nGuia_ZF08=111111"},
        {"the company does not send them: the guide typed on the note",
         {"UPDATE VORNA_PEC.PARAMETROS SET ENVIA_GTA_XML = 0 WHERE CODIGO_EMPRESA = 1"},
         "nGuia_ZF08=333333"},
        {"a note returning the settlement's entry note: the settlement's guides",
         {"UPDATE VORNA_PEC.PARAMETROS SET ENVIA_GTA_XML = 1 WHERE CODIGO_EMPRESA = 1",
          "INSERT INTO VORNA_NFE.NOTA_FISCAL_DEVOLUCAO (ID_NOTA_FISCAL, ID_NOTA_FISCAL_DEVOLVIDA) "
          "VALUES (9000503, 9000502)"},
         "nGuia_ZF08=111111", kDevolucao},
        {"a note complementing it: the same",
         {"UPDATE VORNA_NFE.NOTA_FISCAL SET ID_NOTA_FISCAL_COMPLEMENTADA = 9000502 WHERE ID_NOTA_FISCAL = 9000501"},
         "nGuia_ZF08=111111", kVendaCartao},
        {"not sent: the guide typed on the exit note",
         {"UPDATE VORNA_PEC.PARAMETROS SET ENVIA_GTA_XML = 0 WHERE CODIGO_EMPRESA = 1",
          "UPDATE VORNA_MAT.NOTA_SAIDA SET UF_GTA = 'SC', SERIE_GTA = 'D', NUMERO_GTA = '444444' "
          "WHERE ID_NOTA_FISCAL = 9000501"},
         "nGuia_ZF08=444444", kVendaCartao},
        {"the guide typed on the note before the exit note's",
         {"UPDATE VORNA_NFE.NOTA_FISCAL SET UF_GTA = 'SC', SERIE_GTA = 'E', NUMERO_GTA = '555555' "
          "WHERE ID_NOTA_FISCAL = 9000501"},
         "nGuia_ZF08=555555", kVendaCartao},
    };
    for (const CasoGTA& caso : casos) {
        SCOPED_TRACE(caso.nome);
        for (const QString& sql : caso.preparo)
            Executa(sql);
        const QStringList tx2 = Monta(caso.nota, CaminhoEmissao::Componente);
        EXPECT_TRUE(tx2.contains(QString::fromUtf8(caso.guia)));
        EXPECT_EQ(tx2.count(QStringLiteral("tpGuia_ZF05=1")), 1);
    }
}

// The reform's demo sale to a city hall: the government purchase and the
// totals add up the items (the monophasic ones apart, the transferred credit
// in none), on the component path while the reform is in force on the issue
// date; the monophasic ICMS totals follow an item of a monophasic CST.
TEST_F(TX2NFeTest, TheTaxReformTotalsAddUpTheItemsWhileTheReformIsInForce)
{
    const QStringList reforma{"tpEnteGov_B32=4", "pRedutor_B33=10.0000", "tpOperGov_B34=1", "vIS_W33=1.50",
                              "vBCIBSCBS_W35=300.00", "vDif_W38=0.15", "vDevTrib_W39=0.00", "vIBSUF_W41=0.15",
                              "vDif_W43=0.00", "vIBSMun_W46=0.00", "vIBS_W47=0.15", "vCredPres_W48=0.00",
                              "vDif_W53=1.35", "vDevTrib_W54=0.20", "vCBS_W56=1.35", "vIBSMono_W58=1.00",
                              "vCBSMono_W59=9.00", "vIBSMonoRet_W59c=0.00"};
    const QStringList tx2 = Monta(kCompraGovernamental, CaminhoEmissao::Componente);
    for (const QString& linha : reforma)
        EXPECT_TRUE(tx2.contains(linha)) << linha.toStdString();
    EXPECT_EQ(tx2.filter(QStringLiteral("qBCMono_W06b1=")), QStringList{}) << "no monophasic ICMS item";

    const auto nenhumDaReforma = [&](const QStringList& texto) {
        for (const QString& linha : reforma)
            EXPECT_FALSE(texto.contains(linha)) << linha.toStdString();
        EXPECT_EQ(texto.filter(QStringLiteral("_W35=")), QStringList{});
    };
    {
        SCOPED_TRACE("server path");
        nenhumDaReforma(Monta(kCompraGovernamental, CaminhoEmissao::Servidor));
    }
    // A private buyer: no government purchase, the totals still written.
    Executa(QStringLiteral("DELETE FROM VORNA_NFE.ENTIDADE_COMPRA_GOVERNAMENTAL WHERE ID_ENTIDADE = 9000611"));
    const QStringList privada = Monta(kCompraGovernamental, CaminhoEmissao::Componente);
    EXPECT_EQ(privada.filter(QStringLiteral("_B32=")), QStringList{});
    EXPECT_TRUE(privada.contains(QStringLiteral("vCBS_W56=1.35")));

    Executa(QStringLiteral("UPDATE VORNA_NFE.ITEM_NOTA SET CST_ICMS = '002' WHERE ID_ITEM_NOTA = 90006012"));
    Executa(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET DATA_EMISSAO = TO_DATE('2025-12-31', 'YYYY-MM-DD') "
                           "WHERE ID_NOTA_FISCAL = 9000601"));
    const QStringList antes = Monta(kCompraGovernamental, CaminhoEmissao::Componente);
    {
        SCOPED_TRACE("issued before the reform");
        nenhumDaReforma(antes);
    }
    for (const char* linha : {"qBCMono_W06b1=433.33", "vICMSMono_W06c=73.67", "vBC_W03=0"})
        EXPECT_TRUE(antes.contains(QString::fromLatin1(linha))) << linha;
}

// The fuels' demo sale: the presumed credits go to their totals by whether
// they wait on a suspensive condition, the monophasic values withheld and
// withheld before and the credits reversed add up, and the note's total
// takes the IS, IBS and CBS charged on top of it; the monophasic ICMS totals
// are the note's quantity and value, and the withheld ones the items'.
TEST_F(TX2NFeTest, TheFuelsTotalsAddUpWithheldDeferredAndPresumedCredits)
{
    const QStringList comuns{"vBC_W03=0", "vICMS_W04=0", "qBCMono_W06b1=1630.00", "vICMSMono_W06c=1950.16",
                             "qBCMonoReten_W06d1=135.00", "vICMSMonoReten_W06e=178.61", "qBCMonoRet_W06f1=800.00",
                             "vICMSMonoRet_W06g=896.00"};
    const QStringList reforma{"vCredPres_W48=0.52", "vCredPresCondSus_W49=0.00", "vCredPres_W56a=5.20",
                              "vCredPresCondSus_W56b=0.00", "vIBSMonoReten_W59a=1.35", "vCBSMonoReten_W59b=12.15",
                              "vIBSMonoRet_W59c=8.00", "vCBSMonoRet_W59d=72.00", "vIBSEstCred_W59f=0.20",
                              "vCBSEstCred_W59g=1.80", "vNFTot_W60=13964.90"};
    const QStringList tx2 = Monta(kCombustiveisMonofasicos, CaminhoEmissao::Componente);
    for (const QString& linha : comuns + reforma)
        EXPECT_TRUE(tx2.contains(linha)) << linha.toStdString();
    const QStringList servidor = Monta(kCombustiveisMonofasicos, CaminhoEmissao::Servidor);
    for (const QString& linha : comuns)
        EXPECT_TRUE(servidor.contains(linha)) << "server path: " << linha.toStdString();
    EXPECT_EQ(servidor.filter(QRegularExpression(QStringLiteral("_W(4[89]|5[0-9]|60)[a-z]?="))), QStringList{});

    Executa(QStringLiteral("UPDATE VORNA_NFE.ITEM_NOTA_TRIBUTOS SET CRED_PRES_CONDICAO_SUSPENSIVA = 1 "
                           "WHERE ID_ITEM_NOTA = 90006033"));
    Executa(QStringLiteral("UPDATE VORNA_NFE.ITEM_NOTA_TRIBUTOS SET VALOR_ESTORNO_CREDITO_IBS = 0, "
                           "VALOR_ESTORNO_CREDITO_CBS = 0 WHERE ID_ITEM_NOTA = 90006035"));
    const QStringList suspensa = Monta(kCombustiveisMonofasicos, CaminhoEmissao::Componente);
    for (const char* linha : {"vCredPres_W48=0.00", "vCredPresCondSus_W49=0.52", "vCredPres_W56a=0.00",
                              "vCredPresCondSus_W56b=5.20"})
        EXPECT_TRUE(suspensa.contains(QString::fromLatin1(linha))) << linha;
    EXPECT_EQ(suspensa.filter(QStringLiteral("EstCred_W59")), QStringList{}) << "no credit reversed, no group";
}

TEST_F(TX2NFeTest, StoresTheTextWithTheNote)
{
    const QStringList tx2 = Monta(kVendaCartao);
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(kVendaCartao);
    const QString gravado = standIn.Db()
                                .SelectRow(QStringLiteral("SELECT ARQUIVO_TX2 FROM VORNA_NFE.NOTA_FISCAL "
                                                          "WHERE ID_NOTA_FISCAL = :ID"),
                                           params)
                                .front()
                                .toString();
    EXPECT_EQ(gravado, tx2.join(QStringLiteral("\r\n")));
}

// The emission time the server's clock stored reaches SEFAZ as the real
// instant at the issuing state's offset, on a server clock in UTC as in
// -03:00 (on PostgreSQL the session's zone follows it).
TEST_F(TX2NFeTest, TheEmissionTimeIsTheRealInstantAtTheIssuingStatesOffset)
{
    struct Relogio {
        const char* zona;
        const char* sessaoPostgres;
    };
    const Relogio relogios[] = {{"UTC0", "SET TIME ZONE 'UTC'"},
                                {"<-03>3", "SET TIME ZONE INTERVAL '-03:00' HOUR TO MINUTE"}};
    for (const Relogio& relogio : relogios)
        for (const char* fuso : {"-03:00", "-04:00"}) {
            SCOPED_TRACE(std::string(relogio.zona) + " " + fuso);
            const ne::testing::ScopedTimeZone zona(relogio.zona);
            if (standIn.IsPostgres())
                standIn.Conn().Execute(relogio.sessaoPostgres, {});
            data::Params estado;
            estado.CreateParam(data::ftString, QStringLiteral("FUSO")).SetAsString(QString::fromLatin1(fuso));
            standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.ESTADO SET FUSO_HORARIO = :FUSO"), estado);
            data::Params nota;
            nota.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(kVendaCartao);
            standIn.Db().ExecSQL(
                QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET DATA_EMISSAO = SYSDATE WHERE ID_NOTA_FISCAL = :ID"),
                nota);
            QString dhEmi;
            for (const QString& linha : Monta(kVendaCartao))
                if (linha.startsWith(u"dhEmi_B09="))
                    dhEmi = linha.mid(10);
            EXPECT_TRUE(dhEmi.endsWith(QString::fromLatin1(fuso))) << dhEmi.toStdString();
            const QDateTime lido = QDateTime::fromString(dhEmi, Qt::ISODate);
            ASSERT_TRUE(lido.isValid()) << dhEmi.toStdString();
            EXPECT_LE(std::abs(lido.secsTo(QDateTime::currentDateTimeUtc())), 120) << dhEmi.toStdString();
        }
    if (standIn.IsPostgres())
        standIn.Conn().Execute("RESET TIME ZONE", {});
}

TEST_F(TX2NFeTest, SimplifiedRegimeZeroesTheIcmsBaseUnlessAnItemHasCst900)
{
    Executa(QStringLiteral("UPDATE VORNA_FIS.EMPRESA SET REGIME_TRIBUTARIO = 1 WHERE CODIGO_EMPRESA = 1"));
    EXPECT_TRUE(Monta(kVendaCartao).contains(QStringLiteral("vBC_W03=0")));
    EXPECT_TRUE(Monta(kVendaCartao).contains(QStringLiteral("vICMS_W04=0")));
    Executa(QStringLiteral("UPDATE VORNA_NFE.ITEM_NOTA SET CST_ICMS = '900' WHERE ID_ITEM_NOTA = 90005012"));
    const QStringList tx2 = Monta(kVendaCartao);
    EXPECT_TRUE(tx2.contains(QStringLiteral("vBC_W03=400.00")));
    EXPECT_TRUE(tx2.contains(QStringLiteral("vICMS_W04=68.00")));
}

TEST_F(TX2NFeTest, AProductionCompanyNamesItsRecipient)
{
    Executa(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFE = 1 WHERE CODIGO_EMPRESA = 1"));
    const QStringList tx2 = Monta(kVendaCartao);
    EXPECT_TRUE(tx2.contains(QStringLiteral("xNome_E04=MERCADO BOA CARNE LTDA")));
    EXPECT_TRUE(tx2.contains(QStringLiteral("tpAmb_B24=1")));
}

struct CasoRecusa {
    const char* nome;
    int nota;
    QStringList preparo;
    const char* mensagem;
};

TEST_F(TX2NFeTest, WhatSefazWouldRefuseStopsTheNote)
{
    const CasoRecusa casos[] = {
        {"series 919 of a natural person",
         kVendaCartao,
         {"UPDATE VORNA_VEN.PARAMETROS SET TIPO_PESSOA = 'F' WHERE CODIGO_EMPRESA = 1",
          "UPDATE VORNA_NFE.NOTA_FISCAL SET SERIE = '919' WHERE ID_NOTA_FISCAL = 9000501"},
         "Atenção! Série 919 não permitida para emitente Pessoa Física. Para este tipo de emitente utilize série "
         "entre 920 e 969"},
        {"the 3.10 layout",
         kVendaCartao,
         {"UPDATE VORNA_NFE.PARAMETROS SET VERSAO_XML = '3.10' WHERE CODIGO_EMPRESA = 1"},
         "Atenção! Layout 3.10 da NF-e não é mais aceito pela SEFAZ."},
        {"a note without its key",
         kVendaCartao,
         {"UPDATE VORNA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = NULL WHERE ID_NOTA_FISCAL = 9000501"},
         "Atenção! A Chave de acesso não foi gerada corretamente!"},
        {"an entry category without a reversal movement",
         kEntradaImportacao,
         {"UPDATE VORNA_NFE.NOTA_FISCAL SET CATEGORIA = 22 WHERE ID_NOTA_FISCAL = 9000502"},
         "Atenção! Operação não permitida! É necessário parametrizar o Tipo de Movimentação de Estorno(Saída) na "
         "Categoria da Nota!\rCategoria de Entrada: 22-"},
        {"the hash sent without a CSRT code",
         kVendaCartao,
         {"UPDATE VORNA_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1 WHERE CODIGO_EMPRESA = 1"},
         "Atenção! Código CSRT do responsável técnico não configurado."},
    };
    for (const CasoRecusa& caso : casos) {
        SCOPED_TRACE(caso.nome);
        standIn.Db().StartTransaction();
        for (const QString& sql : caso.preparo)
            Executa(sql);
        EXPECT_TRUE(Falha(caso.nota).startsWith(QString::fromUtf8(caso.mensagem))) << Falha(caso.nota).toStdString();
        standIn.Db().Rollback();
    }
    // The series SEFAZ reserves for a natural person pass.
    Executa(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET TIPO_PESSOA = 'F' WHERE CODIGO_EMPRESA = 1"));
    Executa(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SERIE = '920' WHERE ID_NOTA_FISCAL = 9000501"));
    EXPECT_TRUE(Falha(kVendaCartao).isEmpty());
    EXPECT_TRUE(Monta(kVendaCartao).contains(QStringLiteral("CPF_C02a=11222333000181")));
}

// The technical note's published example: that CSRT with that key.
const QString kCsrtPublicado = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
const QString kChavePublicada = QStringLiteral("41180678393592000146558900000006041028190697");
const QString kHashPublicado = QStringLiteral("aWv6LeEM4X6u4+qBI2OYZ8grigw=");

TEST_F(TX2NFeTest, TheResponsibleTechniciansHashIsTheBase64OfTheSha1OfCodeAndKey)
{
    EXPECT_EQ(HashCSRT(kCsrtPublicado, kChavePublicada), kHashPublicado);

    Executa(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1 WHERE CODIGO_EMPRESA = 1"));
    Executa(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :CHAVE WHERE ID_NOTA_FISCAL = 9000501"),
            ne::test::Valores({{"CHAVE", QString(kChavePublicada)}}));
    // The state's own code goes before the installation's.
    const testing::ScopedEnv geral("NE_EDOC_CSRT", "OUTROCODIGODAINSTALACAO0001");
    const testing::ScopedEnv estado("NE_EDOC_CSRT_SC", kCsrtPublicado.toLatin1());
    const QStringList tx2 = Monta(kVendaCartao);
    EXPECT_TRUE(tx2.contains("hashCSRT_ZD09=" + kHashPublicado));
    EXPECT_TRUE(tx2.contains(QStringLiteral("idCSRT_ZD08=01")));
    for (const QString& linha : tx2 + log.Texts())
        EXPECT_FALSE(linha.contains(kCsrtPublicado)) << linha.toStdString();
}

TEST_F(TX2NFeTest, LotNumbersModelsAndTechnicalNoteDates)
{
    const double primeiro = NumeroLoteNFe();
    EXPECT_EQ(NumeroLoteNFe(), primeiro + 1);
    EXPECT_EQ(CabecalhoLoteNFe(primeiro),
              (QStringList{"NumLote=" + QString::number(qlonglong(primeiro)), QStringLiteral("Formato=tx2")}));
    EXPECT_EQ(ModeloDocumentoNota(kVendaCartao), QStringLiteral("55"));
    EXPECT_EQ(ModeloDocumentoNota(123456789), QStringLiteral("55"));
    EXPECT_EQ(TipoDocumentoNota(kEntradaImportacao), 0);
    EXPECT_EQ(TipoDocumentoNota(kVendaCartao), 1);
    EXPECT_EQ(DataVigenciaNotaTecnica(QStringLiteral("2020.006"), QStringLiteral("55"), QStringLiteral("P"), 1.20, 1)
                  .date(),
              QDate(2022, 6, 1));
    EXPECT_GT(DataVigenciaNotaTecnica(QStringLiteral("2099.001"), QStringLiteral("55"), QStringLiteral("H"), 1, 1),
              QDateTime::currentDateTime());
}

} // namespace
} // namespace ne::edoc::nfe
