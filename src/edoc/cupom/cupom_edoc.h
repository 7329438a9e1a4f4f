#pragma once
// A point of sale's consumer coupon (VORNA_PDV.CUPOM) issued as an NFC-e, or
// as an NF-e from the same coupon, through the e-document manager server:
// the coupon's TX2 text, the send of its lot, the resolve of a coupon left in
// processing, the discard at the server, and the re-send road that decides
// from what the server knows of the coupon's key which of them to take.
//
// Besides, the coupon's life after its issue: the query, the cancellation,
// the voiding of unused numbers, the e-mail, the recovery of its authorised
// XML, the second copy and the preview of its PDF.
//
// Everything runs on the point of sale's connection the caller gives (the
// module's database by default, a connection of its own on a worker thread)
// and writes its progress to the caller's tape (a road log: a memo when
// someone watches, standard output or a callback when nobody does). Both
// manager windows hand out the same road object; the component path differs
// only in the option of its TX2 text.
#include "core/u_vorna_fiscal.h"
#include "edoc/manager_cliente.h"
#include "platform/office/print_spool.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace ne::data {
class Database;
class Params;
}
namespace ne::ui {
class RoadLog;
enum class LogColor;
}

namespace ne::edoc::cupom {

// The document the coupon becomes. Every kind but teNFCE takes the NF-e
// family of the server's paths and texts.
enum class TTipoEnvioNFCe { teNFCE = 0, TeNFE = 1, TeCFE = 2 };
// Where the manager settings come from: the module's VORNA_NFE.PARAMETROS
// (tcBDE) or the point of sale's VORNA_PDV.PARAMETROS (tcDBE).
enum class TTipoConexao { tcBDE = 0, tcDBE = 1 };
// Who runs the road: the point of sale and the sending thread keep the
// coupon's tape up to date line by line; the manager window stores it once,
// at its "Gravar".
enum class TOrigemEnvio_Log { oePDV = 0, oeGerenciadoreDOC = 1, oeThreadEnvio = 2 };

// The emission mode the caller selected: SEFAZ's emission type (1 normal, 9
// offline contingency ...), the mode's name and the contingency's reason.
struct TFormaEmissao {
    std::int16_t codigo = 1;
    QString descricao;
    QString MotivoContingencia;
};

struct TNFCe {
    double id_NFCe = 0;
    QStringList NFCe;  // the TX2 text
    QString chave_acesso;
    QString situacao;
    QString descricao_situacao;
    TTipoEnvioNFCe TipoEnvio = TTipoEnvioNFCe::teNFCE;
    // The clerk's reason for a coupon issued in contingency (none: the
    // point of sale's or the setting's).
    QString motivoContingencia;
};

struct TStatusNFCe {
    QString Ambiente;
    QString SitScan;
    QString SitSefaz;
    int Modo = 0;  // 0 normal, 1 FS-DA, 2 DPEC, 3 SCAN
};

// The point of sale's settings of the company's coupons.
struct ParametrosCupom {
    QString versaoXmlNfce;
    QString versaoXml;
    QString cnpj;
    QString impressorasEdoc;
    QString nfceImpressora;
    QString formaImpressao;  // "E" the manager prints, "P" its print manager, "L" the station
    QString serieNota;
    QString serieNfe;
    QString contingenciaForma;
    int tipoEmissaoContingencia = 9;
    QString contingenciaMotivo;
    QString motivosContingencia;
};

// The build stopped on purpose after its red line (a payment code not yet
// valid): nothing was sent and the coupon stays in typing.
class LoteCupomInterrompido : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the station opens the files the roads fetch (the desktop's programs by
// default); tests record them.
struct ArquivosEstacao {
    std::function<bool(const QString& arquivo)> abre;
};
ArquivosEstacao ArquivosDoDesktop();

// ---- plain readers of the server's answers -------------------------------

// The thirteen fields a coupon's consultation asks for, in the answer's order.
QStringList CamposConsultaNFCe();
// One consultation answer into a fresh record (`id_documento` = idCupom):
// the server's words as the coupon's letters, the motives that keep a
// coupon in processing, the XML after the twelfth delimiter.
// `descricao` gives the description of a letter (none: left empty).
core::TRetornoManager lerRetornoConsultaNFCe(const QString& resposta, double idCupom, const QString& delimitador,
                                             const std::function<QString(const QString&)>& descricao = {});
// The text without its CDATA wrapper, as the coupon keeps the server's XML.
QString limparXMLRetorno(QString texto);
// The manager's status text read (environment, mode, situations).
TStatusNFCe ValidarStatusNFCe(const QString& retorno, TStatusNFCe status = {});

// ---- the road object ------------------------------------------------------

class CupomEdoc {
public:
    // `banco`: the point of sale's connection; none: the module's database.
    explicit CupomEdoc(data::Database* banco = nullptr);

    // The manager settings and the point of sale's (point of sale 0: the
    // company's first). Forgets the previous company first: without a
    // settings row every later request is refused. Raises the first missing
    // setting ("Atenção! Host não configurado!" ...).
    void setarParametrosEDocNFCe(double empresa, TTipoConexao tipoConexao, double sequencialPdv,
                                 TOrigemEnvio_Log origem);
    const ParametrosCupom& Parametros() const { return parametros_; }
    ClienteManager& Cliente() { return cliente_; }

    // The window's environment label ("Produção", "Homologação"); empty: the
    // manager's NFC-e status says.
    QString ambiente;
    // The component path's TX2: no items of the old layout; the delivery
    // place, a government purchase and, under the consumption-tax reform,
    // the items' IS and IBS/CBS groups with their totals.
    bool caminhoComponente = false;
    // Steps the host adds to the roads (the component window's host, as the
    // roads were laid out for it), none by default: the contingency a
    // coupon's lot goes in (SEFAZ's emission type and the reason), once its
    // text is built and before the coupon is set in processing, so that a
    // failure stops a lot nothing was sent of; and a coupon once the
    // server's authorisation is written on it, whose failure is a red tape
    // line, the coupon staying issued.
    using PassoContingencia = std::function<void(std::int16_t tipoEmissao, const QString& motivo, double idCupom)>;
    PassoContingencia registrarContingenciaCupom;
    std::function<void(const core::TRetornoManager& retorno)> aposAutorizarCupom;
    // The last failed send or resolve met the manager in standby.
    bool exceptionStandBy = false;

    // The road: authorised or cancelled at the server brought to the coupon,
    // in processing resolved, unknown sent (or, ignored, marked not sent).
    // True when the coupon is authorised at the end.
    bool ReenviarNFCe(double idCupom, ui::RoadLog& fita, TFormaEmissao& forma, const QString& usuario,
                      TTipoEnvioNFCe tipo, int docPendente);
    // The send of a coupon in typing. True when it was issued.
    bool EnviarNFCe(double idCupom, ui::RoadLog& fita, TFormaEmissao& forma, TTipoEnvioNFCe tipo);
    // Asks the server to resolve a coupon in processing; the answer with its
    // accents replaced.
    QString ResolverNFCe(double idCupom, const QString& chave, ui::RoadLog& fita, TTipoEnvioNFCe tipo);
    // Only a coupon in processing is resolved; any other is refused with a
    // warning that points to the send.
    bool validarSituacaoResolveNFCe(double idCupom, ui::RoadLog& fita);
    void DescartarNFCe(double idCupom, const QString& chave, ui::RoadLog& fita, TTipoEnvioNFCe tipo);
    // A late-emission or standby answer frees the coupon from the offline resolve.
    void TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom);
    double GerarNFCeNumeroLote(TTipoEnvioNFCe tipo);
    // Asks the server for the PDF or the print of the coupon's document ("I"
    // first print, "R" second copy); the server's answer where it gives one.
    QString ImprimirNFe_NFCeManagerEdoc(const QString& chave, TTipoEnvioNFCe tipo, const QString& tipoImpressao);
    // What the server knows of the key.
    core::TRetornoManager consultarNFCeManager(const QString& chave, TTipoEnvioNFCe tipo, double idCupom);
    TStatusNFCe ConsultarStatusNFCe();

    // ---- after the issue ----
    // What the server knows of the key, on the tape only.
    core::TRetornoManager ConsultarNFCe(double idCupom, const QString& chave, ui::RoadLog& fita, TTipoEnvioNFCe tipo);
    // Cancels an authorised coupon at the server and, once the server holds
    // it cancelled, here. True when the coupon ends cancelled; a refusal or a
    // failure is a red line and leaves the coupon as it was.
    bool CancelarNFCe(double idCupom, const QString& chave, const QString& justificativa, ui::RoadLog& fita,
                      const QString& usuario, TTipoEnvioNFCe tipo);
    // Voids the numbers of the series; with `mostrarExcecao` an answer that is
    // no voiding raises the server's text.
    core::TRetornoManager InutilizarNFCe(const QString& serie, const QString& notaInicial, const QString& notaFinal,
                                         const QString& motivo, bool mostrarExcecao, TTipoEnvioNFCe tipo);
    // True when the server took the e-mail.
    bool EnviarEmailNFCe(double idCupom, const QString& emails, const QString& chave, ui::RoadLog& fita,
                         TTipoEnvioNFCe tipo);
    // The authorised XML into the session's temporary folder; the path, or
    // empty when the server has none.
    QString RecuperarXMLNFCe(const QString& chave, ui::RoadLog& fita, double idCupom, TTipoEnvioNFCe tipo);
    // The second copy; the server's answer where it gives one.
    QString ImprimirNFCe(const QString& chave);
    // The PDF, opened for whoever watches; its path.
    QString PreviewNFCe(const QString& chave, ui::RoadLog& fita);
    ArquivosEstacao arquivos = ArquivosDoDesktop();
    // Print form "L": the station's print spool, which prints the downloaded
    // PDF on the point of sale's printer (its default one when none is set).
    office::PrintSpool* spool = &office::CupsSpool();

    // The coupon's TX2 text into `nfce.NFCe`.
    void gerarTX2NFCe(TNFCe& nfce, ui::RoadLog& fita);

    // ---- the coupon's records ----
    // The line on the tape ("   " before it) and, for the point of sale and
    // the sending thread, the tape stored on the coupon; "Gravar" stores it
    // (after what the coupon already kept, for the manager window). Coupon 0
    // writes the tape only.
    void RegistrarLogNFCe(const QString& ocorrencia, ui::RoadLog& fita, double idCupom, ui::LogColor cor);
    // Without a tape (a sending thread that keeps none): the point of sale's
    // and the thread's occurrence replaces the coupon's LOG_OPERACAO_ENVIO.
    void RegistrarLogNFCe(const QString& ocorrencia, double idCupom);
    void gravarSituacaoNFCe(const core::TRetornoManager& retorno, ui::RoadLog& fita, TTipoEnvioNFCe tipo);
    void setarNFCeAutorizada(const core::TRetornoManager& retorno);
    void setarNFCeDenegada(double idCupom);
    void setarNFCeDigitacao(double idCupom);
    void setarNFCeProcessamento(double idCupom);
    void setarNFCeNaoTransmitida(double idCupom);
    void setarNFCeCancelada(const QString& dataHora, const QString& motivo, const QString& usuario, double idCupom);
    void gravarProtocoloCancelamentoCupom(double idCupom, const QString& protocolo);
    void GravarXMLRetornoSefaz(const QString& xml, const QString& retorno, double idCupom);
    // The XML the server holds of an authorised coupon, on one that keeps none yet.
    void GuardarXMLAutorizado(const core::TRetornoManager& r, double idCupom);
    void gravarTX2Cupom(const TNFCe& nfce);
    void atualizarDataEmissaoNFCe(double idCupom);
    // The letter's words; a failure is a warning and leaves them empty.
    QString descricaoSituacaoNFCe(const QString& situacao);
    QDateTime ServerDate();
    // The database's now as "dd/mm/yyyy hh:nn:ss"; raises "Erro ao buscar a
    // Data Servidor".
    QString fDataServidor();
    QString ChaveDoCupom(double idCupom) { return LeCupom(idCupom).chave; }
    QString SituacaoDoCupom(double idCupom) { return LeCupom(idCupom).situacao; }

private:
    struct Cupom {
        QString situacao;
        QString chave;
        int tipoEmissao = 0;
        QString ignorado;
        double sequencialPdv = 0;
        QDateTime criacao;
    };
    Cupom LeCupom(double idCupom);
    void Grava(const QString& falha, const QString& sql, data::Params params);
    bool validarSituacaoEnvioNFCe(const Cupom& cupom, const TFormaEmissao& forma, ui::RoadLog& fita);
    // `postado`: the lot went to the server (whatever it answered).
    core::TRetornoManager enviarLote(ui::RoadLog& fita, const TFormaEmissao& forma, TTipoEnvioNFCe tipo,
                                     double idCupom, bool& postado);
    core::TRetornoManager processarRetornoEnvioNFCe(const QString& resposta, const QString& modo, TTipoEnvioNFCe tipo,
                                                    double idCupom);
    // The document's PDF from the server into "<key>.pdf" of the session's
    // temporary folder, an older one removed first.
    QString BaixaPdf(const QString& chave, const QString& caminho, const std::vector<ArgumentoManager>& argumentos);
    // The PDF on the point of sale's printer, waited for within the print
    // limit; a refused, aborted or unfinished job raises why.
    void ImprimeNaEstacao(const QString& arquivo);
    bool caixaFechado(const Cupom& cupom);
    void PrimeiraImpressao(const QString& chave, TTipoEnvioNFCe tipo, ui::RoadLog& fita, double idCupom);
    void RecusaNumeracaoAutomatica(TTipoEnvioNFCe tipo);
    QString LetraAmbiente();
    void Linha(ui::RoadLog& fita, double idCupom, const QString& texto);
    void Verde(ui::RoadLog& fita, double idCupom, const QString& texto);
    void Vermelha(ui::RoadLog& fita, double idCupom, const QString& texto);

    data::Database* banco_;
    ClienteManager cliente_;
    ParametrosCupom parametros_;
    QString grupo_;  // the manager group, for the print manager's request
    TOrigemEnvio_Log origem_ = TOrigemEnvio_Log::oePDV;
};

// A road run without a user ("envia", "reenvia", "resolve", "consulta",
// "cancela", "inutiliza", "email", "xml", "imprime", "preview"; NAME=VALUE
// arguments: id, empresa, pdv, tipo, forma, descricao, motivo, usuario,
// origem, pendente, justificativa, emails, serie, inicial, final): every
// message is a tape line (colour 0 black, 1 green, 2 red), a bad argument or
// a failure a red one. 1 when the coupon was issued (cancelled, for
// "cancela"; for the others: when the road ended without a failure).
using FitaSemUsuario = std::function<void(const QString& linha, int cor)>;
int ExecutaCupomSemUsuario(const QString& operacao, const QStringList& argumentos, const FitaSemUsuario& fita,
                           data::Database* banco = nullptr);

// The CF-e SAT roads ("tipo=cfe") and the emission modes ("modo", "status",
// "tipo-emissao") live in a library of their own, which registers here what
// runs them without a user.
using ExecutorSemUsuario = std::function<int(const QString& operacao, const QStringList& argumentos,
                                             const FitaSemUsuario& fita, data::Database* banco)>;
void RegistraExecutorCFe(ExecutorSemUsuario executor);

// "nfce" or "nfe": the server's family of the kind.
QString FamiliaServidor(TTipoEnvioNFCe tipo);

} // namespace ne::edoc::cupom
