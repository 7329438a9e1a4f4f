#include "edoc/cte_impressao/conferencia_cte.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/cte_impressao/fonte_relatorio.h"
#include "platform/data/database.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/report/row_source.h"

namespace ne::edoc::cte_impressao {
namespace {

data::Database& BancoConferencia()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("conferência de CT-e"));
}

const QString kSelectConferencia = QStringLiteral(
    "SELECT C.ID_CTE, C.NUMERO_CTE, C.SERIE, C.CHAVE_ACESSO, C.DATA_EMISSAO, "
    "VORNA_FIS.PKG_CTE.DESCRICAO_SITUACAO(C.SITUACAO) SITUACAO, C.VALOR_TOTAL_CARGA, "
    "C.VALOR_TOTAL_SERVICO VALOR_PREST_SERVICO_TOTAL, E.RAZAO_SOCIAL EMITENTE_RAZAO_SOCIAL, E.CGC EMITENTE_CNPJ, "
    "E.INSCRICAO_ESTADUAL EMITENTE_INSCRICAO_ESTADUAL, R.NOME REMETENTE_NOME, R.CPF_CNPJ REMETENTE_CNPJ, "
    "T.NOME DESTINATARIO_NOME, T.CPF_CNPJ DESTINATARIO_CNPJ, D.PRODUTO_PREDOMINANTE, D.ICMS_BASE_CALCULO, "
    "D.ICMS_ALIQUOTA, D.ICMS_VALOR, S.NOME SUBCONTRATADO_NOME, S.CPF_CNPJ SUBCONTRATADO_CNPJ "
    "FROM VORNA_FIS.CTE C LEFT JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
    "LEFT JOIN VORNA_FIS.CTE_DADOS_EMISSAO D ON D.ID_CTE_DADOS = C.ID_CTE "
    "LEFT JOIN VORNA_VEN.ENTIDADE R ON R.ID_ENTIDADE = C.REMETENTE_ID_ENTIDADE "
    "LEFT JOIN VORNA_VEN.ENTIDADE T ON T.ID_ENTIDADE = C.DESTINATARIO_ID_ENTIDADE "
    "LEFT JOIN VORNA_VEN.ENTIDADE S ON S.ID_ENTIDADE = C.SUBCONTRATADO_ID_ENTIDADE WHERE C.ID_CTE = :ID");

// The CT-e's documents, each on its line: an NF-e by its key and the
// number inside it, any other by series and number.
QString Documentos(const data::Params& p)
{
    QStringList linhas;
    for (const std::vector<QVariant>& l : BancoConferencia().SelectRows(
             QStringLiteral("SELECT CHAVE_ACESSO, SERIE, NUMERO_DOCUMENTO FROM VORNA_FIS.CTE_DOCUMENTO "
                            "WHERE ID_CTE = :ID ORDER BY ID_CTE_DOCUMENTO"),
             p)) {
        const QString chave = l[0].toString().trimmed();
        linhas << (chave.isEmpty() ? QStringLiteral("NF ") + l[1].toString().trimmed() + u'/' + l[2].toString()
                                   : QStringLiteral("NFe CHAVE: ") + chave + QStringLiteral(" NF ") + chave.mid(25, 9));
    }
    return linhas.join(u'\n');
}

QString Componentes(const data::Params& p)
{
    QStringList linhas;
    for (const std::vector<QVariant>& l : BancoConferencia().SelectRows(
             QStringLiteral("SELECT M.DESCRICAO, SC.VALOR FROM VORNA_FIS.CTE_SERVICO_COMPONENTE SC "
                            "LEFT JOIN VORNA_FIS.CTE_COMPONENTE_TRANSPORTE CT "
                            "ON CT.ID_CTE_COMPONENTE_TRANSPORTE = SC.ID_CTE_COMPONENTE_TRANSPORTE "
                            "LEFT JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = CT.CODIGO_MATERIAL "
                            "WHERE SC.ID_CTE = :ID ORDER BY SC.ID_CTE_SERVICO_COMPONENTE"),
             p))
        linhas << l[0].toString().trimmed() + QStringLiteral(": ") + report::FormatValue(l[1], QStringLiteral("#,0.00"));
    return linhas.join(u'\n');
}

