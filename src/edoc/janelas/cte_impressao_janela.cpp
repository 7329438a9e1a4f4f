// The prints of the CT-e and trip tabs on both manager windows: "Documentos"
// and the freight letters and refuelling its print form asks for, with the
// letters' entry invoices once the form closed; Imprime and Preview of the
// DACTE and the conference copies; "Averbar Seguro", the endorsement with the carrier's
// insurer; and the trip tab's "Desfazer Manifestação".
#include "edoc/janelas/gerenciador_janela.h"

#include "core/data_module.h"
#include "core/module_roads.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_fiscal.h"
#include "edoc/cte_impressao/abastecimento_viagem.h"
#include "edoc/cte_impressao/averbacao_seguro.h"
#include "edoc/cte_impressao/carta_frete.h"
#include "edoc/cte_impressao/comprovante_entrega.h"
#include "edoc/cte_impressao/conferencia_cte.h"
#include "edoc/cte_impressao/impressao_dacte.h"
#include "edoc/janelas/componente_cte_janela.h"
#include "edoc/janelas/selecao_edoc.h"
#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "printing/documents/documentos_cte_roads.h"

namespace ne::edoc::janelas {
namespace {

// Key 16: the CT-e whose transport documents the print form lists.
constexpr int kChaveDocumentosCTe = 16;

data::Database& BancoCTeImpressao()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("gerenciador e-Doc"));
}

std::vector<double> IdsDaSelecaoCTe(data::Query& selecao)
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
    const std::vector<QVariant> linha = BancoCTeImpressao().SelectRow(
        QStringLiteral("SELECT MIN(ID_CTE_VIAGEM) FROM VORNA_FIS.CTE_VIAGEM_PEDIDO WHERE ID_CTE = :ID"), p);
    return linha.empty() ? 0 : linha[0].toDouble();
}

// The operation buttons are held while a print or endorsement runs, and
// come back however it ends.
class BotoesSuspensos {
public:
    explicit BotoesSuspensos(TF_eDocBase& janela) : janela_(janela) { janela_.habilitaBotoes(false, false); }
    ~BotoesSuspensos() { janela_.habilitaBotoes(true, false); }
    BotoesSuspensos(const BotoesSuspensos&) = delete;
    BotoesSuspensos& operator=(const BotoesSuspensos&) = delete;

private:
    TF_eDocBase& janela_;
};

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

void TF_eDocBase::documentosCTe()
{
    const BotoesSuspensos botoes(*this);
    core::LimpaClausulaIn(kChaveDocumentosCTe);
    // The form lists what it finds: a selection that could not be read
    // lists nothing.
    try {
        for (const double id : IdsDaSelecaoCTe(*selecionarCTe()))
            core::InsereClausulaIn(kChaveDocumentosCTe, id);
    } catch (const std::exception&) {
    }
    DocumentosDaJanela documentos(*this);
    core::Road<printing::IImpressaoDocumentosCte>::Get().Mostra(this, documentos);
    geraNotaEntradaCartaFrete();
}

void TF_eDocBase::imprimeCartaFrete(bool imprimir)
{
    const BotoesSuspensos botoes(*this);
    selecionarCTe();
    if (!cartaFrete_)
        cartaFrete_ = std::make_shared<cte_impressao::ImpressaoCartaFrete>(*log_);
    cartaFrete_->Imprime(cte_impressao::LeCTeSelecionados(), imprimir);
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
        ids = IdsDaSelecaoCTe(*selecionarCTe());
    } catch (const std::exception&) {
    }
    const BotoesSuspensos botoes(*this);
    cte_impressao::ImprimeAbastecimentoViagem(ids, imprimir, *log_, cte_impressao::SaidaRelatorio);
}

void TF_eDocBase::imprimeCTe(bool imprimir)
{
    data::Query* selecao = selecionarCTe();
    if (selecao->IsEmpty())
        ui::Stop(*log_, QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"), ui::mtWarning);
    std::vector<cte_impressao::CTeImpressao> comDacte;
    std::vector<double> conferencia, manuais;
    for (cte_impressao::CTeImpressao& cte : cte_impressao::LeCTeImpressao(IdsDaSelecaoCTe(*selecao))) {
        if (cte_impressao::CTeComDacte(cte))
            comDacte.push_back(std::move(cte));
        else
            (cte.manual ? manuais : conferencia).push_back(cte.id);
    }
    RichProgresso->Clear();
    const BotoesSuspensos botoes(*this);
    if (!comDacte.empty()) {
        const std::unique_ptr<cte_impressao::IDacte> dacte = DacteDaJanela();
        if (imprimir)
            cte_impressao::ImprimeDactes(comDacte, *dacte, *log_);
        else
            cte_impressao::VisualizaDactes(comDacte, *dacte, *log_);
    }
    if (!conferencia.empty())
        cte_impressao::ImprimeConferenciaCTe(conferencia, imprimir, cte_impressao::SaidaRelatorio);
    if (!manuais.empty())
        cte_impressao::ImprimeConferenciaCTe(manuais, imprimir, cte_impressao::SaidaRelatorio, true);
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
    return cte_impressao::DacteDosComponentes(impressoraGravada_,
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
                 [this, imprimir] { imprimeCTe(imprimir); });
        };
    }
    btnComprovante->OnClick = [this] { Road(QStringLiteral("comprovantes"), [this] { btnComprovanteClick(); }); };
    // Where "Comprovantes" and "Encerra" stand on the other tabs.
    btnAverbarSeguro = new ui::Button(Panel1, QStringLiteral("btnAverbarSeguro"), QStringLiteral("Averbar Seguro"));
    btnAverbarSeguro->SetBounds(705, 50, 95, 25);
    btnAverbarSeguro->OnClick = [this] { Road(QStringLiteral("averbacao"), [this] { btnAverbarSeguroClick(); }); };
    btnDesfazerManifestacao =
        new ui::Button(Panel1, QStringLiteral("btnDesfazerManifestacao"), QStringLiteral("Desfazer Manifestação"));
    btnDesfazerManifestacao->SetBounds(11, 50, 158, 25);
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
    const std::vector<double> ids = IdsDaSelecaoCTe(*selecao);
    const BotoesSuspensos botoes(*this);
    data::Database& db = BancoCTeImpressao();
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

