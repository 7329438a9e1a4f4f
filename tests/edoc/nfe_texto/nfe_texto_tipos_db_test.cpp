// The NF-e text of the other document kinds on the stand-in: one demo note
// per kind written to the emitter's file and stored as its own text, and the
// notes each refers to.
#include "edoc/nfe_texto/tf_nfe.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/application.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::edoc::nfe_texto {
namespace {

class NFeTextoTiposTest : public ::testing::Test {
protected:
    NFeTextoTiposTest()
    {
        ui::App();
        Exec(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:EMPRESA); END;"), {{"EMPRESA", 1.0}});
        Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET PASTA_DESTINO_NFE = :PASTA WHERE CODIGO_EMPRESA = 1"),
             {{"PASTA", pasta.path()}});
    }

    void Exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {})
    {
        data::Params params;
        for (const auto& [nome, valor] : valores)
            params.CreateParam(valor.typeId() == QMetaType::QString ? data::ftString : data::ftFloat,
                               QLatin1String(nome))
                .SetValue(valor);
        standIn.Db().ExecSQL(sql, params);
    }

    // The stored text of an exit note or of an entry note.
    QString TextoGravado(bool notaSaida, double chave)
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("CHAVE")).SetAsFloat(chave);
        const std::vector<QVariant> linha = standIn.Db().SelectRow(
            notaSaida ? QStringLiteral("SELECT NFE FROM VORNA_MAT.ARQUIVO_TEXTO_NFE WHERE SEQUENCIAL_NOTA_SAIDA = :CHAVE")
                      : QStringLiteral("SELECT NFE FROM VORNA_MAT.ARQUIVO_TEXTO_NFE_ENTRADA "
                                       "WHERE SEQUENCIAL_NOTA_ENTRADA = :CHAVE"),
            params);
        return linha.empty() ? QString() : linha.front().toString();
    }

    test::StandInDb standIn;
    QTemporaryDir pasta;
};

QByteArray BytesDoArquivo(const QString& caminho)
{
    QFile arquivo(caminho);
    EXPECT_TRUE(arquivo.open(QIODevice::ReadOnly)) << caminho.toStdString();
    return arquivo.readAll();
}

// Part of the boxes of entry note 9751 go back to their supplier.
const char* const kDevolucaoFornecedor[] = {
    "A|4.00|NFe42260311222333000181550010000970011000970009|",
    "B|42|000097000|5202 - DEVOLUCAO DE COMPRA PARA COMERCIALIZACAO|0|55|1|97001|2026-03-20|2026-03-21|1|4204202|1|1|9|2|1|3|"
    "4.00|",
    "B13|41260323456789000195550010000075111000097512|",
    "C|Frigorifico Serra Azul Ltda|Serra Azul|123456789| |40213| |",
    "C02|11222333000181|",
    "C05|Rod. SC-108 Km 12|1500| |DISTRITO INDUSTRIAL|4204202|Blumenau|SC|89800000|1058|BRASIL|4933215000|",
    "E|Embalagens Sul Ltda|9012345678| |",
    "E02|23456789000195|",
    "E05|Rua das Industrias|450| |CIC|4106902|Curitiba|PR|80010000|1058|BRASIL|4130302020|",
    "H|1| |",
    "I|CFOP5202| |CAIXA DE PAPELAO 60X40| | | |5202|UN|100.0000|1.2000|120.00| |UN|100.0000|1.2000| | | |",
    "M|",
    "N|",
    "N02|0|00|3|120.00|12.00|14.40|",
    "O| | | | |999|",
    "O08|53|",
    "Q|",
    "Q02|01|120.00|1.65|1.98|",
    "R|1.98|",
    "R02|120.00|1.65|",
    "S|",
    "S02|01|120.00|7.60|9.12|",
    "W|",
    "W02|120.00|14.40|0.00|0.00|120.00|0.00| |0.00| |0.00|1.98|9.12|0.00|120.00|",
    "X|1|",
    "X03|Transportes Rapido Oeste Ltda|254001122|Rua Xanxere 77|SC|CHAPECO|",
    "X04|55666777000181|",
    "X18|MKT4D21|SC| |",
    "X26|2|FARDOS| | |12.500|13.250|",
    "Z|Mercadoria em desacordo com o pedido.Conferida na portaria.|Devolucao parcial da NF 7511. Caixas amassadas.|",
};

// Two boxes of ribs come back from the client that bought them on exit
// note 97002.
const char* const kDevolucaoCliente[] = {
    "A|4.00|NFe42260311222333000181550010000097001768185420|",
    "B|42|000009700|1202 - DEVOLUCAO DE VENDA DE MERCADORIA|0|55|1|9700|2026-03-25|2026-03-26|0|4204202|1|1|0|2|1|3|4.00|",
    "B13|42260311222333000181550010000970021000970014|",
    "C|Frigorifico Serra Azul Ltda|Serra Azul|123456789| |40213| |",
    "C02|11222333000181|",
    "C05|Rod. SC-108 Km 12|1500| |DISTRITO INDUSTRIAL|4204202|Blumenau|SC|89800000|1058|BRASIL|4933215000|",
    "E|Acougue Vila Nova Ltda|9070809010| |",
    "E02|97000097000174|",
    "E05|Rua Marechal Deodoro|310| |Centro|4106902|Curitiba|PR|80010000|1058|BRASIL|4132229700|",
    "H|1| |",
    "I|9700| |COSTELA BOVINA CONGELADA CX 20KG| | | |1202|KG|40.0000|6.2500|250.00| |KG|40.0000|6.2500| | | |",
    "M|",
    "N|",
    "N02|0|00|3|250.00|12.00|30.00|",
    "O| | | | |999|",
    "O08|53|",
    "Q|",
    "Q04|07|",
    "S|",
    "S04|07|",
    "W|",
    "W02|250.00|30.00|0.00|0.00|250.00|0.00| |0.00| |0.00|0.00|0.00|0.00|250.00|",
    "X|0|",
    "X03|Transportes Rapido Oeste Ltda|254001122|Rua Xanxere 77|SC|CHAPECO|",
    "X04|55666777000181|",
    "X18| | | |",
    "X26|2|CAIXAS| | |40.000|41.200|",
    "Z|Devolucao por avaria no transporte.|Autorizacao de devolucao 118 Base de calculo do ICMS reduzida em 41,67% "
    "para carnes bovinas Entrada devolucao referente a: Nota fiscal Nro. 97002 emitida em: 02/03/2026|",
};

