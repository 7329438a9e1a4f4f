// The RPS of a service note as TX2 text, and what it is written from.
#include "edoc/nfse/roads_nfse.h"

#include "core/data_module.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"

#include <QCoreApplication>

#include <array>

#include <stdexcept>

namespace ne::edoc::nfse {
namespace {

// Connection shared by this unit's reads and by the write in GerarNFSe, which asks it whether a
// transaction is already open.
data::Database& BancoNFSe()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("NFS-e"));
}

// Builds a fresh list holding just the note's id. Callers may add to it, as LeDadosRPS does with
// DADOS_IMPRESSAO and GerarNFSe with ARQUIVO_TX2; the name has to match the :ID_NOTA_FISCAL of the
// statements.
data::Params ParametroNotaRps(double idNota)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(idNota);
    return params;
}

// A row is a list of name and value pairs in the order of the SELECT. The quoted column aliases
// are therefore the TX2 field names, and renaming or reordering a column changes the text that is
// written.
std::vector<tx2::LinhaTX2> LinhasDaConsulta(const QString& sql, const data::Params& params)
{
    return tx2::LinhasDaConsulta(BancoNFSe(), sql, params);
}

// Reads the first column only and drops null or blank values, so an entity whose addresses are all
// blank counts as having none when the e-mail lines are chosen.
QStringList Textos(const QString& sql, const data::Params& params)
{
    QStringList textos;
    for (const tx2::LinhaTX2& linha : LinhasDaConsulta(sql, params))
        if (!linha.empty() && !linha.front().second.toString().trimmed().isEmpty())
            textos << linha.front().second.toString().trimmed();
    return textos;
}

// A sum or the largest value over the note's service items, as one column.
QString SobreItens(const QString& expressao, const char* coluna)
{
    // The subquery refers to the alias S, so it only works inside a statement that names
    // NOTA_SAIDA that way, as kOrigemNFSe does. Aggregating here instead of joining the items
    // keeps the outer query at one row per note. Both placeholders are filled in a single arg
    // call, so a percent sign in the expression is not taken for a placeholder.
    return QStringLiteral("(SELECT %1 FROM VORNA_MAT.ITEM_NOTA_SERVICO I "
                          "WHERE I.SEQUENCIAL_NOTA_SAIDA = S.SEQUENCIAL_NOTA_SAIDA) AS \"%2\"")
        .arg(expressao, QLatin1String(coluna));
}

// The withheld taxes, rounded per item: PIS and COFINS on their bases, CSLL,
// IR and INSS on the item's total; named as the layout names them.
QString Tributos(const std::array<const char*, 5>& nomes)
{
    // Rounding comes before the sum, so the total can differ from the tax on the summed base. Two
    // items with a base of 10.10 at 0.65% give 0.06565 each, rounded to 0.07, so 0.14 in all; the
    // tax on 20.20 would round to 0.13. The order of `nomes` is fixed: PIS, COFINS, CSLL, IR,
    // INSS.
    return QStringList{SobreItens(QStringLiteral("SUM(ROUND(I.BASE_PIS * I.ALIQUOTA_PIS / 100, 2))"), nomes[0]),
                       SobreItens(QStringLiteral("SUM(ROUND(I.BASE_COFINS * I.ALIQUOTA_COFINS / 100, 2))"), nomes[1]),
                       SobreItens(QStringLiteral("SUM(ROUND(I.VALOR_TOTAL * I.ALIQUOTA_CSLL / 100, 2))"), nomes[2]),
                       SobreItens(QStringLiteral("SUM(ROUND(I.VALOR_TOTAL * I.ALIQUOTA_IR / 100, 2))"), nomes[3]),
                       SobreItens(QStringLiteral("SUM(ROUND(I.VALOR_TOTAL * I.ALIQUOTA_INSS / 100, 2))"), nomes[4])}
        .join(QStringLiteral(", "));
}

