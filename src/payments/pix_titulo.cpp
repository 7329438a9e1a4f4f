/*
 * Turns a slip's PIX input into a BR Code, location and transaction id, and reads the state of a
 * charge back from the PSP. Each operation builds its own objects through Configura, calls an
 * endpoint, collects the answer in a local result and then puts it in QRCodePix. The generating
 * methods return a reference to that member, so their result lasts until the next operation. They
 * hand a new transaction id back in QRCodePix.IdTX and leave EmissaoQrCode.TXID empty after asking
 * for a new charge or location.
 */
#include "payments/pix_titulo.h"

#include "core/string_utils.h"

namespace ne::payments::pix {
namespace {

// Reads a member as text whatever its JSON type: a string comes without quotes, the number 7 as
// "7", and a null, a missing key or a non-object parent as empty text.
QString Texto(const ordered_json& j, const char* chave)
{
    if (!j.is_object() || !j.contains(chave))
        return {};
    const ordered_json& v = j[chave];
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : v.is_null() ? QString() : QString::fromStdString(v.dump());
}

// Amounts travel as text with a point and two decimals, whatever the system's locale: 10.5 becomes
// "10.50".
std::string Valor(double v)
{
    return QString::number(v, 'f', 2).toStdString();
}

} // namespace

// The match is exact and case-sensitive; unknown or empty text gives Nenhum.
StatusCobranca StatusDoTexto(const QString& texto)
{
    if (texto == u"ATIVA")
        return StatusCobranca::ATIVA;
    if (texto == u"CONCLUIDA")
        return StatusCobranca::CONCLUIDA;
    if (texto == u"REMOVIDA_PELO_USUARIO_RECEBEDOR")
        return StatusCobranca::REMOVIDA_PELO_USUARIO_RECEBEDOR;
    if (texto == u"REMOVIDA_PELO_PSP")
        return StatusCobranca::REMOVIDA_PELO_PSP;
    return StatusCobranca::Nenhum;
}

TituloPix::Componentes TituloPix::Configura() const
{
    const TEmissaoQrCode& e = EmissaoQrCode;
    Componentes c;
    // The PSP keeps working with this object through a raw pointer, so it is created first.
    // Componentes declares loc before psp for the same reason: members are destroyed in reverse
    // order.
    c.loc = std::make_unique<PixCDLoc>();
    c.loc->recebedor.SetNome(e.RecebedorNome);
    c.loc->recebedor.SetCEP(e.RecebedorCEP);
    c.loc->recebedor.SetCidade(e.RecebedorCidade);
    c.loc->recebedor.SetUF(e.RecebedorUF);
    c.loc->ambiente = e.Ambiente == 1 ? Ambiente::Producao : e.Ambiente == 2 ? Ambiente::PreProducao : Ambiente::Teste;
    c.loc->timeOutMs = e.TimeOut;
    // The bank code arrives as a double and is rounded before the comparison. For another bank psp
    // stays null, but loc is filled and can still build a code from a stored location.
    if (qRound(e.CodigoBanco) != 341)
        return c;
    c.psp = std::make_unique<PixPSPItau>(c.loc.get(), hosts_);
    c.psp->SetChavePIX(e.ChavePIX);
    c.psp->SetClientID(e.ClientID);
    c.psp->SetClientSecret(e.ClientSecret);
    c.psp->SetArquivoChavePrivada(e.ArqChavePrivada);
    c.psp->SetArquivoCertificado(e.ArqCertificado);
    return c;
}

const TQrCodePIX& TituloPix::GerarLocationPix()
{
    if (EmissaoQrCode.Gerar != 1) {
        QRCodePix.Clear();
        return QRCodePix;
    }
    TEmissaoQrCode& e = EmissaoQrCode;
    // The stored id is the default: when the slip keeps its location, it is replaced below only by
    // an id that is not blank.
    QRCodePix.IdTX = e.TXID;
    if (!e.idLocation.trimmed().isEmpty()) {
        // The slip keeps its location: its code is rebuilt here.
        TQrCodePIX r;
        if (!e.idLocation.trimmed().isEmpty() && !e.Location.trimmed().isEmpty()) {
            Componentes c = Configura();
            r.idLocation = e.idLocation;
            r.Location = e.Location;
            r.IdTX = e.TXID;
            r.QrCode = c.loc->GerarQRCodeDinamico(e.Location, e.TXID.trimmed());
        }
        QRCodePix.QrCode = r.QrCode;
        QRCodePix.idLocation = r.idLocation;
        QRCodePix.Location = r.Location;
        if (!r.IdTX.trimmed().isEmpty())
            QRCodePix.IdTX = r.IdTX;
        return QRCodePix;
    }
    e.TXID.clear();
    TQrCodePIX r;
    Componentes c = Configura();
    // Without a PSP, or when CriarLocation returns false, r stays empty and the whole output is
    // emptied with it.
    if (c.psp) {
        EndPointLoc ep(*c.psp);
        if (ep.CriarLocation(NovoTxId())) {
            // The PSP's own copy-and-paste text wins; the code is built here only when that text
            // is blank.
            r.QrCode = ep.copiaECola.trimmed().isEmpty() ? c.loc->GerarQRCodeDinamico(ep.locCompleta.location) : ep.copiaECola;
            r.idLocation = QString::number(ep.locCompleta.id);
            r.Location = ep.locCompleta.location;
            r.IdTX = ep.locCompleta.txid;
        }
    }
    QRCodePix = r;
    return QRCodePix;
}

// Builds the charge's JSON in one of two shapes. With vencimento it carries a due date and may
// carry fine, interest, discount and rebate; without it, an expiry in seconds and whether the
// payer may change the amount.
ordered_json TituloPix::PedidoCobranca(const PixPSPItau& psp, bool vencimento) const
{
    const TEmissaoQrCode& e = EmissaoQrCode;
    ordered_json cob = ordered_json::object();
    if (vencimento)
        cob["calendario"] = {{"dataDeVencimento", e.Vencimento.toString(Qt::ISODate).toStdString()},
                             {"validadeAposVencimento", e.DiasPagarAposVenc}};
    else
        cob["calendario"] = {{"expiracao", e.TempoExpiracao}};
    if (!e.CompradorNome.trimmed().isEmpty()) {
        const QString documento = core::SomenteNumeros(e.CompradorDocumento);
        if (documento.isEmpty())
            throw EPixException(QStringLiteral("Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ"));
        // Only the digits are counted: a CPF leaves 11 and goes as "cpf", a CNPJ leaves 14 and
        // goes as "cnpj".
        cob["devedor"] = {{documento.size() < 12 ? "cpf" : "cnpj", documento.toStdString()},
                          {"nome", e.CompradorNome.trimmed().toStdString()}};
    }
    ordered_json valor = {{"original", Valor(e.ValorOriginal)}};
    if (vencimento) {
        // A modality of zero means the item does not apply, and its key is left out of the
        // request.
        if (e.MultaModaliade > 0)
            valor["multa"] = {{"modalidade", e.MultaModaliade}, {"valorPerc", Valor(e.MultaValorPerc)}};
        if (e.JurosModaliade > 0)
            valor["juros"] = {{"modalidade", e.JurosModaliade}, {"valorPerc", Valor(e.JurosValorPerc)}};
        if (e.DescontoModaliade > 0) {
            // Fixed value or percentage until a date: one dated entry.
            if (e.DescontoModaliade == 1 || e.DescontoModaliade == 2)
                valor["desconto"] = {{"modalidade", e.DescontoModaliade},
                                     {"descontoDataFixa",
                                      ordered_json::array({{{"data", e.Vencimento.toString(Qt::ISODate).toStdString()},
                                                            {"valorPerc", Valor(e.DescontoValorPerc)}}})}};
            else
                valor["desconto"] = {{"modalidade", e.DescontoModaliade}, {"valorPerc", Valor(e.DescontoValorPerc)}};
        }
        if (e.ValorAbatimento > 0)
            valor["abatimento"] = {{"modalidade", 1}, {"valorPerc", Valor(e.ValorAbatimento)}};
    } else {
        valor["modalidadeAlteracao"] = e.AlterarValor ? 1 : 0;
    }
    cob["valor"] = valor;
    cob["chave"] = psp.ChavePIX().toStdString();
    return cob;
}

TQrCodePIX TituloPix::DaCobranca(PixCDLoc& loc, const ordered_json& cob, const QString& txid) const
{
    TQrCodePIX r;
    const ordered_json locCob = cob.contains("loc") ? cob["loc"] : ordered_json::object();
    r.idLocation = Texto(locCob, "id");
    r.Location = Texto(locCob, "location");
    r.IdTX = txid;
    r.QrCode = Texto(cob, "pixCopiaECola");
    // The code is built from the location only when the answer brings none. The txid is the one
    // sent, not one read from the answer.
    if (r.QrCode.trimmed().isEmpty() && !r.Location.isEmpty())
        r.QrCode = loc.GerarQRCodeDinamico(r.Location, txid);
    return r;
}

const TQrCodePIX& TituloPix::GerarCobrancaImediataPix()
{
    if (EmissaoQrCode.Gerar != 1) {
        QRCodePix.Clear();
        return QRCodePix;
    }
    QRCodePix.QrCode.clear();
    // Kept aside because the input is cleared on the next line, while the stored charge is still
    // to be looked up.
    const QString txidGuardado = EmissaoQrCode.TXID;
    EmissaoQrCode.TXID.clear();
    TQrCodePIX r;
    Componentes c = Configura();
    if (c.psp) {
        // Built before any request, so a payer name without a document raises even when the stored
        // charge would be reused.
        const ordered_json pedido = PedidoCobranca(*c.psp, false);
        EndPointCob ep(*c.psp, false);
        // The stored charge is reused only if the PSP finds it, it is still ATIVA and the slip has
        // its location; otherwise a new one is created.
        if (!txidGuardado.trimmed().isEmpty() && ep.ConsultarCobranca(txidGuardado) &&
            Texto(ep.cobCompleta, "status") == u"ATIVA" && !EmissaoQrCode.Location.trimmed().isEmpty()) {
            r.IdTX = txidGuardado;
            r.idLocation = EmissaoQrCode.idLocation;
            r.Location = EmissaoQrCode.Location;
            try {
                r.QrCode = c.loc->GerarQRCodeDinamico(r.Location, r.IdTX);
            } catch (const EPixException&) {
                r.QrCode.clear();
            }
        } else {
            const QString txid = NovoTxId();
            ep.cobSolicitada = pedido;
            if (ep.CriarCobranca(txid))
                r = DaCobranca(*c.loc, ep.cobCompleta, txid);
        }
    }
    QRCodePix = r;
    return QRCodePix;
}

const TQrCodePIX& TituloPix::GerarCobrancaPix()
{
    if (EmissaoQrCode.Gerar != 1) {
        QRCodePix.Clear();
        return QRCodePix;
    }
    Componentes c = Configura();
    TQrCodePIX r;
    if (c.psp) {
        EndPointCob ep(*c.psp, true);
        if (!EmissaoQrCode.TXID.trimmed().isEmpty()) {
            try {
                // The previous charge is withdrawn by a status change before its replacement is
                // created.
                ep.RevisarCobranca(EmissaoQrCode.TXID, {{"status", "REMOVIDA_PELO_USUARIO_RECEBEDOR"}});
            } catch (const std::exception&) {
                // The old charge may be gone already; the new one matters.
            }
        }
        EmissaoQrCode.TXID.clear();
        ep.cobSolicitada = PedidoCobranca(*c.psp, true);
        const QString txid = NovoTxId();
        if (ep.CriarCobranca(txid))
            r = DaCobranca(*c.loc, ep.cobCompleta, txid);
    }
    QRCodePix = r;
    return QRCodePix;
}

const TQrCodePIX& TituloPix::ConsultarLocation()
{
    if (EmissaoQrCode.Gerar != 1)
        return QRCodePix;
    QRCodePix.QrCode.clear();
    try {
        bool numero = false;
        // Text that is not a number converts to 0, so only a positive numeric id reaches the PSP.
        if (EmissaoQrCode.idLocation.trimmed().toLongLong(&numero) > 0 && numero) {
            EmissaoQrCode.TXID.clear();
            Componentes c = Configura();
            TQrCodePIX r;
            if (c.psp) {
                EndPointLoc ep(*c.psp);
                if (ep.ConsultarLocation(EmissaoQrCode.idLocation.trimmed())) {
                    r.QrCode = c.loc->GerarQRCodeDinamico(ep.locCompleta.location);
                    r.idLocation = QString::number(ep.locCompleta.id);
                    r.Location = ep.locCompleta.location;
                    r.IdTX = ep.locCompleta.txid;
                }
            }
            // An exception skips this assignment, so the earlier id, location and IdTX stay; a
            // query that returns false replaces them with empty fields.
            QRCodePix = r;
        }
    } catch (const std::exception&) {
        // A query only informs; the slip keeps what it has.
    }
    return QRCodePix;
}

TConsultaImediata TituloPix::ConsultarCobrancaImediataTXId()
{
    TConsultaImediata resultado;
    if (EmissaoQrCode.Gerar != 1)
        return resultado;
    // Supplies the transaction id for the second query; if it is blank, the charge is not asked
    // for and the status stays Nenhum.
    ConsultarLocation();
    resultado.QrCodePIX = QRCodePix;
    resultado.ConsultaJson = QRCodePix.IdTX;
    try {
        if (!QRCodePix.IdTX.trimmed().isEmpty()) {
            EmissaoQrCode.TXID = QRCodePix.IdTX;
            Componentes c = Configura();
            if (c.psp) {
                EndPointCob ep(*c.psp, false);
                if (ep.ConsultarCobranca(EmissaoQrCode.TXID)) {
                    TPagamentoPix& p = resultado.DadosPagamento;
                    p.Status = StatusDoTexto(Texto(ep.cobCompleta, "status"));
                    p.Retorno = QString::fromStdString(ep.cobCompleta.dump());
                    // Payment data is read only from a concluded charge that lists a payment, and
                    // from the first entry. A "valor" of "10.50" becomes 10.5.
                    if (p.Status == StatusCobranca::CONCLUIDA && ep.cobCompleta.contains("pix") &&
                        ep.cobCompleta["pix"].is_array() && !ep.cobCompleta["pix"].empty()) {
                        const ordered_json& pago = ep.cobCompleta["pix"].front();
                        p.Valor = Texto(pago, "valor").toDouble();
                        p.endToEndId = Texto(pago, "endToEndId");
                        p.DataHora = QDateTime::fromString(Texto(pago, "horario"), Qt::ISODate);
                    }
                    resultado.RetornoJson = p.Retorno;
                    resultado.CobCompleta = ep.cobCompleta;
                }
            }
        }
    } catch (const std::exception&) {
        // As above: a query never stops the caller.
    }
    return resultado;
}

} // namespace ne::payments::pix
