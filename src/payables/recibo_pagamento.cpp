#include "payables/recibo_pagamento.h"

#include "payables/consulta_pagar.h"
#include "payables/regras_titulo_pagar.h"

#include "core/u_vorna_db.h"
#include "platform/report/exports.h"
#include "platform/report/report.h"
#include "platform/report/row_source.h"
#include "platform/util/format.h"

namespace ne::payables {
namespace {

// The work list that hands the chosen payables to the receipt's reads.
constexpr int kListaRecibo = 0;

QString Cidade(const QVariant& cidade, const QVariant& uf)
{
    const QString nome = cidade.toString().trimmed();
    return nome.isEmpty() ? uf.toString() : nome + QStringLiteral(" - ") + uf.toString();
}

} // namespace

std::vector<ReciboPagamento> LeRecibos(const std::vector<double>& titulos)
{
    if (titulos.empty())
        throw ERecusaTitulo(QStringLiteral("ATENÇÃO: É necessário selecionar o(s) Título(s) !"));
    std::vector<std::vector<QVariant>> linhas;
    NumaTransacao([&] {
        core::LimpaClausulaIn(kListaRecibo);
        for (const double titulo : titulos)
            core::InsereClausulaIn(kListaRecibo, titulo);
        linhas = Linhas(QStringLiteral(
            "SELECT T.CODIGO_EMPRESA, T.CODIGO_FORNECEDOR, E.RAZAO_SOCIAL, E.CGC, CE.NOME, E.UF, F.RAZAO_SOCIAL, "
            "F.CGC, CF.NOME, F.UF, T.NUMERO_TITULO, T.DATA_EMISSAO, NVL(T.VALOR_PAGO, 0) "
            "FROM VORNA_FIN.TITULO_PAGAR T "
            "JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = T.CODIGO_EMPRESA "
            "LEFT JOIN VORNA_FIN.CEP PE ON PE.CEP = E.CEP LEFT JOIN VORNA_FIN.CIDADE CE ON CE.CODIGO_CIDADE = PE.CODIGO_CIDADE "
            "JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR "
            "LEFT JOIN VORNA_FIN.CEP PF ON PF.CEP = F.CEP LEFT JOIN VORNA_FIN.CIDADE CF ON CF.CODIGO_CIDADE = PF.CODIGO_CIDADE "
            "WHERE T.SEQUENCIAL_TITULO_PAGAR IN (SELECT C.NUMERO FROM VORNA.CLAUSULA_IN C WHERE C.CHAVE = :LISTA) "
            "AND T.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM VORNA.EMPRESAS_PERMITIDAS P) "
            "ORDER BY T.CODIGO_EMPRESA, T.CODIGO_FORNECEDOR, T.SEQUENCIAL_TITULO_PAGAR"),
                        {{"LISTA", kListaRecibo}});
        core::LimpaClausulaIn(kListaRecibo);
    });

    std::vector<ReciboPagamento> recibos;
    QVariant empresa, fornecedor;
    for (const auto& l : linhas) {
        if (recibos.empty() || l[0] != empresa || l[1] != fornecedor) {
            empresa = l[0];
            fornecedor = l[1];
            ReciboPagamento recibo;
            recibo.empresa = l[2].toString();
            recibo.cnpjEmpresa = l[3].toString();
            recibo.cidadeEmpresa = Cidade(l[4], l[5]);
            recibo.parceiro = l[6].toString();
            recibo.cpfCnpjParceiro = l[7].toString();
            recibo.cidadeParceiro = Cidade(l[8], l[9]);
            recibos.push_back(recibo);
        }
        ReciboPagamento& recibo = recibos.back();
        recibo.titulos << l[10].toString();
        recibo.emissoes << l[11].toDate().toString(QStringLiteral("dd/MM/yyyy"));
        recibo.valorRecebido += Valor(l[12]);
    }
    for (const ReciboPagamento& recibo : recibos)
        if (recibo.valorRecebido.Sign() <= 0)
            throw ERecusaTitulo(QStringLiteral("Não existe pagamento para o título ") + recibo.titulos.front() +
                                    QStringLiteral("!"),
                                true);
    return recibos;
}

RelatorioRecibo::RelatorioRecibo() = default;
RelatorioRecibo::~RelatorioRecibo() = default;
RelatorioRecibo::RelatorioRecibo(RelatorioRecibo&&) noexcept = default;

RelatorioRecibo MontaRelatorioRecibo(const std::vector<ReciboPagamento>& recibos, const QDate& pagamento,
                                     const QDate& hoje)
{
    RelatorioRecibo montado;
    montado.linhas = std::make_unique<report::MemoryRowSource>(
        QStringList{"VIA", "EMPRESA", "CNPJ_EMPRESA", "VALOR_RECEBIDO", "VALOR_EXTENSO", "TITULOS", "EMISSOES",
                    "LOCAL_DATA", "PARCEIRO", "CIDADE_PARCEIRO", "CPF_CNPJ"});
    report::MemoryRowSource& linhas = *montado.linhas;
    const QString data = DataRecibo(pagamento, hoje);
    for (const ReciboPagamento& r : recibos)
        for (const char* via : {"1ª Via", "2ª Via"})
            // The figures and the words come from the same amount received.
            linhas.AddRow({QString::fromUtf8(via), r.empresa, r.cnpjEmpresa,
                           FormatFloat(u"#,##0.00", r.valorRecebido), QStringLiteral("(") + ValorPorExtenso(r.valorRecebido) + u')',
                           r.titulos.join(QStringLiteral(", ")), r.emissoes.join(QStringLiteral(", ")),
                           r.cidadeEmpresa + QStringLiteral(", ") + data, r.parceiro, r.cidadeParceiro,
                           r.cpfCnpjParceiro});

    montado.relatorio = std::make_unique<report::Report>();
    report::Report* relatorio = montado.relatorio.get();
    relatorio->Page().paper = report::PaperSize::A4();
    report::Band& via = relatorio->AddBand(report::BandKind::Detail, QStringLiteral("DetailBand1"), 130);
    const auto campo = [&via](const char* nome, double x, double y, double largura, double altura = 6) -> report::DataField& {
        return via.Add<report::DataField>(QStringLiteral("QR_") + QString::number(via.Items().size()) + u'_' +
                                              QString::fromLatin1(nome),
                                          QRectF(x, y, largura, altura), QString::fromLatin1(nome));
    };
    const auto rotulo = [&via](const QString& texto, double x, double y, double largura) -> report::Label& {
        return via.Add<report::Label>(QStringLiteral("Label_") + QString::number(via.Items().size()),
                                      QRectF(x, y, largura, 6), texto);
    };
    rotulo(QStringLiteral("  Recibo"), 0, 2, 60).SetBold(true);
    campo("VIA", 150, 2, 30);
    rotulo(QStringLiteral("Valor Recebido R$"), 100, 10, 40);
    campo("VALOR_RECEBIDO", 140, 10, 40).SetBold(true);
    rotulo(QStringLiteral("Empresa"), 0, 18, 20);
    campo("EMPRESA", 22, 18, 120);
    rotulo(QStringLiteral("CNPJ"), 0, 25, 20);
    campo("CNPJ_EMPRESA", 22, 25, 60);
    rotulo(QStringLiteral("DECLARO, para os devidos fins de direito, ter recebido da firma"), 0, 36, 110);
    campo("EMPRESA", 110, 36, 70);
    rotulo(QStringLiteral("a importância líquida de R$"), 0, 43, 45);
    campo("VALOR_RECEBIDO", 45, 43, 30);
    auto& extenso = campo("VALOR_EXTENSO", 0, 50, 180, 12);
    extenso.SetWordWrap(true);
    rotulo(QStringLiteral("referente ao pagamento do(s):"), 0, 64, 60);
    rotulo(QStringLiteral("Título(s):"), 0, 71, 22);
    campo("TITULOS", 22, 71, 158);
    rotulo(QStringLiteral("Emissão(ões):"), 0, 78, 22);
    campo("EMISSOES", 22, 78, 158);
    auto& quitacao = rotulo(QStringLiteral("Por ser verdade, firmo o presente recibo, dando ampla, geral e irrevogável "
                                           "quitação, nada mais tendo a receber. "),
                            0, 86, 180);
    quitacao.SetRect(QRectF(0, 86, 180, 10));
    quitacao.SetWordWrap(true);
    campo("LOCAL_DATA", 0, 98, 120);
    rotulo(QStringLiteral("Assinatura"), 120, 104, 40);
    rotulo(QStringLiteral("Nome"), 0, 110, 20);
    campo("PARCEIRO", 22, 110, 120);
    rotulo(QStringLiteral("Cidade"), 0, 116, 20);
    campo("CIDADE_PARCEIRO", 22, 116, 80);
    rotulo(QStringLiteral("CPF/CNPJ:"), 100, 116, 20);
    campo("CPF_CNPJ", 120, 116, 60);
    relatorio->SetDataSource(&linhas);
    return montado;
}

QString ImprimeReciboPdf(const std::vector<double>& titulos, const QDate& pagamento, const QString& caminho)
{
    RelatorioRecibo recibo = MontaRelatorioRecibo(LeRecibos(titulos), pagamento, core::DataHoraServidor().date());
    return report::ExportPdf(*recibo.relatorio, caminho);
}

} // namespace ne::payables
