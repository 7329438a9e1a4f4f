#include "entry_invoice/detail/itens_aba.h"

#include "entry_invoice/detail/dependentes_item.h"
#include "entry_invoice/detail/detalhes_nota.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/grade_itens.h"
#include "entry_invoice/detail/guia_transito_nota.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/closing/itens_fechamento.h"
#include "entry_invoice/item/desconto_nota_itens.h"
#include "entry_invoice/item/editor_item.h"
#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/itens_nota.h"
#include "entry_invoice/record/nota_entrada.h"

#include "core/data_module.h"
#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_fiscal.h"
#include "core/u_vorna_screen.h"
#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"
#include "platform/util/decimal.h"
#include "platform/util/format.h"

#include <QPointer>
#include <QSet>

namespace ne::entry_invoice {

AbaItensNota::AbaItensNota(TF_Nota_Entrada_Detalhe_Novo& form, ItensNotaEntrada& itens) : form_(form), itens_(itens)
{
    itens_.ComPadroesDeNovoItem = true;
    itens_.AposPadroesNovoItem = [this](bool cfopCopiado) {
        if (editor_)
            editor_->NovoItemPreenchido(cfopCopiado);
    };
    // The purchase-order history is offered for the item the user is on.
    itens_.Q_Item_Entrada->AfterScroll = [this](data::DataSet&) {
        if (!form_.Estado.vSelecao)
            form_.AtualizaBotaoHistoricoOC();
    };
}

void AbaItensNota::LigaGrade(ui::DBGrid& grade)
{
    Q_ItensOrdemCompraNota = forms::NovaConsulta(&form_, QStringLiteral("Q_ItensOrdemCompraNota"), SqlItensOrdemCompraNota());
    MontaNivelOrdensCompra(grade, forms::FonteDe(&form_, Q_ItensOrdemCompraNota));
    data::Query& itens = *itens_.Q_Item_Entrada;
    itens.AfterOpen = [this](data::DataSet&) {
        forms::ReabrePorNota(*Q_ItensOrdemCompraNota, itens_.Q_Item_Entrada->ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat());
    };
    // The grid may go before the items while the window closes.
    itens.BeforeScroll = [grade = QPointer<ui::DBGrid>(&grade)](data::DataSet&) {
        if (grade)
            grade->CollapseAll();
    };
    grade.OnRowCollapsed = [historico = QPointer<ui::SpeedButton>(form_.b_Historico_OC)](int) {
        if (historico)
            historico->SetVisible(false);
    };
}

EditorItemNota& AbaItensNota::Editor()
{
    if (!editor_)
        editor_ = &CriaEditorItem(&form_, form_.Nota, *this);
    return *editor_;
}

void AbaItensNota::PreparaItens()
{
    form_.GaranteEdicao();
    itens_.DescontoPelosItens = !form_.DBEdit8->Enabled();
    data::Query& itens = *itens_.Q_Item_Entrada;
    if (!itens.Active() || itens.ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat() != form_.Chave())
        itens_.Abre(form_.Chave());
}

void AbaItensNota::Adiciona()
{
    if (!form_.b_add_item->Enabled())
        return;
    // The new item hangs on the stored header; a change of an item leaves
    // the header's own changes to the clerk's answer on leaving.
    form_.GaranteEdicao();
    form_.GravaCabecalhoSeEditando();
    PreparaItens();
    NoEditor([this](EditorItemNota& editor) { editor.NovoItem(*itens_.Q_Item_Entrada); });
    form_.HabilitaDesabilitaCampos();
    form_.Detalhes->Gta->AtualizaAba();
}

void AbaItensNota::Altera()
{
    if (!form_.b_modifica_item->Enabled())
        return;
    PreparaItens();
    if (itens_.Q_Item_Entrada->IsEmpty())
        return;
    form_.Importacao.importacaoXML = false;
    NoEditor([this](EditorItemNota& editor) { editor.AlteraItem(*itens_.Q_Item_Entrada); });
    form_.Detalhes->Gta->AtualizaAba();
}

void AbaItensNota::NoEditor(const std::function<void(EditorItemNota&)>& edicao)
{
    EditorItemNota& editor = Editor();
    // Whatever the item form saved (or nothing, or an error) is what the list and totals show.
    struct Atualiza {
        AbaItensNota& aba;
        ~Atualiza()
        {
            aba.itens_.Abre(aba.form_.Chave());
            aba.TrazTotaisDaNota();
            aba.ConfiguraDescontoNota();
        }
    } atualiza{*this};
    edicao(editor);
}

std::vector<AbaItensNota::ItemMarcado> AbaItensNota::ItensSelecionados() const
{
    data::Query& itens = *itens_.Q_Item_Entrada;
    std::vector<ItemMarcado> marcados;
    for (int i = 0; const data::Record* linha = itens.RecordAt(i); ++i)
        itens.WithRecord(*linha, [&] {
            if (itens.FieldByName(u"SELECIONADO").AsInteger() == 1)
                marcados.push_back({itens.FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat(),
                                    itens.FieldByName(u"CODIGO_MATERIAL").AsFloat()});
        });
    return marcados;
}

void AbaItensNota::Exclui()
{
    data::Query& itens = *itens_.Q_Item_Entrada;
    if (!form_.b_exclui_item->Enabled() || !itens.Active() || itens.IsEmpty())
        return;
    const std::vector<ItemMarcado> marcados = ItensSelecionados();
    const bool todos = int(marcados.size()) == itens.RecordCount();
    if (form_.MainTable->FieldByName(u"IMPORTADA").AsInteger() == 1 && !todos) {
        ui::MessageDlg(QStringLiteral("Atenção! \r\nSelecione Todos os itens para realizar a exclusão.\r\n"
                                      "Não é permitido excluir itens individuais quando a Nota Fiscal for importada "
                                      "por XML"),
                       ui::mtWarning, ui::mbOK);
        return;
    }
    if (marcados.empty()) {
        ui::MessageDlg(QStringLiteral("Não há ítens selecionados!"), ui::mtInformation, ui::mbOK);
        return;
    }
    // Whatever the answer, the animal transit guide's tab follows the items left.
    if (ui::MessageDlg(QStringLiteral("Deseja excluir todos os registros selecionados?"), ui::mtConfirmation,
                       ui::mbYesNo) != ui::mrYes) {
        form_.Detalhes->Gta->AtualizaAba();
        return;
    }
    // Every question is answered before anything is written.
    const double chave = form_.Chave();
    for (const ItemMarcado& m : marcados)
        if (!ConfirmaExclusaoItem(m.item, m.material, chave))
            return;
    form_.GaranteEdicao();
    form_.GravaCabecalhoSeEditando();
    itens_.DescontoPelosItens = !form_.DBEdit8->Enabled();
    // Every ticked item goes, with what hangs on it, the invoice's DIFAL
    // payables when none is left, the totals and tax lines that follow; or
    // on an error none does and the list shows the items as they were.
    itens.DisableControls();
    try {
        form_.MainTable->GetDatabase().InOneTransaction([&] {
            for (const ItemMarcado& m : marcados)
                ExcluiDependentesItem(m.item, m.material, chave);
            // Before the items' writes regenerate the tax lines the payables point to.
            if (todos)
                ExcluiTitulosPagarDifal(form_.MainTable->FieldByName(u"CODIGO_EMPRESA").AsFloat(), chave);
            for (itens.First(); !itens.Eof();) {
                if (itens.FieldByName(u"SELECIONADO").AsInteger() == 1)
                    itens.Delete();
                else
                    itens.Next();
            }
            itens.ApplyUpdates();
        });
        itens.CommitUpdates();
    } catch (...) {
        itens.CancelUpdates();
        itens.EnableControls();
        TrazTotaisDaNota();
        throw;
    }
    itens.EnableControls();
    form_.HabilitaDesabilitaCampos();
    itens_.Abre(form_.Chave());
    TrazTotaisDaNota();
    ConfiguraDescontoNota();
    form_.Detalhes->Gta->AtualizaAba();
}

void AbaItensNota::RecalculaImpostoItens()
{
    EstadoNota& e = form_.Estado;
    const bool mudou = e.new_total_produtos != e.old_total_produtos || e.new_descontos != e.old_descontos ||
                       e.new_despesas_acessorias != e.old_despesas_acessorias;
    const bool haValores = e.new_despesas_acessorias > 0 || e.old_despesas_acessorias > 0 || e.new_descontos > 0 ||
                           e.old_descontos > 0;
    if (!mudou || !haValores)
        return;
    const std::vector<QVariant> manual =
        PrimeiraLinha(QStringLiteral("SELECT MAX(NVL(TRIBUTACAO_ALTERADA_MANUAL, 0)), COUNT(TRIBUTACAO_ALTERADA_MANUAL) "
                                     "FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
                      {{"SEQUENCIAL", form_.Chave()}});
    if (manual.empty() || manual[1].toInt() == 0)
        return;
    data::Query& nota = *form_.MainTable;
    if (manual[0].toInt() == 1 &&
        ui::MessageDlg(QStringLiteral("Existem tributações que foram alteradas manualmente, devido a essa alteração as "
                                      "tributações serão reprocessadas e as alterações manuais serão perdidas, deseja "
                                      "continuar?"),
                       ui::mtWarning, ui::mbYesNo) != ui::mrYes) {
        form_.GaranteEdicao();
        nota.FieldByName(u"TOTAL_PRODUTOS").SetValue(e.old_total_produtos);
        nota.FieldByName(u"DESCONTOS").SetValue(e.old_descontos);
        nota.FieldByName(u"DESPESAS_ACESSORIAS").SetValue(e.old_despesas_acessorias);
        e.new_total_produtos = e.old_total_produtos;
        e.new_descontos = e.old_descontos;
        e.new_despesas_acessorias = e.old_despesas_acessorias;
        return;
    }
    // The header's new amounts, every item's share and the tax lines are
    // kept together or, on an error, none of them.
    form_.MainTable->GetDatabase().InOneTransaction([&] {
        form_.GaranteEdicao();
        form_.Grava();
        nota.Edit();
        RecalculaItens();
        ItensNotaEntrada::AtualizaNotaPelosItens(form_.Chave(), !form_.DBEdit8->Enabled());
    });
    itens_.Abre(form_.Chave());
    TrazTotaisDaNota();
    e.old_total_produtos = e.new_total_produtos;
    e.old_descontos = e.new_descontos;
    e.old_despesas_acessorias = e.new_despesas_acessorias;
}

namespace {

// Each item's new share of the invoice's discount and expenses and its ICMS,
// the manual tax changes and releases undone.
const QString kGravaParteDoItem = QStringLiteral(
    "UPDATE VORNA_MAT.ITEM_ENTRADA SET DESPESAS_ACESSORIAS = :DESPESAS, ACRESCIMO_NOTA = :DESPESAS, "
    "ICMS = :ALIQUOTA, REDUCAO_ICMS = :REDUCAO, BASE_CALCULO_ICMS = :BASE, VALOR_ICMS_NFE = :VALOR, "
    "DESCONTO_NOTA = :DESCONTO, TRIBUTACAO_ALTERADA_MANUAL = 0, LIBERADO_VALOR_ICMS_NFE = 0, "
    "LIBERADO_VALOR_IPI_NFE = 0, LIBERADO_VALOR_PIS_NFE = 0, LIBERADO_VALOR_COFINS_NFE = 0, "
    "LIBERADO_VALOR_ISS = 0 WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM");
// The cost distribution of an item follows its new share.
const QString kAtualizaDistribuicao = QStringLiteral(
    "BEGIN VORNA_MAT.PKG_ITEM_ENTRADA.ATUALIZAR_DISTRIBUICAO_FINANC(:ITEM, :OLD_DESCONTO_NOTA, "
    ":OLD_DESPESAS_ACESSORIAS, :NEW_DESCONTO_NOTA, :NEW_DESPESAS_ACESSORIAS); END;");

// One statement run again and again with new values: its text is set (and
// prepared by the connection) once.
class Repetida {
public:
    explicit Repetida(const QString& sql)
    {
        query_.SetDatabaseName(core::AliasBanco());
        query_.SQL().SetText(sql);
    }
    void Executa(Valores valores)
    {
        for (const auto& [nome, valor] : valores)
            query_.ParamByName(QString::fromLatin1(nome)).SetValue(valor);
        query_.ExecSQL();
    }

private:
    data::Query query_;
};

// What every item's share is taken from: the invoice's totals, the discount
// to spread and the company's country.
struct RateioDaNota {
    double chave = 0;
    double total = 0;
    double despesas = 0;
    double desconto = 0;
    int paisEmpresa = 0;
};

// The columns of the stored items, as the shares read them.
struct ColunaItem {
    enum : int { Item, Aliquota, Reducao, Base, Mercadoria, Frete, IpiNaBase, Ipi, Tipo, SemDesconto, Desconto, Despesas };
};

std::unique_ptr<data::Query> AbreItensDaNota(double chave)
{
    auto itens = core::ConsultaDataBase(QStringLiteral(
        "SELECT SEQUENCIAL_ITEM_ENTRADA, ICMS, REDUCAO_ICMS, BASE_CALCULO_ICMS, VALOR_MERCADORIA, VALOR_FRETE, "
        "DESTACA_IPI_BASE_CALCULO_ICMS, VALOR_IPI, CODIGO_TIPO_TRIBUTACAO, NAO_CONSIDERA_DESCONTO, DESCONTO_NOTA, "
        "DESPESAS_ACESSORIAS FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL "
        "ORDER BY SEQUENCIAL_ITEM_ENTRADA"));
    itens->ParamByName(u"SEQUENCIAL").SetAsFloat(chave);
    itens->Open();
    return itens;
}

// The items whose cost distribution follows their share.
QSet<double> ItensComDistribuicao(double chave)
{
    auto distribuidos = core::ConsultaDataBase(QStringLiteral(
        "SELECT DISTINCT O.SEQUENCIAL_ITEM_ENTRADA FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA O "
        "JOIN VORNA_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_ITEM_ENTRADA = O.SEQUENCIAL_ITEM_ENTRADA "
        "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"));
    distribuidos->ParamByName(u"SEQUENCIAL").SetAsFloat(chave);
    distribuidos->Open();
    QSet<double> comDistribuicao;
    for (; !distribuidos->Eof(); distribuidos->Next())
        comDistribuicao.insert(distribuidos->Fields(0).AsFloat());
    return comDistribuicao;
}

// The ICMS calculation's input for the current item.
core::TDadosICMSItem DadosIcmsDoItem(const data::Query& itens, const RateioDaNota& rateio)
{
    const auto v = [&itens](int coluna) { return itens.Fields(coluna).AsFloat(); };
    core::TDadosICMSItem dados;
    dados.Aliquota = v(ColunaItem::Aliquota);
    dados.Reducao = v(ColunaItem::Reducao);
    dados.BaseICMS = v(ColunaItem::Base);
    dados.CodigoPaisEmpresa = rateio.paisEmpresa;
    dados.DescontoNota = rateio.desconto;
    dados.ValorMercadoria = v(ColunaItem::Mercadoria);
    dados.TotalNota = rateio.total;
    dados.DespesasNota = rateio.despesas;
    dados.ValorFrete = v(ColunaItem::Frete);
    dados.ValorIPIBase = itens.Fields(ColunaItem::IpiNaBase).AsInteger() == 1 ? v(ColunaItem::Ipi) : 0;
    dados.TipoTributacao = v(ColunaItem::Tipo);
    dados.CalculaValor = 1;
    dados.AtualizaBase = 1;
    dados.SequencialNota = rateio.chave;
    dados.SequencialItem = v(ColunaItem::Item);
    dados.NaoConsideraDesconto = v(ColunaItem::SemDesconto);
    return dados;
}

} // namespace

double AbaItensNota::DescontoARatear(double chave)
{
    // The invoice discount is spread only while no item carries its own.
    const bool descontoNosItens =
        Escalar(QStringLiteral("SELECT NVL(SUM(VALOR_DESCONTO_ITEM), 0) FROM VORNA_MAT.ITEM_ENTRADA "
                               "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
                {{"SEQUENCIAL", chave}})
            .toDouble() != 0;
    return descontoNosItens ? 0 : form_.MainTable->FieldByName(u"DESCONTOS").AsFloat();
}

void AbaItensNota::RecalculaItens()
{
    data::Query& nota = *form_.MainTable;
    RateioDaNota rateio;
    rateio.chave = form_.Chave();
    rateio.total = nota.FieldByName(u"TOTAL_PRODUTOS").AsFloat() + nota.FieldByName(u"VALOR_SERVICO").AsFloat();
    rateio.despesas = nota.FieldByName(u"DESPESAS_ACESSORIAS").AsFloat();
    rateio.desconto = DescontoARatear(rateio.chave);
    // The stored items as the shares read them (the list on screen is read
    // again afterwards), and those with a cost distribution to follow.
    const std::unique_ptr<data::Query> itens = AbreItensDaNota(rateio.chave);
    const QSet<double> comDistribuicao = ItensComDistribuicao(rateio.chave);
    Repetida gravaParte(kGravaParteDoItem);
    Repetida atualizaDistribuicao(kAtualizaDistribuicao);
    // The company's country is the same for every item: read once.
    rateio.paisEmpresa = core::LeConfiguracao(QStringLiteral("codigo_pais_empresa")).toInt();
    for (itens->First(); !itens->Eof(); itens->Next()) {
        const core::TDadosICMSItem dados = DadosIcmsDoItem(*itens, rateio);
        const core::TResultadoICMSItem icms = core::CalculaICMSItem(dados);
        const double despesas = icms.DespesasItem.ToDouble(), desconto = icms.DescontoItem.ToDouble();
        gravaParte.Executa({{"DESPESAS", despesas},
                            {"ALIQUOTA", icms.Aliquota.ToDouble()},
                            {"REDUCAO", icms.Reducao.ToDouble()},
                            {"BASE", icms.BaseICMS.ToDouble()},
                            {"VALOR", icms.ValorICMS.value_or(Decimal(0)).ToDouble()},
                            {"DESCONTO", desconto},
                            {"ITEM", dados.SequencialItem}});
        // An item without a distribution has none to follow.
        if (comDistribuicao.contains(dados.SequencialItem))
            atualizaDistribuicao.Executa({{"ITEM", dados.SequencialItem},
                                          {"OLD_DESCONTO_NOTA", itens->Fields(ColunaItem::Desconto).AsFloat()},
                                          {"OLD_DESPESAS_ACESSORIAS", itens->Fields(ColunaItem::Despesas).AsFloat()},
                                          {"NEW_DESCONTO_NOTA", desconto},
                                          {"NEW_DESPESAS_ACESSORIAS", despesas}});
    }
    CorrigeMaiorItem(rateio.desconto, rateio.despesas, rateio.total);
    if (nota.FieldByName(u"DESCONTOS").AsFloat() > 0)
        CorrigeCustoUnitario();
}

void AbaItensNota::CorrigeCustoUnitario()
{
    data::Query& nota = *form_.MainTable;
    const double chave = form_.Chave();
    const double desconto = nota.FieldByName(u"DESCONTOS").AsFloat();
    const double total = nota.FieldByName(u"TOTAL_PRODUTOS").AsFloat();
    // Each item's unit cost with the invoice discount shared by value. The
    // cost is the same for every item of a material: it is asked once per
    // material of the invoice (once for the items without one), then written
    // to that material's items by one statement.
    auto custos = core::ConsultaDataBase(QStringLiteral(
        "SELECT M.CODIGO_MATERIAL, VORNA_MAT.CALCULA_VALOR_UNITARIO(:SEQUENCIAL, M.CODIGO_MATERIAL, :DESCONTO, :TOTAL) "
        "CUSTO FROM (SELECT DISTINCT CODIGO_MATERIAL FROM VORNA_MAT.ITEM_ENTRADA "
        "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL) M"));
    custos->ParamByName(u"SEQUENCIAL").SetAsFloat(chave);
    custos->ParamByName(u"DESCONTO").SetAsFloat(desconto);
    custos->ParamByName(u"TOTAL").SetAsFloat(total);
    custos->Open();
    const QString porUnidade = QStringLiteral(
        " / (CASE WHEN NVL(QUANTIDADE_UND, 0) = 0 THEN 1 ELSE QUANTIDADE_UND END) "
        "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND CODIGO_MATERIAL");
    Repetida doMaterial(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET VALOR_UNITARIO = :CUSTO") + porUnidade +
                        QStringLiteral(" = :MATERIAL"));
    Repetida semMaterial(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET VALOR_UNITARIO = :CUSTO") + porUnidade +
                         QStringLiteral(" IS NULL"));
    for (; !custos->Eof(); custos->Next()) {
        const QVariant material = custos->Fields(0).Value();
        const QVariant custo = custos->Fields(1).Value();
        if (material.isNull())
            semMaterial.Executa({{"CUSTO", custo}, {"SEQUENCIAL", chave}});
        else
            doMaterial.Executa({{"CUSTO", custo}, {"SEQUENCIAL", chave}, {"MATERIAL", material}});
    }
}

void AbaItensNota::CorrigeMaiorItem(double descontoNota, double despesasNota, double totalNota)
{
    const double chave = form_.Chave();
    const std::vector<QVariant> maior = PrimeiraLinha(
        QStringLiteral("SELECT I.SEQUENCIAL_ITEM_ENTRADA, :DESCONTO - T.DESCONTOS, :DESPESAS - T.DESPESAS, T.TOTAL "
                       "FROM VORNA_MAT.ITEM_ENTRADA I, (SELECT NVL(SUM(DESCONTO_NOTA), 0) DESCONTOS, "
                       "NVL(SUM(ACRESCIMO_NOTA), 0) DESPESAS, NVL(SUM(VALOR_TOTAL), 0) TOTAL "
                       "FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL) T "
                       "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL ORDER BY I.VALOR_TOTAL DESC, I.SEQUENCIAL_ITEM_ENTRADA"),
        {{"DESCONTO", descontoNota}, {"DESPESAS", despesasNota}, {"SEQUENCIAL", chave}});
    if (maior.empty() || data::DecimalOfValue(maior[3]).Round(2) != Decimal::FromDouble(totalNota).Round(2))
        return;
    const Decimal difDesconto = data::DecimalOfValue(maior[1]).Round(2);
    const Decimal difDespesas = data::DecimalOfValue(maior[2]).Round(2);
    if ((descontoNota > 0 || despesasNota > 0) && (!difDesconto.IsZero() || !difDespesas.IsZero()))
        Executa(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA SET DESCONTO_NOTA = NVL(DESCONTO_NOTA, 0) + :DESCONTO, "
                               "ACRESCIMO_NOTA = NVL(ACRESCIMO_NOTA, 0) + :DESPESAS, "
                               "DESPESAS_ACESSORIAS = NVL(DESPESAS_ACESSORIAS, 0) + :DESPESAS "
                               "WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM"),
                {{"DESCONTO", difDesconto.ToDouble()}, {"DESPESAS", difDespesas.ToDouble()}, {"ITEM", maior[0]}});
}

void AbaItensNota::TrazTotaisDaNota()
{
    const QStringList& colunas = ItensNotaEntrada::TotaisPelosItens();
    const std::vector<QVariant> gravados =
        PrimeiraLinha(QStringLiteral("SELECT ") + colunas.join(u", ") +
                          QStringLiteral(" FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
                      {{"SEQUENCIAL", form_.Chave()}});
    if (gravados.empty())
        return;
    form_.GaranteEdicao();
    for (int i = 0; i < colunas.size(); ++i)
        form_.MainTable->FieldByName(colunas[i]).SetValue(gravados[size_t(i)]);
}

// ------------------------------------------------------------ IDetalheDoItem

int AbaItensNota::Estoque() const
{
    return form_.Estado.Estoque;
}

bool AbaItensNota::PossuiOrdemCompraEntregue() const
{
    return form_.Q_Ordem_Compra_Entregue->Active() && !form_.Q_Ordem_Compra_Entregue->IsEmpty();
}

bool AbaItensNota::PossuiBoletimOcorrencia() const
{
    return Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B "
                                  "WHERE B.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
                   {{"SEQUENCIAL", form_.Chave()}})
               .toInt() > 0;
}

int AbaItensNota::SolicitaBoletimOcorrencia() const
{
    return form_.Estado.solicita_boletim_ocorrencia;
}

int AbaItensNota::InformarQtdeAuxMovEstoque() const
{
    return form_.Estado.vInformarQtdeAuxMovEstoque;
}

QString AbaItensNota::ValidaAlmoxarifado(double almoxarifado, double empresa, double material)
{
    return entry_invoice::ValidaAlmoxarifado(almoxarifado, empresa, material, ui::InteractivePrompts());
}

bool AbaItensNota::VerificaRateioItem()
{
    return entry_invoice::VerificaRateioItem(*itens_.Q_Item_Entrada, DadosItensFechamento::DaNota(*form_.MainTable),
                                             ui::InteractivePrompts());
}

void AbaItensNota::VerificaDivergenciaRateioItens()
{
    data::Query& nota = *form_.MainTable;
    const bool todosDistribuidos =
        core::BuscaCampo(QStringLiteral("VORNA_MAT.CATEGORIA_NOTA_ENTRADA"), QStringLiteral("OBJETO_CUSTO_ITEM_NOTA_ENTRADA"),
                         QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA"), {},
                         nota.FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").Value())
            .toInt() == 1;
    const auto valorNota = [&](const char16_t* coluna) { return nota.FieldByName(coluna).AsDecimal(); };
    const bool descontoRateado =
        valorNota(u"DESCONTOS").Sign() > 0 && (valorNota(u"TOTAL_PRODUTOS") + valorNota(u"VALOR_SERVICO")).Sign() > 0;
    auto itens = core::ConsultaDataBase(QStringLiteral(
        "SELECT I.CODIGO_MATERIAL, NVL(I.VALOR_TOTAL, 0), NVL(I.DESCONTO_NOTA, 0), NVL(I.VALOR_FRETE, 0), "
        "NVL(I.DESPESAS_ACESSORIAS, 0), NVL(I.APLICACAO_DIRETA, 0), (SELECT NVL(SUM(O.VALOR), 0) "
        "FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA O WHERE O.SEQUENCIAL_ITEM_ENTRADA = I.SEQUENCIAL_ITEM_ENTRADA) "
        "FROM VORNA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL ORDER BY I.SEQUENCIAL_ITEM_ENTRADA"));
    itens->ParamByName(u"SEQUENCIAL").SetAsFloat(form_.Chave());
    itens->Open();
    QStringList divergentes;
    for (itens->First(); !itens->Eof(); itens->Next()) {
        const auto valor = [&](int coluna) { return itens->Fields(coluna).AsDecimal(); };
        if (!todosDistribuidos && itens->Fields(5).AsInteger() != 1)
            continue;
        Decimal montante = valor(1) + valor(3) + valor(4);
        if (descontoRateado)
            montante -= valor(2);
        // To the cent, as numbers: an item of no value with no split agrees.
        if (montante.Round(2) != valor(6).Round(2))
            divergentes << itens->Fields(0).AsString();
    }
    if (divergentes.isEmpty())
        return;
    ui::MessageDlg(QStringLiteral("Existem os itens (") + divergentes.join(u',') +
                       QStringLiteral(") com divergência de rateio de custo. Necessário ajustar antes de adicionar os "
                                      "títulos a pagar!"),
                   ui::mtInformation, ui::mbOK);
    ne::Abort();
}

void AbaItensNota::VerificaItem(data::DataSet& item)
{
    DadosItensFechamento dados = DadosItensFechamento::DaNota(*form_.MainTable);
    dados.foca = [this](const QString& coluna) { FocaNoEditor(coluna); };
    dados.informarQtdeAuxMovEstoque = form_.Estado.vInformarQtdeAuxMovEstoque == 1;
    VerificaItemAntesDeGravar(item, dados, ui::InteractivePrompts());
}

void AbaItensNota::FocaNoEditor(const QString& coluna)
{
    if (editor_)
        editor_->FocaColuna(coluna);
}

bool AbaItensNota::DescontoNotaHabilitado() const
{
    return form_.DBEdit8->Enabled();
}

double AbaItensNota::DescontoNota() const
{
    return form_.MainTable->FieldByName(u"DESCONTOS").AsFloat();
}

void AbaItensNota::AjustaDescontoNota(bool habilitado, std::optional<double> soma)
{
    // A fixed-asset ICMS credit note carries no discount of its own.
    TF_Nota_Entrada_Detalhe_Novo::HabilitaCampo(form_.DBEdit8,
                                                habilitado && form_.Estado.v_credito_icms_ativo_permanente != 1);
    // The items' next write sums their discounts into the stored invoice,
    // also to 0 when the last item discount goes.
    itens_.DescontoPelosItens = soma.has_value() || !habilitado;
    if (soma && form_.Editando()) {
        form_.MainTable->FieldByName(u"DESCONTOS").SetValue(*soma);
        form_.Valor_Total();
    }
}

void AbaItensNota::ConfiguraDescontoNota()
{
    ConfiguraCampoDesconto(*this, form_.Chave(), 0, Decimal(), false);
}

} // namespace ne::entry_invoice
