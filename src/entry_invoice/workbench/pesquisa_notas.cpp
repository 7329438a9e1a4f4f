#include "entry_invoice/workbench/pesquisa_notas.h"

#include "core/string_utils.h"
#include "forms/criterio_sql.h"
#include "platform/util/format.h"

#include <QStringList>

namespace ne::entry_invoice {
namespace {

enum Operador { Contendo, Iniciado, Finalizado, Igual, Menor, MenorIgual, Maior, MaiorIgual, Diferente };

// The expression of each field on each tab (N the invoice, F its supplier,
// C its client, MDE the inbox row, I the multi CT-e row, plain or
// complementary, whose supplier or client is the emitter's). In the inbox, the supplier is the one whose CNPJ the document's
// issuer has, so its code is the issuer's code.
QString Expressao(AbaPesquisa aba, CampoPesquisa campo)
{
    switch (campo) {
    case CampoPesquisa::Documento:
        return aba == AbaPesquisa::NotasEntrada    ? QStringLiteral("N.NOTA_ENTRADA")
               : aba == AbaPesquisa::ImportacaoXML ? QStringLiteral("MDE.NNF")
                                                   : QStringLiteral("I.CTE_NUMERO");
    case CampoPesquisa::ChaveAcesso:
        return aba == AbaPesquisa::NotasEntrada    ? QStringLiteral("N.CHAVE_ACESSO_NFE")
               : aba == AbaPesquisa::ImportacaoXML ? QStringLiteral("MDE.CHAVE")
                                                   : QStringLiteral("I.CTE_CHAVE_ACESSO");
    case CampoPesquisa::CodigoEmitente:
        return aba == AbaPesquisa::ImportacaoXML ? QStringLiteral("F.CODIGO_FORNECEDOR")
                                                 : QStringLiteral("NVL(F.CODIGO_FORNECEDOR, C.CODIGO_CLIENTE)");
    case CampoPesquisa::CpfCnpjEmitente:
        return aba == AbaPesquisa::NotasEntrada    ? QStringLiteral("NVL(F.CGC, C.CGC)")
               : aba == AbaPesquisa::ImportacaoXML ? QStringLiteral("MDE.CNPJ_EMITENTE")
                                                   : QStringLiteral("NVL(F.CGC, C.CGC)");
    case CampoPesquisa::NomeEmitente:
        // Names are stored in mixed case; the typed content is upper case.
        return aba == AbaPesquisa::ImportacaoXML
                   ? QStringLiteral("UPPER(MDE.NOME_EMITENTE)")
                   : aba == AbaPesquisa::NotasEntrada
                   ? QStringLiteral("UPPER(DECODE(F.CODIGO_FORNECEDOR, NULL, C.RAZAO_SOCIAL, F.RAZAO_SOCIAL))")
                   : QStringLiteral("UPPER(NVL(F.RAZAO_SOCIAL, C.RAZAO_SOCIAL))");
    }
    return {};
}

QString ConteudoInvalido(int campo)
{
    return QStringLiteral("Conteúdo digitado é inválido para pesquisar o campo \"") + CamposPesquisa().at(campo) +
           QStringLiteral("\".");
}

} // namespace

const QStringList& CamposPesquisa()
{
    static const QStringList campos = {QStringLiteral("Documento"), QStringLiteral("Chave de Acesso"),
                                       QStringLiteral("Código Emitente"), QStringLiteral("CPF/CNPJ Emitente"),
                                       QStringLiteral("Nome Emitente")};
    return campos;
}

const QStringList& OperadoresPesquisa()
{
    static const QStringList operadores = {QStringLiteral("Contendo"), QStringLiteral("Iniciado"),
                                           QStringLiteral("Finalizado"), QStringLiteral("="),
                                           QStringLiteral("<"), QStringLiteral("<="),
                                           QStringLiteral(">"), QStringLiteral(">="),
                                           QStringLiteral("<>")};
    return operadores;
}

std::optional<CondicaoPesquisa> MontaCondicaoPesquisa(AbaPesquisa aba, int campoIndice, int operador,
                                                      const QString& conteudo)
{
    QString texto = conteudo.trimmed();
    if (texto.isEmpty())
        return std::nullopt;
    if (campoIndice < 0 || campoIndice >= CamposPesquisa().size())
        campoIndice = 0;
    if (operador < 0 || operador >= OperadoresPesquisa().size())
        operador = Igual;
    // The database keeps no NUL character, so nothing could match it; a
    // pasted one is invisible, hence the message says what to remove.
    if (texto.contains(QChar(u'\0')))
        throw EConteudoInvalido((ConteudoInvalido(campoIndice) +
                                 QStringLiteral(" O texto contém o caractere nulo (código 0), que não pode ser "
                                                "pesquisado; apague o conteúdo e digite-o novamente."))
                                    .toStdString());
    const auto campo = CampoPesquisa(campoIndice);
    const bool numerico = campo == CampoPesquisa::Documento || campo == CampoPesquisa::CodigoEmitente;
    QVariant numero;
    if (numerico) {
        double valor = 0;
        if (!ne::TryStrToFloat(texto, valor))
            throw EConteudoInvalido(ConteudoInvalido(campoIndice).toStdString());
        numero = valor;
    }
    QString expressao = Expressao(aba, campo);
    if (campo == CampoPesquisa::ChaveAcesso || campo == CampoPesquisa::CpfCnpjEmitente) {
        // A CNPJ (and the key that carries it) may hold letters: only the
        // mask goes, and the register's CNPJ is compared without its own.
        // Neither is ever without a digit: letters alone are refused.
        texto = core::DocumentoSemMascara(texto);
        if (core::SomenteNumeros(texto).isEmpty())
            throw EConteudoInvalido(ConteudoInvalido(campoIndice).toStdString());
        if (campo == CampoPesquisa::CpfCnpjEmitente && aba != AbaPesquisa::ImportacaoXML)
            expressao = core::DocumentoSemMascaraSql(expressao);
    }
    CondicaoPesquisa condicao;
    if (operador <= Finalizado) {
        const QString padrao = forms::EscapaLike(texto);
        condicao.valor = operador == Contendo  ? u'%' + padrao + u'%'
                         : operador == Iniciado ? padrao + u'%'
                                                : u'%' + padrao;
        if (numerico)
            expressao = QStringLiteral("TO_CHAR(") + expressao + u')';
        condicao.sql = QStringLiteral(" AND ") + expressao + QStringLiteral(" LIKE :PESQUISA ESCAPE '\\'");
    } else {
        condicao.valor = numerico ? numero : QVariant(texto);
        condicao.sql = QStringLiteral(" AND ") + expressao + u' ' + OperadoresPesquisa().at(operador) +
                       QStringLiteral(" :PESQUISA");
    }
    return condicao;
}

} // namespace ne::entry_invoice
