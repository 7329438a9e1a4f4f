/*
 * Registers, prints and opens the bank slips of a set of invoices through the REST service.
 * BoletosRest drives the run: it keeps the invoices' exit notes in key 9 while it lasts, opens the
 * title query, has missing bank numbers generated, and hands the query to the PlugBoleto client
 * first to register and then to print. The query is opened anew after numbering and after
 * registration, so that the next step works on stored values. TextoTitulosPlugBoleto holds the SQL
 * as a template, and AbreTitulosPlugBoleto chooses its optional filters at each opening.
 */
#include "edoc/boletos/boletos_rest.h"
#include "edoc/boletos/boletos_notas.h"

#include "core/data_module.h"
#include "core/road_registry.h"
#include "core/u_vorna_db.h"
#include "payments/boleto/impressao_boleto.h"
#include "payments/boleto/numeracao_boleto.h"
#include "payments/boleto/selecao.h"
#include "payments/plugboleto.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/ui/application.h"
#include "platform/util/abort.h"

namespace ne::edoc::boletos {
namespace {

// The billing address is the one printed when its street or number is filled.
const char* const kTemCobranca = "LENGTH(TRIM(NVL(C.ENDERECO_COBRANCA, '') || NVL(C.NUMERO_COBRANCA, ''))) > 0";

// The due date the slip prints: the original one when the species asks.
const char* const kVencimento = "CASE WHEN E.IMPRESSAO_VENCIMENTO_FAT = 'O' "
                                "THEN NVL(T.DATA_VENCIMENTO_ORIGINAL, T.DATA_VENCIMENTO) ELSE T.DATA_VENCIMENTO END";

// The document number by the bank's choice: the order's number, the exit
// note's, or the title's own.
const char* const kNumeroDocumento =
    "NVL(CASE B.NUMERO_DOCUMENTO_BOLETO WHEN 'P' THEN TO_CHAR(PD.NUMERO_PEDIDO) "
    "WHEN 'N' THEN TO_CHAR(NS.NOTA_SAIDA) END, T.NUMERO_TITULO)";

data::Database& BancoDaEstrada()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("boletos pelo serviço de boletos REST"));
}

// Reduces the client's colours to the three of the log. Red and black keep their meaning and an
// invalid colour, such as a default QColor(), counts as black; any other, blue for instance, comes
// out green.
ui::LogColor CorDaLinha(const QColor& cor)
{
    if (cor == QColor(Qt::red))
        return ui::LogColor::Red;
    return cor == QColor(Qt::black) || !cor.isValid() ? ui::LogColor::Black : ui::LogColor::Green;
}

// The client's lines, which may come several to a text, one by one in the
// road's log.
payments::boleto::LogBoleto LogDaEstrada(ui::RoadLog& log)
{
    // The function returned holds `log` by reference and must not outlive it. Splitting keeps
    // empty parts: "a\n\nb" gives three lines, the middle one blank, and an empty text still
    // writes one blank line.
    return [&log](const QString& linhas, const QColor& cor) {
        for (const QString& linha : linhas.split(u'\n'))
            log.Write(linha, CorDaLinha(cor));
    };
}

// A lone "." counts as no number, like null or blanks. The NUMERADOS block of the title query
// applies the same rule in SQL, and the two have to agree: a title this test passes over as
// numbered but the query leaves out would be neither numbered nor registered.
bool SemNossoNumero(const data::Field& numero)
{
    const QString texto = numero.AsString().trimmed();
    return numero.IsNull() || texto.isEmpty() || texto == u".";
}

// Numbers exactly the titles still without a number; a title the server
// refuses is told in red and the others go on.
void NumeraTitulos(data::Database& db, data::Query& titulos, ui::RoadLog& log)
{
    // Walks the open result, whose NUMERO_TITULO_BANCO was read before the numbering. The caller
    // therefore opens the query again afterwards instead of using these rows to tell which titles
    // got a number.
    for (titulos.First(); !titulos.Eof(); titulos.Next()) {
        if (!SemNossoNumero(titulos.FieldByName(u"NUMERO_TITULO_BANCO")))
            continue;
        try {
            payments::boleto::gerarNossoNumero(db, titulos.FieldByName(u"SEQUENCIAL_TITULO_RECEBER").AsFloat());
        } catch (const EAbort&) {
            // An abort stops the whole run, whereas the handler below gives up one title only.
            throw;
        } catch (const std::exception& e) {
            log.Write(QStringLiteral("Não foi possível gerar o nosso número do título %1: %2")
                          .arg(titulos.FieldByName(u"NUMERO_TITULO").AsString().trimmed(), QString::fromUtf8(e.what())),
                      ui::LogColor::Red);
        }
    }
}

