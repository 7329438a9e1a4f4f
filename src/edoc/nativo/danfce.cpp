#include "edoc/nativo/danfce.h"

#include "edoc/danfe.h"
#include "platform/net/xml_nodes.h"
#include "platform/report/exports.h"
#include "platform/report/printing.h"
#include "platform/report/page_sink.h"
#include "platform/report/report.h"
#include "platform/report/row_source.h"

#include <QDateTime>
#include <QLocale>
#include <QPainter>

#include <pugixml.hpp>
#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace ne::edoc::nativo {
namespace {

using report::Band;
using report::BandKind;
namespace xml = net::xml;

// The strip: 80 mm paper, 72 mm printed.
constexpr double kLargura = 72;

QString Valor(const QString& texto, int casas = 2)
{
    if (texto.isEmpty())
        return {};
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(texto.toDouble(), 'f', casas);
}

QString Valor(const pugi::xml_node& no, int casas = 2)
{
    return Valor(xml::Text(no), casas);
}

QString Documento(const pugi::xml_node& parte)
{
    const QString cnpj = xml::Text(xml::Child(parte, "CNPJ"));
    if (cnpj.size() == 14)
        return QStringLiteral("CNPJ: %1.%2.%3/%4-%5")
            .arg(cnpj.mid(0, 2), cnpj.mid(2, 3), cnpj.mid(5, 3), cnpj.mid(8, 4), cnpj.mid(12, 2));
    const QString cpf = xml::Text(xml::Child(parte, "CPF"));
    if (cpf.size() == 11)
        return QStringLiteral("CPF: %1.%2.%3-%4").arg(cpf.mid(0, 3), cpf.mid(3, 3), cpf.mid(6, 3), cpf.mid(9, 2));
    const QString estrangeiro = xml::Text(xml::Child(parte, "idEstrangeiro"));
    return estrangeiro.isEmpty() ? QString() : QStringLiteral("Id. estrangeiro: ") + estrangeiro;
}

QString Endereco(const pugi::xml_node& e)
{
    QStringList partes;
    for (const char* campo : {"xLgr", "nro", "xCpl", "xBairro"})
        if (!xml::Text(xml::Child(e, campo)).isEmpty())
            partes << xml::Text(xml::Child(e, campo));
    QString endereco = partes.join(QStringLiteral(", "));
    if (!xml::Text(xml::Child(e, "xMun")).isEmpty())
        endereco += QStringLiteral(" - ") + xml::Text(xml::Child(e, "xMun")) + u'/' + xml::Text(xml::Child(e, "UF"));
    return endereco;
}

QString DataHora(const QString& iso)
{
    const QDateTime dt = QDateTime::fromString(iso.left(19), Qt::ISODate);
    return dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : iso;
}

// The payment's name as the receipt shows it.
QString FormaDePagamento(const QString& tPag)
{
    static const QHash<QString, QString> nomes{
        {"01", "Dinheiro"},          {"02", "Cheque"},           {"03", "Cartão de Crédito"},
        {"04", "Cartão de Débito"},  {"05", "Crédito Loja"},     {"10", "Vale Alimentação"},
        {"11", "Vale Refeição"},     {"12", "Vale Presente"},    {"13", "Vale Combustível"},
        {"15", "Boleto Bancário"},   {"16", "Depósito Bancário"}, {"17", "PIX"},
        {"18", "Transferência"},     {"19", "Programa de fidelidade"}, {"90", "Sem pagamento"},
        {"99", "Outros"}};
    return nomes.value(tPag, QStringLiteral("Outros"));
}

// The QR code's modules drawn square in the middle of the box.
report::CustomDraw DesenhoQrCode(const QString& texto)
{
    const QByteArray bytes = texto.toUtf8();
    std::shared_ptr<QRcode> codigo(QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!codigo)
        throw EImpressaoDocumento("Não foi possível gerar o QR Code da NFC-e.");
    return [codigo](QPainter& pintor, const QRectF& caixa) {
        const double lado = std::min(caixa.width(), caixa.height());
        const double modulo = lado / codigo->width;
        const QPointF origem(caixa.center().x() - lado / 2, caixa.top());
        pintor.save();
        pintor.setPen(Qt::NoPen);
        pintor.setBrush(Qt::black);
        for (int y = 0; y < codigo->width; ++y)
            for (int x = 0; x < codigo->width; ++x)
                if (codigo->data[y * codigo->width + x] & 1)
                    pintor.drawRect(QRectF(origem.x() + x * modulo, origem.y() + y * modulo, modulo, modulo));
        pintor.restore();
    };
}

// Lines of text one under the other, centred or not, in a band of their height.
class Coluna {
public:
    explicit Coluna(Band& band) : band_(band) {}
    report::Label& Linha(const QString& texto, double pontos, bool negrito = false,
                         Qt::Alignment alinhamento = Qt::AlignHCenter, double altura = 0)
    {
        const double h = altura > 0 ? altura : pontos * 0.5 + 0.6;
        auto& label = band_.Add<report::Label>(Nome(), QRectF(0, y_, kLargura, h), texto);
        label.SetFont(report::ReportFont(pontos, negrito));
        label.SetAlignment(alinhamento | Qt::AlignVCenter);
        label.SetWordWrap(altura > 0);
        y_ += h;
        return label;
    }
    // A caption on the left and its value on the right, on one line.
    void Par(const QString& titulo, const QString& valor, bool negrito = false)
    {
        auto& esquerda = band_.Add<report::Label>(Nome(), QRectF(0, y_, kLargura * 0.7, 3.6), titulo);
        esquerda.SetFont(report::ReportFont(7, negrito));
        auto& direita = band_.Add<report::Label>(Nome(), QRectF(kLargura * 0.7, y_, kLargura * 0.3, 3.6), valor);
        direita.SetFont(report::ReportFont(7, negrito));
        direita.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
        y_ += 3.6;
    }
    void Traco()
    {
        band_.Add<report::Shape>(Nome(), QRectF(0, y_ + 0.8, kLargura, 0), report::Shape::Kind::HorizontalLine)
            .SetPen(0.2);
        y_ += 1.6;
    }
    void Espaco(double mm) { y_ += mm; }
    void Desenho(double altura, report::CustomDraw desenho)
    {
        band_.Add<report::CustomItem>(Nome(), QRectF(0, y_, kLargura, altura),
                                      [desenho](const report::PrintContext&) { return desenho; });
        y_ += altura;
    }
    double Altura() const { return y_; }

private:
    QString Nome() { return QStringLiteral("%1_%2").arg(band_.Name()).arg(++contador_); }
    Band& band_;
    double y_ = 0;
    int contador_ = 0;
};

struct Cupom {
    pugi::xml_document doc;
    pugi::xml_node nfe;
    pugi::xml_node inf;
    pugi::xml_node prot;
};

void LeCupom(Cupom& c, const QByteArray& xml)
{
    const QByteArray semBom = xml.startsWith("\xEF\xBB\xBF") ? xml.mid(3) : xml;
    if (c.doc.load_buffer(semBom.constData(), size_t(semBom.size()))) {
        const pugi::xml_node raiz = c.doc.document_element();
        c.nfe = std::strcmp(xml::LocalName(raiz), "nfeProc") == 0 ? xml::Child(raiz, "NFe")
                : std::strcmp(xml::LocalName(raiz), "NFe") == 0   ? raiz
                                                             : pugi::xml_node();
        c.inf = xml::Child(c.nfe, "infNFe");
        c.prot = xml::Path(raiz, {"protNFe", "infProt"});
    }
    if (!c.inf || xml::Text(xml::Path(c.inf, {"ide", "mod"})) != u"65")
        throw EImpressaoDocumento("O XML não é uma NFC-e.");
}

// The issuer's name, documents and address over the receipt's title.
void DesenhaEmitente(report::Report& relatorio, const pugi::xml_node& emitente)
{
    Band& titulo = relatorio.AddBand(BandKind::Title, QStringLiteral("Emitente"), 1);
    Coluna e(titulo);
    e.Linha(xml::Text(xml::Child(emitente, "xNome")), 9, true, Qt::AlignHCenter, 8).SetWordWrap(true);
    e.Linha(Documento(emitente) + QStringLiteral("   IE: ") + xml::Text(xml::Child(emitente, "IE")), 7);
    e.Linha(Endereco(xml::Child(emitente, "enderEmit")), 7, false, Qt::AlignHCenter, 7);
    e.Traco();
    e.Linha(QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"), 7, true, Qt::AlignHCenter, 6);
    e.Traco();
    titulo.SetHeight(e.Altura());
}

// Each item in two parts: its code and description, the description
// wrapping onto as many lines as it needs (the homologation name of the
// first item is longer than the strip), then a line of its numbers.
void DesenhaColunasDosItens(report::Report& relatorio)
{
    Band& cabecalho = relatorio.AddBand(BandKind::ColumnHeader, QStringLiteral("CabecalhoItens"), 7.2);
    Band& detalhe = relatorio.AddBand(BandKind::Detail, QStringLiteral("Item"), 3.6);
    Band& valores = relatorio.AddChildBand(QStringLiteral("ItemValores"), 3.4, &detalhe);
    struct Campo {
        const char* campo;
        const char* titulo;
        double x, largura, y;
        Qt::Alignment alinhamento;
    };
    const Campo campos[] = {{"CODIGO", "CÓDIGO", 0, 14, 0, Qt::AlignLeft},
                            {"DESCRICAO", "DESCRIÇÃO", 14, kLargura - 14, 0, Qt::AlignLeft},
                            {"QTDE", "QTDE", 14, 16, 3.4, Qt::AlignRight},
                            {"UN", "UN", 30, 8, 3.4, Qt::AlignCenter},
                            {"VUNIT", "VL UNIT", 38, 16, 3.4, Qt::AlignRight},
                            {"VTOTAL", "VL TOTAL", 54, kLargura - 54, 3.4, Qt::AlignRight}};
    for (const Campo& k : campos) {
        auto& titulo = cabecalho.Add<report::Label>(QStringLiteral("Titulo_%1").arg(QLatin1String(k.campo)),
                                                    QRectF(k.x, k.y, k.largura, 3.4), QString::fromUtf8(k.titulo));
        titulo.SetFont(report::ReportFont(6, true));
        titulo.SetAlignment(k.alinhamento | Qt::AlignVCenter);
        const bool numero = k.y > 0;
        auto& campo = (numero ? valores : detalhe)
                          .Add<report::DataField>(QStringLiteral("Item_%1").arg(QLatin1String(k.campo)),
                                                  QRectF(k.x, 0, k.largura, 3.4), QString::fromLatin1(k.campo));
        campo.SetFont(report::ReportFont(6.5));
        campo.SetAlignment(k.alinhamento | (numero ? Qt::AlignVCenter : Qt::AlignTop));
        if (QByteArray(k.campo) == "DESCRICAO")
            campo.SetStretch(true);
    }
}

// The coupon's items into the rows the detail band walks; how many there are.
int LeItens(const pugi::xml_node& inf, report::MemoryRowSource& itens)
{
    int quantidade = 0;
    for (pugi::xml_node det : inf.children()) {
        if (std::strcmp(xml::LocalName(det), "det") != 0)
            continue;
        const pugi::xml_node prod = xml::Child(det, "prod");
        itens.AddRow({xml::Text(xml::Child(prod, "cProd")), xml::Text(xml::Child(prod, "xProd")), Valor(xml::Child(prod, "qCom"), 3),
                      xml::Text(xml::Child(prod, "uCom")), Valor(xml::Child(prod, "vUnCom"), 2), Valor(xml::Child(prod, "vProd"))});
        ++quantidade;
    }
    return quantidade;
}

// The totals, a discount or surcharge only when there is one, then each
// payment and the change.
void DesenhaTotaisEPagamentos(Coluna& r, const pugi::xml_node& inf, int quantidadeItens)
{
    const pugi::xml_node tot = xml::Path(inf, {"total", "ICMSTot"});
    r.Traco();
    r.Par(QStringLiteral("QTD. TOTAL DE ITENS"), QString::number(quantidadeItens));
    r.Par(QStringLiteral("VALOR TOTAL R$"), Valor(xml::Child(tot, "vProd")));
    if (xml::Text(xml::Child(tot, "vDesc")).toDouble() > 0)
        r.Par(QStringLiteral("DESCONTOS R$"), Valor(xml::Child(tot, "vDesc")));
    if (xml::Text(xml::Child(tot, "vOutro")).toDouble() > 0)
        r.Par(QStringLiteral("ACRÉSCIMOS R$"), Valor(xml::Child(tot, "vOutro")));
    r.Par(QStringLiteral("VALOR A PAGAR R$"), Valor(xml::Child(tot, "vNF")), true);
    r.Par(QStringLiteral("FORMA DE PAGAMENTO"), QStringLiteral("VALOR PAGO R$"), true);
    const pugi::xml_node pag = xml::Child(inf, "pag");
    for (pugi::xml_node detPag : pag.children())
        if (std::strcmp(xml::LocalName(detPag), "detPag") == 0)
            r.Par(FormaDePagamento(xml::Text(xml::Child(detPag, "tPag"))), Valor(xml::Child(detPag, "vPag")));
    r.Par(QStringLiteral("TROCO R$"), Valor(xml::Text(xml::Child(pag, "vTroco")).isEmpty() ? QStringLiteral("0")
                                                                                  : xml::Text(xml::Child(pag, "vTroco"))));
    r.Traco();
}

// Where and by which key the consumer looks the coupon up, and who the
// consumer is.
void DesenhaConsultaEConsumidor(Coluna& r, const Cupom& c, const QString& chave)
{
    const QString urlChave = xml::Text(xml::Path(c.nfe, {"infNFeSupl", "urlChave"}));
    r.Linha(QStringLiteral("Consulte pela Chave de Acesso em"), 7, true);
    r.Linha(urlChave, 6.5, false, Qt::AlignHCenter, 3.6);
    r.Linha(ChaveFormatada(chave), 7, false, Qt::AlignHCenter, 3.8);
    r.Traco();
    const pugi::xml_node dest = xml::Child(c.inf, "dest");
    const QString documento = Documento(dest);
    if (documento.isEmpty())
        r.Linha(QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"), 7, true);
    else
        r.Linha(QStringLiteral("CONSUMIDOR - ") + documento + u' ' + xml::Text(xml::Child(dest, "xNome")), 7, true,
                Qt::AlignHCenter, 6.5);
    r.Traco();
}

// Number, series and time, the authorisation when there is one, and the
// stamps of contingency and of the test environment.
void DesenhaIdentificacao(Coluna& r, const Cupom& c)
{
    const pugi::xml_node ide = xml::Child(c.inf, "ide");
    r.Linha(QStringLiteral("NFC-e nº %1  Série %2  %3")
                .arg(xml::Text(xml::Child(ide, "nNF")), xml::Text(xml::Child(ide, "serie")), DataHora(xml::Text(xml::Child(ide, "dhEmi")))),
            7, true);
    const bool contingencia = xml::Text(xml::Child(ide, "tpEmis")) == u"9";
    if (c.prot && !xml::Text(xml::Child(c.prot, "nProt")).isEmpty()) {
        r.Linha(QStringLiteral("Protocolo de autorização: ") + xml::Text(xml::Child(c.prot, "nProt")), 7);
        r.Linha(QStringLiteral("Data de autorização: ") + DataHora(xml::Text(xml::Child(c.prot, "dhRecbto"))), 7);
    }
    if (contingencia) {
        r.Linha(QStringLiteral("EMITIDA EM CONTINGÊNCIA"), 8, true);
        if (!c.prot)
            r.Linha(QStringLiteral("Pendente de autorização"), 7, true);
    }
    if (xml::Text(xml::Child(ide, "tpAmb")) == u"2") {
        r.Linha(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO"), 7.5, true);
        r.Linha(QStringLiteral("SEM VALOR FISCAL"), 7.5, true);
    }
}

void DesenhaDanfce(const QByteArray& xml, const std::function<void(report::Report&)>& saida)
{
    Cupom c;
    LeCupom(c, xml);
    const QString qrCode = TextoQrCodeDanfce(xml);
    const QString chave = QString::fromUtf8(c.inf.attribute("Id").value()).mid(3);

    report::Report relatorio;
    relatorio.SetTitle(QStringLiteral("DANFC-e ") + chave);
    relatorio.Page().paper = {QStringLiteral("Bobina 80 mm"), 80, 297};
    relatorio.Page().margins = {4, 4, 4, 4};
    DesenhaEmitente(relatorio, xml::Child(c.inf, "emit"));
    DesenhaColunasDosItens(relatorio);
    report::MemoryRowSource itens(QStringList{"CODIGO", "DESCRICAO", "QTDE", "UN", "VUNIT", "VTOTAL"});
    const int quantidadeItens = LeItens(c.inf, itens);
    relatorio.SetDataSource(&itens);

    Band& resumo = relatorio.AddBand(BandKind::Summary, QStringLiteral("Totais"), 1);
    Coluna r(resumo);
    DesenhaTotaisEPagamentos(r, c.inf, quantidadeItens);
    DesenhaConsultaEConsumidor(r, c, chave);
    DesenhaIdentificacao(r, c);
    r.Espaco(1.5);
    r.Desenho(36, DesenhoQrCode(qrCode));
    resumo.SetHeight(r.Altura() + 2);
    // A coupon that fits one strip ends under its QR code: a roll printer
    // cuts there instead of feeding a sheet's length of blank paper. Each
    // item takes two lines (7 mm or more), so a coupon of more items than a
    // sheet holds runs on sheets without being measured.
    report::PageCollector medida;
    if (quantidadeItens <= 42)
        relatorio.Render(medida);
    if (medida.Pages().size() == 1) {
        // The last band's foot lies below its last item.
        double fim = 0;
        for (const report::DrawnItem& item : medida.Pages().front().items)
            fim = std::max(fim, item.rect.bottom());
        relatorio.Page().paper.heightMm = std::min(297.0, std::ceil(fim + 3 + relatorio.Page().margins.bottom));
        report::PageCounter conferencia;
        if (relatorio.Render(conferencia) != 1)
            relatorio.Page().paper.heightMm = 297;
    }
    saida(relatorio);
}

} // namespace

QString TextoQrCodeDanfce(const QByteArray& xml)
{
    Cupom c;
    LeCupom(c, xml);
    const QString texto = xml::Text(xml::Path(c.nfe, {"infNFeSupl", "qrCode"})).trimmed();
    if (texto.isEmpty())
        throw EImpressaoDocumento("A NFC-e não tem QR Code (infNFeSupl).");
    return texto;
}

void ExportarDanfce(const QByteArray& xml, const QString& arquivoPdf)
{
    DesenhaDanfce(xml, [&arquivoPdf](report::Report& relatorio) { report::ExportPdf(relatorio, arquivoPdf); });
}

bool ImprimirDanfce(const QByteArray& xml, const QString& impressora)
{
    bool impresso = false;
    DesenhaDanfce(xml, [&](report::Report& relatorio) { impresso = report::PrintReportOn(relatorio, {impressora, 1}); });
    return impresso;
}

} // namespace ne::edoc::nativo
