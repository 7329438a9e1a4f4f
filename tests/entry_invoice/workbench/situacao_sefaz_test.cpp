// What SEFAZ's answer says of a document's state: cancelled only when the
// answer shows the cancellation, nothing confirmed by what cannot be read.
#include "entry_invoice/workbench/documento_recebido.h"
#include "entry_invoice/workbench/situacao_sefaz.h"

#include "fakes/sefaz_fake.h"

#include <gtest/gtest.h>

namespace ne::entry_invoice {
namespace {

// Feeds canned SEFAZ answers to two readers and checks what they conclude. Evento builds an event
// with its reply, Distribuicao wraps one document in a distribution answer, and the two tables
// combine these with the fake's CT-e answers. LeSituacaoNaSefaz is asked whether a document is
// cancelled; LeConfirmacaoSefaz also takes the key and the digest that the answer must match.
// Input that cannot be read has an outcome of its own in the first table and counts as no
// confirmation in the second.
QByteArray Evento(const char* tipo, const char* cStat)
{
    // The event type sits in the request half and the status in the reply half, so a reader has to
    // look at both to tell an accepted cancellation from a refused one.
    return QByteArray("<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento><infEvento><tpEvento>") +
           tipo + "</tpEvento></infEvento></evento><retEvento><infEvento><cStat>" + cStat +
           "</cStat></infEvento></retEvento></procEventoNFe>";
}

// Answers with status 138, "document found", and a single document under NSU 1. The schema name
// travels beside the content and has to fit it: an event and a summary carry different ones.
QByteArray Distribuicao(const QByteArray& documento, const char* schema)
{
    return test::SefazFake::Distribution(QStringLiteral("138"), QStringLiteral("Documento localizado"),
                                         {{QStringLiteral("1"), QString::fromLatin1(schema), documento}});
}

TEST(SituacaoNaSefaz, TheAnswerShowsTheCancellationOrConfirmsNothing)
{
    struct Caso {
        const char* nome;
        QByteArray resposta;
        SituacaoNaSefaz esperada;
    };
    // A cancellation takes both the event type 110111 and the status 135: 110111 with 573 is a
    // refusal, and 135 under another event type is just a registered event. In a summary cSitNFe 3
    // is cancelled, while 2, denied, is not. An answer with no document leaves the state
    // authorised. The truncated XML holds the text 101 and still counts as unreadable, so the
    // status is not fished out of broken input.
    const std::vector<Caso> casos{
        {"CT-e autorizado", test::SefazFake::SituacaoCTe("100", "Autorizado o uso do CT-e"), SituacaoNaSefaz::Autorizada},
        {"CT-e cancelado", test::SefazFake::SituacaoCTe("101", "Cancelamento homologado"), SituacaoNaSefaz::Cancelada},
        {"um 135 sozinho é só um evento registrado",
         test::SefazFake::SituacaoCTe("100", "Autorizado", "<procEventoCTe><retEventoCTe><infEvento><tpEvento>610110"
                                                           "</tpEvento><cStat>135</cStat></infEvento></retEventoCTe>"
                                                           "</procEventoCTe>"),
         SituacaoNaSefaz::Autorizada},
        {"evento de cancelamento registrado", Distribuicao(Evento("110111", "135"), "procEventoNFe_v1.00.xsd"),
         SituacaoNaSefaz::Cancelada},
        {"cancelamento recusado", Distribuicao(Evento("110111", "573"), "procEventoNFe_v1.00.xsd"),
         SituacaoNaSefaz::Autorizada},
        {"resumo cancelado",
         Distribuicao("<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><cSitNFe>3</cSitNFe></resNFe>",
                      "resNFe_v1.01.xsd"),
         SituacaoNaSefaz::Cancelada},
        {"resumo denegado não é cancelamento",
         Distribuicao("<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><cSitNFe>2</cSitNFe></resNFe>",
                      "resNFe_v1.01.xsd"),
         SituacaoNaSefaz::Autorizada},
        {"nenhum documento", test::SefazFake::Distribution("137", "Nenhum documento localizado"),
         SituacaoNaSefaz::Autorizada},
        {"não é XML", "<retConsSitCTe><cStat>101", SituacaoNaSefaz::Ilegivel},
        {"sem situação", "<retConsSitCTe><xMotivo>?</xMotivo></retConsSitCTe>", SituacaoNaSefaz::Ilegivel},
        {"docZip que não abre",
         "<retDistDFeInt><cStat>138</cStat><loteDistDFeInt><docZip NSU=\"1\" schema=\"procNFe_v4.00.xsd\">***"
         "</docZip></loteDistDFeInt></retDistDFeInt>",
         SituacaoNaSefaz::Ilegivel},
    };
    for (const Caso& caso : casos)
        EXPECT_EQ(LeSituacaoNaSefaz(caso.resposta), caso.esperada) << caso.nome;
}

// SEFAZ confirms a received document only with its own protocol or summary
// of that key and the digest of that very content.
TEST(ConfirmacaoSefaz, OnlyTheKeysProtocolWithTheSameDigestConfirms)
{
    using R = ConfirmacaoSefaz::Resultado;
    // A 44-digit access key with 57, the CT-e model, after its first twenty digits. The NF-e
    // summaries below reuse it as their key.
    const QString chave = QStringLiteral("42240302484555000343570020003396861082134657");
    const QByteArray k = chave.toLatin1();
    // The key is a parameter here so that one case can send a protocol belonging to another
    // document.
    const auto protCTe = [&](const QByteArray& ch, const char* cStat, const char* digVal) {
        return "<protCTe versao=\"4.00\"><infProt><chCTe>" + ch + "</chCTe><nProt>1</nProt><digVal>" + digVal +
               "</digVal><cStat>" + cStat + "</cStat><xMotivo>Motivo</xMotivo></infProt></protCTe>";
    };
    // The key is fixed to the one asked about; the cases vary the situation and the digest.
    const auto resumo = [&](const char* situacao, const char* digVal) {
        return Distribuicao("<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><chNFe>" + k + "</chNFe><digVal>" +
                                digVal + "</digVal><cSitNFe>" + situacao + "</cSitNFe></resNFe>",
                            "resNFe_v1.01.xsd");
    };
    struct Caso {
        const char* nome;
        QByteArray resposta;
        R esperada;
    };
    // The digest asked for is "abc=", so a protocol with "xyz=" is Divergente although it is
    // authorised. A matching digest is not enough either: a denied status gives Denegada, and a
    // cancellation event beside an authorised protocol gives Cancelada. The foreign key is 44
    // times the digit 1, right in length and wrong in content, and confirms nothing.
    const std::vector<Caso> casos{
        {"CT-e authorised, same digest", test::SefazFake::SituacaoCTe("100", "Autorizado", protCTe(k, "100", "abc=")),
         R::Confirmada},
        {"CT-e authorised, another digest",
         test::SefazFake::SituacaoCTe("100", "Autorizado", protCTe(k, "100", "xyz=")), R::Divergente},
        {"CT-e authorised without its protocol", test::SefazFake::SituacaoCTe("100", "Autorizado"), R::SemConfirmacao},
        {"the protocol of another key",
         test::SefazFake::SituacaoCTe("100", "Autorizado", protCTe(QByteArray(44, '1'), "100", "abc=")),
         R::SemConfirmacao},
        {"CT-e denied", test::SefazFake::SituacaoCTe("110", "Uso Denegado", protCTe(k, "110", "abc=")), R::Denegada},
        {"CT-e cancelled by its event",
         test::SefazFake::SituacaoCTe("100", "Autorizado",
                                      protCTe(k, "100", "abc=") +
                                          "<procEventoCTe><eventoCTe><infEvento><tpEvento>110111</tpEvento></infEvento>"
                                          "</eventoCTe><retEventoCTe><infEvento><cStat>135</cStat></infEvento>"
                                          "</retEventoCTe></procEventoCTe>"),
         R::Cancelada},
        {"NF-e summary authorised, same digest", resumo("1", "abc="), R::Confirmada},
        {"NF-e summary denied", resumo("2", "abc="), R::Denegada},
        {"NF-e summary cancelled", resumo("3", "abc="), R::Cancelada},
        {"no document", test::SefazFake::Distribution(QStringLiteral("137"), QStringLiteral("Nenhum documento")),
         R::SemConfirmacao},
        {"not XML", "<ret", R::SemConfirmacao},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(int(LeConfirmacaoSefaz(c.resposta, chave, "abc=").resultado), int(c.esperada)) << c.nome;
}

} // namespace
} // namespace ne::entry_invoice
