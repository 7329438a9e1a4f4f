#include "payables/seletores_nota.h"

#include "payables/adiantamentos_abertos.h"
#include "payables/consulta_pagar.h"
#include "payables/regras_custo_titulo.h"

#include "core/u_vorna_db.h"
#include "core/u_vorna_screen.h"
#include "entry_invoice/record/avisos_titulos.h"
#include "forms/form_building.h"
#include "forms/entry_grid.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

#include <algorithm>
#include <optional>

namespace ne::payables {
namespace {

using forms::FonteDe;
using forms::NovaConsulta;

// The advance and contract payables of the supplier's group (same tax
// number, same head office) with something still open, in the company's
// group of branches.
const QString kSelectAdiantamentos = QStringLiteral(R"(SELECT * FROM (SELECT /*PRG 1766*/ T.CODIGO_EMPRESA,
  T.SEQUENCIAL_TITULO_PAGAR, T.DATA_EMISSAO, T.NUMERO_TITULO, T.DATA_VENCIMENTO, T.VALOR,
  T.VALOR - (NVL((SELECT SUM(V.VALOR_PAGO) FROM VORNA_MAT.VENCIMENTOS_NOTA V
                  WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), 0)
             + NVL(VORNA_FIN.PKG_TITULO_PAGAR.VALORCOMPENSACAOADIANTAMENTO(T.SEQUENCIAL_TITULO_PAGAR), 0)
             + NVL(VORNA_FIN.PKG_ADIANTAMENTO_FORNECEDOR.VALOR_RESSARCIMENTO(T.SEQUENCIAL_TITULO_PAGAR), 0)) VALOR_ABERTO,
  (SELECT NVL(SUM(NVL(TR.VALOR_ABERTO, TR.VALOR)), 0) FROM VORNA_FIN.ADIANTAMENTO_RESARCIMENTO AR
     JOIN VORNA_FIN.TITULO_RECEBER TR ON TR.SEQUENCIAL_TITULO_RECEBER = AR.SEQUENCIAL_TITULO_RECEBER
    WHERE AR.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) RESSARCIMENTO_ABERTO,
  T.DATA_BAIXA, DECODE(T.ORIGEM, 'M', 'Materiais', 'T', 'Contratos', 'A', 'Adiantamento', 'D', 'Diversos',
  'P', 'Previsões', NULL) DESCRICAO_ORIGEM, T.ORIGEM, T.CODIGO_FORNECEDOR, F.RAZAO_SOCIAL RAZAO_SOCIAL_FORNECEDOR,
  CASE WHEN NVL(AF.ANO_ORDEM_COMPRA, 0) <> 0 AND NVL(AF.NUMERO_ORDEM_COMPRA, 0) <> 0
       THEN AF.ANO_ORDEM_COMPRA || '/' || AF.NUMERO_ORDEM_COMPRA END OC,
  AF.ANO_ORDEM_COMPRA, AF.NUMERO_ORDEM_COMPRA, 0 SELECIONADO
  FROM VORNA_FIN.TITULO_PAGAR T
  JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR
  LEFT JOIN VORNA_FIN.ADIANTAMENTO_FORNECEDOR AF ON AF.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR
 WHERE T.ORIGEM IN ('A', 'T')
   AND (F.CGC = :CGC_FORNECEDOR OR F.CGC_MATRIZ = :CGC_FORNECEDOR
        OR F.CGC_MATRIZ = (SELECT MAX(M.CGC_MATRIZ) FROM VORNA_MAT.FORNECEDOR M WHERE M.CGC = :CGC_FORNECEDOR)
        OR F.CGC = (SELECT MAX(M.CGC_MATRIZ) FROM VORNA_MAT.FORNECEDOR M WHERE M.CGC = :CGC_FORNECEDOR))
   AND ((NOT EXISTS (SELECT 1 FROM VORNA_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)
         AND T.SEQUENCIAL_NOTA_ENTRADA IS NULL)
        OR T.VALOR > NVL((SELECT SUM(V.VALOR_PAGO) FROM VORNA_MAT.VENCIMENTOS_NOTA V
                          WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), 0)
                     + NVL(VORNA_FIN.PKG_ADIANTAMENTO_FORNECEDOR.VALOR_RESSARCIMENTO(T.SEQUENCIAL_TITULO_PAGAR), 0))
   AND (T.CODIGO_EMPRESA = :CODIGO_EMPRESA
        OR T.CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL FI WHERE FI.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA)
        OR T.CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA_FILIAL FROM VORNA_FIS.FILIAL FI WHERE FI.CODIGO_EMPRESA = :CODIGO_EMPRESA
             OR FI.CODIGO_EMPRESA IN (SELECT FJ.CODIGO_EMPRESA FROM VORNA_FIS.FILIAL FJ
                                      WHERE FJ.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA)))) X
 WHERE X.VALOR_ABERTO > 0
 ORDER BY X.ANO_ORDEM_COMPRA, X.NUMERO_ORDEM_COMPRA, X.SEQUENCIAL_TITULO_PAGAR)");

} // namespace

