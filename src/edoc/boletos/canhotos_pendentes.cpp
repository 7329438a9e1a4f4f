/*
 * Builds and previews a report of exit notes still waiting for their signed stub, grouped by
 * customer. ImprimeCanhotosPendentes creates the report, whose constructor runs the query and lays
 * out the bands at once, and the preview opens only when a row came back. One column table drives
 * both the captions of the customer header and the fields of the detail band. The load lists must
 * already stand under key 14, because the query takes no parameters.
 */
#include "edoc/boletos/canhotos_pendentes.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "platform/report/preview.h"

namespace ne::edoc::boletos {
namespace {

// Key 14 only picks the customers: their notes are then tested whatever load list they belong to.
// The left join with NVL keeps a note that has no stub row as well as one whose stub number is
// zero, and NVL on SITUACAO keeps a null status, which a bare comparison would drop. The limit is
// strict and counts whole days: with CANHOTO_PENDENTE_DIAS at 5, a note issued five days ago is
// left out and one of six days is listed.
const char* const kSqlCanhotosPendentes = R"(SELECT C.CODIGO_CLIENTE, C.RAZAO_SOCIAL, N.NOTA_SAIDA, N.SERIE,
       N.DATA_EMISSAO, TRUNC(SYSDATE) - TRUNC(N.DATA_EMISSAO) DIAS_PENDENTE, N.VALOR_TOTAL, N.SEQUENCIAL_ROMANEIO
  FROM VORNA_MAT.NOTA_SAIDA N
  JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = N.CODIGO_CLIENTE
  JOIN VORNA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = N.CODIGO_EMPRESA
  LEFT JOIN VORNA_MAT.NOTA_SAIDA_CANHOTO NC ON NC.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA
 WHERE NVL(P.IMPRIME_CANHOTO_PENDENTE_FAT, 0) = 1
   AND N.CODIGO_CLIENTE IN (SELECT R.CODIGO_CLIENTE FROM VORNA_MAT.NOTA_SAIDA R
                             WHERE R.SEQUENCIAL_ROMANEIO IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI
                                                              WHERE CI.CHAVE = 14))
   AND NVL(NC.NUMERO_CANHOTO, 0) = 0
   AND NVL(N.SITUACAO, ' ') <> 'C'
   AND TRUNC(SYSDATE) - TRUNC(N.DATA_EMISSAO) > NVL(P.CANHOTO_PENDENTE_DIAS, 0)
 ORDER BY C.RAZAO_SOCIAL, C.CODIGO_CLIENTE, N.DATA_EMISSAO, N.NOTA_SAIDA)";

struct Coluna {
    const char* campo;
    const char* titulo;
    double x;
    double largura;
    const char* formato;
};
// Positions share the 190-wide space of the horizontal rules: the last column starts at 150 and
// takes 40, so it ends exactly at the edge. A new column also needs its field in the query's
// select list.
const Coluna kColunas[] = {
    {"NOTA_SAIDA", "Nota Saída", 4, 26, ""},  {"SERIE", "Série", 32, 14, ""},
    {"DATA_EMISSAO", "Emissão", 48, 26, "dd/mm/yyyy"}, {"DIAS_PENDENTE", "Dias Pendente", 76, 28, ""},
    {"SEQUENCIAL_ROMANEIO", "Romaneio", 106, 26, ""}, {"VALOR_TOTAL", "Valor Total", 150, 40, "#,0.00;-#,0.00"},
};

} // namespace

