/*
 * Turns one CT-e from the database into its TX2 text, and checks its vehicle and tax fields for
 * the log. MontarTX2CTe writes the main record first, takes the access key from it, then reads the
 * header once and lets each Incluir function add its records, or none, by the CT-e's type, service
 * and layout. All of them append to one list, so the order of the calls is the order of the text.
 * VeiculosCTe feeds both the text and ValidarCTe, so both see the same vehicles. The batch header
 * is made apart, by MontarLoteCTe.
 */
#include "edoc/cte/tx2_cte.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/csrt_edoc.h"
#include "edoc/cte/consultas_cte.h"
#include "edoc/cte/registro_cte.h"
#include "edoc/tx2.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"
#include "platform/ui/prompts.h"

#include <algorithm>

#include <stdexcept>

namespace ne::edoc::cte {
namespace {

// Keeps the digits and drops the rest, so a formatted document such as "1.234-5" becomes "12345".
QString Digitos(const QString& texto)
{
    QString digitos;
    for (const QChar c : texto)
        if (c.isDigit())
            digitos += c;
    return digitos;
}

// Digits padded with zeros on the left up to `largura`: "1.234-5" at 9 gives "000012345". A value
// already longer is not cut, and null stays null instead of turning into a row of zeros.
QVariant Preenchido(const QVariant& valor, int largura)
{
    return valor.isNull() ? QVariant() : QVariant(Digitos(valor.toString()).rightJustified(largura, u'0'));
}

// Fixed decimals with a point, whatever the locale: 12.5 at 2 gives "12.50". Null stays null, so a
// value not told differs from "0.00"; text that is no number reads as 0.
QVariant Decimais(const QVariant& valor, int casas)
{
    return valor.isNull() ? QVariant() : QVariant(QString::number(valor.toString().toDouble(), 'f', casas));
}

// One whole record: opening line, fields, closing line. A record that must hold others inside it
// cannot use this, as IncluirDocumentosAnterioresCTe shows.
void EscreveRegistro(QStringList& linhas, const QString& abre, const tx2::LinhaTX2& campos, const QString& fecha)
{
    linhas << abre;
    tx2::EscreveCampos(linhas, campos);
    linhas << fecha;
}

// What the sub-records ask of the CT-e itself.
struct Cabecalho {
    // 1 is a complement; 0 and 3 are the normal and substitute CT-e, which carry cargo, drivers
    // and vehicles. Type 2 keeps only the "other" documents of IncluirDocumentosCTe.
    int tipoCte = 0;
    int tipoServico = 0;
    Leiaute leiaute = Leiaute::V200;
    // Who pays: 0 sender, 1 dispatcher, 2 receiver, 3 recipient, 4 the payer named apart. It
    // indexes the table in IncluirEmailsDestinatarioCTe, so the two must keep the same order.
    int papelTomador = 0;
    QString chaveComplementada;
};

// Read once per CT-e and passed to every sub-record, so that all of them decide on the same type,
// service and layout.
Cabecalho LeCabecalho(double idCte)
{
    const auto linhas = LinhasCTe(QStringLiteral("SELECT TIPO_CTE, TIPO_SERVICO, VERSAO_MODAL, TOMADOR_PAPEL, "
                                                 "CHAVE_ACESSO_COMPLEMENTO, ID_CTE FROM VORNA_FIS.V_CTE WHERE ID_CTE = :ID_CTE"),
                                  idCte);
    Cabecalho c;
    // A CT-e the view does not return gets the defaults: type 0, service 0, layout 2.00, role 0. A
    // null number column also reads as 0.
    if (linhas.empty())
        return c;
    const ColunasCTe col(linhas.front());
    c.tipoCte = col("tipo_cte").toInt();
    c.tipoServico = col("tipo_servico").toInt();
    c.leiaute = LeiauteDaVersao(col.Texto("versao_modal"));
    c.papelTomador = col("tomador_papel").toInt();
    c.chaveComplementada = col.Texto("chave_acesso_complemento");
    return c;
}

// The types that describe a transport of their own; cargo, insurance, toll vouchers and drivers
// are written only for them.
bool NormalOuSubstituto(const Cabecalho& c)
{
    return c.tipoCte == 0 || c.tipoCte == 3;
}

// Services 3 and 4 carry no documents of their own. For service 4 the previous keys go out through
// IncluirMultimodalCTe instead, so the same key is never written by both functions.
bool ComDocumentos(const Cabecalho& c)
{
    return c.tipoServico != 3 && c.tipoServico != 4;
}

// The date alone, the time dropped; null gives an empty text.
QString DataISO(const QVariant& valor)
{
    return valor.isNull() ? QString() : valor.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

// One record for each document, its kind chosen by the document's model: 1 and 4 as a paper note,
// 55 as an NF-e known by its key, 0, 10 and 99 as another document. Any other model writes
// nothing. A complement (type 1) has no documents here, as it points at whole CT-e in
// IncluirComplementosCTe.
void IncluirDocumentosCTe(QStringList& linhas, double idCte, const Cabecalho& c)
{
    if (!ComDocumentos(c) || c.tipoCte == 1)
        return;
    const auto documentos = LinhasCTe(QStringLiteral(
        "SELECT MODELO, SERIE, NUMERO_DOCUMENTO, DATA_EMISSAO, VALOR_BASE_ICMS, VALOR_ICMS, VALOR_BASE_ICMS_ST, "
        "VALOR_ICMS_ST, VALOR_PRODUTOS, VALOR_NOTA, CFOP, CHAVE_ACESSO, PIN, DATA_PREVISAO_ENTREGA, "
        "RETIRADA_DIFERENTE, RETIRADA_CNPJ, RETIRADA_RAZAO_SOCIAL, RETIRADA_ENDERECO, RETIRADA_NUMERO, RETIRADA_BAIRRO, "
        "RETIRADA_CIDADE_COD_IBGE, RETIRADA_CIDADE, RETIRADA_UF, ID_CTE_DOCUMENTO "
        "FROM VORNA_FIS.CTE_DOCUMENTO WHERE ID_CTE = :ID_CTE ORDER BY ID_CTE_DOCUMENTO"), idCte);
    for (const auto& linha : documentos) {
        const ColunasCTe d(linha);
        const int modelo = d("modelo").toInt();
        // The text form has two digits, so model 1 goes as "01". A null model reads as 0 and goes
        // as "00" among the other documents.
        const QVariant modeloTexto = QString::number(modelo).rightJustified(2, u'0');
        // Type 2 is shut out here and in the NF-e branch, but not in the last one: of its
        // documents only models 0, 10 and 99 are written.
        if ((modelo == 1 || modelo == 4) && c.tipoCte != 2) {
            tx2::LinhaTX2 nota{{"mod_605", modeloTexto}, {"serie_132", d("serie")}, {"nDoc_133", d("numero_documento")},
                               {"dEmi_134", DataISO(d("data_emissao"))}, {"vBC_135", Decimais(d("valor_base_icms"), 2)},
                               {"vICMS_136", Decimais(d("valor_icms"), 2)},
                               {"vBCST_137", Decimais(d("valor_base_icms_st"), 2)},
                               {"vST_138", Decimais(d("valor_icms_st"), 2)},
                               {"vProd_139", Decimais(d("valor_produtos"), 2)}, {"vNF_140", Decimais(d("valor_nota"), 2)},
                               {"nCFOP_141", d("cfop")}};
            // Only the 2.00 layout tells where a note's goods are picked up.
            if (c.leiaute == Leiaute::V200 && d.Inteiro("retirada_diferente") == 1)
                for (const auto& [campo, coluna] :
                     {std::pair{"cnpj_145", "retirada_cnpj"}, std::pair{"xNome_147", "retirada_razao_social"},
                      std::pair{"xLgr_148", "retirada_endereco"}, std::pair{"nro_149", "retirada_numero"},
                      std::pair{"xBairro_151", "retirada_bairro"}, std::pair{"cMun_152", "retirada_cidade_cod_ibge"},
                      std::pair{"xMun_153", "retirada_cidade"}, std::pair{"uf_154", "retirada_uf"}})
                    nota.push_back({QString::fromLatin1(campo), d(coluna)});
            // Added last because the pick-up fields above are optional and the record ends with
            // its "id" field.
            nota.push_back({QStringLiteral("id"), {}});
            EscreveRegistro(linhas, QStringLiteral("incluirInfNF"), nota, QStringLiteral("salvarInfNF"));
        } else if (modelo == 55 && c.tipoCte != 2) {
            EscreveRegistro(linhas, QStringLiteral("incluirInfNFe"),
                            {{"chave_156", d("chave_acesso")}, {"pin_157", d("pin")}, {"id", {}}},
                            QStringLiteral("salvarInfNFe"));
        } else if (modelo == 0 || modelo == 10 || modelo == 99) {
            EscreveRegistro(linhas, QStringLiteral("incluirInfOutros"),
                            {{"tpDoc_159", modeloTexto}, {"descOutros_160", SeCTe(modelo == 99, QStringLiteral("Outros"))},
                             {"nDoc_161", d("numero_documento")}, {"dEmi_162", DataISO(d("data_emissao"))},
                             {"vDocFisc_163", Decimais(d("valor_nota"), 2)},
                             {"dPrev_801", DataISO(d("data_previsao_entrega"))}, {"id", {}}},
                            QStringLiteral("salvarInfOutros"));
        }
    }
}

// The value components of the service, or of one complement: the material's
// name as SEFAZ takes it (15 characters).
tx2::LinhaTX2 Componente(const ColunasCTe& c, const char* campoNome, const char* campoValor)
{
    // The caller gives the field names because the same pair has other names in a complement:
    // xNome_231 and vComp_232 for the service, xNome_471 and vComp_472 there. A name such as
    // "GERENCIAMENTO DE RISCO" is cut to "GERENCIAMENTO D".
    return {{QString::fromLatin1(campoNome), c("descricao").toString().left(15)},
            {QString::fromLatin1(campoValor), Decimais(c("valor"), 2)},
            {QStringLiteral("id"), {}}};
}

void IncluirComponentesCTe(QStringList& linhas, double idCte, const Cabecalho& c)
{
    // A complement's components belong to each complemented key and are written by
    // IncluirComplementosCTe.
    if (c.tipoCte == 1)
        return;
    const auto componentes = LinhasCTe(QStringLiteral(
        "SELECT M.DESCRICAO, S.VALOR, S.ID_CTE_SERVICO_COMPONENTE FROM VORNA_FIS.CTE_SERVICO_COMPONENTE S "
        "JOIN VORNA_FIS.CTE_COMPONENTE_TRANSPORTE T ON T.ID_CTE_COMPONENTE_TRANSPORTE = S.ID_CTE_COMPONENTE_TRANSPORTE "
        "JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = T.CODIGO_MATERIAL "
        "WHERE S.ID_CTE = :ID_CTE ORDER BY S.ID_CTE_SERVICO_COMPONENTE"), idCte);
    for (const auto& linha : componentes)
        EscreveRegistro(linhas, QStringLiteral("incluirComp"), Componente(ColunasCTe(linha), "xNome_231", "vComp_232"),
                        QStringLiteral("salvarComp"));
}

void IncluirCargaCTe(QStringList& linhas, double idCte, const Cabecalho& c)
{
    if (!NormalOuSubstituto(c))
        return;
    // The measure type of the unit's view wins over the one stored on the cargo. The left join
    // keeps a cargo whose unit the view does not know; an inner join would drop it from the text.
    const auto cargas = LinhasCTe(QStringLiteral(
        "SELECT G.CODIGO_UNIDADE, NVL(M.TIPO_MEDIDA, G.TIPO_MEDIDA) TIPO_MEDIDA, G.QUANTIDADE, G.ID_CTE_CARGA "
        "FROM VORNA_FIS.CTE_CARGA G LEFT JOIN VORNA_FIS.V_CTE_TIPO_MEDIDA M ON M.CODIGO_UNIDADE = G.CODIGO_UNIDADE "
        "WHERE G.ID_CTE = :ID_CTE ORDER BY G.ID_CTE_CARGA"), idCte);
    for (const auto& linha : cargas) {
        const ColunasCTe g(linha);
        // Quantities take four decimals, not the two of money: 1250.5 goes as "1250.5000".
        EscreveRegistro(linhas, QStringLiteral("incluirinfQ"),
                        {{"cUnid_274", g("codigo_unidade")}, {"tpMed_275", g("tipo_medida")},
                         {"qCarga_276", Decimais(g("quantidade"), 4)}, {"id", {}}},
                        QStringLiteral("salvarinfQ"));
    }
}

// The insurance and the toll vouchers went to the modal's own records before
// layout 3.00.
void IncluirSeguroCTe(QStringList& linhas, double idCte, const Cabecalho& c)
{
    if (!NormalOuSubstituto(c) || c.leiaute != Leiaute::V200)
        return;
    const auto seguros = LinhasCTe(QStringLiteral("SELECT RESPONSAVEL, SEGURADORA, APOLICE, AVERBACAO, VALOR_CARGA, "
                                                  "ID_CTE_SEGURO FROM VORNA_FIS.CTE_SEGURO WHERE ID_CTE = :ID_CTE "
                                                  "ORDER BY ID_CTE_SEGURO"), idCte);
    for (const auto& linha : seguros) {
        const ColunasCTe s(linha);
        // Zero and null both mean that no cargo value was told, so the field stays null instead of
        // going as "0.00".
        const QVariant valorCarga = s("valor_carga").toDouble() == 0 ? QVariant() : Decimais(s("valor_carga"), 2);
        // The endorsement number is given for a normal CT-e (type 0) only; a substitute goes with
        // the insurer and policy but without it.
        EscreveRegistro(linhas, QStringLiteral("incluirseg"),
                        {{"respSeg_299", s("responsavel")}, {"xSeg_300", s("seguradora")}, {"nApol_301", s("apolice")},
                         {"nAver_302", SeCTe(c.tipoCte == 0, s("averbacao"))}, {"vCarga_675", valorCarga}, {"id", {}}},
                        QStringLiteral("salvarseg"));
    }
}

struct DocumentosAnteriores {
    std::vector<tx2::LinhaTX2> chaves;  // chave_acesso, in their order
    QVariant papel;  // who issued them: 0 sender ... 4 payer; null when not told
};

// The previous documents a CT-e carries: its trip orders' when they hold
// any (the order names their issuer), else the CT-e's own.
DocumentosAnteriores LeDocumentosAnteriores(double idCte)
{
    // Only rows with a key are read, so an order whose previous documents have no key counts as
    // having none and the CT-e's own list is used.
    DocumentosAnteriores d;
    d.chaves = LinhasCTe(QStringLiteral("SELECT D.CHAVE_ACESSO, VP.EMISSOR_DOC_ANTERIOR_PAPEL, "
                                        "D.ID_VIAGEM_PEDIDO_DOCANTERIOR FROM VORNA_FIS.VIAGEM_PEDIDO_DOCANTERIOR D "
                                        "JOIN VORNA_FIS.CTE_VIAGEM_PEDIDO VP ON VP.ID_CTE_VIAGEM_PEDIDO = D.ID_CTE_VIAGEM_PEDIDO "
                                        "WHERE VP.ID_CTE = :ID_CTE AND D.CHAVE_ACESSO IS NOT NULL "
                                        "ORDER BY VP.ID_CTE_VIAGEM_PEDIDO, D.ID_VIAGEM_PEDIDO_DOCANTERIOR"),
                         idCte);
    // The two sources are never mixed: one key from the orders is enough to leave the CT-e's own
    // list unread. The role is taken from the first row, in order of trip order, and stands for
    // the whole list; it may be null.
    if (!d.chaves.empty()) {
        d.papel = ColunasCTe(d.chaves.front())("emissor_doc_anterior_papel");
        return d;
    }
    d.chaves = LinhasCTe(QStringLiteral("SELECT CHAVE_ACESSO, ID_CTE_DOCANTERIOR FROM VORNA_FIS.CTE_DOCANTERIOR "
                                        "WHERE ID_CTE = :ID_CTE AND CHAVE_ACESSO IS NOT NULL "
                                        "ORDER BY ID_CTE_DOCANTERIOR"),
                         idCte);
    // The role is read apart from the keys, so it is filled even when the key list is empty;
    // callers test the list first.
    const auto papeis = LinhasCTe(QStringLiteral("SELECT EMISSOR_DOC_ANTERIOR_PAPEL, ID_CTE FROM VORNA_FIS.CTE "
                                                 "WHERE ID_CTE = :ID_CTE"), idCte);
    if (!papeis.empty())
        d.papel = ColunasCTe(papeis.front())("emissor_doc_anterior_papel");
    return d;
}

// The previous documents' issuer: the party the CT-e names for them, else
// the entity whose CNPJ the first previous key carries.
void IncluirDocumentosAnterioresCTe(QStringList& linhas, double idCte, const Cabecalho& c)
{
    if (!ComDocumentos(c))
        return;
    // All the previous keys go under a single issuer record, whose party is settled before any
    // line is written.
    const DocumentosAnteriores anteriores = LeDocumentosAnteriores(idCte);
    const auto& chaves = anteriores.chaves;
    if (chaves.empty())
        return;
    const QVariant& papel = anteriores.papel;
    // An access key has the state in its first 2 digits, year and month in the next 4, then the
    // issuer's CNPJ in 14: skipping 6 and taking 14 gives that CNPJ.
    const QString cnpjDaChave = ColunasCTe(chaves.front()).Texto("chave_acesso").mid(6, 14);
    tx2::LinhaTX2 emissor;
    if (!papel.isNull()) {
        // The position is the role's code and the word is the prefix of the party's columns in
        // V_CTE, so role 1 reads expedidor_cnpj, expedidor_uf and so on. Reordering the list would
        // name the wrong issuer.
        static const char* const kPrefixos[] = {"remetente", "expedidor", "recebedor", "destinatario", "tomador"};
        const int p = papel.toInt();
        const auto dados = LinhasCTe(QStringLiteral("SELECT * FROM VORNA_FIS.V_CTE WHERE ID_CTE = :ID_CTE"), idCte);
        // Nothing has been added to the list yet, so leaving here cannot leave a record open.
        if (dados.empty())
            return;
        const ColunasCTe v(dados.front());
        if (p >= 0 && p <= 4) {
            const QByteArray prefixo = kPrefixos[p];
            // The recipient's state registration column is spelled differently from the other
            // four, so the prefix cannot build its name.
            const QByteArray ie = p == 3 ? QByteArray("destinatario_inscri_estadual") : prefixo + "_inscricao_estadual";
            emissor = {{"CNPJ_284", v((prefixo + "_cnpj").constData())},
                       {"IE_286", v(ie.constData())},
                       {"UF_287", v((prefixo + "_uf").constData())},
                       {"xNome_288", v((prefixo + "_razao_social").constData())}};
        } else {
            // A role outside 0 to 4 names no party; the CNPJ of the first key is all that is left
            // to tell.
            emissor = {{"CNPJ_284", cnpjDaChave}};
        }
    } else {
        data::Params params;
        params.CreateParam(data::ftString, QStringLiteral("CNPJ")).SetAsString(cnpjDaChave);
        // The key carries bare digits while CPF_CNPJ may hold dots, slash and dash, so these are
        // stripped from the column before comparing.
        const auto entidades = tx2::LinhasDaConsulta(
            BancoCTe(),
            QStringLiteral("SELECT RG_INSCRICAO, UF, NOME FROM VORNA_VEN.ENTIDADE WHERE "
                           "REPLACE(REPLACE(REPLACE(CPF_CNPJ, '.', ''), '/', ''), '-', '') = :CNPJ"),
            params);
        // The CNPJ goes even when no entity has it; registration, state and name are added only
        // when a row is found.
        emissor = {{"CNPJ_284", cnpjDaChave}};
        if (!entidades.empty()) {
            const ColunasCTe e(entidades.front());
            emissor.push_back({"IE_286", e("rg_inscricao")});
            emissor.push_back({"UF_287", e("uf")});
            emissor.push_back({"xNome_288", e("nome")});
        }
    }
    emissor.push_back({QStringLiteral("id"), {}});
    // The record is opened and closed by hand because the key records go inside it: each must fall
    // between incluiremiDocAnt and salvaremiDocAnt.
    linhas << QStringLiteral("incluiremiDocAnt");
    tx2::EscreveCampos(linhas, emissor);
    for (const auto& chave : chaves)
        EscreveRegistro(linhas, QStringLiteral("incluiridDocAntEle"),
                        {{"chCTe_1410", ColunasCTe(chave)("chave_acesso")}, {"id", {}}},
                        QStringLiteral("salvaridDocAntEle"));
    linhas << QStringLiteral("salvaremiDocAnt");
}

// For service 4 the previous keys are written as linked multimodal CT-e, one record a key. The
// issuer's role is not used here, since these records hold only the key.
void IncluirMultimodalCTe(QStringList& linhas, double idCte, const Cabecalho& c)
{
    if (c.tipoServico != 4)
        return;
    for (const auto& chave : LeDocumentosAnteriores(idCte).chaves)
        EscreveRegistro(linhas, QStringLiteral("incluirinfCTeMultimodal"),
                        {{"ChCTeMultimodal_1415", ColunasCTe(chave)("chave_acesso")}, {"id", {}}},
                        QStringLiteral("salvarinfCTeMultimodal"));
}

// A complement names each complemented CT-e with its components; from
// layout 4.00 the CT-e's own complemented key follows as a record of its own.
void IncluirComplementosCTe(QStringList& linhas, double idCte, const Cabecalho& c)
{
    if (c.tipoCte != 1)
        return;
    const auto complementos = LinhasCTe(QStringLiteral("SELECT CHAVE_ACESSO, ID_CTE_COMPLEMENTO FROM "
                                                       "VORNA_FIS.CTE_COMPLEMENTO WHERE ID_CTE = :ID_CTE "
                                                       "ORDER BY ID_CTE_COMPLEMENTO"), idCte);
    for (const auto& linha : complementos) {
        const ColunasCTe k(linha);
        // This record is closed before its components, which follow as records of their own up to
        // the next complemented key. Their order in the text is what ties them to it.
        EscreveRegistro(linhas, QStringLiteral("incluirinfCTeComp"), {{"chave_467", k("chave_acesso")}, {"id", {}}},
                        QStringLiteral("salvarinfCTeComp"));
        // LinhasCTe fills :ID_CTE with the number it is given; here that is the complement's id,
        // not the CT-e's, although the placeholder keeps its name.
        const auto componentes = LinhasCTe(QStringLiteral(
            "SELECT M.DESCRICAO, K.VALOR, K.ID_CTE_COMPLEMENTO_COMPONENTE FROM VORNA_FIS.CTE_COMPLEMENTO_COMPONENTE K "
            "JOIN VORNA_FIS.CTE_COMPONENTE_TRANSPORTE T ON T.ID_CTE_COMPONENTE_TRANSPORTE = K.ID_CTE_COMPONENTE_TRANSPORTE "
            "JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = T.CODIGO_MATERIAL "
            "WHERE K.ID_CTE_COMPLEMENTO = :ID_CTE ORDER BY K.ID_CTE_COMPLEMENTO_COMPONENTE"),
            k("id_cte_complemento").toDouble());
        for (const auto& componente : componentes)
            EscreveRegistro(linhas, QStringLiteral("incluircompComp"),
                            Componente(ColunasCTe(componente), "xNome_471", "vComp_472"), QStringLiteral("salvarcompComp"));
    }
    // Written once after the loop, even when CTE_COMPLEMENTO has no rows for this CT-e.
    if (c.leiaute == Leiaute::V400)
        EscreveRegistro(linhas, QStringLiteral("incluirinfCTeComp"),
                        {{"chCTE_1414", SeCTe(!c.chaveComplementada.isEmpty(), c.chaveComplementada)}, {"id", {}}},
                        QStringLiteral("salvarinfCTeComp"));
}

void IncluirValePedagioCTe(QStringList& linhas, double idCte, const Cabecalho& c)
{
    if (!NormalOuSubstituto(c) || c.leiaute != Leiaute::V200)
        return;
    const auto vales = LinhasCTe(QStringLiteral("SELECT CNPJ_FORNECEDOR, NUMERO_COMPRA, CNPJ_PAGADOR, ID_CTE_VALE_PEDAGIO "
                                                "FROM VORNA_FIS.CTE_VALE_PEDAGIO WHERE ID_CTE = :ID_CTE "
                                                "ORDER BY ID_CTE_VALE_PEDAGIO"), idCte);
    for (const auto& linha : vales) {
        const ColunasCTe v(linha);
        // Padding to 14 gives back the leading zeros a CNPJ may have lost: 13 digits get one zero
        // in front. A null payer stays null.
        EscreveRegistro(linhas, QStringLiteral("incluirvalePed"),
                        {{"CNPJForn_1002", Preenchido(v("cnpj_fornecedor"), 14)}, {"nCompra_1003", v("numero_compra")},
                         {"CNPJPg_1004", Preenchido(v("cnpj_pagador"), 14)}, {"id", {}}},
                        QStringLiteral("salvarvalePed"));
    }
}

} // namespace

// The vehicles in the shape the layout wants: a full record for 2.00, or a "PLACA" observation
// with just the plate for later ones. Types other than 0 and 3 get an empty list. Callers choose
// the record name by the same layout test, so a change of shape here must be followed in
// IncluirVeiculosCTe.
std::vector<tx2::LinhaTX2> VeiculosCTe(double idCte, Leiaute leiaute, int tipoCte)
{
    std::vector<tx2::LinhaTX2> veiculos;
    if (tipoCte != 0 && tipoCte != 3)
        return veiculos;
    // Rows come by id, and the cut to four below is made in that order, before any sorting.
    auto linhas = LinhasCTe(QStringLiteral(
        "SELECT CODIGO_EQUIPAMENTO, RENAVAM, PLACA, TARA, CAPACIDADE_KG, CAPACIDADE_M3, TIPO_PROPRIEDADE_VEICULO, "
        "TIPO_RODADO, TIPO_CARROCERIA, UF, PROPRIETARIO_TIPO_PESSOA, PROPRIETARIO_CPF_CNPJ, PROPRIETARIO_RNTRC, "
        "PROPRIETARIO_NOME, PROPRIETARIO_IE, PROPRIETARIO_UF, ID_CTE_VEICULO FROM VORNA_FIS.CTE_VEICULO "
        "WHERE ID_CTE = :ID_CTE ORDER BY ID_CTE_VEICULO"), idCte);
    // A road CT-e carries the traction unit and at most three trailers.
    if (linhas.size() > 4)
        linhas.resize(4);
    for (const auto& linha : linhas) {
        const ColunasCTe v(linha);
        // After 2.00 the plate is all that is sent, so the owner, the weights and the sort further
        // down do not apply.
        if (leiaute != Leiaute::V200) {
            veiculos.push_back({{"xCampo_89", QStringLiteral("PLACA")}, {"xTexto_90", v("placa")}, {"id", {}}});
            continue;
        }
        // A missing wheel type becomes "00", and "00" is what sets tpVeic_339 to 1 below; any
        // other code sets it to 0. Both fields must come from this one value or they could
        // contradict each other.
        const QString rodado = v("tipo_rodado").isNull() ? QStringLiteral("00") : v.Texto("tipo_rodado");
        tx2::LinhaTX2 campos = {
            {"cInt_332", v("codigo_equipamento")},
            {"renavam_333", Preenchido(v("renavam"), 9)},
            {"placa_334", v("placa")},
            {"tara_335", v("tara").isNull() ? QVariant(0) : v("tara")},
            {"capKG_336", v("capacidade_kg").isNull() ? QVariant(0) : v("capacidade_kg")},
            {"capM3_337", v("capacidade_m3").isNull() ? QVariant(0) : v("capacidade_m3")},
            {"tpProp_338", v("tipo_propriedade_veiculo")},
            {"tpVeic_339", rodado == u"00" ? 1 : 0},
            {"tpRod_340", rodado},
            {"tpCar_341", v("tipo_carroceria").isNull() ? QStringLiteral("00") : v.Texto("tipo_carroceria")},
            {"uf_342", v("uf")},
        };
        // The owner is described only for a vehicle whose ownership is "T".
        if (v.Texto("tipo_propriedade_veiculo") == u"T") {
            const QString pessoa = v.Texto("proprietario_tipo_pessoa");
            const QString ie = v.Texto("proprietario_ie");
            // Both fields are always added, but the person type fills at most one: "F" the CPF
            // with 11 digits, "J" the CNPJ with 14.
            campos.push_back({"CPF_344", SeCTe(pessoa == u"F", Preenchido(v("proprietario_cpf_cnpj"), 11))});
            campos.push_back({"CNPJ_345", SeCTe(pessoa == u"J", Preenchido(v("proprietario_cpf_cnpj"), 14))});
            campos.push_back({"RNTRC_346", Preenchido(v("proprietario_rntrc"), 8)});
            campos.push_back({"xNome_347", v("proprietario_nome")});
            // An exempt owner is written "ISENTO" whatever the case stored; without that test the
            // digit filter would turn the word into an empty text. Otherwise "12.345-6" goes as
            // "123456", and an empty registration stays null.
            campos.push_back({"IE_348", ie.isEmpty() ? QVariant() : QVariant(ie.toUpper() == u"ISENTO" ? QStringLiteral("ISENTO") : Digitos(ie))});
            campos.push_back({"UF_349", v("proprietario_uf")});
            campos.push_back({"tpProp_350", 2});
        }
        campos.push_back({QStringLiteral("id"), {}});
        veiculos.push_back(std::move(campos));
    }
    if (leiaute == Leiaute::V200)
        std::stable_sort(veiculos.begin(), veiculos.end(), [](const tx2::LinhaTX2& a, const tx2::LinhaTX2& b) {
            // Vehicles with tpVeic_339 at 1 go before those at 0. The stable sort keeps the id
            // order within each group: 0, 1, 1 becomes 1, 1, 0 with the two 1s as they were. Plate
            // observations have no such field, hence the layout test above.
            return ColunasCTe(a)("tpVeic_339").toInt() > ColunasCTe(b)("tpVeic_339").toInt();
        });
    return veiculos;
}

namespace {

// Writes what VeiculosCTe returns under the record name that fits its shape; that function has
// already applied the type rule and the limit of four.
void IncluirVeiculosCTe(QStringList& linhas, double idCte, const Cabecalho& c)
{
    for (const auto& veiculo : VeiculosCTe(idCte, c.leiaute, c.tipoCte)) {
        const bool observacao = c.leiaute != Leiaute::V200;
        EscreveRegistro(linhas, observacao ? QStringLiteral("incluirObsCont") : QStringLiteral("incluirveic"), veiculo,
                        observacao ? QStringLiteral("salvarObsCont") : QStringLiteral("salvarveic"));
    }
}

void IncluirMotoristasCTe(QStringList& linhas, double idCte, const Cabecalho& c)
{
    if (!NormalOuSubstituto(c))
        return;
    const auto motoristas = LinhasCTe(QStringLiteral("SELECT NOME, CPF, ID_CTE_MOTORISTA FROM VORNA_FIS.CTE_MOTORISTA "
                                                     "WHERE ID_CTE = :ID_CTE ORDER BY ID_CTE_MOTORISTA"), idCte);
    for (const auto& linha : motoristas) {
        const ColunasCTe m(linha);
        // Layout 2.00 has a driver record with name and CPF. Later layouts get an observation like
        // the vehicles' plates, with the name alone.
        if (c.leiaute == Leiaute::V200)
            EscreveRegistro(linhas, QStringLiteral("incluirmoto"),
                            {{"xNome_354", m("nome")}, {"CPF_355", Preenchido(m("cpf"), 11)}, {"id", {}}},
                            QStringLiteral("salvarmoto"));
        else
            EscreveRegistro(linhas, QStringLiteral("incluirObsCont"),
                            {{"xCampo_89", QStringLiteral("MOTORISTA")}, {"xTexto_90", m("nome")}, {"id", {}}},
                            QStringLiteral("salvarObsCont"));
    }
}

// The payer's billing e-mails, for the manager server to send the
// authorised CT-e to; a payer without one is told in red, the CT-e goes.
void IncluirEmailsDestinatarioCTe(QStringList& linhas, double idCte, const Cabecalho& c, ui::RoadLog& log)
{
    // `palavra` is the party as the log names it, `coluna` the CTE column that joins to its
    // entity.
    struct Parte {
        const char* palavra;
        const char* coluna;
    };
    static const Parte kPartes[] = {{"Remetente", "REMETENTE_ID_ENTIDADE"},
                                    {"Expedidor", "EXPEDIDOR_ID_ENTIDADE"},
                                    {"Recebedor", "RECEBEDOR_ID_ENTIDADE"},
                                    {"Destinatario", "DESTINATARIO_ID_ENTIDADE"},
                                    {"Tomador", "TOMADOR_ID_ENTIDADE"}};
    QString emails;
    // A role outside the table leaves the list empty, and nothing is told in the log.
    if (c.papelTomador >= 0 && c.papelTomador <= 4) {
        const Parte& parte = kPartes[c.papelTomador];
        // A column name cannot be a bound parameter, so it is put in with arg, and only from the
        // fixed table above. The 'FA' test stands in the left join, not in the WHERE: that way a
        // payer without a billing e-mail still gives one row, with a null address, which is what
        // sets off the warning below. In the WHERE the row would vanish and the lack would go
        // untold.
        const auto linhasEmail = LinhasCTe(
            QStringLiteral("SELECT E.ID_ENTIDADE, E.NOME, M.EMAIL, E.ID_ENTIDADE FROM VORNA_FIS.CTE C "
                           "JOIN VORNA_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.%1 "
                           "LEFT JOIN VORNA_VEN.ENTIDADE_EMAIL M ON M.ID_ENTIDADE = E.ID_ENTIDADE AND M.TIPO_MAIL = 'FA' "
                           "WHERE C.ID_CTE = :ID_CTE ORDER BY M.ID_ENTIDADE_EMAIL")
                .arg(QString::fromLatin1(parte.coluna)),
            idCte);
        const QString palavra = QString::fromLatin1(parte.palavra);
        for (const auto& linha : linhasEmail) {
            const ColunasCTe e(linha);
            const QString email = e.Texto("email");
            if (!email.isEmpty()) {
                // Several addresses are joined with commas and no spaces, the comma coming only
                // from the second on: "first", then "first,second".
                emails = emails.trimmed();
                emails += (emails.isEmpty() ? QString() : QStringLiteral(",")) + email;
                continue;
            }
            log.Write(QStringLiteral("Email não enviado ao ") + palavra, ui::LogColor::Red);
            log.Write(QStringLiteral("Informe o email do tipo Faturamento no cadastro de Entidade - Aba \"Email\""),
                      ui::LogColor::Red);
            log.Write(palavra + QStringLiteral(": ") + e.Texto("id_entidade") + QStringLiteral(" - ") + e.Texto("nome"),
                      ui::LogColor::Red);
        }
    }
    // The line is written in every case, with nothing after the equals sign when no address was
    // found.
    linhas << QStringLiteral("emaildestinatario=") + emails;
}

struct Parametros {
    QString versao;
    bool enviaHash = false;
};

Parametros ParametrosCTe(double idCte)
{
    const auto linhas = LinhasCTe(QStringLiteral("SELECT P.VERSAO_CTE_MODAL, P.ENVIA_HASH_RESP_TECNICO, C.ID_CTE "
                                                 "FROM VORNA_FIS.CTE C JOIN VORNA_NFE.PARAMETROS P "
                                                 "ON P.CODIGO_EMPRESA = C.CODIGO_EMPRESA WHERE C.ID_CTE = :ID_CTE"),
                                  idCte);
    Parametros p;
    // An issuer company without parameters leaves the version empty and the hash off.
    if (!linhas.empty()) {
        const ColunasCTe c(linhas.front());
        p.versao = c("versao_cte_modal").toString();
        p.enviaHash = c("envia_hash_resp_tecnico").toInt() == 1;
    }
    return p;
}

int ReformaTributariaAtivaCTe(double idCte)
{
    // A failed query, such as one on a database without this package, counts as not active: the
    // CT-e is then built without the reform instead of stopping the send.
    try {
        const auto linhas = LinhasCTe(QStringLiteral(
            "SELECT VORNA_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.REFORMA_TRIBUTARIA_ATIVA_CTE(TRUNC(DATA_EMISSAO)) "
            "TRIBUTARIA_ATIVA, ID_CTE FROM VORNA_FIS.CTE WHERE ID_CTE = :ID_CTE"), idCte);
        // Reads the first column by position, so TRIBUTARIA_ATIVA must stay first in the SELECT. A
        // null gives 0.
        return linhas.empty() ? 0 : linhas.front().front().second.toInt();
    } catch (const std::exception&) {
        return 0;
    }
}

// The technician's hash stands for the installation's CSRT code, which never
// leaves this process in clear; the main record hashes it with its own key.
QString CodigoCSRTCTe(const Parametros& parametros, double idCte)
{
    // With the hash off, neither the state nor the code is looked up, and an installation without
    // a configured code can still send.
    if (!parametros.enviaHash)
        return {};
    const auto linhas = LinhasCTe(QStringLiteral("SELECT EMITENTE_UF, ID_CTE FROM VORNA_FIS.V_CTE WHERE ID_CTE = :ID_CTE"),
                                  idCte);
    const QString uf = linhas.empty() ? QString() : ColunasCTe(linhas.front()).Texto("emitente_uf");
    // The code is kept by the issuer's state, so a CT-e of another state may need a code of its
    // own.
    const QString codigo = CodigoCSRT(uf);
    // With the hash on, a missing code stops the build. MontarTX2CTe asks for it before the main
    // record, so nothing has been written by then.
    if (codigo.isEmpty())
        throw std::runtime_error(
            "Atenção! Código CSRT do responsável técnico não configurado (configuração edoc/csrt).");
    return codigo;
}

} // namespace

// Draws the batch number and, before layout 4.00, writes the batch header into `linhas`. It must
// come before the CT-e texts of the batch, as the header opens the text.
double MontarLoteCTe(QStringList& linhas, double codigoEmpresa)
{
    const double numero = core::ProximoSequencial(QStringLiteral("VORNA_FIS.SQ_CTE_NUMERO_LOTE"));
    const auto parametros = tx2::LinhasDaConsulta(
        BancoCTe(), QStringLiteral("SELECT VERSAO_CTE_MODAL, CODIGO_EMPRESA FROM VORNA_NFE.PARAMETROS "
                                   "WHERE CODIGO_EMPRESA = :EMPRESA"),
        [codigoEmpresa] {
            // The parameters are built in place by a lambda called at once, since this query is
            // keyed by company and not by CT-e.
            data::Params params;
            params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(codigoEmpresa);
            return params;
        }());
    const QString versao = parametros.empty() ? QString() : ColunasCTe(parametros.front())("versao_cte_modal").toString();
    // The number is returned for 4.00 too, but no header is written. Spaces around the version are
    // ignored; any other text, an empty one included, takes the header.
    if (versao.trimmed() == u"4.00")
        return numero;
    // The cast to an integer matters: a double such as 1234567 would be printed as "1.23457e+06"
    // by QString::number.
    linhas << QStringLiteral("incluirenviCTe") << QStringLiteral("idLote=") + QString::number(qint64(numero))
           << QStringLiteral("versao=") + versao << QStringLiteral("salvarenviCTe");
    return numero;
}

// Builds the text, fills cte.CTe and cte.chave_acesso, and stores the text on the CT-e. An error
// from the code, the main record or the key leaves through an exception before any line is added.
// Errors in the sub-records also go up, with the list half filled, so the text is to be used only
// after a normal return.
void MontarTX2CTe(TCTe& cte, CaminhoCTe caminho, ui::RoadLog& log)
{
    // A new list on each call, so building the same CT-e twice does not append to the earlier
    // text, and whoever still holds the old list keeps it unchanged.
    cte.CTe = std::make_shared<QStringList>();
    QStringList& linhas = *cte.CTe;
    const Parametros parametros = ParametrosCTe(cte.id_cte);
    OpcoesRegistroCTe opcoes;
    opcoes.caminho = caminho;
    opcoes.codigoCSRT = CodigoCSRTCTe(parametros, cte.id_cte);
    // The test of the road comes first, so the database is asked about the reform only for the
    // component; for the server it stays off.
    opcoes.reformaTributariaAtiva = caminho == CaminhoCTe::Componente && ReformaTributariaAtivaCTe(cte.id_cte) == 1;
    const tx2::LinhaTX2 principal = RegistroPrincipalCTe(cte.id_cte, opcoes);
    QString chave;
    for (const auto& [nome, valor] : principal)
        if (nome == u"id_3")
            chave = valor.toString().mid(3, 44);
    // A CT-e without a key could not be followed up after the send, so it stops here, before its
    // first line.
    if (chave.trimmed().isEmpty())
        throw std::runtime_error("Atenção! A Chave de acesso não foi gerada corretamente!");
    cte.chave_acesso = chave;
    EscreveRegistro(linhas, QStringLiteral("incluirCTe"), principal, QStringLiteral("salvarCTe"));

    // The main record is in place, and the sub-records below are appended after it. Each function
    // decides for itself whether this CT-e has such records, so the calls need no conditions.
    const Cabecalho c = LeCabecalho(cte.id_cte);
    IncluirDocumentosCTe(linhas, cte.id_cte, c);
    IncluirComponentesCTe(linhas, cte.id_cte, c);
    IncluirCargaCTe(linhas, cte.id_cte, c);
    IncluirSeguroCTe(linhas, cte.id_cte, c);
    IncluirDocumentosAnterioresCTe(linhas, cte.id_cte, c);
    IncluirMultimodalCTe(linhas, cte.id_cte, c);
    IncluirComplementosCTe(linhas, cte.id_cte, c);
    IncluirValePedagioCTe(linhas, cte.id_cte, c);
    IncluirVeiculosCTe(linhas, cte.id_cte, c);
    IncluirMotoristasCTe(linhas, cte.id_cte, c);
    // Only the manager server mails the CT-e, so the component's text goes without the address
    // line.
    if (caminho == CaminhoCTe::Servidor)
        IncluirEmailsDestinatarioCTe(linhas, cte.id_cte, c, log);
    // Stored last, when the text is complete.
    GravarTX2CTe(cte);
}

// Writes the text on the CT-e in a transaction of its own; a std::exception is swallowed, so
// callers get no sign that the text was not kept. A CT-e without a list stores an empty text.
void GravarTX2CTe(const TCTe& cte)
{
    try {
        data::Params params = ParametroCTe(cte.id_cte);
        params.CreateParam(data::ftMemo, QStringLiteral("TX2"))
            .SetAsString(cte.CTe ? tx2::Texto(*cte.CTe) : QString());
        data::Database& banco = BancoCTe();
        banco.InOneTransaction([&] {
            banco.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET ARQUIVO_TX2 = :TX2 WHERE ID_CTE = :ID_CTE"), params);
        });
    } catch (const std::exception&) {
        // The text is kept for the record only; the send goes on without it.
    }
}

// Tells whether a text is a state's two-letter code, in either case. An empty one passes, since
// the callers check fields that may be unfilled.
bool UfValida(const QString& uf)
{
    static const QString kEstados = QStringLiteral("SPMGRJRSSCPRESDFMTMSGOTOBASEALPBPEMARNCEPIPAAMAPFNACRRRO");
    if (uf.isEmpty())
        return true;
    // The codes stand side by side, so a true one starts at an even position: "MG" is found at 2.
    // "PM" is found at 1, across "SP" and "MG", and is refused; the size test refuses "SPMG",
    // which is found at 0.
    const int posicao = kEstados.indexOf(uf.toUpper());
    return uf.size() == 2 && posicao >= 0 && posicao % 2 == 0;
}

// Writes every problem found to the log instead of stopping at the first, so the user can correct
// them in one go. Returns false when at least one went through `falha`. It changes nothing in the
// database.
bool ValidarCTe(const QString& rotulo, double idCte, ui::RoadLog& log)
{
    bool valido = true;
    // The first failure puts a blank line before it, to set this CT-e's errors apart in the log;
    // `valido` doubles as the mark that none has been told yet.
    auto falha = [&](const QString& texto) {
        if (valido)
            log.Write(QString(), ui::LogColor::Red);
        valido = false;
        log.Write(QStringLiteral("ERRO TAG CTe ") + rotulo + texto, ui::LogColor::Red);
    };
    const Cabecalho c = LeCabecalho(idCte);
    const auto veiculos = VeiculosCTe(idCte, c.leiaute, c.tipoCte);
    // Told in the log without touching `valido`: the result stays true for a CT-e whose only
    // remark is this one. VeiculosCTe returns none for types 1 and 2 by rule.
    if (veiculos.empty())
        log.Write(QStringLiteral("ERRO CTE: ") + rotulo + QStringLiteral(". É necessário informar um veículo."));
    for (const auto& linha : veiculos) {
        const ColunasCTe v(linha);
        const QString placa = v.Texto("placa_334");
        // The limit is on the length of the text, not on the value: 999999 fits, 1000000 does not,
        // and a decimal point counts as a character.
        if (v.Texto("capKG_336").size() > 6)
            falha(QStringLiteral(".O campo Capacidade (KG) do Veículo ") + placa + QStringLiteral(" ultrapassou 6 caracteres."));
        if (!UfValida(v.Texto("uf_342")))
            falha(QStringLiteral(".O campo UF Placa do Veículo ") + placa + QStringLiteral(" está incorreto."));
        // The owner's state exists only for vehicles of ownership "T".
        if (!UfValida(v.Texto("UF_349")))
            falha(QStringLiteral(".O campo UF do Proprietário do Veículo ") + placa + QStringLiteral(" está incorreto."));
    }

    // The main record is built again with default options, just to read the tax fields as they
    // would be sent; the CSRT code is not fetched for this.
    const ColunasCTe t(RegistroPrincipalCTe(idCte, {}));
    const QString base = QStringLiteral(".O campo Base de Cálculo ICMS deverá ser preenchido.");
    const QString aliquota = QStringLiteral(".O campo Alíquota ICMS deverá ser preenchido.");
    const QString valor = QStringLiteral(".O campo Valor Imposto ICMS deverá ser preenchido.");
    // Only an empty field fails: "0.00" counts as filled.
    auto exige = [&](const char* campo, const QString& texto) {
        if (t.Texto(campo).isEmpty())
            falha(texto);
    };
    // Each tax group is told by its own CST field, and only a group whose CST is filled is
    // checked. The three tests are independent, so the fields of an absent group are never
    // demanded.
    if (!t("cst_609").isNull()) {
        exige("vBC_610", base);
        exige("pICMS_611", aliquota);
        exige("vICMS_612", valor);
    }
    if (!t("cst_613").isNull()) {
        // Unlike the other fields, a reduction of "0.00" is refused as well, because this group
        // exists for a reduced base.
        const QString reducao = t.Texto("pRedBC_614");
        if (reducao.isEmpty() || reducao == u"0.00")
            falha(QStringLiteral(".O campo Alíquota Redução ICMS deverá ser preenchido."));
        exige("vBC_615", base);
        exige("pICMS_616", aliquota);
        exige("vICMS_617", valor);
    }
    if (!t("cst_619").isNull()) {
        exige("vBCSTRet_620", base);
        exige("pICMSSTRet_622", aliquota);
        exige("vICMSSTRet_621", valor);
    }
    return valido;
}

} // namespace ne::edoc::cte