const QString& SelectAdiantamentosAbertos() { return kSelectAdiantamentos; }

namespace {

const QString kSelectCompensacao = QStringLiteral(R"(SELECT 0 SELECIONADO, R.CODIGO_ESPECIE, R.SEQUENCIAL_TITULO_RECEBER,
  R.NUMERO_TITULO, R.DATA_EMISSAO, R.DATA_VENCIMENTO, SUBSTR(C.RAZAO_SOCIAL, 1, 40) FAVORECIDO,
  VORNA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(R.SEQUENCIAL_TITULO_RECEBER) VALOR_ABERTO, R.CODIGO_EMPRESA,
  R.CODIGO_EMPRESA_LOCAL, I.DESCRICAO CIFRA
  FROM VORNA_FIN.TITULO_RECEBER R
  LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = R.CODIGO_CLIENTE
  LEFT JOIN VORNA_FIN.INDICE I ON I.CODIGO_INDICE = R.CODIGO_INDICE
 WHERE R.DATA_BAIXA IS NULL AND R.CODIGO_CLIENTE = :CODIGO_CLIENTE
   AND (NVL(:MOEDA, 0) = 0 OR R.CODIGO_INDICE = :MOEDA)
   AND (NVL(:CODIGO_EMPRESA, 0) = 0 OR R.CODIGO_EMPRESA = :CODIGO_EMPRESA)
   AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA_COMPENSACAO NC
                    WHERE NC.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
                      AND NC.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER)
   AND VORNA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(R.SEQUENCIAL_TITULO_RECEBER) > 0
 ORDER BY R.DATA_VENCIMENTO, R.SEQUENCIAL_TITULO_RECEBER)");

// The invoice's own payables without a due-date link, and those linked to it
// through its due dates: each once.
const QString kSelectVencimentos = QStringLiteral(R"(SELECT * FROM (SELECT /* PRG #7927 */
  DECODE(T.ORIGEM, 'M', 'Notas de Entradas', 'T', 'Contatos', 'A', 'Adiantamentos', 'D', 'Outras Despesas',
  'P', 'Previsões', 'C', 'Acadêmico', 'O', 'Conversão', 'L', 'Folha de Pagamento', NULL) ORIGEM,
  T.SEQUENCIAL_TITULO_PAGAR, E.CODIGO_ESPECIE, E.DESCRICAO, T.NUMERO_TITULO, T.DATA_EMISSAO, T.DATA_VENCIMENTO,
  T.VALOR, VORNA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR) VALOR_ABERTO,
  NVL(T.VALOR_PAGO, 0) VALOR_LIQUIDADO
  FROM VORNA_FIN.TITULO_PAGAR T
  LEFT JOIN VORNA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO
 WHERE (T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
        AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR))
    OR T.SEQUENCIAL_TITULO_PAGAR IN (SELECT V.SEQUENCIAL_TITULO_PAGAR FROM VORNA_MAT.VENCIMENTOS_NOTA V
                                      WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA)) X
 ORDER BY X.DATA_EMISSAO, X.DATA_VENCIMENTO, X.SEQUENCIAL_TITULO_PAGAR)");

