// The CT-e and trip pages' own buttons on both manager windows: Imprime and
// Preview there print the DACTE (cte_impressao_janela.cpp), "Averbar Seguro"
// endorses the ticked CT-e with the insurer, and the trip page's "Desfazer
// Manifestação" undoes their invoicing; the DACTE is the window's path's.
#include "edoc/janelas/gerenciador_janela.h"

#include "core/data_module.h"
#include "core/u_vorna_fiscal.h"
#include "edoc/cte_impressao/impressao_dacte.h"
#include "edoc/janelas/componente_cte_janela.h"
#include "edoc/janelas/cte_impressao_janela.h"
#include "edoc/janelas/selecao_edoc.h"
#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

namespace ne::edoc::janelas {
namespace {

data::Database& BancoBotoesCTe()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("gerenciador e-Doc"));
}

std::vector<double> IdsDosCTeMarcados(data::Query& selecao)
{
    std::vector<double> ids;
    for (selecao.First(); !selecao.Eof(); selecao.Next())
        ids.push_back(selecao.FieldByName(u"ID_CTE").AsFloat());
    return ids;
}

// The trip a CT-e travels on (its first trip order's).
double ViagemDoCTe(double idCte)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(idCte);
    const std::vector<QVariant> linha = BancoBotoesCTe().SelectRow(
        QStringLiteral("SELECT MIN(ID_CTE_VIAGEM) FROM VORNA_FIS.CTE_VIAGEM_PEDIDO WHERE ID_CTE = :ID"), p);
    return linha.empty() ? 0 : linha[0].toDouble();
}

// The operation buttons are held while a road runs, and come back however
// it ends.
class BotoesDoCTeSuspensos {
public:
    explicit BotoesDoCTeSuspensos(TF_eDocBase& janela) : janela_(janela) { janela_.habilitaBotoes(false, false); }
    ~BotoesDoCTeSuspensos() { janela_.habilitaBotoes(true, false); }
    BotoesDoCTeSuspensos(const BotoesDoCTeSuspensos&) = delete;
    BotoesDoCTeSuspensos& operator=(const BotoesDoCTeSuspensos&) = delete;

private:
    TF_eDocBase& janela_;
};

} // namespace

void TF_eDocBase::documentosCTe()
{
    impressoesCTe_->Documentos();
}

void TF_eDocBase::averbarSeguroCTe(const std::vector<double>& ids)
{
    impressoesCTe_->AverbaSeguro(ids);
}

void TF_eDocBase::LimpaProgresso()
{
    RichProgresso->Clear();
}

std::unique_ptr<cte_impressao::IDacte> TF_eDocBase::DacteDaJanela()
{
    const double empresa = EmpresaAtiva();
    if (caminhoServidor_) {
        ClienteManager cliente;
        cliente.Configura(empresa);
        if (limites_)
            cliente.DefineLimites(*limites_);
        return cte_impressao::DacteDoServidor(std::move(cliente));
    }
    const double emitente = FEmitente_CTe;
    return cte_impressao::DacteDosComponentes(FNomeImpressora,
                                              [empresa, emitente] { return ComponenteCTeDaEmpresa(empresa, emitente); });
}

void TF_eDocBase::CriaBotoesCTeImpressao()
{
    // Imprime and Preview of the CT-e tabs print the DACTE or the conference
    // copies; the other tabs keep their own.
    for (const bool imprimir : {true, false}) {
        (imprimir ? btnImprime : btnPreview)->OnClick = [this, imprimir] {
            if (TipoAbaAtiva() != TipoDocumento::CTe || dfe_) {
                imprimir ? btnImprimeClick() : btnPreviewClick();
                return;
            }
            Road(imprimir ? QStringLiteral("imprime") : QStringLiteral("preview"),
                 [this, imprimir] { impressoesCTe_->Dacte(imprimir); });
        };
    }
    btnComprovante->OnClick = [this] { Road(QStringLiteral("comprovantes"), [this] { impressoesCTe_->Comprovantes(); }); };
    // Among the extras and beside "Encerra" (DispoeBotoesOperacoes).
    btnAverbarSeguro = new ui::Button(Panel1, QStringLiteral("btnAverbarSeguro"), QStringLiteral("Averbar Seguro"));
    btnAverbarSeguro->SetBounds(0, 0, 108, 25);
    btnAverbarSeguro->OnClick = [this] { Road(QStringLiteral("averbacao"), [this] { btnAverbarSeguroClick(); }); };
    btnDesfazerManifestacao =
        new ui::Button(Panel1, QStringLiteral("btnDesfazerManifestacao"), QStringLiteral("Desfazer Manifestação"));
    btnDesfazerManifestacao->SetBounds(0, 0, 158, 25);
    btnDesfazerManifestacao->OnClick = [this] {
        Road(QStringLiteral("desfazer"), [this] { btnDesfazerManifestacaoClick(); });
    };
    for (ui::Button* b : {btnAverbarSeguro, btnDesfazerManifestacao})
        b->SetVisible(false);
}

