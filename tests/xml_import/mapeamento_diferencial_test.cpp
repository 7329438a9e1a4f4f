// Synthetic NF-e documents of many items, mapped once through the source that
// reads ahead and once through one statement per lookup: the same rows, the
// same first message and the same stop row. And a large document maps in a
// bounded number of statements.
#include "../entry_invoice/record/nota_fixture.h"
#include "amostras.h"
#include "mapeamento_fixture.h"
#include "prompts_anotados.h"

#include "xml_import/nota_entrada_de_para_v3.h"

#include "platform/data/memtable.h"
#include "platform/ui/controls.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"

#include <iostream>
#include <random>

namespace ne::xml_import {
namespace {

using testing::Executa;
using testing::kCategoriaTeste;

// The strings go into the XML as they are, with no escaping, so they must hold no markup
// characters.
struct ItemSintetico {
    std::string cProd, cfop, orig;
};

// The three-item sample with its items replaced by `itens`, each a copy of
// the first item with its own product, CFOP and origin.
std::string NFeSintetica(const std::vector<ItemSintetico>& itens)
{
    const std::string amostra = testing::Amostra("nfe-4.00-3-items.xml");
    const std::size_t inicio = amostra.find("<det nItem=\"1\">");
    // The +6 is the length of "</det>": the model runs from the first item's opening tag to just
    // past its closing one, while the rfind below lands past the last item, so all the sample's
    // items are dropped.
    const std::size_t fimModelo = amostra.find("</det>", inicio) + 6;
    const std::size_t fim = amostra.rfind("</det>") + 6;
    const std::string modelo = amostra.substr(inicio, fimModelo - inicio);
    // Replaces the first occurrence only, and leaves the text as it was when `de` is absent: if
    // the sample's first item changes its values, the literals below must change with it, or the
    // synthetic items keep the sample's.
    const auto troca = [](std::string& texto, const std::string& de, const std::string& para) {
        const std::size_t at = texto.find(de);
        if (at != std::string::npos)
            texto.replace(at, de.size(), para);
    };
    std::string dets;
    for (std::size_t i = 0; i < itens.size(); ++i) {
        std::string det = modelo;
        troca(det, "<det nItem=\"1\">", "<det nItem=\"" + std::to_string(i + 1) + "\">");
        troca(det, "<cProd>0141400002</cProd>", "<cProd>" + itens[i].cProd + "</cProd>");
        troca(det, "<CFOP>3101</CFOP>", "<CFOP>" + itens[i].cfop + "</CFOP>");
        troca(det, "<orig>2</orig>", "<orig>" + itens[i].orig + "</orig>");
        dets += det;
    }
    // What follows the last item is kept as the sample has it; nothing there is recomputed for the
    // new items.
    return amostra.substr(0, inicio) + dets + amostra.substr(fim);
}

class MapeamentoDiferencialTest : public entry_invoice::testing::NotaTest {
protected:
    static constexpr int kMateriais = 240;

