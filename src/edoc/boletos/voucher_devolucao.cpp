/*
 * Lays out and previews a credit voucher for each returned-goods bulletin of an invoice. The
 * report's constructor runs the query, wraps its rows as the report's data source and builds one
 * detail band, which is printed once per row. ImprimeVoucher ties it together: it opens the
 * module's database, builds the report and opens the preview when the query found something.
 */
#include "edoc/boletos/voucher_devolucao.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "platform/report/preview.h"

namespace ne::edoc::boletos {
namespace {

// Bulletins of option 'C' (the customer takes a credit) are tied to the
// exit note they return.
const char* const kSqlVoucher = R"(SELECT B.ID_BOLETIM_OCORRENCIA_DEV, B.DATA, C.CODIGO_CLIENTE, C.RAZAO_SOCIAL,
       NS.NOTA_SAIDA, NS.SERIE SERIE_SAIDA, NE.NOTA_ENTRADA, NE.SERIE SERIE_ENTRADA, NE.DATA_ENTRADA,
       NE.VALOR_TOTAL
  FROM VORNA_MAT.NOTA_SAIDA NS
  JOIN VORNA_VEN.BOLETIM_OCORRENCIA_DEV B ON B.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA
  JOIN VORNA_MAT.NOTA_ENTRADA NE ON NE.SEQUENCIAL_NOTA_ENTRADA = B.SEQUENCIAL_NOTA_ENTRADA
  JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE
 WHERE NS.ID_NOTA_FISCAL = :ID_NOTAFISCAL
   AND B.OPCAO_DEVOLUCAO = 'C'
   AND NVL(NE.VOUCHER_UTILIZADO, 0) = 0
 ORDER BY B.ID_BOLETIM_OCORRENCIA_DEV)";

// Puts one caption and its value on the same height: the caption from 4 to 49, the value from 50
// to 186, inside the 190 wide frame. `campo` must be a column of kSqlVoucher, as it names both the
// item and the column it shows.
void Linha(report::Band& banda, const QString& rotulo, const char* campo, double y, const QString& formato = {})
{
    banda.Add<report::Label>(QStringLiteral("Rotulo") + QString::fromLatin1(campo), QRectF(4, y, 45, 6), rotulo)
        .SetBold(true);
    banda.Add<report::DataField>(QString::fromLatin1(campo), QRectF(50, y, 136, 6), QString::fromLatin1(campo), formato);
}

} // namespace

RelatorioVoucher::RelatorioVoucher(data::Database& db, double idNotaFiscal) : consulta_(std::make_unique<data::Query>())
{
    consulta_->SetDatabase(&db);
    consulta_->SQL().SetText(QString::fromUtf8(kSqlVoucher));
    consulta_->ParamByName(u"ID_NOTAFISCAL").SetAsFloat(idNotaFiscal);
    consulta_->Open();
    // The rows read from the open query by reference, so the query must outlive them; linhas_ is
    // declared after consulta_ in the class and is therefore destroyed first.
    linhas_ = std::make_unique<report::DataSetRows>(*consulta_);
    SetDataSource(linhas_.get());
    SetTitle(QStringLiteral("Voucher"));
    Page().margins = {10, 10, 10, 10};

    // One voucher per bulletin, cut apart by the clerk.
    report::Band& voucher = AddBand(report::BandKind::Detail, QStringLiteral("Voucher"), 80);
    voucher.Add<report::Shape>(QStringLiteral("Moldura"), QRectF(0, 0, 190, 74));
    // A company without a logo gets an empty image, so the voucher still prints.
    auto& logo = voucher.Add<report::ImageItem>(QStringLiteral("Logotipo"), QRectF(4, 3, 30, 14),
                                                core::LogotipoEmpresa().value_or(QImage()));
    logo.SetKeepAspect(true);
    voucher.Add<report::Label>(QStringLiteral("TituloVoucher"), QRectF(40, 5, 146, 8),
                               QStringLiteral("VOUCHER DE DEVOLUÇÃO"))
        .SetBold(true);
    // The seven lines are 7 apart, from 20 to 62; the last ends at 68, inside the frame of height
    // 74. The cut line at 77 still fits the band of 80, so a new line needs all three moved.
    Linha(voucher, QStringLiteral("Boletim de Ocorrência:"), "ID_BOLETIM_OCORRENCIA_DEV", 20);
    Linha(voucher, QStringLiteral("Data:"), "DATA", 27, QStringLiteral("dd/mm/yyyy"));
    Linha(voucher, QStringLiteral("Cliente:"), "RAZAO_SOCIAL", 34);
    Linha(voucher, QStringLiteral("Nota Saída:"), "NOTA_SAIDA", 41);
    Linha(voucher, QStringLiteral("Nota Entrada:"), "NOTA_ENTRADA", 48);
    Linha(voucher, QStringLiteral("Data Entrada:"), "DATA_ENTRADA", 55, QStringLiteral("dd/mm/yyyy"));
    Linha(voucher, QStringLiteral("Valor do Crédito:"), "VALOR_TOTAL", 62, QStringLiteral("#,0.00;-#,0.00"));
    voucher.Add<report::Shape>(QStringLiteral("Corte"), QRectF(0, 77, 190, 1), report::Shape::Kind::HorizontalLine)
        .SetPen(0.2, Qt::DashLine);
}

void ImprimeVoucher(double idNotaFiscal)
{
    RelatorioVoucher relatorio(
        data::Database::ByAlias(core::AliasBanco(), QStringLiteral("voucher de devolução do gerenciador")), idNotaFiscal);
    if (!relatorio.Vazio())
        report::Preview(relatorio);
}

} // namespace ne::edoc::boletos