// Key 9 holds the exit notes of the invoices for the run only.
class NotasSaidaDaExecucao {
public:
    // Emptying first removes what an earlier run may have left. An invoice may have several exit
    // notes, and each is listed; one without any adds nothing. If a query fails half way the
    // destructor does not run, as the object was never completed, and the rows stay until the key
    // is next emptied.
    explicit NotasSaidaDaExecucao(const std::vector<double>& idsNotas)
    {
        core::LimpaClausulaIn(kChaveBoletos);
        for (double id : idsNotas) {
            data::Params params;
            params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
            for (const std::vector<QVariant>& nota : BancoDaEstrada().SelectRows(
                     QStringLiteral("SELECT SEQUENCIAL_NOTA_SAIDA FROM VORNA_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :ID"),
                     params))
                core::InsereClausulaIn(kChaveBoletos, nota[0].toDouble());
        }
    }
    ~NotasSaidaDaExecucao()
    {
        // An exception leaving a destructor would end the program, so a failed emptying is
        // swallowed here.
        try {
            core::LimpaClausulaIn(kChaveBoletos);
        } catch (const std::exception&) {
            // the next run empties it before filling
        }
    }
    // Not copyable, because the destructor of a copy would empty key 9 while the run still needs
    // it.
    NotasSaidaDaExecucao(const NotasSaidaDaExecucao&) = delete;
    NotasSaidaDaExecucao& operator=(const NotasSaidaDaExecucao&) = delete;
};

} // namespace

std::vector<double> NotasDosRomaneiosPlugBoleto()
{
    std::vector<double> notas;
    // The caller puts the sequences into key 14 beforehand. An exit note matches by its own
    // ROMANEIO or by the master of that one: with 30 in the key, notes of 30 and notes of 31 are
    // both found when 31 has 30 as its master. Exit notes without an invoice are left out, since
    // the result is a list of invoice ids.
    for (const std::vector<QVariant>& nota : BancoDaEstrada().SelectRows(
             QStringLiteral("SELECT S.ID_NOTA_FISCAL FROM VORNA_MAT.NOTA_SAIDA S LEFT JOIN VORNA_VEN.ROMANEIO R "
                            "ON R.SEQUENCIAL_ROMANEIO = S.SEQUENCIAL_ROMANEIO WHERE S.ID_NOTA_FISCAL IS NOT NULL AND "
                            "(S.SEQUENCIAL_ROMANEIO IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 14) "
                            "OR R.SEQUENCIAL_ROMANEIO_MESTRE IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI "
                            "WHERE CI.CHAVE = 14)) ORDER BY S.SEQUENCIAL_NOTA_SAIDA"),
             data::Params()))
        notas.push_back(nota[0].toDouble());
    return notas;
}

