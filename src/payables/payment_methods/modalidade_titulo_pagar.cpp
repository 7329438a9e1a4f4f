#include "payables/payment_methods/modalidade_titulo_pagar.h"

#include "payables/payment_methods/campos_rotulados.h"
#include "payables/payment_methods/titulo_pagar_detalhe_modalidade.h"
#include "payables/payment_methods/titulo_pagar_modalidade.h"

#include "forms/form_building.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/util/format.h"

namespace ne::payments {

ListaModalidadesTitulo::ListaModalidadesTitulo(QWidget* pai, std::function<bool()> antesDeAlterar)
    : QObject(pai), antesDeAlterar_(std::move(antesDeAlterar))
{
    Q_Titulo_Modalidade = new TQ_Titulo_Modalidade(this);
    // Each column wide enough for its whole title.
    DBGrid3 = CriaGradeLista(pai, "DBGrid3", Q_Titulo_Modalidade->DS_Titulo_Modalidade, {10, 10, 920, 200}, {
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
    SpeedButton1 = new ui::SpeedButton(pai, QStringLiteral("SpeedButton1"), QStringLiteral("Ad&iciona"));
    SpeedButton2 = new ui::SpeedButton(pai, QStringLiteral("SpeedButton2"), QStringLiteral("&Modifica"));
    SpeedButton3 = new ui::SpeedButton(pai, QStringLiteral("SpeedButton3"), QStringLiteral("Excl&ui"));
    SpeedButton1->SetBounds(940, 10, 100, 26);
    SpeedButton2->SetBounds(940, 40, 100, 26);
    SpeedButton3->SetBounds(940, 70, 100, 26);
    lblValorCarteira = new ui::Label(pai, QStringLiteral("lblValorCarteira"), QStringLiteral("Valor Carteira"));
    lblValorCarteira->SetBounds(940, 110, 100, 16);
    txtValorCarteira = new ui::Label(pai, QStringLiteral("txtValorCarteira"), QString());
    txtValorCarteira->SetBounds(940, 128, 100, 18);
    SpeedButton1->OnClick = [this] { Adiciona(); };
    SpeedButton2->OnClick = [this] { Modifica(); };
    SpeedButton3->OnClick = [this] { Exclui(); };
    DBGrid3->OnDblClick = [this] {
        if (SpeedButton2->Enabled())
            SpeedButton2->Click();
    };
    // Adiciona and Exclui look at their buttons themselves.
    forms::MenuDaGrade(*DBGrid3, "PopupMenuModalidade",
                       {{"Adiciona1", "Adiciona", "Ins", [this] { Adiciona(); }},
                        {"Modifica1", "Modifica", "Enter", [this] { Modifica(); }},
                        {"Exclui1", "Exclui", "Ctrl+Del", [this] { Exclui(); }}});
}

ListaModalidadesTitulo::~ListaModalidadesTitulo()
{
    if (form_)
        form_->Free();
}

void ListaModalidadesTitulo::Abre(double sequencialTituloPagar, bool somenteConsulta, bool notaFechada,
                                  data::Field* finalidadeTitulo, std::optional<ValoresDoTitulo> valores)
{
    if (form_)
        form_->Free();
    form_ = nullptr;
    titulo_.reset();
    for (ui::SpeedButton* b : {SpeedButton1, SpeedButton2, SpeedButton3})
        b->SetEnabled(false);
    titulo_ = std::make_unique<TituloPagar>(LeTituloPagar(sequencialTituloPagar));
    if (valores) {
        titulo_->liquido = valores->liquido;
        titulo_->pagoForaDasModalidades = valores->pagoForaDasModalidades;
    }
    titulo_->notaFechada = notaFechada;
    titulo_->finalidadeTitulo = finalidadeTitulo;
    somenteConsulta_ = somenteConsulta;
    Reabre();
}

TF_Titulo_Pagar_Detalhe_Modalidade& ListaModalidadesTitulo::Formulario()
{
    // Owned here, freed with the list; made when a row is first opened.
    if (!form_)
        form_ = ui::Form::Create<TF_Titulo_Pagar_Detalhe_Modalidade>(nullptr, *titulo_);
    return *form_;
}

void ListaModalidadesTitulo::Reabre()
{
    if (!titulo_)
        return;
    Q_Titulo_Modalidade->Abre(titulo_->sequencial);
    const TotaisModalidade totais = LeTotaisModalidade(titulo_->sequencial);
    const bool temRows = !Q_Titulo_Modalidade->IsEmpty();
    const bool alteravel = !somenteConsulta_ && !titulo_->notaFechada;
    SpeedButton1->SetEnabled(alteravel && titulo_->Cobrivel() > totais.Lancado());
    SpeedButton2->SetEnabled(temRows);
    SpeedButton3->SetEnabled(alteravel && temRows);
    txtValorCarteira->SetCaption(
        FormatFloat(u"#,##0.00", ValorCarteira(*titulo_, totais, temRows, !somenteConsulta_).ToDouble()));
}

void ListaModalidadesTitulo::Adiciona()
{
    if (!SpeedButton1->Enabled() || !titulo_)
        return;
    if (antesDeAlterar_ && !antesDeAlterar_())
        return;
    Formulario().NovoRegistro(*Q_Titulo_Modalidade);
    Reabre();
}

void ListaModalidadesTitulo::Modifica()
{
    if (!titulo_ || Q_Titulo_Modalidade->IsEmpty())
        return;
    if (somenteConsulta_)
        Formulario().ConsultaRegistro(*Q_Titulo_Modalidade);
    else
        Formulario().AlteraRegistro(*Q_Titulo_Modalidade);
    Reabre();
}

void ListaModalidadesTitulo::Exclui()
{
    if (!SpeedButton3->Enabled() || !titulo_)
        return;
    Formulario().ExcluiRegistro(*Q_Titulo_Modalidade);
    Reabre();
}

} // namespace ne::payments
