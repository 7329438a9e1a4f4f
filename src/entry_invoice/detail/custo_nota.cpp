#include "entry_invoice/detail/custo_nota.h"

#include "entry_invoice/detail/custo_dialogo.h"
#include "entry_invoice/detail/detalhes_nota.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/titulos_pagar_nota.h"
#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/nota_entrada.h"

#include "core/u_vorna_db.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/util/abort.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <functional>

namespace ne::entry_invoice {

namespace {

// Runs `acao` whenever the watched control changes size.
class AoRedimensionar : public QObject {
public:
    AoRedimensionar(QObject* observado, std::function<void()> acao) : QObject(observado), acao_(std::move(acao))
    {
        observado->installEventFilter(this);
    }
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::Resize)
            acao_();
        return QObject::eventFilter(objeto, evento);
    }

private:
    std::function<void()> acao_;
};

const QString kSelectCusto = QStringLiteral(R"(SELECT C.*, E.DESCRICAO DESCRICAO_EMPENHO, O.DESCRICAO DESCRICAO_OBJETO_CUSTO,
  CC.DESCRICAO DESCRICAO_CONTA_CONTABIL
  FROM VORNA_MAT.NOTA_ENTRADA_CUSTO C
  LEFT JOIN VORNA_GER.EMPENHO E ON E.CODIGO_EMPENHO = C.CODIGO_EMPENHO
  LEFT JOIN VORNA_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = C.CODIGO_OBJETO_CUSTO
  LEFT JOIN VORNA_FIS.CONTA_CONTABIL CC ON CC.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL
 WHERE C.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
 ORDER BY C.ID_NOTA_ENTRADA_CUSTO)");

// What is distributed and what remains of the invoice's total; an ICMS
// transfer of no value distributes its credited ICMS that is not exempt.
const QString kSelectTotal = QStringLiteral(R"(SELECT NVL(D.DISTRIBUIDO, 0) VALOR_DISTRIBUIDO,
  (CASE WHEN N.VALOR_TOTAL = 0 AND NVL(K.NOTA_TRANSFERENCIA_ICMS, 0) = 1 THEN
     (SELECT NVL(SUM(T.IMPOSTO_CREDITADO), 0) FROM VORNA_MAT.TRIBUTACAO_ENTRADA T
       WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND T.CODIGO_TIPO_IMPOSTO = 1
         AND T.CODIGO_TIPO_TRIBUTACAO <> 2 AND T.IMPOSTO_CREDITADO > 0)
   ELSE NVL(N.VALOR_TOTAL, 0) END) - NVL(D.DISTRIBUIDO, 0) A_DISTRIBUIR
  FROM VORNA_MAT.NOTA_ENTRADA N
  LEFT JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA K ON K.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA
  LEFT JOIN (SELECT C.SEQUENCIAL_NOTA_ENTRADA, SUM(C.VALOR) DISTRIBUIDO FROM VORNA_MAT.NOTA_ENTRADA_CUSTO C
              GROUP BY C.SEQUENCIAL_NOTA_ENTRADA) D ON D.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA
 WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA)");

[[noreturn]] void Recusa(const QString& mensagem, ui::MsgDlgType tipo, ui::Control* campo = nullptr)
{
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    if (campo && campo->CanFocus())
        campo->SetFocus();
    ne::Abort();
}

// An account of the invoice's company or of a company that has it as a branch.
const QString kContaDaEmpresa = QStringLiteral(
    "(CC.CODIGO_EMPRESA = :EMPRESA OR CC.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL F "
    "WHERE F.CODIGO_EMPRESA_FILIAL = :EMPRESA))");

// A last-level account of the company whose number is the commitment's code,
// within what the invoice's references allow.
QString ContaDoEmpenho(int referenciada)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM VORNA_FIS.CONTA_CONTABIL CC WHERE CC.CONTA = E.CODIGO_EMPENHO AND ") +
           kContaDaEmpresa + QStringLiteral(" AND VORNA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CONTA) = 0") +
           ContaDaReferencia(referenciada, QStringLiteral("CC"), QStringLiteral(":NOTA"),
                             QStringLiteral("G.CODIGO_EMPRESA = :EMPRESA")) +
           QStringLiteral(")");
}

} // namespace