namespace {

class BoletosRest final : public IBoletosRest {
public:
    // Runs in a fixed order: list the exit notes, number, register, print, open. Two early returns
    // end it in silence, when the invoices have no open collection title and when none of the
    // titles has a number after the numbering.
    void EnviaBoletos(const std::vector<double>& idsNotas, bool caminhoServidor, ui::RoadLog& log) override
    {
        data::Database& db = BancoDaEstrada();
        // Declared before the queries, so it is destroyed after them and key 9 stays filled for
        // each of the openings below. Its destructor also empties the key on the early returns and
        // when an exception passes through.
        const NotasSaidaDaExecucao notas(idsNotas);
        const ui::WaitCursor ampulheta;
        data::Query titulos;
        // Opened without the number filter, because the titles still lacking a number are the ones
        // to be numbered next.
        AbreTitulosPlugBoleto(db, titulos, false);
        if (titulos.Eof())
            return;
        // A title the server gave no number is not registered.
        NumeraTitulos(db, titulos, log);
        AbreTitulosPlugBoleto(db, titulos, true);
        if (titulos.Eof())
            return;

        log.Write(caminhoServidor ? QStringLiteral("Incluindo Boletos no PlugBoleto. Por Favor, Aguarde...")
                                  : QStringLiteral("Integração PlugBoleto. Incluindo boletos, Aguarde..."));
        // Taken after the opening line is written, so that only later lines count. With 5 lines
        // here and still 5 after the registration nothing was reported, and the processing line
        // below is left out; with 6 it is written on the component path.
        const std::size_t linhasAntes = log.Lines().size();
        // The service's addresses and the software house's secrets are read
        // for each run, so a changed setting counts at once.
        payments::boleto::PlugBoleto cliente(db);
        data::Query observacoes;
        // `observacoes` keeps a reference to `titulos`; being declared later, it is destroyed
        // first.
        PreparaObservacoesPlugBoleto(db, observacoes, titulos);
        cliente.IncluirBoletos(titulos, observacoes, LogDaEstrada(log));
        if (!caminhoServidor && log.Lines().size() != linhasAntes)
            log.Write(QStringLiteral("Integração PlugBoleto. Processando boletos..."));

        // Reread: the registration stored the service's ids.
        AbreTitulosPlugBoleto(db, titulos, true);
        // Works on the rows of the fresh opening just above, whose ID_INTEGRACAO_PLUGBOLETO may
        // have been null in the result that was registered.
        cliente.ImprimirBoletos(titulos, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), {},
                                LogDaEstrada(log));
        // Walks the same titles once more, including those whose registration or printing was
        // refused; what counts there is whether a stored slip is found.
        AbreBoletosGuardados(db, titulos, caminhoServidor, log);
    }

private:
    // Every title's newest stored slip, merged into one file: opened on the
    // server path, printed or opened by the user's choice on the component
    // path.
    static void AbreBoletosGuardados(data::Database& db, data::Query& titulos, bool caminhoServidor, ui::RoadLog& log)
    {
        payments::boleto::TF_eDocImpressaoBoleto formulario(db, log);
        if (caminhoServidor)
            formulario.Imprimir = 0;
        // Follows the order of the query, by exit note number and then title sequence, so the
        // merged slips come out in that order. A title without a stored slip gives an empty name
        // and is skipped.
        QStringList arquivos;
        for (titulos.First(); !titulos.Eof(); titulos.Next())
            if (const QString arquivo = formulario.carregarBoleto(titulos.FieldByName(u"SEQUENCIAL_TITULO_RECEBER").AsFloat());
                !arquivo.isEmpty())
                arquivos << arquivo;
        // With no file at all there is nothing to merge, so the run ends with a red line instead
        // of calling ImprimeBoletosGerados on an empty list.
        if (arquivos.isEmpty()) {
            log.Write(QStringLiteral("Nenhum boleto guardado para mostrar."), ui::LogColor::Red);
            return;
        }
        if (!formulario.ImprimeBoletosGerados(arquivos))
            log.Write(QStringLiteral("Os boletos não foram abertos, impressos nem salvos."), ui::LogColor::Red);
    }
};

// Registers the implementation during static initialisation; EnviaBoletosRest reaches it through
// the registry, which is why the class can stay local to this unit.
const core::RoadRegistration<IBoletosRest> kBoletosRest(std::make_shared<BoletosRest>());

} // namespace

