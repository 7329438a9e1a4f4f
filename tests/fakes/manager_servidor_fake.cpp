#include "manager_servidor_fake.h"

#include <QUrl>

namespace ne::test {
namespace {

QString DecodificaValor(QByteArray valor)
{
    valor.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(valor));
}

// "a=1&b=2" read as the manager reads a form or a query.
QHash<QString, QString> LeCampos(const QByteArray& texto)
{
    QHash<QString, QString> campos;
    for (const QByteArray& par : texto.split('&')) {
        const qsizetype igual = par.indexOf('=');
        campos[DecodificaValor(par.left(igual < 0 ? par.size() : igual)).toLower()] =
            igual < 0 ? QString() : DecodificaValor(par.mid(igual + 1));
    }
    return campos;
}

CannedReply Texto(const QByteArray& corpo, int status = 200)
{
    return CannedReply{.status = status, .contentType = "text/plain; charset=utf-8", .body = corpo};
}

} // namespace

ManagerServidorFake::ManagerServidorFake(QString cnpj, QString grupo, QString usuario, QString senha,
                                         QString delimitador)
    : cookie_("ManagerAPIWeb=cnpj=" + QUrl::toPercentEncoding(cnpj) + "&grupo=" + QUrl::toPercentEncoding(grupo) +
              "&usuario=" + QUrl::toPercentEncoding(usuario) + "&senha=" + QUrl::toPercentEncoding(senha) + ";"),
      delimitador_(std::move(delimitador))
{
    qputenv("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA", "1");
    for (const QString tipo : {QStringLiteral("nfe"), QStringLiteral("nfse"), QStringLiteral("cte"),
                               QStringLiteral("mdfe"), QStringLiteral("nfce")}) {
        for (const char* operacao : {"consulta", "xml", "imprime", "status", "modo"}) {
            const QString caminho = QStringLiteral("/ManagerAPIWeb/%1/%2").arg(tipo, QLatin1String(operacao));
            service_.On("GET", caminho, [this, caminho](const ReceivedRequest& p) { return Responde(caminho, p); });
        }
        for (const char* operacao : {"envia", "resolve", "descarta", "cancela", "email"}) {
            const QString caminho = QStringLiteral("/ManagerAPIWeb/%1/%2").arg(tipo, QLatin1String(operacao));
            service_.On("POST", caminho, [this, caminho](const ReceivedRequest& p) { return Responde(caminho, p); });
        }
    }
}

const DocumentoManager* ManagerServidorFake::Documento(const QString& chave) const
{
    const auto it = documentos_.find(chave);
    return it == documentos_.end() ? nullptr : &it->second;
}

QList<QByteArray> ManagerServidorFake::Diario() const
{
    QList<QByteArray> diario;
    for (const ReceivedRequest& p : service_.Requests())
        diario << p.method + ' ' + p.path.toUtf8() + (p.rawQuery.isEmpty() ? QByteArray() : '?' + p.rawQuery) +
                      '\n' + p.body;
    return diario;
}

CannedReply ManagerServidorFake::Responde(const QString& caminho, const ReceivedRequest& pedido)
{
    if (pedido.headers.value("cookie") != cookie_)
        return Texto("EXCEPTION" + delimitador_.toUtf8() + "EspdAPIWebAuthenticationException" +
                     delimitador_.toUtf8() + "Usuário ou senha inválidos para o grupo");
    if (const auto it = injetadas_.find(caminho); it != injetadas_.end()) {
        const QByteArray corpo = it.value();
        injetadas_.erase(it);
        return Texto(corpo);
    }
    const QString operacao = caminho.section(u'/', -1);
    const QHash<QString, QString> campos = LeCampos(pedido.method == "GET" ? pedido.rawQuery : pedido.body);
    const QString chave = campos.value(QStringLiteral("chavenota"));
    if (operacao == u"consulta")
        return Consulta(pedido);
    const QString tipo = caminho.section(u'/', -2, -2);
    if (operacao == u"status")
        return Texto(QStringLiteral("AMBIENTE=2 - Homologação\r\nMODOATUAL=%1\r\nSCAN=[1] 107 - Serviço em Operação"
                                    "\r\nNORMAL=[1] 107 - Serviço em Operação\r\n[Estatística]\r\nEnviadas=0")
                         .arg(Modo(tipo))
                         .toUtf8());
    if (operacao == u"modo") {
        if (campos.contains(QStringLiteral("getconfig")))
            return Texto(("ModoOperacao=" + Modo(tipo) + "\r\nNumeroAutomatico=0").toUtf8());
        if (campos.contains(QStringLiteral("getvencimentocertificado")))
            return Texto(vencimento_.toUtf8());
        if (campos.contains(QStringLiteral("modo"))) {
            modos_[tipo] = campos.value(QStringLiteral("modo"));
            return Texto(("OK" + delimitador_ + "Modo alterado para " + modos_[tipo]).toUtf8());
        }
        return Texto("OK");
    }
    if (operacao == u"envia")
        return Texto("OK");
    const auto it = documentos_.find(chave);
    if (it == documentos_.end())
        return Texto("EXCEPTION" + delimitador_.toUtf8() + "EspdManagerException" + delimitador_.toUtf8() +
                     "Nota não encontrada");
    if (operacao == u"descarta") {
        documentos_.erase(it);
        return Texto("OK");
    }
    if (operacao == u"xml")
        return Texto(it->second.xml.toUtf8());
    if (operacao == u"imprime") {
        const QString endereco = QStringLiteral("/pdf/%1.pdf").arg(chave);
        service_.On("GET", endereco, CannedReply{.contentType = "application/pdf", .body = "%PDF-1.4 " + chave.toUtf8()});
        return Texto((service_.BaseUrl().toString() + endereco).toUtf8());
    }
    return Texto("OK");
}

