#include "edoc/cte_impressao/averbacao_seguro.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/net/http_request.h"
#include "platform/net/net_error.h"
#include "platform/util/settings.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace ne::edoc::cte_impressao {
namespace {

data::Database& BancoAverbacao()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("averbação de seguro"));
}

data::Params ParamId(double id)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
    return p;
}

// ------------------------------------------------------------------ the answer as a tree

struct No {
    QString nome;
    QString texto;
    std::vector<No> filhos;

    // The first child of that name, in any case.
    const No* Filho(const QString& n) const
    {
        for (const No& f : filhos)
            if (f.nome.compare(n, Qt::CaseInsensitive) == 0)
                return &f;
        return nullptr;
    }
    QString TextoDe(const QString& n) const
    {
        const No* f = Filho(n);
        return f ? f->texto.trimmed() : QString();
    }
};

// Raises a text for the clerk when the reader's text is not a document.
No LeArvore(QXmlStreamReader&& leitor)
{
    std::vector<No> pilha;
    std::unique_ptr<No> raiz;
    while (!leitor.atEnd()) {
        leitor.readNext();
        if (leitor.isStartElement()) {
            pilha.push_back({leitor.name().toString(), {}, {}});
        } else if (leitor.isCharacters() && !pilha.empty()) {
            pilha.back().texto += leitor.text();
        } else if (leitor.isEndElement()) {
            No fim = std::move(pilha.back());
            pilha.pop_back();
            if (pilha.empty())
                raiz = std::make_unique<No>(std::move(fim));
            else
                pilha.back().filhos.push_back(std::move(fim));
        }
    }
    if (leitor.hasError() || !raiz)
        throw std::runtime_error(QStringLiteral("A resposta da seguradora não é um XML válido: %1")
                                     .arg(leitor.errorString())
                                     .toStdString());
    return std::move(*raiz);
}

void LeDocumento(const No& elemento, XMLAverbacao& resultado)
{
    resultado.numDoc = elemento.TextoDe(QStringLiteral("NUMDOC"));
    resultado.serieDoc = elemento.TextoDe(QStringLiteral("SERIEDOC"));
    resultado.filialDoc = elemento.TextoDe(QStringLiteral("FILIALDOC"));
    resultado.cnpjEmissor = elemento.TextoDe(QStringLiteral("CNPJEMISSOR"));
}

void LeProtocolo(const No* protocolo, XMLAverbacao& resultado)
{
    if (!protocolo)
        return;
    resultado.dataAverbacao = protocolo->TextoDe(QStringLiteral("DATA"));
    resultado.horaAverbacao = protocolo->TextoDe(QStringLiteral("HORA"));
    resultado.protocoloAverbacao = protocolo->TextoDe(QStringLiteral("PROTOCOLONUMERO"));
}

const No& ElementoObrigatorio(const No& raiz, const QString& nome)
{
    const No* e = raiz.Filho(nome);
    if (!e)
        throw std::runtime_error(
            QStringLiteral("A resposta da seguradora não traz o elemento %1.").arg(nome).toStdString());
    return *e;
}

// ------------------------------------------------------------------ the call

QString Escapa(const QString& texto)
{
    QString e = texto.toHtmlEscaped();
    // The envelope goes in ISO-8859-1: what it cannot hold goes as a reference.
    QString saida;
    saida.reserve(e.size());
    for (const QChar c : e) {
        if (c.unicode() > 0xFF)
            saida += QStringLiteral("&#%1;").arg(c.unicode());
        else
            saida += c;
    }
    return saida;
}

QByteArray EnvelopeAverbaCTe20(const EnvioAverbacao& dados, const QString& xml)
{
    const auto parametro = [](const char* nome, const QString& valor) {
        return QStringLiteral("<%1 xsi:type=\"xsd:string\">%2</%1>").arg(QLatin1String(nome), Escapa(valor));
    };
    const QString envelope =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                       "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                       "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                       "<NS1:averbaCTe20 xmlns:NS1=\"urn:ATMWebSvr\">") +
        parametro("usuario", dados.usuario) + parametro("senha", dados.senha) + parametro("codatm", dados.codAtm) +
        parametro("xmlCTe", xml) + QStringLiteral("</NS1:averbaCTe20></SOAP-ENV:Body></SOAP-ENV:Envelope>");
    return envelope.toLatin1();
}

