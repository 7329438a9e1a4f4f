// The NFS-e roads: send, resolve, discard and e-mail through the manager
// server.
#include "edoc/nfse/roads_nfse.h"

#include "edoc/log_edoc.h"
#include "edoc/manager_cliente.h"
#include "edoc/retornos_sefaz.h"
#include "edoc/situacao_nota.h"
#include "platform/ui/prompts.h"

#include <stdexcept>

namespace ne::edoc::nfse {
namespace {

const QString kConsultaNFSe = QStringLiteral("/ManagerAPIWeb/nfse/consulta");

QString TextoId(double id)
{
    // The cast keeps large ids in plain digits: QString::number on the double 1234567 would give
    // 1.23457e+06.
    return QString::number(qlonglong(id));
}

QString Mensagem(const std::exception& e)
{
    // The messages thrown here are made with toStdString, which yields UTF-8, so they are read
    // back as UTF-8 to keep the accents.
    return QString::fromUtf8(e.what());
}

// "Filtro=handle=..." and the like, each value encoded, the "+and+" join kept.
QString Consulta(const ClienteManager& cliente, const QString& visao, const QString& filtro, bool limiteUm = false,
                 const QStringList& campos = CamposConsultaNFSe())
{
    // visao carries the name of the view parameter, not its value: callers pass it as "visao" or
    // "Visao", and the value is TspdNFSe either way. The reply's columns follow the order of
    // campos.
    std::vector<ArgumentoManager> argumentos;
    if (limiteUm)
        argumentos.push_back({QStringLiteral("limite"), QStringLiteral("1")});
    argumentos.push_back({QStringLiteral("Campos"), campos.join(u',')});
    argumentos.push_back({visao, QStringLiteral("TspdNFSe")});
    argumentos.push_back({QStringLiteral("Filtro"), filtro, true});
    return cliente.Get(kConsultaNFSe, argumentos);
}

// The text after `abertura` up to the next `fechamento`.
QString TextoEntre(const QString& texto, const QString& abertura, const QString& fechamento)
{
    // The opening is matched without regard to case, the closing exactly. With "rps(" and ")", the
    // text "RPS(123)" gives "123"; if either mark is missing the result is empty.
    const qsizetype inicio = texto.indexOf(abertura, 0, Qt::CaseInsensitive);
    if (inicio < 0)
        return {};
    const qsizetype de = inicio + abertura.size();
    const qsizetype ate = texto.indexOf(fechamento, de);
    return ate < 0 ? QString() : texto.mid(de, ate - de).trimmed();
}

// Turns the server's situation word, or its letter, into the one-letter code that
// GravarSituacaoNFSe acts on. An unknown word comes back trimmed and matches no branch there, so
// the note's situation is left alone.
QString LetraNFSe(const QString& palavra)
{
    const QString p = palavra.trimmed().toUpper();
    if (p == u"A" || p == u"AUTORIZADA")
        return QStringLiteral("A");
    if (p == u"C" || p == u"CANCELADA")
        return QStringLiteral("C");
    if (p == u"G" || p == u"DENEGADA")
        return QStringLiteral("G");
    // Only registered at the server, never sent to the city: discard and type
    // again. A rejected note is corrected and sent again as well.
    if (p == u"D" || p == u"REGISTRADA" || p == u"REJEITADA")
        return QStringLiteral("D");
    // The city has the note and may still authorise it: never discarded.
    if (p == u"P" || p == u"PENDENTE" || p == u"ENVIADA" || p == u"RECEBIDA" || p == u"EMPROCESSAMENTO")
        return QStringLiteral("P");
    return palavra.trimmed();
}

// A dated text the writers read: "dd/mm/yyyy hh:nn:ss".
QString DataHoraNFSe(const QString& texto)
{
    const QString t = texto.trimmed();
    // A text with both T and a hyphen is taken as an ISO-style date and converted. Otherwise a
    // bare ten-character date gains midnight, and anything else, the empty text included, passes
    // through trimmed.
    if (t.contains(u'T') && t.contains(u'-'))
        return ConverteDataHoraSefaz(t);
    if (t.size() == 10)
        return t + QStringLiteral(" 00:00:00");
    return t;
}

bool RejeitadaSemChave(const ContextoNFSe& contexto, const core::TRetornoManager& r)
{
    // Tests the word and not the letter, because LetraNFSe gives D to both REGISTRADA and
    // REJEITADA and only the second calls for a key.
    return contexto.configuracao.Birigui() && r.descricaoSituacao.trimmed().toUpper() == u"REJEITADA";
}

// The key step of a Birigui note the city hall rejected: registered by hand
// when the installation allows it, otherwise the note waits in processing
// until someone registers the key at the manager server.
bool ChaveManual(ContextoNFSe& contexto, const core::TRetornoManager& r)
{
    // chaveManual may be null, which is how an installation without the key step arrives here. A
    // dialog that does not end in OK takes the same path as no key step at all.
    if (contexto.chaveManual && contexto.chaveManual->Registra(r.numero_documento, contexto.log))
        return true;
    contexto.log.Write(QStringLiteral("NFSe %1 rejeitada pela prefeitura sem a chave da nota: registre a chave "
                                      "consultada na prefeitura no Manager e-Doc e resolva a NFSe depois.")
                           .arg(r.numero_documento),
                       ui::LogColor::Red);
    return false;
}

// Reads the line, takes the key step when it asks for one, writes the note
// and its result line. `idNota`: the note a resolve asks about, for a line
// that names no integration id.
void AplicaLinha(ContextoNFSe& contexto, QString linha, QString handle, double idNota = 0)
{
    const QString delimitador = contexto.cliente.Delimitador();
    // Captures linha and idNota by reference, so calling it again after linha is replaced reads
    // the new line with the same checks and the same fallback id.
    const auto le = [&] {
        validaException(linha, delimitador);
        core::TRetornoManager r = LerRetornoNFSe(linha, delimitador);
        if (r.id_documento <= 0)
            r.id_documento = idNota;
        return r;
    };
    core::TRetornoManager r = le();
    if (RejeitadaSemChave(contexto, r)) {
        if (ChaveManual(contexto, r)) {
            // The paths that know no handle pass an empty one, so it is looked up by the
            // integration id just read.
            if (handle.isEmpty())
                handle = BuscarHandleNFSe(contexto.cliente, contexto.configuracao, r.id_documento);
            contexto.cliente.Post(QStringLiteral("/ManagerAPIWeb/nfse/resolve"),
                                  {{QStringLiteral("NomeCidade"), contexto.configuracao.NomeCidadeComUf()},
                                   {QStringLiteral("Handle"), handle}});
            // The reply to the resolve call is not used. The row is queried again because its
            // situation may have changed once the key was registered.
            linha = ConsultarNFSePorHandle(contexto.cliente, handle);
            r = le();
        }
        // True when no key was registered or when the row still says REJEITADA afterwards. Without
        // this change the letter would be D, and GravarSituacaoNFSe would discard the note at the
        // server; as P it stays there and can be resolved later.
        if (RejeitadaSemChave(contexto, r)) {
            r.situacao = QStringLiteral("P");
            r.descricaoSituacao = QStringLiteral("Processamento");
        }
    }
    // Written before it is shown: if the write raises, no result line appears and the caller logs
    // the error instead.
    GravarSituacaoNFSe(contexto, r);
    ExibirRetornoDocumento(contexto.log, r, QStringLiteral("NFS-e"));
}

void AvisoSelecao(ContextoNFSe& contexto, const QString& texto)
{
    contexto.log.Ask({.text = texto, .icon = ui::mtWarning, .buttons = ui::mbOK});
}

} // namespace

// The order is a contract with LerRetornoNFSe, which reads these eleven columns by position. Add
// or move a column in both places.
QStringList CamposConsultaNFSe()
{
    return {QStringLiteral("nprotocolo"),     QStringLiteral("idintegracao"), QStringLiteral("motivo"),
            QStringLiteral("situacao"),       QStringLiteral("envemail"),     QStringLiteral("email"),
            QStringLiteral("dtCancelamento"), QStringLiteral("dtAutorizacao"), QStringLiteral("nrps"),
            QStringLiteral("serie"),          QStringLiteral("nprotcanc")};
}

// Splits one reply line into the record that the writers and the log use. The integration id is
// kept as text in chaveAcesso and, when it is a whole number, also as id_documento; otherwise
// id_documento is not set here and AplicaLinha may supply it.
core::TRetornoManager LerRetornoNFSe(const QString& linha, const QString& delimitador)
{
    // A line without the delimiter cannot be a row of columns, so its text is raised as the
    // server's message. The test for an empty delimiter comes first because contains is true for
    // an empty string.
    if (delimitador.isEmpty() || !linha.contains(delimitador))
        throw std::runtime_error(
            (QStringLiteral("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! \n") +
             linha.trimmed())
                .toStdString());
    QStringList campos = QString(linha).remove(u'\r').split(delimitador);
    // Pads short lines so that the fixed indexes up to 10 exist: a line with four columns gets
    // seven empty ones.
    while (campos.size() < 11)
        campos << QString();
    core::TRetornoManager r;
    r.protocolo = campos[0].trimmed();
    r.chaveAcesso = campos[1].trimmed();
    r.descricaoRetorno = campos[2].trimmed();
    r.descricaoSituacao = campos[3].trimmed();
    r.situacao = LetraNFSe(campos[3]);
    r.eMailEnviado = campos[4].trimmed();
    r.destinatariosEmail = campos[5].trimmed();
    r.dataCancelamento = DataHoraNFSe(campos[6]);
    r.dataAutorizacao = DataHoraNFSe(campos[7]);
    r.numero_documento = campos[8].trimmed();
    r.serie_documento = campos[9].trimmed();
    r.protocoloCancelamento = campos[10].trimmed();
    r.retorno_completo = linha;
    bool ok = false;
    const qlonglong id = r.chaveAcesso.toLongLong(&ok);
    if (ok)
        r.id_documento = double(id);
    // With no reason given, the situation word stands in, so that the result still has a
    // description.
    if (r.descricaoRetorno.isEmpty())
        r.descricaoRetorno = r.descricaoSituacao;
    return r;
}

bool NFSeEncontrada(const QString& resposta)
{
    // Looks for the word anywhere and in any case, so a reply such as "Nenhum registro" counts as
    // not found.
    return !resposta.toUpper().contains(QStringLiteral("NENHUM"));
}

QString ConsultarNFSePorHandle(const ClienteManager& cliente, const QString& handle)
{
    return Consulta(cliente, QStringLiteral("visao"), FiltroConsulta({{QStringLiteral("handle"), handle}}));
}

QString ConsultarNFSePorIntegracao(const ClienteManager& cliente, double idNota)
{
    return Consulta(cliente, QStringLiteral("visao"), FiltroConsulta({{QStringLiteral("idintegracao"), TextoId(idNota)}}));
}

// Finds a note by issuer, RPS number and series, for when its integration id is not known or gives
// no result.
QString ConsultarNFSePorRps(const ClienteManager& cliente, const ConfiguracaoNFSe& configuracao, const QString& numero,
                            const QString& serie)
{
    return Consulta(cliente, QStringLiteral("Visao"),
                    FiltroConsulta({{QStringLiteral("cnpj"), configuracao.cnpj},
                                    {QStringLiteral("nrps"), numero},
                                    {QStringLiteral("serie"), serie}}));
}

// Asks for one row and the single column handle, so the trimmed reply is itself the handle. It
// raises when there is no such note, so callers never go on with a "not found" text as a handle.
QString BuscarHandleNFSe(const ClienteManager& cliente, const ConfiguracaoNFSe& configuracao, double idNota)
{
    const QString resposta = Consulta(cliente, QStringLiteral("Visao"),
                                      FiltroConsulta({{QStringLiteral("cnpj"), configuracao.cnpj},
                                                      {QStringLiteral("idintegracao"), TextoId(idNota)}}),
                                      true, {QStringLiteral("handle")});
    validaException(resposta, cliente.Delimitador());
    if (!NFSeEncontrada(resposta))
        throw std::runtime_error((QStringLiteral("NFSe não encontrada no Manager e-Doc! CNPJ ") + configuracao.cnpj +
                                  QStringLiteral("Código Integração: ") + TextoId(idNota))
                                     .toStdString());
    return resposta.trimmed();
}

void DescartarNFSe(const ClienteManager& cliente, const ConfiguracaoNFSe& configuracao, double idNota)
{
    try {
        const QString handle = BuscarHandleNFSe(cliente, configuracao, idNota);
        validaException(cliente.Post(QStringLiteral("/ManagerAPIWeb/nfse/descarta"),
                                     {{QStringLiteral("NomeCidade"), configuracao.NomeCidadeServidor()},
                                      {QStringLiteral("handle"), handle}}),
                        cliente.Delimitador());
    } catch (const std::exception& e) {
        // Adds the context and raises again, which stops GravarSituacaoNFSe before it puts the
        // note back to typing.
        throw std::runtime_error("Problemas ao descartar NFse do Manager e-Doc!" + std::string(e.what()));
    }
}

// Carries the letter over to the local note through the matching writer. Only C and D do more than
// that: C also runs the cancellation hook when one is set, and D also discards the note at the
// server.
void GravarSituacaoNFSe(const ContextoNFSe& contexto, const core::TRetornoManager& r)
{
    const double id = r.id_documento;
    // Without an id there is no local note to write to; AplicaLinha still shows the result line
    // afterwards.
    if (id <= 0)
        return;
    if (r.situacao == u"A") {
        SetarNFeAutorizada(id, r);
    } else if (r.situacao == u"G") {
        SetarNFeDenegada(id);
    } else if (r.situacao == u"P") {
        SetarNFeProcessamento(id);
    } else if (r.situacao == u"C") {
        // The line's key field is the integration id: the note's own key stays.
        SetarNFeCancelada(id);
        if (contexto.ganchos.notaCancelada)
            contexto.ganchos.notaCancelada(id, r);
    } else if (r.situacao == u"D") {
        // The discard comes first: if it fails, the exception leaves the note's situation
        // unchanged, so it is not reopened for typing while the server still holds it.
        DescartarNFSe(contexto.cliente, contexto.configuracao, id);
        SetarNFeDigitacao(id);
    }
}

// Answers the refusal text, or nothing when the selection may go on. One note in the wrong
// situation refuses the whole selection. The limit applies to sending only: 50 notes pass, 51 do
// not.
std::optional<QString> VerificaSelecaoNFSe(const std::vector<NotaNFSe>& notas, OperacaoNFSe operacao)
{
    if (notas.empty())
        return QStringLiteral("Atenção! Selecione uma nota para prosseguir! ");
    if (operacao == OperacaoNFSe::Envio && notas.size() > 50)
        return QStringLiteral("Atenção! Envio não permitido, selecione no máximo 50 NFe´s");
    const QString exigida = operacao == OperacaoNFSe::Envio ? QStringLiteral("D") : QStringLiteral("P");
    for (const NotaNFSe& n : notas)
        if (n.situacao != exigida)
            return operacao == OperacaoNFSe::Envio
                       ? QStringLiteral("Atenção! Somente é permitido enviar NFe em Digitação!\n"
                                        "Utilize o botão resolver caso tenha NFe em Processamento.")
                       : QStringLiteral("Atenção! Somente é permitido resolver NFe em Processamento!\n"
                                        "Utilize o botão enviar caso tenha NFe em Digitação.");
    return std::nullopt;
}

// The refusal is shown and nothing is sent. An error that stops the batch is logged here and also
// skips the boletos hook, while errors on single reply lines are caught inside the batch and do
// not.
void EnviarNFSe(ContextoNFSe& contexto, std::vector<NotaNFSe>& notas)
{
    if (const auto recusa = VerificaSelecaoNFSe(notas, OperacaoNFSe::Envio)) {
        AvisoSelecao(contexto, *recusa);
        return;
    }
    try {
        EnviarLoteNFSe(contexto, notas);
        contexto.log.Write(QString());
        if (contexto.ganchos.boletosAposEnvio)
            contexto.ganchos.boletosAposEnvio(notas, contexto.log);
    } catch (const std::exception& e) {
        contexto.log.Write(Mensagem(e), ui::LogColor::Red);
    }
}

// Builds one batch from the selected notes, posts it, then handles the reply line by line. Errors
// while building or posting go to the caller; from the reply onwards each line is on its own.
void EnviarLoteNFSe(ContextoNFSe& contexto, std::vector<NotaNFSe>& notas)
{
    contexto.log.Write(QStringLiteral("Montando lote de envio NFSe..."));
    QStringList lote = CabecalhoLoteNFSe(contexto.configuracao);
    for (NotaNFSe& nota : notas) {
        // Set before the batch is built and posted. If a later step fails, the note is already P,
        // which is what ResolverNFSe accepts; if the server does not know it, the resolve puts it
        // back to typing.
        SetarNFeProcessamento(nota.idNotaFiscal);
        nota.situacao = QStringLiteral("P");
        // Runs before GerarNFSe and before the log line below, which reads the note's number.
        AtualizarNumeracaoNota(nota);
        lote << GerarNFSe(nota.idNotaFiscal, contexto.configuracao, contexto.impressora);
        contexto.log.Write(QStringLiteral("NFSe ") + nota.numeroDocumento + QStringLiteral(" adicionada ao lote."));
    }
    contexto.log.Write(QStringLiteral("Enviando Lote...aguardando retorno..."));
    const QString resposta =
        contexto.cliente.Post(QStringLiteral("/ManagerAPIWeb/nfse/envia"), {{QStringLiteral("arquivo"), tx2::Texto(lote)}});
    const QString delimitador = contexto.cliente.Delimitador();
    for (QString linha : resposta.split(u'\n')) {
        linha.remove(u'\r');
        try {
            if (linha.contains(QStringLiteral("EspdManNFSeJaExiste"), Qt::CaseInsensitive)) {
                // The server already has that RPS: its own line answers.
                const QString rps = TextoEntre(linha, QStringLiteral("rps("), QStringLiteral(")"));
                const QString serie = TextoEntre(linha, QStringLiteral("série("), QStringLiteral(")"));
                // No handle and no note id are passed, so the note to update is found only through
                // the integration id in the queried row.
                AplicaLinha(contexto, ConsultarNFSePorRps(contexto.cliente, contexto.configuracao, rps, serie), QString());
                continue;
            }
            // A failure the server put on the line is shown, whether or not it
            // carries a handle.
            validaException(linha, delimitador);
            // The handle is the text before the first delimiter: with ";" as delimiter, "4711;77"
            // gives "4711".
            const qsizetype fim = linha.indexOf(delimitador);
            const QString handle = fim < 0 ? QString() : linha.left(fim).trimmed();
            // The first line without a handle, such as the empty piece after a final line break,
            // ends the reading; lines after it are not looked at.
            if (handle.isEmpty())
                break;
            // For Birigui the resolve is requested before the query below, so that the row is read
            // after the server has handled it.
            if (contexto.configuracao.Birigui())
                contexto.cliente.Post(QStringLiteral("/ManagerAPIWeb/nfse/resolve"),
                                      {{QStringLiteral("NomeCidade"), contexto.configuracao.NomeCidadeComUf()},
                                       {QStringLiteral("Handle"), handle}});
            AplicaLinha(contexto, ConsultarNFSePorHandle(contexto.cliente, handle), handle);
        } catch (const std::exception& e) {
            // Caught inside the loop, so one failed line does not keep the remaining ones from
            // being applied.
            contexto.log.Write(Mensagem(e), ui::LogColor::Red);
        }
    }
}

void ResolverNFSe(ContextoNFSe& contexto, const std::vector<NotaNFSe>& notas)
{
    if (const auto recusa = VerificaSelecaoNFSe(notas, OperacaoNFSe::Resolucao)) {
        AvisoSelecao(contexto, *recusa);
        return;
    }
    try {
        ResolverLoteNFSe(contexto, notas);
        contexto.log.Write(QString());
    } catch (const std::exception& e) {
        contexto.log.Write(Mensagem(e), ui::LogColor::Red);
    }
}

// Looks each note up at the server, first by integration id and then by RPS number and series, and
// applies the row found. A note that neither lookup finds goes back to typing so that it can be
// sent again. Each note has its own catch, so the rest continue after an error.
void ResolverLoteNFSe(ContextoNFSe& contexto, const std::vector<NotaNFSe>& notas)
{
    const QString delimitador = contexto.cliente.Delimitador();
    contexto.log.Write(QStringLiteral("Resolvendo..."));
    for (const NotaNFSe& nota : notas) {
        try {
            contexto.log.Write(QStringLiteral("NFSe ") + nota.numeroDocumento);
            contexto.log.Write(QStringLiteral("Consultando primeira tentativa..."));
            QString resposta = ConsultarNFSePorIntegracao(contexto.cliente, nota.idNotaFiscal);
            // An error raised here or in the second lookup goes to the catch, past the step that
            // reopens the note: a failed query must not count as "not found".
            validaException(resposta, delimitador);
            if (!NFSeEncontrada(resposta)) {
                contexto.log.Write(QStringLiteral("  NFSe não localizada..."));
                contexto.log.Write(QStringLiteral("Consultando segunda tentativa......"));
                resposta = ConsultarNFSePorRps(contexto.cliente, contexto.configuracao, nota.numeroDocumento, nota.serie);
                validaException(resposta, delimitador);
            }
            if (NFSeEncontrada(resposta)) {
                contexto.log.Write(QStringLiteral("Resolvendo NFSe..."));
                // Only the first row of the reply is used. The note's own id goes along for a row
                // that has no usable integration id.
                AplicaLinha(contexto, resposta.section(u'\n', 0, 0).remove(u'\r'), QString(), nota.idNotaFiscal);
            } else {
                // Reached only after both lookups were answered without a match.
                SetarNFeDigitacao(nota.idNotaFiscal);
                contexto.log.Write(QStringLiteral("  NFSe não localizada, envie-a novamente..."));
            }
        } catch (const std::exception& e) {
            contexto.log.Write(Mensagem(e), ui::LogColor::Red);
        }
    }
}

// Collects the numbers of the refused notes so that one message names them all. Only the first
// letter counts, so both "A" and "AUTORIZADA" pass, while an empty situation is refused.
std::optional<QString> VerificaSelecaoEmailNFSe(const std::vector<NotaNFSe>& notas)
{
    QStringList recusadas;
    for (const NotaNFSe& n : notas)
        if (!n.situacao.startsWith(u'A') && !n.situacao.startsWith(u'C'))
            recusadas << n.numeroDocumento;
    if (!recusadas.isEmpty())
        return QStringLiteral("Para a(s) NFSe(s) ") + recusadas.join(u',') +
               QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
                              "NFSes Autorizadas ou Canceladas! ");
    if (notas.empty())
        return QStringLiteral("Atenção! Selecione uma NFS-e para prosseguir! ");
    return std::nullopt;
}