void TF_eDocBase::btnComprovanteClick()
{
    data::Query* selecao = selecionarNFe();
    if (selecao->IsEmpty())
        ui::Stop(*log_, QStringLiteral("Nenhum Documento Selecionado para Impressão do Comprovante!"), ui::mtWarning);
    std::vector<cte_impressao::NotaComprovante> notas;
    QList<int> romaneios;
    for (selecao->First(); !selecao->Eof(); selecao->Next()) {
        notas.push_back({selecao->FieldByName(u"ID_NOTA_FISCAL").AsFloat(),
                         selecao->FieldByName(u"NUMERO_DOCUMENTO").AsString(),
                         selecao->FieldByName(u"SITUACAO").AsString().trimmed(),
                         int(selecao->FieldByName(u"FORMA_EMISSAO").AsInteger())});
        const int romaneio = int(selecao->FieldByName(u"SEQUENCIAL_ROMANEIO").AsInteger());
        if (romaneio != 0 && !romaneios.contains(romaneio))
            romaneios << romaneio;
    }
    const QStringList bloqueadas = cte_impressao::NotasSemAutorizacao(notas);
    std::vector<double> ids;
    for (const cte_impressao::NotaComprovante& nota : notas)
        if (!bloqueadas.contains(nota.numero))
            ids.push_back(nota.id);
    // The others do print, as the warning says.
    if (!bloqueadas.isEmpty())
        log_->Ask({.text = QStringLiteral("Os Documentos ") + bloqueadas.join(QStringLiteral(", ")) +
                           QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou "
                                          "Denegados!") +
                           QStringLiteral("\r") + QStringLiteral("OS outros Documentos Selecionados foram impressos!"),
                   .icon = ui::mtWarning,
                   .unattended = ui::mrOk});
    if (ids.empty())
        return;
    const std::optional<cte_impressao::OpcoesComprovantes> opcoes = cte_impressao::PerguntaOpcoesComprovantes(this, *log_);
    if (!opcoes)
        return;
    const BotoesSuspensos botoes(*this);
    if (opcoes->comprovanteEntrega)
        cte_impressao::ImprimeComprovante(ids, 13, opcoes->visualiza, cte_impressao::SaidaRelatorio);
    if (opcoes->relacaoCanhotos)
        cte_impressao::ImprimeRelacaoCanhotos(ids, opcoes->visualiza, cte_impressao::SaidaRelatorio);
    if (!opcoes->controleCanhoto && !opcoes->romaneioExpedicao)
        return;
    // The stub control and the expedition report of the day and load list of
    // the last note printed; to the preview window (0) or the default
    // printer (3).
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(ids.back());
    const std::vector<QVariant> nota = BancoCTeImpressao().SelectRow(
        QStringLiteral("SELECT N.CODIGO_EMPRESA, TO_CHAR(N.DATA_EMISSAO, 'dd/mm/yyyy'), S.SEQUENCIAL_ROMANEIO "
                       "FROM VORNA_NFE.NOTA_FISCAL N LEFT JOIN VORNA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                       "WHERE N.ID_NOTA_FISCAL = :ID"),
        p);
    if (nota.empty())
        return;
    const int saida = opcoes->visualiza ? 0 : 3;
    core::IRelatoriosExpedicao& expedicao = core::Road<core::IRelatoriosExpedicao>::Get();
    if (opcoes->controleCanhoto)
        expedicao.RelacaoCanhotos(nota[0].toInt(), nota[2].toInt(), nota[1].toString(), saida, {});
    if (opcoes->romaneioExpedicao)
        expedicao.RomaneioCarregamento(nota[0].toInt(), nota[1].toString(), romaneios, 0, false, saida, {});
}

void TF_eDocBase::btnAverbarSeguroClick()
{
    // Without the manager at opening nothing of the CT-e is known for sure.
    if (caminhoServidor_ && FSemControle)
        ui::Stop(*log_,
                 QStringLiteral("Atenção! \"Não poder ser efetuada a Averbação do Documento Fiscal\"! Processo sem Controle."),
                 ui::mtWarning);
    RichProgresso->Clear();
    exibirLog(QStringLiteral("Iniciando processo de Averbação Seguro CTe..."));
    const std::vector<double> ids = IdsDaSelecaoCTe(*selecionarCTe());
    const BotoesSuspensos botoes(*this);
    averbarSeguroCTe(ids);
    ReselecionaCTe(ids);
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
