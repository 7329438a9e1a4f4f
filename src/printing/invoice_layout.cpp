#include "printing/invoice_layout.h"

#include "printing/amount_in_words.h"
#include "printing/layout_queries.h"

#include "core/module_roads.h"
#include "core/road_registry.h"
#include "core/routine_query.h"
#include "core/string_utils.h"
#include "core/u_vorna_desktop.h"

#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/report/report.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

#include <QRegularExpression>

#include <memory>

namespace ne::printing {

namespace {

using Query = data::Query;

// The counterpart's part of the invoice query: its joins, and its name and
// address columns.
QString ContraparteSql(Contraparte contraparte)
{
    const QString entidade = QStringLiteral(R"(
  JOIN VORNA_VEN.ENTIDADE E ON E.ID_ENTIDADE = %1.ID_ENTIDADE
  LEFT JOIN VORNA_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = NE.ID_PROPRIEDADE_RURAL
  LEFT JOIN VORNA_FIN.CEP CEP ON CEP.CEP = PR.CEP
  LEFT JOIN VORNA_FIN.CIDADE C ON C.CODIGO_CIDADE = CEP.CODIGO_CIDADE)");
    if (contraparte == Contraparte::ClienteDaNota)
        return QStringLiteral("\n  JOIN VORNA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = NE.CODIGO_CLIENTE") +
               entidade.arg(QStringLiteral("CL"));
    return QStringLiteral("\n  JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = NE.CODIGO_FORNECEDOR") +
           entidade.arg(QStringLiteral("F"));
}

// The invoice with its supplier (the entity, or the rural property the
// invoice names), carrier, nature of operation and tax totals.
QString SqlNotaFornecedor(const LayoutNota& layout)
{
    return QStringLiteral(R"(SELECT %1 NE.SEQUENCIAL_NOTA_ENTRADA, NE.NOTA_ENTRADA, NE.CODIGO_FORNECEDOR, NE.CODIGO_EMPRESA,
  NE.ESPECIE, NE.SERIE, NE.TOTAL_PRODUTOS, NE.VALOR_TOTAL, NE.FRETE, NE.OBSERVACOES, NE.DESPESAS_ACESSORIAS,
  NE.USO_INTERNO, NE.ESPECIE_VOLUMES, NE.PESO_BRUTO, NE.PESO_LIQUIDO, NE.DESCONTOS DESCONTO,
  TO_CHAR(NE.DATA_EMISSAO, 'DD/MM/YYYY') DATA_EMISSAO, TO_CHAR(NE.DATA_ENTRADA, 'DD/MM/YYYY') DATA_ENTRADA,
  TO_CHAR(SYSDATE, 'HH24:MI:SS') HORA_ENTRADA,
  E.TIPO_ENTIDADE TIPO_PESSOA, E.ID_ENTIDADE, E.REGIME_ESPECIAL, E.FONE FONE_FORNECEDOR,
  TO_CHAR(E.CODIGO_ENTIDADE, '00000000') || ' - ' || E.NOME RAZAO_SOCIAL_FORNECEDOR,
  REPLACE(REPLACE(REPLACE(E.CPF_CNPJ, '.', ''), '-', ''), '/', '') CGC_FORNECEDOR,
  NVL(PR.INSCRICAO_PRODUTOR, E.RG_INSCRICAO) IE_FORNECEDOR,
  NVL(PR.DESCRICAO, E.ENDERECO || ' ' || E.NUMERO) ENDERECO_FORNECEDOR,
  NVL(PR.BAIRRO, E.BAIRRO) BAIRRO_FORNECEDOR, NVL(PR.CEP, E.CEP) CEP_FORNECEDOR,
  NVL(C.NOME, E.CIDADE) CIDADE_FORNECEDOR, NVL(C.UF, E.UF) UF_FORNECEDOR,
  EMP.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA, SUBSTR(CAT.DESCRICAO, 1, 40) NOME_CATEGORIA, CAT.FRETE EH_FRETE,
  NVL(T.RAZAO_SOCIAL, 'O Mesmo') RAZAO_SOCIAL_TRANSPORTADORA, T.CGC CGC_TRANSPORTADORA,
  T.INSCRICAO_ESTADUAL IE_TRANSPORTADORA, T.BAIRRO BAIRRO_TRANSPORTADORA, T.CIDADE CIDADE_TRANSPORTADORA,
  T.UF UF_TRANSPORTADORA, T.ENDERECO || ' ' || T.NUMERO ENDERECO_TRANSPORTADORA,
  (SELECT SUM(QI.QUANTIDADE_UND) FROM VORNA_MAT.ITEM_ENTRADA QI
    WHERE QI.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA) QUANTIDADE_VOLUMES,
  NVL(T.PLACA_VEICULO, NVL(NE.PLACA_VEICULO, 'DVS')) PLACA_CAMINHAO,
  CASE WHEN T.RAZAO_SOCIAL = 'PROPRIO' THEN 1 ELSE 2 END TIPO_FRETE,
  VORNA_MAT.F_NATUREZA_OPERACAO(NE.SEQUENCIAL_NOTA_ENTRADA) CODIGO_NATUREZA_OPERACAO,
  NAT.NOME DESCRICAO_NATUREZA_OPERACAO,
  VORNA_MAT.F_BASE_ICMS(NE.SEQUENCIAL_NOTA_ENTRADA) BASE_CALCULO_ICMS,
  VORNA_MAT.F_VALOR_ICMS(NE.SEQUENCIAL_NOTA_ENTRADA) VALOR_ICMS,
  VORNA_MAT.F_VALOR_IPI(NE.SEQUENCIAL_NOTA_ENTRADA) VALOR_IPI
FROM VORNA_MAT.NOTA_ENTRADA NE
  JOIN VORNA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = NE.CODIGO_EMPRESA
  JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA CAT ON CAT.SEQUENCIAL_CATEGORIA_ENTRADA = NE.SEQUENCIAL_CATEGORIA_ENTRADA%2
  LEFT JOIN VORNA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = NE.SEQUENCIAL_TRANSPORTADORA
  LEFT JOIN VORNA_MAT.NATUREZA_OPERACAO NAT
    ON NAT.CODIGO_NATUREZA_OPERACAO = VORNA_MAT.NATUREZA_DEVOLUCAO(NE.SEQUENCIAL_NOTA_ENTRADA)
WHERE NE.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA)")
        .arg(layout.tag, ContraparteSql(layout.contraparte));
}

// The invoice with the client and carrier the caller names: the carrier is
// the invoice's own, or the caller's when the invoice has none. The dates
// print as the day alone: an entry time would run past the right edge of
// the narrow client form.
QString SqlNotaClienteDoDono(const LayoutNota& layout)
{
    return QStringLiteral(R"(SELECT %1 NE.SEQUENCIAL_NOTA_ENTRADA, NE.NOTA_ENTRADA, NE.CODIGO_FORNECEDOR, NE.CODIGO_EMPRESA,
  NE.ESPECIE, NE.SERIE, NE.TOTAL_PRODUTOS, NE.VALOR_TOTAL, NE.FRETE, NE.DESPESAS_ACESSORIAS, NE.USO_INTERNO,
  NE.ESPECIE_VOLUMES, NE.SITUACAO, NE.PESO_BRUTO, NE.PESO_LIQUIDO, NE.DESCONTOS DESCONTO,
  TO_CHAR(NE.DATA_EMISSAO, 'DD/MM/YYYY') DATA_EMISSAO, TO_CHAR(NE.DATA_ENTRADA, 'DD/MM/YYYY') DATA_ENTRADA,
  NE.OBSERVACOES OBSERVACOES_CORPO, NE.OBSERVACOES OBSERVACAO_NOTA,
  NVL(T.RAZAO_SOCIAL, 'O Mesmo') RAZAO_SOCIAL_TRANSPORTADORA, T.UF UF_TRANSPORTADORA, T.CGC CGC_TRANSPORTADORA,
  T.BAIRRO BAIRRO_TRANSPORTADORA, T.CIDADE CIDADE_TRANSPORTADORA, T.INSCRICAO_ESTADUAL IE_TRANSPORTADORA,
  T.ENDERECO || ' ' || T.NUMERO ENDERECO_TRANSPORTADORA,
  (SELECT SUM(QI.QUANTIDADE_UND) FROM VORNA_MAT.ITEM_ENTRADA QI
    WHERE QI.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA) QUANTIDADE_VOLUMES,
  '2' TIPO_FRETE,
  CL.CODIGO_CLIENTE, CL.NOME_FANTAZIA, CL.TIPO_PESSOA, CL.RAZAO_SOCIAL RAZAO_SOCIAL_CLIENTE,
  CL.BAIRRO BAIRRO_CLIENTE, CL.CIDADE CIDADE_CLIENTE, CL.CGC CGC_CLIENTE, CL.FONE FONE_CLIENTE, CL.FAX FAX_CLIENTE,
  CL.ENDERECO || ' ' || CL.NUMERO ENDERECO_CLIENTE,
  CASE WHEN CL.UF = 'EX' THEN NULL ELSE CL.INSCRICAO_ESTADUAL END IE_CLIENTE,
  CASE WHEN CL.UF = 'EX' THEN NULL ELSE CL.CEP END CEP_CLIENTE,
  CASE WHEN CL.UF = 'EX' THEN NULL ELSE CL.UF END UF_CLIENTE,
  VORNA_MAT.F_NATUREZA_OPERACAO(NE.SEQUENCIAL_NOTA_ENTRADA) CODIGO_NATUREZA_OPERACAO,
  NAT.NOME DESCRICAO_NATUREZA_OPERACAO,
  VORNA_MAT.F_ALIQUOTA_ICMS(NE.SEQUENCIAL_NOTA_ENTRADA) ALIQUOTA_ICMS,
  VORNA_MAT.F_BASE_ICMS(NE.SEQUENCIAL_NOTA_ENTRADA) BASE_ICMS,
  VORNA_MAT.F_VALOR_ICMS(NE.SEQUENCIAL_NOTA_ENTRADA) VALOR_ICMS,
  VORNA_MAT.F_VALOR_IPI(NE.SEQUENCIAL_NOTA_ENTRADA) VALOR_IPI
FROM VORNA_MAT.NOTA_ENTRADA NE
  JOIN VORNA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = :CODIGO_CLIENTE
  JOIN VORNA_VEN.TRANSPORTADORA T
    ON T.SEQUENCIAL_TRANSPORTADORA = NE.SEQUENCIAL_TRANSPORTADORA
    OR (NE.SEQUENCIAL_TRANSPORTADORA IS NULL AND T.SEQUENCIAL_TRANSPORTADORA = :TRANSPORTADORA)
  LEFT JOIN VORNA_MAT.NATUREZA_OPERACAO NAT
    ON NAT.CODIGO_NATUREZA_OPERACAO = VORNA_MAT.NATUREZA_DEVOLUCAO(NE.SEQUENCIAL_NOTA_ENTRADA)
WHERE NE.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA)")
        .arg(layout.tag);
}

// The items in order of material name; the classification is the
// material's, or the product's for the layouts whose counterpart is a client.
QString SqlItens(const LayoutNota& layout)
{
    const bool doProduto = layout.contraparte == Contraparte::ClienteDoDono;
    return QStringLiteral(R"(SELECT %1 I.QUANTIDADE_UND, I.UNIDADE_ENTRADA, I.%2 VALOR_UNITARIO, I.VALOR_TOTAL,
  I.CODIGO_MATERIAL, NVL(I.DETALHES, M.NOME) DESCRICAO, C.CODIGO_NCM, C.CODIGO_CLASSIFICACAO,
  I.CODIGO_SITUACAO_TRIBUTARIA, 0 DESCONTO, I.ICMS ALIQUOTA_ICMS
FROM VORNA_MAT.ITEM_ENTRADA I
  JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL%3
WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
ORDER BY M.NOME, I.SEQUENCIAL_ITEM_ENTRADA)")
        .arg(layout.tag,
             layout.valorUnitarioDoItem ? QStringLiteral("VALOR_UNITARIO") : QStringLiteral("VALOR_UNITARIO_ITEM"),
             doProduto ? QStringLiteral("\n  LEFT JOIN VORNA_VEN.PRODUTO P ON P.CODIGO_MATERIAL = I.CODIGO_MATERIAL"
                                        "\n  LEFT JOIN VORNA_FIS.CLASSIFICACAO_FISCAL C"
                                        " ON C.ID_CLASSIFICACAO_FISCAL = P.ID_CLASSIFICACAO_FISCAL")
                       : QStringLiteral("\n  LEFT JOIN VORNA_FIS.CLASSIFICACAO_FISCAL C"
                                        " ON C.ID_CLASSIFICACAO_FISCAL = M.ID_CLASSIFICACAO_FISCAL"));
}

const QString kSqlTitulos = QStringLiteral(R"(SELECT TP.NUMERO_TITULO, TO_CHAR(TP.DATA_VENCIMENTO, 'DD/MM/YYYY') DATA_VENCIMENTO, TP.VALOR
FROM VORNA_FIN.TITULO_PAGAR TP
  JOIN VORNA_MAT.NOTA_ENTRADA NE ON NE.SEQUENCIAL_NOTA_ENTRADA = TP.SEQUENCIAL_NOTA_ENTRADA
  JOIN VORNA_FIN.ESPECIE_TITULO ET ON ET.SEQUENCIAL_ESPECIE_TITULO = TP.SEQUENCIAL_ESPECIE_TITULO
WHERE ET.CODIGO_ESPECIE = 'TIT' AND TP.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
ORDER BY TP.SEQUENCIAL_TITULO_PAGAR)");

} // namespace

std::unique_ptr<Query> AbreComChave(const QString& sql, double chave)
{
    auto query = core::ConsultaDataBase(sql);
    query->ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chave);
    return query;
}

