// What the manager windows check before a cattle purchase's notes are
// cancelled: the slaughter batches of a settlement and the SIGSIF
// verification of their slaughter day (closed, the notes stay), and whether
// the company asks for the ICMS collection guide of an order and the
// order's guides.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kAbateSigsifVornaPec({
    QStringLiteral("VORNA_PEC"),
    240,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_PEC.LOTE_ABATE (
            ID_LOTE_ABATE NUMBER(10) NOT NULL,
            DATA DATE,
            PRIMARY KEY (ID_LOTE_ABATE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PEC.ACERTO_LOTE (
            ID_ACERTO NUMBER(10) NOT NULL,
            ID_LOTE_ABATE NUMBER(10) NOT NULL,
            PRIMARY KEY (ID_ACERTO, ID_LOTE_ABATE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PEC.PARAMETRO_ORDEM_COMPRA_GADO (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            INFORMAR_GUIA_RECOLHIMENTO NUMBER(1),
            PRIMARY KEY (CODIGO_EMPRESA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PEC.ORDEM_COMPRA_GUIA_REC_ICMS (
            ID_ORDEM_COMPRA_GUIA_REC_ICMS NUMBER(10) NOT NULL,
            ID_ORDEM_COMPRA_GADO NUMBER(10) NOT NULL,
            NUMERO_GUIA VARCHAR2(30),
            PRIMARY KEY (ID_ORDEM_COMPRA_GUIA_REC_ICMS)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PCP.SIGSIF_APURACAO_ABATE (
            ID_SIGSIF_APURACAO_ABATE NUMBER(10) NOT NULL,
            DATA_ABATE DATE,
            FECHAMENTO_DATA DATE,
            SITUACAO VARCHAR2(1),
            PRIMARY KEY (ID_SIGSIF_APURACAO_ABATE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_PCP.SIGSIF_APURACAO_ABATE_LOTE (
            ID_SIGSIF_APURACAO_ABATE NUMBER(10) NOT NULL,
            ID_LOTE_ABATE NUMBER(10) NOT NULL,
            PRIMARY KEY (ID_SIGSIF_APURACAO_ABATE, ID_LOTE_ABATE)))"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server
