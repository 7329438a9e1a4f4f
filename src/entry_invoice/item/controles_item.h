#pragma once
// The controls of the item form, each on its parent at its place and the
// data controls on the item row: the form's frame and the pages of the tax
// groups and lower tabs are built with the same pieces.
#include "platform/ui/db_controls.h"

#include <initializer_list>

namespace ne::entry_invoice {

class ControlesItem {
public:
    explicit ControlesItem(data::DataSource* item) : item_(item) {}

    ui::Label* Rotulo(QWidget* pai, const QString& texto, int x, int y, int largura = 120) const;
    ui::DBEdit* Edit(QWidget* pai, const char* nome, const char* campo, int x, int y, int largura) const;
    ui::DBText* Texto(QWidget* pai, const char* nome, const char* campo, int x, int y, int largura) const;
    // The "..." button of a search.
    ui::SpeedButton* Botao(QWidget* pai, const char* nome, int x, int y) const;
    ui::DBCheckBox* Caixa(QWidget* pai, const char* nome, const QString& titulo, const char* campo, int x, int y,
                          int largura = 110) const;
    ui::TabSheet* Aba(ui::PageControl* paginas, const char* nome, const QString& titulo) const;

    // An edit under its caption; the caption as wide as the edit and at
    // least 120 unless given.
    struct Rotulado {
        ui::DBEdit** edit;
        const char* nome;
        const char* campo;
        const char* legenda;  // UTF-8
        int x, y, largura;
        int larguraLegenda = 0;
    };
    void Rotulados(QWidget* pai, std::initializer_list<Rotulado> campos) const;

private:
    data::DataSource* item_;
};

} // namespace ne::entry_invoice
