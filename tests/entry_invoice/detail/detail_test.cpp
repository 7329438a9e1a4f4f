// The detail window of an incoming invoice, opened from the real workbench
// on the stand-in database and driven as a user does: a new invoice typed
// and saved, an existing one changed and saved, a closed one consulted; the
// state the server validation gives, the audit of a changed number, the
// refusals of the header fields, and the reclassification webhook of the
// save.
#include "bancada_teste.h"
#include "entry_invoice/detail/divergencias_nota.h"
#include "entry_invoice/detail/boletim_nota.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/observacoes_nota.h"
#include "entry_invoice/detail/transporte_nota.h"
#include "entry_invoice/detail/vinculos_nota.h"
#include "entry_invoice/closing/fechamento_nota.h"
#include "entry_invoice/workbench/nota_entrada_novo.h"

#include "core/module_roads.h"
#include "core/u_vorna_log.h"
#include "fakes/loopback_service.h"
#include "forms/pesquisa_global.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/util/abort.h"
#include "server/demo_documents.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace ne::entry_invoice {
namespace {

using ui::testing::ClickButton;
using ui::testing::ReplaceText;

// A webhook client that posts to a loopback service within the time it is given.
class WebhookDeTeste : public IReclassificacaoWebhook {
public:
    explicit WebhookDeTeste(QUrl url) : url_(std::move(url)) {}
    QString Post_Reclassificacao(const QString& chave, const QString& operacao, const QString&, const QString&,
                                 std::chrono::milliseconds tempoLimite) override
    {
        tempoRecebido = tempoLimite;
        if (duranteAEspera)
            duranteAEspera();
        QNetworkAccessManager rede;
        QNetworkRequest pedido(url_.resolved(QUrl(QStringLiteral("/reclassificacao"))));
        // The service's silence is given up after the time the module hands
        // over, or sooner when the test says so: the module's part is the
        // same either way.
        pedido.setTransferTimeout(int(std::min(tempoLimite, esperaReal).count()));
        pedido.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply* resposta = rede.post(pedido, (chave + u';' + operacao).toUtf8());
        QEventLoop espera;
        QObject::connect(resposta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
        espera.exec();
        resposta->deleteLater();
        if (resposta->error() == QNetworkReply::OperationCanceledError)
            return QStringLiteral("o serviço não respondeu em %1 s.").arg(tempoLimite.count() / 1000);
        if (resposta->error() != QNetworkReply::NoError)
            return resposta->errorString();
        return QString::fromUtf8(resposta->readAll());
    }
    std::chrono::milliseconds tempoRecebido{0};
    std::chrono::milliseconds esperaReal = std::chrono::milliseconds::max();
    std::function<void()> duranteAEspera;

private:
    QUrl url_;
};

// The access key of an NF-e, its check digit computed as SEFAZ does.
QString ChaveNFe(int uf, const QDate& emissao, const QString& cnpj, int serie, int numero)
{
    return server::ChaveAcessoDemo(uf, emissao, cnpj, 55, serie, numero);
}

using teste::QuandoAbrir;

class DetalheTest : public ::testing::Test {
protected:
    DetalheTest()
    {
        standIn.Conn().Session().company = 1;
        // A purchase category of materials: stock moves with items, no order required.
        Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 1, OBRIGATORIO_ORDEM_COMPRA = 0 "
             "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
        // A category of the test's own on a paper model, whose flags each test sets.
        Exec("INSERT INTO VORNA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
             "ID_MODELO_DOCUMENTO_EFD, ATIVA, ATUALIZA_ESTOQUE_ENTRADA, OBRIGATORIO_ORDEM_COMPRA, ESTOQUE, "
             "UTILIZA_PERMISSAO_USUARIO, LIVRO_FISCAL, CONTABILIZAR) VALUES (7, 'CATEGORIA DE TESTE', 1, 1, 'S', 0, 0, 0, 0, 0)");
        bancada = teste::AbreBancada(erros);
    }
    ~DetalheTest() override
    {
        teste::FechaBancada(bancada);
        core::Road<IReclassificacaoWebhook>::Unregister();
    }

    TF_Nota_Entrada_Detalhe_Novo& Detalhe() { return *F_Nota_Entrada_Detalhe_Novo; }

    // Leaves the field the focus is in, as a click elsewhere does.
    static void Sai(TF_Nota_Entrada_Detalhe_Novo& f) { ui::FocusControl(f.DBEdit10); QApplication::processEvents(); }

    // Closes the list of open divergences the save shows, once it opens.
    static void FechaListaDivergencias(TF_Nota_Entrada_Detalhe_Novo& f)
    {
        TF_Consulta_Divergencia_Detalhe_Novo* lista = f.F_Consulta_Divergencia_Detalhe_Novo;
        QuandoAbrir(lista, [lista] { ClickButton(lista, QStringLiteral("B_Sair")); });
    }
    void Exec(const char* sql) { standIn.Db().ExecSQL(QString::fromUtf8(sql)); }
    QVariant Scalar(const QString& sql, const data::Params& params = {})
    {
        const std::vector<QVariant> row = standIn.Db().SelectRow(sql, params);
        return row.empty() ? QVariant() : row.front();
    }

    // An invoice of company 1 in `situacao`, from supplier 102 (whose CNPJ supplier
    // 111 shares) on a paper model.
    void InsereNota(int chave, int numero, const char* situacao)
    {
        teste::InsereNota(standIn.Db(), {.chave = chave, .numero = numero, .situacao = situacao});
    }
    void ListaNaNota(int chave) { teste::ListaNaNota(*bancada, chave); }
    // Opens the invoice from the workbench's Alter and runs `passos` on the window.
    void Altera(int chave, std::function<void(TF_Nota_Entrada_Detalhe_Novo&)> passos)
    {
        ListaNaNota(chave);
        ui::testing::WhileModal([this, passos] { passos(Detalhe()); });
        ClickButton(bancada, QStringLiteral("B_Altera"));
    }
    void Screenshots(TF_Nota_Entrada_Detalhe_Novo& f, const QString& prefixo)
    {
        for (int i = 0; i < f.PageControl1->PageCount(); ++i) {
            ui::TabSheet* aba = f.PageControl1->Page(i);
            if (!aba->TabVisible())
                continue;
            f.PageControl1->SetActivePage(aba);
            QApplication::processEvents();
            ui::testing::Screenshot(&f, prefixo + u'_' + aba->objectName());
        }
        f.PageControl1->SetActivePage(f.TabSheetItens);
    }

    test::StandInDb standIn;
    ui::testing::ScriptedDialogs dialogs;
    TF_Nota_Entrada_Novo* bancada = nullptr;
    QStringList erros;
};

TEST_F(DetalheTest, NewInvoiceTypedInTheWindowIsSavedWithTheStateTheServerGives)
{
    const QDate emissao = QDate::currentDate().addDays(-1);
    const QString chave = ChaveNFe(41, emissao, QStringLiteral("23.456.789/0001-95"), 1, 9101);
    bool novo = false;
    dialogs.Expect(QStringLiteral("Ainda possue(m) divergência(s) para esta nota. Deseja realmente sair?"), ui::mrYes);
    ui::testing::WhileModal([&] {
        TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
        novo = f.MainTable->State() == data::dsInsert;
        EXPECT_EQ(f.Caption(), QStringLiteral("Detalhes Nota Entrada"));
        EXPECT_TRUE(f.DBEdit28->Enabled()) << "a new invoice takes its category";
        ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("1"));
        ReplaceText(&f, QStringLiteral("DBEdit1"), QStringLiteral("102"));
        EXPECT_EQ(f.MainTable->FieldByName(u"CODIGO_MODELO_DOCUMENTO").AsString(), QStringLiteral("55"))
            << "the category's model";
        EXPECT_EQ(f.MainTable->FieldByName(u"ESPECIE").AsString(), QStringLiteral("NFe"));
        ReplaceText(&f, QStringLiteral("DBEdtSerie"), QStringLiteral("1"));
        EXPECT_EQ(f.MainTable->FieldByName(u"RAZAO_SOCIAL_FORNECEDOR").AsString(), QStringLiteral("Embalagens Sul Ltda"));
        ReplaceText(&f, QStringLiteral("DBEdit4"), QStringLiteral("9101"));
        f.MainTable->FieldByName(u"DATA_EMISSAO").SetValue(QDateTime(emissao, QTime(0, 0)));
        ReplaceText(&f, QStringLiteral("DBEdit_ChaveAcessoNFe"), chave);
        ReplaceText(&f, QStringLiteral("DBEdit7"), QStringLiteral("1250,50"));
        Sai(f);
        EXPECT_DOUBLE_EQ(f.MainTable->FieldByName(u"VALOR_TOTAL").AsFloat(), 1250.50) << "the total follows the parts";
        Screenshots(f, QStringLiteral("detalhe_nova"));
        FechaListaDivergencias(f);
        ClickButton(&f, QStringLiteral("B_Grava"));
    });
    ClickButton(bancada, QStringLiteral("B_Novo"));
    EXPECT_TRUE(novo);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    const QString onde = QStringLiteral(" FROM VORNA_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = 9101 AND CODIGO_FORNECEDOR = 102");
    // A stock purchase without items yet has a mandatory divergence.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SITUACAO") + onde).toString(), QStringLiteral("D"));
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT SENHA") + onde).isNull()) << "the invoice has its ticket";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CHAVE_ACESSO_NFE") + onde).toString(), chave);
    const double nova = Scalar(QStringLiteral("SELECT SEQUENCIAL_NOTA_ENTRADA") + onde).toDouble();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA WHERE "
                                    "SEQUENCIAL_NOTA_ENTRADA = :NOTA AND TIPO = 'O'"),
                     ne::test::Valores({{"NOTA", nova}}))
                  .toInt(),
              1);
    data::Query& lista = *bancada->Q_Nota_Entrada;
    ASSERT_TRUE(lista.Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), nova)) << "the list shows the new invoice";
    EXPECT_EQ(lista.FieldByName(u"DESCRICAO_SITUACAO").AsString(), QStringLiteral("DIVERGÊNCIAS"));
}

