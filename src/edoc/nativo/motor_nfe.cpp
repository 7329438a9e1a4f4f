/*
 * Turns a TX2 lot into NFe XML, signs it, validates it, exchanges it with SEFAZ and files the
 * outcome, and does the same for cancellations, number voiding and EPEC events. A lot passes
 * through conversion, signing and sending in that order; conversion leaves each note's TX2 in
 * memory and the later steps attach it again by access key. Sending stores the signed note before
 * the call, so that an answer, even one fetched by a later session, can be joined to the bytes
 * that were signed. The files in the folder are the state that outlives the object: "-env.xml"
 * feeds the joining, "-epec.xml" makes signing reuse a registered note, and "-nfe.xml" feeds the
 * DANFE.
 */
#include "edoc/nativo/motor_nfe.h"

#include "edoc/danfe.h"
#include "edoc/nativo/escritor_nfe.h"
#include "edoc/nativo/esquemas.h"
#include "edoc/nativo/lote_tx2.h"
#include "platform/net/net_error.h"
#include "platform/net/xml_signature.h"
#include "platform/util/settings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <pugixml.hpp>

#include <cstring>

namespace ne::edoc::nativo {

namespace {

// The NFe elements of a lot as they were written, byte for byte, so that
// their signatures hold.
std::vector<NotaNFe> NotasDoLote(const QByteArray& xml)
{
    // The key is read from the Id attribute as it is spelled here, with double quotes and exactly
    // 44 digits; a note written otherwise yields an empty key and is refused below.
    static const QRegularExpression chave(QStringLiteral("Id=\"NFe(\\d{44})\""));
    static const QRegularExpression numero(QStringLiteral("<nNF>(\\d+)</nNF>"));
    std::vector<NotaNFe> notas;
    qsizetype inicio = 0;
    while ((inicio = xml.indexOf("<NFe", inicio)) >= 0) {
        // "<NFe" is also the start of longer element names, so the next character decides: "<NFe>"
        // and "<NFe xmlns=..." are notes, anything else is stepped over by the 4 characters just
        // matched. The '\0' stands in when the text ends right after the match.
        const char depois = xml.size() > inicio + 4 ? xml[inicio + 4] : '\0';
        if (depois != ' ' && depois != '>') {
            inicio += 4;
            continue;
        }
        const qsizetype fim = xml.indexOf("</NFe>", inicio);
        if (fim < 0)
            break;
        NotaNFe nota;
        // The 6 is the length of "</NFe>", so the closing tag stays in the note: with inicio 10
        // and fim 200 the slice is 196 bytes long and ends at 206, where the next search starts.
        nota.xml = xml.mid(inicio, fim + 6 - inicio);
        const QString texto = QString::fromUtf8(nota.xml);
        nota.chave = chave.match(texto).captured(1);
        nota.numero = numero.match(texto).captured(1);
        // The key names the files, indexes the maps and picks the SEFAZ service, so a note without
        // one cannot go any further.
        if (nota.chave.isEmpty())
            throw ErroNFe("NF-e sem chave de acesso no lote");
        notas.push_back(std::move(nota));
        inicio = fim + 6;
    }
    // Callers take front() and back() of the result without asking, which holds because an empty
    // list is never returned.
    if (notas.empty())
        throw ErroNFe("Lote sem NF-e");
    return notas;
}

// Reads the digest of the first DigestValue in the signed note, with or without a namespace
// prefix. The result is empty when there is none; GravaProcessadas compares it with the digVal of
// the protocol.
QString DigestValue(const QByteArray& notaAssinada)
{
    static const QRegularExpression digest(QStringLiteral("<(?:\\w+:)?DigestValue>([^<]*)<"));
    return digest.match(QString::fromUtf8(notaAssinada)).captured(1).trimmed();
}

// Compares names regardless of prefix: "ds:Signature" gives "Signature". The pointer leads into
// the node's own name, so it must not outlive the document.
const char* NomeLocal(const pugi::xml_node& no)
{
    const char* nome = no.name();
    const char* doisPontos = std::strchr(nome, ':');
    return doisPontos ? doisPontos + 1 : nome;
}

// Looks at direct children and returns the first match. A missing child gives a null node, which
// pugixml lets you query further, so chains such as Filho(Filho(x, "a"), "b").child_value() end in
// an empty string and need no checks between.
pugi::xml_node Filho(const pugi::xml_node& no, const char* nome)
{
    for (auto filho : no.children())
        if (std::strcmp(NomeLocal(filho), nome) == 0)
            return filho;
    return {};
}

// The service of a note's emission form (tpEmis, the 35th digit of its key):
// the virtual authorisers for the contingencies SVC-AN (6) and SVC-RS (7).
net::ServicoStatus ServicoDaEmissao(const QString& chave)
{
    // In the key, 2 digits of state, 4 of year and month, 14 of CNPJ, 2 of model, 3 of series and
    // 9 of number come first, 34 in all, hence index 34. The length is tested before indexing; a
    // key of another length falls to the Normal service.
    const QChar tpEmis = chave.size() == 44 ? chave[34] : QChar();
    return tpEmis == u'6'   ? net::ServicoStatus::SVCAN
           : tpEmis == u'7' ? net::ServicoStatus::SVCRS
                            : net::ServicoStatus::Normal;
}

// The answers that close a note: authorised (100, 150) or denied.
bool FechaNota(const QString& cStat)
{
    // GravaProcessadas writes a processed file for these codes, the denials included, and passes
    // over the protocols of any other code.
    static const QStringList codigos{"100", "150", "110", "205", "301", "302", "303"};
    return codigos.contains(cStat);
}

QByteArray Texto(const pugi::xml_node& no)
{
    // pugixml hands its output over in pieces, so each call has to append to what came before.
    struct Saida : pugi::xml_writer {
        QByteArray texto;
        void write(const void* dados, size_t tamanho) override
        {
            texto.append(static_cast<const char*>(dados), qsizetype(tamanho));
        }
    } saida;
    // Raw format adds no indentation or line breaks. Whitespace added inside an element that SEFAZ
    // signed would change the content its signature covers.
    no.print(saida, "", pugi::format_raw);
    return saida.texto;
}

// Only a key of 44 digits names a file; the file is written beside its final
// name and renamed, so that no reader ever sees half of it.
void GravaInteiro(const QString& pasta, const QString& nome, const QByteArray& conteudo)
{
    // Names such as "<key>-env.xml" pass; a path separator does not, so the file stays in the
    // folder given. The voiding files start with "ID" and would be refused, which is why
    // InutilizarNF writes them itself.
    static const QRegularExpression nomeDeChave(QStringLiteral("^\\d{44}-[a-z]+\\.xml$"));
    if (!nomeDeChave.match(nome).hasMatch())
        throw ErroNFe(QStringLiteral("Nome de arquivo recusado: %1").arg(nome).toStdString());
    QDir().mkpath(pasta);
    QSaveFile arquivo(QDir(pasta).filePath(nome));
    // The three steps must run in this order and the first failure stops the rest. Without a
    // commit QSaveFile drops its temporary file, and an earlier file of the same name stays as it
    // was.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size() || !arquivo.commit())
        throw ErroNFe(QStringLiteral("Não foi possível gravar %1: %2")
                          .arg(QDir::toNativeSeparators(arquivo.fileName()), arquivo.errorString())
                          .toStdString());
}

// A homologated voiding (102) answered as the document the company keeps:
// ProcInutNFe, the signed request with SEFAZ's answer; any other answer as
// SEFAZ gave it.
QByteArray ComProcessoDaInutilizacao(const QByteArray& resposta, const QByteArray& inutNFeAssinado)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(resposta.constData(), size_t(resposta.size())))
        return resposta;  // the reader of the answer tells the road
    const auto ehRetInut = [](const pugi::xml_node& no) { return std::strcmp(NomeLocal(no), "retInutNFe") == 0; };
    const pugi::xml_node raiz = doc.document_element();
    // find_node searches below a node and not the node itself, so the root is tested first; the
    // element may be the root or lie inside a wrapper.
    const pugi::xml_node retInut = ehRetInut(raiz) ? raiz : raiz.find_node(ehRetInut);
    // When retInutNFe is absent the chain of null nodes gives an empty code, which differs from
    // 102, so the answer goes back as it came.
    if (QString::fromUtf8(Filho(Filho(retInut, "infInut"), "cStat").child_value()).trimmed() != QLatin1String("102"))
        return resposta;
    // Copying from the element's start leaves out any XML declaration before it, since a second
    // declaration in the middle of the file would make it malformed.
    const qsizetype inicio = inutNFeAssinado.indexOf("<inutNFe");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
           "versao=\"4.00\">" + inutNFeAssinado.mid(inicio) + Texto(retInut) + "</ProcInutNFe>";
}

} // namespace

