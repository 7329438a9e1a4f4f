#include "payables/payment_methods/modalidade_titulo_pagar.h"

#include "payables/payment_methods/campos_rotulados.h"
#include "payables/payment_methods/titulo_pagar_detalhe_modalidade.h"
#include "payables/payment_methods/titulo_pagar_modalidade.h"

#include "platform/ui/application.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/form.h"

namespace ne::payments {
namespace {

// The rows of one payable, as the payable's tab "Modalidade Pagamento"
// shows them, with the buttons that open the payment-method form.
class TF_Modalidades_Titulo_Pagar : public ui::Form {
public:
    TF_Modalidades_Titulo_Pagar(QWidget* owner, const TituloPagar& titulo, bool somenteConsulta)
        : Form(owner, QStringLiteral("F_Modalidades_Titulo_Pagar")), titulo_(titulo), somenteConsulta_(somenteConsulta)
    {
        SetCaption(QStringLiteral("Modalidade Pagamento"));
        SetPosition(ui::FormPosition::ScreenCenter);
        resize(1050, 360);
        Q_Titulo_Modalidade = new TQ_Titulo_Modalidade(this);
        // Each column wide enough for its whole title.
        DBGrid3 = CriaGradeLista(this, "DBGrid3", Q_Titulo_Modalidade->DS_Titulo_Modalidade, {10, 10, 920, 340}, {
            {"CODIGO_BANCO_MODALIDADE", "Banco", 60},
            {"MODALIDADE_PAGAMENTO", "Modalidade", 90},
            {"DESCRICAO_MODALIDADE", "Descrição", 180},
            {"VALOR", "Valor", 90},
            {"CODIGO_BANCO_FORNECEDOR", "Banco Fornecedor", 125},
            {"CODIGO_AGENCIA_FORNECEDOR", "Agencia Fornecedor", 135},
            {"DIGITO_AGENCIA_FORNECEDOR", "Dígito", 55},
            {"CONTA_CORRENTE_FORNECEDOR", "CC Fornecedor", 105},
            {"DIGITO_CONTA_FORNECEDOR", "Dígito", 55},
        });
        SpeedButton1 = new ui::SpeedButton(this, QStringLiteral("SpeedButton1"), QStringLiteral("Ad&iciona"));
        SpeedButton2 = new ui::SpeedButton(this, QStringLiteral("SpeedButton2"), QStringLiteral("&Modifica"));
        SpeedButton3 = new ui::SpeedButton(this, QStringLiteral("SpeedButton3"), QStringLiteral("Excl&ui"));
        B_Sair = new ui::SpeedButton(this, QStringLiteral("B_Sair"), QStringLiteral("&Sair"));
        SpeedButton1->SetBounds(940, 10, 100, 26);
        SpeedButton2->SetBounds(940, 40, 100, 26);
        SpeedButton3->SetBounds(940, 70, 100, 26);
        B_Sair->SetBounds(940, 324, 100, 26);
        SpeedButton1->OnClick = [this] { Adiciona(); };
        SpeedButton2->OnClick = [this] { Modifica(); };
        SpeedButton3->OnClick = [this] { Exclui(); };
        B_Sair->OnClick = [this] { Close(); };
        ui::LeaveOnEscape(*this, [this] { B_Sair->Click(); });
        DBGrid3->OnDblClick = [this] {
            if (SpeedButton2->Enabled())
                SpeedButton2->Click();
        };
        F_Titulo_Pagar_Detalhe_Modalidade = Form::Create<TF_Titulo_Pagar_Detalhe_Modalidade>(this, titulo_);
    }

    TQ_Titulo_Modalidade* Q_Titulo_Modalidade;
    ui::DBGrid* DBGrid3;
    ui::SpeedButton* SpeedButton1;
    ui::SpeedButton* SpeedButton2;
    ui::SpeedButton* SpeedButton3;
    ui::SpeedButton* B_Sair;
    TF_Titulo_Pagar_Detalhe_Modalidade* F_Titulo_Pagar_Detalhe_Modalidade;

protected:
    void FormShow() override { Reabre(); }

private:
    void Reabre()
    {
        Q_Titulo_Modalidade->Abre(titulo_.sequencial);
        const TotaisModalidade totais = LeTotaisModalidade(titulo_.sequencial);
        const bool temRows = !Q_Titulo_Modalidade->IsEmpty();
        const bool alteravel = !somenteConsulta_ && !titulo_.notaFechada;
        SpeedButton1->SetEnabled(alteravel && !titulo_.baixado && titulo_.valor > totais.Comprometido());
        SpeedButton2->SetEnabled(temRows);
        SpeedButton3->SetEnabled(alteravel && temRows);
    }
    void Adiciona()
    {
        if (!SpeedButton1->Enabled())
            return;
        F_Titulo_Pagar_Detalhe_Modalidade->NovoRegistro(*Q_Titulo_Modalidade);
        Reabre();
    }
    void Modifica()
    {
        if (Q_Titulo_Modalidade->IsEmpty())
            return;
        if (somenteConsulta_)
            F_Titulo_Pagar_Detalhe_Modalidade->ConsultaRegistro(*Q_Titulo_Modalidade);
        else
            F_Titulo_Pagar_Detalhe_Modalidade->AlteraRegistro(*Q_Titulo_Modalidade);
        Reabre();
    }
    void Exclui()
    {
        if (!SpeedButton3->Enabled())
            return;
        F_Titulo_Pagar_Detalhe_Modalidade->ExcluiRegistro(*Q_Titulo_Modalidade);
        Reabre();
    }

    TituloPagar titulo_;
    bool somenteConsulta_;
};

} // namespace

void AbreModalidadesTituloPagar(double sequencialTituloPagar, bool somenteConsulta, bool notaFechada,
                                data::Field* finalidadeTitulo)
{
    TituloPagar titulo = LeTituloPagar(sequencialTituloPagar);
    titulo.notaFechada = notaFechada;
    titulo.finalidadeTitulo = finalidadeTitulo;
    ui::FormPtr<TF_Modalidades_Titulo_Pagar> form =
        ui::MakeForm<TF_Modalidades_Titulo_Pagar>(ui::App().MainWindow(), titulo, somenteConsulta);
    form->ShowModal();
}

} // namespace ne::payments
