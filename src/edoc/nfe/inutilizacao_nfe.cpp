/*
 * Voids ranges of unused invoice numbers at SEFAZ and records each voided range in
 * VORNA_MAT.INUTILIZACAO_NFE. There are two roads, one through the local component and one by a
 * POST to the manager server. Both refuse a bad range first, then ask for the voiding, read the
 * answer and only then insert the row, because the row must follow what SEFAZ accepted. The
 * component road can also recover a range that SEFAZ already holds as voided, from the files kept
 * in the component's folder.
 */
#include "edoc/nfe/inutilizacao_nfe.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/componente_nfe.h"
#include "edoc/retornos_sefaz.h"
#include "platform/data/database.h"
#include "platform/data/params.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

namespace ne::edoc::nfe {
// Named apart: the library's other roads keep helpers of the same names.
namespace inutilizacao {
namespace {

data::Database& Banco()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("inutilização de NF-e"));
}

// Gives an empty text, not an error, when the company has no row.
QString CnpjEmpresa(double codigoEmpresa)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(codigoEmpresa);
    const std::vector<QVariant> l = Banco().SelectRow(
        QStringLiteral("SELECT VORNA.SO_NUMERO(CGC) FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :EMPRESA"), params);
    return l.empty() ? QString() : l[0].toString();
}

// The range, SEFAZ's protocol and its whole answer go in together; the
// manager server keeps the answer itself (`resposta` empty).
void GravaFaixa(const FaixaInutilizacaoNFe& faixa, const QString& protocolo, const QString& resposta)
{
    data::Database& db = Banco();
    data::Params params;
    params.CreateParam(data::ftString, QStringLiteral("SERIE")).SetAsString(faixa.serie.trimmed());
    params.CreateParam(data::ftFloat, QStringLiteral("INICIAL")).SetAsFloat(faixa.numeroInicial.trimmed().toDouble());
    params.CreateParam(data::ftFloat, QStringLiteral("FINAL")).SetAsFloat(faixa.numeroFinal.trimmed().toDouble());
    params.CreateParam(data::ftString, QStringLiteral("MOTIVO")).SetAsString(faixa.motivo);
    params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(faixa.codigoEmpresa);
    params.CreateParam(data::ftString, QStringLiteral("PROTOCOLO")).SetAsString(protocolo);
    params.CreateParam(data::ftInteger, QStringLiteral("OPERACAO")).SetAsInteger(faixa.indicadorOperacao);
    data::Param& xml = params.CreateParam(data::ftMemo, QStringLiteral("XML"));
    // Without an answer the column goes in as null rather than as an empty text.
    if (resposta.isEmpty())
        xml.Clear();
    else
        xml.SetAsString(resposta);
    // The transaction covers this single insert. The voiding at SEFAZ came before it and no
    // rollback here undoes that.
    db.StartTransaction();
    try {
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.INUTILIZACAO_NFE (ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, "
                                  "NUMERO_FINAL, DATA_CRIACAO, USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, "
                                  "INDICADOR_OPERACAO, XML) VALUES (VORNA_MAT.SQ_INUTILIZACAO_NFE.NEXTVAL, :SERIE, "
                                  ":INICIAL, :FINAL, SYSDATE, TRIM(USER), :MOTIVO, :EMPRESA, :PROTOCOLO, :OPERACAO, :XML)"),
                   params);
        db.Commit();
    } catch (const std::exception& e) {
        // A commit that failed may already have closed the transaction, so the rollback runs only
        // while one is still open.
        if (db.InTransaction())
            db.Rollback();
        // The error carries the protocol because the range is voided by now and no row holds that
        // number.
        throw std::runtime_error(QStringLiteral("Faixa inutilizada na SEFAZ com o protocolo %1, mas não foi possível "
                                                "registrá-la!\r%2")
                                     .arg(protocolo, QString::fromUtf8(e.what()))
                                     .toStdString());
    }
}