// The parameter is copied into config_ and then moved into cliente_. This relies on config_ being
// declared before cliente_ in the class: members are initialised in declaration order, and
// swapping them would copy from a moved-from object.
MotorNFe::MotorNFe(net::ConfiguracaoSefaz configuracao) : config_(configuracao), cliente_(std::move(configuracao)) {}

QString MotorNFe::DiretorioXmlDestinatario() const
{
    // Qt builds AppDataLocation from the organisation and application names, so a change of either
    // moves this default, and notes kept in the former folder are no longer found.
    const QString padrao =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("nfe"));
    return InstallationSetting("NE_NFE_PASTA_XML", QStringLiteral("nfe/pasta_xml"), padrao);
}

// A key that the last conversion did not write, such as one of a lot converted in another session,
// gets a null pointer, so tx2 has to be treated as optional.
void MotorNFe::ComTx2(std::vector<NotaNFe>& notas) const
{
    for (NotaNFe& nota : notas)
        nota.tx2 = tx2DasNotas_.value(nota.chave);
}

QByteArray MotorNFe::ConverterLoteParaXml(const QString& loteTX2)
{
    const auto& leiaute = LeiauteEscrita::NFe400();
    LoteTX2 lote;
    // Reading errors of the TX2 become ErroNFe with the same text, so that callers see this
    // engine's own error type.
    try {
        lote = LerLoteTX2(loteTX2, leiaute.Dicionario());
    } catch (const ErroLoteTX2& e) {
        throw ErroNFe(e.what());
    }
    const auto notas = EscreveNotasNFe(lote, leiaute);
    // Cleared after the whole lot has been written: a conversion that throws leaves the previous
    // lot's entries in place, and a successful one replaces them instead of adding to them.
    tx2DasNotas_.clear();
    for (const NotaNFe& nota : notas)
        tx2DasNotas_.insert(nota.chave, nota.tx2);
    // The lot number and the asynchronous flag given here do not bind the sending: Envia takes the
    // notes out of this envelope and builds a new one with its own lot and mode.
    return EnvelopeEnviNFe(lote.numeroLote.isEmpty() ? QStringLiteral("1") : lote.numeroLote, false, notas);
}

