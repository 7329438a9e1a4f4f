#pragma once
// The invoice's business state beside its record: what its category says,
// the values the checks compare with the stored ones, the company's country
// and console switch, the SEFAZ answer of the last key check and what the
// close road did. The detail form fills it at every show; a road without a
// window loads it by the invoice's key.
#include <QString>
#include <QVariant>

namespace ne::entry_invoice {

// Who drives the invoice: a clerk, or an import with nobody to ask. It lives
// with one run (a close, a show of the detail form), never module-wide, so
// one import's mode never reaches the next window.
struct ModoImportacao {
    bool importacaoXML = false;
    bool importacaoMultiCTe = false;
    // The invoice an importer closes, when it is not the one on the record.
    double sequenceNotaEntradaImportacao = 0;
};

struct EstadoNegocioNota {
    // Values as read when the invoice was shown, which the checks compare.
    int auxT = 0;
    double numero_antigo = 0;
    double v_codigo_cliente_old = 0;
    double v_codigo_fornecedor_old = 0;
    QString vCGCFornecedorold;
    QString v_codigo_modelo_documento_old;
    double v_sequencial_categoria_entrada_old = 0;
    double new_despesas_acessorias = 0, old_despesas_acessorias = 0;
    double new_total_produtos = 0, old_total_produtos = 0;
    double new_descontos = 0, old_descontos = 0;
    // Category flags.
    int obriga_ordem_compra = 1;
    int contrato_despesa = 0, solicita_boletim_ocorrencia = 0, exige_ordem_abastecimento = 0;
    int utiliza_registroc100 = 0, vObrigatorioTituloPagar = 0, vRealizaApontamentoRetornoNotaRemessa = 0;
    bool valida_comissao = false, valida_comissao_compra = false, valida_fechamento_frete_compra = false;
    int v_credito_icms_ativo_permanente = 0;
    bool valida_ordem_compra_animais = false;
    int quebraPeso = 0, utilizaQuantidadeCaixa = 0, vNFE_Produtor_Rural = 0, vNF_Frete = 0;
    int NFE_transferenciaICMS = 0, NFeEstorno = 0, solicitarBoletimOcorrencia = 0;
    // The tax reform's IBS/CBS fields apply to the invoice's issue date.
    bool vTributacaoIBSCBS = false;
    int vInformarQtdeAuxMovEstoque = 0, Estoque = 0;
    bool v_nf_importacao_cat108 = false;
    // A return with occurrence bulletins: its weight loss is checked at the close.
    bool boletimOcorrencia = false;
    // The company's country and its purchasing divergence console.
    int codigoPaisEmpresa = 0;
    int utilizaConsoleDivergencia = 0;
    // SEFAZ's answer at the last check of the access key.
    QString ErroChaveAcessoSefaz = QStringLiteral("N");
    QString v_ChaveAcessoNfe;
    // Save road: post the webhook after the next commit ('S'), and what the
    // close road did ('I' closed, 'D' reopened, 'N' nothing).
    QString EnviaWebHooks = QStringLiteral("N");
    QString Tipo_Operacao = QStringLiteral("N");
};

// The category flags, the company's country and console switch of the stored
// invoice; the defaults when there is no such invoice.
EstadoNegocioNota CarregaEstadoNegocio(double sequencialNotaEntrada);

// The category keeps the occurrence bulletins of a return (and it is no
// cattle purchase, whose orders take their place).
bool CategoriaComBoletim(int solicitarBoletim, int exigeOrdemCompraAnimais);

} // namespace ne::entry_invoice