ui::DBGrid* Grade(QWidget* pai, data::Query* q, std::initializer_list<std::pair<const char*, const char*>> colunas)
{
    auto* grade = new ui::DBGrid(pai, QStringLiteral("DBGrid1"), FonteDe(pai, q));
    grade->SetAlign(ui::Align::Client);
    for (const auto& [campo, titulo] : colunas) {
        ui::GridColumn& coluna = grade->AddColumn(QString::fromLatin1(campo), QString::fromUtf8(titulo), 90);
        if (QByteArray(campo) == "SELECIONADO") {
            coluna.SetCheckBox(1, 0);
            coluna.SetWidth(28);
        } else
            coluna.SetReadOnly(true);
    }
    return grade;
}

ui::Button* BotaoDaBarra(forms::TF_Single_Form* form, const char* nome, const char* texto, int tag)
{
    auto* botao = new ui::Button(form->ToolBar1, QString::fromLatin1(nome), QString::fromUtf8(texto));
    botao->SetTag(tag);
    return botao;
}

} // namespace

// ---------------------------------------------------------------- advances

TF_Nota_Entrada_Detalhe_Titulo_Adiantamento::TF_Nota_Entrada_Detalhe_Titulo_Adiantamento(QWidget* owner)
    : TF_Single_Form(owner, QStringLiteral("F_Nota_Entrada_Detalhe_Titulo_Adiantamento"))
{
    SetCaption(QStringLiteral("Titulo Adiantamento"));
    SetClientSize(900, 360);
    Q_Titulo_Adiantamento = NovaConsulta(this, QStringLiteral("Q_Titulo_Adiantamento"), kSelectAdiantamentos);
    Q_Titulo_Adiantamento->SetCachedUpdates(true);
    Q_Titulo_Adiantamento->AfterOpen = [](data::DataSet& q) {
        for (const char16_t* valor : {u"VALOR", u"VALOR_ABERTO", u"RESSARCIMENTO_ABERTO"})
            q.FieldByName(valor).SetDisplayFormat(QStringLiteral(",0.00"));
    };
    SpeedButton1 = BotaoDaBarra(this, "SpeedButton1", "Adiciona no Vencimento", 1);
    B_Sair->SetTag(2);
    auto* painel = new ui::Panel(this, QStringLiteral("Panel1"));
    painel->SetAlign(ui::Align::Client);
    DBGrid1 = Grade(painel, Q_Titulo_Adiantamento,
                    {{"SELECIONADO", " "}, {"CODIGO_EMPRESA", "Empresa"}, {"DATA_EMISSAO", "Data Emissão"},
                     {"NUMERO_TITULO", "Número Título"}, {"OC", "Ordem Compra"}, {"DESCRICAO_ORIGEM", "Origem"},
                     {"DATA_VENCIMENTO", "Vencimento"}, {"VALOR", "Valor Título"}, {"VALOR_ABERTO", "Valor Aberto"},
                     {"RESSARCIMENTO_ABERTO", "Ressarcimento em Aberto"}, {"DATA_BAIXA", "Data Liquidação"},
                     {"CODIGO_FORNECEDOR", "Fornecedor"}, {"RAZAO_SOCIAL_FORNECEDOR", "Razão Social"}});
    DBGrid1->OnTitleClick = [this](ui::GridColumn& coluna) { forms::CliqueTituloGrid(DBGrid1, coluna); };
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
}

void TF_Nota_Entrada_Detalhe_Titulo_Adiantamento::Abre(const QString& cgcFornecedor, int empresa)
{
    cgc_ = cgcFornecedor;
    empresa_ = empresa;
    Q_Titulo_Adiantamento->Close();
    Q_Titulo_Adiantamento->ParamByName(u"CGC_FORNECEDOR").SetValue(cgcFornecedor);
    Q_Titulo_Adiantamento->ParamByName(u"CODIGO_EMPRESA").SetValue(empresa);
    Q_Titulo_Adiantamento->Open();
}

void TF_Nota_Entrada_Detalhe_Titulo_Adiantamento::FormShow()
{
    TF_Single_Form::FormShow();
    core::OrganizaBotoesToolBar(ToolBar1);
    bool temOrdem = false;
    data::Query& lista = *Q_Titulo_Adiantamento;
    for (int i = 0; i < lista.FetchedCount(); ++i)
        if (const data::Record* r = lista.RecordAt(i))
            lista.WithRecord(*r, [&] { temOrdem = temOrdem || !lista.FieldByName(u"OC").AsString().trimmed().isEmpty(); });
    DBGrid1->Column(QStringLiteral("OC"))->SetVisible(temOrdem);
}

