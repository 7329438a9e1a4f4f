#include "payments/pix_brcode.h"

#include <qrencode.h>

#include <QPainter>

#include <memory>
#include <stdexcept>

namespace ne::payments::pix {
namespace {

QString ValorBrCode(double valor)
{
    return QString::number(valor, 'f', 2);
}

QString CamposComuns(const DadosBrCode& dados)
{
    QString texto = CampoEmv(QStringLiteral("52"), QStringLiteral("%1").arg(dados.categoriaComerciante, 4, 10, QChar(u'0')));
    texto += CampoEmv(QStringLiteral("53"), QStringLiteral("986"));
    if (dados.valor > 0)
        texto += CampoEmv(QStringLiteral("54"), ValorBrCode(dados.valor));
    texto += CampoEmv(QStringLiteral("58"), QStringLiteral("BR"));
    texto += CampoEmv(QStringLiteral("59"), dados.nomeRecebedor);
    texto += CampoEmv(QStringLiteral("60"), dados.cidadeRecebedor);
    if (!dados.cepRecebedor.isEmpty())
        texto += CampoEmv(QStringLiteral("61"), dados.cepRecebedor);
    const QString txid = dados.txid.trimmed().isEmpty() ? QStringLiteral("***") : dados.txid.trimmed();
    texto += CampoEmv(QStringLiteral("62"), CampoEmv(QStringLiteral("05"), txid));
    return texto;
}

QString ComCrc(QString texto)
{
    texto += QStringLiteral("6304");
    return texto + QStringLiteral("%1").arg(Crc16CcittFalse(texto.toUtf8()), 4, 16, QChar(u'0')).toUpper();
}

} // namespace

quint16 Crc16CcittFalse(const QByteArray& dados)
{
    quint16 crc = 0xFFFF;
    for (const char c : dados) {
        crc ^= quint16(quint8(c)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

bool CrcConfere(const QString& payload)
{
    if (payload.size() < 8 || payload.mid(payload.size() - 8, 4) != u"6304")
        return false;
    const QString crc = QStringLiteral("%1").arg(Crc16CcittFalse(payload.left(payload.size() - 4).toUtf8()), 4, 16, QChar(u'0'));
    return crc.compare(payload.right(4), Qt::CaseInsensitive) == 0;
}

QString CampoEmv(const QString& id, const QString& valor)
{
    // The length counts bytes of the payload as it is encoded.
    const qsizetype tamanho = valor.toUtf8().size();
    if (tamanho > 99)
        throw std::invalid_argument("campo do BR Code maior que 99 caracteres");
    return id + QStringLiteral("%1").arg(tamanho, 2, 10, QChar(u'0')) + valor;
}

QString BrCodeEstatico(const DadosBrCode& dados, const QString& chave, const QString& infoAdicional)
{
    QString conta = CampoEmv(QStringLiteral("00"), QStringLiteral("br.gov.bcb.pix")) +
                    CampoEmv(QStringLiteral("01"), chave.trimmed());
    if (!infoAdicional.trimmed().isEmpty())
        conta += CampoEmv(QStringLiteral("02"), infoAdicional.trimmed());
    return ComCrc(CampoEmv(QStringLiteral("00"), QStringLiteral("01")) + CampoEmv(QStringLiteral("26"), conta) +
                  CamposComuns(dados));
}

QString BrCodeDinamico(const DadosBrCode& dados, const QString& location)
{
    QString url = location.trimmed();
    for (const QString& esquema : {QStringLiteral("https://"), QStringLiteral("http://")})
        if (url.startsWith(esquema, Qt::CaseInsensitive))
            url.remove(0, esquema.size());
    const QString conta =
        CampoEmv(QStringLiteral("00"), QStringLiteral("br.gov.bcb.pix")) + CampoEmv(QStringLiteral("25"), url);
    // Point of initiation 12: a code for one payment, behind its location.
    return ComCrc(CampoEmv(QStringLiteral("00"), QStringLiteral("01")) + CampoEmv(QStringLiteral("01"), QStringLiteral("12")) +
                  CampoEmv(QStringLiteral("26"), conta) + CamposComuns(dados));
}

QImage ImagemQrCode(const QString& payload, int modulo)
{
    const QByteArray texto = payload.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> codigo(
        QRcode_encodeString8bit(texto.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!codigo || modulo <= 0)
        return {};
    const int margem = 4;
    const int lado = (codigo->width + 2 * margem) * modulo;
    QImage imagem(lado, lado, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    QPainter pintor(&imagem);
    for (int y = 0; y < codigo->width; ++y)
        for (int x = 0; x < codigo->width; ++x)
            if (codigo->data[y * codigo->width + x] & 1)
                pintor.fillRect((x + margem) * modulo, (y + margem) * modulo, modulo, modulo, Qt::black);
    return imagem;
}

} // namespace ne::payments::pix