// The price of the ribs of exit note 97002 complemented on a standalone
// note sold on terms.
const char* const kNotaAvulsaComplementar[] = {
    "A|4.00|NFe42260311222333000181550010000970031000970020|",
    "B|42|000097002|5102 - VENDA DE MERCADORIA|1|55|1|97003|2026-03-28|2026-03-28|1|4204202|1|1|0|2|2|3|4.00|",
    "B13|42260311222333000181550010000970021000970014|",
    "C|Frigorifico Serra Azul Ltda|Serra Azul|123456789| |40213| |",
    "C02|11222333000181|",
    "C05|Rod. SC-108 Km 12|1500| |DISTRITO INDUSTRIAL|4204202|Blumenau|SC|89800000|1058|BRASIL|4933215000|",
    "E|Acougue Vila Nova Ltda|9070809010| |",
    "E02|97000097000174|",
    "E05|Rua Marechal Deodoro|310| |Centro|4106902|Curitiba|PR|80010000|1058|BRASIL|4132229700|",
    "H|1| |",
    "I|CFOP5102| |COMPLEMENTO DE PRECO COSTELA BOVINA (1.000)| | | |5102|UN|1.0000|50.0000|50.00| |UN|1.0000|50.0000| "
    "| | |",
    "M|",
    "N|",
    "N02|0|00|3|50.00|12.00|6.00|",
    "O| | | | |999|",
    "O08|53|",
    "Q|",
    "Q04|07|",
    "S|",
    "S04|07|",
    "W|",
    "W02|50.00|6.00|0.00|0.00|50.00|0.00| |5.00| |0.00|0.00|0.00|0.00|45.00|",
    "X|0|",
    "X03| | | | | |",
    "X05||",
    "X18| | | |",
    "X26| | | | | | |",
    "Y|",
    "Y02|97003|45.00| |45.00|",
    "Y07|97003/1|2026-04-27|45.00|",
    "Z| |Complemento de preco conforme contrato. Pagamentoem 30 dias. Nat. Op.: 5102 Base Calc. Prod.: 50,00 Valor "
    "ICMS Prod.: 6,00 Aliq.: 12,00 ; Nota Complementar referente a: Nota fiscal Nro. 97002 emitida em: 02/03/2026|",
};

// Ribs and tenderloin sold on load list 97100, delivered at the client's
// branch and billed on terms: the extended title shows its first due date,
// and the representative's share of the order stays off the bill.
const char* const kVenda[] = {
    "A|4.00|NFe42260311222333000181550010000971011000971000|",
    "B|42|000097100|5101 - VENDA DE PRODUCAO DO ESTABELECIMENTO|1|55|1|97101|2026-03-30|2026-03-30|1|4204202|1|1|0|2|1|"
    "3|4.00|",
    "C|Frigorifico Serra Azul Ltda|Serra Azul|123456789| |40213| |",
    "C02|11222333000181|",
    "C05|Rod. SC-108 Km 12|1500| |DISTRITO INDUSTRIAL|4204202|Blumenau|SC|89800000|1058|BRASIL|4933215000|",
    "E|Acougue Vila Nova Ltda|9070809010| |",
    "E02|97000097000174|",
    "E05|Rua Marechal Deodoro|310| |Centro|4106902|Curitiba|PR|80010000|1058|BRASIL|4132229700|",
    "G|97000097000174|Rua Marechal Deodoro|980| |Centro|4106902|Curitiba|PR|",
    "H|1| |",
    "I|9700| |COSTELA BOVINA CONGELADA CX 20KG (20.000)| | | |5101|KG|400.0000|1.5000|600.00| |KG|400.0000|1.5000| | | |",
    "M|",
    "N|",
    "N04|0|20|3|41.67|350.00|12.00|42.00|",
    "O| | | | |999|",
    "O08|53|",
    "Q|",
    "Q04|07|",
    "S|",
    "S04|07|",
    "H|2|Pauta Fiscal: Prod.: 97100 Valor Pauta: 62.50|",
    "I|97100| |FILE MIGNON BOVINO RESFRIADO (10.000)| | | |5101|KG|10.0000|60.0000|540.00| |KG|10.0000|60.0000| | | |",
    "M|",
    "N|",
    "N02|0|00|3|540.00|12.00|64.80|",
    "O| | | | |999|",
    "O08|53|",
    "Q|",
    "Q04|07|",
    "S|",
    "S04|07|",
    "W|",
    "W02|890.00|106.80|0.00|0.00|1140.00|80.00| |0.00| |0.00|0.00|0.00|0.00|1180.00|",
    "X|0|",
    "X03|Transportes Rapido Oeste Ltda|254001122|Rua Xanxere 77|SC|CHAPECO|",
    "X04|55666777000181|",
    "X18|RLA3C41|SC| |",
    "X26|30|CAIXAS|SERRA AZUL| |600.000|620.500|",
    "X33|LC-97100|",
    "Y|",
    "Y02|97101|1180.00| |1180.00|",
    "Y07|97101/1|2026-04-29|1180.00|",
    "Z| |Romaneio: 97100. Nro pedido: 97100. Seq.: 3. Motorista: Valdir Moreira. Valor frete: 80,00. Nro lacre: "
    "LC-97100. Manter refrigerado de 0 a 4 graus. Entrega na filial. Nat. Op.: 5101 Base Calc. Prod.: 890,00 Valor "
    "ICMS Prod.: 106,80 Aliq.: 12,00 ;  Base de calculo do ICMS reduzida em 41,67% para carnes bovinas |",
};

