#include "payables/payment_methods/leiaute_boleto.h"

#include "payables/payment_methods/titulo_pagar_modalidade.h"

#include "core/data_module.h"
#include "core/string_utils.h"
#include "platform/data/types.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>

namespace ne::payments {
namespace {

// An amount as clerks type it, "1.234,56": the thousands dots go, where
// they stand between groups of three digits.
QString SemSeparadorMilhares(const QString& texto)
{
    static const QRegularExpression milhares(QStringLiteral("^[-+]?\\d{1,3}(\\.\\d{3})+(,\\d*)?$"));
    return milhares.match(texto).hasMatch() ? QString(texto).remove(u'.') : texto;
}

} // namespace

CorteBoleto CortaCodigo(const QString& codigo, const std::vector<RegraBoleto>& regras,
                        const std::function<bool(const QString&)>& numerica)
{
    int fim = 0;
    for (const RegraBoleto& regra : regras)
        fim = std::max(fim, regra.posicao + regra.tamanho - 1);
    if (codigo.size() < fim)
        return {{}, QStringLiteral("Atenção! Quantidade de dígitos do Código de Barra é insuficiente para a "
                                   "parametrização desse banco!\rExistem campos parametrizados que vão até a "
                                   "posição %1 e o código de barras informado possui apenas %2 posições.")
                        .arg(fim)
                        .arg(codigo.size())};
    QStringList ordem;
    QMap<QString, QString> textos;
    for (const RegraBoleto& regra : regras) {
        const QString coluna = regra.nomeCampo.trimmed().toUpper();
        if (!ColunasModalidade().contains(coluna))
            return {{}, QStringLiteral("Campo inválido na configuração do boleto: %1").arg(regra.nomeCampo)};
        if (!textos.contains(coluna))
            ordem << coluna;
        textos[coluna] += codigo.mid(regra.posicao - 1, regra.tamanho);
    }
    CorteBoleto corte;
    for (const QString& coluna : ordem) {
        const QString& texto = textos[coluna];
        if (!numerica(coluna)) {
            corte.campos.push_back({coluna, texto});
            continue;
        }
        if (!core::SoDigitos(texto))
            return {{}, QStringLiteral("\"%1\" não é um número válido para o campo %2.").arg(texto, coluna)};
        Decimal valor = Decimal::Parse(texto);
        if (coluna == u"VALOR_DOCUMENTO")
            valor = valor / 100;
        corte.campos.push_back({coluna, valor.ToDouble()});
    }
    return corte;
}

std::vector<RegraBoleto> LeRegrasBoleto(double idTipoCodBar, TipoLeiaute tipo)
{
    data::Query q;
    q.SetDatabaseName(core::AliasBanco());
    q.SQL().SetText(QStringLiteral("SELECT NOME_CAMPO, POSICAO, TAMANHO, DESCRICAO FROM VORNA_FIN.V_CONFIG_BOLETO "
                                   "WHERE ID_TIPO_CODBAR = :ID_TIPO_CODBAR AND TIPO = :TIPO ORDER BY ORDEM"));
    q.ParamByName(u"ID_TIPO_CODBAR").SetAsFloat(idTipoCodBar);
    q.ParamByName(u"TIPO").SetAsInteger(int(tipo));
    q.Open();
    std::vector<RegraBoleto> regras;
    for (; !q.Eof(); q.Next())
        regras.push_back({q.FieldByName(u"NOME_CAMPO").AsString(), int(q.FieldByName(u"POSICAO").AsFloat()),
                          int(q.FieldByName(u"TAMANHO").AsFloat()), q.FieldByName(u"DESCRICAO").AsString()});
    return regras;
}

std::vector<CampoGrade> LeCamposGrade(double idTipoCodBar, TipoLeiaute tipo)
{
    std::vector<CampoGrade> campos;
    for (const RegraBoleto& regra : LeRegrasBoleto(idTipoCodBar, tipo)) {
        const CampoGrade campo{regra.descricao, regra.nomeCampo};
        if (std::none_of(campos.begin(), campos.end(), [&campo](const CampoGrade& c) {
                return c.descricao == campo.descricao && c.nomeCampo == campo.nomeCampo;
            }))
            campos.push_back(campo);
    }
    return campos;
}

QString TextoDoValor(const QVariant& valor, bool numerica)
{
    if (valor.isNull())
        return {};
    if (!numerica)
        return valor.toString();
    QString texto = data::DecimalOfValue(valor).ToString();
    return texto.replace(u'.', u',');
}

std::optional<QVariant> ValorDoTexto(const QString& texto, bool numerica)
{
    const QString limpo = texto.trimmed();
    if (limpo.isEmpty())
        return QVariant();
    if (!numerica)
        return QVariant(texto);
    const auto numero = Decimal::TryParse(SemSeparadorMilhares(limpo), u',');
    if (!numero)
        return std::nullopt;
    return QVariant(numero->ToDouble());
}

double TipoCodBarPadraoBanco(double codigoBanco)
{
    data::Query q;
    q.SetDatabaseName(core::AliasBanco());
    q.SQL().SetText(QStringLiteral("SELECT ID_TIPO_CODBAR FROM VORNA_FIN.TIPO_CODBAR "
                                   "WHERE CODIGO_BANCO = :CODIGO_BANCO AND CODIGO_BARRA_PADRAO = 1"));
    q.ParamByName(u"CODIGO_BANCO").SetAsFloat(codigoBanco);
    q.Open();
    return q.IsEmpty() ? 0 : q.FieldByName(u"ID_TIPO_CODBAR").AsFloat();
}

} // namespace ne::payments
