// The header of the detail window at the keyboard, as a clerk walks it: the
// first focus and the Tab order, the partner typed by its CNPJ with or
// without the mask, letters in the number and negative totals refused with a
// message naming the field, leaving an untouched new invoice without a
// question, the access key through a reopen and a close, the divergence
// question's default answer and Esc in the divergence list, and a header
// whose captions stand clear of each other on the first New.
#include "bancada_teste.h"
#include "entry_invoice/detail/divergencias_nota.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/workbench/nota_entrada_novo.h"

#include "core/string_utils.h"
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "server/demo_documents.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace ne::entry_invoice {
namespace {

using ui::testing::ClickButton;
using ui::testing::PressKey;
using ui::testing::ReplaceText;
using ui::testing::Screenshot;

class TecladoTest : public ::testing::Test {
protected:
    TecladoTest()
    {
        standIn.Conn().Session().company = 1;
        Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 1, OBRIGATORIO_ORDEM_COMPRA = 0 "
             "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
        bancada = teste::AbreBancada(erros);
    }
    ~TecladoTest() override { teste::FechaBancada(bancada); }

    TF_Nota_Entrada_Detalhe_Novo& Detalhe() { return *F_Nota_Entrada_Detalhe_Novo; }
    void Exec(const char* sql) { standIn.Db().ExecSQL(QString::fromUtf8(sql)); }
    QVariant Scalar(const QString& sql)
    {
        return Scalar(sql, data::Params());
    }
    QVariant Scalar(const QString& sql, const data::Params& params)
    {
        const std::vector<QVariant> row = standIn.Db().SelectRow(sql, params);
        return row.empty() ? QVariant() : row.front();
    }
    QVariant ColunaNota(int chave, const char* coluna)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA")
                          .arg(QString::fromLatin1(coluna)),
                      ne::test::Valores({{"NOTA", chave}}));
    }
    // New from the workbench, `passos` run on the window.
    void Novo(std::function<void(TF_Nota_Entrada_Detalhe_Novo&)> passos)
    {
        ui::testing::WhileModal([this, passos] { passos(Detalhe()); });
        ClickButton(bancada, QStringLiteral("B_Novo"));
    }
    void Altera(int chave, std::function<void(TF_Nota_Entrada_Detalhe_Novo&)> passos)
    {
        teste::ListaNaNota(*bancada, chave);
        ui::testing::WhileModal([this, passos] { passos(Detalhe()); });
        ClickButton(bancada, QStringLiteral("B_Altera"));
    }
    static QString Focado()
    {
        QWidget* w = QApplication::focusWidget();
        // A composite control (a date edit) takes the focus in its inner edit.
        while (w && w->objectName().isEmpty())
            w = w->parentWidget();
        return w ? w->objectName() : QString();
    }
    // Types `texto` into the field with the focus and leaves it with Tab (a
    // date's day, month and year each take one).
    static void DigitaETab(const QString& texto)
    {
        if (!texto.isEmpty()) {
            auto* campo = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            if (campo)
                campo->selectAll();
            QTest::keyClicks(QApplication::focusWidget(), texto);
        }
        const QString saindo = Focado();
        for (int tecla = 0; tecla < 4 && Focado() == saindo; ++tecla) {
            PressKey(nullptr, Qt::Key_Tab);
            QApplication::processEvents();
        }
    }

    test::StandInDb standIn;
    ui::testing::ScriptedDialogs dialogs;
    TF_Nota_Entrada_Novo* bancada = nullptr;
    QStringList erros;
};

// ------------------------------------------------------------ first focus and Tab

