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

protected:
    DocumentoImportado LeDocumentoRecebido(xml::Document& documento, TipoDocumento tipo) override;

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
};

// "Importação de XML CTe 2.00 e NFe 3.10"
class TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo : public TF_Nota_Entrada_DE_PARA_Produtos_Anterior {
public:
    explicit TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo(QWidget* owner = nullptr, ui::PromptService* prompts = nullptr);

    // The orders the supplier cites in the items ("xPed" written as year,
    // a separator and number) join the orders listed, once each, after the
    // category maps the rows. A citation that names no order is left out.
    void atualizaOrdensCompraDocumento();
};

extern TF_Nota_Entrada_DE_PARA_Produtos* F_Nota_Entrada_DE_PARA_Produtos;
extern TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo* F_Nota_Entrada_DE_PARA_Produtos_V2_Novo;

} // namespace ne::xml_import
