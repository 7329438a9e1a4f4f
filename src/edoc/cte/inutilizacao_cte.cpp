/*
 * Voids a range of CT-e numbers at the manager server and records the result in the database. The
 * range passes two gates, first the typed fields and then the numbers already used in
 * VORNA_FIS.CTE, and InutilizarCTeServidor runs both itself before it posts the form. Whether the
 * company may void at all is a separate question that InutilizarCTeServidor does not ask, so a
 * caller has to put it beforehand. The row is written only after the server's reply has been read,
 * because it carries the protocol from that reply.
 */
#include "edoc/cte/inutilizacao_cte.h"

#include "core/u_vorna_db.h"
#include "edoc/cte/consultas_cte.h"
#include "edoc/manager_cliente.h"
#include "edoc/nfe/inutilizacao_nfe.h"

#include <stdexcept>

namespace ne::edoc::cte {
namespace {

data::Params ParametroEmpresa(double codigoEmpresa)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(codigoEmpresa);
    return params;
}

// The number goes through VORNA.SO_NUMERO, the same function the used-numbers query applies to the
// company's CGC, so the two compare in one form. An unknown id gives an empty string, not an
// exception.
QString CnpjDoEmitente(double idEmitente)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(idEmitente);
    const std::vector<QVariant> linha = BancoCTe().SelectRow(
        QStringLiteral("SELECT VORNA.SO_NUMERO(CPF_CNPJ) FROM VORNA_VEN.ENTIDADE WHERE ID_ENTIDADE = :ID"), params);
    return linha.empty() ? QString() : linha.front().toString();
}

} // namespace

// The checks run in order and the first failure is the one returned, so the comparison of the two
// numbers can count on both being filled in. The flag is cleared at the start, so a value left
// from an earlier call does not survive.
QString RecusaFaixaInutilizacaoCTe(const FaixaInutilizacaoCTe& faixa, bool* aviso)
{
    if (aviso)
        *aviso = false;
    if (faixa.numeroInicial.trimmed().isEmpty())
        return QStringLiteral("O Campo faixa inicial deve ser preenchido!");
    if (faixa.numeroFinal.trimmed().isEmpty())
        return QStringLiteral("O Campo faixa final deve ser preenchido!");
    if (faixa.serie.trimmed().isEmpty())
        return QStringLiteral("O Campo Série deve ser preenchido!");
    if (faixa.idEmitente <= 0)
        return QStringLiteral("O Emitente deve ser preenchido!");
    // Only an inverted range raises the flag: 120 to 110 is refused as a warning, while 110 to 110
    // passes as a range of one number.
    if (faixa.numeroFinal.trimmed().toLongLong() < faixa.numeroInicial.trimmed().toLongLong()) {
        if (aviso)
            *aviso = true;
        return QStringLiteral("O campo faixa inicial não pode ser maior que o campo faixa final!");
    }
    if (faixa.motivo.size() < 15)
        return QStringLiteral("O Campo motivo deve ser preenchido e ter mais de 15 caracteres!");
    return {};
}

QString RecusaFaixaDaSefazCTe(const FaixaInutilizacaoCTe& faixa)
{
    const qlonglong inicial = faixa.numeroInicial.trimmed().toLongLong();
    const qlonglong ultimo = faixa.numeroFinal.trimmed().toLongLong();
    const QString serie = faixa.serie.trimmed();
    // Both ends count, so 101 to 105 is 105 - 101 + 1 = 5 numbers. An oversized range is refused
    // here with an empty list of used numbers, which spares the query.
    if (ultimo - inicial + 1 > nfe::kMaximoNumerosInutilizacao)
        return nfe::RecusaFaixaUtilizada(QStringLiteral("CT-e"), serie, ultimo - inicial + 1, {});
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("EMITENTE")).SetAsFloat(faixa.idEmitente);
    params.CreateParam(data::ftString, QStringLiteral("CNPJ")).SetAsString(CnpjDoEmitente(faixa.idEmitente));
    // Supplies the series parameters of the query below, which matches the trimmed series against
    // :SERIE, :CURTA and :LONGA, so that one series written in different ways is still found.
    nfe::ParametrosDaSerie(params, serie);
    params.CreateParam(data::ftFloat, QStringLiteral("INICIAL")).SetAsFloat(double(inicial));
    params.CreateParam(data::ftFloat, QStringLiteral("FINAL")).SetAsFloat(double(ultimo));
    std::vector<std::pair<qlonglong, QString>> usados;
    // A CT-e counts as the carrier's by its own issuer id; only when that id is null does the CNPJ
    // of the CT-e's company decide. The left join keeps a CT-e whose company has no row.
    for (const std::vector<QVariant>& l : BancoCTe().SelectRows(
             QStringLiteral("SELECT C.NUMERO_CTE, C.SITUACAO FROM VORNA_FIS.CTE C "
                            "LEFT JOIN VORNA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
                            "WHERE (C.EMITENTE_ID_ENTIDADE = :EMITENTE OR (C.EMITENTE_ID_ENTIDADE IS NULL "
                            "AND VORNA.SO_NUMERO(EM.CGC) = :CNPJ)) AND TRIM(C.SERIE) IN (:SERIE, :CURTA, :LONGA) "
                            "AND C.NUMERO_CTE BETWEEN :INICIAL AND :FINAL AND C.SITUACAO IN ('A', 'C', 'G', 'P') "
                            "ORDER BY C.NUMERO_CTE"),
             params))
        usados.emplace_back(l[0].toLongLong(), l[1].toString().trimmed());
    return nfe::RecusaFaixaUtilizada(QStringLiteral("CT-e"), serie, ultimo - inicial + 1, usados);
}

