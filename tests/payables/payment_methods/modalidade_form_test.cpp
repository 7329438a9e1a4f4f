#include "payables/payment_methods/chave_pix.h"
#include "payables/payment_methods/configura_leitor.h"
#include "payables/payment_methods/leitor_codigo_barras.h"
#include "payables/payment_methods/modalidade_titulo_pagar.h"
#include "payables/payment_methods/titulo_pagar_detalhe_modalidade.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_desktop.h"

#include "platform/data/memtable.h"
#include "platform/ui/application.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace ne::payments {
namespace {

using ui::testing::ClickButton;

// Payable 21 of the demo, of supplier 102, whose account is at 237.
constexpr double kTitulo = 21;

class ModalidadeTest : public ::testing::Test {
protected:
    ModalidadeTest()
    {
        ui::App();
        // The payable as the slips of these tests ask for it.
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_PAGAR SET VALOR = 3700, "
                                            "DATA_EMISSAO = TO_DATE('01/12/2025', 'DD/MM/YYYY') WHERE SEQUENCIAL_TITULO_PAGAR = 21"));
        rows = new TQ_Titulo_Modalidade(nullptr);
        rows->Abre(kTitulo);
        form = ui::Form::Create<TF_Titulo_Pagar_Detalhe_Modalidade>(nullptr, LeTituloPagar(kTitulo));
    }
    ~ModalidadeTest() override
    {
        form->Free();
        delete rows;
    }

    // Types into a field as a user does: click it, select what is there, type.
    static void Digita(QWidget* f, const QString& nome, const QString& texto)
    {
        auto* campo = ui::testing::Find<QLineEdit>(f, nome);
        if (!campo)
            return;
        for (int vez = 0; vez < 3 && QApplication::focusWidget() != campo; ++vez) {
            ui::FocusControl(campo);
            QApplication::processEvents();
        }
        campo->selectAll();
        QTest::keyClick(campo, Qt::Key_Delete);
        QTest::keyClicks(campo, texto);
    }
    // The payable's rows as its edit form's tab lays them out, in a window
    // of their own; with `notaFechada` the payable's invoice is closed.
    static void MostraLista(bool notaFechada = false)
    {
        ui::FormPtr<ui::Form> janela = ui::MakeForm<ui::Form>(nullptr, QStringLiteral("F_Lista_Modalidades"));
        janela->resize(1050, 360);
        auto* lista = new ListaModalidadesTitulo(janela.get());
        lista->Abre(kTitulo, false, notaFechada, nullptr);
        janela->ShowModal();
    }
    // Leaves the field the focus is in.
    void Sai() { ui::FocusControl(form->DBEdit1); QApplication::processEvents(); }
    void Banco(const QString& banco) { Digita(form, QStringLiteral("DBEdit2"), banco); Sai(); }
    // The payee made a company with a right CNPJ, as the paying banks send it.
    static void FavorecidoValido(QWidget* f)
    {
        QTest::mouseClick(ui::testing::Find<ui::DBRadioGroup>(f, QStringLiteral("rgTipoPessoa"))->ItemButton(1), Qt::LeftButton);
        Digita(f, QStringLiteral("DBEditCnpjCpf"), QStringLiteral("11.222.333/0001-81"));
    }
    void Forma(const QString& descricao) { Forma(*form, descricao); }
    static void Forma(TF_Titulo_Pagar_Detalhe_Modalidade& f, const QString& descricao)
    {
        const int indice = f.cbFormaLancamento->Items().indexOf(descricao);
        ASSERT_GE(indice, 0) << descricao.toStdString();
        f.cbFormaLancamento->SetItemIndex(indice);
    }
    // A new row of the payable, with `passos` run in the open form.
    void NovaLinha(const std::function<void(TF_Titulo_Pagar_Detalhe_Modalidade&)>& passos)
    {
        ui::testing::WhileModal([&] { passos(*form); });
        form->NovoRegistro(*rows);
    }
    QVariant Gravado(const char* coluna)
    {
        data::Params none;
        const auto row = standIn.Db().SelectRow(
            QStringLiteral("SELECT %1 FROM VORNA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 21 "
                           "ORDER BY ID_TITULO_PAGAR_MODALIDADE DESC")
                .arg(QLatin1String(coluna)),
            none);
        return row.empty() ? QVariant() : row.front();
    }
    QString NomeDoBanco(int codigo)
    {
        const auto row = standIn.Db().SelectRow(QStringLiteral("SELECT NOME FROM VORNA_FIN.BANCO WHERE CODIGO_BANCO = :BANCO"),
                                                ne::test::Valores({{"BANCO", codigo}}));
        return row.empty() ? QString() : row.front().toString();
    }
    void ApagaLinhas() { standIn.Db().ExecSQL(QStringLiteral("DELETE FROM VORNA_FIN.TITULO_PAGAR_MODALIDADE")); }

    test::StandInDb standIn;
    ui::testing::ScriptedDialogs dialogs;
    QStringList erros;
    ui::testing::ErrorCollector coletor{erros, ui::testing::Aborts::Collect};
    TQ_Titulo_Modalidade* rows;
    TF_Titulo_Pagar_Detalhe_Modalidade* form;
};

// A Bradesco typeable line paid through Bradesco CNAB 240.
const QString kLinha = QStringLiteral("23793381286000782713695000063305975520000370000");

