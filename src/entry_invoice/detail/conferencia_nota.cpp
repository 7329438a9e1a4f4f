#include "entry_invoice/detail/conferencia_nota.h"

#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"

#include "core/data_module.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"

#include <cmath>
#include <utility>

namespace ne::entry_invoice {

namespace {
// The weight columns and the source each one compares.
const std::pair<const char*, const char*> kColunasPeso[] = {
    {"PESO_NOTA", "Nota"},           {"PESO_RECEPCAO", "Recep."},        {"AJUSTE_ENTRADA", "Ent.(-)"},
    {"AJUSTE_SAIDA", "Saí.(+)"},     {"PESO_NF_COMPLEMENTO", "Compl."}, {"DIFERENCA_PESO", "Dif."}};
} // namespace

ConferenciaNota::ConferenciaNota(TF_Nota_Entrada_Detalhe_Novo& form) : QObject(&form), form_(form)
{
    Q_DivergenciaRecepcaoFisica = new data::Query(this);
    Q_DivergenciaRecepcaoFisica->setObjectName(QStringLiteral("Q_DivergenciaRecepcaoFisica"));
    Q_DivergenciaRecepcaoFisica->SetDatabaseName(core::AliasBanco());
    Q_DivergenciaRecepcaoFisica->SQL().SetText(
        QStringLiteral("SELECT D.* FROM TABLE(VORNA_MAT.PKG_NOTA_ENTRADA.PPL_DIVERGENCIA_NOTA(:P_SEQUENCIAL_NOTA_ENTRADA)) D "
                       "ORDER BY D.CODIGO_MATERIAL"));
    ds_DivergenciaRecepcaoFisica = new data::DataSource(this);
    ds_DivergenciaRecepcaoFisica->SetDataSet(Q_DivergenciaRecepcaoFisica);

    grd_RecepcaoFisica = new ui::DBGrid(form.grpRecepcaoFisica, QStringLiteral("grd_RecepcaoFisica"),
                                        ds_DivergenciaRecepcaoFisica);
    grd_RecepcaoFisica->SetBounds(4, 18, 1150, 78);
    grd_RecepcaoFisica->SetReadOnly(true);
    const QString pecas = QStringLiteral("#,###,###,##0.00"), peso = QStringLiteral("#,###,###,##0.0000");
    grd_RecepcaoFisica->AddColumn(QStringLiteral("PRODUTO"), QStringLiteral("Produto"), 200);
    grd_RecepcaoFisica->AddColumn(QStringLiteral("TOLERANCIA"), QStringLiteral("Toler."), 62)
        .SetDisplayFormat(QStringLiteral("0.00"));
    grd_RecepcaoFisica->AddColumn(QStringLiteral("UNIDADE_ENTRADA"), QStringLiteral("Und"), 36);
    // Pieces and weight of each source, then the difference.
    const std::pair<const char*, const char*> colunas[] = {
        {"QTDE_NOTA", "Nota Pç"},           {"PESO_NOTA", "Nota Kg"},
        {"QTDE_RECEPCAO", "Recep. Pç"},     {"PESO_RECEPCAO", "Recep. Kg"},
        {"AJUSTE_ENTRADA_PC", "Ent.(-) Pç"}, {"AJUSTE_ENTRADA", "Ent.(-) Kg"},
        {"AJUSTE_SAIDA_PC", "Saí.(+) Pç"}, {"AJUSTE_SAIDA", "Saí.(+) Kg"},
        {"QTDE_NF_COMPLEMENTO", "Compl. Pç"}, {"PESO_NF_COMPLEMENTO", "Compl. Kg"},
        {"DIFERENCA_QTDE", "Dif. Pç"},      {"DIFERENCA_PESO", "Dif. Kg"}};
    for (const auto& [coluna, titulo] : colunas) {
        const QString nome = QString::fromLatin1(coluna);
        const bool emPeso = nome.contains(u"PESO") || (nome.startsWith(u"AJUSTE_") && !nome.endsWith(u"_PC"));
        grd_RecepcaoFisica->AddColumn(nome, QString::fromUtf8(titulo), 70).SetDisplayFormat(emPeso ? peso : pecas);
    }
    // A weight that went missing (below zero once rounded) stands out.
    grd_RecepcaoFisica->OnDrawColumnCell = [this](int linha, const ui::GridColumn& coluna, bool, ui::GridCellStyle& estilo) {
        if (coluna.FieldName() == u"DIFERENCA_PESO" &&
            std::round(grd_RecepcaoFisica->CellValue(linha, QStringLiteral("DIFERENCA_PESO")).toDouble()) < 0)
            estilo.text = Qt::red;
    };
}

void ConferenciaNota::MostraEmQuantidade(bool emQuantidade)
{
    // A material reception counts in the material's own unit: no pieces,
    // and the weight columns hold a quantity.
    for (const char* coluna : {"QTDE_NOTA", "QTDE_RECEPCAO", "QTDE_NF_COMPLEMENTO", "DIFERENCA_QTDE"})
        grd_RecepcaoFisica->Column(QString::fromLatin1(coluna))->SetVisible(!emQuantidade);
    for (const auto& [coluna, origem] : kColunasPeso) {
        ui::GridColumn& peso = *grd_RecepcaoFisica->Column(QString::fromLatin1(coluna));
        peso.SetCaption(QString::fromUtf8(origem) + (emQuantidade ? QStringLiteral(" Quantidade") : QStringLiteral(" Kg")));
        peso.SetWidth(emQuantidade ? 125 : 70);
    }
}

void ConferenciaNota::Reabre()
{
    Q_DivergenciaRecepcaoFisica->Close();
    Q_DivergenciaRecepcaoFisica->ParamByName(u"P_SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(form_.Chave());
    Q_DivergenciaRecepcaoFisica->Open();
}

} // namespace ne::entry_invoice
