// The e-document managers' tabs as a clerk meets them on the demo: the
// branch (company 2) has its NF-e, NFS-e, CT-e and manifests in every state
// the tabs show (typing, processing, authorised, cancelled, denied, and the
// contingency forms each kind has), a cattle purchase order and an invoice
// entered from an NF-e, and so has the head office (company 1) where its own
// rows lacked one. The documents the demo calls authorised get
// their protocol and processed XML when the demo is tied to its services;
// here they only need their keys, in their emission form.
#include "server/demo_documents.h"
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/server_registry.h"

#include <QStringList>

#include <tuple>
#include <utility>
#include <vector>

namespace ne::server {
namespace {

constexpr const char* kCnpjMatriz = "11222333000181";
constexpr const char* kCnpjFilial = "11222333000262";

// A demo statement whose values are bound: each use of a value gets a name
// of its own, so that PostgreSQL types each place by its own column.
class Comando {
public:
    // The placeholder of `valor`, under a new name.
    QString operator()(const QVariant& valor)
    {
        const QString nome = QStringLiteral("V%1").arg(comando_.values.size() + 1);
        comando_.values.emplace_back(nome, valor);
        return u':' + nome;
    }
    BoundStatement Com(const QString& sql) &&
    {
        comando_.sql = sql;
        return std::move(comando_);
    }

private:
    BoundStatement comando_;
};

// The key of a document issued `dias` days ago in emission form `forma`.
QString Chave(Comando& c, const char* cnpj, int modelo, int numero, int forma, int dias = 0)
{
    const QString chave = QStringLiteral("VORNA.PKG_DEMO.CHAVE_ACESSO(42, %1, %2, %3, 1, %4)")
                              .arg(c(dias), c(QString::fromLatin1(cnpj)), c(modelo), c(numero));
    return forma == 1 ? chave : QStringLiteral("VORNA.PKG_DEMO.CHAVE_NA_FORMA(%1, %2)").arg(chave, c(forma));
}

// A statement without values.
BoundStatement Texto(const QString& sql)
{
    return {sql, {}};
}

// `sql` with %1 standing for the key of that document.
BoundStatement ComChave(const QString& sql, const char* cnpj, int modelo, int numero, int forma, int dias = 0)
{
    Comando c;
    const QString chave = Chave(c, cnpj, modelo, numero, forma, dias);
    return std::move(c).Com(sql.arg(chave));
}

struct NFe {
    int id;
    int empresa;
    const char* situacao;
    int forma;
    double valor;
};

// Every one of these notes was sent, so each has its key in its form (a
// denied one keeps the key SEFAZ refused it under).
BoundStatement InsereNFe(const NFe& n)
{
    const char* cnpj = n.empresa == 1 ? kCnpjMatriz : kCnpjFilial;
    const bool cancelada = QLatin1String(n.situacao) == QLatin1String("C");
    Comando c;
    const QString valores[] = {
        c(n.id),
        c(n.empresa),
        c(QString::fromLatin1(n.situacao)),
        c(n.forma),
        c(n.id),
        c(n.valor),
        c(n.valor),
        c(n.valor),
        Chave(c, cnpj, 55, n.id, n.forma),
        cancelada ? c(QStringLiteral("142%1").arg(n.id, 12, 10, QLatin1Char('0'))) : QStringLiteral("NULL"),
        cancelada ? QStringLiteral("SYSDATE") : QStringLiteral("NULL"),
    };
    return std::move(c).Com(
        QStringLiteral(
            "INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, FORMA_EMISSAO, "
            "NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO, DATA_CRIACAO, DATA_SAIDA_ENTRADA, TIPO_DOCUMENTO, "
            "FINALIDADE_EMISSAO, NATUREZA_OPERACAO, DESTINO_OPERACAO, CONSUMIDOR_FINAL, ID_ENTIDADE_DEST, NOME_DEST, "
            "ORIGEM, ID_MODELO_DOCUMENTO_EFD, BASE_ICMS, VALOR_ICMS, VALOR_PRODUTOS, VALOR_TOTAL, USUARIO_CRIACAO, "
            "CHAVE_ACESSO, NUMERO_PROTOCOLO_CANCELAMENTO, DATA_CANCELAMENTO) VALUES (%1, %2, 1, %3, %4, %5, '1', "
            "TRUNC(SYSDATE), SYSDATE, TRUNC(SYSDATE), 1, 1, 'VENDA DE MERCADORIA', 1, 0, 9000511, "
            "'MERCADO BOA CARNE LTDA', 'F', 55, %6, 0, %7, %8, 'DEMO', %9, %10, %11)")
            .arg(valores[0], valores[1], valores[2], valores[3], valores[4], valores[5], valores[6], valores[7],
                 valores[8])
            .arg(valores[9], valores[10]));
}

// A freight letter or a manifest of the demo, issued today.
struct Transporte {
    int id;
    int empresa;
    const char* situacao;
    int forma;
};

// What sets a kind of transport document apart in its table; the rest of the
// row (key, number, situation, form, date) is written alike.
struct TipoTransporte {
    const char* tabela;
    int modelo;
    const char* colunaId;
    const char* colunaNumero;
    const char* colunaSituacao;
    // The kind's own columns, the same on every demo row.
    std::vector<std::pair<const char*, QVariant>> comuns;
    // A cancelled one's protocol starts so, and it keeps its time; null: it keeps neither.
    const char* protocoloCancelamento;
    // Whether the row names its issuer's CNPJ.
    bool nomeiaEmitente;
};

const TipoTransporte kCTe{"VORNA_FIS.CTE", 57, "ID_CTE", "NUMERO_CTE", "SITUACAO",
                          {{"SERIE", QStringLiteral("1")},
                           {"ESPECIE", QStringLiteral("CTE")},
                           {"VALOR_TOTAL_SERVICO", 980.00},
                           {"VALOR_TOTAL_CARGA", 42000.00},
                           {"TIPO_CTE", 0},
                           {"TOMADOR_PAPEL", 0},
                           {"REMETENTE_ID_ENTIDADE", 7601},
                           {"DESTINATARIO_ID_ENTIDADE", 7602},
                           {"VERSAO_MODAL", QStringLiteral("4.00")},
                           {"FECHADO", 1}},
                          "342", false};

const TipoTransporte kMDFe{"VORNA_FIS.MDFE", 58, "ID_MDFE", "NUMERO_MDFE", "SITUACAO_MDFE",
                           {{"MODELO_CODIGO_DOCUMENTO", QStringLiteral("58")},
                            {"SERIE", QStringLiteral("1")},
                            {"SITUACAO_FECHAMENTO", QStringLiteral("F")},
                            {"USUARIO_CRIACAO", QStringLiteral("DEMO")},
                            {"TOTAL_VALOR_MERCADORIA_TRANSP", 42000.00},
                            {"TOTAL_PESO_BRUTO_CARGA", 8200.0},
                            {"PLACA_VEICULO", QStringLiteral("RQW2B34")}},
                           nullptr, true};

// Every one sent has its key in its form; a typed one has none.
BoundStatement InsereTransporte(const TipoTransporte& tipo, const Transporte& d)
{
    const QString situacao = QLatin1String(d.situacao);
    const QString cnpj = QLatin1String(d.empresa == 1 ? kCnpjMatriz : kCnpjFilial);
    BoundStatement insert;
    QStringList colunas, valores;
    const auto valor = [&](const QString& coluna, const QVariant& v) {
        colunas << coluna;
        valores << QLatin1Char(':') + coluna;
        insert.values.emplace_back(coluna, v);
    };
    const auto expressao = [&](const QString& coluna, const QString& sql) {
        colunas << coluna;
        valores << sql;
    };
    valor(QLatin1String(tipo.colunaId), d.id);
    valor(QStringLiteral("CODIGO_EMPRESA"), d.empresa);
    valor(QLatin1String(tipo.colunaNumero), d.id);
    valor(QLatin1String(tipo.colunaSituacao), situacao);
    valor(QStringLiteral("FORMA_EMISSAO"), d.forma);
    expressao(QStringLiteral("DATA_EMISSAO"), QStringLiteral("TRUNC(SYSDATE)"));
    for (const auto& [coluna, v] : tipo.comuns)
        valor(QLatin1String(coluna), v);
    if (situacao == u"D") {
        expressao(QStringLiteral("CHAVE_ACESSO"), QStringLiteral("NULL"));
    } else {
        QString chave = QStringLiteral("VORNA.PKG_DEMO.CHAVE_ACESSO(:CHAVE_UF, :CHAVE_DIAS, :CHAVE_CNPJ, :CHAVE_MODELO, "
                                       ":CHAVE_SERIE, :CHAVE_NUMERO)");
        insert.values.insert(insert.values.end(), {{QStringLiteral("CHAVE_UF"), 42},
                                                   {QStringLiteral("CHAVE_DIAS"), 0},
                                                   {QStringLiteral("CHAVE_CNPJ"), cnpj},
                                                   {QStringLiteral("CHAVE_MODELO"), tipo.modelo},
                                                   {QStringLiteral("CHAVE_SERIE"), 1},
                                                   {QStringLiteral("CHAVE_NUMERO"), d.id}});
        if (d.forma != 1) {
            chave = QStringLiteral("VORNA.PKG_DEMO.CHAVE_NA_FORMA(%1, :CHAVE_FORMA)").arg(chave);
            insert.values.emplace_back(QStringLiteral("CHAVE_FORMA"), d.forma);
        }
        expressao(QStringLiteral("CHAVE_ACESSO"), chave);
    }
    if (tipo.nomeiaEmitente)
        valor(QStringLiteral("EMITENTE_CNPJ"), cnpj);
    if (tipo.protocoloCancelamento && situacao == u"C") {
        valor(QStringLiteral("NUMERO_PROTOCOLO_CANCELAMENTO"),
              QLatin1String(tipo.protocoloCancelamento) + QStringLiteral("%1").arg(d.id, 12, 10, QLatin1Char('0')));
        expressao(QStringLiteral("DATA_CANCELAMENTO"), QStringLiteral("SYSDATE"));
    }
    insert.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(QLatin1String(tipo.tabela), colunas.join(QStringLiteral(", ")),
                          valores.join(QStringLiteral(", ")));
    return insert;
}

// The branch's cattle purchase order 909780: a settlement whose note 909781
// was authorised and whose note 909782, for the animals weighed later, is
// still being typed (with the key made when it was created, as every typed
// note has). The head office's order 9000301 has such a note too, 909783,
// beside its authorised settlement note 8301.
std::vector<BoundStatement> OrdensDeCompra()
{
    std::vector<BoundStatement> linhas{
        InsereNFe({909781, 2, "A", 1, 36400.00}),
        InsereNFe({909782, 2, "D", 1, 5150.00}),
        InsereNFe({909783, 1, "D", 1, 5150.00}),
        // A settlement's notes are entry notes of the producer who sold the
        // cattle.
        Texto(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET TIPO_DOCUMENTO = 0, ID_ENTIDADE_DEST = 9000613, "
                       "NOME_DEST = 'JOAO PEDRO WEBER', NATUREZA_OPERACAO = 'COMPRA DE GADO PARA ABATE', "
                       "BASE_ICMS = 0, ORIGEM = 'FE', SEQUENCIAL_NOTA = ID_NOTA_FISCAL "
                       "WHERE ID_NOTA_FISCAL IN (909781, 909782, 909783)")),
        // The head office's settlement note 8301 is the same producer's, and
        // every settlement note is an NF-e of the cattle-buying category.
        Texto(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET ID_ENTIDADE_DEST = 9000613, NOME_DEST = 'JOAO PEDRO WEBER' "
                       "WHERE ID_NOTA_FISCAL = 9000301 AND ID_ENTIDADE_DEST IS NULL")),
        Texto(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET MODELO = NVL(MODELO, '55'), ESPECIE = NVL(ESPECIE, 'NFE'), "
                       "CATEGORIA = NVL(CATEGORIA, 1) WHERE ID_NOTA_FISCAL IN (909781, 909782, 909783, 9000301)")),
        Texto(QStringLiteral("INSERT INTO VORNA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO, DATA_ACERTO) "
                       "VALUES (909780, 909780, TRUNC(SYSDATE) - 1)")),
    };
    // The head of cattle each note bought.
    for (const auto& [ordem, nota, cabecas, valor] :
         {std::tuple{909780, 909781, 14, 2600.00}, std::tuple{909780, 909782, 2, 2575.00},
          std::tuple{9000301, 909783, 2, 2575.00}}) {
        linhas.push_back({QStringLiteral("INSERT INTO VORNA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) "
                                         "VALUES (:ORDEM, :NOTA)"),
                          {{QStringLiteral("ORDEM"), ordem}, {QStringLiteral("NOTA"), nota}}});
        linhas.push_back({QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, CODIGO_PRODUTO, "
                                         "DESCRICAO, UNIDADE_MEDIDA, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS) "
                                         "VALUES (:ITEM, :NOTA, '9001', 'BOI GORDO', 'CB', :CABECAS, :UNITARIO, :TOTAL, "
                                         "'040')"),
                          {{QStringLiteral("ITEM"), nota},
                           {QStringLiteral("NOTA"), nota},
                           {QStringLiteral("CABECAS"), cabecas},
                           {QStringLiteral("UNITARIO"), valor},
                           {QStringLiteral("TOTAL"), cabecas * valor}}});
        // Live cattle, bought inside the state from a producer, exempt.
        linhas.push_back({QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA_TRIBUTOS (ID_ITEM_NOTA, NCM, CFOP, CST_ICMS, "
                                         "CST_PIS, CST_COFINS, VALOR_TRIBUTOS) VALUES (:ITEM, '01022990', '1101', '040', "
                                         "'07', '07', 0)"),
                          {{QStringLiteral("ITEM"), nota}}});
    }
    return linhas;
}