// Whether the company keeps a voided range under SEFAZ's `protocolo`.
bool FaixaGravada(double codigoEmpresa, const QString& protocolo)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(codigoEmpresa);
    params.CreateParam(data::ftString, QStringLiteral("PROTOCOLO")).SetAsString(protocolo.trimmed());
    // COUNT(*) brings one row even when nothing matches, so at(0) has a value to read.
    return Banco()
               .SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.INUTILIZACAO_NFE WHERE CODIGO_EMPRESA = "
                                         ":EMPRESA AND NUMERO_PROTOCOLO = :PROTOCOLO"),
                          params)
               .at(0)
               .toInt() > 0;
}

// Whether the company keeps the range voided, under any protocol.
bool FaixaJaGravada(const FaixaInutilizacaoNFe& faixa)
{
    // Both ends must match exactly. With 10 to 20 recorded, asking for 12 to 15 gives false,
    // although those numbers lie inside the recorded range.
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(faixa.codigoEmpresa);
    params.CreateParam(data::ftString, QStringLiteral("SERIE")).SetAsString(faixa.serie.trimmed());
    params.CreateParam(data::ftFloat, QStringLiteral("INICIAL")).SetAsFloat(faixa.numeroInicial.trimmed().toDouble());
    params.CreateParam(data::ftFloat, QStringLiteral("FINAL")).SetAsFloat(faixa.numeroFinal.trimmed().toDouble());
    return Banco()
               .SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.INUTILIZACAO_NFE WHERE CODIGO_EMPRESA = "
                                         ":EMPRESA AND TRIM(SERIE) = :SERIE AND NUMERO_INICIAL = :INICIAL AND "
                                         "NUMERO_FINAL = :FINAL"),
                          params)
               .at(0)
               .toInt() > 0;
}

// What the engine kept of this range ("<Id>" + `sufixo`: "-inu.xml" the
// proof of its homologation, "-inu-env.xml" the request as it left); empty
// when it keeps none.
QString ProvaGuardada(const IComponenteNFe& componente, const QString& ano, const QString& cnpj,
                      const FaixaInutilizacaoNFe& faixa, const QString& sufixo = QStringLiteral("-inu.xml"))
{
    // Pads with zeros on the left and never cuts: "7" at width 3 becomes "007", while a longer
    // value stays whole.
    const auto digitos = [](const QString& valor, int largura) {
        return valor.trimmed().rightJustified(largura, QLatin1Char('0'));
    };
    const QString nome = QStringLiteral("ID??") + digitos(ano, 2) + digitos(cnpj, 14) + QStringLiteral("55") +
                         digitos(faixa.serie, 3) + digitos(faixa.numeroInicial, 9) + digitos(faixa.numeroFinal, 9) +
                         sufixo;
    const QDir pasta(componente.DiretorioXmlDestinatario());
    // The first match that opens is returned; one that cannot be opened is passed over and the
    // next is tried.
    for (const QString& achado : pasta.entryList({nome}, QDir::Files)) {
        QFile arquivo(pasta.filePath(achado));
        if (arquivo.open(QIODevice::ReadOnly))
            return QString::fromUtf8(arquivo.readAll());
    }
    return {};
}

// The text after the first comma; all of it without one.
QString AposVirgula(const QString& texto)
{
    const qsizetype virgula = texto.indexOf(u',');
    return virgula < 0 ? texto : texto.mid(virgula + 1);
}

// `nfe`: also what the NF-e authoriser would refuse.
void ExigeFaixaValida(const FaixaInutilizacaoNFe& faixa, bool nfe)
{
    // The field checks come first because RecusaFaixaDaSefaz converts the numbers without testing
    // them and queries the database. The first refusal found becomes the exception's text.
    QString recusa = RecusaFaixaInutilizacao(faixa);
    if (recusa.isEmpty() && nfe)
        recusa = RecusaFaixaDaSefaz(faixa);
    if (!recusa.isEmpty())
        throw std::runtime_error(recusa.toStdString());
}

QString NomeDaSituacao(const QString& letra)
{
    if (letra == u"A")
        return QStringLiteral("autorizada");
    if (letra == u"C")
        return QStringLiteral("cancelada");
    if (letra == u"G")
        return QStringLiteral("denegada");
    // The query in RecusaFaixaDaSefaz brings only A, C, G and P, so for its rows this last name
    // stands for P.
    return QStringLiteral("em processamento");
}

} // namespace
} // namespace inutilizacao

