// The coupon after its issue, through the manager server: the query, the
// cancellation, the voiding of unused numbers, the e-mail, the authorised
// XML, the second copy and the preview.
#include "edoc/cupom/cupom_edoc.h"

#include "edoc/cupom/comum_cupom.h"

#include "core/u_vorna_desktop.h"
#include "edoc/componentes_fiscais.h"
#include "edoc/log_edoc.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace ne::edoc::cupom {
using namespace detalhe;
namespace {

// Carries out, for a coupon already issued, the operations that need the manager server, and
// leaves their result as a file in the session's folder or as fields of the coupon's row. The
// usual path is a request through cliente_, a check of the answer by validaException, then the
// reading of its delimited fields or the saving of what it brought. Cancelling adds a second step:
// the server is queried again, and only that answer lets the coupon be written. The methods that
// receive a tape tell their progress on it, and a file is opened for the operator only when the
// tape is watched.
QString NumeroCupom(double idCupom)
{
    // Fixed notation with no decimals keeps the id readable: 1234567 comes out as "1234567", where
    // the default format of QString::number would give "1.23457e+06".
    return QString::number(idCupom, 'f', 0);
}

// Only an access key names a file of the session's folder: nothing the
// caller passes can reach another folder.
QString ArquivoDaChave(const QString& chave, const QString& extensao)
{
    const QString k = chave.trimmed();
    // Exactly 44 characters, each from '0' to '9'. The comparison is by range because
    // QChar::isDigit would also accept digits of other scripts. A slash, a dot or a 43-digit key
    // ends in the exception below.
    bool digitos = k.size() == 44;
    for (const QChar c : k)
        digitos = digitos && c >= u'0' && c <= u'9';
    if (!digitos)
        throw std::runtime_error(
            QStringLiteral("Atenção! A chave de acesso \"%1\" não tem 44 dígitos.").arg(k).toStdString());
    const QString pasta = PastaTemporariaDaSessao();
    if (pasta.isEmpty())
        throw std::runtime_error("Atenção! Não foi possível criar a pasta temporária da sessão.");
    // The extension comes with its dot from the caller, so a key gives "<key>.pdf" or "<key>.xml"
    // and the two files of one coupon live side by side.
    return QDir(pasta).filePath(k + extensao);
}

// The server's fields after the first two delimiters: protocol, code, text.
void LeProtocoloCodigoTexto(const QString& resposta, const QString& delimitador, QString& protocolo, QString& codigo,
                            QString& texto)
{
    // With "|" as delimiter, "135|102|Texto|final" gives protocol "135", code "102" and text
    // "Texto|final". Missing fields come out empty instead of failing, since value() accepts an
    // index past the end.
    const QStringList campos = resposta.split(delimitador);
    protocolo = campos.value(0).trimmed();
    codigo = campos.value(1).trimmed();
    // The text is the last field and may hold the delimiter itself, so everything from the third
    // piece on is joined again.
    texto = campos.size() > 2 ? campos.mid(2).join(delimitador).trimmed() : QString();
}

} // namespace

// Builds the file opener for a desktop station. The methods here test abre before calling it, so a
// station that leaves it unset still gets its files, only without a viewer.
ArquivosEstacao ArquivosDoDesktop()
{
    return {.abre = [](const QString& arquivo) { return core::AbreArquivo(arquivo); }};
}

// Writes only the protocol. The letter, date, reason and user are written by setarNFCeCancelada,
// and CancelarNFCe calls both inside one transaction so that a coupon is not left cancelled
// without its protocol.
void CupomEdoc::gravarProtocoloCancelamentoCupom(double idCupom, const QString& protocolo)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID_CUPOM")).SetAsFloat(idCupom);
    params.CreateParam(data::ftString, QStringLiteral("PROTOCOLO")).SetAsString(protocolo);
    Grava(QStringLiteral("Ocorreu o seguinte erro ao atualizar no banco de dados o XML de cancelamento: "),
          QStringLiteral("UPDATE VORNA_PDV.CUPOM SET CANCELAMENTO_PROTOCOLO = :PROTOCOLO WHERE ID_CUPOM = :ID_CUPOM"),
          params);
}