// Signs each note on its own and rebuilds the text as the part before the first note, the notes
// back to back, and the part after the last. Whatever stood between two notes is not carried over.
// A note already registered in EPEC is put in as it was stored, in place of the one received.
QByteArray MotorNFe::AssinarNota(const QByteArray& xml)
{
    if (!config_.certificado)
        throw ErroNFe("Certificado digital não configurado para a empresa.");
    auto notas = NotasDoLote(xml);
    ComTx2(notas);
    // Both offsets are taken while the notes still hold their unsigned text, because signing
    // changes their length. With a head of 100 bytes and two adjacent notes of 500, inicio is 100
    // and fim is 1100; left(100) and mid(1100) then give the head and the tail.
    const qsizetype inicio = xml.indexOf(notas.front().xml);
    const qsizetype fim = xml.lastIndexOf(notas.back().xml) + notas.back().xml.size();
    // A note SEFAZ registered in EPEC already travels with its DANFE: what it
    // receives later is that note as it was signed, never signed anew.
    std::vector<bool> jaAssinada;
    for (auto& nota : notas) {
        // Two things are needed to reuse a note: the "-epec.xml" that proves the registration and
        // the signed bytes themselves. If the bytes are not found the array is empty and the note
        // takes the signing branch.
        const QByteArray registrada = RegistradaEmEpec(nota.chave) ? NotaAssinada(nota.chave) : QByteArray();
        jaAssinada.push_back(!registrada.isEmpty());
        if (!registrada.isEmpty()) {
            nota.xml = registrada;
        } else {
            // AssinaNotas works on a vector, so the note goes in as a list of one. Handing over
            // the whole lot would also sign the notes that must stay as registered.
            std::vector<NotaNFe> uma{nota};
            AssinaNotas(uma, *config_.certificado);
            nota.xml = uma.front().xml;
        }
    }
    // Kept as "the note as sent" (a contingency note prints from it before
    // its protocol) unless the schema refuses it: a refused note never takes
    // that name, and the send tells why it was refused. Without the schemas
    // at hand nothing is refused here; the send cannot go without them.
    bool valido = true;
    // The envelope is built for the check alone and then dropped. The verdict covers the whole
    // lot: if one note of three is refused, none of the three is kept.
    try {
        ValidaEnviNFe(EnvelopeEnviNFe(QStringLiteral("1"), false, notas), notas);
    } catch (const ErroNFe&) {
        valido = false;
    } catch (const ErroEsquema&) {
    }
    QByteArray assinado = xml.left(inicio);
    for (std::size_t i = 0; i < notas.size(); ++i) {
        // jaAssinada runs parallel to notas, one entry per note in the same order. A reused note
        // came out of the store, so it is not written back.
        if (valido && !jaAssinada[i])
            GuardaNotaAssinada(notas[i]);
        assinado += notas[i].xml;
    }
    return assinado + xml.mid(fim);
}

// The template is defined here and not in the header, so it can be used by this source file alone;
// a call from another one would not link.
template <typename Chamada>
QByteArray MotorNFe::ChamaSefaz(const char* servico, Chamada chamada)
{
    try {
        return chamada();
    } catch (const net::ENetError& e) {
        // Other network failures go on with their own type and message; the bare throw keeps the
        // original exception object.
        if (e.kind() != net::ENetError::Kind::Timeout)
            throw;
        // The kind stays Timeout, so callers that test it still recognise the case; only the
        // message changes. Adding 999 rounds the seconds up: 30000 ms reads as 30 and 1500 ms as
        // 2, so a limit below one second is not shown as 0.
        throw net::ENetError(net::ENetError::Kind::Timeout,
                             QStringLiteral("SEFAZ não respondeu em %1 s (%2)")
                                 .arg((config_.https.totalTimeoutMs + 999) / 1000)
                                 .arg(QLatin1String(servico)));
    }
}

// Works in three stages: prepare and validate, store the signed notes, then call SEFAZ. ErroNFe
// from the first stage becomes ERecusadoAntesDoEnvio, which tells the caller that nothing left. A
// failure to store the notes also stops the method before the call.
QByteArray MotorNFe::Envia(const QString& lote, const QByteArray& xmlAssinado, bool sincrono)
{
    std::vector<NotaNFe> notas;
    QByteArray enviNFe;
    try {
        notas = NotasDoLote(xmlAssinado);
        ComTx2(notas);
        enviNFe = EnvelopeEnviNFe(lote, sincrono, notas);
        ValidaEnviNFe(enviNFe, notas);
    } catch (const ErroNFe& e) {
        throw ERecusadoAntesDoEnvio(e.what());
    }
    QStringList chaves;
    for (const auto& nota : notas)
        chaves << nota.chave;
    for (const auto& nota : notas)
        GuardaNotaAssinada(nota);
    // The first two digits of an access key are the state's code, so a key starting with 35 gives
    // "35" when none is configured. The first note speaks for the whole lot, both here and in the
    // choice of service below.
    const QString codigoUf = config_.codigoUf.isEmpty() ? chaves.front().left(2) : config_.codigoUf;
    const QByteArray resposta = ChamaSefaz("NFeAutorizacao4", [&] {
        return cliente_.EnviarLoteNFe(enviNFe, codigoUf, ServicoDaEmissao(chaves.front()));
    });
    pugi::xml_document doc;
    // An answer with a receipt holds no results yet. The keys are remembered under the receipt
    // number so that ConsultarRecibo can find the state and service and tell which notes the later
    // answer may name.
    if (doc.load_buffer(resposta.constData(), size_t(resposta.size()))) {
        const QString recibo = QString::fromUtf8(Filho(Filho(doc.document_element(), "infRec"), "nRec").child_value());
        if (!recibo.isEmpty())
            notasDoRecibo_.insert(recibo, chaves);
    }
    // Runs after SEFAZ has answered, so an exception from here, unlike ERecusadoAntesDoEnvio, does
    // not mean that the lot stayed behind.
    GravaProcessadas(resposta, chaves);
    return resposta;
}

