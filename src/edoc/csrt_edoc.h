#pragma once
// The responsible technician's CSRT code, which SEFAZ gave the installation
// for its NF-e, CT-e and MDF-e, and the hash the documents carry instead of
// it. The code is a secret: it stays out of every log and message.
#include <QString>

namespace ne::edoc {

// The code for documents of the state `uf` ("SC"): the state's own when it
// gave one (NE_EDOC_CSRT_SC, "edoc/csrt_SC"), else the installation's
// (NE_EDOC_CSRT, "edoc/csrt"); empty when none is configured.
QString CodigoCSRT(const QString& uf);

// The layout's hashCSRT: the Base64 of the SHA-1 of the code followed by the
// document's access key (28 characters).
QString HashCSRT(const QString& codigo, const QString& chaveAcesso);

} // namespace ne::edoc
