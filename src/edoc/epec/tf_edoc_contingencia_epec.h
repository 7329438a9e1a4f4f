#pragma once
// "Documentos em Contingência EPEC não Autorizados": the company's NF-e
// issued in EPEC contingency that SEFAZ has not authorised yet. The user
// ticks notes and hands them to the resolve road of the manager window that
// opened the list, which sends the EPEC notes again in normal mode; the
// notes handed stay listed until the list is opened again, so the user sees
// how they ended. "&Resolver" first rebuilds each note's NF-e rows from its
// source document.
#include "forms/detail_grid.h"

#include "platform/ui/controls.h"

#include <functional>
#include <vector>

namespace ne::data {
class DataSource;
class Query;
}
namespace ne::ui {
class DBGrid;
class RoadLog;
}

namespace ne::edoc::epec {

class TF_eDocContingenciaEPEC : public forms::TF_DetailGrid5 {
public:
    // The resolve road of the window that opened the list, for the notes
    // ticked; raises what stopped it.
    using Resolve = std::function<void(const std::vector<double>& idsNotas)>;
    // `logGerenciador`: the opening window's progress, whose lines of the run
    // are copied into the list's (none: nothing copied).
    TF_eDocContingenciaEPEC(QWidget* owner, double codigoEmpresa, Resolve resolve, ui::RoadLog* logGerenciador);

    data::Query* Q_Nota;
    data::DataSource* DS_Nota;
    ui::DBGrid* grdNotas;
    ui::Label *lblTransmQTD, *lblAutorizadosQTD, *lblErrosQTD;
    ui::GroupBox* GroupBoxProgresso;
    ui::RichMemo* RichProgresso;
    ui::SpeedButton *SpeedButton1, *SpeedButton2, *b_Resolver, *b_localiza, *b_SelecionarTodos, *b_DesmarcarTodos,
        *b_InverterSelecao;

    enum class Marcacao { Desmarcar = 0, Marcar = 1, Inverter = 2 };
    // On the rows the grid shows (the list's filter applies).
    void marcarNotas(Marcacao modo);
    // The run of "&Transmitir" (without regeneration) and "&Resolver" (with).
    void transmitirSelecionadas(bool gerarNovamente);
    // Rebuilds the NF-e rows of the note from its source document, in one
    // transaction in replication mode; raises the database's message.
    static void gerarNFeNovamente(double idNotaFiscal);

    void B_GravaClick() override { transmitirSelecionadas(false); }

protected:
    void FormShow() override;

private:
    void Localiza();
    void AtualizaContadores();
    void habilitarControles(bool habilitar);
    void registrarProgresso(const QString& texto, const QColor& cor);

    double codigoEmpresa_;
    Resolve resolve_;
    ui::RoadLog* logGerenciador_;
    int qtdEnvio = 0;  // notes handed in the last run
};

} // namespace ne::edoc::epec