std::unique_ptr<Query> AbreItensDoLayout(const LayoutNota& layout, double chave)
{
    auto itens = AbreComChave(SqlItens(layout), chave);
    itens->Open();
    return itens;
}

std::unique_ptr<Query> AbreNotaDoLayout(const LayoutNota& layout, QObject* owner, double chave)
{
    if (layout.contraparte != Contraparte::ClienteDoDono) {
        auto query = AbreComChave(SqlNotaFornecedor(layout), chave);
        query->Open();
        return query;
    }
    const NotaDoDono dono = LeNotaDoDono(owner);
    auto query = AbreComChave(SqlNotaClienteDoDono(layout), chave);
    query->ParamByName(u"CODIGO_CLIENTE").SetAsFloat(dono.codigoCliente);
    query->ParamByName(u"TRANSPORTADORA").SetAsFloat(dono.sequencialTransportadora);
    query->Open();
    return query;
}

namespace {

// An invoice the layout finds nothing of: a key of no invoice prints
// nothing, as before; a stored invoice without the counterpart the form
// prints is refused with the reason, before any page or file is begun.
void RecusaNotaSemContraparte(const LayoutNota& layout, double chave)
{
    auto existe = AbreComChave(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA "
                                              "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
                               chave);
    if (core::PrimeiroValor(*existe).toInt() == 0)
        ne::Abort();
    QString falta;
    switch (layout.contraparte) {
    case Contraparte::ClienteDaNota:
        falta = QStringLiteral("não tem cliente com cadastro de entidade, e este layout imprime o formulário de uma "
                               "nota de cliente (devolução)");
        break;
    case Contraparte::FornecedorDaNota:
        falta = QStringLiteral("não tem fornecedor com cadastro de entidade");
        break;
    case Contraparte::ClienteDoDono:
        falta = QStringLiteral("não tem o cliente ou a transportadora da nota posicionada com cadastro");
        break;
    }
    throw report::EReportError(
        QStringLiteral("A nota de entrada %1 %2: nada foi impresso.").arg(QString::number(chave, 'f', 0), falta));
}

} // namespace

