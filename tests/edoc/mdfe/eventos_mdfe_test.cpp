// What the engine's answer to an MDF-e event says: SEFAZ's registration
// counts only for the event sent, of the manifest it was sent for.
#include "edoc/mdfe/eventos_mdfe.h"

#include <gtest/gtest.h>

namespace ne::edoc::mdfe {
namespace {

// Feeds hand-made SOAP answers to the function that reads the reply to an MDF-e event and checks
// the code, protocol, date and message it returns. The key and the event type asked for stay
// fixed, while the answers vary in status, key or type.
const QString kChave = QStringLiteral("42261211222333000181580010000080501000080501");

QByteArray Resposta(const char* cStat, const QString& chave, const char* tipo)
{
    return QByteArray("<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                      "<retEventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><infEvento>"
                      "<cStat>") +
           cStat + "</cStat><xMotivo>Motivo " + cStat + "</xMotivo><chMDFe>" + chave.toLatin1() + "</chMDFe><tpEvento>" +
           tipo + "</tpEvento><dhRegEvento>2026-12-19T11:00:00-03:00</dhRegEvento><nProt>958000000000001</nProt>"
                  "</infEvento></retEventoMDFe></soap:Body></soap:Envelope>";
}

TEST(RetornoEventoDoMotor, RegistersOnlyTheEventSentForTheManifestAsked)
{
    // Works on a copy, since replace changes the string itself. The last four digits, 0501, become
    // 9999, giving a key of the same length that belongs to another manifest.
    const QString outra = QString(kChave).replace(40, 4, QStringLiteral("9999"));
    // A reply about another key or event type gives an empty code even though it says 135. A
    // refusal of the right event keeps its own code, 631, so the caller can tell the two apart.
    const struct {
        const char* caso;
        QByteArray resposta;
        QString codigo;
    } casos[] = {
        {"the manifest's cancellation", Resposta("135", kChave, "110111"), QStringLiteral("135")},
        {"another manifest's", Resposta("135", outra, "110111"), QString()},
        {"a closing instead", Resposta("135", kChave, "110112"), QString()},
        {"a refusal", Resposta("631", kChave, "110111"), QStringLiteral("631")},
    };
    for (const auto& c : casos) {
        const RetornoEventoMDFe r = RetornoEventoDoMotor(c.resposta, kChave, QStringLiteral("110111"));
        EXPECT_EQ(r.codigo, c.codigo) << c.caso;
        if (r.codigo == u"135") {
            EXPECT_EQ(r.protocolo, QStringLiteral("958000000000001"));
            // The date is rewritten from 2026-12-19T11:00:00-03:00 with its local time kept and
            // the offset left out.
            EXPECT_EQ(r.data, QStringLiteral("19/12/2026 11:00:00"));
        } else if (r.codigo.isEmpty()) {
            EXPECT_TRUE(r.protocolo.isEmpty()) << c.caso;
            EXPECT_TRUE(r.mensagem.contains(QStringLiteral("nada foi registrado"))) << c.caso;
        }
    }
    // A body that is no event reply at all raises, whereas a mismatched reply returns a record.
    EXPECT_THROW(RetornoEventoDoMotor("<html>502</html>", kChave, QStringLiteral("110111")), std::exception);
}

} // namespace
} // namespace ne::edoc::mdfe
