#include "servicos_demo.h"

#include "fakes/test_pki.h"

#include "edoc/cte/motor_cte.h"
#include "edoc/cupom/cupom_edoc.h"
#include "edoc/danfe.h"
#include "edoc/documento_processado.h"
#include "edoc/gerenciador_edoc.h"
#include "edoc/nativo/danfce.h"
#include "edoc/nativo/motor_mdfe.h"
#include "edoc/nativo/motor_nfce.h"
#include "edoc/nativo/motor_nfe.h"
#include "edoc/tx2.h"
#include "platform/net/client_certificate.h"
#include "payments/boleto/titulo.h"
#include "platform/util/decimal.h"
#include "server/demo_documents.h"

#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/prompts.h"
#include "server/stand_in.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>
#include <set>
#include <stdexcept>

namespace ne::host {
namespace {

// The demo SAT manager's credentials, which the host takes as its
// installation's (a demo's, not a secret of any installation).
const std::pair<const char*, const char*> kCredenciaisSat[] = {{"NE_SAT_CNPJ", "11222333000181"},
                                                               {"NE_SAT_GRUPO", "SERRA_AZUL_SAT"},
                                                               {"NE_SAT_USUARIO", "caixa"},
                                                               {"NE_SAT_SENHA", "demo-sat"}};
constexpr quint16 kPortaSatDemo = 18484;

// The first protocol of this start: each start takes the next block of a
// counter the demo database keeps, so that no protocol repeats across
// restarts. A database made before the counter gets it.
qint64 PrimeiroProtocolo(data::Database& db)
{
    const QString proximo = QStringLiteral("SELECT VORNA_NFE.SQ_BLOCO_PROTOCOLO_DEMO.NEXTVAL FROM DUAL");
    std::vector<std::vector<QVariant>> bloco;
    try {
        bloco = db.SelectRows(proximo, data::Params());
    } catch (const std::exception&) {
        db.ExecSQL(QStringLiteral("CREATE SEQUENCE VORNA_NFE.SQ_BLOCO_PROTOCOLO_DEMO START WITH 1"));
        bloco = db.SelectRows(proximo, data::Params());
    }
    if (bloco.empty() || bloco.front().empty())
        throw std::runtime_error("contador de protocolos da demonstração ilegível");
    return bloco.front().front().toLongLong() * 1000000;
}

// What the managers' engine reaches the demo SEFAZ and the national schemas
// with, set on the process only while it runs: the host's own settings of
// a test process stay as they were.
using AmbienteDoMotor = QList<QPair<QByteArray, QByteArray>>;
class ComAmbienteDoMotor {
public:
    explicit ComAmbienteDoMotor(const AmbienteDoMotor& ambiente)
    {
        for (const auto& [nome, valor] : ambiente) {
            antes_.append({nome, qEnvironmentVariableIsSet(nome.constData()), qgetenv(nome.constData())});
            qputenv(nome.constData(), valor);
        }
    }
    ~ComAmbienteDoMotor()
    {
        for (const Antes& a : antes_)
            if (a.definida)
                qputenv(a.nome.constData(), a.valor);
            else
                qunsetenv(a.nome.constData());
    }
    ComAmbienteDoMotor(const ComAmbienteDoMotor&) = delete;
    ComAmbienteDoMotor& operator=(const ComAmbienteDoMotor&) = delete;

private:
    struct Antes {
        QByteArray nome;
        bool definida;
        QByteArray valor;
    };
    QList<Antes> antes_;
};

// The engine of the manager: the module's own, which writes its files in
// the manager's folder instead of a user's.
class MotorDoManager : public edoc::nativo::MotorNFe {
public:
    MotorDoManager(net::ConfiguracaoSefaz configuracao, QString pasta)
        : MotorNFe(std::move(configuracao)), pasta_(std::move(pasta))
    {
    }
    QString DiretorioXmlDestinatario() const override { return pasta_; }

private:
    QString pasta_;
};

// A point of sale's coupon issued as an NF-e (model 55): the point of
// sale's text, which names the key "NFE...", written by the NF-e engine.
class CupomComoNFe final : public MotorDoManager {
public:
    using MotorDoManager::MotorDoManager;
    QByteArray ConverterLoteParaXml(const QString& loteTX2) override
    {
        static const QRegularExpression chaveDoCupom(QStringLiteral("(^|\\n)ID_A03=NFE(?=\\d)"),
                                                     QRegularExpression::CaseInsensitiveOption);
        return MotorDoManager::ConverterLoteParaXml(
            edoc::nativo::TextoDoCupom(loteTX2).replace(chaveDoCupom, QStringLiteral("\\1ID_A03=NFe")));
    }
};

QString ValorDaLinha(const QStringList& linhas, const QString& campo)
{
    for (const QString& linha : linhas)
        if (linha.startsWith(campo + u'=', Qt::CaseInsensitive))
            return linha.mid(campo.size() + 1).trimmed();
    return {};
}

QString Elemento(const QString& xml, const QString& nome)
{
    const QRegularExpression re(QStringLiteral("<(?:\\w+:)?%1>([^<]*)<").arg(nome));
    return re.match(xml).captured(1).trimmed();
}

// "2026-12-22T10:15:00-03:00" as the manager writes its times.
QString DataDoManager(const QString& momento)
{
    return QDateTime::fromString(momento.left(19), Qt::ISODate).toString(u"dd/MM/yyyy hh:mm:ss");
}

// The engine's settings for the issuer of `cnpj`: its demo certificate,
// the demo's authority, the environment of the document.
net::ConfiguracaoSefaz ConfiguracaoDoEmitente(const QString& cnpj, const QString& nome, const QString& uf,
                                              const QString& codigoUf, bool producao)
{
    const test::TestPki& pki = test::TestPki::Get();
    net::ConfiguracaoSefaz c;
    c.ambiente = producao ? net::AmbienteSefaz::Producao : net::AmbienteSefaz::Homologacao;
    c.uf = uf;
    c.codigoUf = codigoUf;
    c.cnpj = cnpj;
    c.certificado = std::make_shared<const net::ClientCertificate>(
        net::ClientCertificate::Load(pki.Signer(QStringLiteral("emitente-") + cnpj, nome, cnpj), pki.password));
    c.https.caBundle = pki.caPem;
    c.https.connectTimeoutMs = 10000;
    c.https.totalTimeoutMs = 30000;
    return c;
}

// An NF-e's cancellation as SEFAZ registers it: the event written and
// signed by the module's engine with the issuer's certificate, now in the
// note's own offset; the note cancelled with the registered event, or the
// refusal thrown.
test::DocumentoManager CancelaNaSefaz(const test::DocumentoManager& nota, const QString& justificativa,
                                      const QString& pasta)
{
    const QString chave = nota.chave;
    const QString emissao = Elemento(nota.xml, QStringLiteral("dhEmi"));
    const QString fuso = emissao.size() >= 25 ? emissao.right(6) : QStringLiteral("-03:00");
    const int segundos = (fuso.mid(1, 2).toInt() * 3600 + fuso.mid(4, 2).toInt() * 60) * (fuso.startsWith(u'-') ? -1 : 1);
    MotorDoManager motor(ConfiguracaoDoEmitente(chave.mid(6, 14), Elemento(nota.xml, QStringLiteral("xNome")),
                                                Elemento(nota.xml, QStringLiteral("UF")), chave.left(2),
                                                Elemento(nota.xml, QStringLiteral("tpAmb")) == u"1"),
                         pasta);
    const QString resposta = QString::fromUtf8(motor.CancelarNFeEvento(
        chave, nota.protocolo, justificativa,
        QDateTime::currentDateTimeUtc().toOffsetFromUtc(segundos).toString(u"yyyy-MM-ddThh:mm:ss"), 1, fuso,
        QStringLiteral("1")));
    static const QRegularExpression retorno(QStringLiteral("<(?:\\w+:)?retEvento[ >].*?</(?:\\w+:)?retEvento>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QString evento = retorno.match(resposta).captured(0);
    const QString cStat = Elemento(evento.isEmpty() ? resposta : evento, QStringLiteral("cStat"));
    if (cStat != u"135" && cStat != u"155")
        throw std::runtime_error(Elemento(evento.isEmpty() ? resposta : evento, QStringLiteral("xMotivo")).toStdString());
    QFile processado(QDir(pasta).filePath(chave + QStringLiteral("-caneve.xml")));
    if (!processado.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cancelamento registrado sem o evento processado");
    test::DocumentoManager cancelada = nota;
    cancelada.situacao = QStringLiteral("CANCELADA");
    cancelada.cstat = QStringLiteral("101");
    cancelada.motivo = QStringLiteral("Cancelamento de NF-e homologado");
    cancelada.protocoloCancelamento = Elemento(evento, QStringLiteral("nProt"));
    cancelada.dtCancelamento = DataDoManager(Elemento(evento, QStringLiteral("dhRegEvento")));
    cancelada.xmlCancelamento = QString::fromUtf8(processado.readAll());
    return cancelada;
}

// The demo companies as issuers: state, its SEFAZ code and name, by CNPJ.
struct Emitente {
    QString uf, codigoUf, nome;
};

// A range of NF-e numbers voided at SEFAZ through the module's engine with
// the issuer's certificate: the manager's answer line, SEFAZ's refusal of
// a used or voided number included.
QString InutilizaNaSefaz(const QHash<QString, QString>& campos, const std::map<QString, Emitente>& emitentes,
                         const QString& pasta)
{
    const QString cnpj = QString(campos.value(QStringLiteral("cnpj"))).remove(QRegularExpression(QStringLiteral("\\D")));
    const auto emitente = emitentes.find(cnpj);
    if (emitente == emitentes.end())
        throw std::runtime_error("Emitente " + cnpj.toStdString() + " não cadastrado no Manager");
    MotorDoManager motor(ConfiguracaoDoEmitente(cnpj, emitente->second.nome, emitente->second.uf,
                                                emitente->second.codigoUf, false),
                         pasta);
    const QString resposta = QString::fromUtf8(motor.InutilizarNF(
        {}, campos.value(QStringLiteral("ano")), cnpj, QStringLiteral("55"), campos.value(QStringLiteral("serie")),
        campos.value(QStringLiteral("nfini")), campos.value(QStringLiteral("nffin")),
        campos.value(QStringLiteral("justificativa"))));
    const QString cStat = Elemento(resposta, QStringLiteral("cStat"));
    const QString motivo = Elemento(resposta, QStringLiteral("xMotivo"));
    return cStat == u"102" ? Elemento(resposta, QStringLiteral("nProt")) + QStringLiteral("|102|,") + motivo
                           : u'|' + cStat + QStringLiteral("|,") + motivo;
}

// The demo companies' CSC of the NFC-e, as SEFAZ gave it to them: a
// demo's, not a secret of any installation. A CSC or consumer address the
// installation set stays as it is.
constexpr const char* kCscIdDemo = "000001";
constexpr const char* kCscDemo = "CSC-DEMONSTRACAO-SERRA-AZUL-0001";

// The NFC-e authoriser of the issuer's state is the demo SEFAZ, at the
// addresses of its NF-e services the manager's engine already has.
AmbienteDoMotor AmbienteDoCupom(const QString& cnpj, const QString& uf, const QString& codigoUf, const QString& pasta)
{
    AmbienteDoMotor ambiente{{"NE_NFE_PASTA_XML", pasta.toLocal8Bit()}};
    const auto seVazio = [&](const QString& nome, const QByteArray& valor) {
        if (qEnvironmentVariableIsEmpty(nome.toLatin1().constData()))
            ambiente.append({nome.toLatin1(), valor});
    };
    for (const char* env : {"PRODUCAO", "HOMOLOGACAO"}) {
        const QString sufixo = QLatin1String(env);
        for (const char* servico :
             {"NFEAUTORIZACAO", "NFERETAUTORIZACAO", "NFECONSULTAPROTOCOLO", "NFESTATUSSERVICO", "NFERECEPCAOEVENTOUF"}) {
            const QByteArray daNFe = "NE_SEFAZ_" + QByteArray(servico) + '_' + env;
            if (!qEnvironmentVariableIsEmpty(daNFe.constData()))
                seVazio(QStringLiteral("NE_SEFAZ_%1_NFCE%2_%3").arg(QLatin1String(servico), codigoUf, sufixo),
                        qgetenv(daNFe.constData()));
        }
        seVazio(QStringLiteral("NE_NFCE_CSC_ID_%1_%2").arg(cnpj, sufixo), kCscIdDemo);
        seVazio(QStringLiteral("NE_NFCE_CSC_%1_%2").arg(cnpj, sufixo), kCscDemo);
        const QByteArray consulta = "http://127.0.0.1/nfce/" + uf.toLower().toLatin1() + "/consulta";
        seVazio(QStringLiteral("NE_NFCE_URL_QRCODE_%1_%2").arg(uf.toUpper(), sufixo), consulta);
        seVazio(QStringLiteral("NE_NFCE_URL_CHAVE_%1_%2").arg(uf.toUpper(), sufixo), consulta);
    }
    return ambiente;
}

// The engine that writes a lot: a point of sale's coupons by the NFC-e
// engine, a coupon issued as an NF-e (its key named "NFE...") by its own,
// any other note by the manager's.
std::unique_ptr<edoc::nativo::MotorNFe> MotorDoLote(const QStringList& linhas, const net::ConfiguracaoSefaz& c,
                                                    const QString& pasta, bool cupom)
{
    if (cupom)
        return std::make_unique<edoc::nativo::MotorNFCe>(c);
    if (ValorDaLinha(linhas, QStringLiteral("ID_A03")).startsWith(u"NFE"))
        return std::make_unique<CupomComoNFe>(c, pasta);
    return std::make_unique<MotorDoManager>(c, pasta);
}

// One note of a lot as SEFAZ's protocol `prot` left it: authorised with
// the processed file the engine wrote in `pasta`, denied or rejected.
test::DocumentoManager DoProtocoloDoLote(const QString& prot, const QString& pasta, bool cupom)
{
    test::DocumentoManager d;
    d.chave = Elemento(prot, QStringLiteral("chNFe"));
    d.cstat = Elemento(prot, QStringLiteral("cStat"));
    d.motivo = Elemento(prot, QStringLiteral("xMotivo"));
    if (d.cstat == u"100" || d.cstat == u"150") {
        d.protocolo = Elemento(prot, QStringLiteral("nProt"));
        d.dtAutorizacao = DataDoManager(Elemento(prot, QStringLiteral("dhRecbto")));
        QFile processada(QDir(pasta).filePath(d.chave + QStringLiteral("-nfe.xml")));
        if (!processada.open(QIODevice::ReadOnly))
            throw std::runtime_error((cupom ? "NFC-e " : "NF-e ") + d.chave.toStdString() +
                                     " autorizada sem o XML processado");
        d.xml = QString::fromUtf8(processada.readAll());
    } else {
        d.situacao = d.cstat == u"110" || d.cstat == u"301" || d.cstat == u"302" || d.cstat == u"303"
                         ? QStringLiteral("DENEGADA")
                         : QStringLiteral("REJEITADA");
    }
    return d;
}

// What SEFAZ made of each note of a lot the manager received: the lot
// written and signed by the module's engine with the issuer's certificate
// (a point of sale's coupons by its NFC-e engine, with the company's CSC),
// sent to the demo's SEFAZ, and each note's answer with its processed file.
std::map<QString, test::DocumentoManager> EmiteNaSefaz(const QString& lote, const QString& pasta, bool cupom = false)
{
    const QStringList linhas = lote.split(QStringLiteral("\r\n"));
    const QString cnpj = ValorDaLinha(linhas, QStringLiteral("CNPJ_C02"));
    if (cnpj.size() != 14)
        throw std::runtime_error("Emitente sem CNPJ no lote");
    const QString uf = ValorDaLinha(linhas, QStringLiteral("UF_C12"));
    const QString codigoUf = ValorDaLinha(linhas, QStringLiteral("cUF_B02"));
    const net::ConfiguracaoSefaz c = ConfiguracaoDoEmitente(
        cnpj, ValorDaLinha(linhas, QStringLiteral("xNome_C03")), uf, codigoUf,
        ValorDaLinha(linhas, QStringLiteral("tpAmb_B24")) == u"1");
    const ComAmbienteDoMotor doCupom(cupom ? AmbienteDoCupom(cnpj, uf, codigoUf, pasta) : AmbienteDoMotor{});
    const std::unique_ptr<edoc::nativo::MotorNFe> engine = MotorDoLote(linhas, c, pasta, cupom);
    edoc::nativo::MotorNFe& motor = *engine;
    const QByteArray assinado = motor.AssinarNota(motor.ConverterLoteParaXml(lote));
    const int notas = int(assinado.count("<infNFe "));
    QString resposta = QString::fromUtf8(notas == 1 ? motor.EnviarNFSincrono(QStringLiteral("1"), assinado)
                                                    : motor.EnviarNF(QStringLiteral("1"), assinado));
    if (notas != 1) {
        const QString recibo = Elemento(resposta, QStringLiteral("nRec"));
        if (recibo.isEmpty())
            throw std::runtime_error(QStringLiteral("%1 - %2")
                                         .arg(Elemento(resposta, QStringLiteral("cStat")),
                                              Elemento(resposta, QStringLiteral("xMotivo")))
                                         .toStdString());
        resposta = QString::fromUtf8(motor.ConsultarRecibo(recibo));
    }
    std::map<QString, test::DocumentoManager> emitidos;
    static const QRegularExpression protocolo(QStringLiteral("<(?:\\w+:)?protNFe[ >].*?</(?:\\w+:)?protNFe>"),
                                              QRegularExpression::DotMatchesEverythingOption);
    for (auto m = protocolo.globalMatch(resposta); m.hasNext();) {
        test::DocumentoManager d = DoProtocoloDoLote(m.next().captured(0), pasta, cupom);
        emitidos[d.chave] = std::move(d);
    }
    if (emitidos.empty())
        throw std::runtime_error(QStringLiteral("%1 - %2")
                                     .arg(Elemento(resposta, QStringLiteral("cStat")),
                                          Elemento(resposta, QStringLiteral("xMotivo")))
                                     .toStdString());
    return emitidos;
}

// A coupon the demo calls authorised, as SEFAZ's answer left it: its text
// as the point of sale writes it, written and signed by the NFC-e engine
// with the issuer's demo certificate and CSC, under the protocol and time
// of its authorisation.
QString CupomProcessado(data::Database& db, int empresa, double idCupom, double pdv, const QString& protocolo,
                        const QDateTime& autorizacao)
{
    edoc::cupom::CupomEdoc road(&db);
    // The demo managers' environment, without asking a manager not yet up.
    road.ambiente = QStringLiteral("2 - Homologação");
    road.setarParametrosEDocNFCe(empresa, edoc::cupom::TTipoConexao::tcDBE, pdv,
                                 edoc::cupom::TOrigemEnvio_Log::oeGerenciadoreDOC);
    ui::UnattendedPrompts ninguem;
    ui::RoadLog fita(ninguem);
    edoc::cupom::TNFCe texto;
    texto.id_NFCe = idCupom;
    road.gerarTX2NFCe(texto, fita);
    const QStringList linhas = QStringList{edoc::tx2::kFormato, edoc::tx2::LinhaNumeroLote(1)} + texto.NFCe;
    const QString cnpj = ValorDaLinha(linhas, QStringLiteral("CNPJ_C02"));
    const QString uf = ValorDaLinha(linhas, QStringLiteral("UF_C12"));
    const QString codigoUf = ValorDaLinha(linhas, QStringLiteral("cUF_B02"));
    const QString ambiente = ValorDaLinha(linhas, QStringLiteral("tpAmb_B24"));
    const QTemporaryDir pasta;
    const ComAmbienteDoMotor doCupom(AmbienteDoCupom(cnpj, uf, codigoUf, pasta.path()));
    edoc::nativo::MotorNFCe motor(
        ConfiguracaoDoEmitente(cnpj, ValorDaLinha(linhas, QStringLiteral("xNome_C03")), uf, codigoUf, ambiente == u"1"));
    const QString assinado = QString::fromUtf8(motor.AssinarNota(motor.ConverterLoteParaXml(edoc::tx2::Texto(linhas))));
    static const QRegularExpression nota(QStringLiteral("<NFe[ >].*</NFe>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression id(QStringLiteral("<infNFe [^>]*Id=\"NFe(\\d{44})\""));
    const QString nfe = nota.match(assinado).captured(0);
    const QString chave = id.match(nfe).captured(1);
    if (nfe.isEmpty() || chave.isEmpty())
        throw std::runtime_error("o motor da NFC-e não escreveu o cupom");
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
    const QString quando = autorizacao.toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"%1\" versao=\"4.00\">").arg(ns) +
           nfe +
           QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>%1</tpAmb><verAplic>DEMO</verAplic><chNFe>%2</chNFe>"
                          "<dhRecbto>%3</dhRecbto><nProt>%4</nProt><digVal>%5</digVal><cStat>100</cStat>"
                          "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>")
               .arg(ambiente == u"1" ? ambiente : QStringLiteral("2"), chave, quando, protocolo,
                    Elemento(nfe, QStringLiteral("DigestValue")));
}

// The TX2 of each document of a CT-e or MDF-e lot the manager received, as
// the engine takes it: from the record that opens each (`abertura`) to the
// next; the lot's own header and the recipients' mail, which stay with the
// manager, left out. With `noLugarDoLote` each line keeps its place in the
// lot (what is left out is an empty line), so that the engine's refusal
// names the lot's line.
QList<QStringList> DocumentosDoLote(const QString& lote, const QString& abertura, bool noLugarDoLote = false)
{
    QList<QStringList> documentos;
    const QStringList linhasDoLote = lote.split(QStringLiteral("\r\n"));
    for (qsizetype n = 0; n < linhasDoLote.size(); ++n) {
        const QString linha = linhasDoLote[n].trimmed();
        if (linha.compare(abertura, Qt::CaseInsensitive) == 0) {
            QStringList documento(noLugarDoLote ? n : 1, QString());
            if (!documento.isEmpty())
                documento[0] = QStringLiteral("Formato=tx2");
            documentos.append(documento);
        }
        const bool fora = linha.isEmpty() || linha.startsWith(u"emaildestinatario=", Qt::CaseInsensitive);
        if (documentos.isEmpty() || (fora && !noLugarDoLote))
            continue;
        documentos.last() << (fora ? QString() : linha);
    }
    if (documentos.isEmpty())
        throw std::runtime_error("Lote sem documento");
    return documentos;
}

// Now, as an event of a document issued in `emissao`'s offset is dated,
// and that offset ("-03:00").
std::pair<QString, QString> AgoraNoFuso(const QString& emissao)
{
    const QString fuso = emissao.size() >= 25 ? emissao.right(6) : QStringLiteral("-03:00");
    const int segundos = (fuso.mid(1, 2).toInt() * 3600 + fuso.mid(4, 2).toInt() * 60) * (fuso.startsWith(u'-') ? -1 : 1);
    return {QDateTime::currentDateTimeUtc().toOffsetFromUtc(segundos).toString(u"yyyy-MM-ddThh:mm:ss") + fuso, fuso};
}

// A processed file the engine left in the manager's folder.
QString ArquivoDoMotor(const QString& pasta, const QString& nome)
{
    QFile arquivo(QDir(pasta).filePath(nome));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw std::runtime_error("Documento processado sem o arquivo " + nome.toStdString());
    return QString::fromUtf8(arquivo.readAll());
}

// What SEFAZ made of one document from its protocol element (protCTe,
// protMDFe): authorised with its processed file (`sufixo` in the folder),
// denied or rejected with its code.
test::DocumentoManager DoProtocolo(const QString& prot, const QString& chave, const QString& pasta, const QString& sufixo)
{
    test::DocumentoManager d;
    d.chave = chave;
    d.cstat = Elemento(prot, QStringLiteral("cStat"));
    d.motivo = Elemento(prot, QStringLiteral("xMotivo"));
    if (d.cstat == u"100") {
        d.protocolo = Elemento(prot, QStringLiteral("nProt"));
        d.dtAutorizacao = DataDoManager(Elemento(prot, QStringLiteral("dhRecbto")));
        d.xml = ArquivoDoMotor(pasta, chave + sufixo);
    } else {
        d.situacao = d.cstat == u"110" || d.cstat == u"301" || d.cstat == u"302" ? QStringLiteral("DENEGADA")
                                                                                 : QStringLiteral("REJEITADA");
    }
    return d;
}

// The engine's settings for the issuer of a CT-e or MDF-e key.
net::ConfiguracaoSefaz ConfiguracaoDaChave(const QString& chave, const std::map<QString, Emitente>& emitentes,
                                           bool producao)
{
    const QString cnpj = chave.mid(6, 14);
    const auto emitente = emitentes.find(cnpj);
    if (chave.size() != 44 || emitente == emitentes.end())
        throw std::runtime_error("Emitente " + cnpj.toStdString() + " não cadastrado no Manager");
    return ConfiguracaoDoEmitente(cnpj, emitente->second.nome, emitente->second.uf, chave.left(2), producao);
}

// What SEFAZ made of each CT-e of a lot the manager received: each written
// and signed by the module's CT-e engine with the issuer's certificate and
// sent to the demo's SEFAZ; an authorised one with its cteProc.
std::map<QString, test::DocumentoManager> EmiteCTeNaSefaz(const QString& lote, const std::map<QString, Emitente>& emitentes,
                                                          const QString& pasta)
{
    const ComAmbienteDoMotor noManager({{"NE_CTE_PASTA_XML", pasta.toLocal8Bit()}});
    std::map<QString, test::DocumentoManager> emitidos;
    for (QStringList tx2 : DocumentosDoLote(lote, QStringLiteral("incluirCTe"), true)) {
        const QString chave = ValorDaLinha(tx2, QStringLiteral("id_3")).mid(3);
        const bool producao = ValorDaLinha(tx2, QStringLiteral("tpAmb_17")) == u"1";
        // The manager writes the issuer as it has it registered, and in
        // homologation the parties' names as the authorisers demand them:
        // the lot brings the sender's name in their place.
        const auto emitente = emitentes.find(chave.mid(6, 14));
        for (QString& linha : tx2) {
            const QString campo = linha.section(u'=', 0, 0);
            if (campo == u"xNome_97" && emitente != emitentes.end())
                linha = campo + u'=' + emitente->second.nome;
            else if (!producao && !linha.section(u'=', 1).isEmpty() &&
                     (campo == u"xNome_115" || campo == u"xNome_168" || campo == u"xNome_185" || campo == u"xNome_202"))
                linha = campo + QStringLiteral("=CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
        }
        edoc::cte::MotorCTe motor(ConfiguracaoDaChave(chave, emitentes, producao));
        const QString resposta = QString::fromUtf8(motor.EnviarCTSincrono(motor.AssinarCT(motor.GerarXMLporTX2(tx2))));
        static const QRegularExpression protocolo(QStringLiteral("<(?:\\w+:)?protCTe[ >].*?</(?:\\w+:)?protCTe>"),
                                                  QRegularExpression::DotMatchesEverythingOption);
        const QString prot = protocolo.match(resposta).captured(0);
        emitidos[chave] = DoProtocolo(prot.isEmpty() ? resposta : prot, chave, pasta, QStringLiteral("-cte.xml"));
    }
    return emitidos;
}

// The same for the manifests of an MDF-e lot, through the module's MDF-e
// engine; an authorised one with its mdfeProc.
std::map<QString, test::DocumentoManager> EmiteMDFeNaSefaz(const QString& lote, const std::map<QString, Emitente>& emitentes,
                                                           const QString& pasta)
{
    const ComAmbienteDoMotor noManager({{"NE_MDFE_PASTA_XML", pasta.toLocal8Bit()}});
    std::map<QString, test::DocumentoManager> emitidos;
    for (const QStringList& tx2 : DocumentosDoLote(lote, QStringLiteral("incluirenviMDFe"))) {
        const QString chave = ValorDaLinha(tx2, QStringLiteral("id_3")).mid(4);
        edoc::nativo::MotorMDFe motor(ConfiguracaoDaChave(chave, emitentes, ValorDaLinha(tx2, QStringLiteral("tpAmb_6")) == u"1"));
        const QString resposta =
            QString::fromUtf8(motor.EnviarMDFeSincrono(motor.AssinarMDFe(motor.ConverterTx2ParaXml(tx2))));
        static const QRegularExpression protocolo(QStringLiteral("<(?:\\w+:)?protMDFe[ >].*?</(?:\\w+:)?protMDFe>"),
                                                  QRegularExpression::DotMatchesEverythingOption);
        const QString prot = protocolo.match(resposta).captured(0);
        emitidos[chave] = DoProtocolo(prot.isEmpty() ? resposta : prot, chave, pasta, QStringLiteral("-mdfe.xml"));
    }
    return emitidos;
}

// SEFAZ's answer to an event (retEventoCTe, retEventoMDFe) as the manager
// passes it on.
test::ManagerServidorFake::EventoRegistrado Registro(const QString& resposta, const test::DocumentoManager& documento)
{
    test::ManagerServidorFake::EventoRegistrado r;
    r.documento = documento;
    r.cstat = Elemento(resposta, QStringLiteral("cStat"));
    r.motivo = Elemento(resposta, QStringLiteral("xMotivo"));
    r.protocolo = Elemento(resposta, QStringLiteral("nProt"));
    return r;
}

// A cancellation SEFAZ registered, as the manager then holds the document.
void MarcaCancelado(test::ManagerServidorFake::EventoRegistrado& r, const QString& motivo, const QString& registrado,
                    const QString& xmlCancelamento)
{
    r.documento.situacao = QStringLiteral("CANCELADA");
    r.documento.cstat = QStringLiteral("101");
    r.documento.motivo = motivo;
    r.documento.protocoloCancelamento = r.protocolo;
    r.documento.dtCancelamento = registrado;
    r.documento.xmlCancelamento = xmlCancelamento;
}

// A CT-e's cancellation: the event written and signed by the CT-e engine
// with the issuer's certificate, registered by the demo's SEFAZ, kept as
// SEFAZ's procEventoCTe.
test::ManagerServidorFake::EventoRegistrado CancelaCTeNaSefaz(const test::DocumentoManager& cte,
                                                             const QHash<QString, QString>& campos,
                                                             const std::map<QString, Emitente>& emitentes)
{
    edoc::cte::MotorCTe motor(ConfiguracaoDaChave(cte.chave, emitentes, Elemento(cte.xml, QStringLiteral("tpAmb")) == u"1"));
    const QString resposta = QString::fromUtf8(
        motor.CancelarCTEvento(cte.chave, cte.protocolo, campos.value(QStringLiteral("justificativa")),
                               AgoraNoFuso(Elemento(cte.xml, QStringLiteral("dhEmi"))).first, 1));
    test::ManagerServidorFake::EventoRegistrado r = Registro(resposta, cte);
    if (r.cstat == u"135")
        MarcaCancelado(r, QStringLiteral("Cancelamento de CT-e homologado"),
                       DataDoManager(Elemento(resposta, QStringLiteral("dhRegEvento"))),
                       QString::fromUtf8(motor.ProcEventoCancelamentoCTe(cte.chave)));
    return r;
}

// A point of sale's coupon's cancellation: the event written and signed by
// the NFC-e engine with the issuer's certificate in the coupon's offset,
// registered by the demo's SEFAZ at its NFC-e authoriser, kept as SEFAZ's
// procEventoNFe.
test::ManagerServidorFake::EventoRegistrado CancelaNFCeNaSefaz(const test::DocumentoManager& cupom,
                                                              const QHash<QString, QString>& campos,
                                                              const std::map<QString, Emitente>& emitentes,
                                                              const QString& pasta)
{
    const net::ConfiguracaoSefaz c =
        ConfiguracaoDaChave(cupom.chave, emitentes, Elemento(cupom.xml, QStringLiteral("tpAmb")) == u"1");
    const ComAmbienteDoMotor doCupom(AmbienteDoCupom(c.cnpj, c.uf, c.codigoUf, pasta));
    edoc::nativo::MotorNFCe motor(c);
    const auto [agora, fuso] = AgoraNoFuso(Elemento(cupom.xml, QStringLiteral("dhEmi")));
    const QString resposta = QString::fromUtf8(motor.CancelarNFeEvento(
        cupom.chave, cupom.protocolo, campos.value(QStringLiteral("justificativa")), agora.chopped(fuso.size()), 1,
        fuso, QStringLiteral("1")));
    // The batch's own status comes first: the coupon's is its retEvento's.
    static const QRegularExpression retorno(QStringLiteral("<(?:\\w+:)?retEvento[ >].*?</(?:\\w+:)?retEvento>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QString evento = retorno.match(resposta).captured(0);
    test::ManagerServidorFake::EventoRegistrado r = Registro(evento.isEmpty() ? resposta : evento, cupom);
    if (r.cstat == u"155")
        r.cstat = QStringLiteral("135");  // registered out of time: cancelled all the same
    if (r.cstat == u"135")
        MarcaCancelado(r, QStringLiteral("Cancelamento de NFC-e homologado"),
                       DataDoManager(Elemento(evento, QStringLiteral("dhRegEvento"))),
                       ArquivoDoMotor(pasta, cupom.chave + QStringLiteral("-caneve.xml")));
    return r;
}

// A manifest's event (cancela, encerra, inccond): written and signed by
// the MDF-e engine in the manifest's offset with the issuer's certificate,
// registered by the demo's SEFAZ; a cancellation kept as its procEventoMDFe.
test::ManagerServidorFake::EventoRegistrado EventoMDFeNaSefaz(const test::DocumentoManager& mdfe, const QString& operacao,
                                                             const QHash<QString, QString>& campos,
                                                             const std::map<QString, Emitente>& emitentes,
                                                             const QString& pasta)
{
    const ComAmbienteDoMotor noManager({{"NE_MDFE_PASTA_XML", pasta.toLocal8Bit()}});
    edoc::nativo::MotorMDFe motor(
        ConfiguracaoDaChave(mdfe.chave, emitentes, Elemento(mdfe.xml, QStringLiteral("tpAmb")) == u"1"));
    motor.SetFusoHorario(AgoraNoFuso(Elemento(mdfe.xml, QStringLiteral("dhEmi"))).second);
    const int sequencia = qMax(1, campos.value(QStringLiteral("sequenciaevento")).toInt());
    QString resposta;
    if (operacao == u"cancela")
        resposta = QString::fromUtf8(
            motor.CancelarMDFe(mdfe.chave, mdfe.protocolo, campos.value(QStringLiteral("justificativa")), 1));
    else if (operacao == u"encerra")
        resposta = QString::fromUtf8(motor.EncerrarMDFe(
            mdfe.chave, mdfe.protocolo,
            QDate::fromString(campos.value(QStringLiteral("dataencerramento")).left(10), Qt::ISODate),
            campos.value(QStringLiteral("codufencerramento")), campos.value(QStringLiteral("codmunicipioencerramento")),
            sequencia));
    else
        resposta = QString::fromUtf8(motor.IncluirCondutorMDFe(mdfe.chave, campos.value(QStringLiteral("nomecondutor")),
                                                               campos.value(QStringLiteral("cpfcondutor")), sequencia));
    test::ManagerServidorFake::EventoRegistrado r = Registro(resposta, mdfe);
    if (r.cstat != u"135")
        return r;
    const QString registrado = DataDoManager(Elemento(resposta, QStringLiteral("dhRegEvento")));
    if (operacao == u"cancela") {
        MarcaCancelado(r, QStringLiteral("Cancelamento de MDF-e homologado"), registrado,
                       ArquivoDoMotor(pasta, mdfe.chave + QStringLiteral("-110111-1-proceve.xml")));
    } else if (operacao == u"encerra") {
        r.documento.situacao = QStringLiteral("ENCERRADA");
        r.documento.cstat = QStringLiteral("132");
        r.documento.motivo = QStringLiteral("Encerramento de MDF-e homologado");
        r.documento.protocoloEncerramento = r.protocolo;
        // The day the clerk closed it on, at the time SEFAZ registered it.
        r.documento.dtEncerramento =
            QDate::fromString(campos.value(QStringLiteral("dataencerramento")).left(10), Qt::ISODate).toString(u"dd/MM/yyyy") +
            registrado.mid(10);
    }
    return r;
}

// The DANFE, DACTE or DAMDFE of a document the manager holds, drawn from
// its processed XML by the module's own renderers; a document without one
// has none (the server's exception).
QByteArray DocumentoAuxiliar(const test::DocumentoManager& documento)
{
    const QByteArray xml = documento.xml.toUtf8();
    if (!edoc::DocumentoProcessado(documento.xml, documento.chave))
        throw std::runtime_error("Documento " + documento.chave.toStdString() + " sem XML processado");
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("documento.pdf"));
    const bool cancelado = documento.situacao == u"CANCELADA";
    // A coupon of model 65 has the DANFC-e; one issued as an NF-e the DANFE.
    const bool modelo65 = Elemento(documento.xml, QStringLiteral("mod")) == u"65";
    if (xml.contains("<nfeProc") && modelo65)
        edoc::nativo::ExportarDanfce(xml, arquivo);
    else if (documento.cupom && !xml.contains("<nfeProc"))
        throw std::runtime_error("Documento " + documento.chave.toStdString() + " sem XML processado");
    else if (xml.contains("<cteProc"))
        edoc::ExportarDacte(xml, arquivo, cancelado ? QStringLiteral("CT-e CANCELADO") : QString());
    else if (xml.contains("<mdfeProc"))
        edoc::ExportarDamdfe(xml, arquivo,
                             cancelado                              ? QStringLiteral("MDF-e CANCELADO")
                             : documento.situacao == u"ENCERRADA" ? QStringLiteral("MDF-e ENCERRADO")
                                                                    : QString());
    else if (xml.contains("<nfeProc"))
        edoc::ExportarDanfe(xml, arquivo);
    else
        throw std::runtime_error("Documento " + documento.chave.toStdString() + " sem XML processado");
    QFile pdf(arquivo);
    return pdf.open(QIODevice::ReadOnly) ? pdf.readAll() : QByteArray();
}

// A document the manager prints at the station: handed to the station's
// CUPS queue with lp; answers why no queue took it, empty once one did
// ("request id is ..." and a clean exit).
QString ImprimeNaFila(const QByteArray& pdf, const QString& impressora)
{
    QTemporaryDir pasta;
    QFile arquivo(pasta.filePath(QStringLiteral("documento.pdf")));
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(pdf) != pdf.size())
        return QStringLiteral("Não foi possível preparar o documento para a impressora");
    arquivo.close();
    QStringList argumentos;
    if (!impressora.trimmed().isEmpty())
        argumentos << QStringLiteral("-d") << impressora.trimmed();
    argumentos << QStringLiteral("--") << arquivo.fileName();
    QProcess lp;
    lp.start(QStringLiteral("lp"), argumentos);
    if (!lp.waitForStarted(10000))
        return QStringLiteral("Nenhum serviço de impressão (lp) nesta estação");
    if (!lp.waitForFinished(60000)) {
        lp.kill();
        lp.waitForFinished(5000);
        return QStringLiteral("A fila de impressão não respondeu");
    }
    const QString saida = QString::fromLocal8Bit(lp.readAllStandardOutput());
    if (lp.exitStatus() == QProcess::NormalExit && lp.exitCode() == 0 && saida.contains(u"request id"))
        return {};
    const QString erro = QString::fromLocal8Bit(lp.readAllStandardError()).simplified();
    return QStringLiteral("Nenhuma fila aceitou a impressão%1%2")
        .arg(impressora.trimmed().isEmpty() ? QString() : QStringLiteral(" em ") + impressora.trimmed(),
             erro.isEmpty() ? QString() : QStringLiteral(": ") + erro);
}

// What the slip service knows of each account registered with it (by
// account number): its agency, portfolio and beneficiary code.
struct ContaBoleto {
    QString agencia, carteira, cedente;
    int regraNossoNumero = 0;
    bool imprimeDigito = false;
};

// A slip as the service draws it: the slip the inclusion brought, on the
// module's own slip layout (payer's receipt, compensation form, bar code).
// A text field of a slip as the service holds it (a number without decimals).
QString CampoDoBoleto(const QJsonObject& b, const char* chave)
{
    const QJsonValue v = b.value(QLatin1String(chave));
    return v.isDouble() ? QString::number(v.toDouble(), 'f', 0) : v.toString().trimmed();
}

// The slip's beneficiary and its account, as the service registered the
// account; the beneficiary's name from the demo's companies when the slip
// carries none.
void CedenteDoBoleto(const QJsonObject& b, const std::map<QString, ContaBoleto>& contas,
                     const std::map<QString, QString>& beneficiarios, payments::boleto::TgbTitulo& t)
{
    const auto texto = [&](const char* chave) { return CampoDoBoleto(b, chave); };
    t.Cedente.NumeroCPFCGC = texto("CedenteCPFCNPJ");
    t.Cedente.Nome = t.Cedente.RazaoSocial = texto("CedenteRazaoSocial");
    if (const auto beneficiario = beneficiarios.find(QString(t.Cedente.NumeroCPFCGC).remove(QRegularExpression(QStringLiteral("\\D"))));
        t.Cedente.Nome.isEmpty() && beneficiario != beneficiarios.end())
        t.Cedente.Nome = t.Cedente.RazaoSocial = beneficiario->second;
    t.Cedente.Endereco.Rua = texto("CedenteEnderecoLogradouro") + QStringLiteral(", ") + texto("CedenteEnderecoNumero");
    t.Cedente.Endereco.Bairro = texto("CedenteEnderecoBairro");
    t.Cedente.Endereco.CEP = texto("CedenteEnderecoCEP");
    payments::boleto::TgbContaBancaria& conta = t.Cedente.ContaBancaria;
    conta.Banco.Codigo = texto("CedenteContaCodigoBanco");
    conta.NumeroConta = texto("CedenteContaNumero");
    conta.DigitoConta = texto("CedenteContaNumeroDV");
    const auto registrada = contas.find(conta.NumeroConta);
    if (registrada == contas.end())
        throw std::runtime_error("Conta " + conta.NumeroConta.toStdString() + " não cadastrada no serviço de boletos");
    conta.CodigoAgencia = registrada->second.agencia;
    conta.NossoNumeroRegraPadrao = registrada->second.regraNossoNumero;
    conta.ImprimirDigitoBoleto = registrada->second.imprimeDigito;
    t.Cedente.CodigoCedente = registrada->second.cedente;
    t.Carteira = registrada->second.carteira;
}

QByteArray DesenhaBoleto(const QJsonObject& b, const std::map<QString, ContaBoleto>& contas,
                         const std::map<QString, QString>& beneficiarios)
{
    if (b.isEmpty())
        throw std::runtime_error("Boleto não encontrado");
    const auto texto = [&](const char* chave) { return CampoDoBoleto(b, chave); };
    const auto data = [&](const char* chave) {
        return QDate::fromString(texto(chave).left(10).replace(u'-', u'/'), QStringLiteral("dd/MM/yyyy"));
    };
    payments::boleto::TgbTitulo t;
    CedenteDoBoleto(b, contas, beneficiarios, t);
    t.Sacado.NumeroCPFCGC = texto("SacadoCPFCNPJ");
    t.Sacado.TipoInscricao = t.Sacado.NumeroCPFCGC.size() == 11 ? payments::boleto::TTipoInscricao::tiPessoaFisica
                                                                : payments::boleto::TTipoInscricao::tiPessoaJuridica;
    t.Sacado.Nome = t.Sacado.RazaoSocial = texto("SacadoNome");
    t.Sacado.Endereco.Rua = texto("SacadoEnderecoLogradouro") + QStringLiteral(", ") + texto("SacadoEnderecoNumero");
    t.Sacado.Endereco.Bairro = texto("SacadoEnderecoBairro");
    t.Sacado.Endereco.Cidade = texto("SacadoEnderecoCidade");
    t.Sacado.Endereco.Estado = texto("SacadoEnderecoUf");
    t.Sacado.Endereco.CEP = texto("SacadoEnderecoCep");
    t.NossoNumero = texto("TituloNossoNumero");
    t.NumeroDocumento = texto("TituloNumeroDocumento");
    t.LocalPagamento = texto("TituloLocalPagamento");
    t.DataDocumento = data("TituloDataEmissao");
    t.DataVencimento = data("TituloDataVencimento");
    t.DataProcessamento = QDateTime::currentDateTime();
    QString valor = texto("TituloValor");
    if (valor.contains(u','))
        valor.remove(u'.').replace(u',', u'.');
    t.ValorDocumento = Decimal::Parse(valor);
    for (int linha = 1; linha <= 8; ++linha)
        if (const QString mensagem = texto(QStringLiteral("TituloMensagem%1").arg(linha, 2, 10, QChar(u'0')).toLatin1());
            !mensagem.isEmpty())
            t.Instrucoes << mensagem;
    QTemporaryDir pasta;
    QFile pdf(t.GerarPDF(t.NossoNumero, t.Instrucoes, pasta.path()));
    if (!pdf.open(QIODevice::ReadOnly))
        throw std::runtime_error("Boleto " + t.NossoNumero.toStdString() + " não desenhado");
    return pdf.readAll();
}

// ---- what the managers hold, in the demo database ----

// The managers' table, made on the first start that needs it.
void CriaMemoriaDoManager(data::Database& db)
{
    try {
        db.SelectRows(QStringLiteral("SELECT COUNT(*) FROM VORNA_NFE.DOCUMENTO_MANAGER_DEMO"), data::Params());
        return;
    } catch (const std::exception&) {
    }
    db.ExecSQL(QStringLiteral(R"(CREATE TABLE VORNA_NFE.DOCUMENTO_MANAGER_DEMO (
        CHAVE VARCHAR2(44) NOT NULL,
        CODIGO_EMPRESA NUMBER(10) NOT NULL,
        TIPO VARCHAR2(5) NOT NULL,
        SITUACAO VARCHAR2(20),
        CSTAT VARCHAR2(4),
        MOTIVO VARCHAR2(255),
        PROTOCOLO VARCHAR2(20),
        DATA_AUTORIZACAO VARCHAR2(19),
        NUMERO VARCHAR2(20),
        SERIE VARCHAR2(5),
        LOTE VARCHAR2(20),
        XML CLOB,
        PROTOCOLO_CANCELAMENTO VARCHAR2(20),
        DATA_CANCELAMENTO VARCHAR2(19),
        XML_CANCELAMENTO CLOB,
        PROTOCOLO_ENCERRAMENTO VARCHAR2(20),
        DATA_ENCERRAMENTO VARCHAR2(19),
        PRIMARY KEY (CHAVE)))"));
}

// The columns of a document, in the table's order.
const char* const kColunasMemoria[] = {"SITUACAO", "CSTAT", "MOTIVO", "PROTOCOLO", "DATA_AUTORIZACAO", "NUMERO",
                                       "SERIE", "LOTE", "XML", "PROTOCOLO_CANCELAMENTO", "DATA_CANCELAMENTO",
                                       "XML_CANCELAMENTO", "PROTOCOLO_ENCERRAMENTO", "DATA_ENCERRAMENTO"};

QList<QString test::DocumentoManager::*> CamposMemoria()
{
    using D = test::DocumentoManager;
    return {&D::situacao, &D::cstat, &D::motivo, &D::protocolo, &D::dtAutorizacao, &D::numero, &D::serie,
            &D::lote, &D::xml, &D::protocoloCancelamento, &D::dtCancelamento, &D::xmlCancelamento,
            &D::protocoloEncerramento, &D::dtEncerramento};
}

// The document as the manager holds it now, in place of what it held.
void GuardaNaMemoria(data::Database& db, int empresa, const QString& tipo, const test::DocumentoManager& d)
{
    data::Params chave;
    chave.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(d.chave);
    data::Params linha;
    linha.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(d.chave);
    linha.CreateParam(data::ftFloat, QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(empresa);
    linha.CreateParam(data::ftString, QStringLiteral("TIPO")).SetAsString(tipo);
    QStringList colunas{QStringLiteral("CHAVE"), QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("TIPO")};
    const auto campos = CamposMemoria();
    for (int i = 0; i < campos.size(); ++i) {
        const QString coluna = QLatin1String(kColunasMemoria[i]);
        const QString& valor = d.*campos[i];
        if (coluna.startsWith(u"XML"))
            linha.CreateParam(data::ftMemo, coluna).SetAsMemo(valor);
        else
            linha.CreateParam(data::ftString, coluna).SetAsString(valor);
        colunas << coluna;
    }
    db.InOneTransaction([&] {
        db.ExecSQL(QStringLiteral("DELETE FROM VORNA_NFE.DOCUMENTO_MANAGER_DEMO WHERE CHAVE = :CHAVE"), chave);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_NFE.DOCUMENTO_MANAGER_DEMO (%1) VALUES (:%2)")
                       .arg(colunas.join(QStringLiteral(", ")), colunas.join(QStringLiteral(", :"))),
                   linha);
    });
}

struct Lembrado {
    int empresa;
    QString tipo;
    test::DocumentoManager documento;
};

// Every document the managers kept, in the order they were kept.
std::vector<Lembrado> MemoriaDoManager(data::Database& db)
{
    QStringList colunas{QStringLiteral("CHAVE"), QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("TIPO")};
    for (const char* coluna : kColunasMemoria)
        colunas << QLatin1String(coluna);
    std::vector<Lembrado> lembrados;
    const auto campos = CamposMemoria();
    for (const auto& l : db.SelectRows(QStringLiteral("SELECT %1 FROM VORNA_NFE.DOCUMENTO_MANAGER_DEMO ORDER BY CHAVE")
                                           .arg(colunas.join(QStringLiteral(", "))),
                                       data::Params())) {
        Lembrado r{l[1].toInt(), l[2].toString().trimmed(), {}};
        r.documento.chave = l[0].toString().trimmed();
        for (int i = 0; i < campos.size(); ++i)
            r.documento.*campos[i] = l[size_t(3 + i)].toString();
        lembrados.push_back(std::move(r));
    }
    return lembrados;
}

// The processed notes and cancellations an earlier demo's manager kept as
// files: taken into the table (a key it holds already stays as it is), and
// the folder renamed so that they are taken once.
void ImportaArquivosAntigos(data::Database& db, const QString& pasta, const std::map<QString, int>& empresaDoCnpj)
{
    const QDir dir(pasta);
    if (!dir.exists())
        return;
    std::set<QString> conhecidas;
    for (const Lembrado& l : MemoriaDoManager(db))
        conhecidas.insert(l.documento.chave);
    for (const QFileInfo& arquivo : dir.entryInfoList({QStringLiteral("*-nfe.xml")}, QDir::Files, QDir::Name)) {
        QFile processada(arquivo.filePath());
        if (!processada.open(QIODevice::ReadOnly))
            continue;
        test::DocumentoManager nota;
        nota.xml = QString::fromUtf8(processada.readAll());
        nota.chave = Elemento(nota.xml, QStringLiteral("chNFe"));
        const auto empresa = empresaDoCnpj.find(nota.chave.mid(6, 14));
        if (nota.chave.size() != 44 || empresa == empresaDoCnpj.end() || conhecidas.count(nota.chave) ||
            Elemento(nota.xml, QStringLiteral("cStat")) != u"100")
            continue;
        nota.numero = Elemento(nota.xml, QStringLiteral("nNF"));
        nota.serie = Elemento(nota.xml, QStringLiteral("serie"));
        nota.protocolo = Elemento(nota.xml, QStringLiteral("nProt"));
        nota.dtAutorizacao = DataDoManager(Elemento(nota.xml, QStringLiteral("dhRecbto")));
        if (QFile evento(dir.filePath(nota.chave + QStringLiteral("-caneve.xml"))); evento.open(QIODevice::ReadOnly)) {
            nota.xmlCancelamento = QString::fromUtf8(evento.readAll());
            const QString registro = nota.xmlCancelamento.mid(nota.xmlCancelamento.indexOf(u"<retEvento"));
            nota.situacao = QStringLiteral("CANCELADA");
            nota.cstat = QStringLiteral("101");
            nota.motivo = QStringLiteral("Cancelamento de NF-e homologado");
            nota.protocoloCancelamento = Elemento(registro, QStringLiteral("nProt"));
            nota.dtCancelamento = DataDoManager(Elemento(registro, QStringLiteral("dhRegEvento")));
        }
        GuardaNaMemoria(db, empresa->second, QStringLiteral("nfe"), nota);
    }
    QDir(QFileInfo(pasta).path()).rename(QFileInfo(pasta).fileName(), QFileInfo(pasta).fileName() + QStringLiteral(".importado"));
}

// A real manager answers the expiry of the company's certificate it holds;
// the demo's is the A1 file the company's parameters name. Empty when the
// file cannot be read, which the window reports as not found.
QString VencimentoDoCertificado(const QString& arquivo, const QString& senha)
{
    if (arquivo.isEmpty())
        return {};
    try {
        return net::ClientCertificate::ExpiryDate(arquivo, senha).toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    } catch (const std::exception&) {
        return {};
    }
}

// The demo's issuers by CNPJ: their state, its SEFAZ code and their name.
std::map<QString, Emitente> EmitentesDaDemo(data::Database& db)
{
    data::Params nenhum;
    std::map<QString, Emitente> emitentes;
    for (const auto& e : db.SelectRows(
             QStringLiteral("SELECT VORNA.SO_NUMERO(E.CGC), E.UF, S.CODIGO_ORGAO_SEFAZ, E.RAZAO_SOCIAL FROM "
                            "VORNA_FIS.EMPRESA E LEFT JOIN VORNA_MAT.ESTADO S ON S.UF = E.UF WHERE E.CGC IS NOT NULL"),
             nenhum))
        emitentes[e[0].toString()] = Emitente{e[1].toString().trimmed(), QString::number(e[2].toInt()),
                                              e[3].toString().trimmed()};
    return emitentes;
}

// What a manager issues, cancels, voids, registers, draws and prints, done
// by the module's engines at the demo SEFAZ with `motor` set, writing in `pastaNFe`.
void LigaMotoresDoManager(test::ManagerServidorFake& manager, const QString& pastaNFe,
                          const std::map<QString, Emitente>& emitentes, const AmbienteDoMotor& motor)
{
    manager.GeraPdfCom(DocumentoAuxiliar);
    manager.ImprimeCom(ImprimeNaFila);
    manager.EmiteNFeCom([pastaNFe, motor](const QString& lote) {
        const ComAmbienteDoMotor ambiente(motor);
        return EmiteNaSefaz(lote, pastaNFe);
    });
    manager.EmiteNFCeCom([pastaNFe, motor](const QString& lote) {
        const ComAmbienteDoMotor ambiente(motor);
        return EmiteNaSefaz(lote, pastaNFe, true);
    });
    manager.InutilizaNFeCom([pastaNFe, emitentes, motor](const QHash<QString, QString>& campos) {
        const ComAmbienteDoMotor ambiente(motor);
        return InutilizaNaSefaz(campos, emitentes, pastaNFe);
    });
    manager.CancelaNFeCom([pastaNFe, motor](const test::DocumentoManager& nota, const QString& justificativa) {
        const ComAmbienteDoMotor ambiente(motor);
        return CancelaNaSefaz(nota, justificativa, pastaNFe);
    });
    manager.EmiteCTeCom([pastaNFe, emitentes, motor](const QString& lote) {
        const ComAmbienteDoMotor ambiente(motor);
        return EmiteCTeNaSefaz(lote, emitentes, pastaNFe);
    });
    manager.EmiteMDFeCom([pastaNFe, emitentes, motor](const QString& lote) {
        const ComAmbienteDoMotor ambiente(motor);
        return EmiteMDFeNaSefaz(lote, emitentes, pastaNFe);
    });
    manager.RegistraEventosCTeCom([emitentes, motor](const test::DocumentoManager& cte, const QString&,
                                                      const QHash<QString, QString>& campos) {
        const ComAmbienteDoMotor ambiente(motor);
        return CancelaCTeNaSefaz(cte, campos, emitentes);
    });
    manager.RegistraEventosNFCeCom([pastaNFe, emitentes, motor](const test::DocumentoManager& cupom, const QString&,
                                                                 const QHash<QString, QString>& campos) {
        const ComAmbienteDoMotor ambiente(motor);
        return CancelaNFCeNaSefaz(cupom, campos, emitentes, pastaNFe);
    });
    manager.RegistraEventosMDFeCom([pastaNFe, emitentes, motor](const test::DocumentoManager& mdfe,
                                                                 const QString& operacao,
                                                                 const QHash<QString, QString>& campos) {
        const ComAmbienteDoMotor ambiente(motor);
        return EventoMDFeNaSefaz(mdfe, operacao, campos, emitentes, pastaNFe);
    });
}

} // namespace

ServicosDemo::ServicosDemo(data::Database& db, bool portasLivres, AcessoAoBanco banco)
    : sefaz_(std::make_unique<test::SefazFake>(portasLivres ? 0 : server::kPortaSefazDemo)),
      boletos_(std::make_unique<test::PlugBoletoFake>())
{
    const std::map<QString, int> empresaDoCnpj = CriaManagers(db, portasLivres);
    PreparaBoletos(db);
    CriaSeguradoraESat(db, portasLivres);
    PreparaCheckoutECorreio(db);
    PreparaMonitoramento(db);
    CarregaNFe(db);
    CarregaCupons(db);
    CarregaManifestosECTe(db);
    LembraOQueEmitiram(db, portasLivres, empresaDoCnpj);
    LigaMotores(db, std::move(banco));
}

// Each company's manager, at its parameters' port or one the system picks
// (then written into its parameters); SEFAZ numbers its protocols from the
// database's counter. The companies by CNPJ.
std::map<QString, int> ServicosDemo::CriaManagers(data::Database& db, bool portasLivres)
{
    data::Params nenhum;
    sefaz_->RelogioReal(PrimeiroProtocolo(db));
    // Events only of what it authorised: the demo's seeded documents are
    // told to it as they load.
    sefaz_->RefusesEventsOfUnknownDocuments();
    auto empresas = db.OpenQuery(
        QStringLiteral("SELECT P.CODIGO_EMPRESA, VORNA.SO_NUMERO(E.CGC), P.XML_GRUPO, P.XML_USUARIO, P.XML_SENHA, "
                       "P.EDOC_DELIMITADOR, P.XML_PORTA, P.CAMINHO_CERTIFICADO, P.SENHA_CERTIFICADO "
                       "FROM VORNA_NFE.PARAMETROS P JOIN VORNA_FIS.EMPRESA E "
                       "ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA WHERE P.XML_HOST IS NOT NULL ORDER BY 1"),
        nenhum);
    std::vector<QVariant> e;
    std::map<QString, int> empresaDoCnpj;
    while (empresas->Fetch(e)) {
        empresaDoCnpj[e[1].toString()] = e[0].toInt();
        auto manager = std::make_unique<test::ManagerServidorFake>(
            e[1].toString(), e[2].toString(), e[3].toString(), e[4].toString(), e[5].toString(),
            portasLivres ? 0 : quint16(e[6].toString().toUInt()));
        manager->DefineVencimentoCertificado(VencimentoDoCertificado(e[7].toString(), e[8].toString()));
        managers_[e[0].toInt()] = std::move(manager);
    }
    if (portasLivres)
        for (const auto& [empresa, manager] : managers_) {
            data::Params p;
            p.CreateParam(data::ftString, QStringLiteral("PORTA")).SetAsString(manager->Porta());
            p.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(empresa);
            db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET XML_PORTA = :PORTA, EDOC_PORTA = :PORTA "
                                      "WHERE CODIGO_EMPRESA = :EMPRESA"),
                       p);
            // The point of sale reaches the company's manager through its own parameters.
            db.ExecSQL(QStringLiteral("UPDATE VORNA_PDV.PARAMETROS SET EDOC_PORTA = :PORTA WHERE CODIGO_EMPRESA = :EMPRESA"),
                       p);
        }
    return empresaDoCnpj;
}

void ServicosDemo::PreparaBoletos(data::Database& db)
{
    data::Params nenhum;
    // The accounts registered at the slip service, whose slips it draws.
    std::map<QString, ContaBoleto> contasBoleto;
    for (const auto& c : db.SelectRows(
             QStringLiteral("SELECT C.NUMERO_CONTA, A.CODIGO_AGENCIA, K.CARTEIRA_IMPRESSAO, C.CODIGO_CEDENTE, "
                            "C.NOSSO_NUMERO_REGRA_PADRAO, C.IMPRIME_DIGITO_VERIFICADOR FROM VORNA_FIN.CONTA_CORRENTE C "
                            "JOIN VORNA_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA "
                            "LEFT JOIN VORNA_FIN.CARTEIRA_COBRANCA K ON K.SEQUENCIAL_CONTA_CORRENTE = "
                            "C.SEQUENCIAL_CONTA_CORRENTE WHERE C.ID_CONTA_PLUGBOLETO IS NOT NULL"),
             nenhum))
        contasBoleto[c[0].toString().trimmed()] = ContaBoleto{c[1].toString().trimmed(), c[2].toString().trimmed(),
                                                             c[3].toString().trimmed(), c[4].toInt(),
                                                             c[5].toInt() == 1};
    std::map<QString, QString> beneficiarios;
    for (const auto& b : db.SelectRows(
             QStringLiteral("SELECT VORNA.SO_NUMERO(CGC), RAZAO_SOCIAL FROM VORNA_FIS.EMPRESA WHERE CGC IS NOT NULL"),
             nenhum))
        beneficiarios[b[0].toString()] = b[1].toString().trimmed();
    boletos_->DesenhaPdfCom([contasBoleto, beneficiarios](const QJsonObject& boleto) {
        return DesenhaBoleto(boleto, contasBoleto, beneficiarios);
    });
}

// The carriers' insurer and the SAT point of sale's manager.
void ServicosDemo::CriaSeguradoraESat(data::Database& db, bool portasLivres)
{
    seguradora_ = std::make_unique<test::AverbacaoFake>();
    sat_ = std::make_unique<test::ManagerServidorFake>(
        QLatin1String(kCredenciaisSat[0].second), QLatin1String(kCredenciaisSat[1].second),
        QLatin1String(kCredenciaisSat[2].second), QLatin1String(kCredenciaisSat[3].second), QStringLiteral("|"),
        portasLivres ? 0 : kPortaSatDemo);
    sat_->ModoSat(true);
    sat_->AdicionaCupomSat({QStringLiteral("8401"), QStringLiteral("CFe42261211222333000181590000840100084010012"),
                            QStringLiteral("8401")});
    if (portasLivres) {
        data::Params p;
        p.CreateParam(data::ftString, QStringLiteral("PORTA")).SetAsString(sat_->Porta());
        db.ExecSQL(QStringLiteral("UPDATE VORNA_PDV.PDV SET SAT_PORTA = :PORTA WHERE SAT_IP IS NOT NULL"), p);
    }
}

void ServicosDemo::PreparaCheckoutECorreio(data::Database& db)
{
    data::Params nenhum;
    // The card checkout knows each card sale's order as pre-authorised for
    // its latest transaction, and the demo's checkout API is pointed at it:
    // only the demo's (its placeholder address, or a loopback one from an
    // earlier start), never an installation's own.
    checkout_ = std::make_unique<test::CheckoutFake>();
    auto vendas = db.OpenQuery(
        QStringLiteral("SELECT P.ORDER_NUMBER_LINK, H.VALOR FROM VORNA_VEN.PEDIDO P "
                       "JOIN VORNA_VEN.HISTORICO_TRANSACAO_CARTAO H ON H.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
                       "WHERE P.ORDER_NUMBER_LINK IS NOT NULL AND H.ID_HISTORICO_TRANSACAO_CARTAO = "
                       "(SELECT MAX(H2.ID_HISTORICO_TRANSACAO_CARTAO) FROM VORNA_VEN.HISTORICO_TRANSACAO_CARTAO H2 "
                       "WHERE H2.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)"),
        nenhum);
    std::vector<QVariant> v;
    while (vendas->Fetch(v))
        checkout_->Pedido(v[0].toString(), QStringLiteral("Autorizado"), qRound(v[1].toDouble() * 100));
    data::Params checkout;
    checkout.CreateParam(data::ftString, QStringLiteral("URL")).SetAsString(checkout_->Url());
    db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_API SET URL = :URL, USUARIO = 'demo', SENHA = 'demo' "
                              "WHERE ID_INTEGRACAO_API IN (SELECT E.ID_INTEGRACAO_API "
                              "FROM VORNA_FIN.ESPECIE_COBRANCA E WHERE E.TIPO_INTEGRACAO_API = 1) "
                              "AND (URL = 'https://checkout.example.invalid/' OR URL LIKE 'https://127.0.0.1:%')"),
               checkout);

    // The companies' mail server, for a company on the fiscal components:
    // only where a company names none or the demo's.
    correio_ = std::make_unique<test::SmtpFake>(
        test::SmtpFake::Config{.user = QStringLiteral("demo"), .password = QStringLiteral("demo")});
    data::Params correio;
    correio.CreateParam(data::ftFloat, QStringLiteral("PORTA")).SetAsFloat(correio_->Port());
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = :PORTA, "
                              "EMAIL_REMETENTE = NVL(EMAIL_REMETENTE, 'nfe@serraazul.com.br'), "
                              "USUARIO_AUT_SMTP = 'demo', SENHA_EMAIL = 'demo' WHERE CODIGO_EMPRESA IN (1, 2) "
                              "AND NVL(SERVIDOR_SMTP, '127.0.0.1') = '127.0.0.1'"),
               correio);
}