// The text the service returned, or the fault it raised.
QString LeRespostaSoap(const QByteArray& corpo)
{
    // The reader decodes the envelope by its own declaration.
    const No envelope = LeArvore(QXmlStreamReader(corpo));
    const No* corpoSoap = envelope.Filho(QStringLiteral("Body"));
    if (!corpoSoap || corpoSoap->filhos.empty())
        throw net::ENetError(net::ENetError::Kind::Answer,
                             QStringLiteral("A seguradora respondeu sem o corpo SOAP esperado."));
    const No& resposta = corpoSoap->filhos.front();
    if (resposta.nome.compare(QStringLiteral("Fault"), Qt::CaseInsensitive) == 0)
        throw net::ENetError(net::ENetError::Kind::Answer,
                             QStringLiteral("A seguradora recusou o pedido: ") + resposta.TextoDe(QStringLiteral("faultstring")));
    if (resposta.filhos.empty())
        throw net::ENetError(net::ENetError::Kind::Answer, QStringLiteral("A seguradora respondeu sem o retorno."));
    return resposta.filhos.front().texto;
}

QString ChamaAverbaCTe20(const EnvioAverbacao& dados, const QString& xml)
{
    const QString endereco = InstallationSetting("NE_AVERBACAO_URL", QStringLiteral("averbacao/url")).trimmed();
    if (endereco.isEmpty())
        throw std::runtime_error("O endereço do serviço de averbação da seguradora não está configurado.");
    net::HttpRequestOptions pedido;
    pedido.method = "POST";
    pedido.url = QUrl(endereco);
    pedido.headers = {{"Content-Type", "text/xml; charset=ISO-8859-1"}, {"SOAPAction", "\"urn:ATMWebSvr#averbaCTe20\""}};
    pedido.body = EnvelopeAverbaCTe20(dados, xml);
    pedido.hasBody = true;
    // The insurer's password travels in the body.
    pedido.bodyHoldsSecret = true;
    pedido.connectTimeoutMs =
        PositiveInstallationSetting("NE_AVERBACAO_TEMPO_CONEXAO_MS", QStringLiteral("averbacao/tempo_conexao_ms"), 10000);
    pedido.totalTimeoutMs =
        PositiveInstallationSetting("NE_AVERBACAO_TEMPO_LIMITE_MS", QStringLiteral("averbacao/tempo_limite_ms"), 30000);
    pedido.caBundle = InstallationSetting("NE_AVERBACAO_CA_BUNDLE", QStringLiteral("averbacao/ca_bundle")).trimmed();
    const net::HttpResponse resposta = net::HttpRequest(pedido);
    // A fault comes with a 500: its text is the one to show.
    if (resposta.status / 100 != 2 && !resposta.body.contains("Fault"))
        throw net::ENetError(net::ENetError::Kind::Http,
                             QStringLiteral("A seguradora respondeu HTTP %1.").arg(resposta.status));
    return LeRespostaSoap(resposta.body);
}

const QString kSelectDados = QStringLiteral(
    "SELECT C.ARQUIVO_CTE, C.XML_CANCELAMENTO, S.ID_CTE_SEGURO, S.ID_SEGURADORA, S.NUMERO_AVERBACAO, "
    "G.UTILIZA_WEB_SERVICE, G.CODIGO_ATM, G.USUARIO_WEB_SERVICE, G.SENHA_WEB_SERVICE "
    "FROM VORNA_FIS.CTE C JOIN VORNA_FIS.CTE_SEGURO S ON S.ID_CTE = C.ID_CTE "
    "JOIN VORNA_FIS.SEGURADORA G ON G.ID_SEGURADORA = S.ID_SEGURADORA "
    "WHERE C.ID_CTE = :ID AND NVL(C.TIPO_CTE, 0) = 0 AND S.RESPONSAVEL_SEGURO = 4 "
    "AND NVL(S.SITUACAO_AVERBACAO, 'P') <> 'C' ORDER BY S.ID_CTE_SEGURO");

} // namespace

