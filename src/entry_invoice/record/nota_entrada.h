#pragma once
// The invoice record: the dataset Q_Nota_Entrada that the workbench lists,
// the detail form edits in place, and the item form and the importers drive.
// Its rules run whoever edits it: the defaults of a new row, the checks
// before a post, the work after a post, the guard before a delete, and the
// workbench's New, Alter and Delete.
#include "entry_invoice/record/contexto_edicao.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace ne::data {
class DataSet;
class DataSource;
class Query;
class UpdateSql;
}

namespace ne::entry_invoice {

// One invoice of a chain of complement invoices.
struct TRetornoNFOrigem {
    double codigo_empresa = 0;
    double sequencial_nota_entrada = 0;
    double cod_cli_for = 0;
    int devolucao = 0;
    double Nota_Entrada = 0;
    QString Serie;
    double Nota_Complemento = 0;
    QString Serie_Complemento;
};

class NotaEntrada : public QObject {
    Q_OBJECT
public:
    explicit NotaEntrada(QObject* owner = nullptr);

    data::Query* Q_Nota_Entrada;
    data::UpdateSql* Upd_Nota_Entrada;
    data::DataSource* DS_Nota_Entrada;

    // What the workbench shows, which the rules read: the company of its
    // list (0 for "<Todas>") and that company's CNPJ, the sales parameters
    // and the company's invoice parameters.
    double EmpresaLista = 0;
    QString CnpjEmpresaLista;
    QString vFluxoEntrada;
    int utiliza_nfe = 0;
    int tipo_ambiente = 0;
    int UtilizaConsoleDivergencia = 0;
    int CodigoPaisEmpresa = 0;
    // How billing is calculated (CALCULO_FATURAMENTO: "METODO_M", ...) and
    // whether the payables' approval lets the user leave an invoice with
    // divergences without the question.
    QString CalculoFaturamento;
    bool AprovacaoTituloPagar = false;

    // The detail form (null while none is part of the module).
    void SetDetalhe(IDetalheNotaEntrada* detalhe) { detalhe_ = detalhe; }
    IDetalheNotaEntrada* Detalhe() const { return detalhe_; }
    // The context the checks read: the detail form's, or that of a post
    // without a form.
    IContextoEdicaoNota& Contexto();
    // A road on its own copy of the invoice gives the context its checks read
    // (null: the detail form's, or none).
    void SetContexto(IContextoEdicaoNota* contexto) { contexto_ = contexto; }
    // The context of a post without a form (an import sets its mode here).
    ContextoSemFormulario& SemFormulario() { return semFormulario_; }
    // The next post stores only the state the close gave a row the checks
    // passed a moment ago in the same unit of work: only the rules that
    // follow the state (a cancelled document, the total) run again.
    void SoASituacaoNaProximaGravacao() { soASituacao_ = true; }

    // Opens the record on the one stored invoice of that key, whatever its
    // state or date, among those the user may see (empty when none).
    void AbrePorChave(double sequencialNotaEntrada);

    // New (after the workbench made sure a company is chosen), Alter and
    // Delete of the current invoice.
    void Novo();
    void Altera();
    void Exclui();

    // The first invoice of the chain of complement references that starts
    // at `nf`; `nf` itself when it refers to no stored invoice. A chain that
    // comes back to an invoice already met ends there.
    static TRetornoNFOrigem BuscaNFOrigem(const TRetornoNFOrigem& nf);
    // The state of the invoice's own electronic document; 'D' when it has none.
    static QString RetornaSituacaoNfe(double sequencialNotaEntrada);

private:
    void AfterInsert();
    void AfterPost();
    void BeforeDelete();
    void AfterScroll();

    IDetalheNotaEntrada* detalhe_ = nullptr;
    IContextoEdicaoNota* contexto_ = nullptr;
    ContextoSemFormulario semFormulario_;
    bool soASituacao_ = false;
};

// The invoice's total from its header values (products less discounts plus
// expenses, freight, ST, IPI, services and FCP-ST), rounded to cents.
double ValorTotalPelasParcelas(const data::Query& nota);
// That total, or none when no header value is given (a total typed alone).
std::optional<double> TotalPelasParcelasInformadas(const data::Query& nota);
// Stores that total in a row being edited; kept as it is when none of the
// values is given.
void RecalculaValorTotal(data::Query& nota);

// The fields of `destino` take the values of the same fields of `origem`
// where they differ (two copies of the same invoice).
void CopiaValoresDaNota(const data::DataSet& origem, data::DataSet& destino);
// The row on screen takes the values another copy of the invoice saved, as
// stored: no check runs again and no change is left pending.
void AssumeLinhaGravada(data::Query& destino, const data::DataSet& gravada);

// The checks before a post, in their order; a refusal shows its message and
// raises the silent abort. Values some checks set go into the row.
void VerificaNotaAntesDeGravar(NotaEntrada& nota);
// Those of them that follow the invoice's state, for a row whose other
// values passed them all in the same unit of work.
void VerificaSituacaoAntesDeGravar(NotaEntrada& nota);

} // namespace ne::entry_invoice
