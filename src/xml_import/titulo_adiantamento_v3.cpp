#include "xml_import/titulo_adiantamento_v3.h"

#include "forms/entry_grid.h"
#include "forms/form_building.h"
#include "platform/data/datasource.h"
#include "platform/data/memtable.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/prompts.h"
#include "platform/util/decimal.h"

namespace ne::xml_import {

void InsereAdiantamento(data::MemTable& titulos, const LinhaAdiantamento& linha)
{
    titulos.Append();
    titulos.FieldByName(u"Fornecedor").SetValue(linha.fornecedor);
    titulos.FieldByName(u"RazaoSocial").SetValue(linha.razaoSocial);
    titulos.FieldByName(u"NumeroDuplicata").SetValue(linha.numero);
    titulos.FieldByName(u"Valor").SetValue(linha.valor);
    titulos.FieldByName(u"Sequencial").SetValue(linha.sequencial);
    titulos.FieldByName(u"DataVencimento").SetValue(linha.vencimento);
    titulos.FieldByName(u"Aprovado").SetValue(linha.aprovado);
    titulos.FieldByName(u"SequencialTitulo").SetValue(linha.sequencialTitulo);
    titulos.FieldByName(u"Adiantamento").SetAsInteger(1);
    titulos.FieldByName(u"AdiantamentoDescricao").SetAsString(QStringLiteral("Adiantamento"));
    titulos.Post();
}

TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3::TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3(
    QWidget* owner, data::Query& lista, data::MemTable& titulos, ui::PromptService& prompts)
    : TF_Single_Form(owner, QStringLiteral("F_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3")),
      lista_(lista),
      titulos_(titulos),
      prompts_(prompts)
{
    SetCaption(QStringLiteral("Titulo Adiantamento"));
    SetClientSize(900, 360);
    btnAdicionaVencimento = new ui::Button(ToolBar1, QStringLiteral("btnAdicionaVencimento"),
                                           QStringLiteral("Adiciona no Vencimento"));
    // Wider than the tool bar's buttons: its caption is the longest.
    btnAdicionaVencimento->setFixedWidth(160);
    btnAdicionaVencimento->SetTag(1);
    btnAdicionaVencimento->OnClick = [this] { btnAdicionaVencimentoClick(); };
    B_Sair->SetTag(2);
    auto* painel = new ui::Panel(this, QStringLiteral("Panel1"));
    painel->SetAlign(ui::Align::Client);
    DBGrid1 = new ui::DBGrid(painel, QStringLiteral("DBGrid1"), forms::FonteDe(this, &lista_));
    DBGrid1->SetAlign(ui::Align::Client);
    DBGrid1->AddColumn(QStringLiteral("SELECIONADO"), QStringLiteral(" "), 28).SetCheckBox(1, 0);
    forms::AdicionaColunas(*DBGrid1, {{"CODIGO_EMPRESA", "Empresa", 70},
                                      {"DATA_EMISSAO", "Data Emissão", 100},
                                      {"NUMERO_TITULO", "Número Título", 105},
                                      {"OC", "Ordem Compra", 90},
                                      {"DESCRICAO_ORIGEM", "Origem", 100},
                                      {"DATA_VENCIMENTO", "Vencimento", 95},
                                      {"VALOR", "Valor Título", 90},
                                      {"VALOR_ABERTO", "Valor Aberto", 90},
                                      {"RESSARCIMENTO_ABERTO", "Ressarcimento em Aberto", 190},
                                      {"DATA_BAIXA", "Data Liquidação", 115},
                                      {"CODIGO_FORNECEDOR", "Fornecedor", 85},
                                      {"RAZAO_SOCIAL_FORNECEDOR", "Razão Social", 200}});
    for (int i = 1; i < DBGrid1->ColumnCount(); ++i)
        DBGrid1->Columns(i).SetReadOnly(true);
    DBGrid1->OnTitleClick = [this](ui::GridColumn& coluna) { forms::CliqueTituloGrid(DBGrid1, coluna); };
    // The list is private to this import: a title taken is hidden, not written anywhere.
    lista_.OnFilterRecord = [this](data::DataSet& q, bool& aceita) {
        aceita = !JaNosTitulos(q.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat());
    };
    lista_.SetFiltered(true);
}

bool TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3::JaNosTitulos(double sequencialTitulo) const
{
    bool encontrado = false;
    for (int i = 0; i < titulos_.FetchedCount() && !encontrado; ++i)
        if (const data::Record* r = titulos_.RecordAt(i))
            titulos_.WithRecord(*r, [&] {
                encontrado = titulos_.FieldByName(u"Adiantamento").AsInteger() == 1 &&
                             titulos_.FieldByName(u"SequencialTitulo").AsFloat() == sequencialTitulo;
            });
    return encontrado;
}

void TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3::FormShow()
{
    TF_Single_Form::FormShow();
    bool temOrdem = false;
    for (lista_.First(); !lista_.Eof(); lista_.Next())
        temOrdem = temOrdem || !lista_.FieldByName(u"OC").AsString().trimmed().isEmpty();
    DBGrid1->Column(QStringLiteral("OC"))->SetVisible(temOrdem);
    lista_.First();
}

double TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3::somaValorAbertoSelecionado()
{
    Decimal soma = 0;
    for (lista_.First(); !lista_.Eof(); lista_.Next())
        if (lista_.FieldByName(u"SELECIONADO").AsInteger() == 1)
            soma += Decimal::FromDouble(lista_.FieldByName(u"VALOR_ABERTO").AsFloat());
    return soma.ToDouble();
}

void TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3::btnAdicionaVencimentoClick()
{
    lista_.CheckBrowseMode();
    int selecionados = 0;
    for (lista_.First(); !lista_.Eof(); lista_.Next())
        selecionados += lista_.FieldByName(u"SELECIONADO").AsInteger() == 1 ? 1 : 0;
    const auto recusa = [this](const QString& texto, ui::MsgDlgType icone) {
        prompts_.Ask({.text = texto, .icon = icone, .stops = true});
        DBGrid1->SetFocus();
    };
    if (selecionados == 0)
        return recusa(QStringLiteral("ATENÇÃO: É necessário selecionar o(s) Titulo(s) !"), ui::mtError);
    if (selecionados > 1) {
        const double soma = somaValorAbertoSelecionado();
        if (soma == 0 && rVALOR_TOTAL == 0)
            return recusa(QStringLiteral("Atenção! Não é possível adicionar título, pois o valor total da nota é igual "
                                         "a zero!"),
                          ui::mtWarning);
        if (soma > rVALOR_TOTAL)
            return recusa(QStringLiteral("Atenção! Não é possível adicionar título, pois a somatória dos títulos é "
                                         "superior ao valor total da nota!"),
                          ui::mtWarning);
    }
    struct Escolhido {
        QVariant sequencial, numero, vencimento, fornecedor, razao, aprovado;
        double aberto;
        bool liquidado;
    };
    std::vector<Escolhido> escolhidos;
    for (lista_.First(); !lista_.Eof(); lista_.Next()) {
        if (lista_.FieldByName(u"SELECIONADO").AsInteger() != 1)
            continue;
        const data::Field* aprovacao = lista_.FindField(u"SITUACAO_APROVACAO");
        escolhidos.push_back({lista_.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsVariant(),
                              lista_.FieldByName(u"NUMERO_TITULO").AsVariant(),
                              lista_.FieldByName(u"DATA_VENCIMENTO").AsVariant(),
                              lista_.FieldByName(u"CODIGO_FORNECEDOR").AsVariant(),
                              lista_.FieldByName(u"RAZAO_SOCIAL_FORNECEDOR").AsVariant(),
                              aprovacao ? aprovacao->AsVariant() : QVariant(0),
                              lista_.FieldByName(u"VALOR_ABERTO").AsFloat(),
                              !lista_.FieldByName(u"DATA_BAIXA").IsNull()});
    }
    for (const Escolhido& titulo : escolhidos) {
        if (JaNosTitulos(titulo.sequencial.toDouble()))
            continue;
        if (!titulo.liquidado) {
            lista_.SetFiltered(false);
            lista_.SetFiltered(true);
            prompts_.Ask({.text = QStringLiteral("O adiantamento não está liquidado! Efetue a liquidação deste título (") +
                                  titulo.numero.toString() +
                                  QStringLiteral(") para poder inclui-lo nos Vencimentos desta Nota!"),
                          .icon = ui::mtError,
                          .stops = true});
            return;
        }
        InsereAdiantamento(titulos_, {titulo.fornecedor, titulo.razao, titulo.numero,
                                      titulo.aberto > rVALOR_TOTAL ? rVALOR_TOTAL : titulo.aberto, titulo.sequencial,
                                      titulo.vencimento, titulo.aprovado, titulo.sequencial});
    }
    // The titles just taken leave the list.
    lista_.SetFiltered(false);
    lista_.SetFiltered(true);
}

} // namespace ne::xml_import