// The names beginning with @ stand for expressions used in the text below and are replaced before
// it is returned. The blocks between (I) and (F) comments are not settled here: the text still
// carries all its optional filters, key 10 and key 9 among them, so a caller has to choose the
// blocks before opening, as AbreTitulosPlugBoleto does.
QString TextoTitulosPlugBoleto()
{
    // A title may be tied to several exit notes, so the subquery R groups by title and keeps the
    // smallest one, which gives one row a title. CRITERIO-01 filters inside R as well as at the
    // end: for a title tied to notes 10 and 20 with only 20 in key 9, R answers 20 and the title
    // stays. With the filter at the end alone, R would answer 10 and the title would be lost. The
    // outer joins keep titles whose bank, account or order row is absent, with nulls in those
    // columns.
    QString sql = QStringLiteral(
        "SELECT /*PRG# 9070*/ T.SEQUENCIAL_TITULO_RECEBER, T.DATA_EMISSAO, T.NUMERO_TITULO_BANCO,\n"
        "       @NUMERO_DOCUMENTO NUMERO_TITULO,\n"
        "       CAST(@VENCIMENTO AS DATE) DATA_VENCIMENTO,\n"
        "       TO_CHAR(@VENCIMENTO, 'DDMMYY') DATA_VENCIMENTO_HSBC,\n"
        "       T.VALOR, T.DESCONTO, T.DATA_DESCONTO, T.MORA_DIARIA, T.CODIGO_EMPRESA_LOCAL EMPRESA_LOCAL,\n"
        "       C.RAZAO_SOCIAL, REPLACE(REPLACE(REPLACE(C.CGC, '.', ''), '/', ''), '-', '') CNPJ_CLIENTE,\n"
        "       TRIM(C.ENDERECO || ' ' || C.NUMERO) || ' - ' || C.BAIRRO ENDERECO_BAIRRO_CLIENTE,\n"
        "       'CEP: ' || C.CEP_COBRANCA || ' - ' || C.CIDADE_COBRANCA CEP_CIDADE_CLIENTE,\n"
        "       CASE WHEN EC.CEP IS NOT NULL THEN EC.CEP || ' ' || EC.CIDADE || ' ' || EC.UF\n"
        "            ELSE EM.CEP || ' ' || EM.CIDADE || ' ' || EM.UF END COMPLEMENTO_CEDENTE,\n"
        "       CASE WHEN @COBRANCA THEN TRIM(C.ENDERECO_COBRANCA || ' ' || C.NUMERO_COBRANCA)\n"
        "            ELSE TRIM(C.ENDERECO || ' ' || C.NUMERO) END ENDERECO,\n"
        "       CASE WHEN @COBRANCA THEN C.BAIRRO_COBRANCA ELSE C.BAIRRO END BAIRRO,\n"
        "       VORNA.SO_NUMERO(@CEP_CLIENTE) CEP,\n"
        "       C.TIPO_PESSOA TIPO_INSCRICAO, C.RAZAO_SOCIAL NOME_CLIENTE,\n"
        "       C.CODIGO_CLIENTE || '/' || PD.CODIGO_REPRESENTANTE CODIGO_CLIENTE_REPRESENTANTE,\n"
        "       NVL(CID.UF, C.UF) UF, T.CODIGO_EMPRESA, EM.CGC CNPJ, EM.RAZAO_SOCIAL NOME_EMPRESA,\n"
        "       PD.CODIGO_REPRESENTANTE, C.CODIGO_CLIENTE, NVL(CID.NOME, C.CIDADE) CIDADE,\n"
        "       NVL(E.NAO_EMITE_BOLETO_FATURAMENTO, 0) NAO_EMITE_BOLETO_FATURAMENTO,\n"
        "       ' ' INSTRUCAO, ' ' OBSERVACAO_ESPECIE,\n"
        "       LPAD(TO_CHAR(B.CODIGO_BANCO), 3, '0') CODIGO_BANCO,\n"
        "       CASE WHEN T.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN BR.LOCAL_PAGAMENTO\n"
        "            ELSE B.LOCAL_PAGAMENTO END LOCAL_PAGAMENTO,\n"
        "       E.CARTEIRA, P.CARTEIRA_IMPRESSAO, P.ESPECIE_BOLETO,\n"
        "       CC.NOME NOME_CEDENTE, CC.IMPRIME_ENDERECO_CEDENTE,\n"
        "       CASE WHEN CC.IMPRIME_ENDERECO_CEDENTE = 1\n"
        "            THEN CC.ENDERECO || ',' || CC.NUMERO || ' - ' || CC.BAIRRO || ' - ' || CC.CIDADE || ' - ' ||\n"
        "                 CC.UF || ' - CEP: ' || CC.CEP\n"
        "            WHEN EC.ENDERECO IS NOT NULL THEN EC.ENDERECO || ', ' || EC.NUMERO || ' ' || EC.BAIRRO\n"
        "            ELSE EM.ENDERECO || ', ' || EM.NUMERO || ' ' || EM.BAIRRO END ENDERECO_CEDENTE,\n"
        "       CASE WHEN T.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN CR.IMPRIME_SACADOR_AVALISTA\n"
        "            ELSE CC.IMPRIME_SACADOR_AVALISTA END IMPRIME_SACADOR_AVALISTA,\n"
        "       CASE WHEN T.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN CR.SACADOR_AVALISTA\n"
        "            ELSE CC.SACADOR_AVALISTA END SACADOR_AVALISTA,\n"
        "       CC.IMPRIME_DIGITO_VERIFICADOR, CC.NOSSO_NUMERO_REGRA_PADRAO, CC.ACEITE_COBRANCA,\n"
        "       CASE WHEN B.TIPO_NUMERACAO_BOLETO = 'B' THEN B.CODIGO_EMPRESA_BANCO ELSE CC.CODIGO_CEDENTE END "
        "CODIGO_CEDENTE,\n"
        "       CASE WHEN B.TIPO_NUMERACAO_BOLETO = 'B' THEN B.DIGITO_EMPRESA_BANCO ELSE CC.DIGITO_CEDENTE END "
        "DIGITO_CEDENTE,\n"
        "       CC.CODIGO_EMPRESA_BANCO,\n"
        "       CC.SEQUENCIAL_CONTA_CORRENTE SEQ_CONTA_CORRENTE_DEFAULT, CC.NUMERO_CONTA CONTA_CORRENTE_DEFAULT,\n"
        "       CC.DIGITO DIGITO_CONTA_CORRENTE_DEFAULT,\n"
        "       NVL(BD.TIPO_IMPRESSAO_PLUGBOLETO, 0) TIPO_IMPRESSAO_PLUGBOLETO,\n"
        "       E.MULTA, NS.NOTA_SAIDA, NS.SEQUENCIAL_NOTA_SAIDA, T.SEQ_CONTA_CORRESPONDENTE, T.BANCO_CORRESPONDENTE,\n"
        "       'Brasil' SacadoEnderecoPais, T.ID_INTEGRACAO_PLUGBOLETO,\n"
        "       @ABATIMENTO DESCONTO_ABATIMENTO,\n"
        "       NVL(E.TIPO_IDENTIFICADOR_BOLETO, 4) TIPO_IDENTIFICADOR_BOLETO,\n"
        "       NVL(E.COBRANCA_REGISTRADA, 1) COBRANCA_REGISTRADA,\n"
        "       CASE WHEN B.CODIGO_BANCO = 756 THEN '001' ELSE VORNA_FIN.PARCELA(T.SEQUENCIAL_TITULO_RECEBER) END "
        "PARCELA,\n"
        "       NVL(P.TIPO_COBRANCA_CARTEIRA, 0) TIPO_COBRANCA_CARTEIRA, CC.UTILIZA_COBREBEMX,\n"
        "       E.ID_ESPECIE_COBRANCA, EM.EMAIL_FINANCEIRO,\n"
        "       @NUMERO_DOCUMENTO NUMERO_DOCUMENTO,\n"
        "       ROUND(T.VALOR * NVL(T.MULTA, 0) / 100, 2) VALOR_MULTA,\n"
        "       NVL(CASE WHEN T.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN CR.BOLETO_RESPONSABILIDADE\n"
        "                ELSE CC.BOLETO_RESPONSABILIDADE END, 'B') BOLETO_RESPONSABILIDADE,\n"
        "       P.DIAS_PROTESTO, CT.CODIGO_CONVENIO_PAGAMENTO,\n"
        "       'true' hibrido,\n"
        "       (SELECT MAX(H.HOMOLOGADO) FROM VORNA_FIN.HOMOLOGACAO_BOLETO H\n"
        "         WHERE H.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA\n"
        "           AND H.SEQUENCIAL_CONTA_CORRENTE = NVL(T.SEQ_CONTA_CORRESPONDENTE, T.SEQUENCIAL_CONTA_CORRENTE))\n"
        "         conta_homologada,\n"
        "       ROUND(T.VALOR * NVL(T.DESCONTO, 0) / 100, 2) VALOR_DESCONTO,\n"
        "       TO_CHAR(@VENCIMENTO, 'DDD') || SUBSTR(TO_CHAR(@VENCIMENTO, 'YYYY'), 4, 1) VENCIMENTO_JULIANO,\n"
        "       VORNA_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE(B.CODIGO_BANCO, CC.CODIGO_CEDENTE || CC.DIGITO_CEDENTE)\n"
        "         CODIGO_CEDENTE_FORMATADO,\n"
        // The service refuses to register while the account's certificate
        // is expired and warns ahead of it: read from the collection
        // parameters, none when the account has none.
        "       PC.CERTIFICADO_BOLETO_DIAS_AVISO certificado_boleto_dias_aviso,\n"
        "       PC.CERTIFICADO_BOLETO_VENCIMENTO certificado_boleto_vencimento\n"
        "  FROM VORNA_FIN.TITULO_RECEBER T\n"
        "  JOIN VORNA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA\n"
        "  JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE\n"
        "  LEFT JOIN VORNA_FIN.CEP CEPC ON CEPC.CEP = @CEP_CLIENTE\n"
        "  LEFT JOIN VORNA_FIN.CIDADE CID ON CID.CODIGO_CIDADE = CEPC.CODIGO_CIDADE\n"
        "  LEFT JOIN VORNA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
        "  LEFT JOIN VORNA_FIN.BANCO B ON B.CODIGO_BANCO = T.CODIGO_BANCO\n"
        "  LEFT JOIN VORNA_FIN.BANCO BR ON BR.CODIGO_BANCO = T.BANCO_CORRESPONDENTE\n"
        "  LEFT JOIN VORNA_FIN.CONTA_CORRENTE BD ON BD.SEQUENCIAL_CONTA_CORRENTE = B.SEQUENCIAL_CONTA_CORRENTE\n"
        "  LEFT JOIN VORNA_FIN.CONTA_CORRENTE CC\n"
        "    ON CC.SEQUENCIAL_CONTA_CORRENTE = NVL(T.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE)\n"
        "  LEFT JOIN VORNA_FIN.CONTA_CORRENTE CT ON CT.SEQUENCIAL_CONTA_CORRENTE = T.SEQUENCIAL_CONTA_CORRENTE\n"
        "  LEFT JOIN VORNA_FIN.CONTA_CORRENTE CR ON CR.SEQUENCIAL_CONTA_CORRENTE = T.SEQ_CONTA_CORRESPONDENTE\n"
        "  LEFT JOIN VORNA_FIS.EMPRESA EC ON EC.CODIGO_EMPRESA = CC.CODIGO_EMPRESA\n"
        "  LEFT JOIN VORNA_FIN.CARTEIRA_COBRANCA P\n"
        "    ON P.SEQUENCIAL_CONTA_CORRENTE = CC.SEQUENCIAL_CONTA_CORRENTE AND P.ID_ESPECIE_COBRANCA = "
        "T.ID_ESPECIE_COBRANCA\n"
        "  LEFT JOIN VORNA_FIN.PARAMETROS_COBRANCA PC\n"
        "    ON PC.CODIGO_EMPRESA = T.CODIGO_EMPRESA_LOCAL AND PC.SEQUENCIAL_CONTA = CC.SEQUENCIAL_CONTA_CORRENTE\n"
        "   AND PC.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA\n"
        "  LEFT JOIN (SELECT R.SEQUENCIAL_TITULO_RECEBER, MIN(R.SEQUENCIAL_NOTA_SAIDA) SEQUENCIAL_NOTA_SAIDA\n"
        "               FROM VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
        "              WHERE R.SEQUENCIAL_NOTA_SAIDA IS NOT NULL\n"
        "/*CRITERIO-01(I)*/\n"
        "                AND R.SEQUENCIAL_NOTA_SAIDA IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 9)\n"
        "/*CRITERIO-01(F)*/\n"
        "              GROUP BY R.SEQUENCIAL_TITULO_RECEBER) R ON R.SEQUENCIAL_TITULO_RECEBER = "
        "T.SEQUENCIAL_TITULO_RECEBER\n"
        "  LEFT JOIN VORNA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA\n"
        "  LEFT JOIN VORNA_VEN.PEDIDO PD ON PD.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
        " WHERE T.DATA_BAIXA IS NULL AND E.TIPO = 'CO'\n"
        "/*CRITERIO-00(I)*/\n"
        "   AND T.SEQUENCIAL_TITULO_RECEBER IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 10)\n"
        "/*CRITERIO-00(F)*/\n"
        "/*CRITERIO-01(I)*/\n"
        "   AND NS.SEQUENCIAL_NOTA_SAIDA IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 9)\n"
        "/*CRITERIO-01(F)*/\n"
        "/*NUMERADOS(I)*/\n"
        "   AND NVL(TRIM(T.NUMERO_TITULO_BANCO), '.') <> '.'\n"
        "/*NUMERADOS(F)*/\n");
    // The parentheses keep the CASE whole wherever it lands. In VENCIMENTO_JULIANO, for example, a
    // due date of 10 February 2025 gives day 041 and then the year's last digit, so 0415.
    sql.replace(QStringLiteral("@VENCIMENTO"), QStringLiteral("(%1)").arg(QLatin1String(kVencimento)));
    // The @ tells the marker from the column alias NUMERO_DOCUMENTO, which has to stay in the
    // text.
    sql.replace(QStringLiteral("@NUMERO_DOCUMENTO"), QLatin1String(kNumeroDocumento));
    // The service is sent only the abatement instructions the bank takes.
    sql.replace(QStringLiteral("@ABATIMENTO"), payments::boleto::TextoAbatimentoTitulo(true));
    // Has to run before the @COBRANCA replacement: the expression put in here brings a new
    // @COBRANCA with it, which in the other order would reach the database unreplaced.
    sql.replace(QStringLiteral("@CEP_CLIENTE"), QStringLiteral("CASE WHEN @COBRANCA THEN C.CEP_COBRANCA ELSE C.CEP END"));
    // In Oracle a blank street and number trim to null, and the length of null is null, so the
    // comparison is not true and the CASE falls to the main address.
    sql.replace(QStringLiteral("@COBRANCA"), QStringLiteral("(%1)").arg(QLatin1String(kTemCobranca)));
    return sql;
}

