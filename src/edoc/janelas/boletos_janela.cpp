// "Documentos" of both manager windows: for the ticked invoices, the
// duplicatas of the titles paid in portfolio and the bank slips of the
// others, through the company's slip road, then the return voucher of the
// last invoice and the delivery stubs of the load list's customers still
// missing. The component path asks first
// whether the slips still missing are generated now.
#include "edoc/janelas/gerenciador_janela.h"

#include "core/data_module.h"
#include "core/road_registry.h"
#include "core/u_vorna_db.h"
#include "edoc/boletos/boletos_notas.h"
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
    explicit ListasDaExecucao(TF_eDocBase& janela) : janela_(janela) {}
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
    TF_eDocBase& janela_;
};

// The operation buttons off while the documents print, on again after.
class BotoesDesligados {
public:
    explicit BotoesDesligados(TF_eDocBase& janela) : janela_(janela) { janela_.habilitaBotoes(false, false); }
    ~BotoesDesligados() { janela_.habilitaBotoes(true, true); }

private:
    TF_eDocBase& janela_;
};

} // namespace

void TF_eDocBase::imprimeDuplicatas()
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
            core::Road<IRotinaDuplicata>::Get(layout).ImprimeDuplicatas(*this);
        else
            log_->Ask({.text = QStringLiteral("Não foi possível executar a impressão da(s) duplicata(s)!"),
                       .icon = ui::mtError,
                       .unattended = ui::mrOk});
        return;
    }
    Stop(*log_,
         QStringLiteral("Layout de Duplicata (") + layout +
             QStringLiteral(") não homologado para o eDoc! Verifique os parametros de configuração do sistema."),
         ui::mtWarning);
}

void TF_eDocBase::imprimeBoletosDocumentos()
{
    if (boletos::semTitulosEmAberto()) {
        log_->Ask({.text = QStringLiteral("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser "
                                          "feito direto no programa de Títulos a Receber."),
                   .icon = ui::mtWarning,
                   .unattended = ui::mrOk});
        return;
    }
    int resposta = ui::mrYes;
    // The server path prints what the slip form makes of every title; the
    // component path lets the clerk keep the missing slips for later.
    if (!caminhoServidor_ && !boletos::perguntarEnvioBoleto(*log_, this, resposta))
        return;
    try {
        if (!boletos::verificarHomologacaoBoletos(*log_))
            return;
        payments::boleto::TF_eDocImpressaoBoleto formulario(
            BancoDosDocumentos(), *log_, TabSheetNFSe->TabVisible() ? AbaGerenciador::NFSe : AbaGerenciador::NFe);
        formulario.logGerenciador = [this](const QString& texto) { exibirLog(texto); };
        formulario.EnviaBoletoApenasSeNaoExistir(false);
        formulario.GerenciarGeracaoBoleto(payments::boleto::opVisualizar, true, false, resposta == ui::mrNo);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(QStringLiteral("Erro Geração de Boleto: ") + QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
}

void TF_eDocBase::documentosNotas()
{
    const ListasDaExecucao listasDaExecucao(*this);
    const std::vector<double> ids = NotasDosDocumentos();
    if (const QString remessa = boletos::TipoRemessaBoleto(); boletos::RemessaPeloServicoRest(remessa)) {
        boletos::EnviaBoletosRest(TabSheetRomaneio->TabVisible() ? boletos::NotasDosRomaneiosPlugBoleto() : ids,
                                  caminhoServidor_, *log_);
        return;
    } else if (remessa != u"SM") {
        return;
    }
    const BotoesDesligados botoes(*this);
    const boletos::ListasDocumentos listas = boletos::PreencheListasDocumentos(boletos::DocumentosFinanceiros());
    if (listas.duplicatas)
        imprimeDuplicatas();
    if (const Recusas recusas = VerificaSelecaoLista(*selecionarNFe(), ChecagemLista::Autorizada); !recusas.isEmpty())
        Stop(*log_, recusas.join(u'\n'), ui::mtWarning);
    if (listas.boletos)
        imprimeBoletosDocumentos();
    if (!ids.empty())
        boletos::ImprimeVoucher(ids.back());
    boletos::ImprimeCanhotosPendentes();
}

std::vector<double> TF_eDocBase::NotasDosDocumentos()
{
    data::Query* selecao = selecionarNFe();
    std::vector<double> ids;
    for (selecao->First(); !selecao->Eof(); selecao->Next())
        ids.push_back(selecao->FieldByName(u"ID_NOTA_FISCAL").AsFloat());
    // The server path leaves out the return entries of a company that
    // issues no slips for them.
    boletos::ListaNotas(ids, false, caminhoServidor_);
    return ids;
}

} // namespace ne::edoc::janelas
