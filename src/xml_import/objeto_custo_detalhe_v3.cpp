#include "xml_import/objeto_custo_detalhe_v3.h"

#include "xml_import/consultas_importacao.h"
#include "xml_import/nota_entrada_de_para_v3.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "forms/pesquisa_global.h"
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/memtable.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"

namespace ne::xml_import {
namespace {

// The first row of the statement; empty when there is none.
std::vector<QVariant> PrimeiraLinhaDespesa(const QString& sql, ValoresConsulta valores)
{
    auto linhas = LinhasDe(sql, valores);
    return linhas.empty() ? std::vector<QVariant>{} : std::move(linhas.front());
}


// An active financial commitment of an expense group whose ledger account
// (the commitment's code) is the company's or its head company's and has no
// child account; `frota` also asks for a fleet-cost account.
QString CompromissoDaEmpresa(bool frota)
{
    return QStringLiteral("FROM VORNA_GER.EMPENHO E "
                          "JOIN VORNA_GER.GRUPO_EMPENHO G ON G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO "
                          "JOIN VORNA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO "
                          "WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 AND G.TIPO IN ('D', 'I') "
                          "AND (C.CODIGO_EMPRESA = :EMPRESA OR C.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA "
                          "FROM VORNA_FIS.FILIAL F WHERE F.CODIGO_EMPRESA_FILIAL = :EMPRESA)) "
                          "AND NOT EXISTS (SELECT 1 FROM VORNA_FIS.CONTA_CONTABIL X WHERE X.CONTA_PAI = C.CONTA "
                          "AND X.CODIGO_EMPRESA = C.CODIGO_EMPRESA)") +
           (frota ? QStringLiteral(" AND C.CUSTO_FROTA IS NOT NULL") : QString());
}

} // namespace

TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3(
    QWidget* owner, TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& importacao)
    : TF_DetailGrid2(owner, QStringLiteral("F_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3")),
      importacao_(importacao), linha_(*importacao.RxMDistribuicaoCusto)
{
    SetCaption(QStringLiteral("Detalhes da Distribuição Financeira"));
    resize(620, 340);
    B_Novo->SetVisible(false);
    data::DataSource* fonte = importacao.DS_DistribuicaoCusto;
    const auto rotulo = [this](const QString& texto, int x, int y, int w = 110) {
        auto* l = new ui::Label(this, {}, texto);
        l->SetBounds(x, y, w, 16);
        return l;
    };
    const auto codigo = [this, fonte, &rotulo](const QString& titulo, const char* edit, const char* campo,
                                               const char* botao, const char* texto, const char* campoTexto, int y,
                                               ui::DBEdit*& e, ui::SpeedButton*& b, ui::DBText*& t) {
        ui::Label* l = rotulo(titulo, 8, y + 3);
        e = new ui::DBEdit(this, QString::fromLatin1(edit), fonte, QString::fromLatin1(campo));
        e->SetBounds(120, y, 90, 22);
        b = new ui::SpeedButton(this, QString::fromLatin1(botao), QStringLiteral("..."));
        b->SetBounds(212, y, 24, 22);
        b->setFocusPolicy(Qt::NoFocus);
        t = new ui::DBText(this, QString::fromLatin1(texto), fonte, QString::fromLatin1(campoTexto));
        t->SetBounds(242, y + 3, 360, 18);
        return l;
    };
    rotulo(QStringLiteral("Distribuído R$ "), 8, 48, 100);
    DBText3 = new ui::DBText(this, QStringLiteral("DBText3"), fonte, QStringLiteral("VALOR_DISTRIBUIDO"));
    DBText3->SetBounds(110, 48, 150, 16);
    DBText3->SetFontColor(Qt::darkBlue);
    DBText3->SetFontBold(true);
    rotulo(QStringLiteral("A Distribuir R$ "), 8, 66, 100);
    DBText4 = new ui::DBText(this, QStringLiteral("DBText4"), fonte, QStringLiteral("A_DISTRIBUIR"));
    DBText4->SetBounds(110, 66, 150, 16);
    DBText4->SetFontColor(Qt::red);
    DBText4->SetFontBold(true);
    rotulo(QStringLiteral("Valor"), 300, 48, 60);
    DBEdit3 = new ui::DBEdit(this, QStringLiteral("DBEdit3"), fonte, QStringLiteral("VALOR_DESPESA"));
    DBEdit3->SetBounds(300, 64, 110, 22);
    rotulo(QStringLiteral("Viagem"), 8, 97);
    dbeIdViagem = new ui::DBEdit(this, QStringLiteral("dbeIdViagem"), fonte, QStringLiteral("ID_VIAGEM"));
    dbeIdViagem->SetBounds(120, 94, 90, 22);
    btnViagem = new ui::SpeedButton(this, QStringLiteral("btnViagem"), QStringLiteral("..."));
    btnViagem->SetBounds(212, 94, 24, 22);
    btnViagem->setFocusPolicy(Qt::NoFocus);
    lblViagem = new ui::Label(this, QStringLiteral("lblViagem"));
    lblViagem->SetBounds(242, 97, 360, 16);
    codigo(QStringLiteral("Bem"), "DBEdit4", "CODIGO_BEM", "b_equipamento", "DBText5", "DESCRICAO_BEM", 124, DBEdit4,
           b_equipamento, DBText5);
    codigo(QStringLiteral("Conta Contábil"), "DBEdit2", "CODIGO_EMPENHO", "b_empenho", "DBText2", "DESCRICAO_EMPENHO",
           154, DBEdit2, b_empenho, DBText2);
    lblObjetoCusto = codigo(QStringLiteral("Objeto Custo"), "DBEdit1", "CODIGO_OBJETO_CUSTO", "b_objeto_custo",
                            "DBText1", "DESCRICAO_OBJETO_CUSTO", 184, DBEdit1, b_objeto_custo, DBText1);
    rotulo(QStringLiteral("Quantidade"), 8, 217);
    dbeQuantidade = new ui::DBEdit(this, QStringLiteral("dbeQuantidade"), fonte, QStringLiteral("QUANTIDADE_OS_MANUTENCAO"));
    dbeQuantidade->SetBounds(120, 214, 90, 22);
    auto* grupo = new ui::GroupBox(this, QStringLiteral("GroupBox2"), QStringLiteral(" Despesa de Viagem "));
    grupo->SetBounds(4, 246, 610, 50);
    DBCheckBox1 = new ui::DBCheckBox(grupo, QStringLiteral("DBCheckBox1"), QStringLiteral("Descontar Adiantamento"), fonte,
                                     QStringLiteral("VIAGEM_DESCONTAR_ADIANTAMENTO"));
    DBCheckBox1->SetBounds(8, 20, 200, 20);
    DBCheckBox2 = new ui::DBCheckBox(grupo, QStringLiteral("DBCheckBox2"),
                                     QStringLiteral("Deduzir da Comissão do Motorista"), fonte,
                                     QStringLiteral("VIAGEM_DESCONTAR_COMISSAO"));
    DBCheckBox2->SetBounds(220, 20, 260, 20);

    dbeIdViagem->OnExit = [this] { dbeIdViagemExit(); };
    DBEdit4->OnExit = [this] { DBEdit4Exit(); };
    DBEdit2->OnExit = [this] { DBEdit2Exit(); };
    DBEdit1->OnExit = [this] { DBEdit1Exit(); };
    btnViagem->OnClick = [this] { btnViagemClick(); };
    b_equipamento->OnClick = [this] { b_equipamentoClick(); };
    b_empenho->OnClick = [this] { b_empenhoClick(); };
    b_objeto_custo->OnClick = [this] { b_objeto_custoClick(); };
    for (auto [edit, botao] : {std::pair{dbeIdViagem, btnViagem}, {DBEdit4, b_equipamento}, {DBEdit2, b_empenho},
                               {DBEdit1, b_objeto_custo}})
        edit->OnKeyDown = [botao](int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_F3 && botao->Enabled())
                botao->FireClick();
        };
}

