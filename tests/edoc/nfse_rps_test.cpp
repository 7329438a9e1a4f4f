// The RPS text of both layouts, the answer line of a service note and the
// selection checks, without a database.
#include "edoc/nfse/roads_nfse.h"

#include <gtest/gtest.h>

namespace ne::edoc::nfse {
namespace {

// A small RPS shared by the text tests. It holds on purpose a null Observacao and the
// id_nota_fiscal key, neither of which may appear in the text. It has one service and no
// instalments; a test adds those it needs.
DadosRPS Dados()
{
    DadosRPS d;
    d.numero = QStringLiteral("124");
    d.tags = {{QStringLiteral("Numerort"), QStringLiteral("124")},
              {QStringLiteral("Observacao"), QVariant()},
              {QStringLiteral("idIntegracao"), QStringLiteral("52003")},
              {QStringLiteral("id_nota_fiscal"), QStringLiteral("52003")}};
    d.servicos = {{{QStringLiteral("Quantidade"), QStringLiteral("1")},
                   {QStringLiteral("Descricao"), QStringLiteral("FRETE")},
                   {QStringLiteral("ImpostoRetido"), QStringLiteral("False")}}};
    d.emailsDestinatario = {QStringLiteral("a@x.com"), QStringLiteral("b@x.com")};
    d.impressora = QStringLiteral("Expedição");
    return d;
}

TEST(TextoRpsNFSe, BiriguiListsInstalmentsAndServicesAfterTheRpsAndTheStandardModelDoesNot)
{
    DadosRPS d = Dados();
    d.faturas = {{QStringLiteral("124/1"), QStringLiteral("10/01/2027"), QStringLiteral("600")},
                 {QStringLiteral("124/2"), QStringLiteral("10/02/2027"), QStringLiteral("600")}};
    const QStringList birigui = TextoRPS(d, true);
    // The RPS is closed by SALVARRPS before the instalments and services, and the e-mail lines
    // come after all the blocks. The null tag and the key column are missing from the list.
    EXPECT_EQ(birigui, (QStringList{"INCLUIRRPS", "Numerort=124", "idIntegracao=52003", "IMPRESSORA=Expedição",
                                    "SALVARRPS", "INCLUIRFATURA", "NumFatura=124/1", "VencimentoFatura=10/01/2027",
                                    "ValorFatura=600", "SALVARFATURA", "INCLUIRFATURA", "NumFatura=124/2",
                                    "VencimentoFatura=10/02/2027", "ValorFatura=600", "SALVARFATURA", "INCLUIRSERVICO",
                                    "Quantidade=1", "Descricao=FRETE", "SALVARSERVICO", "EmailDestinatario=a@x.com;b@x.com",
                                    "Assunto=NOTA FISCAL DE SERVICO ELETRONICA : 124",
                                    "Texto=Segue em anexo o XML e o PDF da Nota Fiscal de Serviço Eletrônica "}));

    // Instalment blocks appear from two titles up. With one left, the block is dropped altogether,
    // not written once.
    d.faturas.pop_back();
    EXPECT_FALSE(TextoRPS(d, true).contains(QStringLiteral("INCLUIRFATURA"))) << "one title is no instalment";

    const QStringList padrao = TextoRPS(d, false);
    // The first three lines are skipped. In the standard model the e-mail lines stay inside the
    // RPS and SALVARRPS comes last; the title and the service still held in d leave no trace.
    EXPECT_EQ(padrao.mid(3), (QStringList{"IMPRESSORA=Expedição", "EmailDestinatario=a@x.com;b@x.com",
                                          "Assunto=NOTA FISCAL DE SERVICO ELETRONICA : 124",
                                          "Texto=Segue em anexo o XML e o PDF da Nota Fiscal de Serviço Eletrônica ",
                                          "SALVARRPS"}));
}

TEST(TextoRpsNFSe, EmailLinesFollowWhichListsHaveAddresses)
{
    const QStringList dest{QStringLiteral("a@x.com")};
    const QStringList transp{QStringLiteral("t@y.com"), QStringLiteral("u@y.com")};
    // With both lists filled, the first is the addressee and the second goes as blind copy, its
    // addresses joined by semicolons.
    EXPECT_EQ(LinhasEmailNFSe(dest, transp, "7").mid(0, 2),
              (QStringList{"EmailDestinatario=a@x.com", "EmailCCo=t@y.com;u@y.com"}));
    // With no addressee, the second list takes the main place instead of being sent as a copy of
    // nothing.
    EXPECT_EQ(LinhasEmailNFSe({}, transp, "7").first(), QStringLiteral("EmailDestinatario=t@y.com;u@y.com"));
    // One address line plus the subject and the text. With no address at all, the next check shows
    // that these two are dropped as well.
    EXPECT_EQ(LinhasEmailNFSe(dest, {}, "7").size(), 3);
    EXPECT_TRUE(LinhasEmailNFSe({}, {}, "7").isEmpty());
    // A printer name made of blanks counts as no printer, so no IMPRESSORA line is written.
    EXPECT_TRUE(LinhaImpressoraNFSe(QStringLiteral("  ")).isEmpty());
}

TEST(TextoRpsNFSe, TheLotHeaderNamesTheStandardModelOutsideBirigui)
{
    ConfiguracaoNFSe c;
    c.cidade = QStringLiteral("Blumenau");
    EXPECT_EQ(CabecalhoLoteNFSe(c), (QStringList{"formato=tx2", "padrao=TecnoNFSe", "nomecidade=Blumenau"}));
    c.cidade = QStringLiteral("BIRIGUI");
    // City and state are given in the opposite case to that expected from the name methods. The
    // header keeps the city as configured, while BiriguiSP and Birigui come out in the server's
    // spelling.
    c.uf = QStringLiteral("sp");
    EXPECT_EQ(CabecalhoLoteNFSe(c), (QStringList{"formato=tx2", "nomecidade=BIRIGUI"}));
    EXPECT_EQ(c.NomeCidadeComUf(), QStringLiteral("BiriguiSP"));
    EXPECT_EQ(c.NomeCidadeServidor(), QStringLiteral("Birigui"));
}

TEST(RetornoNFSe, TheServersWordBecomesTheNotesLetter)
{
    // The mixed-case words show that case does not matter. Being registered or rejected both give
    // D, sent and pending both give P, and an unknown word is passed on whole instead of being
    // mapped to a letter.
    const struct {
        const char* palavra;
        const char* letra;
    } casos[] = {{"AUTORIZADA", "A"}, {"cancelada", "C"}, {"DENEGADA", "G"}, {"REGISTRADA", "D"},
                 {"Pendente", "P"},   {"ENVIADA", "P"},   {"REJEITADA", "D"}, {"ESTRANHA", "ESTRANHA"}};
    for (const auto& caso : casos) {
        const core::TRetornoManager r = LerRetornoNFSe(
            QStringLiteral("PROT1|52003||%1|S|a@x.com||07/05/2025 10:20:30|124|E|").arg(QLatin1String(caso.palavra)),
            QStringLiteral("|"));
        EXPECT_EQ(r.situacao, QLatin1String(caso.letra)) << caso.palavra;
        EXPECT_EQ(r.descricaoRetorno, QLatin1String(caso.palavra)) << "no reason: the word";
    }
    // Fields are taken by position: protocol, id, reason, word, then two not checked here, the
    // cancellation date, the authorisation date, the number, one more unchecked, and the
    // cancellation protocol. The carriage return at the end must not stay in that last field.
    const core::TRetornoManager r =
        LerRetornoNFSe(QStringLiteral("PROT1|52003|Autorizada pela prefeitura|AUTORIZADA|S|a@x.com|2019-05-07T10:20:30-03:00|"
                                      "07/05/2025|124|E|CANC9\r"),
                       QStringLiteral("|"));
    EXPECT_EQ(r.id_documento, 52003);
    EXPECT_EQ(r.protocolo, QStringLiteral("PROT1"));
    EXPECT_EQ(r.descricaoRetorno, QStringLiteral("Autorizada pela prefeitura"));
    // The ISO date is rewritten day first and its -03:00 offset is dropped without shifting the
    // hour.
    EXPECT_EQ(r.dataCancelamento, QStringLiteral("07/05/2019 10:20:30"));
    // A date without a time is completed with midnight.
    EXPECT_EQ(r.dataAutorizacao, QStringLiteral("07/05/2025 00:00:00"));
    EXPECT_EQ(r.numero_documento, QStringLiteral("124"));
    EXPECT_EQ(r.protocoloCancelamento, QStringLiteral("CANC9"));
    EXPECT_THROW(LerRetornoNFSe(QStringLiteral("sem delimitador"), QStringLiteral("|")), std::runtime_error);
    EXPECT_FALSE(NFSeEncontrada(QStringLiteral("Nenhum registro foi encontrado")));
}

TEST(SelecaoNFSe, SendResolveAndEmailRefuseWhatTheyMayNotTouch)
{
    // Fifty is the largest lot allowed, so this list is the last that passes. An empty result
    // means the selection may go on; otherwise it holds the message to show.
    std::vector<NotaNFSe> notas(50);
    for (NotaNFSe& n : notas)
        n.situacao = QStringLiteral("D");
    EXPECT_FALSE(VerificaSelecaoNFSe(notas, OperacaoNFSe::Envio));
    // A copy of the first note makes 51, one over the limit, with every note still typed, so the
    // count alone causes the refusal.
    notas.push_back(notas.front());
    EXPECT_EQ(VerificaSelecaoNFSe(notas, OperacaoNFSe::Envio),
              QStringLiteral("Atenção! Envio não permitido, selecione no máximo 50 NFe´s"));
    // The same 51 typed notes are refused here for their situation, not for their number.
    EXPECT_TRUE(VerificaSelecaoNFSe(notas, OperacaoNFSe::Resolucao)->startsWith(
        QStringLiteral("Atenção! Somente é permitido resolver NFe em Processamento!")));
    EXPECT_EQ(VerificaSelecaoNFSe({}, OperacaoNFSe::Envio), QStringLiteral("Atenção! Selecione uma nota para prosseguir! "));

    NotaNFSe autorizada, cancelada, processando;
    autorizada.situacao = QStringLiteral("A");
    cancelada.situacao = QStringLiteral("C");
    processando.situacao = QStringLiteral("P");
    processando.numeroDocumento = QStringLiteral("1235");
    EXPECT_FALSE(VerificaSelecaoEmailNFSe({autorizada, cancelada}));
    // The message lists document numbers of the refused notes only; the authorised one is not
    // mentioned.
    EXPECT_EQ(VerificaSelecaoEmailNFSe({autorizada, processando}),
              QStringLiteral("Para a(s) NFSe(s) 1235 selecionada(s) não é permitido envio de email! Somente é permitido "
                             "enviar e-mail de NFSes Autorizadas ou Canceladas! "));
    EXPECT_EQ(VerificaSelecaoEmailNFSe({}), QStringLiteral("Atenção! Selecione uma NFS-e para prosseguir! "));
}

} // namespace
} // namespace ne::edoc::nfse