void DistribuicaoCustoNota::CriaConsultas(TF_Nota_Entrada_Detalhe_Novo& form)
{
    Q_DistribuicaoCusto = forms::NovaConsulta(&form, QStringLiteral("Q_DistribuicaoCusto"), kSelectCusto);
    Q_DistribuicaoCusto->SetCachedUpdates(true);
    forms::Atualizacao(*Q_DistribuicaoCusto,
                QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, "
                               "CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, CODIGO_CONTA_CONTABIL, CONTA, VALOR, ORIGEM) VALUES "
                               "(:ID_NOTA_ENTRADA_CUSTO, :SEQUENCIAL_NOTA_ENTRADA, :CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO, "
                               ":CODIGO_CONTA_CONTABIL, :CONTA, :VALOR, :ORIGEM)"),
                QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA_CUSTO SET CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO, "
                               "CODIGO_EMPENHO = :CODIGO_EMPENHO, CODIGO_CONTA_CONTABIL = :CODIGO_CONTA_CONTABIL, "
                               "CONTA = :CONTA, VALOR = :VALOR WHERE ID_NOTA_ENTRADA_CUSTO = :OLD_ID_NOTA_ENTRADA_CUSTO"),
                QStringLiteral("DELETE FROM VORNA_MAT.NOTA_ENTRADA_CUSTO WHERE ID_NOTA_ENTRADA_CUSTO = "
                               ":OLD_ID_NOTA_ENTRADA_CUSTO"));
    DS_DistribuicaoCusto = forms::FonteDe(&form, Q_DistribuicaoCusto);
    Q_Total_Custo = forms::NovaConsulta(&form, QStringLiteral("Q_Total_Custo"), kSelectTotal);
    DS_Total_Custo = forms::FonteDe(&form, Q_Total_Custo);
}

void DistribuicaoCustoNota::LigaEventosConsultas()
{
    Q_Total_Custo->AfterOpen = [this](data::DataSet& q) {
        for (const char16_t* total : {u"VALOR_DISTRIBUIDO", u"A_DISTRIBUIR"})
            q.FieldByName(total).SetDisplayFormat(QStringLiteral(",0.00"));
        AtualizaBotoesTitulos();
    };
    Q_DistribuicaoCusto->AfterOpen = [this](data::DataSet&) { AjustaAltura(); };
    Q_DistribuicaoCusto->AfterInsert = [this](data::DataSet& q) {
        q.FieldByName(u"ID_NOTA_ENTRADA_CUSTO").SetValue(core::ProximoSequencial(QStringLiteral("VORNA_MAT.SQ_NOTA_ENTRADA_CUSTO")));
        q.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").SetValue(form_.Chave());
        q.FieldByName(u"ORIGEM").SetValue(QStringLiteral("M"));
        ReabreTotais();
        // A new line proposes what remains.
        q.FieldByName(u"VALOR").SetValue(ADistribuir());
    };
    Q_DistribuicaoCusto->BeforePost = [this](data::DataSet&) { ChecaLinha(); };
    Q_DistribuicaoCusto->AfterScroll = [this](data::DataSet& q) {
        // A closed invoice keeps its totals as last opened.
        if (form_.Situacao() == u"F")
            return;
        ReabreTotais();
        const bool manual = q.FieldByName(u"ORIGEM").AsString() != u"A";
        form_.b_ExcluiCusto->SetEnabled(manual);
        if (Exclui8)
            Exclui8->SetEnabled(manual);
    };
}

