// Every kind of entry the demo offers, walked at the keyboard from the
// workbench: a new invoice of the category with one of its suppliers, the
// header typed, one product it takes added through the item form with the
// automatic rules, the save and the close to 'F'. Then the workbench, every
// state ticked, lists each of them. With NE_SCREENSHOTS=1 the steps are
// pictured as categorias-NN-<step>.png.
#include "teclado.h"

#include "entry_invoice/detail/ordem_compra_dialogo.h"
#include "entry_invoice/detail/transporte_nota.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace ne::entry_invoice {
namespace {

using ui::testing::ClickButton;

class CategoriasTest : public teste::Teclado {
public:
    // The fixed asset's ICMS comes typed from the document: the base and the
    // value released and typed; the asset described and its CIAP credit per
    // unit (the ICMS of one unit) split into its 48 parcels.
    static void ItemCiap(TF_Nota_Entrada_Detalhe_Item_Novo& item)
    {
        ClicaNaAba(&item, "chkLiberadaBaseICMS");
        DigitaNaAba(&item, "DBEdit43", QStringLiteral("3000"));
        ClicaNaAba(&item, "chkLiberadoICMS");
        DigitaNaAba(&item, "DBEdit44", QStringLiteral("510"));
        DigitaNaAba(&item, "DBEdit21", QStringLiteral("SERRA FITA PARA CARCAÇA"));
        ClicaNaAba(&item, "cbGerarCIAP");
        DigitaNaAba(&item, "DBValorCredito", QStringLiteral("255"));
        ClicaNaAba(&item, "bGerarParcelas");
    }

    // A customer return takes no automatic rules: the clerk types the
    // return's CFOP from Paraná and its tax codes from the document.
    static void ItemDevolucao(TF_Nota_Entrada_Detalhe_Item_Novo& item)
    {
        DigitaNaAba(&item, "DBEdit18", QStringLiteral("2201"));
        DigitaNaAba(&item, "DBEdit20", QStringLiteral("040"));
        DigitaNaAba(&item, "DBEdit38", QStringLiteral("49"));
        DigitaNaAba(&item, "DBEdit51", QStringLiteral("70"));
    }

    // The import declaration of the item, typed from the customs papers:
    // its kind and number, the clearance at Itajaí, the exporter, and the
    // import tax's base with the customs expenses and IOF.
    static void ItemImportacao(TF_Nota_Entrada_Detalhe_Item_Novo& item)
    {
        const QDate registro = QDate::currentDate().addDays(-10);
        QWidget* tipo = ui::testing::Find(&item, QStringLiteral("cxDBRadioGroup2"));
        ASSERT_NE(tipo, nullptr);
        MostraAbas(&item, tipo);
        const QList<QRadioButton*> tipos = tipo->findChildren<QRadioButton*>();
        ASSERT_FALSE(tipos.isEmpty());
        QTest::mouseClick(tipos.front(), Qt::LeftButton);
        DigitaNaAba(&item, "DBEdit62", QStringLiteral("2612345678"));
        DigitaNaAba(&item, "cxDBDateEdit1", registro.toString(QStringLiteral("ddMMyyyy")));
        DigitaNaAba(&item, "DBEdit66", QStringLiteral("SC"));
        DigitaNaAba(&item, "DBEdit67", QStringLiteral("PORTO DE ITAJAÍ"));
        DigitaNaAba(&item, "cxDBDateEdit2", registro.addDays(2).toString(QStringLiteral("dd/MM/yyyy")));
        DigitaNaAba(&item, "DBEdtExportador", QStringLiteral("121"));
        DigitaNaAba(&item, "DBEditBaseImportacao", QStringLiteral("50"));
        DigitaNaAba(&item, "DBEditDespesasAduaneiras", QStringLiteral("0"));
        DigitaNaAba(&item, "DBEditIof", QStringLiteral("0"));
        EXPECT_EQ(item.MainTable->FieldByName(u"ID_ENTIDADE_EXPORTADOR").AsInteger(), 121) << "the exporter is known";
    }

protected:
    CategoriasTest() : Teclado("categorias") {}

