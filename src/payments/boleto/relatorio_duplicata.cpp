#include "payments/boleto/relatorio_duplicata.h"

#include "core/u_vorna_db.h"
#include "payments/integracao_rest.h"
#include "platform/report/preview.h"

namespace ne::payments::boleto {
namespace {

// A title related to the invoice itself is worth its own value; one related
// only to the invoice's sales order is billed at the invoice's total.
const char* const kSqlDuplicata = R"(SELECT /*PRG# 9070*/ EM.RAZAO_SOCIAL EMPRESA,
       TRIM(EM.ENDERECO || ' ' || EM.NUMERO) ENDERECO_EMPRESA, EM.BAIRRO BAIRRO_EMPRESA,
       EM.CIDADE || '-' || EM.UF || '             Fone ' || EM.FONE CIDADE_FONE_EMPRESA,
       'Insc. CNPJ: ' || EM.CGC || '             Insc. Est.: ' || EM.INSCRICAO_ESTADUAL CNPJ_INSC_EMPRESA,
       NS.NOTA_SAIDA NUMERO_FATURA, NS.VALOR_TOTAL VALOR_FATURA, T.NUMERO_TITULO NUMERO_DUPLICATA,
       CASE WHEN R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA THEN T.VALOR ELSE NS.VALOR_TOTAL END VALOR_DUPLICATA,
       T.DATA_EMISSAO, T.DATA_VENCIMENTO, T.DESCONTO, T.DATA_DESCONTO,
       C.RAZAO_SOCIAL SACADO, TRIM(C.ENDERECO || ' ' || C.NUMERO) ENDERECO, C.CIDADE, C.UF, C.CEP,
       VORNA.FORMATA_CNPJ(C.CGC) CNPJ, C.INSCRICAO_ESTADUAL,
       NS.SEQUENCIAL_NOTA_SAIDA,
       'Reconheço (cemos) a exatidão desta DUPLICATA DE VENDA MERCANTIL, na importância acima que pagarei à '
         || EM.RAZAO_SOCIAL || '., ou à sua ordem na praça e vencimento acima indicados.' MENSAGEM,
       T.SEQUENCIAL_TITULO_RECEBER
  FROM VORNA_MAT.NOTA_SAIDA NS
  JOIN VORNA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = NS.CODIGO_EMPRESA
  JOIN VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER R
    ON R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA
    OR (R.SEQUENCIAL_NOTA_SAIDA IS NULL AND R.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO)
  JOIN VORNA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER
  JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE
 WHERE NS.SEQUENCIAL_NOTA_SAIDA IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = 8)
   AND NS.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM VORNA.EMPRESAS_PERMITIDAS EP)
 ORDER BY 14, 6, 11, 23)";

const QString kFormatoValor = QStringLiteral("#,0.00;-#,0.00");
const QString kFormatoData = QStringLiteral("dd/mm/yyyy");

// The bill's amount in words, as the server writes it.
class ValorPorExtenso : public report::TextItem {
public:
    ValorPorExtenso(QString nome, const QRectF& caixa, data::Database& db)
        : report::TextItem(std::move(nome), caixa), db_(db)
    {
    }
    QString Text(const report::PrintContext& contexto) const override
    {
        if (!contexto.row)
            return {};
        const std::vector<QVariant> extenso =
            payments::Linha(db_, QStringLiteral("SELECT VORNA.EXTENSO(:valor) FROM DUAL"),
                  {{QStringLiteral("valor"), contexto.row->Value(QStringLiteral("VALOR_DUPLICATA"))}});
        return QStringLiteral("**") + (extenso.empty() ? QString() : extenso[0].toString()) + QStringLiteral("**");
    }

private:
    data::Database& db_;
};

