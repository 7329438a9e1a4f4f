#include "edoc/cte_impressao/comprovante_entrega.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/cte_impressao/fonte_relatorio.h"
#include "edoc/danfe.h"
#include "edoc/cte_impressao/tf_edoc_impressao_comprovantes.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/report/row_source.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/util/format.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace ne::edoc::cte_impressao {
namespace {

data::Database& BancoComprovante()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("comprovante de entrega"));
}

data::Params ParamNota(double id)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
    return p;
}

int ItensDaNota(double idNota)
{
    return BancoComprovante()
        .SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :ID"), ParamNota(idNota))[0]
        .toInt();
}

// The items of a note in their order, with the value a line is worth: the
// weight when sold by the kilo, else the volumes, times the unit value; an
// item measured without volumes (litres, units) by its own quantity.
std::vector<std::vector<QVariant>> Itens(double idNota)
{
    return BancoComprovante().SelectRows(
        QStringLiteral("SELECT I.CODIGO_PRODUTO, I.DESCRICAO, I.UNIDADE_MEDIDA, I.QUANTIDADE_VOLUMES, I.QUANTIDADE, "
                       "I.VALOR_UNITARIO FROM VORNA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = :ID ORDER BY I.ID_ITEM_NOTA"),
        ParamNota(idNota));
}

double ValorDaLinha(const std::vector<QVariant>& item)
{
    const bool porQuilo = item[2].toString().trimmed().toUpper() == u"KG";
    const double volumes = item[3].toDouble();
    const double quantidade = porQuilo || volumes <= 0 ? item[4].toDouble() : volumes;
    return std::round(quantidade * item[5].toDouble() * 100) / 100;
}

QString Moeda(double valor)
{
    return FormatFloat(QStringLiteral("#,##0.00"), valor);
}

const QStringList kCampos{
    QStringLiteral("NUMERO_DOCUMENTO"), QStringLiteral("SERIE"),   QStringLiteral("DATA_EMISSAO"),
    QStringLiteral("CLIENTE"),          QStringLiteral("CNPJ"),    QStringLiteral("PAGINA"),
    QStringLiteral("VIA"),              QStringLiteral("ITENS"),   QStringLiteral("ULTIMA"),
    QStringLiteral("TOTAIS"),           QStringLiteral("RECIBO"),  QStringLiteral("TITULOS"),
    QStringLiteral("RECIBO_PAGAMENTO"),
};

// The receivable titles the note was invoiced into, one line each.
QString TitulosDaNota(double idNota)
{
    QStringList linhas;
    for (const std::vector<QVariant>& t : BancoComprovante().SelectRows(
             QStringLiteral("SELECT T.NUMERO_TITULO, T.DATA_VENCIMENTO, T.VALOR FROM VORNA_FIN.TITULO_RECEBER T "
                            "WHERE T.SEQUENCIAL_TITULO_RECEBER IN (SELECT R.SEQUENCIAL_TITULO_RECEBER FROM "
                            "VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER R JOIN VORNA_MAT.NOTA_SAIDA S ON "
                            "S.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA WHERE S.ID_NOTA_FISCAL = :ID) "
                            "ORDER BY T.DATA_VENCIMENTO, T.NUMERO_TITULO"),
             ParamNota(idNota)))
        linhas << QStringLiteral("Título %1   Vencimento %2   R$ %3")
                      .arg(t[0].toString().trimmed(), t[1].toDate().toString(QStringLiteral("dd/MM/yyyy")),
                           Moeda(t[2].toDouble()));
    return linhas.join(u'\n');
}

// The company prints the payment receipt under the delivery receipt.
bool ImprimeReciboPagamento(double idNota)
{
    const std::vector<QVariant> linha = BancoComprovante().SelectRow(
        QStringLiteral("SELECT P.IMPRIME_RECIBO_PGTO_ENTREGA FROM VORNA_VEN.PARAMETROS P JOIN VORNA_NFE.NOTA_FISCAL N "
                       "ON N.CODIGO_EMPRESA = P.CODIGO_EMPRESA WHERE N.ID_NOTA_FISCAL = :ID"),
        ParamNota(idNota));
    return !linha.empty() && linha[0].toInt() == 1;
}

