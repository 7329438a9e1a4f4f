#include "xml_import/objeto_custo_detalhe_v3.h"

#include "xml_import/consultas_importacao.h"
#include "xml_import/nota_entrada_de_para_v3.h"

#include "entry_invoice/item/linha_despesa_viagem.h"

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
    const auto rotulo = [this](const QString& texto, int y) {
        auto* l = new ui::Label(this, {}, texto);
        l->SetBounds(8, y, 100, 16);
    };
    rotulo(QStringLiteral("Distribuído R$ "), 48);
    DBText3 = new ui::DBText(this, QStringLiteral("DBText3"), fonte, QStringLiteral("VALOR_DISTRIBUIDO"));
    DBText3->SetBounds(110, 48, 150, 16);
    DBText3->SetFontColor(Qt::darkBlue);
    DBText3->SetFontBold(true);
    rotulo(QStringLiteral("A Distribuir R$ "), 66);
    DBText4 = new ui::DBText(this, QStringLiteral("DBText4"), fonte, QStringLiteral("A_DISTRIBUIR"));
    DBText4->SetBounds(110, 66, 150, 16);
    DBText4->SetFontColor(Qt::red);
    DBText4->SetFontBold(true);
    campos_ = entry_invoice::MontaCamposDespesaViagem(this, fonte, QStringLiteral("VALOR_DESPESA"));
    entry_invoice::LigaCamposDespesaViagem(*this, campos_);
    btnViagem->setFocusPolicy(Qt::NoFocus);
    lblObjetoCusto = campos_.rotuloObjetoCusto;

    entry_invoice::BuscaComF3(
        {{dbeIdViagem, btnViagem}, {DBEdit4, b_equipamento}, {DBEdit2, b_empenho}, {DBEdit1, b_objeto_custo}});
}

bool TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::Editando() const { return linha_.Editing(); }

double TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::Empresa() const { return importacao_.CodigoEmpresa; }

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::Aviso(const QString& texto)
{
    importacao_.Prompts().Ask({.text = texto, .icon = ui::mtWarning});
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
    entry_invoice::FocaSePuder(DBEdit3);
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
    // A refused trip holds back the whole line until a valid one is typed.
    entry_invoice::VerificaViagemDespesa(linha_, campos_, dbeIdViagem->Text().trimmed(),
                                         {DBEdit4, b_equipamento, DBEdit2, b_empenho, DBEdit1, b_objeto_custo,
                                          lblObjetoCusto, dbeQuantidade, DBCheckBox1, DBCheckBox2},
                                         [this](const QString& texto) { Aviso(texto); });
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::btnViagemClick()
{
    if (!btnViagem->Enabled())
        return;
    entry_invoice::FocaSePuder(dbeIdViagem);
    forms::TF_PesquisaGlobal2 pesquisa(this);
    const QVariant viagem = pesquisa.Open(entry_invoice::SqlViagensAbertas(), 1, 1, 1, forms::pgSingle);
    entry_invoice::ViagemEscolhida(linha_, viagem, Editando(), [this] { dbeIdViagemExit(); });
}

// ---- asset

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::DBEdit4Exit()
{
    const QVariant codigo = linha_.FieldByName(u"CODIGO_BEM").Value();
    if (codigo.isNull() || codigo.toString().isEmpty())
        return;
    const std::vector<QVariant> bem = entry_invoice::BemDespesa(codigo);
    if (bem.empty()) {
        Aviso(QStringLiteral("ATENÇÃO: O Bem não foi localizado !"));
        entry_invoice::FocaSePuder(DBEdit4);
        Abort();
    }
    if (!Editando())
        linha_.Edit();
    linha_.FieldByName(u"ID_BEM").SetValue(bem[0]);
    linha_.FieldByName(u"DESCRICAO_BEM").SetValue(bem[1]);
    linha_.FieldByName(u"CODIGO_BEM").SetValue(bem[2]);
    PreencheObjetoCustoEquipamento();
    entry_invoice::FocaSePuder(DBEdit2->CanFocus() ? static_cast<ui::Control*>(DBEdit2) : dbeQuantidade);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::b_equipamentoClick()
{
    if (!b_equipamento->Enabled())
        return;
    // The vehicles of the trip typed; without a trip there are none to offer.
    data::Params p = ParametrosDe({{"VIAGEM", linha_.FieldByName(u"ID_VIAGEM").Value()}});
    forms::TF_PesquisaGlobal5 pesquisa(this);
    const QVariant bem =
        pesquisa.Open(entry_invoice::SqlVeiculosDaViagem(), 1, 2, 3, forms::pgWordSearch, QString(), p);
    entry_invoice::VeiculoEscolhido(linha_, campos_, bem, Editando(), [this] { DBEdit4Exit(); });
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::PreencheObjetoCustoEquipamento()
{
    if (!Editando() || !DBEdit1->Enabled() || linha_.FieldByName(u"CODIGO_BEM").AsFloat() <= 0 ||
        linha_.FieldByName(u"CodigoContaContabil").AsFloat() <= 0 ||
        !linha_.FieldByName(u"CODIGO_OBJETO_CUSTO").IsNull())
        return;
    const QVariant objeto = entry_invoice::ObjetoCustoDoEquipamento(linha_.FieldByName(u"CODIGO_BEM").Value());
    if (objeto.toDouble() <= 0)
        return;
    linha_.FieldByName(u"CODIGO_OBJETO_CUSTO").SetValue(objeto);
    DBEdit1Exit();
}

// ---- commitment

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::DBEdit2Exit()
{
    data::Field& empenho = linha_.FieldByName(u"CODIGO_EMPENHO");
    if (empenho.IsNull() || DBEdit2->Text().trimmed().isEmpty()) {
        empenho.Clear();
        linha_.FieldByName(u"DESCRICAO_EMPENHO").Clear();
        entry_invoice::FocaSePuder(DBEdit1->CanFocus() ? static_cast<ui::Control*>(DBEdit1) : dbeQuantidade);
        return;
    }
    const std::vector<QVariant> dados = PrimeiraLinhaDespesa(
        QStringLiteral("SELECT E.CODIGO_EMPENHO, E.DESCRICAO, NVL(C.POSSUI_CENTRO_CUSTO, 0), C.CODIGO_CONTA_CONTABIL, "
                       "C.CONTA ") +
            entry_invoice::SqlCompromissoDaEmpresa(false, true) +
            QStringLiteral(" AND E.CODIGO_EMPENHO = :EMPENHO ORDER BY C.CODIGO_CONTA_CONTABIL"),
        {{"EMPRESA", Empresa()}, {"EMPENHO", empenho.Value()}});
    if (dados.empty()) {
        empenho.Clear();
        linha_.FieldByName(u"DESCRICAO_EMPENHO").Clear();
        Aviso(QStringLiteral("ATENÇÃO: Conta Contábil informada inválida!"));
        entry_invoice::FocaSePuder(DBEdit2);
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
    if (Editando() && entry_invoice::DeducaoComissaoAtiva(Empresa()) && conta != v_codigo_conta_contabil_old) {
        ContaDeducaoAutomatica(conta);
        v_codigo_conta_contabil_old = conta;
    }
    entry_invoice::FocaSePuder(DBEdit1->CanFocus() ? static_cast<ui::Control*>(DBEdit1) : dbeQuantidade);
}

bool TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::ContaDeducaoAutomatica(double conta)
{
    const bool encontrada = entry_invoice::ContaDeduzComissao(Empresa(), conta);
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
        QStringLiteral("SELECT E.CODIGO_EMPENHO \"Código\", E.DESCRICAO \"Descrição\" ") +
            entry_invoice::SqlCompromissoDaEmpresa(true, true) +
            QStringLiteral(" GROUP BY E.CODIGO_EMPENHO, E.DESCRICAO ORDER BY E.CODIGO_EMPENHO"),
        1, 2, 3, forms::pgWordSearch, QString(), ParametrosDe({{"EMPRESA", Empresa()}}));
    entry_invoice::FocaSePuder(DBEdit2);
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
    entry_invoice::VerificaObjetoCustoDespesa(linha_, campos_, [this](const QString& texto) { Aviso(texto); });
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_V3::b_objeto_custoClick()
{
    if (!b_objeto_custo->Enabled())
        return;
    forms::TF_PesquisaGlobal5 pesquisa(this);
    const QVariant objeto = pesquisa.Open(entry_invoice::SqlObjetosCustoAtivos(), 1, 2, 3, forms::pgWordSearch);
    entry_invoice::FocaSePuder(DBEdit1);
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
        entry_invoice::FocaSePuder(DBEdit3);
        return;
    }
    if (linha_.FieldByName(u"CODIGO_EMPENHO").AsFloat() == 0 || DBEdit2->Text().trimmed().isEmpty()) {
        Aviso(QStringLiteral("É necessário informar a Conta Contábil!"));
        entry_invoice::FocaSePuder(DBEdit2);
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