    MapeamentoDiferencialTest()
    {
        // Comes first: it creates supplier 9101 and category 90, which the products and learned
        // codes below refer to, and teaches 3101 to 1101.
        testing::MapeiaAmostras(db);
        db.ExecSQL(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
        // Each material costs four inserts (material, stock, one conversion, supplier's product),
        // so the 240 make 960 statements in one transaction.
        db.InOneTransaction([&] {
            for (int i = 0; i < kMateriais; ++i) {
                const int material = 80000 + i;
                // Classifications cycle with the index: 0 gives 71, 1 gives 72, 2 gives 73, 3
                // gives 71 again. Every 29th material from index 5 on (5, 34, 63 ...) has
                // situation B, so the two sources also meet differing material data.
                testing::Material(db, material, "PEÇA", "PC", 71 + i % 3, {{"PC", 1}}, i % 29 == 5 ? "B" : "D");
                testing::ProdutoDoFornecedor(db, 9101, Produto(i).c_str(), material);
            }
        });
        // Purchases in the state are mapped to 1101, from abroad to 2102
        // (refused for a supplier in the company's state).
        testing::Aprende(db, "NAT", "5102", "1101");
        testing::Aprende(db, "NAT", "3102", "2102");
    }
    static std::string Produto(int i) { return "S" + std::to_string(10000 + i); }

    // What one run leaves to compare. The message is empty when nothing was said, the stop row
    // counts from 1 with 0 for a run to the end, and the statements are those of the mapping
    // alone.
    struct Resultado {
        QStringList linhas;
        QString primeiraMensagem;
        int linhaInterrompida = 0;
        long long comandos = 0;
    };

    // Runs one document through a new form with its own prompt recorder, and sets the
    // automatic-tax start itself, so each run chooses its mode whatever the run before left there.
    Resultado Mapeia(const std::string& xml, bool automatico, FonteMapeamento::Modo modo)
    {
        testing::PromptsAnotados registro;
        TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo form(nullptr, &registro);
        form.CriaFonte = [modo](data::Database& banco, const ContextoMapeamento& contexto) {
            return std::make_unique<FonteMapeamento>(banco, contexto, modo);
        };
        form.CodigoEmpresa = 1;
        form.nEspecie = QStringLiteral("NFE");
        form.DefineXML(xml);
        form.ExecutaWS(form.nEspecie);
        form.CarregaDadosNotaFiscal();
        // A start of 1 January 2021 lies before the entry date of 26 July set below and gives the
        // automatic mapping; NULL gives the learned one. It is written before the count starts, so
        // it is not among the counted statements.
        Executa(db, "UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = :P0",
                {automatico ? QVariant(QDateTime(QDate(2021, 1, 1), QTime(0, 0))) : QVariant()});
        form.edt_Data->SetDate(QDate(2021, 7, 26));
        form.edt_CategoriaEntrada->SetText(QString::number(kCategoriaTeste));
        Resultado r;
        const long long antes = db.StatementCount();
        // Calling the exit handler starts the mapping. EAbort is swallowed so that the rows,
        // message and stop row reached so far can still be read; another exception fails the test.
        try {
            form.edt_CategoriaEntradaExit();
        } catch (const EAbort&) {
        }
        r.comandos = db.StatementCount() - antes;
        r.linhaInterrompida = form.LinhaInterrompida();
        r.primeiraMensagem = registro.textos.value(0);
        data::MemTable& t = *form.RxMemoryData;
        for (t.First(); !t.Eof(); t.Next()) {
            QStringList valores;
            for (int i = 0; i < t.FieldCount(); ++i)
                valores << t.Fields(i).AsString();
            r.linhas << valores.join(u'|');
        }
        return r;
    }
};

// Fifty documents in five shards of ten, each shard its own test with its own
// seed, so the slow one-statement-per-lookup side runs in parallel.
class MapeamentoDiferencialLoteTest : public MapeamentoDiferencialTest, public ::testing::WithParamInterface<int> {};

TEST_P(MapeamentoDiferencialLoteTest, ReadingAheadMapsAsOneStatementPerLookupDoes)
{
    // Rules of category 90 for classifications 71 and 72 only: an item of 73
    // stops the automatic mapping.
    Executa(db,
            "INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, SEQUENCIAL_CATEGORIA_ENTRADA, "
            "UF_ORIGEM, UF_DESTINO, ID_CLASSIFICACAO_FISCAL, DATA_INICIAL, CODIGO_NATUREZA_OPERACAO, "
            "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, ALIQUOTA_REDUCAO) VALUES (9101, :P0, 'SC', 'SC', 71, "
            "TO_DATE('01/01/2021', 'DD/MM/YYYY'), '1101', '000', 17, 0)",
            {kCategoriaTeste});
    Executa(db,
            "INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, SEQUENCIAL_CATEGORIA_ENTRADA, "
            "UF_ORIGEM, UF_DESTINO, ID_CLASSIFICACAO_FISCAL, DATA_INICIAL, CODIGO_NATUREZA_OPERACAO, "
            "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, ALIQUOTA_REDUCAO) VALUES (9102, :P0, 'SC', 'SC', 72, "
            "TO_DATE('01/01/2021', 'DD/MM/YYYY'), '1102', '020', 12, 10)",
            {kCategoriaTeste});
    // This rule and the PIS/COFINS one name no classification, so of the rules written here only
    // the ICMS ones set 73 apart.
    Executa(db,
            "INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_IPI (ID_PARAMETRO_IMP_ENT_IPI, SEQUENCIAL_CATEGORIA_ENTRADA, "
            "DATA_INICIAL, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA) VALUES (9101, :P0, TO_DATE('01/01/2021', 'DD/MM/YYYY'), "
            "'49', 0)",
            {kCategoriaTeste});
    Executa(db,
            "INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_PISCOFINS (ID_PARAMETRO_IMP_ENT_PISCOFINS, "
            "SEQUENCIAL_CATEGORIA_ENTRADA, DATA_INICIAL, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_PIS, ALIQUOTA_COFINS) "
            "VALUES (9101, :P0, TO_DATE('01/01/2021', 'DD/MM/YYYY'), '50', 1.65, 7.6)",
            {kCategoriaTeste});

    // Each document maps four times (two sources, two modes) on a fresh form.
    constexpr int kDocumentos = 10;
    // The shard's parameter gives seeds 44 to 48, so a failing shard draws the same documents when
    // the same build runs again.
    std::mt19937 sorteio(44 + GetParam());
    const auto entre = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(sorteio); };
    int interrompidos = 0;
    for (int documento = 0; documento < kDocumentos; ++documento) {
        const int quantos = entre(1, 200);
        // One document in three carries a refusal somewhere: an item from
        // abroad whose learned CFOP does not serve the state, or a product of
        // classification 73.
        const bool recusa = documento % 3 == 2;
        // Documents 2, 5 and 8 refuse, 0, 3, 6 and 9 may hold unmapped products, and 1, 4 and 7
        // have neither. The -1 makes the expected stop row, index plus one, come out as 0.
        const int recusada = recusa ? entre(0, quantos - 1) : -1;
        std::vector<ItemSintetico> itens;
        int semMapa = -1;
        for (int i = 0; i < quantos; ++i) {
            int produto = entre(0, kMateriais - 1);
            if (produto % 3 == 2)
                produto -= 1; // classifications 71 and 72 only ...
            ItemSintetico item{Produto(produto), entre(0, 1) ? "5102" : "3101", entre(0, 4) == 0 ? "2" : "0"};
            // A product nobody mapped: the automatic rules find none for it.
            if (documento % 3 == 0 && entre(0, 9) == 0) {
                // The index makes each unmapped product distinct. Only the first is kept in
                // semMapa, since the automatic mapping stops there; the learned mapping is
                // expected to go on.
                item.cProd = "SEM-MAPA-" + std::to_string(i);
                if (semMapa < 0)
                    semMapa = i;
            }
            // Both values are needed: product 2 has no ICMS rule and stops the automatic mapping,
            // while 3102 is learned as 2102 and stops the learned one, so the same row is refused
            // in either mode.
            if (i == recusada) {
                item.cProd = Produto(2);  // ... but here: 73
                item.cfop = "3102";
            }
            itens.push_back(item);
        }
        const std::string xml = NFeSintetica(itens);
        for (const bool automatico : {false, true}) {
            SCOPED_TRACE("document " + std::to_string(documento) + (automatico ? " automatic" : " learned"));
            const Resultado antecipado = Mapeia(xml, automatico, FonteMapeamento::Modo::Antecipado);
            const Resultado porLinha = Mapeia(xml, automatico, FonteMapeamento::Modo::UmaPorConsulta);
            EXPECT_EQ(antecipado.linhas, porLinha.linhas);
            EXPECT_EQ(antecipado.primeiraMensagem, porLinha.primeiraMensagem);
            EXPECT_EQ(antecipado.linhaInterrompida, porLinha.linhaInterrompida);
            // With index 4 the first unmapped item, automatic expects row 5 and learned expects 0;
            // a refusal at index 7 expects row 8 in both. Checking the row itself also catches the
            // two sources being wrong alike.
            const int parada = automatico && semMapa >= 0 ? semMapa : recusada;
            EXPECT_EQ(antecipado.linhaInterrompida, parada + 1) << antecipado.primeiraMensagem.toStdString();
            interrompidos += antecipado.linhaInterrompida != 0;
        }
    }
    // Guards against comparing only runs to the end: the three refusing documents, each in two
    // modes, give at least six stops.
    EXPECT_GT(interrompidos, 0);
}

INSTANTIATE_TEST_SUITE_P(Lotes, MapeamentoDiferencialLoteTest, ::testing::Range(0, 5));

TEST_F(MapeamentoDiferencialTest, ADocumentOf990ItemsMapsInAtMost60Statements)
{
    std::vector<ItemSintetico> itens;
    // Index 5 is swapped for 6, so the document has 239 distinct products.
    for (int i = 0; i < 990; ++i)
        itens.push_back({Produto(i % kMateriais == 5 ? 6 : i % kMateriais), i % 2 ? "5102" : "3101", "0"});
    for (const bool automatico : {false, true}) {
        SCOPED_TRACE(automatico ? "automatic" : "learned");
        // Written only for the second pass. The ICMS rule names no classification, as the document
        // holds materials of 71, 72 and 73 and must map to its end.
        if (automatico) {
            Executa(db,
                    "INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, "
                    "SEQUENCIAL_CATEGORIA_ENTRADA, UF_ORIGEM, UF_DESTINO, DATA_INICIAL, CODIGO_NATUREZA_OPERACAO, "
                    "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA) VALUES (9201, :P0, 'SC', 'SC', "
                    "TO_DATE('01/01/2021', 'DD/MM/YYYY'), '1101', '000', 17)",
                    {kCategoriaTeste});
            Executa(db,
                    "INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_IPI (ID_PARAMETRO_IMP_ENT_IPI, SEQUENCIAL_CATEGORIA_ENTRADA, "
                    "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA) VALUES (9201, :P0, '49', 0)",
                    {kCategoriaTeste});
            Executa(db,
                    "INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_PISCOFINS (ID_PARAMETRO_IMP_ENT_PISCOFINS, "
                    "SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_PIS, ALIQUOTA_COFINS) "
                    "VALUES (9201, :P0, '50', 1.65, 7.6)",
                    {kCategoriaTeste});
        }
        const Resultado r = Mapeia(NFeSintetica(itens), automatico, FonteMapeamento::Modo::Antecipado);
        // A mapping that stopped early would also use few statements, so the full row count and a
        // stop row of 0 are checked along with the bound.
        EXPECT_EQ(r.linhas.size(), 990) << r.primeiraMensagem.toStdString();
        EXPECT_EQ(r.linhaInterrompida, 0);
        // Sixty for 990 items is one statement per 16.5 items, and far below the 239 products, so
        // a lookup made per item or per product breaks it.
        EXPECT_LE(r.comandos, 60);
        RecordProperty(automatico ? "comandos_automatico" : "comandos_aprendido", int(r.comandos));
        std::cout << (automatico ? "automatic" : "learned") << ": " << r.comandos << " statements\n";
    }
}

} // namespace
} // namespace ne::xml_import
