/*
 * Answers questions about the material of an invoice item and applies two of the answers to the
 * item form. The free functions read the database or decide from their arguments alone:
 * `LeDadosVendaMaterial` supplies the descriptions `NomeDoMaterial` chooses from, and
 * `RegraAplicacaoDireta` turns a few facts into one action. `VerificaAplicacaoDireta` gathers
 * those facts and carries the action out on the direct-application box, while
 * `verificaBoletimNotaEntrada` locks or frees three edits.
 */
#include "entry_invoice/item/material_item.h"

#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"
#include "entry_invoice/record/consulta.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice {

DadosVendaMaterial LeDadosVendaMaterial(double material, double sequencialNota)
{
    DadosVendaMaterial dados;
    dados.possuiComposicao =
        !Escalar(QStringLiteral("SELECT 1 FROM VORNA_VEN.COMPOSICAO C JOIN VORNA_VEN.PRODUTO P "
                                "ON P.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO WHERE P.CODIGO_MATERIAL = :MATERIAL"),
                 {{"MATERIAL", material}})
             .isNull();
    // Several returned products of the material may match; the first by occurrence and then by
    // product supplies both descriptions. The export description is null unless the occurrence's
    // order has a container. `NVL` keeps occurrences with a null operation, which a plain `<>`
    // would drop.
    const std::vector<QVariant> devolvido = PrimeiraLinha(
        QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM VORNA_VEN.PEDIDO_CONTAINER PC "
                       "WHERE PC.SEQUENCIAL_PEDIDO = B.SEQUENCIAL_PEDIDO) THEN P.DESC_EXPORTACAO END, "
                       "P.DESCRICAO_FATURAMENTO FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B "
                       "JOIN VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BI ON BI.ID_BOLETIM_OCORRENCIA_DEV = "
                       "B.ID_BOLETIM_OCORRENCIA_DEV JOIN VORNA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = "
                       "BI.SEQUENCIAL_PRODUTO WHERE B.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND NVL(B.OPERACAO, ' ') <> 'R' "
                       "AND B.ID_BOLETIM_OCORRENCIA_DEV > 0 AND P.CODIGO_MATERIAL = :MATERIAL "
                       "ORDER BY B.ID_BOLETIM_OCORRENCIA_DEV, P.SEQUENCIAL_PRODUTO"),
        {{"NOTA", sequencialNota}, {"MATERIAL", material}});
    if (!devolvido.empty()) {
        dados.descricaoExportacao = devolvido[0].toString();
        dados.descricaoFaturamento = devolvido[1].toString();
    }
    return dados;
}

// The export description wins over the billing one, and `nome` is the fallback. A text of blanks
// counts as missing, so an export description of three spaces gives way to the billing one, but
// the chosen text is returned untrimmed.
QString NomeDoMaterial(const DadosVendaMaterial& dados, const QString& nome)
{
    if (!dados.descricaoExportacao.trimmed().isEmpty())
        return dados.descricaoExportacao;
    if (!dados.descricaoFaturamento.trimmed().isEmpty())
        return dados.descricaoFaturamento;
    return nome;
}

std::optional<double> PercentualDescontoAutomatico(double empresa, double material)
{
    const std::vector<QVariant> parametros = PrimeiraLinha(
        QStringLiteral("SELECT NVL(P.DESCONTO_AUTOMATICO_CUSTO, 0), NVL(P.PERCENTUAL_DESCONTO_CUSTO, 0), "
                       "(SELECT MAX(NVL(PR.SUBSTITUICAO_PIS_COFINS, 0)) FROM VORNA_VEN.PRODUTO PR "
                       "JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = PR.CODIGO_MATERIAL AND M.UNIDADE = PR.UNIDADE "
                       "WHERE PR.CODIGO_MATERIAL = :MATERIAL) FROM VORNA_MAT.PARAMETRO_MATERIAIS P "
                       "WHERE P.CODIGO_EMPRESA = :EMPRESA"),
        {{"EMPRESA", empresa}, {"MATERIAL", material}});
    // No value and 0 are different answers: no value means the company has no parameter row or has
    // the automatic discount off, while 0 means it is on but the material has a product flagged
    // for PIS/COFINS substitution. With the discount on at 5 percent, an unflagged material gives
    // 5.0 and a flagged one 0.0. A material without a matching product yields null, which reads as
    // unflagged.
    if (parametros.empty() || parametros[0].toInt() != 1)
        return std::nullopt;
    return parametros[2].toInt() != 0 ? 0.0 : parametros[1].toDouble();
}

