#include "platform/net/sefaz_answers.h"

#include "platform/net/net_error.h"
#include "platform/net/xml_nodes.h"
#include "platform/util/settings.h"

#include <pugixml.hpp>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace ne::net {
namespace {

using xml::Child;
using xml::LocalName;
using xml::Named;
using xml::Text;

pugi::xml_node Descendant(const pugi::xml_node& parent, const char* name)
{
    return parent.find_node([name](const pugi::xml_node& n) { return n.type() == pugi::node_element && Named(n, name); });
}

// The root of the SEFAZ answer, whether or not it still sits in its SOAP
// envelope; null when the text is no XML.
pugi::xml_node AnswerRoot(pugi::xml_document& doc, const QByteArray& answer, const char* rootName)
{
    // pugixml reads no DTD and expands no external entity.
    if (!doc.load_buffer(answer.constData(), size_t(answer.size()), pugi::parse_default & ~pugi::parse_doctype))
        return {};
    pugi::xml_node root = doc.document_element();
    if (rootName && !Named(root, rootName))
        if (pugi::xml_node inner = Descendant(root, rootName))
            return inner;
    // In an envelope the answer is the first element below the Body's
    // wrappers whose name starts with "ret".
    if (Named(root, "Envelope")) {
        pugi::xml_node node = Child(root, "Body").first_child();
        while (node && std::strncmp(LocalName(node), "ret", 3) != 0)
            node = node.first_child().type() == pugi::node_element ? node.first_child() : pugi::xml_node();
        return node;
    }
    return root;
}

} // namespace

QByteArray LerDocZipDistribuicao(const QByteArray& answer)
{
    pugi::xml_document doc;
    pugi::xml_node lote = Descendant(AnswerRoot(doc, answer, "retDistDFeInt"), "loteDistDFeInt");
    pugi::xml_node first = lote.first_child();
    return first && Named(first, "docZip") ? QByteArray(first.child_value()).trimmed() : QByteArray();
}

namespace {

qint64 LimiteDocumentoDescompactado()
{
    const int mb = PositiveInstallationSetting("NE_SEFAZ_LIMITE_DOCUMENTO_MB", QStringLiteral("sefaz/limite_documento_mb"),
                                               64);
    return qint64(mb) * 1024 * 1024;
}

qint64 LimiteRespostaDescompactada()
{
    const int mb = PositiveInstallationSetting("NE_SEFAZ_LIMITE_RESPOSTA_MB", QStringLiteral("sefaz/limite_resposta_mb"),
                                               256);
    return qint64(mb) * 1024 * 1024;
}

// What is left of the answer's bound once its earlier documents are held.
struct RestoDaResposta {
    qint64 limite;
    qint64 restante;
};

// Unpacks one docZip. A document over the limit throws, or, when `recusa`
// is given, leaves its reason there and answers nothing. With `resto`, the
// document that would take its answer past the answer's bound throws: the
// whole answer is refused as it is unpacked.
QByteArray Descompacta(const QByteArray& base64Gzip, const QString& identificacao, QString* recusa,
                       const RestoDaResposta* resto = nullptr)
{
    const QString qual = identificacao.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(identificacao);
    const auto decoded = QByteArray::fromBase64Encoding(base64Gzip.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw ENetError(ENetError::Kind::Answer, QStringLiteral("Documento compactado da SEFAZ%1 em base64 inválido.").arg(qual));
    const QByteArray& packed = *decoded;
    const qint64 limite = LimiteDocumentoDescompactado();
    z_stream stream{};
    // 16 + MAX_WBITS: a gzip stream.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        throw ENetError(ENetError::Kind::Answer, QStringLiteral("Falha ao descompactar o documento da SEFAZ%1.").arg(qual));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    QByteArray out;
    // The gzip trailer tells the unpacked size (modulo 4 GiB): taken only as
    // a hint, never past the limit, so that the text grows in one piece.
    if (packed.size() >= 4) {
        const auto* fim = reinterpret_cast<const unsigned char*>(packed.constData() + packed.size() - 4);
        const qint64 anunciado = qint64(fim[0]) | qint64(fim[1]) << 8 | qint64(fim[2]) << 16 | qint64(fim[3]) << 24;
        out.reserve(qsizetype(std::min({anunciado, limite, resto ? resto->restante + 1 : limite})));
    }
    char chunk[16384];
    int status = Z_OK;
    bool excedeu = false;
    // Chunk by chunk, so that a document that unpacks to far more than any
    // fiscal document is stopped at the limit instead of filling the memory.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produzidos = qsizetype(sizeof chunk - stream.avail_out);
        if (status == Z_OK || status == Z_STREAM_END) {
            if (out.size() + produzidos > limite) {
                excedeu = true;
                break;
            }
            if (resto && out.size() + produzidos > resto->restante) {
                inflateEnd(&stream);
                throw ENetError(ENetError::Kind::Answer,
                                QStringLiteral("Resposta da SEFAZ recusada%1: os documentos descompactados passam do "
                                               "limite de %2 MB por resposta.")
                                    .arg(qual)
                                    .arg(resto->limite / (1024 * 1024)));
            }
            out.append(chunk, produzidos);
        }
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            status = Z_DATA_ERROR;  // the stream ends before its end mark
    }
    inflateEnd(&stream);
    if (excedeu) {
        const QString motivo = QStringLiteral("Documento da SEFAZ%1 recusado: descompactado passa do limite de %2 MB.")
                                   .arg(qual)
                                   .arg(limite / (1024 * 1024));
        if (!recusa)
            throw ENetError(ENetError::Kind::Answer, motivo);
        *recusa = motivo;
        return {};
    }
    if (status != Z_STREAM_END)
        throw ENetError(ENetError::Kind::Answer, QStringLiteral("Documento compactado da SEFAZ%1 corrompido.").arg(qual));
    // A trailer that promised more than came keeps no room it does not use.
    if (out.capacity() - out.size() > 65536)
        out.squeeze();
    return out;
}

} // namespace