    // The next lookup list: the row whose `coluna` reads `valor` clicked, OK.
    static void EscolheNaLista(const QString& coluna, const QString& valor)
    {
        teste::QuandoAbrir(forms::F_PesquisaGlobal, [=] {
            forms::TF_PesquisaGlobal& lista = *forms::F_PesquisaGlobal;
            int linha = -1;
            for (int i = 0; i < lista.DBGrid1->RowCount() && linha < 0; ++i)
                if (lista.DBGrid1->CellValue(i, coluna).toString().trimmed() == valor)
                    linha = i;
            EXPECT_GE(linha, 0) << valor.toStdString() << " is offered";
            if (linha >= 0)
                ui::testing::ClickCell(lista.DBGrid1, linha, 0);
            ClickButton(&lista, QStringLiteral("B_OK"));
        });
    }

    // "Ordem Compra" -> Adiciona, F3 in the order field, the order's row
    // picked in the list, Grava: the link is stored with the order's items.
    void LigaOrdem(TF_Nota_Entrada_Detalhe_Novo& f, const QString& documento)
    {
        const double chave = f.Chave();
        ui::testing::InNextModal([=, this](QWidget* janela) {
            auto* dialogo = dynamic_cast<TF_Nota_Entrada_Detalhe_Ordem_Novo*>(janela);
            ASSERT_NE(dialogo, nullptr) << janela->objectName().toStdString();
            EscolheNaLista(QStringLiteral("Documento"), documento);
            ui::FocusControl(dialogo->DBEdit1);
            QTest::keyClick(Focado(dialogo->DBEdit1), Qt::Key_F3);
            EXPECT_EQ(Mostrado(dialogo, "DBEdit1").trimmed(), documento);
            Foto(dialogo, "ordem");
            ClickButton(dialogo, QStringLiteral("B_Grava"));
        });
        ClicaNaAba(&f, "b_add_ordem");
        EXPECT_EQ(Conta("VORNA_MAT.ORDEM_COMPRA_ENTREGUE", QStringLiteral("SEQUENCIAL_NOTA_ENTRADA = :S"), chave), 1)
            << "the order is linked";
    }

    // "Boletim Ocorrência" -> Adiciona, the bulletin's row picked in the
    // list: the bulletin is linked and its value is the invoice's products.
    void LigaBoletim(TF_Nota_Entrada_Detalhe_Novo& f, const QString& boletim, double total)
    {
        EscolheNaLista(QStringLiteral("Número"), boletim);
        ClicaNaAba(&f, "SpeedButton8");
        const double chave = f.Chave();
        EXPECT_EQ(Conta("VORNA_VEN.BOLETIM_OCORRENCIA_DEV", QStringLiteral("SEQUENCIAL_NOTA_ENTRADA = :S"), chave), 1)
            << "the bulletin is linked";
        EXPECT_DOUBLE_EQ(f.MainTable->FieldByName(u"TOTAL_PRODUTOS").AsFloat(), total);
    }

