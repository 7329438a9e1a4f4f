// The NF-e text for the windows of other folders, and for callers without a
// window, where the form runs unattended and what it would show becomes lines
// of the caller's report.
#include "core/module_roads.h"
#include "edoc/nfe_texto/tf_nfe.h"

#include "platform/ui/prompts.h"

#include <memory>

namespace ne::edoc::nfe_texto {
namespace {

class TextoNFe : public core::ITextoNFe {
public:
    void Emite(QWidget* dono, const QList<double>& chaves, const QString& tipo) override
    {
        TF_NFe nfe(dono);
        nfe.gerarNFe(std::vector<double>(chaves.begin(), chaves.end()), int(chaves.size()), tipo, -1, 1);
    }

    int Gera(const QList<double>& chaves, const QString& tipo,
             const std::function<void(const QString&)>& relato) override
    {
        ui::UnattendedPrompts semTela;
        TF_NFe nfe(nullptr, semTela);
        nfe.gerarNFe(std::vector<double>(chaves.begin(), chaves.end()), int(chaves.size()), tipo, -1, 0);
        if (!nfe.ArquivoGerado().isEmpty())
            relato(QStringLiteral("Arquivo ") + nfe.ArquivoGerado() + QStringLiteral(" gerado com sucesso!"));
        for (const NotaSemTexto& nota : nfe.NotasSemTexto())
            relato(QStringLiteral("Não foi gerado arquivo NF-e para a nota: ") + nota.nota + QStringLiteral(", ") +
                   nota.serie + QStringLiteral(", ") + nota.destinatario);
        return nfe.NotasEscritas();
    }
};

const core::RoadRegistration<core::ITextoNFe> kTextoNFe(std::make_shared<TextoNFe>());

} // namespace
} // namespace ne::edoc::nfe_texto
