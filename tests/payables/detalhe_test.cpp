// The payable's window on the stand-in database: which controls each show
// leaves editable for the payable's origin, approval and road; the defaults
// of a new payable, the checks of its save and the refusals of its
// deletion; the payment history from all its sources and the read-only
// tabs; a payable in another currency; the search by the sales order's
// references.
#include "pagar_fixture.h"

#include "payables/anexos_titulo.h"
#include "payables/consultas_titulo.h"
#include "payables/custo_titulo_pagar.h"
#include "payables/historico_pagamento.h"
#include "payables/lista_titulos_pagar.h"
#include "payables/payment_methods/modalidade_titulo_pagar.h"
#include "payables/payment_methods/titulo_pagar_modalidade.h"

#include "payables/consulta_pagar.h"

#include "entry_invoice/record/avisos_titulos.h"

#include "core/data_module.h"
#include "forms/pesquisa_global.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/util/abort.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

namespace ne::payables {
namespace {

// Whether the user can change what the control shows.
bool Editavel(QWidget* w)
{
    if (!w->isEnabled())
        return false;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return !e->isReadOnly();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return !m->isReadOnly();
    if (auto* d = qobject_cast<QAbstractSpinBox*>(w))
        return !d->isReadOnly();
    return true;
}

class DetalheTest : public test::PagarTest {
protected:
    // A payable of supplier 101 and company 1 with the origin and approval given.
    void Titulo(double chave, const char* origem, const char* aprovacao)
    {
        Executa(
            QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, "
                           "VALOR, VALOR_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL, CODIGO_FORNECEDOR, "
                           "ORIGEM, SEQUENCIAL_ESPECIE_TITULO, CODIGO_INDICE, CODIGO_EMPRESA_LOCAL, SITUACAO_APROVACAO, "
                           "USUARIO_CRIACAO, DATA_CRIACAO) VALUES (:T, 1, :N, 500.00, 500.00, TRUNC(SYSDATE) - 5, "
                           "TRUNC(SYSDATE) + 25, TRUNC(SYSDATE) + 25, 101, :O, 3, 1, 1, :A, 'DEMO', TRUNC(SYSDATE) - 5)"),
            {{"T", chave}, {"N", QString::number(chave)}, {"O", QString::fromLatin1(origem)},
             {"A", QString::fromLatin1(aprovacao)}});
    }
};

// What the show leaves editable, by origin, approval, configuration and road.
TEST_F(DetalheTest, TheShowOpensWhatThePayableAllows)
{
    struct Caso {
        const char* nome;
        const char* origem;
        const char* aprovacao;
        int aprovacaoPagamento;
        bool consulta;         // opened to be looked at only
        bool notaFechada;
        bool comPagamento;
        // species, number, original due, due, currency, value, supplier,
        // observation, electronic-payment observation
        std::array<bool, 9> editaveis;
        bool parcelas;
    };
    const Caso casos[] = {
        {"payroll", "L", "N", 0, false, false, false, {false, false, false, false, false, false, false, false, true}, true},
        {"approved expense", "D", "A", 1, false, false, false, {false, true, false, false, true, false, false, true, true},
         true},
        {"approved forecast", "P", "A", 1, false, false, false, {true, true, true, true, true, true, true, true, true}, true},
        {"approval not in use", "D", "A", 0, false, false, false, {true, true, true, true, true, true, true, true, true},
         true},
        {"view only", "D", "N", 0, true, false, false, {false, false, false, false, false, false, false, false, false},
         false},
        {"closed invoice", "M", "N", 0, false, true, false, {false, false, false, false, false, false, false, false, false},
         false},
        {"with a payment", "D", "N", 0, false, false, true, {true, true, true, true, false, true, true, true, true}, true},
    };
    double chave = 9600;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ++chave;
        Titulo(chave, caso.origem, caso.aprovacao);
        Executa(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET APROVACAO_PAGAMENTO = :A"),
                {{"A", caso.aprovacaoPagamento}});
        if (caso.comPagamento)
            Executa(QStringLiteral("INSERT INTO VORNA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, "
                                   "SEQUENCIAL_TITULO_PAGAR, VALOR_BRUTO, VALOR_LIQUIDO, ESTORNO, DATA) "
                                   "VALUES (:T, :T, 100.00, 100.00, 0, TRUNC(SYSDATE))"),
                    {{"T", chave}});
        TituloPagar titulo;
        titulo.Abre(chave);
        TF_Titulo_Pagar_Detalhe janela(nullptr, titulo);
        janela.AtivaOuDesativa = !caso.consulta;
        janela.v_nota_entrada_fechado = caso.notaFechada;
        bool visto = false;
        ui::testing::WhileModal([&] {
            visto = true;
            const std::array<QWidget*, 9> campos = {janela.DBEdit15, janela.DBEdit1,      janela.DBDateEdit2,
                                                    janela.DBDateEdit3, janela.DBEdit4,   janela.DBEdit7,
                                                    janela.DBEdit2,  janela.edmObservacao, janela.edmObservacaoPagEletronico};
            for (std::size_t i = 0; i < campos.size(); ++i)
                EXPECT_EQ(Editavel(campos[i]), caso.editaveis[i]) << campos[i]->objectName().toStdString();
            EXPECT_EQ(janela.b_parcela->isEnabled(), caso.parcelas);
            if (caso.notaFechada) {
                // Its cost rows and payment methods may still be corrected.
                EXPECT_TRUE(janela.Custo->b_modifica->isEnabled());
                EXPECT_FALSE(janela.Custo->b_adiciona->isEnabled());
                EXPECT_TRUE(janela.Modalidades->SpeedButton2->isEnabled());
                EXPECT_FALSE(janela.Modalidades->SpeedButton1->isEnabled());
                EXPECT_FALSE(janela.Modalidades->SpeedButton3->isEnabled());
            }
            if (QByteArray(caso.origem) == "P") {
                EXPECT_FALSE(janela.Consultas->TabSheet6->TabVisible()) << "a forecast pays no invoice";
            }
            if (QByteArray(caso.nome) == "approved expense")
                ui::testing::Screenshot(&janela, QStringLiteral("titulo_pagar_aprovado"));
            janela.Close();
        });
        if (caso.consulta)
            janela.ShowModal();
        else
            janela.AlteraRegistro(*titulo.Q_TituloPagar);
        EXPECT_TRUE(visto);
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The invoice road's new payable: its due date is the user's to type unless
// the purchase order proposed it; a withheld tax's payable keeps its own.
// The names beside the company codes are read again either way.
TEST_F(DetalheTest, TheInvoiceRoadClearsADueDateNobodyProposed)
{
    const QDateTime vencimento(QDate::currentDate().addDays(12), QTime(0, 0));
    const struct {
        const char* flag;
        const char* proposto;
        bool mantem;
    } casos[] = {{"Adiciona", "", false}, {"Adiciona", "S", true}, {"AdicionaImpostoRetido", "", true}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.flag) + "/" + caso.proposto);
        TituloPagar titulo;
        titulo.Abre(-1);
        TF_Titulo_Pagar_Detalhe janela(nullptr, titulo);
        janela.AtivaOuDesativa = true;
        janela.flag = QString::fromLatin1(caso.flag);
        janela.InsereDataVencimentoTitulo = QString::fromLatin1(caso.proposto);
        janela.PreencheNovo = [&](data::Query& novo) {
            novo.FieldByName(u"DATA_VENCIMENTO_ORIGINAL").SetValue(vencimento);
            novo.FieldByName(u"DATA_VENCIMENTO").SetValue(vencimento);
            novo.FieldByName(u"RAZAO_SOCIAL_LOCAL").SetValue(QStringLiteral("?"));
        };
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        ui::testing::WhileModal([&] {
            data::Query& t = *titulo.Q_TituloPagar;
            EXPECT_EQ(t.FieldByName(u"DATA_VENCIMENTO_ORIGINAL").IsNull(), !caso.mantem);
            EXPECT_EQ(t.FieldByName(u"DATA_VENCIMENTO").IsNull(), !caso.mantem);
            EXPECT_NE(t.FieldByName(u"RAZAO_SOCIAL_LOCAL").AsString(), QStringLiteral("?"));
            EXPECT_FALSE(t.FieldByName(u"RAZAO_SOCIAL_LOCAL").AsString().isEmpty());
            janela.Close();
        });
        janela.NovoRegistro(*titulo.Q_TituloPagar);
    }
    dialogs.VerifyDone();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// Where the older billing system is in use, a payable brought over from it
// may still be given its collection place and supplier; another one keeps
// its place open while it is more than a day from its due date, while it is
// pending, or while the invoice road enters it.
TEST_F(DetalheTest, OlderBillingPayablesKeepTheirPlaceOpen)
{
    Exec("UPDATE VORNA.CONFIG_VORNA SET CALCULO_FATURAMENTO = 'METODO_C', APROVACAO_PAGAMENTO = 1");
    const struct {
        const char* nome;
        const char* recno;
        const char* aprovacao;
        int diasAteVencimento;
        const char* flag;
        bool local;
        bool fornecedor;
    } casos[] = {
        {"brought over", "4711", "A", 1, "", true, true},
        {"far from due", "", "A", 25, "", true, false},
        {"due tomorrow", "", "A", 1, "", false, false},
        {"due tomorrow, pending", "", "N", 1, "", true, true},
        {"due tomorrow, invoice road", "", "A", 1, "Adiciona", true, false},
    };
    double chave = 9690;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ++chave;
        Titulo(chave, "D", caso.aprovacao);
        Executa(QStringLiteral("UPDATE VORNA_FIN.TITULO_PAGAR SET NUMERO_RECNO_DATAFLEX = :R, "
                               "DATA_VENCIMENTO_ORIGINAL = TRUNC(SYSDATE) + :D WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                {{"R", *caso.recno ? QVariant(QString::fromLatin1(caso.recno)) : QVariant()},
                 {"D", caso.diasAteVencimento},
                 {"T", chave}});
        Altera(
            chave,
            [&](TF_Titulo_Pagar_Detalhe& janela) {
                EXPECT_EQ(Editavel(janela.DBEdit13), caso.local);
                EXPECT_EQ(janela.B_Local->isEnabled(), caso.local);
                EXPECT_EQ(Editavel(janela.DBEdit2), caso.fornecedor);
            },
            [&](TF_Titulo_Pagar_Detalhe& janela) {
                janela.flag = QString::fromLatin1(caso.flag);
                janela.InsereDataVencimentoTitulo = QStringLiteral("S");
            });
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// Leaving the document fields: the number is cleaned, a blocked supplier and
// a company the user may not use are refused, the due date is required and
// bounds the discount date, and the two kinds of discount exclude each other.
TEST_F(DetalheTest, TheDocumentFieldsCheckAndFillWhatTheyHold)
{
    Titulo(9630, "D", "N");
    Exec("UPDATE VORNA_MAT.FORNECEDOR SET BLOQUEADO = 1 WHERE CODIGO_FORNECEDOR = 102");
    dialogs.Expect(QStringLiteral("Não é possível realizar esta operação com um fornecedor bloqueado"))
        .Expect(QStringLiteral("Atenção! Informe a data de vencimento!"))
        .Expect(QStringLiteral("A Data Limite para o Desconto não pode ser maior"));
    Altera(9630, [&](TF_Titulo_Pagar_Detalhe& janela) {
        data::Query& t = *janela.Titulo.Q_TituloPagar;
        const auto sai = [](ui::Control* campo) { campo->OnExit(); };
        t.FieldByName(u"NUMERO_TITULO").SetValue(QStringLiteral("Açã$º1/É"));
        sai(janela.DBEdit1);
        EXPECT_EQ(t.FieldByName(u"NUMERO_TITULO").AsString(), QStringLiteral("Aça..1/E"));

        t.FieldByName(u"CODIGO_FORNECEDOR").SetValue(102);
        EXPECT_THROW(sai(janela.DBEdit2), EAbort) << "a blocked supplier";
        t.FieldByName(u"CODIGO_FORNECEDOR").SetValue(99999);
        sai(janela.DBEdit2);
        EXPECT_TRUE(t.FieldByName(u"RAZAO_SOCIAL_FORNECEDOR").IsNull()) << "an unknown supplier has no name";
        t.FieldByName(u"CODIGO_FORNECEDOR").SetValue(101);
        sai(janela.DBEdit2);
        EXPECT_EQ(t.FieldByName(u"RAZAO_SOCIAL_FORNECEDOR").AsString(), QStringLiteral("Agropecuária Campo Verde Ltda"));

        t.FieldByName(u"CODIGO_EMPRESA_LOCAL").SetValue(77);
        EXPECT_THROW(sai(janela.DBEdit13), ERecusaTitulo);
        // A refused field keeps the focus: it is left with a sound value.
        t.FieldByName(u"CODIGO_EMPRESA_LOCAL").SetValue(1);

        const QVariant vencimento = t.FieldByName(u"DATA_VENCIMENTO").Value();
        t.FieldByName(u"DATA_VENCIMENTO").Clear();
        EXPECT_THROW(sai(janela.DBDateEdit3), EAbort);
        t.FieldByName(u"DATA_VENCIMENTO").SetValue(vencimento);
        t.FieldByName(u"DATA_DESCONTO").SetValue(QDateTime(QDate::currentDate().addDays(60), QTime(0, 0)));
        sai(janela.DBDateEdit4);
        EXPECT_TRUE(t.FieldByName(u"DATA_DESCONTO").IsNull()) << "no discount past the due date";

        t.FieldByName(u"DESCONTO").SetValue(5.0);
        t.FieldByName(u"DATA_DESCONTO").SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
        t.FieldByName(u"DESCONTO_DIARIO").SetValue(2.0);
        sai(janela.DBEdit16);
        EXPECT_EQ(t.FieldByName(u"DESCONTO").AsFloat(), 0.0) << "the daily discount typed last wins";
        EXPECT_TRUE(t.FieldByName(u"DATA_DESCONTO").IsNull());
        t.FieldByName(u"DESCONTO").SetValue(5.0);
        sai(janela.AdrockDBCalcEdit4);
        EXPECT_EQ(t.FieldByName(u"DESCONTO_DIARIO").AsFloat(), 0.0) << "the discount typed last wins";
        EXPECT_TRUE(janela.DBDateEdit4->isEnabled());

        // A code chosen in its lookup is filled in as if typed.
        const auto escolhe = [&](const char* botao, const char* coluna, const QVariant& valor) {
            ui::testing::WhileModal([&] {
                auto* pesquisa = dynamic_cast<forms::TF_PesquisaGlobal5*>(QApplication::activeModalWidget());
                ASSERT_NE(pesquisa, nullptr);
                ASSERT_TRUE(pesquisa->Query->Locate(QString::fromUtf8(coluna), valor));
                ui::testing::ClickButton(pesquisa, QStringLiteral("B_OK"));
            });
            ui::testing::ClickButton(&janela, QString::fromLatin1(botao));
        };
        t.FieldByName(u"CODIGO_ESPECIE").SetValue(QStringLiteral("TIT"));
        escolhe("B_Especie", "Código", QStringLiteral("DUP"));
        EXPECT_EQ(t.FieldByName(u"CODIGO_ESPECIE").AsString(), QStringLiteral("DUP"));
        EXPECT_EQ(t.FieldByName(u"DESCRICAO_ESPECIE_TITULO").AsString(), QStringLiteral("DUPLICATA"));
        escolhe("b_Fornecedor", "Código", 101);
        EXPECT_EQ(t.FieldByName(u"CODIGO_FORNECEDOR").AsInteger(), 101);
        EXPECT_FALSE(t.FieldByName(u"CGC_FORNECEDOR").AsString().isEmpty());
        // F3 in the field opens its lookup; giving it up changes nothing.
        bool abriu = false;
        ui::testing::WhileModal([&] {
            auto* pesquisa = dynamic_cast<forms::TF_PesquisaGlobal5*>(QApplication::activeModalWidget());
            ASSERT_NE(pesquisa, nullptr);
            abriu = true;
            pesquisa->Close();
        });
        QTest::keyClick(janela.DBEdit10, Qt::Key_F3);
        EXPECT_TRUE(abriu);
        EXPECT_TRUE(t.FieldByName(u"CODIGO_BANCO").IsNull());
        t.Cancel();
    });
    dialogs.VerifyDone();
}

// A contract payable names a contract of its supplier; an academic payable
// shows its enrolment in the same place instead.
TEST_F(DetalheTest, TheOriginShowsTheContractOrTheEnrolment)
{
    Titulo(9640, "T", "N");
    Titulo(9641, "C", "N");
    Exec("INSERT INTO VORNA_FIN.CONTRATO (ID_CONTRATO, CODIGO_EMPRESA, DESCRICAO, ID_TIPO_CONTRATO, CODIGO_FORNECEDOR) "
         "VALUES (63, 1, 'Outro fornecedor', 1, 102)");
    dialogs.Expect(QStringLiteral("Este contrato não pertence a este fornecedor !"));
    Altera(9640, [&](TF_Titulo_Pagar_Detalhe& janela) {
        EXPECT_FALSE(janela.DBEdit18->isHidden());
        EXPECT_TRUE(janela.dbdtDocumento->isHidden());
        data::Query& t = *janela.Titulo.Q_TituloPagar;
        t.FieldByName(u"ID_CONTRATO").SetValue(63);
        EXPECT_THROW(janela.DBEdit18->OnExit(), EAbort);
        t.FieldByName(u"ID_CONTRATO").Clear();
        ui::testing::WhileModal([&] {
            auto* pesquisa = dynamic_cast<forms::TF_PesquisaGlobal5*>(QApplication::activeModalWidget());
            ASSERT_NE(pesquisa, nullptr);
            EXPECT_FALSE(pesquisa->Query->Locate(QStringLiteral("Contrato"), 63)) << "another supplier's contract";
            ASSERT_TRUE(pesquisa->Query->Locate(QStringLiteral("Contrato"), 1));
            ui::testing::ClickButton(pesquisa, QStringLiteral("B_OK"));
        });
        ui::testing::ClickButton(&janela, QStringLiteral("B_Contrato"));
        EXPECT_EQ(t.FieldByName(u"ID_CONTRATO").AsInteger(), 1);
        janela.DBEdit18->OnExit();
        t.Cancel();
    });
    Altera(9641, [&](TF_Titulo_Pagar_Detalhe& janela) {
        EXPECT_TRUE(janela.DBEdit18->isHidden());
        EXPECT_FALSE(janela.dbdtDocumento->isHidden());
        janela.Titulo.Q_TituloPagar->Cancel();
    });
    dialogs.VerifyDone();
}

// The sales order is asked for only on a payable the client's receivables
// settled.
TEST_F(DetalheTest, ASalesOrderBelongsToAPayableSettledByTheClientsReceivables)
{
    Titulo(9634, "D", "N");
    Exec("UPDATE VORNA_FIN.TITULO_PAGAR SET ID_ORDEM_VENDA = 1 WHERE SEQUENCIAL_TITULO_PAGAR = 9634");
    Exec("INSERT INTO VORNA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL) SELECT 101, 'Agropecuária Campo Verde Ltda' "
         "FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM VORNA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 101)");
    Exec("INSERT INTO VORNA_FIN.TIPO_BAIXA (CODIGO_TIPO_BAIXA, DESCRICAO, PAGAR, TIPO) VALUES (31, 'COMPENSAÇÃO DE "
         "DÉBITOS', 1, 'CD')");
    for (const bool compensado : {false, true}) {
        SCOPED_TRACE(compensado);
        if (compensado) {
            Exec("INSERT INTO VORNA_FIN.TRANSACAO_LIQUIDACAO (ID_TRANSACAO_LIQUIDACAO) VALUES (81)");
            Exec("INSERT INTO VORNA_FIN.TRANSACAO_TIPO_BAIXA (ID_TRANSACAO_LIQUIDACAO, CODIGO_TIPO_BAIXA) VALUES (81, 31)");
            Exec("INSERT INTO VORNA_FIN.TRANSACAO_TITULO_PAGAR (ID_TRANSACAO_PAGAMENTO, SEQUENCIAL_TITULO_PAGAR) "
                 "VALUES (82, 9634)");
            Exec("INSERT INTO VORNA_FIN.RECEBIMENTO_FATURA (ID_RECEBIMENTO_FATURA, SEQUENCIAL_TITULO_RECEBER, "
                 "VALOR_LIQUIDO) VALUES (83, 1, 500.00)");
            Exec("INSERT INTO VORNA_FIN.TRANSACAO_RECEBER_PAGAR (ID_TRANSACAO_RECEBER_PAGAR, ID_TRANSACAO_LIQUIDACAO, "
                 "SEQUENCIAL_RECEBIMENTO_FATURA, ID_TRANSACAO_PAGAMENTO) VALUES (84, 81, 83, 82)");
        }
        Altera(9634, [&](TF_Titulo_Pagar_Detalhe& janela) {
            EXPECT_EQ(!janela.pnlOrdemVenda->isHidden(), compensado);
            EXPECT_EQ(janela.lblOrdemVenda->Caption(), QStringLiteral("EXPORTAÇÃO CORTES BOVINOS - HONG KONG"));
            if (compensado)
                ui::testing::Screenshot(&janela, QStringLiteral("titulo_pagar_ordem_venda"));
        });
    }
}

// An editable forecast can only become an other-expenses payable.
TEST_F(DetalheTest, AnEditableForecastOffersOnlyOtherExpenses)
{
    Titulo(9620, "P", "N");
    Altera(9620, [&](TF_Titulo_Pagar_Detalhe& janela) {
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(janela.RG_Origem->ItemButton(i)->isEnabled(), i == 3) << i;
    });
}

// Changing an invoice's payable to another origin unlinks its invoices only
// when the payable is saved.
TEST_F(DetalheTest, AnotherOriginUnlinksTheInvoicesAtTheSaveOnly)
{
    Titulo(9625, "M", "N");
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
         "NOTA_ENTRADA, DATA_ENTRADA, VALOR_TOTAL, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA) "
         "VALUES (9625, 1, 101, 9625, TRUNC(SYSDATE) - 5, 500.00, 'A', 1)");
    Exec("INSERT INTO VORNA_MAT.VENCIMENTOS_NOTA (ID_VENCIMENTOS_NOTA, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR, "
         "VALOR_PAGO) VALUES (9625, 9625, 9625, 500.00)");
    const auto links = [] {
        return Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = 9625"))
            .toInt();
    };
    const QString pergunta = QStringLiteral("As notas relacionadas ao título serão excluidas!");
    // An invoice on screen elsewhere is told once the payable left it, after the commit.
    QStringList avisos;
    QObject ouvinte;
    QObject::connect(&entry_invoice::AvisosTitulosNota::Instancia(),
                     &entry_invoice::AvisosTitulosNota::TitulosPagarAlterados, &ouvinte, [&](double nota) {
                         avisos << QStringLiteral("%1%2").arg(nota).arg(
                                       standIn.Db().InTransaction() ? QStringLiteral(" antes do commit") : QString());
                     });
    for (const bool grava : {false, true}) {
        SCOPED_TRACE(grava);
        dialogs.Expect(pergunta, ui::mrYes);
        if (!grava)
            dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        Altera(9625, [&](TF_Titulo_Pagar_Detalhe& janela) {
            EXPECT_EQ(janela.Consultas->Q_NotaEntrada->RecordCount(), 1);
            janela.RG_Origem->ItemButton(3)->click();
            EXPECT_EQ(janela.Titulo.Q_TituloPagar->FieldByName(u"ORIGEM").AsString(), QStringLiteral("D"));
            EXPECT_EQ(links(), 1) << "nothing is written before the save";
            if (grava)
                ui::testing::ClickButton(&janela, QStringLiteral("B_Grava"));
        });
        EXPECT_EQ(links(), grava ? 0 : 1);
        EXPECT_EQ(avisos, grava ? QStringList{QStringLiteral("9625")} : QStringList());
    }
    EXPECT_TRUE(Escalar(QStringLiteral("SELECT SEQUENCIAL_NOTA_ENTRADA FROM VORNA_FIN.TITULO_PAGAR "
                                       "WHERE SEQUENCIAL_TITULO_PAGAR = 9625"))
                    .isNull());
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(DetalheTest, ANewPayableTakesTheCompanysCurrencyAndTheUsersSpecies)
{
    TituloPagar titulo;
    titulo.Abre(-1);
    titulo.Q_TituloPagar->Insert();
    data::Query& t = *titulo.Q_TituloPagar;
    EXPECT_EQ(t.FieldByName(u"CODIGO_EMPRESA").AsInteger(), 1);
    EXPECT_FALSE(t.FieldByName(u"RAZAO_SOCIAL_EMPRESA").AsString().isEmpty());
    EXPECT_FALSE(t.FieldByName(u"RAZAO_SOCIAL_LOCAL").AsString().isEmpty());
    EXPECT_EQ(t.FieldByName(u"CODIGO_ESPECIE").AsString(), QStringLiteral("DUP"));
    EXPECT_EQ(t.FieldByName(u"DESCRICAO_ESPECIE_TITULO").AsString(), QStringLiteral("DUPLICATA"));
    EXPECT_EQ(t.FieldByName(u"CODIGO_INDICE").AsInteger(), 1);
    EXPECT_EQ(t.FieldByName(u"DESCRICAO_INDICE").AsString(), QStringLiteral("REAL"));
    t.Cancel();
}

// The save's checks and the deletion's refusals, each leaving the payable
// as it was.
TEST_F(DetalheTest, SaveChecksAndDeleteRefusals)
{
    // Occurrences of abatement give the payable's abatement, whatever was typed.
    Exec("INSERT INTO VORNA_FIN.OCORRENCIA_PAGAR (ID_OCORRENCIA_PAGAR, DESCRICAO, COMPLEMENTO, TIPO_COMPLEMENTO, "
         "CAMPO_MODIFICACAO, ATUALIZA_TITULO) VALUES (90, 'ABATIMENTO', 1, 'N', 'A', 1)");
    Titulo(9630, "D", "N");
    Exec("INSERT INTO VORNA_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, ID_OCORRENCIA_PAGAR, "
         "SEQUENCIAL_TITULO_PAGAR, DATA, COMPLEMENTO) VALUES (96301, 90, 9630, TRUNC(SYSDATE), '100')");
    Exec("INSERT INTO VORNA_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, ID_OCORRENCIA_PAGAR, "
         "SEQUENCIAL_TITULO_PAGAR, DATA, COMPLEMENTO) VALUES (96302, 90, 9630, TRUNC(SYSDATE), '50,00')");
    TituloPagar titulo;
    data::Query& t = *titulo.Q_TituloPagar;
    titulo.Abre(9630);
    t.Edit();
    t.FieldByName(u"ABATIMENTO").SetValue(7.0);
    t.Post();
    t.ApplyUpdates();
    t.CommitUpdates();
    EXPECT_DOUBLE_EQ(Escalar(QStringLiteral("SELECT ABATIMENTO FROM VORNA_FIN.TITULO_PAGAR "
                                            "WHERE SEQUENCIAL_TITULO_PAGAR = 9630"))
                         .toDouble(),
                     150.0);

    // A contract payable names a contract of its supplier.
    Exec("INSERT INTO VORNA_FIN.CONTRATO (ID_CONTRATO, CODIGO_EMPRESA, DESCRICAO, ID_TIPO_CONTRATO, CODIGO_FORNECEDOR) "
         "VALUES (63, 1, 'Outro fornecedor', 1, 102)");
    t.Edit();
    t.FieldByName(u"ORIGEM").SetValue(QStringLiteral("T"));
    const struct {
        QVariant contrato;
        const char* recusa;
    } contratos[] = {{QVariant(), "É necessário informar o contrato !"},
                     {63, "Este contrato não pertence a este fornecedor !"},
                     {1, nullptr}};
    for (const auto& c : contratos) {
        t.FieldByName(u"ID_CONTRATO").SetValue(c.contrato);
        if (c.recusa)
            dialogs.Expect(QString::fromUtf8(c.recusa), ui::mrOk);
        t.Post();
        EXPECT_EQ(t.State(), c.recusa ? data::dsEdit : data::dsBrowse);
    }
    t.CancelUpdates();

    // An other-expenses payable is entered within the days allowed.
    Exec("INSERT INTO VORNA_FIS.PARAMETRO_CONTABIL (NOME, VALOR_N) VALUES ('p$dias_emissao_titulo_avulso', 5)");
    TituloPagar novo;
    novo.Abre(-1);
    data::Query& n = *novo.Q_TituloPagar;
    n.Insert();
    n.FieldByName(u"CODIGO_FORNECEDOR").SetValue(101);
    n.FieldByName(u"VALOR").SetValue(10.0);
    n.FieldByName(u"DATA_VENCIMENTO_ORIGINAL").SetValue(QDateTime(QDate::currentDate().addDays(30), QTime(0, 0)));
    EXPECT_TRUE(novo.HabilitarDataEmissao());
    n.FieldByName(u"DATA_EMISSAO").SetValue(QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
    dialogs.Expect(QStringLiteral("Data de Emissão não permitida!"), ui::mrOk);
    n.Post();
    EXPECT_EQ(n.State(), data::dsInsert);
    n.FieldByName(u"DATA_EMISSAO").SetValue(QDateTime(QDate::currentDate().addDays(-5), QTime(0, 0)));
    n.Post();
    EXPECT_EQ(n.State(), data::dsBrowse);
    n.CancelUpdates();

    // Deletions: an invoice's payable goes with its invoice; an endorsed one
    // stays while approvals are in use.
    Titulo(9631, "M", "N");
    Titulo(9632, "D", "V");
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR_APROVACAO (ID_TITULO_PAGAR_APROVACAO, SEQUENCIAL_TITULO_PAGAR, TIPO, "
         "USUARIO, DATA) VALUES (96321, 9632, 'V', 'DEMO', TRUNC(SYSDATE))");
    const auto exclui = [](double chave) {
        TituloPagar alvo;
        alvo.Abre(chave);
        alvo.Q_TituloPagar->Delete();
        alvo.Q_TituloPagar->ApplyUpdates();
        alvo.Q_TituloPagar->CommitUpdates();
    };
    const auto existe = [](double chave) {
        return !Escalar(QStringLiteral("SELECT 1 FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                        {{"T", chave}})
                    .isNull();
    };
    dialogs.Expect(QStringLiteral("Só é permitido excluir Títulos de Origem Notas de Entrada"), ui::mrOk);
    exclui(9631);
    Exec("UPDATE VORNA.CONFIG_VORNA SET APROVACAO_PAGAMENTO = 1");
    dialogs.Expect(QStringLiteral("Não é permitido excluir um título já vistado!"), ui::mrOk);
    exclui(9632);
    EXPECT_TRUE(existe(9631));
    EXPECT_TRUE(existe(9632));
    Exec("UPDATE VORNA.CONFIG_VORNA SET APROVACAO_PAGAMENTO = 0");
    exclui(9632);
    EXPECT_FALSE(existe(9632));
}

// The save shows whom the payable pays as the server describes it, and an
// academic payable must name an enrolment in one of its company's courses.
TEST_F(DetalheTest, TheSaveDescribesThePayeeAndChecksTheEnrolment)
{
    Titulo(9670, "C", "N");
    TituloPagar titulo;
    data::Query& t = *titulo.Q_TituloPagar;
    titulo.Abre(9670);
    t.Edit();
    t.FieldByName(u"FAVORECIDO").SetValue(QStringLiteral("digitado"));
    const struct {
        const char* documento;
        const char* recusa;
    } casos[] = {
        {"", "Informe no documento o número da matrícula do aluno!"},
        {"50I", "Informe no documento o número da matrícula do aluno!"},
        {"502", "A matrícula informada não pertence a mesma empresa do título!"},  // company 2's course
        {"9999", "A matrícula informada não pertence a mesma empresa do título!"},
        {" 501 ", nullptr},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.documento);
        t.FieldByName(u"DOCUMENTO").SetValue(QString::fromLatin1(caso.documento));
        if (caso.recusa)
            dialogs.Expect(QString::fromUtf8(caso.recusa), ui::mrOk);
        t.Post();
        EXPECT_EQ(t.State(), caso.recusa ? data::dsEdit : data::dsBrowse);
    }
    dialogs.VerifyDone();
    EXPECT_EQ(t.FieldByName(u"FAVORECIDO").AsString(),
              Escalar(QStringLiteral("SELECT RAZAO_SOCIAL FROM VORNA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = 101"))
                  .toString()
                  .left(40));
    t.ApplyUpdates();
    t.CommitUpdates();
    EXPECT_EQ(Escalar(QStringLiteral("SELECT DOCUMENTO FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 9670"))
                  .toString(),
              QStringLiteral(" 501 "));
}

// The invoices tab: the purchase orders each invoice delivered, and the
// invoices of a cattle settlement with the settlement's advance and order.
TEST_F(DetalheTest, TheInvoicesTabShowsPurchaseOrdersAndCattleSettlements)
{
    for (const int nota : {9680, 9681, 9682})
        Executa(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, "
                               "CODIGO_FORNECEDOR, NOTA_ENTRADA, DATA_ENTRADA, VALOR_TOTAL, SITUACAO, "
                               "SEQUENCIAL_CATEGORIA_ENTRADA) VALUES (:N, 1, 101, :N, TRUNC(SYSDATE) - 5, :V, 'A', 1)"),
                {{"N", nota}, {"V", nota - 9000}});
    Titulo(9680, "M", "N");
    Titulo(9681, "M", "N");
    Exec("UPDATE VORNA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = SEQUENCIAL_TITULO_PAGAR "
         "WHERE SEQUENCIAL_TITULO_PAGAR IN (9680, 9681)");
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, SEQUENCIAL_NOTA_ENTRADA, "
         "ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (96801, 9680, 2024, 77)");
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, SEQUENCIAL_NOTA_ENTRADA, "
         "ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (96802, 9680, 2024, 80)");
    // Payable 9681 pays a settlement of invoices 9681 and 9682.
    Exec("INSERT INTO VORNA_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO, DATA_ACERTO, VALOR_ADIANTAMENTO) "
         "VALUES (968, 345, TO_DATE('05/03/2024', 'DD/MM/YYYY'), 200.00)");
    Exec("INSERT INTO VORNA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) VALUES (968, 9681)");
    Exec("INSERT INTO VORNA_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) VALUES (968, 9682)");
    Exec("INSERT INTO VORNA_PEC.ACERTO_FORMA_PAGAMENTO (ID_ACERTO, SEQUENCIAL_TITULO_PAGAR) VALUES (968, 9681)");

    const auto linhas = [](data::Query& notas) {
        std::vector<std::tuple<int, double, double, QString>> vistas;
        for (notas.First(); !notas.Eof(); notas.Next())
            vistas.emplace_back(notas.FieldByName(u"NOTA_ENTRADA").AsInteger(), notas.FieldByName(u"VALOR_PAGO").AsFloat(),
                                notas.FieldByName(u"ADIANTAMENTO").AsFloat(), notas.FieldByName(u"ORDEM_COMPRA").AsString());
        std::sort(vistas.begin(), vistas.end());
        return vistas;
    };
    Altera(9680, [&](TF_Titulo_Pagar_Detalhe& janela) {
        const std::vector<std::tuple<int, double, double, QString>> esperadas = {{9680, 680.0, 0.0, "2024/77, 2024/80"}};
        EXPECT_EQ(linhas(*janela.Consultas->Q_NotaEntrada), esperadas);
    });
    Altera(9681, [&](TF_Titulo_Pagar_Detalhe& janela) {
        const std::vector<std::tuple<int, double, double, QString>> esperadas = {{9681, 681.0, 200.0, "345 - 05/03/2024"},
                                                                                 {9682, 682.0, 200.0, "345 - 05/03/2024"}};
        EXPECT_EQ(linhas(*janela.Consultas->Q_NotaEntrada), esperadas) << "its own invoice once, as the settlement's";
    });

    // The invoice's files and those of the payables that pay it, the
    // settlement's payable included, listed from the invoice tab.
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA_ANEXOS (ID_NOTA_ENTRADA_ANEXOS, SEQUENCIAL_NOTA_ENTRADA, TIPO, "
         "NOME_ARQUIVO, DESCRICAO, ARQUIVO) VALUES (96811, 9682, 'N', 'nota.pdf', 'Nota digitalizada', 'NF')");
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, NOME_ARQUIVO, "
         "DESCRICAO, ARQUIVO) VALUES (96812, 9681, '../boleto.pdf', 'Boleto', 'BOL')");
    const auto origens = [](data::Query& q) {
        QStringList vistas;
        for (q.First(); !q.Eof(); q.Next())
            vistas << q.FieldByName(u"ORIGEM").AsString();
        vistas.sort();
        return vistas;
    };
    Altera(9681, [&](TF_Titulo_Pagar_Detalhe& janela) {
        AbasConsultaTitulo& abas = *janela.Consultas;
        janela.PageControl1->SetActivePage(abas.TabSheet6);
        EXPECT_TRUE(abas.B_AnexosNotaEntrada->Enabled());
        ASSERT_TRUE(abas.Q_NotaEntrada->Locate(QStringLiteral("NOTA_ENTRADA"), 9682));
        ui::testing::WhileModal([&] {
            auto* lista = dynamic_cast<TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada*>(QApplication::activeModalWidget());
            ASSERT_NE(lista, nullptr);
            EXPECT_EQ(lista->Caption(), QStringLiteral("Titulo Pagar Detalhe Anexos Nota Entrada"));
            EXPECT_EQ(origens(*lista->Q_NotaEntradaAnexos), QStringList({"Nota Entrada", "Título - 9681"}));
            ASSERT_TRUE(lista->Q_NotaEntradaAnexos->Locate(QStringLiteral("TIPO"), QStringLiteral("T")));
            const QString copia = lista->CopiaArquivo();
            EXPECT_EQ(QFileInfo(copia).fileName(), QStringLiteral("boleto.pdf")) << "a stored path is not followed";
            QFile lido(copia);
            ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
            EXPECT_EQ(lido.readAll(), QByteArray("BOL"));
            lista->Close();
        });
        abas.B_AnexosNotaEntradaClick();
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    });
    Altera(9680, [&](TF_Titulo_Pagar_Detalhe& janela) {
        janela.PageControl1->SetActivePage(janela.Consultas->TabSheet6);
        dialogs.Expect(QStringLiteral("ATENÇÃO! A Nota Fiscal selecionada não possue anexos."));
        ui::testing::ClickButton(&janela, QStringLiteral("B_AnexosNotaEntrada"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The settlements in other currencies than the national one, each on a
// "Liquidado" line of its own, the national line keeping the rest.
TEST_F(DetalheTest, ForeignSettlementsHaveLiquidadoLinesOfTheirOwn)
{
    const struct {
        const char* nome;
        const char* estrangeira1;   // the configuration's foreign currency 1
        int contaMoeda;             // CONTA_MOEDA_INTERNACIONAL
        std::vector<std::pair<QVariant, double>> pagamentos;  // currency, amount
        const char* nacional;
        const char* primeira;       // empty: hidden
        const char* segunda;
    } casos[] = {
        {"national only", nullptr, 0, {{1, 100.0}}, "Liquidado: 100,00", "", ""},
        {"the configuration's dollar", "2", 0, {{QVariant(), 100.0}}, "Liquidado: 100,00", "Liquidado (US$): 0,00", ""},
        {"dollars and euros by payment currency",
         "2",
         1,
         {{1, 100.0}, {2, 40.0}, {3, 10.0}, {2, 5.0}},
         "Liquidado: 100,00",
         "Liquidado (US$): 45,00",
         "Liquidado (€): 10,00"},
        {"euros counted by the configuration", "2", 0, {{3, 10.0}}, "Liquidado: 0,00", "Liquidado (€): 10,00", ""},
    };
    double chave = 9700;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ++chave;
        Titulo(chave, "D", "N");
        Executa(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET MOEDA_ESTRANGEIRA1 = :E, CONTA_MOEDA_INTERNACIONAL = :C"),
                {{"E", caso.estrangeira1 ? QVariant(QString::fromLatin1(caso.estrangeira1).toInt()) : QVariant()},
                 {"C", caso.contaMoeda}});
        int id = 0;
        for (const auto& [moeda, valor] : caso.pagamentos)
            Executa(QStringLiteral("INSERT INTO VORNA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, "
                                   "VALOR_BRUTO, VALOR_LIQUIDO, ESTORNO, DATA, MOEDA_PAGAMENTO) "
                                   "VALUES (:ID, :T, :V, :V, 0, TRUNC(SYSDATE), :M)"),
                    {{"ID", chave * 10 + ++id}, {"T", chave}, {"V", valor}, {"M", moeda}});
        Altera(chave, [&](TF_Titulo_Pagar_Detalhe& janela) {
            AbaHistoricoPagamento& historico = *janela.HistoricoPagamento;
            EXPECT_EQ(historico.lbLiquidado->Caption(), QString::fromUtf8(caso.nacional));
            for (const auto& [linha, esperada] :
                 {std::pair{historico.LbEstrangeira1, caso.primeira}, std::pair{historico.LbEstrangeira2, caso.segunda}}) {
                EXPECT_EQ(linha->Visible(), *esperada != 0) << linha->objectName().toStdString();
                if (*esperada)
                    EXPECT_EQ(linha->Caption(), QString::fromUtf8(esperada));
            }
            if (QByteArray(caso.nome).startsWith("dollars")) {
                // Each payment shows the currency it was made in.
                QStringList cifras;
                data::Query& baixa = *historico.Q_Baixa;
                for (baixa.First(); !baixa.Eof(); baixa.Next())
                    cifras << baixa.FieldByName(u"CIFRA").AsString();
                EXPECT_EQ(cifras, (QStringList{"R$", "US$", "€", "US$"}));
                janela.PageControl1->SetActivePage(janela.TabSheet3);
                ui::testing::Screenshot(&janela, QStringLiteral("titulo_pagar_liquidado_moedas"));
            }
        });
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// Payments, invoice settlements (one still waiting for its approval) and a
// reversal as its two rows; the approval steps, a cancelled settlement and
// the advance that paid part of it on their tabs.
// A payment shows the bank movement it went through (reconciled, agency,
// account, species and document), a settlement abated by a return its return
// invoice, and a reversal the movement it generated.
TEST_F(DetalheTest, TheHistoryShowsTheBankMovementsAndTheReturnInvoice)
{
    Titulo(9680, "D", "N");
    Exec("INSERT INTO VORNA_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA, NOME) "
         "VALUES (9680, 341, '1234', 'CENTRO')");
    Exec("INSERT INTO VORNA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, NUMERO_CONTA, NOME) "
         "VALUES (9680, 9680, '55667-8', 'MOVIMENTO')");
    Exec("INSERT INTO VORNA_FIN.MOVIMENTO_BANCARIO (SEQUENCIAL_MOVIMENTO_BANCARIO, SEQUENCIAL_CONTA_CORRENTE, ESPECIE, "
         "DOCUMENTO, SITUACAO) VALUES (96801, 9680, 'TED', '778', 'C')");
    Exec("INSERT INTO VORNA_FIN.MOVIMENTO_BANCARIO (SEQUENCIAL_MOVIMENTO_BANCARIO, SEQUENCIAL_CONTA_CORRENTE, ESPECIE, "
         "DOCUMENTO, SITUACAO, DATA, USUARIO) VALUES (96802, 9680, 'EST', '779', 'A', TRUNC(SYSDATE), 'FINANCEIRO')");
    Exec("INSERT INTO VORNA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, VALOR_BRUTO, "
         "VALOR_LIQUIDO, ESTORNO, DATA, CODIGO_TIPO_BAIXA, DOCUMENTO, USUARIO, SEQUENCIAL_MOVIMENTO_BANCARIO, "
         "VALOR_COTACAO, ACRESCIMO1, ACRESCIMO2, DESCONTO2) "
         "VALUES (96803, 9680, 100.00, 103.00, 0, TRUNC(SYSDATE) - 4, 1, 'TED-1', 'DEMO', 96801, 1, 2.00, 3.00, 2.00)");
    Exec("INSERT INTO VORNA_FIN.PAGAMENTO_FATURA (ID_PAGAMENTO_FATURA, SEQUENCIAL_TITULO_PAGAR, DATA, DATA_CRIACAO, "
         "USUARIO, VALOR_BRUTO, VALOR_LIQUIDO, ACRESCIMO1, DESCONTO1) "
         "VALUES (96804, 9680, TRUNC(SYSDATE) - 3, TRUNC(SYSDATE) - 3, 'DEMO', 50.00, 50.00, 0, 0)");
    Exec("INSERT INTO VORNA_MAT.NOTA_DEVOLUCAO (ID_NOTA_DEVOLUCAO, NUMERO_NOTA_SAIDA) VALUES (96805, 4321)");
    Exec("INSERT INTO VORNA_MAT.NOTA_DEVOLUCAO_ABATIMENTO (ID_NOTA_DEVOLUCAO_ABATIMENTO, ID_NOTA_DEVOLUCAO, "
         "ID_PAGAMENTO_FATURA) VALUES (96806, 96805, 96804)");
    Exec("INSERT INTO VORNA_FIN.ESTORNO_PAGAMENTO (ID_ESTORNO_PAGAMENTO, DATA, USUARIO, DATA_CRIACAO, "
         "ID_MOVIMENTO_ESTORNADO, ID_MOVIMENTO_GERADO) VALUES (96807, TRUNC(SYSDATE) - 1, 'FINANCEIRO', "
         "TRUNC(SYSDATE) - 1, 96801, 96802)");
    Exec("INSERT INTO VORNA_FIN.ESTORNO_PAGAMENTO_TITULO (ID_ESTORNO_PAGAMENTO, SEQUENCIAL_TITULO_PAGAR, DATA_PAGAMENTO, "
         "USUARIO_PAGAMENTO, DATA_CRIACAO_PAGAMENTO, VALOR_BRUTO, VALOR_LIQUIDO, DOCUMENTO) "
         "VALUES (96807, 9680, TRUNC(SYSDATE) - 5, 'DEMO', TRUNC(SYSDATE) - 5, 20.00, 20.00, 'CHQ-9')");
    Altera(9680, [&](TF_Titulo_Pagar_Detalhe& janela) {
        data::Query& b = *janela.HistoricoPagamento->Q_Baixa;
        QStringList linhas;
        for (b.First(); !b.Eof(); b.Next())
            linhas << QStringList{b.FieldByName(u"ESTORNO").AsString(), b.FieldByName(u"CONCILIADO").AsString(),
                                  b.FieldByName(u"CODIGO_BANCO").AsString(), b.FieldByName(u"CODIGO_AGENCIA").AsString(),
                                  b.FieldByName(u"NUMERO_CONTA").AsString(), b.FieldByName(u"DOCUMENTO").AsString(),
                                  b.FieldByName(u"ACRESCIMOS").AsString(), b.FieldByName(u"DESCONTOS").AsString()}
                          .join(u'|');
        EXPECT_EQ(linhas, (QStringList{
                              // the reversed payment as it was, through the movement it reversed
                              QStringLiteral("0|*|341|1234|55667-8|(TED) 778|0|0"),
                              QStringLiteral("0|*|341|1234|55667-8|(TED) 778|5|2"),
                              QStringLiteral("0||0||0|(DEV-NF: 4321)|0|0"),
                              // the reversal, through the movement it generated
                              QStringLiteral("1||341|1234|55667-8|(EST) 779|0|0"),
                          }))
            << linhas.join(u'\n').toStdString();
        EXPECT_NE(janela.HistoricoPagamento->DBGrid1->Column(QStringLiteral("CONCILIADO")), nullptr);
        EXPECT_NE(janela.HistoricoPagamento->DBGrid1->Column(QStringLiteral("DATA_CRIACAO")), nullptr);
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// An advance counts its invoices as compensation only while it is charged to
// a commitment and does not pay for a trip; the company's occurrence of
// compensation settles what the invoices left.
TEST_F(DetalheTest, AnAdvancesCompensationFollowsItsCommitmentTripAndOccurrence)
{
    Titulo(9690, "A", "N");  // 500.00
    Exec("INSERT INTO VORNA_MAT.VENCIMENTOS_NOTA (ID_VENCIMENTOS_NOTA, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR, "
         "VALOR_PAGO) VALUES (96901, 1, 9690, 100.00)");
    Exec("INSERT INTO VORNA_FIN.OCORRENCIA_PAGAR (ID_OCORRENCIA_PAGAR, DESCRICAO, COMPLEMENTO, TIPO_COMPLEMENTO, "
         "CAMPO_MODIFICACAO, ATUALIZA_TITULO) VALUES (91, 'COMPENSAÇÃO', 0, 'N', 'N', 0)");
    const struct {
        const char* passo;
        const char* compensado;
    } passos[] = {
        {nullptr, "Compensado: 0,00"},
        {"INSERT INTO VORNA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, VALOR) "
         "VALUES (96902, 9690, 1, 500.00)",
         "Compensado: 100,00"},
        {"INSERT INTO VORNA_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, ID_OCORRENCIA_PAGAR, "
         "SEQUENCIAL_TITULO_PAGAR, DATA) VALUES (96903, 91, 9690, TRUNC(SYSDATE))",
         "Compensado: 100,00"},
        {"UPDATE VORNA_FIN.PARAMETROS SET OCORRENCIA_ADIANTAMENTO = 91 WHERE CODIGO_EMPRESA = 1", "Compensado: 500,00"},
        {"INSERT INTO VORNA_VEN.ADIANTAMENTO_VIAGEM (ID_ADIANTAMENTO_VIAGEM, SEQUENCIAL_TITULO_PAGAR) VALUES (96904, 9690)",
         "Compensado: 0,00"},
    };
    Altera(9690, [&](TF_Titulo_Pagar_Detalhe& janela) {
        for (const auto& p : passos) {
            SCOPED_TRACE(p.passo ? p.passo : "no cost row");
            if (p.passo)
                Exec(p.passo);
            janela.Consultas->Abre(9690, 1, QStringLiteral("A"));
            EXPECT_EQ(janela.Consultas->lbCompensado->Caption(), QString::fromUtf8(p.compensado));
        }
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The payable's tab "Modalidade Pagamento" lists its payment-method rows and
// offers a new one while the rows leave part of the payable uncovered.
TEST_F(DetalheTest, ThePaymentMethodsTabListsTheRowsOfThePayable)
{
    Titulo(9695, "D", "N");  // 500.00
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, "
         "MODALIDADE_PAGAMENTO, CODIGO_BANCO_MODALIDADE) VALUES (96951, 9695, 200, '01', 237)");
    for (const auto& [restante, oferece] : {std::pair{"UPDATE VORNA_FIN.TITULO_PAGAR_MODALIDADE SET VALOR = 200 "
                                                      "WHERE ID_TITULO_PAGAR_MODALIDADE = 96951", true},
                                            std::pair{"UPDATE VORNA_FIN.TITULO_PAGAR_MODALIDADE SET VALOR = 500 "
                                                      "WHERE ID_TITULO_PAGAR_MODALIDADE = 96951", false}}) {
        Exec(restante);
        Altera(9695, [&, oferece = oferece](TF_Titulo_Pagar_Detalhe& janela) {
            janela.PageControl1->SetActivePage(janela.TabSheet4);
            EXPECT_EQ(janela.Modalidades->Q_Titulo_Modalidade->RecordCount(), 1);
            EXPECT_EQ(janela.Modalidades->SpeedButton1->Enabled(), oferece);
            EXPECT_TRUE(janela.Modalidades->SpeedButton2->Enabled());
        });
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(DetalheTest, TheHistoryShowsEverySourceAndTheReadOnlyTabsTheirRows)
{
    Titulo(9640, "D", "V");
    Exec("INSERT INTO VORNA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, VALOR_BRUTO, "
         "VALOR_LIQUIDO, ESTORNO, DATA, CODIGO_TIPO_BAIXA, DOCUMENTO, USUARIO) "
         "VALUES (96401, 9640, 100.00, 100.00, 0, TRUNC(SYSDATE) - 4, 1, 'TED-1', 'DEMO')");
    Exec("INSERT INTO VORNA_FIN.PAGAMENTO_FATURA (ID_PAGAMENTO_FATURA, SEQUENCIAL_TITULO_PAGAR, DATA, DATA_CRIACAO, "
         "USUARIO, VALOR_BRUTO, VALOR_LIQUIDO, ACRESCIMO1, DESCONTO1, ORIGEM_LANCAMENTO) "
         "VALUES (96402, 9640, TRUNC(SYSDATE) - 3, TRUNC(SYSDATE) - 3, 'DEMO', 50.00, 50.00, 0, 0, 'LTR')");
    Exec("INSERT INTO VORNA_GER.PAGAMENTO_FATURA_WF (ID_PAGAMENTO_FATURA_WF, SEQUENCIAL_TITULO_PAGAR, SITUACAO, DATA, "
         "DATA_CRIACAO, USUARIO, VALOR_BRUTO, VALOR_LIQUIDO) "
         "VALUES (96403, 9640, 'P', TRUNC(SYSDATE) - 2, TRUNC(SYSDATE) - 2, 'DEMO', 30.00, 30.00)");
    Exec("INSERT INTO VORNA_FIN.ESTORNO_PAGAMENTO (ID_ESTORNO_PAGAMENTO, DATA, USUARIO, DATA_CRIACAO) "
         "VALUES (96404, TRUNC(SYSDATE) - 1, 'FINANCEIRO', TRUNC(SYSDATE) - 1)");
    Exec("INSERT INTO VORNA_FIN.ESTORNO_PAGAMENTO_TITULO (ID_ESTORNO_PAGAMENTO, SEQUENCIAL_TITULO_PAGAR, DATA_PAGAMENTO, "
         "USUARIO_PAGAMENTO, DATA_CRIACAO_PAGAMENTO, VALOR_BRUTO, VALOR_LIQUIDO, DOCUMENTO) "
         "VALUES (96404, 9640, TRUNC(SYSDATE) - 5, 'DEMO', TRUNC(SYSDATE) - 5, 20.00, 20.00, 'CHQ-9')");
    Exec("INSERT INTO VORNA_FIN.TITULO_PAGAR_APROVACAO (ID_TITULO_PAGAR_APROVACAO, SEQUENCIAL_TITULO_PAGAR, TIPO, "
         "USUARIO, DATA) VALUES (96405, 9640, 'V', 'GERENTE', TRUNC(SYSDATE) - 1)");
    Exec("INSERT INTO VORNA_FIN.HISTORICO_CANCELAMENTO_LIQUIDA (ID_HISTORICO_CANCELAMENTO, TIPO, ID_DOCUMENTO, DATA, "
         "DATA_CRIACAO, USUARIO, VALOR) VALUES (96406, 'P', 9640, TRUNC(SYSDATE) - 6, TRUNC(SYSDATE) - 5, 'DEMO', 40.00)");
    Titulo(9641, "A", "A");
    Exec("INSERT INTO VORNA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO (ID_PAGAMENTO_TIT_COM_ADIANTAMENTO, "
         "SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_TITULO_ADIANTAMENTO, VALOR_PAGO) VALUES (96407, 9640, 9641, 25.00)");

    Altera(9640, [&](TF_Titulo_Pagar_Detalhe& janela) {
        AbaHistoricoPagamento& historico = *janela.HistoricoPagamento;
        data::Query& baixa = *historico.Q_Baixa;
        std::vector<std::tuple<int, QString, double, QString>> linhas;
        for (baixa.First(); !baixa.Eof(); baixa.Next())
            linhas.emplace_back(baixa.FieldByName(u"ESTORNO").AsInteger(), baixa.FieldByName(u"SITUACAO").AsString(),
                                baixa.FieldByName(u"VALOR_LIQUIDO").AsFloat(),
                                baixa.FieldByName(u"DESCRICAO_ORIGEM_LANCAMENTO").AsString());
        const std::vector<std::tuple<int, QString, double, QString>> esperadas = {
            {0, "Aprovado", 20.00, "Pagar"},  // the payment later reversed, as it was
            {0, "Aprovado", 100.00, "Pagar"},
            {0, "Aprovado", 50.00, "Receber"},
            {0, QStringLiteral("Aguardando Aprovação"), 30.00, "Pagar"},
            {1, "Aprovado", 20.00, "Pagar"},  // the reversal, in red
        };
        EXPECT_EQ(linhas, esperadas);
        // Waiting settlements pay nothing yet; a reversal takes its payment back.
        EXPECT_EQ(historico.lbLiquidado->Caption(), QStringLiteral("Liquidado: 150,00"));

        AbasConsultaTitulo& abas = *janela.Consultas;
        EXPECT_TRUE(abas.tbsHistoricoAprovacao->TabVisible());
        EXPECT_EQ(abas.Q_HistoricoAprovacao->RecordCount(), 2);
        abas.Q_HistoricoAprovacao->First();
        EXPECT_EQ(abas.Q_HistoricoAprovacao->FieldByName(u"TIPO_DESCRICAO").AsString(), QStringLiteral("Criação"));
        EXPECT_EQ(abas.Q_HistoricoCancelamento->RecordCount(), 1);
        EXPECT_FALSE(abas.TabSheet7->TabVisible()) << "no electronic payment was cancelled";
        EXPECT_TRUE(abas.tabTitulosAdiantamento->TabVisible());
        EXPECT_EQ(abas.txtTotalPagoAdiantamento->Caption(), QStringLiteral("Total Pago: 25,00"));
        janela.PageControl1->SetActivePage(janela.TabSheet3);
        ui::testing::Screenshot(&janela, QStringLiteral("titulo_pagar_historico"));
        janela.PageControl1->SetActivePage(abas.tbsHistoricoAprovacao);
        ui::testing::Screenshot(&janela, QStringLiteral("titulo_pagar_aprovacao"));
        janela.PageControl1->SetActivePage(abas.tabTitulosAdiantamento);
        ui::testing::Screenshot(&janela, QStringLiteral("titulo_pagar_adiantamentos"));
    });
    // The advance shows what compensated it.
    Altera(9641, [&](TF_Titulo_Pagar_Detalhe& janela) {
        AbasConsultaTitulo& abas = *janela.Consultas;
        EXPECT_EQ(abas.TabSheet6->Caption(), QStringLiteral("Compensação"));
        EXPECT_EQ(abas.lbCompensado->Caption(), QStringLiteral("Compensado: 25,00"));
        EXPECT_EQ(abas.lbSaldo->Caption(), QStringLiteral("Saldo: 475,00"));
        janela.PageControl1->SetActivePage(abas.TabSheet6);
        ui::testing::Screenshot(&janela, QStringLiteral("titulo_pagar_compensacao"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// A payable in euros: the exchange closing and the day's rate are shown, its
// updated amount is in reais at the day's rate.
TEST_F(DetalheTest, APayableInAnotherCurrencyShowsItsExchange)
{
    Titulo(9650, "D", "N");
    // The currency's exit fills the payable's description and day's rate.
    dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
    Exec("UPDATE VORNA_FIN.TITULO_PAGAR SET CODIGO_INDICE = 3 WHERE SEQUENCIAL_TITULO_PAGAR = 9650");
    Exec("INSERT INTO VORNA_FIN.INDICE_VALOR (CODIGO_INDICE, DATA, VALOR) VALUES (3, TRUNC(SYSDATE) - 1, 6.0)");
    Altera(9650, [&](TF_Titulo_Pagar_Detalhe& janela) {
        data::Query& t = *janela.Titulo.Q_TituloPagar;
        EXPECT_DOUBLE_EQ(t.FieldByName(u"VALOR_ATUALIZADO").AsFloat(), 3000.0);
        EXPECT_DOUBLE_EQ(t.FieldByName(u"VALOR_ATUALIZADO_DOLAR").AsFloat(), 500.0);
        EXPECT_FALSE(janela.findChild<QWidget*>(QStringLiteral("pnlFechamentoCambio"))->isHidden());
        EXPECT_FALSE(janela.Label45->isHidden()) << "the euro is neither of the configuration's currencies";
        EXPECT_FALSE(janela.HistoricoPagamento->pMoedaEstrangeira->isHidden());
        janela.DBEdit4->OnExit();  // the currency's exit reads the day's rate
        EXPECT_TRUE(t.FieldByName(u"COTACAO_DIA").AsString().endsWith(QStringLiteral(" - 6,000")))
            << t.FieldByName(u"COTACAO_DIA").AsString().toStdString();
        janela.PageControl1->SetActivePage(janela.TabSheet3);
        ui::testing::Screenshot(&janela, QStringLiteral("titulo_pagar_moeda_estrangeira"));
    });
}

// A new payable typed in euros is worth its value at today's rate, and the
// row shows what is open, updated and net as the amounts are typed.
TEST_F(DetalheTest, ANewPayablesValueIsConvertedByItsCurrencyAndTheRowFollowsTheAmounts)
{
    Exec("INSERT INTO VORNA_FIN.INDICE_VALOR (CODIGO_INDICE, DATA, VALOR) VALUES (3, TRUNC(SYSDATE) - 1, 6.0)");
    TituloPagar titulo;
    titulo.Abre(-1);
    data::Query& t = *titulo.Q_TituloPagar;
    TF_Titulo_Pagar_Detalhe janela(nullptr, titulo);
    janela.AtivaOuDesativa = true;
    const struct {
        int indice;
        double total, valorTitulo, atualizado;
    } casos[] = {{3, 100, 600, 600}, {1, 100, 100, 100}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.indice);
        t.Insert();
        t.FieldByName(u"CODIGO_INDICE").SetValue(c.indice);
        t.FieldByName(u"VALOR").SetValue(100.0);
        janela.DBEdit7->OnExit();
        EXPECT_DOUBLE_EQ(t.FieldByName(u"VALOR_TOTAL").AsFloat(), c.total);
        EXPECT_DOUBLE_EQ(t.FieldByName(u"VALOR_TITULO").AsFloat(), c.valorTitulo);
        EXPECT_DOUBLE_EQ(t.FieldByName(u"VALOR_ATUALIZADO").AsFloat(), c.atualizado);
        EXPECT_DOUBLE_EQ(t.FieldByName(u"VALOR_ABERTO").AsFloat(), 100);
        // A fine on a payable not yet due leaves the net amount at the value
        // plus the slip fee.
        t.FieldByName(u"DATA_VENCIMENTO_ORIGINAL").SetValue(QDateTime(QDate::currentDate().addDays(10), QTime(0, 0)));
        t.FieldByName(u"MULTA").SetValue(5.0);
        t.FieldByName(u"TAXA_BOLETO").SetValue(2.5);
        janela.dbEdtTaxaBoleto->OnExit();
        EXPECT_DOUBLE_EQ(t.FieldByName(u"VALOR_LIQUIDO").AsFloat(), 102.5);
        EXPECT_DOUBLE_EQ(t.FieldByName(u"VALOR_ATUALIZADO").AsFloat(), c.atualizado) << "not stored yet";
        t.Cancel();
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// Saving refuses a due date nearer than the company's or the commitments'
// minimum term, unless a conversion produced the payable.
TEST_F(DetalheTest, TheSaveKeepsTheMinimumDueTerm)
{
    Titulo(9670, "D", "N");  // due 30 days after its emission
    Exec("UPDATE VORNA_FIN.PARAMETROS SET DIAS_MINIMO_VENCIMENTO = 40 WHERE CODIGO_EMPRESA = 1");
    const auto vencimento = [] {
        return Escalar(QStringLiteral("SELECT DATA_VENCIMENTO FROM VORNA_FIN.TITULO_PAGAR "
                                      "WHERE SEQUENCIAL_TITULO_PAGAR = 9670"))
            .toDateTime()
            .date();
    };
    const QDate antes = vencimento();
    const auto grava = [&](const QDate& novo, bool recusado) {
        Altera(9670, [&](TF_Titulo_Pagar_Detalhe& janela) {
            janela.Titulo.Q_TituloPagar->FieldByName(u"DATA_VENCIMENTO").SetValue(QDateTime(novo, QTime(0, 0)));
            ui::testing::ClickButton(&janela, QStringLiteral("B_Grava"));
            // Refused, the payable stays as typed until the user gives up.
            if (recusado) {
                EXPECT_TRUE(janela.isVisible());
                dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
                janela.Close();
            }
        });
    };
    dialogs.Expect(QStringLiteral("O prazo de vencimento deve ser maior que 40 dias!"), ui::mrOk);
    grava(antes.addDays(1), true);
    EXPECT_EQ(vencimento(), antes);
    // A commitment of the payable's cost with a shorter term of its own lets it through.
    Exec("INSERT INTO VORNA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, "
         "VALOR) VALUES (96701, 9670, 3101, 500.00)");
    Exec("INSERT INTO VORNA_FIN.PARAMETROS_EMPENHO (ID_PARAMETRO, CODIGO_EMPENHO, DIAS_MINIMO_VENCIMENTO) "
         "SELECT ID_PARAMETRO, 3101, 10 FROM VORNA_FIN.PARAMETROS WHERE CODIGO_EMPRESA = 1");
    grava(antes.addDays(1), false);
    EXPECT_EQ(vencimento(), antes.addDays(1));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The references of the sales order an invoice's export invoice belongs to.
TEST_F(DetalheTest, PayablesAreFoundByTheSalesOrdersReferences)
{
    Titulo(9660, "M", "N");
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
         "NOTA_ENTRADA, DATA_ENTRADA, VALOR_TOTAL, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA) "
         "VALUES (9660, 1, 101, 9660, TRUNC(SYSDATE) - 5, 500.00, 'A', 1)");
    Exec("UPDATE VORNA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = 9660 WHERE SEQUENCIAL_TITULO_PAGAR = 9660");
    Exec("INSERT INTO VORNA_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, CODIGO_EMPRESA, DESCRICAO, NUMERO_REFERENCIA_FRIGORIFICO, "
         "NUMERO_REFERENCIA_CLIENTE) VALUES (9660, 1, 'Exportação', 'FRG-2024-77', 'PO-5512')");
    Exec("INSERT INTO VORNA_VEN.INVOICE (ID_INVOICE, NUMERO_INVOICE, ID_ORDEM_VENDA) VALUES (9660, 'INV-9660', 9660)");
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA_INVOICE (ID_NOTA_ENTRADA_INVOICE, SEQUENCIAL_NOTA_ENTRADA, ID_INVOICE) "
         "VALUES (9660, 9660, 9660)");
    const struct {
        CampoPesquisaTitulo campo;
        const char* operador;
        const char* texto;
        bool achado;
    } casos[] = {
        {CampoPesquisaTitulo::ReferenciaFrigorifico, "Contendo", "2024-77", true},
        {CampoPesquisaTitulo::ReferenciaFrigorifico, "=", "FRG-2024", false},
        {CampoPesquisaTitulo::ReferenciaCliente, "Iniciado", "po-55", true},
        {CampoPesquisaTitulo::ReferenciaCliente, "Finalizado", "5513", false},
    };
    data::Query lista;
    lista.SetDatabaseName(core::AliasBanco());
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.texto);
        FiltroTitulos filtro;
        filtro.campo = int(caso.campo);
        filtro.operador = QString::fromLatin1(caso.operador);
        filtro.texto = QString::fromLatin1(caso.texto);
        PreparaListaTitulos(lista, filtro);
        lista.Open();
        EXPECT_EQ(lista.Locate(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), 9660.0), caso.achado);
        if (caso.achado) {
            EXPECT_EQ(lista.FieldByName(u"NUMERO_REFERENCIA_CLIENTE").AsString(), QStringLiteral("PO-5512"));
        }
    }
}

// A "%" or "_" typed in a search is a character of the number, not a wildcard.
TEST_F(DetalheTest, PayablesSearchTakesWildcardsLiterally)
{
    Titulo(9670, "M", "N");
    Titulo(9671, "M", "N");
    Exec("UPDATE VORNA_FIN.TITULO_PAGAR SET NUMERO_TITULO = '50%_A' WHERE SEQUENCIAL_TITULO_PAGAR = 9670");
    Exec("UPDATE VORNA_FIN.TITULO_PAGAR SET NUMERO_TITULO = '5012A' WHERE SEQUENCIAL_TITULO_PAGAR = 9671");
    const struct {
        const char* operador;
        const char* texto;
        bool literal;  // 9670 found
        bool outro;    // 9671 found
    } casos[] = {
        {"Contendo", "%", true, false},
        {"Contendo", "_", true, false},
        {"Iniciado", "50%", true, false},
        {"Finalizado", "_A", true, false},
        {"Iniciado", "50", true, true},
        {"Contendo", "\\", false, false},
    };
    data::Query lista;
    lista.SetDatabaseName(core::AliasBanco());
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.operador) + " " + caso.texto);
        FiltroTitulos filtro;
        filtro.campo = int(CampoPesquisaTitulo::NumeroTitulo);
        filtro.operador = QString::fromLatin1(caso.operador);
        filtro.texto = QString::fromLatin1(caso.texto);
        PreparaListaTitulos(lista, filtro);
        lista.Open();
        EXPECT_EQ(lista.Locate(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), 9670.0), caso.literal);
        EXPECT_EQ(lista.Locate(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), 9671.0), caso.outro);
        lista.Close();
    }
}

} // namespace
} // namespace ne::payables