// The trip-monitoring service of the demo company's layout, with the login
// it checks: only for the demo's service (its placeholder address, or a
// loopback one from an earlier start), never an installation's own.
void ServicosDemo::PreparaMonitoramento(data::Database& db)
{
    trafegus_ = std::make_unique<test::TrafegusFake>();
    data::Params p;
    p.CreateParam(data::ftString, QStringLiteral("URL")).SetAsString(trafegus_->service.BaseUrl().toString());
    p.CreateParam(data::ftString, QStringLiteral("USUARIO")).SetAsString(trafegus_->usuario);
    p.CreateParam(data::ftString, QStringLiteral("SENHA")).SetAsString(trafegus_->senha);
    db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_API SET URL = :URL, USUARIO = :USUARIO, SENHA = :SENHA "
                              "WHERE ID_INTEGRACAO_API IN (SELECT ID_API_CARGA_TRAFEGUS FROM VORNA_VEN.PARAMETROS "
                              "WHERE LAYOUT_INTEGRACAO = 'T') "
                              "AND (URL = 'https://trafegus.example.invalid' OR URL LIKE 'https://127.0.0.1:%')"),
               p);
}

// The inbox's documents, the companies' own authorised NF-e and the NF-e of
// the invoices entered from a DF-e, as the managers and SEFAZ know them.
void ServicosDemo::CarregaNFe(data::Database& db)
{
    CarregaCaixaDeEntrada(db);
    CarregaNFeEmitidas(db);
    CarregaDFeImportados(db);
}

