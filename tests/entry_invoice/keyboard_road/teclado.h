#pragma once
// What the keyboard walks through the real windows share: the workbench of
// the demo database's company 1 on screen, typing into a field as a clerk
// does (focus, select all, type key by key, Tab), the header of a new invoice
// typed field by field, an item added through the item form with the
// automatic rules, the rows read back, and the pictures of the steps.
#include "../detail/bancada_teste.h"

#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"
#include "entry_invoice/workbench/nota_entrada_novo.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/db_controls.h"
#include "server/demo_documents.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace ne::entry_invoice::teste {

// The header of an invoice as the clerk types it.
struct Cabecalho {
    int categoria = 1;
    int fornecedor = 102;
    QString modelo = QStringLiteral("55");  // the document's model code: 55 NF-e, 57 CT-e, 01 paper
    int serie = 1;
    int numero = 0;
    QDate emissao;
    QDate entrada;
};

class Teclado : public ::testing::Test {
protected:
    // `prefixo` names the pictures: <prefixo>-NN-<step>.png.
    explicit Teclado(const char* prefixo) : prefixo_(QString::fromLatin1(prefixo))
    {
        // The session the host opens on the demo database: company 1, user DEMO.
        standIn.Conn().Session().company = 1;
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
        bancada = AbreBancada(erros);
        // Errors show as the clerk sees them, in a message box the script answers.
        ui::App().OnException = nullptr;
        relogio.start();
    }
    ~Teclado() override
    {
        // A wait for a window the walk expected ends within this test.
        QTest::qWait(50);
        std::printf("[ %s ] %s on %s: %lld ms\n", prefixo_.toLatin1().constData(),
                    ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                    standIn.IsPostgres() ? "postgres" : "sqlite", static_cast<long long>(relogio.elapsed()));
        FechaBancada(bancada);
    }

    TF_Nota_Entrada_Detalhe_Novo& Detalhe() { return *F_Nota_Entrada_Detalhe_Novo; }