// A type P item is refused only if the box is ticked. For type M the material's own setting
// decides, but only while editing and without an approved order; other cases leave the box alone.
AplicacaoDireta RegraAplicacaoDireta(const QString& tipo, bool doMaterial, bool marcada, bool ordemAprovada,
                                     bool editando)
{
    if (tipo == u"P")
        return marcada ? AplicacaoDireta::Recusa : AplicacaoDireta::Mantem;
    if (tipo == u"M" && !ordemAprovada && editando)
        return doMaterial ? AplicacaoDireta::MarcaETrava : AplicacaoDireta::Libera;
    return AplicacaoDireta::Mantem;
}

bool ExisteOrdemCompraAprovada(double material, double sequencialNota)
{
    return !Escalar(QStringLiteral("SELECT 1 FROM VORNA_MAT.ITEM_COMPRA I JOIN VORNA_MAT.V_ORDEM_COMPRA_ENTREGUE E "
                                   "ON E.ANO_ORDEM_COMPRA = I.ANO_ORDEM_COMPRA AND E.NUMERO_ORDEM_COMPRA = "
                                   "I.NUMERO_ORDEM_COMPRA WHERE I.CODIGO_MATERIAL = :MATERIAL AND I.APROVADO = 1 "
                                   "AND E.SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                    {{"MATERIAL", material}, {"NOTA", sequencialNota}})
                .isNull();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::VerificaAplicacaoDireta()
{
    const double material = Valor(u"CODIGO_MATERIAL");
    const std::vector<QVariant> doMaterial =
        PrimeiraLinha(QStringLiteral("SELECT NVL(M.APLICACAO_DIRETA, 0), M.TIPO_MATERIAL FROM VORNA_MAT.MATERIAL M "
                                     "WHERE M.CODIGO_MATERIAL = :MATERIAL"),
                      {{"MATERIAL", material}});
    if (doMaterial.empty())
        return;
    const QString tipo = doMaterial[1].toString();
    // The order is looked up only for type M, the one type for which the rule uses it.
    const bool ordemAprovada =
        tipo == u"M" && ExisteOrdemCompraAprovada(material, CampoNota(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat());
    switch (RegraAplicacaoDireta(tipo, doMaterial[0].toInt() == 1, cbTipoAplicacao->Checked(), ordemAprovada,
                                 Editando())) {
    // Outside editing the column is not written, but the message and the abort still happen.
    // `Abort` leaves the method, so control does not run on into the next case.
    case AplicacaoDireta::Recusa:
        ui::MessageDlg(QStringLiteral("ATENÇÃO! Não é possível selecionar a opção Aplicação Direta pois se trata de um "
                                      "produto e Aplicação Direta somente é permitido para Material e Serviço. Por "
                                      "favor verifique."),
                       ui::mtError, ui::mbOK);
        // The box follows its column without running its click again.
        if (Editando())
            Grava(u"APLICACAO_DIRETA", 0);
        Abort();
    case AplicacaoDireta::MarcaETrava:
        Grava(u"APLICACAO_DIRETA", 1);
        cbTipoAplicacao->SetEnabled(false);
        break;
    case AplicacaoDireta::Libera: cbTipoAplicacao->SetEnabled(true); break;
    case AplicacaoDireta::Mantem: break;
    }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::verificaBoletimNotaEntrada()
{
    // Any answer other than 1 leaves the three edits as they are.
    if (detalhe_.SolicitaBoletimOcorrencia() != 1)
        return;
    const bool boletim = detalhe_.PossuiBoletimOcorrencia();
    if (boletim)
        ui::MessageDlg(QStringLiteral("Não é possível alterar o \"Valor Produtos\", pois existe Boletim de Ocorrencia "
                                      "vinculado na Nota de Entrada "),
                       ui::mtWarning, ui::mbOK);
    // The edits are also enabled again when no occurrence exists, undoing an earlier lock.
    for (ui::DBEdit* e : {DBEdit13, DBEdit3, DBEdit14})
        e->SetEnabled(!boletim);
}

} // namespace ne::entry_invoice