QByteArray MotorNFe::EnviarNFSincrono(const QString& lote, const QByteArray& xmlAssinado)
{
    return Envia(lote, xmlAssinado, true);
}

QByteArray MotorNFe::EnviarNF(const QString& lote, const QByteArray& xmlAssinado)
{
    return Envia(lote, xmlAssinado, false);
}

QByteArray MotorNFe::ConsultarRecibo(const QString& recibo)
{
    // A receipt of another session is unknown and gives an empty list: the state then comes from
    // the configuration alone, the service is Normal, and GravaProcessadas goes by the keys in the
    // protocols. The entry is not removed, so a receipt can be queried repeatedly.
    const QStringList chaves = notasDoRecibo_.value(recibo);
    const QString codigoUf =
        !config_.codigoUf.isEmpty() ? config_.codigoUf : chaves.isEmpty() ? QString() : chaves.front().left(2);
    const QByteArray resposta =
        ChamaSefaz("NFeRetAutorizacao4", [&] {
            return cliente_.ConsultarReciboNFe(recibo, codigoUf,
                                               chaves.isEmpty() ? net::ServicoStatus::Normal
                                                                : ServicoDaEmissao(chaves.front()));
        });
    GravaProcessadas(resposta, chaves);
    return resposta;
}

QByteArray MotorNFe::ConsultarNF(const QString& chave)
{
    const QByteArray resposta =
        ChamaSefaz("NFeConsultaProtocolo4", [&] { return cliente_.ConsultarProtocoloNFe(chave); });
    // The key goes in as a list of one, which makes a protocol of another key an error instead of
    // something to skip. That exception also keeps the cancellation step from running on the same
    // answer.
    GravaProcessadas(resposta, {chave});
    GravaCancelamentoDaSituacao(resposta, chave);
    return resposta;
}

void MotorNFe::GuardaNotaAssinada(const NotaNFe& nota)
{
    // Kept before it leaves: an answer that goes unheard is fetched later,
    // maybe by another session, and joined to the note as it was signed.
    notasAssinadas_.insert(nota.chave, nota.xml);
    // Memory is filled before the disk, so the note can be found in this session even if the write
    // throws. A later signature of the same key replaces both copies.
    GravaInteiro(DiretorioXmlDestinatario(), nota.chave + QStringLiteral("-env.xml"), nota.xml);
}

QByteArray MotorNFe::NotaAssinada(const QString& chave) const
{
    // Memory comes first because it holds what this session signed last; the file serves notes of
    // earlier sessions.
    if (const auto nota = notasAssinadas_.constFind(chave); nota != notasAssinadas_.constEnd())
        return *nota;
    // The key becomes part of a file name, so it must be 44 digits before the folder is touched.
    static const QRegularExpression chave44(QStringLiteral("^\\d{44}$"));
    if (!chave44.match(chave).hasMatch())
        return {};
    QFile enviada(QDir(DiretorioXmlDestinatario()).filePath(chave + QStringLiteral("-env.xml")));
    // A missing file and an unreadable one both give an empty array, which callers take as "no
    // signed note".
    return enviada.open(QIODevice::ReadOnly) ? enviada.readAll() : QByteArray();
}

void MotorNFe::GravaProcessadas(const QByteArray& resposta, const QStringList& chaves)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(resposta.constData(), size_t(resposta.size())))
        return;  // the reader of the answer tells the road
    std::vector<pugi::xml_node> protocolos;
    // Returning false for each node makes find_node walk the whole tree, so it serves as a visitor
    // and finds protocols at any depth. The collected nodes are handles into doc and hold only
    // while doc exists.
    doc.document_element().find_node([&](const pugi::xml_node& no) {
        if (std::strcmp(NomeLocal(no), "protNFe") == 0)
            protocolos.push_back(no);
        return false;
    });
    for (const auto& protocolo : protocolos) {
        const auto info = Filho(protocolo, "infProt");
        const QString cStat = QString::fromUtf8(Filho(info, "cStat").child_value()).trimmed();
        if (!FechaNota(cStat))
            continue;
        const QString chNFe = QString::fromUtf8(Filho(info, "chNFe").child_value()).trimmed();
        const QString digVal = QString::fromUtf8(Filho(info, "digVal").child_value()).trimmed();
        // The protocol belongs to the note of its key among those asked about;
        // a lone note answered with another key's protocol is not its protocol.
        // A receipt of an earlier session names its notes only by its protocols.
        const QString chaveDaNota = chaves.contains(chNFe)  ? chNFe
                                    : chaves.size() == 1    ? chaves.front()
                                    : chaves.isEmpty()      ? chNFe
                                                            : QString();
        // Asked about A and B, a protocol of C finds no note and throws naming C. Asked about A
        // alone, the same protocol is held against A and fails at the comparison below, naming A.
        // With no keys to go by, C is taken as it stands.
        if (chaveDaNota.isEmpty())
            throw ErroNFe(QStringLiteral("Protocolo de autorização não confere com a NF-e %1").arg(chNFe).toStdString());
        const QByteArray nota = NotaAssinada(chaveDaNota);
        if (nota.isEmpty())
            continue;  // a note this engine never sent: its file comes from the resolve road
        // The key alone is not enough: the same note signed twice with different content keeps its
        // key but has another digest. The comparison ties the protocol to exactly the bytes about
        // to be filed.
        if (chNFe != chaveDaNota || digVal != DigestValue(nota))
            throw ErroNFe(
                QStringLiteral("Protocolo de autorização não confere com a NF-e %1").arg(chaveDaNota).toStdString());

        // The note goes in as raw bytes and only the protocol is serialised again, since
        // reformatting the note could break its signature.
        const QByteArray processada =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
            "versao=\"4.00\">" + nota + Texto(protocolo) + "</nfeProc>";
        // Files are written as the loop advances, so a mismatch in a later protocol leaves the
        // earlier ones filed. Repeating a query replaces the file of the same name.
        GravaInteiro(DiretorioXmlDestinatario(), chaveDaNota + QStringLiteral("-nfe.xml"), processada);
    }
}

