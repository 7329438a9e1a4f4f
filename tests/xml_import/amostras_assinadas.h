#pragma once
// A sample as its issuer and SEFAZ would have signed it: the samples were
// made anonymous after they were signed, and a received document whose
// signature no longer holds is refused before the import form opens.
#include "amostras.h"
#include "fakes/documento_assinado.h"

namespace ne::xml_import::testing {

inline std::string AmostraAssinada(const std::string& nome)
{
    return test::AssinadoComoEmitente(QByteArray::fromStdString(Amostra(nome))).toStdString();
}

} // namespace ne::xml_import::testing