Fonte::Fonte(const data::DataSet& linha, QVariantMap proprios) : linha_(linha), proprios_(std::move(proprios)) {}

QString Fonte::Texto(const char* campo) const
{
    const QString nome = QString::fromLatin1(campo);
    if (proprios_.contains(nome))
        return proprios_.value(nome).toString();
    return linha_.FieldByName(nome).AsString();
}

double Fonte::Numero(const char* campo) const
{
    const QString nome = QString::fromLatin1(campo);
    if (proprios_.contains(nome))
        return proprios_.value(nome).toDouble();
    return linha_.FieldByName(nome).AsFloat();
}

bool Fonte::Nulo(const char* campo) const
{
    const QString nome = QString::fromLatin1(campo);
    if (proprios_.contains(nome))
        return proprios_.value(nome).isNull();
    return linha_.FieldByName(nome).IsNull();
}

void EscreveObservacao(ITextPrintEngine& motor, const Observacao& observacao, const Fonte& nota, int ultimaLinhaItens)
{
    const QString texto = nota.Texto(observacao.campo);
    if (observacao.forma == Observacao::Forma::LinhasFixas) {
        std::vector<QString> fatias =
            Fatias(observacao.emUmaLinha ? core::TextoEmUmaLinha(texto) : texto, observacao.largura, observacao.fatias);
        fatias.back() = fatias.back().trimmed();
        for (std::size_t i = 0; i < fatias.size(); ++i)
            motor.Imp(observacao.primeiraLinha + static_cast<int>(i), observacao.coluna, fatias[i]);
        return;
    }
    const QStringList linhas = texto.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (linhas.size() == 1 && linhas.front().isEmpty())
        return;
    for (qsizetype i = 0; i < linhas.size(); ++i)
        motor.Imp(ultimaLinhaItens + 1 + static_cast<int>(i), observacao.coluna, linhas[i]);
}