RelatorioCanhotosPendentes::RelatorioCanhotosPendentes(data::Database& db) : consulta_(std::make_unique<data::Query>())
{
    consulta_->SetDatabase(&db);
    consulta_->SQL().SetText(QString::fromUtf8(kSqlCanhotosPendentes));
    // Opened here and not at print time, so that Vazio can count the rows as soon as the
    // constructor returns.
    consulta_->Open();
    linhas_ = std::make_unique<report::DataSetRows>(*consulta_);
    SetDataSource(linhas_.get());
    SetTitle(QStringLiteral("Canhotos Pendentes"));
    Page().margins = {10, 10, 10, 10};

    report::Band& titulo = AddBand(report::BandKind::PageHeader, QStringLiteral("Titulo"), 22);
    auto& logo = titulo.Add<report::ImageItem>(QStringLiteral("Logotipo"), QRectF(0, 0, 30, 16),
                                               core::LogotipoEmpresa().value_or(QImage()));
    logo.SetKeepAspect(true);
    titulo.Add<report::Label>(QStringLiteral("TituloRelatorio"), QRectF(35, 2, 120, 7),
                              QStringLiteral("Relação de Canhotos Pendentes"))
        .SetBold(true);
    titulo.Add<report::Label>(QStringLiteral("Explicacao"), QRectF(35, 10, 155, 5),
                              QStringLiteral("Notas dos clientes do romaneio com canhoto de entrega não devolvido"));
    titulo.Add<report::Shape>(QStringLiteral("LinhaTitulo"), QRectF(0, 19, 190, 1), report::Shape::Kind::HorizontalLine);

    // Groups form on changes of the customer code, so they rely on the query's order, where the
    // code after the name keeps two customers of the same name apart. The height of 13 holds the
    // customer line (1 to 6) and the captions (7 to 12).
    report::Group& cliente = AddGroup(
        QStringLiteral("Cliente"), [](const report::RowSource& linha) { return linha.Value(QStringLiteral("CODIGO_CLIENTE")); },
        13, 2);
    cliente.header->Add<report::Label>(QStringLiteral("RotuloCliente"), QRectF(0, 1, 18, 5), QStringLiteral("Cliente:"))
        .SetBold(true);
    cliente.header->Add<report::DataField>(QStringLiteral("CodigoCliente"), QRectF(18, 1, 20, 5),
                                           QStringLiteral("CODIGO_CLIENTE"));
    cliente.header->Add<report::DataField>(QStringLiteral("RazaoSocial"), QRectF(40, 1, 150, 5),
                                           QStringLiteral("RAZAO_SOCIAL"))
        .SetBold(true);
    report::Band& detalhe = AddBand(report::BandKind::Detail, QStringLiteral("Detalhe"), 5);
    // Needs both bands in place: each column puts a caption in one and a field in the other at the
    // same x.
    for (const Coluna& coluna : kColunas) {
        const QString campo = QString::fromLatin1(coluna.campo);
        cliente.header->Add<report::Label>(QStringLiteral("Cabecalho") + campo, QRectF(coluna.x, 7, coluna.largura, 5),
                                           QString::fromUtf8(coluna.titulo));
        detalhe.Add<report::DataField>(campo, QRectF(coluna.x, 0, coluna.largura, 5), campo,
                                       QString::fromLatin1(coluna.formato));
    }

    report::Band& rodape = AddBand(report::BandKind::PageFooter, QStringLiteral("Rodape"), 8);
    rodape.Add<report::Shape>(QStringLiteral("LinhaRodape"), QRectF(0, 0, 190, 1), report::Shape::Kind::HorizontalLine);
    rodape.Add<report::SystemData>(QStringLiteral("Emissao"), QRectF(0, 2, 60, 5), report::SystemData::Kind::DateTime,
                                   QStringLiteral("dd/mm/yyyy hh:nn"));
    rodape.Add<report::SystemData>(QStringLiteral("Pagina"), QRectF(75, 2, 40, 5), report::SystemData::Kind::PageNOfM,
                                   QStringLiteral("Página %1 de %2"));
    rodape.Add<report::Label>(QStringLiteral("Usuario"), QRectF(130, 2, 60, 5),
                              QStringLiteral("Usuário: ") + core::UsuarioAtual());
}

void ImprimeCanhotosPendentes()
{
    try {
        // Construction stays inside the try because it already runs the query.
        RelatorioCanhotosPendentes relatorio(
            data::Database::ByAlias(core::AliasBanco(), QStringLiteral("canhotos pendentes do gerenciador")));
        if (!relatorio.Vazio())
            report::Preview(relatorio);
    } catch (const std::exception&) {
    }
}

} // namespace ne::edoc::boletos
