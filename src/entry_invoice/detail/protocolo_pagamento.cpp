/*
 * Queries the payables of one invoice and lays them out as a banded report for preview.
 * ImprimeProtocoloPagamento reads the company's country from the configuration and calls
 * MontaProtocoloPagamento, which runs the query, wraps its rows and has MontaRelatorio build the
 * bands. The fields find their values by column name, so the aliases in the SQL and the names in
 * the layout must change together. The query, the row wrapper and the report refer to one another
 * and travel in one struct that owns all three.
 */
#include "entry_invoice/detail/protocolo_pagamento.h"


#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "platform/data/query.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/preview.h"
#include "platform/report/report.h"
#include "platform/ui/dialogs.h"

namespace ne::entry_invoice {
namespace {

// The invoice's payables but advances: its own when it has no due-date
// links, else those its due dates point to; the payee's account is the
// supplier's.
const QString kTitulos = QStringLiteral(R"(SELECT T.SEQUENCIAL_TITULO_PAGAR CHAVE, T.SEQUENCIAL_ESPECIE_TITULO CODIGO_ESPECIE,
  T.NUMERO_TITULO TITULO, T.DATA_VENCIMENTO, T.DATA_EMISSAO, T.CODIGO_EMPRESA, T.CODIGO_EMPRESA_LOCAL, T.CODIGO_BANCO,
  T.NUMERO_TITULO_BANCO, F.CGC CNPJ, F.CODIGO_FORNECEDOR || ' - ' || F.RAZAO_SOCIAL FORNECEDOR,
  N.ESPECIE, N.NOTA_ENTRADA, N.DATA_ENTRADA, C.SEQUENCIAL_CATEGORIA_ENTRADA || ' - ' || C.DESCRICAO CATEGORIA,
  T.VALOR_TITULO, N.VALOR_TOTAL VALOR_NOTA, T.OBSERVACAO,
  CAST(NULL AS VARCHAR2(60)) NOME_VENDEDOR_FAV,
  CASE WHEN NVL(F.CODIGO_BANCO, 0) = 0 THEN NULL ELSE F.CODIGO_BANCO || ' - ' || B.NOME END BANCO_FAV,
  F.CODIGO_AGENCIA AGENCIA_FAV, F.DIGITO_AGENCIA DIGITO_AGENCIA_FAV,
  F.CONTA_CORRENTE_FORNECEDOR CONTA_FAV, F.DIGITO_CONTA_CORRENTE DIGITO_CONTA_FAV
  FROM VORNA_FIN.TITULO_PAGAR T
  JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL
  LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = NVL(T.CODIGO_FORNECEDOR, N.CODIGO_FORNECEDOR)
  LEFT JOIN VORNA_FIN.BANCO B ON B.CODIGO_BANCO = F.CODIGO_BANCO
  LEFT JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA
 WHERE NVL(T.ORIGEM, ' ') <> 'A'
   AND ((T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.VENCIMENTOS_NOTA V
          WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR))
     OR T.SEQUENCIAL_TITULO_PAGAR IN (SELECT V.SEQUENCIAL_TITULO_PAGAR FROM VORNA_MAT.VENCIMENTOS_NOTA V
          WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL))
 ORDER BY T.DATA_VENCIMENTO, T.SEQUENCIAL_TITULO_PAGAR)");

// Builds the layout only, without touching data: a title band and a detail band whose items sit at
// fixed positions within a width of 190. A detail block is 92 high, and whatever is added must fit
// above the signatures at 84.
void MontaRelatorio(report::Report& r, int codigoPaisEmpresa)
{
    r.SetTitle(QStringLiteral("Protocolo de Pagamento"));
    r.Page().paper = report::PaperSize::A4();
    report::Band& titulo = r.AddBand(report::BandKind::Title, QStringLiteral("ppTitleBand1"), 12);
    auto& cabecalho = titulo.Add<report::Label>(QStringLiteral("ppLabelTitulo"), QRectF(0, 2, 190, 8),
                                                QStringLiteral("Protocolo de Pagamento"));
    cabecalho.SetBold(true);
    cabecalho.SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    report::Band& detalhe = r.AddBand(report::BandKind::Detail, QStringLiteral("ppDetailBand1"), 92);
    // The label's name takes the number of items already in the band, which keeps names distinct
    // without a counter: the first is ppLabel0 and, after one field, the next is ppLabel2. The
    // default width of 28 ends just before the fields that start at 30.
    const auto rotulo = [&detalhe](const QString& texto, double x, double y, double largura = 28) {
        auto& l = detalhe.Add<report::Label>(QStringLiteral("ppLabel%1").arg(detalhe.Items().size()),
                                             QRectF(x, y, largura, 5), texto);
        l.SetBold(true);
        return &l;
    };
    // The column name also forms the item's name, so placing the same column twice in the band
    // would give two items one name. An omitted format passes an empty string.
    const auto campo = [&detalhe](const char* coluna, double x, double y, double largura, QString formato = {}) {
        return &detalhe.Add<report::DataField>(QStringLiteral("ppDB%1").arg(QString::fromLatin1(coluna)),
                                               QRectF(x, y, largura, 5), QString::fromLatin1(coluna), formato);
    };
    // Changes only the formats of CHAVE and NOTA_ENTRADA; positions and the remaining fields are
    // the same for every country.
    const bool paisEspecial = codigoPaisEmpresa == 5860;
    rotulo(QStringLiteral("Vencimento:"), 0, 2);
    campo("DATA_VENCIMENTO", 30, 2, 30, QStringLiteral("dd/mm/yyyy"));
    rotulo(QStringLiteral("Chave:"), 70, 2, 16);
    campo("CHAVE", 88, 2, 30, paisEspecial ? QStringLiteral("000-###-#######-#;0;") : QStringLiteral("#;0;"));
    rotulo(QStringLiteral("Emissão:"), 130, 2, 18);
    campo("DATA_EMISSAO", 150, 2, 30, QStringLiteral("dd/mm/yyyy"));
    rotulo(QStringLiteral("CNPJ:"), 0, 9);
    campo("CNPJ", 30, 9, 60);
    rotulo(QStringLiteral("Fornecedor:"), 0, 16);
    campo("FORNECEDOR", 30, 16, 160);
    rotulo(QStringLiteral("Empresa:"), 0, 23);
    campo("CODIGO_EMPRESA", 30, 23, 20);
    rotulo(QStringLiteral("Empresa Local"), 70, 23);
    campo("CODIGO_EMPRESA_LOCAL", 100, 23, 20);
    rotulo(QStringLiteral("Nota Entrada:"), 0, 30);
    campo("NOTA_ENTRADA", 30, 30, 35, paisEspecial ? QStringLiteral("000-###-#######;0;_") : QString());
    rotulo(QStringLiteral("Data Entrada:"), 70, 30);
    campo("DATA_ENTRADA", 100, 30, 30, QStringLiteral("dd/mm/yyyy"));
    rotulo(QStringLiteral("Categoria:"), 0, 37);
    campo("CATEGORIA", 30, 37, 160);
    rotulo(QStringLiteral("Valor Nota:"), 0, 44);
    campo("VALOR_NOTA", 30, 44, 35, QStringLiteral("#,0.00"))->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rotulo(QStringLiteral("Valor Título:"), 70, 44);
    campo("VALOR_TITULO", 100, 44, 35, QStringLiteral("#,0.00"))->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rotulo(QStringLiteral("Banco:"), 0, 51);
    campo("CODIGO_BANCO", 30, 51, 20);
    rotulo(QStringLiteral("Número Boleto:"), 70, 51, 30);
    campo("NUMERO_TITULO_BANCO", 100, 51, 90);
    rotulo(QStringLiteral("Observações"), 0, 58);
    // The remark is the one field that wraps; the payee's lines start at 66, 8 below its top.
    auto* observacao = campo("OBSERVACAO", 30, 58, 160);
    observacao->SetWordWrap(true);
    // The payee's account, only when it has a bank; the seller only when named.
    std::vector<report::ReportItem*> favorecido = {
        rotulo(QStringLiteral("Banco:"), 0, 66),    campo("BANCO_FAV", 30, 66, 70),
        rotulo(QStringLiteral("Agência:"), 105, 66, 18), campo("AGENCIA_FAV", 123, 66, 20),
        rotulo(QStringLiteral("Dígito:"), 145, 66, 15), campo("DIGITO_AGENCIA_FAV", 160, 66, 10),
        rotulo(QStringLiteral("Conta:"), 105, 72, 18),   campo("CONTA_FAV", 123, 72, 20),
        rotulo(QStringLiteral("Dígito:"), 145, 72, 15), campo("DIGITO_CONTA_FAV", 160, 72, 10)};
    // The seller shares the line at 72 with the payee's account: its field ends at 100 and the
    // account's label starts at 105, so both can print together.
    std::vector<report::ReportItem*> vendedor = {rotulo(QStringLiteral("Vendedor:"), 0, 72),
                                                 campo("NOME_VENDEDOR_FAV", 30, 72, 70)};
    // Three signature lines of 58 start at 0, 65 and 130, the last ending at 188, inside the 190
    // of the page layout. The position also makes the item names distinct, as in ppAssinatura65.
    for (auto [texto, x] : {std::pair{"Autorização", 0.0}, {"Conferência", 65.0}, {"Recepção", 130.0}}) {
        detalhe.Add<report::Shape>(QStringLiteral("ppAssinatura%1").arg(x), QRectF(x, 84, 58, 0.5),
                                   report::Shape::Kind::HorizontalLine);
        // The captions are plain char literals with accents, hence the conversion from UTF-8.
        auto& l = detalhe.Add<report::Label>(QStringLiteral("ppLabelAssinatura%1").arg(x), QRectF(x, 85, 58, 5),
                                             QString::fromUtf8(texto));
        l.SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    }
    // Closes the block at 91 of its 92, separating one payable from the next.
    detalhe.Add<report::Shape>(QStringLiteral("ppLine1"), QRectF(0, 91, 190, 0.5), report::Shape::Kind::HorizontalLine);
    // The handler outlives this function, so it captures the two vectors by value; the pointers in
    // them refer to items the band holds. The columns are read from the row being printed.
    detalhe.OnBeforePrint = [favorecido, vendedor](report::Band&, const report::PrintContext& contexto) {
        const auto vazio = [&contexto](const char* coluna) {
            return contexto.row->DisplayText(QString::fromLatin1(coluna)).trimmed().isEmpty();
        };
        // Set in both directions for each row, because the items are reused: a payable whose
        // supplier has no bank would otherwise leave them hidden for the next one. BANCO_FAV is
        // null when the supplier's bank code is null or 0, and that hides the branch and account
        // too.
        for (report::ReportItem* item : favorecido)
            item->SetEnabled(!vazio("BANCO_FAV"));
        for (report::ReportItem* item : vendedor)
            item->SetEnabled(!vazio("NOME_VENDEDOR_FAV"));
        return true;
    };
}

} // namespace