void ServicosDemo::CarregaCaixaDeEntrada(data::Database& db)
{
    data::Params nenhum;
    auto documentos = db.OpenQuery(
        QStringLiteral("SELECT R.CODIGO_EMPRESA, X.CHAVE, X.ARQUIVO_XML, R.NNF, R.SERIE FROM VORNA_FIS.MDE_XMLNFE X "
                       "JOIN VORNA_FIS.MDE_CONSULTARETORNO R ON R.ID_MDE_CONSULTARETORNO = X.ID_MDE_CONSULTARETORNO "
                       "ORDER BY X.ID_XMLNFE"),
        nenhum);
    std::vector<QVariant> d;
    while (documentos->Fetch(d)) {
        const QString chave = d[1].toString();
        const QString xml = d[2].toString();
        if (const auto manager = managers_.find(d[0].toInt()); manager != managers_.end()) {
            test::DocumentoManager documento;
            documento.chave = chave;
            documento.numero = d[3].toString();
            documento.serie = d[4].toString();
            documento.xml = xml;
            manager->second->Adiciona(std::move(documento));
        }
        sefaz_->Knows(chave, xml.toUtf8());
        ++documentos_;
    }
}

void ServicosDemo::CarregaNFeEmitidas(data::Database& db)
{
    data::Params nenhum;
    // The companies' own NF-e SEFAZ authorised (and those cancelled since),
    // with their processed XML and protocol: the roads after the issue
    // (cancel, print, preview, export, e-mail) find them on both paths.
    auto notas = db.OpenQuery(
        QStringLiteral("SELECT CODIGO_EMPRESA, CHAVE_ACESSO, ARQUIVO_NFE, NUMERO_DOCUMENTO, SERIE, SITUACAO, "
                       "NUMERO_PROTOCOLO, DATA_AUTORIZACAO, NUMERO_PROTOCOLO_CANCELAMENTO, DATA_CANCELAMENTO "
                       "FROM VORNA_NFE.NOTA_FISCAL WHERE SITUACAO IN ('A', 'C') AND CHAVE_ACESSO IS NOT NULL "
                       "AND NUMERO_PROTOCOLO IS NOT NULL AND ARQUIVO_NFE IS NOT NULL ORDER BY ID_NOTA_FISCAL"),
        nenhum);
    std::vector<QVariant> nf;
    while (notas->Fetch(nf)) {
        const QString chave = nf[1].toString().trimmed();
        const QString xml = nf[2].toString();
        if (!xml.contains(u"<protNFe") || !xml.contains(chave))
            continue;
        if (const auto manager = managers_.find(nf[0].toInt()); manager != managers_.end()) {
            test::DocumentoManager nota;
            nota.chave = chave;
            nota.xml = xml;
            nota.numero = nf[3].toString();
            nota.serie = nf[4].toString();
            nota.protocolo = nf[6].toString().trimmed();
            if (!nf[7].isNull())
                nota.dtAutorizacao = nf[7].toDateTime().toString(u"dd/MM/yyyy hh:mm:ss");
            if (nf[5].toString() == u"C") {
                nota.situacao = QStringLiteral("CANCELADA");
                nota.cstat = QStringLiteral("101");
                nota.motivo = QStringLiteral("Cancelamento de NF-e homologado");
                nota.protocoloCancelamento = nf[8].toString().trimmed();
                if (!nf[9].isNull())
                    nota.dtCancelamento = nf[9].toDateTime().toString(u"dd/MM/yyyy hh:mm:ss");
            }
            manager->second->Adiciona(std::move(nota));
        }
        sefaz_->Authorised(chave, xml.toUtf8());
        ++documentos_;
    }
}

