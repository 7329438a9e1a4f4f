#include "edoc/danfe.h"

#include "platform/report/exports.h"
#include "platform/report/printing.h"
#include "platform/report/report.h"
#include "platform/report/row_source.h"
#include "platform/report/text_layout.h"

#include <QHash>
#include <QLocale>
#include <QPainter>

#include "platform/net/xml_nodes.h"

#include <pugixml.hpp>

#include <cstring>
#include <functional>
#include <memory>

namespace ne::edoc {
namespace {

using report::Band;
using report::BandKind;

using net::xml::LocalName;
constexpr auto Filho = net::xml::Child;
constexpr auto Caminho = net::xml::Path;
constexpr auto Texto = net::xml::Text;

// Amounts as the documents print them; one locale for every item's values.
const QLocale& Brasil()
{
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    return brasil;
}

QString Valor(const pugi::xml_node& no, int casas = 2)
{
    const QString texto = Texto(no);
    if (texto.isEmpty())
        return {};
    return Brasil().toString(texto.toDouble(), 'f', casas);
}

QString Cnpj(const QString& d)
{
    if (d.size() == 14)
        return QStringLiteral("%1.%2.%3/%4-%5").arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
    if (d.size() == 11)
        return QStringLiteral("%1.%2.%3-%4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
    return d;
}

QString CnpjDe(const pugi::xml_node& parte)
{
    const QString cnpj = Texto(Filho(parte, "CNPJ"));
    return Cnpj(cnpj.isEmpty() ? Texto(Filho(parte, "CPF")) : cnpj);
}

QString Endereco(const pugi::xml_node& e)
{
    QStringList partes;
    for (const char* campo : {"xLgr", "nro", "xCpl", "xBairro"})
        if (!Texto(Filho(e, campo)).isEmpty())
            partes << Texto(Filho(e, campo));
    QString endereco = partes.join(QStringLiteral(", "));
    const QString municipio = Texto(Filho(e, "xMun"));
    if (!municipio.isEmpty())
        endereco += (endereco.isEmpty() ? QString() : QStringLiteral(" - ")) + municipio + u'/' + Texto(Filho(e, "UF"));
    return endereco;
}

QString DataHora(const QString& iso)
{
    const QDateTime dt = QDateTime::fromString(iso.left(19), Qt::ISODate);
    if (dt.isValid())
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    const QDate d = QDate::fromString(iso.left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : iso;
}

// The Code 128 bar code of the key, drawn in the item's box.
report::CustomDraw CodigoDeBarras(const QString& chave)
{
    try {
        return report::Code128Drawing(chave);
    } catch (const report::EReportError&) {
        throw EImpressaoDocumento("Não foi possível gerar o código de barras da chave de acesso.");
    }
}

// Drawing helpers: a framed field with its small caption and its value.
class Folha {
public:
    explicit Folha(Band& band) : band_(band) {}

    report::Label& Rotulo(double x, double y, double w, double h, const QString& texto, double pontos,
                          bool negrito = false, Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter)
    {
        auto& label = band_.Add<report::Label>(Nome(), QRectF(x, y, w, h), texto);
        label.SetFont(report::ReportFont(pontos, negrito));
        label.SetAlignment(alinhamento);
        label.SetPadding(0.8);
        return label;
    }
    void Moldura(double x, double y, double w, double h)
    {
        band_.Add<report::Shape>(Nome(), QRectF(x, y, w, h)).SetPen(0.25);
    }
    // A value longer than its box (a party's address, the cargo's
    // quantities) takes a smaller type rather than losing its end.
    void Campo(double x, double y, double w, double h, const QString& titulo, const QString& valor,
               Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter)
    {
        Moldura(x, y, w, h);
        Rotulo(x, y + 0.3, w, 2.6, titulo, 5);
        const double largura = w - 1.6, altura = h - 2.8;
        // One line even in the smallest type is too long: it wraps.
        const bool quebra = h > 8 || report::TextWidthMm(valor, report::ReportFont(5)) > largura;
        double pontos = 7.5;
        const auto cabe = [&](double p) {
            const QFont fonte = report::ReportFont(p);
            return quebra ? report::LayOutText(valor, fonte, largura, Qt::TextWordWrap).heightMm <= altura
                          : report::TextWidthMm(valor, fonte) <= largura;
        };
        while (pontos > 5 && !valor.isEmpty() && !cabe(pontos))
            pontos -= 0.25;
        Rotulo(x, y + 2.6, w, altura, valor, pontos, false, alinhamento).SetWordWrap(quebra);
    }
    void Secao(double y, const QString& titulo) { Rotulo(0, y, 120, 3.4, titulo, 6, true); }

private:
    QString Nome() { return QStringLiteral("%1_%2").arg(band_.Name()).arg(++contador_); }
    Band& band_;
    int contador_ = 0;
};

// The part every page repeats: issuer, document, key and protocol.
void Cabecalho(report::Report& relatorio, const QString& sigla, const QString& descricao,
               const pugi::xml_node& emitente, const QString& numero, const QString& serie, const QString& tipo,
               const QString& chave, const QString& protocolo, const QString& natureza, const QString& consulta)
{
    const double largura = relatorio.Page().PrintableWidth();
    Band& cabecalho = relatorio.AddBand(BandKind::PageHeader, QStringLiteral("Cabecalho"), 48);
    Folha f(cabecalho);
    f.Moldura(0, 0, 82, 34);
    f.Rotulo(1, 2, 80, 10, Texto(Filho(emitente, "xNome")), 10, true, Qt::AlignCenter).SetWordWrap(true);
    auto& endereco = f.Rotulo(1, 13, 80, 14, Endereco(Filho(emitente, Filho(emitente, "enderEmit") ? "enderEmit" : "enderEmi")), 7, false, Qt::AlignCenter);
    endereco.SetWordWrap(true);
    f.Rotulo(1, 27, 80, 6, QStringLiteral("CNPJ: %1   IE: %2").arg(CnpjDe(emitente), Texto(Filho(emitente, "IE"))), 7,
             false, Qt::AlignCenter);
    f.Moldura(83, 0, 34, 34);
    f.Rotulo(83, 1, 34, 6, sigla, 14, true, Qt::AlignCenter);
    f.Rotulo(83, 7, 34, 8, descricao, 6, false, Qt::AlignCenter).SetWordWrap(true);
    f.Rotulo(83, 15, 34, 5, tipo, 7, false, Qt::AlignCenter);
    f.Rotulo(83, 20, 34, 5, QStringLiteral("Nº %1").arg(numero), 9, true, Qt::AlignCenter);
    f.Rotulo(83, 25, 34, 4, QStringLiteral("SÉRIE %1").arg(serie), 8, true, Qt::AlignCenter);
    cabecalho.Add<report::SystemData>(QStringLiteral("Folha"), QRectF(83, 29, 34, 4),
                                      report::SystemData::Kind::PageNOfM, QStringLiteral("FOLHA %1/%2"))
        .SetAlignment(Qt::AlignCenter);
    const double x = 118, w = largura - x;
    f.Moldura(x, 0, w, 14);
    cabecalho.Add<report::CustomItem>(QStringLiteral("CodigoBarras"), QRectF(x + 3, 1.5, w - 6, 11),
                                      [desenho = CodigoDeBarras(chave)](const report::PrintContext&) { return desenho; });
    f.Campo(x, 14, w, 9, QStringLiteral("CHAVE DE ACESSO"), ChaveFormatada(chave), Qt::AlignCenter);
    f.Moldura(x, 23, w, 11);
    f.Rotulo(x, 23.5, w, 10, consulta, 6.5, false, Qt::AlignCenter)
        .SetWordWrap(true);
    f.Campo(0, 35, 117, 8, QStringLiteral("NATUREZA DA OPERAÇÃO"), natureza);
    f.Campo(118, 35, largura - 118, 8, QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"), protocolo, Qt::AlignCenter);
}

struct Coluna {
    const char* campo;
    const char* titulo;
    double largura;
    Qt::Alignment alinhamento;
    bool quebra = false;
};

// `grade`: the items' table as the DANFE draws it, each column between
// rules that reach the bottom of the tallest cell of its row, and every cell
// read from the row's first line (a description wrapping onto more lines
// keeps code and numbers level with its start).
void Itens(report::Report& relatorio, const std::vector<Coluna>& colunas, const QString& titulo, bool grade = false)
{
    Band& cabecalho = relatorio.AddBand(BandKind::ColumnHeader, QStringLiteral("CabecalhoItens"), 9);
    Band& detalhe = relatorio.AddBand(BandKind::Detail, QStringLiteral("Item"), 4);
    Folha f(cabecalho);
    f.Secao(0, titulo);
    const auto regua = [&detalhe](const QString& nome, double x) {
        auto& linha = detalhe.Add<report::Shape>(nome, QRectF(x - 0.2, 0, 0.4, 4), report::Shape::Kind::VerticalLine);
        linha.SetPen(0.25);
        linha.SetToBandBottom(true);
    };
    double x = 0;
    for (const Coluna& c : colunas) {
        f.Moldura(x, 3.6, c.largura, 5.2);
        f.Rotulo(x, 3.6, c.largura, 5.2, QString::fromUtf8(c.titulo), 5.5, true, Qt::AlignCenter).SetWordWrap(true);
        if (grade && x > 0)
            regua(QStringLiteral("Regua_%1").arg(QString::fromLatin1(c.campo)), x);
        auto& campo = detalhe.Add<report::DataField>(QStringLiteral("Item_%1").arg(QString::fromLatin1(c.campo)),
                                                     grade ? QRectF(x, 0.5, c.largura, 3.5) : QRectF(x, 0, c.largura, 4),
                                                     QString::fromLatin1(c.campo));
        // The DANFE's fourteen columns take a smaller type, as its layout allows.
        campo.SetFont(report::ReportFont(grade ? 6 : 6.5));
        campo.SetAlignment(c.alinhamento | (grade ? Qt::AlignTop : Qt::AlignVCenter));
        campo.SetPadding(grade ? 0.6 : 0.8);
        // Long descriptions show whole: the item's line grows. In the DANFE's
        // table every cell wraps so (a long code or amount is never cut), and
        // all start on the same first line.
        campo.SetStretch(c.quebra || grade);
        x += c.largura;
    }
    if (grade) {
        // The table's sides drawn whole inside the row, and the line under
        // it that closes the table on every page.
        regua(QStringLiteral("Regua_Esquerda"), 0.125);
        regua(QStringLiteral("Regua_Direita"), x - 0.125);
        auto& pe = detalhe.Add<report::Shape>(QStringLiteral("Item_Pe"), QRectF(0, 0, x, 0.4),
                                              report::Shape::Kind::HorizontalLine);
        pe.SetPen(0.25);
        pe.SetToBandBottom(true);
    }
}

void Adicionais(report::Report& relatorio, const QString& texto)
{
    Band& resumo = relatorio.AddBand(BandKind::Summary, QStringLiteral("DadosAdicionais"), 26);
    Folha f(resumo);
    f.Secao(1, QStringLiteral("DADOS ADICIONAIS"));
    f.Moldura(0, 5, relatorio.Page().PrintableWidth(), 20);
    f.Rotulo(0, 5.3, relatorio.Page().PrintableWidth(), 19.5, texto, 6.5, false, Qt::AlignLeft | Qt::AlignTop)
        .SetWordWrap(true);
}

pugi::xml_node Documento(pugi::xml_document& doc, const QByteArray& xml, const char* raiz, const char* documento,
                         const char* info, const char* oque)
{
    const QByteArray semBom = xml.startsWith("\xEF\xBB\xBF") ? xml.mid(3) : xml;
    pugi::xml_node no;
    if (doc.load_buffer(semBom.constData(), size_t(semBom.size())))
        no = Caminho(doc.document_element(), {documento, info});
    if (!no || std::strcmp(LocalName(doc.document_element()), raiz) != 0)
        throw EImpressaoDocumento(QStringLiteral("O XML não é %1 processado.").arg(QString::fromLatin1(oque))
                                      .toStdString());
    return no;
}

} // namespace

QString ChaveFormatada(const QString& chave)
{
    QStringList grupos;
    for (int i = 0; i < chave.size(); i += 4)
        grupos << chave.mid(i, 4);
    return grupos.join(u' ');
}

namespace {

// The DANFE laid out, handed to `saida` (a PDF file or a printer).
// A box of the DANFE's head, eight high, with its caption and value.
struct CaixaDanfe {
    double x, y, w;
    QString legenda;
    QString valor;
    Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
};

void DesenhaCaixas(Folha& f, const std::vector<CaixaDanfe>& caixas)
{
    for (const CaixaDanfe& c : caixas)
        f.Campo(c.x, c.y, c.w, 8, c.legenda, c.valor, c.alinhamento);
}

// The recipient's street, number and complement (its district, town and
// state have boxes of their own).
QString Logradouro(const pugi::xml_node& e)
{
    QStringList partes;
    for (const char* campo : {"xLgr", "nro", "xCpl"})
        if (!Texto(Filho(e, campo)).isEmpty())
            partes << Texto(Filho(e, campo));
    return partes.join(QStringLiteral(", "));
}

QString Cep(const QString& d)
{
    return d.size() == 8 ? d.left(5) + u'-' + d.mid(5) : d;
}

// A phone with its area code: (49) 3322-1000, (49) 99988-7766.
QString Fone(const QString& d)
{
    if (d.size() == 10 || d.size() == 11)
        return QStringLiteral("(%1) %2-%3").arg(d.left(2), d.mid(2, d.size() - 6), d.right(4));
    return d;
}

// The recipient in three rows, with the exit (or entry) date and time the
// note declares, when it does.
void DesenhaDestinatarioDanfe(Folha& f, double l, const pugi::xml_node& ide, const pugi::xml_node& dest)
{
    f.Secao(0, QStringLiteral("DESTINATÁRIO / REMETENTE"));
    const QString emissao = Texto(Filho(ide, "dhEmi")).isEmpty() ? Texto(Filho(ide, "dEmi")) : Texto(Filho(ide, "dhEmi"));
    const QString saidaEntrada = DataHora(Texto(Filho(ide, "dhSaiEnt")));
    const pugi::xml_node e = Filho(dest, "enderDest");
    DesenhaCaixas(f, {{0, 3.6, 110, QStringLiteral("NOME / RAZÃO SOCIAL"), Texto(Filho(dest, "xNome"))},
                      {110, 3.6, 40, QStringLiteral("CNPJ / CPF"), CnpjDe(dest)},
                      {150, 3.6, l - 150, QStringLiteral("DATA DA EMISSÃO"), DataHora(emissao).left(10)},
                      {0, 11.6, 90, QStringLiteral("ENDEREÇO"), Logradouro(e)},
                      {90, 11.6, 38, QStringLiteral("BAIRRO / DISTRITO"), Texto(Filho(e, "xBairro"))},
                      {128, 11.6, 22, QStringLiteral("CEP"), Cep(Texto(Filho(e, "CEP")))},
                      {150, 11.6, l - 150, QStringLiteral("DATA DA SAÍDA/ENTRADA"), saidaEntrada.left(10)},
                      {0, 19.6, 70, QStringLiteral("MUNICÍPIO"), Texto(Filho(e, "xMun"))},
                      {70, 19.6, 32, QStringLiteral("FONE / FAX"), Fone(Texto(Filho(e, "fone")))},
                      {102, 19.6, 10, QStringLiteral("UF"), Texto(Filho(e, "UF")), Qt::AlignCenter},
                      {112, 19.6, 38, QStringLiteral("INSCRIÇÃO ESTADUAL"), Texto(Filho(dest, "IE"))},
                      {150, 19.6, l - 150, QStringLiteral("HORA DA SAÍDA/ENTRADA"), saidaEntrada.mid(11, 8)}});
}

// The note's totals, six a row.
void DesenhaTotaisDanfe(Folha& f, double l, const pugi::xml_node& tot)
{
    f.Secao(28.6, QStringLiteral("CÁLCULO DO IMPOSTO"));
    struct Total {
        const char* titulo;
        const char* campo;
    };
    const std::vector<Total> totais{{"BASE DE CÁLC. DO ICMS", "vBC"}, {"VALOR DO ICMS", "vICMS"},
                                    {"BASE DE CÁLC. ICMS S.T.", "vBCST"}, {"VALOR DO ICMS SUBST.", "vST"},
                                    {"VALOR APROX. TRIBUTOS", "vTotTrib"}, {"VALOR TOTAL DOS PRODUTOS", "vProd"},
                                    {"VALOR DO FRETE", "vFrete"}, {"VALOR DO SEGURO", "vSeg"},
                                    {"DESCONTO", "vDesc"}, {"OUTRAS DESPESAS", "vOutro"},
                                    {"VALOR TOTAL DO IPI", "vIPI"}, {"VALOR TOTAL DA NOTA", "vNF"}};
    const double wTotal = l / 6;
    for (size_t i = 0; i < totais.size(); ++i)
        f.Campo(wTotal * double(i % 6), 32.2 + 8 * double(i / 6), wTotal, 8, QString::fromUtf8(totais[i].titulo),
                Valor(Filho(tot, totais[i].campo)), Qt::AlignRight);
}

// The carrier and the volumes: the texts of the first volume, the
// quantities and weights of all.
void DesenhaTransporteDanfe(Folha& f, double l, const pugi::xml_node& inf)
{
    const pugi::xml_node transp = Filho(inf, "transp");
    const pugi::xml_node transportadora = Filho(transp, "transporta");
    static const QHash<QString, QString> fretes{{QStringLiteral("0"), QStringLiteral("0 - Por conta do Remetente")},
                                                {QStringLiteral("1"), QStringLiteral("1 - Por conta do Destinatário")},
                                                {QStringLiteral("2"), QStringLiteral("2 - Por conta de Terceiros")},
                                                {QStringLiteral("3"), QStringLiteral("3 - Próprio por conta do Remetente")},
                                                {QStringLiteral("4"), QStringLiteral("4 - Próprio por conta do Destinatário")},
                                                {QStringLiteral("9"), QStringLiteral("9 - Sem Ocorrência de Transporte")}};
    const QString modFrete = Texto(Filho(transp, "modFrete"));
    f.Secao(49.2, QStringLiteral("TRANSPORTADOR / VOLUMES TRANSPORTADOS"));
    DesenhaCaixas(f, {{0, 52.8, 90, QStringLiteral("NOME / RAZÃO SOCIAL"), Texto(Filho(transportadora, "xNome"))},
                      {90, 52.8, 50, QStringLiteral("FRETE POR CONTA"), fretes.value(modFrete, modFrete)},
                      {140, 52.8, l - 140, QStringLiteral("CNPJ / CPF"), CnpjDe(transportadora)}});
    double quantidade = 0, pesoBruto = 0, pesoLiquido = 0;
    pugi::xml_node primeiro;
    for (pugi::xml_node vol : transp.children()) {
        if (std::strcmp(LocalName(vol), "vol") != 0)
            continue;
        if (!primeiro)
            primeiro = vol;
        quantidade += Texto(Filho(vol, "qVol")).toDouble();
        pesoBruto += Texto(Filho(vol, "pesoB")).toDouble();
        pesoLiquido += Texto(Filho(vol, "pesoL")).toDouble();
    }
    const auto numero = [&](double v, int casas) {
        return primeiro ? Brasil().toString(v, 'f', casas) : QString();
    };
    DesenhaCaixas(f, {{0, 60.8, 25, QStringLiteral("QUANTIDADE"), numero(quantidade, 0), Qt::AlignRight},
                      {25, 60.8, 40, QStringLiteral("ESPÉCIE"), Texto(Filho(primeiro, "esp"))},
                      {65, 60.8, 35, QStringLiteral("MARCA"), Texto(Filho(primeiro, "marca"))},
                      {100, 60.8, 30, QStringLiteral("NUMERAÇÃO"), Texto(Filho(primeiro, "nVol"))},
                      {130, 60.8, 33, QStringLiteral("PESO BRUTO"), numero(pesoBruto, 3), Qt::AlignRight},
                      {163, 60.8, l - 163, QStringLiteral("PESO LÍQUIDO"), numero(pesoLiquido, 3), Qt::AlignRight}});
}

// Each item with its ICMS, whose group is named by its tax situation, and
// its IPI when the item is taxed by it.
void LeItensDanfe(const pugi::xml_node& inf, report::MemoryRowSource& itens)
{
    for (pugi::xml_node det : inf.children()) {
        if (std::strcmp(LocalName(det), "det") != 0)
            continue;
        const pugi::xml_node prod = Filho(det, "prod");
        const pugi::xml_node imposto = Filho(det, "imposto");
        pugi::xml_node icms = Filho(imposto, "ICMS").first_child();
        const pugi::xml_node ipi = Caminho(imposto, {"IPI", "IPITrib"});
        const QString cst = Texto(Filho(icms, "CST")).isEmpty() ? Texto(Filho(icms, "CSOSN")) : Texto(Filho(icms, "CST"));
        itens.AddRow({Texto(Filho(prod, "cProd")), Texto(Filho(prod, "xProd")), Texto(Filho(prod, "NCM")),
                      Texto(Filho(icms, "orig")) + cst, Texto(Filho(prod, "CFOP")), Texto(Filho(prod, "uCom")),
                      Valor(Filho(prod, "qCom"), 4), Valor(Filho(prod, "vUnCom"), 4), Valor(Filho(prod, "vProd")),
                      Valor(Filho(icms, "vBC")), Valor(Filho(icms, "vICMS")), Valor(Filho(ipi, "vIPI")),
                      Valor(Filho(icms, "pICMS")), Valor(Filho(ipi, "pIPI"))});
    }
}

// The note's remarks, after what the DANFE must say first: a note of the
// homologation environment is a test, and one printed in contingency
// before its protocol says when and why it entered it.
QString AdicionaisDanfe(const pugi::xml_node& inf, const pugi::xml_node& ide, bool contingenciaSemProtocolo,
                        const QString& contingencia)
{
    QString adicionais = Texto(Caminho(inf, {"infAdic", "infCpl"}));
    if (Texto(Filho(ide, "tpAmb")) == u"2")
        adicionais = QStringLiteral("SEM VALOR FISCAL - EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO") +
                     (adicionais.isEmpty() ? QString() : QStringLiteral("\n") + adicionais);
    if (contingenciaSemProtocolo)
        adicionais = contingencia + QStringLiteral(" - entrada em contingência em %1: %2")
                                        .arg(DataHora(Texto(Filho(ide, "dhCont"))), Texto(Filho(ide, "xJust"))) +
                     (adicionais.isEmpty() ? QString() : QStringLiteral("\n") + adicionais);
    return adicionais;
}

void DesenhaDanfe(const QByteArray& xml, const std::function<void(report::Report&)>& saida)
{
    pugi::xml_document doc;
    const pugi::xml_node inf = Documento(doc, xml, "nfeProc", "NFe", "infNFe", "uma NF-e");
    const pugi::xml_node prot = Caminho(doc.document_element(), {"protNFe", "infProt"});
    const pugi::xml_node ide = Filho(inf, "ide");
    // A note printed in EPEC (4) or FS-DA (5) contingency before its protocol:
    // the key from the note itself and the contingency said where the
    // protocol goes.
    const QString tpEmis = Texto(Filho(ide, "tpEmis"));
    const bool contingenciaSemProtocolo = !prot && (tpEmis == u"4" || tpEmis == u"5");
    const QString chave =
        contingenciaSemProtocolo ? QString::fromUtf8(inf.attribute("Id").value()).mid(3) : Texto(Filho(prot, "chNFe"));
    const QString contingencia =
        tpEmis == u"4" ? QStringLiteral("DANFE impresso em contingência - EPEC regularmente recebido pela Receita "
                                        "Federal do Brasil")
                       : QStringLiteral("DANFE em contingência - impresso em decorrência de problemas técnicos");

    report::Report relatorio;
    relatorio.SetTitle(QStringLiteral("DANFE ") + chave);
    relatorio.Page().margins = {7, 7, 7, 7};
    Cabecalho(relatorio, QStringLiteral("DANFE"), QStringLiteral("Documento Auxiliar da Nota Fiscal Eletrônica"),
              Filho(inf, "emit"), Texto(Filho(ide, "nNF")), Texto(Filho(ide, "serie")),
              Texto(Filho(ide, "tpNF")) == u"0" ? QStringLiteral("0 - ENTRADA") : QStringLiteral("1 - SAÍDA"), chave,
              contingenciaSemProtocolo
                  ? (tpEmis == u"4" ? QStringLiteral("EMISSÃO EM CONTINGÊNCIA - EPEC")
                                    : QStringLiteral("EMISSÃO EM CONTINGÊNCIA - FS-DA"))
                  : Texto(Filho(prot, "nProt")) + QStringLiteral(" - ") + DataHora(Texto(Filho(prot, "dhRecbto"))),
              Texto(Filho(ide, "natOp")),
              QStringLiteral("Consulta de autenticidade no portal nacional da NF-e www.nfe.fazenda.gov.br/portal ou no "
                             "site da Sefaz Autorizadora"));

    const double l = relatorio.Page().PrintableWidth();
    Band& titulo = relatorio.AddBand(BandKind::Title, QStringLiteral("Destinatario"), 70);
    Folha f(titulo);
    DesenhaDestinatarioDanfe(f, l, ide, Filho(inf, "dest"));
    DesenhaTotaisDanfe(f, l, Caminho(inf, {"total", "ICMSTot"}));
    DesenhaTransporteDanfe(f, l, inf);

    report::MemoryRowSource itens(QStringList{"CODIGO", "DESCRICAO", "NCM", "CST", "CFOP", "UN", "QTDE", "VUNIT",
                                              "VTOTAL", "BCICMS", "VICMS", "VIPI", "ALIQ", "ALIQIPI"});
    LeItensDanfe(inf, itens);
    Itens(relatorio,
          {{"CODIGO", "CÓDIGO PRODUTO", 18, Qt::AlignLeft},
           {"DESCRICAO", "DESCRIÇÃO DO PRODUTO / SERVIÇO", l - 143, Qt::AlignLeft},
           {"NCM", "NCM/SH", 11, Qt::AlignCenter}, {"CST", "O/CST", 6, Qt::AlignCenter},
           {"CFOP", "CFOP", 8, Qt::AlignCenter}, {"UN", "UN", 6, Qt::AlignCenter},
           {"QTDE", "QUANT.", 13, Qt::AlignRight}, {"VUNIT", "VALOR UNIT.", 13, Qt::AlignRight},
           {"VTOTAL", "VALOR TOTAL", 14, Qt::AlignRight}, {"BCICMS", "B.CÁLC. ICMS", 14, Qt::AlignRight},
           {"VICMS", "VALOR ICMS", 12, Qt::AlignRight}, {"VIPI", "VALOR IPI", 12, Qt::AlignRight},
           {"ALIQ", "ALÍQ. ICMS", 8, Qt::AlignRight}, {"ALIQIPI", "ALÍQ. IPI", 8, Qt::AlignRight}},
          QStringLiteral("DADOS DOS PRODUTOS / SERVIÇOS"), true);
    relatorio.SetDataSource(&itens);
    Adicionais(relatorio, AdicionaisDanfe(inf, ide, contingenciaSemProtocolo, contingencia));
    relatorio.Page().paper = report::PaperSize::A4();
    saida(relatorio);
}

} // namespace

void ExportarDanfe(const QByteArray& xml, const QString& arquivoPdf)
{
    DesenhaDanfe(xml, [&arquivoPdf](report::Report& relatorio) { report::ExportPdf(relatorio, arquivoPdf); });
}

int DesenharDanfe(const QByteArray& xml, report::PageSink& destino)
{
    int paginas = 0;
    DesenhaDanfe(xml, [&](report::Report& relatorio) { paginas = relatorio.Render(destino); });
    return paginas;
}

bool ImprimirDanfe(const QByteArray& xml, const QString& impressora)
{
    bool impresso = false;
    DesenhaDanfe(xml, [&](report::Report& relatorio) { impresso = report::PrintReportOn(relatorio, {impressora, 1}); });
    return impresso;
}

namespace {

// The taker of the service: one of the parties (toma3, 0 to 3) or its own
// group (toma4).
pugi::xml_node TomadorDoCTe(const pugi::xml_node& inf)
{
    const pugi::xml_node ide = Filho(inf, "ide");
    if (const pugi::xml_node toma4 = Filho(ide, "toma4"))
        return toma4;
    const pugi::xml_node toma3 = Filho(ide, "toma3");
    const QString papel = Texto(Filho(toma3 ? toma3 : Filho(ide, "toma03"), "toma"));
    static const char* const partes[] = {"rem", "exped", "receb", "dest"};
    const int i = papel.toInt();
    return papel.isEmpty() || i < 0 || i > 3 ? pugi::xml_node() : Filho(inf, partes[i]);
}

QString EnderecoDaParte(const pugi::xml_node& parte)
{
    for (const char* grupo : {"enderReme", "enderDest", "enderExped", "enderReceb", "enderToma"})
        if (const pugi::xml_node e = Filho(parte, grupo))
            return Endereco(e);
    return {};
}

QString Parte(const pugi::xml_node& parte)
{
    if (!parte)
        return {};
    return Texto(Filho(parte, "xNome")) + QStringLiteral("\nCNPJ/CPF: ") + CnpjDe(parte) + QStringLiteral("   IE: ") +
           Texto(Filho(parte, "IE")) + u'\n' + EnderecoDaParte(parte);
}

// What the contingency the CT-e was issued in is called on its DACTE.
QString TextoContingenciaCTe(const QString& tpEmis)
{
    if (tpEmis == u"4")
        return QStringLiteral("EMISSÃO EM CONTINGÊNCIA - EPEC");
    if (tpEmis == u"5")
        return QStringLiteral("EMISSÃO EM CONTINGÊNCIA - FS-DA");
    if (tpEmis == u"7")
        return QStringLiteral("EMISSÃO EM CONTINGÊNCIA - SVC-RS");
    if (tpEmis == u"8")
        return QStringLiteral("EMISSÃO EM CONTINGÊNCIA - SVC-SP");
    return {};
}

// The DACTE laid out, handed to `saida` (a PDF file or a printer). A CT-e
// issued in EPEC or FS-DA travels with its DACTE before SEFAZ saw it: the
// signed CTe then stands alone, without protocol.
// The EPEC registration's protocol and time ("number - date time"), when
// SEFAZ registered it (135/136) for the CT-e `chave`; empty otherwise.
QString ProtocoloEpec(const QByteArray& registro, const QString& chave)
{
    if (registro.isEmpty())
        return {};
    pugi::xml_document doc;
    if (!doc.load_buffer(registro.constData(), size_t(registro.size()), pugi::parse_default & ~pugi::parse_doctype))
        return {};
    const pugi::xml_node inf = Caminho(doc.document_element(), {"retEventoCTe", "infEvento"});
    const QString cStat = Texto(Filho(inf, "cStat"));
    const QString nProt = Texto(Filho(inf, "nProt"));
    if (Texto(Filho(inf, "chCTe")) != chave || (cStat != u"135" && cStat != u"136") || nProt.isEmpty())
        return {};
    return nProt + QStringLiteral(" - ") + DataHora(Texto(Filho(inf, "dhRegEvento")));
}

// The CT-e read from its XML: processed, or in EPEC or FS-DA before SEFAZ
// has authorised it; the protocol the head prints.
struct CTeLido {
    pugi::xml_document doc;
    pugi::xml_node cte;
    pugi::xml_node inf;
    pugi::xml_node ide;
    QString contingencia;
    QString chave;
    QString protocolo;
};

void LeCTe(CTeLido& c, const QByteArray& xml, const QByteArray& registroEpec)
{
    const QByteArray semBom = xml.startsWith("\xEF\xBB\xBF") ? xml.mid(3) : xml;
    c.doc.load_buffer(semBom.constData(), size_t(semBom.size()));
    const pugi::xml_node raiz = c.doc.document_element();
    const bool processado = std::strcmp(LocalName(raiz), "cteProc") == 0;
    c.cte = processado ? Filho(raiz, "CTe") : raiz;
    c.inf = Filho(c.cte, "infCte");
    c.ide = Filho(c.inf, "ide");
    const QString tpEmis = Texto(Filho(c.ide, "tpEmis"));
    c.contingencia = TextoContingenciaCTe(tpEmis);
    const bool semProtocoloPermitido = tpEmis == u"4" || tpEmis == u"5";
    if (!c.inf || (!processado && (std::strcmp(LocalName(raiz), "CTe") != 0 || !semProtocoloPermitido)))
        throw EImpressaoDocumento("O XML não é um CT-e processado.");
    const pugi::xml_node prot = Caminho(raiz, {"protCTe", "infProt"});
    const QString chaveProtocolo = Texto(Filho(prot, "chCTe"));
    c.chave = chaveProtocolo.isEmpty() ? QString::fromUtf8(c.inf.attribute("Id").value()).mid(3) : chaveProtocolo;
    // A CT-e in EPEC travels on its registration until SEFAZ authorises it.
    const QString epec = !prot && tpEmis == u"4" ? ProtocoloEpec(registroEpec, c.chave) : QString();
    c.protocolo = prot ? Texto(Filho(prot, "nProt")) + QStringLiteral(" - ") + DataHora(Texto(Filho(prot, "dhRecbto")))
                       : (epec.isEmpty() ? c.contingencia : QStringLiteral("EPEC ") + epec);
}

// Modal, kind, time and form of issue, where the service starts and ends,
// and the QR code that opens the CT-e at the national portal.
void DesenhaIdentificacaoCTe(Folha& f, Band& titulo, double l, const CTeLido& c)
{
    const pugi::xml_node ide = c.ide;
    const double w = (l - 40) / 4;
    const QString emissao = Texto(Filho(ide, "dhEmi")).isEmpty() ? Texto(Filho(ide, "dEmi")) : Texto(Filho(ide, "dhEmi"));
    const QString modal = Texto(Filho(ide, "modal"));
    const QString tipo = Texto(Filho(ide, "tpCTe"));
    const std::vector<std::pair<QString, QString>> ides{
        {QStringLiteral("MODAL"), modal == u"01" ? QStringLiteral("RODOVIÁRIO") : modal},
        {QStringLiteral("TIPO DO CT-E"), tipo == u"0" ? QStringLiteral("NORMAL") : tipo},
        {QStringLiteral("DATA E HORA DE EMISSÃO"), DataHora(emissao)},
        {QStringLiteral("FORMA DE EMISSÃO"),
         c.contingencia.isEmpty() ? QStringLiteral("NORMAL") : c.contingencia.section(QStringLiteral(" - "), 1)}};
    for (size_t i = 0; i < ides.size(); ++i)
        f.Campo(w * double(i), 0, w, 8, ides[i].first, ides[i].second, Qt::AlignCenter);
    f.Campo(0, 8, 2 * w, 8, QStringLiteral("INÍCIO DA PRESTAÇÃO"),
            Texto(Filho(ide, "xMunIni")) + u'/' + Texto(Filho(ide, "UFIni")));
    f.Campo(2 * w, 8, 2 * w, 8, QStringLiteral("TÉRMINO DA PRESTAÇÃO"),
            Texto(Filho(ide, "xMunFim")) + u'/' + Texto(Filho(ide, "UFFim")));
    f.Moldura(l - 38, 0, 38, 38);
    auto& qrCode =
        titulo.Add<report::BarcodeItem>(QStringLiteral("QrCode"), QRectF(l - 36, 2, 34, 34), report::Symbology::QrCode);
    qrCode.SetData(Texto(Caminho(c.cte, {"infCTeSupl", "qrCodCTe"})));
}

// The taker's name and registration on one line, the remarks, then the
// four parties two by two.
void DesenhaPartesCTe(Folha& f, double l, const pugi::xml_node& inf)
{
    f.Campo(0, 16, l - 40, 8, QStringLiteral("TOMADOR DO SERVIÇO"),
            Parte(TomadorDoCTe(inf)).section(u'\n', 0, 1).replace(u'\n', QStringLiteral("   ")));
    f.Campo(0, 24, l - 40, 14, QStringLiteral("OBSERVAÇÕES"), Texto(Caminho(inf, {"compl", "xObs"})),
            Qt::AlignLeft | Qt::AlignTop);
    struct Papel {
        const char* no;
        const char* titulo;
    };
    const std::vector<Papel> papeis{{"rem", "REMETENTE"}, {"dest", "DESTINATÁRIO"}, {"exped", "EXPEDIDOR"},
                                    {"receb", "RECEBEDOR"}};
    for (size_t i = 0; i < papeis.size(); ++i)
        f.Campo(double(i % 2) * l / 2, 39 + 14 * double(i / 2), l / 2, 14, QString::fromUtf8(papeis[i].titulo),
                Parte(Filho(inf, papeis[i].no)), Qt::AlignLeft | Qt::AlignTop);
}

void DesenhaCargaCTe(Folha& f, double l, const pugi::xml_node& inf)
{
    const pugi::xml_node carga = Caminho(inf, {"infCTeNorm", "infCarga"});
    QStringList quantidades;
    for (pugi::xml_node q : carga.children())
        if (std::strcmp(LocalName(q), "infQ") == 0)
            quantidades << Texto(Filho(q, "tpMed")) + u' ' + Valor(Filho(q, "qCarga"), 4);
    f.Campo(0, 68, l / 2, 8, QStringLiteral("PRODUTO PREDOMINANTE"), Texto(Filho(carga, "proPred")));
    f.Campo(l / 2, 68, l / 4, 8, QStringLiteral("VALOR TOTAL DA CARGA"), Valor(Filho(carga, "vCarga")), Qt::AlignRight);
    f.Campo(3 * l / 4, 68, l / 4, 8, QStringLiteral("QUANTIDADE"), quantidades.join(QStringLiteral(" / ")));
}

// The service's value by its components, and the ICMS, whose group is named
// by its tax situation (ICMS00, ICMS20 ...).
void DesenhaValoresCTe(Folha& f, double l, const pugi::xml_node& inf)
{
    const pugi::xml_node prest = Filho(inf, "vPrest");
    QStringList componentes;
    for (pugi::xml_node comp : prest.children())
        if (std::strcmp(LocalName(comp), "Comp") == 0)
            componentes << Texto(Filho(comp, "xNome")) + QStringLiteral(": ") + Valor(Filho(comp, "vComp"));
    f.Secao(77, QStringLiteral("COMPONENTES DO VALOR DA PRESTAÇÃO DO SERVIÇO"));
    f.Campo(0, 80.6, l / 2, 12, QStringLiteral("COMPONENTES"), componentes.join(QStringLiteral("   ")),
            Qt::AlignLeft | Qt::AlignTop);
    f.Campo(l / 2, 80.6, l / 4, 12, QStringLiteral("VALOR TOTAL DA PRESTAÇÃO"), Valor(Filho(prest, "vTPrest")),
            Qt::AlignRight);
    f.Campo(3 * l / 4, 80.6, l / 4, 12, QStringLiteral("VALOR A RECEBER"), Valor(Filho(prest, "vRec")), Qt::AlignRight);
    const pugi::xml_node icms = Caminho(inf, {"imp", "ICMS"}).first_child();
    const double wi = l / 5;
    f.Secao(93, QStringLiteral("INFORMAÇÕES RELATIVAS AO IMPOSTO"));
    f.Campo(0, 96.6, wi, 8, QStringLiteral("SITUAÇÃO TRIBUTÁRIA"), Texto(Filho(icms, "CST")), Qt::AlignCenter);
    f.Campo(wi, 96.6, wi, 8, QStringLiteral("BASE DE CÁLCULO"), Valor(Filho(icms, "vBC")), Qt::AlignRight);
    f.Campo(2 * wi, 96.6, wi, 8, QStringLiteral("ALÍQ. ICMS"), Valor(Filho(icms, "pICMS")), Qt::AlignRight);
    f.Campo(3 * wi, 96.6, wi, 8, QStringLiteral("VALOR ICMS"), Valor(Filho(icms, "vICMS")), Qt::AlignRight);
    f.Campo(4 * wi, 96.6, wi, 8, QStringLiteral("RNTRC DA EMPRESA"),
            Texto(Caminho(inf, {"infCTeNorm", "infModal", "rodo", "RNTRC"})), Qt::AlignCenter);
}

// In red across the page, one a line: the test environment, then each
// further notice that is not empty (the form of contingency, the caller's
// stamp).
void DesenhaAvisos(Folha& f, double y, double l, double altura, double pontos, const pugi::xml_node& ide,
                   const QStringList& outros)
{
    QStringList avisos;
    if (Texto(Filho(ide, "tpAmb")) == u"2")
        avisos << QStringLiteral("SEM VALOR FISCAL - EMITIDO EM AMBIENTE DE HOMOLOGAÇÃO");
    for (const QString& aviso : outros)
        if (!aviso.isEmpty())
            avisos << aviso;
    auto& aviso = f.Rotulo(0, y, l, altura, avisos.join(u'\n'), pontos, true, Qt::AlignCenter);
    aviso.SetWordWrap(true);
    aviso.SetColor(QColor(200, 0, 0));
}

// The documents the CT-e carries: NF-e by key, paper notes by series and
// number, others by their description.
void LeDocumentosOriginarios(const pugi::xml_node& inf, report::MemoryRowSource& documentos)
{
    for (pugi::xml_node d : Caminho(inf, {"infCTeNorm", "infDoc"}).children()) {
        const char* nome = LocalName(d);
        if (std::strcmp(nome, "infNFe") == 0)
            documentos.AddRow({QStringLiteral("NF-e"), ChaveFormatada(Texto(Filho(d, "chave")))});
        else if (std::strcmp(nome, "infNF") == 0)
            documentos.AddRow({QStringLiteral("NF"), QStringLiteral("Série %1 Nº %2").arg(Texto(Filho(d, "serie")),
                                                                                       Texto(Filho(d, "nDoc")))});
        else if (std::strcmp(nome, "infOutros") == 0)
            documentos.AddRow({QStringLiteral("Outros"), Texto(Filho(d, "descOutros")) + u' ' + Texto(Filho(d, "nDoc"))});
    }
}

void DesenhaDacte(const QByteArray& xml, const QString& marca, const QByteArray& registroEpec,
                  const std::function<void(report::Report&)>& saida)
{
    CTeLido c;
    LeCTe(c, xml, registroEpec);
    const pugi::xml_node inf = c.inf;
    const pugi::xml_node ide = c.ide;

    report::Report relatorio;
    relatorio.SetTitle(QStringLiteral("DACTE ") + c.chave);
    relatorio.Page().margins = {7, 7, 7, 7};
    Cabecalho(relatorio, QStringLiteral("DACTE"),
              QStringLiteral("Documento Auxiliar do Conhecimento de Transporte Eletrônico"), Filho(inf, "emit"),
              Texto(Filho(ide, "nCT")), Texto(Filho(ide, "serie")), QStringLiteral("MODELO 57"), c.chave, c.protocolo,
              Texto(Filho(ide, "CFOP")) + QStringLiteral(" - ") + Texto(Filho(ide, "natOp")),
              QStringLiteral("Consulta de autenticidade no portal nacional do CT-e www.cte.fazenda.gov.br/portal ou no "
                             "site da Sefaz Autorizadora, ou pelo QR Code"));

    const double l = relatorio.Page().PrintableWidth();
    Band& titulo = relatorio.AddBand(BandKind::Title, QStringLiteral("Partes"), 131);
    Folha f(titulo);
    DesenhaIdentificacaoCTe(f, titulo, l, c);
    DesenhaPartesCTe(f, l, inf);
    DesenhaCargaCTe(f, l, inf);
    DesenhaValoresCTe(f, l, inf);
    DesenhaAvisos(f, 105, l, 25, 14, ide, {c.contingencia, marca});

    report::MemoryRowSource documentos(QStringList{"TIPO", "DOCUMENTO"});
    LeDocumentosOriginarios(inf, documentos);
    Itens(relatorio,
          {{"TIPO", "TIPO", 20, Qt::AlignCenter}, {"DOCUMENTO", "CHAVE DE ACESSO / DOCUMENTO", l - 20, Qt::AlignLeft}},
          QStringLiteral("DOCUMENTOS ORIGINÁRIOS"));
    relatorio.SetDataSource(&documentos);
    relatorio.Page().paper = report::PaperSize::A4();
    saida(relatorio);
}

} // namespace

void ExportarDacte(const QByteArray& xml, const QString& arquivoPdf, const QString& marca,
                   const QByteArray& registroEpec)
{
    DesenhaDacte(xml, marca, registroEpec,
                 [&arquivoPdf](report::Report& relatorio) { report::ExportPdf(relatorio, arquivoPdf); });
}

bool ImprimirDacte(const QByteArray& xml, const QString& impressora, const QString& marca,
                   const QByteArray& registroEpec)
{
    bool impresso = false;
    DesenhaDacte(xml, marca, registroEpec,
                 [&](report::Report& relatorio) { impresso = report::PrintReportOn(relatorio, {impressora, 1}); });
    return impresso;
}

namespace {

// The DAMDFE laid out, handed to `saida` (a PDF file or a printer).
// The identification row, one width each, and the QR code that opens the
// manifest at the national portal.
void DesenhaIdentificacaoMDFe(Folha& f, Band& titulo, double l, const pugi::xml_node& mdfe,
                              const pugi::xml_node& inf)
{
    const pugi::xml_node ide = Filho(inf, "ide");
    const pugi::xml_node tot = Filho(inf, "tot");
    const double w = (l - 40) / 6;
    const std::vector<std::pair<QString, QString>> ides{
        {QStringLiteral("DATA E HORA DE EMISSÃO"), DataHora(Texto(Filho(ide, "dhEmi")))},
        {QStringLiteral("UF CARREGAMENTO"), Texto(Filho(ide, "UFIni"))},
        {QStringLiteral("UF DESCARREGAMENTO"), Texto(Filho(ide, "UFFim"))},
        {QStringLiteral("QTD. CT-e"), Texto(Filho(tot, "qCTe"))},
        {QStringLiteral("QTD. NF-e"), Texto(Filho(tot, "qNFe"))},
        {QStringLiteral("PESO TOTAL (%1)").arg(Texto(Filho(tot, "cUnid")) == u"01" ? QStringLiteral("KG")
                                                                                    : QStringLiteral("TON")),
         Valor(Filho(tot, "qCarga"), 4)}};
    for (size_t i = 0; i < ides.size(); ++i)
        f.Campo(w * double(i), 0, w, 8, ides[i].first, ides[i].second, Qt::AlignCenter);
    f.Moldura(l - 38, 0, 38, 38);
    auto& qrCode = titulo.Add<report::BarcodeItem>(QStringLiteral("QrCode"), QRectF(l - 36, 2, 34, 34),
                                                   report::Symbology::QrCode);
    qrCode.SetData(Texto(Caminho(mdfe, {"infMDFeSupl", "qrCodMDFe"})));
}

// The road modal: the carrier's RNTRC, the tractor's and trailers' plates,
// the drivers and the toll vouchers.
void DesenhaModalRodoviario(Folha& f, double l, const pugi::xml_node& rodo)
{
    const pugi::xml_node tracao = Filho(rodo, "veicTracao");
    QStringList placas{Texto(Filho(tracao, "placa"))}, condutores;
    for (pugi::xml_node n : rodo.children())
        if (std::strcmp(LocalName(n), "veicReboque") == 0)
            placas << Texto(Filho(n, "placa"));
    for (pugi::xml_node n : tracao.children())
        if (std::strcmp(LocalName(n), "condutor") == 0)
            condutores << Cnpj(Texto(Filho(n, "CPF"))) + QStringLiteral("  ") + Texto(Filho(n, "xNome"));
    QStringList vales;
    for (pugi::xml_node n : Caminho(rodo, {"infANTT", "valePed"}).children())
        if (std::strcmp(LocalName(n), "disp") == 0)
            vales << Cnpj(Texto(Filho(n, "CNPJForn"))) + QStringLiteral(" / ") + Cnpj(Texto(Filho(n, "CNPJPg"))) +
                         QStringLiteral(" / ") + Texto(Filho(n, "nCompra"));
    f.Secao(9, QStringLiteral("MODAL RODOVIÁRIO DE CARGA"));
    const double m = (l - 40) / 2;
    f.Campo(0, 12.6, m, 8, QStringLiteral("RNTRC"), Texto(Caminho(rodo, {"infANTT", "RNTRC"})));
    f.Campo(m, 12.6, m, 8, QStringLiteral("PLACAS"), placas.join(QStringLiteral(" / ")));
    f.Campo(0, 20.6, m, 16, QStringLiteral("CONDUTORES (CPF / NOME)"), condutores.join(u'\n'));
    f.Campo(m, 20.6, m, 16, QStringLiteral("VALE-PEDÁGIO (CNPJ FORNECEDOR / RESPONSÁVEL / COMPROVANTE)"),
            vales.join(u'\n'));
}

// The documents the manifest carries, under the town where each is unloaded.
void LeDocumentosVinculados(const pugi::xml_node& inf, report::MemoryRowSource& documentos)
{
    for (pugi::xml_node descarga : Filho(inf, "infDoc").children()) {
        const QString municipio = Texto(Filho(descarga, "xMunDescarga"));
        for (pugi::xml_node d : descarga.children()) {
            const char* nome = LocalName(d);
            if (std::strcmp(nome, "infCTe") == 0)
                documentos.AddRow({municipio, QStringLiteral("CT-e"), ChaveFormatada(Texto(Filho(d, "chCTe")))});
            else if (std::strcmp(nome, "infNFe") == 0)
                documentos.AddRow({municipio, QStringLiteral("NF-e"), ChaveFormatada(Texto(Filho(d, "chNFe")))});
        }
    }
}

void DesenhaDamdfe(const QByteArray& xml, const QString& marca, const std::function<void(report::Report&)>& saida)
{
    const QByteArray semBom = xml.startsWith("\xEF\xBB\xBF") ? xml.mid(3) : xml;
    pugi::xml_document doc;
    doc.load_buffer(semBom.constData(), size_t(semBom.size()));
    const pugi::xml_node raiz = doc.document_element();
    // A contingency manifest travels with its DAMDFE before SEFAZ saw it.
    const bool processado = std::strcmp(LocalName(raiz), "mdfeProc") == 0;
    const pugi::xml_node mdfe = processado ? Filho(raiz, "MDFe") : raiz;
    const pugi::xml_node inf = Filho(mdfe, "infMDFe");
    if (!inf || (!processado && std::strcmp(LocalName(raiz), "MDFe") != 0))
        throw EImpressaoDocumento("O XML não é um MDF-e processado.");
    const pugi::xml_node prot = Caminho(raiz, {"protMDFe", "infProt"});
    const pugi::xml_node ide = Filho(inf, "ide");
    const QString chave = QString::fromUtf8(inf.attribute("Id").value()).mid(4);
    const bool contingencia = Texto(Filho(ide, "tpEmis")) == u"2";

    report::Report relatorio;
    relatorio.SetTitle(QStringLiteral("DAMDFE ") + chave);
    relatorio.Page().margins = {7, 7, 7, 7};
    Cabecalho(relatorio, QStringLiteral("DAMDFE"),
              QStringLiteral("Documento Auxiliar de Manifesto Eletrônico de Documentos Fiscais"), Filho(inf, "emit"),
              Texto(Filho(ide, "nMDF")), Texto(Filho(ide, "serie")), QStringLiteral("MODELO 58"), chave,
              prot ? Texto(Filho(prot, "nProt")) + QStringLiteral(" - ") + DataHora(Texto(Filho(prot, "dhRecbto")))
                   : QStringLiteral("EMITIDO EM CONTINGÊNCIA"),
              QStringLiteral("MODAL RODOVIÁRIO DE CARGA"),
              QStringLiteral("Consulte pela chave de acesso em https://dfe-portal.svrs.rs.gov.br/MDFE/Consulta ou "
                             "pelo QR Code"));

    const double l = relatorio.Page().PrintableWidth();
    Band& titulo = relatorio.AddBand(BandKind::Title, QStringLiteral("Manifesto"), 70);
    Folha f(titulo);
    DesenhaIdentificacaoMDFe(f, titulo, l, mdfe, inf);
    DesenhaModalRodoviario(f, l, Caminho(inf, {"infModal", "rodo"}));
    DesenhaAvisos(f, 38, l, 30, 16, ide,
                  {contingencia ? QStringLiteral("EMISSÃO EM CONTINGÊNCIA") : QString(), marca});

    report::MemoryRowSource documentos(QStringList{"MUNICIPIO", "TIPO", "CHAVE"});
    LeDocumentosVinculados(inf, documentos);
    Itens(relatorio,
          {{"MUNICIPIO", "MUNICÍPIO DE DESCARREGAMENTO", 60, Qt::AlignLeft}, {"TIPO", "TIPO", 16, Qt::AlignCenter},
           {"CHAVE", "CHAVE DE ACESSO", l - 76, Qt::AlignLeft}},
          QStringLiteral("DOCUMENTOS FISCAIS VINCULADOS"));
    relatorio.SetDataSource(&documentos);
    Adicionais(relatorio, Texto(Caminho(inf, {"infAdic", "infCpl"})));
    relatorio.Page().paper = report::PaperSize::A4();
    saida(relatorio);
}

} // namespace

void ExportarDamdfe(const QByteArray& xml, const QString& arquivoPdf, const QString& marca)
{
    DesenhaDamdfe(xml, marca, [&arquivoPdf](report::Report& relatorio) { report::ExportPdf(relatorio, arquivoPdf); });
}

bool ImprimirDamdfe(const QByteArray& xml, const QString& impressora, const QString& marca)
{
    bool impresso = false;
    DesenhaDamdfe(xml, marca, [&](report::Report& relatorio) { impresso = report::PrintReportOn(relatorio, {impressora, 1}); });
    return impresso;
}

} // namespace ne::edoc