// The municipal registration: a fixed one in the homologation environment.
const QString kInscricaoPrestador =
    QStringLiteral("DECODE(P.IDENTIFICACAO_AMBIENTE_NFE, 2, '555555', E.INSCRICAO_MUNICIPAL)");

// Shared FROM and WHERE of both layouts. The exit note and the company are inner joins, so a note
// without either yields no row and LeDadosRPS raises; customer, parameters and carrier are left
// joins and just leave their fields null. It must stay defined above the two statements that
// append it, because these constants are initialised in the order they appear.
const QString kOrigemNFSe = QStringLiteral(R"(
  FROM VORNA_NFE.NOTA_FISCAL N
  JOIN VORNA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL
  JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA
  LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = S.CODIGO_CLIENTE
  LEFT JOIN VORNA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = N.CODIGO_EMPRESA
  LEFT JOIN VORNA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = S.SEQUENCIAL_TRANSPORTADORA
 WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL)");

// The standard model's fields: one row per note, sums over its service items.
const QString kTagsNFSe = QStringLiteral(R"(SELECT
    N.NUMERO_DOCUMENTO AS "NumeroRps", N.SERIE AS "SerieRps", TO_CHAR(S.DATA_EMISSAO, 'DD/MM/YYYY') AS "DataEmissao",
    6 AS "TipoTributacao", E.CODIGO_MUNICIPIO AS "CodigoCidadePrestacao", C.RAZAO_SOCIAL AS "RazaoSocialTomador",
    C.ENDERECO AS "EnderecoTomador", C.NUMERO AS "NumeroTomador", C.CIDADE AS "DescricaoCidadeTomador",
    C.CODIGO_MUNICIPIO AS "CodigoCidadeTomador", C.UF AS "UfTomador", 'BRASIL' AS "PaisTomador",
    C.FONE AS "TelefoneTomador", C.CEP AS "CepTomador", C.BAIRRO AS "BairroTomador",
    VORNA.SO_NUMERO(C.CGC) AS "CpfCnpjTomador", C.INSCRICAO_ESTADUAL AS "InscricaoEstadualTomador",
    )") + kInscricaoPrestador + QStringLiteral(R"( AS "InscricaoMunicipalPrestador",
    E.RAZAO_SOCIAL AS "razaoSocialPrestador", S.CODIGO_ATIVIDADE_SERVICO AS "CodigoTributacaoMunicipio",
    C.INSCRICAO_MUNICIPAL AS "InscricaoMunicipalTomador", )") +
    Tributos({"ValorPis", "ValorCofins", "ValorCsll", "ValorIr", "ValorInss"}) + QStringLiteral(", ") +
    QStringList{SobreItens(QStringLiteral("SUM(I.QUANTIDADE)"), "QuantidadeServicos"),
                SobreItens(QStringLiteral("MAX(I.DESCRICAO)"), "DiscriminacaoServico"),
                SobreItens(QStringLiteral("MAX(I.VALOR_UNITARIO)"), "ValorUnitarioServico"),
                SobreItens(QStringLiteral("MAX(I.ALIQUOTA_ISS)"), "AliquotaISS")}
        .join(QStringLiteral(", ")) +
    QStringLiteral(R"(,
    2 AS "IssRetido", N.ID_NOTA_FISCAL AS "idIntegracao",
    :DADOS_IMPRESSAO || '|Observacao=' || S.OBSERVACOES_CORPO AS "dadosimpressao",
    N.ID_NOTA_FISCAL AS "id_nota_fiscal")") + kOrigemNFSe;

