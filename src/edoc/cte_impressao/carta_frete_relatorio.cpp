// The freight letter's page: three copies of the letter (the driver's, the
// subcontractor's, the carrier's), each with its number as a bar code, the
// issuer's block and logo, the parties, vehicles and cargo, the freight and
// its deductions, and the notice box whose text depends on whether the trip
// is registered under a CIOT.
#include "edoc/cte_impressao/carta_frete.h"

#include "core/u_vorna_db.h"
#include "edoc/cte_impressao/fonte_relatorio.h"
#include "platform/report/text_layout.h"

namespace ne::edoc::cte_impressao {
namespace {

using report::BandKind;
using report::DataField;
using report::Label;

constexpr double kAlturaVia = 92;
constexpr double kLargura = 194;

// The notice box of each copy, by CIOT.
QStringList TextoAviso(bool ciot, const QString& registro, int via)
{
    if (ciot)
        return {QStringLiteral("A T E N Ç Ã O"), QStringLiteral("NÃO NEGOGIAVEL EM POSTOS DE COMBUSTÍVEIS"),
                QStringLiteral("REGISTRO NO CIOT: ") + registro};
    switch (via) {
    case 1:
        return {QStringLiteral("A T E N Ç Ã O"), QStringLiteral("NO PAGAMENTO DE ADIANTAMENTO CHECAR NOTA FISCAL,"),
                QStringLiteral("PLACA E DADOS DO MOTORISTA")};
    case 2:
        return {QStringLiteral("A T E N Ç Ã O"), QStringLiteral("NÃO VALE PARA RECEBIMENTO DE FRETE")};
    default:
        return {QStringLiteral("A T E N Ç Ã O"), QStringLiteral("VALIDO PARA TROCA EM POSTOS DE COMBUSTÍVEIS"),
                QStringLiteral("EM ATÉ 10 DIAS DA EMISSÃO")};
    }
}

// What the road sets on a copy per letter.
struct Via {
    Label* titulo = nullptr;       // pplblcontrato
    Label* subtitulo = nullptr;    // ppLabel278
    Label* aviso = nullptr;        // ppMemoN
    Label* semValor = nullptr;     // pplblSemValorN
    report::ImageItem* logo = nullptr;
    std::vector<report::ReportItem*> cabecalho;  // the issuer's block
};

class MontagemVia {
public:
    MontagemVia(report::Band& banda, int via) : banda_(banda), via_(via), topo_((via - 1) * kAlturaVia) {}