TEST_F(TecladoTest, ANewInvoiceStartsInItsFirstFieldAndTabFollowsTheHeaderAsItReads)
{
    Novo([&](TF_Nota_Entrada_Detalhe_Novo& f) {
        Screenshot(&f, QStringLiteral("teclado_primeiro_novo"));
        EXPECT_EQ(Focado(), QStringLiteral("DBEdit5")) << "the company, first field of the header";
        QStringList caminho{Focado()};
        DigitaETab({});
        caminho << Focado();
        DigitaETab(QStringLiteral("1"));  // the category
        for (int i = 0; i < 7; ++i) {
            caminho << Focado();
            DigitaETab({});
        }
        // An empty date keeps the focus; past it, the Tab chain goes on as the header reads.
        for (QWidget* w = QApplication::focusWidget(); caminho.size() < 13; w = w->nextInFocusChain())
            if (auto* c = dynamic_cast<ui::Control*>(w); c && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() &&
                                                         w->isEnabled() && w->objectName() != caminho.back())
                caminho << w->objectName();
        EXPECT_EQ(caminho.join(QStringLiteral(" → ")).toStdString(),
                  QStringLiteral("DBEdit5 → DBEdit28 → DBEdit1 → DBEdtCNPJPessoa → DBEdit31 → DBEdtModeloDocumento → "
                                 "DBEdtEspecie → DBEdtSerie → DBEdit4 → DBDateEdit1 → DBDateEntrada → DBEdit32 → "
                                 "DBEdit_ChaveAcessoNFe")
                      .toStdString());
        Screenshot(&f, QStringLiteral("teclado_categoria_1"));
        // The category typed is a change: leaving asks.
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// ------------------------------------------------------------ leaving untouched

TEST_F(TecladoTest, LeavingAnUntouchedNewInvoiceAsksNothingAndAChangedOneAsks)
{
    Novo([](TF_Nota_Entrada_Detalhe_Novo& f) { ClickButton(&f, QStringLiteral("B_Sair")); });
    EXPECT_EQ(dialogs.Seen().size(), 0u) << "nothing was typed";
    // Twice: the second New on the same window is as untouched as the first.
    Novo([](TF_Nota_Entrada_Detalhe_Novo& f) { PressKey(&f, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.Seen().size(), 0u);

    dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
    Novo([](TF_Nota_Entrada_Detalhe_Novo& f) {
        ReplaceText(&f, QStringLiteral("DBEdit4"), QStringLiteral("4711"));
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    dialogs.VerifyDone();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = 4711")).toInt(), 0);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// ------------------------------------------------------------ partner by CNPJ

// Supplier 101 shares its CNPJ with its old register 104: either way of
// typing it lists both. Supplier 102, given an alphanumeric CNPJ, is found
// bare, masked and in lower case.
TEST_F(TecladoTest, ASupplierIsFoundByItsCnpjTypedWithOrWithoutTheMask)
{
    Exec("UPDATE VORNA_MAT.FORNECEDOR SET CGC = 'XT.9CD.VWJ/0001-72' WHERE CODIGO_FORNECEDOR = 102");
    const QString cnpj = Scalar(QStringLiteral("SELECT CGC FROM VORNA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = 101")).toString();
    ASSERT_FALSE(cnpj.isEmpty());
    struct Caso {
        QString digitado;
        int fornecedor;
        QString cadastrado;
        int listados;
    };
    const QString alfanumerico = QStringLiteral("XT.9CD.VWJ/0001-72");
    for (const Caso& caso : {Caso{cnpj, 101, cnpj, 2}, Caso{core::SomenteNumeros(cnpj), 101, cnpj, 2},
                             Caso{QStringLiteral("XT9CDVWJ000172"), 102, alfanumerico, 0},
                             Caso{alfanumerico, 102, alfanumerico, 0},
                             Caso{QStringLiteral("xt.9cd.vwj/0001-72"), 102, alfanumerico, 0}}) {
        SCOPED_TRACE(caso.digitado.toStdString());
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        Novo([&](TF_Nota_Entrada_Detalhe_Novo& f) {
            ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("1"));
            int listados = 0;
            if (caso.listados > 0)
                teste::QuandoAbrir(forms::F_PesquisaGlobal, [&listados] {
                    forms::TF_PesquisaGlobal& lista = *forms::F_PesquisaGlobal;
                    listados = lista.Query->RecordCount();
                    lista.Query->First();
                    ClickButton(&lista, QStringLiteral("B_OK"));
                });
            ReplaceText(&f, QStringLiteral("DBEdtCNPJPessoa"), caso.digitado);
            PressKey(&f, Qt::Key_Tab);
            QApplication::processEvents();
            EXPECT_EQ(listados, caso.listados);
            EXPECT_EQ(f.MainTable->FieldByName(u"CODIGO_FORNECEDOR").AsInteger(), caso.fornecedor);
            EXPECT_EQ(f.MainTable->FieldByName(u"CGC_FORNECEDOR").AsString(), caso.cadastrado)
                << "the register's own CNPJ";
            ClickButton(&f, QStringLiteral("B_Sair"));
        });
        dialogs.VerifyDone();
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// ------------------------------------------------------------ bad input refused by name

TEST_F(TecladoTest, LettersInTheNumberAndNegativeTotalsAreRefusedNamingTheField)
{
    struct Caso {
        const char* campo;
        const char* digitado;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"DBEdit4", "46002ABC", "\"Número NF\""},
        {"DBEdit26", "-10", "\"ICMS ST\""},
        {"DBEdit6", "-1", "\"Frete\""},
        {"DBEdit7", "12a", "\"Produtos\""},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.campo);
        dialogs.Expect(QString::fromUtf8(caso.mensagem));
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        Novo([&](TF_Nota_Entrada_Detalhe_Novo& f) {
            const QString campo = QString::fromLatin1(caso.campo);
            const data::Field* coluna = ui::testing::Find<ui::DataBound>(&f, campo)->Field();
            ReplaceText(&f, campo, QString::fromUtf8(caso.digitado));
            PressKey(&f, Qt::Key_Tab);
            QApplication::processEvents();
            EXPECT_EQ(Focado(), campo) << "the focus stays in the refused field";
            EXPECT_TRUE(coluna->IsNull() || coluna->AsFloat() >= 0) << "nothing of it was stored";
            ReplaceText(&f, campo, QStringLiteral("1"));
            ClickButton(&f, QStringLiteral("B_Sair"));
        });
        dialogs.VerifyDone();
        ASSERT_FALSE(dialogs.Seen().empty());
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// ------------------------------------------------------------ the access key through reopen and close

class ChaveAcessoTest : public TecladoTest {
protected:
    // A closed invoice of company 1 from supplier 101 on the NF-e model,
    // `importada` or typed, with a valid key, in a category that moves no stock.
    ChaveAcessoTest()
    {
        Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
        uf = Scalar(QStringLiteral("SELECT E.CODIGO_ORGAO_SEFAZ FROM VORNA_MAT.ESTADO E JOIN VORNA_MAT.FORNECEDOR F "
                                   "ON F.UF = E.UF WHERE F.CODIGO_FORNECEDOR = 101"))
                 .toString();
        cnpj = core::SomenteNumeros(Scalar(QStringLiteral("SELECT CGC FROM VORNA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = 101")).toString());
    }
    QString InsereNotaFechada(int chave, int importada)
    {
        teste::InsereNota(standIn.Db(), {.chave = chave,
                                         .fornecedor = 101,
                                         .especie = "NFe",
                                         .total = 100,
                                         .situacao = "F",
                                         .modelo = 55,
                                         .importada = importada});
        const QString guardada = ChaveDa(chave, QStringLiteral("10000%1").arg(chave, 4, 10, QLatin1Char('0')));
        data::Params chaveGuardada = ne::test::Valores({{"CHAVE", guardada}, {"NOTA", chave}});
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE = :CHAVE "
                                            "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                             chaveGuardada);
        return guardada;
    }
    // The key of invoice `chave` (number and series as inserted) with the 9 digits of its code.
    QString ChaveDa(int chave, const QString& codigo)
    {
        const QDate emissao = ColunaNota(chave, "DATA_EMISSAO").toDate();
        const QString base = uf + emissao.toString(QStringLiteral("yyMM")) + cnpj + QStringLiteral("55001") +
                             QStringLiteral("%1").arg(chave, 9, 10, QLatin1Char('0')) + codigo;
        return base + QString::number(server::DigitoChaveAcesso(base));
    }
    QString uf, cnpj;
};

// Demo invoice 3120 and one like it: an imported invoice keeps the key of
// its XML through a reopen and a close, shown all the way and locked, as a
// key typed there would not be stored.
TEST_F(ChaveAcessoTest, AnImportedInvoiceShowsItsStoredKeyThroughAReopenAndAClose)
{
    const QString demo = ColunaNota(2, "CHAVE_ACESSO_NFE").toString();
    ASSERT_EQ(demo.size(), 44);
    Altera(2, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ClickButton(&f, QStringLiteral("b_conferir_nota"));
        ASSERT_EQ(f.Situacao(), QStringLiteral("A"));
        Screenshot(&f, QStringLiteral("teclado_reaberta_3120"));
        EXPECT_EQ(core::SomenteNumeros(f.DBEdit_ChaveAcessoNFe->text()), demo) << "the reopened invoice shows its key";
        EXPECT_FALSE(f.DBEdit_ChaveAcessoNFe->isEnabled()) << "the XML's key is not typed over";
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    EXPECT_EQ(ColunaNota(2, "CHAVE_ACESSO_NFE").toString(), demo);

    const QString guardada = InsereNotaFechada(8951, 1);
    Altera(8951, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ClickButton(&f, QStringLiteral("b_conferir_nota"));
        ASSERT_EQ(f.Situacao(), QStringLiteral("A"));
        EXPECT_EQ(core::SomenteNumeros(f.DBEdit_ChaveAcessoNFe->text()), guardada);
        EXPECT_FALSE(f.DBEdit_ChaveAcessoNFe->isEnabled());
        ClickButton(&f, QStringLiteral("b_conferir_nota"));
        EXPECT_EQ(f.Situacao(), QStringLiteral("F")) << "closed without asking for a key";
        EXPECT_EQ(core::SomenteNumeros(f.DBEdit_ChaveAcessoNFe->text()), guardada);
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(ColunaNota(8951, "CHAVE_ACESSO_NFE").toString(), guardada);
    EXPECT_EQ(ColunaNota(8951, "SITUACAO").toString(), QStringLiteral("F"));
}

// A key typed into an invoice of the clerk's is the one stored by the close;
// a close the key check refuses leaves the row as it was and the window on
// the typed key, still open to be mended.
TEST_F(ChaveAcessoTest, AReopenedInvoiceShowsItsKeyAndTheCloseStoresTheOneTyped)
{
    const int chave = 8950;
    const QString guardada = InsereNotaFechada(chave, 0);
    const QString nova = ChaveDa(chave, QStringLiteral("177777777"));
    QString digitoErrado = nova;
    digitoErrado[43] = QChar(u'0' + (nova[43].digitValue() + 1) % 10);
    dialogs.Expect(QStringLiteral("Chave de Acesso"));
    Altera(chave, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ClickButton(&f, QStringLiteral("b_conferir_nota"));
        ASSERT_EQ(f.Situacao(), QStringLiteral("A"));
        EXPECT_EQ(core::SomenteNumeros(f.DBEdit_ChaveAcessoNFe->text()), guardada) << "the reopened invoice shows its key";
        ASSERT_TRUE(f.DBEdit_ChaveAcessoNFe->isEnabled());

        ReplaceText(&f, QStringLiteral("DBEdit_ChaveAcessoNFe"), digitoErrado);
        ClickButton(&f, QStringLiteral("b_conferir_nota"));
        EXPECT_EQ(f.Situacao(), QStringLiteral("A")) << "the refused close changed nothing";
        EXPECT_EQ(core::SomenteNumeros(f.DBEdit_ChaveAcessoNFe->text()), digitoErrado) << "what was typed stays to be mended";
        EXPECT_EQ(ColunaNota(chave, "CHAVE_ACESSO_NFE").toString(), guardada);
        EXPECT_EQ(ColunaNota(chave, "SITUACAO").toString(), QStringLiteral("A"));

        ReplaceText(&f, QStringLiteral("DBEdit_ChaveAcessoNFe"), nova);
        ClickButton(&f, QStringLiteral("b_conferir_nota"));
        EXPECT_EQ(f.Situacao(), QStringLiteral("F"));
        EXPECT_EQ(core::SomenteNumeros(f.DBEdit_ChaveAcessoNFe->text()), nova);
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(ColunaNota(chave, "CHAVE_ACESSO_NFE").toString(), nova) << "the key typed is the one stored";
    EXPECT_EQ(ColunaNota(chave, "SITUACAO").toString(), QStringLiteral("F"));
}

// ------------------------------------------------------------ divergences

TEST_F(TecladoTest, EscClosesTheDivergenceListAndTheLeavingQuestionDefaultsToNo)
{
    // An open stock purchase without items: its save leaves a mandatory divergence.
    teste::InsereNota(standIn.Db(), {.chave = 8900, .total = 100});
    dialogs.Expect(QStringLiteral("Ainda possue(m) divergência(s) para esta nota. Deseja realmente sair?"), ui::mrNo);
    dialogs.Expect(QStringLiteral("Ainda possue(m) divergência(s) para esta nota. Deseja realmente sair?"), ui::mrYes);
    Altera(8900, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        TF_Consulta_Divergencia_Detalhe_Novo* lista = f.F_Consulta_Divergencia_Detalhe_Novo;
        bool listaAberta = false;
        teste::QuandoAbrir(lista, [&] {
            listaAberta = true;
            Screenshot(lista, QStringLiteral("teclado_divergencias"));
            ui::testing::Activate(lista);
            PressKey(lista, Qt::Key_Escape);
            QApplication::processEvents();
            if (lista->isVisible()) {
                ADD_FAILURE() << "Esc left the list open";
                ClickButton(lista, QStringLiteral("B_Sair"));
            }
        });
        ClickButton(&f, QStringLiteral("B_Grava"));
        EXPECT_TRUE(listaAberta);
        EXPECT_FALSE(lista->isVisible()) << "Esc closed the list";
        ASSERT_TRUE(f.isVisible()) << "No keeps the invoice open";
        ui::testing::Activate(&f);
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    dialogs.VerifyDone();
    int perguntas = 0;
    for (const ui::DialogRequest& pedido : dialogs.Seen())
        if (pedido.text.startsWith(QStringLiteral("Ainda possue(m)"))) {
            ++perguntas;
            EXPECT_EQ(pedido.defaultButton, ui::mrNo) << "a reflexive Enter stays on the invoice";
        }
    EXPECT_EQ(perguntas, 2);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// ------------------------------------------------------------ layout

// No two captions of the header overlap, and each is drawn whole.
void ConfereRotulos(QWidget* cabecalho)
{
    QList<QLabel*> rotulos;
    for (QLabel* l : cabecalho->findChildren<QLabel*>())
        if (l->isVisibleTo(cabecalho) && !l->text().isEmpty())
            rotulos << l;
    for (QLabel* l : rotulos) {
        const int precisa = l->fontMetrics().horizontalAdvance(l->text());
        EXPECT_GE(l->width(), precisa) << "cut: " << l->text().toStdString();
    }
    for (int i = 0; i < rotulos.size(); ++i)
        for (int j = i + 1; j < rotulos.size(); ++j) {
            const QRect a(rotulos[i]->mapTo(cabecalho, QPoint(0, 0)),
                          QSize(rotulos[i]->fontMetrics().horizontalAdvance(rotulos[i]->text()), rotulos[i]->height()));
            const QRect b(rotulos[j]->mapTo(cabecalho, QPoint(0, 0)),
                          QSize(rotulos[j]->fontMetrics().horizontalAdvance(rotulos[j]->text()), rotulos[j]->height()));
            EXPECT_FALSE(a.intersects(b)) << rotulos[i]->text().toStdString() << " over "
                                          << rotulos[j]->text().toStdString();
        }
}

TEST_F(TecladoTest, TheHeaderCaptionsStandWholeAndApartOnTheFirstNew)
{
    Novo([&](TF_Nota_Entrada_Detalhe_Novo& f) {
        QApplication::processEvents();
        Screenshot(f.Panel1, QStringLiteral("teclado_cabecalho_primeiro_novo"));
        ConfereRotulos(f.Panel1);
        ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("1"));
        PressKey(&f, Qt::Key_Tab);
        QApplication::processEvents();
        Screenshot(f.Panel1, QStringLiteral("teclado_cabecalho_categoria"));
        ConfereRotulos(f.Panel1);
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

} // namespace
} // namespace ne::entry_invoice