    // The item the order (or the bulletin) brought, opened with "Modifica":
    // leaving the product field applies the automatic rules; the clerk checks
    // the quantity and price against the paper and saves. A bulletin's item
    // keeps the quantity and price it came back with (`quantidade` empty):
    // the form says so as it opens on them, and locks them. `noItem` is what
    // else the clerk types.
    void ModificaItem(TF_Nota_Entrada_Detalhe_Novo& f, const QString& quantidade, const QString& unitario,
                      const QString& foto, void (*noItem)(TF_Nota_Entrada_Detalhe_Item_Novo&) = nullptr)
    {
        if (quantidade.isEmpty())
            dialogs.Expect(QStringLiteral("Não é possível alterar o \"Valor Produtos\", pois existe Boletim de "
                                          "Ocorrencia vinculado na Nota de Entrada "));
        ui::testing::ClickTab(f.PageControl1, f.TabSheetItens);
        ASSERT_EQ(f.grdItens->RowCount(), 1) << "the order or bulletin brought its item";
        ui::testing::ClickCell(f.grdItens, 0, 0);
        ui::testing::InNextModal([=, this](QWidget* janela) {
            auto* item = dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Novo*>(janela);
            ASSERT_NE(item, nullptr) << janela->objectName().toStdString();
            ui::testing::NoModalOver semJanelas(item);
            ui::FocusControl(item->DBEdit1);
            if (!quantidade.isEmpty()) {
                Digita(item, "DBEdit13", quantidade);
                Digita(item, "DBEdit3", unitario);
            } else {
                for (QWidget* travado : {item->DBEdit13, item->DBEdit3, item->DBEdit14})
                    EXPECT_FALSE(travado->isEnabled()) << travado->objectName().toStdString() << " takes typing";
            }
            if (noItem)
                noItem(*item);
            EXPECT_FALSE(item->MainTable->FieldByName(u"CODIGO_NATUREZA_OPERACAO").AsString().isEmpty())
                << "the automatic rules (or the clerk) give the CFOP of the item";
            EXPECT_GT(item->MainTable->FieldByName(u"CODIGO_ALMOXARIFADO").AsFloat(), 0) << "the item has its warehouse";
            Foto(item, foto);
            const int itens = Conta("VORNA_MAT.ITEM_ENTRADA");
            ui::testing::ClickButton(item, QStringLiteral("B_Grava"));
            EXPECT_EQ(Conta("VORNA_MAT.ITEM_ENTRADA"), itens) << "the order's item is saved, not doubled";
            if (item->isVisible())
                ui::testing::ClickButton(item, QStringLiteral("B_Sair"));
        });
        ui::testing::ClickButton(&f, QStringLiteral("b_modifica_item"));
    }
};

// A field of the header the category asks for, and what the clerk types.
struct Campo {
    const char* nome = nullptr;
    const char* texto = nullptr;
};

// One invoice of each category: who sends it, on which document (model
// code), the product it brings, and the header fields the category asks for.
struct Entrada {
    int categoria;
    const char* nome;
    int fornecedor;
    int numero;
    int serie;
    const char* modelo;
    const char* produto;
    const char* quantidade;
    const char* unitario;
    double total;
    Campo campos[2] = {};
    // A warning the item's save gives the clerk, who reads it and goes on.
    const char* aviso = nullptr;
    // A button of the header that links a document from a list (before the
    // item, whose save the link is checked by); the clerk takes the first.
    const char* vinculo = nullptr;
    // What else the clerk types in the item form before its save.
    void (*noItem)(TF_Nota_Entrada_Detalhe_Item_Novo&) = nullptr;
    // A purchase order the header's "Ordem Compra" group links, picked by
    // its document number from the list; the order brings its items, which
    // the clerk opens with "Modifica" for the automatic rules and saves.
    const char* ordem = nullptr;
    // An occurrence bulletin the header's "Boletim Ocorrência" group links,
    // picked by its number; its lines are the items, which the clerk opens
    // with "Modifica" for the tax codes and saves.
    const char* boletim = nullptr;
};

// The pallet service is applied directly to a cost object; the walk leaves
// its cost split to the cost office, and the save says so.
const char* const kSemRateio = "O total do rateio custo ( 0,00 ) não confere";

const Entrada kEntradas[] = {
    {1, "compra-materiais", 101, 47001, 1, "55", "3001", "4", "12,50", 50},
    // The carrier's CT-e from Chapecó to Blumenau.
    {2, "frete", 112, 47002, 1, "57", "2101", "1", "180,00", 180, {{"DBEdit19", "4204202"}, {"DBEdit22", "4202404"}},
     kSemRateio},
    {4, "complemento-preco", 102, 47003, 1, "55", "2001", "1", "40,00", 40},
    // The producer's two head weighed in at the gate yesterday (reception
    // 4704), bought on his cattle order.
    {5, "gado", 113, 47004, 1, "01", "1001", "2", "3.200,00", 6400, {{"DBEdit16", "4704"}}, nullptr, "btnAdicionaOc"},
    {22, "contrato-despesas", 111, 47022, 1, "01", "2101", "1", "900,00", 900, {}, kSemRateio},
    {25, "despesas-exportacao", 111, 47025, 1, "01", "2101", "2", "150,00", 300, {}, kSemRateio},
    // The company issues the producer's invoice in its own series.
    {27, "produtor-rural", 113, 47027, 920, "55", "1001", "1", "2.800,00", 2800},
    // Two saws for the boning room, each an asset with its CIAP credit; the
    // demo has no material of its own for them, so they come in on 3001
    // with the assets' description.
    {24, "credito-ciap", 101, 47024, 1, "01", "3001", "2", "1.500,00", 3000, {}, nullptr, nullptr,
     &CategoriasTest::ItemCiap},
    // A purchase only the users granted the category may record.
    {26, "compra-restrita", 101, 47026, 1, "55", "3001", "4", "12,50", 50},
    // Client 501 of Curitiba gives back four litres of detergent; the
    // company issues the return's invoice in its own series.
    {3, "devolucao", 501, 47003, 1, "55", "3001", "4", "12,50", 50, {}, nullptr, nullptr,
     &CategoriasTest::ItemDevolucao},
    // Goods bought on a purchase order: Campo Verde's detergent on
    // OC-2026/020, weighed in at the gate yesterday (reception 4720).
    {20, "ordem-compra", 101, 47020, 1, "55", "3001", "4", "12,50", 50, {{"DBEdit16", "4720"}}, nullptr, nullptr,
     nullptr, "OC-2026/020"},
    // Detergent bought from Buenos Aires on OC-2026/023: the company issues
    // the import's invoice; the automatic rules give the import CFOP.
    {23, "importacao", 121, 47023, 1, "55", "3001", "4", "12,50", 50, {}, nullptr, nullptr,
     &CategoriasTest::ItemImportacao, "OC-2026/023"},
    // The cuts Mercado Bom Preço gave back on bulletin 3, 12,5 kg at 30,10:
    // the bulletin's lines are the items, their quantity and price locked.
    {21, "devolucao-boletim", 501, 47021, 1, "55", "5001", "", "", 376.25, {}, nullptr, nullptr,
     &CategoriasTest::ItemDevolucao, nullptr, "3"},
};

// Nothing of a closed invoice's header takes typing or a click, nor looks as
// if it did: each field the lock leaves enabled is read-only and drawn as
// the locked ones, each button is off.
void CabecalhoTravado(TF_Nota_Entrada_Detalhe_Novo& f)
{
    // The header, and the transport, volume and accounting fields below the items.
    for (QWidget* painel : std::initializer_list<QWidget*>{f.Panel1, f.PnlTransporte, f.PnlQuantVol, f.tbsContabil})
        for (QLineEdit* campo : painel->findChildren<QLineEdit*>())
            if (campo->isVisibleTo(painel) && campo->isEnabled()) {
                EXPECT_TRUE(campo->isReadOnly()) << campo->objectName().toStdString() << " takes typing";
                EXPECT_EQ(campo->palette().color(QPalette::Active, QPalette::Base),
                          campo->palette().color(QPalette::Disabled, QPalette::Base))
                    << campo->objectName().toStdString() << " looks open";
            }
    for (QAbstractButton* botao : f.Panel1->findChildren<QAbstractButton*>())
        if (botao->isVisibleTo(&f) && !qobject_cast<QCheckBox*>(botao) && !qobject_cast<QRadioButton*>(botao)) {
            EXPECT_FALSE(botao->isEnabled()) << botao->objectName().toStdString() << " takes a click";
        }
}

// The transport tab shows each of its panels whole, however narrow the window.
void TransporteInteiro(TF_Nota_Entrada_Detalhe_Novo& f)
{
    if (!f.tbsTransporte->TabVisible())
        return;
    ui::testing::ClickTab(f.PageControl2, f.tbsTransporte);
    for (QWidget* painel : {static_cast<QWidget*>(f.PnlTransporte), static_cast<QWidget*>(f.PnlQuantVol),
                            static_cast<QWidget*>(f.Transporte->pnModalidadeFrete)})
        if (painel->isVisibleTo(f.tbsTransporte)) {
            EXPECT_TRUE(f.tbsTransporte->rect().contains(painel->geometry()))
                << painel->objectName().toStdString() << " is cut on a tab " << f.tbsTransporte->width() << " x "
                << f.tbsTransporte->height();
        }
    // The freight mode and the carrier's name are read whole.
    QComboBox* modalidade = f.Transporte->DBLookupModalidadeFrete;
    for (int i = 0; i < modalidade->count(); ++i)
        EXPECT_LE(modalidade->fontMetrics().horizontalAdvance(modalidade->itemText(i)) + 24, modalidade->width())
            << modalidade->itemText(i).toStdString() << " is cut";
    QLabel* transportadora = f.Transporte->DBTextTransportadora;
    if (transportadora->isVisibleTo(&f))
        EXPECT_LE(transportadora->fontMetrics().horizontalAdvance(transportadora->text()), transportadora->width())
            << transportadora->text().toStdString() << " is cut";
}

// An amount as the clerk types it: 6400,00.
QString Reais(double valor)
{
    return QString::number(valor, 'f', 2).replace(u'.', u',');
}

TEST_F(CategoriasTest, EachDemoCategoryTakesAnInvoiceFromItsHeaderToItsClose)
{
    const QDate hoje = QDate::currentDate();
    std::vector<double> fechadas;
    for (const Entrada& e : kEntradas) {
        SCOPED_TRACE(QStringLiteral("categoria %1 (%2), fornecedor %3, produto %4")
                         .arg(e.categoria)
                         .arg(QString::fromLatin1(e.nome))
                         .arg(e.fornecedor)
                         .arg(QString::fromLatin1(e.produto))
                         .toStdString());
        const teste::Cabecalho cabecalho{e.categoria, e.fornecedor, QString::fromLatin1(e.modelo), e.serie, e.numero,
                                         hoje.addDays(-3), hoje.addDays(-1)};
        const QString foto = QString::fromLatin1(e.nome);
        double sequencial = 0;
        bool fechada = false;
        ui::testing::WhileModal([&] {
            TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
            DigitaCabecalho(f, cabecalho);
            for (const Campo& campo : e.campos)
                if (campo.nome)
                    DigitaNaAba(&f, campo.nome, QString::fromLatin1(campo.texto));
            if (e.vinculo) {
                teste::QuandoAbrir(forms::F_PesquisaGlobal, [] {
                    forms::TF_PesquisaGlobal& lista = *forms::F_PesquisaGlobal;
                    EXPECT_GT(lista.Query->RecordCount(), 0) << "documents to link";
                    ClickButton(&lista, QStringLiteral("B_OK"));
                });
                ClicaNaAba(&f, e.vinculo);
            }
            if (e.ordem)
                LigaOrdem(f, QString::fromLatin1(e.ordem));
            if (e.boletim)
                LigaBoletim(f, QString::fromLatin1(e.boletim), e.total);
            TransporteInteiro(f);
            Foto(&f, foto + QStringLiteral("-cabecalho"));
            if (e.ordem || e.boletim)
                ModificaItem(f, QString::fromLatin1(e.quantidade), QString::fromLatin1(e.unitario),
                             foto + QStringLiteral("-item"), e.noItem);
            else
                NovoItem(f, QString::fromLatin1(e.produto), QString::fromLatin1(e.quantidade),
                         QString::fromLatin1(e.unitario), foto + QStringLiteral("-item"), Reais(e.total),
                         e.aviso ? QString::fromUtf8(e.aviso) : QString(), e.noItem);
            sequencial = f.Chave();
            EXPECT_GT(sequencial, 0) << "the header is stored with the item";
            EXPECT_EQ(f.grdItens->RowCount(), 1) << "the grid shows the stored item";
            {
                // From the save to the close no window may stay waiting.
                ui::testing::NoModalOver semJanelas(&f);
                // The products' total of the paper document, typed in the
                // footer (a fixed asset's ICMS credit note has none; a
                // bulletin's value is the return's).
                if (f.DBEdit7->isEnabled() && !e.boletim)
                    Digita(&f, "DBEdit7", Reais(e.total));
                ClickButton(&f, QStringLiteral("B_Grava"));
                const auto situacao = [&] {
                    return Valor(QStringLiteral("SELECT SITUACAO FROM VORNA_MAT.NOTA_ENTRADA WHERE "
                                                "SEQUENCIAL_NOTA_ENTRADA = :S"),
                                 {{"S", sequencial}})
                        .toString();
                };
                // The save closes an invoice without divergences, and the window.
                fechada = situacao() == u"F";
                EXPECT_TRUE(fechada) << "closed, in state " << situacao().toStdString();
                EXPECT_EQ(Conta("VORNA_MAT.ITEM_ENTRADA",
                                QStringLiteral("SEQUENCIAL_NOTA_ENTRADA = :S AND NVL(CODIGO_ALMOXARIFADO, 0) > 0"),
                                sequencial),
                          1)
                    << "the item is stored with its warehouse";
                EXPECT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); }, 5000)) << "Grava leaves the window";
            }
            if (f.isVisible())
                ClickButton(&f, QStringLiteral("B_Sair"));
        });
        ClickButton(bancada, QStringLiteral("B_Novo"));
        dialogs.VerifyDone();
        // The clerk finds the invoice in the list and opens it again: it is
        // closed, and nothing of it takes typing.
        AbreDaLista(sequencial, e.fornecedor, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
            QTest::qWait(20);
            EXPECT_EQ(f.Chave(), sequencial) << "the window shows the invoice picked";
            EXPECT_EQ(f.b_conferir_nota->Caption(), QStringLiteral("&Reabrir Nota"));
            CabecalhoTravado(f);
            TransporteInteiro(f);
            Foto(&f, foto + QStringLiteral("-fechada"));
            if (e.categoria == 1 && f.tbsContabil->TabVisible()) {
                ui::testing::ClickTab(f.PageControl2, f.tbsContabil);
                Foto(&f, foto + QStringLiteral("-fechada-contabil"));
            }
        });
        dialogs.VerifyDone();
        if (fechada)
            fechadas.push_back(sequencial);
    }

    // The two saws of the CIAP credit are two assets, their credit in 48 parcels.
    const QString doItemCiap = QStringLiteral(
        "JOIN VORNA_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_ITEM_ENTRADA = X.SEQUENCIAL_ITEM_ENTRADA "
        "JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA "
        "WHERE N.NOTA_ENTRADA = 47024 AND N.CODIGO_FORNECEDOR = 101");
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIS.BEM X ") + doItemCiap).toInt(), 2);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA_BEM_CIAP X ") + doItemCiap).toInt(), 48);
    EXPECT_NEAR(Valor(QStringLiteral("SELECT SUM(X.VALOR) FROM VORNA_MAT.ITEM_ENTRADA_BEM_CIAP X ") + doItemCiap).toDouble(),
                255, 1e-6);

    // Every state ticked with the mouse, the workbench lists each of them.
    for (const auto& situacao : bancada->CaixasSituacao())
        if (!situacao.caixa->isChecked())
            QTest::mouseClick(situacao.caixa, Qt::LeftButton);
    ClickButton(bancada, QStringLiteral("btnLocaliza"));
    for (const double sequencial : fechadas) {
        bool listada = false;
        for (int i = 0; i < bancada->grd_NotasEntrada->RowCount() && !listada; ++i)
            listada = bancada->grd_NotasEntrada->CellValue(i, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).toDouble() ==
                      sequencial;
        EXPECT_TRUE(listada) << "invoice " << sequencial << " is listed";
    }
    Foto(bancada, "lista");
}