// Asks the settings row first and the messenger second, so a company without settings gets its own
// message. A null messenger reads as empty text and is refused like one other than M.
std::optional<QString> RecusaEmpresaInutilizacaoCTe(double codigoEmpresa)
{
    // The company's own messenger, as the NF-e voiding reads it.
    const std::vector<QVariant> linha = BancoCTe().SelectRow(
        QStringLiteral("SELECT MENSAGEIRO FROM VORNA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA"),
        ParametroEmpresa(codigoEmpresa));
    if (linha.empty())
        return QStringLiteral("Parâmetros não cadastrados para empresa ") + QString::number(qlonglong(codigoEmpresa)) +
               QStringLiteral("! Por Favor verifique!");
    if (linha.front().toString().trimmed() != u"M")
        return kAvisoNormaTecnicaInutilizacaoCTe;
    return std::nullopt;
}

// The steps run from what can be refused locally to what cannot be taken back here: checks,
// server, then database. A failure in the insert leaves the voiding at the server in place, with
// no local row.
RespostaInutilizacaoCTe InutilizarCTeServidor(const FaixaInutilizacaoCTe& faixa)
{
    if (const QString recusa = RecusaFaixaInutilizacaoCTe(faixa); !recusa.isEmpty())
        throw std::runtime_error(recusa.toStdString());
    if (const QString recusa = RecusaFaixaDaSefazCTe(faixa); !recusa.isEmpty())
        throw std::runtime_error(recusa.toStdString());
    const QString cnpj = CnpjDoEmitente(faixa.idEmitente);
    ClienteManager cliente;
    cliente.Configura(faixa.codigoEmpresa, cnpj);
    // The year goes as two digits, so a date in 2025 sends 25. The numbers go as typed apart from
    // outer spaces, leading zeros included.
    const std::vector<std::pair<QString, QString>> campos = {
        {QStringLiteral("Ano"), core::DataHoraServidor().toString(QStringLiteral("yy"))},
        {QStringLiteral("cnpj"), cnpj},
        {QStringLiteral("Serie"), faixa.serie.trimmed()},
        {QStringLiteral("CTIni"), faixa.numeroInicial.trimmed()},
        {QStringLiteral("CTFin"), faixa.numeroFinal.trimmed()},
        {QStringLiteral("Justificativa"), faixa.motivo}};
    // The server also reads the six fields as one text of name=value lines.
    QString arquivo;
    // Built from the same list as the form, so the two cannot differ; a series 1 becomes the line
    // Serie=1 ended by CR LF.
    for (const auto& [nome, valor] : campos)
        arquivo += nome + u'=' + valor + QStringLiteral("\r\n");
    std::vector<std::pair<QString, QString>> formulario = campos;
    formulario.emplace_back(QStringLiteral("arquivo"), arquivo);
    // A refusal by the server is raised here, before an id is drawn or a transaction opened, so a
    // refused range leaves no row.
    const nfe::RespostaInutilizacaoServidor r =
        nfe::LeRespostaInutilizacaoServidor(cliente.Post(QStringLiteral("/ManagerAPIWeb/cte/inutiliza"), formulario));

    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(core::ProximoSequencial(QStringLiteral("VORNA_FIS.SQ_CTE_INUTILIZACAO")));
    params.CreateParam(data::ftString, QStringLiteral("SERIE")).SetAsString(faixa.serie.trimmed());
    params.CreateParam(data::ftFloat, QStringLiteral("INICIAL")).SetAsFloat(faixa.numeroInicial.trimmed().toDouble());
    params.CreateParam(data::ftFloat, QStringLiteral("FINAL")).SetAsFloat(faixa.numeroFinal.trimmed().toDouble());
    params.CreateParam(data::ftString, QStringLiteral("MOTIVO")).SetAsString(faixa.motivo);
    data::Param& empresa = params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA"));
    // Without the company the column is stored as null and the row is tied to the carrier by its
    // issuer id alone. The server call above uses the company's code either way.
    faixa.gravaEmpresa ? empresa.SetAsFloat(faixa.codigoEmpresa) : empresa.Clear();
    params.CreateParam(data::ftString, QStringLiteral("PROTOCOLO")).SetAsString(r.protocolo);
    params.CreateParam(data::ftFloat, QStringLiteral("EMITENTE")).SetAsFloat(faixa.idEmitente);
    data::Database& db = BancoCTe();
    db.StartTransaction();
    try {
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.CTE_INUTILIZACAO (ID_CTE_INUTILIZACAO, SERIE, NUMERO_INICIAL, "
                                  "NUMERO_FINAL, DATA_CRIACAO, USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, "
                                  "NUMERO_PROTOCOLO, ID_ENTIDADE_EMIT) VALUES (:ID, :SERIE, :INICIAL, :FINAL, SYSDATE, "
                                  "USER, :MOTIVO, :EMPRESA, :PROTOCOLO, :EMITENTE)"),
                   params);
        db.Commit();
    } catch (...) {
        // The failure may come from the commit itself, so the rollback runs only if a transaction
        // is still open. The original exception then goes on to the caller.
        if (db.InTransaction())
            db.Rollback();
        throw;
    }
    return {r.protocolo, r.mensagem};
}

} // namespace ne::edoc::cte