// Defined here because the header only forward-declares the three owned types, and unique_ptr
// needs them complete to destroy them. Members die in reverse order of declaration: the report
// before the rows it reads, and the rows before their query.
ProtocoloPagamento::ProtocoloPagamento() = default;
ProtocoloPagamento::~ProtocoloPagamento() = default;
ProtocoloPagamento::ProtocoloPagamento(ProtocoloPagamento&&) noexcept = default;

// Moving the result is harmless to the links inside it: the objects stay where they are on the
// heap, and only their owners change.
ProtocoloPagamento MontaProtocoloPagamento(double sequencialNotaEntrada, int codigoPaisEmpresa)
{
    ProtocoloPagamento p;
    p.titulos = core::ConsultaDataBase(kTitulos);
    p.titulos->ParamByName(u"SEQUENCIAL").SetAsFloat(sequencialNotaEntrada);
    p.titulos->Open();
    // Leaves linhas and relatorio null while titulos holds the opened, empty query; callers must
    // test relatorio before using it.
    if (p.titulos->IsEmpty())
        return p;
    p.linhas = std::make_unique<report::DataSetRows>(*p.titulos);
    p.relatorio = std::make_unique<report::Report>();
    MontaRelatorio(*p.relatorio, codigoPaisEmpresa);
    // The report receives a bare pointer, so linhas must stay in the struct for as long as the
    // report is used.
    p.relatorio->SetDataSource(p.linhas.get());
    return p;
}

void ImprimeProtocoloPagamento(double sequencialNotaEntrada)
{
    ProtocoloPagamento protocolo =
        MontaProtocoloPagamento(sequencialNotaEntrada, core::LeConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toInt());
    if (!protocolo.relatorio) {
        ui::MessageDlg(QStringLiteral("Não existe Protocolo a ser impresso!"), ui::mtWarning, ui::mbOK);
        return;
    }
    // The local struct keeps the query and rows alive during this call and releases them when the
    // function returns.
    report::Preview(*protocolo.relatorio);
}

} // namespace ne::entry_invoice