std::unique_ptr<report::MemoryRowSource> LeConferencia(const std::vector<double>& ids)
{
    std::unique_ptr<report::MemoryRowSource> linhas;
    for (const double id : ids) {
        data::Query q;
        q.SetDatabase(&BancoConferencia());
        q.SQL().SetText(kSelectConferencia);
        q.ParamByName(u"ID").SetAsFloat(id);
        q.Open();
        if (q.IsEmpty())
            continue;
        const QStringList colunas = q.FieldNames();
        if (!linhas)
            linhas = std::make_unique<report::MemoryRowSource>(colunas +
                                                               QStringList{QStringLiteral("DOCUMENTOS"), QStringLiteral("COMPONENTES")});
        std::vector<QVariant> valores;
        for (const QString& c : colunas) {
            // The emission data keep the tax as text with a point.
            const QVariant valor = q.FieldByName(c).Value();
            valores.push_back(c.startsWith(u"ICMS_") && !valor.isNull() ? QVariant(valor.toString().toDouble()) : valor);
        }
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        valores.push_back(Documentos(p));
        valores.push_back(Componentes(p));
        linhas->AddRow(std::move(valores));
    }
    return linhas;
}

std::unique_ptr<report::Report> RelatorioConferencia(report::RowSource& linhas, bool manual)
{
    using report::DataField;
    using report::Label;
    auto relatorio = std::make_unique<report::Report>();
    report::Report& r = *relatorio;
    r.SetTitle(manual ? QStringLiteral("CT-e Manual") : QStringLiteral("DACTE - Conferência"));
    r.Page().paper = report::PaperSize::A4();
    r.SetDataSource(&linhas);

    report::Band& detalhe = r.AddBand(report::BandKind::Detail, QStringLiteral("ppDetailBand6"), 150);
    detalhe.SetPageBreakAfter(true);
    auto& logo = detalhe.Add<report::ImageItem>(QStringLiteral("ppImageDacte"), QRectF(0, 0, 30, 15));
    logo.SetKeepAspect(true);
    detalhe.Add<DataField>(QStringLiteral("ppDBEmitente"), QRectF(34, 0, 110, 5), QStringLiteral("EMITENTE_RAZAO_SOCIAL"))
        .SetFont(Fonte(10, true));
    detalhe.Add<DataField>(QStringLiteral("ppDBCnpj"), QRectF(34, 5.5, 50, 4.5), QStringLiteral("EMITENTE_CNPJ"))
        .SetFont(Fonte(8));
    detalhe.Add<DataField>(QStringLiteral("ppDBIe"), QRectF(86, 5.5, 50, 4.5), QStringLiteral("EMITENTE_INSCRICAO_ESTADUAL"))
        .SetFont(Fonte(8));
    auto& titulo = detalhe.Add<Label>(QStringLiteral("ppLblTitulo"), QRectF(146, 0, 44, 5), QStringLiteral("DACTE"));
    titulo.SetFont(Fonte(11, true));
    titulo.SetAlignment(Qt::AlignCenter);
    auto& pagina = detalhe.Add<Label>(QStringLiteral("ppLabelPagina"), QRectF(146, 5.5, 44, 4.5));
    pagina.SetFont(Fonte(8));
    pagina.SetAlignment(Qt::AlignCenter);
    auto& aviso = detalhe.Add<Label>(QStringLiteral("ppLblConferencia"), QRectF(0, 17, 190, 7),
                                     manual ? QStringLiteral("Conhecimento Emitido Manualmente - Sem Valor Fiscal")
                                            : QStringLiteral("Documento para Conferência - Sem Valor Fiscal"));
    aviso.SetFont(Fonte(12, true));
    aviso.SetColor(QColor(200, 0, 0));
    aviso.SetAlignment(Qt::AlignCenter);

    struct Campo {
        const char* rotulo;
        const char* campo;
        double x, y, w;
        const char* formato;
    };
    const Campo campos[] = {
        // Every row of boxes ends at the same right edge.
        {"Número", "NUMERO_CTE", 0, 26, 35, ""},
        {"Série", "SERIE", 36, 26, 20, ""},
        {"Emissão", "DATA_EMISSAO", 57, 26, 40, "dd/mm/yyyy"},
        {"Situação", "SITUACAO", 98, 26, 92, ""},
        {"Chave de Acesso", "CHAVE_ACESSO", 0, 36, 190, ""},
        {"Remetente", "REMETENTE_NOME", 0, 46, 120, ""},
        {"CNPJ", "REMETENTE_CNPJ", 121, 46, 69, ""},
        {"Destinatário", "DESTINATARIO_NOME", 0, 56, 120, ""},
        {"CNPJ", "DESTINATARIO_CNPJ", 121, 56, 69, ""},
        {"Transportador Subcontratado", "SUBCONTRATADO_NOME", 0, 66, 120, ""},
        {"CNPJ", "SUBCONTRATADO_CNPJ", 121, 66, 69, ""},
        {"Produto Predominante", "PRODUTO_PREDOMINANTE", 0, 76, 80, ""},
        {"Valor Total da Carga", "VALOR_TOTAL_CARGA", 81, 76, 54, "#,0.00"},
        {"Valor Total do Serviço", "VALOR_PREST_SERVICO_TOTAL", 136, 76, 54, "#,0.00"},
        {"Base de Cálculo ICMS", "ICMS_BASE_CALCULO", 0, 86, 62, "#,0.00"},
        {"Alíquota ICMS", "ICMS_ALIQUOTA", 63, 86, 63, "#,0.00"},
        {"Valor ICMS", "ICMS_VALOR", 127, 86, 63, "#,0.00"},
    };
    for (const Campo& c : campos) {
        detalhe.Add<report::Shape>(QStringLiteral("ppShape") + QString::fromLatin1(c.campo) + QString::number(c.y),
                                   QRectF(c.x, c.y, c.w, 9.5));
        detalhe.Add<Label>(QStringLiteral("ppLbl") + QString::fromLatin1(c.campo) + QString::number(c.y),
                           QRectF(c.x + 1, c.y + 0.3, c.w - 2, 3.5), QString::fromUtf8(c.rotulo))
            .SetFont(Fonte(6.5));
        detalhe.Add<DataField>(QStringLiteral("ppDB") + QString::fromLatin1(c.campo) + QString::number(c.y),
                               QRectF(c.x + 1, c.y + 4, c.w - 2, 5), QString::fromLatin1(c.campo),
                               QString::fromLatin1(c.formato))
            .SetFont(Fonte(8.5));
    }
    detalhe.Add<Label>(QStringLiteral("ppLblDocumentos"), QRectF(0, 97, 120, 4), QStringLiteral("Documentos Originários"))
        .SetFont(Fonte(7, true));
    auto& documentos = detalhe.Add<DataField>(QStringLiteral("ppDBDocumentos"), QRectF(0, 101.5, 120, 40),
                                              QStringLiteral("DOCUMENTOS"));
    documentos.SetFont(Fonte(7.5));
    documentos.SetWordWrap(true);
    documentos.SetAlignment(Qt::AlignLeft | Qt::AlignTop);
    detalhe.Add<Label>(QStringLiteral("ppLblComponentes"), QRectF(122, 97, 68, 4), QStringLiteral("Componentes do Valor"))
        .SetFont(Fonte(7, true));
    auto& componentes = detalhe.Add<DataField>(QStringLiteral("ppDBComponentes"), QRectF(122, 101.5, 68, 40),
                                               QStringLiteral("COMPONENTES"));
    componentes.SetFont(Fonte(7.5));
    componentes.SetWordWrap(true);
    componentes.SetAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The pages of one print count from 1; the logo is read once.
    auto contador = std::make_shared<int>(0);
    auto logoCarregado = std::make_shared<bool>(false);
    r.OnBeforePrint = [contador](report::Report&) { *contador = 0; };
    detalhe.OnBeforePrint = [contador, logoCarregado, &pagina, &logo](report::Band&, const report::PrintContext&) {
        if (!*logoCarregado) {
            *logoCarregado = true;
            if (const std::optional<QImage> imagem = core::LogotipoEmpresa())
                logo.SetImage(*imagem);
        }
        pagina.SetCaption(QStringLiteral("1/") + QString::number(++*contador));
        return true;
    };
    return relatorio;
}

} // namespace

void ImprimeConferenciaCTe(const std::vector<double>& ids, bool imprimir,
                           const std::function<bool(report::Report&, bool)>& saida, bool manual)
{
    const std::unique_ptr<report::MemoryRowSource> linhas = LeConferencia(ids);
    if (!linhas)
        return;
    saida(*RelatorioConferencia(*linhas, manual), imprimir);
}

} // namespace ne::edoc::cte_impressao
