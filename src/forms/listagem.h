#pragma once
// The report bases of the module's simple reports and the listings the
// browse forms print from their grid.
//
// TF_Relatorio_Default and TF_Relatorio_Default5 are the page frame (company
// logo, title QRLabel1, footer with brand, issue date and page number); the
// single-invoice and receipt reports derive from the first. TF_Listagem and
// TF_Listagem5 add the column header and detail bands, filled from the grid's
// columns by CriaRelatorio. The caller builds, sets the title, previews and
// frees:
//
//   TF_Listagem5 listagem;
//   listagem.CriaRelatorio(*DBGrid1);
//   listagem.TitleLabel().SetCaption(Caption());
//   report::Preview(listagem);
#include "platform/data/dataset.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/listing.h"
#include "platform/ui/db_grid.h"

#include <memory>
#include <vector>

namespace ne::forms {

// What a listing takes from one column of a grid.
struct ColunaGrade {
    QString titulo;
    QString campo;
    int largura = 64;  // screen pixels
    bool visivel = true;
    Qt::Alignment alinhamentoTitulo = Qt::AlignLeft;
    Qt::Alignment alinhamento = Qt::AlignLeft;
    QString formato;  // number or date mask; empty: the field's display text
};

// A grid as a listing sees it: its dataset (null when it has none) and its
// columns in grid order.
struct GradeListagem {
    data::DataSet* dataSet = nullptr;
    std::vector<ColunaGrade> colunas;
};
// The grid's dataset and columns: caption, field, width, visibility, the
// alignment (of the title as of the data) and display format.
GradeListagem GradeDe(ui::GridData& grade);

// The current company's logo for the report header; none when the company
// has no usable picture.
QImage LogoEmpresaAtual();

class TF_Relatorio_Default : public report::ReportFrame {
public:
    TF_Relatorio_Default();
};

class TF_Relatorio_Default5 : public report::ReportFrame {
public:
    TF_Relatorio_Default5();
};

class TF_Listagem : public report::ListingReport {
public:
    TF_Listagem();
    // The grid's visible columns, aligned as the grid shows title and data.
    void CriaRelatorio(const GradeListagem& grade);
    void CriaRelatorio(ui::DBGrid& Grid) { CriaRelatorio(GradeDe(Grid.Data())); }

private:
    std::unique_ptr<report::DataSetRows> registros_;
};

class TF_Listagem5 : public report::ListingReport {
public:
    // The newer browse forms print from a plain data grid or from one of the
    // two views of the newer grid.
    enum class TipoGrade {
        Grade,          // every column; numbers to the right
        TabelaView,     // every column; texts, numbers and date-times to the right
        TabelaBandView  // visible columns only; aligned as TabelaView
    };

    TF_Listagem5();
    void CriaRelatorio(const GradeListagem& grade, TipoGrade tipo = TipoGrade::Grade);
    // The plain grid serves as data grid and as table view; the caller says which.
    void CriaRelatorio(ui::DBGrid& Grid, TipoGrade tipo = TipoGrade::Grade)
    {
        CriaRelatorio(GradeDe(Grid.Data()), tipo);
    }
    void CriaRelatorio(ui::BandedDBGrid& Grid) { CriaRelatorio(GradeDe(Grid.Data()), TipoGrade::TabelaBandView); }

private:
    std::unique_ptr<report::DataSetRows> registros_;
};

} // namespace ne::forms