// The slaughter lots the notes' orders were shipped from, a line per lot and
// product: where each cut came from, for the customer's traceability.
QStringList Rastreabilidade(const std::vector<double>& idsNotas)
{
    QStringList linhas;
    for (const double idNota : idsNotas)
        for (const std::vector<QVariant>& l : BancoComprovante().SelectRows(
                 QStringLiteral("SELECT L.NUMERO_LOTE, L.DATA_ABATE, L.CODIGO_SIF, IP.SEQUENCIAL_PRODUTO, SUM(IPL.QUANTIDADE), "
                                "SUM(IPL.PESO) FROM VORNA_MAT.NOTA_SAIDA S JOIN VORNA_VEN.ITEM_PEDIDO IP "
                                "ON IP.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO JOIN VORNA_VEN.ITEM_PEDIDO_LOTE IPL "
                                "ON IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO JOIN VORNA_PCP.LOTE_ENTRADA L "
                                "ON L.ID_LOTE_ENTRADA = IPL.ID_LOTE_ENTRADA WHERE S.ID_NOTA_FISCAL = :ID "
                                "GROUP BY L.NUMERO_LOTE, L.DATA_ABATE, L.CODIGO_SIF, IP.SEQUENCIAL_PRODUTO "
                                "ORDER BY L.DATA_ABATE, L.NUMERO_LOTE, IP.SEQUENCIAL_PRODUTO"),
                 ParamNota(idNota)))
            linhas << QStringLiteral("Lote %1   Abate %2   SIF %3   Produto %4   Quantidade %5   Peso %6")
                          .arg(l[0].toString().trimmed(), l[1].toDate().toString(QStringLiteral("dd/MM/yyyy")),
                               l[2].toString(), l[3].toString(), FormatFloat(QStringLiteral("#,##0"), l[4].toDouble()),
                               FormatFloat(QStringLiteral("#,##0.000"), l[5].toDouble()));
    return linhas;
}

