// The MDF-e tab of the component-path manager: Envia, Resolve, Atualiza and
// the mode list through the company's MDF-e engine, which speaks to the
// single MDF-e authoriser itself.
#include "edoc/janelas/gerenciador_janela.h"

#include "core/data_module.h"
#include "edoc/componentes_fiscais.h"
#include "edoc/danfe.h"
#include "edoc/impressao/impressao_nfe.h"
#include "edoc/janelas/selecao_edoc.h"
#include "edoc/janelas/status_edoc.h"
#include "edoc/mdfe/roads_mdfe_nativo.h"
#include "edoc/retornos_sefaz.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

namespace ne::edoc::janelas {
namespace {

// The MDF-e engine of the window's company (or carrier); refuses a
// certificate that is missing or out of date.
std::unique_ptr<IComponenteMDFe> MotorMDFeDaEmpresa(double codigoEmpresa, double transportadora)
{
    return CriaComponenteEmissaoMDFe(CarregaParametrosEdoc(codigoEmpresa), int(transportadora));
}

// The DAMDFE of the manifests on the print roads. Those roads know the
// situations of a note; a manifest's own (cancelled, closed) is a mark on its
// DAMDFE, so every manifest with a document goes to them as printable.
class DocumentoAuxiliarMDFe final : public impressao::IDocumentoAuxiliar {
public:
    explicit DocumentoAuxiliarMDFe(QString impressora) : impressora_(std::move(impressora)) {}

    // The ticked manifests that have a DAMDFE: authorised, cancelled or
    // closed with their processed XML, or kept in contingency; the others
    // are named in red.
    std::vector<impressao::NotaImpressao> Le(const std::vector<double>& ids, ui::RoadLog& log)
    {
        std::vector<impressao::NotaImpressao> manifestos;
        for (const double id : ids) {
            data::Params p;
            p.CreateParam(data::ftFloat, QStringLiteral("ID_MDFE")).SetAsFloat(id);
            const std::vector<QVariant> l = data::Database::ByAlias(core::AliasBanco(), QStringLiteral("DAMDFE"))
                                                .SelectRow(QStringLiteral("SELECT CODIGO_EMPRESA, NUMERO_MDFE, SERIE, "
                                                                          "SITUACAO_MDFE, FORMA_EMISSAO, CHAVE_ACESSO, "
                                                                          "ARQUIVO_MDFE FROM VORNA_FIS.MDFE WHERE "
                                                                          "ID_MDFE = :ID_MDFE"),
                                                           p);
            if (l.empty())
                continue;
            impressao::NotaImpressao m;
            m.id = id;
            m.codigoEmpresa = l[0].toDouble();
            m.numero = l[1].toString();
            m.serie = l[2].toString();
            m.situacao = QStringLiteral("A");
            m.formaEmissao = l[4].toInt();
            m.chave = l[5].toString().trimmed();
            m.xml = l[6].toString().toUtf8();
            if (m.xml.trimmed().isEmpty()) {
                log.Write(QStringLiteral("MDF-e %1: sem DAMDFE, o manifesto não foi autorizado nem emitido em "
                                         "contingência.")
                              .arg(m.numero),
                          ui::LogColor::Red);
                continue;
            }
            const QString situacao = l[3].toString();
            marcas_[m.chave] = situacao == u"C"   ? QStringLiteral("MDF-e CANCELADO")
                               : situacao == u"E" ? QStringLiteral("MDF-e ENCERRADO")
                                                  : QString();
            manifestos.push_back(std::move(m));
        }
        return manifestos;
    }

