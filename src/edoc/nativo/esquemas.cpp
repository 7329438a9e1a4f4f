/*
 * Compiles XSD files with libxml2 and checks XML documents against them, turning the first refusal
 * into a reason a clerk can read. Carrega finds the file below the configured folder, compiles it
 * once and shares the result through a cache keyed by path. Valida parses a document and runs it
 * against that compiled schema with a context of its own. Both steps collect errors through the
 * same callback, which keeps the first error, records where in the tree it arose and has its text
 * translated. A schema that cannot be loaded throws, while a refused document is an ordinary
 * return value.
 */
#include "edoc/nativo/esquemas.h"

#include "platform/util/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemas.h>

#include <functional>
#include <mutex>
#include <vector>

namespace ne::edoc::nativo {

// Owns the compiled schema. xmlSchemaFree accepts null, so an Estado whose parse failed can be
// destroyed like the others.
struct EsquemaFiscal::Estado {
    xmlSchemaPtr esquema = nullptr;
    ~Estado() { xmlSchemaFree(esquema); }
};

EsquemaFiscal::EsquemaFiscal(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}
// Defaulted here and not in the header, because unique_ptr can only delete Estado where the type
// is complete.
EsquemaFiscal::~EsquemaFiscal() = default;

namespace {

const QString kChavePasta = QStringLiteral("edoc/pasta_esquemas");

// libxml2 ends its messages with a line break, hence the trim; a null error or message gets a
// fixed text.
QString ErroTexto(const xmlError* erro)
{
    return erro && erro->message ? QString::fromUtf8(erro->message).trimmed() : QStringLiteral("erro desconhecido");
}

// Error callback for both schema parsing and validation; contexto must point to the caller's
// optional FalhaEsquema. Later errors are dropped because they often only follow from the first.
// Names are copied into QString here, since the tree they belong to is freed before the caller
// reads them.
void GuardaPrimeiraFalha(void* contexto, xmlErrorPtr erro)
{
    auto& falha = *static_cast<std::optional<FalhaEsquema>*>(contexto);
    if (falha || !erro)
        return;
    FalhaEsquema f;
    f.tecnico = ErroTexto(erro);
    f.motivo = MotivoEsquemaEmPortugues(f.tecnico);
    f.linha = erro->line;
    // An error without a node, or on a node that is not an element, keeps the text and line but
    // leaves the element fields empty.
    if (auto* no = static_cast<xmlNodePtr>(erro->node); no && no->type == XML_ELEMENT_NODE) {
        f.elemento = QString::fromUtf8(reinterpret_cast<const char*>(no->name));
        if (no->parent && no->parent->type == XML_ELEMENT_NODE)
            f.pai = QString::fromUtf8(reinterpret_cast<const char*>(no->parent->name));
        // Climbs until the parent is the root. For enviNFe/NFe/infNFe/ide/serie it goes from serie
        // through ide and infNFe and stops at NFe, whose parent enviNFe has no element above it.
        // When the refused node is the root itself, neither the loop nor the test after it
        // applies, and the position stays 0.
        xmlNodePtr filho = no;
        while (filho->parent && filho->parent->type == XML_ELEMENT_NODE && filho->parent->parent &&
               filho->parent->parent->type == XML_ELEMENT_NODE)
            filho = filho->parent;
        if (filho->parent && filho->parent->type == XML_ELEMENT_NODE) {
            f.filhoDaRaiz = QString::fromUtf8(reinterpret_cast<const char*>(filho->name));
            // Counts backwards from the node itself, so the first NFe gets 1 and the third gets 3,
            // whatever siblings of other names stand between or before them.
            for (xmlNodePtr irmao = filho; irmao; irmao = irmao->prev)
                if (irmao->type == XML_ELEMENT_NODE && xmlStrEqual(irmao->name, filho->name))
                    ++f.posicaoFilhoDaRaiz;
        }
    }
    falha = std::move(f);
}


} // namespace

std::shared_ptr<const EsquemaFiscal> EsquemaFiscal::Carrega(const QString& pacote, const QString& arquivo)
{
    // Read on each call, before the cache is consulted, so a changed folder leads to another path
    // and another cache entry.
    const QString pasta = InstallationSetting("NE_EDOC_PASTA_ESQUEMAS", kChavePasta).trimmed();
    if (pasta.isEmpty())
        throw ErroEsquema(QStringLiteral("A pasta dos esquemas fiscais não está configurada (configuração %1)")
                              .arg(kChavePasta)
                              .toStdString());
    const QString caminho = QDir(pasta).filePath(pacote + QLatin1Char('/') + arquivo);

    static std::mutex guarda;
    static QHash<QString, std::shared_ptr<const EsquemaFiscal>> lidos;
    // Held until the schema is compiled and stored, so a second thread asking for the same file
    // waits and then finds it in the cache instead of compiling it again.
    const std::lock_guard<std::mutex> trava(guarda);
    // A missing key yields a null pointer. Failures are never stored, so a schema that could not
    // be read is tried again on the next call.
    if (const auto lido = lidos.value(caminho))
        return lido;
    if (!QFileInfo(caminho).isReadable())
        throw ErroEsquema(QStringLiteral("Esquema fiscal não encontrado: %1 (configuração %2)")
                              .arg(QDir::toNativeSeparators(caminho), kChavePasta)
                              .toStdString());

    // The schemas include one another by relative name; nothing of them may
    // come from the network.
    const xmlExternalEntityLoader anterior = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
    std::optional<FalhaEsquema> falha;
    xmlSchemaParserCtxtPtr contexto = xmlSchemaNewParserCtxt(QFile::encodeName(caminho).constData());
    xmlSchemaSetParserStructuredErrors(contexto, GuardaPrimeiraFalha, &falha);
    auto estado = std::make_unique<Estado>();
    estado->esquema = xmlSchemaParse(contexto);
    xmlSchemaFreeParserCtxt(contexto);
    // The entity loader is global to the process, so the previous one is put back before the check
    // below may throw.
    xmlSetExternalEntityLoader(anterior);
    if (!estado->esquema)
        throw ErroEsquema(QStringLiteral("Esquema fiscal ilegível: %1: %2 (configuração %3)")
                              .arg(QDir::toNativeSeparators(caminho), falha ? falha->motivo : QString(), kChavePasta)
                              .toStdString());
    auto esquema = std::make_shared<const EsquemaFiscal>(std::move(estado));
    lidos.insert(caminho, esquema);
    return esquema;
}

QString MotivoEsquemaEmPortugues(const QString& tecnico)
{
    // Names without their namespace: "{http://...}serie" reads "serie".
    static const QRegularExpression espaco(QStringLiteral("\\{[a-z]+:[^}]*\\}"));
    // The pattern wants letters and a colon after the brace, so a value set such as {'1', '2'} or
    // a quantifier such as {4} is left in the text.
    QString texto = QString(tecnico).remove(espaco);
    static const QRegularExpression elemento(QStringLiteral("^Element '[^']*':\\s*"));
    // The forms anchored with ^ below match only once this prefix is gone.
    texto.remove(elemento);
    static const QRegularExpression esperado(QStringLiteral("Expected is (?:one of )?\\(\\s*([^)]*?)\\s*\\)"));
    const QRegularExpressionMatch e = esperado.match(texto);
    // "Expected is one of ( CNPJ, CPF )" gives "CNPJ ou CPF"; without such a list the text stays
    // empty and nothing is appended.
    const QString esperados = e.hasMatch() ? e.captured(1).replace(QStringLiteral(", "), QStringLiteral(" ou ")) : QString();
    struct Forma {
        QRegularExpression padrao;
        std::function<QString(const QRegularExpressionMatch&)> texto;
    };
    // Built once, on the first call. The first pattern that matches decides the wording.
    static const std::vector<Forma> formas = [] {
        std::vector<Forma> f;
        f.push_back({QRegularExpression(QStringLiteral("^This element is not expected")),
                     [](const QRegularExpressionMatch&) { return QStringLiteral("campo fora de ordem ou não esperado"); }});
        f.push_back({QRegularExpression(QStringLiteral("^Missing child element")),
                     [](const QRegularExpressionMatch&) { return QStringLiteral("falta um campo obrigatório"); }});
        // An empty value fails the pattern too, but is reported as a missing entry rather than as
        // a badly formed one.
        f.push_back({QRegularExpression(QStringLiteral("\\[facet 'pattern'\\] The value '([^']*)' is not accepted by the "
                                                       "pattern '([^']*)'")),
                     [](const QRegularExpressionMatch& m) {
                         return m.captured(1).isEmpty()
                                    ? QStringLiteral("o campo está vazio e é obrigatório (formato %1)").arg(m.captured(2))
                                    : QStringLiteral("o valor '%1' não tem o formato esperado (%2)")
                                          .arg(m.captured(1), m.captured(2));
                     }});
        f.push_back({QRegularExpression(QStringLiteral("\\[facet 'enumeration'\\] The value '([^']*)' is not an element "
                                                       "of the set \\{([^}]*)\\}")),
                     [](const QRegularExpressionMatch& m) {
                         return QStringLiteral("o valor '%1' não é um dos aceitos (%2)")
                             .arg(m.captured(1), QString(m.captured(2)).remove(u'\''));
                     }});
        f.push_back({QRegularExpression(QStringLiteral("\\[facet 'maxLength'\\] The value has a length of '(\\d+)'; "
                                                       "this exceeds the allowed maximum length of '(\\d+)'")),
                     [](const QRegularExpressionMatch& m) {
                         return QStringLiteral("o valor tem %1 caracteres; o máximo é %2").arg(m.captured(1), m.captured(2));
                     }});
        f.push_back({QRegularExpression(QStringLiteral("\\[facet 'minLength'\\] The value has a length of '(\\d+)'; "
                                                       "this underruns the allowed minimum length of '(\\d+)'")),
                     [](const QRegularExpressionMatch& m) {
                         return QStringLiteral("o valor tem %1 caracteres; o mínimo é %2").arg(m.captured(1), m.captured(2));
                     }});
        f.push_back({QRegularExpression(QStringLiteral("^'([^']*)' is not a valid value of the (?:local )?atomic type")),
                     [](const QRegularExpressionMatch& m) {
                         return QStringLiteral("o valor '%1' não é válido para o campo").arg(m.captured(1));
                     }});
        f.push_back({QRegularExpression(QStringLiteral("The attribute '([^']*)' is required but missing")),
                     [](const QRegularExpressionMatch& m) {
                         return QStringLiteral("falta o atributo obrigatório %1").arg(m.captured(1));
                     }});
        f.push_back({QRegularExpression(QStringLiteral("^Character content other than whitespace is not allowed")),
                     [](const QRegularExpressionMatch&) { return QStringLiteral("texto onde se esperavam campos"); }});
        return f;
    }();
    for (const Forma& forma : formas) {
        const QRegularExpressionMatch m = forma.padrao.match(texto);
        if (!m.hasMatch())
            continue;
        QString portugues = forma.texto(m);
        if (!esperados.isEmpty())
            portugues += QStringLiteral("; esperado: ") + esperados;
        return portugues;
    }
    // The untouched text goes back, with its namespaces and element name, not the stripped working
    // copy.
    return tecnico;
}

std::optional<FalhaEsquema> EsquemaFiscal::Valida(const QByteArray& xml) const
{
    std::optional<FalhaEsquema> falha;
    // The flags keep libxml2 from printing and from fetching over the network; the error is still
    // recorded and read below through xmlGetLastError.
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), "documento.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        FalhaEsquema f;
        f.motivo = ErroTexto(xmlGetLastError());
        return f;
    }
    xmlSchemaValidCtxtPtr contexto = xmlSchemaNewValidCtxt(estado_->esquema);
    xmlSchemaSetValidStructuredErrors(contexto, GuardaPrimeiraFalha, &falha);
    const int resultado = xmlSchemaValidateDoc(contexto, doc);
    xmlSchemaFreeValidCtxt(contexto);
    xmlFreeDoc(doc);
    // A nonzero result covers internal failures as well as invalid documents. Such a result
    // without a reported error must still count as a refusal, or the document would pass as valid.
    if (resultado != 0 && !falha) {
        FalhaEsquema f;
        f.motivo = QStringLiteral("documento recusado pelo esquema");
        falha = std::move(f);
    }
    return falha;
}

} // namespace ne::edoc::nativo