void ServicosDemo::CarregaDFeImportados(data::Database& db)
{
    // The invoices entered from an NF-e whose DF-e the manager shows: the
    // manager holds that NF-e (print and preview of the DF-e tab).
    for (server::DFeImportadoDemo& dfe : server::DFeImportadosDemo(db, PastaDosComponentes()))
        if (const auto manager = managers_.find(dfe.empresa); manager != managers_.end()) {
            test::DocumentoManager nota;
            nota.chave = dfe.chave;
            nota.numero = dfe.numero;
            nota.serie = dfe.serie;
            nota.protocolo = dfe.protocolo;
            nota.xml = std::move(dfe.xml);
            manager->second->Adiciona(std::move(nota));
        }
}

void ServicosDemo::CarregaCupons(data::Database& db)
{
    data::Params nenhum;
    CriaMemoriaDoManager(db);
    std::set<QString> lembrados;
    for (const Lembrado& l : MemoriaDoManager(db))
        if (!l.documento.xml.isEmpty())
            lembrados.insert(l.documento.chave);
    // The point of sale's authorised coupons, for the roads after the issue
    // (query, cancel, e-mail, XML, print, preview): the manager's first
    // start writes each one's processed XML and keeps it; SEFAZ knows them.
    auto cupons = db.OpenQuery(QStringLiteral("SELECT CODIGO_EMPRESA, CHAVE_ACESSO, NUMERO_PROTOCOLO, NUMERO_CUPOM, SERIE, "
                                              "ID_CUPOM, SEQUENCIAL_PDV, DATA_AUTORIZACAO FROM VORNA_PDV.CUPOM "
                                              "WHERE SITUACAO = 'A' AND CHAVE_ACESSO IS NOT NULL ORDER BY ID_CUPOM"),
                               nenhum);
    std::vector<QVariant> c;
    std::vector<std::pair<int, test::DocumentoManager>> novos;
    while (cupons->Fetch(c)) {
        const auto manager = managers_.find(c[0].toInt());
        if (manager == managers_.end())
            continue;
        test::DocumentoManager cupom;
        cupom.chave = c[1].toString().trimmed();
        cupom.protocolo = c[2].toString().trimmed();
        cupom.numero = c[3].toString();
        cupom.serie = c[4].toString();
        cupom.motivo = QStringLiteral("Autorizado o uso da NFC-e");
        cupom.cupom = true;
        const QDateTime autorizacao = c[7].isNull() ? QDateTime::currentDateTime() : c[7].toDateTime();
        cupom.dtAutorizacao = autorizacao.toString(u"dd/MM/yyyy hh:mm:ss");
        if (!lembrados.count(cupom.chave)) {
            try {
                cupom.xml = CupomProcessado(db, c[0].toInt(), c[5].toDouble(), c[6].toDouble(), cupom.protocolo,
                                            autorizacao);
                novos.emplace_back(c[0].toInt(), cupom);
            } catch (const std::exception& e) {
                qWarning("O manager de demonstração não escreveu o cupom %s: %s", qPrintable(cupom.chave), e.what());
            }
        }
        if (!cupom.xml.isEmpty())
            sefaz_->Authorised(cupom.chave, cupom.xml.toUtf8());
        manager->second->Adiciona(std::move(cupom));
    }
    for (const auto& [empresa, cupom] : novos)
        GuardaNaMemoria(db, empresa, QStringLiteral("nfce"), cupom);
}

