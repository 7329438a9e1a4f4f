// Reading a synthetic NF-e 4.00 of 990 items, each with its IBS/CBS group,
// once into the import's neutral document (header, items, tax readers,
// billing and the reform groups flattened), beside a plain pugixml parse of
// the same bytes and beside the rebuild the reform groups would cost if they
// were parsed and flattened again for every item. The closing lines give each
// as a multiple of the plain parse.
//
// Then the import form's load of the same document on the stand-in database
// (NE_TEST_BACKEND): bound, header, supplier and payables loaded, and every
// item's reform fields taken from the groups flattened once.
//
// And the entry category's exit on that form (the rows mapped and the grid
// filled), with learned codes and with the automatic rules, through the
// source that reads ahead and through one statement per lookup, beside the
// same reads ahead as plain statements; each with its statement count.
//
// And "&Importar" on the mapped form, from the checks to the commit (the close
// left out), as NF-e 4.00 through the current form and as NF-e 3.10 through
// the second-generation form, beside the same writes as plain SQL in one
// transaction.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "xml_import/documento_importado.h"
#include "xml_import/anterior_formularios.h"
#include "xml_import/nota_entrada_de_para_v3.h"

#include "platform/data/database.h"
#include "platform/data/memtable.h"
#include "platform/data/params.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/prompts.h"
#include "support/stand_in_db.h"

#include <QDate>

#include <algorithm>
#include <memory>

namespace {

std::string Item(int n)
{
    const std::string i = std::to_string(n);
    return "<det nItem=\"" + i + "\"><prod><cProd>MAT-" + i + "</cProd><xProd>Corte bovino " + i +
           "</xProd><CFOP>5101</CFOP><uCom>KG</uCom><qCom>10.0000</qCom><vUnCom>25.50</vUnCom><vProd>255.00</vProd>"
           "</prod><imposto><ICMS><ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>255.00</vBC>"
           "<pICMS>12.00</pICMS><vICMS>30.60</vICMS><modBCST>4</modBCST><vBCST>300.00</vBCST><pICMSST>12.00</pICMSST>"
           "<vICMSST>5.40</vICMSST></ICMS10></ICMS><IPI><cEnq>999</cEnq><IPINT><CST>51</CST></IPINT></IPI>"
           "<PIS><PISAliq><CST>01</CST><vBC>255.00</vBC><pPIS>1.65</pPIS><vPIS>4.21</vPIS></PISAliq></PIS>"
           "<COFINS><COFINSAliq><CST>01</CST><vBC>255.00</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>19.38</vCOFINS>"
           "</COFINSAliq></COFINS><IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS><vBC>255.00</vBC>"
           "<gIBSUF><pIBSUF>0.10</pIBSUF><gDif><pDif>0</pDif><vDif>0</vDif></gDif><vIBSUF>0.26</vIBSUF></gIBSUF>"
           "<gIBSMun><pIBSMun>0</pIBSMun><vIBSMun>0</vIBSMun></gIBSMun><gCBS><pCBS>0.90</pCBS><vCBS>2.30</vCBS>"
           "</gCBS></gIBSCBS></IBSCBS></imposto></det>";
}

const std::string& Documento990()
{
    static const std::string texto = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
                          "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe versao=\"4.00\" "
                          "Id=\"NFe42240147960950000121550010000012341000012345\"><ide><mod>55</mod><serie>1</serie>"
                          "<nNF>1234</nNF><dhEmi>2026-01-10T10:00:00-03:00</dhEmi></ide><emit><CNPJ>47960950000121"
                          "</CNPJ></emit><dest><CNPJ>11222333000181</CNPJ></dest>";
        for (int i = 1; i <= 990; ++i)
            xml += Item(i);
        xml += "<total><ICMSTot><vProd>252450.00</vProd><vNF>252450.00</vNF></ICMSTot><IBSCBSTot><vBCIBSCBS>252450.00"
               "</vBCIBSCBS><gIBS><vIBS>257.40</vIBS></gIBS><gCBS><vCBS>2277.00</vCBS></gCBS></IBSCBSTot></total>"
               "<cobr><dup><nDup>001</nDup><dVenc>2026-02-10</dVenc><vDup>252450.00</vDup></dup></cobr>"
               "</infNFe></NFe></nfeProc>";
        return xml;
    }();
    return texto;
}

