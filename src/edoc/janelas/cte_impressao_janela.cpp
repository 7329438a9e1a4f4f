// The prints of the CT-e and trip tabs on both manager windows, through the
// frame's interface: "Documentos" and the freight letters and refuelling its
// print form asks for, with the letters' entry invoices once the form closed;
// Imprime and Preview of the DACTE and the conference copies; the load
// list's delivery receipts; the endorsement with the carrier's insurer.
#include "edoc/janelas/cte_impressao_janela.h"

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
#include "edoc/janelas/selecao_edoc.h"
#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/ui/prompts.h"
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

std::vector<double> IdsImpressaoCTe(data::Query& selecao)
{
    std::vector<double> ids;
    for (selecao.First(); !selecao.Eof(); selecao.Next())
        ids.push_back(selecao.FieldByName(u"ID_CTE").AsFloat());
    return ids;
}

// The operation buttons are held while a print or endorsement runs, and
// come back however it ends.
class BotoesSuspensos {
public:
    explicit BotoesSuspensos(IQuadroEdoc& janela) : janela_(janela) { janela_.habilitaBotoes(false, false); }
    ~BotoesSuspensos() { janela_.habilitaBotoes(true, false); }
    BotoesSuspensos(const BotoesSuspensos&) = delete;
    BotoesSuspensos& operator=(const BotoesSuspensos&) = delete;

private:
    IQuadroEdoc& janela_;
};

// What the print form asks of the window: a failure is told here, in the
// form's modal loop, and the form stays open.
class DocumentosDaJanela : public printing::IDocumentosDoGerenciador {
public:
    DocumentosDaJanela(IQuadroEdoc& janela, ImpressoesCTe& impressoes) : janela_(janela), impressoes_(impressoes) {}
    void imprimeCartaFrete(bool imprimir) override
    {
        Executa([&] { impressoes_.CartaFrete(imprimir); });
    }
    void previewAbastecimentoViagem(bool imprimir) override
    {
        Executa([&] { impressoes_.AbastecimentoViagem(imprimir); });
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
    IQuadroEdoc& janela_;
    ImpressoesCTe& impressoes_;
};

} // namespace

ImpressoesCTe::ImpressoesCTe(IQuadroEdoc& quadro) : quadro_(quadro) {}

ImpressoesCTe::~ImpressoesCTe() = default;

void ImpressoesCTe::Documentos()
{
    const BotoesSuspensos botoes(quadro_);
    core::LimpaClausulaIn(kChaveDocumentosCTe);
    // The form lists what it finds: a selection that could not be read
    // lists nothing.
    try {
        for (const double id : IdsImpressaoCTe(*quadro_.selecionarCTe()))
            core::InsereClausulaIn(kChaveDocumentosCTe, id);
    } catch (const std::exception&) {
    }
    DocumentosDaJanela documentos(quadro_, *this);
    core::Road<printing::IImpressaoDocumentosCte>::Get().Mostra(quadro_.Janela(), documentos);
    if (cartaFrete_)
        cartaFrete_->GeraNotasEntrada();
}

void ImpressoesCTe::CartaFrete(bool imprimir)
{
    const BotoesSuspensos botoes(quadro_);
    quadro_.selecionarCTe();
    if (!cartaFrete_)
        cartaFrete_ = std::make_shared<cte_impressao::ImpressaoCartaFrete>(quadro_.Log());
    cartaFrete_->Imprime(cte_impressao::LeCTeSelecionados(), imprimir);
}

void ImpressoesCTe::AbastecimentoViagem(bool imprimir)
{
    // A selection that could not be read reports nothing, with the warning.
    std::vector<double> ids;
    try {
        ids = IdsImpressaoCTe(*quadro_.selecionarCTe());
    } catch (const std::exception&) {
    }
    const BotoesSuspensos botoes(quadro_);
    cte_impressao::ImprimeAbastecimentoViagem(ids, imprimir, quadro_.Log(), cte_impressao::SaidaRelatorio);
}

