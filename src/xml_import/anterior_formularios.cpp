#include "xml_import/anterior_formularios.h"

#include "xml_import/consultas_importacao.h"

#include "core/road_registry.h"
#include "platform/data/field.h"
#include "platform/data/memtable.h"

namespace ne::xml_import {

TF_Nota_Entrada_DE_PARA_Produtos* F_Nota_Entrada_DE_PARA_Produtos = nullptr;
TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo* F_Nota_Entrada_DE_PARA_Produtos_V2_Novo = nullptr;

TF_Nota_Entrada_DE_PARA_Produtos_Anterior::TF_Nota_Entrada_DE_PARA_Produtos_Anterior(QWidget* owner,
                                                                                     ui::PromptService* prompts,
                                                                                     GeracaoImportacao geracao)
    : TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo(owner, prompts), geracao_(geracao)
{
    // "&Importar" takes the current form's road: one unit of work, the
    // received XML with it. The invoice is not closed here: the clerk
    // reviews it and closes it in the detail form, whose close works out the
    // items' unit cost for the average cost.
    const bool primeira = geracao == GeracaoImportacao::Primeira;
    RegrasGravacao& r = regrasGravacao_;
    r.prefixoAviso = primeira ? QString() : QStringLiteral(" - ");
    r.falhaComNumero = false;
    r.verificaExigenciasDaCategoria = false;
    r.camposPorColuna = primeira;
    r.cfopComQuatroDigitos = !primeira;
    r.verificaDistribuicao = !primeira;
    r.quantidadeNaDevolucao = true;
    r.cidadesDoFrete = !primeira;
    r.basesZeradasPeloLiquido = primeira;
    r.geraTributacaoItens = primeira;
    r.conclusao = primeira ? RegrasGravacao::Conclusao::AvisaAplicacaoDireta : RegrasGravacao::Conclusao::AbreParaRevisao;
    r.falha = primeira ? RegrasGravacao::Falha::Propria : RegrasGravacao::Falha::NaoRealizada;
}

DocumentoImportado TF_Nota_Entrada_DE_PARA_Produtos_Anterior::LeDocumentoRecebido(xml::Document& documento,
                                                                                 TipoDocumento tipo)
{
    return LeDocumentoAnterior(documento, tipo, geracao_);
}

TF_Nota_Entrada_DE_PARA_Produtos::TF_Nota_Entrada_DE_PARA_Produtos(QWidget* owner, ui::PromptService* prompts)
    : TF_Nota_Entrada_DE_PARA_Produtos_Anterior(owner, prompts, GeracaoImportacao::Primeira)
{
    setObjectName(QStringLiteral("F_Nota_Entrada_DE_PARA_Produtos"));
    SetCaption(QStringLiteral("Importação de XML CTe 1.04 e NFe 2.00"));
    // An accepted CFOP that brings a default IPI situation proposes it for
    // the item; the IPI checks then judge it as if typed.
    data::Field& cfop = RxMemoryData->FieldByName(u"CfopPara");
    cfop.OnChange = [this, anterior = cfop.OnChange](data::Field& f) {
        if (anterior)
            anterior(f);
        if (!Confere || f.AsString().isEmpty())
            return;
        const auto linhas = LinhasDe(QStringLiteral("SELECT CST_PADRAO_IPI FROM VORNA_MAT.NATUREZA_OPERACAO "
                                                    "WHERE CODIGO_NATUREZA_OPERACAO = :CFOP"),
                                     {{"CFOP", f.AsString()}});
        if (!linhas.empty() && !TextoDe(linhas.front()[0]).isEmpty())
            f.Owner().FieldByName(u"IpiPara").SetAsString(TextoDe(linhas.front()[0]));
    };
}

TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo(QWidget* owner,
                                                                                   ui::PromptService* prompts)
    : TF_Nota_Entrada_DE_PARA_Produtos_Anterior(owner, prompts, GeracaoImportacao::Segunda)
{
    setObjectName(QStringLiteral("F_Nota_Entrada_DE_PARA_Produtos_V2_Novo"));
    SetCaption(QStringLiteral("Importação de XML CTe 2.00 e NFe 3.10"));
}

} // namespace ne::xml_import
