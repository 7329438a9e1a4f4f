/*
 * Decides whether a document may be handed on. DocumentoProcessado parses the XML once and walks
 * the envelope's children, looking separately for the document with the key in its Id and for a
 * protocol that answers that key; both must turn up. The two Exige functions turn a negative
 * answer, here or from the PDF check, into an exception whose text names the document.
 */
#include "edoc/documento_processado.h"

#include "platform/report/pdf_merge.h"

#include <QByteArray>

#include <pugixml.hpp>

#include <cstring>
#include <stdexcept>

namespace ne::edoc {
namespace {

// The local name of a node, without its namespace prefix.
const char* Local(const pugi::xml_node& n)
{
    const char* nome = n.name();
    const char* doisPontos = std::strchr(nome, ':');
    return doisPontos ? doisPontos + 1 : nome;
}

bool ComecaCom(const char* texto, const char* prefixo)
{
    return std::strncmp(texto, prefixo, std::strlen(prefixo)) == 0;
}

bool TerminaCom(const char* texto, const char* sufixo)
{
    const size_t n = std::strlen(texto);
    const size_t m = std::strlen(sufixo);
    // The length test comes first because texto + n - m would otherwise point before the string.
    // For "cteProc" and "Proc" the comparison starts at offset 3.
    return n >= m && std::strcmp(texto + n - m, sufixo) == 0;
}

} // namespace

bool DocumentoProcessado(const QString& xml, const QString& chave)
{
    // Also keeps an empty key out: TerminaCom accepts an empty suffix, so any Id would match it
    // below.
    if (chave.size() != 44)
        return false;
    const QByteArray bytes = xml.toUtf8();
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default & ~pugi::parse_doctype))
        return false;
    const pugi::xml_node raiz = doc.document_element();
    if (!raiz || !TerminaCom(Local(raiz), "Proc"))
        return false;
    const QByteArray chaveUtf8 = chave.toUtf8();
    bool documento = false;
    bool protocolo = false;
    for (const pugi::xml_node filho : raiz.children()) {
        const char* nome = Local(filho);
        if (ComecaCom(nome, "prot")) {
            // protNFe / protCTe / protMDFe: the key it answers and its number.
            for (const pugi::xml_node info : filho.children()) {
                if (std::strcmp(Local(info), "infProt") != 0)
                    continue;
                // Both flags start afresh for each infProt, so the key and the number must come
                // from the same one; a key in one and an nProt in another do not add up to a
                // protocol.
                bool daChave = false;
                bool numero = false;
                for (const pugi::xml_node campo : info.children()) {
                    const char* c = Local(campo);
                    const QByteArray valor = QByteArray(campo.text().get()).trimmed();
                    // The prefix covers chNFe, chCTe and chMDFe alike. The value must equal the
                    // whole key once surrounding blanks are trimmed.
                    if (ComecaCom(c, "ch") && valor == chaveUtf8)
                        daChave = true;
                    else if (std::strcmp(c, "nProt") == 0 && !valor.isEmpty())
                        numero = true;
                }
                protocolo = protocolo || (daChave && numero);
            }
        } else {
            // NFe / CTe / MDFe with infNFe / infCte / infMDFe Id="<kind><key>".
            for (const pugi::xml_node info : filho.children())
                if (ComecaCom(Local(info), "inf") && TerminaCom(info.attribute("Id").value(), chaveUtf8.constData()) &&
                    info.first_child())
                    documento = true;
        }
    }
    return documento && protocolo;
}

void ExigeDocumentoProcessado(const QString& xml, const QString& chave, const QString& documento)
{
    if (!DocumentoProcessado(xml, chave))
        throw std::runtime_error(QStringLiteral("O XML %1 não é o documento processado da chave %2 com o protocolo "
                                                "da SEFAZ.")
                                     .arg(documento, chave)
                                     .toStdString());
}

void ExigePdfComConteudo(const QString& arquivo, const QString& documento)
{
    if (!report::PdfHasDrawnPage(arquivo))
        throw std::runtime_error(
            QStringLiteral("O PDF %1 veio vazio ou não é um PDF que se possa abrir.").arg(documento).toStdString());
}

} // namespace ne::edoc