void DistribuicaoCustoNota::MontaBotoesEGrade(TF_Nota_Entrada_Detalhe_Novo& form)
{
    b_AdicionaCusto = new ui::SpeedButton(form.GrCusto, QStringLiteral("b_AdicionaCusto"), QStringLiteral("Adiciona"),
                                          QStringLiteral("Adiciona registro "));
    b_AdicionaCusto->SetBounds(4, 52, 80, 22);
    form.b_ModificaCusto->SetBounds(88, 52, 80, 22);
    form.b_ModificaCusto->SetHint(QStringLiteral("Modifica registro "));
    form.b_ExcluiCusto->SetBounds(172, 52, 80, 22);
    form.b_ExcluiCusto->SetHint(QStringLiteral("Exclui registro "));
    grd_DistribuicaoCusto = new ui::DBGrid(form.GrCusto, QStringLiteral("grd_DistribuicaoCusto"), DS_DistribuicaoCusto);
    grd_DistribuicaoCusto->SetBounds(4, 78, 900, 56);
    grd_DistribuicaoCusto->SetReadOnly(true);
    grd_DistribuicaoCusto->AddColumn(QStringLiteral("CODIGO_EMPENHO"), QStringLiteral("Cód."), 50);
    grd_DistribuicaoCusto->AddColumn(QStringLiteral("DESCRICAO_EMPENHO"), QStringLiteral("Emprenho"), 200);
    grd_DistribuicaoCusto->AddColumn(QStringLiteral("CODIGO_OBJETO_CUSTO"), QStringLiteral("Cód."), 50);
    grd_DistribuicaoCusto->AddColumn(QStringLiteral("DESCRICAO_OBJETO_CUSTO"), QStringLiteral("Objeto Custo"), 200);
    grd_DistribuicaoCusto->AddColumn(QStringLiteral("CONTA"), QStringLiteral("Cód."), 60);
    grd_DistribuicaoCusto->AddColumn(QStringLiteral("DESCRICAO_CONTA_CONTABIL"), QStringLiteral("Conta Contábil"), 180);
    grd_DistribuicaoCusto->AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"), 90)
        .SetDisplayFormat(QStringLiteral(",0.00"));
    grd_DistribuicaoCusto->OnDblClick = [this] { b_ModificaCustoClick(); };
    // The grid's menu does what the buttons do, and only when they may.
    auto* menu = new ui::PopupMenu(grd_DistribuicaoCusto, QStringLiteral("PopupMenu8"));
    menu->AddItem(QStringLiteral("Adiciona8"), QStringLiteral("Adiciona"), QStringLiteral("Ins"),
                  [this] { b_AdicionaCustoClick(); });
    menu->AddItem(QStringLiteral("Modifica8"), QStringLiteral("Modifica"), QStringLiteral("Enter"),
                  [this] { b_ModificaCustoClick(); });
    Exclui8 = menu->AddItem(QStringLiteral("Exclui8"), QStringLiteral("Exclui"), QStringLiteral("Ctrl+Del"),
                            [this] { b_ExcluiCustoClick(); });
    grd_DistribuicaoCusto->SetPopupMenu(menu);
}

void DistribuicaoCustoNota::MontaTotais(TF_Nota_Entrada_Detalhe_Novo& form)
{
    const auto total = [&form](const char* nome, const char* rotulo, data::DataSource* fonte, const char* coluna, int x) {
        auto* l = new ui::Label(form.GrCusto, QStringLiteral("lb") + QString::fromLatin1(nome), QString::fromUtf8(rotulo));
        l->SetBounds(x, 56, 80, 16);
        auto* t = new ui::DBText(form.GrCusto, QString::fromLatin1(nome), fonte, QString::fromLatin1(coluna));
        t->SetBounds(x + 82, 56, 90, 16);
        return t;
    };
    total("DBTextValorNota", "Valor Nota", form.DS_Nota, "VALOR_TOTAL", 264);
    DBTextDistribuido = total("DBTextDistribuido", "Distribuído", DS_Total_Custo, "VALOR_DISTRIBUIDO", 444);
    DBTextADistribuir = total("DBTextADistribuir", "A Distribuir", DS_Total_Custo, "A_DISTRIBUIR", 624);
}

DistribuicaoCustoNota::DistribuicaoCustoNota(TF_Nota_Entrada_Detalhe_Novo& form) : form_(form)
{
    CriaConsultas(form);
    LigaEventosConsultas();
    MontaBotoesEGrade(form);
    MontaTotais(form);

    F_Nota_Entrada_Detalhe_Custo_Novo = new TF_Nota_Entrada_Detalhe_Custo_Novo(form, DS_DistribuicaoCusto, DS_Total_Custo);
    b_AdicionaCusto->OnClick = [this] { b_AdicionaCustoClick(); };
    form.b_ModificaCusto->OnClick = [this] { b_ModificaCustoClick(); };
    form.b_ExcluiCusto->OnClick = [this] { b_ExcluiCustoClick(); };
    // The payables keep filling the tab when the window changes size (the
    // host maximises it) with the tab showing, not only when it is entered.
    aoRedimensionar_ = new AoRedimensionar(form.tbsFinanceiro, [this] { AjustaAltura(); });
}

DistribuicaoCustoNota::~DistribuicaoCustoNota()
{
    delete aoRedimensionar_.data();
}

void DistribuicaoCustoNota::Reabre()
{
    forms::ReabrePorNota(*Q_DistribuicaoCusto, form_.Chave());
    ReabreTotais();
}

