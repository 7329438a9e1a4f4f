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

namespace ne::data {
class DataSource;
class Query;
class UpdateSql;
}

namespace ne::entry_invoice {

// Set while an import form drives the workbench and the detail form: the
// checks ask no question of the user.
extern bool vImportacaoXML;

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
    ContextoSemFormulario semFormulario_;
};

// The checks before a post, in their order; a refusal shows its message and
// raises the silent abort. Values some checks set go into the row.
void VerificaNotaAntesDeGravar(NotaEntrada& nota);

} // namespace ne::entry_invoice
