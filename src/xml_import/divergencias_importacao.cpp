/*
 * Builds the page layout of the divergences list and fills in what is known only at print time.
 * The constructor lays out header, detail and footer once and keeps pointers to three items left
 * without content: the logo, the company and the user. BeforePrint fills those three, so the
 * Logotipo and Usuario callbacks count only if they are assigned between construction and
 * printing. One table of columns drives both the headings and the detail fields, and its field
 * names have to match the columns that the query returns.
 */
#include "xml_import/divergencias_importacao.h"

#include "platform/report/report_fonts.h"

namespace ne::xml_import {

// Both joins are inner: a divergence whose return code has no description row, or whose company
// has no row, does not appear in the list. Ordering by the row's own id keeps the lines in the
// same order on each run.
const QString kSelectDivergencias = QStringLiteral(
    "SELECT X.DATA_IMPORTACAO, X.USUARIO_IMPORTACAO, X.CHAVE_NFE, X.CODIGO_EMPRESA, X.CODIGO_RETORNO_SEFAZ, "
    "S.DESCRICAO_SEFAZ, E.RAZAO_SOCIAL FROM VORNA_MAT.DIVERGENCIA_XML X "
    "JOIN VORNA_MAT.DIVERGENCIAS_SEFAZ S ON S.CODIGO_RETORNO_SEFAZ = X.CODIGO_RETORNO_SEFAZ "
    "JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = X.CODIGO_EMPRESA "
    "WHERE E.CODIGO_EMPRESA = :CODIGO_EMPRESA AND X.DATA_IMPORTACAO = :DATA_IMPORTACAO "
    "ORDER BY X.ID_DIVERGENCIA_XML");

namespace {

using report::BandKind;
using report::DataField;
using report::Label;
using report::Shape;
using report::SystemData;

// One entry yields a heading and a detail field at the same left edge and width, so the two cannot
// drift apart. Neighbours are 1 mm apart (0 + 24, next at 25), and the last column ends at 124 +
// 73 = 197, just inside the printable width.
struct Coluna {
    const char* titulo;
    const char* campo;
    double esquerda, largura;
};
// The columns of the list, in millimetres of the printable width (197.3).
const Coluna kColunas[] = {{"Data Importação", "DATA_IMPORTACAO", 0, 24},
                           {"Usuário", "USUARIO_IMPORTACAO", 25, 24},
                           {"Cód. Divergencia", "CODIGO_RETORNO_SEFAZ", 50, 24},
                           {"Descrição Divergencia", "DESCRICAO_SEFAZ", 75, 48},
                           {"Chave NFe", "CHAVE_NFE", 124, 73}};

} // namespace

RelatorioDivergencias::RelatorioDivergencias(report::RowSource* linhas)
{
    SetTitle(QStringLiteral("Divergências da importação do XML"));
    Page().paper = report::PaperSize::A4();
    Page().orientation = report::Orientation::Portrait;
    Page().margins = {6.35, 6.35, 6.35, 6.35};
    // Read after paper and margins are set, because it depends on them: 210 mm of A4 less two
    // margins of 6.35 gives 197.3.
    const double largura = Page().PrintableWidth();
    const QFont negrito8 = report::ReportFont(8, true);

    report::Band& cabecalho = AddBand(BandKind::PageHeader, QStringLiteral("ppHeaderBand1"), 32);
    // Only the place is reserved here; the image waits for BeforePrint, since Logotipo cannot have
    // been assigned while the constructor runs.
    logo_ = &cabecalho.Add<report::ImageItem>(QStringLiteral("ppImage1"), QRectF(0, 0, 42.9, 14.8));
    Label& titulo = cabecalho.Add<Label>(QStringLiteral("ppLabel1"), QRectF(45, 0, largura - 45, 6),
                                         QStringLiteral("RELATÓRIO DE DIVERGENCIAS DA IMPORTAÇÃO DO XML DA NFe - ENTRADA"));
    titulo.SetFont(report::ReportFont(10, true));
    titulo.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cabecalho.Add<Label>(QStringLiteral("ppLabelEmpresa"), QRectF(45, 9, 16, 5), QStringLiteral("Empresa:"))
        .SetFont(negrito8);
    empresa_ = &cabecalho.Add<Label>(QStringLiteral("ppDBTextEmpresa"), QRectF(61, 9, largura - 61, 5));
    empresa_->SetFont(report::ReportFont(8));
    cabecalho.Add<Shape>(QStringLiteral("ppLine1"), QRectF(0, 22, largura, 1), Shape::Kind::HorizontalLine);
    for (const Coluna& c : kColunas)
        cabecalho.Add<Label>(QStringLiteral("ppTitulo_") + QString::fromLatin1(c.campo),
                             QRectF(c.esquerda, 24, c.largura, 5), QString::fromUtf8(c.titulo))
            .SetFont(negrito8);
    cabecalho.Add<Shape>(QStringLiteral("ppLine2"), QRectF(0, 29.5, largura, 1), Shape::Kind::HorizontalLine);

    report::Band& detalhe = AddBand(BandKind::Detail, QStringLiteral("ppDetailBand1"), 5);
    for (const Coluna& c : kColunas) {
        DataField& campo = detalhe.Add<DataField>(QStringLiteral("ppDBText_") + QString::fromLatin1(c.campo),
                                                  QRectF(c.esquerda, 0, c.largura, 5), QString::fromLatin1(c.campo));
        campo.SetFont(negrito8);
        // The format applies to the date column alone; the other fields print their value as it
        // comes.
        if (QLatin1String(c.campo) == QLatin1String("DATA_IMPORTACAO"))
            campo.SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
        // The description is the one text allowed to grow beyond the 5 mm line, so a long one is
        // not confined to its 48 mm column.
        if (QLatin1String(c.campo) == QLatin1String("DESCRICAO_SEFAZ"))
            campo.SetStretch(true);
    }

    report::Band& rodape = AddBand(BandKind::PageFooter, QStringLiteral("ppFooterBand1"), 10);
    const QFont pequeno = report::ReportFont(8);
    rodape.Add<Shape>(QStringLiteral("ppLine3"), QRectF(0, 0, largura, 1), Shape::Kind::HorizontalLine);
    rodape.Add<Label>(QStringLiteral("ppLabel3"), QRectF(0, 2, 55, 5), QStringLiteral("Sistemas Corporativos - VORNA"))
        .SetFont(pequeno);
    // The fixed caption stands where the user is written; the label filled at
    // print time says "Usuário: " itself, so the fixed one stays out of print.
    Label& usuarioFixo =
        rodape.Add<Label>(QStringLiteral("ppLabelUsuario"), QRectF(58, 2, 14, 5), QStringLiteral("Usuário:"));
    usuarioFixo.SetFont(pequeno);
    usuarioFixo.SetEnabled(false);
    usuario_ = &rodape.Add<Label>(QStringLiteral("ppLabel2"), QRectF(58, 2, 55, 5));
    usuario_->SetFont(pequeno);
    rodape.Add<Label>(QStringLiteral("ppLabel4"), QRectF(116, 2, 15, 5), QStringLiteral("Emissão:")).SetFont(pequeno);
    rodape.Add<SystemData>(QStringLiteral("ppSystemVariable1"), QRectF(131, 2, 32, 5), SystemData::Kind::DateTime,
                           QStringLiteral("dd/mm/yyyy hh:nn"))
        .SetFont(pequeno);
    SystemData& pagina = rodape.Add<SystemData>(QStringLiteral("ppSystemVariable2"), QRectF(largura - 30, 2, 30, 5),
                                                SystemData::Kind::PageNOfM, QStringLiteral("Página %1 de %2"));
    pagina.SetFont(pequeno);
    pagina.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The report keeps using this source after construction, as BeforePrint reads it back through
    // DataSource(), so the caller must keep it alive until printing is over.
    SetDataSource(linhas);
}

void RelatorioDivergencias::BeforePrint()
{
    // The tag is set before the attempt, so a load that throws, or a Logotipo still unassigned, is
    // not tried again at the next print. While the logo is disabled the tag stays 0, and enabling
    // it later still allows the one load.
    if (logo_->Enabled() && logoTag_ == 0) {
        logoTag_ = 1;
        // The logo only decorates the report: without it the report prints all the same.
        try {
            if (Logotipo)
                logo_->SetImage(Logotipo());
        } catch (const std::exception&) {
        }
    }
    // Evaluated again at each print, unlike the logo. Without a callback the caption is just the
    // prefix, and an exception from the callback is not caught here.
    usuario_->SetCaption(QStringLiteral("Usuário: ") + (Usuario ? Usuario() : QString()));
    // The header names the company of the rows (every row is of the same one).
    report::RowSource* linhas = DataSource();
    QString empresa;
    if (linhas) {
        // Rewinds the source before reading, since an earlier print may have left it at the end.
        // With no source or no rows the company caption is set to empty, which also clears a name
        // left by a previous print.
        linhas->First();
        if (!linhas->Eof())
            empresa = linhas->Value(QStringLiteral("RAZAO_SOCIAL")).toString();
    }
    empresa_->SetCaption(empresa);
}

} // namespace ne::xml_import