// Birigui's own layout.
const QString kTagsNFSeBirigui = QStringLiteral(R"(SELECT
    N.NUMERO_DOCUMENTO AS "Numerort", N.SERIE AS "codigoseriert", TO_CHAR(S.DATA_EMISSAO, 'DD/MM/YYYY') AS "DataEmissaoRT",
    0 AS "NumeroNfd", N.SERIE AS "CodSerieDocumento", )") +
    SobreItens(QStringLiteral("MAX(I.CODIGO_NATUREZA_OPERACAO)"), "CodNaturezaOperacao") + QStringLiteral(R"(,
    E.CODIGO_MUNICIPIO AS "CodigoCidade", )") + kInscricaoPrestador + QStringLiteral(R"( AS "InscricaoMunicipalEmissor",
    TO_CHAR(S.DATA_EMISSAO, 'DD/MM/YYYY') AS "DataEmissao", C.RAZAO_SOCIAL AS "RazaoTomador",
    C.RAZAO_SOCIAL AS "NomeFantasiaTomador", C.ENDERECO AS "EnderecoTomador", C.NUMERO AS "NumeroEnderecoTomador",
    C.CIDADE AS "CidadeTomador", C.UF AS "EstadoTomador", 'BRASIL' AS "PaisTomador",
    C.FONE AS "FoneTomador", C.FONE AS "FaxTomador", C.CEP AS "CepTomador",
    C.BAIRRO AS "BairroTomador", E.EMAIL_FINANCEIRO AS "EmailTomador", C.TIPO_PESSOA AS "tppessoa",
    VORNA.SO_NUMERO(C.CGC) AS "CpfCnpjTomador", C.INSCRICAO_ESTADUAL AS "InscricaoEstadualTomador",
    C.INSCRICAO_MUNICIPAL AS "InscricaoMunicipalTomador", S.OBSERVACOES AS "Observacao",
    T.RAZAO_SOCIAL AS "RazaoTransportadora", T.CGC AS "CpfCnpjTransportadora", '' AS "EnderecoTransportadora", )") +
    Tributos({"Pis", "Cofins", "Csll", "Irrf", "Inss"}) + QStringLiteral(R"(,
    '' AS "DescDeducoesConstrucao", 0 AS "TotalDeducoesConstrucao", 'True' AS "TributadoNoMunicipio",
    :DADOS_IMPRESSAO AS "DADOSIMPRESSAO", N.ID_NOTA_FISCAL AS "idIntegracao", N.ID_NOTA_FISCAL AS "id_nota_fiscal")") +
    kOrigemNFSe;

// One row per service item, in item order, where the standard layout folds the items into sums and
// maxima. Each row becomes one INCLUIRSERVICO block in TextoRPS, with the aliases as its field
// names.
const QString kItensNFSeBirigui = QStringLiteral(R"(SELECT I.QUANTIDADE AS "Quantidade", I.DESCRICAO AS "Descricao",
    S.CODIGO_ATIVIDADE_SERVICO AS "Codatividade", I.VALOR_UNITARIO AS "ValorUnitario", I.ALIQUOTA_ISS AS "Aliquota",
    'False' AS "ImpostoRetido"
  FROM VORNA_MAT.ITEM_NOTA_SERVICO I
  JOIN VORNA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_NOTA_SAIDA = I.SEQUENCIAL_NOTA_SAIDA
 WHERE S.ID_NOTA_FISCAL = :ID_NOTA_FISCAL
 ORDER BY I.SEQUENCIAL_ITEM_NOTA_SERVICO)");

// The receivable titles of the note's exit note.
const QString kFaturasNFSe = QStringLiteral(R"(SELECT T.NUMERO_TITULO, TO_CHAR(T.DATA_VENCIMENTO, 'DD/MM/YYYY'), T.VALOR
  FROM VORNA_FIN.TITULO_RECEBER T
  JOIN VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER
  JOIN VORNA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA
 WHERE S.ID_NOTA_FISCAL = :ID_NOTA_FISCAL
 ORDER BY T.DATA_VENCIMENTO, T.NUMERO_TITULO)");

} // namespace

// The id is an entity's, not a customer's or carrier's, so LeDadosRPS can use the same query for
// both.
QStringList EmailsFaturamentoNFSe(double idEntidade)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID_ENTIDADE")).SetAsFloat(idEntidade);
    return Textos(QStringLiteral("SELECT EMAIL FROM VORNA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = :ID_ENTIDADE "
                                 "AND TIPO_MAIL = 'FA' ORDER BY ID_ENTIDADE_EMAIL"),
                  params);
}

