#pragma once
// The cargo manifest (MDF-e, model 58, layout 3.00) as the TX2 text the
// e-document manager server takes: the batch header lines, the manifest's
// main record and its fourteen sub-records, each from one query over the
// manifest, with the fields the technical notes in force turn on and the
// responsible technician's hash. The text is stored with the manifest.
//
// Both roads build a manifest's text here: the manager server's send and
// the fiscal components' conversion.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace ne::edoc::mdfe {

// One manifest on its way through a send.
struct TMDFe {
    double id_mdfe = 0;
    QStringList MDFe;  // the manifest's TX2 lines
    QString chave_acesso;
    QString descricaoFormaEmissao;
    QString situacao;
    QString descricao_situacao;
    QString retorno_completo;
};

// What the technical notes are asked with for a manifest: its company, its
// model ("58" when it has none) and the letter of its environment
// (TIPO_AMBIENTE 1 "P", 2 "H").
struct EmpresaModeloMDFe {
    double codigoEmpresa = 0;
    QString modelo;
    QString letraAmbiente;
};
// None for a manifest that does not exist.
std::optional<EmpresaModeloMDFe> buscarEmpresaModeloMDFe(double idMdfe);

// The situation's description of a manifest that carries the CT-e `idCte`
// or the fiscal note `idNotaFiscal` (the other one given as 0) and is
// neither in typing ('D') nor cancelled ('C'): while one does, the document
// may not be cancelled. None when no such manifest carries it.
std::optional<QString> mdfeImpedeCancelamento(double idCte, double idNotaFiscal);

// The note's start date for the manifest's company, model and environment
// (VORNA_PDV.DATAVIGENCIANOTATECNICA); 01/01/2021 for an unknown manifest,
// an invalid date when the database has none.
QDateTime dataVigenciaNotaTecnicaMDFe(const QString& codigo, double versao, double idMdfe);
// In force: the start lies after 01/01/2021 and not after the server's now.
bool notaTecnicaVigente(const QString& codigo, double versao, double idMdfe);

// The notes the layout depends on, each asked once per manifest built.
struct NotasTecnicasMDFe {
    bool NT_2021_001 = false;  // "2021.001" 1.01: vehicle combination, voucher type, PIX
    bool NT_2021_002 = false;  // "2021.002" 1.02: advance payment
    bool NT_2022_001 = false;  // "2022.001" 1: contract number and global value
};
NotasTecnicasMDFe NotasTecnicasDoMDFe(double idMdfe);

// The next batch number (VORNA_FIS.SQ_MDFE_NUMERO_LOTE).
double numeroLoteMDFe();

// Raises "Atenção! Código CSRT do responsável técnico não configurado."
// when the manifest's company sends the technician's hash and the
// installation has no CSRT code for the issuer's state.
void ExigeCodigoCSRTMDFe(double idMdfe);

// Builds the manifest's text into `mdfe.MDFe` ("incluirenviMDFe", the batch
// line, "versao=3.00", the main record, "salvarenviMDFe", then the
// sub-records), sets `mdfe.chave_acesso` from the manifest and stores the
// text in ARQUIVO_TX2 (a failure to store is not the build's). Raises
// "Atenção! A Chave de acesso não foi gerada corretamente!" for a manifest
// without a key, and any query's failure.
void montarTX2MDFe(TMDFe& mdfe, double numeroLote);

} // namespace ne::edoc::mdfe