TEST_F(DetalheTest, SavingAnExistingInvoiceDerivesItsStateFromTheOpenDivergences)
{
    struct Caso {
        const char* nome;
        std::vector<const char*> preparo;
        const char* situacao;
    };
    const Caso casos[] = {
        {"estoque sem itens", {}, "D"},
        {"sem estoque nem divergência",
         {"UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"}, "F"},
        {"peso diferente da recepção",
         {"UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1",
          "INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, PESO_LIQUIDO) VALUES (8801, 1, 500)",
          "UPDATE VORNA_MAT.NOTA_ENTRADA SET ID_RECEPCAO_PRODUTO = 8801, PESO_LIQUIDO = 480 "
          "WHERE SEQUENCIAL_NOTA_ENTRADA = 8800"},
         "V"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Exec("DELETE FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA WHERE SEQUENCIAL_NOTA_ENTRADA = 8800");
        Exec("DELETE FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 8800");
        InsereNota(8800, 88001, "A");
        for (const char* sql : caso.preparo)
            Exec(sql);
        if (QByteArray(caso.situacao) == "D")
            dialogs.Expect(QStringLiteral("Ainda possue(m) divergência(s)"), ui::mrYes);
        const bool divergente = QByteArray(caso.situacao) != "F";
        Altera(8800, [divergente](TF_Nota_Entrada_Detalhe_Novo& f) {
            EXPECT_FALSE(f.DBEdit28->Enabled()) << "an existing invoice keeps its category";
            if (divergente)
                FechaListaDivergencias(f);
            ClickButton(&f, QStringLiteral("B_Grava"));
        });
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
        erros.clear();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT SITUACAO FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 8800"))
                      .toString(),
                  QString::fromLatin1(caso.situacao));
        Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    }
}