QByteArray MotorNFe::CancelarNFeEvento(const QString& chave, const QString& protocolo, const QString& justificativa,
                                        const QString& dataHoraEvento, int sequencia, const QString& fuso,
                                        const QString& idLote)
{
    // The key is tested first because its digits are sliced below for the state, the CNPJ and the
    // event's Id, and it later names the file.
    static const QRegularExpression chave44(QStringLiteral("^\\d{44}$"));
    if (!chave44.match(chave).hasMatch())
        throw ERecusadoAntesDoEnvio(QStringLiteral("Chave de acesso inválida: %1").arg(chave).toStdString());
    if (!config_.certificado)
        throw ERecusadoAntesDoEnvio("Certificado digital não configurado para a empresa.");
    // Escapes the markup characters of caller-supplied text, so a justification such as "A & B"
    // becomes "A &amp; B" and the XML stays well formed.
    const auto texto = [](const QString& valor) { return valor.toHtmlEscaped().toUtf8(); };
    const QByteArray seq = QByteArray::number(sequencia);
    // The Id joins "ID", the event type 110111, the key and the sequence padded to two digits:
    // sequence 1 appears as "01" in the Id and as "1" in nSeqEvento. The CNPJ is cut from the key,
    // 14 digits after the first 6. The time zone is appended directly to the date and time, as in
    // "10:00:00" and "-03:00".
    const QByteArray envEvento =
        "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>" + texto(idLote) +
        "</idLote><evento versao=\"1.00\"><infEvento Id=\"ID110111" + chave.toLatin1() + seq.rightJustified(2, '0') +
        "\"><cOrgao>" + chave.left(2).toLatin1() + "</cOrgao><tpAmb>" + QByteArray::number(int(config_.ambiente)) +
        "</tpAmb><CNPJ>" + chave.mid(6, 14).toLatin1() + "</CNPJ><chNFe>" + chave.toLatin1() + "</chNFe><dhEvento>" +
        texto(dataHoraEvento + fuso) + "</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>" + seq +
        "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
        "<nProt>" + texto(protocolo) + "</nProt><xJust>" + texto(justificativa) +
        "</xJust></detEvento></infEvento></evento></envEvento>";
    // Signing and the schema check happen here: a refusal of either sent
    // nothing to SEFAZ.
    QByteArray assinado;
    try {
        assinado = net::SignEnveloped(envEvento, "infEvento", *config_.certificado);
    } catch (const std::exception& e) {
        throw ERecusadoAntesDoEnvio(e.what());
    }
    const auto esquema = EsquemaFiscal::Carrega(kPacoteNFe, QStringLiteral("envEventoCancNFe_v1.00.xsd"));
    // The check runs on the signed text, so what is validated is what is sent.
    if (const auto falha = esquema->Valida(assinado))
        throw ERecusadoAntesDoEnvio(QStringLiteral("Rejeição de esquema no cancelamento da NF-e %1: %2: %3\n"
                                                   "Detalhe técnico: %4")
                                        .arg(chave, falha->elemento, falha->motivo, falha->tecnico)
                                        .toStdString());
    const QByteArray resposta = ChamaSefaz("NFeRecepcaoEvento4", [&] {
        return cliente_.EnviarEventoEmitenteNFe(assinado, chave.left(2));
    });
    // The search is case-sensitive, so "<evento" does not match the outer "<envEvento". The 9 is
    // the length of "</evento>". The event was built without an xmlns of its own and takes it from
    // the root that GravaCancelamento puts around it.
    const qsizetype inicio = assinado.indexOf("<evento");
    const qsizetype fim = assinado.indexOf("</evento>") + 9;
    GravaCancelamento(resposta, chave, assinado.mid(inicio, fim - inicio));
    return resposta;
}

void MotorNFe::GravaCancelamento(const QByteArray& resposta, const QString& chave, const QByteArray& evento)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(resposta.constData(), size_t(resposta.size())))
        return;  // the reader of the answer tells the road
    // Only direct children of the root are examined, whereas GravaEpec searches the whole tree.
    for (auto retEvento : doc.document_element().children()) {
        if (std::strcmp(NomeLocal(retEvento), "retEvento") != 0)
            continue;
        const auto info = Filho(retEvento, "infEvento");
        const QString cStat = QString::fromUtf8(Filho(info, "cStat").child_value()).trimmed();
        // Only this note's own cancellation, registered, makes the file.
        if (QString::fromUtf8(Filho(info, "tpEvento").child_value()).trimmed() != QLatin1String("110111") ||
            QString::fromUtf8(Filho(info, "chNFe").child_value()).trimmed() != chave ||
            (cStat != QLatin1String("135") && cStat != QLatin1String("155")))
            continue;
        // The answer's retEvento takes the namespace of the file's root.
        const QByteArray processado =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
            "versao=\"1.00\">" + evento + Texto(retEvento) + "</procEventoNFe>";
        GravaInteiro(DiretorioXmlDestinatario(), chave + QStringLiteral("-caneve.xml"), processado);
        // One file per key is enough, so the first registered cancellation ends the search.
        return;
    }
}