namespace {

// The text of a field as the form shows it; nullopt when nothing is written.
std::optional<QString> TextoDoCampo(const Campo& campo, const Fonte& fonte)
{
    if (!campo.campo)
        return QString::fromUtf8(campo.fixo);
    auto numero = [&](auto&& formata) -> std::optional<QString> {
        const double valor = fonte.Numero(campo.campo);
        if (campo.soPositivo && valor <= 0)
            return std::nullopt;
        return formata(valor);
    };
    QString texto;
    switch (campo.formato) {
    case Formato::Texto: texto = fonte.Texto(campo.campo); break;
    case Formato::SeHouver:
        texto = fonte.Texto(campo.campo);
        if (texto.isEmpty())
            return std::nullopt;
        break;
    case Formato::SemAcentos: texto = core::RemoveAcentos(fonte.Texto(campo.campo)); break;
    case Formato::Direita5: texto = core::EspacosEsquerda(fonte.Texto(campo.campo), 5); break;
    case Formato::CnpjCpf: texto = MascaraCnpjCpf(fonte.Texto(campo.campo)); break;
    case Formato::Valor: return numero([](double v) { return Valor(v); });
    case Formato::Valor10: return numero([](double v) { return ValorDireita(v, 10); });
    case Formato::Valor7: return numero([](double v) { return ValorDireita(v, 7); });
    case Formato::Quantidade: return numero([](double v) { return Quantidade(v); });
    case Formato::Quantidade10:
        return numero([](double v) { return core::EspacosEsquerda(ne::FormatFloat(u"#,##0.00", v), 10); });
    case Formato::Aliquota: return numero([](double v) { return Aliquota(v); });
    case Formato::Aliquota2: return numero([](double v) { return ne::FormatFloat(u"##0.00", v); });
    case Formato::AliquotaInteira: return numero([](double v) { return ne::FormatFloat(u"#0", v); });
    case Formato::Numero6: return numero([](double v) { return NumeroNota(v); });
    case Formato::Mascara: {
        const std::optional<QString> formatado =
            numero([&](double v) { return ne::FormatFloat(QString::fromLatin1(campo.mascara), v); });
        if (!formatado)
            return std::nullopt;
        texto = *formatado;
        break;
    }
    case Formato::Percentual:
        texto = fonte.Nulo(campo.campo) ? ne::FormatFloat(QString::fromLatin1(campo.mascara), 0)
                                        : ne::FormatFloat(u"0", fonte.Numero(campo.campo)) + u'%';
        break;
    }
    if (campo.corte > 0)
        texto = texto.left(campo.corte);
    return campo.direita > 0 ? core::EspacosEsquerda(texto, campo.direita) : texto;
}

void Escreve(ITextPrintEngine& motor, int linha, int coluna, const QString& texto, report::TiposFonte estilo)
{
    if (estilo)
        motor.ImpF(linha, coluna, texto, estilo);
    else
        motor.Imp(linha, coluna, texto);
}

} // namespace