QByteArray DescompactarXMLZip(const QByteArray& base64Gzip, const QString& identificacao)
{
    return Descompacta(base64Gzip, identificacao, nullptr);
}

RetornoDistribuicao LerRetornoDistribuicao(const QByteArray& answer)
{
    RetornoDistribuicao result;
    pugi::xml_document doc;
    pugi::xml_node root = AnswerRoot(doc, answer, "retDistDFeInt");
    if (!Named(root, "retDistDFeInt"))
        return result;
    result.situacao = Text(Child(root, "cStat"));
    result.descricaoSituacao = Text(Child(root, "xMotivo"));
    result.ultimoNsu = Text(Child(root, "ultNSU"));
    result.maximoNsu = Text(Child(root, "maxNSU"));
    // The documents are held together: their sum is bounded too, so that a
    // lot of many large documents cannot fill the memory.
    const qint64 limiteResposta = LimiteRespostaDescompactada();
    qint64 guardados = 0;
    for (pugi::xml_node zip : Child(root, "loteDistDFeInt").children()) {
        if (!Named(zip, "docZip"))
            continue;
        DocumentoDistribuido documento{QString::fromUtf8(zip.attribute("NSU").value()),
                                       QString::fromUtf8(zip.attribute("schema").value()), {}, {}};
        // An oversized document is set aside with its reason, so that the
        // rest of its lot is still stored and the NSU moves on.
        const RestoDaResposta resto{limiteResposta, limiteResposta - guardados};
        documento.xml =
            Descompacta(zip.child_value(), QStringLiteral("NSU ") + documento.nsu, &documento.recusa, &resto);
        guardados += documento.xml.size();
        result.documentos.push_back(std::move(documento));
    }
    return result;
}

QByteArray CompactarXMLZip(const QByteArray& xml, const QString& documento)
{
    const QString falha = QStringLiteral("Não foi possível compactar ") + documento + u'.';
    z_stream z{};
    // 16 + MAX_WBITS: a gzip stream.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ENetError(ENetError::Kind::Answer, falha);
    QByteArray saida(int(deflateBound(&z, uLong(xml.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(xml.constData()));
    z.avail_in = uInt(xml.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = uInt(saida.size());
    const int resultado = deflate(&z, Z_FINISH);
    saida.resize(int(z.total_out));
    deflateEnd(&z);
    if (resultado != Z_STREAM_END)
        throw ENetError(ENetError::Kind::Answer, falha);
    return saida;
}

} // namespace ne::net