void Anota(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * 990); }

void BM_PugixmlParse(benchmark::State& state)
{
    const std::string& texto = Documento990();
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(texto.data(), texto.size()));
    }
    Anota(state);
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);

void BM_LeituraUnica(benchmark::State& state)
{
    const std::string& texto = Documento990();
    for (auto _ : state) {
        ne::xml::Document documento(texto);
        const ne::xml_import::DocumentoImportado lido =
            ne::xml_import::LeDocumento(documento, ne::xml_import::TipoDocumento::NFe);
        benchmark::DoNotOptimize(lido.ibsCbsItens.linhas.size());
    }
    Anota(state);
}
BENCHMARK(BM_LeituraUnica)->Unit(benchmark::kMillisecond);

// The reform groups parsed and flattened again for every item's step.
void BM_RefeitoPorItem(benchmark::State& state)
{
    const std::string& texto = Documento990();
    for (auto _ : state) {
        for (int item = 0; item < 990; ++item) {
            ne::xml::Document copia(texto);
            const ne::xml_import::DocumentoImportado lido =
                ne::xml_import::LeDocumento(copia, ne::xml_import::TipoDocumento::NFe);
            benchmark::DoNotOptimize(lido.ibsCbsItens.Valor(std::size_t(item), "gIBSCBS_gCBS_vCBS"));
        }
    }
    Anota(state);
}
BENCHMARK(BM_RefeitoPorItem)->Unit(benchmark::kMillisecond)->Iterations(1);

// The stand-in with the document's emitter as a supplier and the reform in force.
ne::test::StandInDb& Banco()
{
    static std::unique_ptr<ne::test::StandInDb> slot;
    if (slot)
        return *slot;
    slot = std::make_unique<ne::test::StandInDb>();
    slot->Conn().Session().company = 1;
    ne::data::Database& db = slot->Db();
    ne::data::Params p;
    p.CreateParam(ne::data::ftDateTime, QStringLiteral("INICIO")).SetAsDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    db.ExecSQL(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_REFORMA_TRIBUTARIA = :INICIO, "
                              "INICIO_VIGOR_REF_TRIBUTARIA = :INICIO"),
               p);
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, "
                              "SIMPLES_NACIONAL, CPF_CNPJ, UF) VALUES (9901, 9901, 'Frigorífico de Ensaio', 'J', 1, 0, "
                              "'47960950000121', 'SC')"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE, "
                              "SITUACAO) VALUES (9901, 'Frigorífico de Ensaio', '47960950000121', 'SC', 9901, 'A')"));
    return *slot;
}

void BM_CargaDoFormulario(benchmark::State& state)
{
    Banco();
    const std::string& texto = Documento990();
    ne::ui::UnattendedPrompts semNinguem;
    for (auto _ : state) {
        ne::xml_import::TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo form(nullptr, &semNinguem);
        form.CodigoEmpresa = 1;
        form.nEspecie = QStringLiteral("NFE");
        form.DefineXML(texto);
        form.ExecutaWS(QStringLiteral("NFE"));
        form.CarregaDadosNotaFiscal();
        form.SeqCategoriaEntrada = 1;
        ne::data::MemTable& itens = *form.RxMemoryData;
        // The grid catches up once, after the load, as the mapping fills it.
        const ne::data::ControlsHeld parada(itens);
        for (int item = 0; item < 990; ++item) {
            itens.Append();
            form.carregaIBSCBSItem(item);
            itens.Post();
        }
        benchmark::DoNotOptimize(itens.RecordCount());
    }
    Anota(state);
}
BENCHMARK(BM_CargaDoFormulario)->Unit(benchmark::kMillisecond)->Iterations(3);


// ---- the entry category's mapping ------------------------------------------------

constexpr int kCategoriaBench = 95;