void EscreveCampo(ITextPrintEngine& motor, const Campo& campo, int linha, const Fonte& fonte)
{
    if (const std::optional<QString> texto = TextoDoCampo(campo, fonte))
        Escreve(motor, linha, campo.coluna, *texto, campo.estilo);
}

void EscreveCampos(ITextPrintEngine& motor, const std::vector<Campo>& campos, const Fonte& fonte)
{
    for (const Campo& campo : campos)
        EscreveCampo(motor, campo, campo.linha, fonte);
}

namespace {

// One invoice row on the page.
class Composicao {
public:
    Composicao(const LayoutNota& layout, ITextPrintEngine& motor, const data::DataSet& nota, double chave)
        : layout_(layout),
          motor_(motor),
          nota_(nota, layout.valoresProprios ? layout.valoresProprios(nota) : QVariantMap()),
          chave_(chave)
    {
    }

    void Compoe()
    {
        EscreveCampos(motor_, layout_.cabecalho, nota_);
        const int ultimaLinhaExtenso = EscreveExtenso();
        EscreveTitulos(ultimaLinhaExtenso);

        auto itens = AbreItensDoLayout(layout_, chave_);
        const int quantidadeItens = EscreveItens(*itens, layout_.itens);
        const int ultimaLinhaItens = layout_.itens.linhaAntes + quantidadeItens;
        if (layout_.observacao.forma == Observacao::Forma::FatiasAposItens) {
            VerificaLimiteItens(quantidadeItens + EscreveFatiasAposItens(ultimaLinhaItens), layout_.limite);
        } else {
            VerificaLimiteItens(quantidadeItens, layout_.limite);
            EscreveObservacao(motor_, layout_.observacao, nota_, ultimaLinhaItens);
        }
        EscreveCampos(motor_, layout_.rodape, nota_);
        if (layout_.segundaLista)
            EscreveItens(*itens, *layout_.segundaLista);
    }

private:
    QString TextoObservacao() const
    {
        const QString texto = nota_.Texto(layout_.observacao.campo);
        return layout_.observacao.emUmaLinha ? core::TextoEmUmaLinha(texto) : texto;
    }

