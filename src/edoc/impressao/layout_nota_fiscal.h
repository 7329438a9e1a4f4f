#pragma once
// The layouts of the paper forms: a layout's description (its name, in upper
// case) and its report template, designed here on a note's data and kept in
// VORNA_FIS.LAYOUT_NOTA_FISCAL. Each write is a short transaction of its own:
// nothing stays open while the designer shows.
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

#include <QByteArray>
#include <QString>

#include <optional>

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

// "Gerador de Relatórios": the layout's template, shown on the data of the
// note whose id the clerk gives; closing with changes asks whether to save
// them (Cancel keeps the designer open).
class TF_GeradorRelatorios : public ui::Form {
public:
    TF_GeradorRelatorios(QWidget* owner, LayoutNotaFiscal layout);
    ui::Memo* MemoModelo;
    ui::Edit* edNotaFiscal;
    ui::Button* B_Visualizar;
    ui::Button* B_Fechar;

    // The template on the note's data as a PDF opened with the desktop's
    // viewer; a note or template that cannot be shown says why.
    void B_VisualizarClick();

protected:
    void FormCloseQuery(bool& canClose) override;

private:
    LayoutNotaFiscal layout_;
};

// "Detalhes Layout Nota Fiscal": a layout's code and description, and "A&brir
// Arquivo", which stores the description and opens the designer.
class TF_LayoutNotaFiscalDetalhe : public ui::Form {
public:
    // `id` 0: a new layout.
    explicit TF_LayoutNotaFiscalDetalhe(QWidget* owner = nullptr, double id = 0);
    ui::Edit* edCodigo;
    ui::Edit* edDescricao;
    ui::Button* B_AbrirArquivo;
    ui::Button* B_Fechar;

    void B_AbrirArquivoClick();
    double Id() const { return id_; }

private:
    double id_;
};

} // namespace ne::edoc::impressao
