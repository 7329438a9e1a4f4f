#pragma once
// "Detalhes Documentos Relacionados": one document the invoice refers to, on
// the page of the invoice's kind: an entry invoice ('NE'), an exit invoice or
// a whole load list ('NS'), a cattle reception with its producer invoice
// ('RG'), a producer invoice typed by hand ('NP') or a CT-e ('CT'). The
// lookups offer only the company's documents the invoice may still refer to;
// the chosen entry or exit invoice is remembered for the row's post check.
#include "entry_invoice/record/consulta.h"
#include "forms/detail_grid.h"
#include "platform/data/params.h"

#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"

namespace ne::data {
class DataSource;
class Query;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo : public forms::TF_DetailGrid5 {
public:
    TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo(TF_Nota_Entrada_Detalhe_Novo& nota, data::DataSource* linhas);

    ui::PageControl* pc_Notas;
    ui::TabSheet* ts_nota_entrada;
    ui::TabSheet* ts_nota_saida;
    ui::TabSheet* TabNFP;
    ui::TabSheet* TabNP;
    ui::TabSheet* TabCTe;
    // entry invoice: the partner's CNPJ narrows the number's lookup
    ui::Edit* edt_fornecedor_cliente_ne;
    ui::SpeedButton* b_fornecedor_cliente_ne;
    ui::DBEdit* edt_numero_nota_ne;
    ui::SpeedButton* b_numero_nota_ne;
    ui::DBEdit* edt_serie_ne;
    ui::DBEdit* DBEditValorRateio;
    // exit invoice or load list
    ui::DBEdit* edt_romaneio_ns;
    ui::SpeedButton* b_romaneio_ns;
    ui::DBEdit* edt_numero_nota_ns;
    ui::SpeedButton* b_numero_nota_ns;
    ui::DBEdit* edt_serie_ns;
    // cattle reception
    ui::DBEdit* edtforn;
    ui::SpeedButton* B_FORN;
    ui::DBEdit* EDTnfp;
    ui::SpeedButton* BT_NFP;
    ui::DBEdit* edtSerieNFP;
    ui::DBEdit* edtValorNFP;
    ui::DBEdit* edtRecebimento;
    ui::SpeedButton* b_recebimento;
    ui::DBEdit* edtFreteNFP;
    // producer invoice typed by hand: the model sets the species
    data::Query* Q_modeloDocumentoFiscal;
    ui::DBLookupComboBox* DBLookupComboBox1;
    ui::DBComboBox* DBComboBox1;
    ui::DBEdit* DBEditNumeroNP;
    ui::DBEdit* DBEditSerieNP;
    ui::DBEdit* DBEditPecuarista;
    ui::SpeedButton* SpeedButton3;
    ui::DBEdit* DBEditPropriedade;
    ui::SpeedButton* SpeedButton12;
    ui::DBDateEdit* DBDateEmissaoNP;
    ui::DBEdit* DBEditChaveNP;
    // CT-e
    ui::DBEdit* edtNumeroCTe;
    ui::SpeedButton* spbBuscaCTe;

    // The entry and exit invoices chosen on their pages (null until chosen).
    QVariant nota_entrada_relacionada;
    QVariant nota_saida_relacionada;
    // The load list's own row, which the post check replaced by one row per
    // exit invoice; the save removes it, and only it.
    QVariant linhaRomaneio;

    // The page the invoice's kind calls for ("NE", "NS", "RG", "NP", "CT").
    ui::TabSheet* PaginaDoTipo(const QString& tipo) const;
    // The kind of document of the page shown, which the row's post check follows.
    QString TipoDaPagina() const;

    void b_fornecedor_cliente_neClick();
    void edt_fornecedor_cliente_neExit();
    void b_numero_nota_neClick();
    void edt_numero_nota_neExit();
    void b_romaneio_nsClick();
    // Refuses a load list that neither the invoice's supplier carried nor
    // holds an exit invoice of it.
    void edt_romaneio_nsExit();
    void b_numero_nota_nsClick();
    // `chave`: the exit invoice the lookup chose; otherwise the number typed.
    void edt_numero_nota_nsExit(const QVariant& chave = {});
    void B_FORNClick();
    void edtfornExit();
    void BT_NFPClick();
    void EDTnfpExit();
    void b_recebimentoClick();
    void edtRecebimentoExit();
    // The model of the producer invoice decides its species; only an
    // electronic one (model 55) carries an access key.
    void DBLookupComboBox1CloseUp();
    void SpeedButton3Click();
    // A rancher typed names the row's partner and, on a new row, proposes
    // the rancher's first rural property.
    void DBEditPecuaristaExit();
    void SpeedButton12Click();
    void DBEditPropriedadeExit();
    // A page change starts the document afresh: nothing chosen on the
    // other page stays in the row.
    void limparCampos();
    void spbBuscaCTeClick();
    // Leaving the CT-e field fills the row from that CT-e of the invoice's partner.
    void edtNumeroCTeExit();

protected:
    void FormShow() override;

private:
    double Chave() const;
    double Empresa() const;
    double FornecedorNota() const;
    // The values of the parameters the page's conditions name (the
    // invoice's company, key and supplier), with `outros` beside them.
    data::Params ValoresDasCondicoes(Valores outros = {}) const;
    // The exit invoices the page offers: of the load list, or else of the
    // invoice's supplier (as carrier or as partner), not yet referenced.
    QString CondicaoNotaSaida(const QVariant& romaneio) const;
    // A lookup's choice into the field; a cancelled lookup empties it.
    bool Escolhe(ui::DBEdit* campo, const QString& sql, int coluna, int campoPadrao = 1, Valores outros = {});
    void PreencheNotaEntrada(const QVariant& chave);
    void HabilitaNotaProdutor(bool escolhida);
    void MontaPaginaNotaProdutor(data::DataSource* linhas);
    // The rancher's entity of the row's rancher code (null when none).
    QVariant EntidadePecuarista() const;
    // The entity of the invoice's partner: its supplier's, else its client's.
    double EntidadeDaNota() const;
    // The CT-es (alias C) the invoice may refer to: authorised, of the
    // company, with the invoice's partner in one of their roles, and not
    // referred to by another invoice.
    QString CondicaoCte() const;
    // The rancher's code when its field was entered.
    QVariant vPecuaristaOld;
    // The show chooses the page: that is no page change of the user's.
    bool mostrando_ = false;
    TF_Nota_Entrada_Detalhe_Novo& nota_;
    QString numeroNeAoEntrar_;
    QString romaneioAoEntrar_;
};

} // namespace ne::entry_invoice
