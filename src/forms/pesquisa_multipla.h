#pragma once
// The search dialog that may return several rows: the caller fills
// parametrosPesquisa before every Open and gets the chosen values as texts.
//
//   F_PesquisaGlobal5Report->parametrosPesquisa.Sql =
//       "SELECT 0 SEL, CODIGO, NOME, ATIVO FROM VORNA.FORNECEDOR";
//   F_PesquisaGlobal5Report->parametrosPesquisa.utilizaMultiplasSelecao = true;
//   F_PesquisaGlobal5Report->parametrosPesquisa.ResultField = 1;   // SEL is 0
//   if (auto codigos = F_PesquisaGlobal5Report->Open()) ...
//
// With multiple selection the caller's statement gives a first column SEL
// (1 marked, 0 not); the marks stay in the dialog's memory. A statement with
// an active-flag column (ATIVO, or nomeCampoAtivo) shows the "Ativos" and
// "Inativos" filter. The word is bound as in the other lookups, and a query
// that fails is reported to the user, never hidden.
#include "forms/pesquisa_global.h"

#include <QStringList>

#include <optional>

namespace ne::forms {

struct TParametrosPesquisa {
    QString Sql;
    // With multiple selection: the column returned, counted from 0 with SEL at 0.
    int ResultField = 1;
    // 1-based positions in the field list and in the operator list.
    int DefaultField = 2;
    int DefaultOperator = 3;  // "Contendo"
    // The active-flag column (1 active, 0 inactive); empty: none, or ATIVO
    // when the statement mentions it.
    QString nomeCampoAtivo;
    // Kept for the callers that set it; the search panel is always shown.
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
    // Hides the two check boxes; the filter on active rows stays.
    bool EscondeCheckAtivoInativo = false;
};

class TF_PesquisaGlobal5Report : public TF_PesquisaGlobal5 {
public:
    explicit TF_PesquisaGlobal5Report(QWidget* owner = nullptr,
                                      const QString& name = QStringLiteral("F_PesquisaGlobal5Report"));

    TParametrosPesquisa parametrosPesquisa;

    ui::Panel* pnlAtivo;
    ui::CheckBox* chkAtivos;
    ui::CheckBox* chkInativos;
    ui::Panel* pnlMultiplasSelecao;
    ui::Button* B_SelecionarTodos;
    ui::Button* B_DesmarcarTodos;
    ui::Button* B_InverterSelecao;
    // The rows; the same grid the lookup base calls DBGrid1.
    ui::DBGrid* cxGrid1;

    // The chosen values; no list when the dialog is cancelled or its query
    // fails (the failure is shown to the user). The parameters are reset
    // after every Open.
    std::optional<QStringList> Open();

    void Pesquisa() override;
    void SelecionarTodos();
    void DesmarcarTodos();
    void InverterSelecao();

protected:
    void FormShow() override;
    QString CondicaoAdicional() const override;

private:
    void MarcaLinhas(const std::function<int(const data::Field& sel)>& marca);
    void MarcaLinhaEEscolhe();
    void ArrumaColunas();
    QStringList Resultado();

    bool abrindo_ = false;
    QString campoAtivo_;      // the checked active-flag column, quoted
    QString nomeCampoAtivo_;  // the same column's field name
};

extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;

} // namespace ne::forms