void ServicosDemo::CarregaManifestosECTe(data::Database& db)
{
    CarregaManifestos(db);
    CarregaCTe(db);
}

void ServicosDemo::CarregaManifestos(data::Database& db)
{
    data::Params nenhum;
    // The manifests SEFAZ knows, for the MDF-e tab's roads on the server
    // path (resolve, cancel, close, driver, mail, XML, print and preview):
    // one sent and still in processing here was authorised there.
    auto manifestos = db.OpenQuery(
        QStringLiteral("SELECT CODIGO_EMPRESA, CHAVE_ACESSO, NUMERO_MDFE, SERIE, SITUACAO_MDFE, NUMERO_PROTOCOLO, "
                       "DATA_AUTORIZACAO, ARQUIVO_MDFE, ID_MDFE FROM VORNA_FIS.MDFE "
                       "WHERE SITUACAO_MDFE IN ('A', 'C', 'E', 'P') AND CHAVE_ACESSO IS NOT NULL ORDER BY ID_MDFE"),
        nenhum);
    std::vector<QVariant> m;
    while (manifestos->Fetch(m))
        if (const auto manager = managers_.find(m[0].toInt()); manager != managers_.end()) {
            test::DocumentoManager manifesto;
            manifesto.chave = m[1].toString().trimmed();
            manifesto.numero = m[2].toString();
            manifesto.serie = m[3].toString();
            const QString situacao = m[4].toString();
            if (situacao == u"C") {
                manifesto.situacao = QStringLiteral("CANCELADA");
                manifesto.cstat = QStringLiteral("101");
                manifesto.motivo = QStringLiteral("Cancelamento de MDF-e homologado");
            } else if (situacao == u"E") {
                manifesto.situacao = QStringLiteral("ENCERRADA");
                manifesto.cstat = QStringLiteral("132");
                manifesto.motivo = QStringLiteral("Encerramento de MDF-e homologado");
            } else {
                manifesto.motivo = QStringLiteral("Autorizado o uso do MDF-e");
            }
            manifesto.protocolo = m[5].toString().trimmed();
            if (manifesto.protocolo.isEmpty())
                manifesto.protocolo = QStringLiteral("9582600") + QString::number(m[8].toLongLong());
            manifesto.dtAutorizacao =
                (m[6].isNull() ? QDateTime::currentDateTime() : m[6].toDateTime()).toString(u"dd/MM/yyyy hh:mm:ss");
            manifesto.xml = m[7].toString().trimmed().isEmpty()
                                ? QStringLiteral("<mdfeProc versao=\"3.00\"><MDFe><infMDFe Id=\"MDFe%1\"/></MDFe>"
                                                 "</mdfeProc>")
                                      .arg(manifesto.chave)
                                : m[7].toString();
            // SEFAZ takes their events against the protocol it gave.
            if (manifesto.xml.contains(u"<protMDFe"))
                sefaz_->AuthorisedMDFe(manifesto.chave, manifesto.xml.toUtf8());
            manager->second->Adiciona(std::move(manifesto));
        }
}