    void Exportar(const impressao::NotaImpressao& nota, const QString& arquivoPdf) override
    {
        ExportarDamdfe(nota.xml, arquivoPdf, marcas_.value(nota.chave));
    }
    void Imprimir(const impressao::NotaImpressao& nota) override
    {
        if (!ImprimirDamdfe(nota.xml, impressora_, marcas_.value(nota.chave)))
            throw EImpressaoDocumento("A impressão do DAMDFE não foi feita.");
    }
    QString Sigla() const override { return QStringLiteral("MDF-e"); }

private:
    QString impressora_;
    QHash<QString, QString> marcas_;  // key -> the mark across its DAMDFE
};

} // namespace

bool TF_eDoc_Nativo::ImprimeMDFe(bool visualizar)
{
    const std::vector<double> ids = LeMarcadas(*Q_MDFe, QStringLiteral("ID_MDFE")).ids;
    if (ids.empty()) {
        ui::MessageDlg(QStringLiteral("Atenção! Selecione um MDFe para prosseguir! "), ui::mtWarning, ui::mbOK);
        return true;
    }
    RichProgresso->Clear();
    habilitaBotoes(false, false);
    DocumentoAuxiliarMDFe documento(FNomeImpressora);
    const std::vector<impressao::NotaImpressao> manifestos = documento.Le(ids, *log_);
    if (visualizar)
        impressao::VisualizaNFe(manifestos, documento, *log_);
    else
        impressao::ImprimeNFe(manifestos, documento, FNomeImpressora, *log_);
    habilitaBotoes(true, false);
    return true;
}

void TF_eDoc_Nativo::RoadMDFe(bool envio)
{
    // The ticks by manifest id, in the list's order: series share numbers.
    const std::vector<double> ids = LeMarcadas(*Q_MDFe, QStringLiteral("ID_MDFE")).ids;
    habilitaBotoes(false, false);
    RichProgresso->Clear();
    try {
        const std::unique_ptr<IComponenteMDFe> motor = MotorMDFeDaEmpresa(EmpresaAtiva(), FEmitente_CTe);
        mdfe::ContextoMDFeNativo contexto{*motor, *log_, mdfe::formaEmissaoMDFe(comboModo->ItemIndex()),
                                          ComboBoxMotivoContingencia->Text(),
                                          [this](const core::TRetornoManager& r) {
                                              if (EmailMDFeAutorizado)
                                                  EmailMDFeAutorizado(r.id_documento);
                                          }};
        const std::vector<mdfe::MDFeSelecionado> selecao = mdfe::LeMDFeSelecionados(ids);
        if (envio)
            mdfe::enviarMDFe(contexto, selecao);
        else
            mdfe::resolverMDFe(contexto, selecao);
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
    habilitaBotoes(true, false);
    ReselecionaMDFe(ids);
}

void TF_eDoc_Nativo::MudaModoMDFe()
{
    if (ui::MessageDlg(QStringLiteral("Deseja realmente mudar o Modo de Transmissão?"), ui::mtConfirmation,
                       ui::mbYesNo) != ui::mrYes) {
        comboModo->SetItemIndex(itemModo_);
        return;
    }
    // The engine takes the mode with each send: the list is the mode, for as
    // long as the window is open.
    itemModo_ = comboModo->ItemIndex();
    const bool contingencia = mdfe::formaEmissaoMDFe(itemModo_).codigo == 2;
    if (!contingencia)
        ComboBoxMotivoContingencia->SetItemIndex(-1);
    GroupBoxMotivoContingencia->SetVisible(contingencia);
    ui::MessageDlg(contingencia ? MensagemModoAlterado(QString(), true) : MensagemModoAlterado(QStringLiteral("Normal")),
                   ui::mtInformation, ui::mbOK);
}

void TF_eDoc_Nativo::ConsultaStatusMDFe()
{
    if (!btnAtualizaStatus->Enabled())
        return;
    btnAtualizaStatus->SetEnabled(false);
    std::unique_ptr<IComponenteMDFe> motor;
    try {
        motor = MotorMDFeDaEmpresa(EmpresaAtiva(), FEmitente_CTe);
    } catch (const std::exception& e) {
        // No usable certificate: nothing can be asked until it is replaced,
        // so the button stays off and no timer frees it.
        lblSefaz->SetCaption(QString::fromUtf8(e.what()));
        lblScan->SetCaption({});
        return;
    }
    exibirLog(QStringLiteral("Consultando Status do Serviço..."));
    // MDF-e has one authoriser and an offline contingency: both labels
    // speak of that authoriser.
    try {
        const core::TRetornoManager s = LerRetornoStatusServico(QString::fromUtf8(motor->StatusDoServico()));
        const bool emOperacao = s.situacao.trimmed() == u"107";
        lblSefaz->SetCaption(emOperacao ? QStringLiteral("Serviço em operação") : s.descricaoRetorno);
        lblScan->SetCaption(emOperacao ? QStringLiteral("Contingência do MDF-e é offline - SEFAZ Autorizadora em Operação")
                                       : QStringLiteral("SEFAZ Autorizadora fora de operação: emita o MDF-e em "
                                                        "Contingência (offline)"));
    } catch (const std::exception&) {
        lblSefaz->SetCaption(QStringLiteral("Não foi possível verificar o status do serviço"));
        lblScan->SetCaption(QStringLiteral("Contingência do MDF-e é offline: emita o MDF-e em Contingência"));
    }
    RichProgresso->Clear();
    TimerAtualizaStatus->SetEnabled(true);
}

} // namespace ne::edoc::janelas
