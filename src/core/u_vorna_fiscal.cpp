#include "core/u_vorna_fiscal.h"

#include "core/routine_query.h"
#include "core/string_utils.h"
#include "core/u_vorna_db.h"
#include "platform/data/types.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/decimal.h"

#include <QRegularExpression>

namespace ne::core {
namespace {

using ne::Decimal;

Decimal Dec(double value) { return Decimal::FromDouble(value); }

Decimal Centavos(const Decimal& value) { return value.Round(2, ne::RoundingMode::HalfEven); }

// The part of an invoice amount that falls to an item by the weight of its
// merchandise in the invoice total. An invoice without a total has nothing
// to weigh by: every item's part is zero.
Decimal Rateio(const Decimal& valorItem, const Decimal& totalNota, const Decimal& valorNota)
{
    if (totalNota.IsZero())
        return 0;
    return Centavos(valorItem * valorNota / totalNota);
}

// Rounding remainder of the invoice discount and expenses after the shares of
// the other items already stored; the largest item takes it. Nothing when the
// item is the invoice's only one.
void AjustaRestoRateio(const TDadosICMSItem& dados, Decimal& descontoItem, Decimal& despesasItem)
{
    auto outros = ConsultaDataBase(QStringLiteral(
        "select sum(nvl(ie.desconto_nota, 0)) desconto_outros,\n"
        "       sum(nvl(ie.despesas_acessorias, 0)) despesas_outros\n"
        "  from vorna_mat.nota_entrada ne, vorna_mat.item_entrada ie\n"
        " where ie.sequencial_nota_entrada = ne.sequencial_nota_entrada\n"
        "   and ne.sequencial_nota_entrada = :p_sequencial_nota_entrada\n"
        "   and ie.sequencial_item_entrada <> :p_sequencial_item_entrada\n"
        " group by ne.sequencial_nota_entrada"));
    outros->ParamByName(u"p_sequencial_nota_entrada").SetAsFloat(dados.SequencialNota);
    outros->ParamByName(u"p_sequencial_item_entrada").SetAsFloat(dados.SequencialItem);
    outros->Open();
    if (outros->IsEmpty())
        return;
    const Decimal diferencaDesconto =
        Dec(dados.DescontoNota) - (Dec(outros->FieldByName(u"DESCONTO_OUTROS").AsFloat()) + descontoItem);
    const Decimal diferencaDespesas =
        Dec(dados.DespesasNota) - (Dec(outros->FieldByName(u"DESPESAS_OUTROS").AsFloat()) + despesasItem);
    if (diferencaDesconto.IsZero() && diferencaDespesas.IsZero())
        return;

    auto maior = ConsultaDataBase(QStringLiteral(
        "select sequencial_item_entrada\n"
        "  from vorna_mat.item_entrada\n"
        " where sequencial_nota_entrada = :sequencial_nota_entrada\n"
        " order by valor_total desc, sequencial_item_entrada"));
    maior->ParamByName(u"sequencial_nota_entrada").SetAsFloat(dados.SequencialNota);
    const QVariant maiorItem = PrimeiroValor(*maior);
    if (!maiorItem.isNull() && maiorItem.toDouble() == dados.SequencialItem) {
        descontoItem += diferencaDesconto;
        despesasItem += diferencaDespesas;
    }
}

bool MesmoValor(const QVariant& a, const QVariant& b)
{
    return !a.isNull() && !b.isNull() && a.toDouble() == b.toDouble();
}

// Companies of the country whose prices include the ICMS (code 5860) keep
// no cents in the national currency.
int CasasMoedaNota(double sequencialNota)
{
    auto nota = ConsultaDataBase(QStringLiteral(
        "select n.codigo_indice\n"
        "  from vorna_mat.nota_entrada n\n"
        " where n.sequencial_nota_entrada = :p_sequencial_nota_entrada"));
    nota->ParamByName(u"p_sequencial_nota_entrada").SetAsFloat(sequencialNota);
    return MesmoValor(PrimeiroValor(*nota), LeConfiguracao(QStringLiteral("moeda_nacional"))) ? 0 : 2;
}

constexpr int kPaisICMSIncluso = 5860;

// A digit substring of the access key as a number (the key's digits are
// checked before any part is read).
long long Parte(const QString& chave, int posicao, int tamanho)
{
    return chave.mid(posicao - 1, tamanho).toLongLong();
}

const QString kFimLinha = QStringLiteral("\r\n");

// "'E','S'" or "1, 2": the nature types a caller puts into the statement.
void ConfereListaTipos(const QString& lista)
{
    static const QRegularExpression item(QStringLiteral(R"(^\s*('[A-Za-z0-9]*'|\d+)\s*$)"));
    for (const QString& parte : lista.split(u','))
        if (!item.match(parte).hasMatch())
            throw ne::data::DataError(QStringLiteral("Lista de tipos de natureza inválida: %1").arg(lista));
}

} // namespace

TResultadoICMSItem CalculaICMSItem(const TDadosICMSItem& dados)
{
    TResultadoICMSItem r{.Aliquota = Dec(dados.Aliquota), .Reducao = Dec(dados.Reducao), .BaseICMS = Dec(dados.BaseICMS)};

    const Decimal valor = Dec(dados.ValorMercadoria) + Dec(dados.ValorDescontoItem);
    const Decimal totalNota = Dec(dados.TotalNota);
    if (dados.DescontoNota > 0)
        r.DescontoItem = Rateio(valor, totalNota, Dec(dados.DescontoNota));
    if (dados.DespesasNota > 0)
        r.DespesasItem = Rateio(valor, totalNota, Dec(dados.DespesasNota));
    if (dados.AjustaRateio == 1 && (dados.DescontoNota > 0 || dados.DespesasNota > 0))
        AjustaRestoRateio(dados, r.DescontoItem, r.DespesasItem);

    const auto calculaBase = [&](const Decimal& percentualReducao) {
        const Decimal valorBase = dados.ModalidadeBase == 1 && dados.ValorPauta > 0 ? Dec(dados.ValorPauta) : valor;
        Decimal bruto = valorBase + Dec(dados.ValorIPIBase) + r.DespesasItem + Dec(dados.ValorFrete);
        if (dados.NaoConsideraDesconto != 1)
            bruto -= r.DescontoItem;
        return Centavos(bruto - Centavos(bruto * percentualReducao / 100));
    };
    const Decimal fatorDiferimento = Decimal(1) - Dec(dados.PercentualDiferimento) / 100;
    const bool baseVazia = dados.BaseICMS == 0 || dados.AtualizaBase == 1;

    if (dados.TipoTributacao != 1 && dados.ICMSBaseInformada == 0) {
        r.Aliquota = 0;
        r.Reducao = 0;
        if (baseVazia)
            r.BaseICMS = calculaBase(0);
        if (dados.CalculaValor == 1)
            r.ValorICMS = Decimal(0);
        return r;
    }
    if (dados.TipoTributacao != 1) {  // ICMS on the base as given
        r.ValorICMS = Centavos(r.BaseICMS * r.Aliquota / 100) * fatorDiferimento;
        return r;
    }

    if (baseVazia && valor > 0)
        r.BaseICMS = calculaBase(r.Reducao);
    if (dados.CalculaValor != 1)
        return r;
    const Decimal& taxa = r.Aliquota;
    const int pais = dados.CodigoPaisEmpresa
                         ? *dados.CodigoPaisEmpresa
                         : LeConfiguracao(QStringLiteral("codigo_pais_empresa")).toInt();
    Decimal icms;
    if (pais == kPaisICMSIncluso) {
        const int casas = CasasMoedaNota(dados.SequencialNota);
        Decimal base = r.BaseICMS.Round(casas, ne::RoundingMode::HalfEven);
        icms = taxa.IsZero() ? Decimal(0) : (base / ((taxa + 100) / taxa)).Round(casas, ne::RoundingMode::HalfEven);
        base -= icms;
        r.BaseICMS = base;
    } else {
        icms = Centavos(r.BaseICMS * taxa / 100);
    }
    r.ValorICMS = icms * fatorDiferimento;
    return r;
}

void HabilitaDiferimento(const QString& cst, ne::ui::Edit& edit, int modo)
{
    if (modo == -1 && !cst.isEmpty()) {
        const QVariant diferimento = BuscaCampo(QStringLiteral("VORNA_FIS.Situacao_Tributaria"),
                                                QStringLiteral("diferimento"),
                                                QStringLiteral("codigo_situacao_tributaria"), {}, cst);
        if (diferimento.isNull())
            throw ne::data::DataError(QStringLiteral("Situação tributária %1 não cadastrada.").arg(cst));
        modo = diferimento.toInt();
    }
    if (modo == 1) {
        edit.SetEnabled(true);
        edit.SetColor(Qt::white);
    } else {
        edit.SetEnabled(false);
        // A data-aware edit zeroes its field; a plain one its text.
        auto* ligado = dynamic_cast<ne::ui::DataBound*>(&edit);
        if (ne::data::Field* campo = ligado ? ligado->Field() : nullptr)
            campo->SetAsFloat(0);
        else
            edit.SetText(QStringLiteral("0"));
        edit.SetColor(ne::ui::ColorFromName(QStringLiteral("clMenu")));
    }
}

QVariant RetornaOperacaoSTDief(const QString& tiposNatureza, const QVariant& codigoNatureza, double valorImposto)
{
    ConfereListaTipos(tiposNatureza);
    auto query = ConsultaDataBase(
        QStringLiteral(" SELECT decode(:p_valorImposto, 0, o.operacao_st_dief_sem, o.operacao_st_dief) "
                       "operacao_st_dief FROM vorna_mat.natureza_operacao o WHERE o.tipo_natureza in (") +
        tiposNatureza + QStringLiteral(") AND o.codigo_natureza_operacao = :p_codigo_natureza"));
    query->ParamByName(u"p_valorImposto").SetAsFloat(valorImposto);
    query->ParamByName(u"p_codigo_natureza").SetValue(codigoNatureza);
    return PrimeiroValor(*query);
}

bool TributacaoMonofasicaCST(const QString& cst)
{
    if (cst.size() < 3)
        return false;
    auto query = ConsultaDataBase(QStringLiteral(
        "select 1 from vorna_fis.situacao_tributaria st\n"
        " where st.codigo_situacao_tributaria = :cst\n"
        "   and nvl(st.tributacao_monofasica, 0) = 1"));
    query->ParamByName(u"cst").SetAsString(cst);
    query->Open();
    if (query->IsEmpty())
        return false;
    const int final = cst.right(2).toInt();  // 0 when not a number
    return final == 2 || final == 15 || final == 53 || final == 61;
}

int TributacaoMonofasicaProduto(const QString& tipo, double sequencialProduto)
{
    auto query = ConsultaDataBase(QStringLiteral(
        "select vorna_ven.pkg_produto_origem_combustivel.produto_tributacao_monofasica(:sequencial_produto, :tipo) "
        "monofasica from vorna.dual"));
    query->ParamByName(u"sequencial_produto").SetAsFloat(sequencialProduto);
    query->ParamByName(u"tipo").SetAsString(tipo);
    return PrimeiroValor(*query).toInt();
}

QString UnidadeTributavelProduto(double sequencialProduto)
{
    auto query = ConsultaDataBase(QStringLiteral(
        "select cf.unidade_tributavel\n"
        "  from vorna_ven.produto p\n"
        " inner join vorna_fis.classificacao_fiscal cf on cf.id_classificacao_fiscal = p.id_classificacao_fiscal\n"
        " where p.sequencial_produto = :sequencial_produto"));
    query->ParamByName(u"sequencial_produto").SetAsFloat(sequencialProduto);
    return PrimeiroValor(*query).toString();
}

void DadosCombustivelMonofasico(double& adRemICMS, double& indiceMistura, double codigoMaterial,
                                const QDateTime& dataEntrada)
{
    adRemICMS = 0;
    indiceMistura = 0;
    auto query = ConsultaDataBase(QStringLiteral(
        "select decode(m.tipo_material,'P',p.codigo_produto_anp,m.codigo_produto_anp) codigo_produto_anp,\n"
        "       c.adrem_icms,\n"
        "       decode(m.tipo_material,'P',p.indice_mistura,m.indice_mistura) indice_mistura\n"
        "  from vorna_mat.material m\n"
        " inner join vorna_ven.produto p on p.codigo_material = m.codigo_material and p.unidade = m.unidade\n"
        " inner join vorna_fis.combustiveis_trib_monofasic c on c.codigo_produto_anp = p.codigo_produto_anp\n"
        " where (c.inicio_vigencia is null or trunc(:data_entrada) >= c.inicio_vigencia)\n"
        "   and (c.fim_vigencia is null or trunc(:data_entrada) <= c.fim_vigencia)\n"
        "   and m.codigo_material = :codigo_material"));
    query->ParamByName(u"data_entrada").SetAsDateTime(dataEntrada);
    query->ParamByName(u"codigo_material").SetAsFloat(codigoMaterial);
    query->Open();
    if (query->IsEmpty())
        return;
    adRemICMS = query->FieldByName(u"ADREM_ICMS").AsFloat();
    indiceMistura = query->FieldByName(u"INDICE_MISTURA").AsFloat();
}

bool ReformaTributariaAtiva(const QDateTime& dataReferencia)
{
    try {
        auto query = ConsultaDataBase(QStringLiteral(
            "select vorna_fis.pkg_reforma_tributaria_consumo.reforma_tributaria_ativa("
            "nvl(:data_referencia,trunc(sysdate)))tributaria_ativa\r from vorna.dual"));
        ne::data::Param& data = query->ParamByName(u"data_referencia");
        data.SetDataType(ne::data::ftDateTime);
        data.SetValue(dataReferencia.isValid() ? QVariant(dataReferencia) : QVariant());
        return PrimeiroValor(*query).toInt() == 1;
    } catch (const std::exception&) {
        return false;  // the reform's rules simply do not apply
    }
}

QString RegiaoUFCliente(double codigoCliente)
{
    auto cliente = ConsultaDataBase(QStringLiteral(
        "select uf from Vorna_Fin.Cliente where codigo_cliente = :codigo_cliente"));
    cliente->ParamByName(u"codigo_cliente").SetAsFloat(codigoCliente);
    const QString uf = PrimeiroValor(*cliente).toString();
    if (uf.trimmed().isEmpty())
        return {};
    auto estado = ConsultaDataBase(QStringLiteral(
        "select codigo_regiao_uf from vorna_mat.estado where uf = :uf"));
    estado->ParamByName(u"uf").SetAsString(uf);
    return PrimeiroValor(*estado).toString();
}

void ValidaChaveAcesso(const QString& chaveAcesso, int codigoUF, const QString& cnpjCpfEmitente,
                       const QDateTime& dataEmissao, int modelo, int serie, double numero,
                       const QString& cnpjCpfAlternativo, QString& mensagem)
{
    mensagem.clear();
    if (chaveAcesso.size() != 44) {
        mensagem = QStringLiteral("Chave de Acesso deve possuir 44 dígitos") + kFimLinha;
        return;
    }
    // A key holding anything but digits (letters in the issuer's CNPJ
    // aside) has no valid check digit either, so past this point every
    // position read as a number is a digit.
    const QString digito = DigitoChaveAcesso(QStringView(chaveAcesso).left(43));
    if (digito.isEmpty() || digito != chaveAcesso.right(1)) {
        mensagem = QStringLiteral("Chave de Acesso Inválida!") + kFimLinha;
        return;
    }
    if (cnpjCpfEmitente.isEmpty())
        return;

    QString linhas;
    const auto falha = [&](const char* texto) { linhas += QString::fromUtf8(texto) + kFimLinha; };
    if (Parte(chaveAcesso, 1, 2) != codigoUF)
        falha("   Estado inválido");
    if (chaveAcesso.mid(4, 2) != dataEmissao.date().toString(QStringLiteral("MM")))
        falha("   Mês Inválido");
    if (chaveAcesso.mid(2, 2) != dataEmissao.date().toString(QStringLiteral("yy")))
        falha("   Ano Inválido");
    const QString emitenteChave = chaveAcesso.mid(6, 14);
    const auto difere = [&](const QString& documento) {
        return emitenteChave != CNPJCPF14Digitos(documento);
    };
    const long long serieChave = Parte(chaveAcesso, 23, 3);
    // Series 890 to 899 are the tax office's own issues (avulsa), made out
    // under its CNPJ and not the supplier's.
    const bool serieAvulsa = serieChave >= 890 && serieChave <= 899;
    if (difere(cnpjCpfEmitente) && (cnpjCpfAlternativo.isEmpty() || difere(cnpjCpfAlternativo)) && !serieAvulsa)
        falha("   CNPJ/CPF inválido");
    if (Parte(chaveAcesso, 21, 2) != modelo)
        falha("   Modelo inválido");
    if (serieChave != serie)
        falha("   Série inválida");
    if (double(Parte(chaveAcesso, 26, 9)) != numero)
        falha("   Número inválido");
    if (!linhas.isEmpty())
        mensagem = QStringLiteral("Divergencia entre Chave de Acesso e Informação Digitada na Nota: ") + kFimLinha +
                   linhas + QStringLiteral("Por Favor Corrija a Informação e Tente Novamente!");
}

int VerificaLiberacaoVencimento(const QString& numeroTitulo, const QString& usuario, double codigoEmpresa,
                                double codigoFornecedor, const QDateTime& dataVencimento)
{
    auto query = ConsultaDataBase(QStringLiteral(
        "select vorna_fin.pkg_titulo_pagar.LiberacaoVencimentoPagar(:codigo_empresa, :codigo_fornecedor, "
        ":numero_titulo, :usuario_liberado, :data_vencimento) liberacao from vorna.dual"));
    query->ParamByName(u"codigo_empresa").SetAsFloat(codigoEmpresa);
    query->ParamByName(u"codigo_fornecedor").SetAsFloat(codigoFornecedor);
    query->ParamByName(u"numero_titulo").SetAsString(numeroTitulo);
    query->ParamByName(u"usuario_liberado").SetAsString(usuario);
    query->ParamByName(u"data_vencimento").SetAsDateTime(dataVencimento);
    return PrimeiroValor(*query).toInt();
}

void VerificaPermissaoCTe()
{
    auto query = ConsultaDataBase(QStringLiteral(
        "Select nvl(cte_permitir_faturar,1) cte_permitir_faturar\n"
        "  from vorna_rh.funcionario\n"
        " where username = TRIM(User) "));
    if (PrimeiroValor(*query).toInt() != 0)
        return;
    ne::ui::MessageDlg(QStringLiteral("O seu Usuário não tem Permissão para Manifestar um CTe (Cadastro de "
                                      "Funcionário aba \"Permissões\" sub-aba \"CTe\". Por Favor Verifique!"),
                       ne::ui::mtWarning, ne::ui::mbOK);
    ne::Abort();
}

} // namespace ne::core
