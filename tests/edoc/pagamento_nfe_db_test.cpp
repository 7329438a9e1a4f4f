// The payment and intermediary parts of the company's NF-e on both paths,
// and the card-sale checks around a load list's send against a loopback
// card checkout: each note whose card payment is not in order back to
// processing with its reason in red, the others untouched.
#include "edoc/nfe/pagamento_tx2_nfe.h"

#include "fakes/checkout_fake.h"
#include "fakes/test_pki.h"
#include "payments/cielo_checkout.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/prompts.h"
#include "server/stand_in.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

// Texts in failures as the clerk would read them.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace ne::edoc::nfe {
namespace {

// Nota() subtracts 9100000 from the id to get the document number, so this note is number 1 and
// its order's link is ord-9100001. Tests that need more notes count up from here.
constexpr double kNota = 9100001;
// Given as the start of the technical notes, this moment puts their rules in force, while kFuturo
// leaves them thirty days off. kFuturo also dates authorisations that must still be valid when the
// test runs.
const QDateTime kPassado(QDate(2021, 6, 1), QTime(0, 0));
const QDateTime kFuturo = QDateTime::currentDateTime().addDays(30);

TEST(BandeiraCartaoNFe, TheBrandIsComparedUpperCasedAndAnyOtherIs99)
{
    // Case is ignored, but the name has to match as a whole: elo gives 06 while ELO CARD, which
    // only begins with it, falls to 99 like an empty or unknown brand.
    const std::pair<const char*, const char*> casos[] = {
        {"elo", "06"},   {"American Express", "03"}, {"ALELO", "10"}, {"Hiper", "17"},
        {"VR", "26"},    {"ELO CARD", "99"},         {"", "99"},      {"Bandeira Nova", "99"},
    };
    for (const auto& [bandeira, codigo] : casos)
        EXPECT_EQ(CodigoBandeiraCartao(QString::fromUtf8(bandeira)), QLatin1String(codigo)) << bandeira;
}

class PagamentoNFeTest : public ::testing::Test {
protected:
    PagamentoNFeTest() { ui::App(); }

    void Exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {})
    {
        // The parameter type comes from the type the QVariant declares, not from its content, so a
        // null QVariant made with the QString type is still bound as a string and writes NULL.
        // Whatever is not a string, date-time or int is bound as a float, which suits the ids and
        // amounts passed as double.
        data::Params params;
        for (const auto& [nome, valor] : valores) {
            const int tipo = valor.metaType().id();
            params.CreateParam(tipo == QMetaType::QString     ? data::ftString
                               : tipo == QMetaType::QDateTime ? data::ftDateTime
                               : tipo == QMetaType::Int       ? data::ftInteger
                                                              : data::ftFloat,
                               QLatin1String(nome))
                .SetValue(valor);
        }
        standIn.Db().ExecSQL(sql, params);
    }
    QString Situacao(double id)
    {
        // front() needs a row to read, so the id has to be that of a note already inserted.
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        return standIn.Db()
            .SelectRow(QStringLiteral("SELECT SITUACAO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"), params)
            .front()
            .toString();
    }

