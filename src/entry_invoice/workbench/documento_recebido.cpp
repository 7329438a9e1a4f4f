/*
 * Turns the bytes of a received NF-e or CT-e into fields and then judges whether SEFAZ authorised
 * that content. Reading comes first and throws EDocumentoRecebido for what it cannot take; the
 * check then needs both the fields and the same original bytes, since signatures cover the bytes.
 * The check goes from evidence inside the file (protocol status, key, signatures, digest,
 * certificate chain) to a question to SEFAZ, passed in as a function so that a live query and an
 * answer already held work alike. The import check joins these steps into three outcomes: empty
 * text for authorised, a warning for unconfirmed, an exception for refused.
 */
#include "entry_invoice/workbench/documento_recebido.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include "entry_invoice/workbench/situacao_sefaz.h"

#include "core/string_utils.h"
#include "edoc/componentes_fiscais.h"
#include "platform/net/net_error.h"
#include "platform/net/sefaz_client.h"
#include "platform/net/xml_nodes.h"
#include "platform/net/xml_signature.h"
#include "platform/util/fiscal_patterns.h"
#include "platform/util/settings.h"


namespace ne::entry_invoice {
namespace {

using net::xml::Child;
using net::xml::LocalName;
using net::xml::Path;
using net::xml::Text;

// The parser and the signature check get the content without the three mark bytes, so error
// columns count from the first real character. Content that is nothing but the mark becomes empty.
QByteArray SemBom(const QByteArray& conteudo)
{
    return conteudo.startsWith("\xEF\xBB\xBF") ? conteudo.mid(3) : conteudo;
}

const QString kComDoctype =
    QStringLiteral("O arquivo XML traz uma declaração DOCTYPE, que não é aceita em documentos fiscais.");

// The document's root (nfeProc, cteProc), also when the file holds it alone.
// The DOCTYPE is kept as a node so that it can be refused; no DTD is read
// and no entity expanded. A text without any element fails at its end.
pugi::xml_parse_result Carrega(pugi::xml_document& doc, const QByteArray& bytes)
{
    // parse_default drops the DOCTYPE, so parse_doctype must stay for TemDoctype to find anything.
    // The encoding is fixed so that pugixml does not guess one from the bytes.
    pugi::xml_parse_result lido = doc.load_buffer(bytes.constData(), size_t(bytes.size()),
                                                  pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (lido && !doc.document_element()) {
        lido.status = pugi::status_no_document_element;
        lido.offset = ptrdiff_t(bytes.size());
    }
    return lido;
}

// Where a text that is not well-formed XML stops being read, as the clerk's
// editor counts it: line and column from 1.
QString PosicaoDoErro(const QByteArray& bytes, ptrdiff_t offset)
{
    const QByteArray lido = bytes.left(qsizetype(std::max<ptrdiff_t>(offset, 0)));
    const qsizetype quebra = lido.lastIndexOf('\n');
    const qsizetype coluna = QString::fromUtf8(lido.mid(quebra + 1)).size() + 1;
    return QStringLiteral(" XML malformado na linha %1, coluna %2.").arg(lido.count('\n') + 1).arg(coluna);
}

// A file that does not even begin as XML (a PDF or a picture saved as .xml):
// its bytes say nothing about an encoding.
bool ComecaComoXml(const QByteArray& bytes)
{
    // The first byte that is not blank decides. The byte-order mark must be removed before the
    // call, or its first byte would make a good file fail.
    for (const char c : bytes) {
        if (c == '<')
            return true;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return false;
}

// Looks at the document's direct children, where the parser puts the declaration; it depends on
// the flags given in Carrega.
bool TemDoctype(const pugi::xml_document& doc)
{
    for (pugi::xml_node node : doc.children())
        if (node.type() == pugi::node_doctype)
            return true;
    return false;
}

// CNPJ of the party the document is addressed to: the recipient of an NF-e, the party paying the
// freight in a CT-e. A root other than cteProc is read as an NF-e. The answer is empty when that
// party has no CNPJ, for example a person with a CPF.
QString CnpjTomadorDe(const pugi::xml_node& raiz)
{
    if (std::strcmp(LocalName(raiz), "cteProc") != 0)
        return Text(Path(raiz, {"NFe", "infNFe", "dest", "CNPJ"}));
    const pugi::xml_node info = Path(raiz, {"CTe", "infCte"});
    const pugi::xml_node ide = Child(info, "ide");
    // toma4 carries the payer's own data, so it wins over the code that points to one of the other
    // parties.
    if (const pugi::xml_node toma4 = Child(ide, "toma4"))
        return Text(Child(toma4, "CNPJ"));
    const pugi::xml_node toma3 = Child(ide, "toma3");
    // Layouts 2.00 call the element toma03.
    const QString toma = Text(Child(toma3 ? toma3 : Child(ide, "toma03"), "toma"));
    // The order is the meaning of the toma code: "0" is rem, "3" is dest, so toma "3" reads
    // infCte/dest/CNPJ. A missing code, or one that is not a number, counts as 0; a code outside 0
    // to 3 gives an empty CNPJ.
    static const char* const kPartes[] = {"rem", "exped", "receb", "dest"};
    const int parte = toma.isEmpty() ? 0 : toma.toInt();
    return parte >= 0 && parte <= 3 ? Text(Path(info, {kPartes[parte], "CNPJ"})) : QString();
}

bool EChave(const QString& texto)
{
    return PadraoChaveAcesso().match(texto).hasMatch();
}

} // namespace


// The checks run from the coarsest to the finest so that the clerk gets the most useful message:
// empty file, not XML at all, wrong encoding, malformed XML with its position, DOCTYPE, missing
// structure. Nothing about signatures or status is judged here; a cancelled document is read like
// any other.
DocumentoRecebido LeDocumentoRecebido(const QByteArray& conteudo)
{
    const QByteArray bytes = SemBom(conteudo);
    if (bytes.trimmed().isEmpty())
        throw EDocumentoRecebido(QStringLiteral("Erro ao encontrar a estrutura do XML. O arquivo está vazio."));
    if (!ComecaComoXml(bytes))
        throw EDocumentoRecebido(QStringLiteral("Erro ao encontrar a estrutura do XML. O arquivo não é um documento "
                                                "XML (NF-e ou CT-e processado)."));
    // The declaration is looked for in the first 200 bytes, read as Latin-1 because each byte then
    // becomes one character whatever the real encoding. A file without a declared encoding passes
    // on to the decoder's test below.
    static const QRegularExpression declaracao(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)"));
    const QString codificacao = declaracao.match(QString::fromLatin1(bytes.left(200))).captured(1);
    if (!codificacao.isEmpty() && codificacao.compare(u"UTF-8", Qt::CaseInsensitive) != 0)
        throw EDocumentoRecebido(QStringLiteral("Arquivo na codificação %1: só são aceitos arquivos XML em UTF-8.")
                                     .arg(codificacao));
    // The byte-order mark stays in the text, so that it is stored as received.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The whole content is decoded in one call; Stateless makes a sequence cut off at the end an
    // error instead of a remainder kept for a next call. hasError has a meaning only after this
    // conversion.
    const QString texto = utf8(conteudo);
    if (utf8.hasError())
        throw EDocumentoRecebido(QStringLiteral("O arquivo não está em UTF-8: só são aceitos arquivos XML em UTF-8."));

    pugi::xml_document doc;
    if (const pugi::xml_parse_result lido = Carrega(doc, bytes); !lido)
        throw EDocumentoRecebido(QStringLiteral("Erro ao encontrar a estrutura do XML.") +
                                 PosicaoDoErro(bytes, lido.offset));
    if (TemDoctype(doc))
        throw EDocumentoRecebido(kComDoctype);
    const pugi::xml_node raiz = doc.document_element();
    DocumentoRecebido d;
    // The root alone chooses the layout. A file holding an NF-e without its nfeProc wrapper fails
    // a few steps below, because NFe/infNFe is looked for under the root.
    const bool cte = std::strcmp(LocalName(raiz), "cteProc") == 0;
    d.tipo = cte ? QStringLiteral("CTe") : QStringLiteral("NFe");
    const pugi::xml_node info = cte ? Path(raiz, {"CTe", "infCte"}) : Path(raiz, {"NFe", "infNFe"});
    if (!info)
        throw EDocumentoRecebido(QStringLiteral("Erro ao encontrar a estrutura do XML."));
    const pugi::xml_node ide = Child(info, "ide");
    const pugi::xml_node protocolo = cte ? Path(raiz, {"protCTe", "infProt"}) : Path(raiz, {"protNFe", "infProt"});
    // The key comes from the protocol, not from the document itself. Whether both speak of the
    // same document is left to ProtocoloDeOutraChave, which compares it with the Id read below.
    d.chave = Text(Child(protocolo, cte ? "chCTe" : "chNFe"));
    d.situacaoProtocolo = Text(Child(protocolo, "cStat"));
    d.motivoProtocolo = Text(Child(protocolo, "xMotivo"));
    d.digestProtocolo = Text(Child(protocolo, "digVal"));
    // The first 19 characters drop the zone: "2024-03-05T10:20:30-03:00" is kept as 10:20:30, the
    // clock time as written. A missing or unreadable time leaves an invalid value, which is not
    // refused here.
    d.recebimento = QDateTime::fromString(Text(Child(protocolo, "dhRecbto")).left(19), Qt::ISODate);
    d.idDocumento = QString::fromUtf8(info.attribute("Id").value());
    // dhEmi has date and time, dEmi the date alone; when the text does not parse as a date with
    // time, its first ten characters give the day at midnight.
    const QString emissao = Text(Child(ide, "dhEmi")).isEmpty() ? Text(Child(ide, "dEmi")) : Text(Child(ide, "dhEmi"));
    d.serie = Text(Child(ide, "serie"));
    d.numero = Text(Child(ide, cte ? "nCT" : "nNF"));
    const QString total = Text(cte ? Path(info, {"vPrest", "vTPrest"}) : Path(info, {"total", "ICMSTot", "vNF"}));
    bool totalOk = false;
    d.valorTotal = total.toDouble(&totalOk);
    d.emissao = QDateTime::fromString(emissao.left(19), Qt::ISODate);
    if (!d.emissao.isValid())
        d.emissao = QDateTime(QDate::fromString(emissao.left(10), Qt::ISODate), QTime(0, 0));
    // Key, total, emission and number are required, and one message answers for all four. Series,
    // issuer, digest and protocol status may stay empty, so code using them must cope with that.
    if (!EChave(d.chave) || !totalOk || !d.emissao.isValid() || d.numero.isEmpty())
        throw EDocumentoRecebido(cte ? QStringLiteral("Erro ao encontrar a estrutura do XML. Nao tem os dados de "
                                                      "Aprovação <protCTe>")
                                     : QStringLiteral("Erro ao encontrar a estrutura do XML. Nao tem os dados de "
                                                      "Aprovação <protNFe>"));
    d.cnpjEmitente = Text(Path(info, {"emit", "CNPJ"}));
    d.cpfEmitente = Text(Path(info, {"emit", "CPF"}));
    d.nomeEmitente = Text(Path(info, {"emit", "xNome"}));
    d.cnpjTomador = CnpjTomadorDe(raiz);
    d.texto = texto;
    return d;
}

// Reads the short form SEFAZ distributes in place of the full document. The text, Id, protocol and
// digest fields stay empty, so the result cannot go through VerificaDocumentoRecebido as a full
// document does.
ResumoRecebido LeResumoNFe(const QByteArray& conteudo)
{
    pugi::xml_document doc;
    if (!Carrega(doc, SemBom(conteudo)) || std::strcmp(LocalName(doc.document_element()), "resNFe") != 0)
        throw EDocumentoRecebido(QStringLiteral("Resumo de NF-e ilegível."));
    if (TemDoctype(doc))
        throw EDocumentoRecebido(kComDoctype);
    const pugi::xml_node raiz = doc.document_element();
    ResumoRecebido r;
    DocumentoRecebido& d = r.documento;
    d.tipo = QStringLiteral("NFe");
    d.chave = Text(Child(raiz, "chNFe"));
    d.cnpjEmitente = Text(Child(raiz, "CNPJ"));
    d.nomeEmitente = Text(Child(raiz, "xNome"));
    d.emissao = QDateTime::fromString(Text(Child(raiz, "dhEmi")).left(19), Qt::ISODate);
    bool totalOk = false;
    d.valorTotal = Text(Child(raiz, "vNF")).toDouble(&totalOk);
    // The key holds the series (3 digits from position 23) and the number (9 from 26).
    d.serie = QString::number(d.chave.mid(22, 3).toInt());
    // The conversion to a number drops the leading zeros: "000001234" in the key becomes "1234". A
    // key too short gives "0" here, which does no harm because the key is checked before anything
    // is returned.
    d.numero = QString::number(d.chave.mid(25, 9).toLongLong());
    const QString situacao = Text(Child(raiz, "cSitNFe"));
    // A status other than 1, 2 or 3 leaves the text empty, and the check below refuses the summary
    // rather than storing it without a situation.
    r.situacao = situacao == u"1"   ? QStringLiteral("AUTORIZADA")
                 : situacao == u"2" ? QStringLiteral("DENEGADA")
                 : situacao == u"3" ? QStringLiteral("CANCELADA")
                                    : QString();
    if (!EChave(d.chave) || !d.emissao.isValid() || !totalOk || r.situacao.isEmpty())
        throw EDocumentoRecebido(QStringLiteral("Resumo de NF-e incompleto (chave %1).").arg(d.chave));
    return r;
}

// Unlike the full reader this does not throw: content that cannot be parsed, or has a DOCTYPE,
// answers empty just like a document whose payer has no CNPJ. Callers cannot tell these cases
// apart.
QString CnpjTomador(const QByteArray& conteudo)
{
    pugi::xml_document doc;
    if (!Carrega(doc, SemBom(conteudo)) || TemDoctype(doc))
        return {};
    return CnpjTomadorDe(doc.document_element());
}

namespace {

// Protocol statuses that end the check as cancelled. They are compared as text, exactly as the
// protocol writes them.
const QSet<QString>& StatusCancelado()
{
    static const QSet<QString> kCancelado{QStringLiteral("101"), QStringLiteral("135"), QStringLiteral("151"),
                                          QStringLiteral("155")};
    return kCancelado;
}

const QSet<QString>& StatusDenegado()
{
    static const QSet<QString> kDenegado{QStringLiteral("110"), QStringLiteral("205"), QStringLiteral("301"),
                                         QStringLiteral("302"), QStringLiteral("303")};
    return kDenegado;
}

QString Cancelado(const DocumentoRecebido& d, const QString& situacao)
{
    return QStringLiteral("Documento cancelado na SEFAZ: chave %1 (%2).").arg(d.chave, situacao);
}

QString Denegado(const DocumentoRecebido& d, const QString& situacao)
{
    return QStringLiteral("Documento denegado na SEFAZ: chave %1 (%2).").arg(d.chave, situacao);
}

// Why the certificate that signed is not the issuer's; empty when it is.
// SEFAZ takes a document only from a certificate of the issuer's CNPJ root
// (its branches share it), or from the issuing person's own.
QString SignatarioAlheio(const net::SignatureCheck& assinatura, const DocumentoRecebido& d)
{
    const net::CertificateHolder titular = net::HolderOf(assinatura.signer);
    const QString cnpj = core::DocumentoSemMascara(d.cnpjEmitente);
    const QString cpf = core::DocumentoSemMascara(d.cpfEmitente);
    // Must come before the comparisons, since a holder without either number would otherwise be
    // reported with an empty CPF.
    if (titular.cnpj.isEmpty() && titular.cpf.isEmpty())
        return QStringLiteral("o certificado que assinou o documento não identifica o CNPJ ou o CPF do titular");
    // Only the first eight digits are compared: a certificate of 12345678000195 signs for the
    // branch 12345678000276. The length test keeps a partial number from matching.
    if (!cnpj.isEmpty() && titular.cnpj.size() == 14 && titular.cnpj.left(8) == cnpj.left(8))
        return {};
    // The CPF counts only when the issuer has no CNPJ, and must match in full, as a person has no
    // branches.
    if (cnpj.isEmpty() && !cpf.isEmpty() && titular.cpf == cpf)
        return {};
    const QString deQuem = titular.cnpj.isEmpty() ? QStringLiteral("CPF ") + titular.cpf
                                                  : QStringLiteral("CNPJ ") + titular.cnpj;
    const QString emitente = cnpj.isEmpty() ? QStringLiteral("CPF ") + cpf : QStringLiteral("CNPJ ") + cnpj;
    return QStringLiteral("o certificado que assinou o documento (%1) não é do emitente (%2)").arg(deQuem, emitente);
}

VerificacaoDocumento Resultado(Confianca confianca, const QString& motivo = {})
{
    return {confianca, motivo};
}

} // namespace

// The Id is the type followed by the key, as in "NFe" plus the 44 digits. A document without an Id
// differs too and is answered as another key's.
bool ProtocoloDeOutraChave(const DocumentoRecebido& d)
{
    return d.idDocumento != d.tipo + d.chave;
}

// Works on the raw bytes, so it also serves content that LeDocumentoRecebido refuses. The search
// for the event code is a cheap filter; as those digits could also stand inside a key or a value,
// LeSituacaoNaSefaz has the last word. Without a key element the message simply has no key in it.
QString CancelamentoRegistrado(const QByteArray& conteudo)
{
    if (!conteudo.contains("110111") || LeSituacaoNaSefaz(conteudo) != SituacaoNaSefaz::Cancelada)
        return {};
    static const QRegularExpression chave(QStringLiteral("<(?:\\w+:)?ch(?:NFe|CTe)>(\\d{44})<"));
    return QStringLiteral("Documento cancelado na SEFAZ: chave %1 (evento de cancelamento registrado).")
        .arg(chave.match(QString::fromUtf8(conteudo)).captured(1));
}

// The order of the tests decides the verdict, since the first that applies returns. A cancelled
// file with a broken signature must come out as Cancelada, not NaoAutorizada, because the import
// words the two differently. SEFAZ is asked last, when the file alone has not settled the matter.
VerificacaoDocumento VerificaDocumentoRecebido(const QByteArray& conteudo, const DocumentoRecebido& d,
                                               const ConsultaSefaz& consulta)
{
    const bool cte = d.tipo == u"CTe";
    const QString situacao = d.situacaoProtocolo + QStringLiteral(" - ") + d.motivoProtocolo;
    // What the protocol says of the document comes first: a cancelled or
    // denied document is refused whatever else holds.
    if (StatusCancelado().contains(d.situacaoProtocolo))
        return Resultado(Confianca::Cancelada, Cancelado(d, situacao));
    if (StatusDenegado().contains(d.situacaoProtocolo))
        return Resultado(Confianca::Denegada, Denegado(d, situacao));
    if (const QString cancelamento = CancelamentoRegistrado(conteudo); !cancelamento.isEmpty())
        return Resultado(Confianca::Cancelada, cancelamento);
    // The protocol must be this document's: SEFAZ authorises a key, and the
    // key is the signed element's Id.
    if (ProtocoloDeOutraChave(d))
        return Resultado(Confianca::NaoAutorizada,
                         QStringLiteral("o protocolo é da chave %1, e o documento é %2").arg(d.chave, d.idDocumento));
    if (d.situacaoProtocolo != u"100" && d.situacaoProtocolo != u"150")
        return Resultado(Confianca::NaoAutorizada,
                         QStringLiteral("o protocolo não autoriza o uso (situação %1)").arg(situacao));
    using Caminhos = QList<QList<QByteArray>>;
    // The answers follow the order of the paths given: index 0 is the document's signature, index
    // 1 the protocol's. Both lists of paths must keep that order.
    const QList<net::SignatureCheck> assinaturas = net::VerifyEnvelopedEach(
        SemBom(conteudo), cte ? Caminhos{{"CTe", "infCte"}, {"protCTe", "infProt"}}
                              : Caminhos{{"NFe", "infNFe"}, {"protNFe", "infProt"}});
    const net::SignatureCheck& assinatura = assinaturas[0];
    const net::SignatureCheck& protocolo = assinaturas[1];
    // Absent is tested before invalid because the outcomes differ: an unsigned document goes
    // through the import check with a warning, while one with a wrong signature is refused.
    if (assinatura.absent)
        return Resultado(Confianca::SemAssinatura, assinatura.reason);
    if (!assinatura.valid)
        return Resultado(Confianca::NaoAutorizada, QStringLiteral("assinatura digital inválida: ") + assinatura.reason);
    const QString alheio = SignatarioAlheio(assinatura, d);
    if (!alheio.isEmpty())
        return Resultado(Confianca::NaoAutorizada, alheio);
    // SEFAZ writes into its protocol the digest of what it authorised.
    if (d.digestProtocolo.toLatin1() != assinatura.digest)
        return Resultado(Confianca::NaoAutorizada,
                         QStringLiteral("o protocolo de autorização não corresponde ao conteúdo assinado (digVal %1, "
                                        "assinatura %2)")
                             .arg(d.digestProtocolo, QString::fromLatin1(assinatura.digest)));
    // A protocol without a signature is let through here and makes the check depend on SEFAZ's
    // answer below; only one that is present and wrong refuses the document.
    if (!protocolo.absent && !protocolo.valid)
        return Resultado(Confianca::NaoAutorizada,
                         QStringLiteral("assinatura do protocolo de autorização inválida: ") + protocolo.reason);

    // With no chain configured the whole block is skipped, and even a document with both
    // signatures valid needs SEFAZ's confirmation.
    const QString cadeia = InstallationSetting("NE_CADEIA_ICP_BRASIL", QStringLiteral("assinatura/cadeia_icp_brasil"));
    if (!cadeia.isEmpty()) {
        QString problema = net::ChainProblem(assinatura, cadeia, d.emissao);
        if (!problema.isEmpty())
            return Resultado(Confianca::NaoAutorizada, QStringLiteral("assinatura digital inválida: ") + problema);
        // A protocol SEFAZ did not sign is only the issuer's word on its
        // status (a denial rewritten as an authorisation): SEFAZ is asked.
        if (!protocolo.absent) {
            // Each chain is given the date of its own signature's document, emission above and
            // receipt here, instead of today's, as certificates expire while the invoices remain.
            problema = net::ChainProblem(protocolo, cadeia, d.recebimento);
            if (!problema.isEmpty())
                return Resultado(Confianca::NaoAutorizada,
                                 QStringLiteral("assinatura do protocolo de autorização inválida: ") + problema);
            // The one way to Autorizada without calling the query: both signatures valid and both
            // chains accepted.
            return Resultado(Confianca::Autorizada);
        }
    }
    // Without the authorities any certificate could have been made for the
    // issuer's CNPJ: only SEFAZ's answer tells.
    const ConfirmacaoSefaz sefaz = consulta ? consulta(d, assinatura.digest) : ConfirmacaoSefaz{};
    using R = ConfirmacaoSefaz::Resultado;
    // SemConfirmacao leaves the switch for the unverified answer below; the other results are
    // final.
    switch (sefaz.resultado) {
    case R::Confirmada: return Resultado(Confianca::Autorizada);
    case R::Cancelada: return Resultado(Confianca::Cancelada, Cancelado(d, sefaz.motivo));
    case R::Denegada: return Resultado(Confianca::Denegada, Denegado(d, sefaz.motivo));
    case R::Divergente:
        return Resultado(Confianca::NaoAutorizada,
                         QStringLiteral("a SEFAZ autorizou outro conteúdo para esta chave (%1)").arg(sefaz.motivo));
    case R::SemConfirmacao: break;
    }
    // Reaching this point with a chain configured means that the protocol had no signature,
    // because a signed one has already returned. Example of the full text: "sem a cadeia
    // ICP-Brasil configurada e sem a confirmação da SEFAZ (tempo esgotado)".
    const QString semConfirmacao = cadeia.isEmpty()
                                       ? QStringLiteral("sem a cadeia ICP-Brasil configurada")
                                       : QStringLiteral("protocolo de autorização sem a assinatura da SEFAZ");
    return Resultado(Confianca::NaoVerificada,
                     semConfirmacao + QStringLiteral(" e sem a confirmação da SEFAZ") +
                         (sefaz.motivo.isEmpty() ? QString() : QStringLiteral(" (") + sefaz.motivo + u')'));
}

// The query is only built here; it runs if the check gets as far as asking SEFAZ.
QString ConfereParaImportacao(const QByteArray& conteudo, double codigoEmpresa)
{
    return ConfereParaImportacao(conteudo, ConsultaSefazDaEmpresa(codigoEmpresa));
}

// For a caller that already holds SEFAZ's answer: no request is made. The closure keeps its own
// copy of the bytes, so it can outlive the argument, and the answer is still read against the key
// and digest of the document being checked.
ConsultaSefaz RespostaJaObtida(const QByteArray& resposta)
{
    return [resposta](const DocumentoRecebido& d, const QByteArray& digest) {
        return LeConfirmacaoSefaz(resposta, d.chave, digest);
    };
}

// An empty answer means authorised, a text is a warning about a document that may go on, and an
// exception is a refusal. A caller that ignores the text loses the notice that nothing confirmed
// the document.
QString ConfereParaImportacao(const QByteArray& conteudo, const ConsultaSefaz& consulta)
{
    const QString naoVerificado = QStringLiteral("Documento não verificado: ");
    DocumentoRecebido documento;
    try {
        documento = LeDocumentoRecebido(conteudo);
    } catch (const EDocumentoRecebido& e) {
        // A cancellation must refuse the import even when the document itself cannot be read, so
        // it is looked for before settling for a warning.
        if (const QString cancelamento = CancelamentoRegistrado(conteudo); !cancelamento.isEmpty())
            throw EDocumentoRecebido(cancelamento);
        // The form reads more layouts and encodings than the inbox does;
        // what the inbox cannot read is only not verified here.
        return naoVerificado + e.Message();
    }
    const VerificacaoDocumento verificacao = VerificaDocumentoRecebido(conteudo, documento, consulta);
    switch (verificacao.confianca) {
    case Confianca::Autorizada: return {};
    case Confianca::Cancelada:
    case Confianca::Denegada: throw EDocumentoRecebido(verificacao.motivo);
    case Confianca::NaoAutorizada:
        throw EDocumentoRecebido(QStringLiteral("Documento recusado: ") + verificacao.motivo + u'.');
    case Confianca::SemAssinatura:
    case Confianca::NaoVerificada: break;
    }
    return naoVerificado + verificacao.motivo + u'.';
}

// The company code is captured by value and the component is created at each call, so the function
// can be kept and used later. A failure becomes SemConfirmacao with its message instead of an
// exception: with the service down, the document ends as unverified, not as refused.
ConsultaSefaz ConsultaSefazDaEmpresa(double codigoEmpresa)
{
    return [codigoEmpresa](const DocumentoRecebido& d, const QByteArray& digest) {
        try {
            QByteArray resposta;
            if (d.tipo == u"CTe") {
                // A CT-e is asked for by its situation, an NF-e through the distribution service
                // by key, with the state and CNPJ of the company's own component.
                // LeConfirmacaoSefaz reads both kinds of answer.
                resposta = edoc::CriaComponenteCTe(codigoEmpresa, 0)->ConsultarSituacaoCTe(d.chave);
            } else {
                const std::unique_ptr<net::SefazClient> componente = edoc::CriaComponenteNFe(codigoEmpresa);
                resposta = componente->ConsultarDistribuicaoDFeChave(edoc::RetornaCodigoOrgaoSefaz(componente->UF()),
                                                                     componente->CNPJ(), d.chave);
            }
            return LeConfirmacaoSefaz(resposta, d.chave, digest);
        } catch (const net::ENetError& e) {
            // Network errors have their own handler because their text comes from Message(); other
            // exceptions give theirs through what(), taken as UTF-8.
            return ConfirmacaoSefaz{ConfirmacaoSefaz::Resultado::SemConfirmacao, e.Message()};
        } catch (const std::exception& e) {
            return ConfirmacaoSefaz{ConfirmacaoSefaz::Resultado::SemConfirmacao, QString::fromUtf8(e.what())};
        }
    };
}

} // namespace ne::entry_invoice