// Fetches a PDF in two steps: the first request answers with what is to be downloaded, and Baixa
// then brings the file itself. Returns the full path in the session's folder. Every failure is
// thrown, so a returned path means that the download and any move both went through.
QString CupomEdoc::BaixaPdf(const QString& chave, const QString& caminho, const std::vector<ArgumentoManager>& argumentos)
{
    // The path is worked out before the first request, so a malformed key stops here and the
    // server is not asked.
    const QString arquivo = ArquivoDaChave(chave, QStringLiteral(".pdf"));
    // A failed download must not leave the key's earlier PDF to be printed.
    if (QFile::exists(arquivo) && !QFile::remove(arquivo))
        throw std::runtime_error(
            QStringLiteral("Atenção! Não foi possível apagar o arquivo anterior %1.").arg(arquivo).toStdString());
    const QString resposta = cliente_.Get(caminho, argumentos);
    // The check comes before the answer is used as the download's source, otherwise an error text
    // would be handed to Baixa as if it were one.
    validaException(resposta, cliente_.Delimitador());
    const QString baixado = cliente_.Baixa(resposta.trimmed(), chave.trimmed() + QStringLiteral(".pdf"));
    // Baixa may already have put the file in its final place, and then there is nothing to move.
    // Otherwise it is renamed, and QFile::rename does not overwrite: this relies on the earlier
    // PDF having been removed above.
    if (QFileInfo(baixado) != QFileInfo(arquivo) && !QFile::rename(baixado, arquivo))
        throw std::runtime_error(
            QStringLiteral("Atenção! Não foi possível gravar o arquivo %1.").arg(arquivo).toStdString());
    return arquivo;
}

// Tells whether the coupon's till was closed at or after the moment the coupon was created. For a
// coupon created at 10:00, a closing at 18:00 the same day counts, and one of the evening before
// does not.
bool CupomEdoc::caixaFechado(const Cupom& cupom)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("PDV")).SetAsFloat(cupom.sequencialPdv);
    params.CreateParam(data::ftDateTime, QStringLiteral("CRIACAO")).SetValue(cupom.criacao);
    // The comparison includes equality, so a closing dated exactly at the coupon's creation counts
    // as closed.
    const auto linha = banco_->SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA_PDV.FECHAMENTO "
                                                        "WHERE SEQUENCIAL_PDV = :PDV AND DATA_FECHAMENTO >= :CRIACAO"),
                                         params);
    return !linha.empty() && linha.front().toInt() > 0;
}

// ---- query ----------------------------------------------------------------------

core::TRetornoManager CupomEdoc::ConsultarNFCe(double idCupom, const QString& chave, ui::RoadLog& fita,
                                               TTipoEnvioNFCe tipo)
{
    // The tape lines carry id 0, and the coupon's id goes only to the query itself. Nothing is
    // caught here: an error in the query reaches the caller and the closing lines are not written.
    Linha(fita, 0, kTracos);
    Linha(fita, 0, QStringLiteral("Consultando NFCe..."));
    Linha(fita, 0, QStringLiteral("   Aguardando retorno da SEFAZ..."));
    const core::TRetornoManager r = consultarNFCeManager(chave, tipo, idCupom);
    Linha(fita, 0, QStringLiteral("   ") + r.descricaoRetorno);
    Linha(fita, 0, QStringLiteral("Término da Consulta."));
    Linha(fita, 0, kTracos);
    return r;
}

// ---- cancellation ---------------------------------------------------------------