void DistribuicaoCustoNota::ReabreTotais()
{
    forms::ReabrePorNota(*Q_Total_Custo, form_.Chave());
}

double DistribuicaoCustoNota::ADistribuir() const
{
    return Q_Total_Custo->FieldByName(u"A_DISTRIBUIR").AsFloat();
}

bool DistribuicaoCustoNota::SobSistemaCusto() const
{
    const QDateTime inicio = core::LeConfiguracao(QStringLiteral("DATA_SISTEMA_CUSTO_NE")).toDateTime();
    const QDateTime entrada = form_.MainTable->FieldByName(u"DATA_ENTRADA").AsDateTime();
    return inicio.isValid() && entrada.isValid() && inicio <= entrada;
}

void DistribuicaoCustoNota::AtualizaBotoesTitulos()
{
    // A locked invoice's payables follow the lock alone.
    if (NotaBloqueada(form_))
        return;
    const BotoesTituloPagar linha = BotoesDoTituloAtual(form_);
    if (!SobSistemaCusto() || !Q_Total_Custo->Active()) {
        form_.b_modifica_vencimento->SetEnabled(linha.modifica);
        form_.b_exclui_vencimento->SetEnabled(linha.exclui);
        return;
    }
    form_.grdTitulos->SetEnabled(true);
    const bool semCredito = form_.Estado.v_credito_icms_ativo_permanente == 0;
    const bool distribuida = ADistribuir() == 0;
    const bool livre = distribuida && form_.Estado.vObrigatorioTituloPagar != 2;
    form_.b_add_vencimento->SetEnabled(livre && semCredito);
    form_.b_exclui_vencimento->SetEnabled(livre && linha.exclui);
    form_.b_modifica_vencimento->SetEnabled(distribuida && linha.modifica);
}

void DistribuicaoCustoNota::AjustaAltura()
{
    constexpr int kLinhasNoMaximo = 10, kAlturaMinima = 115, kMargem = 6;
    ui::GroupBox& grupo = *form_.GrCusto;
    QTableView& grade = *grd_DistribuicaoCusto->View();
    const int linhas = std::min(Q_DistribuicaoCusto->RecordCount(), kLinhasNoMaximo);
    int altura = form_.tbsFinanceiro->Height() / 2;
    if (linhas > 0)
        altura = grd_DistribuicaoCusto->Top() + grade.horizontalHeader()->height() +
                 (linhas + 1) * grade.verticalHeader()->defaultSectionSize() - 2;
    // On a short screen the lines give way to the payables below them, which
    // keep room for a few rows and their total.
    const int cabePagar = form_.tbsFinanceiro->Height() - grupo.Top() - 2 * kMargem - form_.grdTitulos->Top() -
                          kAlturaMinima;
    altura = std::max(std::min(altura, cabePagar), kAlturaMinima);
    grupo.SetHeight(altura);
    grd_DistribuicaoCusto->SetHeight(altura - grd_DistribuicaoCusto->Top() - kMargem);
    // The payables take the rest of the tab, their footer in view; without
    // the cost system they start where the distribution would be. On a short
    // screen the rest may be small: the grid then scrolls rather than running
    // under the bottom of the tab with its total out of sight.
    const int topo = grupo.Visible() ? grupo.Top() + altura + kMargem : grupo.Top();
    form_.GrTitulo->SetTop(topo);
    const int resto = std::max(form_.tbsFinanceiro->Height() - topo - kMargem, form_.grdTitulos->Top() + kMargem);
    form_.GrTitulo->SetHeight(resto);
    form_.grdTitulos->SetHeight(resto - form_.grdTitulos->Top() - kMargem);
}

bool DistribuicaoCustoNota::PodeAlterar(const char* acao) const
{
    const QVariant permite = Escalar(QStringLiteral("SELECT NVL(F.PERMITE_EXCLUIR_DISTRIB_FIN, 0) FROM VORNA_RH.FUNCIONARIO F "
                                                    "WHERE F.USERNAME = :USUARIO"),
                                     {{"USUARIO", core::UsuarioAtual()}});
    if (permite.toInt() != 0)
        return true;
    ui::MessageDlg(QStringLiteral("Usuário não possui permissão para %1 a Distribuição Financeira !").arg(QString::fromLatin1(acao)),
                   ui::mtInformation, ui::mbOK);
    return false;
}

