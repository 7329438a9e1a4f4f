#include "xml_import/anterior_formularios.h"

#include "core/road_registry.h"

namespace ne::xml_import {

TF_Nota_Entrada_DE_PARA_Produtos* F_Nota_Entrada_DE_PARA_Produtos = nullptr;
TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo* F_Nota_Entrada_DE_PARA_Produtos_V2_Novo = nullptr;

TF_Nota_Entrada_DE_PARA_Produtos_Anterior::TF_Nota_Entrada_DE_PARA_Produtos_Anterior(QWidget* owner,
                                                                                     ui::PromptService* prompts,
                                                                                     GeracaoImportacao geracao)
    : TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo(owner, prompts), geracao_(geracao)
{
}

DocumentoImportado TF_Nota_Entrada_DE_PARA_Produtos_Anterior::LeDocumentoRecebido(xml::Document& documento,
                                                                                 TipoDocumento tipo)
{
    return LeDocumentoAnterior(documento, tipo, geracao_);
}

void TF_Nota_Entrada_DE_PARA_Produtos_Anterior::B_GravaClick()
{
    throw core::EFuncaoIndisponivel(
        QStringLiteral("a gravação da importação de XML dos layouts anteriores (NF-e 2.00 e 3.10, CT-e 1.04 e 2.00) "
                       "não faz parte desta versão do módulo."));
}

TF_Nota_Entrada_DE_PARA_Produtos::TF_Nota_Entrada_DE_PARA_Produtos(QWidget* owner, ui::PromptService* prompts)
    : TF_Nota_Entrada_DE_PARA_Produtos_Anterior(owner, prompts, GeracaoImportacao::Primeira)
{
    setObjectName(QStringLiteral("F_Nota_Entrada_DE_PARA_Produtos"));
    SetCaption(QStringLiteral("Importação de XML CTe 1.04 e NFe 2.00"));
}

TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo(QWidget* owner,
                                                                                   ui::PromptService* prompts)
    : TF_Nota_Entrada_DE_PARA_Produtos_Anterior(owner, prompts, GeracaoImportacao::Segunda)
{
    setObjectName(QStringLiteral("F_Nota_Entrada_DE_PARA_Produtos_V2_Novo"));
    SetCaption(QStringLiteral("Importação de XML CTe 2.00 e NFe 3.10"));
}

} // namespace ne::xml_import
