/*
 * Loads an invoice's business state from the database by its key, for use without the values typed
 * on a form. One query joins the invoice to its category and adds the company's console switch and
 * the country code. The row is then spread over EstadoNegocioNota by column position. Fields the
 * query does not cover keep the defaults of the struct.
 */
#include "entry_invoice/record/estado_nota.h"

#include "entry_invoice/record/consulta.h"

namespace ne::entry_invoice {

bool CategoriaComBoletim(int solicitarBoletim, int exigeOrdemCompraAnimais)
{
    // Only the exact value 1 counts in both flags: (1, 0) gives true, (1, 1) and (0, 0) give
    // false.
    return solicitarBoletim == 1 && exigeOrdemCompraAnimais != 1;
}

EstadoNegocioNota CarregaEstadoNegocio(double sequencialNotaEntrada)
{
    EstadoNegocioNota e;
    // The columns are read below by index, so a column added or moved here shifts each index after
    // it. The LEFT JOIN keeps an invoice without a category: its row still comes, with the
    // category flags at 0.
    const std::vector<QVariant> linha = PrimeiraLinha(
        QStringLiteral("SELECT C.OBRIGATORIO_ORDEM_COMPRA, NVL(C.CONTRATO_DESPESA, 0), "
                       "NVL(C.SOLICITAR_BOLETIM_OCORRENCIA, 0), NVL(C.EXIGE_ORDEM_ABASTECIMENTO, 0), "
                       "NVL(C.EFD_REGISTROC100, 0), NVL(C.OBRIGATORIO_TITULO_PAGAR, 0), "
                       "NVL(C.REALIZAR_APONTAMENTO_RET_REM, 0), NVL(C.VALIDA_COMISSAO, 0), "
                       "NVL(C.VALIDA_COMISSAO_COMPRA, 0), NVL(C.VALIDA_FECHAMENTO_FRETE_COMPRA, 0), "
                       "NVL(C.CREDITO_ICMS_ATIVO_PERMANENTE, 0), NVL(C.NFE_PRODUTOR_RURAL, 0), NVL(C.FRETE, 0), "
                       "NVL(C.UTILIZA_QUANTIDADE_CAIXA, 0), NVL(C.EXIGE_ORDEM_COMPRA_ANIMAIS, 0), "
                       "(SELECT MAX(P.UTILIZA_CONSOLE_DIVERGENCIA) FROM VORNA_MAT.NOTA_ENTRADA_PARAMETROS P "
                       "WHERE P.CODIGO_EMPRESA = N.CODIGO_EMPRESA), "
                       "(SELECT MAX(V.CODIGO_PAIS_EMPRESA) FROM VORNA.CONFIG_VORNA V), "
                       "N.NOTA_ENTRADA, N.CODIGO_CLIENTE, N.CODIGO_FORNECEDOR, N.SEQUENCIAL_CATEGORIA_ENTRADA "
                       "FROM VORNA_MAT.NOTA_ENTRADA N LEFT JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C "
                       "ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
                       "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
        {{"SEQUENCIAL", sequencialNotaEntrada}});
    if (linha.empty())
        return e;
    // Set only once a row was found; after the early return above it stays 0.
    e.auxT = 1;
    // This flag is selected without NVL so that null can be told from 0: a category that leaves it
    // blank, or a missing category, requires the purchase order.
    e.obriga_ordem_compra = linha[0].isNull() ? 1 : linha[0].toInt();
    e.contrato_despesa = linha[1].toInt();
    e.solicita_boletim_ocorrencia = linha[2].toInt();
    e.solicitarBoletimOcorrencia = linha[2].toInt();
    e.exige_ordem_abastecimento = linha[3].toInt();
    e.utiliza_registroc100 = linha[4].toInt();
    e.vObrigatorioTituloPagar = linha[5].toInt();
    e.vRealizaApontamentoRetornoNotaRemessa = linha[6].toInt();
    e.valida_comissao = linha[7].toInt() == 1;
    e.valida_comissao_compra = linha[8].toInt() == 1;
    e.valida_fechamento_frete_compra = linha[9].toInt() == 1;
    e.v_credito_icms_ativo_permanente = linha[10].toInt();
    e.vNFE_Produtor_Rural = linha[11].toInt();
    e.vNF_Frete = linha[12].toInt();
    e.utilizaQuantidadeCaixa = linha[13].toInt();
    // Column 14, the cattle order flag, is used only here and is not kept in the state.
    e.boletimOcorrencia = CategoriaComBoletim(linha[2].toInt(), linha[14].toInt());
    // MAX without a GROUP BY answers one row even when nothing matches, so a company without
    // parameters gives null, which toInt reads as 0.
    e.utilizaConsoleDivergencia = linha[15].toInt();
    e.codigoPaisEmpresa = linha[16].toInt();
    // From here on, the stored values that later checks compare with; a null client or supplier is
    // held as 0.
    e.numero_antigo = linha[17].toDouble();
    e.v_codigo_cliente_old = linha[18].toDouble();
    e.v_codigo_fornecedor_old = linha[19].toDouble();
    e.v_sequencial_categoria_entrada_old = linha[20].toDouble();
    return e;
}

} // namespace ne::entry_invoice
