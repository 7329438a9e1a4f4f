// The continuous-form composition: as many pages as the items need, each
// with the whole header; a full page closes with the running total carried
// forward and its totals and carrier boxes starred, and the next one opens
// with the total brought forward.
#include "printing/layout_queries.h"

#include "core/u_vorna_desktop.h"

#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

namespace ne::printing {

namespace {

// The invoice's company; an unreadable invoice is told to the user and
// printed as one of no routed company.
int EmpresaOuAviso(double chave)
{
    try {
        return EmpresaDaNota(chave);
    } catch (const ne::EAbort&) {
        throw;
    } catch (const std::exception&) {
        ui::MessageDlgCaption(QStringLiteral(".:: Advertência ::."),
                              QStringLiteral("Nota Fiscal não encontrada para impressão."), ui::mtWarning, ui::mbOK);
        return 0;
    }
}

QString Transporte(double total)
{
    return ne::FormatFloat(u"##,###,##0.00", total);
}

class PaginasContinuas {
public:
    PaginasContinuas(const LayoutNota& layout, ITextPrintEngine& motor, const data::DataSet& nota)
        : layout_(layout),
          continuacao_(*layout.continuacao),
          motor_(motor),
          nota_(nota, layout.valoresProprios ? layout.valoresProprios(nota) : QVariantMap())
    {
    }

    void Compoe(data::DataSet& itens)
    {
        Cabecalho();
        const QString observacao = core::TextoEmUmaLinha(nota_.Texto(layout_.observacao.campo));
        const int largura = layout_.observacao.largura;
        const int linhasObservacao = static_cast<int>((observacao.size() + largura - 1) / largura);
        int quantidade = 0;
        for (itens.First(); !itens.Eof(); itens.Next())
            ++quantidade;

        const Fonte item(itens);
        int escritos = 0;
        double total = 0;
        for (itens.First(); !itens.Eof(); itens.Next()) {
            ++linha_;
            ++escritos;
            ++naPagina_;
            const bool ultimo = escritos == quantidade;
            if (naPagina_ > continuacao_.capacidade ||
                (ultimo && naPagina_ + linhasObservacao > continuacao_.capacidade))
                QuebraPagina(total);
            for (const Campo& coluna : layout_.itens.colunas)
                EscreveCampo(motor_, coluna, linha_, item);
            total += itens.FieldByName(u"VALOR_TOTAL").AsFloat();
        }
        // After the last item only: an invoice without items has no observation.
        if (quantidade > 0) {
            for (qsizetype inicio = 0; !observacao.mid(inicio).trimmed().isEmpty(); inicio += largura)
                motor_.Imp(++linha_, layout_.observacao.coluna, observacao.mid(inicio, largura));
        }
        EscreveCampos(motor_, layout_.rodape, nota_);
        EscreveCampos(motor_, continuacao_.ultimaPagina, nota_);
    }

private:
    void Cabecalho()
    {
        EscreveCampos(motor_, layout_.cabecalho, nota_);
        linha_ = layout_.itens.linhaAntes;
        naPagina_ = 0;
    }

    void QuebraPagina(double total)
    {
        motor_.Imp(linha_, continuacao_.colunaTransporte,
                   QString::fromLatin1(continuacao_.aTransportar) + Transporte(total));
        EscreveCampos(motor_, continuacao_.asteriscos, nota_);
        motor_.Novapagina();
        Cabecalho();
        motor_.Imp(++linha_, continuacao_.colunaTransporte,
                   QString::fromLatin1(continuacao_.deTransporte) + Transporte(total));
        // The brought-forward line and the item that moved count on the new page.
        naPagina_ = 2;
        ++linha_;
    }

    const LayoutNota& layout_;
    const Continuacao& continuacao_;
    ITextPrintEngine& motor_;
    const Fonte nota_;
    int linha_ = 0;
    int naPagina_ = 0;
};

} // namespace

void ImprimeContinuo(const LayoutNota& layout, QObject* owner, void* printEngine, double sequencialNotaEntrada)
{
    ITextPrintEngine& motor = MotorImpressao(printEngine);
    RoteiaEmpresa(layout.rotas, EmpresaOuAviso(sequencialNotaEntrada), owner, printEngine, sequencialNotaEntrada);
    std::unique_ptr<data::Query> nota = AbreNotaDoLayout(layout, owner, sequencialNotaEntrada);
    ConfiguraEAbre(motor, layout.motor);
    // A failure part-way drops the job: half an invoice never reaches the printer.
    try {
        // The key selects one invoice at most.
        if (!nota->Eof()) {
            auto itens = AbreItensDoLayout(layout, sequencialNotaEntrada);
            PaginasContinuas(layout, motor, *nota).Compoe(*itens);
            MarcaNotaImpressa(sequencialNotaEntrada, layout.tag);
        }
    } catch (...) {
        motor.Abortar();
        throw;
    }
    if (motor.Tag() == 0) {
        motor.Setup();
        motor.SetTag(1);
    }
    motor.Fechar();
}

} // namespace ne::printing