bool ConfiguracaoNFSe::Birigui() const
{
    // Blanks around the name and its case do not matter. The answer decides the field query, the
    // order of the RPS blocks and the lot header, so all of them have to ask here to stay in step.
    return cidade.trimmed().toUpper() == u"BIRIGUI";
}

QString ConfiguracaoNFSe::NomeCidadeServidor() const
{
    // Only the first letter of the whole name is raised: "BIRIGUI" becomes "Birigui".
    const QString c = cidade.trimmed().toLower();
    return c.isEmpty() ? c : c.left(1).toUpper() + c.mid(1);
}

QString ConfiguracaoNFSe::NomeCidadeComUf() const
{
    // A city "birigui" with the state " sp " gives "BiriguiSP", with no separator.
    return NomeCidadeServidor() + uf.trimmed().toUpper();
}

ConfiguracaoNFSe LeConfiguracaoNFSe(double codigoEmpresa)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(codigoEmpresa);
    // The left join lets a company without a parameters row be read all the same. The columns are
    // taken by position below, so the SELECT order and the indexes change together.
    const std::vector<QVariant> linha = BancoNFSe().SelectRow(
        QStringLiteral("SELECT VORNA.SO_NUMERO(E.CGC), E.CIDADE, E.UF, P.IDENTIFICACAO_AMBIENTE_NFE "
                       "FROM VORNA_FIS.EMPRESA E LEFT JOIN VORNA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = E.CODIGO_EMPRESA "
                       "WHERE E.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        params);
    // Without this stop the indexed reads below would run past the end of an empty row.
    if (linha.empty())
        throw std::runtime_error(QStringLiteral("Atenção! Empresa %1 não cadastrada.").arg(codigoEmpresa).toStdString());
    ConfiguracaoNFSe c;
    c.codigoEmpresa = codigoEmpresa;
    c.cnpj = linha[0].toString();
    c.cidade = linha[1].toString();
    c.uf = linha[2].toString();
    // A null environment converts to 0, so a company without parameters counts as production. The
    // DECODE in kInscricaoPrestador draws the same line: only the value 2 swaps the registration.
    c.homologacao = linha[3].toInt() == 2;
    return c;
}

std::vector<NotaNFSe> LeNotasNFSe(const std::vector<double>& ids)
{
    std::vector<NotaNFSe> notas;
    // One query per id keeps the caller's order, which a single query over all ids would not
    // promise. An id given twice gives two entries.
    for (const double id : ids) {
        const std::vector<QVariant> linha = BancoNFSe().SelectRow(
            QStringLiteral("SELECT N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, N.SITUACAO, N.CHAVE_ACESSO, "
                           "C.RAZAO_SOCIAL, C.ID_ENTIDADE FROM VORNA_NFE.NOTA_FISCAL N "
                           "LEFT JOIN VORNA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                           "LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = S.CODIGO_CLIENTE "
                           "WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
            ParametroNotaRps(id));
        if (linha.empty())
            continue;
        NotaNFSe n;
        n.idNotaFiscal = linha[0].toDouble();
        n.numeroDocumento = tx2::ValorTexto(linha[1]).toString();
        n.serie = linha[2].toString();
        n.situacao = linha[3].toString();
        n.chaveAcesso = linha[4].toString();
        n.nomeDestinatario = linha[5].toString();
        // Exit note and customer are left joined, so a note lacking them still comes back, with an
        // empty name and an entity id of 0.
        n.idEntidadeDestinatario = linha[6].toDouble();
        notas.push_back(std::move(n));
    }
    return notas;
}

void AtualizarNumeracaoNota(NotaNFSe& nota)
{
    const std::vector<QVariant> linha = BancoNFSe().SelectRow(
        QStringLiteral("SELECT NUMERO_DOCUMENTO, SERIE, CHAVE_ACESSO FROM VORNA_NFE.NOTA_FISCAL "
                       "WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
        ParametroNotaRps(nota.idNotaFiscal));
    // If the note is no longer found, `nota` keeps the values it had. Its situation is not
    // refreshed in either case.
    if (!linha.empty()) {
        nota.numeroDocumento = tx2::ValorTexto(linha[0]).toString();
        nota.serie = linha[1].toString();
        nota.chaveAcesso = linha[2].toString();
    }
    // Handles pending window events so the screen stays alive during a long lot. Other handlers
    // can run at this point, so `nota` and the list that holds it must not be changed by them.
    QCoreApplication::processEvents();
}

QStringList LinhaImpressoraNFSe(const QString& impressora)
{
    // The empty list lets TextoRPS append the result without testing for a printer.
    if (impressora.trimmed().isEmpty())
        return {};
    return {QStringLiteral("IMPRESSORA=") + impressora.trimmed()};
}

QStringList LinhasEmailNFSe(const QStringList& destinatario, const QStringList& transportadora, const QString& numero)
{
    QStringList linhas;
    // With both lists filled, the addressee is the recipient and the carrier goes in copy. With
    // only one, that one takes the recipient line, even when it is the carrier's. Several
    // addresses share one line, parted by semicolons.
    if (!destinatario.isEmpty() && !transportadora.isEmpty()) {
        linhas << QStringLiteral("EmailDestinatario=") + destinatario.join(u';')
               << QStringLiteral("EmailCCo=") + transportadora.join(u';');
    } else if (!destinatario.isEmpty() || !transportadora.isEmpty()) {
        linhas << QStringLiteral("EmailDestinatario=") +
                      (destinatario.isEmpty() ? transportadora : destinatario).join(u';');
    } else {
        return linhas;
    }
    linhas << QStringLiteral("Assunto=NOTA FISCAL DE SERVICO ELETRONICA : ") + numero
           << QStringLiteral("Texto=Segue em anexo o XML e o PDF da Nota Fiscal de Serviço Eletrônica ");
    return linhas;
}

QStringList TextoRPS(const DadosRPS& dados, bool birigui)
{
    // The opening, the fields and the printer line are common to both layouts; what differs is
    // where the RPS is closed and what follows it.
    QStringList linhas{QStringLiteral("INCLUIRRPS")};
    tx2::EscreveCampos(linhas, dados.tags);
    linhas << LinhaImpressoraNFSe(dados.impressora);
    const QStringList emails = LinhasEmailNFSe(dados.emailsDestinatario, dados.emailsTransportadora, dados.numero);
    // In the standard layout the e-mail lines belong inside the RPS, so they come before
    // SALVARRPS. Titles and service items are not written here, since the fields already carry the
    // items' totals.
    if (!birigui) {
        linhas << emails << QStringLiteral("SALVARRPS");
        return linhas;
    }
    // Birigui closes the RPS first; the title and service blocks follow it, and the e-mail lines
    // end the text.
    linhas << QStringLiteral("SALVARRPS");
    // A single title is the note's own due date: only instalments are listed.
    if (dados.faturas.size() > 1)
        for (const FaturaNFSe& f : dados.faturas)
            linhas << QStringLiteral("INCLUIRFATURA") << QStringLiteral("NumFatura=") + f.numeroTitulo
                   << QStringLiteral("VencimentoFatura=") + f.vencimento << QStringLiteral("ValorFatura=") + f.valor
                   << QStringLiteral("SALVARFATURA");
    // Each item has its own opening and closing line, so the fields of one do not run into the
    // next.
    for (const tx2::LinhaTX2& servico : dados.servicos) {
        linhas << QStringLiteral("INCLUIRSERVICO");
        tx2::EscreveCampos(linhas, servico);
        linhas << QStringLiteral("SALVARSERVICO");
    }
    linhas << emails;
    return linhas;
}

QStringList CabecalhoLoteNFSe(const ConfiguracaoNFSe& configuracao)
{
    QStringList linhas{QStringLiteral("formato=tx2")};
    if (!configuracao.Birigui())
        linhas << QStringLiteral("padrao=TecnoNFSe");
    // The city goes out as registered, not in the capitalised form that NomeCidadeServidor gives.
    linhas << QStringLiteral("nomecidade=") + configuracao.cidade;
    return linhas;
}

QString DadosImpressaoNFSe(double idNota)
{
    const data::Params params = ParametroNotaRps(idNota);
    // Aggregates without a GROUP BY return one row even when no title matches, so an empty row
    // cannot signal absence. COUNT(*) is selected for that purpose.
    const std::vector<QVariant> linha = BancoNFSe().SelectRow(
        QStringLiteral(R"(SELECT MAX(T.NUMERO_TITULO), SUM(T.VALOR), COUNT(*), TO_CHAR(MAX(T.DATA_VENCIMENTO), 'DD/MM/YYYY'),
                MAX(NVL(C.ENDERECO_COBRANCA, C.ENDERECO))
           FROM VORNA_FIN.TITULO_RECEBER T
           JOIN VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER
           JOIN VORNA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA
           LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = S.CODIGO_CLIENTE
          WHERE S.ID_NOTA_FISCAL = :ID_NOTA_FISCAL)"),
        params);
    // The null string is a signal to LeDadosRPS, which tests isNull; with titles the text is never
    // null.
    if (linha.empty() || linha[2].toLongLong() == 0)
        return {};
    // The total is bound as a decimal instead of a double, so that the database function is not
    // given a binary approximation of the amount.
    data::Params total;
    total.CreateParam(data::ftBCD, QStringLiteral("VALOR")).SetAsDecimal(data::DecimalOfValue(linha[1]));
    const QString extenso =
        BancoNFSe().SelectRow(QStringLiteral("SELECT VORNA.EXTENSO(:VALOR) FROM DUAL"), total).front().toString();
    // The due date is shown only when there is a single title. With three titles the field reads
    // "Parcelado", the total is the sum of the three, and the number is the largest of theirs.
    return QStringLiteral("NumeroFatura=") + tx2::ValorTexto(linha[0]).toString() + QStringLiteral("|ValorTotalLiquido=") +
           tx2::ValorTexto(linha[1]).toString() + QStringLiteral("|DataVencimentoFatura=") +
           (linha[2].toLongLong() == 1 ? linha[3].toString() : QStringLiteral("Parcelado")) +
           QStringLiteral("|PrestacaoServ=xxxxx") + QStringLiteral("|ValorExtenso=") + extenso +
           QStringLiteral("|EndCobranca=") + linha[4].toString();
}

DadosRPS LeDadosRPS(double idNota, const ConfiguracaoNFSe& configuracao, const QString& impressora)
{
    DadosRPS dados;
    dados.impressora = impressora;
    // Read first because it is bound as a parameter of the field query. Its being null is tested
    // again after the query, when the blank has to be restored.
    const QString impressao = DadosImpressaoNFSe(idNota);
    data::Params params = ParametroNotaRps(idNota);
    // Without titles the standard model still sends its field, as one blank.
    params.CreateParam(data::ftString, QStringLiteral("DADOS_IMPRESSAO"))
        .SetAsString(impressao.isNull() && !configuracao.Birigui() ? QStringLiteral(" ") : impressao);
    // Both statements name :DADOS_IMPRESSAO and :ID_NOTA_FISCAL, so one parameter list serves
    // either. Field names differ in case between the layouts: the repair below matches
    // "dadosimpressao", which only the standard one has.
    std::vector<tx2::LinhaTX2> tags =
        LinhasDaConsulta(configuracao.Birigui() ? kTagsNFSeBirigui : kTagsNFSe, params);
    // No row means an inner join of kOrigemNFSe found no partner. The check has to precede the
    // calls to front(), which are undefined on an empty vector.
    if (tags.empty())
        throw std::runtime_error(
            QStringLiteral("Atenção! NFSe %1 sem nota de saída de serviço.").arg(idNota, 0, 'f', 0).toStdString());
    // An empty text reads back as null on the shared database: the blank is
    // put back where the layout expects it.
    for (auto& [nome, valor] : tags.front())
        if (nome == u"dadosimpressao" && impressao.isNull())
            valor = QString(u' ' + QStringLiteral("|Observacao=") +
                            valor.toString().section(QStringLiteral("|Observacao="), 1));
    // The field repair is finished by now: without titles, a remark "abc" read back as
    // "|Observacao=abc" has become " |Observacao=abc". Everything after the first separator is
    // kept, even if the remark repeats it. Later code must use dados.tags, as the row in `tags`
    // has been moved from.
    dados.tags = std::move(tags.front());
    for (const auto& [nome, valor] : dados.tags)
        if (nome == u"NumeroRps" || nome == u"Numerort")
            dados.numero = valor.toString();

    // A new list with the id alone, since the remaining statements do not name DADOS_IMPRESSAO.
    const data::Params nota = ParametroNotaRps(idNota);
    // Only Birigui's text lists titles and items, so the standard layout spares both queries. The
    // titles are read by position: number, due date, value.
    if (configuracao.Birigui()) {
        for (const tx2::LinhaTX2& f : LinhasDaConsulta(kFaturasNFSe, nota))
            dados.faturas.push_back({f[0].second.toString(), f[1].second.toString(), f[2].second.toString()});
        dados.servicos = LinhasDaConsulta(kItensNFSeBirigui, nota);
    }
    // The left joins give a null entity where the note has no customer or no carrier.
    const std::vector<QVariant> entidades = BancoNFSe().SelectRow(
        QStringLiteral("SELECT C.ID_ENTIDADE, T.ID_ENTIDADE FROM VORNA_NFE.NOTA_FISCAL N "
                       "LEFT JOIN VORNA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                       "LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = S.CODIGO_CLIENTE "
                       "LEFT JOIN VORNA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = S.SEQUENCIAL_TRANSPORTADORA "
                       "WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
        nota);
    if (!entidades.empty()) {
        // The null test matters because a null would convert to 0 and the addresses of entity 0
        // would be looked up. A skipped side leaves its list empty, which LinhasEmailNFSe handles.
        if (!entidades[0].isNull())
            dados.emailsDestinatario = EmailsFaturamentoNFSe(entidades[0].toDouble());
        if (!entidades[1].isNull())
            dados.emailsTransportadora = EmailsFaturamentoNFSe(entidades[1].toDouble());
    }
    return dados;
}

QStringList GerarNFSe(double idNota, const ConfiguracaoNFSe& configuracao, const QString& impressora)
{
    // The whole text is built before any transaction is opened, so a failure while reading changes
    // nothing and keeps its own message instead of the one for the update.
    const QStringList linhas = TextoRPS(LeDadosRPS(idNota, configuracao, impressora), configuracao.Birigui());
    data::Database& db = BancoNFSe();
    data::Params params = ParametroNotaRps(idNota);
    params.CreateParam(data::ftMemo, QStringLiteral("ARQUIVO_TX2")).SetAsString(tx2::Texto(linhas));
    // Inside a caller's transaction this neither commits nor rolls back; the stored text then
    // stands or falls with the caller's work.
    const bool propria = !db.InTransaction();
    try {
        if (propria)
            db.StartTransaction();
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET ARQUIVO_TX2 = :ARQUIVO_TX2 "
                                  "WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
                   params);
        if (propria)
            db.Commit();
    } catch (const std::exception& e) {
        // The transaction is tested again because the failure may have come from starting it, when
        // there is nothing to roll back.
        if (propria && db.InTransaction())
            db.Rollback();
        throw std::runtime_error("Erro ao atualizar o TX2!\n" + std::string(e.what()));
    }
    // The very lines that were stored are handed back, so a caller can use them without reading
    // the note again.
    return linhas;
}

} // namespace ne::edoc::nfse