    // An exit note of company 1 over its sales note and order, the order
    // paid with `especie`.
    void Nota(double id, double total, double especie, const QString& situacao = QStringLiteral("D"))
    {
        // One id serves as the key of the order, the exit note and the fiscal note, so a test
        // reaches all three with the same number. The link built here is the name under which the
        // checkout fake must know the order; the cast to an integer keeps it in plain digits.
        Exec("INSERT INTO VORNA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, NUMERO_PEDIDO, ID_ESPECIE_COBRANCA, "
             "ORDER_NUMBER_LINK) VALUES (:ID, 1, :ID, :ESPECIE, :LINK)",
             {{"ID", id}, {"ESPECIE", especie}, {"LINK", QStringLiteral("ord-%1").arg(qlonglong(id))}});
        // The id has to lie above 9100000 for the number to be positive: kNota + 1 gives note 2.
        // The order's payment species is repeated here, so both rows agree on how the sale is
        // paid.
        Exec("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, ESPECIE, "
             "SEQUENCIAL_PEDIDO, ID_ESPECIE_COBRANCA, ID_NOTA_FISCAL) VALUES (:ID, 1, :ID - 9100000, '1', 'NFE', :ID, "
             ":ESPECIE, :ID)",
             {{"ID", id}, {"ESPECIE", especie}});
        // NUMERO_DOCUMENTO is worked out as in the exit note above, and SEQUENCIAL_NOTA carries
        // the shared id that leads back to it. The situation is a parameter because the tests
        // watch it move, for example from A to P.
        Exec("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, FORMA_EMISSAO, "
             "NUMERO_DOCUMENTO, SERIE, TIPO_DOCUMENTO, VALOR_TOTAL, ORIGEM, SEQUENCIAL_NOTA, FINALIDADE_EMISSAO) "
             "VALUES (:ID, 1, 1, :SITUACAO, 1, :ID - 9100000, '1', 1, :TOTAL, 'F', :ID, 1)",
             {{"ID", id}, {"SITUACAO", situacao}, {"TOTAL", total}});
    }
    // The note's order category with a sales intermediary.
    void Intermediador(double id)
    {
        // The category's key is fixed at 9101, so a test calls this once. The CNPJ and the profile
        // name are the values expected later in the intermediary's lines.
        Exec("INSERT INTO VORNA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, CNPJ_INTERMEDIADOR, "
             "IDENTIFICACAO_PERFIL) VALUES (9101, 'VENDA MARKETPLACE', '22333444000155', 'loja-serra-azul')");
        Exec("UPDATE VORNA_NFE.NOTA_FISCAL SET CATEGORIA = 9101 WHERE ID_NOTA_FISCAL = :ID", {{"ID", id}});
    }
    // A card transaction of the note's order.
    void Transacao(double pedido, const char* operacao, double valor, int status, const QDateTime& vigencia,
                   const QString& bandeira = {})
    {
        // The key comes from the sequence, so one order can hold several transactions. The
        // authorisation code is the same in each row, and it is what the CAUT_YA07 line must show;
        // a brand left out is bound as a null string.
        Exec("INSERT INTO VORNA_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO, "
             "OPERACAO, DATA, VIGENCIA_AUTORIZACAO, VALOR, STATUS, BANDEIRA, CODIGO_AUTORIZACAO) VALUES "
             "(VORNA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL, :PEDIDO, :OPERACAO, SYSDATE, :VIGENCIA, :VALOR, "
             ":STATUS, :BANDEIRA, '482913')",
             {{"PEDIDO", pedido},
              {"OPERACAO", QString::fromLatin1(operacao)},
              {"VIGENCIA", vigencia},
              {"VALOR", valor},
              {"STATUS", status},
              {"BANDEIRA", bandeira}});
    }

    // The payment parts of the note after a header line, every technical
    // note starting at `inicio`.
    QStringList Pagamentos(CaminhoEmissao caminho, const QDateTime& inicio, const QString& indicador = {},
                           double id = kNota)
    {
        // The generator works on this list in place: it appends the payment parts and can also
        // take the indicator line out, so the whole list is returned and not just the new lines.
        // The header's total stays at 150.00 whichever note is asked for.
        QStringList linhas{QStringLiteral("INCLUIR")};
        if (!indicador.isEmpty())
            linhas << QStringLiteral("indIntermed_B25c=") + indicador;
        linhas << QStringLiteral("vNF_W16=150.00");
        ParametrosPagamentoNFe p;
        p.idNota = id;
        p.codigoEmpresa = 1;
        p.ambiente = QStringLiteral("Homologação");
        p.caminho = caminho;
        // The callback ignores which technical note is asked about, so a single date switches all
        // of them on or off together.
        p.vigenciaNotaTecnica = [inicio](const QString&, double) { return inicio; };
        // When the generator throws LoteInterrompido it passes straight through to the caller, and
        // no list is returned.
        GerarPagamentosTX2NFe(linhas, p, log);
        return linhas;
    }

    test::StandInDb standIn;
    // Declared before the log, which is constructed from it: members are built in the order of
    // their declaration.
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog log{semNinguem};
};

