// "Documentos" of both manager windows: for the ticked invoices, the
// duplicatas of the titles paid in portfolio and the bank slips of the
// others, through the company's slip road, then the return voucher of the
// last invoice and the delivery stubs of the load list's customers still
// missing. The component path asks first
// whether the slips still missing are generated now.
#include "edoc/janelas/boletos_janela.h"

#include "core/data_module.h"
#include "core/road_registry.h"
#include "core/u_vorna_db.h"
#include "edoc/boletos/boletos_notas.h"
#include "edoc/boletos/consulta_duplicata.h"
#include "edoc/boletos/vale_pallet.h"
#include "edoc/boletos/boletos_rest.h"
#include "edoc/boletos/canhotos_pendentes.h"
#include "edoc/boletos/voucher_devolucao.h"
#include "edoc/janelas/selecao_edoc.h"
#include "payments/boleto/impressao_boleto.h"
#include "payments/boleto/relatorio_duplicata.h"
#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/report/preview.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"

namespace ne::edoc::janelas {
namespace {

using payments::boleto::AbaGerenciador;

data::Database& BancoDosDocumentos()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("documentos do gerenciador e-Doc"));
}

// The duplicata routines of customers the configuration may name; a build
// offers none until such a routine is registered under its name.
const QStringList kRotinasDuplicata{QStringLiteral("EX_EDOC_IMPRESSAO_DUPLICATA_CORDANE"),
                                    QStringLiteral("EX_EDOC_IMPRESSAO_DUPLICATA_FENWARTH"),
                                    QStringLiteral("EX_IMPRESSAO_DUPLICATA_CORDANE")};

bool TemDuplicatas()
{
    return BancoDosDocumentos().SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER R "
                                            "WHERE R.SEQUENCIAL_NOTA_SAIDA IN "
                                            "(SELECT NUMERO FROM VORNA.CLAUSULA_IN WHERE CHAVE = 8)"),
                             {})[0]
               .toInt() > 0;
}

// The work lists of one Documentos run, emptied however it ends.
class ListasDaExecucao {
public:
    explicit ListasDaExecucao(IQuadroEdoc& janela) : janela_(janela) {}
    ~ListasDaExecucao()
    {
        try {
            for (int chave : {boletos::kChaveNotas, boletos::kChaveDuplicatas, boletos::kChaveBoletos})
                core::LimpaClausulaIn(chave);
        } catch (const std::exception& e) {
            janela_.exibirLog(QString::fromUtf8(e.what()), ui::LogColor::Red);
        }
    }

private:
    IQuadroEdoc& janela_;
};

// The buttons off while the documents print, on again after: the paper-form
// panel's in Paraguay (country 5860), where the notes print on forms, the
// operation buttons elsewhere.
class BotoesDesligados {
public:
    explicit BotoesDesligados(IQuadroEdoc& janela)
        : janela_(janela), formulario_(core::LeConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toInt() == 5860)
    {
        if (formulario_)
            janela_.habilitaControlesImpressao(false, false);
        else
            janela_.habilitaBotoes(false, false);
    }
    ~BotoesDesligados()
    {
        if (formulario_)
            janela_.habilitaControlesImpressao(true, false);
        else
            janela_.habilitaBotoes(true, true);
    }

private:
    IQuadroEdoc& janela_;
    const bool formulario_;
};

// The duplicatas of key 8 by the installation's layout; a layout the module
// does not know stops the road.
void ImprimeDuplicatas(IQuadroEdoc& quadro)
{
    const QString layout = core::LeConfiguracao(QStringLiteral("IMPRIME_DUPLICATA")).toString().trimmed().toUpper();
    if (layout.isEmpty())
        return;
    if (layout == u"PADRAO") {
        if (TemDuplicatas()) {
            payments::boleto::RelatorioDuplicata duplicatas(BancoDosDocumentos());
            report::Preview(duplicatas);
        }
        return;
    }
    if (kRotinasDuplicata.contains(layout)) {
        if (core::Road<IRotinaDuplicata>::Available(layout))
            core::Road<IRotinaDuplicata>::Get(layout).ImprimeDuplicatas(quadro);
        else
            quadro.Log().Ask({.text = QStringLiteral("Não foi possível executar a impressão da(s) duplicata(s)!"),
                       .icon = ui::mtError,
                       .unattended = ui::mrOk});
        return;
    }
    Stop(quadro.Log(),
         QStringLiteral("Layout de Duplicata (") + layout +
             QStringLiteral(") não homologado para o eDoc! Verifique os parametros de configuração do sistema."),
         ui::mtWarning);
}