void MotorNFe::GravaCancelamentoDaSituacao(const QByteArray& resposta, const QString& chave)
{
    static const QRegularExpression chave44(QStringLiteral("^\\d{44}$"));
    pugi::xml_document doc;
    if (!chave44.match(chave).hasMatch() || !doc.load_buffer(resposta.constData(), size_t(resposta.size())))
        return;
    // This is the same test as in GravaCancelamento: event type, this note's key and an accepted
    // code. Both methods write the same "-caneve.xml", so a change to the conditions belongs in
    // both.
    const auto ehCancelamento = [&](const pugi::xml_node& retEvento) {
        const auto info = Filho(retEvento, "infEvento");
        const QString cStat = QString::fromUtf8(Filho(info, "cStat").child_value()).trimmed();
        return QString::fromUtf8(Filho(info, "tpEvento").child_value()).trimmed() == QLatin1String("110111") &&
               QString::fromUtf8(Filho(info, "chNFe").child_value()).trimmed() == chave &&
               (cStat == QLatin1String("135") || cStat == QLatin1String("155"));
    };
    // The processed event, as SEFAZ keeps it with the note's situation, of
    // this note's registered cancellation.
    const pugi::xml_node achado = doc.document_element().find_node([&](const pugi::xml_node& no) {
        // The file needs both halves, the signed request and SEFAZ's answer, so a procEventoNFe
        // that lacks either one is passed over.
        if (std::strcmp(NomeLocal(no), "procEventoNFe") != 0 || !Filho(no, "evento"))
            return false;
        const pugi::xml_node retEvento = Filho(no, "retEvento");
        return retEvento && ehCancelamento(retEvento);
    });
    if (!achado)
        return;
    // The element is copied into a document of its own so that it becomes the root and can take an
    // attribute. A default namespace declared on an ancestor is not copied with it and has to be
    // declared again; a prefixed name is left as it is.
    pugi::xml_document arquivo;
    pugi::xml_node raiz = arquivo.append_copy(achado);
    // Taken out of the answer, it keeps the namespace it had there.
    if (!raiz.attribute("xmlns") && std::strchr(raiz.name(), ':') == nullptr)
        raiz.prepend_attribute("xmlns") = "http://www.portalfiscal.inf.br/nfe";
    GravaInteiro(DiretorioXmlDestinatario(), chave + QStringLiteral("-caneve.xml"),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Texto(raiz));
}

QByteArray MotorNFe::InutilizarNF(const QString&, const QString& ano, const QString& cnpj, const QString& modelo,
                                   const QString& serie, const QString& numeroInicial, const QString& numeroFinal,
                                   const QString& justificativa)
{
    if (!config_.certificado)
        throw ErroNFe("Certificado digital não configurado para a empresa.");
    // Pads with zeros on the left and does not shorten: series "1" becomes "001" and number "25"
    // becomes "000000025", while "1234" stays four characters long.
    const auto digitos = [](const QString& valor, int largura) {
        return valor.trimmed().rightJustified(largura, QLatin1Char('0')).toLatin1();
    };
    const auto texto = [](const QString& valor) { return valor.toHtmlEscaped().toUtf8(); };
    // A voided range has no access key to take the state from, so the configured one is used,
    // without the fallback that Envia has.
    const QByteArray cUF = digitos(config_.codigoUf, 2);
    // The range's Id is made of its own fields, so the schema refuses any
    // that does not fit (a series of four digits, letters in a number).
    const QByteArray id = "ID" + cUF + digitos(ano, 2) + digitos(cnpj, 14) + digitos(modelo, 2) +
                          digitos(serie, 3) + digitos(numeroInicial, 9) + digitos(numeroFinal, 9);
    // The fields carry the trimmed values without padding, while the Id carries the padded ones:
    // series 1 reads "1" in its element and "001" in the Id. The Id is escaped as well, because
    // the caller's text flows into it unchecked until the schema sees it.
    const QByteArray inutNFe =
        "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"" + texto(QString::fromLatin1(id)) +
        "\"><tpAmb>" + QByteArray::number(int(config_.ambiente)) + "</tpAmb><xServ>INUTILIZAR</xServ><cUF>" + cUF +
        "</cUF><ano>" + texto(ano.trimmed()) + "</ano><CNPJ>" + texto(cnpj.trimmed()) + "</CNPJ><mod>" +
        texto(modelo.trimmed()) + "</mod><serie>" + texto(serie.trimmed()) + "</serie><nNFIni>" +
        texto(numeroInicial.trimmed()) + "</nNFIni><nNFFin>" + texto(numeroFinal.trimmed()) + "</nNFFin><xJust>" +
        texto(justificativa) + "</xJust></infInut></inutNFe>";
    const QByteArray assinado = net::SignEnveloped(inutNFe, "infInut", *config_.certificado);
    const auto esquema = EsquemaFiscal::Carrega(kPacoteNFe, QStringLiteral("inutNFe_v4.00.xsd"));
    if (const auto falha = esquema->Valida(assinado))
        throw ErroNFe(QStringLiteral("Rejeição de esquema na inutilização das NF-e %1 a %2: %3: %4")
                          .arg(numeroInicial, numeroFinal, falha->elemento, falha->motivo)
                          .toStdString());
    // The request is kept before it leaves ("<Id>-inu-env.xml") and the
    // proof of a homologated range as soon as it arrives ("<Id>-inu.xml"):
    // a session that ends before recording the range finds them when SEFAZ
    // answers it voided already.
    const auto guarda = [&](const QString& sufixo, const QByteArray& xml) {
        QDir().mkpath(DiretorioXmlDestinatario());
        QSaveFile arquivo(QDir(DiretorioXmlDestinatario()).filePath(QString::fromLatin1(id) + sufixo));
        if (arquivo.open(QIODevice::WriteOnly)) {
            arquivo.write(xml);
            arquivo.commit();
        }
    };
    guarda(QStringLiteral("-inu-env.xml"), assinado);
    const QByteArray resposta =
        ChamaSefaz("NFeInutilizacao4", [&] { return cliente_.InutilizarNumeracaoNFe(assinado, QString::fromLatin1(cUF)); });
    const QByteArray processo = ComProcessoDaInutilizacao(resposta, assinado);
    // ComProcessoDaInutilizacao wraps a homologated voiding and returns other answers unchanged,
    // so the presence of the wrapper tells whether there is a proof to keep.
    if (processo.contains("<ProcInutNFe"))
        guarda(QStringLiteral("-inu.xml"), processo);
    return processo;
}