    // The last line written (the first line when nothing is).
    int EscreveExtenso()
    {
        const Extenso& extenso = layout_.extenso;
        if (extenso.fatias == 0)
            return extenso.linha;
        const QString texto = ValorPorExtenso(nota_.Numero("VALOR_TOTAL")).toUpper();
        int linha = extenso.linha;
        int ultima = extenso.linha;
        for (const QString& fatia : Fatias(texto, extenso.largura, extenso.fatias)) {
            if (fatia.isEmpty())
                continue;
            motor_.Imp(linha, extenso.coluna, core::RemoveAcentos(fatia));
            ultima = linha++;
        }
        return ultima;
    }

    void EscreveTitulos(int ultimaLinhaExtenso)
    {
        const Titulos& titulos = layout_.titulos;
        if (titulos.forma == Titulos::Forma::Nenhum)
            return;
        auto query = AbreComChave(kSqlTitulos, chave_);
        query->Open();
        auto numero = [&] { return query->FieldByName(u"NUMERO_TITULO").AsString(); };
        auto vencimento = [&] { return query->FieldByName(u"DATA_VENCIMENTO").AsString(); };
        auto valor = [&] { return query->FieldByName(u"VALOR").AsFloat(); };
        int linha = titulos.linha;
        int coluna = titulos.coluna;
        QString corrido;
        for (std::size_t i = 0; !query->Eof(); query->Next(), ++i) {
            switch (titulos.forma) {
            case Titulos::Forma::Posicoes: {
                if (i >= titulos.posicoes.size())
                    break;
                const PosicaoTitulo& posicao = titulos.posicoes[i];
                const int l = posicao.linha + (titulos.abaixoDoExtenso ? ultimaLinhaExtenso : 0);
                motor_.Imp(l, posicao.colunaNumero, numero());
                motor_.Imp(l, posicao.colunaVencimento, vencimento());
                motor_.Imp(l, posicao.colunaValor, ValorDireita(valor()));
                break;
            }
            case Titulos::Forma::LadoALado: {
                const QString texto = numero() + QStringLiteral("  ") + vencimento() + QStringLiteral("  ") + Valor(valor());
                if (coluna + texto.size() > titulos.margem) {
                    ++linha;
                    coluna = 1;
                }
                motor_.Imp(linha, coluna, texto);
                coluna += static_cast<int>(texto.size()) + 9;
                break;
            }
            case Titulos::Forma::TextoCorrido:
                corrido += numero() + QStringLiteral(" - ") + vencimento() + QStringLiteral(" - ") + Valor(valor());
                break;
            case Titulos::Forma::Nenhum: break;
            }
        }
        if (titulos.forma == Titulos::Forma::TextoCorrido)
            motor_.Imp(titulos.linha, titulos.coluna, corrido);
    }

