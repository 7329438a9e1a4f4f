/*
 * Shows the user which entry-tax rules were used for an item, or which could not be found. The
 * message form takes its texts from an ItemSemRegra and lays out a box for each missing tax. The
 * rules form takes three rule ids and, when shown, fills one grid per tax: PreencheGrade runs that
 * tax's select for the id and walks a table of captions and columns, turning the one row into a
 * vertical list. A registered implementation of IRegrasImpostoItem opens the rules form for
 * callers that know just the interface.
 */
#include "entry_invoice/item/regras_imposto_dialogos.h"

#include "core/routine_query.h"
#include "entry_invoice/item/regras_imposto_roads.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/util/format.h"

#include <memory>
#include <vector>

namespace ne::entry_invoice {
namespace {

// One row of a rule's vertical grid: its caption, its column, whether it is a rate.
struct LinhaRegra {
    // UTF-8 text, decoded with fromUtf8 because the captions have accents.
    const char* titulo;
    // Must be a column or alias of the select used with the table; a name the result lacks shows
    // an empty value, not an error.
    const char* coluna;
    // Rates get two decimals in TextoDoCampo; the default keeps codes such as the CFOP as they
    // come.
    bool aliquota = false;
};

// The order here is the order on screen. Names such as DESCRICAO_NATUREZA are aliases made by
// kSelectIcms, so a change to one needs the other.
const std::vector<LinhaRegra> kLinhasIcms = {
    {"Código Regra", "ID_PARAMETRO_IMP_ENT_ICMS"}, {"Código Categoria", "SEQUENCIAL_CATEGORIA_ENTRADA"},
    {"Categoria", "DESCRICAO_CATEGORIA"}, {"UF Origem", "UF_ORIGEM"}, {"UF Destino", "UF_DESTINO"},
    {"Natureza", "DESCRICAO_NATUREZA"}, {"Enquadramento", "DESCRICAO_ENQUADRAMENTO"}, {"NCM", "CODIGO_NCM"},
    {"Data Inicial", "DATA_INICIAL"}, {"Data Final", "DATA_FINAL"}, {"CFOP", "CODIGO_NATUREZA_OPERACAO"},
    {"CST", "CODIGO_SITUACAO_TRIBUTARIA"}, {"Alíquota", "ALIQUOTA", true}, {"Redução", "ALIQUOTA_REDUCAO", true},
    {"ST Interna", "PERC_ST_INTERNO", true}, {"ST MVA", "PERC_ST_MVA", true},
    {"ST Redução", "PERC_ST_REDUCAO", true}, {"Alíquota Diferimento", "ALIQUOTA_DIFERIMENTO", true},
    {"Usuário Criação", "USUARIO_CRIACAO"}, {"Data Criação", "DATA_CRIACAO"},
    {"Usuário Alteração", "USUARIO_ALTERACAO"}, {"Data Alteração", "DATA_ALTERACAO"},
    {"Alíquota Origem", "ALIQUOTA_ORIGEM", true}, {"Alíq. ICMS Interno", "ALIQUOTA_ICMS_INTERNO", true},
    {"Alíquota Diferencial", "ALIQUOTA_DIFERENCIAL", true}, {"Forma Cálculo", "DESCRICAO_DIFAL_FORMA_CALCULO"},
    {"Monofásico", "TRIBUTACAO_MONOFASICA"}, {"Motivo Redução ad rem", "DESCRICAO_MOTIVO_AD_REM"},
    {"Percentual Destino", "ALIQUOTA_DESTINO", true},
    {"Alíq.ad rem ICMS Retido Ant.", "ALIQUOTA_AD_REM_ICMS_RET_ANT", true},
};
// The supplier lines take the place of the states and the establishment's nature, because
// kSelectIpi joins a supplier and not those.
const std::vector<LinhaRegra> kLinhasIpi = {
    {"Código Regra", "ID_PARAMETRO_IMP_ENT_IPI"}, {"Código Categoria", "SEQUENCIAL_CATEGORIA_ENTRADA"},
    {"Categoria", "DESCRICAO_CATEGORIA"}, {"Fornecedor", "CODIGO_FORNECEDOR"}, {"CNPJ", "CGC"},
    {"Razão Social", "RAZAO_SOCIAL"}, {"NCM", "CODIGO_NCM"}, {"Data Inicial", "DATA_INICIAL"},
    {"Data Final", "DATA_FINAL"}, {"CST", "CODIGO_SITUACAO_TRIBUTARIA"}, {"Alíquota", "ALIQUOTA", true},
    {"Usuário Criação", "USUARIO_CRIACAO"}, {"Data Criação", "DATA_CRIACAO"},
    {"Usuário Alteração", "USUARIO_ALTERACAO"}, {"Data Alteração", "DATA_ALTERACAO"},
};
// Two rates come from one rule here, so PIS and COFINS share a grid and a single id.
const std::vector<LinhaRegra> kLinhasPisCofins = {
    {"Código Regra", "ID_PARAMETRO_IMP_ENT_PISCOFINS"}, {"Código Categoria", "SEQUENCIAL_CATEGORIA_ENTRADA"},
    {"Categoria", "DESCRICAO_CATEGORIA"}, {"Fornecedor", "CODIGO_FORNECEDOR"}, {"CNPJ", "CGC"},
    {"Razão Social", "RAZAO_SOCIAL"}, {"Enquadramento", "DESCRICAO_ENQUADRAMENTO"}, {"NCM", "CODIGO_NCM"},
    {"Data Inicial", "DATA_INICIAL"}, {"Data Final", "DATA_FINAL"}, {"Base de Crédito", "CODIGO_BASE_CREDITO"},
    {"Tipo de Crédito", "CODIGO_TIPO_CREDITO"}, {"CST", "CODIGO_SITUACAO_TRIBUTARIA"},
    {"Alíquota PIS", "ALIQUOTA_PIS", true}, {"Alíquota COFINS", "ALIQUOTA_COFINS", true},
    {"Crédito Presumido", "CREDITO_PRESUMIDO", true}, {"Usuário Criação", "USUARIO_CRIACAO"},
    {"Data Criação", "DATA_CRIACAO"}, {"Usuário Alteração", "USUARIO_ALTERACAO"},
    {"Data Alteração", "DATA_ALTERACAO"},
};

// R.* brings the rule's own columns, and the rest turn codes into text. The LEFT JOINs keep the
// rule when its category or classification is missing. The nature and establishment texts repeat
// DescricaoNatureza and DescricaoEnquadramento, so a new code has to be added in both places. A
// null reason counts as 9 and reads 'Outros'.
const QString kSelectIcms = QStringLiteral(R"(SELECT R.*, C.DESCRICAO DESCRICAO_CATEGORIA, CF.CODIGO_NCM,
  DECODE(NVL(R.NATUREZA_ESTABELECIMENTO, 0), 1, 'Distribuidor', 2, 'Fabricante', 3, 'Operador Logístico',
         4, 'Importador', NULL) DESCRICAO_NATUREZA,
  DECODE(NVL(R.ENQUADRAMENTO_ESTABELECIMENTO, 0), 1, 'Consumidor', 2, 'Simples Nacional', NULL) DESCRICAO_ENQUADRAMENTO,
  CASE WHEN R.DIFAL_FORMA_CALCULO = 'D' THEN 'Base Dupla (Por Dentro)' ELSE 'Base Única (Por Fora)' END
    DESCRICAO_DIFAL_FORMA_CALCULO,
  CASE WHEN NVL(ST.TRIBUTACAO_MONOFASICA, 0) = 1 THEN 'Sim' ELSE 'Não' END TRIBUTACAO_MONOFASICA,
  CASE WHEN NVL(R.MOTIVO_REDUCAO_AD_REM, 9) = 9 THEN 'Outros' ELSE 'Transporte coletivo de passageiros' END
    DESCRICAO_MOTIVO_AD_REM
  FROM VORNA_FIS.PARAMETRO_IMP_ENT_ICMS R
  LEFT JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = R.SEQUENCIAL_CATEGORIA_ENTRADA
  LEFT JOIN VORNA_FIS.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = R.ID_CLASSIFICACAO_FISCAL
  LEFT JOIN VORNA_FIS.SITUACAO_TRIBUTARIA ST ON ST.CODIGO_SITUACAO_TRIBUTARIA = R.CODIGO_SITUACAO_TRIBUTARIA
 WHERE R.ID_PARAMETRO_IMP_ENT_ICMS = :ID)");
// The supplier is found through ID_ENTIDADE. A rule with no supplier still gives its row, with
// code, CNPJ and name left blank.
const QString kSelectIpi = QStringLiteral(R"(SELECT R.*, C.DESCRICAO DESCRICAO_CATEGORIA, CF.CODIGO_NCM,
  F.CODIGO_FORNECEDOR, F.CGC, F.RAZAO_SOCIAL
  FROM VORNA_FIS.PARAMETRO_IMP_ENT_IPI R
  LEFT JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = R.SEQUENCIAL_CATEGORIA_ENTRADA
  LEFT JOIN VORNA_FIS.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = R.ID_CLASSIFICACAO_FISCAL
  LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = R.ID_ENTIDADE
 WHERE R.ID_PARAMETRO_IMP_ENT_IPI = :ID)");
// The establishment codes have their own texts here: 1 is 'Pessoa Jurídica', while in kSelectIcms
// 1 is 'Consumidor'. The DECODE cannot be shared between the two.
const QString kSelectPisCofins = QStringLiteral(R"(SELECT R.*, C.DESCRICAO DESCRICAO_CATEGORIA, CF.CODIGO_NCM,
  F.CODIGO_FORNECEDOR, F.CGC, F.RAZAO_SOCIAL,
  DECODE(R.ENQUADRAMENTO_ESTABELECIMENTO, 1, 'Pessoa Jurídica', 2, 'Pessoa Física', 3, 'Consumidor Final', NULL)
    DESCRICAO_ENQUADRAMENTO
  FROM VORNA_FIS.PARAMETRO_IMP_ENT_PISCOFINS R
  LEFT JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = R.SEQUENCIAL_CATEGORIA_ENTRADA
  LEFT JOIN VORNA_FIS.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = R.ID_CLASSIFICACAO_FISCAL
  LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = R.ID_ENTIDADE
 WHERE R.ID_PARAMETRO_IMP_ENT_PISCOFINS = :ID)");

QString TextoDoCampo(const data::Field& campo, bool aliquota)
{
    // Tested before the rate format, so a rate that was never set shows blank and is not mistaken
    // for a rate of zero.
    if (campo.IsNull())
        return {};
    // A rate of 18 shows two decimals and 1234.5 is grouped by thousands as well.
    if (aliquota)
        return FormatFloat(u"#,0.00", campo.AsFloat());
    // The time of day is dropped, also for the creation and change dates.
    if (campo.DataType() == data::ftDateTime || campo.DataType() == data::ftDate)
        return campo.AsDateTime().toString(QStringLiteral("dd/MM/yyyy"));
    return campo.AsString();
}

void PreencheGrade(ui::ListView& grade, const QString& sql, double id, const std::vector<LinhaRegra>& linhas)
{
    // The form can be shown again with other ids, so the lines of the last rule are removed first.
    grade.Clear();
    auto query = core::ConsultaDataBase(sql);
    query->ParamByName(u"ID").SetAsFloat(id);
    query->Open();
    for (const LinhaRegra& linha : linhas) {
        // With no row for the id, each line keeps its caption and gets an empty value, so the grid
        // looks the same for an item without that rule. The first row alone is read, as the id
        // picks one rule.
        const data::Field* campo = query->IsEmpty() ? nullptr : query->FindField(QString::fromLatin1(linha.coluna));
        grade.AddItem({QString::fromUtf8(linha.titulo), campo ? TextoDoCampo(*campo, linha.aliquota) : QString()});
    }
}

ui::ListView* GradeVertical(ui::GroupBox* box, const QString& nome)
{
    auto* grade = new ui::ListView(box, nome);
    grade->AddColumn(QStringLiteral("Campo"), 160);
    grade->AddColumn(QStringLiteral("Valor"), 160);
    grade->SetAlign(ui::Align::Client);
    return grade;
}

} // namespace

// Zero and unknown codes give empty text, which the message shows after the caption "Natureza:".
QString DescricaoNatureza(int natureza)
{
    switch (natureza) {
    case 1: return QStringLiteral("Distribuidor");
    case 2: return QStringLiteral("Fabricante");
    case 3: return QStringLiteral("Operador Logístico");
    case 4: return QStringLiteral("Importador");
    default: return {};
    }
}

// Follows the codes of the ICMS rule, with empty text for the rest.
QString DescricaoEnquadramento(int enquadramento)
{
    switch (enquadramento) {
    case 1: return QStringLiteral("Consumidor");
    case 2: return QStringLiteral("Simples Nacional");
    default: return {};
    }
}

TF_MsgRegraNaoLocalizada::TF_MsgRegraNaoLocalizada(QWidget* owner)
    : Form(owner, QStringLiteral("F_MsgRegraNaoLocalizada"))
{
    SetCaption(QStringLiteral("ATENÇÃO"));
    SetPosition(ui::FormPosition::ScreenCenter);
    SetBorderStyle(ui::FormBorderStyle::Dialog);
    auto* cabecalho = new ui::Label(this, QStringLiteral("lblCabecalho"),
                                    QStringLiteral("Não foram localizadas todas as Regras de Impostos necessárias "
                                                   "para realizar a entrada desse produto."));
    cabecalho->SetBounds(12, 10, 520, 36);
    cabecalho->SetFontBold(true);
    static_cast<QLabel*>(cabecalho)->setWordWrap(true);
    // Returns the box and hands its label back through the reference, so one call sets both
    // members. The label's position is relative to the box: 20 + 60 = 80 keeps it inside the
    // height of 84 that ChamaTela gives.
    auto caixa = [this](const QString& nome, const QString& titulo, ui::Label*& texto) {
        auto* box = new ui::GroupBox(this, nome, titulo);
        texto = new ui::Label(box, nome + QStringLiteral("Texto"));
        texto->SetBounds(10, 20, 500, 60);
        static_cast<QLabel*>(texto)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return box;
    };
    gbItem = caixa(QStringLiteral("gbItem"), QStringLiteral(" Ítem da Nota Entrada "), lblItem);
    gbICMS = caixa(QStringLiteral("gbICMS"), QStringLiteral(" Regra de ICMS não localizada "), lblICMS);
    gbIPI = caixa(QStringLiteral("gbIPI"), QStringLiteral(" Regra de IPI não localizada "), lblIPI);
    gbPISCOFINS =
        caixa(QStringLiteral("gbPISCOFINS"), QStringLiteral(" Regra de PIS/COFINS não localizada "), lblPISCOFINS);
    // The way on: the rule-driven fields stay locked until the rule exists.
    lblOrientacao = new ui::Label(this, QStringLiteral("lblOrientacao"),
                                  QStringLiteral("Informe outro material ou solicite ao setor fiscal o cadastro da "
                                                 "regra que falta."));
    static_cast<QLabel*>(lblOrientacao)->setWordWrap(true);
    B_OK = new ui::Button(this, QStringLiteral("B_OK"), QStringLiteral("OK"));
    B_OK->OnClick = [this] { SetModalResult(ui::mrOk); };
    // Read and dismissed at the keyboard: Enter or Esc answer the one button.
    SetKeyPreview(true);
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            // Zero marks the key as used, so the button does not react to the same Enter.
            key = 0;
            SetModalResult(ui::mrOk);
        }
    };
}

