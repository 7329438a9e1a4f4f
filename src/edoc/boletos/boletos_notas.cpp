/*
 * Decides which receivable titles of the invoices just sent get bank slips, and by which road
 * those slips are generated and sent. A send hook starts processarBoletosNotas, which looks at the
 * account behind the titles and goes either to the REST road or to gerarEnviarBoletos and its slip
 * form. The functions share the rows of VORNA.CLAUSULA_IN instead of passing lists: the queries
 * read invoices from key 7 and exit notes from key 9, so a key has to be filled before the query
 * that reads it runs.
 */
#include "edoc/boletos/boletos_notas.h"
#include "edoc/boletos/mensagem_boleto.h"

#include "core/data_module.h"
#include "core/road_registry.h"
#include "core/u_vorna_db.h"
#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/ganchos_nfe.h"
#include "edoc/nfe_texto/rotinas_gerenciador.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/util/abort.h"

#include <set>
#include <tuple>

namespace ne::edoc::boletos {
namespace {

using payments::boleto::AbaGerenciador;
using payments::boleto::TOperacaoBoleto;

// The alias is asked for at each call, so the queries follow whatever core::AliasBanco() answers
// at that moment.
data::Database& BancoDosBoletos()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("boletos do gerenciador de e-documentos"));
}

// Ids travel as doubles here. A query with a second parameter adds it to the list returned, as
// verificarHomologacaoBoletos does.
data::Params Parametro(const QString& nome, double valor)
{
    data::Params params;
    params.CreateParam(data::ftFloat, nome).SetAsFloat(valor);
    return params;
}

// The receivable titles of the exit notes of key 9.
const QString kTitulosDosBoletos = QStringLiteral(
    "FROM VORNA_FIN.TITULO_RECEBER T JOIN VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER R "
    "ON R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER "
    "WHERE R.SEQUENCIAL_NOTA_SAIDA IN (SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 9)");

// The receivable titles of the exit notes of the invoices of key 7, with
// the tables of `juncoes` joined.
QString TitulosDasNotas(const QString& colunas, const QString& juncoes = {})
{
    return QStringLiteral("SELECT ") + colunas +
           QStringLiteral(" FROM VORNA_FIN.TITULO_RECEBER T JOIN VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER R "
                          "ON R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER "
                          "JOIN VORNA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA ") +
           juncoes + QStringLiteral(" WHERE S.ID_NOTA_FISCAL IN (SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 7)");
}

// `sql` begins at its FROM clause, since the count is put in front of it. An ungrouped COUNT(*)
// gives one row even when nothing matches, so column 0 is read without an emptiness check.
bool Existe(const QString& sql)
{
    return BancoDosBoletos().SelectRow(QStringLiteral("SELECT COUNT(*) ") + sql, {})[0].toInt() > 0;
}

void EsvaziaListas(std::initializer_list<int> chaves)
{
    for (int chave : chaves)
        core::LimpaClausulaIn(chave);
}

AbaGerenciador AbaDoPedido(const nfe::PedidoNFe& pedido)
{
    return pedido.aba == nfe::AbaNFe::NFe || pedido.aba == nfe::AbaNFe::Romaneio ? AbaGerenciador::NFe
                                                                                 : AbaGerenciador::Outra;
}

class BoletosAposEnvio final : public nfe::IGanchoNFe {
public:
    void Executa(const nfe::PedidoNFe& pedido, ui::RoadLog& log) override
    {
        // The request's server-path flag becomes `devolucoesPeloParametro`, so for sends through
        // this hook the company's rule on return entries counts on that path only.
        processarBoletosNotas(pedido.idsNotas, AbaDoPedido(pedido), pedido.caminhoServidor, log);
    }
};

// Registers the hook while the statics are initialised. The comma expression drops the result of
// RegistraGancho and yields true, which gives the call a constant to hang on.
[[maybe_unused]] const bool kBoletosAposEnvioRegistrado =
    (nfe::RegistraGancho(nfe::GanchoNFe::BoletosAposEnvio, std::make_shared<BoletosAposEnvio>()), true);