bool DistribuicaoCustoNota::TituloAprovadoBloqueia(bool todosAPartirDoAtual) const
{
    if (core::LeConfiguracao(QStringLiteral("APROVACAO_PAGAMENTO")).toInt() != 1)
        return false;
    const QVariant altera = Escalar(QStringLiteral("SELECT NVL(F.ALTERAR_DISTRIBUICAO, 1) FROM VORNA_RH.FUNCIONARIO F "
                                                   "WHERE F.USERNAME = :USUARIO"),
                                    {{"USUARIO", core::UsuarioAtual()}});
    if (altera.isNull() || altera.toInt() != 0)
        return false;
    data::Query& titulos = *form_.Q_Titulo_Pagar;
    if (!titulos.Active() || titulos.IsEmpty())
        return false;
    const auto aprovado = [&titulos] {
        const QString situacao = titulos.FindField(u"SITUACAO_APROVACAO") ? titulos.FieldByName(u"SITUACAO_APROVACAO").AsString()
                                                                          : QString();
        return (situacao == u"A" || situacao == u"V") && titulos.FieldByName(u"ORIGEM").AsString() != u"P";
    };
    if (!todosAPartirDoAtual)
        return aprovado();
    for (; !titulos.Eof(); titulos.Next())
        if (aprovado())
            return true;
    return false;
}

void DistribuicaoCustoNota::b_AdicionaCustoClick()
{
    if (!b_AdicionaCusto->Enabled())
        return;
    const QDateTime inicio = core::LeConfiguracao(QStringLiteral("DATA_SISTEMA_CUSTO_NE")).toDateTime();
    const QDateTime entrada = form_.MainTable->FieldByName(u"DATA_ENTRADA").AsDateTime();
    if (inicio.isValid() && entrada.isValid() && inicio > entrada)
        Recusa(QStringLiteral("Data de Entrada menor que a Data do Sistema de Custo!!!"), ui::mtWarning);
    if (form_.MainTable->State() == data::dsEdit || form_.MainTable->State() == data::dsInsert)
        GravaCabecalho(form_);
    ReabreTotais();
    if (ADistribuir() == 0 && Q_Total_Custo->FieldByName(u"VALOR_DISTRIBUIDO").AsFloat() > 0)
        Recusa(QStringLiteral("Não há mais Saldo a ser Distribuído!!!"), ui::mtWarning);
    forms::ReabrePorNota(*Q_DistribuicaoCusto, form_.Chave());
    F_Nota_Entrada_Detalhe_Custo_Novo->NovoRegistro(*Q_DistribuicaoCusto);
    Reabre();
}

