#include "edoc/cte_impressao/abastecimento_viagem.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/cte_impressao/fonte_relatorio.h"
#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/report/row_source.h"

namespace ne::edoc::cte_impressao {
namespace {

// Key 5: the CT-e whose trips are reported.
constexpr int kChaveCTe = 5;

const QString kSelectAbastecimentos = QStringLiteral(
    "SELECT V.ID_CTE_VIAGEM, A.NUMERO_ORDEM, A.DATA_ABASTECIMENTO, A.QUANTIDADE, A.VALOR, A.CODIGO_FORNECEDOR, "
    "F.RAZAO_SOCIAL FORNECEDOR, E.RAZAO_SOCIAL EMITENTE_RAZAO_SOCIAL, E.CGC EMITENTE_CNPJ, "
    "E.INSCRICAO_ESTADUAL EMITENTE_INSCRICAO_ESTADUAL, E.CEP EMITENTE_CEP, E.UF EMITENTE_UF "
    "FROM VORNA_FIS.CTE_VIAGEM V JOIN VORNA_FIS.CTE_VIAGEM_ABASTECIMENTO A ON A.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM "
    "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = A.CODIGO_FORNECEDOR "
    "LEFT JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = (SELECT MIN(C.CODIGO_EMPRESA) FROM VORNA_FIS.CTE C "
    "JOIN VORNA_FIS.CTE_VIAGEM_PEDIDO VP ON VP.ID_CTE = C.ID_CTE WHERE VP.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM) "
    "WHERE A.DATA_CANCELAMENTO IS NULL AND V.ID_CTE_VIAGEM IN (SELECT VP.ID_CTE_VIAGEM FROM VORNA_FIS.CTE_VIAGEM_PEDIDO VP "
    "WHERE VP.ID_CTE IN (SELECT CI.NUMERO FROM VORNA.CLAUSULA_IN CI WHERE CI.CHAVE = :CHAVE)) "
    "ORDER BY V.ID_CTE_VIAGEM, A.NUMERO_ORDEM, A.ID_CTE_VIAGEM_ABASTECIMENTO");

std::unique_ptr<report::MemoryRowSource> LeAbastecimentos(int chave)
{
    data::Query q;
    q.SetDatabase(&data::Database::ByAlias(core::AliasBanco(), QStringLiteral("abastecimento da viagem")));
    q.SQL().SetText(kSelectAbastecimentos);
    q.ParamByName(u"CHAVE").SetAsInteger(chave);
    q.Open();
    const QStringList colunas = q.FieldNames();
    auto linhas = std::make_unique<report::MemoryRowSource>(
        colunas + QStringList{QStringLiteral("IDENTIFICACAO_EMITENTE"), QStringLiteral("PAG_PAR_IMPAR")});
    std::vector<std::vector<QVariant>> lidas;
    for (q.First(); !q.Eof(); q.Next()) {
        std::vector<QVariant> valores;
        for (const QString& c : colunas)
            valores.push_back(q.FieldByName(c).Value());
        valores.push_back(QStringLiteral("CNPJ: ") + q.FieldByName(u"EMITENTE_CNPJ").AsString() + QStringLiteral(" ") +
                          QStringLiteral("Insc. Estadual: ") + q.FieldByName(u"EMITENTE_INSCRICAO_ESTADUAL").AsString());
        valores.push_back(0);
        lidas.push_back(std::move(valores));
    }
    // The line is drawn under the last refuelling of each trip.
    for (std::size_t i = 0; i < lidas.size(); ++i)
        if (i + 1 == lidas.size() || lidas[i + 1][0] != lidas[i][0])
            lidas[i].back() = 1;
    for (std::vector<QVariant>& linha : lidas)
        linhas->AddRow(std::move(linha));
    return linhas;
}

std::unique_ptr<report::Report> RelatorioAbastecimento(report::RowSource& linhas)
{
    using report::BandKind;
    using report::DataField;
    using report::Label;
    auto relatorio = std::make_unique<report::Report>();
    report::Report& r = *relatorio;
    r.SetTitle(QStringLiteral("Abastecimentos da Viagem"));
    r.Page().paper = report::PaperSize::A4();
    r.SetDataSource(&linhas);

    report::Band& cabecalho = r.AddBand(BandKind::PageHeader, QStringLiteral("ppHeaderBand5"), 30);
    auto& logo = cabecalho.Add<report::ImageItem>(QStringLiteral("ppImageLogo"), QRectF(0, 0, 30, 15));
    logo.SetKeepAspect(true);
    // The trips are the company's: the first row names the issuer.
    linhas.First();
    cabecalho.Add<Label>(QStringLiteral("ppLblEmitente"), QRectF(34, 0, 120, 5),
                         linhas.Value(QStringLiteral("EMITENTE_RAZAO_SOCIAL")).toString())
        .SetFont(Fonte(10, true));
    cabecalho.Add<Label>(QStringLiteral("ppLblIdentificacao"), QRectF(34, 5.5, 120, 4.5),
                         linhas.Value(QStringLiteral("IDENTIFICACAO_EMITENTE")).toString())
        .SetFont(Fonte(8));
    auto& titulo = cabecalho.Add<Label>(QStringLiteral("ppLblTitulo"), QRectF(0, 17, 190, 6),
                                        QStringLiteral("Abastecimentos da Viagem"));
    titulo.SetFont(Fonte(12, true));
    titulo.SetAlignment(Qt::AlignCenter);
    struct Coluna {
        const char* titulo;
        const char* campo;
        double x, w;
        const char* formato;
    };
    const Coluna colunas[] = {
        {"Viagem", "ID_CTE_VIAGEM", 0, 20, ""},          {"Ordem", "NUMERO_ORDEM", 21, 18, ""},
        {"Data", "DATA_ABASTECIMENTO", 40, 24, "dd/mm/yyyy"}, {"Posto", "FORNECEDOR", 65, 65, ""},
        {"Litros", "QUANTIDADE", 131, 27, "#,##0.000"},  {"Valor", "VALOR", 159, 31, "#,##0.00"},
    };
    report::Band& detalhe = r.AddBand(BandKind::Detail, QStringLiteral("ppDetailBand12"), 6);
    for (const Coluna& c : colunas) {
        auto& t = cabecalho.Add<Label>(QStringLiteral("ppLbl") + QString::fromLatin1(c.campo), QRectF(c.x, 24.5, c.w, 5),
                                       QString::fromUtf8(c.titulo));
        t.SetFont(Fonte(8, true));
        auto& f = detalhe.Add<DataField>(QStringLiteral("ppDB") + QString::fromLatin1(c.campo), QRectF(c.x, 0.5, c.w, 5),
                                         QString::fromLatin1(c.campo), QString::fromLatin1(c.formato));
        f.SetFont(Fonte(8));
        if (*c.formato == '#') {
            t.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
            f.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    cabecalho.Add<report::Shape>(QStringLiteral("ppLinhaCabecalho"), QRectF(0, 29.5, 190, 0.5),
                                 report::Shape::Kind::HorizontalLine);
    auto& divisoria = detalhe.Add<report::Shape>(QStringLiteral("ppLinhaDivisoria"), QRectF(0, 5.5, 190, 0.5),
                                                 report::Shape::Kind::HorizontalLine);
    detalhe.OnBeforePrint = [&divisoria](report::Band&, const report::PrintContext& contexto) {
        divisoria.SetEnabled(contexto.row->Value(QStringLiteral("PAG_PAR_IMPAR")).toInt() == 1);
        return true;
    };
    // The logo is read once per report.
    auto carregado = std::make_shared<bool>(false);
    cabecalho.OnBeforePrint = [&logo, carregado](report::Band&, const report::PrintContext&) {
        if (!*carregado) {
            *carregado = true;
            if (const std::optional<QImage> imagem = core::LogotipoEmpresa())
                logo.SetImage(*imagem);
        }
        return true;
    };
    return relatorio;
}

} // namespace

void ImprimeAbastecimentoViagem(const std::vector<double>& idsCte, bool imprimir, ui::PromptService& prompts,
                                const std::function<bool(report::Report&, bool)>& saida)
{
    core::LimpaClausulaIn(kChaveCTe);
    for (const double id : idsCte)
        core::InsereClausulaIn(kChaveCTe, id);
    const std::unique_ptr<report::MemoryRowSource> linhas = LeAbastecimentos(kChaveCTe);
    if (linhas->RowCount() == 0) {
        prompts.Ask({.text = QStringLiteral("Não foi Encontrado Dados para a Impressão!"),
                     .icon = ui::mtWarning,
                     .unattended = ui::mrOk});
        return;
    }
    const std::unique_ptr<report::Report> relatorio = RelatorioAbastecimento(*linhas);
    saida(*relatorio, imprimir);
}

} // namespace ne::edoc::cte_impressao