bool TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::Editando() const { return linha_.Editing(); }

double TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::Empresa() const { return importacao_.CodigoEmpresa; }

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::Aviso(const QString& texto)
{
    importacao_.Prompts().Ask({.text = texto, .icon = ui::mtWarning});
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::Foca(ui::Control* controle)
{
    if (controle->CanFocus())
        controle->SetFocus();
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::HabilitaLinha(bool habilitada)
{
    for (ui::Control* c : std::initializer_list<ui::Control*>{DBEdit4, b_equipamento, DBEdit2, b_empenho, DBEdit1,
                                                              b_objeto_custo, lblObjetoCusto, dbeQuantidade,
                                                              DBCheckBox1, DBCheckBox2})
        c->SetEnabled(habilitada);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::HabilitaObjetoCusto(bool habilitado)
{
    lblObjetoCusto->SetEnabled(habilitado);
    DBEdit1->SetEnabled(habilitado);
    b_objeto_custo->SetEnabled(habilitado);
    DBEdit1->SetColor(ui::ColorFromName(habilitado ? "clWindow" : "clMenu"));
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::FormShow()
{
    FirstTabField = DBEdit3;
    TF_DetailGrid2::FormShow();
    Foca(DBEdit3);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::B_NovoClick()
{
    // The line being edited is always pending while the editor is open.
    if (!linha_.Editing())
        linha_.Append();
}

// ---- trip

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::dbeIdViagemExit()
{
    if (!dbeIdViagem->CanFocus())
        return;
    lblViagem->SetCaption(QString());
    const QString texto = dbeIdViagem->Text().trimmed();
    if (texto.isEmpty())
        return;
    const std::vector<QVariant> viagem = PrimeiraLinhaDespesa(
        QStringLiteral("SELECT SITUACAO, DATA_EMISSAO, DATA_ENTREGA FROM VORNA_FIS.CTE_VIAGEM "
                       "WHERE ID_CTE_VIAGEM = :VIAGEM AND SITUACAO <> 'C'"),
        {{"VIAGEM", linha_.FieldByName(u"ID_VIAGEM").Value()}});
    if (viagem.empty()) {
        Aviso(QStringLiteral("Viagem inválida ou não cadastrada."));
        HabilitaLinha(false);
        Foca(dbeIdViagem);
        Abort();
    }
    if (viagem[0].toString() != u"P") {
        Aviso(QStringLiteral("Atenção! Viagem ") + texto + QStringLiteral(" está fechada,  por favor verifique!"));
        linha_.FieldByName(u"ID_VIAGEM").Clear();
        Foca(dbeIdViagem);
        Abort();
    }
    lblViagem->SetCaption(QStringLiteral("Emissão: ") + viagem[1].toDateTime().toString(QStringLiteral("dd/MM/yyyy")) +
                          QStringLiteral(" - Entrega: ") +
                          viagem[2].toDateTime().toString(QStringLiteral("dd/MM/yyyy")));
    HabilitaLinha(true);
    Foca(DBEdit4);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::btnViagemClick()
{
    if (!btnViagem->Enabled())
        return;
    Foca(dbeIdViagem);
    forms::TF_PesquisaGlobal2 pesquisa(this);
    const QVariant viagem = pesquisa.Open(
        QStringLiteral("SELECT /*PRG #9143*/ V.ID_CTE_VIAGEM \"Código\", V.DATA_EMISSAO \"Data Emissão\", "
                       "V.DATA_ENTREGA \"Data Entrega\", EM.NOME \"Emitente\", E.PLACA \"Veículo\", "
                       "(SELECT F.NOME FROM VORNA_FIS.CTE_VIAGEM_MOTORISTA M JOIN VORNA_RH.FUNCIONARIO F "
                       "ON F.CODIGO_FUNCIONARIO = M.CODIGO_FUNCIONARIO WHERE M.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM "
                       "AND M.ID_CTE_VIAGEM_MOTORISTA = (SELECT MIN(M2.ID_CTE_VIAGEM_MOTORISTA) FROM "
                       "VORNA_FIS.CTE_VIAGEM_MOTORISTA M2 WHERE M2.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM)) \"Motorista\", "
                       "V.SUBCONTRATADO \"Subcontratado\", (SELECT COUNT(*) FROM VORNA_FIS.CTE C "
                       "WHERE C.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM) \"Qtde CT-e\" FROM VORNA_FIS.CTE_VIAGEM V "
                       "LEFT JOIN VORNA_VEN.ENTIDADE EM ON EM.ID_ENTIDADE = V.ID_ENTIDADE_EMITENTE "
                       "LEFT JOIN VORNA_FRO.EQUIPAMENTO E ON E.CODIGO_EQUIPAMENTO = V.CODIGO_VEICULO "
                       "WHERE V.SITUACAO = 'P' ORDER BY V.ID_CTE_VIAGEM DESC"),
        1, 1, 1, forms::pgSingle);
    if (viagem.isNull() || !Editando())
        return;
    linha_.FieldByName(u"ID_VIAGEM").SetValue(viagem);
    dbeIdViagemExit();
}

// ---- asset

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::DBEdit4Exit()
{
    const QVariant codigo = linha_.FieldByName(u"CODIGO_BEM").Value();
    if (codigo.isNull() || codigo.toString().isEmpty())
        return;
    const std::vector<QVariant> bem =
        PrimeiraLinhaDespesa(QStringLiteral("SELECT ID_BEM, DESCRICAO, CODIGO_BEM FROM VORNA_FIS.BEM "
                                            "WHERE CODIGO_BEM = :CODIGO ORDER BY ID_BEM"),
                             {{"CODIGO", codigo}});
    if (bem.empty()) {
        Aviso(QStringLiteral("ATENÇÃO: O Bem não foi localizado !"));
        Foca(DBEdit4);
        Abort();
    }
    if (!Editando())
        linha_.Edit();
    linha_.FieldByName(u"ID_BEM").SetValue(bem[0]);
    linha_.FieldByName(u"DESCRICAO_BEM").SetValue(bem[1]);
    linha_.FieldByName(u"CODIGO_BEM").SetValue(bem[2]);
    PreencheObjetoCustoEquipamento();
    Foca(DBEdit2->CanFocus() ? static_cast<ui::Control*>(DBEdit2) : dbeQuantidade);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::b_equipamentoClick()
{
    if (!b_equipamento->Enabled())
        return;
    // The vehicles of the trip typed; without a trip there are none to offer.
    data::Params p = ParametrosDe({{"VIAGEM", linha_.FieldByName(u"ID_VIAGEM").Value()}});
    forms::TF_PesquisaGlobal5 pesquisa(this);
    const QVariant bem = pesquisa.Open(
        QStringLiteral("SELECT /*PRG#9134*/ E.CODIGO_EQUIPAMENTO \"Código\", B.DESCRICAO \"Descricao\", E.PLACA \"Placa\" "
                       "FROM VORNA_FRO.EQUIPAMENTO E JOIN VORNA_FIS.BEM B ON B.CODIGO_BEM = E.CODIGO_EQUIPAMENTO "
                       "JOIN VORNA_FIS.CTE_VIAGEM V ON E.CODIGO_EQUIPAMENTO IN (V.CODIGO_VEICULO, V.CODIGO_VEICULO2, "
                       "V.CODIGO_VEICULO3, V.CODIGO_VEICULO4) WHERE V.ID_CTE_VIAGEM = :VIAGEM ORDER BY B.DESCRICAO"),
        1, 2, 3, forms::pgWordSearch, QString(), p);
    Foca(DBEdit4);
    if (!bem.isNull() && Editando())
        linha_.FieldByName(u"CODIGO_BEM").SetValue(bem);
    DBEdit4Exit();
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::PreencheObjetoCustoEquipamento()
{
    if (!Editando() || !DBEdit1->Enabled() || linha_.FieldByName(u"CODIGO_BEM").AsFloat() <= 0 ||
        linha_.FieldByName(u"CodigoContaContabil").AsFloat() <= 0 ||
        !linha_.FieldByName(u"CODIGO_OBJETO_CUSTO").IsNull())
        return;
    const std::vector<QVariant> objeto =
        PrimeiraLinhaDespesa(QStringLiteral("SELECT CODIGO_OBJETO_CUSTO FROM VORNA_FRO.EQUIPAMENTO "
                                            "WHERE CODIGO_EQUIPAMENTO = :CODIGO"),
                             {{"CODIGO", linha_.FieldByName(u"CODIGO_BEM").Value()}});
    if (objeto.empty() || objeto[0].toDouble() <= 0)
        return;
    linha_.FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(objeto[0]);
    DBEdit1Exit();
}

// ---- commitment

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::DBEdit2Exit()
{
    data::Field& empenho = linha_.FieldByName(u"CODIGO_EMPENHO");
    if (empenho.IsNull() || DBEdit2->Text().trimmed().isEmpty()) {
        empenho.Clear();
        linha_.FieldByName(u"DESCRICAO_EMPENHO").Clear();
        Foca(DBEdit1->CanFocus() ? static_cast<ui::Control*>(DBEdit1) : dbeQuantidade);
        return;
    }
    const std::vector<QVariant> dados = PrimeiraLinhaDespesa(
        QStringLiteral("SELECT E.CODIGO_EMPENHO, E.DESCRICAO, NVL(C.POSSUI_CENTRO_CUSTO, 0), C.CODIGO_CONTA_CONTABIL, "
                       "C.CONTA ") +
            CompromissoDaEmpresa(false) + QStringLiteral(" AND E.CODIGO_EMPENHO = :EMPENHO ORDER BY C.CODIGO_CONTA_CONTABIL"),
        {{"EMPRESA", Empresa()}, {"EMPENHO", empenho.Value()}});
    if (dados.empty()) {
        empenho.Clear();
        linha_.FieldByName(u"DESCRICAO_EMPENHO").Clear();
        Aviso(QStringLiteral("ATENÇÃO: Conta Contábil informada inválida!"));
        Foca(DBEdit2);
        Abort();
    }
    empenho.SetValue(dados[0]);
    const bool centroCusto = dados[2].toInt() != 0;
    HabilitaObjetoCusto(centroCusto);
    if (!centroCusto) {
        linha_.FieldByName(u"CODIGO_OBJETO_CUSTO").Clear();
        linha_.FieldByName(u"DESCRICAO_OBJETO_CUSTO").Clear();
    }
    linha_.FieldByName(u"CodigoCC").SetValue(dados[3]);
    linha_.FieldByName(u"CodigoContaContabil").SetValue(dados[4]);
    linha_.FieldByName(u"ContaContabil").SetValue(dados[1]);
    linha_.FieldByName(u"DESCRICAO_EMPENHO").SetValue(dados[1]);
    PreencheObjetoCustoEquipamento();
    const double conta = empenho.AsFloat();
    const std::vector<QVariant> deducao =
        PrimeiraLinhaDespesa(QStringLiteral("SELECT NVL(ATIVAR_DEDUCAO_COMISSAO, 0) FROM VORNA_VEN.PARAMETROS "
                                            "WHERE CODIGO_EMPRESA = :EMPRESA"),
                             {{"EMPRESA", Empresa()}});
    if (Editando() && !deducao.empty() && deducao[0].toInt() == 1 && conta != v_codigo_conta_contabil_old) {
        ContaDeducaoAutomatica(conta);
        v_codigo_conta_contabil_old = conta;
    }
    Foca(DBEdit1->CanFocus() ? static_cast<ui::Control*>(DBEdit1) : dbeQuantidade);
}

bool TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::ContaDeducaoAutomatica(double conta)
{
    const bool encontrada =
        !PrimeiraLinhaDespesa(QStringLiteral("SELECT 1 FROM VORNA_VEN.CONTAS_DEDUCAO_AUTOMATICA_COM WHERE "
                                             "CODIGO_CONTA_CONTABIL = :CONTA AND CODIGO_EMPRESA = :EMPRESA"),
                              {{"CONTA", conta}, {"EMPRESA", Empresa()}})
             .empty();
    if (encontrada)
        linha_.FieldByName(u"VIAGEM_DESCONTAR_COMISSAO").SetAsFloat(1);
    return encontrada;
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::b_empenhoClick()
{
    if (!b_empenho->Enabled())
        return;
    forms::TF_PesquisaGlobal5 pesquisa(this);
    const QVariant conta = pesquisa.Open(
        QStringLiteral("SELECT E.CODIGO_EMPENHO \"Código\", E.DESCRICAO \"Descrição\" ") + CompromissoDaEmpresa(true) +
            QStringLiteral(" GROUP BY E.CODIGO_EMPENHO, E.DESCRICAO ORDER BY E.CODIGO_EMPENHO"),
        1, 2, 3, forms::pgWordSearch, QString(), ParametrosDe({{"EMPRESA", Empresa()}}));
    Foca(DBEdit2);
    if (!Editando())
        linha_.Edit();
    if (conta.isNull())
        linha_.FieldByName(u"CODIGO_EMPENHO").Clear();
    else
        linha_.FieldByName(u"CODIGO_EMPENHO").SetValue(conta);
    DBEdit2Exit();
}

// ---- cost object

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::DBEdit1Exit()
{
    if (linha_.FieldByName(u"CODIGO_OBJETO_CUSTO").IsNull()) {
        Foca(dbeQuantidade);
        return;
    }
    const std::vector<QVariant> descricao = PrimeiraLinhaDespesa(
        QStringLiteral("SELECT DESCRICAO FROM VORNA_GER.OBJETO_CUSTO WHERE CODIGO_OBJETO_CUSTO = :OBJETO"),
        {{"OBJETO", linha_.FieldByName(u"CODIGO_OBJETO_CUSTO").Value()}});
    if (descricao.empty() || descricao[0].toString().trimmed().isEmpty()) {
        Aviso(QStringLiteral("Objeto de Custo inválido ou não cadastrado."));
        Foca(DBEdit1);
        Abort();
    }
    linha_.FieldByName(u"DESCRICAO_OBJETO_CUSTO").SetValue(descricao[0]);
    Foca(dbeQuantidade);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::b_objeto_custoClick()
{
    if (!b_objeto_custo->Enabled())
        return;
    forms::TF_PesquisaGlobal5 pesquisa(this);
    const QVariant objeto =
        pesquisa.Open(QStringLiteral("SELECT O.CODIGO_OBJETO_CUSTO \"Código\", O.DESCRICAO \"Descrição\" FROM "
                                     "VORNA_GER.OBJETO_CUSTO O WHERE O.ATIVO = 1 ORDER BY O.DESCRICAO"),
                      1, 2, 3, forms::pgWordSearch);
    Foca(DBEdit1);
    if (!Editando())
        linha_.Edit();
    if (objeto.isNull())
        linha_.FieldByName(u"CODIGO_OBJETO_CUSTO").Clear();
    else
        linha_.FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(objeto);
    DBEdit1Exit();
}

// ---- save and leave

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::B_GravaClick()
{
    ExecutaOnExit();
    if (linha_.FieldByName(u"VALOR_DESPESA").AsFloat() == 0 || DBEdit3->Text().trimmed().isEmpty()) {
        Aviso(QStringLiteral("É necessário informar o Valor!"));
        Foca(DBEdit3);
        return;
    }
    if (linha_.FieldByName(u"CODIGO_EMPENHO").AsFloat() == 0 || DBEdit2->Text().trimmed().isEmpty()) {
        Aviso(QStringLiteral("É necessário informar a Conta Contábil!"));
        Foca(DBEdit2);
        return;
    }
    const data::Field& objeto = linha_.FieldByName(u"CODIGO_OBJETO_CUSTO");
    linha_.FieldByName(u"CodigoObjetoCusto")
        .SetAsString(objeto.IsNull() ? QString() : QString::number(objeto.AsFloat(), 'f', 0));
    linha_.FieldByName(u"ObjetoCusto").SetAsString(linha_.FieldByName(u"DESCRICAO_OBJETO_CUSTO").AsString().left(19));
    linha_.FieldByName(u"Valor").SetAsFloat(linha_.FieldByName(u"VALOR_DESPESA").AsFloat());
    SetModalResult(ui::mrOk);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::B_SairClick()
{
    if (linha_.Editing())
        linha_.Cancel();
    Close();
}

} // namespace ne::xml_import
