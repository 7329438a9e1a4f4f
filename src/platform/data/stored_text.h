#pragma once
// Text columns read back exactly as they were written: a leading byte-order
// mark belongs to the stored document (a supplier's XML kept byte for
// byte), so it is not dropped as a decoding marker.
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace ne::data {

inline QString StoredText(QByteArrayView utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(utf8);
}

} // namespace ne::data