// Returns the first refusal in the order of the checks, or an empty text when the range may go on.
// It reads only the fields and never the database.
QString RecusaFaixaInutilizacao(const FaixaInutilizacaoNFe& faixa)
{
    bool inicialOk = false;
    bool finalOk = false;
    // The conversion fails for an empty text as well as for one such as "12a", so both get the
    // same message as a field left blank.
    const qlonglong inicial = faixa.numeroInicial.trimmed().toLongLong(&inicialOk);
    const qlonglong ultimo = faixa.numeroFinal.trimmed().toLongLong(&finalOk);
    if (!inicialOk)
        return QStringLiteral("O Campo faixa inicial deve ser preenchido!");
    if (!finalOk)
        return QStringLiteral("O Campo faixa final deve ser preenchido!");
    if (faixa.serie.trimmed().isEmpty())
        return QStringLiteral("O Campo Série deve ser preenchido!");
    // Equal ends pass, which makes a range of one number.
    if (ultimo < inicial)
        return kFaixaInvertida;
    // Blanks at the ends do not count: 14 characters are refused and 15 pass.
    if (faixa.motivo.trimmed().size() < 15)
        return QStringLiteral("O Campo motivo deve ser preenchido e ter mais de 15 caracteres!");
    return {};
}

QString RecusaFaixaUtilizada(const QString& documento, const QString& serie, qlonglong quantos,
                             const std::vector<std::pair<qlonglong, QString>>& usados)
{
    // The size is tested before the used numbers, so a caller can get this refusal with an empty
    // list and without having run a query.
    if (quantos > kMaximoNumerosInutilizacao)
        return QStringLiteral("A faixa tem %1 números: uma inutilização pode ter no máximo 10.000 números!")
            .arg(quantos);
    if (usados.empty())
        return {};
    QStringList numeros;
    // At most five numbers are spelled out, the first ones in the caller's order. With seven used,
    // the text names five and ends in "e mais 2".
    for (size_t i = 0; i < usados.size() && i < 5; ++i)
        numeros << QStringLiteral("%1 (%2)").arg(usados[i].first).arg(inutilizacao::NomeDaSituacao(usados[i].second));
    if (usados.size() > 5)
        numeros << QStringLiteral("e mais %1").arg(usados.size() - 5);
    // The texts go in through one arg call, which fills the places in a single pass, so a percent
    // sign inside a value is not taken for another place.
    return QStringLiteral("Um número da faixa já foi utilizado: %1 da série %2 %3 %4. A faixa não pode ser "
                          "inutilizada!")
        .arg(documento, serie, usados.size() > 1 ? QStringLiteral("números") : QStringLiteral("número"),
             numeros.join(QStringLiteral(", ")));
}

// Binds the three spellings a series may have in the tables, for a query that names :SERIE, :CURTA
// and :LONGA. A series "01" gives "01", "1" and "001".
void ParametrosDaSerie(data::Params& params, const QString& serie)
{
    QString curta = serie;
    // The loop stops at one character, so series "000" becomes "0" and not an empty text.
    while (curta.size() > 1 && curta.startsWith(u'0'))
        curta.remove(0, 1);
    params.CreateParam(data::ftString, QStringLiteral("SERIE")).SetAsString(serie);
    params.CreateParam(data::ftString, QStringLiteral("CURTA")).SetAsString(curta);
    params.CreateParam(data::ftString, QStringLiteral("LONGA")).SetAsString(curta.rightJustified(3, u'0'));
}