// The slips of key 9 viewed, unless every title is settled.
void ImprimeBoletosDocumentos(IQuadroEdoc& quadro)
{
    ui::RoadLog& log = quadro.Log();
    if (boletos::semTitulosEmAberto()) {
        log.Ask({.text = QStringLiteral("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser "
                                          "feito direto no programa de Títulos a Receber."),
                   .icon = ui::mtWarning,
                   .unattended = ui::mrOk});
        return;
    }
    int resposta = ui::mrYes;
    // The server path prints what the slip form makes of every title; the
    // component path lets the clerk keep the missing slips for later.
    if (!quadro.CaminhoServidor() && !boletos::perguntarEnvioBoleto(log, quadro.Janela(), resposta))
        return;
    try {
        if (!boletos::verificarHomologacaoBoletos(log))
            return;
        payments::boleto::TF_eDocImpressaoBoleto formulario(
            BancoDosDocumentos(), log, quadro.AbaNFSe() ? AbaGerenciador::NFSe : AbaGerenciador::NFe);
        formulario.logGerenciador = [&quadro](const QString& texto) { quadro.exibirLog(texto); };
        formulario.EnviaBoletoApenasSeNaoExistir(false);
        formulario.GerenciarGeracaoBoleto(payments::boleto::opVisualizar, true, false, resposta == ui::mrNo);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        quadro.exibirLog(QStringLiteral("Erro Geração de Boleto: ") + QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
}

// The ticked invoices listed under key 7 for their documents.
std::vector<double> NotasDosDocumentos(IQuadroEdoc& quadro)
{
    data::Query* selecao = quadro.selecionarNFe();
    std::vector<double> ids;
    for (selecao->First(); !selecao->Eof(); selecao->Next())
        ids.push_back(selecao->FieldByName(u"ID_NOTA_FISCAL").AsFloat());
    // The server path leaves out the return entries of a company that
    // issues no slips for them.
    boletos::ListaNotas(ids, false, quadro.CaminhoServidor());
    return ids;
}

} // namespace

void DocumentosDasNotas(IQuadroEdoc& quadro)
{
    const ListasDaExecucao listasDaExecucao(quadro);
    const std::vector<double> ids = NotasDosDocumentos(quadro);
    if (const QString remessa = boletos::TipoRemessaBoleto(); boletos::RemessaPeloServicoRest(remessa)) {
        const std::size_t linhasAntes = quadro.Log().Lines().size();
        boletos::EnviaBoletosRest(quadro.AbaRomaneio() ? boletos::NotasDosRomaneiosPlugBoleto() : ids,
                                  quadro.CaminhoServidor(), quadro.Log());
        // The road says nothing when the notes have no open title: the
        // clerk is told there was nothing to show.
        if (quadro.Log().Lines().size() == linhasAntes)
            quadro.Log().Ask({.text = QStringLiteral("Nenhum boleto para as notas selecionadas."),
                              .icon = ui::mtInformation,
                              .buttons = ui::mbOK,
                              .unattended = ui::mrOk});
        return;
    } else if (remessa != u"SM") {
        return;
    }
    const BotoesDesligados botoes(quadro);
    quadro.sql_impressao_duplicata = boletos::SqlImpressaoDuplicata();
    const boletos::ListasDocumentos listas = boletos::PreencheListasDocumentos(boletos::DocumentosFinanceiros());
    if (listas.duplicatas)
        ImprimeDuplicatas(quadro);
    if (const Recusas recusas = VerificaSelecaoLista(*quadro.selecionarNFe(), ChecagemLista::Autorizada);
        !recusas.isEmpty())
        Stop(quadro.Log(), recusas.join(u'\n'), ui::mtWarning);
    if (listas.boletos)
        ImprimeBoletosDocumentos(quadro);
    if (!ids.empty())
        boletos::ImprimeVoucher(ids.back());
    boletos::ImprimeCanhotosPendentes();
    if (!ids.empty())
        boletos::ImprimeValePallet(ids.back());
}

} // namespace ne::edoc::janelas
