#include "entry_invoice/item/objeto_custo_detalhe.h"

#include "entry_invoice/item/distribuicao_financeira.h"
#include "entry_invoice/item/distribuicao_regras.h"
#include "entry_invoice/item/pesquisas_item.h"
#include "core/u_vorna_db.h"
#include "entry_invoice/record/consulta.h"
#include "forms/pesquisa_global.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

namespace ne::entry_invoice {

TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo(
    QWidget* owner, DistribuicaoFinanceiraItem& distribuicao)
    : TF_DetailGrid2(owner, QStringLiteral("F_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo")),
      distribuicao_(distribuicao)
{
    SetCaption(QStringLiteral("Detalhes da Distribuição Financeira"));
    resize(620, 276);
    DS_Linha = distribuicao.DS_Objeto_Custo_Empenho;
    const int topo = 44;
    auto rotulo = [](QWidget* pai, const QString& texto, int x, int y, int w = 110) {
        auto* l = new ui::Label(pai, {}, texto);
        l->SetBounds(x, y, w, 16);
        return l;
    };
    auto linha = [this, &rotulo](QWidget* pai, const QString& titulo, const char* edit, const char* campo,
                                 const char* botao, const char* texto, const char* campoTexto, int y,
                                 ui::DBEdit*& e, ui::SpeedButton*& b, ui::DBText*& t) {
        ui::Label* l = rotulo(pai, titulo, 8, y + 3);
        e = new ui::DBEdit(pai, QString::fromLatin1(edit), DS_Linha, QString::fromLatin1(campo));
        e->SetBounds(120, y, 90, 22);
        b = new ui::SpeedButton(pai, QString::fromLatin1(botao), QStringLiteral("..."));
        b->SetBounds(212, y, 24, 22);
        t = new ui::DBText(pai, QString::fromLatin1(texto), DS_Linha, QString::fromLatin1(campoTexto));
        t->SetBounds(242, y + 3, 340, 18);
        return l;
    };
    auto* topoPainel = new ui::Panel(this, QStringLiteral("PNtopo"));
    topoPainel->SetBounds(0, topo, 620, 54);
    DBText3 = new ui::Label(topoPainel, QStringLiteral("DBText3"));
    DBText3->SetBounds(8, 4, 260, 16);
    DBText4 = new ui::Label(topoPainel, QStringLiteral("DBText4"));
    DBText4->SetBounds(8, 22, 260, 16);
    DBText4->SetFontColor(Qt::red);
    rotulo(topoPainel, QStringLiteral("Valor"), 300, 4, 60);
    DBEdit3 = new ui::DBEdit(topoPainel, QStringLiteral("DBEdit3"), DS_Linha, QStringLiteral("VALOR"));
    DBEdit3->SetBounds(300, 22, 110, 22);
    GroupBox1 = new ui::GroupBox(this, QStringLiteral("GroupBox1"), QStringLiteral("Destino"));
    GroupBox1->SetBounds(4, topo + 56, 610, 110);
    linha(GroupBox1, QStringLiteral("Conta Contábil"), "DBEdit2", "CODIGO_EMPENHO", "b_empenho", "DBText2",
          "DESCRICAO_EMPENHO", 20, DBEdit2, b_empenho, DBText2);
    Label6 = linha(GroupBox1, QStringLiteral("Bem"), "DBEdit4", "CODIGO_BEM", "b_equipamento", "DBText5", "DESCRICAO_BEM", 47,
          DBEdit4, b_equipamento, DBText5);
    Label1 = linha(GroupBox1, QStringLiteral("Objeto Custo"), "DBEdit1", "CODIGO_OBJETO_CUSTO", "b_objeto_custo", "DBText1",
          "DESCRICAO_OBJETO_CUSTO", 72, DBEdit1, b_objeto_custo, DBText1);
    gpbFrotas = new ui::GroupBox(this, QStringLiteral("gpbFrotas"), QStringLiteral("Frotas"));
    gpbFrotas->SetBounds(4, topo + 170, 610, 56);
    rotulo(gpbFrotas, QStringLiteral("Quantidade"), 8, 24, 70);
    edtQuantidadeComb =
        new ui::DBEdit(gpbFrotas, QStringLiteral("edtQuantidadeComb"), DS_Linha, QStringLiteral("QUANTIDADE_COMBUSTIVEL"));
    edtQuantidadeComb->SetBounds(80, 20, 90, 22);
    rotulo(gpbFrotas, QStringLiteral("KM Atual"), 190, 24, 60);
    edtKMAtual = new ui::DBEdit(gpbFrotas, QStringLiteral("edtKMAtual"), DS_Linha, QStringLiteral("KM_ATUAL"));
    edtKMAtual->SetBounds(252, 20, 90, 22);
    auto ordem = [&](const char* grupo, const QString& titulo, const char* quantidade, const char* numero,
                     const char* campoNumero, const char* botao, const char* texto, ui::GroupBox*& g, ui::DBEdit*& q,
                     ui::DBEdit*& n, ui::SpeedButton*& b, ui::DBText*& t) {
        g = new ui::GroupBox(this, QString::fromLatin1(grupo), titulo);
        g->SetBounds(4, 0, 610, 76);
        rotulo(g, QStringLiteral("Quantidade"), 8, 24, 70);
        q = new ui::DBEdit(g, QString::fromLatin1(quantidade), DS_Linha, QStringLiteral("QUANTIDADE_OS_MANUTENCAO"));
        q->SetBounds(120, 20, 90, 22);
        rotulo(g, QStringLiteral("Ordem Serviço"), 8, 50, 100);
        n = new ui::DBEdit(g, QString::fromLatin1(numero), DS_Linha, QString::fromLatin1(campoNumero));
        n->SetBounds(120, 46, 90, 22);
        b = new ui::SpeedButton(g, QString::fromLatin1(botao), QStringLiteral("..."));
        b->SetBounds(212, 46, 24, 22);
        t = new ui::DBText(g, QString::fromLatin1(texto), DS_Linha, QStringLiteral("DESC_ORDEM_SERVICO"));
        t->SetBounds(242, 49, 360, 18);
        g->SetVisible(false);
    };
    ordem("grpManutencaoIndustrial", QStringLiteral("Manutenção Industrial"), "DBEditQTOS", "DBEditNROS",
          "NUM_OS_MANUTENCAO_INDUSTRIAL", "b_pesquisaOrdemServicoFrotas", "DBTextDescOS", grpManutencaoIndustrial,
          DBEditQTOS, DBEditNROS, b_pesquisaOrdemServicoFrotas, DBTextDescOS);
    ordem("gpOrdemServicoFrotas", QStringLiteral("Ordem de Serviço Frotas"), "DBEdit5", "DBEdit6", "NUM_OS_FROTAS",
          "b_OrdemServicoFrotas", "DBText6", gpOrdemServicoFrotas, DBEdit5, DBEdit6, b_OrdemServicoFrotas, DBText6);

    DBEdit2->OnExit = [this] { DBEdit2Exit(); };
    DBEdit1->OnExit = [this] { DBEdit1Exit(); };
    DBEdit4->OnExit = [this] { DBEdit4Exit(); };
    for (ui::DBEdit* e : {DBEdit3, edtQuantidadeComb, edtKMAtual, DBEditQTOS, DBEdit5})
        e->OnExit = [this] {
            if (DBEdit3->CanFocus())
                distribuicao_.Atualiza_Valores();
        };
    DBEditNROS->OnExit = [this] { DBEditNROSExit(); };
    DBEdit6->OnExit = [this] { DBEdit6Exit(); };
    b_pesquisaOrdemServicoFrotas->OnClick = [this] { b_pesquisaOrdemServicoFrotasClick(); };
    b_OrdemServicoFrotas->OnClick = [this] { b_OrdemServicoFrotasClick(); };
    b_empenho->OnClick = [this] { b_empenhoClick(); };
    b_objeto_custo->OnClick = [this] { b_objeto_custoClick(); };
    b_equipamento->OnClick = [this] { b_equipamentoClick(); };
    for (auto [edit, botao] : {std::pair{DBEdit2, b_empenho}, {DBEdit4, b_equipamento}, {DBEdit1, b_objeto_custo},
                               {DBEditNROS, b_pesquisaOrdemServicoFrotas}, {DBEdit6, b_OrdemServicoFrotas}})
        edit->OnKeyDown = [botao = botao](int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_F3 && botao->Enabled())
                botao->FireClick();
        };
}