void MotorNFe::ExportarDanfe(const QString& chave, const QString& arquivoPdf)
{
    static const QRegularExpression chave44(QStringLiteral("^\\d{44}$"));
    if (!chave44.match(chave).hasMatch())
        throw ErroNFe(QStringLiteral("Chave de acesso inválida: %1").arg(chave).toStdString());
    // The processed file is preferred because it holds the protocol; the signed note alone is the
    // fallback for the two contingency forms.
    QFile processada(QDir(DiretorioXmlDestinatario()).filePath(chave + QStringLiteral("-nfe.xml")));
    if (processada.open(QIODevice::ReadOnly))
        return edoc::ExportarDanfe(processada.readAll(), arquivoPdf);
    // A note issued in EPEC (4) or FS-DA (5) contingency circulates with its
    // DANFE before SEFAZ authorises it.
    const QChar tpEmis = chave[34];
    // The pattern above ensures that index 34 exists. Any other emission form gets an empty array
    // and ends in the same "not found" error as a note that was never stored.
    const QByteArray assinada = tpEmis == u'4' || tpEmis == u'5' ? NotaAssinada(chave) : QByteArray();
    if (assinada.isEmpty())
        throw ErroNFe(QStringLiteral("NF-e processada não encontrada: %1")
                          .arg(QDir::toNativeSeparators(processada.fileName()))
                          .toStdString());
    // The wrapper gives the printer the same root element as a processed file, with no protocol
    // inside.
    edoc::ExportarDanfe("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + assinada +
                            "</nfeProc>",
                        arquivoPdf);
}

// The file's existence is the whole record of the registration; nothing in memory repeats it. If
// it is removed, AssinarNota signs the note anew. The length is tested first so that index 34 is
// valid.
bool MotorNFe::RegistradaEmEpec(const QString& chave) const
{
    return chave.size() == 44 && chave[34] == u'4' &&
           QFile::exists(QDir(DiretorioXmlDestinatario()).filePath(chave + QStringLiteral("-epec.xml")));
}

QByteArray MotorNFe::MontarEPEC(const QString& lote, const QByteArray& xmlLote, const QString& dataHoraEvento,
                                 const QString& fuso)
{
    const auto texto = [](const char* valor) { return QString::fromUtf8(valor).toHtmlEscaped().toUtf8(); };
    QByteArray eventos;
    // Builds one event per note, filling it from the note's own XML. A note that is unreadable or
    // has another emission form throws, so the result covers the whole lot or there is none.
    for (const auto& nota : NotasDoLote(xmlLote)) {
        // The EPEC service registers only notes whose key says EPEC.
        if (nota.chave[34] != u'4')
            throw ErroNFe(QStringLiteral("A chave de acesso da NF-e %1 diz a forma de emissão %2 e o EPEC só registra "
                                         "notas na forma 4 (EPEC): %3")
                              .arg(nota.numero, DescricaoFormaEmissaoChave(nota.chave.mid(34, 1)), nota.chave)
                              .toStdString());
        pugi::xml_document doc;
        if (!doc.load_buffer(nota.xml.constData(), size_t(nota.xml.size())))
            throw ErroNFe(QStringLiteral("NF-e ilegível no lote: %1").arg(nota.chave).toStdString());
        const auto inf = Filho(doc.document_element(), "infNFe");
        const auto ide = Filho(inf, "ide");
        const auto emitente = Filho(inf, "emit");
        const auto dest = Filho(inf, "dest");
        const auto total = Filho(Filho(inf, "total"), "ICMSTot");
        // The pieces are put together in the order the event lists them: state, identification,
        // IE, then the totals. The state element is written even when the note has none, while the
        // identification and IE appear only if the note has them.
        QByteArray destinatario = "<UF>" + texto(Filho(Filho(dest, "enderDest"), "UF").child_value()) + "</UF>";
        for (const char* id : {"CNPJ", "CPF", "idEstrangeiro"})
            if (const auto no = Filho(dest, id))
                destinatario += "<" + QByteArray(id) + ">" + texto(no.child_value()) + "</" + id + ">";
        if (const auto ie = Filho(dest, "IE"))
            destinatario += "<IE>" + texto(ie.child_value()) + "</IE>";
        // Each event carries its namespace, so that it is signed on its own.
        eventos += "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"ID110140" +
                   nota.chave.toLatin1() + "01\"><cOrgao>91</cOrgao><tpAmb>" +
                   QByteArray::number(int(config_.ambiente)) + "</tpAmb><CNPJ>" + texto(Filho(emitente, "CNPJ").child_value()) +
                   "</CNPJ><chNFe>" + nota.chave.toLatin1() + "</chNFe><dhEvento>" +
                   (dataHoraEvento + fuso).toHtmlEscaped().toUtf8() +
                   "</dhEvento><tpEvento>110140</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
                   "<detEvento versao=\"1.00\"><descEvento>EPEC</descEvento><cOrgaoAutor>" +
                   texto(Filho(ide, "cUF").child_value()) + "</cOrgaoAutor><tpAutor>1</tpAutor><verAplic>" +
                   texto(Filho(ide, "verProc").child_value()) + "</verAplic><dhEmi>" +
                   texto(Filho(ide, "dhEmi").child_value()) + "</dhEmi><tpNF>" + texto(Filho(ide, "tpNF").child_value()) +
                   "</tpNF><IE>" + texto(Filho(emitente, "IE").child_value()) + "</IE><dest>" + destinatario + "<vNF>" +
                   texto(Filho(total, "vNF").child_value()) + "</vNF><vICMS>" +
                   texto(Filho(total, "vICMS").child_value()) + "</vICMS><vST>" +
                   texto(Filho(total, "vST").child_value()) + "</vST></dest></detEvento></infEvento></evento>";
    }
    return "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>" +
           lote.toHtmlEscaped().toUtf8() + "</idLote>" + eventos + "</envEvento>";
}