// A member's March milk, entered from the member's property with its own
// CNPJ: one line a price, without the empty collection and the sample.
const char* const kLeiteCooperado[] = {
    "A|4.00|NFe41260397530975000163550010000097901775312527|",
    "B|42|000009790|1101 - COMPRA PARA INDUSTRIALIZACAO|0|55|1|9790|2026-03-31|2026-03-31|0|4204202|1|1|7|2|1|3|4.00|",
    "C|Frigorifico Serra Azul Ltda|Serra Azul|123456789| |40213| |",
    "C02|11222333000181|",
    "C05|Rod. SC-108 Km 12|1500| |DISTRITO INDUSTRIAL|4204202|Blumenau|SC|89800000|1058|BRASIL|4933215000|",
    "E|Marlene Fachini|9075397900| |",
    "E02|97530975000163|",
    "E05|Estrada do Leite Km 4|SN| |Colonia Murici|4106902|Curitiba|PR|80010000|1058|BRASIL|4135559790|",
    "H|1| |",
    "I|97900| |LEITE CRU REFRIGERADO TIPO A| | | |1101|L|2400.0000|2.4000|5760.00| |L|2400.0000|2.4000| | | |",
    "M|",
    "N|",
    "N07|0|51|3| |0.00| |0.00|",
    "O| | | | |999|",
    "O08|53|",
    "Q|",
    "Q04|07|",
    "S|",
    "S04|07|",
    "H|2| |",
    "I|97900| |LEITE CRU REFRIGERADO TIPO A| | | |1101|L|600.0000|2.5200|1512.00| |L|600.0000|2.5200| | | |",
    "M|",
    "N|",
    "N07|0|51|3| |0.00| |0.00|",
    "O| | | | |999|",
    "O08|53|",
    "Q|",
    "Q04|07|",
    "S|",
    "S04|07|",
    "W|",
    "W02|0.00|0.00|0.00|0.00|7272.00|0.00| |0.00| |0.00|0.00|0.00|0.00|7272.00|",
    "X|0|",
    "X03| | | | | |",
    "X05||",
    "X18| | | |",
    "X26|3000| | | | | |",
    "Z| |Leite entregue de 01/03 a 31/03.|",
};

// Steers and cows bought from a producer's farm on settlement 9800: the
// order's weighings as weights, the FUNRURAL and discount taken off, the
// producer note the animals came on and the two instalments by due date.
const char* const kCompraGado[] = {
    "A|4.00|NFe42260311222333000181550010000098001776104421|",
    "B|42|000009800|1101 COMPRA PARA INDUSTRIALIZACAO|1|55|1|9800|2026-03-05|2026-03-05|0|4204202|1|1|1|2|1|3|4.00|",
    "C|Frigorifico Serra Azul Ltda|Serra Azul|123456789| | | |",
    "C02|11222333000181|",
    "C05|Rod. SC-108 Km 12|1500| |DISTRITO INDUSTRIAL|4204202|Blumenau|SC|89800000|1058|BRASIL|4933215000|",
    "E|Valdir Antonio Schmitt|254980001| |",
    "E03|98009800163|",
    "E05|Estrada da Sanga Funda Km 4|SN| |Interior|4106902|Curitiba|PR|80010000|1058|BRASIL|4135559800|",
    "H|1| |",
    "I|9800| |BOI GORDO|01022990| | |1101|CB|10.0000|1800.0000|18000.00| |CB|10.0000|1800.0000| | | |",
    "M|",
    "N|",
    "N06|0|40|",
    "O| | | | |999|",
    "O08|53|",
    "Q|",
    "Q04|07|",
    "S|",
    "S04|07|",
    "H|2| |",
    "I|9801| |VACA GORDA|01022990| | |1101|CB|4.0000|1500.0000|6000.00| |CB|4.0000|1500.0000| | | |",
    "M|",
    "N|",
    "N06|0|40|",
    "O| | | | |999|",
    "O08|53|",
    "Q|",
    "Q04|07|",
    "S|",
    "S04|07|",
    "W|",
    "W02|0.00|0.00|0.00|0.00|24000.00|0.00| |0.00| |0.00|0.00|0.00|0.00|24000.00|",
    "X|0|",
    "X03|Transportes Rapido Oeste Ltda|254001122|Rua Xanxere 77|SC|CHAPECO|",
    "X04|55666777000181|",
    "X18|MLK9800|SC| |",
    "X26|14|BOVINOS| | |6580.250|6620.500|",
    "Z|Gado para abate.|"
    "Desconto: 120,00. FUNRURAL 1,50% : 360,00. GTA 42-B 098001 ICMS diferido na compra de gado para abate de produtor "
    "do estado;  Total NFP.: 24.000,00;  Desdobramento da(s) NPR(s).:  Vlr.: 11.760,00 Venc.: 20/03/2026;  Vlr.: 11.760,00 Venc.: 04/04/2026; |",
};

struct NotaDoTipo {
    const char* tipo;
    double chave;
    bool notaSaida;
    const char* numero;  // lowest and highest of the file name
    std::vector<const char*> registros;
};