    QVariant Valor(const QString& sql, const std::vector<std::pair<const char*, QVariant>>& parametros = {})
    {
        data::Params p;
        for (const auto& [nome, valor] : parametros)
            p.CreateParam(valor.typeId() == QMetaType::QString ? data::ftString : data::ftFloat, QString::fromLatin1(nome))
                .SetValue(valor);
        const std::vector<QVariant> linha = standIn.Db().SelectRow(sql, p);
        return linha.empty() ? QVariant() : linha.front();
    }
    // A column of the invoice `numero` of `fornecedor`.
    QVariant DaNota(const char* coluna, int numero, int fornecedor)
    {
        return Valor(QStringLiteral("SELECT %1 FROM VORNA_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = :N AND "
                                    "CODIGO_FORNECEDOR = :F")
                         .arg(QLatin1String(coluna)),
                     {{"N", double(numero)}, {"F", double(fornecedor)}});
    }
    // Rows of the table; `onde` binds :S to the invoice's key.
    int Conta(const char* tabela, const QString& onde = QStringLiteral("1 = 1"), double sequencial = 0)
    {
        return Valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(QLatin1String(tabela), onde),
                     onde.contains(u":S") ? std::vector<std::pair<const char*, QVariant>>{{"S", sequencial}}
                                          : std::vector<std::pair<const char*, QVariant>>{})
            .toInt();
    }

    // <prefixo>-NN-<passo>.png of the window as it stands.
    void Foto(QWidget* janela, const QString& passo)
    {
        ui::testing::Screenshot(janela, QStringLiteral("%1-%2-%3").arg(prefixo_).arg(++passos, 2, 10, QLatin1Char('0')).arg(passo));
    }
    void Foto(QWidget* janela, const char* passo) { Foto(janela, QString::fromLatin1(passo)); }

    // Focuses the field as a click does, types the text key by key over what
    // it held and leaves the field with Tab, as a clerk does.
    static void Digita(QWidget* janela, const char* campo, const QString& texto)
    {
        QWidget* controle = ui::testing::Find(janela, QString::fromLatin1(campo));
        if (!controle)
            return;
        ui::FocusControl(controle);
        QApplication::processEvents();
        QWidget* alvo = Focado(controle);
        QTest::keyClick(alvo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(alvo, Qt::Key_Delete);
        QTest::keyClicks(alvo, texto);
        QTest::keyClick(alvo, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // Where the keys go: the focused control, else the field itself.
    static QWidget* Focado(QWidget* campo)
    {
        return QApplication::focusWidget() ? QApplication::focusWidget() : campo;
    }
    // The tab pages around `controle` brought to the front, as the clerk
    // clicks the tabs (the outer first) to reach a field.
    static void MostraAbas(QWidget* janela, QWidget* controle)
    {
        std::vector<std::pair<QTabWidget*, QWidget*>> abas;
        for (QWidget* w = controle; w && w != janela; w = w->parentWidget())
            if (auto* pilha = qobject_cast<QStackedWidget*>(w->parentWidget()))
                if (auto* abasDoPai = qobject_cast<QTabWidget*>(pilha->parentWidget()))
                    abas.emplace_back(abasDoPai, w);
        for (auto a = abas.rbegin(); a != abas.rend(); ++a)
            ui::testing::ClickTab(a->first, a->second);
    }
    // Digita into a field on a tab page.
    static void DigitaNaAba(QWidget* janela, const char* campo, const QString& texto)
    {
        QWidget* controle = ui::testing::Find(janela, QString::fromLatin1(campo));
        ASSERT_NE(controle, nullptr) << campo;
        MostraAbas(janela, controle);
        Digita(janela, campo, texto);
    }
    // Clicks a button on a tab page.
    static void ClicaNaAba(QWidget* janela, const char* botao)
    {
        QWidget* controle = ui::testing::Find(janela, QString::fromLatin1(botao));
        ASSERT_NE(controle, nullptr) << botao;
        MostraAbas(janela, controle);
        ui::testing::ClickButton(janela, QString::fromLatin1(botao));
    }
    static QString Mostrado(QWidget* janela, const char* campo)
    {
        QWidget* controle = ui::testing::Find(janela, QString::fromLatin1(campo));
        if (auto* linha = qobject_cast<QLineEdit*>(controle))
            return linha->text();
        if (auto* linha = controle ? controle->findChild<QLineEdit*>() : nullptr)
            return linha->text();
        return {};
    }

    // The access key of the document the header describes, its check digit
    // as SEFAZ computes it; `uf` the issuer's state code.
    static QString ChaveDoCabecalho(int uf, const Cabecalho& c, const QString& cnpj)
    {
        return server::ChaveAcessoDemo(uf, c.emissao, cnpj, c.modelo.toInt(), c.serie, c.numero);
    }
    // The SEFAZ code of the supplier's state.
    int UfDoFornecedor(int fornecedor)
    {
        return Valor(QStringLiteral("SELECT E.CODIGO_ORGAO_SEFAZ FROM VORNA_MAT.FORNECEDOR F JOIN VORNA_MAT.ESTADO E "
                                    "ON E.UF = F.UF WHERE F.CODIGO_FORNECEDOR = :F"),
                     {{"F", double(fornecedor)}})
            .toInt();
    }

    // The header of a new invoice, typed field by field; what the window
    // fills itself (the number of the company's own issue, the access key of
    // a paper document) is left to it.
    void DigitaCabecalho(TF_Nota_Entrada_Detalhe_Novo& f, const Cabecalho& c)
    {
        const auto digita = [&f](const char* campo, const QString& texto) {
            QWidget* controle = ui::testing::Find(&f, QString::fromLatin1(campo));
            if (controle && controle->isVisibleTo(&f) && controle->isEnabled())
                Digita(&f, campo, texto);
        };
        digita("DBEdit5", QStringLiteral("1"));
        digita("DBEdit28", QString::number(c.categoria));
        digita("DBEdit1", QString::number(c.fornecedor));
        digita("DBEdtModeloDocumento", c.modelo);
        digita("DBEdtSerie", QString::number(c.serie));
        digita("DBEdit4", QString::number(c.numero));
        digita("DBDateEdit1", c.emissao.toString(QStringLiteral("ddMMyyyy")));
        digita("DBDateEntrada", c.entrada.toString(QStringLiteral("dd/MM/yyyy")));
        digita("DBEdit_ChaveAcessoNFe", ChaveDoCabecalho(UfDoFornecedor(c.fornecedor), c, f.DBEdtCNPJPessoa->text()));
    }

    // Itens -> Adiciona, the product, quantity and unit value typed in the
    // item form, Grava. Where the item has no quantity to type (a service, a
    // price complement), the clerk types its total, `total`, instead.
    // `aviso`: a warning the item's save gives, which the clerk reads and
    // goes on. `antesDeGravar`: what else the clerk types in the item form
    // before Grava.
    void NovoItem(TF_Nota_Entrada_Detalhe_Novo& f, const QString& produto, const QString& quantidade,
                  const QString& unitario, const QString& foto, const QString& total = {},
                  const QString& aviso = {},
                  const std::function<void(TF_Nota_Entrada_Detalhe_Item_Novo&)>& antesDeGravar = {})
    {
        ui::testing::ClickTab(f.PageControl1, f.TabSheetItens);
        ui::testing::InNextModal([=, this](QWidget* janela) {
            auto* item = dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Novo*>(janela);
            ASSERT_NE(item, nullptr) << janela->objectName().toStdString();
            // The rules are found: no window asks for what is missing.
            ui::testing::NoModalOver semJanelas(item);
            Digita(item, "DBEdit1", produto);
            if (total.isEmpty() || item->DBEdit13->isEnabled()) {
                Digita(item, "DBEdit13", quantidade);
                Digita(item, "DBEdit3", unitario);
            } else {
                Digita(item, "DBEdit14", total);
            }
            // What else the clerk does may store the item already (the CIAP
            // parcels are generated for a stored item).
            const int itens = Conta("VORNA_MAT.ITEM_ENTRADA");
            if (antesDeGravar)
                antesDeGravar(*item);
            EXPECT_FALSE(item->MainTable->FieldByName(u"CODIGO_NATUREZA_OPERACAO").AsString().isEmpty())
                << "the automatic rules (or the clerk) give the CFOP of product " << produto.toStdString();
            Foto(item, foto);
            if (!aviso.isEmpty())
                dialogs.Expect(aviso);
            ui::testing::ClickButton(item, QStringLiteral("B_Grava"));
            EXPECT_EQ(Conta("VORNA_MAT.ITEM_ENTRADA"), itens + 1) << "product " << produto.toStdString() << " stored";
            // The form goes on with a new item: the clerk leaves it.
            if (item->isVisible())
                ui::testing::ClickButton(item, QStringLiteral("B_Sair"));
        });
        ui::testing::ClickButton(&f, QStringLiteral("b_add_item"));
    }

    // The invoice's row clicked in the workbench's list (every state
    // ticked), "Altera": `olha` looks at the window, which the clerk leaves.
    // `semJanelas`: no window may open over it (off where `olha` opens the
    // windows of the invoice's payables).
    void AbreDaLista(double sequencial, int parceiro, const std::function<void(TF_Nota_Entrada_Detalhe_Novo&)>& olha,
                     bool semJanelas = true)
    {
        for (const auto& situacao : bancada->CaixasSituacao())
            if (!situacao.caixa->isChecked())
                QTest::mouseClick(situacao.caixa, Qt::LeftButton);
        ui::testing::ClickButton(bancada, QStringLiteral("btnLocaliza"));
        int linha = -1;
        for (int i = 0; i < bancada->grd_NotasEntrada->RowCount() && linha < 0; ++i)
            if (bancada->grd_NotasEntrada->CellValue(i, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).toDouble() == sequencial)
                linha = i;
        ASSERT_GE(linha, 0) << "invoice " << sequencial << " is listed";
        EXPECT_EQ(bancada->grd_NotasEntrada->CellValue(linha, QStringLiteral("CODIGO_CLIENTE_FORNECEDOR")).toInt(), parceiro)
            << "the list names who sent it";
        EXPECT_FALSE(bancada->grd_NotasEntrada->CellValue(linha, QStringLiteral("NOME_CLIENTE_FORNECEDOR")).isNull());
        ui::testing::ClickCell(bancada->grd_NotasEntrada, linha, 0);
        ui::testing::WhileModal([&] {
            TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
            {
                std::optional<ui::testing::NoModalOver> nenhuma;
                if (semJanelas)
                    nenhuma.emplace(&f);
                olha(f);
            }
            if (f.isVisible())
                ui::testing::ClickButton(&f, QStringLiteral("B_Sair"));
        });
        ui::testing::ClickButton(bancada, QStringLiteral("B_Altera"));
        dialogs.VerifyDone();
    }

    test::StandInDb standIn;
    ui::testing::ScriptedDialogs dialogs;
    TF_Nota_Entrada_Novo* bancada = nullptr;
    QStringList erros;
    int passos = 0;
    QElapsedTimer relogio;

private:
    QString prefixo_;
};

} // namespace ne::entry_invoice::teste