void DistribuicaoCustoNota::b_ModificaCustoClick()
{
    data::Query& linha = *Q_DistribuicaoCusto;
    if (!linha.Active() || linha.IsEmpty())
        return;
    // A commitment the items' own distribution uses is changed through the item.
    if (!Escalar(QStringLiteral("SELECT 1 FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA O WHERE O.SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                                "AND O.CODIGO_EMPENHO = :EMPENHO"),
                 {{"NOTA", form_.Chave()}, {"EMPENHO", linha.FieldByName(u"CODIGO_EMPENHO").Value()}})
             .isNull())
        Recusa(QStringLiteral("Não é permitido alterar esta Distribuição Financeira pois ela é proveniente da "
                              "distribuição do item. Por favor, altere a distribuição pelo item !"),
               ui::mtInformation);
    if (linha.FieldByName(u"ORIGEM").AsString() == u"A")
        Recusa(QStringLiteral("Não é permitido alterar esta Distribuição Financeira pois ela é proveniente da "
                              "distribuição do item.\rCaso deseje alterá-lo, verifique as configurações de Conta "
                              "Contábil e Objeto de Custo do Material!"),
               ui::mtInformation);
    if (!form_.b_ModificaCusto->Enabled())
        return;
    form_.Importacao.importacaoXML = false;
    if (!PodeAlterar("alterar"))
        return;
    if (TituloAprovadoBloqueia(true))
        Recusa(QStringLiteral("Usuário não possui permissão para alterar a Distribuição Financeira de Títulos Aprovados "
                              "ou Vistados !"),
               ui::mtInformation);
    data::Query& nota = *form_.MainTable;
    if ((nota.State() == data::dsEdit || nota.State() == data::dsInsert) && form_.Situacao() != u"F") {
        // A header the server refuses keeps the user's changes and the line
        // waits until it is stored.
        try {
            GravaCabecalho(form_);
        } catch (const ne::EAbort&) {
            throw;
        } catch (const std::exception& erro) {
            ui::MessageDlgCaption(QStringLiteral("Atenção"), QString::fromUtf8(erro.what()), ui::mtWarning, ui::mbOK);
            ne::Abort();
        }
    }
    const QVariant atual = linha.FieldByName(u"ID_NOTA_ENTRADA_CUSTO").Value();
    forms::ReabrePorNota(linha, form_.Chave());
    linha.Locate(QStringLiteral("ID_NOTA_ENTRADA_CUSTO"), atual);
    F_Nota_Entrada_Detalhe_Custo_Novo->vchecaFormShow = false;
    F_Nota_Entrada_Detalhe_Custo_Novo->AlteraRegistro(linha);
    Reabre();
}

void DistribuicaoCustoNota::b_ExcluiCustoClick()
{
    if (!form_.b_ExcluiCusto->Enabled() || !Q_DistribuicaoCusto->Active() || Q_DistribuicaoCusto->IsEmpty())
        return;
    if (!PodeAlterar("excluir"))
        return;
    if (TituloAprovadoBloqueia(false))
        Recusa(QStringLiteral("Usuário não possui permissão para excluir a Distribuição Financeira de Títulos Aprovados "
                              "ou Vistados !"),
               ui::mtInformation);
    F_Nota_Entrada_Detalhe_Custo_Novo->ExcluiRegistro(*Q_DistribuicaoCusto);
    Reabre();
}

void DistribuicaoCustoNota::ChecaObjetoEEmpenho(const Valores& destino, int referenciada)
{
    TF_Nota_Entrada_Detalhe_Custo_Novo& dialogo = *F_Nota_Entrada_Detalhe_Custo_Novo;
    const bool unificado = form_.Estado.plano_contas_unificado != 0;
    const QString permitido =
        unificado ? QStringLiteral("SELECT 1 FROM VORNA_GER.EMPENHO E JOIN VORNA_GER.OBJETO_CUSTO O "
                                   "ON O.CODIGO_OBJETO_CUSTO = :OBJETO AND O.ATIVO = 1 "
                                   "WHERE E.CODIGO_EMPENHO = :EMPENHO AND ") +
                        ObjetoDoUsuario(QStringLiteral(":OBJETO")) + QStringLiteral(" AND ") + ContaDoEmpenho(referenciada)
                  : QStringLiteral("SELECT 1 FROM VORNA_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_EMPENHO = :EMPENHO "
                                   "AND EC.CODIGO_EMPRESA = :EMPRESA AND EC.CODIGO_OBJETO_CUSTO = :OBJETO AND ") +
                        ObjetoDoUsuario(QStringLiteral(":OBJETO"));
    if (!forms::PrimeiraLinhaDosNomeados(permitido, destino).empty())
        return;
    if (!unificado)
        Recusa(QStringLiteral("Objeto Custo e Empenho não cadastrados ou não permitido para o usuário!"),
               ui::mtWarning, dialogo.DBEdit1);
    if (form_.VerificaContaContabil(form_.MainTable->FieldByName(u"CODIGO_EMPENHO").Value()).possuiObjetoCusto > 1)
        Recusa(QStringLiteral("Objeto Custo e Conta Contábil não cadastrados ou não permitido para o usuário!"),
               ui::mtWarning, dialogo.DBEdit1);
}

void DistribuicaoCustoNota::ChecaContaContabil(double empresa)
{
    data::Query& linha = *Q_DistribuicaoCusto;
    TF_Nota_Entrada_Detalhe_Custo_Novo& dialogo = *F_Nota_Entrada_Detalhe_Custo_Novo;
    const std::vector<QVariant> conta = PrimeiraLinha(
        QStringLiteral("SELECT C.CODIGO_CONTA_CONTABIL, VORNA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CONTA) "
                       "FROM VORNA_FIS.CONTA_CONTABIL C WHERE C.CONTA = :CONTA AND (C.CODIGO_EMPRESA = :EMPRESA OR "
                       "C.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL F "
                       "WHERE F.CODIGO_EMPRESA_FILIAL = :EMPRESA))"),
        {{"CONTA", linha.FieldByName(u"CONTA").AsFloat()}, {"EMPRESA", empresa}});
    if (conta.empty())
        Recusa(QStringLiteral("Conta Contábil inválida !"), ui::mtError, dialogo.DBEdit3);
    if (conta[1].toInt() != 0)
        Recusa(QStringLiteral("Conta Contábil não é do último nível !"), ui::mtError, dialogo.DBEdit3);
    linha.FieldByName(u"CODIGO_CONTA_CONTABIL").SetValue(conta[0]);
}

void DistribuicaoCustoNota::ChecaRateioDaConta(const QVariant& empenho, const Valores& destino, int referenciada)
{
    data::Query& linha = *Q_DistribuicaoCusto;
    TF_Nota_Entrada_Detalhe_Custo_Novo& dialogo = *F_Nota_Entrada_Detalhe_Custo_Novo;
    const ContaContabilEmpenho conta = form_.VerificaContaContabil(empenho);
    if (conta.possuiObjetoCusto >= 1 &&
        Escalar(QStringLiteral("SELECT 1 FROM VORNA_FIS.CONTA_CONTABIL_OBJETO_CUSTO L JOIN VORNA_GER.OBJETO_CUSTO O "
                               "ON O.CODIGO_OBJETO_CUSTO = L.CODIGO_OBJETO_CUSTO WHERE O.ATIVO = 1 "
                               "AND L.CODIGO_CONTA_CONTABIL = :CONTA AND L.CODIGO_OBJETO_CUSTO = :OBJETO"),
                {{"CONTA", conta.codigoContaContabil}, {"OBJETO", linha.FieldByName(u"CODIGO_OBJETO_CUSTO").Value()}})
            .isNull())
        Recusa(QStringLiteral("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "),
               ui::mtError, dialogo.DBEdit1);
    if (conta.possuiCentroCusto == 0 && !linha.FieldByName(u"CODIGO_OBJETO_CUSTO").IsNull())
        Recusa(QStringLiteral("Objeto de Custo não Permitido! A Conta Contábil %1 não requer Objeto de Custo! Verifique o "
                              "Cadastro de Plano de Contas !")
                   .arg(linha.FieldByName(u"CODIGO_EMPENHO").AsString()),
               ui::mtError, dialogo.DBEdit1);
    if (forms::PrimeiraLinhaDosNomeados(QStringLiteral("SELECT 1 FROM VORNA_GER.EMPENHO E WHERE E.CODIGO_EMPENHO = :EMPENHO "
                                                "AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 AND ") +
                                     ContaDoEmpenho(referenciada),
                                 destino)
            .empty())
        Recusa(QStringLiteral("Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! "
                              "É necessário configurá-la no cadastro de Plano de Contas! "),
               ui::mtError, dialogo.DBEdit2);
}

void DistribuicaoCustoNota::ChecaLinha()
{
    data::Query& linha = *Q_DistribuicaoCusto;
    TF_Nota_Entrada_Detalhe_Custo_Novo& dialogo = *F_Nota_Entrada_Detalhe_Custo_Novo;
    const double empresa = form_.MainTable->FieldByName(u"CODIGO_EMPRESA").AsFloat();
    const QVariant empenho = linha.FieldByName(u"CODIGO_EMPENHO").Value();
    const int referenciada = NotaReferenciada(form_.Chave());
    const Valores destino = {{"EMPENHO", empenho},
                             {"OBJETO", linha.FieldByName(u"CODIGO_OBJETO_CUSTO").Value()},
                             {"EMPRESA", empresa},
                             {"NOTA", form_.Chave()}};
    if (!empenho.isNull() && !linha.FieldByName(u"CODIGO_OBJETO_CUSTO").IsNull())
        ChecaObjetoEEmpenho(destino, referenciada);
    // Only expense and non-operating commitments take an invoice's cost.
    if (!empenho.isNull() && Escalar(QStringLiteral("SELECT 1 FROM DUAL WHERE ") + EmpenhoDeDespesa(QStringLiteral(":EMPENHO")),
                                     {{"EMPENHO", empenho}})
                                 .isNull())
        Recusa(QStringLiteral("O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !"),
               ui::mtError, dialogo.DBEdit2);
    if (!linha.FieldByName(u"CONTA").IsNull())
        ChecaContaContabil(empresa);
    if (dialogo.plano_contas_unificado != 1 || empenho.isNull())
        return;
    ChecaRateioDaConta(empenho, destino, referenciada);
}

} // namespace ne::entry_invoice
