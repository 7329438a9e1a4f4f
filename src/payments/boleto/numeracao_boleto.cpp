#include "payments/boleto/numeracao_boleto.h"

#include "payments/boleto/mensagem_nosso_numero.h"
#include "payments/integracao_rest.h"
#include "platform/data/query.h"

namespace ne::payments::boleto {
namespace {

QString NumeroInteiro(const QVariant& valor)
{
    return QString::number(valor.toLongLong());
}

} // namespace

bool existeBoletoGerado(data::Database& db, double titulo)
{
    return !Linha(db,
                  QStringLiteral("SELECT 1 FROM VORNA_FIN.TITULO_RECEBER_BOLETO "
                                 "WHERE SEQUENCIAL_TITULO_RECEBER = :SEQ_BOLETO"),
                  {{QStringLiteral("SEQ_BOLETO"), titulo}})
                .empty();
}

QString gerarNossoNumero(data::Database& db, double titulo)
{
    db.InOneTransaction([&] {
        Executa(db,
                QStringLiteral("BEGIN VORNA_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO(:p_sequencial_titulo_receber); END;"),
                {{QStringLiteral("p_sequencial_titulo_receber"), titulo}});
    });
    const std::vector<QVariant> numero = Linha(db,
                                               QStringLiteral("SELECT NUMERO_TITULO_BANCO FROM VORNA_FIN.TITULO_RECEBER "
                                                              "WHERE SEQUENCIAL_TITULO_RECEBER = :titulo"),
                                               {{QStringLiteral("titulo"), titulo}});
    return numero.empty() || numero[0].isNull() ? QString() : numero[0].toString();
}

bool verificarFaixaNossoNumero(data::Database& db, ui::PromptService& prompts, const QVariant& banco,
                               const QVariant& conta)
{
    QString texto;
    bool acabou = false;
    try {
        data::Query q;
        q.SetDatabase(&db);
        q.SQL().SetText(QStringLiteral(
            "SELECT /*PRG# 4405*/ NVL(B.TIPO_NUMERACAO_BOLETO, 'B') TIPO_NUMERACAO_BOLETO,\n"
            "       CASE WHEN NVL(B.TIPO_NUMERACAO_BOLETO, 'B') = 'B' THEN NVL(B.NUMERO_BOLETO, 0)\n"
            "            ELSE NVL(CC.NUMERO_BOLETO, 0) END NUMERO_BOLETO,\n"
            "       B.NOME NOME_BANCO, CC.NUMERO_CONTA || '-' || CC.DIGITO || '(' || CC.NOME || ')' NOME_CONTA,\n"
            "       CC.NOSSO_NUMERO_INI, CC.NOSSO_NUMERO_FIM, CC.FLAG_MENSAGEM, CC.QUANTIDADE_RESTA_MSG\n"
            "  FROM VORNA_FIN.BANCO B\n"
            "  JOIN VORNA_FIN.AGENCIA A ON A.CODIGO_BANCO = B.CODIGO_BANCO\n"
            "  JOIN VORNA_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_AGENCIA = A.SEQUENCIAL_AGENCIA\n"
            " WHERE B.CODIGO_BANCO = :CODIGO_BANCO AND CC.SEQUENCIAL_CONTA_CORRENTE = :SEQ_NUMERO_CONTA"));
        q.ParamByName(u"CODIGO_BANCO").SetAsFloat(banco.toDouble());
        q.ParamByName(u"SEQ_NUMERO_CONTA").SetAsFloat(conta.toDouble());
        q.Open();
        if (q.Eof() || q.FieldByName(u"NOSSO_NUMERO_FIM").IsNull())
            return false;
        const bool porBanco = q.FieldByName(u"TIPO_NUMERACAO_BOLETO").AsString() == u"B";
        const qlonglong ultimo = q.FieldByName(u"NUMERO_BOLETO").Value().toLongLong();
        const qlonglong fim = q.FieldByName(u"NOSSO_NUMERO_FIM").Value().toLongLong();
        const qlonglong proximo = ultimo + 1;
        const QString daConta = QStringLiteral("da conta corrente ") + q.FieldByName(u"NOME_CONTA").AsString() + u' ';
        QString inicio;
        if (proximo >= fim) {
            acabou = proximo > fim;
            inicio = QStringLiteral("A faixa de nosso-número ") + (porBanco ? QString() : daConta) +
                     QStringLiteral("acabou!");
        } else if (!q.FieldByName(u"QUANTIDADE_RESTA_MSG").IsNull() && q.FieldByName(u"FLAG_MENSAGEM").AsInteger() == 1 &&
                   ultimo + q.FieldByName(u"QUANTIDADE_RESTA_MSG").Value().toLongLong() >= fim) {
            inicio = QStringLiteral("A faixa de nosso-número atual ") + (porBanco ? QString() : daConta) +
                     QStringLiteral("está acabando!!");
        } else {
            return false;
        }
        texto = inicio + QStringLiteral("\nNosso-Número: \n Atual  -> ") + NumeroInteiro(proximo) +
                QStringLiteral("\n Limite -> ") + NumeroInteiro(fim) + QStringLiteral("\n\nEntre em contato com o Banco ") +
                q.FieldByName(u"NOME_BANCO").AsString() + QStringLiteral(", para obter uma nova faixa.");
    } catch (const std::exception&) {
        // The warning only helps: a range that cannot be read stops nothing.
        return false;
    }
    exibirMensagemNossoNumero(prompts, texto, conta);
    return acabou;
}

} // namespace ne::payments::boleto