// The branch's invoice 4417, entered four months ago (outside the
// workbench's default period, as invoice 2890 is) from the NF-e its
// supplier addressed to it, shows its DF-e in the manager (the note's id
// 909760); the demo's services make its processed XML, put it among the
// branch's received XML and give it to the branch's manager.
std::vector<BoundStatement> DFeDaFilial()
{
    return {Texto(QStringLiteral(
        "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, NOTA_ENTRADA, "
        "SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS, SENHA, ORIGEM, CONFERIDA, SITUACAO, "
        "SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE, ID_MODELO_DOCUMENTO_EFD, IMPORTADA, "
        "TIPO_DOCUMENTOS_RELACIONADOS, ID_NOTA_FISCAL, CHAVE_ACESSO_NFE) VALUES (909760, 101, 2, 4417, '1', 'NFE', "
        "TRUNC(SYSDATE) - 125, TRUNC(SYSDATE) - 124, 8740.00, 8740.00, 909760, 'M', 'N', 'A', 1, 1, 'C', 55, 1, "
        "'NE', 909760, VORNA.PKG_DEMO.CHAVE_ACESSO(42, 125, '12345678000195', 55, 1, 4417))"))};
}

std::vector<BoundStatement> Demo()
{
    std::vector<BoundStatement> demo{
        // Trip 7401's freight letter and the notes of its load list were
        // issued: they carry their keys like every sent document.
        ComChave(QStringLiteral("UPDATE VORNA_FIS.CTE SET CHAVE_ACESSO = %1"
            ", FORMA_EMISSAO = 1, ESPECIE = 'CTE' WHERE ID_CTE = 7401 "
            "AND CHAVE_ACESSO IS NULL"),
            kCnpjMatriz, 57, 8801, 1),
        ComChave(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = %1"
            ", FORMA_EMISSAO = 1, DATA_EMISSAO = TRUNC(SYSDATE), VALOR_PRODUTOS = 1000.56, "
            "VALOR_TOTAL = 1000.56 WHERE ID_NOTA_FISCAL = 74011 AND CHAVE_ACESSO IS NULL"),
            kCnpjMatriz, 55, 74011, 1),
        ComChave(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = %1"
            ", FORMA_EMISSAO = 1, DATA_EMISSAO = TRUNC(SYSDATE), VALOR_PRODUTOS = 234.00, "
            "VALOR_TOTAL = 234.00 WHERE ID_NOTA_FISCAL = 74012 AND CHAVE_ACESSO IS NULL"),
            kCnpjMatriz, 55, 74012, 1),
        Texto(QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET CHAVE_ACESSO = (SELECT N.CHAVE_ACESSO FROM VORNA_NFE.NOTA_FISCAL N "
                             "WHERE N.ID_NOTA_FISCAL = VORNA_MAT.NOTA_SAIDA.ID_NOTA_FISCAL) WHERE SEQUENCIAL_NOTA_SAIDA IN "
                             "(74011, 74012) AND CHAVE_ACESSO IS NULL")),
        // The manifests authorised with CT-e 7702 and with the insured CT-e
        // 7760 and 7761.
        ComChave(QStringLiteral("UPDATE VORNA_FIS.MDFE SET CHAVE_ACESSO = %1"
            ", FORMA_EMISSAO = 1 WHERE ID_MDFE = 7702 AND CHAVE_ACESSO IS NULL"),
            kCnpjMatriz, 58, 7702, 1),
        ComChave(QStringLiteral("UPDATE VORNA_FIS.MDFE SET CHAVE_ACESSO = %1"
            ", FORMA_EMISSAO = 1, DATA_EMISSAO = TRUNC(SYSDATE) - 2, MODELO_CODIGO_DOCUMENTO = '58' "
            "WHERE ID_MDFE = 7760 AND CHAVE_ACESSO IS NULL"),
            kCnpjMatriz, 58, 7760, 1, 2),
        // A document sent in contingency carries its form in its key, or
        // SEFAZ refuses it: the branch's EPEC notes and CT-e 1002 in FS-DA.
        ComChave(QStringLiteral("UPDATE VORNA_FIS.CTE SET CHAVE_ACESSO = %1"
            " WHERE ID_CTE = 64102 AND FORMA_EMISSAO = 5"),
            kCnpjMatriz, 57, 1002, 5, 1),
        // The branch issues its service notes in Chapecó.
        Texto(QStringLiteral("UPDATE VORNA_FIS.EMPRESA SET INSCRICAO_MUNICIPAL = NVL(INSCRICAO_MUNICIPAL, '31870') "
                             "WHERE CODIGO_EMPRESA = 2")),
    };
    for (int i = 1; i <= 3; ++i) {
        Comando c;
        const QString chave = Chave(c, kCnpjFilial, 55, 8100 + i, 4);
        const QString nota = c(9000100 + i);
        demo.push_back(std::move(c).Com(
            QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = %1 WHERE ID_NOTA_FISCAL = %2 AND FORMA_EMISSAO = 4")
                .arg(chave, nota)));
    }
    // NF-e: the branch's authorised, cancelled and denied notes, and those
    // authorised in FS-DA and at the state's SVC (SVC-AN for Santa
    // Catarina); its EPEC notes are the demo's 8101 to 8103. The head
    // office's denied note and its SVC one.
    const NFe notas[] = {
        {909701, 2, "A", 1, 1450.00}, {909702, 2, "C", 1, 820.00},  {909703, 2, "G", 1, 615.30},
        {909704, 2, "A", 5, 390.00},  {909705, 2, "A", 6, 2210.00}, {909706, 1, "G", 1, 745.00},
        {909707, 1, "A", 6, 1180.00},
    };
    for (const NFe& n : notas)
        demo.push_back(InsereNFe(n));
    // The branch's typed note, with its key and the beef it sells, so that
    // the load list can send it; and one in processing.
    demo.push_back(InsereNFe({909708, 2, "D", 1, 310.00}));
    demo.push_back(Texto(QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, CODIGO_PRODUTO, "
                                  "DESCRICAO, UNIDADE_MEDIDA, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, CST_ICMS) "
                                  "VALUES (909708, 909708, '9101', 'CARNE BOVINA RESFRIADA', 'KG', 10, 31.00, 310.00, "
                                  "'040')")));
    demo.push_back(Texto(QStringLiteral("INSERT INTO VORNA_NFE.ITEM_NOTA_TRIBUTOS (ID_ITEM_NOTA, NCM, CFOP, CST_ICMS, CST_PIS, "
                                  "CST_COFINS, VALOR_TRIBUTOS) VALUES (909708, '02013000', '5101', '040', '07', '07', 0)")));
    // Exempt beef (CST 40) carries no ICMS base: SEFAZ refuses a note whose
    // base differs from its items'.
    demo.push_back(Texto(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET BASE_ICMS = 0 WHERE ID_NOTA_FISCAL = 909708")));
    demo.push_back(InsereNFe({909709, 2, "P", 1, 470.00}));
    demo.push_back(InsereNFe({909710, 1, "P", 1, 520.00}));
    // A load list on each company whose notes are in the states the others
    // lack: the branch's 909790 holds one in each, the head office's 909791
    // its denied note, one in processing and the one authorised at SVC-AN.
    demo.push_back(Texto(QStringLiteral("INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, CODIGO_EMPRESA) "
                                  "VALUES (909790, TRUNC(SYSDATE), 2)")));
    demo.push_back(Texto(QStringLiteral("INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, DATA, CODIGO_EMPRESA) "
                                  "VALUES (909791, TRUNC(SYSDATE), 1)")));
    for (const auto& [nota, empresa, romaneio] :
         {std::tuple{909701, 2, 909790}, std::tuple{909702, 2, 909790}, std::tuple{909703, 2, 909790},
          std::tuple{909704, 2, 909790}, std::tuple{909708, 2, 909790}, std::tuple{909709, 2, 909790},
          std::tuple{909706, 1, 909791}, std::tuple{909707, 1, 909791}, std::tuple{909710, 1, 909791}})
        demo.push_back({QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, "
                                       "NOTA_SAIDA, SERIE, ESPECIE, SEQUENCIAL_ROMANEIO, SITUACAO, DATA_EMISSAO, "
                                       "ID_NOTA_FISCAL, VALOR_TOTAL, CHAVE_ACESSO) SELECT :SAIDA, :EMPRESA, :NUMERO, '1', "
                                       "'NFE', :ROMANEIO, 'I', TRUNC(SYSDATE), :NFE, VALOR_TOTAL, CHAVE_ACESSO FROM "
                                       "VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :NOTA"),
                        {{QStringLiteral("SAIDA"), nota},
                         {QStringLiteral("EMPRESA"), empresa},
                         {QStringLiteral("NUMERO"), nota},
                         {QStringLiteral("ROMANEIO"), romaneio},
                         {QStringLiteral("NFE"), nota},
                         {QStringLiteral("NOTA"), nota}}});
    // NFS-e of the branch: one typed, one in processing.
    for (const auto& [id, situacao, valor] : {std::tuple{909711, "D", 360.0}, std::tuple{909712, "P", 540.0}}) {
        demo.push_back({QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, "
                                       "SITUACAO, FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, USUARIO_CRIACAO, "
                                       "DATA_CRIACAO, NOME_DEST, VALOR_TOTAL) VALUES (:ID, 2, 0, :SITUACAO, 1, :NUMERO, "
                                       "'1', 1, 'DEMO', TRUNC(SYSDATE), 'Mercado Bom Preço Ltda', :VALOR)"),
                        {{QStringLiteral("ID"), id},
                         {QStringLiteral("SITUACAO"), QString::fromLatin1(situacao)},
                         {QStringLiteral("NUMERO"), id},
                         {QStringLiteral("VALOR"), valor}}});
        demo.push_back({QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                                       "SERIE, ESPECIE, CODIGO_CLIENTE, SITUACAO, DATA_EMISSAO, ID_NOTA_FISCAL, "
                                       "CODIGO_ATIVIDADE_SERVICO) VALUES (:ID, 2, :NUMERO, '1', 'NFSe', 52501, 'I', "
                                       "TRUNC(SYSDATE), :NFE, '0105')"),
                        {{QStringLiteral("ID"), id}, {QStringLiteral("NUMERO"), id}, {QStringLiteral("NFE"), id}}});
        demo.push_back({QStringLiteral("INSERT INTO VORNA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, "
                                       "SEQUENCIAL_NOTA_SAIDA, DESCRICAO, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, "
                                       "ALIQUOTA_ISS) VALUES (:ITEM, :NOTA, 'DESOSSA SOB ENCOMENDA', 'UN', 1, :UNITARIO, "
                                       ":TOTAL, 2)"),
                        {{QStringLiteral("ITEM"), id},
                         {QStringLiteral("NOTA"), id},
                         {QStringLiteral("UNITARIO"), valor},
                         {QStringLiteral("TOTAL"), valor}}});
    }
    for (const auto& partes : {OrdensDeCompra(), DFeDaFilial()})
        demo.insert(demo.end(), partes.begin(), partes.end());
    // The demo's NF-e (a key of model 55, or a load list's note) carry their
    // model and species, which the manager's lists show; service notes stay
    // as they are.
    demo.push_back(Texto(QStringLiteral(
        "UPDATE VORNA_NFE.NOTA_FISCAL SET MODELO = '55', ESPECIE = 'NFE' WHERE MODELO IS NULL AND "
        "(SUBSTR(CHAVE_ACESSO, 21, 2) = '55' OR ID_NOTA_FISCAL IN (SELECT S.ID_NOTA_FISCAL FROM "
        "VORNA_MAT.NOTA_SAIDA S WHERE S.SEQUENCIAL_ROMANEIO IS NOT NULL))")));
    return demo;
}

