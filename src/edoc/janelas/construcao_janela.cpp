/*
 * Shared building blocks for windows that list documents: they reopen queries, place buttons,
 * labels, grids and bound texts on a given parent, and set display formats. The grid and the bound
 * texts read through the data source passed in, so they follow its current row. FormataValores
 * works through the query's AfterOpen, so it has to be called before the list is opened.
 */
#include "edoc/janelas/construcao_janela.h"

#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"

namespace ne::edoc::janelas::construcao {

// Closing first makes Open run the query again with the new value. A null `parametro` reopens it
// with the parameters it already has.
void Reabre(data::Query& q, const char16_t* parametro, const QVariant& valor)
{
    q.Close();
    if (parametro)
        q.ParamByName(parametro).SetValue(valor);
    q.Open();
}

// A null, closed or empty query all count as having no row; IsEmpty is asked only of an open one.
bool TemLinha(const data::Query* q)
{
    return q && q->Active() && !q->IsEmpty();
}

ui::Button* Botao(QWidget* pai, const char* nome, const char* titulo, int x, int y, int largura)
{
    auto* b = new ui::Button(pai, QString::fromUtf8(nome), QString::fromUtf8(titulo));
    b->SetBounds(x, y, largura, 25);
    return b;
}

ui::Label* Rotulo(QWidget* pai, const char* nome, const QString& titulo, int x, int y, int largura)
{
    auto* l = new ui::Label(pai, QString::fromUtf8(nome), titulo);
    l->SetBounds(x, y, largura, 17);
    return l;
}

// The SEL tick column is the one column not made read-only here. A listed column with width 0 is
// still added, at 60, but hidden.
ui::DBGrid* GradeLista(QWidget* pai, const char* nome, data::DataSource* fonte,
                       std::initializer_list<forms::ColunaDaGrade> colunas)
{
    auto* g = new ui::DBGrid(pai, QString::fromUtf8(nome), fonte);
    g->SetAlign(ui::Align::Client);
    g->AddColumn(QStringLiteral("SEL"), QStringLiteral("Sel"), 32).SetCheckBox(1, 0);
    for (const forms::ColunaDaGrade& c : colunas) {
        ui::GridColumn& coluna = g->AddColumn(QString::fromUtf8(c.coluna), QString::fromUtf8(c.titulo),
                                                c.largura ? c.largura : 60);
        coluna.SetReadOnly(true);
        if (!c.largura)
            coluna.SetVisible(false);
    }
    return g;
}

// The panel takes the button's name with its first three characters replaced by "pnl": "btnObs"
// gives "pnlObs". `nome` must therefore have at least three characters.
ui::Button* BotaoObservacoes(QWidget* aba, const char* nome)
{
    auto* painel = new ui::Panel(aba, QStringLiteral("pnl") + QString::fromUtf8(nome + 3));
    painel->SetAlign(ui::Align::Bottom);
    painel->SetHeight(31);
    return Botao(painel, nome, "Observações", 4, 3, 95);
}

// Fills two columns, left to right and then down, and returns the texts in the order of `campos`.
// With `topo` 10, the fourth field (i = 3) has its label at x 428, y 34 and its text at x 536. A
// left text ends at 416, just short of the right column at 428.
std::vector<ui::DBText*> CamposDoDocumento(QWidget* aba, data::DataSource* fonte,
                                           std::initializer_list<CampoDoDocumento> campos, const QString& prefixo,
                                           int topo)
{
    int i = 0;
    std::vector<ui::DBText*> textos;
    for (const auto& [titulo, coluna] : campos) {
        const int x = 8 + (i % 2) * 420;
        const int y = topo + (i / 2) * 24;
        Rotulo(aba, ("lb" + prefixo + QString::number(i)).toUtf8().constData(), QString::fromUtf8(titulo), x, y, 105);
        auto* t = new ui::DBText(aba, prefixo + QString::fromUtf8(coluna), fonte, QString::fromUtf8(coluna));
        t->SetBounds(x + 108, y, i % 2 ? 345 : 300, 17);
        textos.push_back(t);
        ++i;
    }
    return textos;
}

// Alternates a quoted code with its description. It is a fragment, with no enclosing call and no
// default for other codes.
QString DescricaoSituacaoTransporte()
{
    return QStringLiteral("'D', 'DIGITAÇÃO', 'P', 'PROCESSAMENTO', 'A', 'AUTORIZADO', 'C', 'CANCELADO', "
                          "'G', 'DENEGADO', 'E', 'ENCERRADO'");
}

// Replaces an AfterOpen handler the query may already have. The formats are set again at each
// opening, and FindField gives null for a column the list lacks, so lists with different columns
// can share this.
void FormataValores(data::Query& lista)
{
    lista.AfterOpen = [](data::DataSet& d) {
        for (const char16_t* campo :
             {u"VALOR_TOTAL", u"VALOR_TOTAL_CARGA", u"VALOR_TOTAL_SERVICO", u"TOTAL_VALOR_MERCADORIA_TRANSP"})
            if (data::Field* valor = d.FindField(campo))
                valor->SetDisplayFormat(QStringLiteral(",0.00"));
        // A manifest's count of documents reads with thousands too.
        if (data::Field* quantidade = d.FindField(u"TOTAL_QUANTIDADE_DOC"))
            quantidade->SetDisplayFormat(QStringLiteral("#,##0"));
        if (data::Field* peso = d.FindField(u"PESO_BRUTO"))
            peso->SetDisplayFormat(QStringLiteral("#,##0.000"));
        // The note's texts were shown as the list opened: again, formatted.
        d.NotifyDataSetChanged();
    };
}

} // namespace ne::edoc::janelas::construcao
