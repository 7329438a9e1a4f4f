#pragma once
// The accounting integration's pending inconsistencies of a session, which
// VORNA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA writes out. The
// stand-in packages that post to the books (and tests) record them here
// before they raise their "CTB_ONLINE" error.
#include "platform/data/connection.h"

#include <QDateTime>
#include <QString>

namespace ne::server {

struct InconsistenciaContabil {
    double codigoEmpresa = 0;
    QDateTime data;
    QString chave;
    QString especie;
    QString documento;
    QString descricaoErro;
};

void RegistraInconsistenciaContabil(ne::data::SessionState& session, const InconsistenciaContabil& inconsistencia);

} // namespace ne::server