TEST_F(PagamentoNFeTest, ACardSaleWritesItsTransactionOnBothPaths)
{
    Nota(kNota, 150, 70);
    // The order holds an A and an F transaction of the same amount, but only the F one has a
    // brand. The expected TBAND_YA06=06 therefore shows that the part was filled from the F
    // record.
    Transacao(kNota, "A", 150, 1, kFuturo);
    Transacao(kNota, "F", 150, 7, kFuturo, QStringLiteral("elo"));
    // The payer's state is the demo acquirer partner's, on both paths.
    const QStringList cartao{
        QStringLiteral("INCLUIRPARTE=YA"),       QStringLiteral("TPAG_YA02=03"),
        QStringLiteral("VPAG_YA03=150.00"),      QStringLiteral("TPINTEGRA_YA04A=1"),
        QStringLiteral("CNPJ_YA05=01027058000191"), QStringLiteral("TBAND_YA06=06"),
        QStringLiteral("CAUT_YA07=482913"),      QStringLiteral("VTROCO_YA09=0.00"),
        QStringLiteral("CNPJPag_YA03c=01027058000191"), QStringLiteral("UFPag_YA03d=SP"),
        QStringLiteral("CNPJReceb_YA07a=11222333000181"), QStringLiteral("SALVARPARTE=YA")};
    // The comparison covers the entire list, so an extra line, a missing one or a changed order
    // fails, and so does any change to the header.
    const QStringList cabecalho{QStringLiteral("INCLUIR"), QStringLiteral("vNF_W16=150.00")};
    EXPECT_EQ(Pagamentos(CaminhoEmissao::Servidor, kPassado), cabecalho + cartao);
    EXPECT_EQ(Pagamentos(CaminhoEmissao::Componente, kPassado), cabecalho + cartao);

    // Before the payer's and the intermediary's notes only the acquirer.
    const QStringList antes = Pagamentos(CaminhoEmissao::Servidor, kFuturo);
    EXPECT_TRUE(antes.contains(QStringLiteral("CNPJ_YA05=01027058000191")));
    // The pattern is anchored and asks for Pag or Receb right after CNPJ, so the acquirer's
    // CNPJ_YA05 line, which must stay, does not match it.
    EXPECT_EQ(antes.filter(QRegularExpression(QStringLiteral("^CNPJ(Pag|Receb)_"))), QStringList());

    // With an intermediary the component path names it inside the payment
    // and both write its part.
    Intermediador(kNota);
    const QStringList componente = Pagamentos(CaminhoEmissao::Componente, kPassado, QStringLiteral("1"));
    // The intermediary's CNPJ now stands where the acquirer's 01027058000191 stood before the
    // category was set.
    EXPECT_TRUE(componente.contains(QStringLiteral("CNPJ_YA05=22333444000155")));
    // The suffix tells two similar lines apart: idCadIntTran_YB02 belongs inside the payment and
    // appears on the component path alone, while idCadIntTran_YB03 belongs to the intermediary's
    // own part.
    EXPECT_TRUE(componente.contains(QStringLiteral("idCadIntTran_YB02=loja-serra-azul")));
    // Taking the last four lines also checks the position: the intermediary's part comes after the
    // payment part and closes the list.
    EXPECT_EQ(componente.mid(componente.size() - 4),
              (QStringList{QStringLiteral("INCLUIRPARTE=YB"), QStringLiteral("CNPJ_YB02=22333444000155"),
                           QStringLiteral("idCadIntTran_YB03=loja-serra-azul"), QStringLiteral("SALVARPARTE=YB")}));
    const QStringList servidor = Pagamentos(CaminhoEmissao::Servidor, kPassado, QStringLiteral("1"));
    EXPECT_TRUE(servidor.filter(QStringLiteral("idCadIntTran_YB02")).isEmpty());
    EXPECT_EQ(servidor.last(), QStringLiteral("SALVARPARTE=YB"));
}

