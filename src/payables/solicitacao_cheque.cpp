#include "payables/solicitacao_cheque.h"

#include "payables/consulta_pagar.h"

#include "core/u_vorna_db.h"
#include "platform/data/database.h"
#include "platform/report/report.h"
#include "platform/report/row_source.h"
#include "platform/util/format.h"

#include <algorithm>

namespace ne::payables {
namespace {

// The work list of the chosen payables.
constexpr int kListaTitulos = 0;

template <class Trabalho>
void ComListaDeTitulos(const std::vector<double>& titulos, Trabalho trabalho)
{
    Banco().InOneTransaction([&] {
        core::LimpaClausulaIn(kListaTitulos);
        for (const double titulo : titulos)
            core::InsereClausulaIn(kListaTitulos, titulo);
        trabalho();
        core::LimpaClausulaIn(kListaTitulos);
    });
}

QString Dinheiro(const Decimal& valor)
{
    return FormatFloat(u"#,##0.00", valor.ToDouble());
}

} // namespace

SolicitacaoCheque MontaSolicitacaoCheque(const std::vector<double>& titulos)
{
    std::vector<std::vector<QVariant>> linhas;
    ComListaDeTitulos(titulos, [&] {
        linhas = Linhas(QStringLiteral(
                            "SELECT T.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, F.RAZAO_SOCIAL, T.DATA_VENCIMENTO, "
                            "NVL(T.VALOR, 0), NVL(T.MORA_DIARIA, 0), TRUNC(SYSDATE) - TRUNC(T.DATA_VENCIMENTO), "
                            "NVL(T.DESCONTO, 0), T.OBSERVACAO FROM VORNA_FIN.TITULO_PAGAR T "
                            "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR "
                            "WHERE T.SEQUENCIAL_TITULO_PAGAR IN (SELECT C.NUMERO FROM VORNA.CLAUSULA_IN C "
                            "WHERE C.CHAVE = :LISTA) ORDER BY T.SEQUENCIAL_TITULO_PAGAR"),
                        {{"LISTA", kListaTitulos}});
    });
    SolicitacaoCheque montada;
    montada.linhas = std::make_unique<report::MemoryRowSource>(QStringList{
        "CHAVE", "NUMERO", "FAVORECIDO", "VENCIMENTO", "VALOR", "MORA", "DESCONTO", "LIQUIDO", "OBSERVACAO"});
    Decimal total[4];
    for (const auto& l : linhas) {
        const Decimal valor = data::DecimalOfValue(l[4]);
        // Late interest only for the days past due; a payable not yet due owes none.
        const int atraso = std::max(0, l[6].toInt());
        const Decimal mora = (data::DecimalOfValue(l[5]) * Decimal(atraso)).Round(2);
        const Decimal desconto = (valor * data::DecimalOfValue(l[7]) / Decimal(100)).Round(2);
        const Decimal liquido = valor + mora - desconto;
        const Decimal partes[] = {valor, mora, desconto, liquido};
        for (int i = 0; i < 4; ++i)
            total[i] += partes[i];
        montada.linhas->AddRow({QString::number(l[0].toLongLong()), l[1].toString(), l[2].toString(),
                                l[3].toDate().toString(QStringLiteral("dd/MM/yyyy")), Dinheiro(valor), Dinheiro(mora),
                                Dinheiro(desconto), Dinheiro(liquido), l[8].toString()});
    }

    montada.relatorio = std::make_unique<report::Report>();
    report::Report& r = *montada.relatorio;
    r.SetTitle(QStringLiteral("Solicitação de Cheque"));
    report::Band& titulo = r.AddBand(report::BandKind::Title, QStringLiteral("Titulo"), 20);
    Rotulo(titulo, QStringLiteral("Solicitação de Cheque"), 0, 0, 190, 8).SetBold(true);
    Rotulo(titulo, QStringLiteral("Solicitamos a emissão de cheque para o pagamento dos títulos abaixo."), 0, 10, 190);
    static const std::vector<ColunaRelatorio> colunas = {
        {"CHAVE", "Chave", 16, false},      {"NUMERO", "Número", 24, false},   {"FAVORECIDO", "Favorecido", 58, false},
        {"VENCIMENTO", "Vencimento", 20, false}, {"VALOR", "Valor", 18, true}, {"MORA", "Mora", 16, true},
        {"DESCONTO", "Desconto", 18, true}, {"LIQUIDO", "Líquido", 20, true}};
    report::Band& cabecalho = r.AddBand(report::BandKind::ColumnHeader, QStringLiteral("Cabecalho"), 7);
    report::Band& detalhe = r.AddBand(report::BandKind::Detail, QStringLiteral("Detalhe"), 5);
    ColunasRelatorio(cabecalho, detalhe, colunas);
    report::Band& resumo = r.AddBand(report::BandKind::Summary, QStringLiteral("Resumo"), 34);
    Rotulo(resumo, QStringLiteral("Total"), 0, 2, 40).SetBold(true);
    TotaisRelatorio(resumo, colunas, {Dinheiro(total[0]), Dinheiro(total[1]), Dinheiro(total[2]), Dinheiro(total[3])}, 2);
    Rotulo(resumo, QStringLiteral("Solicitante: ") + core::UsuarioAtual(), 0, 14, 90);
    Rotulo(resumo, QStringLiteral("________________________________"), 100, 26, 90);
    Rotulo(resumo, QStringLiteral("Autorização"), 100, 30, 90);
    r.SetDataSource(montada.linhas.get());
    return montada;
}

void MarcaPedidoCheque(const std::vector<double>& titulos)
{
    ComListaDeTitulos(titulos, [] {
        Executa(QStringLiteral("UPDATE VORNA_FIN.TITULO_PAGAR SET PEDIDO_CHEQUE = 1 WHERE SEQUENCIAL_TITULO_PAGAR IN "
                               "(SELECT C.NUMERO FROM VORNA.CLAUSULA_IN C WHERE C.CHAVE = :LISTA)"),
                {{"LISTA", kListaTitulos}});
    });
}

} // namespace ne::payables