void Executa(ne::data::Database& db, const QString& sql, std::initializer_list<QVariant> valores = {})
{
    ne::data::Params p;
    int i = 0;
    for (const QVariant& v : valores)
        p.CreateParam(ne::data::ftUnknown, QStringLiteral("P%1").arg(i++)).SetValue(v);
    db.ExecSQL(sql, p);
}

// The document's 990 products mapped, the codes learned and the rules set for
// a category of the benchmark's own.
void PreparaMapeamento()
{
    static bool pronto = false;
    if (pronto)
        return;
    pronto = true;
    ne::data::Database& db = Banco().Db();
    db.ExecSQL(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_REFORMA_TRIBUTARIA = NULL"));
    Executa(db, QStringLiteral("INSERT INTO VORNA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
                               "DEVOLUCAO, ATIVA, OBRIGATORIO_ORDEM_COMPRA) VALUES (:P0, 'ENSAIO', 0, 1, 0)"),
            {kCategoriaBench});
    db.InOneTransaction([&] {
        for (int i = 1; i <= 990; ++i) {
            const int material = 60000 + i;
            Executa(db, QStringLiteral("INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, UNIDADE, ATIVO, "
                                       "SITUACAO, APLICACAO_DIRETA, CODIGO_ALMOXARIFADO, ID_CLASSIFICACAO_FISCAL) "
                                       "VALUES (:P0, 'CORTE', 'KG', 1, 'D', 0, 1, 3)"),
                    {material});
            Executa(db, QStringLiteral("INSERT INTO VORNA_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, "
                                       "UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO, UNIDADE_DEFAULT) VALUES (:P0, 'KG', 1, 0)"),
                    {material});
            Executa(db, QStringLiteral("INSERT INTO VORNA_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) "
                                       "VALUES (:P0, 1, '1')"),
                    {material});
            Executa(db, QStringLiteral("INSERT INTO VORNA_MAT.MATERIAL_FORNECEDOR (SEQUENCIAL_MATERIAL_FORNECEDOR, "
                                       "CODIGO_FORNECEDOR, CODIGO_MATERIAL_FORNECEDOR, CODIGO_MATERIAL) VALUES "
                                       "(VORNA_MAT.SQ_MATERIAL_FORNECEDOR.NEXTVAL, 9901, :P0, :P1)"),
                    {QStringLiteral("MAT-%1").arg(i), material});
        }
    });
    const auto aprende = [&](const char* tabela, const char* colunas, const char* sequencia, const char* de,
                             const char* para) {
        Executa(db, QStringLiteral("INSERT INTO VORNA_MAT.%1 (%2) VALUES (VORNA_MAT.%3.NEXTVAL, :P0, :P1, :P2)")
                        .arg(QString::fromLatin1(tabela), QString::fromLatin1(colunas), QString::fromLatin1(sequencia)),
                {kCategoriaBench, QString::fromLatin1(de), QString::fromLatin1(para)});
    };
    aprende("DEPARA_NATUREZA_OPERACAO", "ID_DEPARA_NATUREZA_OPERACAO, SEQUENCIAL_CATEGORIA_ENTRADA, "
            "CODIGO_NATUREZA_OPERACAO_DE, CODIGO_NATUREZA_OPERACAO_PARA", "SQ_DEPARA_NATUREZA_OPERACAO", "5101", "1101");
    aprende("DEPARA_SITUACAO_TRIBUTARIA", "ID_DEPARA_ST, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_ST_DE, CODIGO_ST_PARA",
            "SQ_DEPARA_SITUACAO_TRIBUTARIA", "010", "000");
    aprende("DEPARA_SITUACAO_TRIBUTARIA_IPI", "ID_DEPARA_ST_IPI, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_SITUACAO_IPI_DE, "
            "CODIGO_SITUACAO_IPI_PARA", "SQ_DEPARA_ST_IPI", "051", "49");
    aprende("DEPARA_ST_PIS_COFINS", "ID_DEPARA_ST_PIS_COFINS, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_ST_PIS_COFINS_DE, "
            "CODIGO_ST_PIS_COFINS_PARA", "SQ_DEPARA_ST_PIS_COFINS", "01", "50");
    Executa(db, QStringLiteral("INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, "
                               "SEQUENCIAL_CATEGORIA_ENTRADA, UF_ORIGEM, UF_DESTINO, DATA_INICIAL, CODIGO_NATUREZA_OPERACAO, "
                               "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA) VALUES (9501, :P0, 'SC', 'SC', "
                               "TO_DATE('01/01/2021', 'DD/MM/YYYY'), '1101', '000', 17)"),
            {kCategoriaBench});
    Executa(db, QStringLiteral("INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_IPI (ID_PARAMETRO_IMP_ENT_IPI, "
                               "SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA) VALUES (9501, :P0, '49', 0)"),
            {kCategoriaBench});
    Executa(db, QStringLiteral("INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_PISCOFINS (ID_PARAMETRO_IMP_ENT_PISCOFINS, "
                               "SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_PIS, ALIQUOTA_COFINS) "
                               "VALUES (9501, :P0, '50', 1.65, 7.6)"),
            {kCategoriaBench});
}

// The same 990 products as an NF-e 3.10, which the second-generation form reads.
const std::string& Documento990Versao310()
{
    static const std::string texto = [] {
        std::string xml = Documento990();
        for (std::size_t p; (p = xml.find("versao=\"4.00\"")) != std::string::npos;)
            xml.replace(p, 13, "versao=\"3.10\"");
        return xml;
    }();
    return texto;
}

// state.range(0): 1 the automatic rules; state.range(1): 1 one statement per
// lookup; state.range(2): 1 the document as an NF-e 3.10 in the second-generation form.
void BM_SaidaCategoria(benchmark::State& state)
{
    PreparaMapeamento();
    ne::data::Database& db = Banco().Db();
    const bool automatico = state.range(0) == 1;
    const auto modo = state.range(1) == 1 ? ne::xml_import::FonteMapeamento::Modo::UmaPorConsulta
                                          : ne::xml_import::FonteMapeamento::Modo::Antecipado;
    Executa(db, QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = :P0"),
            {automatico ? QVariant(QDateTime(QDate(2026, 1, 1), QTime(0, 0))) : QVariant()});
    QString visto;
    ne::ui::UnattendedPrompts semNinguem([&](const QString& linha) { visto = linha; });
    long long comandos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool segunda = state.range(2) == 1;
        std::unique_ptr<ne::xml_import::TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo> form;
        if (segunda)
            form = std::make_unique<ne::xml_import::TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(nullptr, &semNinguem);
        else
            form = std::make_unique<ne::xml_import::TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(nullptr, &semNinguem);
        form->CriaFonte = [modo](ne::data::Database& banco, const ne::xml_import::ContextoMapeamento& contexto) {
            return std::make_unique<ne::xml_import::FonteMapeamento>(banco, contexto, modo);
        };
        form->CodigoEmpresa = 1;
        form->nEspecie = QStringLiteral("NFE");
        form->DefineXML(segunda ? Documento990Versao310() : Documento990());
        form->ExecutaWS(QStringLiteral("NFE"));
        form->Show(); // its show loads the document and finds the parties
        form->edt_Data->SetDate(QDate(2026, 1, 12));
        form->edt_CategoriaEntrada->SetText(QString::number(kCategoriaBench));
        const long long antes = db.StatementCount();
        state.ResumeTiming();
        try {
            form->edt_CategoriaEntradaExit();
        } catch (const std::exception& e) {
            state.SkipWithError((QString::fromUtf8(e.what()) + u' ' + visto).toStdString().c_str());
            break;
        }
        state.PauseTiming();
        comandos = db.StatementCount() - antes;
        if (form->RxMemoryData->RecordCount() != 990)
            state.SkipWithError("the mapping stopped");
        form.reset();
        state.ResumeTiming();
    }
    state.counters["comandos"] = double(comandos);
    Anota(state);
}
BENCHMARK(BM_SaidaCategoria)
    ->ArgNames({"automatico", "por_linha", "nfe310"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The reads ahead of a mapping as plain statements: the supplier's products,
// then their materials, conversions, stock and last entries, in lists of 500.
void BM_SaidaCategoriaSqlPuro(benchmark::State& state)
{
    PreparaMapeamento();
    ne::data::Database& db = Banco().Db();
    for (auto _ : state) {
        for (const QString& sql :
             {QStringLiteral("SELECT MF.CODIGO_MATERIAL, M.DESCRICAO, MF.CODIGO_FORNECEDOR, M.ID_CLASSIFICACAO_FISCAL, "
                             "MF.CODIGO_MATERIAL_FORNECEDOR FROM VORNA_MAT.MATERIAL_FORNECEDOR MF JOIN VORNA_MAT.MATERIAL M "
                             "ON M.CODIGO_MATERIAL = MF.CODIGO_MATERIAL WHERE MF.CODIGO_FORNECEDOR IN (SELECT "
                             "CODIGO_FORNECEDOR FROM VORNA_MAT.FORNECEDOR WHERE CGC = :CNPJ) AND "
                             "MF.CODIGO_MATERIAL_FORNECEDOR IN (%1)"),
              QStringLiteral("SELECT CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, SITUACAO FROM VORNA_MAT.V_MATERIAL "
                             "WHERE CODIGO_MATERIAL IN (%2)"),
              QStringLiteral("SELECT CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO FROM "
                             "VORNA_MAT.V_CONVERSAO_UNIDADE WHERE CODIGO_MATERIAL IN (%2)"),
              QStringLiteral("SELECT E.CODIGO_MATERIAL, E.CODIGO_ALMOXARIFADO, A.CODIGO_EMPRESA FROM VORNA_MAT.ESTOQUE E "
                             "JOIN VORNA_MAT.V_ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO "
                             "WHERE E.CODIGO_MATERIAL IN (%2)")}) {
            for (int inicio = 1; inicio <= 990; inicio += 500) {
                const int fim = std::min(990, inicio + 499);
                ne::data::Params p;
                QStringList nomes;
                for (int i = inicio; i <= fim; ++i) {
                    nomes << QStringLiteral(":K%1").arg(i);
                    if (sql.contains(u"%1"))
                        p.CreateParam(ne::data::ftString, QStringLiteral("K%1").arg(i)).SetAsString(QStringLiteral("MAT-%1").arg(i));
                    else
                        p.CreateParam(ne::data::ftFloat, QStringLiteral("K%1").arg(i)).SetAsFloat(60000 + i);
                }
                if (sql.contains(u":CNPJ"))
                    p.CreateParam(ne::data::ftString, QStringLiteral("CNPJ")).SetAsString(QStringLiteral("47960950000121"));
                const QString texto = QString(sql).replace(sql.contains(u"%1") ? QStringLiteral("%1") : QStringLiteral("%2"),
                                                           nomes.join(QStringLiteral(", ")));
                auto cursor = db.OpenQuery(texto, p);
                std::vector<QVariant> linha;
                while (cursor->Fetch(linha))
                    benchmark::DoNotOptimize(linha);
            }
        }
    }
    Anota(state);
}
BENCHMARK(BM_SaidaCategoriaSqlPuro)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- "&Importar": the save of the mapped document ----------------------------------

// The rows one save left, so that the next one finds the key free again.
void ApagaNotaGravada(ne::data::Database& db)
{
    for (const char* sql :
         {"DELETE FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA IN (SELECT SEQUENCIAL_NOTA_ENTRADA FROM "
          "VORNA_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = 1234 AND CODIGO_EMPRESA = 1)",
          "DELETE FROM VORNA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR IN (SELECT SEQUENCIAL_TITULO_PAGAR FROM "
          "VORNA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO LIKE '1234-%')",
          "DELETE FROM VORNA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO LIKE '1234-%'",
          "DELETE FROM VORNA_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = 1234 AND CODIGO_EMPRESA = 1"})
        db.ExecSQL(QString::fromLatin1(sql));
}

// One "&Importar" of the mapped document, from the checks to the commit; what
// follows it (the close, or the review of the earlier forms) is left out,
// stopped at its door. `segunda`: the document as an NF-e 3.10 through the
// second-generation form. The form is made before and dropped after the
// timed part. Returns the statements the save sent; throws what the save
// raised, with the last line it showed.
long long GravaNota(benchmark::State* state, bool segunda)
{
    ne::data::Database& db = Banco().Db();
    struct Fechamento {};
    QString visto;
    ne::ui::UnattendedPrompts semNinguem([&](const QString& linha) { visto = linha; });
    ApagaNotaGravada(db);
    std::unique_ptr<ne::xml_import::TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo> form;
    if (segunda)
        form = std::make_unique<ne::xml_import::TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(nullptr, &semNinguem);
    else
        form = std::make_unique<ne::xml_import::TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(nullptr, &semNinguem);
    form->CodigoEmpresa = 1;
    form->nEspecie = QStringLiteral("NFE");
    form->DefineXML(segunda ? Documento990Versao310() : Documento990());
    form->ExecutaWS(QStringLiteral("NFE"));
    form->Show();
    form->edt_Data->SetDate(QDate::currentDate());
    form->edt_CategoriaEntrada->SetText(QString::number(kCategoriaBench));
    form->edt_CategoriaEntradaExit();
    form->AntesDaEtapa = [](const QString& etapa) {
        if (etapa == u"fechamento" || etapa == u"conclusao")
            throw Fechamento{};
    };
    const long long antes = db.StatementCount();
    if (state)
        state->ResumeTiming();
    try {
        form->B_GravaClick();
    } catch (const Fechamento&) {
        if (state)
            state->PauseTiming();
        return db.StatementCount() - antes;
    } catch (const std::exception& e) {
        if (state)
            state->PauseTiming();
        throw std::runtime_error((QString::fromUtf8(e.what()) + u' ' + visto).toStdString());
    }
    if (state)
        state->PauseTiming();
    throw std::runtime_error("the save did not stop at the close");
}

void PreparaGravacao()
{
    PreparaMapeamento();
    ne::data::Database& db = Banco().Db();
    Executa(db, QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"));
    Banco().Conn().Session().userName = QStringLiteral("DEMO");
}

// Counted: the statements the save sent, per item.
void BM_GravacaoImportacao(benchmark::State& state)
{
    PreparaGravacao();
    long long comandos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        try {
            comandos = GravaNota(&state, state.range(0) == 1);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        state.ResumeTiming();
    }
    state.counters["comandos_por_item"] = double(comandos) / 990;
    Anota(state);
}
BENCHMARK(BM_GravacaoImportacao)->ArgName("nfe310")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// A row as a plain INSERT of every column with the values it holds.
struct LinhaGravada {
    QString sql;
    ne::data::Params valores;
};

// The rows one save wrote, read back whole: the header, its items, its
// payables and their costs.
std::vector<LinhaGravada> LinhasDaNotaGravada(ne::data::Database& db)
{
    std::vector<LinhaGravada> linhas;
    const std::pair<const char*, const char*> tabelas[] = {
        {"VORNA_MAT.NOTA_ENTRADA", "NOTA_ENTRADA = 1234 AND CODIGO_EMPRESA = 1"},
        {"VORNA_MAT.ITEM_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA IN (SELECT SEQUENCIAL_NOTA_ENTRADA FROM "
                                   "VORNA_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = 1234 AND CODIGO_EMPRESA = 1)"},
        {"VORNA_FIN.TITULO_PAGAR", "NUMERO_TITULO LIKE '1234-%'"},
        {"VORNA_FIN.CUSTO_TITULO_PAGAR", "SEQUENCIAL_TITULO_PAGAR IN (SELECT SEQUENCIAL_TITULO_PAGAR FROM "
                                         "VORNA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO LIKE '1234-%')"}};
    for (const auto& [tabela, onde] : tabelas) {
        auto cursor = db.OpenQuery(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(QLatin1String(tabela), QLatin1String(onde)),
                                   {});
        QStringList colunas, marcadores;
        for (const ne::data::ColumnInfo& coluna : cursor->Columns()) {
            colunas << coluna.name;
            marcadores << QStringLiteral(":P%1").arg(marcadores.size());
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(QLatin1String(tabela), colunas.join(u','), marcadores.join(u','));
        std::vector<QVariant> linha;
        while (cursor->Fetch(linha)) {
            LinhaGravada gravada{sql, {}};
            for (std::size_t i = 0; i < linha.size(); ++i)
                gravada.valores.CreateParam(ne::data::ftUnknown, QStringLiteral("P%1").arg(i)).SetValue(linha[i]);
            linhas.push_back(std::move(gravada));
        }
    }
    return linhas;
}

// The same writes as plain SQL in one transaction: every row one save left
// (header, the 990 items, the payables), each column with the value it
// holds, one prepared text a table.
void BM_GravacaoImportacaoSqlPuro(benchmark::State& state)
{
    PreparaGravacao();
    ne::data::Database& db = Banco().Db();
    try {
        GravaNota(nullptr, false);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    std::vector<LinhaGravada> linhas = LinhasDaNotaGravada(db);
    state.counters["linhas"] = double(linhas.size());
    for (auto _ : state) {
        state.PauseTiming();
        ApagaNotaGravada(db);
        state.ResumeTiming();
        db.InOneTransaction([&] {
            for (LinhaGravada& linha : linhas)
                db.ExecSQL(linha.sql, linha.valores);
        });
    }
    Anota(state);
}
BENCHMARK(BM_GravacaoImportacaoSqlPuro)->Unit(benchmark::kMillisecond)->Iterations(3);


class Relatorio : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // The summary stands on the median of the repetitions: the one the
        // library computed, or else the middle of the runs seen (a single
        // run is its own median).
        for (const Run& run : runs) {
            const std::string nome = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    medianas_[nome] = run.GetAdjustedRealTime();
            } else if (!run.error_occurred) {
                repeticoes_[nome].push_back(run.GetAdjustedRealTime());
            }
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (auto& [nome, vezes] : repeticoes_) {
            if (medianas_.count(nome) || vezes.empty())
                continue;
            std::sort(vezes.begin(), vezes.end());
            const size_t meio = vezes.size() / 2;
            medianas_[nome] = vezes.size() % 2 ? vezes[meio] : (vezes[meio - 1] + vezes[meio]) / 2;
        }
        tempos_ = medianas_;
        const double sqlPuro = Tempo("BM_GravacaoImportacaoSqlPuro");
        for (const char* gravacao : {"BM_GravacaoImportacao/nfe310:0", "BM_GravacaoImportacao/nfe310:1"})
            if (Tempo(gravacao) > 0 && sqlPuro > 0)
                std::printf("%-28s %8.1fx its plain SQL (target: 5x on SQLite, 2x on PostgreSQL)\n", gravacao,
                            Tempo(gravacao) / sqlPuro);
        if (const double carga = Tempo("BM_CargaDoFormulario"); carga > 0)
            std::printf("%-28s %8.0f ms (target: 300 ms on SQLite)\n", "BM_CargaDoFormulario", carga);
        const double base = tempos_["BM_PugixmlParse"];
        if (base <= 0)
            return;
        for (const auto& [nome, tempo] : tempos_)
            std::printf("%-28s %8.1fx the plain parse\n", nome.c_str(), tempo / base);
    }

private:
    // The time of the benchmark whose name begins with `prefixo` (its
    // iteration count follows); 0 when it did not run.
    double Tempo(const std::string& prefixo) const
    {
        for (const auto& [nome, tempo] : tempos_)
            if (nome.rfind(prefixo + '/', 0) == 0 || nome == prefixo)
                return tempo;
        return 0;
    }

    std::map<std::string, double> tempos_;
    std::map<std::string, double> medianas_;
    std::map<std::string, std::vector<double>> repeticoes_;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ne::ui::App();
    benchmark::Initialize(&argc, argv);
    Relatorio relatorio;
    benchmark::RunSpecifiedBenchmarks(&relatorio);
    benchmark::Shutdown();
    return 0;
}