bool TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::Editando() const
{
    return MainTable && (MainTable->State() == data::dsEdit || MainTable->State() == data::dsInsert);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::Recusa(const QString& mensagem, ui::DBEdit* foco)
{
    ui::MessageDlg(mensagem, ui::mtWarning, ui::mbOK);
    if (foco && foco->CanFocus())
        foco->SetFocus();
    Abort();
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::MostraTotais()
{
    DBText3->SetCaption(QStringLiteral("Distribuído R$ ") +
                        FormatFloat(u",0.00", distribuicao_.Distribuido().ToDouble()));
    DBText4->SetCaption(QStringLiteral("A Distribuir R$ ") +
                        FormatFloat(u",0.00", distribuicao_.AADistribuir().ToDouble()));
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::FormShow()
{
    plano_contas_unificado = core::LeConfiguracao(QStringLiteral("PLANO_CONTAS_UNIFICADO")).toInt();
    FirstTabField = DBEdit3;
    distribuicao_.Atualiza_Valores();
    DBEdit1->SetReadOnly(false);
    // Without the equipment the cost object takes the asset's line.
    const bool equipamento = distribuicao_.InformaEquipamento();
    for (QWidget* w : std::initializer_list<QWidget*>{Label6, DBEdit4, b_equipamento, DBText5})
        w->setVisible(equipamento);
    const int yObjeto = equipamento ? 72 : 47;
    Label1->SetBounds(8, yObjeto + 3, 110, 16);
    DBEdit1->SetBounds(120, yObjeto, 90, 22);
    b_objeto_custo->SetBounds(212, yObjeto, 24, 22);
    DBText1->SetBounds(242, yObjeto + 3, 340, 18);
    GroupBox1->SetBounds(4, 100, 610, equipamento ? 110 : 80);
    const bool frotas = equipamento && distribuicao_.MaterialFamiliaCombustivel();
    gpbFrotas->SetVisible(frotas);
    gpbFrotas->SetBounds(4, equipamento ? 214 : 184, 610, 56);
    int altura = frotas ? 352 : 276;
    // The service order a direct application of the category demands.
    const QString tipoOrdem = distribuicao_.TipoOrdemServicoExigida();
    ui::GroupBox* grupoOrdem = tipoOrdem == u"M"   ? grpManutencaoIndustrial
                               : tipoOrdem == u"F" ? gpOrdemServicoFrotas
                                                   : nullptr;
    for (ui::GroupBox* g : {grpManutencaoIndustrial, gpOrdemServicoFrotas})
        g->SetVisible(g == grupoOrdem);
    if (grupoOrdem) {
        grupoOrdem->SetBounds(4, (frotas ? gpbFrotas->y() + gpbFrotas->height() : GroupBox1->y() + GroupBox1->height()) + 4,
                              610, 76);
        altura += 80;
    }
    resize(620, altura);
    if (grupoOrdem == grpManutencaoIndustrial && MainTable->State() == data::dsInsert) {
        // A new row takes the item's quantity and the first order of the
        // invoice's purchase orders.
        const std::vector<double> ordens = distribuicao_.OrdensServicoDaNota();
        if (!ordens.empty()) {
            MainTable->FieldByName(u"QUANTIDADE_OS_MANUTENCAO")
                .SetValue(distribuicao_.Item().FieldByName(u"QUANTIDADE_CONVERSAO").Value());
            MainTable->FieldByName(u"NUM_OS_MANUTENCAO_INDUSTRIAL").SetValue(ordens.front());
            DBEditNROSExit();
        }
    }
    // A row that took trip expenses shows what it has but is not changed.
    distribuicao_.Q_Viagem_Despesa->Close();
    distribuicao_.Q_Viagem_Despesa->ParamByName(u"ID_OBJETO_CUSTO_ITEM_ENTRADA")
        .SetAsFloat(MainTable->FieldByName(u"ID_OBJETO_CUSTO_ITEM_ENTRADA").AsFloat());
    distribuicao_.Q_Viagem_Despesa->Open();
    const bool travada = !distribuicao_.Q_Viagem_Despesa->IsEmpty();
    for (ui::Control* c : std::initializer_list<ui::Control*>{b_empenho, b_equipamento, b_objeto_custo, DBEdit2,
                                                              DBEdit4, DBEdit1, DBEdit3, edtQuantidadeComb, edtKMAtual}) {
        c->SetEnabled(!travada);
        if (auto* e = dynamic_cast<ui::DBEdit*>(c)) {
            e->SetFontBold(travada);
            e->SetFontColor(travada ? ui::ColorFromName(QStringLiteral("clNavy")) : Qt::black);
            e->SetColor(ui::ColorFromName(QString::fromLatin1(travada ? "clMenu" : "clWindow")));
        }
    }
    // An existing row's account decides its cost object again.
    if (MainTable->State() == data::dsEdit && plano_contas_unificado == 1 && !travada)
        verifica_conta_contabil(MainTable->FieldByName(u"CODIGO_EMPENHO").Value());
    TF_DetailGrid2::FormShow();
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::B_NovoClick()
{
    if (SemSaldoParaDistribuir(distribuicao_.AADistribuir(), distribuicao_.Distribuido())) {
        ui::MessageDlg(kSemSaldo, ui::mtWarning, ui::mbOK);
        return;
    }
    TF_DetailGrid2::B_NovoClick();
    distribuicao_.Atualiza_Valores();
}

// ------------------------------------------------------------------ account

ContextoConta TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::Contexto() const
{
    ContextoConta c;
    c.nota = distribuicao_.Nota().FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").Value();
    c.empresa = distribuicao_.Nota().FieldByName(u"CODIGO_EMPRESA").Value();
    c.material = distribuicao_.Item().FieldByName(u"CODIGO_MATERIAL").Value();
    c.aplicacaoDireta = distribuicao_.Item().FieldByName(u"APLICACAO_DIRETA").AsInteger() == 1;
    c.unificado = plano_contas_unificado == 1;
    c.referenciada = NotaReferenciada(c.nota);
    return c;
}

ContaDoEmpenho AplicaContaAoObjetoCusto(data::DataSet& linha, const QVariant& empenho, const QVariant& empresa,
                                        ui::DBEdit& edit, ui::Control& pesquisa)
{
    const ContaDoEmpenho conta = LeContaDoEmpenho(empenho, empresa);
    if (linha.State() != data::dsEdit && linha.State() != data::dsInsert)
        linha.Edit();
    data::Field& objeto = linha.FieldByName(u"CODIGO_OBJETO_CUSTO");
    data::Field& descricao = linha.FieldByName(u"DESCRICAO_OBJETO_CUSTO");
    const bool unico = conta.possuiCentroCusto == 1 && conta.possuiObjetoCusto == 1;
    if (unico) {
        objeto.SetValue(conta.objetoUnico);
        descricao.SetValue(conta.descricaoObjetoUnico);
    } else if (conta.possuiCentroCusto == 0) {
        objeto.Clear();
        descricao.Clear();
    }
    const bool aberto = !unico && conta.possuiCentroCusto != 0;
    pesquisa.SetEnabled(aberto);
    edit.SetReadOnly(!aberto);
    return conta;
}

ContaDoEmpenho TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::verifica_conta_contabil(const QVariant& empenho)
{
    return AplicaContaAoObjetoCusto(*MainTable, empenho, distribuicao_.Nota().FieldByName(u"CODIGO_EMPRESA").Value(),
                                    *DBEdit1, *b_objeto_custo);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::b_empenhoClick()
{
    if (DBEdit2->CanFocus())
        DBEdit2->SetFocus();
    const QVariant conta = [&] {
        const ConsultaConta contas = ContasPermitidas(Contexto());
        return PesquisaComValores(contas.sql, contas.valores, 2);
    }();
    if (conta.isNull() || !Editando())
        return;
    MainTable->FieldByName(u"CODIGO_EMPENHO").SetValue(conta);
    DBEdit2Exit();
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::DBEdit2Exit()
{
    if (!DBEdit2->CanFocus() || !Editando() || MainTable->FieldByName(u"CODIGO_EMPENHO").IsNull())
        return;
    const QVariant empenho = MainTable->FieldByName(u"CODIGO_EMPENHO").Value();
    if (plano_contas_unificado == 1)
        verifica_conta_contabil(empenho);
    const ContextoConta contexto = Contexto();
    const QVariant descricao = PrimeiroPermitido(ContasPermitidas(contexto, empenho));
    if (descricao.isNull())
        Recusa(contexto.aplicacaoDireta
                   ? QStringLiteral("Esta conta contábil pode não estar cadastrada, pode não estar ativa ou pode não "
                                    "estar no grupo familia deste material! Verifique o cadastro de Conta Contábil!")
               : contexto.unificado
                   ? QStringLiteral("Esta conta contábil pode não estar cadastrada, pode não estar ativa ou não estar "
                                    "marcada como visível para o módulo financeiro! Verifique o cadastro de Conta "
                                    "Contábil!")
                   : QStringLiteral("Este empenho pode não estar cadastrado ou então não permitido para o usuário, pode "
                                    "não estar ativo ou não ser um empenho financeiro! Verifique no cadastro de empenho!"),
               DBEdit2);
    MainTable->FieldByName(u"DESCRICAO_EMPENHO").SetValue(descricao);
}

// ------------------------------------------------------------------ cost object

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::b_objeto_custoClick()
{
    if (DBEdit1->CanFocus())
        DBEdit1->SetFocus();
    const QVariant empenho = MainTable->FieldByName(u"CODIGO_EMPENHO").Value();
    const ContaDoEmpenho conta = plano_contas_unificado == 1 ? verifica_conta_contabil(empenho) : ContaDoEmpenho{};
    const QVariant objeto = [&] {
        const ConsultaConta objetos = ObjetosPermitidos(Contexto(), empenho, conta);
        return PesquisaComValores(objetos.sql, objetos.valores, 2);
    }();
    if (objeto.isNull() || !Editando())
        return;
    MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(objeto);
    DBEdit1Exit();
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::DBEdit1Exit()
{
    if (!DBEdit1->CanFocus() || !Editando() || MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").IsNull())
        return;
    const QVariant empenho = MainTable->FieldByName(u"CODIGO_EMPENHO").Value();
    const ContaDoEmpenho conta = plano_contas_unificado == 1 ? verifica_conta_contabil(empenho) : ContaDoEmpenho{};
    const QVariant objeto = MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").Value();
    if (objeto.isNull())
        return;  // the account took it away
    const QVariant descricao = PrimeiroPermitido(ObjetosPermitidos(Contexto(), empenho, conta, objeto));
    if (descricao.isNull())
        Recusa(QStringLiteral("Objeto Custo não cadastrado ou não permitido para o usuário ou não está Ativo!"),
               DBEdit1->ReadOnly() ? DBEdit4 : DBEdit1);
    MainTable->FieldByName(u"DESCRICAO_OBJETO_CUSTO").SetValue(descricao);
}

// ------------------------------------------------------------------ service orders

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::b_pesquisaOrdemServicoFrotasClick()
{
    const QVariant ordem = forms::F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT /*PRG# 5049*/ O.SEQUENCIAL_ORDEM_SERVICO \"Ordem Serviço\", "
                       "NVL(O.DESCRICAO_ORDEM_SERVICO, I.DESCRICAO) \"Descrição\", O.DATA_ABERTURA \"Data Abertura\" "
                       "FROM VORNA_MAN.ORDEM_SERVICO O LEFT JOIN VORNA_MAN.OBJETO_INDUSTRIA I "
                       "ON I.ID_OBJETO_INDUSTRIA = O.ID_OBJETO_INDUSTRIA WHERE O.DATA_ENCERRAMENTO IS NULL "
                       "ORDER BY O.DATA_ABERTURA DESC"),
        1, 1, 1, forms::pgWordSearch);
    if (DBEditNROS->CanFocus())
        DBEditNROS->SetFocus();
    if (ordem.isNull() || !Editando())
        return;
    MainTable->FieldByName(u"NUM_OS_MANUTENCAO_INDUSTRIAL").SetValue(ordem.toDouble());
    DBEditNROSExit();
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::DBEditNROSExit()
{
    if (!Editando())
        return;
    // An unknown number is dropped without a word: the row check asks for one again.
    const std::vector<QVariant> ordem =
        PrimeiraLinha(QStringLiteral("SELECT DESCRICAO_ORDEM_SERVICO FROM VORNA_MAN.ORDEM_SERVICO "
                                     "WHERE SEQUENCIAL_ORDEM_SERVICO = :ORDEM"),
                      {{"ORDEM", MainTable->FieldByName(u"NUM_OS_MANUTENCAO_INDUSTRIAL").AsFloat()}});
    MainTable->FieldByName(u"DESC_ORDEM_SERVICO").SetValue(ordem.empty() ? QVariant() : ordem[0]);
    if (ordem.empty())
        MainTable->FieldByName(u"NUM_OS_MANUTENCAO_INDUSTRIAL").Clear();
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::b_OrdemServicoFrotasClick()
{
    if (MainTable->FieldByName(u"CODIGO_BEM").IsNull()) {
        ui::MessageDlg(QStringLiteral("É Necessário Infromar o Bem!"), ui::mtWarning, ui::mbOK);
        Abort();
    }
    // The open orders of the row's vehicle.
    const QVariant ordem = PesquisaComValores(
        QStringLiteral("SELECT /*PRG# 5049*/ O.SEQUENCIAL_ORDEM_SERVICO \"Ordem Serviço\", O.DATA_ABERTURA \"Data Abertura\" "
                       "FROM VORNA_FRO.ORDEM_SERVICO O JOIN VORNA_FRO.EQUIPAMENTO E ON E.CODIGO_EQUIPAMENTO = "
                       "O.CODIGO_EQUIPAMENTO WHERE O.DATA_ENCERRAMENTO IS NULL AND E.CODIGO_EQUIPAMENTO = :BEM "
                       "AND TO_CHAR(O.SEQUENCIAL_ORDEM_SERVICO) LIKE :WordSearch ORDER BY O.DATA_ABERTURA DESC"),
        {{QStringLiteral("BEM"), MainTable->FieldByName(u"CODIGO_BEM").Value()}}, 1);
    if (DBEdit6->CanFocus())
        DBEdit6->SetFocus();
    if (ordem.isNull() || !Editando())
        return;
    MainTable->FieldByName(u"NUM_OS_FROTAS").SetValue(ordem.toDouble());
    DBEdit6Exit();
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::DBEdit6Exit()
{
    if (!Editando() || MainTable->FieldByName(u"NUM_OS_FROTAS").AsFloat() == 0)
        return;
    if (MainTable->FieldByName(u"CODIGO_BEM").IsNull()) {
        ui::MessageDlg(QStringLiteral("É Necessário Infromar o Bem!"), ui::mtWarning, ui::mbOK);
        Abort();
    }
    const QVariant abertura =
        Escalar(QStringLiteral("SELECT TO_CHAR(O.DATA_ABERTURA, 'DD/MM/YYYY') FROM VORNA_FRO.ORDEM_SERVICO O "
                               "WHERE O.SEQUENCIAL_ORDEM_SERVICO = :ORDEM AND O.CODIGO_EQUIPAMENTO = :BEM "
                               "AND O.DATA_ENCERRAMENTO IS NULL"),
                {{"ORDEM", MainTable->FieldByName(u"NUM_OS_FROTAS").AsFloat()},
                 {"BEM", MainTable->FieldByName(u"CODIGO_BEM").AsFloat()}});
    if (abertura.isNull()) {
        MainTable->FieldByName(u"NUM_OS_FROTAS").Clear();
        Recusa(QStringLiteral("ATENÇÃO! Ordem de Serviço não localizado. Por favor verifique."), DBEdit6);
    }
    MainTable->FieldByName(u"DESC_ORDEM_SERVICO").SetValue(abertura);
}

// ------------------------------------------------------------------ asset

namespace {

// The assets a row may name: the fleet's vehicles (each equipment coded as
// its asset) and the machines of the industrial maintenance, which count as
// in use. Both halves list `colunas`, where {placa} is the vehicle's plate
// and {ativo} whether it still runs, under `condicao`; `soFrota` narrows the
// vehicles only.
QString BensDaManutencao(QString colunas, const QString& condicao, const QString& soFrota = {})
{
    QString industria = colunas;
    industria.replace(QStringLiteral("{placa}"), QStringLiteral("NULL")).replace(QStringLiteral("{ativo}"), QStringLiteral("'A'"));
    colunas.replace(QStringLiteral("{placa}"), QStringLiteral("E.NUMERO_PLACA"))
        .replace(QStringLiteral("{ativo}"), QStringLiteral("NVL(E.ATIVO_INATIVO, 'A')"));
    return QStringLiteral("SELECT /*PRG# 5049*/ ") + colunas +
           QStringLiteral(" FROM VORNA_FIS.BEM B JOIN VORNA_FRO.EQUIPAMENTO E ON E.CODIGO_EQUIPAMENTO = B.CODIGO_BEM "
                          "WHERE ") +
           condicao + soFrota + QStringLiteral(" UNION ALL SELECT ") + industria +
           QStringLiteral(" FROM VORNA_FIS.BEM B JOIN VORNA_MAN.OBJETO_INDUSTRIA I ON I.ID_BEM = B.ID_BEM WHERE ") +
           condicao;
}

} // namespace

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::b_equipamentoClick()
{
    if (DBEdit4->CanFocus())
        DBEdit4->SetFocus();
    // Only the vehicles in use are offered.
    const QVariant bem = PesquisaComValores(
        BensDaManutencao(QStringLiteral("SUBSTR(B.DESCRICAO, 1, 40) \"Descrição\", B.CODIGO_BEM \"Código\", {placa} \"Placa\""),
                         QStringLiteral("UPPER(B.DESCRICAO) LIKE :WordSearch"),
                         QStringLiteral(" AND NVL(E.ATIVO_INATIVO, 'A') = 'A'")) +
            QStringLiteral(" ORDER BY 1"),
        {}, 2);
    if (bem.isNull() || !Editando())
        return;
    MainTable->FieldByName(u"CODIGO_BEM").SetValue(bem);
    DBEdit4Exit();
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::DBEdit4Exit()
{
    if (!DBEdit4->CanFocus() || !Editando() || MainTable->FieldByName(u"CODIGO_BEM").IsNull())
        return;
    const double codigo = MainTable->FieldByName(u"CODIGO_BEM").AsFloat();
    QVariant objetoDoBem;
    if (codigo != 0) {
        // The asset of the invoice's company, its head company or their branches.
        const QString daEmpresa = QStringLiteral(
            "B.CODIGO_BEM = :CODIGO AND (B.CODIGO_EMPRESA = :EMPRESA "
            "OR B.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL F WHERE F.CODIGO_EMPRESA_FILIAL = :EMPRESA) "
            "OR B.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA_FILIAL FROM VORNA_FIS.FILIAL F WHERE F.CODIGO_EMPRESA = :EMPRESA "
            "OR F.CODIGO_EMPRESA IN (SELECT G.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL G WHERE G.CODIGO_EMPRESA_FILIAL = :EMPRESA)))");
        const std::vector<QVariant> bem = PrimeiraLinha(
            BensDaManutencao(QStringLiteral("B.ID_BEM, B.DESCRICAO, B.CODIGO_OBJETO_CUSTO, {ativo} ATIVO_INATIVO"),
                             daEmpresa),
            {{"CODIGO", codigo}, {"EMPRESA", distribuicao_.Nota().FieldByName(u"CODIGO_EMPRESA").Value()}});
        auto recusa = [this](const QString& mensagem) {
            ui::MessageDlg(mensagem, ui::mtError, ui::mbOK);
            if (DBEdit4->CanFocus())
                DBEdit4->SetFocus();
            Abort();
        };
        if (bem.empty())
            recusa(QStringLiteral("ATENÇÃO: O Bem não foi localizado !"));
        if (bem[3].toString() != u"A")
            recusa(QStringLiteral("ATENÇÃO: O Bem encontra-se Inativo no sistema. Verifique!"));
        MainTable->FieldByName(u"DESCRICAO_BEM").SetValue(bem[1]);
        objetoDoBem = bem[2];
    }
    if (!DBEdit1->ReadOnly()) {
        MainTable->FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(objetoDoBem.isNull() ? QVariant(0) : objetoDoBem);
        DBEdit1Exit();
    }
}

} // namespace ne::entry_invoice