// Serves both a first opening and a rereading on the same query object. Key 9 has to be filled
// before, as it is the filter that ties the titles to the run.
void AbreTitulosPlugBoleto(data::Database& db, data::Query& titulos, bool somenteNumerados)
{
    titulos.Close();
    titulos.SetDatabase(&db);
    // Setting the whole text again discards the block choices and the ORDER BY of an earlier
    // opening, which would otherwise pile up.
    titulos.SQL().SetText(TextoTitulosPlugBoleto());
    // Both criteria are switched off and then only CRITERIO-01 on, so the key 10 filter takes no
    // part and key 9 alone selects. The name covers two places in the text, the subquery and the
    // final WHERE.
    core::AtivaBlocosSQL(titulos, {QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")}, false);
    core::AtivaBlocosSQL(titulos, {QStringLiteral("CRITERIO-01")}, true);
    core::AtivaBlocosSQL(titulos, {QStringLiteral("NUMERADOS")}, somenteNumerados);
    // Added last because the template ends inside its WHERE clause; a condition could not follow
    // the ordering.
    titulos.SQL().Add(QStringLiteral(" ORDER BY NS.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER "));
    titulos.Open();
}

// Only prepares the query; it is opened later, while `titulos` stands on the title whose note is
// wanted. The account's own text is used when its UTILIZA_OBSERVACAO_BOLETO is 1, else the bank's.
// Selecting from DUAL gives one row even when neither has a text.
void PreparaObservacoesPlugBoleto(data::Database& db, data::Query& observacoes, const data::Query& titulos)
{
    observacoes.SetDatabase(&db);
    observacoes.SQL().SetText(QStringLiteral(
        "SELECT CASE WHEN (SELECT CC.UTILIZA_OBSERVACAO_BOLETO FROM VORNA_FIN.CONTA_CORRENTE CC\n"
        "                   WHERE CC.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE) = 1\n"
        "            THEN (SELECT CC.OBSERVACAO_BOLETO FROM VORNA_FIN.CONTA_CORRENTE CC\n"
        "                   WHERE CC.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE)\n"
        "            ELSE (SELECT B.OBSERVACAO_BOLETO FROM VORNA_FIN.BANCO B WHERE B.CODIGO_BANCO = :BANCO) END\n"
        "         OBSERVACAO_BOLETO\n"
        "  FROM DUAL"));
    // The parameters are filled at each opening from the current row of `titulos`, so reopening
    // after a move gives the next title's note. The reference is kept in the handler: `titulos`
    // has to outlive `observacoes` and be open whenever that one is opened.
    observacoes.BeforeOpen = [&titulos](data::DataSet& dados) {
        // The cast holds because the handler is installed on a data::Query and is called with that
        // same object.
        auto& consulta = static_cast<data::Query&>(dados);
        consulta.ParamByName(u"SEQUENCIAL_CONTA_CORRENTE")
            .SetAsFloat(titulos.FieldByName(u"SEQ_CONTA_CORRENTE_DEFAULT").AsFloat());
        // The title query pads the bank code to three digits as text, so it is turned back into a
        // number to match the BANCO column: '001' becomes 1.
        consulta.ParamByName(u"BANCO").SetAsFloat(titulos.FieldByName(u"CODIGO_BANCO").AsString().toDouble());
    };
}

} // namespace ne::edoc::boletos