QByteArray Texto(const std::vector<const char*>& registros)
{
    QByteArray texto = "NOTA FISCAL|1|\r";
    for (const char* linha : registros)
        texto += QByteArray(linha) + '\r';
    return texto;
}

TEST_F(NFeTextoTiposTest, EachKindWritesItsDemoNoteAsTheEmitterReadsItAndStoresItsText)
{
    const NotaDoTipo tipos[] = {
        {"DE", 97000, true, "97001", {std::begin(kDevolucaoFornecedor), std::end(kDevolucaoFornecedor)}},
        {"DS", 9700, false, "9700", {std::begin(kDevolucaoCliente), std::end(kDevolucaoCliente)}},
        {"A", 97002, true, "97003", {std::begin(kNotaAvulsaComplementar), std::end(kNotaAvulsaComplementar)}},
        {"F", 97100, true, "97101", {std::begin(kVenda), std::end(kVenda)}},
        {"EC", 9790, false, "9790", {std::begin(kLeiteCooperado), std::end(kLeiteCooperado)}},
        {"FE", 9800, false, "9800", {std::begin(kCompraGado), std::end(kCompraGado)}},
    };
    for (const NotaDoTipo& caso : tipos) {
        SCOPED_TRACE(caso.tipo);
        ui::testing::ScriptedPrompts prompts;
        prompts.Expect(QStringLiteral(" gerado com sucesso!"), ui::mrOk);
        TF_NFe nfe(nullptr, prompts);
        nfe.gerarNFe({caso.chave}, 1, QLatin1String(caso.tipo), -1, 0);
        EXPECT_TRUE(nfe.NotasSemTexto().empty());
        EXPECT_TRUE(QFileInfo(nfe.ArquivoGerado())
                        .fileName()
                        .startsWith(QStringLiteral("NFe_%1-%1_").arg(QLatin1String(caso.numero))))
            << nfe.ArquivoGerado().toStdString();
        const QByteArray esperado = Texto(caso.registros);
        EXPECT_EQ(BytesDoArquivo(nfe.ArquivoGerado()).toStdString(), esperado.toStdString());
        EXPECT_EQ(TextoGravado(caso.notaSaida, caso.chave).toLatin1().toStdString(), esperado.toStdString());
        EXPECT_TRUE(TextoGravado(!caso.notaSaida, caso.chave).isEmpty()) << "stored with the other kind of note";
    }
}

// A customer's return takes on its NF-e the substitute-taxpayer registration
// the database answers for it (the stand-in knows none, so none is left);
// other kinds of note leave their NF-e as it was.
TEST_F(NFeTextoTiposTest, ACustomersReturnTakesTheSubstituteRegistrationTheDatabaseAnswersOnItsNFe)
{
    for (const double id : {9700971.0, 9700972.0})
        Exec(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, SITUACAO, "
                            "INSCRICAO_SUBST_TRIBUTARIO) VALUES (:ID, 1, 'D', '254000111')"),
             {{"ID", id}});
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET ID_NOTA_FISCAL = 9700971 WHERE SEQUENCIAL_NOTA_ENTRADA = 9700"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET ID_NOTA_FISCAL = 9700972 WHERE SEQUENCIAL_NOTA_ENTRADA = 9790"));
    const auto inscricao = [&](double id) {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        return standIn.Db()
            .SelectRow(QStringLiteral("SELECT INSCRICAO_SUBST_TRIBUTARIO FROM VORNA_NFE.NOTA_FISCAL "
                                      "WHERE ID_NOTA_FISCAL = :ID"),
                       params)
            .front();
    };
    ui::UnattendedPrompts semTela;
    TF_NFe cooperado(nullptr, semTela);
    cooperado.gerarNFe({9790}, 1, QStringLiteral("EC"), -1, 0);
    ASSERT_FALSE(cooperado.ArquivoGerado().isEmpty());
    EXPECT_EQ(inscricao(9700972).toString(), QStringLiteral("254000111"));
    TF_NFe devolucao(nullptr, semTela);
    devolucao.gerarNFe({9700}, 1, QStringLiteral("DS"), -1, 0);
    ASSERT_FALSE(devolucao.ArquivoGerado().isEmpty());
    EXPECT_TRUE(inscricao(9700971).isNull()) << inscricao(9700971).toString().toStdString();
}

TEST_F(NFeTextoTiposTest, AReturnedNoteWithoutAccessKeyIsReferredToByItsNumber)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 9751"));
    ui::UnattendedPrompts semTela;
    TF_NFe nfe(nullptr, semTela);
    nfe.gerarNFe({97000}, 1, QStringLiteral("DE"), -1, 0);
    const QStringList linhas = QString::fromLatin1(BytesDoArquivo(nfe.ArquivoGerado())).split(u'\r');
    ASSERT_GT(linhas.size(), 4);
    EXPECT_EQ(linhas[3], QStringLiteral("B14|42|2603|11222333000181|01|1|7511|"));
    EXPECT_TRUE(linhas[4].startsWith(QStringLiteral("C|")));
}