// The invoice is a return entry of a company that issues slips for return
// entries.
bool DevolucaoComBoleto(double idNota)
{
    const std::vector<QVariant> nota = BancoDosBoletos().SelectRow(
        QStringLiteral("SELECT ORIGEM, CODIGO_EMPRESA FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
        Parametro(QStringLiteral("ID"), idNota));
    // The emptiness test comes first because an unknown id gives no row to index; the company's
    // parameter is asked only for origin DE.
    return !nota.empty() && nota[0].toString().trimmed() == u"DE" &&
           nfe_texto::utilizaDevolucaoEntradaBoleto(nota[1].toDouble());
}

} // namespace

void ListaNotas(const std::vector<double>& idsNotas, bool somenteAutorizadas, bool devolucoesPeloParametro)
{
    EsvaziaListas({kChaveNotas});
    for (double id : idsNotas) {
        const std::vector<QVariant> nota = BancoDosBoletos().SelectRow(
            QStringLiteral("SELECT SITUACAO, ORIGEM, CODIGO_EMPRESA FROM VORNA_NFE.NOTA_FISCAL "
                           "WHERE ID_NOTA_FISCAL = :ID"),
            Parametro(QStringLiteral("ID"), id));
        // An id without an invoice row is dropped. Only the first letter of the trimmed status
        // counts, so with `somenteAutorizadas` an empty status is left out too.
        if (nota.empty() || (somenteAutorizadas && !nota[0].toString().trimmed().startsWith(u'A')))
            continue;
        if (devolucoesPeloParametro && nota[1].toString().trimmed() == u"DE" &&
            !nfe_texto::utilizaDevolucaoEntradaBoleto(nota[2].toDouble()))
            continue;
        core::InsereClausulaIn(kChaveNotas, id);
    }
}

std::vector<DocumentoFinanceiro> DocumentosFinanceiros()
{
    std::vector<DocumentoFinanceiro> documentos;
    // The charge species comes from the order when it names one, else from the exit note. The
    // outer joins keep an exit note that has neither; its type then reads as empty, which is not
    // 'CA', so it counts as a slip.
    for (const std::vector<QVariant>& linha : BancoDosBoletos().SelectRows(
             QStringLiteral("SELECT S.CODIGO_EMPRESA, S.SEQUENCIAL_NOTA_SAIDA, E.TIPO, N.ORIGEM "
                            "FROM VORNA_MAT.NOTA_SAIDA S "
                            "JOIN VORNA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = S.ID_NOTA_FISCAL "
                            "LEFT JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO "
                            "LEFT JOIN VORNA_FIN.ESPECIE_COBRANCA E "
                            "ON E.ID_ESPECIE_COBRANCA = NVL(P.ID_ESPECIE_COBRANCA, S.ID_ESPECIE_COBRANCA) "
                            "WHERE S.ID_NOTA_FISCAL IN (SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 7) "
                            "ORDER BY S.SEQUENCIAL_NOTA_SAIDA DESC"),
             {}))
        documentos.push_back({linha[0].toDouble(), linha[1].toDouble(), linha[2].toString().trimmed() == u"CA",
                              linha[3].toString().trimmed()});
    return documentos;
}

ListasDocumentos PreencheListasDocumentos(const std::vector<DocumentoFinanceiro>& documentos)
{
    EsvaziaListas({kChaveDuplicatas, kChaveBoletos});
    ListasDocumentos listas;
    for (const DocumentoFinanceiro& documento : documentos) {
        // One condition picks both the key and the flag, so a flag is true exactly when its key
        // received a note: one portfolio note and two others give one insert in key 8, two in key
        // 9 and both flags true.
        core::InsereClausulaIn(documento.duplicata ? kChaveDuplicatas : kChaveBoletos, documento.sequencialNotaSaida);
        (documento.duplicata ? listas.duplicatas : listas.boletos) = true;
    }
    return listas;
}

QString TipoRemessaBoleto()
{
    // The inner join leaves out titles without a default account, so the open title with the
    // lowest sequence among the rest decides for the whole lot. Key 7 has to be filled before;
    // with it empty the answer is "SM".
    const std::vector<QVariant> conta = BancoDosBoletos().SelectRow(
        TitulosDasNotas(QStringLiteral("C.ID_CONTA_PLUGBOLETO, C.TIPO_REMESSA"),
                        QStringLiteral("JOIN VORNA_FIN.CONTA_CORRENTE C "
                                       "ON C.SEQUENCIAL_CONTA_CORRENTE = T.SEQ_CONTA_CORRENTE_DEFAULT")) +
            QStringLiteral(" AND T.DATA_BAIXA IS NULL ORDER BY T.SEQUENCIAL_TITULO_RECEBER"),
        {});
    if (conta.empty())
        return QStringLiteral("SM");
    // The service id outranks the remittance type: an account with an id and type "PA" answers
    // "PG".
    if (!conta[0].toString().trimmed().isEmpty())
        return QStringLiteral("PG");
    const QString tipo = conta[1].toString().trimmed();
    return tipo.isEmpty() ? QStringLiteral("SM") : tipo;
}

