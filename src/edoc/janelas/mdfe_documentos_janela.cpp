// What the MDF-e tab of both manager windows gives out of the ticked
// manifests: Reenvia Email and Exporta XML (by the manager server on the
// server path, from the stored XML and the company's mail server on the
// component path), the e-mail right after a component send authorised one,
// the server's DAMDFE on Imprime and Preview and the remarks of a manifest
// in typing.
// Beside them the load-list tab's trip buttons ("Monitoramento", "Termo
// Compromisso") and its count of pending slips.
#include "edoc/janelas/gerenciador_janela.h"

#include "core/module_roads.h"
#include "edoc/impressao/impressao_nfe.h"
#include "edoc/janelas/selecao_edoc.h"
#include "edoc/mdfe/documentos_mdfe.h"
#include "edoc/mdfe/monitoramento_viagem.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace ne::edoc::janelas {
namespace {

bool ConfirmaMDFe(ui::RoadLog& log, const QString& pergunta)
{
    return log.Ask({.text = pergunta, .icon = ui::mtConfirmation, .buttons = ui::mbYesNo, .unattended = ui::mrNo}) ==
           ui::mrYes;
}

void ParaSeRecusadaMDFe(ui::RoadLog& log, const QString& aviso)
{
    if (!aviso.isEmpty())
        ui::Stop(log, aviso, ui::mtWarning);
}

} // namespace

std::vector<mdfe::ManifestoDocumentos> TF_eDocBase::ManifestosMarcados() const
{
    return mdfe::LeManifestosDocumentos(LeMarcadas(*Q_MDFe, QStringLiteral("ID_MDFE")).ids);
}

void TF_eDocBase::CriaBotoesDocumentosMDFe()
{
    auto* painel = new ui::Panel(TabSheetMDFe, QStringLiteral("pnlObservacaoMDFe"));
    painel->SetAlign(ui::Align::Bottom);
    painel->SetHeight(31);
    btnObservacaoMDFe = new ui::Button(painel, QStringLiteral("btnObservacaoMDFe"), QStringLiteral("Observações"));
    btnObservacaoMDFe->SetBounds(4, 3, 95, 25);
    btnObservacaoMDFe->OnClick = [this] { btnObservacaoMDFeClick(); };
}

void TF_eDocBase::reenviarEmailMDFe()
{
    const std::vector<mdfe::ManifestoDocumentos> selecao = ManifestosMarcados();
    ParaSeRecusadaMDFe(*log_, mdfe::verificaSelecaoReenviarEmailMDFe(selecao));
    if (!ConfirmaMDFe(*log_, QStringLiteral("Deseja reenviar o email da MDFe?")))
        return;
    RichProgresso->Clear();
    habilitaBotoes(false, false);
    mdfe::gerenciaReenvioEmailsMDFe(ClienteMDFe(), selecao, false, *log_);
}

void TF_eDocBase::exportarXmlMDFe()
{
    const std::vector<mdfe::ManifestoDocumentos> selecao = ManifestosMarcados();
    ParaSeRecusadaMDFe(*log_, mdfe::verificaSelecaoExportaXMLMDFe(selecao));
    if (!ConfirmaMDFe(*log_, QStringLiteral("Deseja realmente Exportar o XML?")))
        return;
    ExportaNaPastaEscolhida([&](const QString& pasta) {
        for (const mdfe::ManifestoDocumentos& m : selecao)
            mdfe::exportarXmlMDFe(ClienteMDFe(), m, pasta, *log_);
    });
}

void TF_eDocBase::btnObservacaoMDFeClick()
{
    Road(QStringLiteral("observacoes"), [this] {
        const std::vector<mdfe::ManifestoDocumentos> selecao = ManifestosMarcados();
        ParaSeRecusadaMDFe(*log_, mdfe::verificarSelecaoObservacaoMDFe(selecao));
        AbreObservacoes(QStringLiteral("ID_MDFE"), selecao.front().id, selecao.front().situacao);
    });
}

