/*
 * Computes the DIFAL of an invoice item in two separate ways and runs the controls for it. In the
 * first, the internal and origin rates give a difference, which VerificaCalculoDifal has turned
 * into an amount and a base by GravaDifal once the needed codes are filled in. The second, started
 * by the button on the DIFAL tab, works out the destination, start and poverty-fund amounts and
 * then refreshes the PIS/COFINS bases. Both take the calculation form from FormaCalculo and store
 * it on the item. The difference must be stored before the amount is computed, because GravaDifal
 * reads it back from the item.
 */
#include "entry_invoice/item/grupo_difal.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "entry_invoice/item/controles_item.h"
#include "entry_invoice/item/grupo_pis_cofins_ipi.h"
#include "entry_invoice/item/impostos_do_item.h"
#include "entry_invoice/item/detalhe_do_item.h"
#include "entry_invoice/tax_rules/calculo_item.h"
#include "entry_invoice/tax_rules/codigos_imposto.h"
#include "entry_invoice/tax_rules/difal_partilha.h"
#include "platform/data/field.h"
#include "platform/ui/dialogs.h"

namespace ne::entry_invoice {
namespace {

// Keeps a blank column apart from a typed 0, so the split calculation can tell a percentage nobody
// filled in from one set to zero.
std::optional<Decimal> Opcional(const data::Field& campo)
{
    if (campo.IsNull())
        return std::nullopt;
    return campo.AsDecimal();
}

} // namespace

// Some of the handlers go on controls the form itself owns, such as its two rate edits and the
// credit box. They capture this object and pointers to its members, so it must outlive their
// events.
GrupoDifal::GrupoDifal(ImpostosDoItem& item) : item_(item)
{
    auto& f = item_.form;
    const ControlesItem m(f.DS_Item);
    m.Rotulados(f.TabSheet10, {{&DBEditBASEDIFERENCIAL, "DBEditBASEDIFERENCIAL", "BASE_DIFERENCIAL_ALIQUOTA",
                                "Base DIFAL", 400, 106, 100}});
    CKLIBERABASEDIF = m.Caixa(f.TabSheet10, "CKLIBERABASEDIF", {}, "LIBERA_BASE_DIF_ALIQUOTA", 502, 126, 20);
    m.Rotulados(f.TabSheet10, {{&Edt_ValorDiferencialAliquota, "Edt_ValorDiferencialAliquota",
                                "VALOR_DIFERENCIAL_ALIQUOTA", "Valor DIFAL", 530, 106, 100}});
    // The base starts locked; LiberaEdicaoCampo later sets its state together with the release
    // box.
    DBEditBASEDIFERENCIAL->SetReadOnly(true);

    // Gives a rate edit an enter and exit pair that recomputes only on a change. Entering at 12
    // and leaving at 12 does nothing; leaving at 7 stores the new difference first and then the
    // amount that depends on it.
    auto taxa = [this](ui::DBEdit* edit, double* antes) {
        edit->OnEnter = [edit, antes] { *antes = edit->Field() ? edit->Field()->AsFloat() : 0; };
        edit->OnExit = [this, edit, antes] {
            if (!edit->Field() || edit->Field()->AsFloat() == *antes)
                return;
            AtualizaDiferencialAliquota();
            VerificaCalculoDifal();
        };
    };
    taxa(f.Edt_AliquotaEstadoOrigem, &aliquotaOrigemAntes_);
    taxa(f.DBEdit37, &aliquotaInternoAntes_);
    // The base has no remembered value to compare with, so every exit recomputes; with the box
    // ticked, this is where a typed base takes effect.
    DBEditBASEDIFERENCIAL->OnExit = [this] {
        AtualizaDiferencialAliquota();
        VerificaCalculoDifal();
    };
    CKLIBERABASEDIF->OnClick = [this] {
        if (!item_.Editando())
            return;
        // The column is written before anything else here, so the item already carries the new
        // state when the amount is recomputed.
        item_.Grava(u"LIBERA_BASE_DIF_ALIQUOTA", CKLIBERABASEDIF->Checked() ? 1 : 0);
        // Unticked, the base goes back under computation at once; ticked, the
        // value waits for the typed base.
        if (!CKLIBERABASEDIF->Checked())
            CalculaDifalItem();
        CampoEdit base(*DBEditBASEDIFERENCIAL, item_.Campo(u"BASE_DIFERENCIAL_ALIQUOTA"));
        CaixaDe caixa(*CKLIBERABASEDIF);
        LiberaEdicaoCampo(base, &caixa);
    };
    f.cbxDifAliquota->OnClick = [this] {
        if (!item_.Editando())
            return;
        // The flag is stored first, then the form recomputes the unit cost, which depends on
        // whether the difference is credited.
        item_.Grava(u"CREDITA_DIFERENCIAL_ALIQUOTA", item_.form.cbxDifAliquota->Checked() ? 1 : 0);
        item_.form.Valor_Unitario();
    };

    m.Rotulados(f.tbDifal,
                {{&edtDifaBaseCalcUFTermino, "edtDifaBaseCalcUFTermino", "DIFAL_BASE_ICMS_DESTINO", "Base Calc. UF Término", 8, 6, 100, 130},
                 {&edtDifaAliquotaUFDestino, "edtDifaAliquotaUFDestino", "DIFAL_ALIQUOTA_ICMS_DESTINO", "Alíquota UF Término", 138, 6, 70},
                 {&edtDifaAliquotaInterestadual, "edtDifaAliquotaInterestadual", "DIFAL_ALIQUOTA_INTERESTADUAL", "Alíquota InterEstadual", 268, 6, 70, 140},
                 {&edtDifaPercentualPartilha, "edtDifaPercentualPartilha", "DIFAL_PERCENTUAL_PARTILHA", "Percentual Partilha", 418, 6, 70},
                 {&edtDifaAliquotaReducaoDestino, "edtDifaAliquotaReducaoDestino", "DIFAL_ALIQUOTA_REDUCAO_DESTINO", "Alíq. Redução UF Término", 548, 6, 70, 160},
                 {&edtDifaPercentualPobreza, "edtDifaPercentualPobreza", "DIFAL_PERCENTUAL_POBREZA", "% Combate Pobreza", 8, 56, 70},
                 {&edtDifaValorCombatePobreza, "edtDifaValorCombatePobreza", "DIFAL_VALOR_COMBATE_POBREZA", "Combate Pobreza", 138, 56, 100},
                 {&edtDifaValorIcmsDestino, "edtDifaValorIcmsDestino", "DIFAL_VALOR_ICMS_DESTINO", "Valor ICMS Término", 268, 56, 100},
                 {&edtDifaValorIcmsInicio, "edtDifaValorIcmsInicio", "DIFAL_VALOR_ICMS_INICIO", "Valor ICMS Início", 418, 56, 100}});
    btnCalculoDifal = new ui::Button(f.tbDifal, QStringLiteral("btnCalculoDifal"), QStringLiteral("Calcular"));
    btnCalculoDifal->SetBounds(548, 72, 90, 26);
    // The PIS/COFINS step comes second because the split may have just stored a new poverty-fund
    // amount. It also runs when the split stopped with a warning.
    btnCalculoDifal->OnClick = [this] {
        CalculaDifalPartilha();
        AtualizaPisCofins();
    };
    edtDifaValorCombatePobreza->OnExit = [this] { AtualizaPisCofins(); };
}

// Allows computation only on an item being edited whose invoice is not in a locked state. Only the
// first letter of the state is tested, in upper case, so any state beginning with C, F, O or R
// blocks it, and an empty state does not.
bool GrupoDifal::PodeCalcular() const
{
    const QString situacao = item_.CampoNota(u"SITUACAO").AsString();
    return item_.Editando() && !(situacao.startsWith(u'C') || situacao.startsWith(u'F') ||
                                 situacao.startsWith(u'O') || situacao.startsWith(u'R'));
}

// Refreshes the rate difference, which may also change the credit box, and then sets the base
// field by its release box.
void GrupoDifal::Mostra()
{
    AtualizaDiferencialAliquota();
    CampoEdit base(*DBEditBASEDIFERENCIAL, item_.Campo(u"BASE_DIFERENCIAL_ALIQUOTA"));
    CaixaDe caixa(*CKLIBERABASEDIF);
    LiberaEdicaoCampo(base, &caixa);
}

// The flag governs only whether the base and its release box can be used; the computation is
// attempted either way and has its own conditions.
void GrupoDifal::AposRecalculo(bool aplicaDifal)
{
    DBEditBASEDIFERENCIAL->SetEnabled(aplicaDifal);
    CKLIBERABASEDIF->SetEnabled(aplicaDifal);
    VerificaCalculoDifal();
}

void GrupoDifal::AtualizaDiferencialAliquota()
{
    if (!PodeCalcular())
        return;
    // The difference is stored before the credit box is decided, since MarcaDifAliquota reads it
    // back from the item.
    item_.GravaNumero(u"DIFERENCIAL_ALIQUOTA",
                      CalculaDiferencialAliquota(item_.Numero(u"ALIQUOTA_ICMS_INTERNO"),
                                                 item_.Numero(u"ALIQUOTA_ESTADO_ORIGEM")));
    MarcaDifAliquota();
}

void GrupoDifal::MarcaDifAliquota()
{
    if (!PodeCalcular())
        return;
    // The box is ticked only if the company's parameter is above 0 and the difference is positive.
    // Parameter 1 with a difference of 6 ticks it; a difference of 0, or a parameter of 0, unticks
    // it, replacing a choice made by hand.
    const bool automatico =
        core::BuscaCampo(QStringLiteral("VORNA_MAT.PARAMETRO_MATERIAIS"), QStringLiteral("NVL(MARCAR_AUTO_NOTA_ENTRADA_DIFAL, 0)"),
                         QStringLiteral("CODIGO_EMPRESA"), {}, item_.CampoNota(u"CODIGO_EMPRESA").AsFloat())
            .toDouble() > 0;
    // Its click handler writes the column and the unit cost, as a click would.
    item_.form.cbxDifAliquota->SetChecked(automatico && item_.Numero(u"DIFERENCIAL_ALIQUOTA").Sign() > 0);
}

// When the category asks for a return bulletin, the item keeps the form it already has; otherwise
// the form is found by rule from the codes of the item and the invoice.
QString GrupoDifal::FormaCalculo()
{
    if (item_.Detalhe().SolicitaBoletimOcorrencia() == 1)
        return item_.Campo(u"FORMA_CALCULO_DIFAL").AsString();
    ItemFormaDifal i;
    i.cst = item_.Campo(u"CODIGO_SITUACAO_TRIBUTARIA").AsString();
    // Goods are coming in, so the origin is the supplier's state and the destination is the
    // company's own.
    i.ufOrigem = item_.CampoNota(u"UF_CLIENTE_FORNECEDOR").AsString();
    i.ufDestino = item_.CampoNota(u"UF_EMPRESA").AsString();
    i.fornecedor = item_.CampoNota(u"CODIGO_FORNECEDOR").AsFloat();
    i.material = item_.Campo(u"CODIGO_MATERIAL").AsFloat();
    i.categoria = item_.CampoNota(u"SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat();
    i.natureza = int(item_.CampoNota(u"NATUREZA_ESTABELECIMENTO").AsInteger());
    i.enquadramento = int(item_.CampoNota(u"ENQUADRAMENTO").AsInteger());
    i.classificacao = int(item_.Campo(u"ID_CLASSIFICACAO_FISCAL").AsInteger());
    i.cfop = item_.Campo(u"CODIGO_NATUREZA_OPERACAO").AsString();
    i.entrada = item_.CampoNota(u"DATA_ENTRADA").AsDateTime().date();
    return RetornaFormaCalculoDifal(i);
}

void GrupoDifal::CalculaDifalItem()
{
    // A monophasic fuel has no rate difference; the ICMS base is what is compared.
    GravaDifal(!item_.form.V_TributacaoMonofasica);
}

void GrupoDifal::CalculaDifalImportacao()
{
    // The importers take the document's items as they come, fuels included.
    GravaDifal(true);
}

// Shared end of both entry points; the parameter lets the caller skip the amounts while the form
// is still recorded.
void GrupoDifal::GravaDifal(bool calcula)
{
    const QString forma = FormaCalculo();
    item_.Grava(u"FORMA_CALCULO_DIFAL", forma);
    // With no merchandise value, or when told not to calculate, the amount and base already on the
    // item stay untouched.
    if (item_.Numero(u"VALOR_MERCADORIA").Sign() <= 0 || !calcula)
        return;
    // The box is read from the control, and the item's base goes along with it, so that a released
    // base can be used in place of a computed one.
    const Difal d = CalculaDifal({forma, item_.Numero(u"BASE_CALCULO_ICMS"), item_.Numero(u"DIFERENCIAL_ALIQUOTA"),
                                  item_.Numero(u"ALIQUOTA_ESTADO_ORIGEM"), item_.Numero(u"ALIQUOTA_ICMS_INTERNO"),
                                  CKLIBERABASEDIF->Checked(), item_.Numero(u"BASE_DIFERENCIAL_ALIQUOTA")});
    item_.GravaNumero(u"VALOR_DIFERENCIAL_ALIQUOTA", d.valor);
    // The base is written back as well, so the field shows the one the amount was worked out on.
    item_.GravaNumero(u"BASE_DIFERENCIAL_ALIQUOTA", d.base);
}

// Runs the item calculation only when material, fiscal classification, operation code and tax
// situation are all filled in, since the rules in FormaCalculo look at all four. A half-filled
// item is passed over without a message.
void GrupoDifal::VerificaCalculoDifal()
{
    if (!PodeCalcular())
        return;
    for (const char* coluna : {"CODIGO_MATERIAL", "ID_CLASSIFICACAO_FISCAL", "CODIGO_NATUREZA_OPERACAO",
                               "CODIGO_SITUACAO_TRIBUTARIA"})
        if (item_.Campo(QString::fromLatin1(coluna)).AsString().trimmed().isEmpty())
            return;
    CalculaDifalItem();
}

// Gathers the inputs, computes everything into a local result and writes to the item only after
// that has succeeded, so a failure leaves no half-updated split.
void GrupoDifal::CalculaDifalPartilha()
{
    if (!item_.Editando())
        return;
    DifalCte d;
    d.forma = FormaCalculo();
    d.base = item_.Numero(u"BASE_CALCULO_ICMS");
    d.mercadoria = item_.Numero(u"VALOR_MERCADORIA");
    d.aliquotaDestino = item_.Numero(u"DIFAL_ALIQUOTA_ICMS_DESTINO");
    d.aliquotaInterestadual = item_.Numero(u"DIFAL_ALIQUOTA_INTERESTADUAL");
    d.percentualPartilha = Opcional(item_.Campo(u"DIFAL_PERCENTUAL_PARTILHA"));
    d.percentualPobreza = Opcional(item_.Campo(u"DIFAL_PERCENTUAL_POBREZA"));
    d.reducaoDestino = item_.Numero(u"DIFAL_ALIQUOTA_REDUCAO_DESTINO");
    PartilhaDifal p;
    try {
        // The namespace is spelled out because this method has the same name and would hide the
        // free function. The base and value formulas are passed in as functions.
        p = entry_invoice::CalculaDifalPartilha(
            d, {[](const ValoresDifal& v) { return CalculaBaseDifal(v); },
                [](const ValoresDifal& v, const Decimal& base) { return CalculaValorDifal(v, base); }});
    } catch (const ECalculoItem& e) {
        // Nothing is stored of a DIFAL that cannot be computed.
        ui::MessageDlg(QString::fromStdString(e.what()), ui::mtWarning, ui::mbOK);
        return;
    }
    item_.Grava(u"FORMA_CALCULO_DIFAL", d.forma);
    // The percentages are written back from the result because the ones read from the item may
    // have been blank.
    item_.GravaNumero(u"DIFAL_PERCENTUAL_PARTILHA", p.percentualPartilha);
    item_.GravaNumero(u"DIFAL_PERCENTUAL_POBREZA", p.percentualPobreza);
    // Each amount is optional: one that was not computed is skipped, and its column keeps its
    // earlier content rather than turning to 0.
    for (auto [valor, coluna] : {std::pair{&p.baseDestino, "DIFAL_BASE_ICMS_DESTINO"},
                                 {&p.valorPobreza, "DIFAL_VALOR_COMBATE_POBREZA"},
                                 {&p.valorDestino, "DIFAL_VALOR_ICMS_DESTINO"},
                                 {&p.valorInicio, "DIFAL_VALOR_ICMS_INICIO"}})
        if (*valor)
            item_.GravaNumero(QString::fromLatin1(coluna), **valor);
    // The missing destination rate is reported after storing, so whatever could be computed stays.
    // CanFocus is asked first because the field may not be able to take the focus, for instance on
    // a hidden tab.
    if (p.faltaAliquotaDestino) {
        ui::MessageDlg(kFaltaAliquotaDestino, ui::mtWarning, ui::mbOK);
        if (edtDifaAliquotaUFDestino->CanFocus())
            edtDifaAliquotaUFDestino->SetFocus();
    }
}

// The poverty fund leaves the PIS/COFINS bases of a supplier under the
// ICMS-exclusion injunction.
void GrupoDifal::AtualizaPisCofins()
{
    // Both conditions are needed: the supplier is flagged with 1 and the document shows a positive
    // highlighted ICMS. Otherwise the bases stay as they are.
    if (LiminarExcluirIcmsBasePis(item_.CampoNota(u"CODIGO_FORNECEDOR").AsFloat()) != 1 ||
        item_.Numero(u"VALOR_ICMS_DESTACADO_NFE").Sign() <= 0)
        return;
    auto& f = item_.form;
    // A PIS or COFINS value released by hand is kept; only the base beneath it is recomputed.
    item_.Recalcula({.basePisCofins = true, .valorPis = !f.chkLiberadoPIS->Checked(),
                     .valorCofins = !f.chkLiberadoCOFINS->Checked()});
}

} // namespace ne::entry_invoice