CannedReply ManagerServidorFake::Consulta(const ReceivedRequest& pedido)
{
    // The filter keeps its own "=" and "+and+": cut it before decoding.
    QByteArray filtro;
    QStringList campos;
    for (const QByteArray& par : pedido.rawQuery.split('&')) {
        if (par.startsWith("Filtro="))
            filtro = par.mid(7);
        else if (par.startsWith("Campos="))
            campos = DecodificaValor(par.mid(7)).split(u',');
    }
    QHash<QString, QString> condicoes;
    for (const QByteArray& condicao : QByteArray(filtro).replace("+and+", "\n").split('\n')) {
        const qsizetype igual = condicao.indexOf('=');
        if (igual > 0)
            condicoes[QString::fromLatin1(condicao.left(igual)).toLower()] = DecodificaValor(condicao.mid(igual + 1));
    }
    QByteArray corpo;
    for (const auto& [chave, d] : documentos_) {
        const bool encontrado =
            (condicoes.contains(QStringLiteral("chave")) && condicoes.value(QStringLiteral("chave")) == d.chave) ||
            (condicoes.contains(QStringLiteral("handle")) && condicoes.value(QStringLiteral("handle")) == d.handle) ||
            (condicoes.contains(QStringLiteral("lote")) && condicoes.value(QStringLiteral("lote")) == d.lote);
        if (!encontrado)
            continue;
        if (condicoes.contains(QStringLiteral("situacao")) && condicoes.value(QStringLiteral("situacao")) != d.situacao)
            continue;
        const bool pendente = ++consultas_[chave] <= d.pendenteAte;
        if (!corpo.isEmpty())
            corpo += "\r\n";
        corpo += Linha(d, campos, pendente).toUtf8();
    }
    return Texto(corpo);
}

QString ManagerServidorFake::Linha(const DocumentoManager& d, const QStringList& campos, bool pendente) const
{
    QStringList valores;
    for (const QString& campo : campos) {
        const QString c = campo.trimmed().toLower();
        if (c == u"nprotenvio")
            valores << (pendente ? QString() : d.protocolo);
        else if (c == u"chave")
            valores << d.chave;
        else if (c == u"cstat")
            valores << (pendente ? QString() : d.cstat);
        else if (c == u"motivo" || c == u"xmotivo")
            valores << (pendente ? QString() : d.motivo);
        else if (c == u"situacao")
            valores << (pendente ? QStringLiteral("ENVIADA") : d.situacao);
        else if (c == u"dtautorizacao")
            valores << (pendente ? QString() : d.dtAutorizacao);
        else if (c == u"numero" || c == u"nnf")
            valores << d.numero;
        else if (c == u"serie")
            valores << d.serie;
        else if (c == u"handle")
            valores << d.handle;
        else if (c == u"xmldestinatario")
            valores << (pendente || d.xml.isEmpty() ? QString() : QStringLiteral("123456789") + d.xml);
        else
            valores << QString();
    }
    return valores.join(delimitador_);
}

} // namespace ne::test
