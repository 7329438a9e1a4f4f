#pragma once
// The printed reports of the payables list: the listing of the payables
// shown, with the state boxes it was taken with and the totals; and the
// small band-building helpers the payables' reports share.
#include <QString>

#include <memory>
#include <vector>

namespace ne::data {
class Query;
}
namespace ne::report {
class Band;
class DataField;
class Label;
class MemoryRowSource;
class Report;
} // namespace ne::report

namespace ne::payables {

// A report with the rows it prints.
struct RelatorioComLinhas {
    std::unique_ptr<report::MemoryRowSource> linhas;
    std::unique_ptr<report::Report> relatorio;
    RelatorioComLinhas();
    ~RelatorioComLinhas();
    RelatorioComLinhas(RelatorioComLinhas&&) noexcept;
};

// Texts and fields placed on a band, in mm.
report::Label& Rotulo(report::Band& banda, const QString& texto, double x, double y, double largura,
                      double altura = 5);
report::DataField& CampoRelatorio(report::Band& banda, const QString& campo, double x, double y, double largura,
                                  double altura = 5);

// A column of a listing: its field, title, width in mm, and whether it is an
// amount (right-aligned).
struct ColunaRelatorio {
    const char* campo;
    const char* titulo;
    double largura;
    bool valor;
};
// The column titles on `cabecalho` and the fields on `detalhe`, side by side.
void ColunasRelatorio(report::Band& cabecalho, report::Band& detalhe, const std::vector<ColunaRelatorio>& colunas);
// Under each amount column of `colunas`, its total (in column order) on `banda` at `y`.
void TotaisRelatorio(report::Band& banda, const std::vector<ColunaRelatorio>& colunas,
                     const std::vector<QString>& totais, double y);
// The page foot of the payables' listings: the system's name, the print
// time and the page number.
void RodapeRelatorio(report::Report& relatorio, const QString& sistema, const QString& mascaraData);

struct SituacoesListagem {
    bool abertos = false;
    bool liquidados = false;
    bool vencidos = false;
    bool pagFor = false;
};

using ListagemTitulos = RelatorioComLinhas;
// "Listagem de Títulos a Pagar" of every row of the list (read whole), in
// list order, with the sums of the four amounts.
ListagemTitulos MontaListagemTitulos(data::Query& lista, const SituacoesListagem& situacoes, const QString& empresa);

} // namespace ne::payables