bool CupomEdoc::CancelarNFCe(double idCupom, const QString& chave, const QString& justificativa, ui::RoadLog& fita,
                             const QString& usuario, TTipoEnvioNFCe tipo)
{
    const QString palavra = Palavra(tipo);
    Linha(fita, idCupom, kTracos);
    Linha(fita, idCupom, QStringLiteral("Cancelando %1...").arg(palavra));
    bool cancelado = false;
    // Read outside the try: a failure to read the coupon reaches the caller as an exception
    // instead of becoming a false.
    const Cupom cupom = LeCupom(idCupom);
    // Only the letter "A" goes on. The refusal comes before any request, so the server does not
    // hear of a coupon in another situation.
    if (cupom.situacao != u"A") {
        fita.Ask({.text = QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal de consumidor eletrônica "
                                         "na situação \"Autorizada\"!"),
                  .icon = ui::mtWarning, .buttons = ui::mbOK, .unattended = ui::mrOk});
        Linha(fita, idCupom, kTracos);
        return false;
    }
    // The coupon's own key: the server's answer then speaks of this coupon.
    const QString chaveCupom = cupom.chave.isEmpty() ? chave.trimmed() : cupom.chave;
    // True only while a transaction opened by this method is still pending. The catch below looks
    // at it to decide whether the rollback belongs here or to the caller.
    bool transacaoPropria = false;
    try {
        // Tested before the request: once the server had cancelled the coupon, refusing because of
        // a closed till would leave the two sides apart.
        if (caixaFechado(cupom))
            throw std::runtime_error("Fechamento de caixa já realizado.");
        // No transaction waits on the server: the coupon is written only
        // once the server holds it cancelled, and a break between the two is
        // healed by the re-send, which aligns a coupon the server cancelled.
        const QString dataHora = fDataServidor();
        // The date was read just before this request, so a database that cannot give it stops the
        // cancellation while nothing has yet been asked of the server.
        const QString resposta = cliente_.Post(Caminho(tipo, QStringLiteral("cancela")),
                                               {{QStringLiteral("ChaveNota"), chaveCupom},
                                                {QStringLiteral("Justificativa"), justificativa},
                                                {QStringLiteral("CNPJ"), parametros_.cnpj},
                                                {QStringLiteral("Grupo"), grupo_}});
        validaException(resposta, cliente_.Delimitador());
        core::TRetornoManager r;
        LeProtocoloCodigoTexto(resposta, cliente_.Delimitador(), r.protocoloCancelamento, r.codigoRetorno,
                               r.descricaoRetorno);
        // The message and the protocol of the cancellation request are set aside because the query
        // below replaces the whole of r.
        const QString mensagem = r.descricaoRetorno;
        const QString protocoloDoPedido = r.protocoloCancelamento;
        // The coupon's situation at the server decides, not the wording of the cancellation's
        // answer. Anything but "C" leaves the cancellation unwritten and shows the server's
        // message in red.
        r = consultarNFCeManager(chaveCupom, tipo, idCupom);
        if (r.situacao != u"C") {
            Vermelha(fita, idCupom, QStringLiteral("   ") + mensagem);
        } else {
            // The protocol of the query is preferred, and the one from the cancellation request
            // fills in when the query brings none.
            const QString protocolo =
                r.protocoloCancelamento.trimmed().isEmpty() ? protocoloDoPedido : r.protocoloCancelamento.trimmed();
            // With a transaction already open, the two updates join it and the commit stays with
            // the caller. An error is then reported by the false returned here, not by an
            // exception, so the caller must look at it before committing.
            transacaoPropria = !banco_->InTransaction();
            if (transacaoPropria)
                banco_->StartTransaction();
            setarNFCeCancelada(dataHora, justificativa, usuario, idCupom);
            gravarProtocoloCancelamentoCupom(idCupom, protocolo);
            if (transacaoPropria) {
                banco_->Commit();
                // Cleared right after the commit, so that an error in the tape line below does not
                // lead the catch to a rollback.
                transacaoPropria = false;
            }
            cancelado = true;
            Verde(fita, idCupom, QStringLiteral("   Evento Registrado e Vinculado a %1!").arg(palavra));
        }
    } catch (const std::exception& e) {
        // The rollback comes before the dialog, so the coupon's row is not held locked while the
        // message waits for an answer.
        const QString mensagem = Mensagem(e);
        if (transacaoPropria && banco_->InTransaction())
            banco_->Rollback();
        fita.Ask({.text = QStringLiteral("Ocorreu um erro durante o cancelamento do Cupom! ") + mensagem,
                  .icon = ui::mtError, .buttons = ui::mbOK, .unattended = ui::mrOk});
        Vermelha(fita, idCupom, QStringLiteral("   ") + mensagem);
    }
    Linha(fita, idCupom, kTracos);
    return cancelado;
}

// ---- voiding --------------------------------------------------------------------