// Expects a range that RecusaFaixaInutilizacao has accepted, since the conversions here do not
// report a failure.
QString RecusaFaixaDaSefaz(const FaixaInutilizacaoNFe& faixa)
{
    const qlonglong inicial = faixa.numeroInicial.trimmed().toLongLong();
    const qlonglong ultimo = faixa.numeroFinal.trimmed().toLongLong();
    const QString serie = faixa.serie.trimmed();
    // Both ends count, so 10 to 20 is 11 numbers. A range over the limit is refused before the
    // query runs.
    if (ultimo - inicial + 1 > kMaximoNumerosInutilizacao)
        return RecusaFaixaUtilizada(QStringLiteral("NF-e"), serie, ultimo - inicial + 1, {});
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(faixa.codigoEmpresa);
    ParametrosDaSerie(params, serie);
    params.CreateParam(data::ftFloat, QStringLiteral("INICIAL")).SetAsFloat(double(inicial));
    params.CreateParam(data::ftFloat, QStringLiteral("FINAL")).SetAsFloat(double(ultimo));
    // The company's own notes of model 55: a third party's notes and the
    // consumer notes have numberings of their own.
    std::vector<std::pair<qlonglong, QString>> usados;
    // A null EMITENTE counts as the company's own and a null MODELO as 55. Notes in a situation
    // outside the four listed do not block the range. The order by number makes the refusal name
    // the lowest ones.
    for (const std::vector<QVariant>& l : inutilizacao::Banco().SelectRows(
             QStringLiteral("SELECT N.NUMERO_DOCUMENTO, N.SITUACAO FROM VORNA_NFE.NOTA_FISCAL N "
                            "WHERE N.CODIGO_EMPRESA = :EMPRESA AND NVL(N.EMITENTE, 1) = 1 "
                            "AND NVL(N.MODELO, '55') = '55' AND TRIM(N.SERIE) IN (:SERIE, :CURTA, :LONGA) "
                            "AND N.NUMERO_DOCUMENTO BETWEEN :INICIAL AND :FINAL "
                            "AND N.SITUACAO IN ('A', 'C', 'G', 'P') ORDER BY N.NUMERO_DOCUMENTO"),
             params))
        usados.emplace_back(l[0].toLongLong(), l[1].toString().trimmed());
    return RecusaFaixaUtilizada(QStringLiteral("NF-e"), serie, ultimo - inicial + 1, usados);
}

// Returns SEFAZ's answer, or the recovered one when a kept file settles a range voided earlier. A
// refusal of the range, or a failure to record it, comes out as an exception instead.
core::TRetornoManager InutilizarNFeComponente(const FaixaInutilizacaoNFe& faixa, IComponenteNFe& componente)
{
    inutilizacao::ExigeFaixaValida(faixa, true);
    // The year comes from the server's clock and is kept, because the search for the stored files
    // below must use the same year and CNPJ as the request.
    const QString ano = core::DataHoraServidor().toString(QStringLiteral("yy"));
    const QString cnpj = inutilizacao::CnpjEmpresa(faixa.codigoEmpresa);
    const QString resposta = QString::fromUtf8(componente.InutilizarNF(
        {}, ano, cnpj, QStringLiteral("55"), faixa.serie.trimmed(), faixa.numeroInicial.trimmed(),
        faixa.numeroFinal.trimmed(), faixa.motivo));
    const core::TRetornoManager r = LerRetornoInutilizacao(resposta);
    if (r.codigoRetorno.trimmed() == u"102") {
        inutilizacao::GravaFaixa(faixa, r.protocolo, resposta);
    } else if (r.codigoRetorno.trimmed() == u"256") {
        // Voided already: by this company in a session that ended before
        // recording it, the proof the engine kept is recorded now.
        const QString prova = inutilizacao::ProvaGuardada(componente, ano, cnpj, faixa);
        // Without a kept proof this stays a default answer whose code is empty, which the second
        // recovery below tests for.
        const core::TRetornoManager guardada =
            prova.isEmpty() ? core::TRetornoManager() : LerRetornoInutilizacao(prova);
        // The stored proof counts only if it shows 102 with a protocol that has no row yet. The
        // caller then receives that answer, not the 256. A proof already recorded falls through,
        // and the 256 is returned.
        if (guardada.codigoRetorno.trimmed() == u"102" && !guardada.protocolo.trimmed().isEmpty() &&
            !inutilizacao::FaixaGravada(faixa.codigoEmpresa, guardada.protocolo)) {
            inutilizacao::GravaFaixa(faixa, guardada.protocolo, prova);
            return guardada;
        }
        // This very range left this engine and SEFAZ holds it voided, but
        // its homologation was lost on the way back: SEFAZ gives it no
        // more, so the range is kept with the request and this answer.
        const QString pedido = inutilizacao::ProvaGuardada(componente, ano, cnpj, faixa, QStringLiteral("-inu-env.xml"));
        // This applies only when no return code came from a stored proof and the kept text really
        // holds a voiding request. The check for an existing row keeps a second try from inserting
        // the range again.
        if (guardada.codigoRetorno.isEmpty() && pedido.contains(u"<inutNFe") && !inutilizacao::FaixaJaGravada(faixa)) {
            // Request and answer are stored as one text, and an XML declaration may stand only at
            // the very start of a document, so both are taken out before joining.
            static const QRegularExpression declaracao(QStringLiteral("<\\?xml[^>]*\\?>"));
            inutilizacao::GravaFaixa(faixa, {}, QString(pedido).remove(declaracao) + QString(resposta).remove(declaracao));
            // The copy keeps SEFAZ's code 256 and changes the description only, so a caller
            // testing for 102 does not take it for a fresh homologation.
            core::TRetornoManager registrada = r;
            registrada.descricaoRetorno = r.descricaoRetorno.trimmed() +
                                          QStringLiteral(" - a faixa foi inutilizada por esta empresa e a resposta "
                                                         "da SEFAZ se perdeu: ela fica registrada sem o protocolo.");
            return registrada;
        }
    }
    // Reached by a 102 just recorded, by a 256 that nothing above settled and by any other code,
    // for which no row is written.
    return r;
}

