/*
 * Plays a fiscal document manager over HTTP, with the state of its documents kept between
 * requests. Every family and operation route leads to one dispatcher, which checks the cookie,
 * applies what the test arranged for the path and then goes by the operation and family named in
 * that path. A sending reads the lot's text lines and settles each document from a script, an
 * issuer callback or a ready-made authorisation. The results land in one map by key, where service
 * notes stand under "nfse:" and their handle, and later consultations, prints, mails and
 * cancellations work on that map, so a document must be sent or added first. SAT coupons follow a
 * path of their own over a separate list.
 */
#include "manager_servidor_fake.h"

#include <QUrl>

#include <algorithm>
#include <exception>

namespace ne::test {
namespace {

// Plus signs turn into spaces before the percent decoding. The other way round an encoded plus
// would be lost too: "a+b%2Bc" has to give "a b+c".
QString DecodificaValor(QByteArray valor)
{
    valor.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(valor));
}

// "a=1&b=2" read as the manager reads a form or a query.
QHash<QString, QString> LeCampos(const QByteArray& texto)
{
    // Names are stored in lower case, so lookups must use lower case, while values keep theirs. A
    // part without "=" is stored with a null value, which lets contains() notice bare switches
    // such as getconfig. Of a repeated name the last value stays.
    QHash<QString, QString> campos;
    for (const QByteArray& par : texto.split('&')) {
        const qsizetype igual = par.indexOf('=');
        campos[DecodificaValor(par.left(igual < 0 ? par.size() : igual)).toLower()] =
            igual < 0 ? QString() : DecodificaValor(par.mid(igual + 1));
    }
    return campos;
}

// The body is sent as it stands and declared as UTF-8, so callers convert their strings with
// toUtf8() first.
CannedReply Texto(const QByteArray& corpo, int status = 200)
{
    return CannedReply{.status = status, .contentType = "text/plain; charset=utf-8", .body = corpo};
}

// A document of the lot the authoriser said nothing of: rejected, as a
// real manager leaves a document SEFAZ never answered.
DocumentoManager SemResposta(const std::map<QString, DocumentoManager>& emitidos, const QString& chave,
                             const QString& especie)
{
    // Looks the key up in what the issuer returned. The species is used just to word the rejection
    // that stands in for a key the issuer left out.
    if (const auto emitido = emitidos.find(chave); emitido != emitidos.end())
        return emitido->second;
    DocumentoManager doc;
    doc.situacao = QStringLiteral("REJEITADA");
    doc.cstat = QStringLiteral("999");
    doc.motivo = QStringLiteral("Rejeicao: %1 sem resposta da SEFAZ").arg(especie);
    return doc;
}

} // namespace

// Builds a small processed document from one template for the three layouts, where a type other
// than cte and mdfe gets the NF-e names. All markers are filled in a single arg() call, so text
// put in for one is not searched for the next.
QString XmlProcessadoDeTeste(const QString& tipo, const QString& chave, const QString& protocolo)
{
    const bool cte = tipo == u"cte";
    const bool mdfe = tipo == u"mdfe";
    const QString raiz = cte ? QStringLiteral("cte") : mdfe ? QStringLiteral("mdfe") : QStringLiteral("nfe");
    const QString doc = cte ? QStringLiteral("CTe") : mdfe ? QStringLiteral("MDFe") : QStringLiteral("NFe");
    const QString inf = cte ? QStringLiteral("infCte") : mdfe ? QStringLiteral("infMDFe") : QStringLiteral("infNFe");
    const QString ns = cte    ? QStringLiteral("http://www.portalfiscal.inf.br/cte")
                       : mdfe ? QStringLiteral("http://www.portalfiscal.inf.br/mdfe")
                              : QStringLiteral("http://www.portalfiscal.inf.br/nfe");
    // The number comes from the access key: state 2, year and month 4, CNPJ 14, model 2 and series
    // 3 digits make 25, and the next 9 are the document number with its leading zeros.
    const QString versao = mdfe ? QStringLiteral("3.00") : QStringLiteral("4.00");
    return QStringLiteral("<%1Proc xmlns=\"%5\" versao=\"%6\"><%2><%3 Id=\"%2%4\" versao=\"%6\"><ide><nNF>%7</nNF></ide>"
                          "</%3></%2><prot%2 versao=\"%6\"><infProt><tpAmb>2</tpAmb><ch%2>%4</ch%2>"
                          "<dhRecbto>2026-12-22T10:20:30-03:00</dhRecbto><nProt>%8</nProt><cStat>100</cStat>"
                          "<xMotivo>Autorizado o uso</xMotivo></infProt></prot%2></%1Proc>")
        .arg(raiz, doc, inf, chave, ns, versao, chave.mid(25, 9), protocolo);
}

