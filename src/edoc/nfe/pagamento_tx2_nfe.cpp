// The payment (YA) and sales intermediary (YB) parts of an NF-e's TX2 text.
#include "edoc/nfe/pagamento_tx2_nfe.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/situacao_nota.h"
#include "edoc/tx2.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/prompts.h"

#include <QDate>

#include <array>
#include <utility>

namespace ne::edoc::nfe {
// Its own namespace: the builder's other files share the unity batches.
namespace pagamento_tx2 {
namespace {

// Vigencia looks these codes up together with a version, and each version can have its own start
// date. The intermediary's note is asked at 1, 1.10 and 1.20 and the payer's at 1.11, so one group
// of fields may be in force while another is still held back.
const QString kNotaIntermediador = QStringLiteral("2020.006");
const QString kNotaPagador = QStringLiteral("2023.004");
// Looked for in the lines already in the list, so the header has to be written before the payments
// are generated.
const QString kCampoIntermediador = QStringLiteral("indIntermed_B25c");

data::Database& Banco()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("pagamentos da NF-e"));
}

std::vector<tx2::LinhaTX2> Linhas(const QString& sql, const data::Params& params)
{
    return tx2::LinhasDaConsulta(Banco(), sql, params);
}

// The case is ignored because the queries spell the same field differently, such as
// TPINTEGRA_YA04A and TPINTEGRA_YA04a. The first match wins, and an absent column gives an invalid
// QVariant, which reads as empty text.
QVariant Campo(const tx2::LinhaTX2& linha, const QString& nome)
{
    for (const auto& [coluna, valor] : linha)
        if (coluna.compare(nome, Qt::CaseInsensitive) == 0)
            return valor;
    return {};
}

// The opening and closing lines must carry the same group name. Everything goes to the end of the
// list, so the order of the calls is the order of the parts in the text.
void EscreveParte(QStringList& linhas, const QString& grupo, const tx2::LinhaTX2& linha)
{
    linhas << tx2::IncluirParte(grupo);
    tx2::EscreveCampos(linhas, linha);
    linhas << tx2::SalvarParte(grupo);
}

// The position of the header's intermediary line, -1 without one.
qsizetype LinhaIntermediador(const QStringList& linhas)
{
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        // For "indIntermed_B25c=1" this gives 16. A line without "=" gives -1 and one with nothing
        // before it gives 0, and the test below passes over both.
        const qsizetype igual = linhas[i].indexOf(u'=');
        if (igual > 0 && linhas[i].left(igual).trimmed().compare(kCampoIntermediador, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// "1" when the header says a sales intermediary took part.
QString FlagIntermediador(const QStringList& linhas)
{
    const qsizetype i = LinhaIntermediador(linhas);
    // A header without the line counts as no intermediary, just like a line with 0.
    if (i < 0)
        return QStringLiteral("0");
    // The value is compared as a number, so "1", " 1 " and "1.0" all give "1". Empty text or
    // letters fail the conversion and give "0", so the queries only ever receive one of these two
    // texts.
    bool numero = false;
    const double valor = linhas[i].mid(linhas[i].indexOf(u'=') + 1).trimmed().toDouble(&numero);
    return numero && valor == 1 ? QStringLiteral("1") : QStringLiteral("0");
}

// The start instant itself already counts as in force. An invalid date means not in force; without
// that check it could compare as earlier than now and switch the fields on.
bool EmVigor(const QDateTime& inicio, const QDateTime& agora)
{
    return inicio.isValid() && agora >= inicio;
}

// The note's order category's intermediary: its CNPJ and its profile at the
// intermediary's platform.
std::pair<QVariant, QVariant> Intermediador(double idNota)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(idNota);
    const std::vector<QVariant> linha = Banco().SelectRow(
        QStringLiteral("SELECT C.CNPJ_INTERMEDIADOR, C.IDENTIFICACAO_PERFIL FROM VORNA_NFE.NOTA_FISCAL N "
                       "JOIN VORNA_VEN.CATEGORIA_PEDIDO C ON C.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA "
                       "WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
        params);
    // The inner join yields no row for a note whose category is null or unknown; both values then
    // come back invalid. Otherwise the two positions follow the order of the SELECT.
    if (linha.empty())
        return {};
    return {linha[0], linha[1]};
}

// The card payments: the latest card transaction of the note's sales order,
// paid with a card species tied to an acquirer. The brand comes as stored;
// the writer turns it into its code. The payer's state goes with its CNPJ on
// both paths: SEFAZ takes neither without the other.
const QString kPagamentoCartao = QStringLiteral(R"(SELECT
    NVL(N.FORMA_PGTO_SEFAZ, '03') AS "TPAG_YA02",
    CASE WHEN :NT_DESCRICAO = 1 AND NVL(N.FORMA_PGTO_SEFAZ, '03') = '99' THEN N.DESC_MEIO_PAGAMENTO_SEFAZ END AS "xPag_YA02a",
    TO_CHAR(N.VALOR_TOTAL, 'FM999999999990.00') AS "VPAG_YA03",
    CASE WHEN :COMPONENTE = 1 OR N.TIPO_DOCUMENTO <> 0 THEN '1' END AS "TPINTEGRA_YA04A",
    CASE WHEN :NT_INTERMEDIADOR = 0 THEN CC.CNPJ
         WHEN :COMPONENTE = 0 AND N.TIPO_DOCUMENTO = 0 THEN NULL
         WHEN :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED
         ELSE CC.CNPJ END AS "CNPJ_YA05",
    H.BANDEIRA AS "TBAND_YA06",
    H.CODIGO_AUTORIZACAO AS "CAUT_YA07",
    '0.00' AS "VTROCO_YA09",
    CASE WHEN :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED END AS "CNPJ_YB02",
    CASE WHEN :COMPONENTE = 1 AND :ENVIOU_B25C = '1' THEN :ID_PERFIL END AS "idCadIntTran_YB02",
    CASE WHEN :NT_PAGADOR = 1 AND LENGTH(VORNA.SO_NUMERO(CC.CNPJ)) > 11
         THEN LPAD(VORNA.SO_NUMERO(CC.CNPJ), 14, '0') END AS "CNPJPag_YA03c",
    CASE WHEN :NT_PAGADOR = 1 AND LENGTH(VORNA.SO_NUMERO(CC.CNPJ)) > 11
         THEN (SELECT MAX(E.UF) FROM VORNA_VEN.ENTIDADE E
                WHERE VORNA.SO_NUMERO(E.CPF_CNPJ) = VORNA.SO_NUMERO(CC.CNPJ)) END AS "UFPag_YA03d",
    CASE WHEN :NT_PAGADOR = 0 THEN NULL
         WHEN (SELECT MAX(CV.CODIGO_PAIS_EMPRESA) FROM VORNA.CONFIG_VORNA CV) = 5860 THEN VORNA.SO_NUMERO(EM.CGC)
         WHEN LENGTH(VORNA.SO_NUMERO(EM.CGC)) <= 11 THEN NULL
         ELSE LPAD(VORNA.SO_NUMERO(EM.CGC), 14, '0') END AS "CNPJReceb_YA07a",
    N.ID_NOTA_FISCAL AS "chave"
  FROM VORNA_NFE.NOTA_FISCAL N
  JOIN VORNA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA
  JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO
  JOIN VORNA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA AND EC.TIPO = 'CT'
  JOIN VORNA_FIN.CREDENCIADORA_CARTAO CC ON CC.ID_CREDENCIADORA_CARTAO = EC.TIPO_INTEGRACAO_API
  JOIN VORNA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = N.CODIGO_EMPRESA
  JOIN VORNA_VEN.HISTORICO_TRANSACAO_CARTAO H ON H.ID_HISTORICO_TRANSACAO_CARTAO =
       (SELECT MAX(H2.ID_HISTORICO_TRANSACAO_CARTAO) FROM VORNA_VEN.HISTORICO_TRANSACAO_CARTAO H2
         WHERE H2.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)
 WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL
   AND (:COMPONENTE = 0 OR N.TIPO_DOCUMENTO = 1))");

// The note's own payment form; without one, a normal exit note pays as its
// sales note is collected, a normal entry note "99", any other purpose "90".
// A bank slip names the branch of the account its first title is paid into.
const QString kPagamentoNota = QStringLiteral(R"(SELECT
    T.TPAG AS "TPAG_YA02",
    CASE WHEN :NT_DESCRICAO = 1 THEN T.DESC_MEIO_PAGAMENTO_SEFAZ END AS "XPAG_YA02A",
    CASE WHEN T.TPAG = '90' OR T.FINALIDADE <> 1 THEN '0.00' ELSE TO_CHAR(T.VALOR_TOTAL, 'FM999999999990.00') END AS "VPAG_YA03",
    CASE WHEN T.TIPO_DOCUMENTO = 0 THEN NULL
         WHEN T.FORMA_PGTO_SEFAZ IN ('03', '04') OR :ENVIOU_B25C = '1' THEN '1' END AS "TPINTEGRA_YA04a",
    CASE WHEN :NT_INTERMEDIADOR = 1 AND T.TIPO_DOCUMENTO = 1 AND :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED END AS "CNPJ_YA05",
    CASE WHEN :NT_PAGADOR = 1 AND T.TPAG = '15' AND LENGTH(VORNA.SO_NUMERO(AG.CNPJ)) > 11
         THEN LPAD(VORNA.SO_NUMERO(AG.CNPJ), 14, '0') END AS "CNPJPag_YA03c",
    CASE WHEN :NT_PAGADOR = 1 AND T.TPAG = '15' AND LENGTH(VORNA.SO_NUMERO(AG.CNPJ)) > 11 THEN AG.UF END AS "UFPag_YA03d",
    T.ID_NOTA_FISCAL AS "ID_NOTA_FISCAL"
  FROM (SELECT N.ID_NOTA_FISCAL, N.TIPO_DOCUMENTO, N.FORMA_PGTO_SEFAZ, N.DESC_MEIO_PAGAMENTO_SEFAZ, N.VALOR_TOTAL,
               NVL(N.FINALIDADE_EMISSAO, 1) FINALIDADE, S.SEQUENCIAL_NOTA_SAIDA,
               CASE WHEN N.FORMA_PGTO_SEFAZ IS NOT NULL THEN N.FORMA_PGTO_SEFAZ
                    WHEN NVL(N.FINALIDADE_EMISSAO, 1) <> 1 THEN '90'
                    WHEN N.TIPO_DOCUMENTO = 0 THEN '99'
                    ELSE DECODE(EC.TIPO, 'AV', '01', 'CH', '02', 'CA', '05', 'CO', '15', '99') END TPAG
          FROM VORNA_NFE.NOTA_FISCAL N
          LEFT JOIN VORNA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA AND N.TIPO_DOCUMENTO = 1
          LEFT JOIN VORNA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = S.ID_ESPECIE_COBRANCA
         WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL) T
  LEFT JOIN VORNA_FIN.AGENCIA AG ON AG.SEQUENCIAL_AGENCIA =
       (SELECT CC.SEQUENCIAL_AGENCIA FROM VORNA_FIN.TITULO_RECEBER TR
          JOIN VORNA_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = TR.SEQUENCIAL_CONTA_CORRENTE
         WHERE TR.SEQUENCIAL_TITULO_RECEBER =
               (SELECT MIN(RT.SEQUENCIAL_TITULO_RECEBER) FROM VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER RT
                 WHERE RT.SEQUENCIAL_NOTA_SAIDA = T.SEQUENCIAL_NOTA_SAIDA)))");

// Reading from DUAL gives one row whatever the note is, since the values come from the parameters
// alone. With a flag other than '1' both intermediary fields are null.
const QString kParteIntermediador = QStringLiteral(R"(SELECT
    CASE WHEN :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED END AS "CNPJ_YB02",
    CASE WHEN :ENVIOU_B25C = '1' THEN :ID_PERFIL END AS "idCadIntTran_YB03",
    :ID_NOTA_FISCAL AS "ID_NOTA_FISCAL"
  FROM DUAL)");

// Serves one note and one call of Gera. The intermediary's CNPJ and profile are kept in members
// because three queries bind them, so they must be loaded before the first parameter set is built.
class PagamentosNFe {
public:
    PagamentosNFe(QStringList& linhas, const ParametrosPagamentoNFe& p, ui::RoadLog& log)
        : linhas_(linhas), p_(p), log_(log), letra_(LetraAmbiente(p.ambiente)),
          textoAmbiente_(p.ambiente.trimmed().isEmpty() ? QStringLiteral("P") : p.ambiente.trimmed())
    {
    }

    // The card query goes first, and the general query runs only when it returns nothing. The
    // header flag steers both: it is read once at the start, bound into each query and finally
    // decides whether a YB part follows the YA parts.
    void Gera()
    {
        QString ind = FlagIntermediador(linhas_);
        const auto [cnpj, perfil] = Intermediador(p_.idNota);
        // Must come before Parametros, which binds both members; set later, the queries would get
        // empty values even with the flag at "1".
        cnpj_ = cnpj;
        perfil_ = perfil;
        const QDateTime inicio = Vigencia(kNotaIntermediador, 1);

        // Rows come only for an order with a card species, an acquirer and a stored transaction,
        // as these joins are all inner. On the component path the note must also have
        // TIPO_DOCUMENTO 1.
        std::vector<tx2::LinhaTX2> cartao = Linhas(kPagamentoCartao, Parametros(ind));
        if (!cartao.empty()) {
            // Checked before any part is appended, so a refused code leaves no payment lines
            // behind.
            ConfereCodigoPagamento(cartao.front(), inicio);
            // The loop takes the row by non-const reference because the stored brand is replaced
            // in place, "Visa" becoming "01", before the fields are written.
            for (tx2::LinhaTX2& linha : cartao) {
                for (auto& [coluna, valor] : linha)
                    if (coluna.compare(QStringLiteral("TBAND_YA06"), Qt::CaseInsensitive) == 0)
                        valor = CodigoBandeiraCartao(valor.toString());
                EscreveParte(linhas_, QStringLiteral("YA"), linha);
            }
            // The flag is tested first, so the document type is looked up only for notes that
            // declare an intermediary.
            if (ind == u"1" && TipoDocumentoNota(p_.idNota) == 1 && EmVigor(inicio, QDateTime::currentDateTime()))
                EscreveIntermediador(ind);
            // Ends here so that the same note does not also get YA parts from kPagamentoNota.
            return;
        }

        // Before the intermediary's note is in force SEFAZ knows no such
        // indicator: it leaves the header.
        const bool emVigor = inicio.isValid() && inicio > QDateTime(QDate(2021, 1, 1), QTime(0, 0)) &&
                             core::DataHoraServidor() >= inicio;
        // The test above differs from EmVigor: it asks the server's clock, and a start date up to
        // and including midnight of 1 January 2021 counts as not in force.
        if (!emVigor) {
            const qsizetype i = LinhaIntermediador(linhas_);
            if (i > 0)
                linhas_.removeAt(i);
            // Keeps the queries in step with the header. With "0", kPagamentoNota leaves CNPJ_YA05
            // null, fills TPINTEGRA only for the stored forms 03 and 04, and no YB part is written
            // below.
            ind = QStringLiteral("0");
        }
        // Has to follow the reset of the flag, since the parameters take its value at this point.
        const std::vector<tx2::LinhaTX2> pagamentos = Linhas(kPagamentoNota, Parametros(ind));
        // Without a stored payment form the query yields only 01, 02, 05, 15, 90 or 99, so a stop
        // here can come only from a form stored in the note.
        if (!pagamentos.empty())
            ConfereCodigoPagamento(pagamentos.front(), inicio);
        for (const tx2::LinhaTX2& linha : pagamentos)
            EscreveParte(linhas_, QStringLiteral("YA"), linha);
        // No date test is needed as on the card path: the flag was already set to "0" if the note
        // is not in force.
        if (ind == u"1" && TipoDocumentoNota(p_.idNota) == 1)
            EscreveIntermediador(ind);
    }

private:
    // A lookup function given in the parameters takes precedence over the stored dates. Callers
    // treat an invalid result as a version not in force.
    QDateTime Vigencia(const QString& codigo, double versao) const
    {
        if (p_.vigenciaNotaTecnica)
            return p_.vigenciaNotaTecnica(codigo, versao);
        return DataVigenciaNotaTecnica(codigo, p_.modeloDocumento, letra_, versao, p_.codigoEmpresa);
    }

    // Whether today a field tied to the note's version may be written.
    int Vige(const QString& codigo, double versao) const
    {
        // Given as 1 or 0 because the SQL compares these parameters with numbers.
        return EmVigor(Vigencia(codigo, versao), QDateTime::currentDateTime()) ? 1 : 0;
    }

    // Exactly the four parameters that kParteIntermediador names, and the base on which Parametros
    // builds. A note without an intermediary passes on the invalid values as they are.
    data::Params ParametrosIntermediador(const QString& ind) const
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(p_.idNota);
        params.CreateParam(data::ftString, QStringLiteral("ENVIOU_B25C")).SetAsString(ind);
        params.CreateParam(data::ftString, QStringLiteral("CNPJ_INTERMED")).SetValue(cnpj_);
        params.CreateParam(data::ftString, QStringLiteral("ID_PERFIL")).SetValue(perfil_);
        return params;
    }

    // One set serves both payment queries, so a parameter added to either goes here.
    // kPagamentoNota names neither COMPONENTE nor ID_PERFIL, though the set carries them.
    data::Params Parametros(const QString& ind) const
    {
        data::Params params = ParametrosIntermediador(ind);
        params.CreateParam(data::ftInteger, QStringLiteral("COMPONENTE"))
            .SetAsInteger(p_.caminho == CaminhoEmissao::Componente ? 1 : 0);
        // Each switch governs its own columns: this one the CNPJ in YA05, NT_DESCRICAO the payment
        // description, and NT_PAGADOR the payer's CNPJ and state and, in the card query, the
        // receiver's CNPJ.
        params.CreateParam(data::ftInteger, QStringLiteral("NT_INTERMEDIADOR")).SetAsInteger(Vige(kNotaIntermediador, 1.10));
        params.CreateParam(data::ftInteger, QStringLiteral("NT_DESCRICAO")).SetAsInteger(Vige(kNotaIntermediador, 1.20));
        params.CreateParam(data::ftInteger, QStringLiteral("NT_PAGADOR")).SetAsInteger(Vige(kNotaPagador, 1.11));
        return params;
    }

    // The codes 16 to 19 (bank deposit, instant payment, transfer,
    // loyalty) exist only from the intermediary's note on: before it the
    // lot stops with the note back in typing.
    void ConfereCodigoPagamento(const tx2::LinhaTX2& primeira, const QDateTime& inicio)
    {
        bool numero = false;
        const int codigo = Campo(primeira, QStringLiteral("TPAG_YA02")).toString().trimmed().toInt(&numero);
        // Code "17" with a start date of tomorrow goes on to the stop below. The same code passes
        // once the date is reached, and also when no valid date is known; an empty or non-numeric
        // code passes too.
        if (!numero || codigo < 16 || codigo > 19 || !inicio.isValid() || QDateTime::currentDateTime() >= inicio)
            return;
        const QString aviso = QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão "
                                             "válidos a partir do dia ") +
                              inicio.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) +
                              QStringLiteral(" para o ambiente de ") + textoAmbiente_ + u'.';
        log_.Write(aviso, ui::LogColor::Red);
        // Done before the throw, which leaves the method; after it the note would not go back to
        // typing.
        SetarNFeDigitacao(p_.idNota);
        throw LoteInterrompido(aviso.toStdString());
    }

    // Callers check the flag and the document type first; this method tests neither.
    void EscreveIntermediador(const QString& ind)
    {
        const std::vector<tx2::LinhaTX2> yb = Linhas(kParteIntermediador, ParametrosIntermediador(ind));
        if (!yb.empty())
            EscreveParte(linhas_, QStringLiteral("YB"), yb.front());
    }

    // The list, the parameters and the log belong to the caller and must outlive this object.
    QStringList& linhas_;
    const ParametrosPagamentoNFe& p_;
    ui::RoadLog& log_;
    // This form of the environment goes into the date lookup, while textoAmbiente_ serves only the
    // warning, where a blank environment shows as "P".
    const QString letra_;
    const QString textoAmbiente_;
    QVariant cnpj_;
    QVariant perfil_;
};

} // namespace
} // namespace pagamento_tx2