core::TRetornoManager CupomEdoc::InutilizarNFCe(const QString& serie, const QString& notaInicial,
                                                const QString& notaFinal, const QString& motivo, bool mostrarExcecao,
                                                TTipoEnvioNFCe tipo)
{
    // The year goes with two digits: 2025 gives "25" and 2009 gives "09", which without the
    // padding would be "9".
    const QString ano = QString::number(ServerDate().date().year() % 100).rightJustified(2, u'0');
    const QString resposta = cliente_.Post(Caminho(tipo, QStringLiteral("inutiliza")),
                                           {{QStringLiteral("Ano"), ano},
                                            {QStringLiteral("Serie"), serie},
                                            {QStringLiteral("NFIni"), notaInicial},
                                            {QStringLiteral("NFFin"), notaFinal},
                                            {QStringLiteral("CNPJ"), parametros_.cnpj},
                                            {QStringLiteral("Justificativa"), motivo}});
    const QString d = cliente_.Delimitador();
    core::TRetornoManager r;
    LeProtocoloCodigoTexto(resposta, d, r.protocolo, r.codigoRetorno, r.descricaoRetorno);
    // The whole answer is kept because, with mostrarExcecao false, a refusal is not thrown and the
    // caller has to judge it from r.
    r.retorno_completo = resposta;
    // Code 102 is the voiding homologated: anything else is refused.
    const bool recusada = resposta.contains(QStringLiteral("EXCEPTION")) ||
                          resposta.contains(QStringLiteral("REJEICAO"), Qt::CaseInsensitive) ||
                          resposta.contains(QStringLiteral("Rejeição"), Qt::CaseInsensitive) ||
                          !resposta.contains(d + QStringLiteral("102") + d);
    // With "|" as delimiter, "135|102|Texto" is accepted because the code stands between two
    // delimiters, while a 102 loose in the text does not count. The message thrown is the answer
    // from its third field on, the same part that went to descricaoRetorno.
    if (mostrarExcecao && recusada)
        throw std::runtime_error(resposta.section(d, 2).trimmed().toStdString());
    return r;
}

// ---- e-mail ---------------------------------------------------------------------

bool CupomEdoc::EnviarEmailNFCe(double idCupom, const QString& emails, const QString& chave, ui::RoadLog& fita,
                                TTipoEnvioNFCe tipo)
{
    // No address is not an error: it returns false with no request and no line on the tape.
    if (emails.trimmed().isEmpty())
        return false;
    Linha(fita, idCupom, kTracos);
    Linha(fita, idCupom, QStringLiteral("Enviando e-mail..."));
    bool enviado = false;
    try {
        // The server reads the request as field lines: a line break in an
        // address would add a field of its own.
        if (emails.contains(u'\r') || emails.contains(u'\n'))
            throw std::runtime_error("Atenção! O e-mail informado contém quebra de linha e não foi usado.");
        const QString linhas =
            QStringLiteral("EmailDestinatario=") + emails.trimmed() + QStringLiteral("\r\nChaveNota=") + chave.trimmed();
        // Both field lines are encoded together as a single value and become the body of the
        // request. The argument list passed to Requisita stays empty.
        const QByteArray corpo = CodificaValorFormulario(linhas);
        const RespostaManager resposta = cliente_.Requisita("POST", Caminho(tipo, QStringLiteral("email")), {}, &corpo);
        // Requisita hands back the status, so it is judged here: 200 to 299 go on and the rest
        // become an exception with the number in its text.
        if (resposta.status < 200 || resposta.status > 299)
            throw std::runtime_error(
                QStringLiteral("O Manager eDoc respondeu HTTP %1 ao envio do e-mail.").arg(resposta.status).toStdString());
        // Written before the check, so that the server's words stay on the tape even when
        // validaException stops the sending.
        Linha(fita, idCupom, QStringLiteral("   ") + resposta.Texto());
        validaException(resposta.Texto(), cliente_.Delimitador());
        Linha(fita, idCupom, QStringLiteral("   E-mail enviado para: ") + emails.trimmed());
        enviado = true;
    } catch (const std::exception& e) {
        // A failure in the sending ends as a red line and a false, so the caller's work goes on
        // without the e-mail.
        Vermelha(fita, idCupom, QStringLiteral("   ") + Mensagem(e));
    }
    Linha(fita, idCupom, kTracos);
    return enviado;
}

// ---- XML ------------------------------------------------------------------------