TEST_F(NFeTextoTiposTest, AForeignClientsReturnNamesTheCountryInsteadOfACityAndAReturnWithoutCarrierIsListed)
{
    Exec(QStringLiteral("UPDATE VORNA_VEN.ENTIDADE SET TIPO_ENTIDADE = 'E', ID_PAIS = 2 WHERE ID_ENTIDADE = 9700"));
    ui::UnattendedPrompts semTela;
    TF_NFe nfe(nullptr, semTela);
    nfe.gerarNFe({9700}, 1, QStringLiteral("DS"), -1, 0);
    const QStringList linhas = QString::fromLatin1(BytesDoArquivo(nfe.ArquivoGerado())).split(u'\r');
    EXPECT_TRUE(linhas.contains(QStringLiteral("E|Acougue Vila Nova Ltda| | |")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("E03| |")));
    EXPECT_TRUE(linhas.contains(
        QStringLiteral("E05|Rua Marechal Deodoro|310| |Centro|9999999|EXTERIOR|EX|80010000|5860|PARAGUAI|4132229700|")));

    Exec(QStringLiteral("UPDATE VORNA_VEN.DEVOLUCAO_CLIENTE SET SEQUENCIAL_TRANSPORTADORA = NULL "
                        "WHERE ID_DEVOLUCAO_CLIENTE = 9700"));
    TF_NFe semTransportador(nullptr, semTela);
    semTransportador.gerarNFe({9700}, 1, QStringLiteral("DS"), -1, 0);
    EXPECT_TRUE(semTransportador.ArquivoGerado().isEmpty());
    ASSERT_EQ(semTransportador.NotasSemTexto().size(), 1u);
    EXPECT_EQ(semTransportador.NotasSemTexto()[0].destinatario,
              QStringLiteral("Destinatário: 9700 - Açougue Vila Nova Ltda"));
}

// The tax summary covers the taxed ICMS, PIS and COFINS rows unless the
// order category keeps it off; the ICMS-group remarks follow the category
// and the client's region.
TEST_F(NFeTextoTiposTest, TheAddedRemarksFollowTheTaxRowsTheOrderCategoryAndTheClientsRegion)
{
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.TRIBUTACAO_SAIDA (SEQUENCIAL_TRIBUTACAO_SAIDA, SEQUENCIAL_NOTA_SAIDA, "
                        "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, "
                        "IMPOSTO_DEBITADO, OBSERVACOES) VALUES (97190, 97002, 3, 1, '5102', 1234.50, 1.65, 20.37, "
                        "'PIS sobre o complemento de preço')"));
    // Another taxation and the IPI stay out of the summary.
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.TRIBUTACAO_SAIDA (SEQUENCIAL_TRIBUTACAO_SAIDA, SEQUENCIAL_NOTA_SAIDA, "
                        "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, "
                        "IMPOSTO_DEBITADO) VALUES (97191, 97002, 4, 2, '5102', 50, 7.60, 3.80)"));
    Exec(QStringLiteral("INSERT INTO VORNA_FIS.TRIBUTACAO_SAIDA (SEQUENCIAL_TRIBUTACAO_SAIDA, SEQUENCIAL_NOTA_SAIDA, "
                        "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, "
                        "IMPOSTO_DEBITADO) VALUES (97192, 97002, 2, 1, '5102', 50, 10, 5)"));
    // The complement names the ribs, sold under the sales category.
    Exec(QStringLiteral("UPDATE VORNA_VEN.PRODUTO SET CODIGO_PRODUTO = '9700' WHERE SEQUENCIAL_PRODUTO = 9700"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.ITEM_NOTA_SERVICO SET CODIGO_PRODUTO = '9700' "
                        "WHERE SEQUENCIAL_ITEM_NOTA_SERVICO = 970021"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_CATEGORIA_PEDIDO = 1 WHERE SEQUENCIAL_NOTA_SAIDA = 97002"));

    const QString propias = QStringLiteral("Z| |Complemento de preco conforme contrato. Pagamentoem 30 dias. ");
    const QString referencia = QStringLiteral(" Nota Complementar referente a: Nota fiscal Nro. 97002 emitida em: 02/03/2026|");
    const struct {
        const char* mudanca;  // applied on top of the cases before
        QString observacoes;
    } casos[] = {
        {nullptr, QStringLiteral("Nat. Op.: 5102 Base Calc. Prod.: 50,00 Valor ICMS Prod.: 6,00 Aliq.: 12,00 ;  "
                                 "Nat. Op.: 5102 Base Calc. Prod.: 1.234,50 Valor PIS Prod.: 20,37 Aliq.: 1,65 PIS "
                                 "sobre o compleme;  Base de calculo do ICMS reduzida em 41,67% para carnes bovinas")},
        {"UPDATE VORNA_VEN.CATEGORIA_PEDIDO SET CALCULA_ICMS_SOBRE_FRETE = 1 WHERE SEQUENCIAL_CATEGORIA_PEDIDO = 1",
         QStringLiteral("Base de calculo do ICMS reduzida em 41,67% para carnes bovinas")},
        {"UPDATE VORNA_FIN.CLIENTE SET UF = 'SP' WHERE CODIGO_CLIENTE = 9700",
         QStringLiteral("Venda interestadual de carnes bovinas")},
        {"UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_CATEGORIA_PEDIDO = 2 WHERE SEQUENCIAL_NOTA_SAIDA = 97002",
         QStringLiteral("Nat. Op.: 5102 Base Calc. Prod.: 50,00 Valor ICMS Prod.: 6,00 Aliq.: 12,00 ;  "
                        "Nat. Op.: 5102 Base Calc. Prod.: 1.234,50 Valor PIS Prod.: 20,37 Aliq.: 1,65 PIS "
                        "sobre o compleme;")},
    };
    ui::UnattendedPrompts semTela;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.mudanca ? caso.mudanca : "demo");
        if (caso.mudanca)
            Exec(QLatin1String(caso.mudanca));
        TF_NFe nfe(nullptr, semTela);
        nfe.gerarNFe({97002}, 1, QStringLiteral("A"), -1, 0);
        const QStringList linhas = QString::fromLatin1(BytesDoArquivo(nfe.ArquivoGerado())).split(u'\r');
        EXPECT_TRUE(linhas.contains(propias + caso.observacoes + referencia)) << linhas.join(u'\n').toStdString();
    }
}