void ImpressoesCTe::Dacte(bool imprimir)
{
    data::Query* selecao = quadro_.selecionarCTe();
    if (selecao->IsEmpty())
        ui::Stop(quadro_.Log(), QStringLiteral("Nenhum Documento Selecionado para ser Impresso!"), ui::mtWarning);
    std::vector<cte_impressao::CTeImpressao> comDacte;
    std::vector<double> conferencia, manuais;
    for (cte_impressao::CTeImpressao& cte : cte_impressao::LeCTeImpressao(IdsImpressaoCTe(*selecao))) {
        if (cte_impressao::CTeComDacte(cte))
            comDacte.push_back(std::move(cte));
        else
            (cte.manual ? manuais : conferencia).push_back(cte.id);
    }
    quadro_.LimpaProgresso();
    const BotoesSuspensos botoes(quadro_);
    if (!comDacte.empty()) {
        const std::unique_ptr<cte_impressao::IDacte> dacte = quadro_.DacteDaJanela();
        if (imprimir)
            cte_impressao::ImprimeDactes(comDacte, *dacte, quadro_.Log());
        else
            cte_impressao::VisualizaDactes(comDacte, *dacte, quadro_.Log());
    }
    if (!conferencia.empty())
        cte_impressao::ImprimeConferenciaCTe(conferencia, imprimir, cte_impressao::SaidaRelatorio);
    if (!manuais.empty())
        cte_impressao::ImprimeConferenciaCTe(manuais, imprimir, cte_impressao::SaidaRelatorio, true);
}

void ImpressoesCTe::Comprovantes()
{
    ui::RoadLog& log = quadro_.Log();
    data::Query* selecao = quadro_.selecionarNFe();
    if (selecao->IsEmpty())
        ui::Stop(log, QStringLiteral("Nenhum Documento Selecionado para Impressão do Comprovante!"), ui::mtWarning);
    std::vector<cte_impressao::NotaComprovante> notas;
    QList<int> romaneios;
    for (selecao->First(); !selecao->Eof(); selecao->Next()) {
        notas.push_back({selecao->FieldByName(u"ID_NOTA_FISCAL").AsFloat(),
                         selecao->FieldByName(u"NUMERO_DOCUMENTO").AsString(),
                         selecao->FieldByName(u"SITUACAO").AsString().trimmed(),
                         int(selecao->FieldByName(u"FORMA_EMISSAO").AsInteger()),
                         cte_impressao::CategoriaSemValidadeFiscal(selecao->FieldByName(u"ID_NOTA_FISCAL").AsFloat())});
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
        log.Ask({.text = QStringLiteral("Os Documentos ") + bloqueadas.join(QStringLiteral(", ")) +
                           QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou "
                                          "Denegados!") +
                           QStringLiteral("\r") + QStringLiteral("OS outros Documentos Selecionados foram impressos!"),
                   .icon = ui::mtWarning,
                   .unattended = ui::mrOk});
    if (ids.empty())
        return;
    const std::optional<cte_impressao::OpcoesComprovantes> opcoes = cte_impressao::PerguntaOpcoesComprovantes(quadro_.Janela(), log);
    if (!opcoes)
        return;
    const BotoesSuspensos botoes(quadro_);
    // A report with nothing to show is told, not closed in silence.
    const auto semNada = [&log](const QString& relatorio) {
        log.Ask({.text = QStringLiteral("Nada a mostrar: as notas selecionadas não têm %1.").arg(relatorio),
                 .icon = ui::mtInformation,
                 .unattended = ui::mrOk});
    };
    if (opcoes->comprovanteEntrega &&
        !cte_impressao::ImprimeComprovante(ids, 13, opcoes->visualiza, cte_impressao::SaidaRelatorio))
        semNada(QStringLiteral("itens para o comprovante de entrega"));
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

void ImpressoesCTe::AverbaSeguro(const std::vector<double>& ids)
{
    // The send or resolve is done: a failure here only leaves the
    // endorsement for the next run.
    try {
        cte_impressao::AverbaSeguroCTe(cte_impressao::LeCTeAverbacao(ids), quadro_.Log());
    } catch (const std::exception& e) {
        quadro_.exibirLog(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
}

} // namespace ne::edoc::janelas