bool semTitulosEmAberto()
{
    // With key 9 empty the count is 0 and the answer is true, just as when every title is settled.
    return !Existe(kTitulosDosBoletos + QStringLiteral(" AND T.DATA_BAIXA IS NULL"));
}

bool existemTitulosSemBoleto()
{
    return Existe(kTitulosDosBoletos + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM VORNA_FIN.TITULO_RECEBER_BOLETO B "
                                                      "WHERE B.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER)"));
}

bool perguntarEnvioBoleto(ui::PromptService& prompts, QWidget* dono, int& resposta)
{
    // Preset before the check, so the caller finds a valid answer also when nothing is asked or
    // the check fails.
    resposta = ui::mrYes;
    try {
        if (!existemTitulosSemBoleto())
            return true;
        resposta = prompts.ShowModal(
            QStringLiteral("Boletos pendentes"), [dono] { return PerguntaBoletosPendentes(dono); }, ui::mrNo);
        return resposta != ui::mrCancel;
    } catch (const EAbort&) {
        // An abort has to pass; the handler below would turn it into a go-ahead.
        throw;
    } catch (const std::exception&) {
        return true;
    }
}

bool verificarHomologacaoBoletos(ui::PromptService& prompts)
{
    // The slip's account: the correspondent's, else the title's, else its bank's.
    const std::vector<std::vector<QVariant>> titulos = BancoDosBoletos().SelectRows(
        TitulosDasNotas(QStringLiteral("T.ID_ESPECIE_COBRANCA, CASE WHEN T.SEQ_CONTA_CORRESPONDENTE IS NOT NULL "
                                       "THEN T.SEQ_CONTA_CORRESPONDENTE ELSE NVL(T.SEQUENCIAL_CONTA_CORRENTE, "
                                       "B.SEQUENCIAL_CONTA_CORRENTE) END, T.SUPPLIER_CODIGO_AUTORIZACAO"),
                        QStringLiteral("LEFT JOIN VORNA_FIN.BANCO B ON B.CODIGO_BANCO = T.CODIGO_BANCO")) +
            QStringLiteral(" AND S.SEQUENCIAL_NOTA_SAIDA IN (SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 9) "
                           "ORDER BY T.SEQUENCIAL_TITULO_RECEBER"),
        {});
    // A title without an account is skipped before the insert, while an authorised one is inserted
    // and then skipped, so the set ends non-empty when at least one title had an account. Two
    // titles of species 3 and account 50, both without authorisation, cost a single homologation
    // query.
    std::set<std::tuple<double, double, QString>> vistos;
    for (const std::vector<QVariant>& titulo : titulos) {
        const double especie = titulo[0].toDouble();
        const double conta = titulo[1].toDouble();
        const QString autorizacao = titulo[2].toString().trimmed();
        // A title without any account has no slip to print, nor an account
        // to homologate.
        if (conta <= 0 || !vistos.insert({especie, conta, autorizacao}).second || !autorizacao.isEmpty())
            continue;
        data::Params params = Parametro(QStringLiteral("CONTA"), conta);
        params.CreateParam(data::ftFloat, QStringLiteral("ESPECIE")).SetAsFloat(especie);
        const std::vector<QVariant> homologacao = BancoDosBoletos().SelectRow(
            QStringLiteral("SELECT (SELECT COUNT(*) FROM VORNA_FIN.HOMOLOGACAO_BOLETO H "
                           "WHERE H.SEQUENCIAL_CONTA_CORRENTE = C.SEQUENCIAL_CONTA_CORRENTE "
                           "AND H.ID_ESPECIE_COBRANCA = :ESPECIE), C.NUMERO_CONTA "
                           "FROM VORNA_FIN.CONTA_CORRENTE C WHERE C.SEQUENCIAL_CONTA_CORRENTE = :CONTA"),
            params);
        if (!homologacao.empty() && homologacao[0].toInt() > 0)
            continue;
        // Without an account row the sequence number stands in for the account number. The cast
        // matters: QString::number would write the double 1234567 as 1.23457e+06.
        const QString textoConta = homologacao.empty() ? QString::number(qint64(conta)) : homologacao[1].toString();
        prompts.Ask({.text = QStringLiteral("A impressão de boletos da conta corrente %1 não está homologada!")
                                 .arg(textoConta.trimmed()),
                     .icon = ui::mtWarning,
                     .unattended = ui::mrOk});
        return false;
    }
    return !vistos.empty();
}