EnvioAverbacao LerDadosAverbacao(double idCte)
{
    EnvioAverbacao dados;
    const std::vector<QVariant> linha = BancoAverbacao().SelectRow(kSelectDados, ParamId(idCte));
    if (linha.empty())
        return dados;
    dados.xmlCte = linha[0].toString();
    dados.xmlCteCancel = linha[1].toString();
    dados.idCteSeguro = linha[2].toDouble();
    dados.idSeguradora = linha[3].toDouble();
    dados.numeroAverbacao = linha[4].toString();
    dados.utilizaWebService = linha[5].toInt() == 1;
    dados.codAtm = linha[6].toString();
    dados.usuario = linha[7].toString();
    dados.senha = linha[8].toString();
    dados.retorno = dados.utilizaWebService ? 1 : 0;
    return dados;
}

XMLAverbacao LerRetornoAverbacao(const QString& resposta)
{
    XMLAverbacao resultado;
    const QString maiusculas = resposta.toUpper();
    resultado.tipoRetorno = maiusculas.contains(QStringLiteral("<AVERBADO>")) ? TipoRetorno::Averbado
                            : maiusculas.contains(QStringLiteral("<TESTE>"))  ? TipoRetorno::Teste
                                                                              : TipoRetorno::ErroAverbacao;
    resultado.xml = resposta;
    const No raiz = LeArvore(QXmlStreamReader(resposta));
    if (resultado.tipoRetorno != TipoRetorno::ErroAverbacao) {
        const No& averbado = ElementoObrigatorio(
            raiz, resultado.tipoRetorno == TipoRetorno::Averbado ? QStringLiteral("AVERBADO") : QStringLiteral("TESTE"));
        LeDocumento(averbado, resultado);
        LeProtocolo(averbado.Filho(QStringLiteral("PROTOCOLO")), resultado);
        return resultado;
    }
    const No& erro = ElementoObrigatorio(raiz, QStringLiteral("ERRO"));
    LeDocumento(erro, resultado);
    if (const No* detalhe = erro.Filho(QStringLiteral("ERRODETALHE"))) {
        resultado.codigoErro = detalhe->TextoDe(QStringLiteral("CODIGO"));
        resultado.valorEnviado = detalhe->TextoDe(QStringLiteral("VALORENVIADO"));
        resultado.valorEsperado = detalhe->TextoDe(QStringLiteral("VALORESPERADO"));
        resultado.limite = detalhe->TextoDe(QStringLiteral("LIMITE"));
        resultado.descCompletaErro = detalhe->TextoDe(QStringLiteral("DESCCOMPLETA"));
        // Already endorsed: the insurer gives the earlier protocol.
        if (resultado.codigoErro == u"001") {
            LeProtocolo(detalhe->Filho(QStringLiteral("PROTOCOLO")), resultado);
            resultado.tipoRetorno = TipoRetorno::Averbado;
        }
    }
    return resultado;
}

XMLAverbacao AverbarCTe(int tipo, double idCte)
{
    const EnvioAverbacao dados = LerDadosAverbacao(idCte);
    XMLAverbacao resultado;
    if (dados.retorno != 1) {
        resultado.tipoRetorno = dados.retorno == -1 ? TipoRetorno::NaoPossuiSeguradora : TipoRetorno::NaoUtilizaWebService;
        return resultado;
    }
    return LerRetornoAverbacao(ChamaAverbaCTe20(dados, tipo == 1 ? dados.xmlCteCancel : dados.xmlCte));
}

// ------------------------------------------------------------------ the loop