TEST_F(PagamentoNFeTest, WithoutACardThePaymentFollowsTheNoteOrItsSalesNote)
{
    Exec("INSERT INTO VORNA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) VALUES (9101, 'BOLETO', 'CO')");
    Nota(kNota, 150, 9101);
    // The slip's first title is paid into a branch with its own CNPJ.
    Exec("INSERT INTO VORNA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, CNPJ, UF) "
         "VALUES (9101, 1, '1234', '60.746.948/0001-12', 'SP')");
    Exec("INSERT INTO VORNA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, NUMERO_CONTA) "
         "VALUES (9101, 9101, '5555')");
    Exec("INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, VALOR, "
         "SEQUENCIAL_CONTA_CORRENTE) VALUES (9101, 1, 150, 9101)");
    // This row closes the chain from the note to the payer: relation, title, current account,
    // branch. The branch's CNPJ is stored with punctuation and expected as its fourteen digits
    // alone.
    Exec("INSERT INTO VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_PEDIDO, "
         "SEQUENCIAL_NOTA_SAIDA) VALUES (9101, :ID, :ID)",
         {{"ID", kNota}});
    // A null that still declares the QString type, so that Exec binds it as a string instead of
    // falling through to float.
    const QVariant semForma{QMetaType(QMetaType::QString)};
    struct Caso {
        QVariant forma;  // the note's SEFAZ payment form
        int tipoDocumento, finalidade;
        QStringList parte;
    };
    // With no form on the note, the slip species of the order gives 15 and brings the payer's
    // lines. A form of 03 on the note wins over the species, and the payer's lines go. Document
    // type 0 gives 99 even though the slip is still there, and purpose 4 gives 90 with a value of
    // 0.00 although the note totals 150.
    const Caso casos[] = {
        {semForma, 1, 1,
         {QStringLiteral("TPAG_YA02=15"), QStringLiteral("VPAG_YA03=150.00"),
          QStringLiteral("CNPJPag_YA03c=60746948000112"), QStringLiteral("UFPag_YA03d=SP")}},
        {QStringLiteral("03"), 1, 1,
         {QStringLiteral("TPAG_YA02=03"), QStringLiteral("VPAG_YA03=150.00"), QStringLiteral("TPINTEGRA_YA04a=1")}},
        {semForma, 0, 1, {QStringLiteral("TPAG_YA02=99"), QStringLiteral("VPAG_YA03=150.00")}},
        {semForma, 1, 4, {QStringLiteral("TPAG_YA02=90"), QStringLiteral("VPAG_YA03=0.00")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.parte.first().toStdString());
        // The same note is rewritten for every case, and all three columns are set each time, so
        // nothing is left over from the case before.
        Exec("UPDATE VORNA_NFE.NOTA_FISCAL SET FORMA_PGTO_SEFAZ = :FORMA, TIPO_DOCUMENTO = :TIPO, "
             "FINALIDADE_EMISSAO = :FINALIDADE WHERE ID_NOTA_FISCAL = :ID",
             {{"FORMA", c.forma}, {"TIPO", c.tipoDocumento}, {"FINALIDADE", c.finalidade}, {"ID", kNota}});
        EXPECT_EQ(Pagamentos(CaminhoEmissao::Servidor, kPassado),
                  QStringList({QStringLiteral("INCLUIR"), QStringLiteral("vNF_W16=150.00"),
                               QStringLiteral("INCLUIRPARTE=YA")}) +
                      c.parte + QStringList{QStringLiteral("SALVARPARTE=YA")});
    }
}

TEST_F(PagamentoNFeTest, TheIntermediaryIndicatorLeavesTheHeaderBeforeItsTechnicalNote)
{
    // No transaction is recorded for this order, so the CNPJ_YA05 and TPINTEGRA_YA04a lines
    // checked below cannot come from one.
    Nota(kNota, 150, 2);
    Intermediador(kNota);
    for (CaminhoEmissao caminho : {CaminhoEmissao::Servidor, CaminhoEmissao::Componente}) {
        const QStringList antes = Pagamentos(caminho, kFuturo, QStringLiteral("1"));
        // The indicator line was handed in with the header, so its absence means the generator
        // removed it. Leaving it would announce an intermediary whose part is not written.
        EXPECT_EQ(antes.filter(QStringLiteral("indIntermed")), QStringList());
        EXPECT_EQ(antes.filter(QStringLiteral("YB")), QStringList());
        EXPECT_EQ(antes.filter(QStringLiteral("CNPJ_YA05")), QStringList());

        const QStringList depois = Pagamentos(caminho, kPassado, QStringLiteral("1"));
        // Index 1 is the place between INCLUIR and the total where Pagamentos put the line, so it
        // has been neither moved nor written twice at the end.
        EXPECT_EQ(depois[1], QStringLiteral("indIntermed_B25c=1"));
        EXPECT_TRUE(depois.contains(QStringLiteral("CNPJ_YA05=22333444000155")));
        EXPECT_TRUE(depois.contains(QStringLiteral("TPINTEGRA_YA04a=1")));
        EXPECT_EQ(depois.mid(depois.size() - 4),
                  (QStringList{QStringLiteral("INCLUIRPARTE=YB"), QStringLiteral("CNPJ_YB02=22333444000155"),
                               QStringLiteral("idCadIntTran_YB03=loja-serra-azul"), QStringLiteral("SALVARPARTE=YB")}));
        // An indicator 0 keeps its line and writes no intermediary.
        EXPECT_EQ(Pagamentos(caminho, kPassado, QStringLiteral("0")).filter(QStringLiteral("YB")), QStringList());
    }
}

TEST_F(PagamentoNFeTest, APaymentCode17BeforeItsDateStopsTheLotWithTheNoteBackInTyping)
{
    Nota(kNota, 150, 70, QStringLiteral("P"));
    Nota(kNota + 1, 150, 2, QStringLiteral("P"));
    Transacao(kNota, "F", 150, 7, kFuturo, QStringLiteral("VISA"));
    // There is no WHERE, so both notes get the form 17, and the card sale is stopped by it as well
    // although its transaction is in order.
    Exec("UPDATE VORNA_NFE.NOTA_FISCAL SET FORMA_PGTO_SEFAZ = '17'");
    // Ten days ahead keeps the date in the future for the whole run, and the fixed time of 8:30 is
    // what the message must print as 08:30:00.
    const QDateTime inicio(QDate::currentDate().addDays(10), QTime(8, 30));
    for (double id : {kNota, kNota + 1}) {  // the card sale, the note's own form
        for (CaminhoEmissao caminho : {CaminhoEmissao::Servidor, CaminhoEmissao::Componente}) {
            // The round before left this note in D, so it is put back to P; otherwise the check of
            // the situation would pass without the generator having changed anything.
            Exec("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = :ID", {{"ID", id}});
            const qsizetype antes = log.Lines().size();
            EXPECT_THROW(Pagamentos(caminho, inicio, {}, id), LoteInterrompido);
            // Exactly one new line is required, which makes sure that the back() read below
            // belongs to this round and not to an earlier one.
            ASSERT_EQ(log.Lines().size(), antes + 1);
            EXPECT_EQ(log.Lines().back().text,
                      QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a "
                                     "partir do dia ") +
                          inicio.toString(QStringLiteral("dd/MM/yyyy")) +
                          QStringLiteral(" 08:30:00 para o ambiente de Homologação."));
            EXPECT_EQ(log.Lines().back().color, ui::LogColor::Red);
            EXPECT_EQ(Situacao(id), QStringLiteral("D"));
        }
    }
    // From its date on the code is written.
    EXPECT_TRUE(Pagamentos(CaminhoEmissao::Servidor, kPassado, {}, kNota + 1).contains(QStringLiteral("TPAG_YA02=17")));
}

