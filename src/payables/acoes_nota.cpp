// The detail form's due-date buttons, registered on the invoice's payables
// road when the library loads: adding the invoice's payables, changing and
// removing them, and the statement of the receivables offset against them.
// Each answers what it changed and tells whoever shows the invoice.
#include "payables/consulta_pagar.h"
#include "payables/seletores_nota.h"
#include "payables/titulo_pagar.h"
#include "payables/titulo_pagar_detalhe.h"
#include "payables/titulos_da_nota.h"
#include "payables/titulos_pagar.h"

#include "entry_invoice/record/avisos_titulos.h"
#include "entry_invoice/record/titulos_roads.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "core/u_vorna_db.h"
#include "platform/util/abort.h"

namespace ne::payables {
namespace {

using entry_invoice::ITitulosPagarNota;
using entry_invoice::TitulosAlterados;
using entry_invoice::TitulosDaNota;

constexpr TitulosAlterados kNada{};
constexpr TitulosAlterados kTitulos{true, false};
// After payables are added or removed, the receivables offset against them
// change with them.
constexpr TitulosAlterados kTitulosECompensados{true, true};

[[noreturn]] void Recusa(const ERecusaTitulo& recusa)
{
    ui::MessageDlg(recusa.Mensagem(), recusa.Aviso() ? ui::mtWarning : ui::mtError, ui::mbOK);
    Abort();
}

void AvisoERetorna(const QString& mensagem)
{
    ui::MessageDlg(mensagem, ui::mtWarning, ui::mbOK);
}

// The payables list of one operation of the invoice, not shown: its edit
// window works on one payable at a time, its origin fixed, no "new" button.
std::unique_ptr<TF_Titulo_Pagar> ListaDaNota()
{
    auto lista = std::make_unique<TF_Titulo_Pagar>(nullptr);
    TF_Titulo_Pagar_Detalhe& janela = *lista->F_Titulo_Pagar_Detalhe;
    janela.B_Novo->SetVisible(false);
    janela.Novo1->SetVisible(false);
    janela.Novo1->SetEnabled(false);
    janela.RG_Origem->SetEnabled(false);
    return lista;
}

// Stores the new payable at once and reopens it for a change; its key, or 0
// when its checks refused it (it then stays new, and nothing is written).
double GravaTituloNovo(TF_Titulo_Pagar& lista, data::Query& novo)
{
    try {
        novo.Post();
        Banco().InOneTransaction([&novo] {
            novo.ApplyUpdates();
        });
        novo.CommitUpdates();
    } catch (const EAbort&) {
        if (novo.State() != data::dsInsert)
            novo.Edit();
        return 0;
    }
    const double chave = novo.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat();
    lista.AbreTitulo(chave);
    novo.Edit();
    return chave;
}

// One payable the user completes in its window; the key of the payable
// stored, or 0 when the user left without one.
double AdicionaTituloAvulso(const SaldoNota& saldo, const std::vector<double>& compensacoes)
{
    VerificaEspecieTituloAvulso(saldo);
    auto lista = ListaDaNota();
    lista->Titulo->sequencialNotaEntrada = saldo.nota;
    // No payable has this key: the list holds only the new one.
    lista->AbreTitulo(-1);
    TF_Titulo_Pagar_Detalhe& janela = *lista->F_Titulo_Pagar_Detalhe;
    janela.AtivaOuDesativa = true;
    janela.flag = QStringLiteral("Adiciona");
    janela.compensacoes = compensacoes;
    // Where the configuration says so, the payable is stored before the
    // window opens, and the window changes it.
    const bool automatico = core::LeConfiguracao(QStringLiteral("INSERE_TITULO_AUTOMATICO_NF")).toInt() == 1;
    double gravado = 0;
    janela.PreencheNovo = [&saldo, &janela, &lista, &gravado, automatico](data::Query& novo) {
        janela.InsereDataVencimentoTitulo = PreencheTituloDaNota(novo, saldo) ? QStringLiteral("S") : QString();
        if (automatico && novo.FieldByName(u"VALOR").AsDecimal().Sign() > 0)
            gravado = GravaTituloNovo(*lista, novo);
    };
    janela.NovoRegistro(*lista->Q_TituloPagar);
    // Left without saving: the payable stored for the window goes too.
    if (gravado > 0 && janela.nao_gravou)
        ExcluiTitulo(gravado);
    data::Query& novo = *lista->Q_TituloPagar;
    if (!novo.Active() || novo.IsEmpty() || novo.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").IsNull())
        return 0;
    const double chave = novo.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat();
    const bool existe = !Escalar(QStringLiteral("SELECT 1 FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                                 {{"T", chave}})
                             .isNull();
    return existe ? chave : 0;
}

// The list on the invoice's current payable; null after telling the user
// when the user's filters hide it.
std::unique_ptr<TF_Titulo_Pagar> ListaNoTitulo(double titulo, const QString& semDireito)
{
    auto lista = ListaDaNota();
    lista->AbreTitulo(titulo);
    if (lista->Q_TituloPagar->IsEmpty()) {
        ui::MessageDlg(semDireito, ui::mtInformation, ui::mbOK);
        return nullptr;
    }
    return lista;
}

TitulosAlterados AdicionaTitulosDaNota(const TitulosDaNota& daNota)
{
    const double nota = daNota.nota;
    try {
        const QStringList impostos = ImpostosRetidosSemConfiguracao(nota);
        if (!impostos.isEmpty()) {
            ui::MessageDlgCaption(QStringLiteral("Atenção"),
                                  QStringLiteral("Configure os parâmetros para Geração do Título a Pagar Em "
                                                 "Detalhes do Cadastro Tipo Imposto!\rTipo Imposto: \r") +
                                      impostos.join(u'\r'),
                                  ui::mtWarning, ui::mbOK);
            return kNada;
        }
        // The supplier's advances may cover the invoice before any new payable.
        OfereceAdiantamentos(nota, LeSaldoNota(nota).total);
        SaldoNota saldo = LeSaldoNota(nota);
        if (saldo.coberto.IsZero() && saldo.total.IsZero()) {
            AvisoERetorna(QStringLiteral("Atenção! Não é possível adicionar título, pois o valor total da "
                                         "nota é igual a zero!"));
            return kTitulos;
        }
        if (saldo.coberto > saldo.total) {
            AvisoERetorna(QStringLiteral("Atenção! Não é possível adicionar título, pois a somatória dos "
                                         "títulos é superior ao valor total da nota!"));
            return kTitulos;
        }
        const CompensacaoEscolhida compensacao = OfereceCompensacao(nota);
        saldo = LeSaldoNota(nota);
        // Nothing left once the withheld taxes are taken off: no payable, but
        // the receivables chosen still offset the payable the user is on.
        if (saldo.Aberto().Round(2) - saldo.retido.Round(2) <= Decimal()) {
            if (compensacao.usaCompensacao)
                VinculaCompensacoesAoTitulo(nota, daNota.titulo, compensacao.receber);
            return kTitulosECompensados;
        }
        const PlanoFrete plano = LePlanoFrete(nota);
        const double novo = plano.automatico ? GeraTitulosPlanoFrete(saldo, plano, compensacao.receber).back()
                                             : AdicionaTituloAvulso(saldo, compensacao.receber);
        // The receivables chosen were stored with the payable; with none
        // chosen, the new payable takes the invoice's earlier offsets.
        if (compensacao.usaCompensacao && compensacao.receber.empty())
            VinculaCompensacoesAoTitulo(nota, novo, {});
        return kTitulosECompensados;
    } catch (const ERecusaTitulo& recusa) {
        Recusa(recusa);
    }
}

TitulosAlterados ModificaTituloDaNota(const TitulosDaNota& nota)
{
    if (nota.titulo <= 0)
        return kNada;
    auto lista = ListaNoTitulo(nota.titulo, QStringLiteral("Usuário não possui direitos para alterar este vencimento !"));
    if (!lista)
        return kNada;
    TF_Titulo_Pagar_Detalhe& janela = *lista->F_Titulo_Pagar_Detalhe;
    janela.flag = QStringLiteral("Modifica");
    // The payables of a closed invoice, or of one the carrier's plan
    // settles, are only looked at.
    const QString situacao =
        Escalar(QStringLiteral("SELECT SITUACAO FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :N"),
                {{"N", nota.nota}})
            .toString();
    janela.v_nota_entrada_fechado =
        situacao == u"C" || situacao == u"F" || situacao == u"R" || LePlanoFrete(nota.nota).automatico;
    lista->B_Altera->Click();
    return kTitulos;
}

TitulosAlterados ExcluiTituloDaNota(const TitulosDaNota& nota)
{
    if (nota.titulo <= 0)
        return kNada;
    if (LePlanoFrete(nota.nota).automatico) {
        // The carrier's plan goes as a whole: the user is told so first.
        if (ui::MessageDlg(QStringLiteral("Os títulos desta nota seguem o plano de parcelas da transportadora: "
                                          "todos serão excluídos. Deseja continuar?"),
                           ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
            return kNada;
        ExcluiTitulosDaNota(nota.nota);
        return kTitulosECompensados;
    }
    // The payable as the invoice lists it; gone meanwhile, there is nothing to remove.
    const std::vector<QVariant> titulo =
        PrimeiraLinha(QStringLiteral("SELECT T.ORIGEM, T.SEQUENCIAL_TRIBUTACAO_ENTRADA FROM VORNA_FIN.TITULO_PAGAR T "
                                     "WHERE T.SEQUENCIAL_TITULO_PAGAR = :TITULO"),
                      {{"TITULO", nota.titulo}});
    if (titulo.empty())
        return kTitulos;
    const QString origem = titulo[0].toString();
    if (origem == u"A" || origem == u"T") {
        if (origem == u"A" && ui::MessageDlg(QStringLiteral("Deseja DESVINCULAR o título de adiantamento da Nota?"),
                                             ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
            Abort();
        DesvinculaTitulo(nota.nota, nota.titulo);
        return kTitulosECompensados;
    }
    const QVariant tributacao = titulo[1];
    // A withheld tax's payable goes with the invoice's tax line, never
    // alone: its delete button is off, and a stale one does nothing.
    if (!tributacao.isNull())
        return kNada;
    if (ListaNoTitulo(nota.titulo, QStringLiteral("Usuário não possui direitos para excluir este vencimento !")) &&
        ui::MessageDlg(QStringLiteral("Deseja excluir registro?"), ui::mtConfirmation, ui::mbYesNo) == ui::mrYes)
        ExcluiTitulo(nota.titulo);
    // Asked or not, the withheld taxes follow what payables the invoice has.
    AtualizaDataPagamentoImpostos(nota.nota, tributacao, nota.empresa);
    return kTitulosECompensados;
}

// A receivable offset against the invoice more than once under one
// settlement shows once; what its offset compensated is what the invoice
// settlement received for it within that settlement, each receipt once.
const QString kTitulosCompensados = QStringLiteral(
    "SELECT DISTINCT RC.SEQUENCIAL_TITULO_RECEBER, RC.NUMERO_TITULO, RC.DATA_EMISSAO, RC.DATA_VENCIMENTO, RC.VALOR, "
    "RC.MORA_DIARIA, RC.MULTA, I.CIFRA, VORNA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(RC.SEQUENCIAL_TITULO_RECEBER) VALOR_ABERTO, "
    "NVL((SELECT SUM(RF.VALOR_LIQUIDO) FROM VORNA_FIN.RECEBIMENTO_FATURA RF WHERE RF.ID_RECEBIMENTO_FATURA IN ("
    "SELECT BE.ID_RECEBIMENTO_FATURA FROM VORNA_FIN.TRANSACAO_BAIXAS_EFETUADAS BE "
    "JOIN VORNA_FIN.TRANSACAO_TITULO_RECEBER TT ON TT.ID_TRANSACAO_TITULO_RECEBER = BE.ID_TRANSACAO_TITULO_RECEBER "
    "JOIN VORNA_FIN.TRANSACAO_RECEBER_PAGAR RP ON RP.ID_TRANSACAO_RECEBER_PAGAR = TT.ID_TRANSACAO_RECEBER_PAGAR "
    "WHERE TT.SEQUENCIAL_TITULO_RECEBER = RC.SEQUENCIAL_TITULO_RECEBER "
    "AND RP.ID_TRANSACAO_LIQUIDACAO = C.ID_TRANSACAO_LIQUIDACAO)), 0) VALOR_COMPENSADO "
    "FROM VORNA_MAT.NOTA_ENTRADA_COMPENSACAO C "
    "JOIN VORNA_FIN.TITULO_RECEBER RC ON RC.SEQUENCIAL_TITULO_RECEBER = C.SEQUENCIAL_TITULO_RECEBER "
    "LEFT JOIN VORNA_FIN.INDICE I ON I.CODIGO_INDICE = RC.CODIGO_INDICE "
    "WHERE C.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA ORDER BY RC.DATA_VENCIMENTO");

class TitulosPagarNota : public ITitulosPagarNota {
public:
    TitulosAlterados Adiciona(const TitulosDaNota& nota) override
    {
        return Avisa(nota, AdicionaTitulosDaNota(nota));
    }
    TitulosAlterados Modifica(const TitulosDaNota& nota) override { return Avisa(nota, ModificaTituloDaNota(nota)); }
    TitulosAlterados Exclui(const TitulosDaNota& nota) override { return Avisa(nota, ExcluiTituloDaNota(nota)); }
    QString SelectTitulosCompensados() override { return kTitulosCompensados; }

private:
    static TitulosAlterados Avisa(const TitulosDaNota& nota, const TitulosAlterados& alterados)
    {
        entry_invoice::AvisosTitulosNota::Instancia().Avisa(nota.nota, alterados);
        return alterados;
    }
};

const core::RoadRegistration<ITitulosPagarNota> kTitulosPagarNota(std::make_shared<TitulosPagarNota>());

} // namespace
} // namespace ne::payables
