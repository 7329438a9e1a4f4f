/*
 * Turns a grid into the columns and rows of a printed listing, and gives the report bases the
 * company logo. GradeDe first copies the grid's columns into a GradeListagem; CriaRelatorio then
 * wraps the dataset as report rows, converts the columns it chooses through ColunaDaListagem and
 * passes both to Build. The classic listing keeps the alignment taken from the grid, while the
 * newer one sets it from the field type.
 */
#include "forms/listagem.h"

#include "core/u_vorna_db.h"

#include <algorithm>

namespace ne::forms {

namespace {

using report::ReportFrame;

bool EhNumero(data::FieldType tipo)
{
    switch (tipo) {
    case data::FieldType::Integer:
    case data::FieldType::LargeInt:
    case data::FieldType::Float:
    case data::FieldType::Currency:
    case data::FieldType::BCD:
        return true;
    default:
        return false;
    }
}

// The newer grid's views also right-align texts and date-times.
bool AlinhaADireitaNaView(data::FieldType tipo)
{
    return EhNumero(tipo) || tipo == data::FieldType::String || tipo == data::FieldType::DateTime;
}

// A column whose field the dataset lacks gets Unknown, which counts as neither number nor text and
// so prints on the left.
data::FieldType TipoDoCampo(const data::DataSet& dataSet, const QString& campo)
{
    const data::Field* field = dataSet.FindField(campo);
    return field ? field->DataType() : data::FieldType::Unknown;
}

// Visibility is not carried over, so the caller must drop hidden columns before converting.
report::ListingColumn ColunaDaListagem(const ColunaGrade& coluna)
{
    report::ListingColumn listing;
    listing.caption = coluna.titulo;
    listing.field = coluna.campo;
    listing.widthMm = report::ScreenPixelsToMm(coluna.largura);
    listing.captionAlignment = coluna.alinhamentoTitulo;
    listing.dataAlignment = coluna.alinhamento;
    listing.displayFormat = coluna.formato;
    return listing;
}

// The rows of the grid's dataset, kept by the listing while it lives; null
// when the grid has no dataset (the listing then prints its frame only).
std::unique_ptr<report::DataSetRows> RegistrosDa(const GradeListagem& grade)
{
    return grade.dataSet ? std::make_unique<report::DataSetRows>(*grade.dataSet) : nullptr;
}

Qt::Alignment AlinhamentoQt(ui::TextAlignment alinhamento)
{
    switch (alinhamento) {
    case ui::TextAlignment::Right:
        return Qt::AlignRight;
    case ui::TextAlignment::Center:
        return Qt::AlignHCenter;
    case ui::TextAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

} // namespace

GradeListagem GradeDe(ui::GridData& grade)
{
    GradeListagem listagem;
    listagem.dataSet = grade.DataSet();
    // A column of a hidden band is as hidden as the band.
    const std::vector<int> mostradas = grade.ShownColumns();
    for (int i = 0; i < grade.ColumnCount(); ++i) {
        const ui::GridColumn& coluna = grade.Columns(i);
        // ShownColumns gives column indexes: with only 0 and 2 in it, column 1 is still listed but
        // marked as not visible.
        const bool mostrada = std::find(mostradas.begin(), mostradas.end(), i) != mostradas.end();
        // A title stands over its values: a column of amounts has its title on the right too.
        const Qt::Alignment alinhamento = AlinhamentoQt(coluna.Alignment());
        listagem.colunas.push_back({coluna.Caption(), coluna.FieldName(), coluna.Width(), mostrada,
                                    alinhamento, alinhamento, coluna.DisplayFormat()});
    }
    return listagem;
}

QImage LogoEmpresaAtual()
{
    return core::LogotipoEmpresa().value_or(QImage());
}

TF_Relatorio_Default::TF_Relatorio_Default() : ReportFrame(ReportFrame::Generation::Classic)
{
    // The function itself is stored, not its result, so this constructor reads no logo.
    LogoProvider = LogoEmpresaAtual;
}

TF_Relatorio_Default5::TF_Relatorio_Default5() : ReportFrame(ReportFrame::Generation::Five)
{
    LogoProvider = LogoEmpresaAtual;
}

TF_Listagem::TF_Listagem() : ListingReport(ReportFrame::Generation::Classic)
{
    LogoProvider = LogoEmpresaAtual;
}

void TF_Listagem::CriaRelatorio(const GradeListagem& grade)
{
    // The rows live in a member because Build receives only a bare pointer to them; a local would
    // be gone once CriaRelatorio returns.
    registros_ = RegistrosDa(grade);
    std::vector<report::ListingColumn> colunas;
    for (const ColunaGrade& coluna : grade.colunas)
        if (coluna.visivel)
            colunas.push_back(ColunaDaListagem(coluna));
    Build(colunas, registros_.get());
}

TF_Listagem5::TF_Listagem5() : ListingReport(ReportFrame::Generation::Five)
{
    LogoProvider = LogoEmpresaAtual;
}

void TF_Listagem5::CriaRelatorio(const GradeListagem& grade, TipoGrade tipo)
{
    registros_ = RegistrosDa(grade);
    std::vector<report::ListingColumn> colunas;
    // Alignment depends on the field types, so without a dataset no column is listed at all.
    if (grade.dataSet) {
        for (const ColunaGrade& coluna : grade.colunas) {
            if (tipo == TipoGrade::TabelaBandView && !coluna.visivel)
                continue;
            const data::FieldType campo = TipoDoCampo(*grade.dataSet, coluna.campo);
            // A String column goes left in a Grade and right in both views; an Integer column goes
            // right in all three.
            const bool direita = tipo == TipoGrade::Grade ? EhNumero(campo) : AlinhaADireitaNaView(campo);
            report::ListingColumn listing = ColunaDaListagem(coluna);
            // Replaces, for title and data alike, the alignments that ColunaDaListagem copied from
            // the grid.
            listing.captionAlignment = listing.dataAlignment = direita ? Qt::AlignRight : Qt::AlignLeft;
            colunas.push_back(listing);
        }
    }
    Build(colunas, registros_.get());
}

} // namespace ne::forms