void TF_MsgRegraNaoLocalizada::ChamaTela(bool faltaIcms, bool faltaIpi, bool faltaPisCofins, const ItemSemRegra& item)
{
    // The arg call with several values replaces all the markers in one pass, so a "%1" inside a
    // product name is left as text. Chained calls would fill it in.
    lblItem->SetCaption(QStringLiteral("Data Entrada: %1\nCategoria: %2 - %3\nProduto: %4 - %5")
                            .arg(item.dataEntrada.toString(QStringLiteral("dd/MM/yyyy")), item.categoria,
                                 item.nomeCategoria, item.material, item.nomeMaterial));
    const QString fornecedor = item.fornecedor + QStringLiteral(" - ") + item.razaoSocialFornecedor;
    // The three tax texts are set even for a box that stays hidden, which keeps the layout loop
    // below free of texts.
    lblICMS->SetCaption(QStringLiteral("UF Origem: %1    UF Destino: %2    NCM: %3\nNatureza: %4\nEnquadramento: %5")
                            .arg(item.ufOrigem, item.ufDestino, item.ncm, DescricaoNatureza(item.natureza),
                                 DescricaoEnquadramento(item.enquadramento)));
    lblIPI->SetCaption(QStringLiteral("NCM: %1\nFornecedor: %2").arg(item.ncm, fornecedor));
    lblPISCOFINS->SetCaption(QStringLiteral("NCM: %1\nFornecedor: %2\nEnquadramento: %3")
                                 .arg(item.ncm, fornecedor, DescricaoEnquadramento(item.enquadramento)));
    // The boxes of the missing taxes, stacked without gaps.
    int topo = 52;
    // The item's box is shown whatever is missing, and the tax boxes start below it.
    gbItem->SetBounds(12, topo, 520, 84);
    topo += 90;
    // Each box is 84 high and the step is 90, which leaves 6 between them. With ICMS and
    // PIS/COFINS missing, the item is at 52, ICMS at 142, PIS/COFINS at 232 and the advice at 322,
    // so the form is 364 high. Visibility is set both ways because an earlier call may have hidden
    // a box.
    for (auto [box, visivel] : {std::pair{gbICMS, faltaIcms}, {gbIPI, faltaIpi}, {gbPISCOFINS, faltaPisCofins}}) {
        box->SetVisible(visivel);
        if (visivel) {
            box->SetBounds(12, topo, 520, 84);
            topo += 90;
        }
    }
    lblOrientacao->SetBounds(12, topo, 430, 36);
    B_OK->SetBounds(452, topo + 4, 80, 28);
    resize(544, topo + 42);
    ShowModal();
}

