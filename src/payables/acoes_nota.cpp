// The detail form's due-date buttons, registered on its payables road when
// the library loads: adding the invoice's payables and removing them.
#include "payables/compensados_nota.h"
#include "payables/consulta_pagar.h"
#include "payables/seletores_nota.h"
#include "payables/titulo_pagar.h"
#include "payables/titulo_pagar_detalhe.h"
#include "payables/titulos_da_nota.h"
#include "payables/titulos_pagar.h"

#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/vizinhos.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "core/u_vorna_db.h"
#include "platform/util/abort.h"

namespace ne::payables {
namespace {

using entry_invoice::F_Nota_Entrada_Detalhe_Novo;
using entry_invoice::IAcaoFinanceiraNota;

[[noreturn]] void Recusa(const ERecusaTitulo& recusa)
{
    ui::MessageDlg(recusa.Mensagem(), recusa.Aviso() ? ui::mtWarning : ui::mtError, ui::mbOK);
    Abort();
}

void AvisoERetorna(const QString& mensagem)
{
    ui::MessageDlg(mensagem, ui::mtWarning, ui::mbOK);
}

// The detail form shows the invoice's payables again.
void ReabreTitulosDoDetalhe()
{
    if (!F_Nota_Entrada_Detalhe_Novo)
        return;
    data::Query* titulos = F_Nota_Entrada_Detalhe_Novo->Q_Titulo_Pagar;
    titulos->Close();
    titulos->Open();
}

// After payables are added or removed, the invoice's payables and, where the
// invoice shows them, the receivables offset against them are read again.
void ReabreTitulosECompensadosDoDetalhe(double nota)
{
    ReabreTitulosDoDetalhe();
    if (F_Nota_Entrada_Detalhe_Novo && F_Nota_Entrada_Detalhe_Novo->tbsTituloReceber->TabVisible())
        ReabreTitulosCompensados(*F_Nota_Entrada_Detalhe_Novo, nota);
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
        NumaTransacao([&novo] {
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

// One payable the user completes in its window.
void AdicionaTituloAvulso(const SaldoNota& saldo, const std::vector<double>& compensacoes)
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
        if (automatico && Valor(novo.FieldByName(u"VALOR").Value()).Sign() > 0)
            gravado = GravaTituloNovo(*lista, novo);
    };
    janela.NovoRegistro(*lista->Q_TituloPagar);
    // Left without saving: the payable stored for the window goes too.
    if (gravado > 0 && janela.nao_gravou)
        ExcluiTitulo(gravado);
}

// The list on the invoice's current payable; null after telling the user
// when the user's filters hide it.
std::unique_ptr<TF_Titulo_Pagar> ListaNoTitulo(const QString& semDireito)
{
    auto lista = ListaDaNota();
    lista->AbreTitulo(F_Nota_Entrada_Detalhe_Novo->Q_Titulo_Pagar->FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat());
    if (lista->Q_TituloPagar->IsEmpty()) {
        ui::MessageDlg(semDireito, ui::mtInformation, ui::mbOK);
        return nullptr;
    }
    return lista;
}

class AdicionaTitulos : public IAcaoFinanceiraNota {
public:
    void Executa(double nota) override
    {
        try {
            const QStringList impostos = ImpostosRetidosSemConfiguracao(nota);
            if (!impostos.isEmpty()) {
                ui::MessageDlgCaption(QStringLiteral("Atenção"),
                                      QStringLiteral("Configure os parâmetros para Geração do Título a Pagar Em "
                                                     "Detalhes do Cadastro Tipo Imposto!\rTipo Imposto: \r") +
                                          impostos.join(u'\r'),
                                      ui::mtWarning, ui::mbOK);
                return;
            }
            SaldoNota saldo = LeSaldoNota(nota);
            if (saldo.coberto.IsZero() && saldo.total.IsZero())
                return AvisoERetorna(QStringLiteral("Atenção! Não é possível adicionar título, pois o valor total da "
                                                    "nota é igual a zero!"));
            if (saldo.coberto > saldo.total)
                return AvisoERetorna(QStringLiteral("Atenção! Não é possível adicionar título, pois a somatória dos "
                                                    "títulos é superior ao valor total da nota!"));
            // Nothing left once the withheld taxes are taken off.
            if (saldo.Aberto().Round(2) - saldo.retido.Round(2) <= Decimal())
                return ReabreTitulosDoDetalhe();
            // The supplier's advances may cover the invoice before any new payable.
            const std::vector<double> compensacoes = OfereceAdiantamentosECompensacao(nota);
            saldo = LeSaldoNota(nota);
            if (saldo.Aberto().Round(2) - saldo.retido.Round(2) <= Decimal())
                return ReabreTitulosDoDetalhe();
            const PlanoFrete plano = LePlanoFrete(nota);
            if (plano.automatico)
                GeraTitulosPlanoFrete(saldo, plano, compensacoes);
            else
                AdicionaTituloAvulso(saldo, compensacoes);
            ReabreTitulosECompensadosDoDetalhe(nota);
        } catch (const ERecusaTitulo& recusa) {
            Recusa(recusa);
        }
    }
};

class ModificaTitulos : public IAcaoFinanceiraNota {
public:
    void Executa(double nota) override
    {
        if (!F_Nota_Entrada_Detalhe_Novo || F_Nota_Entrada_Detalhe_Novo->Q_Titulo_Pagar->IsEmpty())
            return;
        auto lista = ListaNoTitulo(QStringLiteral("Usuário não possui direitos para alterar este vencimento !"));
        if (!lista)
            return;
        TF_Titulo_Pagar_Detalhe& janela = *lista->F_Titulo_Pagar_Detalhe;
        janela.flag = QStringLiteral("Modifica");
        // The payables of a closed invoice, or of one the carrier's plan
        // settles, are only looked at.
        const QString situacao =
            Escalar(QStringLiteral("SELECT SITUACAO FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :N"),
                    {{"N", nota}})
                .toString();
        janela.v_nota_entrada_fechado =
            situacao == u"C" || situacao == u"F" || situacao == u"R" || LePlanoFrete(nota).automatico;
        lista->B_Altera->Click();
        ReabreTitulosDoDetalhe();
    }
};

class ExcluiTitulos : public IAcaoFinanceiraNota {
public:
    void Executa(double nota) override
    {
        if (!F_Nota_Entrada_Detalhe_Novo || F_Nota_Entrada_Detalhe_Novo->Q_Titulo_Pagar->IsEmpty())
            return;
        data::Query& titulos = *F_Nota_Entrada_Detalhe_Novo->Q_Titulo_Pagar;
        if (LePlanoFrete(nota).automatico) {
            // The carrier's plan goes as a whole: the user is told so first.
            if (ui::MessageDlg(QStringLiteral("Os títulos desta nota seguem o plano de parcelas da transportadora: "
                                              "todos serão excluídos. Deseja continuar?"),
                               ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
                return;
            ExcluiTitulosDaNota(nota);
            return ReabreTitulosECompensadosDoDetalhe(nota);
        }
        const double titulo = titulos.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat();
        const QString origem = titulos.FieldByName(u"ORIGEM").AsString();
        if (origem == u"A" || origem == u"T") {
            if (origem == u"A" && ui::MessageDlg(QStringLiteral("Deseja DESVINCULAR o título de adiantamento da Nota?"),
                                                 ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
                Abort();
            DesvinculaTitulo(nota, titulo);
            return ReabreTitulosECompensadosDoDetalhe(nota);
        }
        const QVariant tributacao = titulos.FieldByName(u"SEQUENCIAL_TRIBUTACAO_ENTRADA").Value();
        // A withheld tax's payable goes with the invoice's tax line, never
        // alone: its delete button is off, and a stale one does nothing.
        if (!tributacao.isNull())
            return;
        const double empresa = titulos.FieldByName(u"CODIGO_EMPRESA").AsFloat();
        if (ListaNoTitulo(QStringLiteral("Usuário não possui direitos para excluir este vencimento !")) &&
            ui::MessageDlg(QStringLiteral("Deseja excluir registro?"), ui::mtConfirmation, ui::mbYesNo) == ui::mrYes)
            ExcluiTitulo(titulo);
        // Asked or not, the withheld taxes follow what payables the invoice has.
        AtualizaDataPagamentoImpostos(nota, tributacao, empresa);
        ReabreTitulosECompensadosDoDetalhe(nota);
    }
};

// The detail form shows the receivables offset against the invoice.
class TitulosCompensados : public IAcaoFinanceiraNota {
public:
    void Executa(double nota) override
    {
        if (F_Nota_Entrada_Detalhe_Novo)
            ReabreTitulosCompensados(*F_Nota_Entrada_Detalhe_Novo, nota);
    }
};

const core::RoadRegistration<IAcaoFinanceiraNota> kAdicionaTitulos(std::make_shared<AdicionaTitulos>(),
                                                                   QStringLiteral("AdicionaTitulos"));
const core::RoadRegistration<IAcaoFinanceiraNota> kModificaTitulos(std::make_shared<ModificaTitulos>(),
                                                                   QStringLiteral("ModificaTitulos"));
const core::RoadRegistration<IAcaoFinanceiraNota> kExcluiTitulos(std::make_shared<ExcluiTitulos>(),
                                                                 QStringLiteral("ExcluiTitulos"));
const core::RoadRegistration<IAcaoFinanceiraNota> kTitulosCompensados(std::make_shared<TitulosCompensados>(),
                                                                      QStringLiteral("TitulosCompensados"));

} // namespace
} // namespace ne::payables
