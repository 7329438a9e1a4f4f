// SEFAZ's answers read into the module's return records, and the helpers
// around them.
#include "edoc/retornos_sefaz.h"

#include "platform/net/net_error.h"
#include "support/scoped_env.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace ne::edoc {
namespace {

const QString kChaveSefaz = QStringLiteral("42190511222333000181550010000012341000012344");

TEST(RetornosSefaz, AStatusQueryOfACancelledNoteTakesTheCancellationNotTheAuthorisation)
{
    // The answer holds three protocols: the authorisation's, the cancellation's under event 110111
    // and a correction letter's under 110110. Only the second may end up in the cancellation
    // fields. The single arg() call fills both places marked %1.
    const QString cancelada =
        QStringLiteral("<retConsSitNFe><cStat>101</cStat><xMotivo>Cancelamento homologado</xMotivo>"
                       "<dhRecbto>2019-05-08T09:00:00-03:00</dhRecbto>"
                       "<protNFe><infProt><chNFe>%1</chNFe><nProt>342190000000001</nProt>"
                       "<dhRecbto>2019-05-07T10:20:30-03:00</dhRecbto><cStat>100</cStat></infProt></protNFe>"
                       "<procEventoNFe><evento/><retEvento><infEvento><tpEvento>110111</tpEvento>"
                       "<chNFe>%1</chNFe><nProt>342190000000099</nProt>"
                       "<dhRegEvento>2019-05-07T11:00:00-03:00</dhRegEvento></infEvento></retEvento></procEventoNFe>"
                       "<procEventoNFe><retEvento><infEvento><tpEvento>110110</tpEvento><nProt>7</nProt>"
                       "</infEvento></retEvento></procEventoNFe></retConsSitNFe>")
            .arg(kChaveSefaz);
    const core::TRetornoManager r = LerRetornoConsultaSituacao(cancelada);
    // The query's own 101 has to win over the 100 inside protNFe, or a cancelled note would be
    // taken for an authorised one.
    EXPECT_EQ(r.situacao, QStringLiteral("101"));
    EXPECT_TRUE(r.protocolo.isEmpty());
    EXPECT_EQ(r.protocoloCancelamento, QStringLiteral("342190000000099")) << "a correction letter is no cancellation";
    EXPECT_EQ(r.dataCancelamento, QStringLiteral("07/05/2019 11:00:00"));
    EXPECT_EQ(r.dataAutorizacao, QStringLiteral("08/05/2019 09:00:00")) << "the query's own moment stays";
    EXPECT_EQ(r.chaveAcesso, kChaveSefaz);
    ASSERT_TRUE(r.XML);
    // The record keeps the raw answer as a list of lines, and joining them with a newline must
    // give back the text exactly as received.
    EXPECT_EQ(r.XML->join(u'\n'), cancelada);

    // Here the two levels disagree the other way: the query says 100 and the protocol 150. Without
    // a cancellation the protocol's status, reason and date are the ones kept.
    const core::TRetornoManager autorizada = LerRetornoConsultaSituacao(
        QStringLiteral("<retConsSitNFe><cStat>100</cStat><xMotivo>Autorizado</xMotivo><protNFe versao=\"4.00\">"
                       "<infProt><chNFe>%1</chNFe><nProt>342</nProt><dhRecbto>2019-05-07T10:20:30-03:00</dhRecbto>"
                       "<cStat>150</cStat><xMotivo>Autorizado fora de prazo</xMotivo></infProt></protNFe>"
                       "</retConsSitNFe>")
            .arg(kChaveSefaz));
    EXPECT_EQ(autorizada.situacao, QStringLiteral("150"));
    EXPECT_EQ(autorizada.descricaoSituacao, QStringLiteral("Autorizado fora de prazo"));
    EXPECT_EQ(autorizada.protocolo, QStringLiteral("342"));
    EXPECT_EQ(autorizada.dataAutorizacao, QStringLiteral("07/05/2019 10:20:30"));
    EXPECT_TRUE(autorizada.codigoRetorno.isEmpty()) << "the status goes into situacao";

    // The MDF-e wraps its events in retEventoMDFe instead of retEvento. Event 110112 fills the
    // closing fields and 110111 the cancellation fields, so a document with both keeps each
    // protocol with its own date.
    const core::TRetornoManager mdfe = LerRetornoConsultaSituacao(QStringLiteral(
        "<retConsSitMDFe><cStat>132</cStat><protMDFe><infProt><chMDFe>M1</chMDFe><nProt>1</nProt></infProt>"
        "</protMDFe><procEventoMDFe><retEventoMDFe><infEvento><tpEvento>110112</tpEvento><chMDFe>M1</chMDFe>"
        "<nProt>2</nProt><dhRegEvento>2019-05-09T08:00:00-03:00</dhRegEvento></infEvento></retEventoMDFe>"
        "</procEventoMDFe><procEventoMDFe><retEventoMDFe><infEvento><tpEvento>110111</tpEvento><nProt>3</nProt>"
        "<dhRegEvento>2019-05-10T08:00:00-03:00</dhRegEvento></infEvento></retEventoMDFe></procEventoMDFe>"
        "</retConsSitMDFe>"));
    EXPECT_EQ(mdfe.protocoloEncerramento, QStringLiteral("2"));
    EXPECT_EQ(mdfe.dataEncerramento, QStringLiteral("09/05/2019 08:00:00"));
    EXPECT_EQ(mdfe.protocoloCancelamento, QStringLiteral("3"));
    EXPECT_EQ(mdfe.dataCancelamento, QStringLiteral("10/05/2019 08:00:00"));
}

TEST(RetornosSefaz, TheBatchAndReceiptAnswersFillTheirNotes)
{
    // Synchronous: the protocol is the note's receipt too, its status wins.
    const core::TRetornoManager sincrono = LerRetornoEnvioLote(QStringLiteral(
        "<retEnviNFe><cStat>104</cStat><xMotivo>Lote processado</xMotivo><protNFe><infProt><chNFe>K</chNFe>"
        "<nProt>999</nProt><dhRecbto>2019-05-07T10:20:30-03:00</dhRecbto><cStat>100</cStat>"
        "<xMotivo>Autorizado</xMotivo></infProt></protNFe></retEnviNFe>"));
    EXPECT_EQ(sincrono.recibo, QStringLiteral("999"));
    EXPECT_EQ(sincrono.situacao, QStringLiteral("100"));
    EXPECT_EQ(sincrono.descricaoSituacao, QStringLiteral("Autorizado"));
    // The asynchronous answer has no protocol yet, so the receipt comes from nRec and the
    // situation stays the lot's own 103.
    const core::TRetornoManager assincrono = LerRetornoEnvioLote(QStringLiteral(
        "<retEnviNFe><cStat>103</cStat><xMotivo>Lote recebido</xMotivo><infRec><nRec>421000</nRec></infRec>"
        "</retEnviNFe>"));
    EXPECT_EQ(assincrono.recibo, QStringLiteral("421000"));
    EXPECT_EQ(assincrono.situacao, QStringLiteral("103"));
    // A lot answer without its reason text is refused with an exception, not returned as a
    // half-filled record.
    EXPECT_THROW(LerRetornoEnvioLote(QStringLiteral("<retEnviNFe><cStat>215</cStat></retEnviNFe>")), net::ENetError)
        << "no xMotivo";

    const core::TRetornoRecibo recibo = LerRetornoConsultaRecibo(
        QStringLiteral("<retConsReciNFe><nRec>421000</nRec><cStat>104</cStat><xMotivo>Processado</xMotivo>"
                       "<dhRecbto>2019-05-07T10:20:30-03:00</dhRecbto>"
                       "<protNFe><infProt><chNFe>K1</chNFe><cStat>100</cStat><nProt>1</nProt></infProt></protNFe>"
                       "<protNFe><infProt><chNFe>K2</chNFe><cStat>110</cStat></infProt></protNFe>"
                       "<protNFe><infProt><chNFe>K3</chNFe><cStat>100</cStat></infProt></protNFe>"
                       "</retConsReciNFe>"),
        2);
    EXPECT_EQ(recibo.nRec, QStringLiteral("421000"));
    EXPECT_EQ(recibo.dhRecbto, QStringLiteral("07/05/2019 10:20:30"));
    // The second argument is the number of notes sent and fixes the size of the result, so the K3
    // protocol is dropped. The size is asserted because the lines below index into the vector.
    ASSERT_EQ(recibo.protNFe.size(), 2u) << "one element per note sent, the third protocol not read";
    EXPECT_EQ(recibo.protNFe[0].protocolo, QStringLiteral("1"));
    EXPECT_EQ(recibo.protNFe[1].chaveAcesso, QStringLiteral("K2"));
    // This protocol carries a status but no nProt, as for a note that was not authorised, and it
    // must still be read with its key.
    EXPECT_EQ(recibo.protNFe[1].situacao, QStringLiteral("110"));
    ASSERT_TRUE(recibo.protNFe[1].XML);
    // An element absent from the answer reads as an empty text and raises no error.
    EXPECT_TRUE(recibo.cUF.isEmpty());
}

TEST(RetornosSefaz, EventsVoidingStatusAndDistribution)
{
    // The NF-e event answer: the event's own result, not the lot's 128.
    const core::TRetornoManager nfe = LerRetornoEvento(QStringLiteral(
        "<retEnvEvento><cStat>128</cStat><xMotivo>Lote processado</xMotivo><retEvento><infEvento>"
        "<chNFe>K</chNFe><cStat>135</cStat><xMotivo>Evento registrado</xMotivo><xEvento>Cancelamento</xEvento>"
        "<nProt>5</nProt><dhRegEvento>2019-05-07T10:20:30-03:00</dhRegEvento></infEvento></retEvento>"
        "</retEnvEvento>"));
    EXPECT_EQ(nfe.situacao, QStringLiteral("135"));
    // The description joins xMotivo and xEvento with a full stop and a space. The next answer has
    // no xEvento and must give Duplicidade alone, with no separator left hanging.
    EXPECT_EQ(nfe.descricaoRetorno, QStringLiteral("Evento registrado. Cancelamento"));
    EXPECT_EQ(nfe.protocoloCancelamento, QStringLiteral("5"));
    EXPECT_EQ(nfe.dataCancelamento, QStringLiteral("07/05/2019 10:20:30"));
    const core::TRetornoManager semEvento = LerRetornoEvento(QStringLiteral(
        "<retEnvEvento><retEvento><infEvento><cStat>573</cStat><xMotivo>Duplicidade</xMotivo></infEvento>"
        "</retEvento></retEnvEvento>"));
    EXPECT_EQ(semEvento.descricaoRetorno, QStringLiteral("Duplicidade"));

    const core::TRetornoManager cte = LerRetornoEventoCTe(QStringLiteral(
        "<retEventoCTe><infEvento><cStat>631</cStat><xMotivo>Duplicidade</xMotivo><chCTe>C</chCTe>"
        "<dhRegEvento>2024-05-02T10:00:00-03:00</dhRegEvento></infEvento></retEventoCTe>"));
    EXPECT_EQ(cte.situacao, QStringLiteral("631"));
    EXPECT_EQ(cte.chaveAcesso, QStringLiteral("C"));
    // The CT-e reader puts the event's moment into dataAutorizacao, whereas the NF-e reader above
    // puts it into dataCancelamento; code that handles both has to look in different fields.
    EXPECT_EQ(cte.dataAutorizacao, QStringLiteral("02/05/2024 10:00:00"));
    EXPECT_TRUE(LerRetornoEventoCTe(QStringLiteral("<outro><infEvento><cStat>1</cStat></infEvento></outro>"))
                    .situacao.isEmpty())
        << "an infEvento counts only under retEventoCTe";

    const core::TRetornoManager inut = LerRetornoInutilizacao(QStringLiteral(
        "<retInutNFe><infInut><cStat>102</cStat><xMotivo>Inutilizacao homologada</xMotivo><nProt>8</nProt>"
        "</infInut></retInutNFe>"));
    // For a voided number range the status goes into codigoRetorno, unlike the other readers in
    // this test, which put it into situacao.
    EXPECT_EQ(inut.codigoRetorno, QStringLiteral("102"));
    EXPECT_EQ(inut.protocolo, QStringLiteral("8"));

    const core::TRetornoManager status = LerRetornoStatusServico(
        QStringLiteral("<retConsStatServ><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo></retConsStatServ>"));
    EXPECT_EQ(status.situacao, QStringLiteral("107"));
    EXPECT_EQ(status.descricaoRetorno, QStringLiteral("Servico em Operacao"));

    // With two docZip elements in separate lots, the content of the last one is returned and AAA
    // is lost, so the result is one document and not a list.
    EXPECT_EQ(LerDocZipDistribuicao(QStringLiteral(
                  "<retDistDFeInt><loteDistDFeInt><docZip NSU=\"1\">AAA</docZip></loteDistDFeInt>"
                  "<loteDistDFeInt><docZip NSU=\"2\">BBB</docZip></loteDistDFeInt></retDistDFeInt>")),
              QStringLiteral("BBB"));
    EXPECT_TRUE(LerDocZipDistribuicao(QStringLiteral("<retDistDFeInt><cStat>137</cStat></retDistDFeInt>")).isEmpty());
    EXPECT_EQ(LerRetornoResumoNFe(QStringLiteral("<resNFe><chNFe>K</chNFe><cSitNFe>3</cSitNFe></resNFe>")).situacao,
              QStringLiteral("3"));
    // The key is in the summary but is deliberately not expected in the record, so a caller has to
    // take it from elsewhere.
    EXPECT_TRUE(LerRetornoResumoNFe(QStringLiteral("<resNFe><chNFe>K</chNFe></resNFe>")).chaveAcesso.isEmpty())
        << "a summary root gives only its situation";

    // What a client answers in its envelope is read from the answer inside.
    const core::TRetornoManager envelope = LerRetornoStatusServico(QStringLiteral(
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
        "<nfeResultMsg><retConsStatServ><cStat>107</cStat></retConsStatServ></nfeResultMsg></soap:Body>"
        "</soap:Envelope>"));
    EXPECT_EQ(envelope.situacao, QStringLiteral("107"));

    // The html element is never closed, so the text is not well-formed XML and the reader throws
    // instead of returning an empty record.
    EXPECT_THROW(LerRetornoConsultaSituacao(QStringLiteral("<html>Service Unavailable")), net::ENetError);
    EXPECT_TRUE(LerRetornoConsultaSituacao(QString()).situacao.isEmpty()) << "no root: nothing read";
}

TEST(RetornosSefaz, SituationsDatesAndTexts)
{
    // Neighbouring codes lead to different letters, such as 150 to A and 151 to C, or 101 to C and
    // 103 to P, so the codes cannot be grouped by range. D is what codes without a meaning of
    // their own fall to, as 0 and 999 show.
    const std::vector<std::pair<int, const char*>> casos{
        {1, "A"},   {100, "A"}, {138, "A"}, {150, "A"}, {3, "C"},   {101, "C"}, {135, "C"}, {151, "C"},
        {155, "C"}, {103, "P"}, {104, "P"}, {105, "P"}, {204, "P"}, {501, "P"}, {110, "G"}, {132, "E"},
        {656, "X"}, {2, "D"},   {0, "D"},   {999, "D"},
    };
    for (const auto& [codigo, letra] : casos)
        EXPECT_EQ(SituacaoPorCodigoRetorno(codigo), QString::fromLatin1(letra)) << codigo;

    // The offset is dropped, not applied: 10:20:30 comes out the same with -03:00 and without it,
    // so the result is the clock time written in the answer.
    EXPECT_EQ(ConverteDataHoraSefaz(QStringLiteral("2019-05-07T10:20:30-03:00")), QStringLiteral("07/05/2019 10:20:30"));
    EXPECT_EQ(ConverteDataHoraSefaz(QStringLiteral("2019-05-07T10:20:30")), QStringLiteral("07/05/2019 10:20:30"));
    EXPECT_TRUE(ConverteDataHoraSefaz(QString()).isEmpty());
    // The moment carries its own offset of three hours behind UTC, so the expected texts do not
    // depend on the zone of the machine running the test.
    const QDateTime momento(QDate(2019, 5, 7), QTime(9, 5, 3), QTimeZone(-3 * 3600));
    EXPECT_EQ(FormataDataHoraSefaz(QStringLiteral("-03:00"), momento), QStringLiteral("2019-05-07T09:05:03-03:00"));
    // With no offset given, the moment is written by its own clock and nothing is appended.
    EXPECT_EQ(FormataDataHoraSefaz(QString(), momento), QStringLiteral("2019-05-07T09:05:03"));

    // The opening mark is passed without its closing bracket, and the result must still start at
    // 135, so the function itself skips the rest of the tag.
    EXPECT_EQ(ExtraiTextoEntre(QStringLiteral("<cStat>135</cStat>"), QStringLiteral("<cStat"), QStringLiteral("</cStat")),
              QStringLiteral("135"));
    EXPECT_EQ(ExtraiTextoEntre(QStringLiteral("<a><xMotivo>Rejeição</xMotivo>"), QStringLiteral("<xMotivo"),
                               QStringLiteral("</xMotivo")),
              QStringLiteral("Rejeição"));
    EXPECT_TRUE(ExtraiTextoEntre(QStringLiteral("<xMotivo>x</xMotivo>"), QStringLiteral("<cStat"),
                                 QStringLiteral("</cStat"))
                    .isEmpty());
}

// SEFAZ reads a date-time as an instant: what the server's clock gives is
// written as the issuing state's clock shows that instant, whatever the
// zone the server's clock runs in.
TEST(RetornosSefaz, DateTimesAreTheRealInstantAtTheIssuingStatesOffset)
{
    const QDateTime instante(QDate(2026, 12, 28), QTime(4, 20, 51), QTimeZone::utc());
    struct Caso {
        // POSIX writes the sign the other way round, counting hours west of UTC: <-03>3 is a clock
        // three hours behind UTC.
        const char* relogio;  // the server's clock zone (POSIX TZ)
        const char* fuso;     // the issuing state's
        const char* escrito;
    };
    // The expected text follows the state's offset alone. The three rows with -03:00 give 01:20:51
    // although the server's clock reads 04:20:51, 01:20:51 and 00:20:51.
    const Caso casos[] = {
        {"UTC0", "-03:00", "2026-12-28T01:20:51-03:00"},
        {"UTC0", "-04:00", "2026-12-28T00:20:51-04:00"},
        {"<-03>3", "-03:00", "2026-12-28T01:20:51-03:00"},
        {"<-03>3", "-04:00", "2026-12-28T00:20:51-04:00"},
        {"<-04>4", "-03:00", "2026-12-28T01:20:51-03:00"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.relogio) + " " + caso.fuso);
        // The zone has to be set before toLocalTime() below, which converts by the process's
        // current zone; it holds until the end of the round.
        const ne::testing::ScopedTimeZone zona(caso.relogio);
        const QString fuso = QString::fromLatin1(caso.fuso);
        const QString escrito = QString::fromLatin1(caso.escrito);
        // The server's clock as the data layer reads it, and as the
        // document queries write it before the state's offset.
        const QDateTime relogio = instante.toLocalTime();
        const QString texto = relogio.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        EXPECT_EQ(FormataDataHoraSefaz(fuso, relogio), escrito);
        // DataHoraNoFuso gives the shifted clock time without an offset, so the offset is appended
        // here to compare it with the full form.
        EXPECT_EQ(DataHoraNoFuso(relogio, fuso) + fuso, escrito);
        EXPECT_EQ(DataHoraSefazDoServidor(texto, fuso), escrito);
        // The same text with a space in place of the T must be read alike.
        EXPECT_EQ(DataHoraSefazDoServidor(QString(texto).replace(u'T', u' '), fuso), escrito);
        // Here the server's clock time has the state's offset merely stuck on. With the server in
        // UTC, 04:20:51-03:00 names an instant three hours too late, and the function must turn it
        // into 01:20:51-03:00.
        EXPECT_EQ(DataHoraSefazNoFuso(texto + fuso), escrito);
        // Reading the text back must give the starting instant, which checks that clock time and
        // offset fit together and not just that the text looks right.
        EXPECT_EQ(QDateTime::fromString(escrito, Qt::ISODate), instante);
    }
    // What carries no offset is left as it came.
    const ne::testing::ScopedTimeZone utc("UTC0");
    // A trailing Z, a date with the day first and an offset with a one-digit hour are also
    // returned unchanged, so a form that is not recognised is never half converted.
    for (const char* texto : {"", "2026-12-28T04:20:51", "2026-12-28T04:20:51Z", "28/12/2026 04:20:51-03:00",
                              "2026-12-28T04:20:51-3:00"})
        EXPECT_EQ(DataHoraSefazNoFuso(QString::fromLatin1(texto)), QString::fromLatin1(texto)) << texto;
    // A text that is no date gives an empty result here, whereas DataHoraSefazNoFuso hands back
    // what it cannot read.
    EXPECT_TRUE(DataHoraSefazDoServidor(QStringLiteral("amanhã"), QStringLiteral("-03:00")).isEmpty());
}

} // namespace
} // namespace ne::edoc
