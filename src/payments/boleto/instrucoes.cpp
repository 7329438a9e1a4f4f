#include "payments/boleto/instrucoes.h"

#include "payments/boleto_campos.h"
#include "platform/util/format.h"

namespace ne::payments::boleto {
namespace {

QString Valor(const Decimal& valor)
{
    return FormatFloat(u"####0.00", valor);
}

QString ValorComMilhar(const Decimal& valor)
{
    return FormatFloat(u"#,##0.00", valor);
}

// The date of a text as the selection writes it (dd/mm/yyyy, or the ISO
// form of a date column); null when it reads as neither.
QDate LeData(const QString& texto)
{
    const QString data = texto.trimmed();
    QDate lida = QDate::fromString(data.left(10), QStringLiteral("dd/MM/yyyy"));
    if (!lida.isValid())
        lida = QDate::fromString(data.left(10), Qt::ISODate);
    return lida;
}

QString SubstituiData(const QString& marcador, const QString& data, const QString& texto)
{
    if (data.trimmed().isEmpty())
        return QString(texto).replace(marcador, QString());
    const QDate lida = LeData(data);
    if (!lida.isValid())
        return texto;
    return QString(texto).replace(marcador, lida.toString(QStringLiteral("dd/MM/yyyy")));
}

QString Substituida(const DadosInstrucoes& dados, InstrucoesBoleto& resultado)
{
    const int flag = dados.gerarObsPadraoVariaveis;
    QString texto = dados.observacaoBoleto;
    texto.replace(QStringLiteral("<numero nota>"), dados.notaSaida);
    texto.replace(QStringLiteral("<numero pedido>"), dados.numeroPedido);
    texto.replace(QStringLiteral("<codigo cliente>"), dados.codigoCliente);
    texto.replace(QStringLiteral("<codigo agente>"), dados.codigoRepresentante);
    texto = substituirValorAbatimento(texto, flag, dados.opcaoValor, dados.descontoAbatimento,
                                      &resultado.observacaoValorAbatimento);
    texto.replace(QStringLiteral("<valor_multa>"), Valor(dados.valorMulta));
    texto = substituirDiasProtesto(texto, flag, dados.diasProtesto, &resultado.observacaoDiasProtesto);
    texto.replace(QStringLiteral("<valor multa>"), Valor(dados.valorMulta));
    texto.replace(QStringLiteral("<multa>"), Valor(dados.percentualMulta));
    texto.replace(QStringLiteral("<percentual multa>"), Valor(dados.percentualMulta));
    texto.replace(QStringLiteral("<valor mora diaria>"), Valor(dados.moraDiaria));
    texto.replace(QStringLiteral("<percentual mora diaria>"), Valor(dados.percentualMoraDiaria));
    texto.replace(QStringLiteral("<valor desconto>"), Valor(dados.valorDesconto));
    texto.replace(QStringLiteral("<percentual desconto>"), Valor(dados.percentualDesconto));
    texto = substituirDataDesconto(dados.dataDesconto, texto);
    return substituirDataProtesto(dados.dataProtesto, texto);
}

// The lines the billing methods add after the template.
void LinhasDoMetodo(const DadosInstrucoes& dados, bool usouObservacao, InstrucoesBoleto& resultado)
{
    QStringList& linhas = resultado.instrucoes;
    const QString branco = QStringLiteral("  ");
    const bool correspondente320 = dados.bancoCorrespondente.trimmed() == u"320";
    const bool comValor = dados.opcaoValor != 2;
    const QString cobrarMulta = QStringLiteral("Apos o vencimento cobrar ") + dados.multaGuardada + u'%';
    if (dados.metodoFaturamento == u"METODO_B" && dados.empresaLocal == 1) {
        linhas << branco
               << (dados.valor > Decimal(300) ? QStringLiteral("PROTESTAR APOS 05 DIAS CORRIDOS DO VENCIMENTO")
                                              : QStringLiteral("PROTESTAR APOS 20 DIAS CORRIDOS DO VENCIMENTO"))
               << branco << QStringLiteral("C.N.P.J./CEDENTE - ") + dados.cnpjCedente << branco;
        if (!usouObservacao)
            linhas << branco << branco;
        const auto numeroNota = Decimal::TryParse(dados.notaSaida.trimmed());
        const QString nota = numeroNota ? numeroNota->ToString() : dados.notaSaida.trimmed();
        linhas << u'(' + dados.codigoClienteRepresentante + QStringLiteral(") (NF: ") + nota + u')';
    } else if (dados.metodoFaturamento == u"METODO_E" && !usouObservacao) {
        if (dados.codigoBanco == 453) {
            resultado.especie = TEspecieDocumento::edFatura;
            if (comValor)
                linhas << cobrarMulta;
            linhas << QStringLiteral("Sujeito a protesto apos 05 dias do vencimento");
        } else if (!correspondente320) {
            resultado.especie = TEspecieDocumento::edFatura;
            if (dados.codigoBanco != 1) {
                if (comValor)
                    linhas << cobrarMulta;
                linhas << QStringLiteral("***Ordem de pagamento nao quita o boleto***");
                if (!resultado.observacaoDiasProtesto)
                    linhas << QStringLiteral("Sujeito a protesto apos 03 dias do vencimento");
            }
        }
    } else if (dados.metodoFaturamento == u"METODO_H" && dados.codigoBanco == 107) {
        resultado.especie = TEspecieDocumento::edFatura;
        if (comValor)
            linhas << QStringLiteral("Após o vencimento cobrar R$") + ValorComMilhar(dados.percentualMulta * dados.valor)
                          + QStringLiteral(" diários, referentes a mora.");
        linhas << QStringLiteral("Crédito empenhado ao banco BBM o pagamento somente pode ser feito por este boleto.");
    }
    if (!comValor)
        linhas << QStringLiteral("ESTE BOLETO DESTINA-SE A PAGAMENTO EXCLUSIVO ATÉ A DATA EXPRESSA NO CAMPO VENCIMENTO.")
               << QStringLiteral("VALOR COBRADO ATUALIZADO COM JUROS, MULTA E DEDUÇÕES DEVIDOS.");
}

} // namespace

QString substituirValorAbatimento(const QString& texto, int flag, int opcaoValor, const Decimal& valor, bool* presente)
{
    const QString marcador = QStringLiteral("<valor abatimento>");
    if (presente)
        *presente = texto.contains(marcador);
    QString troca;
    if (flag != 1)
        troca = ValorComMilhar(valor);
    else if (valor > Decimal(0) && opcaoValor == 0)
        troca = QStringLiteral(" Conceder Abatimento de R$") + ValorComMilhar(valor)
                + QStringLiteral(" sobre o Valor do Título");
    return QString(texto).replace(marcador, troca);
}

QString substituirDiasProtesto(const QString& texto, int flag, int dias, bool* presente)
{
    const QString marcador = QStringLiteral("<dias protesto>");
    if (presente)
        *presente = texto.contains(marcador);
    QString troca;
    if (flag != 1)
        troca = QString::number(dias);
    else if (dias > 0)
        troca = QStringLiteral("Sujeito a Protesto após ") + QString::number(dias) + QStringLiteral(" dias do Vencimento");
    return QString(texto).replace(marcador, troca);
}

QString substituirDataDesconto(const QString& data, const QString& texto)
{
    return SubstituiData(QStringLiteral("<data desconto>"), data, texto);
}

QString substituirDataProtesto(const QString& data, const QString& texto)
{
    return SubstituiData(QStringLiteral("<data protesto>"), data, texto);
}

InstrucoesBoleto MontaInstrucoes(const DadosInstrucoes& dados)
{
    InstrucoesBoleto resultado;
    const bool usouObservacao = !dados.observacaoBoleto.isNull();
    if (usouObservacao) {
        if (dados.bancoCorrespondente.trimmed() != u"320")
            resultado.instrucoes << QStringLiteral("  ");
        resultado.geraObservacaoPadraoVariaveis = dados.gerarObsPadraoVariaveis;
        resultado.observacao = Substituida(dados, resultado);
        resultado.instrucoes << resultado.observacao;
    }
    resultado.observacaoBruta = dados.observacaoBoleto.isNull() ? QString() : dados.observacaoBoleto;
    LinhasDoMetodo(dados, usouObservacao, resultado);
    return resultado;
}

QStringList InstrucoesBoleto::LinhasGravadas() const
{
    QStringList linhas = LinhasMensagem(observacao, FormaLinhas::ComoEscrito);
    if (linhas.isEmpty())
        for (int i = 0; i < 8; ++i)
            linhas << (i < instrucoes.size() ? instrucoes[i].left(70) : QString());
    return linhas;
}

} // namespace ne::payments::boleto