RespostaInutilizacaoServidor LeRespostaInutilizacaoServidor(const QString& resposta)
{
    // Success needs "|102|" and neither error word; "REJEICAO" is matched in any case, "EXCEPTION"
    // only in capitals. The error text drops up to two fields: "a,b,c" gives "c" and "a" stays
    // "a".
    if (resposta.contains(u"EXCEPTION") || resposta.contains(u"REJEICAO", Qt::CaseInsensitive) ||
        !resposta.contains(u"|102|"))
        throw std::runtime_error(inutilizacao::AposVirgula(inutilizacao::AposVirgula(resposta)).toStdString());
    // "<protocol>|102|,<message>": the protocol before the first separator,
    // the message after the first comma.
    QString texto = resposta.trimmed();
    // Turning both separators into blanks lets one search find the end of the protocol.
    // "123|102|,Aceita" becomes "123 102 ,Aceita", which gives protocol "123" and message
    // "Aceita". The trim comes first, so that a leading blank is not taken for the separator.
    texto.replace(u'|', u' ').replace(u';', u' ');
    const qsizetype espaco = texto.indexOf(u' ');
    RespostaInutilizacaoServidor r;
    r.protocolo = espaco < 0 ? texto : texto.left(espaco);
    r.mensagem = inutilizacao::AposVirgula(espaco < 0 ? QString() : texto.mid(espaco + 1));
    return r;
}

RespostaInutilizacaoServidor InutilizarNumeracaoServidor(const FaixaInutilizacaoNFe& faixa, bool servico,
                                                         const ConfiguracaoManager& configuracao)
{
    // A service range skips the authoriser's checks, since their query looks at NF-e notes of
    // model 55 only.
    inutilizacao::ExigeFaixaValida(faixa, !servico);
    ClienteManager cliente;
    cliente.Configura(configuracao);
    // The CNPJ sent comes from the configuration, while the row is kept under faixa.codigoEmpresa,
    // so the caller must pass both for the same company.
    const QString resposta = cliente.Post(
        servico ? QStringLiteral("/ManagerAPIWeb/nfse/inutiliza") : QStringLiteral("/ManagerAPIWeb/nfe/inutiliza"),
        {{QStringLiteral("Grupo"), configuracao.grupo},
         {QStringLiteral("CNPJ"), configuracao.cnpj},
         {QStringLiteral("Ano"), core::DataHoraServidor().toString(QStringLiteral("yy"))},
         {QStringLiteral("Serie"), faixa.serie.trimmed()},
         {QStringLiteral("NFIni"), faixa.numeroInicial.trimmed()},
         {QStringLiteral("NFFin"), faixa.numeroFinal.trimmed()},
         {QStringLiteral("Justificativa"), faixa.motivo}});
    // An answer that is not an acceptance throws here, so the insert below runs only for a range
    // the server reported as voided.
    const RespostaInutilizacaoServidor r = LeRespostaInutilizacaoServidor(resposta);
    inutilizacao::GravaFaixa(faixa, r.protocolo, {});
    return r;
}

} // namespace ne::edoc::nfe
