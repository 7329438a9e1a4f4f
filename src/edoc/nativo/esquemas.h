#pragma once
// The national schema packages every message of the native engine is checked
// against before it leaves: one folder per package (nfe-PL_010_V1.30 ...)
// below the folder that the installation names (setting edoc/pasta_esquemas,
// environment NE_EDOC_PASTA_ESQUEMAS). A schema is read once per process and
// with no network access.
#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace ne::edoc::nativo {

inline const QString kPacoteNFe = QStringLiteral("nfe-PL_010_V1.30");

// A schema that cannot be read: the message names the setting and the path.
class ErroEsquema : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FalhaEsquema {
    QString elemento;  // the element the schema refused, without namespace
    QString pai;       // its parent element, without namespace
    QString motivo;    // the reason in Portuguese, for the clerk
    QString tecnico;   // libxml2's own text, for the details
    int linha = 0;
    // The root's child that holds the refused node (a lot's NFe), and its
    // place among the root's children of that name, from 1; empty and 0 when
    // the node is the root or the document could not be read.
    QString filhoDaRaiz;
    int posicaoFilhoDaRaiz = 0;
};

// libxml2's reason put in Portuguese for the clerk (what was expected, the
// value refused); a text of no known form comes back as it is.
QString MotivoEsquemaEmPortugues(const QString& tecnico);

class EsquemaFiscal {
public:
    // The schema `arquivo` of `pacote`, read on first use. Throws ErroEsquema.
    static std::shared_ptr<const EsquemaFiscal> Carrega(const QString& pacote, const QString& arquivo);
    ~EsquemaFiscal();

    // The first refusal of the document; nothing when it is valid. A document
    // that is not well-formed is refused as such.
    std::optional<FalhaEsquema> Valida(const QByteArray& xml) const;

    struct Estado;
    explicit EsquemaFiscal(std::unique_ptr<Estado> estado);

private:
    std::unique_ptr<Estado> estado_;
};

} // namespace ne::edoc::nativo
