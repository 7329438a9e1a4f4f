#pragma once
// The driver of one CF-e SAT coupon (or of a point of sale without a
// coupon) at the point of sale's SAT manager service: the coupon's TX2 text,
// its send, the offline query that brings the SAT's outcome to the coupon,
// the cancellation and the print. The SAT manager speaks the e-document
// manager's API on its own address ("http://" + SAT_IP + ":" + SAT_PORTA);
// the cookie's company, group, user and password are the installation's
// (NE_SAT_CNPJ / sat/cnpj, NE_SAT_GRUPO / sat/grupo, NE_SAT_USUARIO /
// sat/usuario, NE_SAT_SENHA / sat/senha), the password read at each call and
// never written to a tape, log or error. Each request is given up after the
// manager's time limits.
//
// A driver owns its statements and its client: drivers of other coupons may
// live beside it and outlive it.
#include "core/u_vorna_fiscal.h"
#include "edoc/cupom/cupom_edoc.h"
#include "edoc/manager_cliente.h"
#include "edoc/tx2.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace ne::data {
class Database;
}

namespace ne::edoc::sat {

// The SAT does not know the coupon.
class TRegistroNaoEncontrado : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The SAT's character set: each accented letter of the point of sale's
// texts as its plain letter ("º" and "ª" a point); the length stays.
QString ReplaceCaracteres(const QString& valor);

// Where a coupon's downloaded PDF is printed: the station's printer by
// default; none puts the default back. False: it could not be printed.
using ImpressaoArquivo = std::function<bool(const QString& arquivo)>;
void DefineImpressaoArquivo(ImpressaoArquivo impressao);

// The lines of one statement row up to its "FIM" column: name=value, the
// value without accents and on one line; null columns write nothing.
void GerarTags(QStringList& arquivo, const tx2::LinhaTX2& linha);

// What the SAT answered, cut at the delimiter.
struct RetornoEnvioSat {
    QString protocolo;
    QString chave;
    QString status;
    QString descricao;  // from the delimiter that ends the status on
};
struct RetornoCancelamentoSat {
    QString protocolo;
    QString status;
    QString descricao;  // from the delimiter that ends the status on
};
struct RetornoConsultaSat {
    QString chave;
    QString status;
    QString dataEmissao;  // DD/MM/YYYY
    QString horaEmissao;
    QString numeroCupom;
    QString descricao;
};
// Each raises the delimiter-mismatch message for an answer without the
// delimiter.
RetornoEnvioSat lerRetornoEnvioSAT(const QString& resposta, const QString& delimitador);
RetornoCancelamentoSat lerRetornoCancelamentoSAT(const QString& resposta, const QString& delimitador);
RetornoConsultaSat lerRetornoConsultaSAT(const QString& resposta, const QString& delimitador);
// An answer with "EXCEPTION" (any case) raises " " and what follows its
// first two delimited fields.
void verificarExcecaoSAT(const QString& resposta, const QString& delimitador);

class TSAT {
public:
    // The driver of a coupon; tcDBE reads its settings on `banco` (the
    // coupon's connection; none: the module's database), tcBDE on the
    // module's database. Raises the first missing setting ("Os parâmetros de
    // comunicação do SAT não estão informados na Tela Parametros de PDV, aba
    // SAT." ...); the customer's address is checked only for a coupon that
    // names its customer.
    TSAT(double idCupom, cupom::TTipoConexao tipoConexao, data::Database* banco = nullptr);
    // The driver of a point of sale (print, settings), without a coupon.
    static TSAT DoPdv(double sequencialPdv, data::Database* banco = nullptr);

    // Builds and posts the coupon's TX2 text, stores it in the coupon before
    // it is posted, and on "06000" brings the SAT's outcome to the coupon. The print after an authorisation is its own step
    // (ImprimirCFE): a printer's failure must not undo the authorisation.
    // Raises "Ocorreu um erro ao enviar o CF-e ao SAT. Segue abaixo o erro
    // retornado." and the failure.
    core::TRetornoManager enviarCFESat(cupom::TNFCe& cfe);
    // What the SAT knows of the coupon, written to it when its situation
    // changes; TRegistroNaoEncontrado when the SAT does not know it.
    core::TRetornoManager ConsultarCFeSAT();
    // The SAT's cancellation of the key (the SAT takes no justification);
    // the coupon is not changed.
    core::TRetornoManager CancelarCFESAT(const QString& chaveAcesso);
    // Print form "E": the SAT manager prints on the point of sale's printer;
    // any other: its PDF goes to the print seam. The SAT's answer.
    QString ImprimirCFE(const QString& chaveAcesso);
    // The coupon's TX2 text.
    QStringList GerarTX2Sat();

    const QString& descricao() const { return descricao_; }
    const QString& chave() const { return chave_; }
    const QString& numeroCupom() const { return numeroCupom_; }
    const QString& protocolo() const { return protocolo_; }
    const QString& delimitador() const { return delimitador_; }
    const QString& Stat() const { return stat_; }
    const QString& NomeImpressora() const { return nomeImpressora_; }
    const QString& Serie() const { return serie_; }
    // Time limits other than the installation's (tests).
    void DefineLimites(LimitesManager limites) { limites_ = limites; }

private:
    TSAT() = default;
    ClienteManager Cliente() const;
    // One request to the SAT manager: the body on a POST; an HTTP error or
    // a manager that cannot be reached or stays silent raises.
    QString Requisita(const QByteArray& metodo, const QString& caminho, const QByteArray& consulta,
                      const QByteArray* corpo = nullptr) const;
    void atualizarCupomSAT(const QString& situacao);
    void gravarTX2CupomSAT(const QString& texto);

    data::Database* banco_ = nullptr;
    QString portaSat_;
    QString ipSat_;
    QString serie_;
    double idCupom_ = 0;
    QString idCupomTexto_;
    QString delimitador_;
    QString descricao_;
    QString chave_;
    QString numeroCupom_;
    QString protocolo_;
    QString stat_;
    QString numeroCupomConsulta_;
    QString nomeImpressora_;
    QString formaImpressao_;
    QString dataEmissao_;
    QString horaEmissao_;
    std::optional<LimitesManager> limites_;
};

} // namespace ne::edoc::sat