void TF_Nota_Entrada_Detalhe_Titulo_Adiantamento::Vincula(double sequencialTituloPagar)
{
    Executa(QStringLiteral("UPDATE VORNA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                           "WHERE SEQUENCIAL_TITULO_PAGAR = :TITULO"),
            {{"NOTA", vSequencialNotaEntrada}, {"TITULO", sequencialTituloPagar}});
}

void TF_Nota_Entrada_Detalhe_Titulo_Adiantamento::VinculaAdiantamentosDasOrdens(const Decimal& totalNota)
{
    const auto ordens = Linhas(QStringLiteral("SELECT ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA FROM "
                                              "VORNA_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                                              "ORDER BY ID_ORDEM_COMPRA_ENTREGUE"),
                               {{"NOTA", vSequencialNotaEntrada}});
    data::Query& lista = *Q_Titulo_Adiantamento;
    for (const std::vector<QVariant>& ordem : ordens) {
        // An invoice its due dates already pay in full takes no more advances.
        const Decimal pago = data::DecimalOfValue(
            Escalar(QStringLiteral("SELECT /*PRG #1754*/ NVL(SUM(VN.VALOR_PAGO), 0) VALOR FROM VORNA_MAT.VENCIMENTOS_NOTA VN "
                                   "WHERE VN.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
                    {{"SEQUENCIAL_NOTA_ENTRADA", vSequencialNotaEntrada}}));
        if (!(pago < totalNota))
            continue;
        // The order's first advance in the list; one not yet settled waits for the user.
        bool achou = false;
        for (lista.First(); !lista.Eof() && !achou; lista.Next())
            achou = lista.FieldByName(u"ANO_ORDEM_COMPRA").AsFloat() == ordem[0].toDouble() &&
                    lista.FieldByName(u"NUMERO_ORDEM_COMPRA").AsFloat() == ordem[1].toDouble();
        if (achou)
            lista.Prior();
        if (achou && !lista.FieldByName(u"DATA_BAIXA").IsNull()) {
            const double titulo = lista.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat();
            const QString numero = lista.FieldByName(u"NUMERO_TITULO").AsString();
            Banco().InOneTransaction([&] { Vincula(titulo); });
            const Decimal compensado = data::DecimalOfValue(
                Escalar(QStringLiteral("SELECT NVL(SUM(VN.VALOR_PAGO), 0) VALOR_ADIANTAMENTO FROM VORNA_MAT.VENCIMENTOS_NOTA VN "
                                       "WHERE VN.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND VN.SEQUENCIAL_TITULO_PAGAR = :TITULO"),
                        {{"NOTA", vSequencialNotaEntrada}, {"TITULO", titulo}}));
            ui::MessageDlg(QStringLiteral("Atenção! Adiantamento gerado a partir da Ordem de Compra %1/%2 incluído "
                                          "automaticamente.\nTítulo: %3 Valor Compensado: %4")
                               .arg(ordem[0].toLongLong())
                               .arg(ordem[1].toLongLong())
                               .arg(numero, FormatFloat(u"0.00", compensado)),
                           ui::mtInformation, ui::mbOK);
        }
        Abre(cgc_, empresa_);
    }
}

void TF_Nota_Entrada_Detalhe_Titulo_Adiantamento::SpeedButton1Click()
{
    data::Query& lista = *Q_Titulo_Adiantamento;
    if (lista.State() == data::dsEdit)
        lista.Post();
    std::vector<std::pair<double, bool>> marcados;  // key, may be linked
    QString recusado;
    for (lista.First(); !lista.Eof(); lista.Next())
        if (lista.FieldByName(u"SELECIONADO").AsInteger() == 1)
            marcados.emplace_back(lista.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").AsFloat(),
                                  AdiantamentoVinculavel(lista.FieldByName(u"ORIGEM").AsString(),
                                                         !lista.FieldByName(u"DATA_BAIXA").IsNull()));
    if (marcados.empty()) {
        ui::MessageDlg(QStringLiteral("ATENÇÃO: É necessário selecionar o(s) Titulo(s) !"), ui::mtError, ui::mbOK);
        if (DBGrid1->CanFocus())
            DBGrid1->SetFocus();
        Abort();
    }
    // In list order: the titles before an unsettled advance are linked, the
    // rest waits until it is settled.
    for (const auto& [titulo, vinculavel] : marcados) {
        if (!vinculavel) {
            lista.Locate(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), titulo);
            const QString numero = lista.FieldByName(u"NUMERO_TITULO").AsString();
            Abre(cgc_, empresa_);
            ui::MessageDlg(QStringLiteral("O adiantamento não está liquidado! Efetue a liquidação deste título (%1) para "
                                          "poder inclui-lo nos Vencimentos desta Nota!")
                               .arg(numero),
                           ui::mtError, ui::mbOK);
            Abort();
        }
        Banco().InOneTransaction([&, titulo = titulo] { Vincula(titulo); });
    }
    Abre(cgc_, empresa_);
    entry_invoice::AvisosTitulosNota::Instancia().Avisa(vSequencialNotaEntrada, {.titulos = true});
}

// ------------------------------------------------------------- receivables

TF_Nota_Entrada_Detalhe_Titulos_Compensacao::TF_Nota_Entrada_Detalhe_Titulos_Compensacao(QWidget* owner)
    : TF_Single_Form(owner, QStringLiteral("F_Nota_Entrada_Detalhe_Titulos_Compensacao"))
{
    SetCaption(QStringLiteral("Adicionar Títulos a Receber"));
    SetClientSize(900, 360);
    Q_Titulo_Compensacao = NovaConsulta(this, QStringLiteral("Q_Titulo_Compensacao"), kSelectCompensacao);
    // The marks live in the cache only.
    Q_Titulo_Compensacao->SetCachedUpdates(true);
    Q_Titulo_Compensacao->AfterOpen = [](data::DataSet& q) {
        q.FieldByName(u"VALOR_ABERTO").SetDisplayFormat(QStringLiteral("###,###,##0.00"));
    };
    btnAdiciona = BotaoDaBarra(this, "btnAdiciona", "&OK", 1);
    btnCancela = BotaoDaBarra(this, "btnCancela", "&Cancela", 2);
    B_Sair->SetVisible(false);
    auto* painel = new ui::Panel(this, QStringLiteral("Panel1"));
    painel->SetAlign(ui::Align::Client);
    auto* marcas = new ui::Panel(painel, QStringLiteral("pnlMarcas"));
    marcas->SetAlign(ui::Align::Top);
    marcas->SetHeight(32);
    btnSelecionarTodos = new ui::Button(marcas, QStringLiteral("btnSelecionarTodos"), QStringLiteral("Selecionar Todos"));
    btnSelecionarTodos->SetBounds(4, 4, 120, 24);
    btnDesmarcarTodos = new ui::Button(marcas, QStringLiteral("btnDesmarcarTodos"), QStringLiteral("Desmarcar Todos"));
    btnDesmarcarTodos->SetBounds(128, 4, 120, 24);
    btnInverterSelecao = new ui::Button(marcas, QStringLiteral("btnInverterSelecao"), QStringLiteral("Inverter Seleção"));
    btnInverterSelecao->SetBounds(252, 4, 120, 24);
    DBGrid1 = Grade(painel, Q_Titulo_Compensacao,
                    {{"SELECIONADO", " "}, {"CODIGO_EMPRESA", "Empresa"}, {"CODIGO_EMPRESA_LOCAL", "Empresa Local"},
                     {"CODIGO_ESPECIE", "Espécie"}, {"SEQUENCIAL_TITULO_RECEBER", "Chave"}, {"NUMERO_TITULO", "Título"},
                     {"DATA_EMISSAO", "Emissão"}, {"DATA_VENCIMENTO", "Vencimento"}, {"FAVORECIDO", "Favorecido"},
                     {"CIFRA", "Moeda"}, {"VALOR_ABERTO", "Valor"}});
    btnSelecionarTodos->OnClick = [this] { MarcaTodosTitulosCompensacao(1); };
    btnDesmarcarTodos->OnClick = [this] { MarcaTodosTitulosCompensacao(0); };
    btnInverterSelecao->OnClick = [this] { InverteSelecaoTitulosCompensacao(); };
    btnAdiciona->OnClick = [this] { btnAdicionaClick(); };
    btnCancela->OnClick = [this] { btnCancelaClick(); };
}

void TF_Nota_Entrada_Detalhe_Titulos_Compensacao::Abre(const QVariant& cliente, const QVariant& moeda,
                                                       const QVariant& empresa)
{
    data::Query& lista = *Q_Titulo_Compensacao;
    lista.Close();
    lista.ParamByName(u"CODIGO_CLIENTE").SetValue(cliente);
    lista.ParamByName(u"MOEDA").SetValue(moeda);
    lista.ParamByName(u"CODIGO_EMPRESA").SetValue(empresa);
    lista.ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetValue(vSequencialNotaEntrada);
    lista.Open();
}

void TF_Nota_Entrada_Detalhe_Titulos_Compensacao::FormShow()
{
    TF_Single_Form::FormShow();
    core::OrganizaBotoesToolBar(ToolBar1);
    InseriuCompensacao = 0;
    Selecionados.clear();
}

void TF_Nota_Entrada_Detalhe_Titulos_Compensacao::Remarca(const std::function<int(int)>& marca)
{
    data::Query& lista = *Q_Titulo_Compensacao;
    if (!lista.Active() || lista.IsEmpty())
        return;
    if (lista.State() == data::dsEdit)
        lista.Post();
    const QVariant atual = lista.FieldByName(u"SEQUENCIAL_TITULO_RECEBER").Value();
    lista.DisableControls();
    for (lista.First(); !lista.Eof(); lista.Next()) {
        const int antes = int(lista.FieldByName(u"SELECIONADO").AsInteger());
        const int depois = marca(antes);
        if (depois == antes)
            continue;
        lista.Edit();
        lista.FieldByName(u"SELECIONADO").SetValue(depois);
        lista.Post();
    }
    lista.Locate(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), atual);
    lista.EnableControls();
}

void TF_Nota_Entrada_Detalhe_Titulos_Compensacao::MarcaTodosTitulosCompensacao(int marca)
{
    Remarca([marca](int) { return marca; });
}

void TF_Nota_Entrada_Detalhe_Titulos_Compensacao::InverteSelecaoTitulosCompensacao()
{
    Remarca([](int antes) { return antes == 1 ? 0 : 1; });
}

int TF_Nota_Entrada_Detalhe_Titulos_Compensacao::ContaTitulosSelecionados() const
{
    const data::Query& lista = *Q_Titulo_Compensacao;
    int marcados = 0;
    for (int i = 0; i < lista.FetchedCount(); ++i)
        if (const data::Record* r = lista.RecordAt(i))
            lista.WithRecord(*r, [&] { marcados += lista.FieldByName(u"SELECIONADO").AsInteger() == 1 ? 1 : 0; });
    return marcados;
}

void TF_Nota_Entrada_Detalhe_Titulos_Compensacao::btnAdicionaClick()
{
    data::Query& lista = *Q_Titulo_Compensacao;
    if (lista.State() == data::dsEdit)
        lista.Post();
    lista.Last();  // every row read, so that every mark counts
    if (ContaTitulosSelecionados() == 0) {
        ui::MessageDlg(QStringLiteral("Não há Títulos selecionados!"), ui::mtWarning, ui::mbOK);
        Abort();
    }
    // Nothing is written yet: the offsets belong to the payable still being
    // entered and are stored with it.
    Selecionados.clear();
    for (lista.First(); !lista.Eof(); lista.Next())
        if (lista.FieldByName(u"SELECIONADO").AsInteger() == 1)
            Selecionados.push_back(lista.FieldByName(u"SEQUENCIAL_TITULO_RECEBER").AsFloat());
    InseriuCompensacao = 1;
    SetModalResult(ui::mrOk);
    Close();
}

void TF_Nota_Entrada_Detalhe_Titulos_Compensacao::btnCancelaClick()
{
    InseriuCompensacao = 0;
    Selecionados.clear();
    Close();
}

// ---------------------------------------------------------------- due dates

TF_Titulo_Pagar_Vencimentos_Notas_Entrada::TF_Titulo_Pagar_Vencimentos_Notas_Entrada(QWidget* owner)
    : TF_Single_Form5(owner, QStringLiteral("F_Titulo_Pagar_Vencimentos_Notas_Entrada"))
{
    SetCaption(QStringLiteral("Vencimentos da Nota de Entrada"));
    SetClientSize(860, 320);
    Q_VencimentosNotaEntrada = NovaConsulta(this, QStringLiteral("Q_VencimentosNotaEntrada"), kSelectVencimentos);
    Q_VencimentosNotaEntrada->AfterOpen = [](data::DataSet& q) {
        for (const char16_t* valor : {u"VALOR", u"VALOR_ABERTO", u"VALOR_LIQUIDADO"})
            q.FieldByName(valor).SetDisplayFormat(QStringLiteral(",0.00"));
    };
    auto* painel = new ui::Panel(this, QStringLiteral("Panel1"));
    painel->SetAlign(ui::Align::Client);
    DBGrid1 = Grade(painel, Q_VencimentosNotaEntrada,
                    {{"ORIGEM", "Origem"}, {"SEQUENCIAL_TITULO_PAGAR", "Chave"}, {"CODIGO_ESPECIE", "Espécie"},
                     {"NUMERO_TITULO", "Número Título"}, {"DATA_EMISSAO", "Emissão"}, {"DATA_VENCIMENTO", "Vencimento"},
                     {"VALOR", "Valor"}, {"VALOR_ABERTO", "Aberto"}, {"VALOR_LIQUIDADO", "Liquidado"}});
    DBGrid1->SetReadOnly(true);
}

void TF_Titulo_Pagar_Vencimentos_Notas_Entrada::FormShow()
{
    TF_Single_Form5::FormShow();
    Q_VencimentosNotaEntrada->Close();
    Q_VencimentosNotaEntrada->ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetValue(pb_Sequencial_Nota_Entrada);
    Q_VencimentosNotaEntrada->Open();
}

// ------------------------------------------------------------------ roads

void GravaCompensacoes(double sequencialNotaEntrada, double sequencialTituloPagar,
                       const std::vector<double>& titulosReceber)
{
    for (double receber : titulosReceber)
        Executa(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_COMPENSACAO (ID_NOTA_ENTRADA_COMPENSACAO, "
                               "SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_TITULO_PAGAR) VALUES "
                               "(VORNA_MAT.SQ_NOTA_ENTRADA_COMPENSACAO.NEXTVAL, :NOTA, :RECEBER, :PAGAR)"),
                {{"NOTA", sequencialNotaEntrada}, {"RECEBER", receber}, {"PAGAR", sequencialTituloPagar}});
}

namespace {

// What the add button needs of the invoice to offer advances and offsets.
struct NotaDosSeletores {
    QString cgc;
    int empresa = 0;
    Decimal valorTotal;
    QVariant parceiro;  // CODIGO_CLIENTE_FORNECEDOR
    QVariant indice;
    bool devolucao = false;
    bool usaCompensacao = false;
};

std::optional<NotaDosSeletores> LeNotaDosSeletores(double sequencialNotaEntrada)
{
    const std::vector<QVariant> nota = PrimeiraLinha(
        QStringLiteral("SELECT F.CGC, N.CODIGO_EMPRESA, N.VALOR_TOTAL, "
                       "DECODE(F.CGC, NULL, N.CODIGO_CLIENTE, N.CODIGO_FORNECEDOR), N.CODIGO_INDICE, "
                       "NVL(C.DEVOLUCAO, 0), (SELECT P.UTILIZA_COMPENSACAO_FINANCEIRA FROM VORNA_FIN.PARAMETROS P "
                       "WHERE P.CODIGO_EMPRESA = N.CODIGO_EMPRESA) FROM VORNA_MAT.NOTA_ENTRADA N "
                       "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
                       "LEFT JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = "
                       "N.SEQUENCIAL_CATEGORIA_ENTRADA WHERE N.SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
        {{"NOTA", sequencialNotaEntrada}});
    if (nota.empty())
        return std::nullopt;
    return NotaDosSeletores{.cgc = nota[0].toString(),
                            .empresa = nota[1].toInt(),
                            .valorTotal = data::DecimalOfValue(nota[2]),
                            .parceiro = nota[3],
                            .indice = nota[4],
                            .devolucao = nota[5].toInt() == 1,
                            .usaCompensacao = nota[6].toInt() == 1};
}

Decimal PagoPelaNota(double sequencialNotaEntrada)
{
    return data::DecimalOfValue(Escalar(QStringLiteral("SELECT NVL(SUM(V.VALOR_PAGO), 0) FROM VORNA_MAT.VENCIMENTOS_NOTA V "
                                                       "WHERE V.SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                                        {{"NOTA", sequencialNotaEntrada}}));
}

} // namespace

void OfereceAdiantamentos(double sequencialNotaEntrada, const Decimal& total)
{
    const std::optional<NotaDosSeletores> nota = LeNotaDosSeletores(sequencialNotaEntrada);
    if (!nota || !(PagoPelaNota(sequencialNotaEntrada) < total))
        return;
    TF_Nota_Entrada_Detalhe_Titulo_Adiantamento adiantamentos;
    adiantamentos.vSequencialNotaEntrada = sequencialNotaEntrada;
    adiantamentos.Abre(nota->cgc, nota->empresa);
    adiantamentos.VinculaAdiantamentosDasOrdens(nota->valorTotal);
    if (PagoPelaNota(sequencialNotaEntrada) < total && !adiantamentos.Q_Titulo_Adiantamento->IsEmpty())
        adiantamentos.ShowModal();
}

CompensacaoEscolhida OfereceCompensacao(double sequencialNotaEntrada)
{
    const std::optional<NotaDosSeletores> nota = LeNotaDosSeletores(sequencialNotaEntrada);
    CompensacaoEscolhida escolha;
    if (!nota)
        return escolha;
    escolha.usaCompensacao = nota->usaCompensacao;
    if (!nota->usaCompensacao || nota->devolucao)
        return escolha;
    // Receivables with nothing left open do not make the question worth asking.
    const Decimal abertos = data::DecimalOfValue(Escalar(
        QStringLiteral("SELECT NVL(SUM(A.ABERTO), 0) FROM (SELECT "
                       "VORNA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(R.SEQUENCIAL_TITULO_RECEBER) ABERTO "
                       "FROM VORNA_FIN.TITULO_RECEBER R WHERE R.CODIGO_CLIENTE = :CLIENTE AND R.DATA_BAIXA IS NULL) A "
                       "WHERE A.ABERTO > 0"),
        {{"CLIENTE", nota->parceiro}}));
    if (abertos.Sign() <= 0 ||
        ui::MessageDlg(QStringLiteral("Existem Títulos a Receber abertos a compensar. Deseja utiliza-los?"),
                       ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return escolha;
    TF_Nota_Entrada_Detalhe_Titulos_Compensacao compensacao;
    compensacao.vSequencialNotaEntrada = sequencialNotaEntrada;
    compensacao.Abre(nota->parceiro, nota->indice, nota->empresa);
    if (compensacao.Q_Titulo_Compensacao->IsEmpty())
        return escolha;
    compensacao.ShowModal();
    if (compensacao.InseriuCompensacao == 1)
        escolha.receber = compensacao.Selecionados;
    return escolha;
}

void VinculaCompensacoesAoTitulo(double sequencialNotaEntrada, double sequencialTituloPagar,
                                 const std::vector<double>& escolhidos)
{
    if (sequencialTituloPagar == 0)
        return;
    std::vector<double> receber = escolhidos;
    if (receber.empty()) {
        const bool jaVinculado =
            !Escalar(QStringLiteral("SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA_COMPENSACAO WHERE SEQUENCIAL_NOTA_ENTRADA = "
                                    ":NOTA AND SEQUENCIAL_TITULO_PAGAR = :PAGAR"),
                     {{"NOTA", sequencialNotaEntrada}, {"PAGAR", sequencialTituloPagar}})
                 .isNull();
        if (jaVinculado)
            return;
        for (const std::vector<QVariant>& linha :
             Linhas(QStringLiteral("SELECT DISTINCT SEQUENCIAL_TITULO_RECEBER FROM VORNA_MAT.NOTA_ENTRADA_COMPENSACAO "
                                   "WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA ORDER BY SEQUENCIAL_TITULO_RECEBER"),
                    {{"NOTA", sequencialNotaEntrada}}))
            receber.push_back(linha[0].toDouble());
    }
    if (!receber.empty())
        Banco().InOneTransaction([&] { GravaCompensacoes(sequencialNotaEntrada, sequencialTituloPagar, receber); });
}

} // namespace ne::payables