TF_Nota_Entrada_Detalhe_Item_RegrasImposto::TF_Nota_Entrada_Detalhe_Item_RegrasImposto(QWidget* owner)
    : Form(owner, QStringLiteral("F_Nota_Entrada_Detalhe_Item_RegrasImposto"))
{
    SetCaption(QStringLiteral("Regras de Impostos de Entrada"));
    SetPosition(ui::FormPosition::ScreenCenter);
    resize(1100, 560);
    // Integer division: 1000 / 3 is 333, less 30 gives 303. ICMS, with the longest captions, gets
    // 353 and spans 10 to 363; IPI spans 373 to 676 and PIS/COFINS 686 to 989, with gaps of 10.
    const int largura = (1100 - 100) / 3 - 30;
    gbICMS = new ui::GroupBox(this, QStringLiteral("gbICMS"), QStringLiteral(" ICMS "));
    gbICMS->SetBounds(10, 10, largura + 50, 540);
    gbIPI = new ui::GroupBox(this, QStringLiteral("gbIPI"), QStringLiteral(" IPI "));
    gbIPI->SetBounds(20 + largura + 50, 10, largura, 540);
    gbPISCOFINS = new ui::GroupBox(this, QStringLiteral("gbPISCOFINS"), QStringLiteral(" PIS/COFINS "));
    gbPISCOFINS->SetBounds(30 + 2 * largura + 50, 10, largura, 540);
    grdICMS = GradeVertical(gbICMS, QStringLiteral("grdICMS"));
    grdIPI = GradeVertical(gbIPI, QStringLiteral("grdIPI"));
    grdPISCOFINS = GradeVertical(gbPISCOFINS, QStringLiteral("grdPISCOFINS"));
}