std::vector<CTeAverbacao> LeCTeAverbacao(const std::vector<double>& ids)
{
    std::vector<CTeAverbacao> ctes;
    for (const double id : ids) {
        const std::vector<QVariant> linha = BancoAverbacao().SelectRow(
            QStringLiteral("SELECT ID_CTE, NUMERO_CTE, SITUACAO FROM VORNA_FIS.CTE WHERE ID_CTE = :ID"), ParamId(id));
        if (!linha.empty())
            ctes.push_back({linha[0].toDouble(), linha[1].toString(), linha[2].toString()});
    }
    return ctes;
}

std::vector<CTeAverbacao> CTePendentesAverbacao()
{
    const QDate hoje = core::DataHoraServidor().date();
    std::vector<CTeAverbacao> ctes;
    for (const std::vector<QVariant>& linha : BancoAverbacao().SelectRows(
             QStringLiteral(
                 "SELECT C.ID_CTE, C.NUMERO_CTE, C.SITUACAO, C.DATA_EMISSAO, G.NUMERO_DIA_ENVIO FROM VORNA_FIS.CTE C "
                 "JOIN VORNA_FIS.CTE_SEGURO S ON S.ID_CTE_SEGURO = (SELECT MIN(S2.ID_CTE_SEGURO) FROM VORNA_FIS.CTE_SEGURO S2 "
                 "WHERE S2.ID_CTE = C.ID_CTE) JOIN VORNA_FIS.SEGURADORA G ON G.ID_SEGURADORA = S.ID_SEGURADORA "
                 "WHERE C.SITUACAO = 'C' AND S.RESPONSAVEL_SEGURO = 4 AND S.SITUACAO_AVERBACAO = 'P' "
                 "AND S.XML_RETORNO_AVERBACAO IS NOT NULL AND G.BO_ENVIAR_AVERBACAO_PENDENTE = 1 ORDER BY C.ID_CTE"),
             data::Params())) {
        // The insurer takes a late cancellation only for so many days.
        if (linha[3].toDate().daysTo(hoje) > linha[4].toInt())
            continue;
        ctes.push_back({linha[0].toDouble(), linha[1].toString(), linha[2].toString()});
    }
    return ctes;
}

