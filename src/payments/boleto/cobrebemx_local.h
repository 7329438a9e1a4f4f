#pragma once
// The COM slip component's place on a station that has none: it takes what
// the road hands the component (the account, one payment document per
// title) and draws each document with the module's own slip over the
// title's account and bank, then sends it to the default printer without a
// preview, as the component does. Nothing is stored.
#include "payments/boleto/cobrebemx.h"
#include "payments/boleto/titulo.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace ne::payments::boleto {

class CobreBemXLocal final : public ComponenteCobreBemX {
public:
    // `base`: the title's slip as the module fills it (bank, beneficiary,
    // account, wallet); `pasta` where the drawn slips are written (the
    // temporary folder when empty).
    explicit CobreBemXLocal(TgbTitulo base, QString pasta = {});

    void ConfiguraConta(const ContaCobreBemX& conta) override { conta_ = conta; }
    // The digits of the bank's nosso número without its check digit.
    int MascaraNossoNumero() const override;
    void LimpaDocumentos() override { documentos_.clear(); }
    void AdicionaDocumento(const DocumentoCobreBemX& documento) override { documentos_.push_back(documento); }
    // Raises BoletoRecusado when a slip cannot be drawn or printed.
    void ImprimeBoletosSemPreview() override;

    // The slip a document is drawn as.
    TgbTitulo TituloDoDocumento(const DocumentoCobreBemX& documento) const;
    const ContaCobreBemX& Conta() const { return conta_; }
    // The files drawn by the last print, in order.
    const QStringList& Impressos() const { return impressos_; }
    // The printer; the station's default printer unless replaced (tests).
    std::function<bool(const QString& arquivo)> imprime;

private:
    TgbTitulo base_;
    QString pasta_;
    ContaCobreBemX conta_;
    std::vector<DocumentoCobreBemX> documentos_;
    QStringList impressos_;
};

} // namespace ne::payments::boleto
