#pragma once
// The queries the NF-e's TX2 is written from. Each column's alias is the
// layout's field name and each query formats its own values; the last
// column is the row's key and is never written. Parameters: ID_NOTA always;
// the header also EMPRESA, MODELO_DOC, AMBIENTE, existeCST900,
// existeCSTMonofasica, NAO_ENVIA_TRANSP, impressora_edoc, hashCSRT and
// REFORMA_TRIBUTARIA_ATIVA (0 on the server path).
#include <QString>

#include <vector>

namespace ne::edoc::nfe::consultas {

// The items' ICMS codes the header's totals depend on: CST 900, monophasic
// fuel (0/1 each).
extern const QString kExisteCST;
// The company's layout, CSRT switch and state, the note's stored key and
// issue date; the sales parameters (natural person, intermunicipal transport).
extern const QString kDadosNota;
extern const QString kTagsNFe;
extern const QString kTagsGTA;
extern const QString kEntrega;
extern const QString kFatura;
extern const QString kDuplicatas;
extern const QString kExportacao;
extern const QString kObsCont;
extern const QString kAutorizaXML;

// A reference query; `registraChave`: its refNFe_BA02 keys are recorded so
// that the later queries skip them.
struct ConsultaReferencia {
    const char* nome;
    QString sql;
    bool registraChave;
};
// The nine, in the order they are written.
const std::vector<ConsultaReferencia>& Referencias();

// The recipient's billing addresses ('D') and the carrier's ('T'), with the
// note's number.
extern const QString kEmails;
extern const QString kCategoriaEntrada;

} // namespace ne::edoc::nfe::consultas
