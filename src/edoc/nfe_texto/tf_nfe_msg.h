#pragma once
// "Atenção": the requested notes for which no NF-e text was made, one row
// each (number, series, recipient, and why when the reason is known), with a
// hint on the registers that usually lack data.
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

#include <QString>

#include <vector>

namespace ne::edoc::nfe_texto {

// A note without text as the list shows it: the key, then "Nota: " +
// number, "Série: " + series and "Destinatário: " + recipient.
struct NotaSemTexto {
    QString chave;
    QString nota;
    QString serie;
    QString destinatario;
};

class TF_NFe_Msg : public ui::Form {
public:
    explicit TF_NFe_Msg(QWidget* owner = nullptr);

    ui::Label* Label1;
    ui::Image* Image1;
    ui::ListView* StringGrid1;
    ui::Button* BitBtn_Ok;
    ui::Button* BitBtn_Dica;
    ui::Panel* Panel_Dica;
    ui::GroupBox* GroupBox_Dica;
    ui::Label* Label_Dica;

    void preencher_grid(const std::vector<NotaSemTexto>& notas);

    void BitBtn_DicaClick();
    void BitBtn_OkClick();

    static constexpr int kAlturaSemDica = 233;
    static constexpr int kAlturaComDica = 370;

protected:
    void FormShow() override;
};

} // namespace ne::edoc::nfe_texto