// A standalone note that gives cattle back names the purchase notes of the
// settlement it returns: a legal person's under the supplier's CNPJ, the
// company's own producer note under the company's; other settled notes are
// left out.
TEST_F(NFeTextoTiposTest, AStandaloneReturnOfCattleReferToTheSettlementsPurchaseNotes)
{
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL_REFERENCIA = NULL WHERE SEQUENCIAL_NOTA_SAIDA = 97002"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 9700"));
    Exec(QStringLiteral("INSERT INTO VORNA_PEC.ACERTO (ID_ACERTO, SEQ_NOTA_SAIDA_DEVOLUCAO) VALUES (97100, 97002)"));
    for (const char* nota : {"(97100, 9751, 'F')", "(97100, 9700, 'P')", "(97100, 9752, 'C')"})
        Exec(QStringLiteral("INSERT INTO VORNA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA, TIPO_NOTA) "
                            "VALUES ") + QLatin1String(nota));
    ui::UnattendedPrompts semTela;
    TF_NFe nfe(nullptr, semTela);
    nfe.gerarNFe({97002}, 1, QStringLiteral("A"), -1, 0);
    const QStringList linhas = QString::fromLatin1(BytesDoArquivo(nfe.ArquivoGerado())).split(u'\r');
    ASSERT_GT(linhas.size(), 5);
    EXPECT_EQ(linhas.mid(3, 2), QStringList({QStringLiteral("B13|41260323456789000195550010000075111000097512|"),
                                             QStringLiteral("B14|42|2603|11222333000181|01|1|9700|")}));
    EXPECT_TRUE(linhas[5].startsWith(QStringLiteral("C|")));
    EXPECT_EQ(linhas.filter(QRegularExpression(QStringLiteral("^Z\\|"))).value(0),
              QStringLiteral("Z| |Complemento de preco conforme contrato. Pagamentoem 30 dias. Nat. Op.: 5102 Base Calc. "
                             "Prod.: 50,00 Valor ICMS Prod.: 6,00 Aliq.: 12,00 ; Saida devolucao referente a: Nota "
                             "fiscal Nro. 7511 emitida em: 10/03/2026 Nota fiscal Nro. 9700 emitida em: 25/03/2026|"));
}

// A farming company delivers a customer's return from the client's farm;
// any other company sends a standalone note to the livestock property it
// names, under the producer's registration.
TEST_F(NFeTextoTiposTest, ANoteThatNamesARuralPropertyGoesToTheProperty)
{
    Exec(QStringLiteral("INSERT INTO VORNA_AGR.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, ENDERECO, NUMERO, CEP, "
                        "INSCRICAO_ESTADUAL, TELEFONE) VALUES (97100, 'SÍTIO ÁGUA BOA', 'Estrada do Cerne Km 9', '900', "
                        "'80010-000', '9070809011', '(41) 3555-9711')"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET ID_PROPRIEDADE_RURAL = 97100 WHERE SEQUENCIAL_NOTA_ENTRADA = 9700"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET ID_PROPRIEDADE_RURAL = 1 WHERE SEQUENCIAL_NOTA_SAIDA = 97002"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET ID_PROPRIEDADE_RURAL = 97100 WHERE SEQUENCIAL_NOTA_SAIDA = 97000"));
    Exec(QStringLiteral("UPDATE VORNA_PEC.PROPRIEDADE_RURAL SET ENDERECO = 'Linha Boa Vista', NUMERO = '12', "
                        "TELEFONE = '(41) 3555-0001' WHERE ID_PROPRIEDADE_RURAL = 1"));
    const struct {
        const char* ramo;
        const char* tipo;
        double chave;
        std::vector<QString> destinatario;  // records E to E05
    } casos[] = {
        {"AGRI", "DS", 9700,
         {QStringLiteral("E|Acougue Vila Nova Ltda|9070809011| |"), QStringLiteral("E02|97000097000174|"),
          QStringLiteral("E05|Estrada do Cerne Km 9|900| |Sem bairro|4106902|Curitiba|PR|80010000|1058|BRASIL|4135559711|")}},
        {"FRIG", "DS", 9700,
         {QStringLiteral("E|Acougue Vila Nova Ltda|9070809010| |"), QStringLiteral("E02|97000097000174|"),
          QStringLiteral("E05|Rua Marechal Deodoro|310| |Centro|4106902|Curitiba|PR|80010000|1058|BRASIL|4132229700|")}},
        // A return to a supplier goes to the farm only for a farming
        // company: the same number is no livestock property.
        {"AGRI", "DE", 97000,
         {QStringLiteral("E|Embalagens Sul Ltda|9070809011| |"), QStringLiteral("E02|23456789000195|"),
          QStringLiteral("E05|Estrada do Cerne Km 9|SN| |Sem bairro|4106902|Curitiba|PR|80010000|1058|BRASIL|4130302020|")}},
        {"FRIG", "DE", 97000,
         {QStringLiteral("E|Embalagens Sul Ltda|9012345678| |"), QStringLiteral("E02|23456789000195|"),
          QStringLiteral("E05|Rua das Industrias|450| |CIC|4106902|Curitiba|PR|80010000|1058|BRASIL|4130302020|")}},
        {"FRIG", "A", 97002,
         {QStringLiteral("E|Acougue Vila Nova Ltda|PR2540012| |"), QStringLiteral("E02|97000097000174|"),
          QStringLiteral("E05|Linha Boa Vista|12| |Interior|4106902|Curitiba|PR|80010000|1058|BRASIL|4135550001|")}},
    };
    ui::UnattendedPrompts semTela;
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.ramo) + " " + caso.tipo);
        Exec(QStringLiteral("UPDATE VORNA_FIS.EMPRESA SET RAMO_ATIVIDADE = :RAMO WHERE CODIGO_EMPRESA = 1"),
             {{"RAMO", QString::fromLatin1(caso.ramo)}});
        TF_NFe nfe(nullptr, semTela);
        nfe.gerarNFe({caso.chave}, 1, QLatin1String(caso.tipo), -1, 0);
        const QStringList linhas = QString::fromLatin1(BytesDoArquivo(nfe.ArquivoGerado())).split(u'\r');
        const qsizetype e = linhas.indexOf(caso.destinatario.front());
        ASSERT_GE(e, 0) << linhas.join(u'\n').toStdString();
        EXPECT_EQ(linhas.mid(e, 3), QStringList(caso.destinatario.begin(), caso.destinatario.end()));
    }
}