// One row per copy of each page; `reciboPagamento` whether the notes' last
// pages may carry the payment receipt.
std::unique_ptr<report::MemoryRowSource> LeComprovantes(const std::vector<double>& idsNotas, int linhas,
                                                        bool reciboPagamento)
{
    auto rows = std::make_unique<report::MemoryRowSource>(kCampos);
    for (const double idNota : idsNotas) {
        const std::vector<QVariant> nota = BancoComprovante().SelectRow(
            QStringLiteral("SELECT N.NUMERO_DOCUMENTO, N.SERIE, N.DATA_EMISSAO, C.RAZAO_SOCIAL, C.CGC "
                           "FROM VORNA_NFE.NOTA_FISCAL N LEFT JOIN VORNA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                           "LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = S.CODIGO_CLIENTE WHERE N.ID_NOTA_FISCAL = :ID"),
            ParamNota(idNota));
        if (nota.empty())
            continue;
        const std::vector<std::vector<QVariant>> itens = Itens(idNota);
        double volumes = 0, peso = 0, total = 0;
        for (const std::vector<QVariant>& item : itens) {
            volumes += item[3].toDouble();
            peso += item[4].toDouble();
            total += ValorDaLinha(item);
        }
        const QString totais = QStringLiteral("Itens: %1   Volumes: %2   Peso: %3   Valor Total: R$ %4")
                                   .arg(itens.size())
                                   .arg(FormatFloat(QStringLiteral("#,##0"), volumes), FormatFloat(QStringLiteral("#,##0.000"), peso),
                                        Moeda(total));
        const QString recibo = QStringLiteral("Recebemos de ") + nota[3].toString().trimmed() + QStringLiteral(" (") +
                               nota[4].toString().trimmed() + QStringLiteral(") a importância de ") + QStringLiteral("R$ ") +
                               Moeda(total);
        const QString titulos = TitulosDaNota(idNota);
        const bool comReciboPagamento = reciboPagamento && ImprimeReciboPagamento(idNota);
        for (const PaginaComprovante& pagina : PaginasComprovante({idNota}, linhas)) {
            QStringList linhasDaPagina;
            for (int i = pagina.inicio; i <= pagina.fim && i <= int(itens.size()); ++i) {
                const std::vector<QVariant>& item = itens[i - 1];
                linhasDaPagina << QStringLiteral("%1  %2  %3 %4  %5")
                                      .arg(item[0].toString().trimmed(), item[1].toString().trimmed())
                                      .arg(FormatFloat(QStringLiteral("#,##0.000"), item[4].toDouble()), item[2].toString().trimmed())
                                      .arg(Moeda(ValorDaLinha(item)));
            }
            const bool ultima = pagina.quebra == pagina.quebraFinal;
            for (const QString& via : {QStringLiteral("1a. Via"), QStringLiteral("2a. Via")})
                rows->AddRow({nota[0], nota[1], nota[2], nota[3], nota[4],
                              QStringLiteral("Página %1/%2").arg(pagina.quebra).arg(pagina.quebraFinal), via,
                              linhasDaPagina.join(u'\n'), ultima ? 1 : 0, ultima ? totais : QString(),
                              ultima ? recibo : QString(), titulos, ultima && comReciboPagamento ? 1 : 0});
        }
    }
    return rows;
}

std::unique_ptr<report::Report> RelatorioComprovante(report::RowSource& linhas, const QStringList& rastreabilidade)
{
    using report::DataField;
    using report::Label;
    auto relatorio = std::make_unique<report::Report>();
    report::Report& r = *relatorio;
    r.SetTitle(QStringLiteral("Comprovante de Entrega"));
    r.Page().paper = report::PaperSize::A4();
    r.SetDataSource(&linhas);
    report::Band& detalhe = r.AddBand(report::BandKind::Detail, QStringLiteral("ppDetailBand8"), 135);
    auto& logo = detalhe.Add<report::ImageItem>(QStringLiteral("ppImageLogo"), QRectF(0, 0, 30, 15));
    logo.SetKeepAspect(true);
    auto& titulo = detalhe.Add<Label>(QStringLiteral("ppLblTitulo"), QRectF(34, 0, 110, 7),
                                      QStringLiteral("COMPROVANTE DE ENTREGA"));
    titulo.SetFont(Fonte(12, true));
    detalhe.Add<DataField>(QStringLiteral("ppDBVia"), QRectF(150, 0, 40, 5), QStringLiteral("VIA")).SetFont(Fonte(9, true));
    detalhe.Add<DataField>(QStringLiteral("ppDBPagina"), QRectF(150, 5.5, 40, 5), QStringLiteral("PAGINA"))
        .SetFont(Fonte(8));
    detalhe.Add<Label>(QStringLiteral("ppLblNota"), QRectF(34, 8, 18, 5), QStringLiteral("NF-e Nº")).SetFont(Fonte(8));
    detalhe.Add<DataField>(QStringLiteral("ppDBNota"), QRectF(52, 8, 30, 5), QStringLiteral("NUMERO_DOCUMENTO"))
        .SetFont(Fonte(8, true));
    detalhe.Add<DataField>(QStringLiteral("ppDBEmissao"), QRectF(84, 8, 30, 5), QStringLiteral("DATA_EMISSAO"),
                           QStringLiteral("dd/mm/yyyy"))
        .SetFont(Fonte(8));
    detalhe.Add<DataField>(QStringLiteral("ppDBCliente"), QRectF(0, 17, 130, 5), QStringLiteral("CLIENTE"))
        .SetFont(Fonte(9, true));
    detalhe.Add<DataField>(QStringLiteral("ppDBCnpj"), QRectF(132, 17, 58, 5), QStringLiteral("CNPJ")).SetFont(Fonte(9));
    detalhe.Add<report::Shape>(QStringLiteral("ppLinhaItens"), QRectF(0, 23, 190, 0.5), report::Shape::Kind::HorizontalLine);
    auto& itens = detalhe.Add<DataField>(QStringLiteral("ppDBItens"), QRectF(0, 24, 190, 62), QStringLiteral("ITENS"));
    itens.SetFont(Fonte(8));
    itens.SetWordWrap(true);
    itens.SetAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto& titulos =
        detalhe.Add<DataField>(QStringLiteral("ppDBTitulos"), QRectF(0, 87, 190, 16), QStringLiteral("TITULOS"));
    titulos.SetFont(Fonte(7.5));
    titulos.SetWordWrap(true);
    titulos.SetAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The note goes on: the dots say so where its totals will stand.
    auto& continua = detalhe.Add<Label>(QStringLiteral("ppLblContinua"), QRectF(0, 104, 190, 5),
                                        QStringLiteral("..... continua na próxima página ....."));
    continua.SetFont(Fonte(8));
    continua.SetAlignment(Qt::AlignCenter);
    auto& totais = detalhe.Add<DataField>(QStringLiteral("ppDBTotais"), QRectF(0, 104, 190, 5), QStringLiteral("TOTAIS"));
    totais.SetFont(Fonte(8.5, true));
    auto& recibo = detalhe.Add<DataField>(QStringLiteral("ppDBRecibo"), QRectF(0, 111, 190, 10), QStringLiteral("RECIBO"));
    recibo.SetFont(Fonte(9));
    recibo.SetWordWrap(true);
    detalhe.Add<Label>(QStringLiteral("ppLblAssinatura"), QRectF(100, 127, 90, 4),
                       QStringLiteral("Assinatura / Data do Recebimento"))
        .SetFont(Fonte(7));
    detalhe.Add<report::Shape>(QStringLiteral("ppLinhaAssinatura"), QRectF(100, 126, 90, 0.5),
                               report::Shape::Kind::HorizontalLine);
    // The payment receipt, on the note's last page, for the companies that
    // collect on delivery.
    auto& pagamento = detalhe.Add<Label>(QStringLiteral("ppLblReciboPagamento"), QRectF(0, 127, 95, 4),
                                         QStringLiteral("Recibo de Pagamento: Assinatura / Data do Pagamento"));
    pagamento.SetFont(Fonte(7));
    auto& linhaPagamento = detalhe.Add<report::Shape>(QStringLiteral("ppLinhaReciboPagamento"), QRectF(0, 126, 90, 0.5),
                                                      report::Shape::Kind::HorizontalLine);
    detalhe.Add<report::Shape>(QStringLiteral("ppLinhaCorte"), QRectF(0, 133, 190, 0.5), report::Shape::Kind::HorizontalLine)
        .SetPen(0.2, Qt::DashLine);
    auto carregado = std::make_shared<bool>(false);
    detalhe.OnBeforePrint = [&, carregado](report::Band&, const report::PrintContext& contexto) {
        if (!*carregado) {
            *carregado = true;
            if (const std::optional<QImage> imagem = core::LogotipoEmpresa())
                logo.SetImage(*imagem);
        }
        const bool ultima = contexto.row->Value(QStringLiteral("ULTIMA")).toInt() == 1;
        continua.SetEnabled(!ultima);
        totais.SetEnabled(ultima);
        recibo.SetEnabled(ultima);
        const bool pagamentoVisivel = contexto.row->Value(QStringLiteral("RECIBO_PAGAMENTO")).toInt() == 1;
        pagamento.SetEnabled(pagamentoVisivel);
        linhaPagamento.SetEnabled(pagamentoVisivel);
        return true;
    };
    if (!rastreabilidade.isEmpty()) {
        // On a page of its own, after the receipts.
        report::Band& resumo = r.AddBand(report::BandKind::Summary, QStringLiteral("ppSummaryBand5"),
                                         std::min(12 + 4.0 * double(rastreabilidade.size()), 260.0));
        resumo.SetForceNewPage(true);
        resumo.Add<Label>(QStringLiteral("ppLblRastreabilidade"), QRectF(0, 0, 190, 7), QStringLiteral("RASTREABILIDADE"))
            .SetFont(Fonte(11, true));
        auto& lotes = resumo.Add<Label>(QStringLiteral("ppLblLotes"), QRectF(0, 9, 190, resumo.Height() - 10),
                                        rastreabilidade.join(u'\n'));
        lotes.SetFont(Fonte(8));
        lotes.SetWordWrap(true);
        lotes.SetAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    return relatorio;
}

// The stubs of the notes: one block each with its customer, load list and
// order, and the access key as a bar code the stub is read back by.
std::unique_ptr<report::MemoryRowSource> LeCanhotos(const std::vector<double>& idsNotas)
{
    auto rows = std::make_unique<report::MemoryRowSource>(QStringList{
        "CLIENTE", "CNPJ", "NOTA", "EMISSAO", "ROMANEIO", "PEDIDO", "CHAVE", "CHAVE_FORMATADA"});
    for (const double idNota : idsNotas) {
        const std::vector<QVariant> l = BancoComprovante().SelectRow(
            QStringLiteral("SELECT C.RAZAO_SOCIAL, C.CGC, N.NUMERO_DOCUMENTO, N.SERIE, N.DATA_EMISSAO, S.SEQUENCIAL_ROMANEIO, "
                           "R.PLACA_VEICULO, S.SEQUENCIAL_PEDIDO, N.CHAVE_ACESSO FROM VORNA_NFE.NOTA_FISCAL N "
                           "LEFT JOIN VORNA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                           "LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = S.CODIGO_CLIENTE "
                           "LEFT JOIN VORNA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = S.SEQUENCIAL_ROMANEIO "
                           "WHERE N.ID_NOTA_FISCAL = :ID"),
            ParamNota(idNota));
        if (l.empty())
            continue;
        const QString chave = l[8].toString().trimmed();
        rows->AddRow({l[0].toString().trimmed(), l[1].toString().trimmed(),
                      QStringLiteral("NF-e Nº %1  Série %2").arg(l[2].toString(), l[3].toString().trimmed()),
                      l[4].toDate().toString(QStringLiteral("dd/MM/yyyy")),
                      l[5].isNull() ? QString()
                                    : QStringLiteral("Romaneio %1  Placa %2").arg(l[5].toString(), l[6].toString().trimmed()),
                      l[7].isNull() ? QString() : QStringLiteral("Pedido %1").arg(l[7].toString()), chave,
                      ChaveFormatada(chave)});
    }
    return rows;
}

std::unique_ptr<report::Report> RelatorioCanhotos(report::RowSource& linhas)
{
    using report::DataField;
    using report::Label;
    auto relatorio = std::make_unique<report::Report>();
    report::Report& r = *relatorio;
    r.SetTitle(QStringLiteral("Relação de Canhotos"));
    r.Page().paper = report::PaperSize::A4();
    r.SetDataSource(&linhas);
    report::Band& cabecalho = r.AddBand(report::BandKind::PageHeader, QStringLiteral("ppHeaderCanhotos"), 12);
    cabecalho.Add<Label>(QStringLiteral("ppLblTituloCanhotos"), QRectF(0, 0, 130, 7), QStringLiteral("RELAÇÃO DE CANHOTOS"))
        .SetFont(Fonte(12, true));
    cabecalho.Add<Label>(QStringLiteral("ppLblUsuario"), QRectF(130, 0, 60, 5),
                         QStringLiteral("Usuário: ") + core::UsuarioAtual())
        .SetFont(Fonte(7));
    report::Band& detalhe = r.AddBand(report::BandKind::Detail, QStringLiteral("ppDetailCanhoto"), 44);
    detalhe.Add<DataField>(QStringLiteral("ppDBCliente"), QRectF(0, 1, 130, 5), QStringLiteral("CLIENTE"))
        .SetFont(Fonte(9, true));
    detalhe.Add<DataField>(QStringLiteral("ppDBCnpj"), QRectF(132, 1, 58, 5), QStringLiteral("CNPJ")).SetFont(Fonte(8));
    detalhe.Add<DataField>(QStringLiteral("ppDBNota"), QRectF(0, 7, 60, 5), QStringLiteral("NOTA")).SetFont(Fonte(8, true));
    detalhe.Add<DataField>(QStringLiteral("ppDBEmissao"), QRectF(62, 7, 25, 5), QStringLiteral("EMISSAO")).SetFont(Fonte(8));
    detalhe.Add<DataField>(QStringLiteral("ppDBRomaneio"), QRectF(89, 7, 60, 5), QStringLiteral("ROMANEIO")).SetFont(Fonte(8));
    detalhe.Add<DataField>(QStringLiteral("ppDBPedido"), QRectF(151, 7, 39, 5), QStringLiteral("PEDIDO")).SetFont(Fonte(8));
    detalhe.Add<report::Code128Item>(QStringLiteral("ppBarrasChave"), QRectF(0, 14, 110, 12), QStringLiteral("CHAVE"));
    detalhe.Add<DataField>(QStringLiteral("ppDBChave"), QRectF(0, 27, 110, 4), QStringLiteral("CHAVE_FORMATADA"))
        .SetFont(Fonte(7));
    detalhe.Add<report::Shape>(QStringLiteral("ppLinhaRecebimento"), QRectF(115, 25, 75, 0.5),
                               report::Shape::Kind::HorizontalLine);
    detalhe.Add<Label>(QStringLiteral("ppLblRecebimento"), QRectF(115, 26, 75, 4),
                       QStringLiteral("Data / Assinatura do Recebedor"))
        .SetFont(Fonte(7));
    detalhe.Add<report::Shape>(QStringLiteral("ppLinhaCorteCanhoto"), QRectF(0, 42, 190, 0.5),
                               report::Shape::Kind::HorizontalLine)
        .SetPen(0.2, Qt::DashLine);
    return relatorio;
}

} // namespace

QStringList NotasSemAutorizacao(const std::vector<NotaComprovante>& notas)
{
    QStringList numeros;
    for (const NotaComprovante& nota : notas)
        if (nota.situacao != u"A" && nota.situacao != u"C" && nota.formaEmissao == 1 && !nota.semValidadeFiscal)
            numeros << nota.numero;
    return numeros;
}

bool CategoriaSemValidadeFiscal(double idNotaFiscal)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(idNotaFiscal);
    const std::vector<QVariant> linha = BancoComprovante().SelectRow(
        QStringLiteral("SELECT NVL(MAX(C.GERA_DOC_SEM_VALIDADE_FISCAL), 0) FROM VORNA_MAT.NOTA_SAIDA S "
                       "JOIN VORNA_VEN.CATEGORIA_PEDIDO C ON C.SEQUENCIAL_CATEGORIA_PEDIDO = S.SEQUENCIAL_CATEGORIA_PEDIDO "
                       "WHERE S.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
        p);
    return !linha.empty() && linha[0].toInt() == 1;
}

std::vector<PaginaComprovante> PaginasComprovante(const std::vector<double>& idsNotas, int linhas)
{
    std::vector<PaginaComprovante> paginas;
    if (linhas <= 0)
        return paginas;
    for (const double idNota : idsNotas) {
        // The last page by the lines a page holds, whatever their number.
        const int quebraFinal = (ItensDaNota(idNota) + linhas - 1) / linhas;
        for (int quebra = 1; quebra <= quebraFinal; ++quebra)
            paginas.push_back({idNota, quebra, quebraFinal, quebra * linhas - (linhas - 1), quebra * linhas});
    }
    return paginas;
}

bool ImprimeComprovante(const std::vector<double>& idsNotas, int linhas, bool visualiza,
                        const std::function<bool(report::Report&, bool)>& saida)
{
    // The payment receipt stands where no traceability summary follows.
    const QStringList rastreabilidade = Rastreabilidade(idsNotas);
    const std::unique_ptr<report::MemoryRowSource> rows = LeComprovantes(idsNotas, linhas, rastreabilidade.isEmpty());
    if (rows->RowCount() == 0)
        return false;
    saida(*RelatorioComprovante(*rows, rastreabilidade), !visualiza);
    return true;
}

bool ImprimeRelacaoCanhotos(const std::vector<double>& idsNotas, bool visualiza,
                            const std::function<bool(report::Report&, bool)>& saida)
{
    const std::unique_ptr<report::MemoryRowSource> rows = LeCanhotos(idsNotas);
    if (rows->RowCount() == 0)
        return false;
    return saida(*RelatorioCanhotos(*rows), !visualiza);
}

// ------------------------------------------------------------------ the dialog

TF_eDoc_Impressao_Comprovantes::TF_eDoc_Impressao_Comprovantes(QWidget* owner)
    : TF_Print_Form5(owner, QStringLiteral("F_eDoc_Impressao_Comprovantes"))
{
    SetCaption(QStringLiteral("Impressão Comprovantes"));
    const auto caixa = [this](const char* nome, const char* texto, int y) {
        auto* c = new ui::CheckBox(this, QString::fromLatin1(nome), QString::fromUtf8(texto));
        c->SetBounds(16, y, 260, 20);
        return c;
    };
    cbxComprovanteEntrega = caixa("cbxComprovanteEntrega", "Comprovante de Entrega", 52);
    cbxRelacaoCanhotos = caixa("cbxRelacaoCanhotos", "Relação de Canhotos", 76);
    cbxControleCanhoto = caixa("cbxControleCanhoto", "Controle de Canhotos", 100);
    cbxRomaneioExpedicao = caixa("cbxRomaneioExpedicao", "Romaneio por Expedição", 124);
    resize(300, 160);
    B_Imprime->OnClick = [this] { Escolhe(false); };
    B_Visualiza->OnClick = [this] { Escolhe(true); };
}

void TF_eDoc_Impressao_Comprovantes::FormShow()
{
    TF_Print_Form5::FormShow();
    vVisualiza = false;
}

void TF_eDoc_Impressao_Comprovantes::Escolhe(bool visualiza)
{
    if (!cbxComprovanteEntrega->Checked() && !cbxRelacaoCanhotos->Checked() && !cbxControleCanhoto->Checked() &&
        !cbxRomaneioExpedicao->Checked()) {
        ui::MessageDlg(QStringLiteral("Não foi selecionado uma opção para impressão!"), ui::mtWarning, ui::mbOK);
        return;
    }
    vVisualiza = visualiza;
    SetModalResult(ui::mrOk);
}

std::optional<OpcoesComprovantes> PerguntaOpcoesComprovantes(QWidget* owner, ui::PromptService& prompts)
{
    const auto dialogo = ui::MakeForm<TF_eDoc_Impressao_Comprovantes>(owner);
    if (prompts.ShowModal(QStringLiteral("Impressão Comprovantes"), [&dialogo] { return dialogo->ShowModal(); }, ui::mrCancel) !=
        ui::mrOk)
        return std::nullopt;
    return OpcoesComprovantes{dialogo->cbxComprovanteEntrega->Checked(), dialogo->cbxRelacaoCanhotos->Checked(),
                              dialogo->cbxControleCanhoto->Checked(), dialogo->cbxRomaneioExpedicao->Checked(),
                              dialogo->vVisualiza};
}

} // namespace ne::edoc::cte_impressao
