#include "edoc/nativo/esquemas.h"

#include "platform/util/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemas.h>

#include <mutex>

namespace ne::edoc::nativo {

struct EsquemaFiscal::Estado {
    xmlSchemaPtr esquema = nullptr;
    ~Estado() { xmlSchemaFree(esquema); }
};

EsquemaFiscal::EsquemaFiscal(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}
EsquemaFiscal::~EsquemaFiscal() = default;

namespace {

const QString kChavePasta = QStringLiteral("edoc/pasta_esquemas");

QString ErroTexto(const xmlError* erro)
{
    return erro && erro->message ? QString::fromUtf8(erro->message).trimmed() : QStringLiteral("erro desconhecido");
}

void GuardaPrimeiraFalha(void* contexto, xmlErrorPtr erro)
{
    auto& falha = *static_cast<std::optional<FalhaEsquema>*>(contexto);
    if (falha || !erro)
        return;
    FalhaEsquema f;
    f.motivo = ErroTexto(erro);
    f.linha = erro->line;
    if (auto* no = static_cast<xmlNodePtr>(erro->node); no && no->type == XML_ELEMENT_NODE) {
        f.elemento = QString::fromUtf8(reinterpret_cast<const char*>(no->name));
        xmlNodePtr filho = no;
        while (filho->parent && filho->parent->type == XML_ELEMENT_NODE && filho->parent->parent &&
               filho->parent->parent->type == XML_ELEMENT_NODE)
            filho = filho->parent;
        if (filho->parent && filho->parent->type == XML_ELEMENT_NODE) {
            f.filhoDaRaiz = QString::fromUtf8(reinterpret_cast<const char*>(filho->name));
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
    const QString pasta = InstallationSetting("NE_EDOC_PASTA_ESQUEMAS", kChavePasta).trimmed();
    if (pasta.isEmpty())
        throw ErroEsquema(QStringLiteral("A pasta dos esquemas fiscais não está configurada (configuração %1)")
                              .arg(kChavePasta)
                              .toStdString());
    const QString caminho = QDir(pasta).filePath(pacote + QLatin1Char('/') + arquivo);

    static std::mutex guarda;
    static QHash<QString, std::shared_ptr<const EsquemaFiscal>> lidos;
    const std::lock_guard<std::mutex> trava(guarda);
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
    xmlSetExternalEntityLoader(anterior);
    if (!estado->esquema)
        throw ErroEsquema(QStringLiteral("Esquema fiscal ilegível: %1: %2 (configuração %3)")
                              .arg(QDir::toNativeSeparators(caminho), falha ? falha->motivo : QString(), kChavePasta)
                              .toStdString());
    auto esquema = std::make_shared<const EsquemaFiscal>(std::move(estado));
    lidos.insert(caminho, esquema);
    return esquema;
}

std::optional<FalhaEsquema> EsquemaFiscal::Valida(const QByteArray& xml) const
{
    std::optional<FalhaEsquema> falha;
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
    if (resultado != 0 && !falha) {
        FalhaEsquema f;
        f.motivo = QStringLiteral("documento recusado pelo esquema");
        falha = std::move(f);
    }
    return falha;
}

} // namespace ne::edoc::nativo