// A producer who registered a CNPJ of his own is named by it; without
// weighings the note's weights stand, and a producer without FUNRURAL and a
// settlement without discount state neither; animals bought from another
// state print the livestock group's remark of that nature.
TEST_F(NFeTextoTiposTest, ACattlePurchaseNamesTheProducersOwnCnpjAndFallsBackToTheNotesWeights)
{
    Exec(QStringLiteral("UPDATE VORNA_PEC.ITEM_ESPECIE_NOTA SET CODIGO_NATUREZA_OPERACAO = '2101' "
                        "WHERE SEQUENCIAL_NOTA_ENTRADA = 9800"));
    Exec(QStringLiteral("UPDATE VORNA_PEC.PECUARISTA SET POSSUI_CNPJ = 1, CNPJ = '98.009.800/0001-78', "
                        "ID_FUNRURAL = NULL WHERE ID_ENTIDADE = 9800"));
    Exec(QStringLiteral("DELETE FROM VORNA_PEC.PESAGEM_GADO WHERE ID_ORDEM_COMPRA_GADO = 9800"));
    Exec(QStringLiteral("UPDATE VORNA_PEC.ACERTO SET VALOR_DESCONTO = 0, VALOR_ICMS_ORIGEM = 85.5, "
                        "INDICADOR_PAGAMENTO = NULL WHERE ID_ACERTO = 9800"));
    ui::UnattendedPrompts semTela;
    TF_NFe nfe(nullptr, semTela);
    nfe.gerarNFe({9800}, 1, QStringLiteral("FE"), -1, 0);
    const QStringList linhas = QString::fromLatin1(BytesDoArquivo(nfe.ArquivoGerado())).split(u'\r');
    EXPECT_TRUE(linhas.contains(QStringLiteral("E02|98009800000178|"))) << linhas.join(u'\n').toStdString();
    EXPECT_TRUE(linhas.contains(QStringLiteral("X26|14|BOVINOS| | |6450.000|6500.000|")));
    ASSERT_GT(linhas.size(), 2);
    EXPECT_TRUE(linhas[2].startsWith(QStringLiteral("B|42|000009800|1101 COMPRA PARA INDUSTRIALIZACAO|2|")))
        << linhas[2].toStdString();
    EXPECT_EQ(linhas.filter(QRegularExpression(QStringLiteral("^Z\\|"))).value(0),
              QStringLiteral("Z|Gado para abate.|ICMS rec. na origem: 85,50. GTA 42-B 098001 Compra interestadual de "
                             "gado para abate;  Total NFP.: 24.000,00;  Desdobramento da(s) NPR(s).:  Vlr.: 11.760,00 Venc.: 20/03/2026;  "
                             "Vlr.: 11.760,00 Venc.: 04/04/2026; |"));
}

// The records of sale 97100 as gerarNFe writes them with `nfini`, and the
// file's name.
QStringList LinhasDaVenda(double nfini, QString* arquivo = nullptr)
{
    ui::UnattendedPrompts semTela;
    TF_NFe nfe(nullptr, semTela);
    nfe.gerarNFe({97100}, 1, QStringLiteral("F"), nfini, 0);
    if (arquivo)
        *arquivo = QFileInfo(nfe.ArquivoGerado()).fileName();
    return QString::fromLatin1(BytesDoArquivo(nfe.ArquivoGerado())).split(u'\r');
}

TEST_F(NFeTextoTiposTest, ASaleNamesItsLoadListInTheFileAndTakesHomologationNumbersFromTheFirstAsked)
{
    QString arquivo;
    QStringList linhas = LinhasDaVenda(5, &arquivo);
    EXPECT_TRUE(arquivo.startsWith(QStringLiteral("NFe_5-5_"))) << arquivo.toStdString();
    EXPECT_TRUE(arquivo.endsWith(QStringLiteral("(Romaneio_97100).txt"))) << arquivo.toStdString();
    ASSERT_GT(linhas.size(), 2);
    EXPECT_TRUE(linhas[2].startsWith(QStringLiteral("B|42|000097100|5101 - VENDA DE PRODUCAO DO ESTABELECIMENTO|1|55|1|5|")))
        << linhas[2].toStdString();
    EXPECT_TRUE(linhas.contains(QStringLiteral("Y02|5|1180.00| |1180.00|")));

    // In production the notes keep their own numbers; a reduction of 0 is
    // written, and a sale to a public body states the ICMS it was spared.
    Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFE = 1 WHERE CODIGO_EMPRESA = 1"));
    Exec(QStringLiteral("UPDATE VORNA_VEN.CATEGORIA_PEDIDO SET VENDA_ORGAO_PUBLICO = 1 WHERE SEQUENCIAL_CATEGORIA_PEDIDO = 1"));
    linhas = LinhasDaVenda(5, &arquivo);
    EXPECT_TRUE(arquivo.startsWith(QStringLiteral("NFe_97101-97101_"))) << arquivo.toStdString();
    EXPECT_TRUE(linhas.contains(QStringLiteral("N02|0|00|3|540.00|12.00|64.80|")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("Y02|97101|1180.00| |1180.00|")));
    const QString z = linhas.filter(QRegularExpression(QStringLiteral("^Z\\|"))).value(0);
    EXPECT_TRUE(z.contains(QStringLiteral("Entrega na filial. VALOR DO ICMS DESCONTADO R$ 89,30 Nat. Op.: 5101")))
        << z.toStdString();

    // A note without its load list is no sale of this kind.
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = NULL WHERE SEQUENCIAL_NOTA_SAIDA = 97100"));
    ui::UnattendedPrompts semTela;
    TF_NFe semRomaneio(nullptr, semTela);
    semRomaneio.gerarNFe({97100}, 1, QStringLiteral("F"), -1, 0);
    EXPECT_TRUE(semRomaneio.ArquivoGerado().isEmpty());
    ASSERT_EQ(semRomaneio.NotasSemTexto().size(), 1u);
    EXPECT_EQ(semRomaneio.NotasSemTexto()[0].nota, QStringLiteral("Nota: 000097101"));
}