QByteArray MotorNFe::AssinarEPEC(const QByteArray& xml)
{
    if (!config_.certificado)
        throw ErroNFe("Certificado digital não configurado para a empresa.");
    QByteArray assinado;
    qsizetype resto = 0;
    // The trailing space in "<evento " matches the tag because MontarEPEC gives each event
    // attributes. Each turn copies the text since the last event, adds the signed event and moves
    // resto past its end. With no event at all, the input comes back unchanged.
    for (qsizetype inicio = xml.indexOf("<evento "); inicio >= 0; inicio = xml.indexOf("<evento ", resto)) {
        const qsizetype fim = xml.indexOf("</evento>", inicio);
        if (fim < 0)
            break;
        assinado += xml.mid(resto, inicio - resto);
        // Each event is signed as a document of its own, which works because it declares its own
        // namespace; the envelope around it stays outside the signature.
        assinado += net::SignEnveloped(xml.mid(inicio, fim + 9 - inicio), "infEvento", *config_.certificado);
        resto = fim + 9;
    }
    return assinado + xml.mid(resto);
}

QByteArray MotorNFe::EnviarEPEC(const QByteArray& xmlAssinado)
{
    const auto esquema = EsquemaFiscal::Carrega(kPacoteNFe, QStringLiteral("envEPEC_v1.00.xsd"));
    // A refusal here means nothing was sent. The text is validated and sent exactly as the caller
    // passed it, so it must already be signed.
    if (const auto falha = esquema->Valida(xmlAssinado))
        throw ERecusadoAntesDoEnvio(
            QStringLiteral("Rejeição de esquema no EPEC: %1: %2").arg(falha->elemento, falha->motivo).toStdString());
    const QByteArray resposta =
        ChamaSefaz("NFeRecepcaoEvento4", [&] { return cliente_.EnviarEventoEPEC(xmlAssinado); });
    GravaEpec(resposta, xmlAssinado);
    return resposta;
}

void MotorNFe::GravaEpec(const QByteArray& resposta, const QByteArray& envEvento)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(resposta.constData(), size_t(resposta.size())))
        return;  // the reader of the answer tells the road
    std::vector<pugi::xml_node> retornos;
    // Collects retEvento elements at any depth; the predicate returns false so that the walk does
    // not stop at the first one.
    doc.document_element().find_node([&](const pugi::xml_node& no) {
        if (std::strcmp(NomeLocal(no), "retEvento") == 0)
            retornos.push_back(no);
        return false;
    });
    for (const auto& retEvento : retornos) {
        const auto info = Filho(retEvento, "infEvento");
        const QString cStat = QString::fromUtf8(Filho(info, "cStat").child_value()).trimmed();
        const QString chave = QString::fromUtf8(Filho(info, "chNFe").child_value()).trimmed();
        if (QString::fromUtf8(Filho(info, "tpEvento").child_value()).trimmed() != QLatin1String("110140") ||
            (cStat != QLatin1String("135") && cStat != QLatin1String("136")) || chave.size() != 44)
            continue;
        // The signed event of this key, byte for byte, with SEFAZ's answer.
        const qsizetype marca = envEvento.indexOf("<chNFe>" + chave.toLatin1() + "</chNFe>");
        // Starting from the key's position, the search goes back to the nearest event start and
        // forward to its end, which picks the right event among several. With events starting at
        // 100 and 900, a key at 1100 and an end tag at 1690, the slice starts at 900 and is 799
        // bytes long.
        const qsizetype inicio = marca < 0 ? -1 : envEvento.lastIndexOf("<evento", marca);
        const qsizetype fim = marca < 0 ? -1 : envEvento.indexOf("</evento>", marca);
        if (inicio < 0 || fim < 0)
            continue;
        const QByteArray processado =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
            "versao=\"1.00\">" + envEvento.mid(inicio, fim + 9 - inicio) + Texto(retEvento) + "</procEventoNFe>";
        // This is the file RegistradaEmEpec looks for: once it exists, AssinarNota returns the
        // stored signed note for this key instead of signing again.
        GravaInteiro(DiretorioXmlDestinatario(), chave + QStringLiteral("-epec.xml"), processado);
    }
}

} // namespace ne::edoc::nativo