// The branch's and the head office's freight letters and manifests in the
// states the manager's tabs show.
std::vector<BoundStatement> Transportes()
{
    std::vector<BoundStatement> linhas;
    // CT-e: every state on the branch, and the head office's denied one and
    // those in EPEC (4) and at SVC-SP (8), the contingency authoriser of Santa
    // Catarina's CT-e.
    const Transporte ctes[] = {
        {909721, 2, "D", 1}, {909722, 2, "P", 1}, {909723, 2, "A", 1}, {909724, 2, "C", 1},
        {909725, 2, "G", 1}, {909726, 2, "P", 4}, {909727, 2, "A", 8}, {909728, 1, "G", 1},
        {909729, 1, "P", 4}, {909730, 1, "A", 8},
    };
    for (const Transporte& c : ctes)
        linhas.push_back(InsereTransporte(kCTe, c));
    // Manifests: every state on the branch (closed 'E' too), the head
    // office's denied one, and one issued in offline contingency on each.
    const Transporte manifestos[] = {
        {909741, 2, "D", 1}, {909742, 2, "P", 1}, {909743, 2, "A", 1}, {909744, 2, "C", 1},
        {909745, 2, "E", 1}, {909746, 2, "G", 1}, {909747, 2, "A", 2}, {909748, 1, "G", 1},
        {909749, 1, "A", 2},
    };
    for (const Transporte& m : manifestos)
        linhas.push_back(InsereTransporte(kMDFe, m));
    // Every demo manifest is the company's own cargo on its own trucks, issued
    // under its own name, where its row does not say otherwise.
    linhas.push_back({QStringLiteral("UPDATE VORNA_FIS.MDFE SET TIPO_EMITENTE = NVL(TIPO_EMITENTE, 2), "
                                     "EMITENTE_RAZAO_SOCIAL = NVL(EMITENTE_RAZAO_SOCIAL, (SELECT E.RAZAO_SOCIAL FROM "
                                     "VORNA_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA = VORNA_FIS.MDFE.CODIGO_EMPRESA)) "
                                     "WHERE TIPO_EMITENTE IS NULL OR EMITENTE_RAZAO_SOCIAL IS NULL"),
                      {}});
    return linhas;
}

std::vector<BoundStatement> DemoEstados()
{
    std::vector<BoundStatement> todos = Demo();
    for (BoundStatement& transporte : Transportes())
        todos.push_back(std::move(transporte));
    return todos;
}

// After every other schema's demo rows, which these complete.
const SchemaRegistrar kEstadosGerenciador({QStringLiteral("VORNA_FIS"), 1200, {}, {}, {}, {}, DemoEstados()});

const PackageRegistrar kPkgDemoFormaEmissao([](ne::data::ServerRegistry& registry) {
    // VORNA.PKG_DEMO.CHAVE_NA_FORMA(key, form): the key of the same document
    // issued in another emission form (its tpEmis and check digit remade).
    registry.AddFunction(
        QStringLiteral("VORNA.PKG_DEMO.CHAVE_NA_FORMA"),
        [](ne::data::ServerCall& call) -> QVariant {
            return ChaveNaFormaDeEmissao(call.ArgString(0), int(call.ArgFloat(1)));
        },
        ne::data::ftString,
        {{QStringLiteral("P_CHAVE"), ne::data::ftString, ne::data::ptInput},
         {QStringLiteral("P_FORMA"), ne::data::ftFloat, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
