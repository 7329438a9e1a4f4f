#pragma once
// The roads of a CF-e SAT coupon on the road object both manager windows
// hand out: the send through the driver, the re-send that first asks the SAT
// what it knows of the coupon, and the cancellation. Each writes the coupon's
// tape (`RegistrarLogNFCe` of the road object, whose settings the caller
// applied) and creates its own driver for the coupon.
#include "edoc/cupom/cupom_edoc.h"
#include "edoc/manager_cliente.h"

#include <optional>

namespace ne::edoc::sat {

class RoadsCFe {
public:
    // `banco`: the coupon's connection (the road object's); none: the
    // module's database.
    explicit RoadsCFe(cupom::CupomEdoc& road, data::Database* banco = nullptr,
                      cupom::TTipoConexao tipoConexao = cupom::TTipoConexao::tcDBE);

    // The coupon goes to processing, is sent, and takes what the SAT says;
    // an authorised CF-e is then printed. A failure is a red line and the
    // result's description; it raises only the driver's settings checks.
    core::TRetornoManager EnviarCFeSAT(double idCupom, ui::RoadLog& fita, const cupom::TFormaEmissao& forma);
    // Authorised or cancelled at the SAT: the coupon brought up to date (a
    // cancellation the SAT confirmed but the coupon never took is finished
    // with the reason the clerk gave).
    // Otherwise a coupon in processing goes back to typing and is sent. True
    // when the coupon is authorised (or cancelled) at the end. A SAT that
    // cannot be asked raises its failure, the coupon untouched.
    bool ReenviarCFe(double idCupom, ui::RoadLog& fita, const cupom::TFormaEmissao& forma);
    // An authorised coupon cancelled at the SAT, then marked cancelled in one
    // transaction; true when it was cancelled. A refusal is a red line and
    // the coupon stays authorised; an error also shows in a box.
    bool CancelarCFe(double idCupom, const QString& chaveAcesso, const QString& justificativa, ui::RoadLog& fita,
                     const QString& usuario);

    // Time limits of the SAT's requests other than the installation's.
    void DefineLimites(LimitesManager limites) { limites_ = limites; }

private:
    struct MotivoCancelamento {
        QString motivo;
        QString usuario;
        bool concluido = false;  // the cancellation's date is written
    };
    bool CaixaFechado(double idCupom);
    MotivoCancelamento LeMotivo(double idCupom);
    void GravaMotivo(double idCupom, const MotivoCancelamento& motivo);
    void ConcluiCancelamento(double idCupom);

    cupom::CupomEdoc& road_;
    data::Database& banco_;
    cupom::TTipoConexao tipoConexao_;
    std::optional<LimitesManager> limites_;
};

// A CF-e road ("envia", "reenvia", "cancela" with tipo=cfe) or a mode
// operation ("modo", "status", "tipo-emissao") run without a user, as the
// coupon export runs it (NAME=VALUE arguments: id, empresa, pdv, forma,
// usuario, chave, justificativa; tipo nfce|nfe and modo
// for the modes; tipo-emissao, motivo, data, usuario, id-usuario,
// contingencia-forma for the emission type). Every message a tape line (0 black, 1 green, 2 red); 1
// when the coupon was issued or cancelled, or the operation done.
int ExecutaCFeSemUsuario(const QString& operacao, const QStringList& argumentos, const cupom::FitaSemUsuario& fita,
                         data::Database* banco = nullptr);

} // namespace ne::edoc::sat