// A carrier named without a CNPJ gives way to whoever pays the freight.
TEST_F(NFeTextoTiposTest, ASaleWhoseCarrierHasNoCnpjNamesWhoPaysTheFreight)
{
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, UF) "
                        "VALUES (97100, 'Frete Próprio', '00.000.000/0000-00', 'SC')"));
    Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET SEQUENCIAL_TRANSPORTADORA = 97100 WHERE SEQUENCIAL_NOTA_SAIDA = 97100"));
    const struct {
        const char* tipoFrete;
        const char* x03;
        const char* documento;
    } casos[] = {
        {"C", "X03|Frigorifico Serra Azul Ltda|", "X04|11222333000181|"},
        {"F", "X03|Acougue Vila Nova Ltda|9070809010|Rua Marechal Deodoro 310|PR|CURITIBA|", "X04|97000097000174|"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tipoFrete);
        Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET TIPO_FRETE = :TIPO WHERE SEQUENCIAL_NOTA_SAIDA = 97100"),
             {{"TIPO", QString::fromLatin1(caso.tipoFrete)}});
        const QStringList linhas = LinhasDaVenda(-1);
        const QString x03 = linhas.filter(QRegularExpression(QStringLiteral("^X03\\|"))).value(0);
        EXPECT_TRUE(x03.startsWith(QLatin1String(caso.x03))) << x03.toStdString();
        EXPECT_TRUE(linhas.contains(QLatin1String(caso.documento))) << linhas.join(u'\n').toStdString();
    }
}

// A producer plant with its inspection number opens the remarks with the
// producer, under the name configured for it when there is one.
TEST_F(NFeTextoTiposTest, AProducerPlantsSaleNamesTheProducerFirst)
{
    const struct {
        const char* preparo;
        const char* inicio;
    } casos[] = {
        {"UPDATE VORNA_FIS.EMPRESA SET SIF = '1234' WHERE CODIGO_EMPRESA = 1", "Z| |Romaneio: 97100. "},
        {"INSERT INTO VORNA_VEN.PLANTA_PRODUTORA_NFE (CNPJ) VALUES ('11222333000181')",
         "Z| |MERCADORIA PRODUZIDA POR Frigorifico Serra Azul Ltda SIF 1234. Romaneio: 97100. "},
        {"UPDATE VORNA_VEN.PLANTA_PRODUTORA_NFE SET NOME_PRODUTOR = 'Carnes do Vale SA'",
         "Z| |MERCADORIA PRODUZIDA POR Carnes do Vale SA SIF 1234. Romaneio: 97100. "},
        {"UPDATE VORNA_FIS.EMPRESA SET SIF = NULL WHERE CODIGO_EMPRESA = 1", "Z| |Romaneio: 97100. "},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.preparo);
        Exec(QString::fromUtf8(caso.preparo));
        const QString z = LinhasDaVenda(-1).filter(QRegularExpression(QStringLiteral("^Z\\|"))).value(0);
        EXPECT_TRUE(z.startsWith(QString::fromUtf8(caso.inicio))) << z.toStdString();
    }
}

// A foreign client is delivered abroad, reads the export description and
// has its country named in the remarks.
TEST_F(NFeTextoTiposTest, ASaleToAForeignClientIsDeliveredAbroad)
{
    Exec(QStringLiteral("UPDATE VORNA_VEN.ENTIDADE SET TIPO_ENTIDADE = 'E', ID_PAIS = 2 WHERE ID_ENTIDADE = 9700"));
    Exec(QStringLiteral("UPDATE VORNA_FIN.CLIENTE SET UF = 'EX' WHERE CODIGO_CLIENTE = 9700"));
    const QStringList linhas = LinhasDaVenda(-1);
    EXPECT_TRUE(linhas.contains(QStringLiteral("G| |Rua Marechal Deodoro|980| |Centro|9999999|Exterior|EX|")))
        << linhas.join(u'\n').toStdString();
    EXPECT_TRUE(linhas.contains(
        QStringLiteral("I|97100| |CHILLED BEEF TENDERLOIN (10.000)| | | |5101|KG|10.0000|60.0000|540.00| |KG|10.0000|"
                       "60.0000| | | |")));
    const QString z = linhas.filter(QRegularExpression(QStringLiteral("^Z\\|"))).value(0);
    EXPECT_TRUE(z.startsWith(QStringLiteral("Z| |Pais destino: PARAGUAI. Romaneio: 97100. "))) << z.toStdString();
}

} // namespace
} // namespace ne::edoc::nfe_texto