void TF_Nota_Entrada_Detalhe_Item_RegrasImposto::ChamaTela(double idIcms, double idIpi, double idPisCofins)
{
    // The ids must be stored before ShowModal, because FormShow reads them while the form is being
    // shown.
    vID_ParametroICMS = idIcms;
    vID_ParametroIPI = idIpi;
    vID_ParametroPISCOFINS = idPisCofins;
    ShowModal();
}

void TF_Nota_Entrada_Detalhe_Item_RegrasImposto::FormShow()
{
    // The rules are read at each showing, so a rule changed in the meantime appears with its new
    // values. Each select must go with its own table of lines and its own id.
    PreencheGrade(*grdICMS, kSelectIcms, vID_ParametroICMS, kLinhasIcms);
    PreencheGrade(*grdIPI, kSelectIpi, vID_ParametroIPI, kLinhasIpi);
    PreencheGrade(*grdPISCOFINS, kSelectPisCofins, vID_ParametroPISCOFINS, kLinhasPisCofins);
}

namespace {

class RegrasImpostoItem : public IRegrasImpostoItem {
public:
    void Mostra(double idIcms, double idIpi, double idPisCofins) override
    {
        // The form lives on the stack for one call: ChamaTela returns when the dialog is closed,
        // and the form is then destroyed.
        TF_Nota_Entrada_Detalhe_Item_RegrasImposto regras;
        regras.ChamaTela(idIcms, idIpi, idPisCofins);
    }
};

// Built during static initialisation, so the implementation is handed over before the program's
// main code runs. The object holds no data between calls, so one shared instance serves them all.
const core::RoadRegistration<IRegrasImpostoItem> kRegrasImpostoItem(std::make_shared<RegrasImpostoItem>());

} // namespace

} // namespace ne::entry_invoice
