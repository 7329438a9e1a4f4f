#include "entry_invoice/workbench/impressao_nota.h"

#include "entry_invoice/workbench/nota_entrada_novo.h"

#include "core/data_module.h"
#include "core/module_roads.h"
#include "core/road_registry.h"
#include "core/u_vorna_db.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"

namespace ne::entry_invoice {

namespace {

// The invoice's name on the PDF offered where no printer is installed: its
// number, or its key while a producer's invoice still has none.
QString NomeDoDocumento(data::DataSet& notas)
{
    const double numero = notas.FieldByName(u"NOTA_ENTRADA").AsFloat();
    const double chave = notas.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat();
    return QStringLiteral("Nota de entrada %1").arg(static_cast<qint64>(numero > 0 ? numero : chave));
}

// Whether the invoice's category issues its notes as NF-e of the company's
// own, written for the outside emitter program.
bool CategoriaImprimeNFe(data::DataSet& notas)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("CATEGORIA"))
        .SetAsFloat(notas.FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat());
    const std::vector<QVariant> linha =
        data::Database::ByAlias(core::AliasBanco(), QStringLiteral("impressão da nota"))
            .SelectRow(QStringLiteral("SELECT IMPRIME_NOTA FROM VORNA_MAT.CATEGORIA_NOTA_ENTRADA "
                                      "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA"),
                       params);
    return !linha.empty() && linha.front().toInt() == 1;
}

} // namespace

TF_Nota_Entrada_Impressao::TF_Nota_Entrada_Impressao(QWidget* owner)
    : TFilter(owner, QStringLiteral("F_Nota_Entrada_Impressao"))
{
    SetCaption(QStringLiteral("Impressão"));
    resize(300, 110);
    Label1 = new ui::Label(this, QStringLiteral("Label1"), QStringLiteral("&Propriedade Rural"));
    Label1->SetBounds(12, 46, 200, 16);
    Edit_Propriedade = new ui::TNumEdit(this, QStringLiteral("Edit_Propriedade"));
    Edit_Propriedade->SetDecimals(0);
    Edit_Propriedade->SetBounds(12, 64, 140, 24);
    Label1->SetFocusControl(Edit_Propriedade);
}

void TF_Nota_Entrada_Impressao::FormShow()
{
    TFilter::FormShow();
    propriedade_ = 0;
    Edit_Propriedade->SetFocus();
}

void TF_Nota_Entrada_Impressao::B_OKClick()
{
    propriedade_ = Edit_Propriedade->Value();  // an empty box reads 0: no property
    TFilter::B_OKClick();
}

void TF_Nota_Entrada_Impressao::B_CancelaClick()
{
    propriedade_ = 0;
    TFilter::B_CancelaClick();
}

void ImprimeNotaDaBancada(TF_Nota_Entrada_Novo& bancada, report::TextPrintEngine& motor)
{
    data::Query& notas = *bancada.Q_Nota_Entrada;
    if (!notas.Active() || notas.IsEmpty()) {
        ui::MessageDlg(QStringLiteral("Nenhuma nota selecionada para impressão."), ui::mtInformation, ui::mbOK);
        return;
    }
    TF_Nota_Entrada_Impressao opcoes(&bancada);
    if (opcoes.ShowModal() != ui::mrOk)
        return;
    // The producer layouts read the chosen property from the workbench.
    bancada.setProperty("PROPRIEDADE_RURAL", opcoes.PropriedadeSelecionada());
    // A company that issues NF-e in production prints its invoices' DANFE
    // through the e-document manager, not on the pre-printed form.
    const NotaEntrada& nota = *bancada.Nota;
    // An invoice the company issues itself goes to the NF-e emitter program
    // as its text file.
    if (nota.utiliza_nfe == 1 && CategoriaImprimeNFe(notas)) {
        core::Road<core::ITextoNFe>::Get().Emite(&bancada, {notas.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat()},
                                                 QStringLiteral("ES"));
    }
    if (nota.utiliza_nfe == 1 && nota.tipo_ambiente != 2) {
        ui::MessageDlg(QStringLiteral("A empresa emite NF-e em produção: imprima o DANFE pelo gerenciador eDoc."),
                       ui::mtInformation, ui::mbOK);
        return;
    }
    const QString rotina =
        core::RotinaDaExportacaoImpressao(core::LeConfiguracao(QStringLiteral("imprime_nota_entrada")).toString());
    if (rotina.isEmpty() || !core::Road<core::ILayoutImpressao>::Available(rotina)) {
        ui::MessageDlg(QStringLiteral("Não foi possível executar a impressão da nota!"), ui::mtError, ui::mbOK);
        return;
    }
    motor.DocumentName = NomeDoDocumento(notas);
    // The layouts take the engine as the interface the host hands them.
    report::ITextPrintEngine* motorDoLayout = &motor;
    core::Road<core::ILayoutImpressao>::Get(rotina).Imprime(&bancada, motorDoLayout,
                                                            notas.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat());
}

} // namespace ne::entry_invoice
