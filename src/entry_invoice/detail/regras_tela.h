#pragma once
// The rules of the detail form that depend only on data: what an invoice's
// category switches on, what its state locks, and the state its open
// divergences give. The form applies them to its controls.
#include "entry_invoice/closing/situacao_nota.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace ne::data {
class DataSet;
}

namespace ne::entry_invoice {

// The flags of a row of VORNA_MAT.CATEGORIA_NOTA_ENTRADA the form reads; a
// column the row lacks or holds null counts as 0.
struct CategoriaNota {
    bool encontrada = false;
    QString descricao;
    int frete = 0, devolucao = 0, importacao = 0, imprimeNotaDevolucao = 0, notaComplemento = 0;
    int notaTransferenciaIcms = 0, nfeEstorno = 0, nfeProdutorRural = 0, registro88Grf = 0;
    int solicitarBoletimOcorrencia = 0, exigeOrdemAbastecimento = 0, contratoDespesa = 0, exigeOrdemCompraAnimais = 0;
    int creditoIcmsAtivoPermanente = 0, livroFiscal = 0, contaDebito = 0, incluirEscPisCofins = 0;
    int informarEquipamentoItem = 0, utilizaInvoice = 0, solicitaNumeroRecepcao = 0, relacionarDocumentos = 0;
    int possuiRecepcaoFisica = 0, possuiRecepcaoMaterial = 0, portariaCat1082013 = 0;
    int validaComissao = 0, validaComissaoCompra = 0, validaFechamentoFreteCompra = 0;
    int efdRegistroC100 = 0, obrigatorioTituloPagar = 0, realizarApontamentoRetRem = 0, utilizaQuantidadeCaixa = 0;
    int creditoCiap = 0, exigeOsMntAplicacaoDireta = 0, estoque = 0, permitirDigitacaoManual = 0;
    int validarEmissaoOrdemCompra = 0, informarQtdeAuxMovEstoque = 0;
    // Null when the category leaves it open (a purchase order is then required).
    QVariant obrigatorioOrdemCompra;
    QString tipoFrete;
    QVariant idModalidadeTransporte;

    // The current row of a query over the category table.
    static CategoriaNota Da(const data::DataSet& linha);
};

enum class PainelComissao { Nenhum, Venda, Compra, FreteCompra };

// What the category shows, hides and sets on the form.
struct VisaoCategoria {
    bool abaImpostos = false, grupoIcmsIpi = false, grupoOutrosImpostos = false;
    bool abaHistoricoBem = false, abaInvoices = false, abaDocumentosRelacionados = false;
    bool grupoOrdemCompra = true, grupoBoletim = false, grupoRegraFinanceira = false;
    bool grupoOrdemAbastecimento = false, grupoContratoDespesas = false, grupoOrdemCompraAnimais = false;
    bool grupoCartaFreteOculto = false;
    bool abaTransporte = false, mascaraPlaca = false, painelVolumes = false;
    bool origemNotaComplemento = false, grupoInformacoesFisco = false, painelRecepcao = false;
    bool ufDestino = false, recepcaoFisica = false, recepcaoEmQuantidade = false;
    // The five value fields are zeroed and locked, the payable buttons disabled.
    bool valoresBloqueados = false;
    bool parceiroCliente = false;
    bool importacaoCat108 = false;
    PainelComissao painelComissao = PainelComissao::Nenhum;
    int solicita_boletim_ocorrencia = 0, exige_ordem_abastecimento = 0, contrato_despesa = 0;
    int alturaCabecalho = 220;
};

// `novaDevolucaoFinanceira`: the configuration's new financial return road
// applies to the invoice's date; `modelo`: the invoice's document model code.
VisaoCategoria DecideVisao(const CategoriaNota& categoria, bool novaDevolucaoFinanceira, const QString& modelo);

// The tax reform's IBS/CBS fields are in force for an invoice issued on or
// after the reform's start and its start of enforcement; without the latter
// they never are.
bool ReformaTributariaEmVigor(const QDate& emissao, const QVariant& inicioReforma, const QVariant& inicioVigor);

// The financial rule of returns is chosen on invoices that came in since the
// new return road began (`inicio` null: it has not).
bool NovaDevolucaoFinanceira(const QDate& entrada, const QVariant& inicio);

// The CT-e document models, whose transport data the category may propose.
bool ModeloConhecimentoTransporte(const QString& modelo);

// What the invoice's state locks on the form.
struct BloqueioSituacao {
    bool liberada = true;
    QString legendaFechar;
    bool fecharHabilitado = true;
    bool baixarHabilitado = false;
    bool protocoloHabilitado = false;
    bool camposContrato = false;
    // The purchase-order add button: enabled in the open states, else left as it was.
    bool habilitaOrdem = false;
};

// `situacao`: SITUACAO of the row being edited.
BloqueioSituacao DecideBloqueio(const QString& situacao);

} // namespace ne::entry_invoice
