#pragma once
// What the coupon's road files share: the tape's separator, the kind's word
// and the server's path of an operation.
#include "edoc/cupom/cupom_edoc.h"

#include <QString>

#include <exception>

namespace ne::edoc::cupom::detalhe {

inline const QString kTracos = QString(40, u'-');

inline QString Mensagem(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// "NFCe" for the NFC-e, "NFe" for every other kind.
inline QString Palavra(TTipoEnvioNFCe tipo)
{
    return tipo == TTipoEnvioNFCe::teNFCE ? QStringLiteral("NFCe") : QStringLiteral("NFe");
}

inline QString Visao(TTipoEnvioNFCe tipo)
{
    return tipo == TTipoEnvioNFCe::teNFCE ? QStringLiteral("TspdNFCe") : QStringLiteral("TspdNFe");
}

inline QString Caminho(TTipoEnvioNFCe tipo, const QString& operacao)
{
    return QStringLiteral("/ManagerAPIWeb/%1/%2").arg(FamiliaServidor(tipo), operacao);
}

} // namespace ne::edoc::cupom::detalhe