TEST_F(PagamentoNFeTest, TheDemoCardSalePaysItsTotalWithAPreAuthorisationCoveringIt)
{
    data::Params nenhum;
    // The total is read as text with a point and two decimals, the form of the VPAG_YA03 line, so
    // it can be compared without converting. The second column is the largest F transaction of
    // status 7 still in force, less that total.
    const std::vector<QVariant> nota = standIn.Db().SelectRow(
        QStringLiteral("SELECT TO_CHAR(N.VALOR_TOTAL, 'FM999999999990.00'), "
                       "(SELECT MAX(H.VALOR) FROM VORNA_VEN.HISTORICO_TRANSACAO_CARTAO H "
                       "  WHERE H.SEQUENCIAL_PEDIDO = 9000501 AND H.OPERACAO = 'F' AND H.STATUS = 7 "
                       "    AND H.VIGENCIA_AUTORIZACAO > SYSDATE) - N.VALOR_TOTAL "
                       "FROM VORNA_NFE.NOTA_FISCAL N WHERE N.ID_NOTA_FISCAL = 9000501"),
        nenhum);
    ASSERT_FALSE(nota.empty()) << "the demo's card sale";
    EXPECT_EQ(nota[1].toDouble(), 0) << "pre-authorised for the note's total";
    const QStringList linhas = Pagamentos(CaminhoEmissao::Componente, kPassado, {}, 9000501);
    EXPECT_TRUE(linhas.contains(QStringLiteral("VPAG_YA03=") + nota[0].toString()));
    EXPECT_TRUE(linhas.contains(QStringLiteral("TBAND_YA06=06")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("CAUT_YA07=482913")));
}