QString CupomEdoc::RecuperarXMLNFCe(const QString& chave, ui::RoadLog& fita, double idCupom, TTipoEnvioNFCe tipo)
{
    const QString k = chave.trimmed();
    if (k.isEmpty())
        return {};
    Linha(fita, idCupom, kTracos);
    Linha(fita, idCupom, QStringLiteral("Recuperando o xml..."));
    // Worked out before the request, so a key that is not 44 digits or a missing session folder
    // stops it early.
    const QString arquivo = ArquivoDaChave(k, QStringLiteral(".xml"));
    // A single field is asked for, so the answer is the XML itself and needs no cutting by
    // delimiter. The filter takes only the authorised document of this key.
    const QString resposta = cliente_.Get(
        Caminho(tipo, QStringLiteral("consulta")),
        {{QStringLiteral("Campos"), QStringLiteral("xmldestinatario")},
         {QStringLiteral("Visao"), Visao(tipo)},
         {QStringLiteral("Filtro"),
          FiltroConsulta({{QStringLiteral("chave"), k}, {QStringLiteral("situacao"), QStringLiteral("AUTORIZADA")}}), true},
         {QStringLiteral("Limite"), QStringLiteral("100")},
         {QStringLiteral("Inicio"), QStringLiteral("0")},
         {QStringLiteral("Ordem"), QStringLiteral("handle desc")}});
    validaException(resposta, cliente_.Delimitador());
    const QString xml = limparXMLRetorno(resposta).trimmed();
    QString gravado;
    if (xml.isEmpty()) {
        Linha(fita, idCupom, QStringLiteral("  Não foi possível recuperar o xml."));
    } else {
        // QSaveFile writes aside and replaces the target only on commit, so a failed write leaves
        // an earlier XML of the same key as it was.
        QSaveFile saida(arquivo);
        // The size compared is in UTF-8 bytes, not characters: "ã" is one character and two bytes.
        const QByteArray bytes = xml.toUtf8();
        if (!saida.open(QIODevice::WriteOnly) || saida.write(bytes) != bytes.size() || !saida.commit())
            throw std::runtime_error(QStringLiteral("Atenção! Não foi possível gravar o arquivo %1.").arg(arquivo).toStdString());
        gravado = arquivo;
        Linha(fita, idCupom, QStringLiteral("   Arquivo xml gerado em: ") + QDir::toNativeSeparators(arquivo));
        // Nobody to ask: the path on the tape is the answer.
        if (fita.Watched() &&
            fita.Ask({.text = QStringLiteral("Deseja visualizar o arquivo XML referente ao cupom nº %1?").arg(NumeroCupom(idCupom)),
                      .icon = ui::mtConfirmation, .buttons = ui::mbYesNo, .unattended = ui::mrNo}) == ui::mrYes &&
            arquivos.abre)
            arquivos.abre(arquivo);
    }
    Linha(fita, idCupom, kTracos);
    return gravado;
}

// ---- second copy and preview ----------------------------------------------------

QString CupomEdoc::ImprimirNFCe(const QString& chave)
{
    return ImprimirNFe_NFCeManagerEdoc(chave, TTipoEnvioNFCe::teNFCE, QStringLiteral("R"));
}

// Saves the coupon's PDF through BaixaPdf and returns its path, or an empty string for a blank
// key. Errors of the download pass to the caller.
QString CupomEdoc::PreviewNFCe(const QString& chave, ui::RoadLog& fita)
{
    const QString k = chave.trimmed();
    if (k.isEmpty())
        return {};
    Linha(fita, 0, kTracos);
    Linha(fita, 0, QStringLiteral("  Gerando PDF..."));
    const QString arquivo = BaixaPdf(k, Caminho(TTipoEnvioNFCe::TeNFE, QStringLiteral("imprime")),
                                     {{QStringLiteral("chavenota"), k},
                                      {QStringLiteral("url"), QStringLiteral("1")},
                                      {QStringLiteral("ModoImpressao"), QStringLiteral("PDF")}});
    Linha(fita, 0, QStringLiteral("   Arquivo PDF gerado em: ") + QDir::toNativeSeparators(arquivo));
    // On an unwatched tape no viewer is opened, and the path returned is what the caller has to go
    // by.
    if (fita.Watched() && arquivos.abre)
        arquivos.abre(arquivo);
    Linha(fita, 0, kTracos);
    return arquivo;
}

} // namespace ne::edoc::cupom