    // The number of items.
    int EscreveItens(data::DataSet& itens, const Itens& bloco)
    {
        int linha = bloco.linhaAntes;
        int quantidade = 0;
        const Fonte item(itens);
        for (itens.First(); !itens.Eof(); itens.Next()) {
            ++linha;
            ++quantidade;
            for (const Campo& coluna : bloco.colunas)
                EscreveCampo(motor_, coluna, linha, item);
        }
        return quantidade;
    }

    // The number of slices written.
    int EscreveFatiasAposItens(int ultimaLinhaItens)
    {
        const Observacao& observacao = layout_.observacao;
        int linha = ultimaLinhaItens + 1 + observacao.linhasEmBranco;
        int escritas = 0;
        for (const QString& fatia : Fatias(TextoObservacao(), observacao.largura, observacao.fatias)) {
            if (fatia.isEmpty())
                continue;
            motor_.Imp(linha++, observacao.coluna, fatia);
            ++escritas;
        }
        return escritas;
    }

    const LayoutNota& layout_;
    ITextPrintEngine& motor_;
    const Fonte nota_;
    const double chave_;
};

class LayoutTabelado : public core::ILayoutImpressao {
public:
    explicit LayoutTabelado(const LayoutNota& (*descricao)()) : descricao_(descricao) {}
    void Imprime(QObject* owner, void* printEngine, double sequencialNotaEntrada) override
    {
        ImprimeLayout(descricao_(), owner, printEngine, sequencialNotaEntrada);
    }

private:
    const LayoutNota& (*descricao_)();
};

} // namespace

std::vector<Campo> Totais(int linhaIcms, int linhaFrete, const std::array<int, 5>& colunas)
{
    using enum Formato;
    const auto [c1, c2, c3, c4, c5] = colunas;
    return {{linhaIcms, c1, "BASE_CALCULO_ICMS", Valor},
            {linhaIcms, c2, "VALOR_ICMS", Valor},
            Fixo(linhaIcms, c3, "0,00"),
            Fixo(linhaIcms, c4, "0,00"),
            {linhaIcms, c5, "TOTAL_PRODUTOS", Valor10},
            {linhaFrete, c1, "FRETE", Valor},
            Fixo(linhaFrete, c2, "0,00"),
            Fixo(linhaFrete, c3, "0,00"),
            {linhaFrete, c4, "VALOR_IPI", Valor},
            {linhaFrete, c5, "VALOR_TOTAL", Valor10}};
}

