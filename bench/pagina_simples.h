#pragma once
// The plain way to show a list's first page: the query opened, the rows that
// fit the window read into a QStandardItemModel and a bare QTableView of the
// window's size painted, with the grid's columns, captions and widths. The
// windows' first-page benchmarks compare against it, so that what they show
// is the cost of the platform around the same query and the same paint.
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <benchmark/benchmark.h>

namespace ne::bench {

struct ColunaSimples {
    QString campo, titulo;
    int largura = 64;
};

// The grid's columns as shown, for the plain table.
inline std::vector<ColunaSimples> ColunasDaGrade(ui::GridData& grade)
{
    std::vector<ColunaSimples> colunas;
    for (int indice : grade.ShownColumns()) {
        const ui::GridColumn& coluna = grade.Columns(indice);
        colunas.push_back({coluna.FieldName(), coluna.Caption(), coluna.Width()});
    }
    return colunas;
}

// One paint of the query's first page in a plain table of `tamanho`; the
// time from the query's open to the painted image.
inline void PintaPaginaSimples(benchmark::State& state, data::Query& query, const std::vector<ColunaSimples>& colunas,
                               QSize tamanho)
{
    for (auto _ : state) {
        QElapsedTimer relogio;
        relogio.start();
        query.Open();
        QTableView tabela;
        tabela.resize(tamanho);
        const int linhasVisiveis = tamanho.height() / tabela.verticalHeader()->defaultSectionSize() + 1;
        QStandardItemModel modelo(0, int(colunas.size()));
        for (int c = 0; c < int(colunas.size()); ++c)
            modelo.setHeaderData(c, Qt::Horizontal, colunas[size_t(c)].titulo);
        for (int linha = 0; linha < linhasVisiveis && !query.Eof(); ++linha, query.Next()) {
            QList<QStandardItem*> celulas;
            for (const ColunaSimples& coluna : colunas)
                celulas << new QStandardItem(query.FieldByName(coluna.campo).AsString());
            modelo.appendRow(celulas);
        }
        tabela.setModel(&modelo);
        for (int c = 0; c < int(colunas.size()); ++c)
            tabela.setColumnWidth(c, colunas[size_t(c)].largura);
        tabela.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(tabela.grab());
        state.SetIterationTime(relogio.nsecsElapsed() / 1e9);
        state.counters["fetched"] = query.FetchedCount();
        query.Close();
    }
}

} // namespace ne::bench