// The item form outlives the invoice: after a purchase whose item the
// automatic rules filled (and locked), a customer return, which takes no
// rules, has its CFOP typed by the clerk.
TEST_F(CategoriasTest, AReturnAfterARulesPurchaseTakesTheTypedCfop)
{
    const QDate hoje = QDate::currentDate();
    ui::testing::WhileModal([&] {
        TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
        DigitaCabecalho(f, {1, 101, QStringLiteral("55"), 1, 47101, hoje.addDays(-3), hoje.addDays(-1)});
        NovoItem(f, QStringLiteral("3001"), QStringLiteral("4"), QStringLiteral("12,50"), "compra-item");
        dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    ClickButton(bancada, QStringLiteral("B_Novo"));
    ui::testing::WhileModal([&] {
        TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
        DigitaCabecalho(f, {3, 501, QStringLiteral("55"), 1, 47103, hoje.addDays(-3), hoje.addDays(-1)});
        ui::testing::ClickTab(f.PageControl1, f.TabSheetItens);
        ui::testing::InNextModal([this](QWidget* janela) {
            auto* item = dynamic_cast<TF_Nota_Entrada_Detalhe_Item_Novo*>(janela);
            ASSERT_NE(item, nullptr) << janela->objectName().toStdString();
            Digita(item, "DBEdit1", QStringLiteral("3001"));
            EXPECT_TRUE(item->DBEdit18->isEnabled()) << "no rule locks the return's CFOP";
            DigitaNaAba(item, "DBEdit18", QStringLiteral("2201"));
            EXPECT_EQ(item->MainTable->FieldByName(u"CODIGO_NATUREZA_OPERACAO").AsString(), QStringLiteral("2201"));
            // The situation codes typed by the clerk too: Tab leaves each
            // field with its code stored.
            for (const auto& [campo, coluna, cst] :
                 {std::tuple{"DBEdit20", u"CODIGO_SITUACAO_TRIBUTARIA", "000"},
                  std::tuple{"DBEdit20", u"CODIGO_SITUACAO_TRIBUTARIA", "040"},
                  std::tuple{"DBEdit38", u"SITUACAO_TRIBUTARIA_IPI", "49"}}) {
                SCOPED_TRACE(campo);
                DigitaNaAba(item, campo, QString::fromLatin1(cst));
                EXPECT_NE(QApplication::focusWidget(), ui::testing::Find(item, QString::fromLatin1(campo)))
                    << "Tab leaves the field";
                EXPECT_EQ(item->MainTable->FieldByName(coluna).AsString(), QString::fromLatin1(cst));
            }
            Foto(item, "devolucao-cfop");
            dialogs.Expect(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::mrNo);
            ClickButton(item, QStringLiteral("B_Sair"));
        });
        ClickButton(&f, QStringLiteral("b_add_item"));
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    ClickButton(bancada, QStringLiteral("B_Novo"));
    dialogs.VerifyDone();
}

} // namespace
} // namespace ne::entry_invoice