// The card checks of a load list against the loopback checkout.
class VendasCartaoNFeTest : public PagamentoNFeTest {
protected:
    VendasCartaoNFeTest()
    {
        // The password in the environment and the one the server expects have to be the same text,
        // so change both together.
        qputenv("NE_ROLE_PASSWORD", "R0LE-OF-THE-CARD-CHECKS");
        server::SetExpectedRolePassword(QStringLiteral("R0LE-OF-THE-CARD-CHECKS"));
        qputenv("NE_INTEGRACAO_CA_BUNDLE", test::TestPki::Get().caPem.toUtf8());
        qputenv("NE_INTEGRACAO_TEMPO_LIMITE_MS", "5000");
        // Points the integration row at the loopback fake, so the real client made by Fabrica()
        // talks to it. The fake is a member and so already exists when this body runs.
        Exec("UPDATE VORNA_MAT.INTEGRACAO_API SET URL = :URL, USUARIO = 'loja', SENHA = 'Cl13nt-S3cr3t' "
             "WHERE ID_INTEGRACAO_API = 70",
             {{"URL", fake.Url()}});
    }
    ~VendasCartaoNFeTest() override
    {
        // Environment variables and the expected password belong to the process, not to the
        // fixture, and would otherwise carry over into the tests that run after this one.
        qunsetenv("NE_INTEGRACAO_CA_BUNDLE");
        qunsetenv("NE_INTEGRACAO_TEMPO_LIMITE_MS");
        server::SetExpectedRolePassword(QString());
    }
    FabricaCheckoutCartao Fabrica()
    {
        // The factory counts its calls, which lets a test tell one client shared by a whole list
        // from one per note, and see that none was made. It captures the fixture, so it must not
        // be kept beyond the test.
        return [this] {
            ++clientes;
            return std::make_unique<payments::TCieloCheckout>();
        };
    }
    QStringList Vermelhas() const
    {
        // Red lines pile up over the whole test in the order they were logged, so after a second
        // call only the last one belongs to it.
        QStringList r;
        for (const ui::LogLine& l : log.Lines())
            if (l.color == ui::LogColor::Red)
                r << l.text;
        return r;
    }

    // The comma operator makes sure ui::App() has run before the fake is constructed.
    test::CheckoutFake fake{(ui::App(), test::CheckoutFake())};
    int clientes = 0;
};