std::vector<Campo> ColunasItem(const std::array<int, 7>& colunas)
{
    using enum Formato;
    const auto [codigo, descricao, unidade, quantidade, unitario, total, aliquota] = colunas;
    return {{0, codigo, "CODIGO_MATERIAL"},
            {0, descricao, "DESCRICAO", Texto, 0, 40},
            {0, unidade, "UNIDADE_ENTRADA"},
            SePositivo(quantidade, "QUANTIDADE_UND", Quantidade),
            SePositivo(unitario, "VALOR_UNITARIO", Valor10),
            SePositivo(total, "VALOR_TOTAL", Valor10),
            SePositivo(aliquota, "ALIQUOTA_ICMS", Aliquota)};
}

std::vector<Campo> Transportadora(const LinhaTransportadora& nome, const LinhaTransportadora& endereco,
                                  const LinhaTransportadora& volumes)
{
    using enum Formato;
    return {{nome.linha, nome.colunas[0], "RAZAO_SOCIAL_TRANSPORTADORA"},
            {nome.linha, nome.colunas[1], "TIPO_FRETE"},
            {nome.linha, nome.colunas[2], "PLACA_CAMINHAO", Texto, report::comp12},
            {nome.linha, nome.colunas[3], "CGC_TRANSPORTADORA", CnpjCpf},
            {endereco.linha, endereco.colunas[0], "ENDERECO_TRANSPORTADORA"},
            {endereco.linha, endereco.colunas[1], "CIDADE_TRANSPORTADORA"},
            {endereco.linha, endereco.colunas[2], "UF_TRANSPORTADORA"},
            {endereco.linha, endereco.colunas[3], "IE_TRANSPORTADORA"},
            {volumes.linha, volumes.colunas[0], "QUANTIDADE_VOLUMES"},
            {volumes.linha, volumes.colunas[1], "ESPECIE_VOLUMES"},
            {volumes.linha, volumes.colunas[2], "PESO_BRUTO", Valor10},
            {volumes.linha, volumes.colunas[3], "PESO_LIQUIDO", Valor10}};
}

std::vector<Campo> Estrelas(const char* texto, std::initializer_list<std::pair<int, int>> posicoes)
{
    std::vector<Campo> campos;
    for (const auto& [linha, coluna] : posicoes)
        campos.push_back(Fixo(linha, coluna, texto));
    return campos;
}

std::vector<Campo> Junta(std::vector<Campo> primeiros, std::initializer_list<Campo> seguintes)
{
    primeiros.insert(primeiros.end(), seguintes);
    return primeiros;
}

std::vector<Campo> Junta(std::vector<Campo> primeiros, const std::vector<Campo>& seguintes)
{
    primeiros.insert(primeiros.end(), seguintes.begin(), seguintes.end());
    return primeiros;
}

void ImprimeLayout(const LayoutNota& layout, QObject* owner, void* printEngine, double sequencialNotaEntrada)
{
    if (layout.continuacao) {
        ImprimeContinuo(layout, owner, printEngine, sequencialNotaEntrada);
        return;
    }
    ITextPrintEngine& motor = MotorImpressao(printEngine);
    if (!layout.rotas.empty())
        RoteiaPorEmpresa(layout.rotas, owner, printEngine, sequencialNotaEntrada);
    std::unique_ptr<Query> nota = AbreNotaDoLayout(layout, owner, sequencialNotaEntrada);
    if (nota->Eof())
        RecusaNotaSemContraparte(layout, sequencialNotaEntrada);
    ImprimeSemDeixarTrabalhoAberto(motor, [&] {
        ConfiguraEAbre(motor, layout.motor);
        if (layout.setupAposAbrir && !motor.Setup())
            ne::Abort();
        for (; !nota->Eof(); nota->Next()) {
            Composicao(layout, motor, *nota, sequencialNotaEntrada).Compoe();
            FechaPagina(motor);
            MarcaNotaImpressa(sequencialNotaEntrada, layout.tag);
        }
    });
}

RegistroLayout::RegistroLayout(const QString& rotina, const LayoutNota& (*descricao)())
{
    core::Road<core::ILayoutImpressao>::Register(std::make_shared<LayoutTabelado>(descricao), rotina);
}

} // namespace ne::printing
