#pragma once
// The tax groups of the item form beyond the ICMS, IPI, PIS/COFINS and ISS
// recalculation the form runs itself: each group builds its fields on the
// form's tax tabs, wires their handlers and computes its values. The form
// holds them through this one object and calls it at a few points.
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"
#include "platform/data/field.h"
#include "platform/util/decimal.h"

#include <memory>

namespace ne::entry_invoice {

class GrupoPisCofinsIpi;
class GrupoStFcp;
class GrupoDifal;
class GrupoDesoneracao;
class GrupoMonofasico;
class GrupoImportacao;
class GrupoIbsCbs;
class GrupoPrevidencia;
class AdicoesImportacao;
class GrupoIvaRemessa;

class ImpostosDoItem {
public:
    explicit ImpostosDoItem(TF_Nota_Entrada_Detalhe_Item_Novo& form);
    ~ImpostosDoItem();

    // At the end of the form's show, its enabling rules applied.
    void Mostra();
    GrupoPisCofinsIpi& PisCofinsIpi() { return *pisCofinsIpi_; }
    GrupoStFcp& StFcp() { return *stFcp_; }
    GrupoDifal& Difal() { return *difal_; }
    GrupoDesoneracao& Desoneracao() { return *desoneracao_; }
    GrupoMonofasico& Monofasico() { return *monofasico_; }
    GrupoImportacao& Importacao() { return *importacao_; }
    GrupoIbsCbs& IbsCbs() { return *ibsCbs_; }
    GrupoPrevidencia& Previdencia() { return *previdencia_; }
    AdicoesImportacao& Adicoes() { return *adicoes_; }
    GrupoIvaRemessa& IvaRemessa() { return *ivaRemessa_; }
    // The last step of every recalculation by CST; `forcado`: a value put
    // back under computation is computed even when nothing that feeds it
    // changed.
    void AposRecalculo(bool forcado = false);
    // The edit of a value computed last whose release box this is (the ICMS
    // exemption, the IBS/CBS base, values and deferrals); null for any other box.
    ui::DBEdit* EditDoValorLiberado(const ui::DBCheckBox* caixa) const;
    // The groups' checks before the item is saved; a refusal stops the save.
    void AntesDeGravar();

    // ---- the item row and the invoice, for the groups
    TF_Nota_Entrada_Detalhe_Item_Novo& form;
    data::Field& Campo(QStringView nome) const { return form.Campo(nome); }
    data::Field& CampoNota(QStringView nome) const { return form.CampoNota(nome); }
    Decimal Numero(QStringView nome) const { return form.Numero(nome); }
    void Grava(QStringView nome, const QVariant& valor) { form.Grava(nome, valor); }
    void GravaNumero(QStringView nome, const Decimal& valor) { form.GravaNumero(nome, valor); }
    bool Editando() const { return form.Editando(); }
    // The configured country of the company (5860: value-added tax).
    int CodigoPaisEmpresa() const;
    IDetalheDoItem& Detalhe() const { return form.detalhe_; }
    // The recalculation by CST with the item's own codes.
    void Recalcula(const AtualizaItem& atualiza);
    // The release box cleared: a ticked one unticked, an unticked one re-run,
    // so that its value is computed again.
    void LimpaLiberacao(ui::DBCheckBox* caixa) { form.LimpaLiberacoes({caixa}); }

private:
    std::unique_ptr<GrupoPisCofinsIpi> pisCofinsIpi_;
    std::unique_ptr<GrupoStFcp> stFcp_;
    std::unique_ptr<GrupoDifal> difal_;
    std::unique_ptr<GrupoDesoneracao> desoneracao_;
    std::unique_ptr<GrupoMonofasico> monofasico_;
    std::unique_ptr<GrupoImportacao> importacao_;
    std::unique_ptr<GrupoIbsCbs> ibsCbs_;
    std::unique_ptr<GrupoPrevidencia> previdencia_;
    std::unique_ptr<AdicoesImportacao> adicoes_;
    std::unique_ptr<GrupoIvaRemessa> ivaRemessa_;
};

// F3 in a code edit opens the search of the button beside it while the
// button may be used.
void LigaPesquisa(ui::DBEdit* edit, ui::SpeedButton* pesquisa, std::function<void()> abre);

} // namespace ne::entry_invoice
