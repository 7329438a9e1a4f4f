#include "edoc/epec/tf_edoc_contingencia_epec.h"

#include "core/data_module.h"
#include "core/road_registry.h"
#include "core/u_vorna_db.h"
#include "edoc/i_implements_edoc.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/prompts.h"

#include <algorithm>
#include <memory>

namespace ne::edoc::epec {
namespace {

// The notes handed to the resolve in the last run stay listed, whatever
// became of them.
const int kNotasDaRodada = 2;

// The EPEC notes still waiting for SEFAZ, and those of the last run, with
// the list's counters on every row.
const QString kSelectNotas = QStringLiteral(
    "SELECT CASE WHEN N.SITUACAO IN ('P', 'D', 'R') THEN 1 ELSE 0 END SEL, NVL(N.MODELO, '55') MODELO, N.ESPECIE, "
    "N.SERIE, N.NUMERO_DOCUMENTO, SUBSTR(VORNA_NFE.DESCRICAO_SITUACAO(N.SITUACAO, 'NF'), 1, 100) SITUACAO_NOTA, "
    "SUBSTR(VORNA_NFE.DESCRICAO_FORMA_EMISSAO(N.FORMA_EMISSAO), 1, 100) MODO, N.ID_ENTIDADE_DEST, "
    "E.CODIGO_ENTIDADE CODIGO_ENTIDADE_DEST, N.NOME_DEST, N.DATA_EMISSAO, N.DATA_SAIDA_ENTRADA, N.VALOR_TOTAL, "
    "N.CATEGORIA, "
    "N.USUARIO_CRIACAO || ' ' || TO_CHAR(N.DATA_CRIACAO, 'dd/mm/yyyy HH24:MI:SS') CRIACAO, N.ID_NOTA_FISCAL, "
    "N.CHAVE_ACESSO, N.SITUACAO, N.CODIGO_EMPRESA, N.TIPO_DOCUMENTO, N.FORMA_EMISSAO, N.PESO_BRUTO, E.NOME RAZAO, "
    "SUM(CASE WHEN N.SITUACAO IN ('R', 'P') THEN 1 ELSE 0 END) OVER () QTD_ERROS, "
    "SUM(CASE WHEN N.SITUACAO = 'A' THEN 1 ELSE 0 END) OVER () QTD_AUTORIZADOS, N.ARQUIVO_NFE, "
    "VORNA_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA(N.SEQUENCIAL_NOTA) LINHA_DIGITAVEL, COUNT(*) OVER () QTD_TOTAL "
    "FROM VORNA_NFE.NOTA_FISCAL N LEFT JOIN VORNA_VEN.ENTIDADE E ON E.ID_ENTIDADE = N.ID_ENTIDADE_DEST "
    "WHERE N.CODIGO_EMPRESA = :EMPRESA AND ((N.FORMA_EMISSAO = 4 AND N.SITUACAO IN ('P', 'R')) OR "
    "N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM VORNA.CLAUSULA_IN C WHERE C.CHAVE = :NOTAS_DA_RODADA)) "
    "ORDER BY N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL");

// The source items of a note by its origin, each rebuilt into an NF-e item.
QString SqlItensDaOrigem(const QString& origem)
{
    if (origem == u"F")
        return QStringLiteral("SELECT ID_ITEM_SAIDA_PRODUTO FROM VORNA_VEN.ITEM_SAIDA_PRODUTO "
                              "WHERE SEQUENCIAL_NOTA_SAIDA = :NOTA ORDER BY 1");
    if (origem == u"A")
        return QStringLiteral("SELECT SEQUENCIAL_ITEM_NOTA_SERVICO FROM VORNA_MAT.ITEM_NOTA_SERVICO "
                              "WHERE SEQUENCIAL_NOTA_SAIDA = :NOTA ORDER BY 1");
    if (origem == u"ES")
        return QStringLiteral("SELECT SEQUENCIAL_ITEM_ENTRADA FROM VORNA_MAT.ITEM_ENTRADA "
                              "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA ORDER BY 1");
    if (origem == u"FEA")
        return QStringLiteral("SELECT ID_ITEM_ESPECIE_NOTA FROM VORNA_PEC.ITEM_ESPECIE_NOTA "
                              "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA ORDER BY 1");
    if (origem == u"FEM")
        return QStringLiteral("SELECT ID_ITEM_DESCRICAO_NOTA FROM VORNA_PEC.ITEM_DESCRICAO_NOTA "
                              "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA ORDER BY 1");
    if (origem == u"FE")
        return QStringLiteral("SELECT ID_ITEM_ESPECIE_NOTA FROM VORNA_PEC.ITEM_ESPECIE_NOTA "
                              "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA UNION ALL "
                              "SELECT ID_ITEM_DESCRICAO_NOTA FROM VORNA_PEC.ITEM_DESCRICAO_NOTA "
                              "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA");
    if (origem == u"DS")
        return QStringLiteral("SELECT I.ID_DEVOLUCAO_CLIENTE_ITEM FROM VORNA_VEN.DEVOLUCAO_CLIENTE_ITEM I "
                              "JOIN VORNA_VEN.DEVOLUCAO_CLIENTE D ON D.ID_DEVOLUCAO_CLIENTE = I.ID_DEVOLUCAO_CLIENTE "
                              "WHERE D.SEQUENCIAL_NOTA_ENTRADA = :NOTA ORDER BY 1");
    if (origem == u"DE")
        return QStringLiteral("SELECT I.ID_ITEM_NOTA_DEVOLUCAO FROM VORNA_PEC.ITEM_NOTA_DEVOLUCAO I "
                              "JOIN VORNA_MAT.NOTA_DEVOLUCAO D ON D.ID_NOTA_DEVOLUCAO = I.ID_NOTA_DEVOLUCAO "
                              "JOIN VORNA_MAT.ENTRADA_NOTA_DEVOLUCAO ED ON ED.ID_NOTA_DEVOLUCAO = D.ID_NOTA_DEVOLUCAO "
                              "WHERE D.SEQUENCIAL_NOTA_SAIDA = :NOTA ORDER BY 1");
    return {};
}

} // namespace

TF_eDocContingenciaEPEC::TF_eDocContingenciaEPEC(QWidget* owner, double codigoEmpresa, Resolve resolve,
                                                 ui::RoadLog* logGerenciador)
    : TF_DetailGrid5(owner, QStringLiteral("F_eDocContingenciaEPEC")), codigoEmpresa_(codigoEmpresa),
      resolve_(std::move(resolve)), logGerenciador_(logGerenciador)
{
    SetCaption(QStringLiteral("Documentos em Contingência EPEC não Autorizados"));
    resize(1000, 560);
    B_Novo->SetVisible(false);
    B_Novo->SetEnabled(false);
    B_Sair->SetVisible(false);
    B_Sair->SetEnabled(false);
    B_Grava->SetCaption(QStringLiteral("&Transmitir"));
    B_Grava->SetHint(QStringLiteral("Transmitir NFe"));

    Q_Nota = new data::Query(this);
    Q_Nota->setObjectName(QStringLiteral("Q_Nota"));
    Q_Nota->SetDatabaseName(core::AliasBanco());
    Q_Nota->SQL().SetText(kSelectNotas);
    // The ticks live in memory only.
    Q_Nota->SetCachedUpdates(true);
    Q_Nota->AfterOpen = [this](data::DataSet&) { AtualizaContadores(); };
    DS_Nota = new data::DataSource(this);
    DS_Nota->SetDataSet(Q_Nota);

    auto* botoes = new ui::Panel(this, QStringLiteral("pnlBotoes"));
    botoes->SetAlign(ui::Align::Top);
    botoes->SetHeight(34);
    const auto botao = [botoes](const char* nome, const QString& rotulo, const QString& dica, int x) {
        auto* b = new ui::SpeedButton(botoes, QString::fromLatin1(nome), rotulo, dica);
        b->SetBounds(x, 4, 90, 26);
        return b;
    };
    SpeedButton1 = botao("SpeedButton1", QStringLiteral("&Grava"), QStringLiteral("Gravar e fechar a tela"), 4);
    b_Resolver = botao("b_Resolver", QStringLiteral("&Resolver"), QStringLiteral("Resolver NFe"), 98);
    b_localiza = botao("b_localiza", QStringLiteral("&Localiza"), {}, 192);
    b_SelecionarTodos = botao("b_SelecionarTodos", QStringLiteral("Todos"), QStringLiteral("Selecionar Todos"), 300);
    b_DesmarcarTodos = botao("b_DesmarcarTodos", QStringLiteral("Nenhum"), QStringLiteral("Desmarcar Todos"), 394);
    b_InverterSelecao = botao("b_InverterSelecao", QStringLiteral("Inverter"), QStringLiteral("Inverter Seleção"), 488);
    SpeedButton2 = botao("SpeedButton2", QStringLiteral("&Sair"), {}, 600);
    SpeedButton1->OnClick = [this] { transmitirSelecionadas(false); };
    b_Resolver->OnClick = [this] { transmitirSelecionadas(true); };
    b_localiza->OnClick = [this] { Localiza(); };
    b_SelecionarTodos->OnClick = [this] { marcarNotas(Marcacao::Marcar); };
    b_DesmarcarTodos->OnClick = [this] { marcarNotas(Marcacao::Desmarcar); };
    b_InverterSelecao->OnClick = [this] { marcarNotas(Marcacao::Inverter); };
    SpeedButton2->OnClick = [this] { Close(); };

    auto* contadores = new ui::Panel(this, QStringLiteral("pnlContadores"));
    contadores->SetAlign(ui::Align::Top);
    contadores->SetHeight(24);
    const auto rotulo = [contadores](const char* nome, const QString& texto, int x) {
        auto* l = new ui::Label(contadores, QString::fromLatin1(nome), texto);
        l->SetBounds(x, 4, 150, 16);
        return l;
    };
    rotulo("lblTransm", QStringLiteral("Documentos Enviados:"), 8);
    lblTransmQTD = rotulo("lblTransmQTD", {}, 150);
    rotulo("lblAutorizados", QStringLiteral("Autorizados:"), 300);
    lblAutorizadosQTD = rotulo("lblAutorizadosQTD", {}, 380);
    rotulo("lblErros", QStringLiteral("Com Erro:"), 480);
    lblErrosQTD = rotulo("lblErrosQTD", {}, 550);

    GroupBoxProgresso = new ui::GroupBox(this, QStringLiteral("GroupBoxProgresso"), QStringLiteral("Progresso"));
    GroupBoxProgresso->SetAlign(ui::Align::Bottom);
    GroupBoxProgresso->SetHeight(130);
    RichProgresso = new ui::RichMemo(GroupBoxProgresso, QStringLiteral("RichProgresso"));
    RichProgresso->SetAlign(ui::Align::Client);
    RichProgresso->setReadOnly(true);

    grdNotas = new ui::DBGrid(this, QStringLiteral("grdNotas"), DS_Nota);
    grdNotas->SetAlign(ui::Align::Client);
    grdNotas->AddColumn(QStringLiteral("SEL"), QStringLiteral(" "), 24).SetCheckBox(1, 0);
    grdNotas->AddColumn(QStringLiteral("MODELO"), QStringLiteral("Mod."), 40);
    grdNotas->AddColumn(QStringLiteral("ESPECIE"), QStringLiteral("Esp."), 40);
    grdNotas->AddColumn(QStringLiteral("SERIE"), QStringLiteral("Serie "), 40);
    grdNotas->AddColumn(QStringLiteral("NUMERO_DOCUMENTO"), QStringLiteral("Documento"), 90);
    grdNotas->AddColumn(QStringLiteral("ID_NOTA_FISCAL"), QStringLiteral("Chave"), 70);
    grdNotas->AddColumn(QStringLiteral("MODO"), QStringLiteral("Modo "), 150);
    grdNotas->AddColumn(QStringLiteral("SITUACAO_NOTA"), QStringLiteral("Situação"), 120);
    grdNotas->AddColumn(QStringLiteral("CODIGO_ENTIDADE_DEST"), QStringLiteral("Destinatário"), 95);
    grdNotas->AddColumn(QStringLiteral("NOME_DEST"), QStringLiteral("Razão Social"), 200);
    grdNotas->AddColumn(QStringLiteral("DATA_EMISSAO"), QStringLiteral("Emissão"), 80);
    grdNotas->AddColumn(QStringLiteral("DATA_SAIDA_ENTRADA"), QStringLiteral("Saída/Entrada"), 105);
    grdNotas->AddColumn(QStringLiteral("VALOR_TOTAL"), QStringLiteral("Valor Total"), 90)
        .SetDisplayFormat(QStringLiteral("#,##0.00"));
    grdNotas->AddColumn(QStringLiteral("CATEGORIA"), QStringLiteral("Categoria "), 70);
    grdNotas->AddColumn(QStringLiteral("CRIACAO"), QStringLiteral("Usuário Criação"), 160);
    grdNotas->AddColumn(QStringLiteral("CHAVE_ACESSO"), QStringLiteral("Chave de Acesso"), 300);

    core::LimpaClausulaIn(kNotasDaRodada);
}

void TF_eDocContingenciaEPEC::FormShow()
{
    TF_DetailGrid5::FormShow();
    Localiza();
}

void TF_eDocContingenciaEPEC::Localiza()
{
    Q_Nota->Close();
    Q_Nota->ParamByName(u"EMPRESA").SetAsFloat(codigoEmpresa_);
    Q_Nota->ParamByName(u"NOTAS_DA_RODADA").SetAsFloat(kNotasDaRodada);
    Q_Nota->Open();
}

void TF_eDocContingenciaEPEC::AtualizaContadores()
{
    const bool linhas = Q_Nota->Active() && !Q_Nota->IsEmpty();
    const auto contador = [&](const char16_t* campo) {
        return linhas ? Q_Nota->FieldByName(campo).AsInteger() : 0;
    };
    lblTransmQTD->SetCaption(QString::number(qtdEnvio) + QStringLiteral(" / ") +
                             QString::number(contador(u"QTD_TOTAL")));
    lblAutorizadosQTD->SetCaption(QString::number(contador(u"QTD_AUTORIZADOS")));
    lblErrosQTD->SetCaption(QString::number(contador(u"QTD_ERROS")));
}

void TF_eDocContingenciaEPEC::marcarNotas(Marcacao modo)
{
    // Fresh ticks first; the list's filter keeps the rows the grid hides
    // out of the walk.
    if (Q_Nota->Active())
        Localiza();
    for (Q_Nota->First(); !Q_Nota->Eof(); Q_Nota->Next()) {
        data::Field& sel = Q_Nota->FieldByName(u"SEL");
        const int valor = modo == Marcacao::Inverter ? (sel.AsInteger() == 1 ? 0 : 1) : int(modo);
        Q_Nota->Edit();
        sel.SetAsInteger(valor);
        Q_Nota->Post();
    }
    Q_Nota->First();
}

void TF_eDocContingenciaEPEC::habilitarControles(bool habilitar)
{
    B_Grava->SetEnabled(habilitar);
    SpeedButton1->SetEnabled(habilitar);
    b_Resolver->SetEnabled(habilitar);
    grdNotas->SetReadOnly(!habilitar);
}

void TF_eDocContingenciaEPEC::registrarProgresso(const QString& texto, const QColor& cor)
{
    RichProgresso->AddLine(texto, cor, {.bold = cor != QColor(Qt::black)});
}

void TF_eDocContingenciaEPEC::transmitirSelecionadas(bool gerarNovamente)
{
    habilitarControles(false);
    // The controls come back whatever stops the run.
    const std::shared_ptr<void> restaura(nullptr, [this](void*) {
        habilitarControles(true);
        RichProgresso->setFocus();
    });
    if (!Q_Nota->Active())
        Localiza();
    std::vector<double> ids;
    for (Q_Nota->First(); !Q_Nota->Eof(); Q_Nota->Next()) {
        if (Q_Nota->FieldByName(u"SEL").AsInteger() != 1)
            continue;
        const double id = Q_Nota->FieldByName(u"ID_NOTA_FISCAL").AsFloat();
        if (gerarNovamente)
            gerarNFeNovamente(id);
        core::InsereClausulaIn(kNotasDaRodada, id);
        ids.push_back(id);
    }
    qtdEnvio = 0;
    RichProgresso->Clear();
    registrarProgresso(QStringLiteral("Aguarde o processamento em vermelho"), Qt::red);
    const size_t linhasAntes = logGerenciador_ ? logGerenciador_->Lines().size() : 0;
    const auto copiarLogGerenciador = [&] {
        if (!logGerenciador_)
            return;
        const std::vector<ui::LogLine>& linhas = logGerenciador_->Lines();
        for (size_t i = linhasAntes; i < linhas.size(); ++i)
            registrarProgresso(linhas[i].text, ui::ColorOf(linhas[i].color));
    };
    try {
        resolve_(ids);
    } catch (...) {
        copiarLogGerenciador();
        throw;
    }
    copiarLogGerenciador();
    // The notes handed as they stand now; the sent counter counts them, the
    // list's total at most.
    Localiza();
    const int total = Q_Nota->IsEmpty() ? 0 : int(Q_Nota->FieldByName(u"QTD_TOTAL").AsInteger());
    qtdEnvio = std::min(int(ids.size()), total);
    AtualizaContadores();
    registrarProgresso(QStringLiteral("Processo Concluído"), Qt::black);
}

void TF_eDocContingenciaEPEC::gerarNFeNovamente(double idNotaFiscal)
{
    data::Database& db = data::Database::ByAlias(core::AliasBanco(), QStringLiteral("lista EPEC"));
    data::Params nota;
    nota.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(idNotaFiscal);
    const std::vector<QVariant> origem = db.SelectRow(
        QStringLiteral("SELECT SEQUENCIAL_NOTA, ORIGEM FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"), nota);
    if (origem.empty())
        return;
    const bool propria = !db.InTransaction();
    if (propria)
        db.StartTransaction();
    db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_RPL.ENABLE_REPLICATION_MODE; END;"));
    try {
        data::Params geracao;
        geracao.CreateParam(data::ftFloat, QStringLiteral("NOTA")).SetAsFloat(origem[0].toDouble());
        geracao.CreateParam(data::ftString, QStringLiteral("ORIGEM")).SetAsString(origem[1].toString());
        db.ExecSQL(QStringLiteral("BEGIN VORNA_NFE.PKG_NOTA_FISCAL.GERAR_NFE(:NOTA, :ORIGEM, 1); END;"), geracao);
        const QString itens = SqlItensDaOrigem(origem[1].toString().trimmed());
        if (!itens.isEmpty()) {
            data::Params daNota;
            daNota.CreateParam(data::ftFloat, QStringLiteral("NOTA")).SetAsFloat(origem[0].toDouble());
            for (const std::vector<QVariant>& item : db.SelectRows(itens, daNota)) {
                data::Params doItem;
                doItem.CreateParam(data::ftFloat, QStringLiteral("ITEM")).SetAsFloat(item[0].toDouble());
                doItem.CreateParam(data::ftString, QStringLiteral("ORIGEM")).SetAsString(origem[1].toString());
                db.ExecSQL(QStringLiteral("BEGIN VORNA_NFE.PKG_ITEM_NOTA.GERAR_ITEM_NFE(:ITEM, :ORIGEM, 1); END;"),
                           doItem);
            }
        }
        db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"));
        if (propria)
            db.Commit();
    } catch (...) {
        db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"));
        if (propria && db.InTransaction())
            db.Rollback();
        throw;
    }
}

namespace {

// The list over either manager window: the notes go to the resolve of the
// window that opened it, logged in that window's progress.
class ListaEpec : public IListaEpec {
public:
    void Abre(ui::Form& dono, double codigoEmpresa) override
    {
        auto* janela = dynamic_cast<IResolveEpec*>(&dono);
        TF_eDocContingenciaEPEC::Resolve resolve = [janela](const std::vector<double>& ids) {
            if (!janela)
                throw core::EFuncaoIndisponivel(QStringLiteral("resolução de NF-e fora do gerenciador e-Doc."));
            janela->ResolveNotasEpec(ids);
        };
        ui::FormPtr<TF_eDocContingenciaEPEC> lista = ui::MakeForm<TF_eDocContingenciaEPEC>(
            &dono, codigoEmpresa, std::move(resolve), janela ? &janela->Log() : nullptr);
        lista->ShowModal();
    }
};

const core::RoadRegistration<IListaEpec> kListaEpec(std::make_shared<ListaEpec>());

} // namespace
} // namespace ne::edoc::epec
