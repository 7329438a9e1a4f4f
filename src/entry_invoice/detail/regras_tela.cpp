/*
 * Reads an invoice category's row into plain flags and derives from them, the document model and a
 * few dates what the detail form shows and locks. CategoriaNota::Da is the step that touches a
 * dataset; the decision functions take its result or plain values and hand back a struct. Nothing
 * is kept between calls, so a caller decides again whenever the category, model, date or state
 * changes. Most flags are compared with exactly 1, so another nonzero value does not switch a
 * feature on.
 */
#include "entry_invoice/detail/regras_tela.h"

#include "platform/data/dataset.h"

namespace ne::entry_invoice {

namespace {

// The absent column is tested before the null, so a query that selects fewer columns can still
// feed CategoriaNota.
int Inteiro(const data::DataSet& linha, QStringView coluna)
{
    const data::Field* campo = linha.FindField(coluna);
    return campo && !campo->IsNull() ? int(campo->AsInteger()) : 0;
}

// Keeps null apart from 0, which Inteiro merges; fields where "not set" has its own meaning are
// read through here.
QVariant Valor(const data::DataSet& linha, QStringView coluna)
{
    const data::Field* campo = linha.FindField(coluna);
    return campo ? campo->Value() : QVariant();
}

} // namespace

CategoriaNota CategoriaNota::Da(const data::DataSet& linha)
{
    CategoriaNota c;
    // A closed or empty query returns the defaults with encontrada false, so callers can tell "no
    // category" from a category whose flags are all 0.
    c.encontrada = linha.Active() && !linha.IsEmpty();
    if (!c.encontrada)
        return c;
    // The lambda holds the row by reference and is used only inside this call.
    const auto flag = [&linha](const char16_t* coluna) { return Inteiro(linha, coluna); };
    c.descricao = Valor(linha, u"DESCRICAO").toString();
    c.frete = flag(u"FRETE");
    c.devolucao = flag(u"DEVOLUCAO");
    c.importacao = flag(u"IMPORTACAO");
    c.imprimeNotaDevolucao = flag(u"IMPRIME_NOTA_DEVOLUCAO");
    c.notaComplemento = flag(u"NOTA_COMPLEMENTO");
    c.notaTransferenciaIcms = flag(u"NOTA_TRANSFERENCIA_ICMS");
    c.nfeEstorno = flag(u"NFE_ESTORNO");
    c.nfeProdutorRural = flag(u"NFE_PRODUTOR_RURAL");
    c.registro88Grf = flag(u"REGISTRO_88_GRF");
    c.solicitarBoletimOcorrencia = flag(u"SOLICITAR_BOLETIM_OCORRENCIA");
    c.exigeOrdemAbastecimento = flag(u"EXIGE_ORDEM_ABASTECIMENTO");
    c.contratoDespesa = flag(u"CONTRATO_DESPESA");
    c.exigeOrdemCompraAnimais = flag(u"EXIGE_ORDEM_COMPRA_ANIMAIS");
    c.creditoIcmsAtivoPermanente = flag(u"CREDITO_ICMS_ATIVO_PERMANENTE");
    c.livroFiscal = flag(u"LIVRO_FISCAL");
    c.contaDebito = flag(u"CONTA_DEBITO");
    c.incluirEscPisCofins = flag(u"INCLUIR_ESC_PIS_COFINS");
    c.informarEquipamentoItem = flag(u"INFORMAR_EQUIPAMENTO_ITEM");
    c.utilizaInvoice = flag(u"UTILIZA_INVOICE");
    c.solicitaNumeroRecepcao = flag(u"SOLICITA_NUMERO_RECEPCAO");
    c.relacionarDocumentos = flag(u"RELACIONAR_DOCUMENTOS");
    c.possuiRecepcaoFisica = flag(u"POSSUI_RECEPCAO_FISICA");
    c.possuiRecepcaoMaterial = flag(u"POSSUI_RECEPCAO_MATERIAL");
    c.portariaCat1082013 = flag(u"PORTARIA_CAT108_2013");
    c.validaComissao = flag(u"VALIDA_COMISSAO");
    c.validaComissaoCompra = flag(u"VALIDA_COMISSAO_COMPRA");
    c.validaFechamentoFreteCompra = flag(u"VALIDA_FECHAMENTO_FRETE_COMPRA");
    c.efdRegistroC100 = flag(u"EFD_REGISTROC100");
    c.obrigatorioTituloPagar = flag(u"OBRIGATORIO_TITULO_PAGAR");
    c.realizarApontamentoRetRem = flag(u"REALIZAR_APONTAMENTO_RET_REM");
    c.utilizaQuantidadeCaixa = flag(u"UTILIZA_QUANTIDADE_CAIXA");
    c.creditoCiap = flag(u"CREDITO_CIAP");
    c.exigeOsMntAplicacaoDireta = flag(u"EXIGE_OS_MNT_APLICACAO_DIRETA");
    c.estoque = flag(u"ESTOQUE");
    c.permitirDigitacaoManual = flag(u"PERMITIR_DIGITACAO_MANUAL");
    c.validarEmissaoOrdemCompra = flag(u"VALIDAR_EMISSAO_ORDEM_COMPRA");
    c.informarQtdeAuxMovEstoque = flag(u"INFORMAR_QTDE_AUX_MOV_ESTOQUE");
    // Stays a QVariant because null and 0 mean different things for this column.
    c.obrigatorioOrdemCompra = Valor(linha, u"OBRIGATORIO_ORDEM_COMPRA");
    // Trimmed so that padding from a fixed-width column does not end up in the code.
    c.tipoFrete = Valor(linha, u"TIPO_FRETE").toString().trimmed();
    c.idModalidadeTransporte = Valor(linha, u"ID_MODALIDADE_TRANSPORTE");
    return c;
}

bool ModeloConhecimentoTransporte(const QString& modelo)
{
    return modelo == u"57" || modelo == u"63" || modelo == u"67";
}

bool ReformaTributariaEmVigor(const QDate& emissao, const QVariant& inicioReforma, const QVariant& inicioVigor)
{
    // Without a valid issue date or a usable start of enforcement the answer is no, before any
    // comparison is made.
    if (!emissao.isValid() || inicioVigor.isNull() || !inicioVigor.toDateTime().isValid())
        return false;
    // A null inicioReforma skips this test. With a reform start on 10/01 and enforcement on 20/01,
    // an issue on 15/01 passes here and fails the last comparison, while 20/01 itself is in force.
    if (!inicioReforma.isNull() && emissao < inicioReforma.toDateTime().date())
        return false;
    return emissao >= inicioVigor.toDateTime().date();
}

bool NovaDevolucaoFinanceira(const QDate& entrada, const QVariant& inicio)
{
    // Only the date part of inicio counts, so an invoice entered on the starting day falls under
    // the new rule whatever the hour stored there.
    return entrada.isValid() && !inicio.isNull() && inicio.toDateTime().isValid() &&
           entrada >= inicio.toDateTime().date();
}

// Starts from the defaults of VisaoCategoria, where the purchase-order group is on, and lets later
// blocks overwrite earlier ones. The order of the blocks is therefore part of the rule.
VisaoCategoria DecideVisao(const CategoriaNota& c, bool novaDevolucaoFinanceira, const QString& modelo)
{
    VisaoCategoria v;
    v.valoresBloqueados = c.creditoIcmsAtivoPermanente == 1;
    v.grupoInformacoesFisco = c.notaTransferenciaIcms == 1;
    v.painelRecepcao = c.solicitaNumeroRecepcao == 1;
    v.ufDestino = c.frete == 1;

    // The tab opens on any nonzero livroFiscal or contaDebito, but its groups ask for exactly 1.
    // incluirEscPisCofins alone opens nothing, because grupoIcmsIpi also needs the tab.
    v.abaImpostos = c.livroFiscal != 0 || c.contaDebito != 0;
    v.grupoIcmsIpi = v.abaImpostos && (c.livroFiscal == 1 || c.incluirEscPisCofins == 1);
    v.grupoOutrosImpostos = v.abaImpostos && c.contaDebito == 1;
    v.abaHistoricoBem = c.informarEquipamentoItem == 1;
    v.abaInvoices = c.utilizaInvoice == 1;

    // Order groups: the first kind that matches wins.
    if (c.solicitarBoletimOcorrencia == 1) {
        v.grupoBoletim = true;
        v.grupoOrdemCompra = false;
        v.solicita_boletim_ocorrencia = 1;
        // The financial rule group can be switched on in this branch alone, and the cattle block
        // below may still take it back.
        v.grupoRegraFinanceira = novaDevolucaoFinanceira;
    } else if (c.exigeOrdemAbastecimento == 1) {
        v.grupoOrdemCompra = false;
        v.grupoOrdemAbastecimento = true;
        v.exige_ordem_abastecimento = 1;
    } else if (c.contratoDespesa == 1) {
        v.grupoContratoDespesas = true;
        v.grupoOrdemCompra = false;
        v.grupoCartaFreteOculto = true;
        v.contrato_despesa = 1;
    }
    // Cattle purchases override what the order kinds chose.
    if (c.exigeOrdemCompraAnimais == 1) {
        // Supply-order and expense-contract choices are not reset here: a category with
        // exigeOrdemAbastecimento and exigeOrdemCompraAnimais both 1 keeps both groups on.
        v.grupoBoletim = false;
        v.grupoRegraFinanceira = false;
        v.grupoOrdemCompra = false;
        v.solicita_boletim_ocorrencia = 0;
        v.grupoOrdemCompraAnimais = true;
    }

    // One of these is enough to open the transport tab by itself; otherwise a return whose note
    // the company prints is needed.
    const bool transporteProprio = c.registro88Grf == 1 || c.importacao == 1 || c.nfeEstorno == 1 ||
                                   ModeloConhecimentoTransporte(modelo);
    if (!transporteProprio) {
        v.abaTransporte = c.devolucao == 1 && c.imprimeNotaDevolucao == 1;
    } else {
        v.abaTransporte = true;
        v.mascaraPlaca = true;
        // A CT-e model or registro88Grf alone brings the tab and the plate mask without the
        // volumes panel.
        v.painelVolumes = c.importacao == 1 || c.nfeEstorno == 1;
    }
    v.parceiroCliente = c.devolucao == 1;
    v.origemNotaComplemento = c.notaComplemento == 1;
    v.abaDocumentosRelacionados = c.relacionarDocumentos == 1;
    // Reads the category's flag and not v.solicita_boletim_ocorrencia, so the cattle override
    // above does not turn physical reception off. Reception by quantity implies physical
    // reception.
    v.recepcaoFisica = c.possuiRecepcaoFisica == 1 || c.solicitarBoletimOcorrencia == 1 || c.possuiRecepcaoMaterial == 1;
    v.recepcaoEmQuantidade = c.possuiRecepcaoMaterial == 1;
    v.importacaoCat108 = c.importacao == 1 && c.portariaCat1082013 == 1;

    // At most one commission panel is chosen; with validaComissao and validaComissaoCompra both 1,
    // the sale panel wins.
    if (c.validaComissao == 1)
        v.painelComissao = PainelComissao::Venda;
    else if (c.validaComissaoCompra == 1)
        v.painelComissao = PainelComissao::Compra;
    else if (c.validaFechamentoFreteCompra == 1)
        v.painelComissao = PainelComissao::FreteCompra;
    // The expense-contract group needs 20 more units of header height, so this must come after the
    // order groups are settled.
    v.alturaCabecalho = v.grupoContratoDespesas ? 240 : 220;
    return v;
}

// Whether a state counts as locked comes from SituacaoBloqueada; the button rules below compare
// the state letters directly and do not depend on it.
BloqueioSituacao DecideBloqueio(const QString& situacao)
{
    BloqueioSituacao b;
    b.liberada = !SituacaoBloqueada(situacao);
    // A locked invoice's close button reopens it; one awaiting analysis is closed from the analysis.
    b.legendaFechar = b.liberada || situacao == u"O" ? QStringLiteral("&Fechar Nota") : QStringLiteral("&Reabrir Nota");
    // In state "O" the button reads "&Fechar Nota" yet is disabled, as it is in "C" and "R".
    b.fecharHabilitado = situacao != u"C" && situacao != u"R" && situacao != u"O";
    b.baixarHabilitado = situacao == u"V";
    b.protocoloHabilitado = situacao == u"F";
    // "A" and "D" are the open states here, and they also enable the purchase-order button through
    // habilitaOrdem.
    b.camposContrato = situacao == u"A" || situacao == u"D";
    b.habilitaOrdem = b.camposContrato;
    return b;
}

} // namespace ne::entry_invoice