// Works directly on the caller's list, appending parts and possibly removing the header's
// intermediary line. LoteInterrompido passes through to the caller, which has to end the lot.
void GerarPagamentosTX2NFe(QStringList& linhas, const ParametrosPagamentoNFe& parametros, ui::RoadLog& log)
{
    pagamento_tx2::PagamentosNFe(linhas, parametros, log).Gera();
}

// The whole name must match, ignoring case: "Elo" gives "06", while "Elo Credito", a name with
// spaces around it or an empty one gives "99".
QString CodigoBandeiraCartao(const QString& bandeira)
{
    // The size must equal the number of entries. With a larger size the spare entries hold null
    // pointers, which compare equal to an empty brand and would return an empty code instead of
    // "99".
    static const std::array<std::pair<const char*, const char*>, 27> kBandeiras{{
        {"VISA", "01"},       {"MASTERCARD", "02"}, {"AMERICAN EXPRESS", "03"}, {"SOROCRED", "04"},
        {"DINERS CLUB", "05"}, {"ELO", "06"},        {"HIPERCARD", "07"},        {"AURA", "08"},
        {"CABAL", "09"},      {"ALELO", "10"},      {"BANES CARD", "11"},       {"CALCARD", "12"},
        {"CREDZ", "13"},      {"DISCOVER", "14"},   {"GOODCARD", "15"},         {"GREENCARD", "16"},
        {"HIPER", "17"},      {"JCB", "18"},        {"MAIS", "19"},             {"MAXVAN", "20"},
        {"POLICARD", "21"},   {"REDECOMPRAS", "22"}, {"SODEXO", "23"},          {"VALECARD", "24"},
        {"VEROCHEQUE", "25"}, {"VR", "26"},         {"TICKET", "27"},
    }};
    const QString nome = bandeira.toUpper();
    for (const auto& [marca, codigo] : kBandeiras)
        if (nome == QLatin1String(marca))
            return QLatin1String(codigo);
    return QStringLiteral("99");
}

} // namespace ne::edoc::nfe
