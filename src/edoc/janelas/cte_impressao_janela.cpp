// The prints of the CT-e and trip tabs on both manager windows: "Documentos"
// and the freight letters and refuelling its print form asks for, with the
// letters' entry invoices once the form closed; and "Averbar Seguro", the
// endorsement with the carrier's insurer.
#include "edoc/janelas/gerenciador_janela.h"

#include "core/u_vorna_db.h"
#include "edoc/cte_impressao/abastecimento_viagem.h"
#include "edoc/cte_impressao/averbacao_seguro.h"
#include "edoc/cte_impressao/carta_frete.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "printing/documents/documentos_cte_roads.h"

namespace ne::edoc::janelas {
namespace {

// Key 16: the CT-e whose transport documents the print form lists.
constexpr int kChaveDocumentosCTe = 16;

// What the print form asks of the window: a failure is told here, in the
// form's modal loop, and the form stays open.
class DocumentosDaJanela : public printing::IDocumentosDoGerenciador {
public:
    explicit DocumentosDaJanela(TF_eDocBase& janela) : janela_(janela) {}
    void imprimeCartaFrete(bool imprimir) override
    {
        Executa([&] { janela_.imprimeCartaFrete(imprimir); });
    }
    void previewAbastecimentoViagem(bool imprimir) override
    {
        Executa([&] { janela_.previewAbastecimentoViagem(imprimir); });
    }

private:
    void Executa(const std::function<void()>& passos)
    {
        try {
            passos();
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            const QString texto = QString::fromUtf8(e.what());
            janela_.exibirLog(texto, ui::LogColor::Red);
            ui::MessageDlg(texto, ui::mtError, ui::mbOK);
        }
    }
    TF_eDocBase& janela_;
};

} // namespace

void TF_eDocBase::btnDocumentosClick()
{
    if (TipoAbaAtiva() != TipoDocumento::CTe) {
        NaoDisponivel(QStringLiteral("documentos da nota pelo gerenciador."));
        return;
    }
    habilitaBotoes(false, false);
    try {
        core::LimpaClausulaIn(kChaveDocumentosCTe);
        // The form lists what it finds: a selection that could not be read
        // lists nothing.
        try {
            data::Query* selecao = selecionarCTe();
            for (selecao->First(); !selecao->Eof(); selecao->Next())
                core::InsereClausulaIn(kChaveDocumentosCTe, selecao->FieldByName(u"ID_CTE").AsFloat());
        } catch (const std::exception&) {
        }
        DocumentosDaJanela documentos(*this);
        core::Road<printing::IImpressaoDocumentosCte>::Get().Mostra(this, documentos);
        geraNotaEntradaCartaFrete();
    } catch (...) {
        habilitaBotoes(true, false);
        throw;
    }
    habilitaBotoes(true, false);
}

void TF_eDocBase::imprimeCartaFrete(bool imprimir)
{
    habilitaBotoes(false, false);
    try {
        selecionarCTe();
        if (!cartaFrete_)
            cartaFrete_ = std::make_shared<cte_impressao::ImpressaoCartaFrete>(*log_);
        cartaFrete_->Imprime(cte_impressao::LeCTeSelecionados(), imprimir);
    } catch (...) {
        habilitaBotoes(true, false);
        throw;
    }
    habilitaBotoes(true, false);
}

void TF_eDocBase::geraNotaEntradaCartaFrete()
{
    if (cartaFrete_)
        cartaFrete_->GeraNotasEntrada();
}

void TF_eDocBase::previewAbastecimentoViagem(bool imprimir)
{
    // A selection that could not be read reports nothing, with the warning.
    std::vector<double> ids;
    try {
        data::Query* selecao = selecionarCTe();
        for (selecao->First(); !selecao->Eof(); selecao->Next())
            ids.push_back(selecao->FieldByName(u"ID_CTE").AsFloat());
    } catch (const std::exception&) {
    }
    habilitaBotoes(false, false);
    try {
        cte_impressao::ImprimeAbastecimentoViagem(ids, imprimir, *log_, cte_impressao::SaidaRelatorio);
    } catch (...) {
        habilitaBotoes(true, false);
        throw;
    }
    habilitaBotoes(true, false);
}

void TF_eDocBase::CriaBotoesCTeImpressao()
{
    // Where "Comprovantes" stands on the other tabs.
    btnAverbarSeguro = new ui::Button(Panel1, QStringLiteral("btnAverbarSeguro"), QStringLiteral("Averbar Seguro"));
    btnAverbarSeguro->SetBounds(705, 50, 95, 25);
    btnAverbarSeguro->SetVisible(false);
    btnAverbarSeguro->OnClick = [this] { Road(QStringLiteral("averbacao"), [this] { btnAverbarSeguroClick(); }); };
}

void TF_eDocBase::btnAverbarSeguroClick()
{
    RichProgresso->Clear();
    exibirLog(QStringLiteral("Iniciando processo de Averbação Seguro CTe..."));
    std::vector<double> ids;
    data::Query* selecao = selecionarCTe();
    for (selecao->First(); !selecao->Eof(); selecao->Next())
        ids.push_back(selecao->FieldByName(u"ID_CTE").AsFloat());
    habilitaBotoes(false, false);
    averbarSeguroCTe(ids);
    ReselecionaCTe(ids);
    habilitaBotoes(true, false);
}

void TF_eDocBase::averbarSeguroCTe(const std::vector<double>& ids)
{
    // The send or resolve is done: a failure here only leaves the
    // endorsement for the next run.
    try {
        cte_impressao::AverbaSeguroCTe(cte_impressao::LeCTeAverbacao(ids), *log_);
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
}

} // namespace ne::edoc::janelas
