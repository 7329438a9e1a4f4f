#include "core/u_vorna_export.h"

#include "platform/data/dataset.h"
#include "platform/report/dataset_rows.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"

#include <QFileInfo>

namespace ne::core {
namespace {

bool ExtensaoExcel(const QString& arquivo)
{
    const QString extensao = QFileInfo(arquivo).suffix().toUpper();
    return extensao == QLatin1String("XLSX") || extensao == QLatin1String("XLS");
}

// Walking the rows moves the dataset: the user's grid gets its record back
// and is not repainted row by row meanwhile.
class PosicaoGuardada {
public:
    explicit PosicaoGuardada(ne::data::DataSet& dados) : dados_(dados), marca_(dados.GetBookmark())
    {
        dados_.DisableControls();
    }
    ~PosicaoGuardada()
    {
        if (dados_.Active() && dados_.BookmarkValid(marca_))
            dados_.GotoBookmark(marca_);
        dados_.FreeBookmark(marca_);
        dados_.EnableControls();
    }
    PosicaoGuardada(const PosicaoGuardada&) = delete;
    PosicaoGuardada& operator=(const PosicaoGuardada&) = delete;

private:
    ne::data::DataSet& dados_;
    ne::data::Bookmark marca_;
};

} // namespace

QString SelecionaArquivoExportacao()
{
    const std::optional<QString> escolhido = ne::ui::SaveFile({
        .title = QStringLiteral("Exportar dados do grid"),
        .filter = QStringLiteral("Excel XLSX (*.xlsx);;Excel XLS (*.xls)"),
        .overwritePrompt = false,  // asked below, in the system's words
    });
    if (!escolhido || escolhido->isEmpty())
        return {};
    if (QFileInfo::exists(*escolhido) &&
        ne::ui::MessageDlg(QStringLiteral("Arquivo já existe. Deseja substituí-lo?"), ne::ui::mtConfirmation,
                           ne::ui::mbYesNo) != ne::ui::mrYes)
        return {};
    return *escolhido;
}

void ExportaGridExcel(ne::data::DataSet& dados, const std::vector<ne::report::ExportColumn>& colunas)
{
    const QString arquivo = SelecionaArquivoExportacao();
    if (arquivo.isEmpty())
        return;
    if (!ExtensaoExcel(arquivo))
        throw ne::report::EReportError(QStringLiteral("Extensão de arquivo não suportada!"));
    {
        PosicaoGuardada posicao(dados);
        ne::report::DataSetRows linhas(dados);
        ne::report::ExportXlsx(linhas, colunas, arquivo);
    }
    ne::ui::MessageDlg(QStringLiteral("Exportação do grid concluída."), ne::ui::mtInformation, ne::ui::mbOK);
}

namespace {

// What a grid shows, whichever kind of grid: its visible columns in order,
// under their captions, over every record of its dataset.
void ExportaColunasVisiveis(ne::ui::GridData& grade, const QString& nomeGrid)
{
    ne::data::DataSet* dados = grade.DataSource() ? grade.DataSource()->GetDataSet() : nullptr;
    if (!dados || !dados->Active())
        throw ne::report::EReportError(QStringLiteral("O grid %1 não tem dados para exportar.").arg(nomeGrid));
    std::vector<ne::report::ExportColumn> colunas;
    for (const int i : grade.ShownColumns())
        colunas.push_back({grade.Columns(i).FieldName(), grade.Columns(i).Caption()});
    ExportaGridExcel(*dados, colunas);
}

} // namespace

void ExportaGridExcel(ne::ui::DBGrid& grid)
{
    ExportaColunasVisiveis(grid.Data(), grid.Name());
}

void ExportaGridExcel(ne::ui::BandedDBGrid& grid)
{
    ExportaColunasVisiveis(grid.Data(), grid.Name());
}

} // namespace ne::core