void ServicosDemo::CarregaCTe(data::Database& db)
{
    data::Params nenhum;
    // The companies' own CT-e SEFAZ knows, with their processed XML: the
    // server window's print and preview get the DACTE our writer draws.
    auto ctes = db.OpenQuery(QStringLiteral("SELECT CODIGO_EMPRESA, CHAVE_ACESSO, ARQUIVO_CTE, NUMERO_CTE, SERIE, "
                                            "SITUACAO, NUMERO_PROTOCOLO FROM VORNA_FIS.CTE WHERE SITUACAO IN ('A', 'C') "
                                            "AND CHAVE_ACESSO IS NOT NULL AND ARQUIVO_CTE IS NOT NULL ORDER BY ID_CTE"),
                             nenhum);
    std::vector<QVariant> t;
    while (ctes->Fetch(t))
        if (const auto manager = managers_.find(t[0].toInt()); manager != managers_.end()) {
            test::DocumentoManager cte;
            cte.chave = t[1].toString();
            cte.xml = t[2].toString();
            cte.numero = t[3].toString();
            cte.serie = t[4].toString();
            cte.situacao = t[5].toString() == u"C" ? QStringLiteral("CANCELADA") : QStringLiteral("AUTORIZADA");
            cte.motivo = QStringLiteral("Autorizado o uso do CT-e");
            cte.protocolo = t[6].toString();
            if (cte.xml.contains(u"<protCTe"))
                sefaz_->AuthorisedCTe(cte.chave, cte.xml.toUtf8());
            manager->second->Adiciona(std::move(cte));
        }
}

