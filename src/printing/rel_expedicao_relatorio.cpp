// The layout of the loading report and its handlers.
#include "printing/rel_expedicao.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "platform/data/query.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/report.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"

#include <functional>
#include <span>

namespace ne::printing {
namespace {

using report::Band;
using report::BandKind;
using report::DataField;
using report::Label;
using report::PrintContext;
using report::ReportItem;

constexpr double kPixelMm = 25.4 / 96.0;
constexpr double kLargura = 197.3;  // A4 less 6.35 mm each side
const QString kDataMascara = QStringLiteral("dd/mm/yyyy");
const QString kQuantidade = QStringLiteral("#,0.##;-#,0.##");
const QString kPeso = QStringLiteral("#,0.000;-#,0.000");

QFont Fonte(double pontos, bool negrito = false)
{
    QFont f = report::ReportFont();
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    return f;
}

// Items of a band or a region, 8 points, named after their column.
class Pincel {
public:
    explicit Pincel(Band& banda) : itens_(&banda), regiao_(nullptr) {}
    explicit Pincel(report::Region& regiao) : itens_(nullptr), regiao_(&regiao) {}

    Label& Rotulo(const QString& texto, double x, double y, double largura, bool negrito = true)
    {
        Label& l = Add<Label>(Nome(QStringLiteral("ppLabel")), QRectF(x, y, largura, 4.5), texto);
        l.SetFont(Fonte(8, negrito));
        return l;
    }
    DataField& Campo(const char* coluna, double x, double y, double largura, const QString& formato = {})
    {
        DataField& f = Add<DataField>(Nome(QStringLiteral("ppDB") + QLatin1String(coluna)), QRectF(x, y, largura, 4.5),
                                      QString::fromLatin1(coluna), formato);
        f.SetFont(Fonte(8));
        return f;
    }
    DataField& Numero(const char* coluna, double x, double y, double largura, const QString& formato)
    {
        DataField& f = Campo(coluna, x, y, largura, formato);
        f.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return f;
    }
    Label& Valor(double x, double y, double largura)
    {
        Label& l = Rotulo({}, x, y, largura, false);
        l.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    }
    template <class T, class... Args>
    T& Add(Args&&... args)
    {
        if (regiao_)
            return regiao_->Add<T>(std::forward<Args>(args)...);
        return itens_->Add<T>(std::forward<Args>(args)...);
    }

private:
    QString Nome(const QString& base)
    {
        return QStringLiteral("%1_%2").arg(base).arg(++contador_);
    }
    Band* itens_;
    report::Region* regiao_;
    int contador_ = 0;
};

double Valor(const report::RowSource& linha, const char* campo)
{
    return linha.Value(QString::fromLatin1(campo)).toDouble();
}

QString Numero(double valor, const QString& mascara)
{
    return report::FormatValue(valor, mascara);
}

// Sums a handler keeps over the rows of a band, shown by a footer.
struct Soma {
    double quantidade = 0;
    double peso = 0;
    void Zera() { quantidade = peso = 0; }
};

// What a placement on a band is: a bold caption, a caption set right, a
// field, a bold field or a number set right.
enum class Tipo { Rotulo, RotuloDireita, Campo, CampoNegrito, Numero };

// One caption or field of a band at x/y with its width; `texto` is the
// caption, or the column of a field; `mascara` the field's display mask.
struct Posicao {
    Tipo tipo;
    const char* texto;
    double x, y, largura;
    QString mascara = {};
};

// Places a band's captions and fields in the order given.
void Coloca(Pincel& p, std::span<const Posicao> posicoes)
{
    for (const Posicao& c : posicoes) {
        const QString texto = QString::fromUtf8(c.texto);
        switch (c.tipo) {
        case Tipo::Rotulo:
            p.Rotulo(texto, c.x, c.y, c.largura);
            break;
        case Tipo::RotuloDireita:
            p.Rotulo(texto, c.x, c.y, c.largura).SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
            break;
        case Tipo::Campo:
            p.Campo(c.texto, c.x, c.y, c.largura, c.mascara);
            break;
        case Tipo::CampoNegrito:
            p.Campo(c.texto, c.x, c.y, c.largura, c.mascara).SetBold(true);
            break;
        case Tipo::Numero:
            p.Numero(c.texto, c.x, c.y, c.largura, c.mascara);
            break;
        }
    }
}

// The load list's agent, date, orders, city and vehicle.
const Posicao kRomaneio[] = {
    {Tipo::Rotulo, "Romaneio:", 0, 8, 17},       {Tipo::Campo, "SEQUENCIAL_ROMANEIO", 18, 8, 22},
    {Tipo::Rotulo, "Agente:", 42, 8, 13},        {Tipo::Campo, "AGENTE", 56, 8, 141},
    {Tipo::Rotulo, "Data:", 0, 13, 17},          {Tipo::Campo, "DATA", 18, 13, 22},
    {Tipo::Rotulo, "Pedidos:", 42, 13, 15},      {Tipo::Campo, "PEDIDO", 58, 13, 12},
    {Tipo::Rotulo, "Cidade:", 72, 13, 13},       {Tipo::Campo, "CIDADE_AGENTE", 86, 13, 45},
    {Tipo::Rotulo, "UF:", 132, 13, 7},           {Tipo::Campo, "UF_AGENTE", 140, 13, 8},
    {Tipo::Rotulo, "Placa:", 150, 13, 11},       {Tipo::Campo, "PLACA_VEICULO", 162, 13, 20},
    {Tipo::Campo, "UF_PLACA", 183, 13, 10},
};

// The export data of a load list that has an invoice.
const Posicao kInvoice[] = {
    {Tipo::Rotulo, "Invoice:", 0, 0, 17},      {Tipo::Campo, "NUMERO_INVOICE", 18, 0, 40},
    {Tipo::Rotulo, "Ordem Venda:", 62, 0, 23}, {Tipo::Campo, "ID_ORDEM_VENDA", 86, 0, 20},
    {Tipo::Rotulo, "Container:", 110, 0, 19},  {Tipo::Campo, "NUMERO_CONTAINER", 130, 0, 50},
};

const Posicao kEmbalagem[] = {
    {Tipo::Rotulo, "Tipo Embalagem:", 0, 1, 28},
    {Tipo::Campo, "TIPO_EMBALAGEM", 29, 1, 80},
};

// The order's loading order, customer and city, and its number.
const Posicao kPedido[] = {
    {Tipo::Rotulo, "Ordem Carregamento:", 0, 1, 35}, {Tipo::CampoNegrito, "DESCRICAO_ORDEM_CARREGAMENTO", 36, 1, 30},
    {Tipo::Rotulo, "Cliente:", 68, 1, 14},           {Tipo::Campo, "NOME_FANTASIA_CLIENTE", 83, 1, 70},
    {Tipo::Rotulo, "Cidade:", 155, 1, 13},           {Tipo::Campo, "CIDADE", 169, 1, 28},
    {Tipo::Rotulo, "Pedido:", 0, 6, 14},             {Tipo::Campo, "SEQUENCIAL_PEDIDO", 15, 6, 20},
};

// The slaughter batches: headings, one line per batch, the validity span.
const Posicao kAbateTitulo[] = {
    {Tipo::Rotulo, "Fecha Prod.", 0, 1, 25},
    {Tipo::Rotulo, "Lote", 27, 1, 30},
    {Tipo::Rotulo, "Fecha Faena", 60, 1, 25},
    {Tipo::Rotulo, "Origem", 88, 1, 60},
};
const Posicao kAbateLinha[] = {
    {Tipo::Campo, "DATA_PRODUCAO", 0, 0.25, 25, kDataMascara},
    {Tipo::Campo, "NUMERO_LOTE", 27, 0.25, 30},
    {Tipo::Campo, "DATA_ABATE", 60, 0.25, 25, kDataMascara},
    {Tipo::Campo, "ORIGEM", 88, 0.25, 80},
};
const Posicao kAbateValidade[] = {
    {Tipo::Rotulo, "Fecha vencimiento desde:.", 0, 1, 42},
    {Tipo::Campo, "MENOR_DATA_VALIDADE", 43, 1, 22, kDataMascara},
    {Tipo::Rotulo, "hasta:", 67, 1, 11},
    {Tipo::Campo, "MAIOR_DATA_VALIDADE", 79, 1, 22, kDataMascara},
};

// The product summary of a loading place: per summary type its headings,
// its lines and its total.
const Posicao kLocalTipo[] = {
    {Tipo::CampoNegrito, "TIPO_RESUMO", 0, 0.5, 40},
    {Tipo::Rotulo, "Produto", 0, 5, 14},
    {Tipo::Rotulo, "Descrição", 15, 5, 90},
    {Tipo::RotuloDireita, "Total (Unidades)", 106, 5, 30},
    {Tipo::RotuloDireita, "Total (Quilos)", 140, 5, 30},
};
const Posicao kLocalTotal[] = {
    {Tipo::Rotulo, "Total:", 80, 0.5, 20},
    {Tipo::Numero, "QUANTIDADE_ACUMULADA", 106, 0.5, 30, kQuantidade},
    {Tipo::Numero, "PESO_ACUMULADO", 140, 0.5, 30, kPeso},
};
const Posicao kLocalLinha[] = {
    {Tipo::Campo, "CODIGO_PRODUTO", 0, 0, 14},
    {Tipo::Campo, "DESCRICAO_PRODUTO", 15, 0, 90},
    {Tipo::Numero, "QUANTIDADE", 106, 0, 30, kQuantidade},
    {Tipo::Numero, "PESO", 140, 0, 30, kPeso},
};

// The product summary by production date: the conservation type, per
// summary type its headings, per product its lines.
const Posicao kDataConservacao[] = {
    {Tipo::Rotulo, "Tipo Conservação:", 0, 0.5, 30},
    {Tipo::Campo, "DESCRICAO_TIPO_CONSERVACAO", 31, 0.5, 60},
};
const Posicao kDataTipo[] = {
    {Tipo::CampoNegrito, "TIPO_RESUMO", 0, 0.5, 40},
    {Tipo::Rotulo, "Produto", 0, 5, 14},
    {Tipo::Rotulo, "Descrição", 15, 5, 80},
    {Tipo::RotuloDireita, "Quantidade (Un)", 96, 5, 30},
    {Tipo::RotuloDireita, "Total (Kg)", 128, 5, 30},
};
const Posicao kDataLinha[] = {
    {Tipo::Campo, "CODIGO_PRODUTO", 0, 0, 14},
    {Tipo::Campo, "DESCRICAO_PRODUTO", 15, 0, 80},
    {Tipo::Numero, "TOTAL_CAIXAS", 96, 0, 30, kQuantidade},
    {Tipo::Numero, "PESO_DATA_PRODUCAO", 128, 0, 30, kPeso},
};

// The page header's items the report fills before it prints.
struct Cabecalho {
    report::ImageItem* logo;
    Label* empresa;
    Label* periodo;
    std::vector<std::pair<report::CheckBox*, ui::CheckBox*>> opcoes;
};

// The page header: the company, the period and the options printed.
Cabecalho MontaCabecalhoPagina(TF_Rel_Expedicao& f, report::Report& r)
{
    Band& cabecalho = r.AddBand(BandKind::PageHeader, QStringLiteral("ppHeaderBand1"), 26);
    Pincel c(cabecalho);
    Cabecalho itens;
    itens.logo = &c.Add<report::ImageItem>(QStringLiteral("ppImage1"), QRectF(0, 0, 30, 13));
    itens.logo->SetKeepAspect(true);
    c.Rotulo(QStringLiteral("Empresa:"), 32, 1, 17);
    itens.empresa = &c.Rotulo({}, 50, 1, 120, false);
    c.Rotulo(QStringLiteral("Data:"), 32, 6.5, 17);
    itens.periodo = &c.Rotulo({}, 50, 6.5, 80, false);
    c.Rotulo(QStringLiteral("VEN082"), 172, 1, 25).SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    struct Opcao {
        ui::CheckBox* caixa;
        double x, y;
    };
    for (const Opcao& o : {Opcao{f.CheckBox1, 0, 14}, Opcao{f.CheckBox2, 66, 14}, Opcao{f.cbxResumoLinha, 132, 14},
                           Opcao{f.chkOrdenarResumo, 0, 19.5}, Opcao{f.chkPreferenciasLinha, 66, 19.5},
                           Opcao{f.CHK_ImprimirPorPedido, 132, 19.5}}) {
        auto& caixa = c.Add<report::CheckBox>(QStringLiteral("ppCheckBox_") + o.caixa->objectName(),
                                              QRectF(o.x, o.y + 0.5, 3.5, 3.5));
        Label& legenda = c.Rotulo(o.caixa->Caption(), o.x + 4.5, o.y, 61, false);
        legenda.SetFont(Fonte(7));
        itens.opcoes.emplace_back(&caixa, o.caixa);
    }
    c.Add<report::Shape>(QStringLiteral("ppLine1"), QRectF(0, 25, kLargura, 0.5), report::Shape::Kind::HorizontalLine);
    return itens;
}

// The report's groups: load list, loading place, packing type, order.
struct Grupos {
    report::Group* romaneio;
    report::Group* local;
    report::Group* embalagem;
    report::Group* pedido;
    // Whether the next packing type is the first of its loading place.
    std::shared_ptr<bool> primeiroTipo;
};

report::Group& AgrupaPor(report::Report& r, const char* nome, const char* coluna, double cabecalho)
{
    const QString campo = QString::fromLatin1(coluna);
    return r.AddGroup(
        QString::fromLatin1(nome), [campo](const report::RowSource& l) { return l.Value(campo); }, cabecalho, 0);
}

Grupos MontaGrupos(report::Report& r)
{
    Grupos g;
    g.romaneio = &AgrupaPor(r, "ppGroup1", "SEQUENCIAL_ROMANEIO", 0);
    g.local = &AgrupaPor(r, "ppGroup2", "LOCAL_EMBARQUE", 44);
    g.embalagem = &AgrupaPor(r, "ppGroup3", "TIPO_EMBALAGEM", 6);
    g.pedido = &AgrupaPor(r, "ppGroup4", "SEQUENCIAL_PEDIDO", 11);
    g.local->header->SetForceNewPage(true);
    // Each packing type after the first of a loading place starts a page of
    // its own; the first one follows the loading place's header.
    g.primeiroTipo = std::make_shared<bool>(true);
    g.embalagem->header->OnBeforePrint = [primeiroTipo = g.primeiroTipo](Band& banda, const PrintContext&) {
        banda.SetForceNewPage(!*primeiroTipo);
        *primeiroTipo = false;
        return true;
    };
    return g;
}

// The headings of the item columns, placed with the lines below them.
struct Titulos {
    Label* descricao;
    Label* quantidade;
    Label* unidade;
    Label* embarque;
    Label* dias;
    Label* sif;
};

// The loading-place header: the load list, its invoice data, the headings.
Titulos MontaCabecalhoLocal(report::Group& gLocal, std::shared_ptr<bool> primeiroTipo)
{
    Pincel h(*gLocal.header);
    Label& titulo = h.Rotulo(QStringLiteral("Expedição - Romaneio:"), 0, 0, 62);
    titulo.SetFont(Fonte(14, true));
    titulo.SetRect(QRectF(0, 0, 62, 7));
    DataField& tituloNumero = h.Campo("SEQUENCIAL_ROMANEIO", 63, 0, 40);
    tituloNumero.SetFont(Fonte(14, true));
    tituloNumero.SetRect(QRectF(63, 0, 40, 7));
    Coloca(h, kRomaneio);
    auto& invoice = h.Add<report::Region>(QStringLiteral("ppRegionInvoice"), QRectF(0, 18, kLargura, 5));
    Pincel hi(invoice);
    Coloca(hi, kInvoice);
    Label& rotuloObservacao = h.Rotulo(QStringLiteral("Observação:"), 0, 23.5, 21);
    DataField& observacao = h.Campo("OBSERVACOES", 22, 23.5, 175);
    DataField& local = h.Campo("LOCAL_EMBARQUE_DEF", 0, 29, 90);
    local.SetBold(true);
    h.Rotulo(QStringLiteral("Produto"), 0, 35, 14);
    Titulos t;
    t.descricao = &h.Rotulo(QStringLiteral("Descrição"), 15, 35, 60);
    t.quantidade = &h.Rotulo(QStringLiteral("Qtde."), 0, 35, 22);
    t.quantidade->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    t.unidade = &h.Rotulo(QStringLiteral("Und"), 0, 35, 9);
    t.embarque = &h.Rotulo(QStringLiteral("Embarque"), 0, 35, 22);
    t.dias = &h.Rotulo(QStringLiteral("Dias*"), 0, 35, 12);
    t.sif = &h.Rotulo(QStringLiteral("SIF ñ Permitidos"), 0, 35, 35);
    h.Add<report::Shape>(QStringLiteral("ppLine2"), QRectF(0, 40, kLargura, 0.5), report::Shape::Kind::HorizontalLine);

    // Without an invoice the observation takes the invoice line's place.
    gLocal.header->OnBeforePrint = [&invoice, &rotuloObservacao, &observacao, primeiroTipo](Band&,
                                                                                          const PrintContext& ctx) {
        *primeiroTipo = true;
        const bool comInvoice = !ctx.row->Value(QStringLiteral("NUMERO_INVOICE")).isNull();
        invoice.SetEnabled(comInvoice);
        const double topo = comInvoice ? 23.5 : 18;
        rotuloObservacao.SetRect(QRectF(0, topo, 21, 4.5));
        observacao.SetRect(QRectF(22, topo, 175, 4.5));
        return true;
    };
    return t;
}

void MontaCabecalhoEmbalagem(report::Group& gEmbalagem)
{
    Pincel e(*gEmbalagem.header);
    Coloca(e, kEmbalagem);
}

// The order header; its invoice number once invoiced, its observation when
// the orders print on their own.
void MontaCabecalhoPedido(TF_Rel_Expedicao& f, report::Group& gPedido)
{
    Pincel p(*gPedido.header);
    Coloca(p, kPedido);
    Label& rotuloNota = p.Rotulo(QStringLiteral("Nota Fiscal:"), 38, 6, 21);
    DataField& nota = p.Campo("MAIOR_NOTA", 60, 6, 20);
    Label& rotuloObs = p.Rotulo(QStringLiteral("Obs:"), 84, 6, 9);
    DataField& obsPedido = p.Campo("OBS_PEDIDO", 94, 6, 103);
    gPedido.header->OnBeforePrint = [&f, &rotuloNota, &nota, &rotuloObs, &obsPedido](Band&, const PrintContext& ctx) {
        const bool temNota = Valor(*ctx.row, "MAIOR_NOTA") > 0;
        rotuloNota.SetEnabled(temNota);
        nota.SetEnabled(temNota);
        const bool porPedido = f.CHK_ImprimirPorPedido->Checked() &&
                               !ctx.row->DisplayText(QStringLiteral("OBS_PEDIDO")).trimmed().isEmpty();
        rotuloObs.SetEnabled(porPedido);
        obsPedido.SetEnabled(porPedido);
        return true;
    };
}

// The detail: one line per order item. Gives what lays its columns out
// under their headings, with or without the line's preferences.
std::function<void(bool)> MontaDetalhe(report::Report& r, const Titulos& t)
{
    Band& detalhe = r.AddBand(BandKind::Detail, QStringLiteral("ppDetailBand1"), 5);
    Pincel d(detalhe);
    d.Campo("CODIGO_PRODUTO", 0, 0.25, 14);
    DataField& descricao = d.Campo("DESCRICAO_PRODUTO", 15, 0.25, 60);
    DataField& quantidade = d.Numero("QUANTIDADE_EXIBIR", 0, 0.25, 22, QStringLiteral("#,0.###;-#,0.###"));
    DataField& unidade = d.Campo("CODIGO_UNIDADE_MEDIDA", 0, 0.25, 9);
    DataField& embarque = d.Campo("TIPO_EMBARQUE", 0, 0.25, 22);
    DataField& dias = d.Campo("LIMITE_DATA_PRODUCAO", 0, 0.25, 12);
    DataField& sif = d.Campo("SIF_BLOQUEADO", 0, 0.25, 35);
    sif.SetStretch(true);
    // The campaign's text is longer than what is left of the line: it wraps
    // in its column and the item's line grows with it.
    DataField& campanha = d.Campo("ID_CAMPANHA_FIFO", 0, 0.25, 30);
    campanha.SetStretch(true);

    // The columns of the item lines: the line's preferences take room from
    // the description.
    struct Coluna {
        ReportItem* titulo;
        ReportItem* campo;
        double largura;
    };
    const std::vector<Coluna> colunas = {{t.quantidade, &quantidade, 22}, {t.unidade, &unidade, 9},
                                         {t.embarque, &embarque, 22},     {t.dias, &dias, 12},
                                         {t.sif, &sif, 35}};
    return [colunas, t, &descricao, &campanha](bool preferencias) {
        const double largura = (preferencias ? 172 : 264) * kPixelMm;
        t.descricao->SetRect(QRectF(15, 35, largura, 4.5));
        descricao.SetRect(QRectF(15, 0.25, largura, 4.5));
        double x = 15 + largura + 1;
        for (const Coluna& c : colunas) {
            const bool mostra = preferencias || (c.titulo != t.dias && c.titulo != t.sif);
            c.titulo->SetEnabled(mostra);
            c.campo->SetEnabled(mostra);
            if (!mostra)
                continue;
            c.titulo->SetRect(QRectF(x, 35, c.largura, 4.5));
            c.campo->SetRect(QRectF(x, 0.25, c.largura, 4.5));
            x += c.largura + 1;
        }
        campanha.SetRect(QRectF(x, 0.25, std::max(0.0, kLargura - x), 4.5));
    };
}

// Each load list counts its own batch rows: one that left with batches
// prints the loading-place summary, one without them the summary by
// production date (when some line dispatches first-in-first-out).
void ContaLotesDoRomaneio(TF_Rel_Expedicao& f, report::Group& gRomaneio)
{
    gRomaneio.header->OnBeforePrint = [&f](Band&, const PrintContext& ctx) {
        auto lotes = core::ConsultaDataBase(QStringLiteral(
            "SELECT COUNT(*) N FROM VORNA_VEN.ITEM_PEDIDO_LOTE L "
            "JOIN VORNA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO "
            "JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO"));
        lotes->ParamByName(u"ROMANEIO").SetAsInteger(ctx.row->Value(QStringLiteral("SEQUENCIAL_ROMANEIO")).toInt());
        lotes->Open();
        f.pedidoExpedido = int(lotes->FieldByName(u"N").AsInteger());
        return true;
    };
}

// The load-list footer: the slaughter batches (for the companies of the
// country that asks for them) and the days note. Gives the note's band.
Band& MontaRodapeRomaneio(TF_Rel_Expedicao& f, report::Report& r, report::Group& gRomaneio,
                          report::DataSetRows& linhasAbate)
{
    report::SubReport& abate = gRomaneio.footer->AddSubReport(QStringLiteral("ppSubReportAbate"));
    abate.SetDataSource(&linhasAbate);
    Pincel at(abate.AddBand(BandKind::Title, QStringLiteral("ppTitleAbate"), 6));
    Coloca(at, kAbateTitulo);
    Pincel ad(abate.AddBand(BandKind::Detail, QStringLiteral("ppDetailAbate"), 5));
    Coloca(ad, kAbateLinha);
    Pincel as(abate.AddBand(BandKind::Summary, QStringLiteral("ppSummaryAbate"), 6));
    Coloca(as, kAbateValidade);
    Band& notaDias = r.AddChildBand(QStringLiteral("ppChildDias"), 6, gRomaneio.footer);
    Pincel nd(notaDias);
    nd.Rotulo(QStringLiteral("*Dias Máximo Produção"), 0, 1, 60, false);
    gRomaneio.footer->OnBeforePrint = [&f, &abate](Band&, const PrintContext& ctx) {
        f.Q_ResumoAbate->Close();
        f.Q_ResumoAbate->ParamByName(u"SEQ_ROMANEIO")
            .SetAsInteger(ctx.row->Value(QStringLiteral("SEQUENCIAL_ROMANEIO")).toInt());
        f.Q_ResumoAbate->Open();
        abate.SetVisible(core::LeConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toInt() == 5860);
        return true;
    };
    return notaDias;
}

// The page footer: when, the page, the vendor and the user (the returned
// caption, set before printing).
Label& MontaRodapePagina(report::Report& r)
{
    Band& rodapePagina = r.AddBand(BandKind::PageFooter, QStringLiteral("ppFooterBand1"), 7);
    Pincel f(rodapePagina);
    f.Add<report::Shape>(QStringLiteral("ppLine3"), QRectF(0, 0, kLargura, 0.5), report::Shape::Kind::HorizontalLine);
    f.Rotulo(QStringLiteral("Data:"), 0, 1.5, 10);
    f.Add<report::SystemData>(QStringLiteral("ppSystemVariable1"), QRectF(11, 1.5, 32, 4.5),
                              report::SystemData::Kind::DateTime, QStringLiteral("dd/mm/yyyy hh:nn"))
        .SetFont(Fonte(8));
    f.Rotulo(QStringLiteral("Página:"), 46, 1.5, 14);
    f.Add<report::SystemData>(QStringLiteral("ppSystemVariable2"), QRectF(61, 1.5, 12, 4.5),
                              report::SystemData::Kind::PageNumber)
        .SetFont(Fonte(8));
    f.Rotulo(QStringLiteral("QUORVANE Software"), 80, 1.5, 40);
    Label& usuario = f.Rotulo({}, 125, 1.5, 72, false);
    usuario.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return usuario;
}

// Before the report prints: the user, the logo, whether some line
// dispatches first-in-first-out, the columns for the line's preferences,
// the company, the period and the options as the form has them.
void PreparaImpressao(TF_Rel_Expedicao& f, report::Report& r, const Cabecalho& cabecalho,
                      std::function<void(bool)> posiciona, Band& notaDias, Label& usuario)
{
    r.OnBeforePrint = [&f, &usuario, cabecalho, posiciona, &notaDias](report::Report&) {
        usuario.SetCaption(QStringLiteral("Usuário: ") + core::UsuarioAtual());
        if (cabecalho.logo->Enabled() && !cabecalho.logo->HasImage()) {
            try {
                if (const auto imagem = core::LogotipoEmpresa())
                    cabecalho.logo->SetImage(*imagem);
            } catch (const std::exception&) {
                // A logo that cannot be read leaves the header without it.
            }
        }
        auto linhas = core::ConsultaDataBase(QStringLiteral(
            "SELECT COUNT(*) N FROM VORNA_VEN.LINHA WHERE NVL(HABILITA_PEPS, 0) IN (1, 2)"));
        linhas->Open();
        f.habilitaPEPS = int(linhas->FieldByName(u"N").AsInteger());
        const bool preferencias = f.chkPreferenciasLinha->Checked();
        posiciona(preferencias);
        notaDias.SetEnabled(preferencias);
        cabecalho.empresa->SetCaption(f.combo_empresas->Text());
        cabecalho.periodo->SetCaption(f.AdrockDateTimeEdit1->Date().toString(QStringLiteral("dd/MM/yyyy")) +
                                      QStringLiteral(" a ") +
                                      f.AdrockDateTimeEdit2->Date().toString(QStringLiteral("dd/MM/yyyy")));
        for (const auto& [impressa, caixa] : cabecalho.opcoes)
            impressa->SetChecked(caixa->Checked());
    };
}

// The invoice data of the packing type's last item row, for the summaries.
struct Invoice {
    QString numero, ordem, container;
};

const QString kTituloResumo = QStringLiteral("Resumo por Produto - Tipo Embalagem");

// The summary band of either product summary: its totals, the invoice data
// of the current item row and the load list's observation.
void MontaSumario(TF_Rel_Expedicao& f, report::SubReport& sub, std::shared_ptr<Soma> soma, double xQtde,
                  double xPeso, std::shared_ptr<Invoice> invoiceAtual)
{
    Band& banda = sub.AddBand(BandKind::Summary, sub.Name() + QStringLiteral("Summary"), 20);
    Pincel s(banda);
    s.Rotulo(QStringLiteral("Total - Tipo Embalagem:"), 0, 1, 45);
    Label& q = s.Valor(xQtde, 1, 25);
    Label& w = s.Valor(xPeso, 1, 28);
    auto& regiao = s.Add<report::Region>(sub.Name() + QStringLiteral("Invoice"), QRectF(0, 6, kLargura, 5));
    Pincel ri(regiao);
    ri.Rotulo(QStringLiteral("Invoice:"), 0, 0, 17);
    Label& invoice = ri.Rotulo({}, 18, 0, 40, false);
    ri.Rotulo(QStringLiteral("Ordem Venda:"), 62, 0, 23);
    Label& ordem = ri.Rotulo({}, 86, 0, 20, false);
    ri.Rotulo(QStringLiteral("Container:"), 110, 0, 19);
    Label& container = ri.Rotulo({}, 130, 0, 50, false);
    DataField& observacao = s.Campo("OBSERVACAO", 0, 12, kLargura);
    observacao.SetStretch(true);
    banda.OnBeforePrint = [&f, soma, &q, &w, &regiao, &invoice, &ordem, &container, &observacao,
                           invoiceAtual](Band&, const PrintContext&) {
        q.SetCaption(Numero(soma->quantidade, kQuantidade));
        w.SetCaption(Numero(soma->peso, kPeso));
        const bool comInvoice = !invoiceAtual->numero.isEmpty();
        regiao.SetEnabled(comInvoice);
        invoice.SetCaption(invoiceAtual->numero);
        ordem.SetCaption(invoiceAtual->ordem);
        container.SetCaption(invoiceAtual->container);
        observacao.SetRect(QRectF(0, comInvoice ? 12 : 6.5, kLargura, 4.5));
        observacao.SetEnabled(!f.CHK_ImprimirPorPedido->Checked());
        return true;
    };
}

// The packing-type footer's summary of the loading place's products.
report::SubReport& MontaResumoLocal(TF_Rel_Expedicao& f, report::Group& gEmbalagem, report::DataSetRows& linhas,
                                    std::shared_ptr<Invoice> invoiceAtual)
{
    auto somaLocal = std::make_shared<Soma>();
    report::SubReport& resumoLocal = gEmbalagem.footer->AddSubReport(QStringLiteral("ppSubReportLocal"));
    resumoLocal.SetDataSource(&linhas);
    Pincel t(resumoLocal.AddBand(BandKind::Title, QStringLiteral("ppTitleLocal"), 7));
    t.Rotulo(kTituloResumo, 0, 1.5, 120).SetFont(Fonte(10, true));
    report::Group& gTipo = resumoLocal.AddGroup(
        QStringLiteral("ppGroupTipoLocal"),
        [](const report::RowSource& l) { return l.Value(QStringLiteral("TIPO_RESUMO")); }, 10, 6);
    Pincel gh(*gTipo.header);
    Coloca(gh, kLocalTipo);
    Pincel gf(*gTipo.footer);
    Coloca(gf, kLocalTotal);
    Band& linha = resumoLocal.AddBand(BandKind::Detail, QStringLiteral("ppDetailLocal"), 4.5);
    Pincel l(linha);
    Coloca(l, kLocalLinha);
    linha.OnAfterPrint = [somaLocal](Band&, const PrintContext& ctx) {
        somaLocal->quantidade += Valor(*ctx.row, "QUANTIDADE");
        somaLocal->peso += Valor(*ctx.row, "PESO");
    };
    resumoLocal.OnBeforePrint = [somaLocal](report::Report&) { somaLocal->Zera(); };
    MontaSumario(f, resumoLocal, somaLocal, 106, 140, invoiceAtual);
    return resumoLocal;
}

// The summary by production date and what switches it to validity dates.
struct ResumoData {
    report::SubReport* sub;
    Label* titulo;
    DataField* producao;
    DataField* validade;
};

// A caption set right that a footer fills with a sum before it prints.
void MostraSoma(report::Group& grupo, std::shared_ptr<Soma> soma, Label& quantidade, Label& peso, bool zera)
{
    grupo.footer->OnBeforePrint = [soma, &quantidade, &peso, zera](Band&, const PrintContext&) {
        quantidade.SetCaption(Numero(soma->quantidade, kQuantidade));
        peso.SetCaption(Numero(soma->peso, kPeso));
        if (zera)
            soma->Zera();
        return true;
    };
}

// The packing-type footer's summary by production date: per conservation
// type, per summary type and per product, with their totals.
ResumoData MontaResumoDataProducao(TF_Rel_Expedicao& f, report::Group& gEmbalagem, report::DataSetRows& linhas,
                                   std::shared_ptr<Invoice> invoiceAtual)
{
    auto somaData = std::make_shared<Soma>();
    auto somaTipoData = std::make_shared<Soma>();
    auto somaProduto = std::make_shared<Soma>();
    ResumoData resumo;
    report::SubReport& resumoData = gEmbalagem.footer->AddSubReport(QStringLiteral("ppSubReportDataProducao"));
    resumo.sub = &resumoData;
    resumoData.SetDataSource(&linhas);
    Pincel t(resumoData.AddBand(BandKind::Title, QStringLiteral("ppTitleDataProducao"), 7));
    t.Rotulo(kTituloResumo, 0, 1.5, 120).SetFont(Fonte(10, true));
    report::Group& gConservacao = resumoData.AddGroup(
        QStringLiteral("ppGroupConservacao"),
        [](const report::RowSource& l) { return l.Value(QStringLiteral("DESCRICAO_TIPO_CONSERVACAO")); }, 5, 0);
    gConservacao.keepTogether = true;
    Pincel gc(*gConservacao.header);
    Coloca(gc, kDataConservacao);
    report::Group& gTipo = resumoData.AddGroup(
        QStringLiteral("ppGroupTipoData"),
        [](const report::RowSource& l) { return l.Value(QStringLiteral("TIPO_RESUMO")); }, 10, 6);
    Pincel gh(*gTipo.header);
    Coloca(gh, kDataTipo);
    resumo.titulo = &gh.Rotulo(QStringLiteral("Data Produção"), 162, 5, 30);
    Pincel gf(*gTipo.footer);
    gf.Rotulo(QStringLiteral("Total Geral:"), 70, 0.5, 24);
    Label& tq = gf.Valor(96, 0.5, 30);
    Label& tw = gf.Valor(128, 0.5, 30);
    gTipo.header->OnAfterPrint = [somaTipoData](Band&, const PrintContext&) { somaTipoData->Zera(); };
    MostraSoma(gTipo, somaTipoData, tq, tw, false);
    report::Group& gProduto = resumoData.AddGroup(
        QStringLiteral("ppGroupProduto"),
        [](const report::RowSource& l) { return l.Value(QStringLiteral("CODIGO_PRODUTO")); }, 0, 5);
    Pincel pf(*gProduto.footer);
    pf.Rotulo(QStringLiteral("Total:"), 80, 0.25, 14);
    Label& pq = pf.Valor(96, 0.25, 30);
    Label& pw = pf.Valor(128, 0.25, 30);
    MostraSoma(gProduto, somaProduto, pq, pw, true);
    Band& linha = resumoData.AddBand(BandKind::Detail, QStringLiteral("ppDetailDataProducao"), 4.5);
    Pincel l(linha);
    Coloca(l, kDataLinha);
    resumo.producao = &l.Campo("DATA_PRODUCAO", 162, 0, 30, kDataMascara);
    resumo.validade = &l.Campo("DATA_VALIDADE", 162, 0, 30, kDataMascara);
    linha.OnAfterPrint = [somaData, somaTipoData, somaProduto](Band&, const PrintContext& ctx) {
        for (Soma* s : {somaData.get(), somaTipoData.get(), somaProduto.get()}) {
            s->quantidade += Valor(*ctx.row, "TOTAL_CAIXAS");
            s->peso += Valor(*ctx.row, "PESO_DATA_PRODUCAO");
        }
    };
    resumoData.OnBeforePrint = [somaData, somaProduto](report::Report&) {
        somaData->Zera();
        somaProduto->Zera();
    };
    MontaSumario(f, resumoData, somaData, 96, 128, invoiceAtual);
    return resumo;
}

// Before the packing-type footer: the invoice data for the summaries, the
// date column, and which summary prints with its query opened.
void EscolheResumo(TF_Rel_Expedicao& f, report::Group& gEmbalagem, report::SubReport& resumoLocal,
                   const ResumoData& resumoData, std::shared_ptr<Invoice> invoiceAtual)
{
    gEmbalagem.footer->OnBeforePrint = [&f, &resumoLocal, resumoData, invoiceAtual](Band&, const PrintContext& ctx) {
        *invoiceAtual = {ctx.row->DisplayText(QStringLiteral("NUMERO_INVOICE")),
                         ctx.row->DisplayText(QStringLiteral("ID_ORDEM_VENDA")),
                         ctx.row->DisplayText(QStringLiteral("NUMERO_CONTAINER"))};
        // Lines dispatched first-expiring-first show the validity date.
        const bool validade = ctx.row->Value(QStringLiteral("HABILITA_PEPS")).toInt() == 2;
        resumoData.titulo->SetCaption(validade ? QStringLiteral("Data Validade") : QStringLiteral("Data Produção"));
        resumoData.producao->SetEnabled(!validade);
        resumoData.validade->SetEnabled(validade);
        const bool porData = f.habilitaPEPS >= 1 && f.pedidoExpedido == 0;
        data::Query* resumo = porData ? f.Q_ResumoDataProducao : f.Q_ResumoLocalEmbarque;
        resumo->Close();
        resumo->ParamByName(u"LOCAL_EMBARQUE").SetAsInteger(ctx.row->Value(QStringLiteral("LOCAL_EMBARQUE")).toInt());
        resumo->ParamByName(u"SEQUENCIAL_ROMANEIO")
            .SetAsInteger(ctx.row->Value(QStringLiteral("SEQUENCIAL_ROMANEIO")).toInt());
        resumo->ParamByName(u"TIPO_EMBALAGEM").SetAsString(ctx.row->Value(QStringLiteral("TIPO_EMBALAGEM")).toString());
        resumo->ParamByName(u"ORDENAR_CODIGO").SetAsInteger(f.chkOrdenarResumo->Checked() ? 1 : 0);
        resumo->Open();
        resumoData.sub->SetVisible(porData);
        resumoLocal.SetVisible(!porData);
        return true;
    };
}

} // namespace

void TF_Rel_Expedicao::MontaRelatorio()
{
    relatorio_ = std::make_unique<report::Report>();
    report::Report& r = *relatorio_;
    r.SetTitle(QStringLiteral("Romaneio para Carregamento"));
    r.Page().paper = report::PaperSize::A4();
    r.Page().margins = report::Margins{6.35, 6.35, 6.35, 6.35};
    linhas_ = std::make_unique<report::DataSetRows>(*Q_Relatorio);
    linhasLocal_ = std::make_unique<report::DataSetRows>(*Q_ResumoLocalEmbarque);
    linhasDataProducao_ = std::make_unique<report::DataSetRows>(*Q_ResumoDataProducao);
    linhasAbate_ = std::make_unique<report::DataSetRows>(*Q_ResumoAbate);
    r.SetDataSource(linhas_.get());

    const Cabecalho cabecalho = MontaCabecalhoPagina(*this, r);
    const Grupos g = MontaGrupos(r);
    const Titulos titulos = MontaCabecalhoLocal(*g.local, g.primeiroTipo);
    MontaCabecalhoEmbalagem(*g.embalagem);
    MontaCabecalhoPedido(*this, *g.pedido);
    auto posiciona = MontaDetalhe(r, titulos);
    ContaLotesDoRomaneio(*this, *g.romaneio);
    Band& notaDias = MontaRodapeRomaneio(*this, r, *g.romaneio, *linhasAbate_);
    Label& usuario = MontaRodapePagina(r);
    PreparaImpressao(*this, r, cabecalho, std::move(posiciona), notaDias, usuario);

    auto invoiceAtual = std::make_shared<Invoice>();
    report::SubReport& resumoLocal = MontaResumoLocal(*this, *g.embalagem, *linhasLocal_, invoiceAtual);
    const ResumoData resumoData = MontaResumoDataProducao(*this, *g.embalagem, *linhasDataProducao_, invoiceAtual);
    EscolheResumo(*this, *g.embalagem, resumoLocal, resumoData, invoiceAtual);
}

} // namespace ne::printing