namespace {

void Executa(const QString& sql, data::Params& p)
{
    BancoAverbacao().ExecSQL(sql, p);
}

// What the answer makes of the CT-e's insurance row, its trip order's
// insurance and its manifests' endorsement rows, in one transaction.
void GravaRetornoAverbacao(const XMLAverbacao& retorno, bool cancelamento, double idCte, const EnvioAverbacao& antes)
{
    const bool aceito = retorno.tipoRetorno == TipoRetorno::Averbado || retorno.tipoRetorno == TipoRetorno::Teste;
    const QString situacao = !aceito ? QStringLiteral("P") : cancelamento ? QStringLiteral("C") : QStringLiteral("A");
    QDateTime data = QDateTime::fromString(retorno.dataAverbacao.trimmed() + u' ' + retorno.horaAverbacao.trimmed(),
                                           QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (retorno.dataAverbacao.trimmed().isEmpty() || !data.isValid())
        data = core::DataHoraServidor();
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(idCte);
    p.CreateParam(data::ftFloat, QStringLiteral("SEGURO")).SetAsFloat(antes.idCteSeguro);
    p.CreateParam(data::ftFloat, QStringLiteral("SEGURADORA")).SetAsFloat(antes.idSeguradora);
    p.CreateParam(data::ftMemo, QStringLiteral("XML")).SetAsString(retorno.xml);
    p.CreateParam(data::ftString, QStringLiteral("PROTOCOLO")).SetAsString(retorno.protocoloAverbacao);
    p.CreateParam(data::ftString, QStringLiteral("ANTERIOR")).SetAsString(antes.numeroAverbacao);
    p.CreateParam(data::ftString, QStringLiteral("USUARIO")).SetAsString(core::UsuarioAtual());
    p.CreateParam(data::ftDateTime, QStringLiteral("DATA")).SetValue(data);
    data::Database& db = BancoAverbacao();
    db.InOneTransaction([&] {
        if (situacao == u"C") {
            Executa(QStringLiteral("UPDATE VORNA_FIS.CTE_SEGURO SET XML_RETORNO_CANCELAMENTO = :XML, NUMERO_AVERBACAO = "
                                   ":PROTOCOLO, USUARIO_CANCELAMENTO = :USUARIO, DATA_CANCELAMENTO = :DATA, "
                                   "SITUACAO_AVERBACAO = 'C' WHERE ID_CTE_SEGURO = :SEGURO"),
                    p);
            // The manifests' row holds the number the endorsement had; the
            // insurer may answer the cancellation with that same number, and
            // a CT-e endorsed elsewhere has none on its own row.
            const std::vector<QVariant> linha = db.SelectRow(
                QStringLiteral("SELECT MIN(A.ID_MDFE_SEGURO_AVERBACAO) FROM VORNA_FIS.MDFE_SEGURO_AVERBACAO A "
                               "JOIN VORNA_FIS.MDFE_SEGURO MS ON MS.ID_MDFE_SEGURO = A.ID_MDFE_SEGURO "
                               "JOIN VORNA_FIS.MDFE_DOCUMENTO MD ON MD.ID_MDFE = MS.ID_MDFE "
                               "WHERE MD.ID_CTE = :ID AND (A.NUMERO_AVERBACAO = :ANTERIOR "
                               "OR A.NUMERO_AVERBACAO = :PROTOCOLO)"),
                p);
            if (!linha.empty() && !linha[0].isNull()) {
                data::Params exclui;
                exclui.CreateParam(data::ftFloat, QStringLiteral("LINHA")).SetAsFloat(linha[0].toDouble());
                Executa(QStringLiteral("DELETE FROM VORNA_FIS.MDFE_SEGURO_AVERBACAO WHERE ID_MDFE_SEGURO_AVERBACAO = :LINHA"),
                        exclui);
            }
        } else if (situacao == u"A") {
            Executa(QStringLiteral("UPDATE VORNA_FIS.CTE_SEGURO SET ORIGEM_AVERBACAO = 'A', XML_RETORNO_AVERBACAO = :XML, "
                                   "NUMERO_AVERBACAO = :PROTOCOLO, USUARIO_AVERBACAO = :USUARIO, DATA_AVERBACAO = :DATA, "
                                   "SITUACAO_AVERBACAO = 'A' WHERE ID_CTE_SEGURO = :SEGURO"),
                    p);
            Executa(QStringLiteral("UPDATE VORNA_FIS.CTE_VIAGEM_PEDIDO_SEGURO SET NUMERO_AVERBACAO = :PROTOCOLO "
                                   "WHERE ID_SEGURADORA = :SEGURADORA AND ID_CTE_VIAGEM_PEDIDO IN "
                                   "(SELECT VP.ID_CTE_VIAGEM_PEDIDO FROM VORNA_FIS.CTE_VIAGEM_PEDIDO VP WHERE VP.ID_CTE = :ID)"),
                    p);
            const std::vector<QVariant> seguro = db.SelectRow(
                QStringLiteral("SELECT MIN(MS.ID_MDFE_SEGURO) FROM VORNA_FIS.MDFE_SEGURO MS "
                               "JOIN VORNA_FIS.MDFE_DOCUMENTO MD ON MD.ID_MDFE = MS.ID_MDFE WHERE MD.ID_CTE = :ID "
                               "AND NOT EXISTS (SELECT 1 FROM VORNA_FIS.MDFE_SEGURO_AVERBACAO A "
                               "WHERE A.ID_MDFE_SEGURO = MS.ID_MDFE_SEGURO AND A.NUMERO_AVERBACAO = :PROTOCOLO)"),
                p);
            if (!seguro.empty() && !seguro[0].isNull()) {
                data::Params insere;
                insere.CreateParam(data::ftFloat, QStringLiteral("SEGURO")).SetAsFloat(seguro[0].toDouble());
                insere.CreateParam(data::ftString, QStringLiteral("PROTOCOLO")).SetAsString(retorno.protocoloAverbacao);
                Executa(QStringLiteral("INSERT INTO VORNA_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, "
                                       "ID_MDFE_SEGURO, NUMERO_AVERBACAO) VALUES "
                                       "(VORNA_FIS.SQ_MDFE_SEGURO_AVERBACAO.NEXTVAL, :SEGURO, :PROTOCOLO)"),
                        insere);
            }
        } else {
            Executa(QStringLiteral("UPDATE VORNA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'P' WHERE ID_CTE_SEGURO = :SEGURO"),
                    p);
        }
    });
}

QString Prefixo(const QString& numero)
{
    return QStringLiteral("Averbação Seguro. CTe ") + numero;
}

void AverbaUm(const CTeAverbacao& cte, ui::RoadLog& log)
{
    // Only an authorised CT-e has an XML the insurer endorses, and only a
    // cancelled one has a cancellation to send.
    const bool cancelamento = cte.situacao == u"C";
    if (!cancelamento && cte.situacao != u"A")
        return;
    const EnvioAverbacao dados = LerDadosAverbacao(cte.id);
    if (dados.retorno != 1)
        return;
    if ((cancelamento ? dados.xmlCteCancel : dados.xmlCte).trimmed().isEmpty()) {
        XMLAverbacao semXml;
        GravaRetornoAverbacao(semXml, cancelamento, cte.id, dados);
        log.Write({}, ui::LogColor::Red);
        log.Write(Prefixo(cte.numero) + (cancelamento ? QStringLiteral(". Erro: o XML do cancelamento não foi encontrado.")
                                                      : QStringLiteral(". Erro: o XML autorizado não foi encontrado.")),
                  ui::LogColor::Red);
        return;
    }
    XMLAverbacao retorno;
    try {
        retorno = AverbarCTe(cancelamento ? 1 : 0, cte.id);
    } catch (const std::exception& e) {
        // The insurer did not answer: the row waits as it was.
        log.Write({}, ui::LogColor::Red);
        log.Write(Prefixo(cte.numero) + QStringLiteral(". Erro: ") + QString::fromUtf8(e.what()), ui::LogColor::Red);
        return;
    }
    const QString palavra = cancelamento ? QStringLiteral("Cancelamento Averbação") : QStringLiteral("Averbado");
    switch (retorno.tipoRetorno) {
    case TipoRetorno::Averbado:
    case TipoRetorno::Teste:
        log.Write({}, ui::LogColor::Green);
        GravaRetornoAverbacao(retorno, cancelamento, cte.id, dados);
        // The insurer's test mode answers every request as an endorsement.
        log.Write(Prefixo(retorno.numDoc.isEmpty() ? cte.numero : retorno.numDoc) + u' ' +
                      (retorno.tipoRetorno == TipoRetorno::Teste ? QStringLiteral("Averbado") : palavra) +
                      QStringLiteral(" com Sucesso! Protocolo Averbação: ") + retorno.protocoloAverbacao,
                  ui::LogColor::Green);
        break;
    case TipoRetorno::ErroAverbacao:
        log.Write({}, ui::LogColor::Red);
        GravaRetornoAverbacao(retorno, cancelamento, cte.id, dados);
        log.Write(Prefixo(cte.numero) + QStringLiteral(". Erro: ") + retorno.codigoErro + QStringLiteral(" | ") +
                      retorno.descCompletaErro,
                  ui::LogColor::Red);
        break;
    case TipoRetorno::NaoUtilizaWebService:
    case TipoRetorno::NaoPossuiSeguradora:
        break;
    }
}

} // namespace

void AverbaSeguroCTe(const std::vector<CTeAverbacao>& selecao, ui::RoadLog& log)
{
    std::vector<double> feitos;
    for (const CTeAverbacao& cte : selecao) {
        AverbaUm(cte, log);
        feitos.push_back(cte.id);
    }
    // A cancellation the clerk ticked went already.
    for (const CTeAverbacao& cte : CTePendentesAverbacao())
        if (std::find(feitos.begin(), feitos.end(), cte.id) == feitos.end())
            AverbaUm(cte, log);
}

} // namespace ne::edoc::cte_impressao