TEST_F(ModalidadeTest, BankSlipTypedAsLineIsCheckedCutAndSaved)
{
    NovaLinha([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        Banco(QStringLiteral("237"));
        EXPECT_EQ(f.TelaAtual().abaBanco, u"TabBradescoCNAB240");
        Forma(QStringLiteral("Pagamento de Títulos de Outros Bancos"));
        EXPECT_EQ(f.MainTable->FieldByName(u"MODALIDADE_PAGAMENTO").AsString(), u"31");
        EXPECT_EQ(f.pgFormaLancamento->ActivePage(), f.abas[SubAba::Boleto]);
        Digita(&f, QStringLiteral("dbtCodBancoBoleto"), QStringLiteral("237"));
        Sai();
        EXPECT_EQ(f.MainTable->FieldByName(u"ID_TIPO_CODBAR").AsFloat(), 1) << "the bank's default slip layout";
        f.rgTipoLayout->SetItemIndex(1);

        // A mistyped amount keeps the field digits right: the general digit refuses it.
        QString errada = kLinha;
        errada[42] = u'8';
        dialogs.Expect(QStringLiteral("Linha Digitável Incorreta"));
        Digita(&f, QStringLiteral("edtCodBar"), errada);
        Sai();
        EXPECT_TRUE(f.MainTable->FieldByName(u"CODIGO_BARRA_BOLETO").IsNull());
        dialogs.Expect(QStringLiteral("Quantidade de dígitos da Linha Digitável Incorreta"));
        Digita(&f, QStringLiteral("edtCodBar"), kLinha.left(46));
        Sai();

        Digita(&f, QStringLiteral("edtCodBar"), kLinha);
        Sai();
        EXPECT_EQ(f.MainTable->FieldByName(u"CODIGO_BARRA_BOLETO").AsString(), u"23799755200003700003381260007827139500006330");
        EXPECT_EQ(f.MainTable->FieldByName(u"VALOR_DOCUMENTO").AsFloat(), 3700.0);
        EXPECT_EQ(f.MainTable->FieldByName(u"FATOR_VENCIMENTO").AsString(), u"7552");
        EXPECT_EQ(f.MainTable->FieldByName(u"CAMPO_LIVRE").AsString(), u"3381260007827139500006330")
            << "the free field joined from the line's three pieces";
        EXPECT_EQ(f.MainTable->FieldByName(u"CODIGO_BANCO").AsFloat(), 237);
        // The grid shows each cut field once; a value corrected there is the row's.
        EXPECT_EQ(f.Q_Grid->RecordCount(), 6);
        ASSERT_TRUE(f.Q_Grid->Locate(QStringLiteral("NOME_CAMPO"), QStringLiteral("VALOR_DOCUMENTO")));
        EXPECT_EQ(f.Q_Grid->FieldByName(u"VALOR_CAMPO").AsString(), u"3700");
        for (const auto& [texto, valor] : {std::pair{"3700,5", 3700.5}, {"3700", 3700.0}}) {
            f.Q_Grid->Edit();
            f.Q_Grid->FieldByName(u"VALOR_CAMPO").SetAsString(QString::fromLatin1(texto));
            f.Q_Grid->Post();
            EXPECT_DOUBLE_EQ(f.MainTable->FieldByName(u"VALOR_DOCUMENTO").AsFloat(), valor);
        }
        f.MainTable->FieldByName(u"DATA_PAGAMENTO_BOLETO").SetAsDateTime(QDateTime(QDate(2026, 12, 20), QTime()));
        ui::testing::Screenshot(&f, QStringLiteral("modalidade_boleto"));
        EXPECT_EQ(f.MainTable->FieldByName(u"TIPO_PESSOA_FAVORECIDO").AsString(), u"J")
            << "the kind proposes a person; the supplier's CNPJ is a company's";
        FavorecidoValido(&f);
        // Bradesco takes the supplier's account by its plain number and
        // computes its digits itself.
        f.MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").SetAsInteger(237);
        f.MainTable->FieldByName(u"CODIGO_AGENCIA_FORNECEDOR").SetAsString(QStringLiteral("1234"));
        f.MainTable->FieldByName(u"CONTA_CORRENTE_FORNECEDOR").SetAsString(QStringLiteral("-12345"));
        dialogs.Expect(QStringLiteral("A Conta Corrente informada(-12345) possui caracteres especiais"));
        ClickButton(&f, QStringLiteral("B_Grava"));
        EXPECT_EQ(f.MainTable->State(), data::dsInsert);
        f.MainTable->FieldByName(u"CONTA_CORRENTE_FORNECEDOR").SetAsString(QStringLiteral("12345"));
        ClickButton(&f, QStringLiteral("B_Grava"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Gravado("DIGITO_AGENCIA_FORNECEDOR").toString(), u"3");
    EXPECT_EQ(Gravado("DIGITO_CONTA_FORNECEDOR").toString(), u"5");
    EXPECT_EQ(Gravado("CODIGO_BARRA_BOLETO").toString(), u"23799755200003700003381260007827139500006330");
    EXPECT_EQ(Gravado("LINHA_DIGITAVEL_BOLETO").toString(), kLinha);
    EXPECT_EQ(Gravado("DIGITO_CODIGO_BARRA").toString(), u"9");
    EXPECT_DOUBLE_EQ(Gravado("VALOR").toDouble(), 3700.0) << "the row covers what the payable still owes";
}

// A right typeable line of a supplier without a bank: the slip itself gives
// the due date, the amount (none when the slip leaves it to the payer) and
// the issuing bank when it is registered, whose layout then cuts the line.
TEST_F(ModalidadeTest, BankSlipLineFillsDueDateAmountAndBank)
{
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.FORNECEDOR SET CODIGO_BANCO = NULL WHERE CODIGO_FORNECEDOR = 102"));
    struct Caso {
        QString linha;
        QVariant banco;      // null: the slip's bank is not registered
        QVariant tipoCodBar; // the registered bank's default layout
        QVariant valor;      // null: left for the clerk
        QDate vencimento;
    } casos[] = {
        {kLinha, 237, 1, 3700.0, {}},
        // A registered bank without slip layouts.
        {QStringLiteral("10491234566789012345767890123457116920000123456"), 104, QVariant(), 1234.56, QDate(2027, 1, 15)},
        {QStringLiteral("10491234566789012345767890123457116920000000000"), 104, QVariant(), QVariant(), QDate(2027, 1, 15)},
        {QStringLiteral("99991234596789012345767890123457116920000005000"), QVariant(), QVariant(), 50.0, QDate(2027, 1, 15)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linha.toStdString());
        ApagaLinhas();
        rows->Abre(kTitulo);
        NovaLinha([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
            Banco(QStringLiteral("237"));
            Forma(QStringLiteral("Pagamento de Títulos de Outros Bancos"));
            ASSERT_EQ(f.pgFormaLancamento->ActivePage(), f.abas[SubAba::Boleto]);
            ASSERT_TRUE(f.MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").IsNull());
            QTest::mouseClick(f.rgTipoLayout->ItemButton(1), Qt::LeftButton);
            Digita(&f, QStringLiteral("edtCodBar"), c.linha);
            Sai();
            const data::Field& vencimento = f.MainTable->FieldByName(u"DATA_VENCIMENTO_BOLETO");
            ASSERT_FALSE(vencimento.IsNull());
            if (c.vencimento.isValid()) {
                EXPECT_EQ(vencimento.AsDateTime().date(), c.vencimento);
            }
            EXPECT_EQ(f.MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").Value().isNull(), c.banco.isNull());
            if (!c.banco.isNull()) {
                EXPECT_EQ(f.MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").AsFloat(), c.banco.toDouble());
                EXPECT_FALSE(f.lblBancoBoleto->Caption().isEmpty()) << "the bank's name is shown";
            }
            EXPECT_EQ(f.MainTable->FieldByName(u"ID_TIPO_CODBAR").Value().isNull(), c.tipoCodBar.isNull());
            if (!c.tipoCodBar.isNull()) {
                EXPECT_EQ(f.MainTable->FieldByName(u"ID_TIPO_CODBAR").AsFloat(), c.tipoCodBar.toDouble());
                EXPECT_EQ(f.MainTable->FieldByName(u"CAMPO_LIVRE").AsString(), u"3381260007827139500006330")
                    << "the bank's layout cut the line";
            }
            EXPECT_EQ(f.MainTable->FieldByName(u"VALOR_DOCUMENTO").IsNull(), c.valor.isNull());
            if (!c.valor.isNull()) {
                EXPECT_DOUBLE_EQ(f.MainTable->FieldByName(u"VALOR_DOCUMENTO").AsFloat(), c.valor.toDouble());
            }
            dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
            f.Close();
        });
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ModalidadeTest, TaxSlipIsDecomposedIntoItsFourBlocks)
{
    NovaLinha([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        Banco(QStringLiteral("237"));
        Forma(QStringLiteral("Pagamento de Contas e Tributos com Código de Barras\t"));
        EXPECT_EQ(f.pgFormaLancamento->ActivePage(), f.abas[SubAba::ContasCodigoBarras]);
        // Typed as its line, block by block; the bar code follows.
        f.rgTipoLayoutTributos->SetItemIndex(1);
        dialogs.Expect(QStringLiteral("Dígito Verificardo não confere"));
        Digita(&f, QStringLiteral("edtLinDig1"), QStringLiteral("868200000099"));
        Sai();
        const char* blocos[] = {"868200000098", "876512345679", "820260110006", "000000000000"};
        for (int i = 0; i < 4; ++i) {
            Digita(&f, QStringLiteral("edtLinDig%1").arg(i + 1), QString::fromLatin1(blocos[i]));
            Sai();
        }
        EXPECT_EQ(f.MainTable->FieldByName(u"CODIGO_BARRA_BOLETO").AsString(), u"86820000009876512345678202601100000000000000");
        EXPECT_EQ(f.MainTable->FieldByName(u"LINHA_DIGITAVEL_BOLETO").AsString(),
                  u"868200000098876512345679820260110006000000000000");
        EXPECT_EQ(f.MainTable->FieldByName(u"LINHA_DIGITAVEL_BLOCO2").AsString(), u"876512345679");
        EXPECT_DOUBLE_EQ(f.MainTable->FieldByName(u"VALOR").AsFloat(), 987.65);
        EXPECT_EQ(f.MainTable->FieldByName(u"DATA_VENCIMENTO_BOLETO").AsDateTime().date(), QDate(2026, 1, 10));
        EXPECT_TRUE(f.edtDataVencimentoTributo->ReadOnly()) << "the code brought the due date";
        FavorecidoValido(&f);
        dialogs.Expect(QStringLiteral("obrigatório o preenchimento da data pagamento"));
        ClickButton(&f, QStringLiteral("B_Grava"));
        EXPECT_EQ(f.MainTable->State(), data::dsInsert);
        f.MainTable->FieldByName(u"DATA_PAGAMENTO_BOLETO").SetAsDateTime(QDateTime(QDate(2026, 1, 9), QTime()));
        ui::testing::Screenshot(&f, QStringLiteral("modalidade_tributo_codigo_barras"));
        ClickButton(&f, QStringLiteral("B_Grava"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Gravado("MODALIDADE_PAGAMENTO").toString(), u"11");
    EXPECT_DOUBLE_EQ(Gravado("VALOR").toDouble(), 987.65);
    EXPECT_EQ(Gravado("CODIGO_BANCO").toDouble(), 237) << "Bradesco CNAB 240 defaults the slip's bank";
}

// Sicoob's credit says which debit pays it; other banks have no such choice.
TEST_F(ModalidadeTest, SicoobCreditShowsItsPaymentIndicator)
{
    NovaLinha([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        Banco(QStringLiteral("756"));
        Forma(QStringLiteral("CRÉDITO EM CONTA CORRENTE"));
        EXPECT_TRUE(f.rgIndicativoFormaPagamento->isVisibleTo(&f));
        EXPECT_EQ(f.rgIndicativoFormaPagamento->Items(),
                  QStringList({"Débito em Conta Corrente", "Débito Empréstimo/Financiamento", "Débito Cartão de Crédito"}));
        EXPECT_EQ(f.MainTable->FieldByName(u"INDICATIVO_FORMA_PAGAMENTO").AsString(), u"01") << "the kind's default";
        QTest::mouseClick(f.rgIndicativoFormaPagamento->ItemButton(1), Qt::LeftButton);
        EXPECT_EQ(f.MainTable->FieldByName(u"INDICATIVO_FORMA_PAGAMENTO").AsString(), u"02");
        EXPECT_FALSE(f.rgSafraTipoDocumento->isVisibleTo(&f));
        Banco(QStringLiteral("237"));
        EXPECT_FALSE(f.rgIndicativoFormaPagamento->isVisibleTo(&f));
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// Banrisul pays a PIX by a key or into the account typed: only the fifth
// key type, "Dados Bancários", leaves the payee's account open.
TEST_F(ModalidadeTest, BanrisulPixTakesTheAccountOnlyForDadosBancarios)
{
    NovaLinha([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        Banco(QStringLiteral("41"));
        Forma(QStringLiteral("TRANSFERÊNCIAS VIA PIX"));
        ASSERT_EQ(f.rgTipoChave->Items().size(), 5);
        EXPECT_EQ(f.rgTipoChave->Items().last(), QStringLiteral("Dados Bancários"));
        f.rgTipoChave->SetItemIndex(0);
        EXPECT_TRUE(f.dbCcForn->ReadOnly()) << "a key names its own account";
        f.rgTipoChave->SetItemIndex(4);
        EXPECT_FALSE(f.dbCcForn->ReadOnly());
        EXPECT_FALSE(f.dbAgForn->ReadOnly());
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// A new Banrisul PIX takes the supplier's registered key and drops the
// account proposed for a transfer; paid into the account itself ("Dados
// Bancários"), it keeps the account and its key type.
TEST_F(ModalidadeTest, ANewBanrisulPixStartsFromTheSuppliersKey)
{
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.FORNECEDOR SET TIPO_CHAVE = '02', "
                                        "CHAVE_PIX = 'financeiro@embalagens.com.br' WHERE CODIGO_FORNECEDOR = 102"));
    NovaLinha([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        data::DataSet& linha = *f.MainTable;
        Banco(QStringLiteral("41"));
        Forma(QStringLiteral("CRÉDITO EM CONTA CORRENTE"));
        EXPECT_EQ(linha.FieldByName(u"CODIGO_BANCO_FORNECEDOR").AsInteger(), 237) << "the supplier's account first";
        Forma(QStringLiteral("TRANSFERÊNCIAS VIA PIX"));
        EXPECT_EQ(linha.FieldByName(u"CHAVE_PIX").AsString(), u"financeiro@embalagens.com.br");
        EXPECT_EQ(linha.FieldByName(u"TIPO_CHAVE").AsString(), u"02");
        EXPECT_TRUE(linha.FieldByName(u"CONTA_CORRENTE_FORNECEDOR").IsNull()) << "a key names its own account";
        EXPECT_EQ(linha.FieldByName(u"CODIGO_COMPENSACAO").AsString(), u"009");
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        f.Close();
    });
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.FORNECEDOR SET TIPO_CHAVE = '05', CHAVE_PIX = NULL "
                                        "WHERE CODIGO_FORNECEDOR = 102"));
    rows->Abre(kTitulo);
    NovaLinha([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        data::DataSet& linha = *f.MainTable;
        Banco(QStringLiteral("41"));
        Forma(QStringLiteral("CRÉDITO EM CONTA CORRENTE"));
        linha.FieldByName(u"TIPO_CHAVE").SetAsString(kChaveDadosBancarios);
        Forma(QStringLiteral("TRANSFERÊNCIAS VIA PIX"));
        EXPECT_EQ(linha.FieldByName(u"TIPO_CHAVE").AsString(), kChaveDadosBancarios);
        EXPECT_EQ(linha.FieldByName(u"CODIGO_BANCO_FORNECEDOR").AsInteger(), 237) << "paid into the account itself";
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The payee's account is named in full on the credit sub-tab, and each
// caption of its first row clears the next one and the tab's edge.
TEST_F(ModalidadeTest, TheCreditSubTabNamesThePayeesAccountInCaptionsThatClearEachOther)
{
    NovaLinha([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        Banco(QStringLiteral("1"));
        Forma(QStringLiteral("Crédito em Conta Corrente"));
        ui::TabSheet* aba = f.abas[SubAba::Credito];
        ASSERT_EQ(f.pgFormaLancamento->ActivePage(), aba);
        const auto legenda = [&](const char* campo) {
            return ui::testing::Find<ui::Label>(aba, QStringLiteral("lb_") + QLatin1String(campo));
        };
        EXPECT_EQ(legenda("dbeCodBancoForn")->Caption(), QStringLiteral("Banco do Fornecedor"));
        EXPECT_EQ(legenda("dbAgForn")->Caption(), QStringLiteral("Agência do Fornecedor"));
        EXPECT_EQ(legenda("dbCcForn")->Caption(), QStringLiteral("Conta Corrente Fornecedor"));
        // Every caption at once, as a bank showing the two code edits has them.
        int fim = 0;
        QString anterior;
        for (const char* campo : {"dbeCodBancoForn", "dbAgForn", "dbDigAgForn", "dbCcForn", "dbDigCcForn",
                                  "dbeCamaraCompensacao", "dbeFinalidade"}) {
            ui::Label* l = legenda(campo);
            EXPECT_GT(l->x(), fim) << l->Caption().toStdString() << " runs into " << anterior.toStdString();
            fim = l->x() + l->fontMetrics().horizontalAdvance(l->Caption());
            anterior = l->Caption();
        }
        EXPECT_LT(fim, aba->width()) << "the last caption is cut by the tab's edge";
        EXPECT_LE(f.lblBancoCredito->x() + f.lblBancoCredito->width(), legenda("dbAgForn")->x())
            << "the bank's name stays clear of the agency";
        EXPECT_GE(f.B_AtualizaCadForn->width(), f.B_AtualizaCadForn->sizeHint().width()) << "the tool bar's caption whole";
        ui::testing::Screenshot(&f, QStringLiteral("modalidade_credito_legendas"));
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The layout choice decides what is typed; the clear buttons start the bill
// again, emptying the edits and what the row took from them.
TEST_F(ModalidadeTest, TheCollectionLayoutAndItsClearButtons)
{
    NovaLinha([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        Banco(QStringLiteral("237"));
        Forma(QStringLiteral("Pagamento de Contas e Tributos com Código de Barras\t"));
        EXPECT_FALSE(f.edtCodBarraTributo->ReadOnly());
        EXPECT_TRUE(f.edtLinDig[0]->ReadOnly()) << "the bar code is typed first";
        Digita(&f, QStringLiteral("edtCodBarraTributo"), QStringLiteral("86820000009876512345678202601100000000000000"));
        Sai();
        EXPECT_EQ(f.MainTable->FieldByName(u"LINHA_DIGITAVEL_BLOCO1").AsString(), u"868200000098");
        f.rgTipoLayoutTributos->SetItemIndex(1);
        EXPECT_TRUE(f.edtCodBarraTributo->ReadOnly());
        EXPECT_FALSE(f.edtLinDig[3]->ReadOnly());
        EXPECT_TRUE(f.edtDataVencimentoTributo->ReadOnly()) << "the code carries its due date";
        ClickButton(&f, QStringLiteral("btnLimpaLinhaTributo"));
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(f.edtLinDig[i]->Text().isEmpty()) << i;
        EXPECT_TRUE(f.MainTable->FieldByName(u"LINHA_DIGITAVEL_BOLETO").IsNull());
        EXPECT_TRUE(f.MainTable->FieldByName(u"LINHA_DIGITAVEL_BLOCO2").IsNull());
        ClickButton(&f, QStringLiteral("btnLimpaCodBarraTributo"));
        EXPECT_TRUE(f.edtCodBarraTributo->Text().isEmpty());
        EXPECT_TRUE(f.MainTable->FieldByName(u"CODIGO_BARRA_BOLETO").IsNull());
        f.rgTipoLayoutTributos->SetItemIndex(0);
        EXPECT_FALSE(f.edtDataVencimentoTributo->ReadOnly()) << "without a code the due date is typed";
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The INSS payment code is looked up as it is left: a known code brings its
// parameter and name, an unknown one is told and leaves nothing behind; on
// the HSBC credit sub-tab an unknown code changes nothing.
TEST_F(ModalidadeTest, TheInssPaymentCodeAndTheGpsList)
{
    NovaLinha([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        data::Query& m = *f.MainTable;
        Banco(QStringLiteral("341"));
        EXPECT_TRUE(f.dbtCodigoPagamento->isVisibleTo(f.abas[SubAba::Tributo]));
        EXPECT_FALSE(f.psqTipoDocUnb->isVisibleTo(f.abas[SubAba::Tributo])) << "Unibanco's only";
        m.FieldByName(u"CODIGO_PARAMETRO_PAG_INSS").SetValue(2100);
        f.dbtCodigoPagamento->OnExit();
        EXPECT_EQ(m.FieldByName(u"ID_PARAMETRO_PAGAMENTO_INSS").AsInteger(), 1);
        EXPECT_EQ(m.FieldByName(u"DESCRICAO_PARAMETRO_PAG_INSS").AsString(), u"Empresas em Geral CNPJ");
        m.FieldByName(u"CODIGO_PARAMETRO_PAG_INSS").SetValue(1234);
        dialogs.Expect(QStringLiteral("Atenção! \rCódigo de Pagamento não localizado!"));
        f.dbtCodigoPagamento->OnExit();
        EXPECT_TRUE(m.FieldByName(u"ID_PARAMETRO_PAGAMENTO_INSS").IsNull());
        EXPECT_TRUE(m.FieldByName(u"DESCRICAO_PARAMETRO_PAG_INSS").IsNull());
        EXPECT_EQ(m.FieldByName(u"CODIGO_PARAMETRO_PAG_INSS").AsInteger(), 1234) << "kept to be corrected";
        // Itaú numbers CNPJ 2; Banco do Brasil 1.
        EXPECT_EQ(f.rgTipoContribuinte->ValueOf(0), u"2");
        Banco(QStringLiteral("1"));
        EXPECT_EQ(f.rgTipoContribuinte->ValueOf(0), u"1");
        EXPECT_FALSE(f.dbtCodigoPagamento->isVisibleTo(f.abas[SubAba::Tributo]));
        m.FieldByName(u"CODIGO_PARAMETRO_PAG_INSS").SetValue(2631);
        f.dbeInss->OnExit();
        EXPECT_EQ(m.FieldByName(u"ID_PARAMETRO_PAGAMENTO_INSS").AsInteger(), 2);
        m.FieldByName(u"CODIGO_PARAMETRO_PAG_INSS").SetValue(1234);
        f.dbeInss->OnExit();
        EXPECT_EQ(m.FieldByName(u"ID_PARAMETRO_PAGAMENTO_INSS").AsInteger(), 2) << "HSBC: nothing changes";
        // Sicoob's purposes are its own list, not the fixed choices.
        EXPECT_TRUE(f.rgFinalidadeTributo->isVisibleTo(f.abas[SubAba::Tributo]));
        Banco(QStringLiteral("756"));
        EXPECT_FALSE(f.rgFinalidadeTributo->isVisibleTo(f.abas[SubAba::Tributo]));
        EXPECT_TRUE(f.cbFinalidadeTributo->isVisibleTo(f.abas[SubAba::Tributo]));
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        f.Close();
    });
    // The GPS codes the Unibanco searches list, by the kind of identifier.
    data::Query gps;
    gps.SetDatabaseName(core::AliasBanco());
    gps.SQL().SetText(form->SQL_TipoDocUnb);
    gps.Open();
    int linhas = 0;
    QString tipoDe2100, anterior;
    for (; !gps.Eof(); gps.Next(), ++linhas) {
        const QString tipo = gps.Fields(2).AsString();
        EXPECT_LE(anterior, tipo);
        anterior = tipo;
        if (gps.Fields(0).AsInteger() == 2100)
            tipoDe2100 = tipo;
    }
    EXPECT_EQ(linhas, 76);
    EXPECT_EQ(tipoDe2100, u"3");
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ModalidadeTest, ACollectionDueDateBeforeThePayablesEmissionIsNoDueDate)
{
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_PAGAR SET DATA_EMISSAO = TO_DATE('11/01/2026', 'DD/MM/YYYY') "
                                        "WHERE SEQUENCIAL_TITULO_PAGAR = 21"));
    auto* emitidoDepois = ui::Form::Create<TF_Titulo_Pagar_Detalhe_Modalidade>(nullptr, LeTituloPagar(kTitulo));
    ui::testing::WhileModal([&] {
        TF_Titulo_Pagar_Detalhe_Modalidade& f = *emitidoDepois;
        Digita(&f, QStringLiteral("DBEdit2"), QStringLiteral("237"));
        ui::FocusControl(f.DBEdit1);
        Forma(f, QStringLiteral("Pagamento de Contas e Tributos com Código de Barras\t"));
        Digita(&f, QStringLiteral("edtCodBarraTributo"), QStringLiteral("86820000009876512345678202601100000000000000"));
        ui::FocusControl(f.DBEdit1);
        EXPECT_DOUBLE_EQ(f.MainTable->FieldByName(u"VALOR").AsFloat(), 987.65);
        EXPECT_TRUE(f.MainTable->FieldByName(u"DATA_VENCIMENTO_BOLETO").IsNull()) << "10/01/2026 is before the emission";
        EXPECT_FALSE(f.edtDataVencimentoTributo->ReadOnly()) << "the user types the due date";
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        f.Close();
    });
    emitidoDepois->NovoRegistro(*rows);
    emitidoDepois->Free();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ModalidadeTest, HsbcAndRealKindsWriteTheirBankAndPayee)
{
    NovaLinha([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        Banco(QStringLiteral("399"));
        EXPECT_EQ(f.TelaAtual().abaBanco, u"TabHSBC");
        f.MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").Clear();
        Forma(QStringLiteral("DOC - Documento de Crédito"));
        EXPECT_TRUE(f.MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").IsNull()) << "a DOC goes to any bank";
        Forma(QStringLiteral("Crédito Conta Corrente"));
        EXPECT_EQ(f.MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").AsFloat(), 399);
        EXPECT_EQ(f.MainTable->FieldByName(u"BANCO_CREDITO").AsString(), u"HSBC");
        EXPECT_TRUE(f.rgFinalidade->isVisible());
        EXPECT_EQ(f.rgCamaraCompensacao->Items(), (QStringList{QStringLiteral("DOC"), QStringLiteral("TED")}));
        // Another bank's slip cannot be HSBC's own.
        Forma(QStringLiteral("Liquidação de Títulos em Carteira em outros Bancos"));
        EXPECT_TRUE(f.MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").IsNull());
        EXPECT_EQ(f.MainTable->FieldByName(u"FINALIDADE_DOC").AsString(), u"1");

        Banco(QStringLiteral("356"));
        Forma(QStringLiteral("Tributo - DARF Normal"));
        EXPECT_TRUE(f.MainTable->FieldByName(u"RAZAO_SOCIAL_FAVORECIDO").IsNull()) << "a tax has no payee";
        EXPECT_EQ(f.MainTable->FieldByName(u"FINALIDADE_DOC").AsString(), u"22");
        ui::testing::Screenshot(&f, QStringLiteral("modalidade_real_tributo"));
        Forma(QStringLiteral("Tributo - IPVA SP"));
        EXPECT_EQ(f.pgFormaLancamento->ActivePage(), f.abas[SubAba::Ipva]);
        ASSERT_EQ(f.rgParcelaIpva->Items().size(), 8) << "Real has no DPVAT choice";
        f.rgParcelaIpva->ItemButton(2)->click();
        EXPECT_EQ(f.MainTable->FieldByName(u"NUMERO_PARCELA_NOTIFICACAO").AsString(), u"3") << "instalment 1";
        ui::testing::Screenshot(&f, QStringLiteral("modalidade_real_ipva"));
        Forma(QStringLiteral("Crédito em Conta Corrente"));
        EXPECT_EQ(f.MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").AsFloat(), 356);
        ui::testing::Screenshot(&f, QStringLiteral("modalidade_real_credito"));
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ModalidadeTest, PagforDocTedDefaultsAndPayeeBankChecks)
{
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.BANCO SET LEIAUTE_PAGFOR = 'CNAB 400' WHERE CODIGO_BANCO = 237"));
    NovaLinha([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        Banco(QStringLiteral("237"));
        EXPECT_EQ(f.TelaAtual().abaBanco, u"TabBradesco");
        Forma(QStringLiteral("TED STR"));
        EXPECT_TRUE(f.rgTipoDocTed->isVisible());
        EXPECT_TRUE(f.dbeHoraConsulta->isVisible());
        EXPECT_EQ(f.rgTipoConta->Items().size(), 6) << "individual and joint accounts";
        f.MainTable->FieldByName(u"CAMPO_LIVRE").SetAsString(QStringLiteral("X"));
        f.MainTable->FieldByName(u"FINALIDADE_DOC").Clear();
        Digita(&f, QStringLiteral("dbeHoraConsulta"), QString());
        Sai();
        EXPECT_EQ(f.MainTable->FieldByName(u"CAMPO_LIVRE").AsString(), u"C") << "neither C nor D becomes C";
        QTest::mouseClick(f.rgTipoDocTed->ItemButton(1), Qt::LeftButton);
        EXPECT_EQ(f.MainTable->FieldByName(u"CAMPO_LIVRE").AsString(), u"D");
        EXPECT_EQ(f.MainTable->FieldByName(u"FINALIDADE_DOC").AsString(), u"1");
        f.MainTable->FieldByName(u"TIPO_CONTA").SetAsString(QStringLiteral("2"));
        QTest::mouseClick(f.rgFinalidade->ItemButton(1), Qt::LeftButton);
        EXPECT_EQ(f.MainTable->FieldByName(u"FINALIDADE_DOC").AsString(), u"2");
        EXPECT_EQ(f.MainTable->FieldByName(u"TIPO_CONTA").AsString(), u"01") << "an old account type becomes an individual account";
        ui::testing::Screenshot(&f, QStringLiteral("modalidade_pagfor_ted"));
        Forma(QStringLiteral("Cheque OP - Ordem Pagamento"));
        EXPECT_TRUE(f.DBEdit1->ReadOnly()) << "a cheque's value is the payable's";
        ui::testing::Screenshot(&f, QStringLiteral("modalidade_pagfor_cheque"));
        Forma(QStringLiteral("Rastreamento de Titulo (DDA)"));
        EXPECT_EQ(f.pgFormaLancamento->ActivePage(), f.abas[SubAba::DDA]);
        // A tracked bill of another bank shows its bar-code parts; one of
        // Bradesco's own does not.
        Digita(&f, QStringLiteral("DBEdit115"), QStringLiteral("1"));
        Sai();
        EXPECT_EQ(f.MainTable->FieldByName(u"BANCO_CREDITO").AsString(), u"BANCO DO BRASIL");
        EXPECT_TRUE(f.Panel14->isVisible());
        Digita(&f, QStringLiteral("DBEdit115"), QStringLiteral("237"));
        Sai();
        EXPECT_FALSE(f.Panel14->isVisible());
        f.MainTable->FieldByName(u"TIPO_DOCUMENTO").Clear();
        f.cxDBRadioGroup10->OnExit();
        EXPECT_EQ(f.MainTable->FieldByName(u"TIPO_DOCUMENTO").AsString(), u"01") << "a plain invoice unless told";
        ui::testing::Screenshot(&f, QStringLiteral("modalidade_pagfor_dda"));

        // Banco do Brasil: an account at the paying bank itself goes without a clearing chamber.
        Banco(QStringLiteral("1"));
        Forma(QStringLiteral("DOC/TED - Documento de Crédito"));
        f.MainTable->FieldByName(u"CODIGO_COMPENSACAO").SetAsString(QStringLiteral("700"));
        Digita(&f, QStringLiteral("dbeCodBancoForn"), QStringLiteral("237"));
        Sai();
        EXPECT_EQ(f.MainTable->FieldByName(u"CODIGO_COMPENSACAO").AsString(), u"700");
        Digita(&f, QStringLiteral("dbeCodBancoForn"), QStringLiteral("1"));
        Sai();
        EXPECT_TRUE(f.MainTable->FieldByName(u"CODIGO_COMPENSACAO").IsNull());
        // Sicoob refuses a bank that is not registered, and keeps the focus.
        Banco(QStringLiteral("756"));
        Forma(QStringLiteral("CRÉDITO EM CONTA CORRENTE"));
        EXPECT_TRUE(f.finalidadeDoc.combo->isVisible()) << "Sicoob's purposes are data";
        EXPECT_GT(f.finalidadeDoc.combo->Items().size(), 0);
        dialogs.Expect(QStringLiteral("Banco do Fornecedor não Localizado! Por favor, verifique!"));
        Digita(&f, QStringLiteral("dbeCodBancoForn"), QStringLiteral("998"));
        Sai();
        EXPECT_EQ(QApplication::focusWidget(), f.dbeCodBancoForn);
        EXPECT_TRUE(f.MainTable->FieldByName(u"BANCO_CREDITO").IsNull());
        Digita(&f, QStringLiteral("dbeCodBancoForn"), QString());
        Sai();
        // A Sicoob GPS carries no reference number and no payment code;
        // Banrisul's federal tax carries both.
        Forma(QStringLiteral("TRIBUTO - GPS"));
        EXPECT_FALSE(f.dbeReferencia->isVisibleTo(&f));
        EXPECT_FALSE(f.dbtCodigoPagamento->isVisibleTo(&f));
        Banco(QStringLiteral("41"));
        Forma(QStringLiteral("TRIBUTO - DARF NORMAL"));
        EXPECT_TRUE(f.dbeReferencia->isVisibleTo(&f));
        EXPECT_TRUE(f.dbtCodigoPagamento->isVisibleTo(&f));
        // Sicredi names its slip sub-tab; the next bank shows the usual name again.
        Banco(QStringLiteral("748"));
        Forma(QStringLiteral("LIQUIDAÇÃO DE TÍTULOS SICREDI"));
        EXPECT_EQ(f.abas[SubAba::Boleto]->Caption(), QStringLiteral("Liquidação de Títulos Sicredi"));
        Banco(QStringLiteral("756"));
        Forma(QStringLiteral("PAGAMENTO DE TÍTULOS DE OUTROS BANCOS"));
        EXPECT_EQ(f.abas[SubAba::Boleto]->Caption(), QStringLiteral("Liquidação de Títulos em Carteira de Cobrança"));
        // Citibank shows the branch's name.
        Banco(QStringLiteral("745"));
        Forma(QStringLiteral("DOC COMPE"));
        Digita(&f, QStringLiteral("dbeFilialCitiBank"), QStringLiteral("010"));
        Sai();
        EXPECT_EQ(f.lblFilialCitiBank->Caption(), u"CURITUBA");
        Digita(&f, QStringLiteral("dbeFilialCitiBank"), QStringLiteral("002"));
        Sai();
        EXPECT_TRUE(f.lblFilialCitiBank->Caption().isEmpty());
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ModalidadeTest, TheSupplierTakesTheRowsAccountAfterTheQuestion)
{
    NovaLinha([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        Banco(QStringLiteral("1"));
        Forma(QStringLiteral("DOC/TED - Documento de Crédito"));
        f.MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").SetAsInteger(341);
        f.MainTable->FieldByName(u"CODIGO_AGENCIA_FORNECEDOR").SetAsString(QStringLiteral("1234"));
        f.MainTable->FieldByName(u"CONTA_CORRENTE_FORNECEDOR").SetAsString(QStringLiteral("56789"));
        dialogs.Expect(QStringLiteral("Confirma a atualização"), ui::mrNo);
        ClickButton(&f, QStringLiteral("B_AtualizaCadForn"));
        dialogs.Expect(QStringLiteral("Confirma a atualização"), ui::mrYes);
        dialogs.Expect(QStringLiteral("Dados atualizados!"));
        ClickButton(&f, QStringLiteral("B_AtualizaCadForn"));
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    data::Params none;
    const auto fornecedor = standIn.Db().SelectRow(
        QStringLiteral("SELECT CODIGO_BANCO, CONTA_CORRENTE_FORNECEDOR FROM VORNA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = 102"), none);
    ASSERT_EQ(fornecedor.size(), 2u);
    EXPECT_EQ(fornecedor[0].toInt(), 341);
    EXPECT_EQ(fornecedor[1].toString(), u"56789");
}

TEST_F(ModalidadeTest, ReaderPortSettingsLastForThisShowingOnly)
{
    NovaLinha([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        ui::testing::WhileModal([&] {
            auto* dialogo = dynamic_cast<TF_Configura_Leitor*>(QApplication::activeModalWidget());
            ASSERT_NE(dialogo, nullptr);
            dialogo->cbVelocidade->SetText(QStringLiteral("19200"));
            dialogo->cbParidade->SetText(QStringLiteral("Par"));
            ui::testing::Screenshot(dialogo, QStringLiteral("configura_leitor"));
            ClickButton(dialogo, QStringLiteral("B_OK"));
        });
        ClickButton(&f, QStringLiteral("B_Leitor"));
        EXPECT_EQ(f.Leitor().Configuracao().velocidade, 19200);
        EXPECT_EQ(f.Leitor().Configuracao().paridade, QSerialPort::EvenParity);
        EXPECT_EQ(f.lblLeitor->Caption(), u"Leitor CodBar desativado") << "the designed port does not exist here";
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ModalidadeTest, PixKeyOfEachTypeIsCheckedAndStored)
{
    struct Caso {
        const char* tipo;
        QString digitado;
        QString armazenado;
        const char* tela;
    } casos[] = {
        {"Telefone", QStringLiteral("11987654321"), QStringLiteral("+5511987654321"), "modalidade_pix_telefone"},
        {"E-mail", QStringLiteral("Financeiro@Fornecedor.com.br"), QStringLiteral("financeiro@fornecedor.com.br"),
         "modalidade_pix_email"},
        {"CPF/CNPJ", QStringLiteral("11222333000181"), QStringLiteral("11222333000181"), "modalidade_pix_cnpj"},
        {"Chave Aleatória", QStringLiteral("7d9f0335-8dcc-4054-9bf9-0dbd61d36906"),
         QStringLiteral("7d9f0335-8dcc-4054-9bf9-0dbd61d36906"), "modalidade_pix_aleatoria"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        ApagaLinhas();
        rows->Abre(kTitulo);
        NovaLinha([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
            Banco(QStringLiteral("341"));
            Forma(QStringLiteral("PIX TRANSFERÊNCIA"));
            EXPECT_EQ(f.pgFormaLancamento->ActivePage(), f.abas[SubAba::Pix]);
            EXPECT_TRUE(f.MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").IsNull()) << "a PIX row keeps no account";
            QTest::mouseClick(f.rgTipoChave->ItemButton(f.rgTipoChave->Items().indexOf(QString::fromUtf8(c.tipo))),
                              Qt::LeftButton);
            Digita(&f, QStringLiteral("memoChave"), c.digitado);
            Sai();
            EXPECT_EQ(f.MainTable->FieldByName(u"CHAVE_PIX").AsString(), c.armazenado);
            ui::testing::Screenshot(&f, QString::fromLatin1(c.tela));
            FavorecidoValido(&f);
            ClickButton(&f, QStringLiteral("B_Grava"));
        });
        EXPECT_EQ(Gravado("CHAVE_PIX").toString(), c.armazenado);
        EXPECT_EQ(Gravado("FINALIDADE_DOC").toString(), u"20");
    }
    // A key that is not one is refused where it is typed.
    ApagaLinhas();
    rows->Abre(kTitulo);
    NovaLinha([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        Banco(QStringLiteral("341"));
        Forma(QStringLiteral("PIX TRANSFERÊNCIA"));
        QTest::mouseClick(f.rgTipoChave->ItemButton(2), Qt::LeftButton);
        dialogs.Expect(QStringLiteral("dígito verificador inválido"));
        Digita(&f, QStringLiteral("memoChave"), QStringLiteral("11222333000182"));
        Sai();
        EXPECT_EQ(QApplication::focusWidget(), f.memoChave);
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        f.Close();
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// What the clerk types after a refused key is what is checked and stored,
// whether he saves with the button or answers the question of leaving; and
// on Itaú a new key type starts a new key.
TEST_F(ModalidadeTest, PixKeyRefusedOnSavingIsCorrectedAsTyped)
{
    struct Caso {
        const char* tipo;
        QString codigo;
        QString digitado;
        QString armazenado;
        bool saindo;
    } casos[] = {
        {"Telefone", kChaveTelefone, QStringLiteral("11987654321"), QStringLiteral("+5511987654321"), false},
        {"Telefone", kChaveTelefone, QStringLiteral("+5511987654321"), QStringLiteral("+5511987654321"), true},
        {"E-mail", kChaveEmail, QStringLiteral("Financeiro@Fornecedor.com.br"), QStringLiteral("financeiro@fornecedor.com.br"),
         false},
        {"CPF/CNPJ", kChaveCpfCnpj, QStringLiteral("11222333000181"), QStringLiteral("11222333000181"), true},
        {"CPF/CNPJ", kChaveCpfCnpj, QStringLiteral("529.982.247-25"), QStringLiteral("52998224725"), false},
        {"Chave Aleatória", kChaveAleatoria, QStringLiteral("7D9F0335-8DCC-4054-9BF9-0DBD61D36906"),
         QStringLiteral("7d9f0335-8dcc-4054-9bf9-0dbd61d36906"), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.digitado.toStdString());
        ApagaLinhas();
        rows->Abre(kTitulo);
        NovaLinha([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
            Banco(QStringLiteral("341"));
            Forma(QStringLiteral("PIX TRANSFERÊNCIA"));
            FavorecidoValido(&f);
            QTest::mouseClick(f.rgTipoChave->ItemButton(f.rgTipoChave->Items().indexOf(QStringLiteral("CPF/CNPJ"))),
                              Qt::LeftButton);
            Digita(&f, QStringLiteral("memoChave"), QStringLiteral("11222333000182"));
            dialogs.Expect(QStringLiteral("dígito verificador inválido"));
            ClickButton(&f, QStringLiteral("B_Grava"));
            ASSERT_TRUE(f.isVisible()) << "the refused key keeps the form open";
            EXPECT_EQ(QApplication::focusWidget(), f.memoChave);

            // Straight from the refused key to its type: no second refusal.
            QTest::mouseClick(f.rgTipoChave->ItemButton(f.rgTipoChave->Items().indexOf(QString::fromUtf8(c.tipo))),
                              Qt::LeftButton);
            EXPECT_EQ(f.MainTable->FieldByName(u"TIPO_CHAVE").AsString(), c.codigo);
            if (c.codigo != kChaveCpfCnpj) {
                EXPECT_TRUE(f.memoChave->Text().isEmpty()) << "an Itaú key of another type is typed again";
            }
            Digita(&f, QStringLiteral("memoChave"), c.digitado);
            if (c.saindo) {
                dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrYes);
                f.Close();
            } else {
                ClickButton(&f, QStringLiteral("B_Grava"));
            }
        });
        EXPECT_EQ(Gravado("TIPO_CHAVE").toString(), c.codigo);
        EXPECT_EQ(Gravado("CHAVE_PIX").toString(), c.armazenado);
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// Modifica of a saved key: the key typed over it, or under another type, is
// the one checked and stored, even when the clerk saves without leaving it.
TEST_F(ModalidadeTest, PixKeyOfASavedRowIsChangedAsTyped)
{
    struct Caso {
        QString tipoSalvo;
        QString chaveSalva;
        const char* novoTipo;  // nullptr: the saved type stays
        QString digitado;
        QString tipoGravado;
        QString chaveGravada;
    } casos[] = {
        {kChaveEmail, QStringLiteral("pagar@fornecedor.com.br"), "CPF/CNPJ", QStringLiteral("11222333000181"),
         kChaveCpfCnpj, QStringLiteral("11222333000181")},
        {kChaveEmail, QStringLiteral("pagar@fornecedor.com.br"), "Telefone", QStringLiteral("21912345678"), kChaveTelefone,
         QStringLiteral("+5521912345678")},
        // Typed over the whole old key, as entering the field selects it.
        {kChaveTelefone, QStringLiteral("+5511987654321"), nullptr, QStringLiteral("21912345678"), kChaveTelefone,
         QStringLiteral("+5521912345678")},
        {kChaveTelefone, QStringLiteral("+5511987654321"), nullptr, QStringLiteral("+5521912345678"), kChaveTelefone,
         QStringLiteral("+5521912345678")},
        {kChaveCpfCnpj, QStringLiteral("11222333000181"), nullptr, QStringLiteral("52998224725"), kChaveCpfCnpj,
         QStringLiteral("52998224725")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE((c.chaveSalva + u' ' + c.digitado).toStdString());
        ApagaLinhas();
        data::Params valores;
        valores.CreateParam(data::ftString, QStringLiteral("TIPO")).SetAsString(c.tipoSalvo);
        valores.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(c.chaveSalva);
        standIn.Db().ExecSQL(QStringLiteral(
            "INSERT INTO VORNA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, "
            "MODALIDADE_PAGAMENTO, CODIGO_BANCO_MODALIDADE, TIPO_CHAVE, CHAVE_PIX, FINALIDADE_DOC, CNPJ_CPF_FAVORECIDO, "
            "TIPO_PESSOA_FAVORECIDO) VALUES (900, 21, 100, '45', 341, :TIPO, :CHAVE, '20', '11222333000181', 'J')"),
            valores);
        rows->Abre(kTitulo);
        ui::testing::WhileModal([&] {
            auto& f = *form;
            if (c.novoTipo)
                QTest::mouseClick(f.rgTipoChave->ItemButton(f.rgTipoChave->Items().indexOf(QString::fromUtf8(c.novoTipo))),
                                  Qt::LeftButton);
            ui::FocusControl(f.memoChave);
            QApplication::processEvents();
            f.memoChave->selectAll();
            QTest::keyClicks(f.memoChave, c.digitado);
            ClickButton(form, QStringLiteral("B_Grava"));
        });
        form->AlteraRegistro(*rows);
        EXPECT_EQ(Gravado("TIPO_CHAVE").toString(), c.tipoGravado);
        EXPECT_EQ(Gravado("CHAVE_PIX").toString(), c.chaveGravada);
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ModalidadeTest, BankWithoutElectronicPaymentsIsRefused)
{
    NovaLinha([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        dialogs.Expect(QStringLiteral("Banco não Localizado! Por favor, verifique!"));
        Banco(QStringLiteral("104"));
        EXPECT_EQ(QApplication::focusWidget(), f.DBEdit2);
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        f.Close();
    });
}

TEST_F(ModalidadeTest, SerialReaderFillsTheSlipFromAPseudoTerminal)
{
    int mestre = -1;
    int escravo = -1;
    char nome[256] = {};
    ASSERT_EQ(openpty(&mestre, &escravo, nome, nullptr, nullptr), 0);
    termios modo{};
    tcgetattr(escravo, &modo);
    cfmakeraw(&modo);
    tcsetattr(escravo, TCSANOW, &modo);
    data::Params params;
    params.CreateParam(data::ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(core::EmpresaAtual());
    params.CreateParam(data::ftString, QStringLiteral("ESTACAO")).SetAsString(core::NomeEstacao().toUpper());
    params.CreateParam(data::ftString, QStringLiteral("PORTA")).SetAsString(QString::fromLatin1(nome));
    standIn.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_PCP.PARAMETRO_BALANCA (CODIGO_EMPRESA, ESTACAO, PORTA_LEITOR, "
                                        "BITS_SEGUNDOS_LEITOR, BITS_DADOS_LEITOR, BITS_PARADA_LEITOR, PARIDADE_LEITOR, "
                                        "CONTROLE_FLUXO_LEITOR) VALUES (:EMPRESA, :ESTACAO, :PORTA, 9600, 8, 1, 'Nenhum', 'Nenhum')"),
                         params);
    NovaLinha([&](TF_Titulo_Pagar_Detalhe_Modalidade& f) {
        EXPECT_EQ(f.lblLeitor->Caption(), u"Leitor CodBar ativado");
        Banco(QStringLiteral("237"));
        Forma(QStringLiteral("Pagamento de Títulos de Outros Bancos"));
        Digita(&f, QStringLiteral("dbtCodBancoBoleto"), QStringLiteral("237"));
        Sai();
        // The reader sends the bar code in two pieces, then CR LF.
        const QByteArray codigo = "23799755200003700003381260007827139500006330";
        ASSERT_EQ(write(mestre, codigo.constData(), 20), 20);
        QTest::qWait(50);
        EXPECT_TRUE(f.edtCodBar->Text().isEmpty()) << "half a reading is no reading";
        const QByteArray resto = codigo.mid(20) + "  \r\n";
        ASSERT_EQ(write(mestre, resto.constData(), resto.size()), resto.size());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.edtCodBar->Text().isEmpty(); }, 3000));
        EXPECT_EQ(f.edtCodBar->Text(), QString::fromLatin1(codigo));
        ui::FocusControl(f.edtCodBar);
        QTest::keyClick(f.edtCodBar, Qt::Key_Return);
        Sai();
        EXPECT_EQ(f.MainTable->FieldByName(u"CODIGO_BARRA_BOLETO").AsString(), QString::fromLatin1(codigo));
        EXPECT_EQ(f.MainTable->FieldByName(u"VALOR_DOCUMENTO").AsFloat(), 3700.0);
        f.MainTable->FieldByName(u"DATA_PAGAMENTO_BOLETO").SetAsDateTime(QDateTime(QDate(2026, 12, 20), QTime()));
        FavorecidoValido(&f);
        ClickButton(&f, QStringLiteral("B_Grava"));
    });
    close(mestre);
    close(escravo);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Gravado("CODIGO_BARRA_BOLETO").toString(), u"23799755200003700003381260007827139500006330");
}

TEST_F(ModalidadeTest, OpeningAStoredRowWritesNothingOfTheSupplierIntoIt)
{
    standIn.Db().ExecSQL(QStringLiteral(
        "INSERT INTO VORNA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, "
        "MODALIDADE_PAGAMENTO, CODIGO_BANCO_MODALIDADE, TIPO_CHAVE, CHAVE_PIX, FINALIDADE_DOC, CNPJ_CPF_FAVORECIDO, "
        "TIPO_PESSOA_FAVORECIDO) VALUES (900, 21, 100, '45', 341, '02', 'pagar@fornecedor.com.br', '20', '11222333000181', 'J')"));
    rows->Abre(kTitulo);
    ui::testing::WhileModal([&] {
        EXPECT_TRUE(form->MainTable->FieldByName(u"CODIGO_BANCO_FORNECEDOR").IsNull());
        EXPECT_EQ(form->pgFormaLancamento->ActivePage(), form->abas[SubAba::Pix]);
        ClickButton(form, QStringLiteral("B_Grava"));
    });
    form->AlteraRegistro(*rows);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_TRUE(Gravado("CODIGO_BANCO_FORNECEDOR").isNull()) << "a PIX row stays without the supplier's account";
    EXPECT_TRUE(Gravado("CONTA_CORRENTE_FORNECEDOR").isNull());
    EXPECT_EQ(Gravado("CHAVE_PIX").toString(), u"pagar@fornecedor.com.br");
}

TEST_F(ModalidadeTest, ChoosingThePayingBankLooksUpThePayeesBank)
{
    // The supplier keeps no bank of its own; of its entity's accounts the
    // first active one is at Itaú.
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.FORNECEDOR SET CODIGO_BANCO = NULL WHERE CODIGO_FORNECEDOR = 102"));
    standIn.Db().ExecSQL(QStringLiteral(
        "INSERT INTO VORNA_FIN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, ID_ENTIDADE_FAVORECIDO, "
        "CODIGO_BANCO, ATIVA) SELECT 9901, ID_ENTIDADE, ID_ENTIDADE, 1, 0 FROM VORNA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = 102"));
    standIn.Db().ExecSQL(QStringLiteral(
        "INSERT INTO VORNA_FIN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, ID_ENTIDADE_FAVORECIDO, "
        "CODIGO_BANCO, ATIVA) SELECT 9902, ID_ENTIDADE, ID_ENTIDADE, 341, 1 FROM VORNA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = 102"));
    standIn.Db().ExecSQL(QStringLiteral(
        "INSERT INTO VORNA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, "
        "MODALIDADE_PAGAMENTO, CODIGO_BANCO_MODALIDADE) VALUES (901, 21, 100, '01', 237)"));
    rows->Abre(kTitulo);
    ui::testing::WhileModal([&] {
        data::Query& m = *form->MainTable;
        Banco(QStringLiteral("237"));
        EXPECT_EQ(m.FieldByName(u"CODIGO_BANCO_FORNECEDOR").AsInteger(), 341);
        EXPECT_EQ(m.FieldByName(u"BANCO_CREDITO").AsString(), NomeDoBanco(341));
        // A stored row being changed takes the looked-up bank again.
        m.FieldByName(u"CODIGO_BANCO_FORNECEDOR").SetValue(1);
        Banco(QStringLiteral("237"));
        EXPECT_EQ(m.FieldByName(u"CODIGO_BANCO_FORNECEDOR").AsInteger(), 341);
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        form->Close();
    });
    form->AlteraRegistro(*rows);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(ModalidadeTest, PaymentMethodsOpenFromThePayableAndKeepItsValue)
{
    ui::testing::WhileModal([&] {
        auto* lista = qobject_cast<ui::Form*>(QApplication::activeModalWidget());
        ASSERT_NE(lista, nullptr);
        // The portfolio amount is what the payment methods leave uncovered.
        const auto carteira = [&] {
            return std::make_pair(ui::testing::Find<ui::Label>(lista, QStringLiteral("txtValorCarteira"))->Caption(),
                                  standIn.Db()
                                      .SelectRow(QStringLiteral("SELECT VALOR_CARTEIRA FROM VORNA_FIN.TITULO_PAGAR "
                                                                "WHERE SEQUENCIAL_TITULO_PAGAR = 21"), {})
                                      .front()
                                      .toDouble());
        };
        EXPECT_EQ(carteira(), std::make_pair(QStringLiteral("3.700,00"), 3700.0)) << "no rows yet";
        ui::testing::WhileModal([&] {
            QWidget* detalhe = QApplication::activeModalWidget();
            Digita(detalhe, QStringLiteral("DBEdit2"), QStringLiteral("1"));
            FavorecidoValido(detalhe);
            ui::FocusControl(ui::testing::Find<QWidget>(detalhe, QStringLiteral("DBEdit1")));
            ClickButton(detalhe, QStringLiteral("B_Grava"));
        });
        ClickButton(lista, QStringLiteral("SpeedButton1"));
        EXPECT_FALSE(ui::testing::Find<QWidget>(lista, QStringLiteral("SpeedButton1"))->isEnabled())
            << "the payable is covered";
        EXPECT_EQ(carteira(), std::make_pair(QStringLiteral("0,00"), 0.0)) << "covered by the row";
        lista->Close();
    });
    MostraLista();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Gravado("CODIGO_BANCO_MODALIDADE").toDouble(), 1);
    EXPECT_DOUBLE_EQ(Gravado("VALOR").toDouble(), 3700.0);
    EXPECT_EQ(Gravado("CODIGO_BANCO_FORNECEDOR").toDouble(), 237) << "the supplier's account";
}

// Payable 21 paid to supplier 101 into the account the payable names for it.
TEST_F(ModalidadeTest, ASeparatePayeeGivesTheRowItsAccountAndLocksIt)
{
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.TITULO_PAGAR SET CODIGO_FAVORECIDO = 101, "
                                        "ID_CONTA_CORRENTE_ENTIDADE = 1 WHERE SEQUENCIAL_TITULO_PAGAR = 21"));
    ui::FormPtr<TF_Titulo_Pagar_Detalhe_Modalidade> f =
        ui::MakeForm<TF_Titulo_Pagar_Detalhe_Modalidade>(nullptr, LeTituloPagar(kTitulo));
    ui::testing::WhileModal([&] {
        Digita(f.get(), QStringLiteral("DBEdit2"), QStringLiteral("1"));
        ui::FocusControl(f->DBEdit1);
        QApplication::processEvents();
        data::DataSet& row = *f->MainTable;
        EXPECT_EQ(row.FieldByName(u"RAZAO_SOCIAL_FAVORECIDO").AsString(), u"Agropecuária Campo Verde Ltda");
        EXPECT_EQ(row.FieldByName(u"CODIGO_BANCO_FORNECEDOR").AsFloat(), 1) << "not the supplier's bank 237";
        EXPECT_EQ(row.FieldByName(u"CODIGO_AGENCIA_FORNECEDOR").AsString(), u"3344");
        EXPECT_EQ(row.FieldByName(u"CONTA_CORRENTE_FORNECEDOR").AsString(), u"55120");
        EXPECT_EQ(row.FieldByName(u"DIGITO_CONTA_FORNECEDOR").AsString(), u"7");
        for (ui::DBEdit* campo : {f->DBEditFavorecido, f->DBEditCnpjCpf, f->dbeCodBancoForn, f->dbAgForn, f->dbCcForn})
            EXPECT_TRUE(campo->ReadOnly()) << campo->objectName().toStdString();
        EXPECT_FALSE(f->B_AtualizaCadForn->isEnabled()) << "the supplier's register is not the payee's";
        ui::testing::Screenshot(f.get(), QStringLiteral("modalidade_favorecido"));
        ClickButton(f.get(), QStringLiteral("B_Grava"));
    });
    f->NovoRegistro(*rows);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(Gravado("CNPJ_CPF_FAVORECIDO").toString(), u"12.345.678/0001-95");
    EXPECT_EQ(Gravado("CODIGO_AGENCIA_FORNECEDOR").toDouble(), 3344);
}

// The stored choices stay on screen, read-only: the chamber and purpose of
// a bank with fixed lists, the purposes of a bank that keeps them as data.
TEST_F(ModalidadeTest, AClosedInvoicesPaymentMethodsAreOnlyLookedAt)
{
    const struct {
        int id;
        int banco;
        const char* compensacao;
        const char* finalidade;
        const char* tela;
    } casos[] = {
        {901, 1, "018", "20", "modalidade_nota_fechada"},
        {902, 756, "700", "07", "modalidade_nota_fechada_sicoob"},
    };
    for (const auto& caso : casos) {
        ApagaLinhas();
        auto linha = ne::test::Valores({{"ID", caso.id},
                                        {"BANCO", caso.banco},
                                        {"COMPENSACAO", QString::fromLatin1(caso.compensacao)},
                                        {"FINALIDADE", QString::fromLatin1(caso.finalidade)}});
        standIn.Db().ExecSQL(QStringLiteral(
            "INSERT INTO VORNA_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, "
            "MODALIDADE_PAGAMENTO, CODIGO_BANCO_MODALIDADE, CODIGO_COMPENSACAO, FINALIDADE_DOC) "
            "VALUES (:ID, 21, 100, '01', :BANCO, :COMPENSACAO, :FINALIDADE)"),
                             linha);
        ui::testing::WhileModal([&] {
            auto* lista = qobject_cast<ui::Form*>(QApplication::activeModalWidget());
            ASSERT_NE(lista, nullptr);
            EXPECT_FALSE(ui::testing::Find<QWidget>(lista, QStringLiteral("SpeedButton1"))->isEnabled());
            EXPECT_FALSE(ui::testing::Find<QWidget>(lista, QStringLiteral("SpeedButton3"))->isEnabled());
            ui::testing::WhileModal([&] {
                auto* detalhe = dynamic_cast<TF_Titulo_Pagar_Detalhe_Modalidade*>(QApplication::activeModalWidget());
                ASSERT_NE(detalhe, nullptr);
                EXPECT_TRUE(detalhe->DBEdit2->ReadOnly());
                EXPECT_FALSE(detalhe->DBEdit2->hasFocus()) << "the bank looks locked like the rest";
                EXPECT_NE(detalhe->DBEdit2->palette().color(QPalette::Base), QColor(Qt::white));
                EXPECT_TRUE(detalhe->DBEdit1->ReadOnly());
                EXPECT_TRUE(detalhe->dbeCodBancoForn->ReadOnly());
                for (const char* botao : {"B_Grava", "B_Novo", "SpeedButton6", "SpeedButton7", "B_AtualizaCadForn", "B_Leitor"})
                    EXPECT_FALSE(ui::testing::Find<QWidget>(detalhe, QString::fromLatin1(botao))->isEnabled()) << botao;
                EXPECT_FALSE(detalhe->cbFormaLancamento->isEnabled());
                ui::DBRadioGroup* camara = detalhe->rgCamaraCompensacao;
                ASSERT_GE(camara->ItemIndex(), 0) << caso.tela;
                EXPECT_TRUE(camara->ItemButton(camara->ItemIndex())->isVisible()) << "the stored chamber on screen";
                EXPECT_FALSE(camara->isEnabled());
                if (detalhe->rgFinalidade->isVisible()) {
                    ASSERT_GE(detalhe->rgFinalidade->ItemIndex(), 0);
                    EXPECT_EQ(detalhe->rgFinalidade->ValueOf(detalhe->rgFinalidade->ItemIndex()), u"20");
                    EXPECT_TRUE(detalhe->rgFinalidade->ItemButton(detalhe->rgFinalidade->ItemIndex())->isVisible());
                    EXPECT_FALSE(detalhe->rgFinalidade->isEnabled());
                } else {
                    EXPECT_EQ(detalhe->finalidadeDoc.combo->Text(), u"Pagamento a Fornecedores") << "the stored purpose by its name";
                    EXPECT_FALSE(detalhe->finalidadeDoc.combo->isEnabled());
                }
                ui::testing::Screenshot(detalhe, QString::fromLatin1(caso.tela));
                detalhe->Close();
            });
            ClickButton(lista, QStringLiteral("SpeedButton2"));
            lista->Close();
        });
        MostraLista(true);
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// A DOC/TED to the same holder takes one of two purposes, kept on the payable.
TEST_F(ModalidadeTest, SameHolderDocTedPurposeGoesToThePayable)
{
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIN.BANCO SET LEIAUTE_PAGFOR = 'CNAB 400' WHERE CODIGO_BANCO = 237"));
    // The payable edit form's row, being edited.
    data::MemTable titulo;
    titulo.AddFieldDef(QStringLiteral("FINALIDADE_DOC"), data::ftString, 2);
    titulo.CreateDataSet();
    titulo.Append();
    titulo.FieldByName(u"FINALIDADE_DOC").SetAsString(QStringLiteral("12"));
    TituloPagar lido = LeTituloPagar(kTitulo);
    lido.finalidadeTitulo = &titulo.FieldByName(u"FINALIDADE_DOC");
    ui::FormPtr<TF_Titulo_Pagar_Detalhe_Modalidade> f = ui::MakeForm<TF_Titulo_Pagar_Detalhe_Modalidade>(nullptr, lido);
    ui::testing::WhileModal([&] {
        Digita(f.get(), QStringLiteral("DBEdit2"), QStringLiteral("237"));
        ui::FocusControl(f->DBEdit1);
        QApplication::processEvents();
        Forma(*f, QStringLiteral("TED STR"));
        EXPECT_FALSE(f->rgFinalidadeTitulo->isVisible());
        EXPECT_TRUE(f->rgFinalidade->isVisible());
        QTest::mouseClick(f->rgTipoDocTed->ItemButton(1), Qt::LeftButton);
        EXPECT_TRUE(f->rgFinalidadeTitulo->isVisible()) << "the short list in place of the full one";
        EXPECT_FALSE(f->rgFinalidade->isVisible());
        EXPECT_EQ(f->rgFinalidadeTitulo->ItemIndex(), 1) << "the payable's purpose shown";
        f->rgFinalidadeTitulo->SetItemIndex(0);
        EXPECT_EQ(titulo.FieldByName(u"FINALIDADE_DOC").AsString(), u"1");
        f->rgTipoDocTed->SetItemIndex(0);
        EXPECT_TRUE(f->rgFinalidade->isVisible());
        EXPECT_FALSE(f->rgFinalidadeTitulo->isVisible());
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        f->Close();
    });
    f->NovoRegistro(*rows);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

} // namespace
} // namespace ne::payments
