/*
 * Runs the IBS/CBS calculation in the database for one item and hands back its first row as
 * name/value pairs. CalculaImpostosReformaTributaria binds the parameter struct to a table
 * function, adds descriptive columns through two joins and copies the row into
 * RetornoImpostoReforma, whose readers look columns up by name. The remaining functions need no
 * database: they name the columns that feed the calculation, tell whether a value changed enough
 * to run it again, and settle the total IBS when a part was entered by hand.
 */
#include "entry_invoice/tax_rules/reforma_tributaria.h"

#include "core/routine_query.h"
#include "entry_invoice/tax_rules/calculo_item.h"
#include "platform/data/field.h"
#include "platform/data/query.h"

#include <stdexcept>

namespace ne::entry_invoice {
namespace {

// Fixes a value to four decimals so that two values can be compared as text. Differences past the
// fourth place vanish: 10.00001 and 10.00002 both become "10.0000". Text that is not a number
// becomes "0.0000".
QString Formatado(const QVariant& v)
{
    return QString::number(v.toDouble(), 'f', 4);
}

} // namespace

// Scans the columns in SELECT order, ignoring case, and stops at the first match. An unknown name
// gives an invalid QVariant, which Numero reads as 0 and Texto as an empty string, so a misspelt
// column looks like a zero.
QVariant RetornoImpostoReforma::Valor(QStringView coluna) const
{
    for (const auto& [nome, valor] : colunas)
        if (nome.compare(coluna, Qt::CaseInsensitive) == 0)
            return valor;
    return {};
}

RetornoImpostoReforma CalculaImpostosReformaTributaria(const ParametrosImpostoReforma& p)
{
    // The joins are LEFT so that a calculated row survives when its CST or classification has no
    // description; the joined columns are then null. The names after the colons must match the
    // bindings below.
    auto q = core::ConsultaDataBase(QStringLiteral(R"(SELECT PPL.*, ST.DESCRICAO DESCICAO_SITUACAO_TRIBUTARIA,
  CCL.CCLASS_TRIB, CCL.NOME_CCLASS_TRIB, ST.APLICACAO, ST.TRIBUTACAO_MONOFASICA
  FROM TABLE(VORNA_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.CALCULA_IMPOSTOS_REFORMA_TRIB(:UF_DESTINO, :ID_CIDADE, :ID_CNAE,
         :ID_CLASSIFICACAO_FISCAL, :DATA_EMISSAO, :ID_CCLASSTRIB_IBS_CBS_DEV, :ID_ENTIDADE, :CALCULA_BASE_IBS_CBS,
         :BASE_CALCULO_IBS_CBS, :VALOR_TOTAL_PRODUTO, :VALOR_SERVICO, :VALOR_FRETE, :VALOR_SEGURO,
         :VALOR_OUTRAS_DESPESAS, :VALOR_IS, :VALOR_IMPOSTO_IMP, :VALOR_DESCONTO, :VALOR_PIS, :VALOR_COFINS, :VALOR_ICMS,
         :VALOR_ICMS_UF_DEST, :VALOR_FCP, :VALOR_FCP_UF_DEST, :VALOR_ICMS_MONO, :VALOR_ISSQN, :CALCULA_VALOR_IBS_UF,
         :VALOR_IBS_UF, :CALCULA_VALOR_IBS_MUN, :VALOR_IBS_MUN, 1, :MODELO_DOCUMENTO, :ALIQUOTA_IBS_UF,
         :ALIQUOTA_RED_IBS_UF, :PERC_DIFERIMENTO_IBS_UF, :ALIQUOTA_IBS_MUN, :ALIQUOTA_RED_IBS_MUN,
         :PERC_DIFERIMENTO_IBS_MUN, :ALIQUOTA_EFETIVA_IBS, :ALIQUOTA_CBS, :ALIQUOTA_RED_CBS, :PERC_DIFERIMENTO_CBS,
         :ALIQUOTA_EFETIVA_CBS)) PPL
  LEFT JOIN VORNA_FIS.SITUACAO_TRIBUTARIA_IBSCBS ST ON ST.CODIGO_SIT_TRIBUTARIA_IBSCBS = PPL.CST_IBS_CBS
  LEFT JOIN VORNA_FIS.CCLASSTRIB CCL ON CCL.ID_CCLASSTRIB = PPL.ID_CCLASSTRIB_IBS_CBS)"));
    // Ids and switches go through the same float binding as the amounts; calculaBase, an int, is
    // widened on the way.
    const auto numero = [&q](const char* nome, double valor) {
        q->ParamByName(QString::fromLatin1(nome)).SetAsFloat(valor);
    };
    q->ParamByName(u"UF_DESTINO").SetAsString(p.ufDestino);
    // The trim serves the test alone: "  " is sent as "55", while " 65" is sent with its space.
    q->ParamByName(u"MODELO_DOCUMENTO")
        .SetAsString(p.modeloDocumento.trimmed().isEmpty() ? QStringLiteral("55") : p.modeloDocumento);
    q->ParamByName(u"DATA_EMISSAO").SetAsDateTime(p.dataEmissao);
    numero("ID_CIDADE", p.idCidade);
    numero("ID_CNAE", p.idCnae);
    numero("ID_CLASSIFICACAO_FISCAL", p.idClassificacaoFiscal);
    numero("ID_CCLASSTRIB_IBS_CBS_DEV", p.idCclasstribDevolucao);
    numero("ID_ENTIDADE", p.idEntidade);
    numero("CALCULA_BASE_IBS_CBS", p.calculaBase);
    numero("BASE_CALCULO_IBS_CBS", p.base);
    numero("VALOR_TOTAL_PRODUTO", p.valorProduto);
    numero("VALOR_SERVICO", p.valorServico);
    numero("VALOR_FRETE", p.valorFrete);
    numero("VALOR_SEGURO", p.valorSeguro);
    numero("VALOR_OUTRAS_DESPESAS", p.valorOutrasDespesas);
    numero("VALOR_IS", p.valorIs);
    numero("VALOR_IMPOSTO_IMP", p.valorImpostoImportacao);
    numero("VALOR_DESCONTO", p.valorDesconto);
    numero("VALOR_PIS", p.valorPis);
    numero("VALOR_COFINS", p.valorCofins);
    numero("VALOR_ICMS", p.valorIcms);
    numero("VALOR_ICMS_UF_DEST", p.valorIcmsUfDestino);
    numero("VALOR_FCP", p.valorFcp);
    numero("VALOR_FCP_UF_DEST", p.valorFcpUfDestino);
    numero("VALOR_ICMS_MONO", p.valorIcmsMonofasico);
    numero("VALOR_ISSQN", p.valorIssqn);
    numero("CALCULA_VALOR_IBS_UF", p.calculaValorIbsUf);
    numero("VALOR_IBS_UF", p.valorIbsUf);
    numero("CALCULA_VALOR_IBS_MUN", p.calculaValorIbsMun);
    numero("VALOR_IBS_MUN", p.valorIbsMun);
    numero("ALIQUOTA_IBS_UF", p.aliquotaIbsUf);
    numero("ALIQUOTA_RED_IBS_UF", p.aliquotaReducaoIbsUf);
    numero("PERC_DIFERIMENTO_IBS_UF", p.percDiferimentoIbsUf);
    numero("ALIQUOTA_IBS_MUN", p.aliquotaIbsMun);
    numero("ALIQUOTA_RED_IBS_MUN", p.aliquotaReducaoIbsMun);
    numero("PERC_DIFERIMENTO_IBS_MUN", p.percDiferimentoIbsMun);
    numero("ALIQUOTA_EFETIVA_IBS", p.aliquotaEfetivaIbs);
    numero("ALIQUOTA_CBS", p.aliquotaCbs);
    numero("ALIQUOTA_RED_CBS", p.aliquotaReducaoCbs);
    numero("PERC_DIFERIMENTO_CBS", p.percDiferimentoCbs);
    numero("ALIQUOTA_EFETIVA_CBS", p.aliquotaEfetivaCbs);
    RetornoImpostoReforma r;
    // The try covers the opening alone, so an error raised while binding a parameter leaves with
    // its own type, not as ECalculoItem.
    try {
        q->Open();
    } catch (const std::exception& e) {
        throw ECalculoItem("Erro ao calcular IBS/CBS: " + std::string(e.what()));
    }
    if (q->IsEmpty())
        return r;
    // The query is never advanced, so the fields read are those of the row it stands on after
    // opening.
    for (int i = 0; i < q->FieldCount(); ++i)
        r.colunas.emplace_back(q->Fields(i).FieldName(), q->Fields(i).Value());
    return r;
}

const std::vector<QString>& ColunasQueAlteramIbsCbs()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the returned reference.
    static const std::vector<QString> colunas = [] {
        std::vector<QString> c;
        for (const char* nome :
             {"BASE_CALCULO_IBS_CBS", "LIBERADO_BASE_CALCULO_IBS_CBS", "VALOR_MERCADORIA", "VALOR_FRETE",
              "VALOR_IMPOSTO_IMPORTACAO", "VALOR_DESCONTO_ITEM", "VALOR_PIS_NFE", "VALOR_COFINS_NFE", "VALOR_ICMS_NFE",
              "DIFAL_VALOR_ICMS_DESTINO", "VALOR_FCP_ST", "DIFAL_VALOR_COMBATE_POBREZA", "VICMSMONORETEN", "VALOR_ISS",
              "VALOR_IBS_UF", "LIBERADO_VALOR_IBS_UF", "VALOR_IBS_MUN", "LIBERADO_VALOR_IBS_MUN"})
            c.push_back(QString::fromLatin1(nome));
        return c;
    }();
    return colunas;
}

bool ValoresIbsCbsAlterados(const std::vector<std::pair<QVariant, QVariant>>& valores, bool itemNovo)
{
    if (itemNovo)
        return true;
    // The pairs carry no column names, so the caller has to put the current and the earlier value
    // of the same column together. The first difference ends the loop.
    for (const auto& [atual, antes] : valores) {
        if (atual.isNull() || antes.isNull())
            continue;
        // 100.00004 against 100 is no change, as both give "100.0000"; 100.0001 against 100 is
        // one.
        if (Formatado(atual) != Formatado(antes))
            return true;
    }
    return false;
}

Decimal ValorIbsDoItem(const Decimal& calculado, bool ufLiberado, bool municipioLiberado, const Decimal& valorUf,
                       const Decimal& valorMunicipio)
{
    // One flag is enough to drop the calculated total: with only the UF part released, 10 and 5
    // give 15 even if the calculation said 14.
    return ufLiberado || municipioLiberado ? valorUf + valorMunicipio : calculado;
}

} // namespace ne::entry_invoice
