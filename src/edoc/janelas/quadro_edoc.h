#pragma once
// What a tab's road and the printing windows ask of the manager window's
// frame: its log, the operation buttons held while they run, the ticked
// notes of the page on show, which page that is, and the path the window
// reaches SEFAZ by. The frame (TF_eDocBase) answers it; a file that needs no
// more than this includes this header, never the window's.
#include "platform/ui/prompts.h"

#include <QString>

#include <memory>

class QWidget;

namespace ne::data {
class Query;
}

namespace ne::edoc::cte_impressao {
class IDacte;
}

namespace ne::edoc::janelas {

class IQuadroEdoc {
public:
    virtual ~IQuadroEdoc() = default;
    // The listing of duplicatas chosen for the company at the last
    // "Documentos", read by the company's own duplicata routines.
    QString sql_impressao_duplicata;
    // The road log and its prompts: black progress, green success, red errors.
    virtual ui::RoadLog& Log() = 0;
    virtual void exibirLog(const QString& texto, ui::LogColor cor = ui::LogColor::Black) = 0;
    // The operation buttons off (`habilitar` false) or on; `manterExtras`
    // keeps the extras ("Documentos", "Termo Compromisso", "Comprovantes") on.
    virtual void habilitaBotoes(bool habilitar, bool manterExtras) = 0;
    // The paper-form panel's buttons off or on; `habilitarCasoException`
    // gives its "Comprovante" and "Documentos" back whatever `habilitar` is.
    virtual void habilitaControlesImpressao(bool habilitar, bool habilitarCasoException = false) = 0;
    // The ticked notes, or CT-e, of the page on show, listed under key 1.
    virtual data::Query* selecionarNFe() = 0;
    virtual data::Query* selecionarCTe() = 0;
    // The progress log emptied before a print.
    virtual void LimpaProgresso() = 0;
    // The DACTE of the window's path for the active company's CT-e.
    virtual std::unique_ptr<cte_impressao::IDacte> DacteDaJanela() = 0;
    // Whether the page on show is the load list's, or the service notes'.
    virtual bool AbaRomaneio() const = 0;
    virtual bool AbaNFSe() const = 0;
    // True on the manager server's path, false on the fiscal components'.
    virtual bool CaminhoServidor() const = 0;
    // The window, as the parent of the dialogs a road opens.
    virtual QWidget* Janela() = 0;
};

} // namespace ne::edoc::janelas
