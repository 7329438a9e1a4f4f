#pragma once
// TF_Rel_Nota_Avulsa_Certificado_Inspecao: the parameters of a sanitary
// inspection certificate or a transit guide for one outgoing note, the item
// query, the dot-matrix engine set up for the customer's form, and the hand
// over of the page to the customer's print routine named in the
// configuration. Routines are compiled into the module and registered by
// name; each receives a narrow context (the open engine, the queries, the
// form's values and totals, the offset Col and the helpers), never the form.
#include "forms/print_form.h"
#include "platform/report/text_print.h"
#include "printing/documents/fechamento_certificado.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ne::data {
class Query;
}
namespace ne::ui {
class Edit;
class Label;
class Memo;
class RadioGroup;
class TNumEdit;
} // namespace ne::ui

namespace ne::printing {

// The note the manager prints for: its key, its number, its company, and
// the issuing company's name and city of the NF-e being processed.
struct NotaCertificado {
    qint64 sequencialNotaSaida = 0;
    qint64 notaSaida = 0;
    int codigoEmpresa = 0;
    QString nomeEmpresa;
    QString cidadeEmpresa;
};

// The note of that key, read from the database (host and tests); nullopt
// when there is none.
std::optional<NotaCertificado> NotaParaCertificado(qint64 sequencialNotaSaida);

// The form's public fields the routines and the closing blocks share.
struct CamposCertificado {
    double Total_Quantidade = 0;
    double Total_Peso = 0;
    double Total_Formulario_Qtde = 0;
    double Total_Formulario_Peso = 0;
    QString Consignatario_Ini, Consignatario_Fim, Destino_Ini, Destino_Fim;
    bool ImprimeDiversos = false;
    bool ChecouDiversos = false;
    int layout_comestivel = 0;
};

// What the typed parameters hold when the routine runs.
struct ParametrosCertificado {
    QString serie, grau1, grau2, horaLacre, observacoes, numeroLacre, meioTransporte, placa, sif,
        estabelecimentoOrigem;
    int vias = 0;
    int tipoDocumento = -1;  // 0 guide, 1 certificate
};

// What a customer routine is given.
class ICertificatePrintContext {
public:
    virtual ~ICertificatePrintContext() = default;
    virtual ne::report::ITextPrintEngine& Engine() = 0;
    // The items of the note, open; the company's print flags, open.
    virtual ne::data::Query& Q_Relatorio() = 0;
    virtual ne::data::Query& Q_Verifica_Imprime_Dados() = 0;
    virtual CamposCertificado& Campos() = 0;
    virtual const ParametrosCertificado& Parametros() const = 0;
    virtual const NotaCertificado& Nota() const = 0;
    // The left offset of every closing-block position.
    virtual int& Col() = 0;
    virtual void VerificaDiversos() = 0;
    virtual QString RemoveChar(const QString& linha) const = 0;
    virtual int VerificaProdutoComestivelNaoComestivel() = 0;
    // The closing blocks, at Col.
    virtual void ImprimeTotais(BlocoFechamento bloco) = 0;
};

using RotinaCertificado = std::function<void(ICertificatePrintContext&)>;

// The routines compiled into the module, by the name the configuration
// holds. A routine registers itself from its own file; none ships by
// default. Tests add theirs and take them away.
void RegistraRotinaCertificado(const QString& nome, RotinaCertificado rotina);
void RemoveRotinaCertificado(const QString& nome);
RotinaCertificado RotinaCertificadoDeNome(const QString& nome);

// The engine's page for a document type (0 guide, 1 certificate) and routine.
struct PaginaCertificado {
    std::optional<int> linhas, colunas;
    std::optional<ne::report::TamanhoLPP> lpp;
    std::optional<ne::report::FonteTamanho> fonte;
};
PaginaCertificado PaginaDoCertificado(int tipoDocumento, const QString& rotina, int layoutComestivel);
void AplicaPagina(const PaginaCertificado& pagina, ne::report::ITextPrintEngine& engine);

// RemoveChar: line breaks within the trimmed length become blanks.
QString RemoveQuebras(const QString& linha);

class TF_Rel_Nota_Avulsa_Certificado_Inspecao : public ne::forms::TF_Print_Form, private ICertificatePrintContext {
public:
    TF_Rel_Nota_Avulsa_Certificado_Inspecao(QWidget* owner, const NotaCertificado& nota,
                                            ne::report::ITextPrintEngine& engine);
    ~TF_Rel_Nota_Avulsa_Certificado_Inspecao() override;

    ui::Edit* edSerie;
    ui::Edit* edGrau1;
    ui::Edit* edGrau2;
    ui::TNumEdit* edVias;
    ui::Edit* AdrockDateTimeEdit3;
    ui::Memo* Memo1;
    ui::Edit* edNumeroLacre;
    ui::Edit* edMeioTransporte;
    ui::Edit* edPlaca;
    ui::RadioGroup* rgTipoDocumento;
    ui::Edit* EdtSif;
    ui::Label* LblSIF;
    ui::Edit* edtEstabelecimentoOrigem;

    CamposCertificado campos;

    void FormShow() override;
    void B_VisualizaClick(QObject* sender);

    // ICertificatePrintContext, public for tests of the helpers.
    void VerificaDiversos() override;
    int VerificaProdutoComestivelNaoComestivel() override;
    ne::data::Query& Q_Relatorio() override;

private:
    ne::report::ITextPrintEngine& Engine() override { return engine_; }
    ne::data::Query& Q_Verifica_Imprime_Dados() override;
    CamposCertificado& Campos() override { return campos; }
    const ParametrosCertificado& Parametros() const override { return parametros_; }
    const NotaCertificado& Nota() const override { return nota_; }
    int& Col() override { return col_; }
    QString RemoveChar(const QString& linha) const override { return RemoveQuebras(linha); }
    void ImprimeTotais(BlocoFechamento bloco) override;

    void ImprimeRotina(const QString& coluna, const QString& mensagem);
    ParametrosCertificado LeParametros() const;

    NotaCertificado nota_;
    ne::report::ITextPrintEngine& engine_;
    std::unique_ptr<ne::data::Query> qRelatorio_;
    std::unique_ptr<ne::data::Query> qVerifica_;
    ParametrosCertificado parametros_;
    int col_ = 0;
};

} // namespace ne::printing