// Writes a one-page PDF by hand, five objects plus the cross-reference table, with the text drawn
// in Helvetica. Characters outside Latin-1 do not survive the conversion.
QByteArray PdfDeTeste(const QString& texto)
{
    QByteArray seguro = texto.toLatin1();
    // The backslash is doubled first. Done last, it would also double the ones put before the
    // parentheses and leave those unescaped.
    seguro.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
    const QByteArray desenho = "BT /F1 10 Tf 20 50 Td (" + seguro + ") Tj ET";
    // The order is part of the format here: "2 0 R" means the second entry of this list, so an
    // object that moves needs its references changed. Length counts the drawing alone, without the
    // line breaks around it.
    const QList<QByteArray> objetos = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 100] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(desenho.size()) + " >>\nstream\n" + desenho + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> posicoes;
    for (int i = 0; i < objetos.size(); ++i) {
        // Each offset is taken before its object is appended. The first is 9, the length of the
        // header line with its line break.
        posicoes << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objetos[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Five objects give six entries, because entry 0 is the head of the free list. An entry has
    // exactly 20 bytes: ten digits, a space, five digits, a space, the letter, a space and the
    // line break. Readers count on that width, so the space before the break must stay.
    pdf += "xref\n0 " + QByteArray::number(objetos.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype p : posicoes)
        pdf += QByteArray::number(p).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objetos.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// The cookie values are percent-encoded as the client is expected to send them, since the whole
// cookie is compared byte for byte: a password "a;b" must arrive as "a%3Bb". The CNPJ is also kept
// as it came, as the default issuer of service notes.
ManagerServidorFake::ManagerServidorFake(QString cnpj, QString grupo, QString usuario, QString senha,
                                         QString delimitador, quint16 porta)
    : service_(LoopbackService::Transport::Http, porta),
      cookie_("ManagerAPIWeb=cnpj=" + QUrl::toPercentEncoding(cnpj) + "&grupo=" + QUrl::toPercentEncoding(grupo) +
              "&usuario=" + QUrl::toPercentEncoding(usuario) + "&senha=" + QUrl::toPercentEncoding(senha) + ";"),
      delimitador_(std::move(delimitador)), cnpj_(cnpj)
{
    // The variable belongs to the process, so it also applies to whatever else the test runs after
    // this point.
    qputenv("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
    for (const QString& tipo : {QStringLiteral("nfe"), QStringLiteral("nfse"), QStringLiteral("cte"),
                               QStringLiteral("mdfe"), QStringLiteral("nfce")}) {
        // Operations are bound to one method each: a GET on a sending path, for instance, finds no
        // route and gets a 404. The lambdas copy the path, because the local variable ends with
        // each turn, and keep this object's address, so it has to stay where it was built.
        for (const char* operacao : {"consulta", "xml", "imprime", "status", "modo", "consultaoffline"}) {
            const QString caminho = QStringLiteral("/ManagerAPIWeb/%1/%2").arg(tipo, QLatin1String(operacao));
            service_.On("GET", caminho, [this, caminho](const ReceivedRequest& p) { return Responde(caminho, p); });
        }
        for (const char* operacao : {"envia", "resolve", "descarta", "cancela", "email", "exportaxml", "inutiliza", "encerra",
                                     "inccond"}) {
            const QString caminho = QStringLiteral("/ManagerAPIWeb/%1/%2").arg(tipo, QLatin1String(operacao));
            service_.On("POST", caminho, [this, caminho](const ReceivedRequest& p) { return Responde(caminho, p); });
        }
    }
    // The print manager's queue of the point of sale's second copies.
    service_.On("POST", QStringLiteral("/ManagerAPIWeb/printmanager"),
                [](const ReceivedRequest&) { return Texto("OK"); });
}

// The pointer leads into the map and stays good while other documents come and go. Sending the
// same key again changes the document behind it, and discarding it ends it.
const DocumentoManager* ManagerServidorFake::Documento(const QString& chave) const
{
    const auto it = documentos_.find(chave);
    return it == documentos_.end() ? nullptr : &it->second;
}

// One entry per request in the order of arrival, refused ones included: method, path and raw query
// on the first line, the body after it. The query stays encoded, so a test can compare exactly
// what was sent.
QList<QByteArray> ManagerServidorFake::Diario() const
{
    QList<QByteArray> diario;
    for (const ReceivedRequest& p : service_.Requests())
        diario << p.method + ' ' + p.path.toUtf8() + (p.rawQuery.isEmpty() ? QByteArray() : '?' + p.rawQuery) +
                      '\n' + p.body;
    return diario;
}

CannedReply ManagerServidorFake::Responde(const QString& caminho, const ReceivedRequest& pedido)
{
    // The cookie comes first, so a request that fails it does not use up a silence or an injected
    // answer meant for the next good one.
    if (pedido.headers.value("cookie") != cookie_)
        return Texto("EXCEPTION" + delimitador_.toUtf8() + "EspdAPIWebAuthenticationException" +
                     delimitador_.toUtf8() + "Usuário ou senha inválidos para o grupo");
    // The callback stays registered and runs on each request for its path. As it runs before the
    // two checks below, a silence or an answer it arranges already applies to this request.
    if (const auto acao = aoReceber_.find(caminho); acao != aoReceber_.end())
        acao.value()();
    // One entry silences one request: a path listed twice stays silent twice and then answers
    // normally.
    if (silenciadas_.removeOne(caminho))
        return CannedReply{.hang = true};
    // An injected answer serves once. The body is copied before the entry is erased, because the
    // iterator ends there.
    if (const auto it = injetadas_.find(caminho); it != injetadas_.end()) {
        const QByteArray corpo = it.value();
        injetadas_.erase(it);
        return Texto(corpo);
    }
    // Section -1 is the last part of the path and -2 the one before it: "/ManagerAPIWeb/nfe/envia"
    // gives "envia" here and "nfe" further down.
    const QString operacao = caminho.section(u'/', -1);
    // Handled before the families part ways, so each of them has its number voiding recorded here.
    // The record is made before the answer and stays even when the callback throws.
    if (operacao == u"inutiliza") {
        inutilizacoes_ << InutilizacaoRecebida{caminho, LeCampos(pedido.body)};
        if (inutilizadorNFe_ && caminho == u"/ManagerAPIWeb/nfe/inutiliza") {
            try {
                return Texto(inutilizadorNFe_(inutilizacoes_.last().campos).toUtf8());
            } catch (const std::exception& e) {
                // simplified() folds line breaks and runs of blanks in the exception's text, so
                // the error remains a single line with three delimited parts.
                return Texto("EXCEPTION" + delimitador_.toUtf8() + "EspdManagerException" + delimitador_.toUtf8() +
                             QString::fromUtf8(e.what()).simplified().toUtf8());
            }
        }
        // The request is in the list already, so the first protocol ends in 1: 142260000000001.
        return Texto(QByteArray::number(142260000000000LL + inutilizacoes_.size()) +
                     "|102|,Inutilizacao de numero homologado");
    }
    // Service notes have their own handler, except for the mode requests, which are the same for
    // every family.
    if (caminho.startsWith(QStringLiteral("/ManagerAPIWeb/nfse/")) && operacao != u"modo")
        return RespondeNFSe(operacao, pedido);
    // With SAT switched on, all that remains of the coupon family goes there, mode and status
    // requests included.
    if (sat_ && caminho.startsWith(QStringLiteral("/ManagerAPIWeb/nfce/")))
        return RespondeSat(operacao, pedido);
    const QString tipo = caminho.section(u'/', -2, -2);
    // A mail body is a list of lines rather than "name=value" pairs joined by "&", so it leaves
    // before the fields are read.
    if (operacao == u"email")
        return EmailDocumento(pedido);
    // The raw query is used because LeCampos decodes it itself. Decoding twice would spoil a value
    // that holds a literal percent sign.
    const QHash<QString, QString> campos = LeCampos(pedido.method == "GET" ? pedido.rawQuery : pedido.body);
    const QString chave = campos.value(QStringLiteral("chavenota"));
    if (operacao == u"consulta")
        return Consulta(pedido);
    if (operacao == u"status")
        return Texto(QStringLiteral("AMBIENTE=2 - Homologação\r\nMODOATUAL=%1\r\nSCAN=[1] 107 - Serviço em Operação"
                                    "\r\nNORMAL=[1] 107 - Serviço em Operação\r\n[Estatística]\r\nEnviadas=0")
                         .arg(Modo(tipo))
                         .toUtf8());
    // The switches are told by their presence, not by their value, and the first one found decides
    // the answer. Setting a mode stores it twice, as the latest of all and as the one of this
    // family.
    if (operacao == u"modo") {
        if (campos.contains(QStringLiteral("getvencimentocertificado")))
            return Texto(vencimento_.toUtf8());
        // The family's own setting for automatic numbering wins, and the general one applies where
        // the family has none.
        if (campos.contains(QStringLiteral("getconfig")))
            return Texto(("ModoOperacao=" + Modo(tipo) + "\r\nNumeroAutomatico=" +
                          (numeroAutomaticoPorTipo_.value(tipo, numeroAutomatico_) ? "1" : "0"))
                             .toUtf8());
        if (campos.contains(QStringLiteral("modo"))) {
            modo_ = campos.value(QStringLiteral("modo"));
            modos_[tipo] = modo_;
        }
        return Texto("OK");
    }
    if (operacao == u"envia")
        return tipo == u"nfe" || tipo == u"nfce" ? EnviaNFe(campos.value(QStringLiteral("arquivo")), tipo)
               : tipo == u"mdfe"                 ? EnviaMDFe(campos.value(QStringLiteral("arquivo")))
               : tipo == u"cte"                  ? EnviaCTe(campos.value(QStringLiteral("arquivo")))
                                                 : Texto("OK");
    // The CT-e looks its document up itself, because its refusal for an unknown key is worded
    // differently from the general one below.
    if (operacao == u"cancela" && tipo == u"cte")
        return CancelaCTe(campos);
    // An empty result means that the operation is no event of the manifest, and the request goes
    // on to the general handling.
    if (tipo == u"mdfe")
        if (const QByteArray evento = EventoMDFe(operacao, campos); !evento.isEmpty())
            return Texto(evento);
    // From here on an operation needs a stored document. For resolve the exception's name depends
    // on the family, while the other operations share the general one.
    const auto it = documentos_.find(chave);
    if (it == documentos_.end())
        return Texto("EXCEPTION" + delimitador_.toUtf8() +
                     (operacao != u"resolve"  ? "EspdManagerException"
                      : tipo == u"nfe"        ? "EspdManNFeHandleNotFoundException"
                      : tipo == u"nfce"       ? "EspdManNFCeHandleNotFoundException"
                      : tipo == u"cte"        ? "EspdManCTeHandleNotFoundException"
                                              : "EspdManagerException") +
                     delimitador_.toUtf8() + "Nota não encontrada");
    // The erase ends the iterator, so nothing below may use it for this operation.
    if (operacao == u"descarta") {
        documentos_.erase(it);
        return Texto("OK");
    }
    if (operacao == u"cancela" && tipo == u"nfe")
        return CancelaNFe(it->second, campos);
    if (operacao == u"cancela" && tipo == u"nfce")
        return CancelaNFCe(it->second, campos);
    if (operacao == u"xml")
        return Texto(it->second.xml.toUtf8());
    if (operacao == u"imprime")
        return Impressao(it->second, campos);
    // What is left, such as resolve, changes nothing: knowing the document is enough for an OK.
    return Texto("OK");
}

// Finds the PDF first and then where it goes. The document's own PDF comes before the generator's,
// and the plain test page fills in when both are empty. The answer is an OK or a refusal for a
// printer, or the address to fetch the file from.
CannedReply ManagerServidorFake::Impressao(const DocumentoManager& documento, const QHash<QString, QString>& campos)
{
    // An answer fixed by the test ends the matter before any PDF is drawn.
    if (!documento.respostaImpressao.isEmpty())
        return Texto(documento.respostaImpressao.toUtf8());
    // An NFS-e's key ("nfse:<handle>") is no file name.
    const QString endereco = QStringLiteral("/pdf/%1.pdf").arg(QString(documento.chave).replace(u':', u'-'));
    QByteArray corpo = documento.pdf;
    if (corpo.isEmpty() && geradorPdf_) {
        try {
            corpo = geradorPdf_(documento);
        } catch (const std::exception& e) {
            return Texto("EXCEPTION" + delimitador_.toUtf8() + "EspdManagerException" + delimitador_.toUtf8() + e.what());
        }
    }
    if (corpo.isEmpty())
        corpo = PdfDeTeste(documento.numero + u' ' + documento.chave);
    // Letter case does not matter, and a request without the field counts as one for an address.
    const bool naImpressora =
        campos.value(QStringLiteral("modoimpressao")).compare(u"Impressora", Qt::CaseInsensitive) == 0;
    // The callback returns its refusal as text, so an empty string means that the job was taken.
    if (impressao_ && naImpressora) {
        const QString recusa = impressao_(corpo, campos.value(QStringLiteral("impressora")));
        return recusa.isEmpty() ? Texto("OK")
                                : Texto("EXCEPTION" + delimitador_.toUtf8() + "EspdManagerException" +
                                        delimitador_.toUtf8() + recusa.toUtf8());
    }
    // Without a queue of its own the server's printer takes every job.
    if (naImpressora && !documento.cupom)
        return Texto("OK");
    // The address exists from this moment on, as a canned reply without a cookie check, and
    // printing the same document again replaces its content. The handle 12 gives
    // "/pdf/nfse-12.pdf". Adding it here is allowed because this code runs from the table of
    // computed answers, not from that of canned ones.
    service_.On("GET", endereco, CannedReply{.contentType = "application/pdf", .body = corpo});
    return Texto((service_.BaseUrl().toString() + endereco).toUtf8());
}

// Answers one row for each stored document that meets the filter. Every row reported for a
// document also counts as one consultation of it, which is what moves a pending document towards
// its final state.
CannedReply ManagerServidorFake::Consulta(const ReceivedRequest& pedido)
{
    // The filter keeps its own "=" and "+and+": cut it before decoding.
    QByteArray filtro;
    QStringList campos;
    // Both names have seven characters with their "=", hence mid(7) twice. In
    // "Filtro=chave=123+and+situacao=AUTORIZADA&Campos=chave,cstat" the filter keeps everything up
    // to the "&".
    for (const QByteArray& par : pedido.rawQuery.split('&')) {
        if (par.startsWith("Filtro="))
            filtro = par.mid(7);
        else if (par.startsWith("Campos="))
            campos = DecodificaValor(par.mid(7)).split(u',');
    }
    QHash<QString, QString> condicoes;
    // Each condition is cut at its first "=" and just its value is decoded: the example gives
    // chave 123 and situacao AUTORIZADA. A piece without a name before the "=" is dropped.
    for (const QByteArray& condicao : QByteArray(filtro).replace("+and+", "\n").split('\n')) {
        const qsizetype igual = condicao.indexOf('=');
        if (igual > 0)
            condicoes[QString::fromLatin1(condicao.left(igual)).toLower()] = DecodificaValor(condicao.mid(igual + 1));
    }
    QByteArray corpo;
    for (const auto& [chave, d] : documentos_) {
        // A condition the filter does not name counts as met, so the service note filter may leave
        // out any of its four parts.
        const auto igual = [&](const char* nome, const QString& valor) {
            return !condicoes.contains(QLatin1String(nome)) || condicoes.value(QLatin1String(nome)) == valor;
        };
        // A filter by integration id or RPS number needs all the named conditions to agree. Other
        // filters need a match by key, handle or lot, and one that has none of these finds
        // nothing.
        const bool porNFSe = condicoes.contains(QStringLiteral("idintegracao")) || condicoes.contains(QStringLiteral("nrps"));
        if (porNFSe && !(igual("idintegracao", d.idIntegracao) && igual("cnpj", d.cnpj) && igual("nrps", d.numero) &&
                         igual("serie", d.serie)))
            continue;
        const bool encontrado = porNFSe ||
            (condicoes.contains(QStringLiteral("chave")) && condicoes.value(QStringLiteral("chave")) == d.chave) ||
            (condicoes.contains(QStringLiteral("handle")) && condicoes.value(QStringLiteral("handle")) == d.handle) ||
            (condicoes.contains(QStringLiteral("lote")) && condicoes.value(QStringLiteral("lote")) == d.lote);
        if (!encontrado)
            continue;
        // Compares the situation as stored, not the ENVIADA that a pending document shows in its
        // row.
        if (condicoes.contains(QStringLiteral("situacao")) && condicoes.value(QStringLiteral("situacao")) != d.situacao)
            continue;
        // Counted per key and just for documents that passed the filter. With pendenteAte at 2 the
        // first two consultations show the document as pending and the third shows the result.
        const bool pendente = ++consultas_[chave] <= d.pendenteAte;
        if (!corpo.isEmpty())
            corpo += "\r\n";
        // A raw line set by the test replaces the whole row, whatever fields were asked for, but
        // the consultation has been counted all the same.
        corpo += (d.linhaBruta.isEmpty() ? Linha(d, campos, pendente) : d.linhaBruta).toUtf8();
        // The map is walked in key order, so a limit of one gives the matching document with the
        // lowest key.
        if (pedido.rawQuery.contains("limite=1"))
            break;
    }
    // An empty result is put into words for service notes, and for the other families if the test
    // asked for it. Otherwise the body stays empty.
    if (corpo.isEmpty() && (nenhum_ || pedido.path.startsWith(QStringLiteral("/ManagerAPIWeb/nfse/"))))
        return Texto("Nenhum registro foi encontrado");
    return Texto(corpo);
}

// Builds one row with a column per requested field, in the order of the request. A pending
// document hides what the authoriser would have said, such as protocol, status and XML, but still
// shows its key, number, series, handle and lot.
QString ManagerServidorFake::Linha(const DocumentoManager& d, const QStringList& campos, bool pendente) const
{
    QStringList valores;
    for (const QString& campo : campos) {
        // Spaces around a name and its letter case do not matter, so "Chave, cStat" works as well
        // as "chave,cstat".
        const QString c = campo.trimmed().toLower();
        // Several names may lead to the same value, and one XML comes in different wrappings: bare
        // for xml, after a run of nine digits for the recipient and CT-e columns, and in a CDATA
        // section for a coupon's recipient XML. A client that reads one column cannot take another
        // in its place unchanged.
        if (c == u"nprotenvio")
            valores << (pendente ? QString() : d.protocolo);
        else if (c == u"chave")
            valores << d.chave;
        else if (c == u"cstat")
            valores << (pendente ? QString() : d.cstat);
        else if (c == u"motivo" || c == u"xmotivo")
            valores << (pendente ? QString() : d.motivo);
        else if (c == u"situacao")
            valores << (pendente ? QStringLiteral("ENVIADA") : d.situacao);
        else if (c == u"dtautorizacao")
            valores << (pendente ? QString() : d.dtAutorizacao);
        else if (c == u"numero" || c == u"nnf" || c == u"nmdf" || c == u"nct")
            valores << d.numero;
        else if (c == u"serie")
            valores << d.serie;
        else if (c == u"handle")
            valores << d.handle;
        else if (c == u"nprotocolo")
            valores << (pendente ? QString() : d.protocolo);
        else if (c == u"idintegracao")
            valores << d.idIntegracao;
        else if (c == u"nrps")
            valores << d.numero;
        else if (c == u"dtcancelamento")
            valores << d.dtCancelamento;
        else if (c == u"nprotcanc")
            valores << d.protocoloCancelamento;
        else if (c == u"xmlcteautorizado")
            valores << (pendente || d.xml.isEmpty() ? QString() : QStringLiteral("123456789") + d.xml);
        else if (c == u"xmlcancdestinatario" || c == u"xmlctecancelamento")
            valores << (d.xmlCancelamento.isEmpty() ? QString() : QStringLiteral("123456789") + d.xmlCancelamento);
        else if (c == u"dtencerramento")
            valores << (pendente ? QString() : d.dtEncerramento);
        else if (c == u"nprotenc")
            valores << (pendente ? QString() : d.protocoloEncerramento);
        else if (c == u"nlote")
            valores << d.lote;
        else if (c == u"xml")
            valores << (pendente ? QString() : d.xml);
        else if (c == u"xmldestinatario")
            valores << (pendente || d.xml.isEmpty() ? QString()
                        : d.cupom             ? QStringLiteral("<![CDATA[") + d.xml + QStringLiteral("]]>")
                                              : QStringLiteral("123456789") + d.xml);
        else
            valores << QString();
    }
    // An unknown field has added an empty column rather than none, so the values after it keep
    // their positions. With "," as delimiter, chave, an unknown name and numero give "key,,7".
    return valores.join(delimitador_);
}

// Works on the stored document itself, so a success shows in the next consultation. The request is
// recorded first, refused or not, and the answers share one beginning: the word CANCELAMENTO and
// the key.
CannedReply ManagerServidorFake::CancelaNFe(DocumentoManager& d, const QHash<QString, QString>& campos)
{
    cancelamentosNFe_ << campos;
    const QByteArray dl = delimitador_.toUtf8();
    const QByteArray inicio = "CANCELAMENTO" + dl + d.chave.toUtf8() + dl;
    if (d.recusaCancelamento)
        return Texto(inicio + "Rejeicao: Prazo de Cancelamento superior ao previsto na Legislacao");
    // With a callback the document is replaced by what it returns. When it throws, the assignment
    // does not happen and the stored document remains as it was.
    if (canceladorNFe_) {
        try {
            d = canceladorNFe_(d, campos.value(QStringLiteral("justificativa")));
        } catch (const std::exception& e) {
            return Texto(inicio + QString::fromUtf8(e.what()).simplified().toUtf8());
        }
        // A coupon issued through the NF-e path is cancelled here too, so its own flag, not the
        // path, decides under which family it is kept.
        Guarda(d, d.cupom ? QStringLiteral("nfce") : QStringLiteral("nfe"));
        return Texto(inicio + "Cancelamento de NF-e homologado");
    }
    d.situacao = QStringLiteral("CANCELADA");
    // The counter is shared with the cancellations of coupons and CT-e. An NF-e cancelled first
    // gets 142000000000001, and a CT-e cancelled after it ends in 2.
    d.protocoloCancelamento = QString::number(142000000000000LL + ++protocolosCancelamento_);
    d.dtCancelamento = QStringLiteral("02/05/2024 10:00:00");
    // The justification is free text, so it is escaped: a bare ampersand or angle bracket would
    // break the event's XML. The three values go in with one arg() call, so a percent marker
    // inside the text is left alone.
    d.xmlCancelamento =
        QStringLiteral("<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento><chNFe>%1</chNFe>"
                       "<tpEvento>110111</tpEvento><detEvento versao=\"1.00\"><xJust>%2</xJust></detEvento>"
                       "</infEvento></evento><retEvento versao=\"1.00\"><infEvento><cStat>135</cStat><chNFe>%1"
                       "</chNFe><tpEvento>110111</tpEvento><nProt>%3</nProt></infEvento></retEvento></procEventoNFe>")
            .arg(d.chave, campos.value(QStringLiteral("justificativa")).toHtmlEscaped(), d.protocoloCancelamento);
    return Texto(inicio + "Cancelamento de NF-e homologado");
}

// Answers with protocol, status and text, unlike the NF-e's CANCELAMENTO line. A refusal keeps the
// protocol's place empty so that the status stays in the second column. Requests join the same
// record as those of the NF-e.
CannedReply ManagerServidorFake::CancelaNFCe(DocumentoManager& d, const QHash<QString, QString>& campos)
{
    cancelamentosNFe_ << campos;
    const QByteArray dl = delimitador_.toUtf8();
    if (d.recusaCancelamento)
        return Texto(dl + "501" + dl + "Rejeicao: Prazo de Cancelamento superior ao previsto na Legislacao");
    // With a registrar set, the event and its answer are left to it. The lines below are the plain
    // case, which stores no cancellation XML.
    if (eventosNFCe_)
        return Texto(RegistraEvento(eventosNFCe_, d, QStringLiteral("cancela"), campos, QStringLiteral("nfce")));
    d.situacao = QStringLiteral("CANCELADA");
    d.protocoloCancelamento = QString::number(342000000000000LL + ++protocolosCancelamento_);
    d.dtCancelamento = QStringLiteral("19/12/2026 11:00:00");
    return Texto(d.protocoloCancelamento.toUtf8() + dl + "135" + dl + "Evento registrado e vinculado a NFC-e");
}

// The whole body is decoded once and then cut into lines, so the line breaks arrive
// percent-encoded. The lines are recorded before any check, which leaves refused mails visible to
// the test as well.
CannedReply ManagerServidorFake::EmailDocumento(const ReceivedRequest& pedido)
{
    const QStringList linhas = DecodificaValor(pedido.body).split(QStringLiteral("\r\n"));
    emailsDocumento_ << linhas;
    const QByteArray excecao = "EXCEPTION" + delimitador_.toUtf8() + "EspdManagerException" + delimitador_.toUtf8();
    for (const QString& l : linhas) {
        if (!l.startsWith(QStringLiteral("ChaveNota=")))
            continue;
        // The name with its "=" has ten characters. Each key in the mail is checked, and the first
        // unknown one refuses the whole mail.
        const DocumentoManager* documento = Documento(l.mid(10));
        if (!documento)
            return Texto(excecao + "Nota não encontrada para o envio do e-mail");
        // The PDF it attaches is drawn as its print is: a document it
        // cannot draw is not mailed (a coupon's goes as the point of sale's).
        if (geradorPdf_ && documento->pdf.isEmpty() && !documento->cupom && linhas.contains(QStringLiteral("AnexaPDF=1"))) {
            // The drawing is a trial: the result is tested for being empty and then dropped. A
            // document with a PDF of its own skips it.
            try {
                if (geradorPdf_(*documento).isEmpty())
                    return Texto(excecao + "PDF vazio para o envio do e-mail");
            } catch (const std::exception& e) {
                return Texto(excecao + QString::fromUtf8(e.what()).simplified().toUtf8());
            }
        }
    }
    return Texto("OK,Email enviado com sucesso");
}

// Takes the note by value and completes its copy, so the caller does not see the handle given
// here. The prefix keeps these keys apart from the access keys in the same map, and adding a
// handle that exists replaces its note.
void ManagerServidorFake::AdicionaNFSe(DocumentoManager documento)
{
    if (documento.handle.isEmpty())
        documento.handle = QString::number(proximoHandle_++);
    if (documento.cnpj.isEmpty())
        documento.cnpj = cnpj_;
    documento.chave = QStringLiteral("nfse:") + documento.handle;
    documentos_[documento.chave] = std::move(documento);
}

// Gives the first note that meets the condition, for changing in place, or null. The order is that
// of the keys as text, so "nfse:10" comes before "nfse:9".
DocumentoManager* ManagerServidorFake::NFSe(const std::function<bool(const DocumentoManager&)>& criterio)
{
    for (auto& [chave, d] : documentos_)
        if (chave.startsWith(QStringLiteral("nfse:")) && criterio(d))
            return &d;
    return nullptr;
}

const DocumentoManager* ManagerServidorFake::NFSePorHandle(const QString& handle) const
{
    const auto it = documentos_.find(QStringLiteral("nfse:") + handle);
    return it == documentos_.end() ? nullptr : &it->second;
}

// Goes by the number alone: the series plays no part in this search.
const DocumentoManager* ManagerServidorFake::NFSePorRps(const QString& numeroRps) const
{
    for (const auto& [chave, d] : documentos_)
        if (chave.startsWith(QStringLiteral("nfse:")) && d.numero == numeroRps)
            return &d;
    return nullptr;
}

// Imitates a key typed in by hand at the manager: a rejected note becomes authorised. An unknown
// number or a note in another situation is left as it is.
void ManagerServidorFake::RegistraChaveNFSe(const QString& numeroRps)
{
    if (DocumentoManager* d = NFSe([&](const DocumentoManager& x) { return x.numero == numeroRps; });
        d && d->situacao == u"REJEITADA") {
        d->situacao = QStringLiteral("AUTORIZADA");
        d->motivo = QStringLiteral("Chave registrada manualmente");
    }
}

// Each operation finds its note by a different field: printing by the RPS number, cancelling by
// the integration id, and mailing and the remaining ones by the handle.
CannedReply ManagerServidorFake::RespondeNFSe(const QString& operacao, const ReceivedRequest& pedido)
{
    const QByteArray d = delimitador_.toUtf8();
    if (operacao == u"consulta")
        return Consulta(pedido);
    if (operacao == u"imprime") {
        // The note of the RPS the request names.
        const QHash<QString, QString> campos = LeCampos(pedido.rawQuery);
        const DocumentoManager* nota = NFSePorRps(campos.value(QStringLiteral("numrps")));
        if (!nota)
            return Texto("EXCEPTION" + d + "EspdManNFSeException" + d + "NFSe não encontrada");
        return Impressao(*nota, campos);
    }
    const QHash<QString, QString> campos = LeCampos(pedido.body);
    if (operacao == u"envia")
        return EnviaNFSe(campos.value(QStringLiteral("arquivo")));
    if (operacao == u"email") {
        // Recorded before the handles are checked, as with the other families' mails. One unknown
        // handle refuses the whole mail, and a mail that names none is accepted.
        QStringList linhas = DecodificaValor(pedido.body).split(QStringLiteral("\r\n"));
        emails_ << linhas;
        for (const QString& l : linhas)
            if (l.startsWith(QStringLiteral("Handle=")) && !NFSePorHandle(l.mid(7)))
                return Texto("EXCEPTION" + d + "EspdManNFSeException" + d + "Handle desconhecido");
        return Texto("OK,Email enviado com sucesso");
    }
    if (operacao == u"cancela") {
        cancelamentosNFSe_ << campos;
        DocumentoManager* nota = NFSe([&](const DocumentoManager& x) {
            return x.idIntegracao == campos.value(QStringLiteral("idintegracao"));
        });
        if (!nota)
            return Texto("EXCEPTION" + d + "EspdManNFSeException" + d + "NFSe não encontrada para a integração " +
                         campos.value(QStringLiteral("idintegracao")).toUtf8());
        // The refusal comes before the change, so the note keeps its situation. A success changes
        // nothing but that situation.
        if (nota->recusaCancelamento)
            return Texto("EXCEPTION" + d + "EspdManNFSeException" + d + "Prazo de cancelamento expirado na prefeitura");
        nota->situacao = QStringLiteral("CANCELADA");
        return Texto("CANCELAMENTO" + d + nota->handle.toUtf8() + d + "NFSe cancelada");
    }
    // The operations left over need a known handle. Of these just the discard changes anything, by
    // erasing the note.
    const QString handle = campos.value(QStringLiteral("handle"));
    if (!NFSePorHandle(handle))
        return Texto("EXCEPTION" + d + "EspdManNFSeException" + d + "NFSe não encontrada para o handle " +
                     handle.toUtf8());
    if (operacao == u"descarta")
        documentos_.erase(QStringLiteral("nfse:") + handle);
    return Texto("OK");
}

CannedReply ManagerServidorFake::EnviaNFSe(const QString& lote)
{
    // A small TX2 reader: the header until the first RPS, then each RPS's
    // field lines and its invoice and service records as control lines.
    QStringList cabecalho;
    QList<RpsRecebido> recebidos;
    RpsRecebido* atual = nullptr;
    for (QString linha : lote.split(QStringLiteral("\r\n"))) {
        if (linha == u"INCLUIRRPS") {
            // The pointer is set again after every append, because a growing list may move its
            // elements and leave the old address behind.
            recebidos.append(RpsRecebido{});
            atual = &recebidos.last();
        }
        // Lines before the first INCLUIRRPS belong to the lot. That line itself already counts as
        // the first one of its RPS.
        if (!atual) {
            cabecalho << linha;
            continue;
        }
        atual->linhas << linha;
        const qsizetype igual = linha.indexOf(u'=');
        // A line without "=" is kept as a control, in its order. Of a field that occurs more than
        // once the first value stays, so a later record that repeats a name does not overwrite the
        // invoice's.
        if (igual < 0)
            atual->controles << linha;
        else if (!atual->campos.contains(linha.left(igual)))
            atual->campos.insert(linha.left(igual), linha.mid(igual + 1));
    }
    // The lot is recorded as received before any note is made, so it also shows the RPS that are
    // refused below.
    cabecalhos_ << cabecalho;
    rps_ << recebidos;
    QByteArray corpo;
    for (const RpsRecebido& r : recebidos) {
        // Two layouts name these fields differently. The second name is tried when the first is
        // absent, not when it is present and empty.
        const QString numero = r.campos.value(QStringLiteral("NumeroRps"), r.campos.value(QStringLiteral("Numerort")));
        const QString serie = r.campos.value(QStringLiteral("SerieRps"), r.campos.value(QStringLiteral("codigoseriert")));
        if (!corpo.isEmpty())
            corpo += "\r\n";
        // Number and series together make a duplicate. As notes are stored within this loop, an
        // RPS repeated in the same lot is refused too, while the others in the lot go on.
        if (NFSe([&](const DocumentoManager& x) { return x.numero == numero && x.serie == serie; })) {
            corpo += "EXCEPTION" + delimitador_.toUtf8() + "EspdManNFSeJaExiste" + delimitador_.toUtf8() +
                     QStringLiteral("Já existe a rps(%1) com a série(%2) para este emitente").arg(numero, serie).toUtf8();
            continue;
        }
        // A script for this number is copied and remains for later sendings. Without one the note
        // is authorised, with a protocol made from its number: RPS 7 gives "NFSE7".
        DocumentoManager doc = roteiros_.count(numero) ? roteiros_[numero] : DocumentoManager{};
        if (!roteiros_.count(numero)) {
            doc.motivo = QStringLiteral("Autorizada");
            doc.protocolo = QStringLiteral("NFSE") + numero;
            doc.dtAutorizacao = QStringLiteral("07/05/2025 10:20:30");
        }
        doc.numero = numero;
        doc.serie = serie;
        doc.idIntegracao = r.campos.value(QStringLiteral("idIntegracao"));
        // Number, series and integration id come from the RPS whatever the script says, and the
        // emptied handle makes AdicionaNFSe assign a fresh one.
        doc.handle.clear();
        AdicionaNFSe(doc);
        // The handle was given to the stored copy, not to doc, so it is read back from the map.
        const DocumentoManager* criado = NFSePorRps(numero);
        // Each row says RECEBIDA even when the script rejects the note: the client learns the
        // outcome by consulting.
        corpo += criado->handle.toUtf8() + delimitador_.toUtf8() + doc.idIntegracao.toUtf8() + delimitador_.toUtf8() +
                 "RECEBIDA";
    }
    return Texto(corpo);
}

// Reads the lot, lets the issuer work if a key needs it, and stores one result per key. The answer
// is a bare OK whatever became of the documents, so a rejection shows in the consultation that
// follows.
CannedReply ManagerServidorFake::EnviaNFe(const QString& texto, const QString& familia)
{
    LoteNFeRecebido lote;
    lote.familia = familia;
    lote.linhas = texto.split(QStringLiteral("\r\n"));
    QHash<QString, QString> numeros;  // per key
    // Once set, this holds for the whole lot: a single key with a coupon's prefix marks every
    // document in it as a coupon, even if it came by the NF-e path.
    bool cupom = familia == u"nfce";
    for (const QString& linha : lote.linhas) {
        if (linha.startsWith(QStringLiteral("NumLote="))) {
            lote.numero = linha.mid(8);
        } else if (linha.startsWith(QStringLiteral("ID_A03="))) {
            // The check for the prefix must come before it is stripped, and it depends on letter
            // case: "NFe" is a note, "NFE" and "NFCE" are coupons. Stripping goes up to the first
            // digit, which leaves the bare key.
            QString chave = linha.mid(7);
            // "NFe" + key from the company's notes, "NFCE"/"NFE" + key from a coupon.
            cupom = cupom || chave.startsWith(QStringLiteral("NFCE")) || chave.startsWith(QStringLiteral("NFE"));
            while (!chave.isEmpty() && !chave.front().isDigit())
                chave.remove(0, 1);
            lote.chaves << chave;
        } else if (linha.startsWith(QStringLiteral("nNF_B08="), Qt::CaseInsensitive) && !lote.chaves.isEmpty()) {
            // A number belongs to the key read last, so in the lot the key's line has to come
            // first. A number before any key is ignored.
            numeros[lote.chaves.last()] = linha.mid(8);
        }
    }
    // The switch counts as the very last line alone. A line break after it would add an empty last
    // line and hide it.
    lote.ignorarModo = !lote.linhas.isEmpty() && lote.linhas.last() == u"ignorarmodo=true";
    lotesNFe_ << lote;
    std::map<QString, DocumentoManager> emitidos;
    // The path names the authoriser: a coupon issued as an NF-e goes to the
    // NF-e's.
    const EmissorNFe& emissor = familia == u"nfce" ? emissorNFCe_ : emissorNFe_;
    // The issuer is needed as soon as one key has no script left. It receives the entire text,
    // scripted documents included, and their results are then passed over in favour of the script.
    // A lot without keys does not call it.
    const bool emite = emissor && std::any_of(lote.chaves.cbegin(), lote.chaves.cend(), [&](const QString& c) {
                           return roteirosNFe_.value(c).isEmpty();
                       });
    if (emite) {
        try {
            emitidos = emissor(texto);
        } catch (const std::exception& e) {
            // Leaves before any document is stored and before a script entry is used, so a failed
            // sending can be repeated with the same scripts.
            return Texto("EXCEPTION" + delimitador_.toUtf8() + "EspdManagerException" + delimitador_.toUtf8() +
                         QString::fromUtf8(e.what()).simplified().toUtf8());
        }
    }
    for (const QString& chave : lote.chaves) {
        // A script is a queue, and each sending of the key takes one entry. With a rejection and
        // then an authorisation queued, the first sending fails and the second passes, and from
        // the third on the issuer or the ready-made answer decides.
        QList<DocumentoManager>& roteiro = roteirosNFe_[chave];
        DocumentoManager doc;
        if (!roteiro.isEmpty()) {
            doc = roteiro.takeFirst();
        } else if (emite) {
            if (const auto emitido = emitidos.find(chave); emitido != emitidos.end()) {
                doc = emitido->second;
            } else {
                doc.situacao = QStringLiteral("REJEITADA");
                doc.cstat = QStringLiteral("999");
                doc.motivo = cupom ? QStringLiteral("Rejeicao: NFC-e sem resposta da SEFAZ")
                                   : QStringLiteral("Rejeicao: NF-e sem resposta da SEFAZ");
            }
        } else {
            // Nine fixed digits and the last six of the key make a protocol of 15 digits: a key
            // ending in 123456 gives 142260000123456. It is the same each time the key is sent.
            doc.protocolo = QStringLiteral("142260000") + chave.right(6);
            doc.dtAutorizacao = QStringLiteral("07/05/2026 10:20:30");
            doc.xml = XmlProcessadoDeTeste(QStringLiteral("nfe"), chave, doc.protocolo);
        }
        // Key, lot, number and coupon flag follow the lot, over whatever the script or the issuer
        // filled in.
        doc.chave = chave;
        doc.lote = lote.numero;
        doc.numero = numeros.value(chave);
        doc.cupom = cupom;
        // Has to come before the move below, which leaves doc without its content.
        if (emite)
            Guarda(doc, cupom ? QStringLiteral("nfce") : QStringLiteral("nfe"));
        documentos_[chave] = std::move(doc);
        // A document sent again starts its count of pending consultations anew.
        consultas_.remove(chave);
    }
    return Texto("OK");
}

// Reads a manifest lot and stores one document per key, as the NF-e sending does, but answers with
// a line for each document. The number line must follow its key here as well.
CannedReply ManagerServidorFake::EnviaMDFe(const QString& texto)
{
    LoteMDFeRecebido lote;
    lote.linhas = texto.split(QStringLiteral("\r\n"));
    QHash<QString, QString> numeros;  // per key
    for (const QString& linha : lote.linhas) {
        // The first lot id found stays, even if the name occurs again. The prefix "id_3=MDFe" has
        // nine characters, so what remains is the key.
        if (linha.startsWith(QStringLiteral("idLote=")) && lote.idLote.isEmpty())
            lote.idLote = linha.mid(7);
        else if (linha.startsWith(QStringLiteral("id_3=MDFe")))
            lote.chaves << linha.mid(9);
        else if (linha.startsWith(QStringLiteral("nMDF_10=")) && !lote.chaves.isEmpty())
            numeros[lote.chaves.last()] = linha.mid(8);
    }
    lotesMDFe_ << lote;
    std::map<QString, DocumentoManager> emitidos;
    try {
        // An error from the issuer ends the sending with nothing stored, although the lot has been
        // recorded.
        emitidos = Emite(emissorMDFe_, texto, lote.chaves, roteirosMDFe_);
    } catch (const std::exception& e) {
        return Texto("EXCEPTION" + delimitador_.toUtf8() + "EspdManagerException" + delimitador_.toUtf8() +
                     QString::fromUtf8(e.what()).simplified().toUtf8());
    }
    QByteArray corpo;
    for (const QString& chave : lote.chaves) {
        DocumentoManager doc;
        // The script is looked up and left in place, so each sending of this key gets the same
        // result. An issuer comes next, with a rejection for a key it left out, and the ready-made
        // authorisation serves when there is no issuer.
        if (const auto it = roteirosMDFe_.find(chave); it != roteirosMDFe_.end()) {
            doc = it.value();
        } else if (emissorMDFe_) {
            doc = SemResposta(emitidos, chave, QStringLiteral("MDF-e"));
        } else {
            doc.motivo = QStringLiteral("Autorizado o uso do MDF-e");
            doc.protocolo = QStringLiteral("958260000") + chave.right(6);
            doc.dtAutorizacao = QStringLiteral("18/12/2026 15:20:30");
            doc.xml = XmlProcessadoDeTeste(QStringLiteral("mdfe"), chave, doc.protocolo);
        }
        doc.chave = chave;
        doc.lote = lote.idLote;
        doc.numero = numeros.value(chave);
        if (!corpo.isEmpty())
            corpo += "\r\n";
        // The line a test sets replaces the usual one of LOTE, key and lot id. It affects this
        // answer alone, not what is stored.
        corpo += (doc.linhaEnvio.isEmpty() ? "LOTE" + delimitador_ + chave + delimitador_ + lote.idLote : doc.linhaEnvio)
                     .toUtf8();
        // Just what the issuer made is passed on here: a scripted result goes no further than the
        // map.
        if (emissorMDFe_ && !roteirosMDFe_.contains(chave))
            Guarda(doc, QStringLiteral("mdfe"));
        documentos_[chave] = std::move(doc);
        consultas_.remove(chave);
    }
    return Texto(corpo);
}

// Takes the same steps as the manifest's sending, with the CT-e's field names, but answers a bare
// OK instead of a line per document.
CannedReply ManagerServidorFake::EnviaCTe(const QString& texto)
{
    LoteCTeRecebido lote;
    lote.linhas = texto.split(QStringLiteral("\r\n"));
    QHash<QString, QString> numeros;  // per key
    for (const QString& linha : lote.linhas) {
        if (linha.startsWith(QStringLiteral("idLote=")) && lote.idLote.isEmpty())
            lote.idLote = linha.mid(7);
        else if (linha.startsWith(QStringLiteral("id_3=CTe")))
            lote.chaves << linha.mid(8);
        else if (linha.startsWith(QStringLiteral("nCT_12=")) && !lote.chaves.isEmpty())
            numeros[lote.chaves.last()] = linha.mid(7);
    }
    lotesCTe_ << lote;
    std::map<QString, DocumentoManager> emitidos;
    try {
        // Called inside the try because Emite lets the issuer's exceptions through. They become
        // the manager's error line, and no document of the lot is stored.
        emitidos = Emite(emissorCTe_, texto, lote.chaves, roteirosCTe_);
    } catch (const std::exception& e) {
        return Texto("EXCEPTION" + delimitador_.toUtf8() + "EspdManagerException" + delimitador_.toUtf8() +
                     QString::fromUtf8(e.what()).simplified().toUtf8());
    }
    for (const QString& chave : lote.chaves) {
        DocumentoManager doc;
        // A script applies to each sending of its key. Without one the issuer's result counts, and
        // without an issuer the document is authorised under a protocol ending in the key's last
        // six digits.
        if (const auto it = roteirosCTe_.find(chave); it != roteirosCTe_.end()) {
            doc = it.value();
        } else if (emissorCTe_) {
            doc = SemResposta(emitidos, chave, QStringLiteral("CT-e"));
        } else {
            doc.motivo = QStringLiteral("Autorizado o uso do CT-e");
            doc.protocolo = QStringLiteral("342260000") + chave.right(6);
            doc.dtAutorizacao = QStringLiteral("18/12/2026 15:20:30");
            doc.xml = XmlProcessadoDeTeste(QStringLiteral("cte"), chave, doc.protocolo);
        }
        doc.chave = chave;
        doc.lote = lote.idLote;
        doc.numero = numeros.value(chave);
        // Kept before the move into the map empties doc, and just for results that came from the
        // issuer.
        if (emissorCTe_ && !roteirosCTe_.contains(chave))
            Guarda(doc, QStringLiteral("cte"));
        documentos_[chave] = std::move(doc);
        consultas_.remove(chave);
    }
    return Texto("OK");
}

// Spares the issuer when scripts cover every key, which also holds for a lot without keys.
// Otherwise the whole text goes to it, so its result may include keys that have a script: the
// callers look at the script first.
std::map<QString, DocumentoManager> ManagerServidorFake::Emite(const EmissorDocumentos& emissor, const QString& texto,
                                                              const QStringList& chaves,
                                                              const QHash<QString, DocumentoManager>& roteiros)
{
    if (!emissor || std::all_of(chaves.cbegin(), chaves.cend(), [&](const QString& c) { return roteiros.contains(c); }))
        return {};
    return emissor(texto);
}

// Lets the test's registrar decide on an event and turns its verdict into the manager's line. The
// document passed in is the stored one, and it changes just when the event was registered.
QByteArray ManagerServidorFake::RegistraEvento(const RegistradorEventos& registrador, DocumentoManager& documento,
                                               const QString& operacao, const QHash<QString, QString>& campos,
                                               const QString& tipo)
{
    const QByteArray dl = delimitador_.toUtf8();
    EventoRegistrado evento;
    try {
        evento = registrador(documento, operacao, campos);
    } catch (const std::exception& e) {
        return "EXCEPTION" + dl + "EspdManagerException" + dl + QString::fromUtf8(e.what()).simplified().toUtf8();
    }
    // SEFAZ registers an event with 135 or 136. Any other status is a refusal: the document stays
    // as it was and the protocol's column is empty.
    if (evento.cstat != u"135" && evento.cstat != u"136")
        return dl + evento.cstat.toUtf8() + dl + evento.motivo.toUtf8();
    // Moves the document alone, so protocol, status and reason can still be read for the answer
    // below.
    documento = std::move(evento.documento);
    Guarda(documento, tipo);
    return evento.protocolo.toUtf8() + dl + evento.cstat.toUtf8() + dl + evento.motivo.toUtf8();
}

// Searches for the document itself and records the request even when the key is unknown. The
// answers have protocol, status and text, with the first column empty in a refusal.
CannedReply ManagerServidorFake::CancelaCTe(const QHash<QString, QString>& campos)
{
    cancelamentosCTe_ << campos;
    const QByteArray dl = delimitador_.toUtf8();
    const auto it = documentos_.find(campos.value(QStringLiteral("chavenota")));
    if (it == documentos_.end())
        return Texto("EXCEPTION" + dl + "EspdManCTeHandleNotFoundException" + dl + "CTe não encontrado");
    DocumentoManager& d = it->second;
    if (d.recusaCancelamento)
        return Texto(dl + "220" + dl + "Rejeicao: Prazo de Cancelamento superior ao previsto na Legislacao");
    // The refusal flag above has precedence, so a document marked with it does not reach the
    // registrar.
    if (eventosCTe_)
        return Texto(RegistraEvento(eventosCTe_, d, QStringLiteral("cancela"), campos, QStringLiteral("cte")));
    d.situacao = QStringLiteral("CANCELADA");
    d.protocoloCancelamento = QString::number(342000000000000LL + ++protocolosCancelamento_);
    d.dtCancelamento = QStringLiteral("19/12/2026 10:00:00");
    // The same key fills two places, in the request part and in the authoriser's return. The
    // justification is escaped because it is free text inside XML.
    d.xmlCancelamento =
        QStringLiteral("<procEventoCTe versao=\"4.00\"><eventoCTe versao=\"4.00\"><infEvento><chCTe>%1</chCTe>"
                       "<tpEvento>110111</tpEvento><detEvento versaoEvento=\"4.00\"><evCancCTe><xJust>%2</xJust>"
                       "</evCancCTe></detEvento></infEvento></eventoCTe><retEventoCTe versao=\"4.00\"><infEvento>"
                       "<cStat>135</cStat><chCTe>%1</chCTe><nProt>%3</nProt></infEvento></retEventoCTe>"
                       "</procEventoCTe>")
            .arg(d.chave, campos.value(QStringLiteral("justificativa")).toHtmlEscaped(), d.protocoloCancelamento);
    return Texto(d.protocoloCancelamento.toUtf8() + dl + "135" + dl + "Evento registrado e vinculado a CT-e");
}

// Walks the list of prepared coupons, whose flags carry the state: a sending marks a coupon as
// sent, a consultation finds just sent ones, and a cancellation changes the status that later
// consultations report.
CannedReply ManagerServidorFake::RespondeSat(const QString& operacao, const ReceivedRequest& pedido)
{
    const QByteArray d = delimitador_.toUtf8();
    if (operacao == u"envia") {
        // The request's content is not looked at: the first coupon not yet sent is the one
        // answered, so coupons must be prepared in the order of the sales. A refused one is not
        // marked and therefore comes up again at the next sending.
        for (CupomSat& c : cupons_)
            if (!c.enviado) {
                if (c.statusEnvio != u"06000")
                    return Texto("PSAT" + c.idCupom.toUtf8() + d + d + c.statusEnvio.toUtf8() + d + "Código de ativação inválido");
                c.enviado = true;
                return Texto("PSAT" + c.idCupom.toUtf8() + d + c.chave.toUtf8() + d + "06000" + d + "Emitido com sucesso");
            }
        // Reached when each coupon has been sent or none was prepared. The refusal has no coupon
        // id.
        return Texto("PSAT" + d + d + "06001" + d + "Código de ativação inválido");
    }
    if (operacao == u"consultaoffline") {
        const QByteArray consulta = QByteArray::fromPercentEncoding(pedido.rawQuery);
        // The name with its "=" has 13 characters, and the id runs up to the next "&". It must
        // equal the coupon's id exactly, letter case included.
        const QByteArray id = consulta.mid(consulta.indexOf("idintegracao=") + 13).split('&').front();
        for (const CupomSat& c : cupons_)
            if (c.enviado && c.idCupom.toUtf8() == id)
                // key, -, status, -, issue date, time, number, -, -, description
                return Texto(c.chave.toUtf8() + d + d + c.status.toUtf8() + d + d + "2025-05-07" + d + "10:20:30" + d +
                             c.numero.toUtf8() + d + d + d + "Consulta realizada");
        return Texto("Nenhum registro foi encontrado");
    }
    if (operacao == u"cancela") {
        const QString corpo = DecodificaValor(pedido.body);
        // Takes everything after the first "=", whatever the field before it is called.
        const QString chave = corpo.section(u'=', 1);
        for (CupomSat& c : cupons_)
            if (c.chave == chave) {
                // The coupon says beforehand how its cancellation ends. Just 07000 goes through,
                // and it becomes the status that a later consultation shows.
                if (c.statusCancelamento != u"07000")
                    return Texto("PCANC" + d + c.statusCancelamento.toUtf8() + d + "Cupom fora do prazo de cancelamento");
                c.status = QStringLiteral("07000");
                return Texto("PCANC" + d + "07000" + d + "Cupom cancelado com sucesso");
            }
        return Texto("PCANC" + d + "07007" + d + "Cupom não encontrado");
    }
    if (operacao == u"imprime") {
        impressoesSat_ << QString::fromUtf8(QByteArray::fromPercentEncoding(pedido.rawQuery));
        // The running count of requests makes each print's address its own: printing as the fifth
        // request gives "/pdf/sat5.pdf". The request is in the record already, so the count
        // includes it.
        const QString endereco = QStringLiteral("/pdf/sat%1.pdf").arg(service_.Requests().size());
        service_.On("GET", endereco, CannedReply{.contentType = "application/pdf", .body = PdfDeTeste(QStringLiteral("SAT"))});
        // The page is put up in either case, but its address is told just to a request that asks
        // for it.
        return Texto(pedido.rawQuery.contains("Url=1") ? (service_.BaseUrl().toString() + endereco).toUtf8()
                                                       : QByteArray("OK"));
    }
    return Texto("OK");
}

} // namespace ne::test
