#pragma once
// The layouts of the paper forms: a layout's description (its name, in upper
// case) and its report template, designed here on a note's data and kept in
// VORNA_FIS.LAYOUT_NOTA_FISCAL. Each write is a short transaction of its own:
// nothing stays open while the designer shows.
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/form.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace ne::data {
class Query;
}

namespace ne::edoc::impressao {

struct LayoutNotaFiscal {
    double id = 0;
    QString descricao;
    QByteArray layout;
};
std::optional<LayoutNotaFiscal> LeLayoutNotaFiscal(double id);
// A new layout (id 0) gets its id from the layouts' sequence; answers the id.
double GravaDescricaoLayout(double id, const QString& descricao);
void GravaModeloLayout(double id, const QByteArray& layout);
void ExcluiLayout(double id);

// "Gerador de Relatórios": the layout's template, shown on the data of the
// note and the IVA retention receipt whose codes the clerk gives; closing
// with changes asks whether to save them (Cancel keeps the designer open).
class TF_GeradorRelatorios : public ui::Form {
public:
    TF_GeradorRelatorios(QWidget* owner, LayoutNotaFiscal layout);
    ui::Memo* MemoModelo;
    ui::Edit* edNotaFiscal;
    ui::Edit* edComprovanteRetencao;
    ui::Button* B_Visualizar;
    ui::Button* B_Fechar;

    // The template on the note's and receipt's data as a PDF opened with the
    // desktop's viewer; a note, receipt or template that cannot be shown
    // says why.
    void B_VisualizarClick();

protected:
    void FormCloseQuery(bool& canClose) override;

private:
    LayoutNotaFiscal layout_;
};

// "Detalhes Layout Nota Fiscal": a layout's code and description; Grava
// stores the description, "A&brir Arquivo" stores it and opens the designer.
class TF_LayoutNotaFiscalDetalhe : public ui::Form {
public:
    // `id` 0: a new layout.
    explicit TF_LayoutNotaFiscalDetalhe(QWidget* owner = nullptr, double id = 0);
    ui::Edit* edCodigo;
    ui::Edit* edDescricao;
    ui::Button* B_AbrirArquivo;
    ui::Button* B_Grava;
    ui::Button* B_Fechar;

    void B_AbrirArquivoClick();
    double Id() const { return id_; }

private:
    // False, with the reason shown, when the description is empty or was
    // not stored.
    bool GravaDescricao();
    double id_;
};

// "Layout Nota Fiscal": the layouts by description; Novo and Altera (or a
// double click) open the detail, Exclui asks before it deletes.
class TF_LayoutNotaFiscal : public ui::Form {
public:
    explicit TF_LayoutNotaFiscal(QWidget* owner = nullptr);
    data::Query* Q_Layouts;
    ui::DBGrid* grdLayouts;
    ui::Button *B_Novo, *B_Altera, *B_Exclui, *B_Sair;

    void B_NovoClick();
    void B_AlteraClick();
    void B_ExcluiClick();

protected:
    void FormShow() override;

private:
    void Edita(double id);
};

} // namespace ne::edoc::impressao
