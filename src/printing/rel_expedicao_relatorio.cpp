// The layout of the loading report and its handlers.
#include "printing/rel_expedicao.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "platform/data/query.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/report.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"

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

    // ---- page header: the company, the period and the options printed.
    Band& cabecalho = r.AddBand(BandKind::PageHeader, QStringLiteral("ppHeaderBand1"), 26);
    Pincel c(cabecalho);
    auto& logo = c.Add<report::ImageItem>(QStringLiteral("ppImage1"), QRectF(0, 0, 30, 13));
    logo.SetKeepAspect(true);
    c.Rotulo(QStringLiteral("Empresa:"), 32, 1, 17);
    Label& empresa = c.Rotulo({}, 50, 1, 120, false);
    c.Rotulo(QStringLiteral("Data:"), 32, 6.5, 17);
    Label& periodo = c.Rotulo({}, 50, 6.5, 80, false);
    c.Rotulo(QStringLiteral("VEN082"), 172, 1, 25).SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    struct Opcao {
        ui::CheckBox* caixa;
        double x, y;
    };
    std::vector<std::pair<report::CheckBox*, ui::CheckBox*>> opcoes;
    for (const Opcao& o : {Opcao{CheckBox1, 0, 14}, Opcao{CheckBox2, 66, 14}, Opcao{cbxResumoLinha, 132, 14},
                           Opcao{chkOrdenarResumo, 0, 19.5}, Opcao{chkPreferenciasLinha, 66, 19.5},
                           Opcao{CHK_ImprimirPorPedido, 132, 19.5}}) {
        auto& caixa = c.Add<report::CheckBox>(QStringLiteral("ppCheckBox_") + o.caixa->objectName(),
                                              QRectF(o.x, o.y + 0.5, 3.5, 3.5));
        Label& legenda = c.Rotulo(o.caixa->Caption(), o.x + 4.5, o.y, 61, false);
        legenda.SetFont(Fonte(7));
        opcoes.emplace_back(&caixa, o.caixa);
    }
    c.Add<report::Shape>(QStringLiteral("ppLine1"), QRectF(0, 25, kLargura, 0.5), report::Shape::Kind::HorizontalLine);

    // ---- groups: load list, loading place, packing type, order.
    report::Group& gRomaneio = r.AddGroup(
        QStringLiteral("ppGroup1"), [](const report::RowSource& l) { return l.Value(QStringLiteral("SEQUENCIAL_ROMANEIO")); },
        0, 0);
    report::Group& gLocal = r.AddGroup(
        QStringLiteral("ppGroup2"), [](const report::RowSource& l) { return l.Value(QStringLiteral("LOCAL_EMBARQUE")); }, 44,
        0);
    report::Group& gEmbalagem = r.AddGroup(
        QStringLiteral("ppGroup3"), [](const report::RowSource& l) { return l.Value(QStringLiteral("TIPO_EMBALAGEM")); }, 6,
        0);
    report::Group& gPedido = r.AddGroup(
        QStringLiteral("ppGroup4"), [](const report::RowSource& l) { return l.Value(QStringLiteral("SEQUENCIAL_PEDIDO")); },
        11, 0);
    gLocal.header->SetForceNewPage(true);
    // Each packing type after the first of a loading place starts a page of
    // its own; the first one follows the loading place's header.
    auto primeiroTipo = std::make_shared<bool>(true);
    gEmbalagem.header->OnBeforePrint = [primeiroTipo](Band& banda, const PrintContext&) {
        banda.SetForceNewPage(!*primeiroTipo);
        *primeiroTipo = false;
        return true;
    };

    // Loading-place header: the load list, its invoice data, the headings.
    Pincel h(*gLocal.header);
    Label& titulo = h.Rotulo(QStringLiteral("Expedição - Romaneio:"), 0, 0, 62);
    titulo.SetFont(Fonte(14, true));
    titulo.SetRect(QRectF(0, 0, 62, 7));
    DataField& tituloNumero = h.Campo("SEQUENCIAL_ROMANEIO", 63, 0, 40);
    tituloNumero.SetFont(Fonte(14, true));
    tituloNumero.SetRect(QRectF(63, 0, 40, 7));
    h.Rotulo(QStringLiteral("Romaneio:"), 0, 8, 17);
    h.Campo("SEQUENCIAL_ROMANEIO", 18, 8, 22);
    h.Rotulo(QStringLiteral("Agente:"), 42, 8, 13);
    h.Campo("AGENTE", 56, 8, 141);
    h.Rotulo(QStringLiteral("Data:"), 0, 13, 17);
    h.Campo("DATA", 18, 13, 22);
    h.Rotulo(QStringLiteral("Pedidos:"), 42, 13, 15);
    h.Campo("PEDIDO", 58, 13, 12);
    h.Rotulo(QStringLiteral("Cidade:"), 72, 13, 13);
    h.Campo("CIDADE_AGENTE", 86, 13, 45);
    h.Rotulo(QStringLiteral("UF:"), 132, 13, 7);
    h.Campo("UF_AGENTE", 140, 13, 8);
    h.Rotulo(QStringLiteral("Placa:"), 150, 13, 11);
    h.Campo("PLACA_VEICULO", 162, 13, 20);
    h.Campo("UF_PLACA", 183, 13, 10);
    auto& invoice = h.Add<report::Region>(QStringLiteral("ppRegionInvoice"), QRectF(0, 18, kLargura, 5));
    Pincel hi(invoice);
    hi.Rotulo(QStringLiteral("Invoice:"), 0, 0, 17);
    hi.Campo("NUMERO_INVOICE", 18, 0, 40);
    hi.Rotulo(QStringLiteral("Ordem Venda:"), 62, 0, 23);
    hi.Campo("ID_ORDEM_VENDA", 86, 0, 20);
    hi.Rotulo(QStringLiteral("Container:"), 110, 0, 19);
    hi.Campo("NUMERO_CONTAINER", 130, 0, 50);
    Label& rotuloObservacao = h.Rotulo(QStringLiteral("Observação:"), 0, 23.5, 21);
    DataField& observacao = h.Campo("OBSERVACOES", 22, 23.5, 175);
    DataField& local = h.Campo("LOCAL_EMBARQUE_DEF", 0, 29, 90);
    local.SetBold(true);
    h.Rotulo(QStringLiteral("Produto"), 0, 35, 14);
    Label& hDescricao = h.Rotulo(QStringLiteral("Descrição"), 15, 35, 60);
    Label& hQtde = h.Rotulo(QStringLiteral("Qtde."), 0, 35, 22);
    hQtde.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label& hUnd = h.Rotulo(QStringLiteral("Und"), 0, 35, 9);
    Label& hEmbarque = h.Rotulo(QStringLiteral("Embarque"), 0, 35, 22);
    Label& hDias = h.Rotulo(QStringLiteral("Dias*"), 0, 35, 12);
    Label& hSif = h.Rotulo(QStringLiteral("SIF ñ Permitidos"), 0, 35, 35);
    h.Add<report::Shape>(QStringLiteral("ppLine2"), QRectF(0, 40, kLargura, 0.5), report::Shape::Kind::HorizontalLine);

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

    Pincel e(*gEmbalagem.header);
    e.Rotulo(QStringLiteral("Tipo Embalagem:"), 0, 1, 28);
    e.Campo("TIPO_EMBALAGEM", 29, 1, 80);

    Pincel p(*gPedido.header);
    p.Rotulo(QStringLiteral("Ordem Carregamento:"), 0, 1, 35);
    p.Campo("DESCRICAO_ORDEM_CARREGAMENTO", 36, 1, 30).SetBold(true);
    p.Rotulo(QStringLiteral("Cliente:"), 68, 1, 14);
    p.Campo("NOME_FANTASIA_CLIENTE", 83, 1, 70);
    p.Rotulo(QStringLiteral("Cidade:"), 155, 1, 13);
    p.Campo("CIDADE", 169, 1, 28);
    p.Rotulo(QStringLiteral("Pedido:"), 0, 6, 14);
    p.Campo("SEQUENCIAL_PEDIDO", 15, 6, 20);
    Label& rotuloNota = p.Rotulo(QStringLiteral("Nota Fiscal:"), 38, 6, 21);
    DataField& nota = p.Campo("MAIOR_NOTA", 60, 6, 20);
    Label& rotuloObs = p.Rotulo(QStringLiteral("Obs:"), 84, 6, 9);
    DataField& obsPedido = p.Campo("OBS_PEDIDO", 94, 6, 103);
    gPedido.header->OnBeforePrint = [this, &rotuloNota, &nota, &rotuloObs, &obsPedido](Band&, const PrintContext& ctx) {
        const bool temNota = Valor(*ctx.row, "MAIOR_NOTA") > 0;
        rotuloNota.SetEnabled(temNota);
        nota.SetEnabled(temNota);
        const bool porPedido = CHK_ImprimirPorPedido->Checked() &&
                               !ctx.row->DisplayText(QStringLiteral("OBS_PEDIDO")).trimmed().isEmpty();
        rotuloObs.SetEnabled(porPedido);
        obsPedido.SetEnabled(porPedido);
        return true;
    };

    // ---- detail: one line per order item.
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
    DataField& campanha = d.Campo("ID_CAMPANHA_FIFO", 0, 0.25, 30);

    // The columns of the item lines: the line's preferences take room from
    // the description.
    struct Coluna {
        ReportItem* titulo;
        ReportItem* campo;
        double largura;
    };
    const std::vector<Coluna> colunas = {{&hQtde, &quantidade, 22}, {&hUnd, &unidade, 9}, {&hEmbarque, &embarque, 22},
                                         {&hDias, &dias, 12},       {&hSif, &sif, 35}};
    const auto posiciona = [colunas, &hDescricao, &descricao, &campanha, &hDias, &hSif](bool preferencias) {
        const double largura = (preferencias ? 172 : 264) * kPixelMm;
        hDescricao.SetRect(QRectF(15, 35, largura, 4.5));
        descricao.SetRect(QRectF(15, 0.25, largura, 4.5));
        double x = 15 + largura + 1;
        for (const Coluna& c : colunas) {
            const bool mostra = preferencias || (c.titulo != &hDias && c.titulo != &hSif);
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

    // Each load list counts its own batch rows: one that left with batches
    // prints the loading-place summary, one without them the summary by
    // production date (when some line dispatches first-in-first-out).
    gRomaneio.header->OnBeforePrint = [this](Band&, const PrintContext& ctx) {
        auto lotes = core::ConsultaDataBase(QStringLiteral(
            "SELECT COUNT(*) N FROM VORNA_VEN.ITEM_PEDIDO_LOTE L "
            "JOIN VORNA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO "
            "JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO"));
        lotes->ParamByName(u"ROMANEIO").SetAsInteger(ctx.row->Value(QStringLiteral("SEQUENCIAL_ROMANEIO")).toInt());
        lotes->Open();
        pedidoExpedido = int(lotes->FieldByName(u"N").AsInteger());
        return true;
    };

    // ---- load-list footer: the slaughter batches and the days note.
    report::SubReport& abate = gRomaneio.footer->AddSubReport(QStringLiteral("ppSubReportAbate"));
    abate.SetDataSource(linhasAbate_.get());
    Band& aTitulo = abate.AddBand(BandKind::Title, QStringLiteral("ppTitleAbate"), 6);
    Pincel at(aTitulo);
    at.Rotulo(QStringLiteral("Fecha Prod."), 0, 1, 25);
    at.Rotulo(QStringLiteral("Lote"), 27, 1, 30);
    at.Rotulo(QStringLiteral("Fecha Faena"), 60, 1, 25);
    at.Rotulo(QStringLiteral("Origem"), 88, 1, 60);
    Pincel ad(abate.AddBand(BandKind::Detail, QStringLiteral("ppDetailAbate"), 5));
    ad.Campo("DATA_PRODUCAO", 0, 0.25, 25, kDataMascara);
    ad.Campo("NUMERO_LOTE", 27, 0.25, 30);
    ad.Campo("DATA_ABATE", 60, 0.25, 25, kDataMascara);
    ad.Campo("ORIGEM", 88, 0.25, 80);
    Pincel as(abate.AddBand(BandKind::Summary, QStringLiteral("ppSummaryAbate"), 6));
    as.Rotulo(QStringLiteral("Fecha vencimiento desde:."), 0, 1, 42);
    as.Campo("MENOR_DATA_VALIDADE", 43, 1, 22, kDataMascara);
    as.Rotulo(QStringLiteral("hasta:"), 67, 1, 11);
    as.Campo("MAIOR_DATA_VALIDADE", 79, 1, 22, kDataMascara);
    Band& notaDias = r.AddChildBand(QStringLiteral("ppChildDias"), 6, gRomaneio.footer);
    Pincel nd(notaDias);
    nd.Rotulo(QStringLiteral("*Dias Máximo Produção"), 0, 1, 60, false);
    gRomaneio.footer->OnBeforePrint = [this, &abate](Band&, const PrintContext& ctx) {
        Q_ResumoAbate->Close();
        Q_ResumoAbate->ParamByName(u"SEQ_ROMANEIO").SetAsInteger(ctx.row->Value(QStringLiteral("SEQUENCIAL_ROMANEIO")).toInt());
        Q_ResumoAbate->Open();
        abate.SetVisible(core::LeConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toInt() == 5860);
        return true;
    };

    // ---- page footer.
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

    r.OnBeforePrint = [this, &usuario, &logo, &empresa, &periodo, opcoes, posiciona, &notaDias](report::Report&) {
        usuario.SetCaption(QStringLiteral("Usuário: ") + core::UsuarioAtual());
        if (logo.Enabled() && !logo.HasImage()) {
            try {
                if (const auto imagem = core::LogotipoEmpresa())
                    logo.SetImage(*imagem);
            } catch (const std::exception&) {
                // A logo that cannot be read leaves the header without it.
            }
        }
        auto linhas = core::ConsultaDataBase(QStringLiteral(
            "SELECT COUNT(*) N FROM VORNA_VEN.LINHA WHERE NVL(HABILITA_PEPS, 0) IN (1, 2)"));
        linhas->Open();
        habilitaPEPS = int(linhas->FieldByName(u"N").AsInteger());
        const bool preferencias = chkPreferenciasLinha->Checked();
        posiciona(preferencias);
        notaDias.SetEnabled(preferencias);
        empresa.SetCaption(combo_empresas->Text());
        periodo.SetCaption(AdrockDateTimeEdit1->Date().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" a ") +
                           AdrockDateTimeEdit2->Date().toString(QStringLiteral("dd/MM/yyyy")));
        for (const auto& [impressa, caixa] : opcoes)
            impressa->SetChecked(caixa->Checked());
    };

    // ---- packing-type footer: the product summary of the loading place.
    const QString tituloResumo = QStringLiteral("Resumo por Produto - Tipo Embalagem");
    struct Rodape {
        Label* invoice;
        Label* ordem;
        Label* container;
        report::Region* regiao;
        DataField* observacao;
    };
    // The summary band of either product summary: its totals, the invoice
    // data of the current item row and the load list's observation.
    // The invoice data of the packing type's last item row, for the summaries.
    struct Invoice {
        QString numero, ordem, container;
    };
    auto invoiceAtual = std::make_shared<Invoice>();
    const auto sumario = [this, invoiceAtual](report::SubReport& sub, std::shared_ptr<Soma> soma, double xQtde,
                                              double xPeso) {
        auto rodape = std::make_shared<Rodape>();
        Band& banda = sub.AddBand(BandKind::Summary, sub.Name() + QStringLiteral("Summary"), 20);
        Pincel s(banda);
        s.Rotulo(QStringLiteral("Total - Tipo Embalagem:"), 0, 1, 45);
        Label& q = s.Valor(xQtde, 1, 25);
        Label& w = s.Valor(xPeso, 1, 28);
        auto& regiao = s.Add<report::Region>(sub.Name() + QStringLiteral("Invoice"), QRectF(0, 6, kLargura, 5));
        Pincel ri(regiao);
        ri.Rotulo(QStringLiteral("Invoice:"), 0, 0, 17);
        rodape->invoice = &ri.Rotulo({}, 18, 0, 40, false);
        ri.Rotulo(QStringLiteral("Ordem Venda:"), 62, 0, 23);
        rodape->ordem = &ri.Rotulo({}, 86, 0, 20, false);
        ri.Rotulo(QStringLiteral("Container:"), 110, 0, 19);
        rodape->container = &ri.Rotulo({}, 130, 0, 50, false);
        rodape->regiao = &regiao;
        rodape->observacao = &s.Campo("OBSERVACAO", 0, 12, kLargura);
        rodape->observacao->SetStretch(true);
        banda.OnBeforePrint = [this, soma, &q, &w, rodape, invoiceAtual](Band&, const PrintContext&) {
            q.SetCaption(Numero(soma->quantidade, kQuantidade));
            w.SetCaption(Numero(soma->peso, kPeso));
            const bool comInvoice = !invoiceAtual->numero.isEmpty();
            rodape->regiao->SetEnabled(comInvoice);
            rodape->invoice->SetCaption(invoiceAtual->numero);
            rodape->ordem->SetCaption(invoiceAtual->ordem);
            rodape->container->SetCaption(invoiceAtual->container);
            rodape->observacao->SetRect(QRectF(0, comInvoice ? 12 : 6.5, kLargura, 4.5));
            rodape->observacao->SetEnabled(!CHK_ImprimirPorPedido->Checked());
            return true;
        };
    };

    auto somaLocal = std::make_shared<Soma>();
    report::SubReport& resumoLocal = gEmbalagem.footer->AddSubReport(QStringLiteral("ppSubReportLocal"));
    resumoLocal.SetDataSource(linhasLocal_.get());
    {
        Pincel t(resumoLocal.AddBand(BandKind::Title, QStringLiteral("ppTitleLocal"), 7));
        t.Rotulo(tituloResumo, 0, 1.5, 120).SetFont(Fonte(10, true));
        report::Group& gTipo = resumoLocal.AddGroup(
            QStringLiteral("ppGroupTipoLocal"),
            [](const report::RowSource& l) { return l.Value(QStringLiteral("TIPO_RESUMO")); }, 10, 6);
        Pincel gh(*gTipo.header);
        gh.Campo("TIPO_RESUMO", 0, 0.5, 40).SetBold(true);
        gh.Rotulo(QStringLiteral("Produto"), 0, 5, 14);
        gh.Rotulo(QStringLiteral("Descrição"), 15, 5, 90);
        gh.Rotulo(QStringLiteral("Total (Unidades)"), 106, 5, 30).SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gh.Rotulo(QStringLiteral("Total (Quilos)"), 140, 5, 30).SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Pincel gf(*gTipo.footer);
        gf.Rotulo(QStringLiteral("Total:"), 80, 0.5, 20);
        gf.Numero("QUANTIDADE_ACUMULADA", 106, 0.5, 30, kQuantidade);
        gf.Numero("PESO_ACUMULADO", 140, 0.5, 30, kPeso);
        Band& linha = resumoLocal.AddBand(BandKind::Detail, QStringLiteral("ppDetailLocal"), 4.5);
        Pincel l(linha);
        l.Campo("CODIGO_PRODUTO", 0, 0, 14);
        l.Campo("DESCRICAO_PRODUTO", 15, 0, 90);
        l.Numero("QUANTIDADE", 106, 0, 30, kQuantidade);
        l.Numero("PESO", 140, 0, 30, kPeso);
        linha.OnAfterPrint = [somaLocal](Band&, const PrintContext& ctx) {
            somaLocal->quantidade += Valor(*ctx.row, "QUANTIDADE");
            somaLocal->peso += Valor(*ctx.row, "PESO");
        };
        resumoLocal.OnBeforePrint = [somaLocal](report::Report&) { somaLocal->Zera(); };
        sumario(resumoLocal, somaLocal, 106, 140);
    }

    auto somaData = std::make_shared<Soma>();
    auto somaTipoData = std::make_shared<Soma>();
    auto somaProduto = std::make_shared<Soma>();
    report::SubReport& resumoData = gEmbalagem.footer->AddSubReport(QStringLiteral("ppSubReportDataProducao"));
    resumoData.SetDataSource(linhasDataProducao_.get());
    Label* tituloData = nullptr;
    DataField* campoProducao = nullptr;
    DataField* campoValidade = nullptr;
    {
        Pincel t(resumoData.AddBand(BandKind::Title, QStringLiteral("ppTitleDataProducao"), 7));
        t.Rotulo(tituloResumo, 0, 1.5, 120).SetFont(Fonte(10, true));
        report::Group& gConservacao = resumoData.AddGroup(
            QStringLiteral("ppGroupConservacao"),
            [](const report::RowSource& l) { return l.Value(QStringLiteral("DESCRICAO_TIPO_CONSERVACAO")); }, 5, 0);
        gConservacao.keepTogether = true;
        Pincel gc(*gConservacao.header);
        gc.Rotulo(QStringLiteral("Tipo Conservação:"), 0, 0.5, 30);
        gc.Campo("DESCRICAO_TIPO_CONSERVACAO", 31, 0.5, 60);
        report::Group& gTipo = resumoData.AddGroup(
            QStringLiteral("ppGroupTipoData"),
            [](const report::RowSource& l) { return l.Value(QStringLiteral("TIPO_RESUMO")); }, 10, 6);
        Pincel gh(*gTipo.header);
        gh.Campo("TIPO_RESUMO", 0, 0.5, 40).SetBold(true);
        gh.Rotulo(QStringLiteral("Produto"), 0, 5, 14);
        gh.Rotulo(QStringLiteral("Descrição"), 15, 5, 80);
        gh.Rotulo(QStringLiteral("Quantidade (Un)"), 96, 5, 30).SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gh.Rotulo(QStringLiteral("Total (Kg)"), 128, 5, 30).SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tituloData = &gh.Rotulo(QStringLiteral("Data Produção"), 162, 5, 30);
        Pincel gf(*gTipo.footer);
        gf.Rotulo(QStringLiteral("Total Geral:"), 70, 0.5, 24);
        Label& tq = gf.Valor(96, 0.5, 30);
        Label& tw = gf.Valor(128, 0.5, 30);
        gTipo.header->OnAfterPrint = [somaTipoData](Band&, const PrintContext&) { somaTipoData->Zera(); };
        gTipo.footer->OnBeforePrint = [somaTipoData, &tq, &tw](Band&, const PrintContext&) {
            tq.SetCaption(Numero(somaTipoData->quantidade, kQuantidade));
            tw.SetCaption(Numero(somaTipoData->peso, kPeso));
            return true;
        };
        report::Group& gProduto = resumoData.AddGroup(
            QStringLiteral("ppGroupProduto"),
            [](const report::RowSource& l) { return l.Value(QStringLiteral("CODIGO_PRODUTO")); }, 0, 5);
        Pincel pf(*gProduto.footer);
        pf.Rotulo(QStringLiteral("Total:"), 80, 0.25, 14);
        Label& pq = pf.Valor(96, 0.25, 30);
        Label& pw = pf.Valor(128, 0.25, 30);
        gProduto.footer->OnBeforePrint = [somaProduto, &pq, &pw](Band&, const PrintContext&) {
            pq.SetCaption(Numero(somaProduto->quantidade, kQuantidade));
            pw.SetCaption(Numero(somaProduto->peso, kPeso));
            somaProduto->Zera();
            return true;
        };
        Band& linha = resumoData.AddBand(BandKind::Detail, QStringLiteral("ppDetailDataProducao"), 4.5);
        Pincel l(linha);
        l.Campo("CODIGO_PRODUTO", 0, 0, 14);
        l.Campo("DESCRICAO_PRODUTO", 15, 0, 80);
        l.Numero("TOTAL_CAIXAS", 96, 0, 30, kQuantidade);
        l.Numero("PESO_DATA_PRODUCAO", 128, 0, 30, kPeso);
        campoProducao = &l.Campo("DATA_PRODUCAO", 162, 0, 30, kDataMascara);
        campoValidade = &l.Campo("DATA_VALIDADE", 162, 0, 30, kDataMascara);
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
        sumario(resumoData, somaData, 96, 128);
    }

    gEmbalagem.footer->OnBeforePrint = [this, &resumoLocal, &resumoData, tituloData, campoProducao, campoValidade,
                                        invoiceAtual](Band&, const PrintContext& ctx) {
        *invoiceAtual = {ctx.row->DisplayText(QStringLiteral("NUMERO_INVOICE")),
                         ctx.row->DisplayText(QStringLiteral("ID_ORDEM_VENDA")),
                         ctx.row->DisplayText(QStringLiteral("NUMERO_CONTAINER"))};
        // Lines dispatched first-expiring-first show the validity date.
        const bool validade = ctx.row->Value(QStringLiteral("HABILITA_PEPS")).toInt() == 2;
        tituloData->SetCaption(validade ? QStringLiteral("Data Validade") : QStringLiteral("Data Produção"));
        campoProducao->SetEnabled(!validade);
        campoValidade->SetEnabled(validade);
        const bool porData = habilitaPEPS >= 1 && pedidoExpedido == 0;
        data::Query* resumo = porData ? Q_ResumoDataProducao : Q_ResumoLocalEmbarque;
        resumo->Close();
        resumo->ParamByName(u"LOCAL_EMBARQUE").SetAsInteger(ctx.row->Value(QStringLiteral("LOCAL_EMBARQUE")).toInt());
        resumo->ParamByName(u"SEQUENCIAL_ROMANEIO")
            .SetAsInteger(ctx.row->Value(QStringLiteral("SEQUENCIAL_ROMANEIO")).toInt());
        resumo->ParamByName(u"TIPO_EMBALAGEM").SetAsString(ctx.row->Value(QStringLiteral("TIPO_EMBALAGEM")).toString());
        resumo->ParamByName(u"ORDENAR_CODIGO").SetAsInteger(chkOrdenarResumo->Checked() ? 1 : 0);
        resumo->Open();
        resumoData.SetVisible(porData);
        resumoLocal.SetVisible(!porData);
        return true;
    };
}

} // namespace ne::printing