void ReenviarEmailsNFSe(ContextoNFSe& contexto, const std::vector<NotaNFSe>& notas)
{
    if (const auto recusa = VerificaSelecaoEmailNFSe(notas)) {
        AvisoSelecao(contexto, *recusa);
        return;
    }
    // Nobody watching: the run was asked for, so it mails.
    if (contexto.log.Ask({.text = QStringLiteral("Deseja reenviar o email da NFS-e?"),
                          .icon = ui::mtConfirmation,
                          .buttons = ui::mbYesNo,
                          .unattended = ui::mrYes}) != ui::mrYes)
        return;
    // Reached only on a yes, whether given by the user or taken as the unattended answer.
    EnviarEmailsNFSe(contexto, notas);
}

// Needs no catch of its own, because EnviarEmailNFSe logs its errors and the next note still gets
// its turn.
void EnviarEmailsNFSe(ContextoNFSe& contexto, const std::vector<NotaNFSe>& notas)
{
    for (const NotaNFSe& nota : notas)
        EnviarEmailNFSe(contexto, nota);
}

// Sends one request per registered address. The try surrounds the whole loop, so an error on one
// address also ends the sending to that note's remaining addresses, while those already mailed
// keep their green line in the log.
void EnviarEmailNFSe(ContextoNFSe& contexto, const NotaNFSe& nota)
{
    ui::RoadLog& log = contexto.log;
    try {
        const QString assunto = QStringLiteral("Envio de Nota de Serviço Eletronica - ") + nota.numeroDocumento;
        const QString texto =
            QStringLiteral("Segue em anexo o XML e o PDF da Nota de Servico Eletronica, numero documento: ") +
            nota.numeroDocumento;
        log.Write(QStringLiteral("Configurando envio de email..."));
        log.Write(QStringLiteral("Carregando parâmetros..."));
        const QStringList emails = EmailsFaturamentoNFSe(nota.idEntidadeDestinatario);
        // A recipient without an address is reported in red and skipped before the server is
        // contacted.
        if (emails.isEmpty()) {
            log.Write(QStringLiteral("Não existe email cadastrado para destinatário: ") + nota.nomeDestinatario +
                          QStringLiteral(", nota :") + nota.numeroDocumento,
                      ui::LogColor::Red);
            return;
        }
        const QString delimitador = contexto.cliente.Delimitador();
        for (const QString& email : emails) {
            const QStringList linhas{
                QStringLiteral("EmailTomador=") + email,
                QStringLiteral("Handle=") + BuscarHandleNFSe(contexto.cliente, contexto.configuracao, nota.idNotaFiscal),
                QStringLiteral("CNPJ=") + contexto.configuracao.cnpj,
                QStringLiteral("NomeCidade=") + contexto.configuracao.cidade,
                QStringLiteral("Assunto=") + assunto,
                QStringLiteral("Texto=") + texto};
            // The server reads the whole text as one encoded form line.
            const QByteArray corpo = CodificaValorFormulario(linhas.join(QStringLiteral("\r\n")));
            log.Write(QStringLiteral("Enviando email..."));
            const RespostaManager resposta =
                contexto.cliente.Requisita("POST", QStringLiteral("/ManagerAPIWeb/nfse/email"), {}, &corpo);
            // Requisita hands back the status together with the body, so the status is checked
            // here: 200 to 299 go on, and anything else is raised with its code.
            if (resposta.status < 200 || resposta.status > 299)
                throw std::runtime_error(
                    QStringLiteral("O Manager eDoc respondeu HTTP %1.").arg(resposta.status).toStdString());
            log.Write(QStringLiteral("Recuperando retorno..."));
            validaException(resposta.Texto(), delimitador);
            // The "OK," mark is taken out before display: "OK,Enviado" for note 12 starts the line
            // as "Enviado! Nota: 12".
            log.Write(QString(resposta.Texto()).remove(QStringLiteral("OK,")) + QStringLiteral("! Nota: ") +
                          nota.numeroDocumento + QStringLiteral(" ! Destinatário :") + nota.nomeDestinatario,
                      ui::LogColor::Green);
        }
    } catch (const std::exception& e) {
        log.Write(Mensagem(e), ui::LogColor::Red);
    }
}

} // namespace ne::edoc::nfse
