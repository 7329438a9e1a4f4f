/*
 * Turns the point of sale's coupon text into signed NFC-e XML with its QR code, and finds the
 * stored XML again for printing. The lot is first cleaned line by line, then converted and signed
 * by the inherited NF-e engine, after which a supplement is spliced into each signed coupon.
 * Settings are looked up per CNPJ or state and per environment, and signing stops early if one is
 * blank. Queries and cancellations check the key's model and then run the inherited call.
 */
#include "edoc/nativo/motor_nfce.h"

#include "edoc/componentes_fiscais.h"
#include "edoc/nativo/danfce.h"
#include "edoc/nativo/escritor_nfe.h"
#include "platform/util/settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <vector>

namespace ne::edoc::nativo {
namespace {

// This word is part of the settings' names as well as of the error texts, so changing it would
// stop existing settings from being found.
QString NomeAmbiente(net::AmbienteSefaz ambiente)
{
    return ambiente == net::AmbienteSefaz::Producao ? QStringLiteral("producao") : QStringLiteral("homologacao");
}

// nfce/<nome>_<qual>_<env>, or its environment variable NE_NFCE_<NOME>_<QUAL>_<ENV>.
QString Configuracao(const QString& nome, const QString& qual, net::AmbienteSefaz ambiente)
{
    // With "csc", "123" and homologation this gives nfce/csc_123_homologacao, or
    // NE_NFCE_CSC_123_HOMOLOGACAO in the environment.
    const QString chave = nome + u'_' + qual + u'_' + NomeAmbiente(ambiente);
    return InstallationSetting(("NE_NFCE_" + chave.toUpper()).toLatin1().constData(), QStringLiteral("nfce/") + chave)
        .trimmed();
}

// The pattern fixes 44 digits: 20, then the model "65", then 22. Callers may therefore index the
// key's digits after this check without testing its length.
void ExigeModelo65(const QString& chave)
{
    static const QRegularExpression chave65(QStringLiteral("^\\d{20}65\\d{22}$"));
    if (!chave65.match(chave).hasMatch())
        throw ErroNFe(QStringLiteral("Chave de acesso de NFC-e (modelo 65) inválida: %1").arg(chave).toStdString());
}

// Returns the first group of the first match, trimmed; without a match the result is an empty
// string, not an error.
QString Captura(const QString& texto, const QString& padrao)
{
    return QRegularExpression(padrao).match(texto).captured(1).trimmed();
}

} // namespace

// The point of sale's text as the NF-e writer takes it: of a field given
// twice at a document's own level, outside its items and parts (the ICMS
// relief in the header and again with the totals), the later one stands;
// and an anonymous consumer's coupon has no recipient at all, though the
// text still says the consumer is no ICMS taxpayer.
QString TextoDoCupom(const QString& lote)
{
    // Recognises the recipient's fields by the end of their names: CNPJ_E02 and IDESTRANGEIRO_E03A
    // both match.
    static const QRegularExpression campoDoDestinatario(QStringLiteral("_E\\d+[A-Z]?$"));
    static const QStringList abreBloco{"INCLUIRITEM", "INCLUIRCOBRANCA", "INCLUIRPARTE"};
    static const QStringList fechaBloco{"SALVARITEM", "SALVARCOBRANCA", "SALVARPARTE"};
    struct Linha {
        QString texto;
        QString nome;        // the field's name in upper case; empty for a command
        bool doDocumento;    // a field at the document's own level
    };
    QStringList saida;
    // The open document's lines wait here because whether one is kept can depend on a line that
    // comes later.
    std::vector<Linha> documento;
    // Takes two passes: the first notes each field's last position and whether the consumer is
    // identified, the second outputs the surviving lines in their original order. With nothing
    // buffered it does nothing.
    const auto fechaDocumento = [&] {
        QHash<QString, size_t> ultima;
        bool identificado = false;
        for (size_t n = 0; n < documento.size(); ++n)
            if (documento[n].doDocumento) {
                // A later insert replaces the earlier one: a field at positions 2 and 7 is
                // remembered as 7, so the line at 2 is dropped below.
                ultima.insert(documento[n].nome, n);
                // A field that is present but blank doesn't identify the consumer.
                identificado = identificado || ((documento[n].nome == u"CNPJ_E02" || documento[n].nome == u"CPF_E03" ||
                                                 documento[n].nome == u"IDESTRANGEIRO_E03A") &&
                                                !documento[n].texto.section(u'=', 1).trimmed().isEmpty());
            }
        for (size_t n = 0; n < documento.size(); ++n) {
            const Linha& l = documento[n];
            const bool repetido = l.doDocumento && ultima.value(l.nome) != n;
            const bool destinatarioAnonimo = l.doDocumento && !identificado && campoDoDestinatario.match(l.nome).hasMatch();
            if (!repetido && !destinatarioAnonimo)
                saida << l.texto;
        }
        documento.clear();
    };
    int profundidade = 0;
    bool aberto = false;
    for (const QString& texto : lote.split(QRegularExpression(QStringLiteral("\\r?\\n")))) {
        const QString comando = texto.section(u'=', 0, 0).trimmed().toUpper();
        // A new document also closes one that never reached its SALVAR, so that fields of two
        // coupons are never compared with each other.
        if (comando == u"INCLUIR") {
            fechaDocumento();
            aberto = true;
            profundidade = 0;
        }
        // Lines outside a document pass through untouched, repeated or not.
        if (!aberto) {
            saida << texto;
            continue;
        }
        const bool abre = abreBloco.contains(comando), fecha = fechaBloco.contains(comando);
        // INCLUIRITEM raises the depth from 0 to 1, the item's fields are read at 1 and SALVARITEM
        // brings it back to 0. Fields at 1 are kept even when repeated, since each item has its
        // own.
        profundidade += abre ? 1 : fecha ? -1 : 0;
        const bool campo = texto.contains(u'=') && !abre && !fecha;
        documento.push_back({texto, campo ? comando : QString(), campo && profundidade == 0});
        // SALVAR is already in the buffer here, so it comes out as the document's last line.
        if (comando == u"SALVAR") {
            fechaDocumento();
            aberto = false;
        }
    }
    // Flushes a document left open at the end of the text.
    fechaDocumento();
    return saida.join(QStringLiteral("\r\n"));
}


std::optional<CscNFCe> LeCscNFCe(const QString& cnpj, net::AmbienteSefaz ambiente)
{
    CscNFCe csc{Configuracao(QStringLiteral("csc_id"), cnpj, ambiente), Configuracao(QStringLiteral("csc"), cnpj, ambiente)};
    // The id is written in the QR code and the token goes into its hash, so one without the other
    // is of no use.
    if (csc.id.isEmpty() || csc.token.isEmpty())
        return std::nullopt;
    return csc;
}

// The state is upper-cased so that "sp" and "SP" read the same setting.
QString UrlQrCodeNFCe(const QString& uf, net::AmbienteSefaz ambiente)
{
    return Configuracao(QStringLiteral("url_qrcode"), uf.toUpper(), ambiente);
}

QString UrlChaveNFCe(const QString& uf, net::AmbienteSefaz ambiente)
{
    return Configuracao(QStringLiteral("url_chave"), uf.toUpper(), ambiente);
}

QString QrCodeNFCe(const QString& urlQrCode, const DadosQrCode& dados, const CscNFCe& csc)
{
    // The CSC id without its leading zeros, as the layout writes it.
    QString id = csc.id;
    // "000001" becomes "1"; the size test keeps the last digit, so "000" becomes "0".
    while (id.size() > 1 && id.startsWith(u'0'))
        id.remove(0, 1);
    QStringList partes{dados.chave, QStringLiteral("2"), QString::number(int(dados.ambiente))};
    // The size is tested first so that a short key is never indexed out of range; a key of another
    // length takes the online form.
    const bool offline = dados.chave.size() == 44 && dados.chave[34] == u'9';
    // The digest's Base64 characters themselves are put in hexadecimal, without decoding: the text
    // "ab" gives "6162".
    if (offline)
        partes << dados.diaEmissao << dados.valorNF << QString::fromLatin1(dados.digestValue.toHex());
    partes << id;
    const QString parametros = partes.join(u'|');
    // The token follows the CSC id with no "|" between them and enters only the hash, never the
    // address.
    const QByteArray hash =
        QCryptographicHash::hash((parametros + csc.token).toUtf8(), QCryptographicHash::Sha1).toHex().toUpper();
    return urlQrCode + QStringLiteral("?p=") + parametros + u'|' + QString::fromLatin1(hash);
}

// Static because it runs before the base class is constructed, which must already receive the
// coupon settings.
net::ConfiguracaoSefaz MotorNFCe::DaNFCe(net::ConfiguracaoSefaz configuracao)
{
    configuracao.modelo = net::ModeloDocumento::NFe;
    configuracao.nfce = true;
    return configuracao;
}

MotorNFCe::MotorNFCe(net::ConfiguracaoSefaz configuracao)
    : MotorNFe(DaNFCe(std::move(configuracao)))
{
}

QByteArray MotorNFCe::ConverterLoteParaXml(const QString& loteTX2)
{
    // The point of sale names the coupon's key "NFCE..."; the layout's Id is "NFe".
    QString lote = TextoDoCupom(loteTX2);
    // The line break captured before the field is put back by \1. ID_A03=NFCE35... becomes
    // ID_A03=NFe35..., and a key already written as NFe doesn't match.
    lote.replace(QRegularExpression(QStringLiteral("(^|\\n)ID_A03=NFCE"), QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral("\\1ID_A03=NFe"));
    return MotorNFe::ConverterLoteParaXml(lote);
}

QByteArray MotorNFCe::AssinarNota(const QByteArray& xml)
{
    // Everything the QR code needs is checked before anything is signed.
    const net::ConfiguracaoSefaz& config = Configuracao();
    const std::optional<CscNFCe> csc = LeCscNFCe(config.cnpj, config.ambiente);
    if (!csc)
        throw ErroNFe(QStringLiteral("CSC da NFC-e não configurado para o CNPJ %1 no ambiente de %2 "
                                     "(nfce/csc_id_%1_%3 e nfce/csc_%1_%3).")
                          .arg(config.cnpj,
                               config.ambiente == net::AmbienteSefaz::Producao ? QStringLiteral("produção")
                                                                                : QStringLiteral("homologação"),
                               NomeAmbiente(config.ambiente))
                          .toStdString());
    // Both addresses are required because every coupon's supplement carries both.
    const QString urlQrCode = UrlQrCodeNFCe(config.uf, config.ambiente);
    const QString urlChave = UrlChaveNFCe(config.uf, config.ambiente);
    if (urlQrCode.isEmpty() || urlChave.isEmpty())
        throw ErroNFe(QStringLiteral("Endereços da consulta da NFC-e não configurados para %1 (nfce/url_qrcode_%1_%2 e "
                                     "nfce/url_chave_%1_%2).")
                          .arg(config.uf.toUpper(), NomeAmbiente(config.ambiente))
                          .toStdString());

    // Signing comes before the supplement because the offline QR code needs the signature's
    // DigestValue.
    QByteArray assinado = MotorNFe::AssinarNota(xml);
    // Each coupon's supplement goes between its infNFe and its signature,
    // which covers infNFe alone.
    for (qsizetype inicio = assinado.indexOf("<NFe"); inicio >= 0; inicio = assinado.indexOf("<NFe", inicio + 4)) {
        // "<NFe" may also begin a longer element name; only a space or ">" after it marks the
        // coupon's own tag.
        const char depois = assinado.size() > inicio + 4 ? assinado[inicio + 4] : '\0';
        if (depois != ' ' && depois != '>')
            continue;
        // A signature found beyond this coupon's end belongs to the next one, so it counts as
        // missing here.
        const qsizetype fim = assinado.indexOf("</NFe>", inicio);
        const qsizetype assinatura = assinado.indexOf("<Signature", inicio);
        if (fim < 0 || assinatura < 0 || assinatura > fim)
            throw ErroNFe("NFC-e sem assinatura no lote");
        // Cutting out one coupon keeps the searches below from picking up a neighbour's values.
        const QString nota = QString::fromUtf8(assinado.mid(inicio, fim - inicio));
        DadosQrCode dados;
        dados.chave = Captura(nota, QStringLiteral("Id=\"NFe(\\d{44})\""));
        // Anything other than "2" is taken as production.
        dados.ambiente = Captura(nota, QStringLiteral("<tpAmb>(\\d)</tpAmb>")) == u"2" ? net::AmbienteSefaz::Homologacao
                                                                                       : net::AmbienteSefaz::Producao;
        dados.diaEmissao = Captura(nota, QStringLiteral("<dhEmi>\\d{4}-\\d{2}-(\\d{2})T"));
        // Starting from ICMSTot skips any vNF that comes earlier in the coupon.
        dados.valorNF = Captura(nota, QStringLiteral("<ICMSTot>.*<vNF>([^<]*)</vNF>"));
        dados.digestValue = Captura(nota, QStringLiteral("<(?:\\w+:)?DigestValue>([^<]*)<")).toLatin1();
        // Escaping comes after the QR text is complete, so the hash covers the plain parameters
        // while an "&" in a configured address remains valid XML.
        const QByteArray suplemento = "<infNFeSupl><qrCode>" +
                                      QrCodeNFCe(urlQrCode, dados, *csc).toHtmlEscaped().toUtf8() + "</qrCode><urlChave>" +
                                      urlChave.toHtmlEscaped().toUtf8() + "</urlChave></infNFeSupl>";
        assinado.insert(assinatura, suplemento);
        // The insertion moved the closing tag: with `fim` at 5000 and a supplement of 400 bytes it
        // now stands at 5400, and the search for the next coupon resumes from there.
        inicio = fim + suplemento.size();
    }
    return assinado;
}

QByteArray MotorNFCe::ConsultarNF(const QString& chave)
{
    ExigeModelo65(chave);
    return MotorNFe::ConsultarNF(chave);
}

QByteArray MotorNFCe::CancelarNFeEvento(const QString& chave, const QString& protocolo, const QString& justificativa,
                                        const QString& dataHoraEvento, int sequencia, const QString& fuso,
                                        const QString& idLote)
{
    ExigeModelo65(chave);
    return MotorNFe::CancelarNFeEvento(chave, protocolo, justificativa, dataHoraEvento, sequencia, fuso, idLote);
}

QByteArray MotorNFCe::CancelarNF(const QString& chave, const QString& protocolo, const QString& justificativa,
                                 const QString& dataHoraEvento, const QString& fuso, const QString& idLote)
{
    // The sequence is fixed at 1; the model check happens in the called method.
    return CancelarNFeEvento(chave, protocolo, justificativa, dataHoraEvento, 1, fuso, idLote);
}

QByteArray MotorNFCe::StatusDoServico()
{
    return Cliente().ConsultarStatusServico(Configuracao().codigoUf);
}

// The three EPEC steps throw so that a call through the base interface cannot reach the NF-e
// engine's versions.
QByteArray MotorNFCe::MontarEPEC(const QString&, const QByteArray&, const QString&, const QString&)
{
    throw ErroNFe("A NFC-e não tem EPEC: a contingência da NFC-e é a emissão offline.");
}

QByteArray MotorNFCe::AssinarEPEC(const QByteArray&)
{
    throw ErroNFe("A NFC-e não tem EPEC: a contingência da NFC-e é a emissão offline.");
}

QByteArray MotorNFCe::EnviarEPEC(const QByteArray&)
{
    throw ErroNFe("A NFC-e não tem EPEC: a contingência da NFC-e é a emissão offline.");
}

QByteArray MotorNFCe::XmlDoCupom(const QString& chave) const
{
    // The key becomes a file name and its 35th digit is read below, so its form is checked first.
    ExigeModelo65(chave);
    const QDir pasta(DiretorioXmlDestinatario());
    QFile processado(pasta.filePath(chave + QStringLiteral("-nfe.xml")));
    if (processado.open(QIODevice::ReadOnly))
        return processado.readAll();
    // A coupon issued offline goes with its receipt before SEFAZ authorises it.
    QFile assinado(pasta.filePath(chave + QStringLiteral("-env.xml")));
    // Only emission type 9 may fall back to the signed file; an online coupon without its
    // processed file ends in the error below.
    if (chave[34] == u'9' && assinado.open(QIODevice::ReadOnly))
        return assinado.readAll();
    throw ErroNFe(QStringLiteral("NFC-e processada não encontrada: %1")
                      .arg(QDir::toNativeSeparators(processado.fileName()))
                      .toStdString());
}

void MotorNFCe::ExportarDanfce(const QString& chave, const QString& arquivoPdf)
{
    // The nativo:: qualifier selects the free function that takes the XML; unqualified, the name
    // would find this class's own method.
    nativo::ExportarDanfce(XmlDoCupom(chave), arquivoPdf);
}

bool MotorNFCe::ImprimirDanfce(const QString& chave, const QString& impressora)
{
    return nativo::ImprimirDanfce(XmlDoCupom(chave), impressora);
}

void MotorNFCe::ExportarDanfe(const QString& chave, const QString& arquivoPdf)
{
    // Callers that know only the NF-e interface get the coupon's DANFC-e through this override.
    ExportarDanfce(chave, arquivoPdf);
}

std::unique_ptr<MotorNFCe> CriaComponenteNFCe(const ParametrosEdoc& parametros, const QString& pastaPrograma)
{
    ComponenteSefaz componente(net::ModeloDocumento::NFe);
    if (!ConfiguraComponente(componente, TipoComponente::NFCe, parametros, 0, pastaPrograma))
        throw std::runtime_error(QStringLiteral("Arquivo de configuração %1 não encontrado em %2.")
                                     .arg(ArquivoIniComponente(TipoComponente::NFCe),
                                          QDir::toNativeSeparators(pastaPrograma.isEmpty() ? PastaDosComponentes()
                                                                                           : pastaPrograma))
                                     .toStdString());
    // The engine the component makes carries the company's certificate, loaded once.
    const std::unique_ptr<IComponenteNFe> nfe = componente.CriaMotorNFe();
    // The cast is unchecked and relies on CriaMotorNFe returning a MotorNFe. The constructor takes
    // the configuration by value, so the new engine doesn't depend on `nfe`, which is destroyed on
    // return.
    return std::make_unique<MotorNFCe>(static_cast<const MotorNFe&>(*nfe).Configuracao());
}

} // namespace ne::edoc::nativo
