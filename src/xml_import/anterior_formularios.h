#pragma once
// The import forms of the earlier layouts: the first generation for NF-e 2.00
// and CT-e 1.04, the second for NF-e 3.10 and CT-e 2.00. Both are the current
// import form's engine (grid, mapping, checks, payables, references) over the
// reading of their own layouts; what they do differently is a policy of the
// generation.
#include "xml_import/anterior_leitura.h"
#include "xml_import/nota_entrada_de_para_v3.h"

namespace ne::xml_import {

class TF_Nota_Entrada_DE_PARA_Produtos_Anterior : public TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo {
public:
    TF_Nota_Entrada_DE_PARA_Produtos_Anterior(QWidget* owner, ui::PromptService* prompts, GeracaoImportacao geracao);

    GeracaoImportacao Geracao() const { return geracao_; }

    // The orders are the memo's lines, each written as year "/" number; the
    // clerk adds them through the picker and clears them all at once.
    ui::Button* B_OrdemCompra;
    ui::Button* B_LimpaOC;
    void B_OrdemCompraClick();
    void B_LimpaOCClick();
    // The statement of the picker: the supplier's open orders, of its CNPJ
    // and of its head office's family, valued at the index of the entry date.
    static QString SqlOrdensAbertas();

protected:
    // What a picked order changes in the rows already mapped.
    virtual void OrdemEscolhida() = 0;
    // The category's exit resets its panels, the order memo with them; the
    // second generation merges the document's orders after it instead.
    void consolidaOrdensCompra() override {}

    DocumentoImportado LeDocumentoRecebido(xml::Document& documento, TipoDocumento tipo) override;
    bool OfereceAdiantamentosNaCarga() const override { return false; }
    bool AdmiteImpostoEntradaAutomatico() const override { return geracao_ == GeracaoImportacao::Segunda; }
    bool RegraFalhaSegueMapeando() const override { return geracao_ == GeracaoImportacao::Segunda; }

private:
    GeracaoImportacao geracao_;
};

// "Importação de XML": NF-e 2.00 and CT-e 1.04.
class TF_Nota_Entrada_DE_PARA_Produtos : public TF_Nota_Entrada_DE_PARA_Produtos_Anterior {
public:
    explicit TF_Nota_Entrada_DE_PARA_Produtos(QWidget* owner = nullptr, ui::PromptService* prompts = nullptr);
    // The access key of the NF-e, trimmed, as the dialog gave it.
    QString ChaveNFe;
    void SetChaveNFe(const QString& chave) { ChaveNFe = chave.trimmed(); }

    // The items grid and, on the page beside it, the items of the orders
    // listed, so the clerk compares what was ordered with what came.
    ui::PageControl* pgcItens;
    ui::TabSheet* tbsItensNota;
    ui::TabSheet* tbsItensCompra;
    ui::DBGrid* view_ItensCompra;
    data::MemTable* qryItensCompra;
    data::DataSource* DS_ItensCompra;
    // Refilled whenever the list of orders changes; empty without orders.
    void atualizaItensCompra();

protected:
    void FormShow() override;
    void OrdemEscolhida() override;
};

// "Importação de XML CTe 2.00 e NFe 3.10"
class TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo : public TF_Nota_Entrada_DE_PARA_Produtos_Anterior {
public:
    explicit TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo(QWidget* owner = nullptr, ui::PromptService* prompts = nullptr);

    // The orders the supplier cites in the items ("xPed" written as year,
    // a separator and number) join the orders listed, once each, after the
    // category maps the rows. A citation that names no order is left out.
    void atualizaOrdensCompraDocumento();

protected:
    void OrdemEscolhida() override;

private:
    // The key (year "/" number) of the order the citation names; empty when
    // the company has none.
    QString ChaveDaOrdemCitada(const QString& citada);
};

extern TF_Nota_Entrada_DE_PARA_Produtos* F_Nota_Entrada_DE_PARA_Produtos;
extern TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo* F_Nota_Entrada_DE_PARA_Produtos_V2_Novo;

} // namespace ne::xml_import