    Label& Rotulo(const QString& texto, double x, double y, double w, double h = 3.6, double pontos = 6.5,
                  bool negrito = false)
    {
        auto& l = banda_.Add<Label>(Nome(QStringLiteral("ppLbl")), QRectF(x, topo_ + y, w, h), texto);
        l.SetFont(Fonte(pontos, negrito));
        return l;
    }
    DataField& Campo(const char* coluna, double x, double y, double w, const QString& formato = {}, double h = 3.6,
                     double pontos = 7.5)
    {
        auto& f = banda_.Add<DataField>(Nome(QStringLiteral("ppDB") + QString::fromLatin1(coluna)),
                                        QRectF(x, topo_ + y, w, h), QString::fromLatin1(coluna), formato);
        f.SetFont(Fonte(pontos));
        return f;
    }
    // A caption and its field under it, framed; a value longer than its box
    // ("CARNE BOVINA RESFRIADA") takes a smaller type rather than being cut.
    void Caixa(const QString& rotulo, const char* coluna, double x, double y, double w, const QString& formato = {})
    {
        Moldura(x, y, w, 8);
        Rotulo(rotulo, x + 0.8, y + 0.2, w - 1.6, 3);
        auto& campo = Campo(coluna, x + 0.8, y + 3.8, w - 1.6, formato);
        campo.OnPrint = [base = campo.Font()](report::ReportItem& item, const report::PrintContext& contexto) {
            auto& texto = static_cast<report::TextItem&>(item);
            const QString valor = texto.Text(contexto);
            QFont fonte = base;
            while (fonte.pointSizeF() > 5 && report::TextWidthMm(valor, fonte) > item.Rect().width())
                fonte.setPointSizeF(fonte.pointSizeF() - 0.25);
            texto.SetFont(fonte);
        };
    }
    // A caption and its value on one line, the value to the right.
    void Valor(const QString& rotulo, const char* coluna, double x, double y, double w, bool negrito = false)
    {
        Rotulo(rotulo, x, y, w * 0.6, 4, 7, negrito);
        Campo(coluna, x + w * 0.6, y, w * 0.4, QStringLiteral("#,##0.00"), 4, negrito ? 8.5 : 7.5)
            .SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    report::Shape& Moldura(double x, double y, double w, double h)
    {
        auto& s = banda_.Add<report::Shape>(Nome(QStringLiteral("ppShape")), QRectF(x, topo_ + y, w, h));
        s.SetPen(0.2);
        return s;
    }
    report::Band& Banda() { return banda_; }
    double Topo() const { return topo_; }
    QString Nome(const QString& prefixo) { return QStringLiteral("%1%2_%3").arg(prefixo).arg(via_).arg(++itens_); }

private:
    report::Band& banda_;
    int via_;
    double topo_;
    int itens_ = 0;
};

// A framed caption over its field; no format shows the value as it comes.
struct CaixaDaVia {
    const char* rotulo;
    const char* coluna;
    double x, y, w;
    const char* formato = "";
};

void Caixas(MontagemVia& m, std::initializer_list<CaixaDaVia> caixas)
{
    for (const CaixaDaVia& c : caixas)
        m.Caixa(QString::fromUtf8(c.rotulo), c.coluna, c.x, c.y, c.w, QString::fromLatin1(c.formato));
}

// The issuer's block and logo, kept on the copy for the road to show or
// hide; the letter's title and number with its bar code beside them.
void MontaEmitente(MontagemVia& m, report::Band& banda, int via, Via& v)
{
    v.logo = &banda.Add<report::ImageItem>(QStringLiteral("ppLogoEmpresa") + (via == 1 ? QString() : QString::number(via - 1)),
                                           QRectF(0, m.Topo(), 24, 13));
    v.logo->SetKeepAspect(true);
    v.cabecalho.push_back(v.logo);
    v.cabecalho.push_back(&m.Campo("EMITENTE_RAZAO_SOCIAL", 26, 0, 86, {}, 4.5, 9));
    static_cast<DataField*>(v.cabecalho.back())->SetBold(true);
    v.cabecalho.push_back(&m.Rotulo(QStringLiteral("CNPJ:"), 26, 4.6, 9));
    v.cabecalho.push_back(&m.Campo("EMITENTE_CNPJ", 35, 4.6, 32));
    v.cabecalho.push_back(&m.Rotulo(QStringLiteral("Insc. Est.:"), 68, 4.6, 13));
    v.cabecalho.push_back(&m.Campo("EMITENTE_INSCRICAO_ESTADUAL", 81, 4.6, 31));
    // The street, then the CEP with the city and state, on one line.
    v.cabecalho.push_back(&m.Campo("EMITENTE_LOGRADOURO_COMPLETO", 26, 8.4, 50, {}, 3.6, 6.5));
    v.cabecalho.push_back(&m.Rotulo(QStringLiteral("CEP:"), 77, 8.4, 7));
    v.cabecalho.push_back(&m.Campo("EMITENTE_CEP_COMPLETO", 84, 8.4, 29, {}, 3.6, 6.5));
    v.cabecalho.push_back(&m.Rotulo(QStringLiteral("ADIANTAMENTO DE FRETE"), 26, 12.2, 50, 3.6, 6.5, true));
    v.cabecalho.push_back(&m.Rotulo(QStringLiteral("MOTORISTA"), 80, 12.2, 30, 3.6, 6.5, true));
}

void MontaNumero(MontagemVia& m, report::Band& banda, int via, Via& v)
{
    const QString sufixo = via == 1 ? QString() : QString::number(via);
    v.titulo = &banda.Add<Label>(QStringLiteral("pplblcontrato") + sufixo, QRectF(113, m.Topo(), 50, 6));
    v.titulo->SetFont(Fonte(9, true));
    v.titulo->SetAlignment(Qt::AlignCenter);
    v.subtitulo = &banda.Add<Label>(QStringLiteral("ppLabel278") + sufixo, QRectF(113, m.Topo() + 6, 50, 4));
    v.subtitulo->SetFont(Fonte(8, true));
    v.subtitulo->SetAlignment(Qt::AlignCenter);
    m.Rotulo(QStringLiteral("Nº"), 165, 0, 6, 4, 8, true);
    m.Campo("NUMERO_CARTA_FRETE", 171, 0, 23, {}, 4, 8).SetBold(true);
    banda.Add<report::Code128Item>(m.Nome(QStringLiteral("ppBarCode")), QRectF(165, m.Topo() + 4.5, 29, 8),
                                   QStringLiteral("NUMERO_CARTA_FRETE"));
}

// The letter, the trip and the parties, then up to four vehicles of the
// trip. The post checks the driver by CPF, RG and phone.
void MontaPartes(MontagemVia& m)
{
    Caixas(m, {{"Emissão", "DATA_EMISSAO", 0, 16, 22, "dd/mm/yyyy"},
               {"Viagem", "ID_CTE_VIAGEM", 22, 16, 18},
               {"Chave CT-e", "CHAVE_ACESSO", 40, 16, 76},
               {"Cliente Pagador", "TOMADOR_NOME", 116, 16, 78},
               {"Motorista", "MOTORISTA_NOME", 0, 24, 40},
               {"CPF", "MOTORISTA_CPF", 40, 24, 20},
               {"RG", "MOTORISTA_RG", 60, 24, 16},
               {"Fone", "MOTORISTA_FONE", 76, 24, 20},
               {"Proprietário", "SUBCONTRATADO_NOME", 96, 24, 60},
               {"CNPJ / CPF", "SUBCONTRATADO_CPF_CNPJ", 156, 24, 38},
               {"Endereço", "SUBCONTRATADO_ENDERECO", 0, 32, 70},
               {"Cidade", "SUBCONTRATADO_CIDADE", 70, 32, 40},
               {"UF", "SUBCONTRATADO_UF", 110, 32, 10},
               {"Fone", "SUBCONTRATADO_FONE", 120, 32, 36},
               {"Insc. Est. / RG", "SUBCONTRATADO_RG", 156, 32, 38}});
    const char* const placas[] = {"PLACA1", "PLACA2", "PLACA3", "PLACA4"};
    const char* const marcas[] = {"MARCA1", "MARCA2", "MARCA3", "MARCA4"};
    const char* const cidades[] = {"CIDADE_PLACA1", "CIDADE_PLACA2", "CIDADE_PLACA3", "CIDADE_PLACA4"};
    const char* const ufs[] = {"UF_PLACA1", "UF_PLACA2", "UF_PLACA3", "UF_PLACA4"};
    for (int i = 0; i < 4; ++i) {
        const double x = i * 48.5;
        Caixas(m, {{"Placa", placas[i], x, 40, 14},
                   {"Marca", marcas[i], x + 14, 40, 14},
                   {"Cidade", cidades[i], x + 28, 40, 13},
                   {"UF", ufs[i], x + 41, 40, 7.5}});
    }
}

void MontaCarga(MontagemVia& m)
{
    m.Rotulo(QStringLiteral("M E R C A D O R I A    T R A N S P O R T A D A"), 0, 48.3, 120, 3.4, 6.5, true);
    Caixas(m, {{"Natureza Carga", "PRODUTO_PREDOMINANTE", 0, 51.5, 32},
               {"Valor Mercadoria", "VALOR_TOTAL_CARGA", 32, 51.5, 20, "#,##0.00"},
               {"Quant kg/ton/m³", "QUANTIDADE_CARGA", 52, 51.5, 20},
               {"Nota Fiscal", "NOTAS_FISCAIS", 72, 51.5, 24},
               {"Peso Chegada", "QUANTIDADE_ENTREGUE", 96, 51.5, 20, "#,##0.###"},
               {"Tolerância %", "PERCENTUAL_TOLERANCIA", 116, 51.5, 20, "#,##0.00##"},
               {"Local de Coleta", "EXPEDIDOR", 136, 51.5, 58},
               {"Local de Entrega", "RECEBEDOR", 136, 59.5, 58}});
}

// The freight and its deductions; the balance, in bold, is what is left to
// pay.
void MontaFrete(MontagemVia& m)
{
    struct ValorDaVia {
        const char* rotulo;
        const char* coluna;
        double x, y;
        bool negrito = false;
    };
    const ValorDaVia valores[] = {{"Frete Combinando R$", "VALOR_COMBINADO", 1, 60},
                                  {"Total Subcontratação", "TOTAL_SUBCONTRATACAO", 1, 64.5},
                                  {"Adiantamento de Frete", "SUBCONTRATADO_ADIANTAMENTO", 1, 69},
                                  {"(-) Outros", "OUTROS_DESCONTOS", 1, 73.5},
                                  {"Saldo a Receber", "SALDO_RECEBER", 1, 77.5, true},
                                  {"(-) Seguro", "VALOR_SEGURO", 46, 60},
                                  {"(-) Pedagio", "VALOR_PEDAGIO", 46, 64.5},
                                  {"(-) INSS", "VALOR_INSS", 46, 69},
                                  {"(-) SEST/SENAT", "VALOR_SISTSENAT", 46, 73.5},
                                  {"( - ) IRRF", "VALOR_IRRF", 46, 77.5}};
    m.Moldura(0, 59.5, 136, 22.5);
    for (const ValorDaVia& v : valores)
        m.Valor(QString::fromUtf8(v.rotulo), v.coluna, v.x, v.y, 42, v.negrito);
    m.Rotulo(QStringLiteral("CT-e Nº"), 92, 60, 42, 3.4);
    m.Campo("NUMERO_DOCUMENTO", 92, 63.4, 42);
}

// The notice box beside the freight, who reprinted it and the signatures,
// the cut between copies, and the stamp of a copy without value.
void MontaRodape(MontagemVia& m, report::Band& banda, int via, Via& v)
{
    m.Moldura(136, 67.5, 58, 14.5);
    v.aviso = &banda.Add<Label>(QStringLiteral("ppMemo") + QString::number(via), QRectF(137, m.Topo() + 68, 56, 13.5));
    v.aviso->SetFont(Fonte(6.5, true));
    v.aviso->SetWordWrap(true);
    v.aviso->SetAlignment(Qt::AlignCenter);

    m.Rotulo(QStringLiteral("Reimpresso por:"), 0, 83, 20, 4, 6.5);
    m.Campo("FUNCIONARIO", 20, 83, 50, {}, 4);
    m.Rotulo(QStringLiteral("Nome do Funcionário"), 72, 86.5, 50, 3);
    m.Rotulo(QStringLiteral("Assinatura"), 140, 86.5, 54, 3);
    banda.Add<report::Shape>(m.Nome(QStringLiteral("ppLinha")), QRectF(72, m.Topo() + 86, 50, 0.5),
                             report::Shape::Kind::HorizontalLine);
    banda.Add<report::Shape>(m.Nome(QStringLiteral("ppLinha")), QRectF(140, m.Topo() + 86, 54, 0.5),
                             report::Shape::Kind::HorizontalLine);
    if (via < 3) {
        auto& corte = banda.Add<report::Shape>(m.Nome(QStringLiteral("ppCorte")),
                                               QRectF(0, m.Topo() + kAlturaVia - 1.5, kLargura, 0.5),
                                               report::Shape::Kind::HorizontalLine);
        corte.SetPen(0.2, Qt::DashLine);
    }

    v.semValor = &banda.Add<Label>(QStringLiteral("pplblSemValor") + QString::number(via),
                                   QRectF(40, m.Topo() + 30, 114, 18), QStringLiteral("Sem Valor"));
    v.semValor->SetFont(Fonte(40, true));
    // Light enough that the values under the mark stay readable.
    v.semValor->SetColor(QColor(200, 0, 0, 110));
    v.semValor->SetAlignment(Qt::AlignCenter);
}

Via MontaVia(report::Band& banda, int via)
{
    MontagemVia m(banda, via);
    Via v;
    MontaEmitente(m, banda, via, v);
    MontaNumero(m, banda, via, v);
    MontaPartes(m);
    MontaCarga(m);
    MontaFrete(m);
    MontaRodape(m, banda, via, v);
    return v;
}

} // namespace

std::unique_ptr<report::Report> RelatorioCartaFrete(report::RowSource& cartas, bool semValor)
{
    auto relatorio = std::make_unique<report::Report>();
    report::Report& r = *relatorio;
    r.SetTitle(QStringLiteral("Carta Frete"));
    r.Page().paper = report::PaperSize::A4();
    r.Page().margins = {8, 8, 8, 8};
    r.SetDataSource(&cartas);

    report::Band& detalhe = r.AddBand(BandKind::Detail, QStringLiteral("ppDetailBand7"), 3 * kAlturaVia);
    detalhe.SetPageBreakAfter(true);
    auto vias = std::make_shared<std::vector<Via>>();
    for (int via = 1; via <= 3; ++via)
        vias->push_back(MontaVia(detalhe, via));
    for (Via& v : *vias)
        v.semValor->SetEnabled(semValor);

    // The logo is read once per report.
    auto logoCarregado = std::make_shared<bool>(false);
    detalhe.OnBeforePrint = [vias, logoCarregado](report::Band&, const report::PrintContext& contexto) {
        if (!*logoCarregado) {
            *logoCarregado = true;
            if (const std::optional<QImage> logo = core::LogotipoEmpresa())
                for (Via& v : *vias)
                    v.logo->SetImage(*logo);
        }
        const QString registro = contexto.row->Value(QStringLiteral("REGISTRO_CIOT")).toString().trimmed();
        const bool ciot = !registro.isEmpty();
        // A carrier that prints on its own form asks for the issuer's block
        // only on a CIOT contract, never for the title.
        const bool semCabecalho = contexto.row->Value(QStringLiteral("RETIRAR_CABECALHO")).toInt() == 1;
        for (int i = 0; i < 3; ++i) {
            Via& v = (*vias)[i];
            v.aviso->SetCaption(TextoAviso(ciot, registro, i + 1).join(u'\n'));
            v.titulo->SetCaption(ciot ? QStringLiteral("CONTRATO DE TRANSPORTES") : QStringLiteral("CARTA FRETE"));
            v.subtitulo->SetCaption(ciot ? QStringLiteral("RODOVIÁRIO DE BENS") : QString());
            v.titulo->SetEnabled(!semCabecalho);
            v.subtitulo->SetEnabled(!semCabecalho || ciot);
            for (report::ReportItem* item : v.cabecalho)
                item->SetEnabled(!semCabecalho || ciot);
        }
        return true;
    };
    return relatorio;
}

} // namespace ne::edoc::cte_impressao