// What the managers issued before this start, from their table.
void ServicosDemo::LembraOQueEmitiram(data::Database& db, bool portasLivres, const std::map<QString, int>& empresaDoCnpj)
{
    CriaMemoriaDoManager(db);
    // An earlier demo kept what its managers issued as files: taken in once.
    if (!portasLivres)
        ImportaPastaAntiga(db, QDir(PastaDosComponentes()).filePath(QStringLiteral("manager-nfe")), empresaDoCnpj);
    // What the managers issued before this start, at the manager of its
    // issuer: their own record is what they answer, over what the
    // database's documents told them.
    for (auto& [empresa, tipo, documento] : MemoriaDoManager(db)) {
        const auto manager = managers_.find(empresa);
        if (manager == managers_.end())
            continue;
        documento.cupom = tipo == u"nfce";
        if ((tipo == u"nfe" || tipo == u"nfce") && !documento.protocolo.isEmpty())
            sefaz_->Authorised(documento.chave, documento.xml.toUtf8());
        else if (tipo == u"mdfe" && !documento.protocolo.isEmpty())
            sefaz_->AuthorisedMDFe(documento.chave, documento.xml.toUtf8());
        else if (tipo == u"cte" && !documento.protocolo.isEmpty())
            sefaz_->AuthorisedCTe(documento.chave, documento.xml.toUtf8());
        manager->second->Adiciona(std::move(documento));
    }
}