// One copy of the duplicata, `topo` mm down the detail band.
void Via(report::Band& banda, data::Database& db, const QString& via, const QImage& logotipo, double topo)
{
    int n = 0;
    const QString sufixo = QStringLiteral("_") + QString(via).remove(u' ');
    const auto nome = [&](const QString& base) { return base + sufixo + QString::number(++n); };
    const auto caixa = [&](double x, double y, double l, double a) {
        banda.Add<report::Shape>(nome(QStringLiteral("Caixa")), QRectF(x, topo + y, l, a));
    };
    const auto rotulo = [&](double x, double y, double l, const QString& texto, bool negrito = false) {
        banda.Add<report::Label>(nome(QStringLiteral("Rotulo")), QRectF(x, topo + y, l, 4.5), texto).SetBold(negrito);
    };
    const auto campo = [&](double x, double y, double l, const char* coluna, const QString& formato = {},
                           bool negrito = false) -> report::DataField& {
        auto& item = banda.Add<report::DataField>(nome(QString::fromLatin1(coluna)), QRectF(x, topo + y, l, 4.5),
                                                  QString::fromLatin1(coluna), formato);
        item.SetBold(negrito);
        return item;
    };
    const auto linha = [&](double x, double y, double l) {
        banda.Add<report::Shape>(nome(QStringLiteral("Linha")), QRectF(x, topo + y, l, 1),
                                 report::Shape::Kind::HorizontalLine);
    };

    caixa(0, 0, 190, 132);
    auto& logo = banda.Add<report::ImageItem>(nome(QStringLiteral("Logotipo")), QRectF(2, topo + 2, 30, 18), logotipo);
    logo.SetKeepAspect(true);
    campo(35, 2, 105, "EMPRESA", {}, true);
    campo(35, 7, 105, "ENDERECO_EMPRESA");
    campo(35, 11.5, 105, "BAIRRO_EMPRESA");
    campo(35, 16, 105, "CIDADE_FONE_EMPRESA");
    campo(35, 20.5, 120, "CNPJ_INSC_EMPRESA");
    rotulo(132, 2, 37, QStringLiteral("DATA DE EMISSÃO:"), true);
    campo(170, 2, 19, "DATA_EMISSAO", kFormatoData);
    rotulo(165, 9, 24, via, true);

    // Invoice, bill, due date and the bank's box.
    caixa(0, 27, 60, 16);
    rotulo(2, 28, 56, QStringLiteral("F A T U R A"), true);
    rotulo(2, 33, 18, QStringLiteral("Valor R$"));
    campo(20, 33, 38, "VALOR_FATURA", kFormatoValor);
    rotulo(2, 38, 18, QStringLiteral("Número"));
    campo(20, 38, 38, "NUMERO_FATURA");
    caixa(60, 27, 60, 16);
    rotulo(62, 28, 56, QStringLiteral("D U P L I C A T A"), true);
    rotulo(62, 33, 18, QStringLiteral("Valor R$"));
    campo(80, 33, 38, "VALOR_DUPLICATA", kFormatoValor);
    rotulo(62, 38, 18, QStringLiteral("N° Ordem"));
    campo(80, 38, 38, "NUMERO_DUPLICATA");
    caixa(120, 27, 30, 16);
    rotulo(122, 28, 26, QStringLiteral("VENCIMENTO"), true);
    campo(122, 35, 26, "DATA_VENCIMENTO", kFormatoData);
    caixa(150, 27, 40, 16);
    banda.Add<report::Label>(nome(QStringLiteral("Rotulo")), QRectF(152, topo + 28, 36, 9),
                             QStringLiteral("Para uso da Instituição Financeira"))
        .SetWordWrap(true);

    rotulo(2, 46, 24, QStringLiteral("Desconto de "));
    campo(26, 46, 30, "DESCONTO", kFormatoValor);
    rotulo(58, 46, 10, QStringLiteral("até"));
    campo(68, 46, 30, "DATA_DESCONTO", kFormatoData);

    // The drawee.
    caixa(0, 52, 190, 30);
    rotulo(2, 53, 28, QStringLiteral("Nome Sacado:"), true);
    campo(30, 53, 158, "SACADO");
    rotulo(2, 58, 28, QStringLiteral("Endereço:"), true);
    campo(30, 58, 158, "ENDERECO");
    rotulo(2, 63, 28, QStringLiteral("Município:"), true);
    campo(30, 63, 70, "CIDADE");
    rotulo(102, 63, 16, QStringLiteral("Estado:"), true);
    campo(118, 63, 10, "UF");
    rotulo(132, 63, 12, QStringLiteral("Cep:"), true);
    campo(144, 63, 44, "CEP");
    rotulo(2, 68, 28, QStringLiteral("Praça Pagto.:"), true);
    campo(30, 68, 158, "CIDADE");
    rotulo(2, 73, 28, QStringLiteral("Insc. CNPJ N°:"), true);
    campo(30, 73, 70, "CNPJ");
    rotulo(102, 73, 30, QStringLiteral("Inscr. Est. N°:"), true);
    campo(132, 73, 56, "INSCRICAO_ESTADUAL");

    caixa(0, 84, 190, 12);
    rotulo(2, 85, 22, QStringLiteral("VALOR POR"), true);
    rotulo(2, 90, 22, QStringLiteral("EXTENSO"), true);
    banda.Add<ValorPorExtenso>(nome(QStringLiteral("VALOR_EXTENSO")), QRectF(26, topo + 85, 162, 10), db)
        .SetWordWrap(true);
    banda.Add<report::DataField>(nome(QStringLiteral("MENSAGEM")), QRectF(2, topo + 98, 186, 10),
                                 QStringLiteral("MENSAGEM"))
        .SetWordWrap(true);

    rotulo(2, 116, 60, QStringLiteral("Em ______/_______/_______"));
    rotulo(2, 121, 60, QStringLiteral("Data do Aceite"));
    linha(68, 118, 56);
    rotulo(68, 121, 56, QStringLiteral("Assinatura do Sacado"));
    linha(130, 118, 58);
    rotulo(130, 121, 58, QStringLiteral("Assinatura do emitente"));
    campo(130, 125.5, 58, "EMPRESA");
}

} // namespace

RelatorioDuplicata::RelatorioDuplicata(data::Database& db) : consulta_(std::make_unique<data::Query>())
{
    consulta_->SetDatabase(&db);
    consulta_->SQL().SetText(QString::fromUtf8(kSqlDuplicata));
    consulta_->Open();
    linhas_ = std::make_unique<report::DataSetRows>(*consulta_);
    SetDataSource(linhas_.get());
    SetTitle(QStringLiteral("Duplicata"));
    Page().margins = {10, 8, 10, 8};
    const QImage logotipo = core::LogotipoEmpresa().value_or(QImage());
    report::Band& detalhe = AddBand(report::BandKind::Detail, QStringLiteral("Detalhe"), 280);
    Via(detalhe, db, QStringLiteral("1ª Via"), logotipo, 0);
    detalhe.Add<report::Shape>(QStringLiteral("Corte"), QRectF(0, 137, 190, 1), report::Shape::Kind::HorizontalLine)
        .SetPen(0.2, Qt::DashLine);
    Via(detalhe, db, QStringLiteral("2ª Via"), logotipo, 142);
}

void ImprimeDuplicatas(data::Database& db)
{
    RelatorioDuplicata relatorio(db);
    report::Preview(relatorio);
}

} // namespace ne::payments::boleto