void TF_eDocBase::MostraBotoesCTeImpressao(ui::TabSheet* aba)
{
    btnAverbarSeguro->SetVisible(true);
    btnDesfazerManifestacao->SetVisible(aba == TabSheetViagem);
}

void TF_eDocBase::btnDesfazerManifestacaoClick()
{
    // The component path keeps the CT-e right of the clerk's employee record.
    if (!caminhoServidor_)
        core::VerificaPermissaoCTe();
    data::Query* selecao = selecionarCTe();
    const Recusas recusas = VerificaSelecaoFaturamento(*selecao, AbaSelecao::CTe);
    if (!recusas.isEmpty())
        ui::Stop(*log_, recusas.join(u'\n'), ui::mtWarning);
    if (log_->Ask({.text = QStringLiteral("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?"),
                   .icon = ui::mtConfirmation,
                   .buttons = ui::mbYesNo,
                   .unattended = ui::mrNo}) != ui::mrYes)
        return;
    const std::vector<double> ids = IdsDosCTeMarcados(*selecao);
    const BotoesDoCTeSuspensos botoes(*this);
    data::Database& db = BancoBotoesCTe();
    try {
        // Each CT-e on its own: one that fails leaves the others undone.
        for (const double id : ids) {
            data::Params p;
            p.CreateParam(data::ftFloat, QStringLiteral("ID_CTE")).SetAsFloat(id);
            db.StartTransaction();
            try {
                // The load list shown has its trip's CT-e; else the trip the
                // CT-e travels on.
                if (v_sequencial_romaneio_viagem != 0) {
                    db.ExecSQL(QStringLiteral("BEGIN VORNA_FIS.PKG_CTE.DESFATURAR_CTE_ROMANEIO(0, :ID_CTE); END;"), p);
                } else {
                    p.CreateParam(data::ftFloat, QStringLiteral("ID_VIAGEM")).SetAsFloat(ViagemDoCTe(id));
                    db.ExecSQL(QStringLiteral("BEGIN VORNA_FIS.PKG_CTE.DESFATURAR_CTE(:ID_VIAGEM, :ID_CTE); END;"), p);
                }
                db.Commit();
            } catch (...) {
                if (db.InTransaction())
                    db.Rollback();
                throw;
            }
        }
    } catch (...) {
        ReselecionaCTe(ids);
        throw;
    }
    log_->Ask({.text = QStringLiteral("Processamento Concluído!"), .unattended = ui::mrOk});
    ReselecionaCTe({});
}

void TF_eDocBase::btnAverbarSeguroClick()
{
    // Without the manager at opening nothing of the CT-e is known for sure.
    if (caminhoServidor_ && operacoes_.semControle)
        ui::Stop(*log_,
                 QStringLiteral("Atenção! \"Não poder ser efetuada a Averbação do Documento Fiscal\"! Processo sem Controle."),
                 ui::mtWarning);
    RichProgresso->Clear();
    exibirLog(QStringLiteral("Iniciando processo de Averbação Seguro CTe..."));
    const std::vector<double> ids = IdsDosCTeMarcados(*selecionarCTe());
    const BotoesDoCTeSuspensos botoes(*this);
    averbarSeguroCTe(ids);
    ReselecionaCTe(ids);
}

} // namespace ne::edoc::janelas