bool TF_eDoc::ImprimeMDFe(bool visualizar)
{
    habilitaBotoes(false, false);
    struct BotoesDeVolta {
        TF_eDoc& janela;
        ~BotoesDeVolta() { janela.habilitaBotoes(true, false); }
    } botoes{*this};
    const std::vector<mdfe::ManifestoDocumentos> selecao = ManifestosMarcados();
    if (selecao.empty())
        ui::Stop(*log_, QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"), ui::mtWarning);
    if (visualizar) {
        mdfe::previewMDFe(cliente_, selecao, *log_);
        return true;
    }
    // On the printer the clerk chose among the manager's, as the notes are.
    const mdfe::ImpressaoMDFe feita = mdfe::imprimirMDFe(cliente_, selecao, ImpressoraDoManager(), *log_);
    impressao::ResumoImpressao({.impressos = feita.impressos, .naoImpressos = feita.semDamdfe, .falhas = feita.falhas},
                               *log_);
    return true;
}

void TF_eDoc_Nativo::EnviaEmailMDFeAutorizado(double idMdfe)
{
    mdfe::gerenciaReenvioEmailsMDFe(nullptr, mdfe::LeManifestosDocumentos({idMdfe}), true, *log_);
}

void TF_eDocBase::MostraBoletosPendentes()
{
    ui::GridColumn* coluna = DBTVRomaneio->Column(QStringLiteral("QUANTIDADE_BOLETOS_PENDENTES"));
    coluna->SetPicture([this, coluna](int linha) {
        const int pendentes = DBTVRomaneio->CellValue(linha, QStringLiteral("QUANTIDADE_BOLETOS_PENDENTES")).toInt();
        const QIcon sinal = DBTVRomaneio->style()->standardIcon(QStyle::SP_MessageBoxWarning);
        constexpr int kLado = 16;
        QPixmap celula(coluna->Width(), kLado + 4);
        celula.fill(Qt::transparent);
        QPainter pintor(&celula);
        if (pendentes > 0)
            pintor.setPen(Qt::red);
        pintor.drawText(QRect(0, 2, celula.width() - kLado - 10, kLado), Qt::AlignRight | Qt::AlignVCenter,
                        QString::number(pendentes));
        if (pendentes > 0)
            pintor.drawPixmap(celula.width() - kLado - 2, 2, sinal.pixmap(kLado, kLado));
        return celula;
    });
}

void TF_eDocBase::BtnMonitoramentoClick()
{
    if (!BtnMonitoramento->Enabled())
        return;
    Road(QStringLiteral("monitoramento"), [this] {
        if (!ConfirmaMDFe(*log_, QStringLiteral("Confirma o envio do XML Viagem para Monitoramento?")))
            return;
        // The notes the last road left under key 1: no selection anew.
        const std::size_t linhasAntes = log_->Lines().size();
        mdfe::enviarXmlMonitoramentoViagem(int(EmpresaAtiva()), *log_);
        // A Yes with no trip waiting is told, not left in silence.
        if (log_->Lines().size() == linhasAntes)
            exibirLog(QStringLiteral("Nenhuma viagem aguardando o envio do XML para o Monitoramento."), ui::LogColor::Red);
    });
}

void TF_eDocBase::btnTermoCompromissoClick()
{
    Road(QStringLiteral("termo de compromisso"), [this] {
        if (!Q_ParametrosVendas->Active()) {
            Q_ParametrosVendas->ParamByName(u"CODIGO_EMPRESA").SetAsFloat(EmpresaAtiva());
            Q_ParametrosVendas->Open();
        }
        if (Q_ParametrosVendas->IsEmpty() || Q_ParametrosVendas->FieldByName(u"ID_DOCUMENTO_TERMO_COMPROMISSO").IsNull())
            ui::Stop(*log_,
                     QStringLiteral("É necessário parametrizar o documento referente ao Termo de Compromisso nos "
                                    "Parâmetros Comerciais aba Faturamento. Verifique!"),
                     ui::mtWarning);
        const double modelo = Q_ParametrosVendas->FieldByName(u"ID_DOCUMENTO_TERMO_COMPROMISSO").AsFloat();
        selecionarNFe();
        const QString romaneios = mdfe::RomaneiosDasNotasSelecionadas();
        if (romaneios.isEmpty())
            return;
        core::Road<core::IDocumentoModelo>::Get().Imprime(modelo, {{QStringLiteral("SEQUENCIAL_ROMANEIO"), romaneios}});
    });
}

} // namespace ne::edoc::janelas