// The managers' authorisers: the module's engines at the demo SEFAZ, and
// what they make kept in the demo database through `banco`.
void ServicosDemo::LigaMotores(data::Database& db, AcessoAoBanco banco)
{
    // The engines write their files in a folder of this start only: what
    // the managers hold is kept in the demo database.
    pastaDoMotor_ = std::make_unique<QTemporaryDir>();
    const QString pastaNFe = pastaDoMotor_->path();
    AmbienteDoMotor motor;
    for (const auto& variavel : AmbienteDoHost())
        if (variavel.first.startsWith("NE_SEFAZ_") || variavel.first == "NE_EDOC_PASTA_ESQUEMAS")
            motor.append(variavel);
    const std::map<QString, Emitente> emitentes = EmitentesDaDemo(db);
    const AcessoAoBanco acesso = banco ? std::move(banco) : AcessoAoBanco([&db](const auto& acao) { acao(db); });
    for (const auto& [empresa, manager] : managers_)
        manager->GuardaCom([acesso, empresa = empresa](const test::DocumentoManager& documento, const QString& tipo) {
            try {
                acesso([&](data::Database& b) { GuardaNaMemoria(b, empresa, tipo, documento); });
            } catch (const std::exception& e) {
                qWarning("O manager de demonstração não guardou o documento %s: %s", qPrintable(documento.chave), e.what());
            }
        });
    for (const auto& [empresa, manager] : managers_)
        LigaMotoresDoManager(*manager, pastaNFe, emitentes, motor);
}

QList<QPair<QByteArray, QByteArray>> ServicosDemo::AmbienteDoHost() const
{
    QList<QPair<QByteArray, QByteArray>> ambiente;
    for (const QString& servico : test::SefazFake::Services())
        for (const char* nome : {"_PRODUCAO", "_HOMOLOGACAO"})
            ambiente.append(qMakePair("NE_SEFAZ_" + servico.toUpper().toLatin1() + nome, sefaz_->Url(servico).toEncoded()));
    // A company put on the fiscal components finds their ini files, and the
    // engines the national schemas they check every message against (the
    // workplace's), unless the user named folders of their own.
    if (qEnvironmentVariableIsEmpty("NE_EDOC_PASTA_COMPONENTES"))
        ambiente.append(qMakePair(QByteArray("NE_EDOC_PASTA_COMPONENTES"), PastaDosComponentes().toLocal8Bit()));
    if (qEnvironmentVariableIsEmpty("NE_EDOC_PASTA_ESQUEMAS") &&
        QFileInfo(QStringLiteral(NE_DEMO_PASTA_ESQUEMAS)).isDir())
        ambiente.append(qMakePair(QByteArray("NE_EDOC_PASTA_ESQUEMAS"), QByteArray(NE_DEMO_PASTA_ESQUEMAS)));
    ambiente.append(qMakePair(QByteArray("NE_SEFAZ_CA_BUNDLE"), test::TestPki::Get().caPem.toLocal8Bit()));
    ambiente.append(qMakePair(QByteArray("NE_CADEIA_ICP_BRASIL"), test::TestPki::Get().caPem.toLocal8Bit()));
    ambiente.append(qMakePair(QByteArray("NE_HTTP_CREDENCIAIS_SEM_CRIPTOGRAFIA"), QByteArray("1")));
    ambiente.append(qMakePair(QByteArray("NE_AVERBACAO_URL"), seguradora_->Url().toUtf8()));
    ambiente.append(qMakePair(QByteArray("NE_AVERBACAO_CA_BUNDLE"), test::TestPki::Get().caPem.toLocal8Bit()));
    for (const auto& [nome, valor] : kCredenciaisSat)
        ambiente.append(qMakePair(QByteArray(nome), QByteArray(valor)));
    // The bank-slip service, its demo software house and the authority its
    // certificate chains to (the web APIs' bundle: the demo reaches no other).
    for (const char* nome : {"NE_PLUGBOLETO_URL_PRODUCAO", "NE_PLUGBOLETO_URL_HOMOLOGACAO",
                             "NE_PLUGBOLETO_URL_PDF_PRODUCAO", "NE_PLUGBOLETO_URL_PDF_HOMOLOGACAO"})
        ambiente.append(qMakePair(QByteArray(nome), boletos_->Url().toUtf8()));
    ambiente.append(qMakePair(QByteArray("NE_PLUGBOLETO_CNPJ_SH"), test::PlugBoletoFake::CnpjSh()));
    ambiente.append(qMakePair(QByteArray("NE_PLUGBOLETO_TOKEN_SH"), test::PlugBoletoFake::TokenSh()));
    ambiente.append(qMakePair(QByteArray("NE_INTEGRACAO_CA_BUNDLE"), test::TestPki::Get().caPem.toLocal8Bit()));
    ambiente.append(qMakePair(QByteArray("NE_SMTP_CA_BUNDLE"), test::TestPki::Get().caPem.toLocal8Bit()));
    // The application code the trip-monitoring service expects, unless the
    // installation names its own.
    if (qEnvironmentVariableIsEmpty("NE_TRAFEGUS_APP"))
        ambiente.append(qMakePair(QByteArray("NE_TRAFEGUS_APP"), trafegus_->aplicacao.toUtf8()));
    // The roads that open a connection of their own (web APIs, the card
    // checkout) enable the module's role with its password: the demo's
    // stand-in server and the module share a demo value, unless the user
    // set either.
    if (qEnvironmentVariableIsEmpty("NE_ROLE_PASSWORD") && qEnvironmentVariableIsEmpty("NE_STANDIN_ROLE_PASSWORD"))
        for (const char* nome : {"NE_ROLE_PASSWORD", "NE_STANDIN_ROLE_PASSWORD"})
            ambiente.append(qMakePair(QByteArray(nome), QByteArray("papel-demo")));
    return ambiente;
}

ServicosDemo::AcessoAoBanco ServicosDemo::AcessoPorEscrita(const QString& banco, const QString& usuario)
{
    return [banco, usuario](const std::function<void(data::Database&)>& acao) {
        auto conexao = data::Connection::Connect(banco, usuario, {});
        conexao->SetRegistry(&server::StandInRegistry());
        data::Database porVez;
        porVez.SetDatabaseName(QStringLiteral("Demo_Servicos"));
        porVez.AdoptHandle(conexao.get());
        const auto solta = qScopeGuard([&] { porVez.ReleaseHandle(); });
        acao(porVez);
    };
}

void ServicosDemo::ImportaPastaAntiga(data::Database& db, const QString& pasta,
                                      const std::map<QString, int>& empresaDoCnpj)
{
    CriaMemoriaDoManager(db);
    ImportaArquivosAntigos(db, pasta, empresaDoCnpj);
}

void ServicosDemo::PreparaCertificados()
{
    const test::TestPki& pki = test::TestPki::Get();
    // The suppliers and carrier of the received documents, and the demo
    // companies for their own authorised notes.
    for (const auto& [cnpj, nome] : {std::pair{"23456789000195", "EMBALAGENS SUL LTDA"},
                                     std::pair{"55666777000181", "TRANSPORTES RAPIDO OESTE LTDA"},
                                     std::pair{"12345678000195", "AGROPECUARIA CAMPO VERDE LTDA"},
                                     std::pair{"11222333000181", "FRIGORIFICO SERRA AZUL LTDA"},
                                     std::pair{"11222333000262", "FRIGORIFICO SERRA AZUL LTDA"}})
        pki.Signer(QStringLiteral("emitente-") + QLatin1String(cnpj), QLatin1String(nome), QLatin1String(cnpj));
    pki.Signer(QStringLiteral("sefaz"), QStringLiteral("SEFAZ DEMONSTRACAO"));
    for (const edoc::TipoComponente tipo : {edoc::TipoComponente::NFe, edoc::TipoComponente::CTe,
                                            edoc::TipoComponente::MDFe, edoc::TipoComponente::NFCe}) {
        QFile ini(QDir(PastaDosComponentes()).filePath(edoc::ArquivoIniComponente(tipo)));
        if (ini.exists())
            continue;
        if (!ini.open(QIODevice::WriteOnly))
            throw std::runtime_error("não foi possível gravar " + ini.fileName().toStdString());
        ini.write("[Sefaz]\nAmbiente=2\nCaBundle=" + pki.caPem.toUtf8() + "\n");
    }
}

QString ServicosDemo::PastaDosComponentes()
{
    return QFileInfo(test::TestPki::Get().caPem).path();
}

void ServicosDemo::UsaNesteProcesso() const
{
    for (const auto& [nome, valor] : AmbienteDoHost())
        qputenv(nome.constData(), valor);
}

} // namespace ne::host