TEST_F(DetalheTest, AChangedNumberIsAuditedAfterTheSave)
{
    core::vLogAuditoriaAtivo = true;
    Exec("UPDATE VORNA.CONFIG_VORNA SET ATIVA_LOG_AUDITORIA = 0");
    InsereNota(8810, 123, "A");
    dialogs.Expect(QStringLiteral("Ainda possue(m) divergência(s)"), ui::mrYes);
    Altera(8810, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        ReplaceText(&f, QStringLiteral("DBEdit4"), QStringLiteral("124"));
        FechaListaDivergencias(f);
        ClickButton(&f, QStringLiteral("B_Grava"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    core::GravaLogAuditoriaPendente();
    const QString texto = Scalar(QStringLiteral("SELECT OBSERVACAO FROM VORNA.LOG_VORNA WHERE FORM = "
                                                "'F_Nota_Entrada_Detalhe' AND ACTION = 'update'"))
                              .toString();
    EXPECT_TRUE(texto.startsWith(QStringLiteral("(Alteração) Numero Antigo da Nota: 123 - Numero Novo da Nota: 124 - "
                                                "Usuário: ")))
        << texto.toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NOTA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 8810"))
                  .toInt(),
              124);
}

TEST_F(DetalheTest, AClosedInvoiceOpensLockedAndAnOpenOneAfterItUnlocked)
{
    InsereNota(8820, 88201, "F");
    InsereNota(8821, 88211, "A");
    Altera(8820, [this](TF_Nota_Entrada_Detalhe_Novo& f) {
        EXPECT_FALSE(f.pnTopoEsquerdo->Enabled());
        EXPECT_TRUE(f.DBEdit4->isReadOnly() || !f.DBEdit4->isEnabled() || !f.pnTopoEsquerdo->isEnabled());
        EXPECT_TRUE(f.DBEdit7->isReadOnly()) << "the totals are locked";
        EXPECT_FALSE(f.Observacoes->DBMemoObservacoes->Enabled()) << "and the remarks";
        EXPECT_EQ(f.b_conferir_nota->Caption(), QStringLiteral("&Reabrir Nota"));
        EXPECT_TRUE(f.btnProtocolo->Enabled());
        EXPECT_FALSE(f.b_add_item->Enabled());
        EXPECT_TRUE(f.b_modifica_item->Enabled()) << "items still open for viewing";
        Screenshots(f, QStringLiteral("detalhe_fechada"));
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    Altera(8821, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        EXPECT_TRUE(f.pnTopoEsquerdo->Enabled()) << "nothing of the closed invoice is left";
        EXPECT_FALSE(f.DBEdit7->isReadOnly());
        EXPECT_EQ(f.b_conferir_nota->Caption(), QStringLiteral("&Fechar Nota"));
        EXPECT_FALSE(f.btnProtocolo->Enabled());
        EXPECT_EQ(f.Estado.numero_antigo, 88211);
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// While an item carries a discount of its own, the invoice's discount is the
// items' and is not typed.
TEST_F(DetalheTest, TheInvoiceDiscountIsTypedOnlyWhileNoItemCarriesOne)
{
    InsereNota(8830, 88301, "A");
    InsereNota(8831, 88311, "A");
    standIn.Db().ExecSQL(QStringLiteral(
        "INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
        "CODIGO_MATERIAL_FORNECEDOR, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, VALOR_DESCONTO, VALOR_IPI, "
        "CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, CODIGO_OBJETO_CUSTO, VALOR_DESCONTO_ITEM) "
        "VALUES (88300, 8830, 2001, 'CX6040', 10, 25, 250, 0, 0, '1102', '000', 10, 5)"));
    Altera(8830, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        EXPECT_FALSE(f.DBEdit8->isEnabled());
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    Altera(8831, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        EXPECT_TRUE(f.DBEdit8->isEnabled()) << "nothing of the other invoice's items is left";
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(DetalheTest, TheCategorySwitchesTabsGroupsAndValues)
{
    struct Caso {
        const char* nome;
        const char* flags;
        std::function<void(TF_Nota_Entrada_Detalhe_Novo&)> confere;
    };
    const Caso casos[] = {
        {"crédito de ICMS do ativo", "CREDITO_ICMS_ATIVO_PERMANENTE = 1",
         [](TF_Nota_Entrada_Detalhe_Novo& f) {
             EXPECT_EQ(f.MainTable->FieldByName(u"TOTAL_PRODUTOS").AsFloat(), 0);
             EXPECT_FALSE(f.DBEdit7->Enabled());
             EXPECT_FALSE(f.b_add_vencimento->Enabled());
         }},
        {"contrato de despesa", "CONTRATO_DESPESA = 1",
         [](TF_Nota_Entrada_Detalhe_Novo& f) {
             EXPECT_TRUE(f.grpContratoDespesas->Visible());
             EXPECT_FALSE(f.GroupBox1->Visible());
             // A taller header, as tall as the contract's group needs.
             EXPECT_GE(f.Panel1->Height(), 240);
             EXPECT_EQ(f.Panel1->Height(), f.grpContratoDespesas->Top() + f.grpContratoDespesas->Height() + 4);
             EXPECT_EQ(f.Estado.contrato_despesa, 1);
         }},
        {"impostos e invoices", "LIVRO_FISCAL = 1, CONTA_DEBITO = 1, UTILIZA_INVOICE = 1, INFORMAR_EQUIPAMENTO_ITEM = 1",
         [this](TF_Nota_Entrada_Detalhe_Novo& f) {
             EXPECT_TRUE(f.TabSheetImpostos->TabVisible());
             EXPECT_TRUE(f.GrOutrosImpostos->Visible());
             EXPECT_TRUE(f.tbsInvoices->TabVisible());
             EXPECT_TRUE(f.tbsHistoricoBem->TabVisible());
             Screenshots(f, QStringLiteral("detalhe_categoria"));
         }},
        {"devolução com boletim", "DEVOLUCAO = 1, SOLICITAR_BOLETIM_OCORRENCIA = 1, IMPRIME_NOTA_DEVOLUCAO = 1",
         [](TF_Nota_Entrada_Detalhe_Novo& f) {
             EXPECT_EQ(f.lbParceiro->Caption(), QStringLiteral("Cliente"));
             EXPECT_EQ(f.DBEdit1->DataField(), QStringLiteral("CODIGO_CLIENTE"));
             EXPECT_TRUE(f.grpBoletim->Visible());
             EXPECT_TRUE(f.tbsTransporte->TabVisible());
             EXPECT_EQ(f.Estado.solicita_boletim_ocorrencia, 1);
         }},
        {"importação", "IMPORTACAO = 1, NOTA_COMPLEMENTO = 1",
         [](TF_Nota_Entrada_Detalhe_Novo& f) {
             EXPECT_TRUE(f.tbsTransporte->TabVisible());
             EXPECT_TRUE(f.PnlQuantVol->Visible());
             EXPECT_TRUE(f.dbNFOrigem->Visible());
         }},
        {"frete", "FRETE = 1",
         [](TF_Nota_Entrada_Detalhe_Novo& f) {
             EXPECT_TRUE(f.DBEditUFDestino->Visible());
             EXPECT_EQ(f.MainTable->FieldByName(u"EH_FRETE").AsInteger(), 1);
         }},
        {"transferência de ICMS", "NOTA_TRANSFERENCIA_ICMS = 1",
         [](TF_Nota_Entrada_Detalhe_Novo& f) {
             EXPECT_TRUE(f.Observacoes->grpInformacoesfisco->Visible());
             EXPECT_EQ(f.Observacoes->grpObservacoes->Width(), f.Observacoes->grpInformacoesfisco->Width() - 4);
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET CREDITO_ICMS_ATIVO_PERMANENTE = 0, CONTRATO_DESPESA = 0, "
             "LIVRO_FISCAL = 0, CONTA_DEBITO = 0, UTILIZA_INVOICE = 0, INFORMAR_EQUIPAMENTO_ITEM = 0, DEVOLUCAO = 0, "
             "SOLICITAR_BOLETIM_OCORRENCIA = 0, IMPRIME_NOTA_DEVOLUCAO = 0, IMPORTACAO = 0, NOTA_COMPLEMENTO = 0, "
             "FRETE = 0, NOTA_TRANSFERENCIA_ICMS = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 7");
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ") + QString::fromLatin1(caso.flags) +
                             QStringLiteral(" WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 7"));
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        ui::testing::WhileModal([&] {
            TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
            EXPECT_EQ(f.DBEdit4->text(), QString()) << "a new invoice shows nothing of the one listed";
            ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("7"));
            Sai(f);
            ASSERT_EQ(f.MainTable->FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").AsInteger(), 7);
            caso.confere(f);
            ClickButton(&f, QStringLiteral("B_Sair"));
        });
        ClickButton(bancada, QStringLiteral("B_Novo"));
        dialogs.VerifyDone();
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(DetalheTest, APartnerTypedByASharedCnpjIsChosenFromTheList)
{
    // Suppliers 102 and 111 of the demo share one CNPJ.
    dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
    ui::testing::WhileModal([&] {
        TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
        ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("7"));
        // The choice list shows both registers; the user takes the second.
        QuandoAbrir(forms::F_PesquisaGlobal, [] {
            forms::TF_PesquisaGlobal& lista = *forms::F_PesquisaGlobal;
            EXPECT_EQ(lista.Query->RecordCount(), 2);
            lista.Query->Last();
            ClickButton(&lista, QStringLiteral("B_OK"));
        });
        ReplaceText(&f, QStringLiteral("DBEdtCNPJPessoa"), QStringLiteral("23.456.789/0001-95"));
        Sai(f);
        EXPECT_EQ(f.MainTable->FieldByName(u"CODIGO_FORNECEDOR").AsInteger(), 111);
        EXPECT_EQ(f.MainTable->FieldByName(u"UF_CLIENTE_FORNECEDOR").AsString(), QStringLiteral("PR"));
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    ClickButton(bancada, QStringLiteral("B_Novo"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(DetalheTest, EachHeaderFieldRefusesWhatItMayNotTake)
{
    Exec("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, SIMPLES_NACIONAL) "
         "VALUES (450, 450, 'Solicitante Desligado', 'F', 0, 0)");
    Exec("INSERT INTO VORNA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE) VALUES (45, 'Solicitante Desligado', 450)");
    // Purchases go through the workflow: the requester is asked for.
    Exec("UPDATE VORNA_GER.GRUPO_WORKFLOW SET ATIVO = 1 WHERE ID_TABELA_BASE = 1");
    struct Caso {
        const char* nome;
        const char* campo;
        const char* valor;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"empresa não cadastrada", "DBEdit5", "99", "Empresa não permitida ou não cadastrada!"},
        {"fornecedor inexistente", "DBEdit1", "999", "Fornecedor não cadastrado!"},
        {"fornecedor inativo", "DBEdit1", "103", "Esse Fornecedor encontra-se inativado no Sistema"},
        {"CNPJ de fornecedor inativo", "DBEdtCNPJPessoa", "34.567.890/0001-30",
         "Esse Fornecedor encontra-se inativado no Sistema"},
        {"solicitante inativo", "DBEdit11", "45", "Esse Solicitante encontra-se inativado no Sistema"},
        {"total com texto", "DBEdit7", "abc", "O campo \"Produtos\" aceita somente números"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const int antes = Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA")).toInt();
        dialogs.Expect(QString::fromUtf8(caso.mensagem));
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        ui::testing::WhileModal([&] {
            TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
            ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("7"));
            Sai(f);
            EXPECT_TRUE(f.panel_Solicitante->Visible());
            ReplaceText(&f, QString::fromLatin1(caso.campo), QString::fromUtf8(caso.valor));
            Sai(f);
            auto* campo = ui::testing::Find<QLineEdit>(&f, QString::fromLatin1(caso.campo));
            EXPECT_EQ(QApplication::focusWidget(), campo) << "the focus is back on the refused field";
            ClickButton(&f, QStringLiteral("B_Sair"));
        });
        ClickButton(bancada, QStringLiteral("B_Novo"));
        dialogs.VerifyDone();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA")).toInt(), antes)
            << "nothing is written";
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    }
}

TEST_F(DetalheTest, ARefusedSaveKeepsTheTypedValues)
{
    dialogs.Expect(QStringLiteral("Informe o Fornecedor"));
    dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
    ui::testing::WhileModal([&] {
        TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
        ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("7"));
        ReplaceText(&f, QStringLiteral("DBEdit4"), QStringLiteral("7788"));
        ReplaceText(&f, QStringLiteral("DBEdit7"), QStringLiteral("10"));
        ClickButton(&f, QStringLiteral("B_Grava"));
        EXPECT_TRUE(f.isVisible()) << "the window stays open";
        EXPECT_EQ(f.MainTable->FieldByName(u"NOTA_ENTRADA").AsInteger(), 7788);
        EXPECT_EQ(f.DBEdit4->text(), QStringLiteral("7788"));
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    ClickButton(bancada, QStringLiteral("B_Novo"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE NOTA_ENTRADA = 7788")).toInt(), 0);
}

TEST_F(DetalheTest, TheTaxOperationAndTheItemSearchRefuseWhatTheyCannotFind)
{
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET LIVRO_FISCAL = 1, FRETE = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 7");
    Exec("UPDATE VORNA_MAT.NATUREZA_OPERACAO SET NOME = 'COMPRA PARA COMERCIALIZAÇÃO', OPERACAO = 'E' "
         "WHERE CODIGO_NATUREZA_OPERACAO = '1102'");
    dialogs.Expect(QStringLiteral("CFOP inexistente !"));
    dialogs.Expect(QStringLiteral("O valor inserido não é válido. Por favor, insira um número ou escolha a opção "
                                  "\"DESCRIÇÃO\" no campo de Pesquisa"));
    dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
    ui::testing::WhileModal([&] {
        TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
        ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("7"));
        Sai(f);
        f.PageControl1->SetActivePage(f.TabSheetImpostos);
        EXPECT_FALSE(f.b_gera_tributacao->Enabled()) << "nothing to process without an operation";
        ReplaceText(&f, QStringLiteral("Edit1"), QStringLiteral("9999"));
        Sai(f);
        EXPECT_EQ(QApplication::focusWidget(), f.Edit1) << "the focus is back on the refused operation";
        EXPECT_TRUE(f.encontrouDivergencia);
        // A freight invoice takes an entry operation of any kind.
        ReplaceText(&f, QStringLiteral("Edit1"), QStringLiteral("1102"));
        Sai(f);
        EXPECT_EQ(f.Label32->Caption(), QStringLiteral("COMPRA PARA COMERCIALIZAÇÃO"));
        EXPECT_TRUE(f.b_gera_tributacao->Enabled());

        f.PageControl1->SetActivePage(f.TabSheetItens);
        f.cbCampoPesq->SetItemIndex(0);
        ReplaceText(&f, QStringLiteral("edtPesq"), QStringLiteral("x"));
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    ClickButton(bancada, QStringLiteral("B_Novo"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(DetalheTest, TheCategoryNumbersWhatTheCompanyIssuesAndLeavesTheSuppliersDocumentTyped)
{
    // The company's last own documents of species NFE, series 1: an exit
    // invoice and a return entry; another series does not count.
    Exec("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, ESPECIE) "
         "VALUES (8841, 1, 990600, '1', 'NFE')");
    Exec("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE, ESPECIE) "
         "VALUES (8842, 1, 999900, '2', 'NFE')");
    InsereNota(8840, 990612, "F");
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET ORIGEM = 'D', ESPECIE = 'NFE' WHERE SEQUENCIAL_NOTA_ENTRADA = 8840");
    Exec("UPDATE VORNA_VEN.PARAMETROS SET CONTROLA_NUMERACAO_NOTA = 1 WHERE CODIGO_EMPRESA = 1");
    struct Caso {
        const char* nome;
        const char* flags;
        int utilizaNfe;
        const char* especie;
        const char* serie;
        QVariant numero;
        const char* origem;
        bool digitavel;
    };
    const Caso casos[] = {
        {"devolução sob controle de numeração", "DEVOLUCAO = 1, IMPRIME_NOTA_DEVOLUCAO = 1", 0, "NFE", "1", 990613.0, "M",
         true},
        {"emitida pela empresa com NF-e", "IMPRIME_NOTA_DEVOLUCAO = 1", 1, "NFE", "1", QVariant(), "D", false},
        {"documento do fornecedor", "", 1, "NF", "1", QVariant(), "M", true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET DEVOLUCAO = 0, IMPRIME_NOTA_DEVOLUCAO = 0 "
             "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 7");
        if (*caso.flags)
            standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ") +
                                 QString::fromLatin1(caso.flags) + QStringLiteral(" WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 7"));
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        ui::testing::WhileModal([&] {
            TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
            f.Nota.utiliza_nfe = caso.utilizaNfe;
            ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("7"));
            Sai(f);
            data::Query& nota = *f.MainTable;
            EXPECT_EQ(nota.FieldByName(u"ESPECIE").AsString(), QString::fromLatin1(caso.especie));
            EXPECT_EQ(nota.FieldByName(u"SERIE").AsString(), QString::fromLatin1(caso.serie));
            EXPECT_EQ(nota.FieldByName(u"NOTA_ENTRADA").Value(), caso.numero) << "a number is drawn only by the save";
            EXPECT_EQ(nota.FieldByName(u"ORIGEM").AsString(), QString::fromLatin1(caso.origem));
            for (ui::Control* campo : std::initializer_list<ui::Control*>{f.DBEdtEspecie, f.DBEdtSerie, f.DBEdit4})
                EXPECT_EQ(campo->Enabled(), caso.digitavel) << campo->Name().toStdString();
            ClickButton(&f, QStringLiteral("B_Sair"));
        });
        ClickButton(bancada, QStringLiteral("B_Novo"));
        dialogs.VerifyDone();
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(DetalheTest, AnOwnDocumentGivenUpOrSavedUsesNumbersOnlyForWhatWasSaved)
{
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET IMPRIME_NOTA_DEVOLUCAO = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 7");
    const auto ultimo = [this] {
        return Scalar(QStringLiteral("SELECT NVL(MAX(ULTIMO_NUMERO), 0) FROM VORNA_MAT.NUMERACAO_NOTA "
                                     "WHERE CODIGO_EMPRESA = 1 AND TIPO_NOTA = 'NE'"))
            .toInt();
    };
    const int antes = ultimo();
    // Tried and given up: no number is used.
    dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
    ui::testing::WhileModal([&] {
        TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
        ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("7"));
        Sai(f);
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    ClickButton(bancada, QStringLiteral("B_Novo"));
    EXPECT_EQ(ultimo(), antes);
    // Saved: one number, the invoice's.
    ui::testing::WhileModal([&] {
        TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
        ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("7"));
        ReplaceText(&f, QStringLiteral("DBEdit1"), QStringLiteral("102"));
        f.MainTable->FieldByName(u"DATA_EMISSAO").SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
        ReplaceText(&f, QStringLiteral("DBEdit7"), QStringLiteral("80"));
        Sai(f);
        ClickButton(&f, QStringLiteral("B_Grava"));
        if (f.isVisible())
            ClickButton(&f, QStringLiteral("B_Sair"));
    });
    ClickButton(bancada, QStringLiteral("B_Novo"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(ultimo(), antes + 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE ORIGEM = 'D' "
                                    "AND SEQUENCIAL_CATEGORIA_ENTRADA = 7 AND NOTA_ENTRADA = :NUMERO"),
                     ne::test::Valores({{"NUMERO", antes + 1}}))
                  .toInt(),
              1);
}

TEST_F(DetalheTest, AFreightInvoiceOnPaperStatesOnlyItsFreightMode)
{
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET FRETE = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 7");
    struct Caso {
        const char* versao;
        int modos;
    };
    // Layouts before 4.00 know six freight modes.
    for (const Caso caso : {Caso{"4.00", 8}, Caso{"3.10", 6}}) {
        SCOPED_TRACE(caso.versao);
        data::Params versao = ne::test::Valores({{"VERSAO", QString::fromLatin1(caso.versao)}});
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET VERSAO_XML_NFE = :VERSAO WHERE CODIGO_EMPRESA = 1"),
                             versao);
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        ui::testing::WhileModal([&] {
            TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
            ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("7"));
            Sai(f);
            EXPECT_TRUE(f.DBEditUFDestino->Visible());
            EXPECT_TRUE(f.tbsTransporte->TabVisible());
            EXPECT_FALSE(f.PnlTransporte->Visible()) << "no carrier, plate or modality";
            EXPECT_TRUE(f.Transporte->pnModalidadeFrete->Visible());
            EXPECT_EQ(f.Transporte->Q_ModalidadeFrete->RecordCount(), caso.modos);
            f.PageControl2->SetActivePage(f.tbsTransporte);
            ui::testing::Screenshot(&f, QStringLiteral("detalhe_frete_papel"));
            ClickButton(&f, QStringLiteral("B_Sair"));
        });
        ClickButton(bancada, QStringLiteral("B_Novo"));
        dialogs.VerifyDone();
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(DetalheTest, TheTaxOperationMustBeOfTheKindThePartnersStateAsks)
{
    // Company 1 is in SC; supplier 101 too, supplier 102 in PR.
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET LIVRO_FISCAL = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 7");
    struct Caso {
        const char* nome;
        const char* fornecedor;
        const char* cfop;
        int pais;
        const char* recusa;  // null: accepted, its name shown
    };
    const Caso casos[] = {
        {"de outro estado com CFOP de dentro", "102", "1101", 0, "Não pode utilizar esta CFOP, pois não é Fora do Estado!"},
        {"de outro estado com CFOP de fora", "102", "2101", 0, nullptr},
        {"do mesmo estado com CFOP de fora", "101", "2101", 0,
         "Não pode utilizar esta CFOP, pois não é de Dentro do Estado!"},
        {"do mesmo estado com CFOP de importação", "101", "3102", 0,
         "Não pode utilizar esta CFOP, pois não é de Dentro do Estado!"},
        {"empresa de país com IVA aceita qualquer tipo", "102", "1101", 5860, nullptr},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        data::Params pais = ne::test::Valores({{"PAIS", caso.pais}});
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET CODIGO_PAIS_EMPRESA = :PAIS"), pais);
        if (caso.recusa)
            dialogs.Expect(QString::fromUtf8(caso.recusa));
        dialogs.Expect(QStringLiteral("Dados alterados"), ui::mrNo);
        ui::testing::WhileModal([&] {
            TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
            ReplaceText(&f, QStringLiteral("DBEdit28"), QStringLiteral("7"));
            ReplaceText(&f, QStringLiteral("DBEdit1"), QString::fromLatin1(caso.fornecedor));
            Sai(f);
            f.PageControl1->SetActivePage(f.TabSheetImpostos);
            f.encontrouDivergencia = false;
            ReplaceText(&f, QStringLiteral("Edit1"), QString::fromLatin1(caso.cfop));
            Sai(f);
            if (caso.recusa) {
                EXPECT_EQ(QApplication::focusWidget(), f.Edit1) << "the focus is back on the operation";
                EXPECT_TRUE(f.encontrouDivergencia) << "the checking tab opens at the next show";
            } else {
                EXPECT_FALSE(f.Label32->Caption().isEmpty());
                EXPECT_TRUE(f.b_gera_tributacao->Enabled());
            }
            ClickButton(&f, QStringLiteral("B_Sair"));
        });
        ClickButton(bancada, QStringLiteral("B_Novo"));
        dialogs.VerifyDone();
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The company's document-number mask is not that of an entity of type 'E':
// its invoice number is typed as it comes.
TEST_F(DetalheTest, AnEntityOfTypeEHasItsNumberTypedWithoutTheCompanysMask)
{
    InsereNota(8895, 88951, "A");
    for (const char* tipo : {"J", "E"}) {
        SCOPED_TRACE(tipo);
        data::Params tipoEntidade = ne::test::Valores({{"TIPO", QString::fromLatin1(tipo)}});
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_VEN.ENTIDADE SET TIPO_ENTIDADE = :TIPO WHERE ID_ENTIDADE = 102"),
                             tipoEntidade);
        ListaNaNota(8895);
        data::Field& numero = bancada->Q_Nota_Entrada->FieldByName(u"NOTA_ENTRADA");
        numero.SetEditMask(QStringLiteral("999.999.9"));
        numero.SetDisplayFormat(QStringLiteral("000000000"));
        const bool semMascara = QByteArray(tipo) == "E";
        ui::testing::WhileModal([&] {
            TF_Nota_Entrada_Detalhe_Novo& f = Detalhe();
            EXPECT_EQ(numero.EditMask().isEmpty(), semMascara);
            EXPECT_EQ(numero.DisplayText(), semMascara ? QStringLiteral("88951") : QStringLiteral("000088951"));
            if (semMascara)
                ui::testing::Screenshot(&f, QStringLiteral("detalhe_entidade_tipo_e"));
            ClickButton(&f, QStringLiteral("B_Sair"));
        });
        ClickButton(bancada, QStringLiteral("B_Altera"));
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(DetalheTest, TheItemsTabFindsTicksAndShowsTheOrderHistoryOfTheCurrentItem)
{
    InsereNota(8880, 88801, "A");
    Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
         "QUANTIDADE, VALOR_TOTAL) VALUES (88801, 8880, 1001, 2, 200)");
    Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
         "QUANTIDADE, VALOR_TOTAL) VALUES (88802, 8880, 2001, 50, 50)");
    // The boxes came on an order the invoice delivers; the cattle did not.
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, DATA_EMISSAO, CODIGO_FORNECEDOR) "
         "VALUES (2026, 8880, TRUNC(SYSDATE) - 5, 102)");
    Exec("INSERT INTO VORNA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
         "QUANTIDADE, QUANTIDADE_RECEBIDA, UNIDADE, VALOR_UNITARIO) VALUES (8880, 2026, 8880, 2001, 50, 0, 'UN', 1)");
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, SEQUENCIAL_NOTA_ENTRADA, "
         "ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (8880, 8880, 2026, 8880)");
    dialogs.Expect(QStringLiteral("O valor inserido não é válido. Por favor, insira um número ou escolha a opção "
                                  "\"DESCRIÇÃO\" no campo de Pesquisa"));
    Altera(8880, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        data::Query& itens = *f.Q_Item_Entrada;
        const auto material = [&itens] { return itens.FieldByName(u"CODIGO_MATERIAL").AsInteger(); };
        f.cbCampoPesq->SetItemIndex(1);
        ReplaceText(&f, QStringLiteral("edtPesq"), QStringLiteral("caixa"));
        EXPECT_EQ(material(), 2001) << "by a part of the description, in any case";
        f.AtualizaBotaoHistoricoOC();
        EXPECT_TRUE(f.b_Historico_OC->Visible()) << "the boxes' order";
        f.cbCampoPesq->SetItemIndex(0);
        ReplaceText(&f, QStringLiteral("edtPesq"), QStringLiteral("1001"));
        EXPECT_EQ(material(), 1001);
        f.AtualizaBotaoHistoricoOC();
        EXPECT_FALSE(f.b_Historico_OC->Visible()) << "the cattle came on no order";
        ReplaceText(&f, QStringLiteral("edtPesq"), QStringLiteral("x"));

        itens.Last();
        ClickButton(&f, QStringLiteral("b_MarcarTodos"));
        EXPECT_EQ(material(), 2001) << "the current item stays current";
        for (itens.First(); !itens.Eof(); itens.Next())
            EXPECT_EQ(itens.FieldByName(u"SELECIONADO").AsInteger(), 1);
        ClickButton(&f, QStringLiteral("b_DesmarcarTodos"));
        for (itens.First(); !itens.Eof(); itens.Next())
            EXPECT_EQ(itens.FieldByName(u"SELECIONADO").AsInteger(), 0);
        EXPECT_FALSE(f.Estado.vSelecao) << "the item checks run again";

        // Coming back to the tab starts a new search; the remittance column
        // shows only where returns are recorded against remittances.
        f.cbCampoPesq->SetItemIndex(1);
        ReplaceText(&f, QStringLiteral("edtPesq"), QStringLiteral("caixa"));
        for (int recebeRemessa : {0, 1}) {
            f.Estado.vRealizaApontamentoRetornoNotaRemessa = recebeRemessa;
            f.PageControl1->SetActivePage(f.TabSheetImpostos);
            f.PageControl1->SetActivePage(f.TabSheetItens);
            EXPECT_EQ(f.cbCampoPesq->ItemIndex(), 0);
            EXPECT_TRUE(f.edtPesq->Text().isEmpty());
            EXPECT_EQ(f.grdItens->Column(QStringLiteral("NOTA_REMESSA"))->Visible(), recebeRemessa == 1);
        }
        f.Cancela();
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The tax tab on a 1366x768 screen and on the test's narrower one: the
// ICMS/IPI group and the other taxes' group side by side, each with its
// grid, wholly in view. (The test screen is 800x800: the tab is given the
// size it has in the form spread over the larger screen.)
TEST_F(DetalheTest, TheTaxTabShowsEveryGroupOnALaptopScreen)
{
    InsereNota(8882, 88821, "A");
    Altera(8882, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.PageControl1->SetActivePage(f.TabSheetImpostos);
        f.GrOutrosImpostos->SetVisible(true);
        QApplication::processEvents();
        ui::TabSheet& aba = *f.TabSheetImpostos;
        const QSize emVolta = f.size() - aba.size();
        const struct {
            QSize tela;
            const char* foto;
        } telas[] = {{{1366, 728}, "detalhe_impostos_1366x768"}, {f.size(), "detalhe_impostos_tela_de_teste"}};
        for (const auto& tela : telas) {
            SCOPED_TRACE(tela.tela.width());
            aba.resize(tela.tela - emVolta);
            for (ui::GroupBox* grupo : {f.GrIcmsIpi, f.GrOutrosImpostos}) {
                EXPECT_TRUE(aba.rect().contains(grupo->geometry())) << grupo->objectName().toStdString();
                for (QWidget* grade : grupo->findChildren<QTableView*>())
                    EXPECT_TRUE(grupo->rect().contains(grade->geometry())) << grade->objectName().toStdString();
            }
            EXPECT_LT(f.GrIcmsIpi->geometry().right(), f.GrOutrosImpostos->geometry().left());
            ui::testing::Screenshot(&aba, QString::fromLatin1(tela.foto));
        }
        f.Cancela();
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
}

// The items grid keeps the product and its box in view while the user reads
// the item's values and each tax under its band (the books' exempt and other
// amounts too), and opens under an item the purchase-order items of its
// material; every item closes before the user moves to another.
TEST_F(DetalheTest, TheItemsGridKeepsTheProductInViewOverTheTaxBands)
{
    InsereNota(8881, 88811, "A");
    Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
         "QUANTIDADE, QUANTIDADE_CONVERSAO, VALOR_TOTAL, CODIGO_SITUACAO_TRIBUTARIA, BASE_CALCULO_ICMS, ICMS, "
         "VALOR_ICMS_NFE, BASE_CALCULO_IPI, IPI, VALOR_IPI, PERCENTUAL_ACRESCIMO, VALOR_ACRESCIMO, CST_IBS_CBS, "
         "CCLASS_TRIB, BASE_CALCULO_IBS_CBS, ALIQUOTA_IBS_UF, ALIQUOTA_REDUCAO_IBS_UF, VALOR_IBS_UF, ALIQUOTA_CBS, "
         "PERC_DIFERIMENTO_CBS, VALOR_CBS) VALUES (88811, 8881, 2001, 50, 50, 500, '000', 500, 12, 60, 500, 5, 25, 2, "
         "10, '000', '000001', 415, 0.1, 20, 0.33, 0.9, 10, 3.36)");
    // Cattle of order 2026/15, without ICMS or IPI.
    Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
         "QUANTIDADE, QUANTIDADE_CONVERSAO, VALOR_TOTAL, CODIGO_SITUACAO_TRIBUTARIA, ICMS) VALUES (88812, 8881, 1001, "
         "2, 2, 6500, '040', 0)");
    Exec("INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, SEQUENCIAL_NOTA_ENTRADA, "
         "ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (8881, 8881, 2026, 15)");
    Altera(8881, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.PageControl1->SetActivePage(f.TabSheetItens);
        ui::DBGrid& grade = *f.grdItens;
        QStringList bandas;
        for (const ui::GridBand& banda : grade.Data().Bands())
            bandas << banda.caption;
        EXPECT_EQ(bandas, (QStringList{"Produto", "Valores do Item", "ICMS", "ST", "IPI", "DIFAL", "PIS/PASEP", "COFINS",
                                       "IBS e CBS", "IBS para a UF", "IBS para o Município", "CBS"}));
        ASSERT_EQ(grade.RowCount(), 2);
        for (int i = 0; i < grade.ColumnCount(); ++i)
            EXPECT_TRUE(grade.Columns(i).Field()) << "no field for " << grade.Columns(i).FieldName().toStdString();
        EXPECT_EQ(grade.CellText(0, QStringLiteral("VALOR_ICMS_NFE")), QStringLiteral("60,00"));
        EXPECT_EQ(grade.CellText(0, QStringLiteral("QUANTIDADE_CONVERSAO")), QStringLiteral("50,0000"));
        EXPECT_EQ(grade.CellText(0, QStringLiteral("PERCENTUAL_ACRESCIMO")), QStringLiteral("2,00"));
        EXPECT_EQ(grade.CellText(0, QStringLiteral("VALOR_ACRESCIMO")), QStringLiteral("10,00"));
        // The reform's taxes as the item stores them.
        const std::pair<const char*, const char*> reforma[] = {
            {"CST_IBS_CBS", "000"},          {"CCLASS_TRIB", "000001"},      {"BASE_CALCULO_IBS_CBS", "415,00"},
            {"ALIQUOTA_IBS_UF", "0,10"},     {"ALIQUOTA_REDUCAO_IBS_UF", "20,00"}, {"VALOR_IBS_UF", "0,33"},
            {"ALIQUOTA_CBS", "0,90"},        {"PERC_DIFERIMENTO_CBS", "10,00"}, {"VALOR_CBS", "3,36"}};
        for (const auto& [coluna, texto] : reforma)
            EXPECT_EQ(grade.CellText(0, QString::fromLatin1(coluna)), QString::fromLatin1(texto)) << coluna;
        // Taxed items enter the books in full; the untaxed whole under exempt ICMS and other IPI.
        for (const char* coluna : {"VALOR_ICMS_ISENTAS", "VALOR_ICMS_OUTRAS", "VALOR_IPI_ISENTAS", "VALOR_IPI_OUTRAS"})
            EXPECT_EQ(grade.CellText(0, QString::fromLatin1(coluna)), QStringLiteral("0,00")) << coluna;
        EXPECT_EQ(grade.CellText(1, QStringLiteral("VALOR_ICMS_ISENTAS")), QStringLiteral("6.500,00"));
        EXPECT_EQ(grade.CellText(1, QStringLiteral("VALOR_ICMS_OUTRAS")), QStringLiteral("0,00"));
        EXPECT_EQ(grade.CellText(1, QStringLiteral("VALOR_IPI_OUTRAS")), QStringLiteral("6.500,00"));

        // The cattle's order item under the cattle; the box is on no order.
        EXPECT_EQ(grade.DetailCount(0), 0);
        ASSERT_EQ(grade.DetailCount(1), 1);
        EXPECT_EQ(grade.DetailText(1, 0, QStringLiteral("ORDEM_COMPRA")), QStringLiteral("2026/15"));
        EXPECT_EQ(grade.DetailText(1, 0, QStringLiteral("QUANTIDADE")), QStringLiteral("15,0000"));
        f.Q_Item_Entrada->Last();
        EXPECT_TRUE(f.b_Historico_OC->Visible());
        grade.SetExpanded(1, true);
        EXPECT_EQ(grade.Model()->rowCount(), 3);
        EXPECT_TRUE(grade.Model()->index(2, grade.Model()->DetailColumn()).data().toString().startsWith(QStringLiteral("Ano/OC: 2026/15")));
        ASSERT_TRUE(grade.FixedColumns());
        EXPECT_EQ(grade.FixedColumns()->columnSpan(2, 0), grade.Model()->DetailColumn()) << "one empty fixed cell";
        ui::testing::Screenshot(&f, QStringLiteral("detalhe_itens_ordens_compra"));
        grade.SetExpanded(1, false);
        EXPECT_FALSE(f.b_Historico_OC->Visible()) << "closing the row hides the history";
        grade.SetExpanded(1, true);
        f.Q_Item_Entrada->First();
        EXPECT_FALSE(grade.Expanded(1)) << "closed before the move";
        EXPECT_EQ(grade.Model()->rowCount(), 2);
        EXPECT_FALSE(f.b_Historico_OC->Visible()) << "the box is on no order";
        const QRect icms = grade.Header()->BandRect(QStringLiteral("bndIcms"));
        const int base = grade.Model()->SectionOf(*grade.Column(QStringLiteral("BASE_CALCULO_ICMS")));
        EXPECT_TRUE(icms.contains(grade.columnViewportPosition(base) + 1, 1));

        ui::testing::Screenshot(&f, QStringLiteral("detalhe_itens"));
        QTableView* produto = grade.FixedColumns();
        ASSERT_TRUE(produto);
        const int nome = grade.Model()->SectionOf(*grade.Column(QStringLiteral("NOME_MATERIAL")));
        EXPECT_FALSE(produto->isColumnHidden(nome));
        EXPECT_TRUE(produto->isColumnHidden(base));
        grade.horizontalScrollBar()->setValue(grade.horizontalScrollBar()->maximum());
        EXPECT_EQ(produto->columnViewportPosition(0), 0);
        EXPECT_FALSE(produto->isColumnHidden(grade.Model()->SectionOf(*grade.Column(QStringLiteral("SELECIONADO")))));
        ui::testing::Screenshot(&f, QStringLiteral("detalhe_itens_bandas"));
        f.Cancela();
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// While an item's row is being changed, its amounts keep the column's
// format, as the rows around it do.
// The tax reform's totals and the items' IBS/CBS bands show for an invoice
// issued since the reform is in force, and follow its issue date as typed.
TEST_F(DetalheTest, TheTaxReformsFieldsFollowTheIssueDate)
{
    InsereNota(8882, 88821, "A");
    Altera(8882, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        const auto reformaVisivel = [&f] {
            bool bandas = true;
            for (const char* banda : {"bndIbsCbs", "bndIbsUf", "bndIbsMunicipio", "bndCbs"})
                bandas = bandas && f.grdItens->Data().FindBand(QString::fromLatin1(banda))->visible;
            EXPECT_EQ(bandas, f.pnlIbsCbs->isVisibleTo(&f)) << "the panel and the bands go together";
            return bandas && f.Estado.vTributacaoIBSCBS;
        };
        EXPECT_TRUE(reformaVisivel()) << "issued two days ago, the reform in force since January";
        for (ui::DBNumEdit* total : {f.edtBaseIbsCbs, f.edtValorIbs, f.edtValorCbs})
            EXPECT_TRUE(total->isReadOnly()) << "the items' sums are not typed";
        ui::testing::ReplaceText(&f, QStringLiteral("DBDateEdit1"), QStringLiteral("15122025"));
        ui::FocusControl(f.DBEdit4);
        QApplication::processEvents();
        EXPECT_FALSE(reformaVisivel()) << "issued before the reform";
        f.Cancela();
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(DetalheTest, AnItemBeingChangedKeepsItsAmountsFormatted)
{
    InsereNota(8885, 88851, "A");
    Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
         "QUANTIDADE, QUANTIDADE_CONVERSAO, VALOR_TOTAL, CODIGO_SITUACAO_TRIBUTARIA, ICMS) VALUES (88851, 8885, 2001, "
         "1500, 1500, 12345.6, '000', 12)");
    Altera(8885, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        f.PageControl1->SetActivePage(f.TabSheetItens);
        ui::DBGrid& grade = *f.grdItens;
        ASSERT_EQ(grade.RowCount(), 1);
        const auto mostrado = [&grade](const char* coluna) {
            const int secao = grade.Model()->SectionOf(*grade.Column(QString::fromLatin1(coluna)));
            return grade.Model()->data(grade.Model()->index(0, secao), Qt::DisplayRole).toString();
        };
        EXPECT_EQ(mostrado("VALOR_TOTAL"), QStringLiteral("12.345,60"));
        f.Q_Item_Entrada->Edit();
        f.Q_Item_Entrada->FieldByName(u"VALOR_TOTAL").SetValue(23456.5);
        EXPECT_EQ(mostrado("VALOR_TOTAL"), QStringLiteral("23.456,50"));
        EXPECT_EQ(mostrado("QUANTIDADE_CONVERSAO"), QStringLiteral("1.500,0000"));
        f.Q_Item_Entrada->Cancel();
        f.Cancela();
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(DetalheTest, ATaxRemarkWithoutCompanyServesEveryCompanyAndTheCategorySaysWhetherOrdersPrecede)
{
    Exec("INSERT INTO VORNA_MAT.OBSERVACAO_IMPOSTO (ID_OBSERVACAO_IMPOSTO, SEQUENCIAL_NATUREZA_OPERACAO, "
         "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_EMPRESA, OBSERVACAO) "
         "VALUES (8891, 2101, 1, 1, NULL, 'Crédito conforme RICMS')");
    Exec("INSERT INTO VORNA_MAT.OBSERVACAO_IMPOSTO (ID_OBSERVACAO_IMPOSTO, SEQUENCIAL_NATUREZA_OPERACAO, "
         "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_EMPRESA, OBSERVACAO) "
         "VALUES (8892, 2101, 2, 1, 2, 'Só da filial')");
    InsereNota(8890, 88901, "A");
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET VALIDAR_EMISSAO_ORDEM_COMPRA = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    Altera(8890, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        EXPECT_EQ(f.Observacao_Imposto(2101, 1, 1, 1), QStringLiteral("Crédito conforme RICMS"));
        EXPECT_EQ(f.Observacao_Imposto(2101, 2, 1, 1), QString()) << "another company's remark";
        EXPECT_EQ(f.Observacao_Imposto(2101, 2, 1, 2), QStringLiteral("Só da filial"));
        EXPECT_TRUE(f.validar_emissao_compra());
        EXPECT_DOUBLE_EQ(TF_Nota_Entrada_Detalhe_Novo::ArredondaValor(2, 10.125), 10.12) << "ties to the even cent";
        EXPECT_DOUBLE_EQ(TF_Nota_Entrada_Detalhe_Novo::ArredondaValor(4, 1.23456), 1.2346);
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// ------------------------------------------------------------ receptions, cattle and fuel orders

TEST_F(DetalheTest, AReceptionIsTakenOnlyByTheInvoiceOfItsGoods)
{
    InsereNota(8860, 88601, "A");
    InsereNota(8861, 88611, "A");
    // Reception 12 of supplier 102 is already the invoice 8860's.
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET ID_RECEPCAO_PRODUTO = 12 WHERE SEQUENCIAL_NOTA_ENTRADA = 8860");
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 0, SOLICITA_NUMERO_RECEPCAO = 1 "
         "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
    const QString recusa = QStringLiteral("Recepção do Produto não informada no Sistema!");
    struct Caso {
        const char* nome;
        int nota;
        const char* recepcao;
        bool aceita;
    };
    const Caso casos[] = {
        {"a de outra nota", 8861, "12", false},
        {"a da própria nota", 8860, "12", true},
        {"uma cuja nota já foi digitada", 8861, "2", false},
        {"uma que não existe", 8861, "99", false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        if (!caso.aceita)
            dialogs.Expect(recusa);
        Altera(caso.nota, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
            EXPECT_TRUE(f.PnRecepcao->Visible());
            ReplaceText(&f, QStringLiteral("DBEdit16"), QString::fromLatin1(caso.recepcao));
            Sai(f);
            EXPECT_EQ(f.MainTable->FieldByName(u"ID_RECEPCAO_PRODUTO").IsNull(), !caso.aceita);
            f.Cancela();
            ClickButton(&f, QStringLiteral("B_Sair"));
        });
        dialogs.VerifyDone();
    }
    // The search offers the supplier's free receptions, the invoice's own among them.
    Altera(8860, [](TF_Nota_Entrada_Detalhe_Novo& f) {
        QuandoAbrir(forms::F_PesquisaGlobal, [] {
            forms::TF_PesquisaGlobal& lista = *forms::F_PesquisaGlobal;
            EXPECT_EQ(lista.Query->RecordCount(), 1);
            ClickButton(&lista, QStringLiteral("B_OK"));
        });
        f.Vinculos->SpeedButton7->Click();
        EXPECT_EQ(f.MainTable->FieldByName(u"ID_RECEPCAO_PRODUTO").AsInteger(), 12);
        f.Cancela();
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

TEST_F(DetalheTest, CattleAndFuelOrdersAreTiedAndUntiedAtOnce)
{
    InsereNota(8870, 88701, "A");
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET SEQUENCIAL_CATEGORIA_ENTRADA = 7 WHERE SEQUENCIAL_NOTA_ENTRADA = 8870");
    const auto vinculos = [this](const char* sql) { return Scalar(QString::fromLatin1(sql)).toInt(); };

    // Cattle: only orders with a value; the newest first.
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET EXIGE_ORDEM_COMPRA_ANIMAIS = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 7");
    dialogs.Expect(QStringLiteral("Deseja excluir registro?"), ui::mrYes);
    Altera(8870, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ASSERT_TRUE(f.groupOrdemCompraAnimais->Visible());
        QuandoAbrir(forms::F_PesquisaGlobal, [] {
            forms::TF_PesquisaGlobal& lista = *forms::F_PesquisaGlobal;
            EXPECT_EQ(lista.Query->RecordCount(), 2);
            ClickButton(&lista, QStringLiteral("B_OK"));
        });
        ClickButton(&f, QStringLiteral("btnAdicionaOc"));
        EXPECT_EQ(vinculos("SELECT MAX(ID_ORDEM_COMPRA_GADO) FROM VORNA_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO "
                           "WHERE SEQUENCIAL_NOTA_ENTRADA = 8870"),
                  4402);
        EXPECT_EQ(f.Vinculos->qryOrdCompAnimais->FieldByName(u"PECUARISTA").AsString().isEmpty(), false);
        ui::testing::Screenshot(&f, QStringLiteral("detalhe_ordem_compra_animais"));
        ClickButton(&f, QStringLiteral("btnExcluiOc"));
        EXPECT_EQ(vinculos("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO WHERE SEQUENCIAL_NOTA_ENTRADA = 8870"), 0);
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    dialogs.VerifyDone();

    // Fuel: the supplier's open orders, cancelled ones and other suppliers' never.
    Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET EXIGE_ORDEM_COMPRA_ANIMAIS = 0, EXIGE_ORDEM_ABASTECIMENTO = 1 "
         "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 7");
    dialogs.Expect(QStringLiteral("Deseja remover a Ordem de Abastecimento selecionada?"), ui::mrYes);
    Altera(8870, [&](TF_Nota_Entrada_Detalhe_Novo& f) {
        ASSERT_TRUE(f.grpOrdemAbastecimento->Visible());
        QuandoAbrir(forms::F_PesquisaGlobal, [] {
            forms::TF_PesquisaGlobal& lista = *forms::F_PesquisaGlobal;
            EXPECT_EQ(lista.Query->RecordCount(), 2);
            lista.Query->Last();
            ClickButton(&lista, QStringLiteral("B_OK"));
        });
        ClickButton(&f, QStringLiteral("btnAdicionaOrdemAbastecimento"));
        EXPECT_EQ(vinculos("SELECT NVL(SEQUENCIAL_NOTA_ENTRADA, 0) FROM VORNA_FIS.CTE_VIAGEM_ABASTECIMENTO "
                           "WHERE CODIGO_ORDEM_ABASTECIMENTO = 312"),
                  8870);
        EXPECT_EQ(f.Vinculos->Q_OrdemAbastecimento->RecordCount(), 1);
        ui::testing::Screenshot(&f, QStringLiteral("detalhe_ordem_abastecimento"));
        ClickButton(&f, QStringLiteral("btnExcluiOrdemAbastecimento"));
        EXPECT_EQ(vinculos("SELECT COUNT(*) FROM VORNA_FIS.CTE_VIAGEM_ABASTECIMENTO WHERE SEQUENCIAL_NOTA_ENTRADA = 8870"), 0);
        ClickButton(&f, QStringLiteral("B_Sair"));
    });
    dialogs.VerifyDone();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// ------------------------------------------------------------ the reclassification webhook

class WebhookTest : public DetalheTest {
protected:
    WebhookTest()
    {
        Exec("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
        Exec("INSERT INTO VORNA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) VALUES (1, 'QuorvaneWebhooks', "
             "'http://127.0.0.1:1')");
        Exec("INSERT INTO VORNA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO) "
             "VALUES (1, 1, 'Reclassificacao')");
        InsereNota(8830, 88301, "A");
        Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
             "QUANTIDADE, VALOR_TOTAL) VALUES (88301, 8830, 2001, 1, 250)");
        Exec("INSERT INTO VORNA_MAT.ITEM_ENTRADA_COMPOSTO (ID_ITEM_ENTRADA_COMPOSTO, SEQUENCIAL_ITEM_ENTRADA) "
             "VALUES (1, 88301)");
    }
    // Closes the invoice with a changed remark; the closing posts the webhook.
    void SalvaComObservacao(const QString& observacao)
    {
        Altera(8830, [observacao](TF_Nota_Entrada_Detalhe_Novo& f) {
            f.MainTable->FieldByName(u"OBSERVACOES").SetValue(observacao);
            ClickButton(&f, QStringLiteral("b_conferir_nota"));
            // The close keeps the window open, with the user's values also when it failed.
            if (f.isVisible()) {
                EXPECT_EQ(f.MainTable->FieldByName(u"OBSERVACOES").AsString(), observacao);
                f.Cancela();
                ClickButton(&f, QStringLiteral("B_Sair"));
            }
        });
    }
    QString ObservacaoGravada()
    {
        return Scalar(QStringLiteral("SELECT OBSERVACOES FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 8830"))
            .toString();
    }
};

// The webhook waits for the commit: its failure holds no lock, is told as
// such, and the closed invoice stays saved.
TEST_F(WebhookTest, WithoutAClientTheInvoiceStaysClosedAndTheClerkIsTold)
{
    dialogs.Expect(QStringLiteral("Erro ao comunicar com o WebHooks Função não disponível:"));
    SalvaComObservacao(QStringLiteral("sem cliente"));
    EXPECT_EQ(dialogs.Pending(), 0);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    ASSERT_FALSE(dialogs.Seen().empty());
    EXPECT_TRUE(dialogs.Seen().back().text.contains(QStringLiteral("A nota foi gravada")))
        << dialogs.Seen().back().text.toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SITUACAO FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 8830"))
                  .toString(),
              QStringLiteral("F"))
        << "the close is committed before the webhook is called";
    EXPECT_EQ(ObservacaoGravada(), QStringLiteral("sem cliente"));
}

TEST_F(WebhookTest, AServiceThatNeverAnswersIsGivenUpAfterTenSeconds)
{
    test::LoopbackService servico;
    test::CannedReply silencio;
    silencio.hang = true;
    servico.On("POST", QStringLiteral("/reclassificacao"), silencio);
    auto cliente = std::make_shared<WebhookDeTeste>(servico.BaseUrl());
    cliente->esperaReal = std::chrono::milliseconds(500);
    core::Road<IReclassificacaoWebhook>::Register(cliente);
    // The wait happens with the transaction over: another connection may
    // change the invoice meanwhile.
    cliente->duranteAEspera = [this] {
        EXPECT_FALSE(standIn.Db().InTransaction()) << "the webhook is called inside the save's transaction";
    };
    dialogs.Expect(QStringLiteral("Erro ao comunicar com o WebHooks o serviço não respondeu em 10 s."));
    QElapsedTimer relogio;
    relogio.start();
    SalvaComObservacao(QStringLiteral("serviço mudo"));
    EXPECT_EQ(cliente->tempoRecebido, std::chrono::milliseconds(10000));
    EXPECT_LT(relogio.elapsed(), 20000) << "the form does not hang";
    EXPECT_EQ(dialogs.Pending(), 0);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(servico.Requests().size(), 1);
    EXPECT_EQ(ObservacaoGravada(), QStringLiteral("serviço mudo"));
}

TEST_F(WebhookTest, AnAnswerOkLetsTheClosingSaveThrough)
{
    test::LoopbackService servico;
    test::CannedReply ok;
    ok.contentType = "text/plain";
    ok.body = "OK";
    servico.On("POST", QStringLiteral("/reclassificacao"), ok);
    core::Road<IReclassificacaoWebhook>::Register(std::make_shared<WebhookDeTeste>(servico.BaseUrl()));
    SalvaComObservacao(QStringLiteral("reclassificada"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
    EXPECT_EQ(ObservacaoGravada(), QStringLiteral("reclassificada"));
    ASSERT_EQ(servico.Requests().size(), 1);
    EXPECT_EQ(servico.Requests()[0].body, QByteArray("8830;I"));
}

} // namespace
// An import's stored invoice is listed whatever the list's period and
// state boxes say, and opens in the detail form for review.
TEST_F(DetalheTest, AnImportedInvoiceIsListedWhateverTheFiltersAndOpensInTheDetailForm)
{
    InsereNota(9701, 97001, "F");
    for (const auto& caixa : bancada->CaixasSituacao())
        caixa.caixa->SetChecked(false);
    bancada->DataInicialEd->SetDate(QDate::currentDate().addDays(30));
    bancada->DataFinalEd->SetDate(QDate::currentDate().addDays(31));
    double aberta = 0;
    ui::testing::WhileModal([&] {
        aberta = Detalhe().Chave();
        ClickButton(&Detalhe(), QStringLiteral("B_Sair"));
    });
    bancada->AbreNotaImportada(1, 9701);
    EXPECT_EQ(aberta, 9701);
    EXPECT_EQ(bancada->Q_Nota_Entrada->RecordCount(), 1);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

} // namespace ne::entry_invoice