void gerarEnviarBoletos(const std::vector<double>& idsNotas, TOperacaoBoleto operacao, AbaGerenciador aba,
                        bool devolucoesPeloParametro, ui::RoadLog& log)
{
    try {
        EsvaziaListas({kChaveBoletos});
        ListaNotas(idsNotas, true, devolucoesPeloParametro);
        // The run stands on the last invoice of the lot, as the window's list does.
        if (devolucoesPeloParametro && !idsNotas.empty() && DevolucaoComBoleto(idsNotas.back()))
            operacao = payments::boleto::opVisualizar;
        const std::vector<DocumentoFinanceiro> documentos = DocumentosFinanceiros();
        bool algumBoleto = false;
        // Only key 9 is filled here; unlike PreencheListasDocumentos, this loop leaves key 8 as it
        // was.
        for (const DocumentoFinanceiro& documento : documentos) {
            if (documento.duplicata)
                continue;
            core::InsereClausulaIn(kChaveBoletos, documento.sequencialNotaSaida);
            algumBoleto = true;
        }
        // The type is asked again because key 7 now holds just the invoices that passed the
        // filters, so another title may decide than in processarBoletosNotas.
        if (algumBoleto && TipoRemessaBoleto() == u"SM") {
            payments::boleto::TF_eDocImpressaoBoleto formulario(BancoDosBoletos(), log, aba);
            formulario.logGerenciador = [&log](const QString& texto) { log.Write(texto); };
            formulario.EnviaBoletoApenasSeNaoExistir(true);
            log.Write({});
            // The log doubles as the prompt service, so a missing homologation is told through it
            // and the generation is skipped.
            if (verificarHomologacaoBoletos(log)) {
                log.Write(QStringLiteral("Iniciando geração e envio dos Boletos..."));
                if (formulario.GerenciarGeracaoBoleto(operacao, true, false, false))
                    log.Write(QStringLiteral("Geração dos Boletos Concluída..."), ui::LogColor::Green);
                else
                    log.Write(QStringLiteral("Falha no Envio dos Boletos!"), ui::LogColor::Red);
            }
        }
    } catch (const EAbort&) {
        // the slip form told the clerk itself
    } catch (const std::exception& e) {
        log.Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
    // A block of its own, so the lists are emptied after a success, an abort or a failure alike,
    // and a failure of the emptying is logged too.
    try {
        EsvaziaListas({kChaveNotas, kChaveBoletos});
    } catch (const std::exception& e) {
        log.Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
}

void processarBoletosNotas(const std::vector<double>& idsNotas, AbaGerenciador aba, bool devolucoesPeloParametro,
                           ui::RoadLog& log)
{
    // Lists the invoices whatever their status, just to find the remittance type. The list is
    // dropped before either road starts, as gerarEnviarBoletos builds its own.
    ListaNotas(idsNotas, false, false);
    const QString tipo = TipoRemessaBoleto();
    EsvaziaListas({kChaveNotas});
    if (RemessaPeloServicoRest(tipo)) {
        // The invoices are sent already: what follows the slips still runs.
        try {
            EnviaBoletosRest(idsNotas, false, log);
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            log.Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
        }
    } else if (tipo == u"SM")
        // The lists carry no typeable line of their own: a send, which reuses
        // and announces the slips already stored.
        gerarEnviarBoletos(idsNotas, payments::boleto::opEnviar, aba, devolucoesPeloParametro, log);
}

void EnviaBoletosRest(const std::vector<double>& idsNotas, bool caminhoServidor, ui::RoadLog& log)
{
    // The implementation is looked up in the registry at the call; BoletosRest in boletos_rest.cpp
    // registers itself for it.
    core::Road<IBoletosRest>::Get().EnviaBoletos(idsNotas, caminhoServidor, log);
}

} // namespace ne::edoc::boletos