TEST_F(VendasCartaoNFeTest, APreAuthorisationExpiredOrShortOfTheTotalPutsItsNoteInProcessing)
{
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    Nota(kNota, 150, 70, QStringLiteral("A"));      // paid long ago: expired
    Nota(kNota + 1, 100.01, 70, QStringLiteral("A"));
    Nota(kNota + 2, 100.00, 70, QStringLiteral("A"));
    Nota(kNota + 3, 90, 2, QStringLiteral("A"));  // a card without the checkout
    // The fake counts in cents. The second note asks for 100.01 against 10000 cents and is one
    // cent over, while the third asks for exactly 100.00 and passes, so the amount may equal the
    // authorisation but not exceed it.
    fake.Pedido(QStringLiteral("ord-9100001"), QStringLiteral("Autorizado"), 15000);
    fake.Pedido(QStringLiteral("ord-9100002"), QStringLiteral("Pago"), 10000, 2, agora);
    fake.Pedido(QStringLiteral("ord-9100003"), QStringLiteral("Autorizado"), 10000, 2, agora);

    ConsultarPreAutorizacaoCartao({kNota, kNota + 1, kNota + 2, kNota + 3}, log, Fabrica());
    EXPECT_EQ(clientes, 1);
    EXPECT_EQ(Vermelhas(),
              (QStringList{QStringLiteral("A Pré Autorização do Cartão de Crédito do Pedido 9100001 expirou!"),
                           QStringLiteral("O Valor da Nota Fiscal (100,01) ultrapassa o valor Pré Autorizado no Cartão "
                                          "de Crédito (100,00)")}));
    // Three queries for four notes: the one paid with species 2 is left out before the checkout is
    // asked, and keeps its situation.
    EXPECT_EQ(log.Texts().filter(QStringLiteral("Consultando Pagamento ...NFE ")).size(), 3);
    EXPECT_EQ(Situacao(kNota), QStringLiteral("P"));
    EXPECT_EQ(Situacao(kNota + 1), QStringLiteral("P"));
    EXPECT_EQ(Situacao(kNota + 2), QStringLiteral("A"));
    EXPECT_EQ(Situacao(kNota + 3), QStringLiteral("A"));

    // A pre-authorisation the customer's bank denied is told by its status.
    Nota(kNota + 4, 50, 70, QStringLiteral("A"));
    fake.Pedido(QStringLiteral("ord-9100005"), QStringLiteral("Negado"), 5000, 2, agora);
    // The record is in force for thirty more days and covers the note's full 50, so neither expiry
    // nor amount can be what refuses this note.
    Transacao(kNota + 4, "F", 50, 3, kFuturo);
    ConsultarPreAutorizacaoCartao({kNota + 4}, log, Fabrica());
    EXPECT_EQ(Vermelhas().last(), QStringLiteral("A Pré Autorização do Cartão de Crédito do Pedido 9100005 está com "
                                                 "status (Negado)"));
    EXPECT_EQ(Situacao(kNota + 4), QStringLiteral("P"));
}

TEST_F(VendasCartaoNFeTest, ACaptureErrorPutsOnlyItsNoteInProcessing)
{
    Nota(kNota, 150, 70, QStringLiteral("A"));
    Nota(kNota + 1, 80, 70, QStringLiteral("A"));
    Transacao(kNota, "F", 150, 7, kFuturo);
    Transacao(kNota + 1, "F", 80, 7, kFuturo);
    fake.Pedido(QStringLiteral("ord-9100001"), QStringLiteral("Pago"), 15000, 3);
    fake.Pedido(QStringLiteral("ord-9100002"), QStringLiteral("Pago"), 8000, 2);

    // The failing note comes first on purpose of the check: the second must still be captured
    // after it, which the green line at the end of the log and its unchanged situation A show.
    CapturarVendasCartao({kNota, kNota + 1}, log, Fabrica());
    EXPECT_EQ(clientes, 1);
    EXPECT_EQ(Vermelhas(), QStringList{QStringLiteral("Erro ao capturar a transação: Transação não autorizada")});
    EXPECT_EQ(log.Lines().back().text, QStringLiteral("Integração Vendas Cartão - Transação OK"));
    EXPECT_EQ(log.Lines().back().color, ui::LogColor::Green);
    EXPECT_EQ(Situacao(kNota), QStringLiteral("P"));
    EXPECT_EQ(Situacao(kNota + 1), QStringLiteral("A"));
}

TEST_F(VendasCartaoNFeTest, WithoutCardSalesNoClientIsMadeAndNothingIsLogged)
{
    // Each note is left out for a different reason, the first by its species and the second by its
    // situation D, so both conditions are needed for a sale to count.
    Nota(kNota, 150, 2, QStringLiteral("A"));  // a card species without the checkout
    Nota(kNota + 1, 150, 70, QStringLiteral("D"));  // not authorised yet
    ConsultarPreAutorizacaoCartao({kNota, kNota + 1}, log, Fabrica());
    CapturarVendasCartao({kNota, kNota + 1}, log, Fabrica());
    // The factory is called only once there is a card sale to handle, so a list without any makes
    // no client and sends the checkout no request.
    EXPECT_EQ(clientes, 0);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(fake.Requests().isEmpty());
}

} // namespace
} // namespace ne::edoc::nfe
