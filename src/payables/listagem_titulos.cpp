/*
 * Builds the printed listing of the payables, and the labels, columns, totals and page foot that
 * its bands are made of. MontaListagemTitulos walks the open query once, turning each row into
 * texts held in memory and adding up the amounts, and then lays out the bands over those rows. One
 * column table drives the row source, the cells, the titles and the totals, so all of them keep
 * the same order. The report reads the copied rows and not the query, which gets its position back
 * before the layout starts.
 */
#include "payables/listagem_titulos.h"

#include "payables/consulta_pagar.h"

#include "core/u_vorna_db.h"
#include "platform/data/query.h"
#include "platform/report/report.h"
#include "platform/report/row_source.h"
#include "platform/util/format.h"

namespace ne::payables {

// Defined here, where the report types are complete: the header only forward-declares them, and a
// unique_ptr needs the full type to delete what it holds.
RelatorioComLinhas::RelatorioComLinhas() = default;
RelatorioComLinhas::~RelatorioComLinhas() = default;
RelatorioComLinhas::RelatorioComLinhas(RelatorioComLinhas&&) noexcept = default;

report::Label& Rotulo(report::Band& banda, const QString& texto, double x, double y, double largura, double altura)
{
    // The count of items already on the band keeps the names apart: the first label of "Resumo" is
    // "Resumo_L0", and one placed after two other items ends in 2.
    return banda.Add<report::Label>(banda.Name() + QStringLiteral("_L") + QString::number(banda.Items().size()),
                                    QRectF(x, y, largura, altura), texto);
}

report::DataField& CampoRelatorio(report::Band& banda, const QString& campo, double x, double y, double largura,
                                  double altura)
{
    return banda.Add<report::DataField>(banda.Name() + QStringLiteral("_") + campo +
                                            QString::number(banda.Items().size()),
                                        QRectF(x, y, largura, altura), campo);
}

void ColunasRelatorio(report::Band& cabecalho, report::Band& detalhe, const std::vector<ColunaRelatorio>& colunas)
{
    double x = 0;
    for (const ColunaRelatorio& c : colunas) {
        auto& titulo = Rotulo(cabecalho, QString::fromUtf8(c.titulo), x, 1, c.largura);
        titulo.SetBold(true);
        auto& campo = CampoRelatorio(detalhe, QString::fromLatin1(c.campo), x, 0, c.largura);
        // A right-aligned amount never touches the text of the next column.
        titulo.SetPadding(1);
        campo.SetPadding(1);
        if (c.valor) {
            titulo.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
            campo.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        // Both bands advance by the same width, so a title stays above its field: widths 10, 17
        // and 11 put the fourth column at 38 mm.
        x += c.largura;
    }
}

void TotaisRelatorio(report::Band& banda, const std::vector<ColunaRelatorio>& colunas,
                     const std::vector<QString>& totais, double y)
{
    double x = 0;
    std::size_t total = 0;
    for (const ColunaRelatorio& c : colunas) {
        // Only amount columns take a total, while x moves on for every column. With kColunas the
        // totals fall at 166, 189, 212 and 236 mm; when there are fewer totals than amount
        // columns, the last ones stay blank.
        if (c.valor && total < totais.size())
            Rotulo(banda, totais[total++], x, y, c.largura).SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
        x += c.largura;
    }
}

void RodapeRelatorio(report::Report& relatorio, const QString& sistema, const QString& mascaraData)
{
    report::Band& rodape = relatorio.AddBand(report::BandKind::PageFooter, QStringLiteral("Rodape"), 8);
    Rotulo(rodape, sistema, 0, 2, 70);
    Rotulo(rodape, QStringLiteral("Emissão:"), 75, 2, 16);
    rodape.Add<report::SystemData>(QStringLiteral("Emissao"), QRectF(91, 2, 50, 5), report::SystemData::Kind::DateTime,
                                   mascaraData);
    rodape.Add<report::SystemData>(QStringLiteral("Pagina"), QRectF(150, 2, 40, 5), report::SystemData::Kind::PageNOfM,
                                   QStringLiteral("Página %1 de %2"));
}

namespace {

// The widths add up to 259 mm, which is why the page is landscape. The columns marked true are
// summed into a fixed array of four in MontaListagemTitulos, so another amount column needs a
// larger array there.
const std::vector<ColunaRelatorio> kColunas = {
    {"CODIGO_EMPRESA", "Emp.", 10, false},      {"SEQUENCIAL_TITULO_PAGAR", "Chave", 17, false},
    {"CODIGO_ESPECIE", "Esp.", 11, false},      {"NUMERO_TITULO", "Número", 25, false},
    {"RAZAO_SOCIAL_FORNECEDOR", "Favorecido", 64, false},
    {"DATA_EMISSAO", "Emissão", 19, false},     {"DATA_VENCIMENTO", "Vencimento", 20, false},
    {"VALOR", "Vr. Original", 23, true},        {"VALOR_ABERTO", "Vr. Aberto", 23, true},
    {"VALOR_ATUALIZADO", "Vr. Atualizado", 24, true}, {"VALOR_PAGO", "Vr.Pago", 23, true},
};

QString Marca(bool marcado)
{
    return marcado ? QStringLiteral("[X]") : QStringLiteral("[  ]");
}

} // namespace

ListagemTitulos MontaListagemTitulos(data::Query& lista, const SituacoesListagem& situacoes, const QString& empresa)
{
    ListagemTitulos montada;
    QStringList campos;
    for (const ColunaRelatorio& c : kColunas)
        campos << QString::fromLatin1(c.campo);
    montada.linhas = std::make_unique<report::MemoryRowSource>(campos);
    // Summed as Decimal from the field's value, not from the formatted cell, so the rounding of
    // the printed text doesn't enter the totals.
    Decimal totais[4];
    // The walk moves the query's own cursor, so the current row is remembered and restored after
    // the loop.
    const data::Bookmark atual = lista.GetBookmark();
    for (lista.First(); !lista.Eof(); lista.Next()) {
        std::vector<QVariant> linha;
        int total = 0;
        for (const ColunaRelatorio& c : kColunas) {
            const data::Field& campo = lista.FieldByName(QString::fromLatin1(c.campo));
            if (c.valor) {
                totais[total++] += data::DecimalOfValue(campo.Value());
                linha.push_back(FormatFloat(u"##,##0.00", campo.AsFloat()));
            } else if (campo.Value().typeId() == QMetaType::QDateTime || campo.Value().typeId() == QMetaType::QDate)
                linha.push_back(campo.AsDateTime().date().toString(QStringLiteral("dd/MM/yyyy")));
            else
                linha.push_back(campo.AsString());
        }
        montada.linhas->AddRow(std::move(linha));
    }
    if (lista.BookmarkValid(atual))
        lista.GotoBookmark(atual);

    montada.relatorio = std::make_unique<report::Report>();
    report::Report& r = *montada.relatorio;
    r.Page().orientation = report::Orientation::Landscape;
    r.SetTitle(QStringLiteral("Listagem de Títulos a Pagar"));
    report::Band& titulo = r.AddBand(report::BandKind::Title, QStringLiteral("Titulo"), 22);
    Rotulo(titulo, QStringLiteral("Listagem de Títulos a Pagar"), 0, 0, 200, 7).SetBold(true);
    // The boxes only describe the list: they filter nothing here, so they must match what the
    // query was opened with.
    Rotulo(titulo, Marca(situacoes.abertos) + QStringLiteral(" Abertos   ") + Marca(situacoes.liquidados) +
                       QStringLiteral(" Liquidados   ") + Marca(situacoes.vencidos) + QStringLiteral(" Vencidos   ") +
                       Marca(situacoes.pagFor) + QStringLiteral(" PagFor"),
           0, 8, 200);
    Rotulo(titulo, QStringLiteral("Empresa: ") + empresa, 0, 14, 200);
    report::Band& cabecalho = r.AddBand(report::BandKind::ColumnHeader, QStringLiteral("Cabecalho"), 7);
    report::Band& detalhe = r.AddBand(report::BandKind::Detail, QStringLiteral("Detalhe"), 5);
    ColunasRelatorio(cabecalho, detalhe, kColunas);
    report::Band& resumo = r.AddBand(report::BandKind::Summary, QStringLiteral("Resumo"), 8);
    Rotulo(resumo, QStringLiteral("Total"), 0, 2, 40).SetBold(true);
    std::vector<QString> somas;
    for (const Decimal& total : totais)
        somas.push_back(FormatFloat(u"##,##0.00", total.ToDouble()));
    TotaisRelatorio(resumo, kColunas, somas, 2);
    // This mask writes the month as mm and the minutes as nn, unlike the Qt mask of the date
    // cells, where the month is MM.
    RodapeRelatorio(r, QStringLiteral("VORNA - Sistemas Corporativos"), QStringLiteral("dd/mm/yyyy hh:nn:ss"));
    // RodapeRelatorio returns nothing, so the band is found again by its kind; the user goes at
    // 200 mm, clear of the page number that ends at 190.
    report::Band& rodape = *r.FindBand(report::BandKind::PageFooter);
    Rotulo(rodape, QStringLiteral("Usuário: ") + core::UsuarioAtual(), 200, 2, 77);
    // The report keeps a plain pointer to the rows. Moving the result leaves them at the same
    // address, and linhas, declared first, is destroyed after relatorio.
    r.SetDataSource(montada.linhas.get());
    return montada;
}

} // namespace ne::payables
